#pragma once
// The text fields of a point (name, description), kept lean: most points have none.
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

// A point's text (its name or description). Almost every point has none, so the text costs
// one pointer, null while empty; a set text lives on the heap. Copies are deep, and a
// default one is all zero bytes.
class TextoPonto {
 public:
  TextoPonto() noexcept = default;
  TextoPonto(const TextoPonto& o) { Atribui(o.view()); }
  TextoPonto(TextoPonto&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  explicit TextoPonto(std::string_view s) { Atribui(s); }
  ~TextoPonto() { delete p_; }

  TextoPonto& operator=(const TextoPonto& o) {
    if (this != &o) Atribui(o.view());
    return *this;
  }
  TextoPonto& operator=(TextoPonto&& o) noexcept {
    if (this != &o) {
      delete p_;
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  TextoPonto& operator=(std::string_view s) {
    Atribui(s);
    return *this;
  }
  TextoPonto& operator=(const std::string& s) { return *this = std::string_view(s); }
  TextoPonto& operator=(const char* s) { return *this = std::string_view(s); }
  TextoPonto& operator=(std::string&& s) {
    if (s.empty()) {
      clear();
    } else if (p_) {
      *p_ = std::move(s);
    } else {
      p_ = new std::string(std::move(s));
    }
    return *this;
  }

  bool empty() const noexcept { return p_ == nullptr; }
  size_t size() const noexcept { return p_ ? p_->size() : 0; }
  void clear() noexcept {
    delete p_;
    p_ = nullptr;
  }
  const std::string& str() const { return p_ ? *p_ : Vazio(); }
  operator const std::string&() const { return str(); }
  std::string_view view() const noexcept { return p_ ? std::string_view(*p_) : std::string_view(); }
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

 private:
  static const std::string& Vazio() {
    static const std::string vazio;
    return vazio;
  }
  void Atribui(std::string_view s) {
    if (s.empty()) {
      clear();
    } else if (p_) {
      p_->assign(s);
    } else {
      p_ = new std::string(s);
    }
  }
  std::string* p_ = nullptr;
};
