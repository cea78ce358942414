// The store behind the texts of points.
#include "triangulation/TextoPonto.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

constinit std::atomic<std::string*> TextoPonto::blocos_[TextoPonto::kBlocos]{};

namespace {
struct Loja {
  std::mutex m;
  // Released entries, the latest first to be reused. Its room covers every entry made, so
  // handing one back never allocates.
  std::vector<uint32_t> livres;
  uint32_t feitas = 1;  // entries made so far, with the unused entry 0
  size_t emUso = 0;
};

// Never destroyed: a text held by an object destroyed at exit still hands its entry back.
Loja& A() {
  static Loja* const loja = new Loja;
  return *loja;
}
}  // namespace

uint32_t TextoPonto::Reserva() {
  Loja& l = A();
  std::lock_guard<std::mutex> trava(l.m);
  uint32_t h;
  if (!l.livres.empty()) {
    h = l.livres.back();
    l.livres.pop_back();
  } else {
    h = l.feitas;
    const uint32_t b = h >> kBitsBloco;
    if (!blocos_[b].load(std::memory_order_relaxed)) {
      if (b >= kBlocos) throw std::bad_alloc();
      const size_t todas = size_t{b + 1} * kPorBloco;
      if (l.livres.capacity() < todas) l.livres.reserve(std::max(todas, 2 * l.livres.capacity()));
      blocos_[b].store(new std::string[kPorBloco], std::memory_order_release);
    }
    ++l.feitas;
  }
  ++l.emUso;
  return h;
}

uint32_t TextoPonto::Novo(std::string_view s) {
  const uint32_t h = Reserva();
  try {
    Le(h).assign(s.data(), s.size());
  } catch (...) {
    Libera(h);
    throw;
  }
  return h;
}

uint32_t TextoPonto::Novo(std::string&& s) {
  const uint32_t h = Reserva();
  Le(h) = std::move(s);
  return h;
}

void TextoPonto::Libera(uint32_t h) noexcept {
  std::string().swap(Le(h));  // the characters go back now, not when the entry is reused
  Loja& l = A();
  std::lock_guard<std::mutex> trava(l.m);
  l.livres.push_back(h);
  --l.emUso;
}

size_t TextoPonto::EmUso() noexcept {
  Loja& l = A();
  std::lock_guard<std::mutex> trava(l.m);
  return l.emUso;
}

const std::string& TextoPonto::Vazio() noexcept {
  static const std::string vazio;
  return vazio;
}

void TextoPonto::Atribui(std::string_view s) {
  if (s.empty()) {
    clear();
  } else if (h_) {
    Le(h_).assign(s.data(), s.size());
  } else {
    h_ = Novo(s);
  }
}

TextoPonto& TextoPonto::operator=(std::string&& s) {
  if (s.empty()) {
    clear();
  } else if (h_) {
    Le(h_) = std::move(s);
  } else {
    h_ = Novo(std::move(s));
  }
  return *this;
}
