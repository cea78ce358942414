#pragma once
// The text fields of a point (name, description), kept lean: most points have none.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

// A point's text (its name or description). Almost every point has none, so the text costs
// a 4-byte number, 0 while empty; a set text is an entry of a store shared by the whole
// process, whose entries never move and are reused once released. Copies are deep, a moved-from
// text is empty, and a default one is all zero bytes. The number names its entry wherever the
// text is moved, so records holding texts may be swapped and relocated like any others.
//
// Texts may be created, copied and destroyed on any thread; one text is used by one thread at
// a time, as a std::string would be.
class TextoPonto {
 public:
  TextoPonto() noexcept = default;
  TextoPonto(const TextoPonto& o) : h_(o.h_ ? Novo(Le(o.h_)) : 0) {}
  TextoPonto(TextoPonto&& o) noexcept : h_(std::exchange(o.h_, 0)) {}
  explicit TextoPonto(std::string_view s) : h_(s.empty() ? 0 : Novo(s)) {}
  ~TextoPonto() {
    if (h_) Libera(h_);
  }

  TextoPonto& operator=(const TextoPonto& o) {
    if (this != &o) Atribui(o.view());
    return *this;
  }
  TextoPonto& operator=(TextoPonto&& o) noexcept {
    if (this != &o) {
      clear();
      h_ = std::exchange(o.h_, 0);
    }
    return *this;
  }
  TextoPonto& operator=(std::string_view s) {
    Atribui(s);
    return *this;
  }
  TextoPonto& operator=(const std::string& s) { return *this = std::string_view(s); }
  TextoPonto& operator=(const char* s) { return *this = std::string_view(s); }
  TextoPonto& operator=(std::string&& s);

  bool empty() const noexcept { return h_ == 0; }
  size_t size() const noexcept { return h_ ? Le(h_).size() : 0; }
  void clear() noexcept {
    if (h_) Libera(std::exchange(h_, 0));
  }
  const std::string& str() const { return h_ ? Le(h_) : Vazio(); }
  operator const std::string&() const { return str(); }
  std::string_view view() const noexcept { return h_ ? std::string_view(Le(h_)) : std::string_view(); }
  const char* c_str() const { return str().c_str(); }

  friend bool operator==(const TextoPonto& a, const TextoPonto& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const TextoPonto& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const TextoPonto& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const TextoPonto& a, const char* b) { return a.view() == b; }
  friend std::string operator+(const TextoPonto& a, std::string_view b) {
    std::string s(a.view());
    s += b;
    return s;
  }
  friend std::string operator+(std::string_view a, const TextoPonto& b) {
    std::string s(a);
    s += b.view();
    return s;
  }
  friend std::string operator+(const TextoPonto& a, const char* b) { return a + std::string_view(b); }
  friend std::string operator+(const char* a, const TextoPonto& b) { return std::string_view(a) + b; }
  friend std::string operator+(const TextoPonto& a, const std::string& b) { return a + std::string_view(b); }
  friend std::string operator+(const std::string& a, const TextoPonto& b) { return std::string_view(a) + b; }
  friend std::ostream& operator<<(std::ostream& os, const TextoPonto& t);

  // Texts held now by the whole process. The store keeps its entries reachable, so a text never
  // released would not show as a leak; this count does.
  static size_t EmUso() noexcept;

 private:
  // The store: blocks of kPorBloco entries, made as needed and kept for the life of the
  // process; entry h is blocos_[h / kPorBloco][h % kPorBloco]. Entry 0 is never given out.
  // Room for 2^30 texts at once; past that a new text throws std::bad_alloc.
  static constexpr unsigned kBitsBloco = 12;
  static constexpr uint32_t kPorBloco = uint32_t{1} << kBitsBloco;
  static constexpr uint32_t kBlocos = uint32_t{1} << 18;
  static std::atomic<std::string*> blocos_[kBlocos];

  static std::string& Le(uint32_t h) noexcept {
    return blocos_[h >> kBitsBloco].load(std::memory_order_acquire)[h & (kPorBloco - 1)];
  }
  // A free entry, empty: one this thread has at hand, else a released one, else a new one.
  static uint32_t Reserva();
  // An entry holding s.
  static uint32_t Novo(std::string_view s);
  static uint32_t Novo(std::string&& s);
  // Frees the entry's characters and hands it back.
  static void Libera(uint32_t h) noexcept;
  static const std::string& Vazio() noexcept {
    static const std::string vazio;
    return vazio;
  }

  void Atribui(std::string_view s);

  uint32_t h_ = 0;
};
