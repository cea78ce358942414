#pragma once
// The model's quicksort. The order it leaves equal keys in is part of the model's contract
// (which duplicate survives, the triangle numbering, the diagonal chosen on cocircular grids):
// middle pivot, Hoare partition, strict comparisons.
#include "triangulation/Delaunay.h"

// Sorts lo..hi by key(k) ascending; swap(a, b) exchanges two whole records. It recurses on
// the smaller part and loops on the larger one: the parts are disjoint and each partition is
// deterministic, so the result is the plain recursive one without its depth.
template <class Key, class Swap>
void QuickSortBy(Integer lo, Integer hi, Key key, Swap swap) {
  while (lo < hi) {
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
      if (lo < j) QuickSortBy(lo, j, key, swap);
      lo = i;
    } else {
      if (i < hi) QuickSortBy(i, hi, key, swap);
      hi = j;
    }
  }
}
