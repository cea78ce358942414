// The store behind the texts of points.
#include "triangulation/TextoPonto.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

constinit std::atomic<std::string*> TextoPonto::blocos_[TextoPonto::kBlocos]{};

namespace {
// Free entries a thread keeps at hand, so that threads making and dropping texts at once do not
// queue for the store; they go to and come from the store half a cache at a time.
constexpr uint32_t kCache = 128;

struct Cache {
  uint32_t h[kCache];
  std::atomic<uint32_t> n;  // read by other threads only to count the texts in use
  bool registrado;          // listed in the store, and handed back when the thread ends
  bool encerrado;           // the thread is ending: entries go straight to the store
  Cache* proximo;
};
// Constant-initialised and trivially destroyed: usable until the thread is gone.
constinit thread_local Cache tCache{};

struct Loja {
  std::mutex m;
  // Released entries, the latest first to be reused. Its room covers every entry made, so
  // handing entries back never allocates.
  std::vector<uint32_t> livres;
  uint32_t feitas = 1;  // entries made so far, with the unused entry 0
  Cache* caches = nullptr;
};

// Never destroyed: a text held by an object destroyed at exit still hands its entry back.
Loja& A() {
  static Loja* const loja = new Loja;
  return *loja;
}

// Hands the thread's cached entries back to the store as the thread ends.
struct FimDaLinha {
  ~FimDaLinha() {
    Cache& c = tCache;
    Loja& l = A();
    std::lock_guard<std::mutex> trava(l.m);
    const uint32_t n = c.n.load(std::memory_order_relaxed);
    l.livres.insert(l.livres.end(), c.h, c.h + n);
    c.n.store(0, std::memory_order_relaxed);
    for (Cache** p = &l.caches; *p; p = &(*p)->proximo)
      if (*p == &c) {
        *p = c.proximo;
        break;
      }
    c.registrado = false;
    c.encerrado = true;
  }
};
thread_local FimDaLinha tFimDaLinha;

// Lists the thread's cache in the store; with the store's lock held.
void Registra(Loja& l, Cache& c) {
  if (c.registrado || c.encerrado) return;
  (void)&tFimDaLinha;  // its first use in a thread sets its end
  c.proximo = l.caches;
  l.caches = &c;
  c.registrado = true;
}
}  // namespace

uint32_t TextoPonto::Reserva() {
  Cache& c = tCache;
  if (const uint32_t n = c.n.load(std::memory_order_relaxed)) {
    c.n.store(n - 1, std::memory_order_relaxed);
    return c.h[n - 1];
  }
  Loja& l = A();
  std::lock_guard<std::mutex> trava(l.m);
  Registra(l, c);
  const uint32_t quantas = c.registrado ? kCache / 2 : 1;
  uint32_t n = 0;
  while (n < quantas && !l.livres.empty()) {
    c.h[n++] = l.livres.back();
    l.livres.pop_back();
  }
  while (n < quantas) {
    const uint32_t h = l.feitas;
    const uint32_t b = h >> kBitsBloco;
    if (b >= kBlocos) {  // the store is full
      if (n > 0) break;
      throw std::bad_alloc();
    }
    if (!blocos_[b].load(std::memory_order_relaxed)) {
      const size_t todas = size_t{b + 1} * kPorBloco;
      if (l.livres.capacity() < todas) l.livres.reserve(std::max(todas, 2 * l.livres.capacity()));
      blocos_[b].store(new std::string[kPorBloco], std::memory_order_release);
    }
    ++l.feitas;
    c.h[n++] = h;
  }
  c.n.store(n - 1, std::memory_order_relaxed);
  return c.h[n - 1];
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
  Cache& c = tCache;
  uint32_t n = c.n.load(std::memory_order_relaxed);
  if (c.registrado && n < kCache) {
    c.h[n] = h;
    c.n.store(n + 1, std::memory_order_relaxed);
    return;
  }
  Loja& l = A();
  std::lock_guard<std::mutex> trava(l.m);
  Registra(l, c);
  if (!c.registrado) {
    l.livres.push_back(h);
    return;
  }
  if (n == kCache) {
    l.livres.insert(l.livres.end(), c.h + kCache / 2, c.h + kCache);
    n = kCache / 2;
  }
  c.h[n] = h;
  c.n.store(n + 1, std::memory_order_relaxed);
}

size_t TextoPonto::EmUso() noexcept {
  Loja& l = A();
  std::lock_guard<std::mutex> trava(l.m);
  size_t livres = l.livres.size();
  for (const Cache* c = l.caches; c; c = c->proximo) livres += c->n.load(std::memory_order_relaxed);
  return l.feitas - 1 - livres;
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
