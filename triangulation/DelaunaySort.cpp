// The model's sorts and the edge-neighbour table.
//
// Every sort but the divide-and-conquer order uses one quicksort whose order of equal keys
// is part of the model's contract (which duplicate survives, the triangle numbering, the
// diagonal chosen on cocircular grids): middle pivot, Hoare partition, strict comparisons.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "triangulation/Delaunay.h"

namespace {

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

// Puts the corners of each triangle of the range in x order (strict exchanges: ties keep
// their order).
void OrdenaVertices(TDTriangle& t, const TDVertex& v, Integer Low, Integer High) {
  for (Integer k = Low; k <= High; ++k) {
    dTriangle& tr = t[k];
    if (v[tr.vv1].x < v[tr.vv0].x) std::swap(tr.vv0, tr.vv1);
    if (v[tr.vv2].x < v[tr.vv0].x) std::swap(tr.vv0, tr.vv2);
    if (v[tr.vv2].x < v[tr.vv1].x) std::swap(tr.vv1, tr.vv2);
  }
}

void SortTriangulosPorX(TDTriangle& t, const TDVertex& v, Integer Low, Integer High,
                        TDComplete* flags) {
  QuickSortBy(
      Low, High, [&](Integer k) { return v[t[k].vv0].x; },
      [&](Integer a, Integer b) {
        std::swap(t[a], t[b]);
        if (flags) std::swap((*flags)[a], (*flags)[b]);
      });
}

bool Completo(const dVizinhos& n) {
  return n.Vizinho_0_1 != -1 && n.Vizinho_1_2 != -1 && n.Vizinho_2_0 != -1;
}

// ---- the divide-and-conquer order ----

struct Dwyer {
  TDVertex& v;
  std::mt19937_64 rng;

  // (axis coordinate, other coordinate) ordering.
  bool Less(const dVertex& a, const dVertex& b, int axis) const {
    const double a1 = axis ? a.y : a.x, a2 = axis ? a.x : a.y;
    const double b1 = axis ? b.y : b.x, b2 = axis ? b.x : b.y;
    return a1 < b1 || (a1 == b1 && a2 < b2);
  }

  // Reorders start .. start+S-1 so that its first m points are the m smallest.
  void vertexmedian(Integer start, Integer S, Integer m, int axis) {
    if (S == 2) {
      if (Less(v[start + 1], v[start], axis)) std::swap(v[start], v[start + 1]);
      return;
    }
    Integer lo = start, hi = start + S - 1;
    const Integer boundary = start + m;  // first position of the larger part
    while (lo < hi) {
      std::uniform_int_distribution<Integer> pick(lo, hi);
      const dVertex pivot = v[pick(rng)];
      Integer i = lo, j = hi;
      do {
        while (Less(v[i], pivot, axis)) ++i;
        while (Less(pivot, v[j], axis)) --j;
        if (i <= j) {
          if (i != j) std::swap(v[i], v[j]);
          ++i;
          --j;
        }
      } while (i <= j);
      if (boundary <= j) {
        hi = j;
      } else if (boundary - 1 >= i) {
        lo = i;
      } else {
        break;
      }
    }
  }

  void AlternateAxes(Integer start, Integer S, int axis) {
    if (S <= 3) axis = 0;
    const Integer D = S / 2;
    vertexmedian(start, S, D, axis);
    if (S - D >= 2) {
      if (D >= 2) AlternateAxes(start, D, 1 - axis);
      AlternateAxes(start + D, S - D, 1 - axis);
    }
  }
};

}  // namespace

void TDelaunay::QuickSortPontos(TDVertex& v, Integer Low, Integer High) {
  QuickSortBy(
      Low, High, [&](Integer k) { return v[k].x; },
      [&](Integer a, Integer b) { std::swap(v[a], v[b]); });
}

void TDelaunay::QuickSortPontoseCorrelacao(TDVertex& v, TDCorrelacao& c, Integer Low,
                                           Integer High) {
  if (High >= Low && !c.EnsureCount(High + 1, " Correlacao - ")) return;
  QuickSortBy(
      Low, High, [&](Integer k) { return v[k].x; },
      [&](Integer a, Integer b) {
        std::swap(v[a], v[b]);
        std::swap(c[a], c[b]);
      });
}

void TDelaunay::QuickSortPontoseTriangulos() {
  const Integer n = tPoints - 1;
  if (n < 1) return;
  // Small models are renumbered too: otherwise their triangles would name other points.
  if (HowMany < 1) {
    QuickSortPontos(Vertex, 1, n);
    return;
  }
  for (Integer i = 1; i <= n; ++i) Vertex[i].cod = i;
  QuickSortPontos(Vertex, 1, n);
  // Slots after the points (enclosing vertices of a switched-off triangle) keep their number.
  std::vector<Integer> novo(static_cast<size_t>(Vertex.Count()));
  for (Integer i = 0; i < Vertex.Count(); ++i) novo[static_cast<size_t>(i)] = i;
  for (Integer i = 1; i <= n; ++i) novo[static_cast<size_t>(Vertex[i].cod)] = i;
  const auto map = [&](Integer k) {
    return (k >= 0 && k < Vertex.Count()) ? novo[static_cast<size_t>(k)] : k;
  };
  const Integer last = UltimoTriangulo();
  for (Integer t = 1; t <= last; ++t) {
    Triangle[t].vv0 = map(Triangle[t].vv0);
    Triangle[t].vv1 = map(Triangle[t].vv1);
    Triangle[t].vv2 = map(Triangle[t].vv2);
  }
}

void TDelaunay::QuickSortPontosDwyer(TDVertex& v, Integer Low, Integer High) {
  QuickSortPontos(v, Low, High);
  const Integer N = High - Low + 1;
  if (N < 2) return;
  const uint64_t seed =
      sementeDwyer_ != 0
          ? sementeDwyer_
          : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  Dwyer d{v, std::mt19937_64(seed)};
  const Integer D = N / 2;
  if (N - D >= 2) {
    if (D >= 2) d.AlternateAxes(Low, D, 1);
    d.AlternateAxes(Low + D, N - D, 1);
  }
}

void TDelaunay::QuickSortTriangulo(TDTriangle& t, TDVizinhos&, TDVertex& v, Integer Low,
                                   Integer High) {
  if (High - Low < 2) return;
  OrdenaVertices(t, v, Low, High);
  SortTriangulosPorX(t, v, Low, High, nullptr);
}

void TDelaunay::QuickSortTrianguloeComplete2(TDTriangle& t, TDVertex& v, Integer Low,
                                             Integer High, TDComplete& flags) {
  if (High - Low < 2) return;
  if (!flags.EnsureCount(High + 1, " Complete - ")) return;
  OrdenaVertices(t, v, Low, High);
  SortTriangulosPorX(t, v, Low, High, &flags);
}

void TDelaunay::QuickSortTrianguloNormal(TDTriangle& t, TDVertex& v, Integer Low, Integer High) {
  OrdenaVertices(t, v, Low, High);
  for (Integer k = Low; k <= High; ++k) {
    dTriangle& tr = t[k];
    const dVertex &p1 = v[tr.vv0], &p2 = v[tr.vv1], &p3 = v[tr.vv2];
    const double d = (p2.x - p1.x) * (p3.y - p1.y) - (p3.x - p1.x) * (p2.y - p1.y);
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double L = std::sqrt(dx * dx + dy * dy);
    const double dist = (d == 0 || L == 0) ? 0.0 : -d / L;
    if (dist > 0) std::swap(tr.vv1, tr.vv2);
  }
  SortTriangulosPorX(t, v, Low, High, nullptr);
}

void TDelaunay::ZeraVizinhos(TDVizinhos& viz, Integer Low, Integer High) {
  if (High < Low) return;
  // A model loaded without a table, or re-sized since, gets one as large as needed.
  if (!viz.EnsureCount(High + 1, " Vizinhos - ")) return;
  if (&viz == &Vizinhos) MemoriaVizinhosAlocada = true;
  for (Integer k = Low; k <= High; ++k) {
    viz[k].Vizinho_0_1 = -1;
    viz[k].Vizinho_1_2 = -1;
    viz[k].Vizinho_2_0 = -1;
    viz[k].Vizinhos = false;
  }
}

void TDelaunay::QuickSortVizinhos(TDTriangle& t, TDVizinhos& viz, TDVertex& v, Integer Low,
                                  Integer High) {
  if (High < Low) return;
  ZeraVizinhos(viz, Low, High);
  if (viz.Count() <= High) return;  // could not be sized; the message was shown
  for (Integer a = Low; a <= High; ++a) {
    const dTriangle& ta = t[a];
    if (ta.Invalido || viz[a].Vizinhos) continue;
    const Integer ea[3][2] = {{ta.vv0, ta.vv1}, {ta.vv1, ta.vv2}, {ta.vv2, ta.vv0}};
    // In x order a's rightmost corner is vv2 and i's leftmost vv0; taking the extremes keeps
    // ranges that are not in that order (too short to be sorted, or turned counter-clockwise)
    // from stopping early.
    const double xr = std::max({v[ta.vv0].x, v[ta.vv1].x, v[ta.vv2].x});
    for (Integer i = a + 1; i <= High; ++i) {
      const dTriangle& tl = t[i];
      if (std::min({v[tl.vv0].x, v[tl.vv1].x, v[tl.vv2].x}) > xr) break;
      dVizinhos& na = viz[a];
      if (na.Vizinhos || Completo(na)) break;
      const dTriangle& ti = t[i];
      dVizinhos& ni = viz[i];
      if (ti.Invalido || ni.Vizinhos) continue;
      Integer* entA[3] = {&na.Vizinho_0_1, &na.Vizinho_1_2, &na.Vizinho_2_0};
      Integer* entI[3] = {&ni.Vizinho_0_1, &ni.Vizinho_1_2, &ni.Vizinho_2_0};
      const Integer ei[3][2] = {{ti.vv0, ti.vv1}, {ti.vv1, ti.vv2}, {ti.vv2, ti.vv0}};
      bool matched = false;
      for (int e = 0; e < 3 && !matched; ++e) {
        if (*entA[e] != -1) continue;
        for (int f = 0; f < 3; ++f) {
          if ((ea[e][0] == ei[f][0] && ea[e][1] == ei[f][1]) ||
              (ea[e][0] == ei[f][1] && ea[e][1] == ei[f][0])) {
            *entA[e] = i;
            *entI[f] = a;
            matched = true;
            break;
          }
        }
      }
      if (!matched) continue;
      if (Completo(na)) {
        na.Vizinhos = true;
        break;
      }
      if (Completo(ni)) ni.Vizinhos = true;
    }
  }
}

void TDelaunay::OrdenarTrianguloseVizinhos(TDelaunay& M, Integer Low, Integer High) {
  M.QuickSortTriangulo(M.Triangle, M.Vizinhos, M.Vertex, Low, High);
  M.QuickSortVizinhos(M.Triangle, M.Vizinhos, M.Vertex, Low, High);
}

void TDelaunay::QuickSortLinhas(TDLinha& l, Integer Low, Integer High) {
  for (Integer k = Low; k <= High; ++k) {
    dLinha& s = l[k];
    if (s.x2 < s.x1) {
      std::swap(s.x1, s.x2);
      std::swap(s.y1, s.y2);
    }
  }
  QuickSortBy(
      Low, High, [&](Integer k) { return l[k].x1; },
      [&](Integer a, Integer b) { std::swap(l[a], l[b]); });
}
