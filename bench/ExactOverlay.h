/*
 * Sobreposicao puts every valid reference triangle (indices 1 to HowMany, Invalido skipped) into
 * the cells of a square grid over their joint bounding box. For each valid measured triangle, it
 * collects the reference triangles from the cells its own box covers. Corta then trims the
 * measured triangle by the three edges of each one. The remaining piece is split by the sign of
 * the height difference between the two planes, and Integral adds each part's prism volume. All
 * arithmetic is long double.
 */
#pragma once
// An exact overlay of two surfaces, independent of the volume pipeline: a grid over the
// reference triangles, each measured triangle clipped against the reference triangles it
// overlaps, closed-form prism integrals. The benchmarks hold the pipeline's results against it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "triangulation/Delaunay.h"

namespace sobreposicao {

using L = long double;
struct Pt {
  L x, y;
};
struct Plano {
  L a, b, c;  // z = a x + b y + c
  L z(const Pt& p) const { return a * p.x + b * p.y + c; }
};

// The normal is u × v, and the plane n·(X − p) = 0 is solved for z, so nz must be non-zero (the
// triangle has area in plan).
inline Plano PlanoDe(const TDelaunay& m, int32_t t) {
  const dTriangle& tr = m.Triangle[t];
  const dVertex &p = m.Vertex[tr.vv0], &q = m.Vertex[tr.vv1], &r = m.Vertex[tr.vv2];
  const L ux = L(q.x) - p.x, uy = L(q.y) - p.y, uz = L(q.z) - p.z;
  const L vx = L(r.x) - p.x, vy = L(r.y) - p.y, vz = L(r.z) - p.z;
  const L nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  return {-nx / nz, -ny / nz, p.z + (nx * p.x + ny * p.y) / nz};
}

// Keeps the part of the convex polygon where f >= 0 (f linear).
template <class F>
inline std::vector<Pt> Corta(const std::vector<Pt>& pol, F f) {
  // One clipping pass: a vertex is kept when f(a) ≥ 0, and an edge whose ends differ in sign adds
  // its crossing at s = fa/(fa − fb). For example, fa = 2 and fb = −1 give s = 2/3. Fewer than
  // three points means nothing is left.
  std::vector<Pt> r;
  for (size_t i = 0; i < pol.size(); ++i) {
    const Pt &a = pol[i], &b = pol[(i + 1) % pol.size()];
    const L fa = f(a), fb = f(b);
    if (fa >= 0) r.push_back(a);
    if ((fa >= 0) != (fb >= 0)) {
      const L s = fa / (fa - fb);
      r.push_back({a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)});
    }
  }
  return r;
}

// Integral of a linear function over a polygon: area times its value at the centroid.
inline L Integral(const std::vector<Pt>& pol, const Plano& d) {
  // The shoelace sums give twice the signed area in A and the centroid as sum/(3A). For the unit
  // square, A = 2 and cx = 3, so the centroid is 0.5. Either winding works, because the sign
  // cancels and the area is taken absolute.
  if (pol.size() < 3) return 0;
  L A = 0, cx = 0, cy = 0;
  for (size_t i = 0; i < pol.size(); ++i) {
    const Pt &a = pol[i], &b = pol[(i + 1) % pol.size()];
    const L w = a.x * b.y - b.x * a.y;
    A += w;
    cx += (a.x + b.x) * w;
    cy += (a.y + b.y) * w;
  }
  if (A == 0) return 0;
  return std::fabs(A / 2) * d.z({cx / (3 * A), cy / (3 * A)});
}

struct Volumes {
  L acima = 0, abaixo = 0;  // measured above / below the reference
};

inline Volumes Sobreposicao(const TDelaunay& med, const TDelaunay& ref) {
  struct Caixa {
    L x0, x1, y0, y1;
  };
  const auto caixa = [](const TDelaunay& m, int32_t t) {
    const dTriangle& tr = m.Triangle[t];
    const dVertex &p = m.Vertex[tr.vv0], &q = m.Vertex[tr.vv1], &r = m.Vertex[tr.vv2];
    return Caixa{std::min({p.x, q.x, r.x}), std::max({p.x, q.x, r.x}), std::min({p.y, q.y, r.y}), std::max({p.y, q.y, r.y})};
  };
  // Inverted bounds, so the first valid triangle sets the box.
  Caixa tot{1e300, -1e300, 1e300, -1e300};
  for (int32_t r = 1; r <= ref.HowMany; ++r) {
    if (ref.Triangle[r].Invalido) continue;  // not part of the surface
    const Caixa c = caixa(ref, r);
    tot = {std::min(tot.x0, c.x0), std::max(tot.x1, c.x1), std::min(tot.y0, c.y0), std::max(tot.y1, c.y1)};
  }
  // Side of about √HowMany, so there is roughly one triangle per cell: 10000 triangles give a 100
  // × 100 grid.
  const int lado = std::max(1, int(std::sqrt(double(ref.HowMany))));
  // A value equal to hi would map to lado and is clamped to the last cell.
  const auto cel = [&](L v, L lo, L hi) { return std::clamp(int((v - lo) / (hi - lo) * lado), 0, lado - 1); };
  std::vector<std::vector<int32_t>> grade(size_t(lado) * lado);
  for (int32_t r = 1; r <= ref.HowMany; ++r) {
    if (ref.Triangle[r].Invalido) continue;  // not part of the surface
    const Caixa c = caixa(ref, r);
    // A reference triangle is listed in every cell its box covers, so it can appear more than
    // once.
    for (int j = cel(c.y0, tot.y0, tot.y1); j <= cel(c.y1, tot.y0, tot.y1); ++j)
      for (int i = cel(c.x0, tot.x0, tot.x1); i <= cel(c.x1, tot.x0, tot.x1); ++i) grade[size_t(j) * lado + i].push_back(r);
  }
  // Stamping with the round number lets each reference triangle be clipped once per measured
  // triangle without clearing this array.
  std::vector<uint32_t> visto(size_t(ref.HowMany) + 1, 0);
  uint32_t rodada = 0;
  Volumes v;
  for (int32_t t = 1; t <= med.HowMany; ++t) {
    if (med.Triangle[t].Invalido) continue;
    const Caixa c = caixa(med, t);
    const Plano pm = PlanoDe(med, t);
    const dTriangle& tm = med.Triangle[t];
    const std::vector<Pt> tri = {{med.Vertex[tm.vv0].x, med.Vertex[tm.vv0].y},
                                 {med.Vertex[tm.vv1].x, med.Vertex[tm.vv1].y},
                                 {med.Vertex[tm.vv2].x, med.Vertex[tm.vv2].y}};
    ++rodada;
    for (int j = cel(c.y0, tot.y0, tot.y1); j <= cel(c.y1, tot.y0, tot.y1); ++j)
      for (int i = cel(c.x0, tot.x0, tot.x1); i <= cel(c.x1, tot.x0, tot.x1); ++i)
        for (int32_t r : grade[size_t(j) * lado + i]) {
          if (visto[size_t(r)] == rodada) continue;
          visto[size_t(r)] = rodada;
          const Caixa cr = caixa(ref, r);
          // The two boxes must overlap.
          if (cr.x0 > c.x1 || cr.x1 < c.x0 || cr.y0 > c.y1 || cr.y1 < c.y0) continue;
          const dTriangle& tr = ref.Triangle[r];
          const dVertex* q[3] = {&ref.Vertex[tr.vv0], &ref.Vertex[tr.vv1], &ref.Vertex[tr.vv2]};
          // The sign of the reference triangle's winding makes the edge test positive inside for
          // either orientation.
          const L orient = (L(q[1]->x) - q[0]->x) * (L(q[2]->y) - q[0]->y) - (L(q[2]->x) - q[0]->x) * (L(q[1]->y) - q[0]->y);
          std::vector<Pt> peca = tri;
          for (int k = 0; k < 3 && peca.size() >= 3; ++k) {
            const dVertex &a = *q[k], &b = *q[(k + 1) % 3];
            peca = Corta(peca, [&](const Pt& p) {
              return ((L(b.x) - a.x) * (p.y - a.y) - (L(b.y) - a.y) * (p.x - a.x)) * (orient > 0 ? 1 : -1);
            });
          }
          if (peca.size() < 3) continue;
          const Plano pr = PlanoDe(ref, r);
          // d is the measured plane minus the reference plane.
          const Plano d{pm.a - pr.a, pm.b - pr.b, pm.c - pr.c};
          v.acima += Integral(Corta(peca, [&](const Pt& p) { return d.z(p); }), d);
          // The part where d ≤ 0 integrates to a negative value, so subtracting it keeps abaixo
          // positive.
          v.abaixo -= Integral(Corta(peca, [&](const Pt& p) { return -d.z(p); }), d);
        }
  }
  return v;
}

}  // namespace sobreposicao
