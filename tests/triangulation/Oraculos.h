#pragma once
// The straightforward scans that the model's sorts and cleanups replaced, kept as oracles:
// a faster version must leave the arrays exactly as these do.
#include <algorithm>
#include <cmath>
#include <utility>

#include "triangulation/Delaunay.h"

namespace oraculo {

// The neighbour table by scanning, for each triangle, the later ones up to the first whose
// leftmost corner lies right of its rightmost one.
inline void Vizinhos(TDelaunay& m, Integer Low, Integer High) {
  TDTriangle& t = m.Triangle;
  TDVizinhos& viz = m.Vizinhos;
  const TDVertex& v = m.Vertex;
  if (High < Low) return;
  m.ZeraVizinhos(viz, Low, High);
  if (viz.Count() <= High) return;
  const auto completo = [](const dVizinhos& n) {
    return n.Vizinho_0_1 != -1 && n.Vizinho_1_2 != -1 && n.Vizinho_2_0 != -1;
  };
  for (Integer a = Low; a <= High; ++a) {
    const dTriangle& ta = t[a];
    if (ta.Invalido || viz[a].Vizinhos) continue;
    const Integer ea[3][2] = {{ta.vv0, ta.vv1}, {ta.vv1, ta.vv2}, {ta.vv2, ta.vv0}};
    const double xr = std::max({v[ta.vv0].x, v[ta.vv1].x, v[ta.vv2].x});
    for (Integer i = a + 1; i <= High; ++i) {
      const dTriangle& tl = t[i];
      if (std::min({v[tl.vv0].x, v[tl.vv1].x, v[tl.vv2].x}) > xr) break;
      dVizinhos& na = viz[a];
      if (na.Vizinhos || completo(na)) break;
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
      if (completo(na)) {
        na.Vizinhos = true;
        break;
      }
      if (completo(ni)) ni.Vizinhos = true;
    }
  }
}

// The circle through three corners as the sweep caches it, as written: centre from the two
// sides' perpendicular bisectors in extended precision, squared radius to the second corner.
inline void Circulo(double px1, double py1, double px2, double py2, double px3, double py3, dCompTri& K) {
  const Extended x1 = px1, y1 = py1;
  const Extended x2 = px2, y2 = py2;
  const Extended x3 = px3, y3 = py3;
  const Extended eps = 1e-6L;
  Extended xc, yc;
  if (std::fabs(y2 - y1) < eps) {
    const Extended m2 = -(x3 - x2) / (y3 - y2);
    xc = (x1 + x2) / 2;
    yc = m2 * (xc - (x2 + x3) / 2) + (y2 + y3) / 2;
  } else if (std::fabs(y3 - y2) < eps) {
    const Extended m1 = -(x2 - x1) / (y2 - y1);
    xc = (x2 + x3) / 2;
    yc = m1 * (xc - (x1 + x2) / 2) + (y1 + y2) / 2;
  } else {
    const Extended m1 = -(x2 - x1) / (y2 - y1);
    const Extended m2 = -(x3 - x2) / (y3 - y2);
    const Extended mx1 = (x1 + x2) / 2, mx2 = (x2 + x3) / 2;
    const Extended my1 = (y1 + y2) / 2, my2 = (y2 + y3) / 2;
    if (m1 - m2 == 0) {
      xc = (x1 + x2 + x3) / 3;
      yc = (y1 + y2 + y3) / 3;
    } else {
      xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
      yc = m1 * (xc - mx1) + my1;
    }
  }
  const Extended dx = x2 - xc, dy = y2 - yc;
  const Extended r2 = dx * dx + dy * dy;
  const Extended r = std::sqrt(r2);
  K.xc = static_cast<double>(xc);
  K.yc = static_cast<double>(yc);
  K.r2 = static_cast<double>(r2);
  K.lim = static_cast<double>(xc + r);
  K.limup = static_cast<double>(yc + r);
  K.limdown = static_cast<double>(yc - r);
}

// The quicksort as written: middle pivot, Hoare partition, strict comparisons, both parts
// by recursion.
template <class Key, class Swap>
inline void QuickSort(Integer lo, Integer hi, Key key, Swap swap) {
  Integer i = lo, j = hi;
  const double pivot = key((lo + hi) / 2);
  do {
    while (key(i) < pivot) ++i;
    while (pivot < key(j)) --j;
    if (i <= j) {
      if (i != j) swap(i, j);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) QuickSort(lo, j, key, swap);
  if (i < hi) QuickSort(i, hi, key, swap);
}

// The triangle sorts: corners in x order by three strict exchanges, then (normal) turned
// counter-clockwise, then the triangles (and flags) sorted by the x of their first corner,
// read from the vertex at each comparison.
inline void TriangulosPorX(TDTriangle& t, const TDVertex& v, Integer Low, Integer High, bool normal,
                           TDComplete* flags = nullptr) {
  if (!normal && High - Low < 2) return;
  for (Integer k = Low; k <= High; ++k) {
    dTriangle& tr = t[k];
    if (v[tr.vv1].x < v[tr.vv0].x) std::swap(tr.vv0, tr.vv1);
    if (v[tr.vv2].x < v[tr.vv0].x) std::swap(tr.vv0, tr.vv2);
    if (v[tr.vv2].x < v[tr.vv1].x) std::swap(tr.vv1, tr.vv2);
    if (normal) {
      const dVertex &p1 = v[tr.vv0], &p2 = v[tr.vv1], &p3 = v[tr.vv2];
      const double d = (p2.x - p1.x) * (p3.y - p1.y) - (p3.x - p1.x) * (p2.y - p1.y);
      const double dx = p2.x - p1.x, dy = p2.y - p1.y;
      const double L = std::sqrt(dx * dx + dy * dy);
      const double dist = (d == 0 || L == 0) ? 0.0 : -d / L;
      if (dist > 0) std::swap(tr.vv1, tr.vv2);
    }
  }
  if (High <= Low) return;
  QuickSort(
      Low, High, [&](Integer k) { return v[t[k].vv0].x; },
      [&](Integer a, Integer b) {
        std::swap(t[a], t[b]);
        if (flags) std::swap((*flags)[a], (*flags)[b]);
      });
}

// Switches off each triangle whose corners, in slot order, lie within 1e-6 of an earlier
// valid one's, looking from each triangle at the later ones up to 1 m right of its first corner.
inline void TriangulosDuplicados(TDelaunay& m, Integer Low, Integer High) {
  TDTriangle& t = m.Triangle;
  const TDVertex& v = m.Vertex;
  const auto usable = [&](Integer i) {
    if (i < 0 || i >= t.Count()) return false;
    const dTriangle& tri = t[i];
    const Integer n = v.Count();
    return tri.vv0 >= 0 && tri.vv0 < n && tri.vv1 >= 0 && tri.vv1 < n && tri.vv2 >= 0 &&
           tri.vv2 < n;
  };
  const auto same = [](const dVertex& a, const dVertex& b) {
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6;
  };
  High = std::min(High, t.Count() - 1);
  for (Integer a = std::max(Low, 0); a < High; ++a) {
    if (t[a].Invalido || !usable(a)) continue;
    for (Integer i = a + 1; i <= High; ++i) {
      if (t[i].Invalido || !usable(i)) continue;
      const dTriangle& A = t[a];
      const dTriangle& I = t[i];
      if (v[I.vv0].x - 1.0 > v[A.vv0].x) break;
      if (same(v[I.vv0], v[A.vv0]) && same(v[I.vv1], v[A.vv1]) && same(v[I.vv2], v[A.vv2]))
        t[i].Invalido = true;
    }
  }
}

}  // namespace oraculo
