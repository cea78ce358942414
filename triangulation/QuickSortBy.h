#pragma once
// The model's quicksort. The order it leaves equal keys in is part of the model's contract
// (which duplicate survives, the triangle numbering, the diagonal chosen on cocircular grids):
// middle pivot, Hoare partition, strict comparisons.
#include <utility>
#include <vector>

#include "triangulation/Delaunay.h"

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

// Sorts lo..hi by key(k) ascending; swap(a, b) exchanges two whole records. It recurses on
// the smaller part and loops on the larger one: the parts are disjoint and each partition is
// deterministic, so the result is the plain recursive one without its depth. A range whose
// keys are all equal (many, where coordinates repeat) takes its final order at once.
template <class Key, class Swap>
void QuickSortBy(Integer lo, Integer hi, Key key, Swap swap, std::vector<Integer>* destino = nullptr) {
  std::vector<Integer> proprio;
  if (!destino) destino = &proprio;
  while (lo < hi) {
    const double k0 = key(lo);
    Integer d = lo + 1;
    while (d <= hi && key(d) == k0) ++d;
    if (d > hi) {
      OrdemEntreIguais(lo, hi, swap, *destino);
      return;
    }
    Integer i = lo, j = hi;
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
    if (j - lo < hi - i) {
      if (lo < j) QuickSortBy(lo, j, key, swap, destino);
      lo = i;
    } else {
      if (i < hi) QuickSortBy(i, hi, key, swap, destino);
      hi = j;
    }
  }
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
