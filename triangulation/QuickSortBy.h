#pragma once
// The model's quicksort. The order it leaves equal keys in is part of the model's contract
// (which duplicate survives, the triangle numbering, the diagonal chosen on cocircular grids):
// middle pivot, Hoare partition, strict comparisons.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "triangulation/Delaunay.h"

// The settings of LinhasDaOrdenacao in force.
int32_t LinhasDaOrdenacaoEmUso();
Integer MinimoPorLinhaDaOrdenacao();

// Where QuickSortBy puts the element at place i of a range of m equal keys: the partition
// reverses the range, leaves the middle one of an odd range in place, and splits it into
// two halves of m div 2 that are sorted the same way.
inline Integer DestinoEntreIguais(Integer m, Integer i) {
  Integer base = 0;
  while (m > 1) {
    i = m - 1 - i;
    const Integer metade = m / 2, direita = m - metade;
    if (i >= direita) {
      base += direita;
      i -= direita;
    } else if (i >= metade) {
      break;  // the middle one
    }
    m = metade;
  }
  return base + i;
}

// DestinoEntreIguais(m, i) for every i of 0..m-1, in destino[0..m-1]: both halves take the
// places of a range of m div 2, so each size is built from the next smaller one, from 1 up.
inline void DestinosEntreIguais(Integer m, std::vector<Integer>& destino) {
  destino.resize(static_cast<size_t>(m));
  if (m < 1) return;
  std::vector<Integer> tamanhos;
  for (Integer k = m; k > 1; k /= 2) tamanhos.push_back(k);
  Integer* d = destino.data();
  d[0] = 0;
  std::vector<Integer> metadeDe;  // the destinations of the smaller size
  for (auto it = tamanhos.rbegin(); it != tamanhos.rend(); ++it) {
    const Integer n = *it, metade = n / 2, direita = n - metade;
    metadeDe.assign(d, d + metade);
    for (Integer r = 0; r < n; ++r)  // r: the place counted from the end
      d[n - 1 - r] = r < metade ? metadeDe[static_cast<size_t>(r)]
                   : r < direita ? r
                                 : direita + metadeDe[static_cast<size_t>(r - direita)];
  }
}

// Puts lo..hi, whose keys are all equal, in the order QuickSortBy gives it: along the cycles
// of that permutation, one exchange per record moved.
template <class Swap>
void OrdemEntreIguais(Integer lo, Integer hi, Swap swap, std::vector<Integer>& destino) {
  const Integer m = hi - lo + 1;
  DestinosEntreIguais(m, destino);
  for (Integer i = 0; i < m; ++i)
    while (destino[static_cast<size_t>(i)] != i) {
      const Integer j = destino[static_cast<size_t>(i)];
      swap(lo + i, lo + j);
      std::swap(destino[static_cast<size_t>(i)], destino[static_cast<size_t>(j)]);
    }
}

// The threads of the large sorts: at most `linhas` (0: the cores, up to 8), each only for a
// part of at least `minimoPorLinha` records (0: a few tens of thousands). Lets tests run the
// threads on small arrays.
void LinhasDaOrdenacao(int32_t linhas, Integer minimoPorLinha);

// Threads for the parts of one sort. The parts of a partition are disjoint and each
// partition depends on its own part alone, so the order is the same whichever thread sorts
// which part, and whether any does.
class LinhasDeOrdenacao {
 public:
  LinhasDeOrdenacao();  // with the settings above
  ~LinhasDeOrdenacao();  // joins every thread started
  LinhasDeOrdenacao(const LinhasDeOrdenacao&) = delete;
  LinhasDeOrdenacao& operator=(const LinhasDeOrdenacao&) = delete;
  int32_t Maximo() const { return maximo_; }
  Integer Minimo() const { return minimo_; }
  // Starts f on a thread of its own when fewer than Maximo() run. False when none is free
  // or one cannot be started: the caller then does the work itself.
  bool Inicia(std::function<void()> f);
  // Joins every thread started, and rethrows the first exception one of them ended with.
  void Junta();

 private:
  std::mutex mtx_;
  int32_t maximo_ = 1, livres_ = 0;
  Integer minimo_ = 0;
  std::vector<std::thread> threads_;
  std::exception_ptr erro_;
};

// How many blocks of about equal size EmBlocos cuts n records into, and where block k starts.
// Given `porLinha` under the sorts' own minimum, a block needs only that many records: work
// heavier per record than a sort's pays for a thread with fewer.
inline size_t BlocosPara(size_t n, size_t porLinha = 0) {
  size_t minimo = static_cast<size_t>(std::max<Integer>(MinimoPorLinhaDaOrdenacao(), 1));
  if (porLinha > 0) minimo = std::min(minimo, porLinha);
  return std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(LinhasDaOrdenacaoEmUso()), n / minimo));
}
inline size_t InicioDoBloco(size_t n, size_t blocos, size_t k) { return n / blocos * k + std::min(k, n % blocos); }

// f(k) for k = 0..blocos-1, each on a thread of its own while one can be started. The calls
// must touch disjoint data.
template <class F>
void EmParalelo(size_t blocos, F f) {
  if (blocos < 2) {
    if (blocos == 1) f(size_t{0});
    return;
  }
  LinhasDeOrdenacao linhas;
  for (size_t k = 1; k < blocos; ++k)
    if (!linhas.Inicia([&f, k] { f(k); })) f(k);
  f(size_t{0});
  linhas.Junta();
}

// f(b, e) on the blocks b..e-1 of 0..n-1 that BlocosPara(n) gives, on threads.
template <class F>
void EmBlocos(size_t n, F f, size_t porLinha = 0) {
  const size_t blocos = BlocosPara(n, porLinha);
  EmParalelo(blocos, [&](size_t k) { f(InicioDoBloco(n, blocos, k), InicioDoBloco(n, blocos, k + 1)); });
}

// Sorts lo..hi with passo(lo, hi, destino, i, j), one partition of lo..hi (lo < hi): false
// when it put the whole range in order, otherwise the parts lo..j and i..hi remain. It
// recurses on the smaller part and loops on the larger one: the parts are disjoint and each
// partition is deterministic, so the result is the plain recursive one without its depth.
// With `linhas`, a smaller part large enough goes to a thread of its own when one is free.
template <class Passo>
void OrdenaPartes(Integer lo, Integer hi, Passo& passo, std::vector<Integer>& destino, LinhasDeOrdenacao* linhas) {
  while (lo < hi) {
    Integer i = 0, j = 0;
    if (!passo(lo, hi, destino, i, j)) return;
    Integer a = i, b = hi;  // the smaller part
    if (j - lo < hi - i) {
      a = lo;
      b = j;
      lo = i;
    } else {
      hi = j;
    }
    if (a >= b) continue;
    if (linhas && b - a + 1 >= linhas->Minimo() &&
        linhas->Inicia([a, b, &passo, linhas] {
          std::vector<Integer> proprio;
          OrdenaPartes(a, b, passo, proprio, linhas);
        }))
      continue;
    OrdenaPartes(a, b, passo, destino, linhas);
  }
}

// OrdenaPartes over lo..hi, on threads when the range is large enough for two.
template <class Passo>
void OrdenaEmLinhas(Integer lo, Integer hi, Passo passo, std::vector<Integer>* destino = nullptr) {
  std::vector<Integer> proprio;
  if (!destino) destino = &proprio;
  if (hi - lo + 1 < 2 * std::max<Integer>(MinimoPorLinhaDaOrdenacao(), 1) || LinhasDaOrdenacaoEmUso() < 2) {
    OrdenaPartes(lo, hi, passo, *destino, static_cast<LinhasDeOrdenacao*>(nullptr));
    return;
  }
  LinhasDeOrdenacao linhas;
  OrdenaPartes(lo, hi, passo, *destino, &linhas);
  linhas.Junta();
}

// One partition of QuickSortBy. A range whose keys are all equal (many, where coordinates
// repeat) takes its final order at once.
template <class Key, class Swap>
bool ParticaoPorChave(Integer lo, Integer hi, Key& key, Swap& swap, std::vector<Integer>& destino, Integer& i,
                      Integer& j) {
  const double k0 = key(lo);
  Integer d = lo + 1;
  while (d <= hi && key(d) == k0) ++d;
  if (d > hi) {
    OrdemEntreIguais(lo, hi, swap, destino);
    return false;
  }
  i = lo;
  j = hi;
  const double pivot = key(lo + (hi - lo) / 2);
  do {
    while (key(i) < pivot) ++i;
    while (pivot < key(j)) --j;
    if (i <= j) {
      if (i != j) swap(i, j);
      ++i;
      --j;
    }
  } while (i <= j);
  return true;
}

// Sorts lo..hi by key(k) ascending; swap(a, b) exchanges two whole records.
template <class Key, class Swap>
void QuickSortBy(Integer lo, Integer hi, Key key, Swap swap, std::vector<Integer>* destino = nullptr) {
  std::vector<Integer> proprio;
  if (!destino) destino = &proprio;
  auto passo = [&](Integer l, Integer h, std::vector<Integer>& d, Integer& i, Integer& j) {
    return ParticaoPorChave(l, h, key, swap, d, i, j);
  };
  OrdenaPartes(lo, hi, passo, *destino, static_cast<LinhasDeOrdenacao*>(nullptr));
}

// QuickSortBy with the parts of large ranges sorted on threads: key and swap are called from
// several threads at once, on disjoint records.
template <class Key, class Swap>
void QuickSortEmLinhas(Integer lo, Integer hi, Key key, Swap swap) {
  OrdenaEmLinhas(lo, hi, [&](Integer l, Integer h, std::vector<Integer>& d, Integer& i, Integer& j) {
    return ParticaoPorChave(l, h, key, swap, d, i, j);
  });
}

// Asks for the corners of triangle k ahead of their use. A pass over triangles in x order
// meets vertices numbered in another order (rows of a grid, say): each lookup lands on a
// page of its own and waits for it, unless it was asked for a few triangles earlier.
inline void PedeCantos(const TDTriangle& t, const TDVertex& v, Integer k, Integer High) {
  if (k > High) return;
  const dTriangle& f = t[k];
  for (Integer c : {f.vv0, f.vv1, f.vv2})
    if (c >= 0 && c < v.Count()) __builtin_prefetch(v.data() + c);
}
constexpr Integer kAdiante = 16;

// What OrdenaVertices does about a clockwise triangle: nothing, turn it, or note it in
// `horario` (one flag a triangle of the range) and leave it.
enum class Giro { Nenhum, Vira, Anota };
