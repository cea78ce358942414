/*
 * Test helpers that build TDelaunay models from point lists, generate random or rotated-grid point
 * sets, and brute-force check a triangulated model. A test builds a model with Modelo, fills its
 * triangles, then passes it to VerificaTriangulacao and VerificaVizinhos. Those checks read only
 * the model's Vertex, Triangle and Vizinhos arrays. They report problems through gtest
 * expectations, so a test keeps running after a failed check.
 */
#pragma once
// Fixtures and brute-force checks for triangulated models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "triangulation/Delaunay.h"

namespace meshtest {

struct Pt {
  double x, y, z;
};

// A model sized for the points (two spare slots short of the enclosure, as most callers
// size it) with the points added and every option off but a huge maximum side.
inline std::unique_ptr<TDelaunay> Modelo(const std::vector<Pt>& pts, double distMax = 1e9) {
  auto m = std::make_unique<TDelaunay>();
  // EXPECT_TRUE only records a failed allocation; the model is still returned and points are still
  // added.
  EXPECT_TRUE(m->InicializaMemoriaTodos(static_cast<Integer>(pts.size()) + 2));
  m->DistMaxima = distMax;
  for (const Pt& p : pts) m->AddPoint(p.x, p.y, p.z);
  return m;
}

// mt19937 is deterministic, so the same seed always yields the same points; z is kept in [0, 50).
inline std::vector<Pt> Aleatorios(int n, unsigned seed, double w = 1000, double h = 1000) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(0, w), uy(0, h), uz(0, 50);
  std::vector<Pt> pts;
  for (int i = 0; i < n; ++i) pts.push_back({ux(rng), uy(rng), uz(rng)});
  return pts;
}

// Builds nx*ny points spaced passo apart, rotated by angulo radians, then shifted by 100; z = i +
// j. Example: i=1, j=0, passo 1, angulo 0 gives (101, 100, 1). Grid squares are cocircular, which
// probes in-circle ties.
inline std::vector<Pt> Grade(int nx, int ny, double passo = 1, double angulo = 0) {
  std::vector<Pt> pts;
  const double c = std::cos(angulo), s = std::sin(angulo);
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      const double x = i * passo, y = j * passo;
      pts.push_back({100 + x * c - y * s, 100 + x * s + y * c, double(i + j)});
    }
  return pts;
}

// Twice the signed area of abc, positive when counterclockwise: a=(0,0), b=(1,0), c=(0,1) gives
// 1*1 - 0*0 = 1.
inline long double Orient(const dVertex& a, const dVertex& b, const dVertex& c) {
  return (static_cast<long double>(b.x) - a.x) * (static_cast<long double>(c.y) - a.y) -
         (static_cast<long double>(c.x) - a.x) * (static_cast<long double>(b.y) - a.y);
}

// True when d lies strictly inside the circumcircle of a, b, c, beyond rounding noise.
inline bool DentroDoCirculo(const dVertex& a, const dVertex& b, const dVertex& c,
                            const dVertex& d) {
  using L = long double;
  // Translating to d keeps the in-circle determinant at 3x3 with smaller magnitudes.
  const L adx = L(a.x) - d.x, ady = L(a.y) - d.y, bdx = L(b.x) - d.x, bdy = L(b.y) - d.y;
  const L cdx = L(c.x) - d.x, cdy = L(c.y) - d.y;
  const L al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
  const L t1 = al * (bdx * cdy - cdx * bdy), t2 = bl * (cdx * ady - adx * cdy),
          t3 = cl * (adx * bdy - bdx * ady);
  const L det = t1 + t2 + t3;
  // perm bounds the terms' size, so the threshold scales with the coordinates and cocircular grid
  // points count as outside.
  const L perm = std::fabs(t1) + std::fabs(t2) + std::fabs(t3);
  const L o = Orient(a, b, c);
  // Clockwise triangles flip the sign of the determinant.
  const L signedDet = o < 0 ? -det : det;
  return signedDet > 1e-9L * perm;
}

// Monotone-chain convex hull; p is taken by value, so sorting leaves the caller's vector alone.
inline long double AreaDoFecho(std::vector<std::pair<double, double>> p) {
  std::sort(p.begin(), p.end());
  p.erase(std::unique(p.begin(), p.end()), p.end());
  // With fewer than three distinct points the hull has no area.
  if (p.size() < 3) return 0;
  std::vector<std::pair<double, double>> h(2 * p.size());
  size_t k = 0;
  const auto cross = [](auto o, auto a, auto b) {
    return (static_cast<long double>(a.first) - o.first) * (b.second - o.second) -
           (static_cast<long double>(a.second) - o.second) * (b.first - o.first);
  };
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // t = k + 1 stops the upper pass from popping the finished lower hull.
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  // The chain ends on the first point again, so the duplicate is dropped.
  h.resize(k - 1);
  long double a = 0;
  for (size_t i = 0; i < h.size(); ++i) {
    const auto& u = h[i];
    const auto& v = h[(i + 1) % h.size()];
    // Shoelace sum; its absolute value halved is the area.
    a += static_cast<long double>(u.first) * v.second - static_cast<long double>(v.first) * u.second;
  }
  return std::fabs(a) / 2;
}

// Compare area with fecho: valid triangles that tile the hull without overlap make them equal.
struct Resumo {
  int validos = 0;
  long double area = 0;
  long double fecho = 0;
};

// Checks the valid triangles of 1 .. HowMany: clockwise, no directed edge used twice, no
// participating point strictly inside a circumcircle. `usa(i)` says which points take part
// (default: every valid point).
template <class Usa>
Resumo VerificaTriangulacao(const TDelaunay& m, Usa usa) {
  Resumo r;
  std::vector<Integer> pontos;
  std::vector<std::pair<double, double>> xy;
  // Index 0 is never checked.
  for (Integer i = 1; i < m.tPoints; ++i)
    if (!m.Vertex[i].invalido && usa(i)) {
      pontos.push_back(i);
      xy.push_back({m.Vertex[i].x, m.Vertex[i].y});
    }
  r.fecho = AreaDoFecho(xy);
  std::set<std::pair<Integer, Integer>> arestas;
  for (Integer t = 1; t <= m.HowMany; ++t) {
    const dTriangle& tr = m.Triangle[t];
    if (tr.Invalido) continue;
    ++r.validos;
    const dVertex &a = m.Vertex[tr.vv0], &b = m.Vertex[tr.vv1], &c = m.Vertex[tr.vv2];
    const long double o = Orient(a, b, c);
    EXPECT_LT(o, 0) << "triangle " << t << " is not clockwise";
    // Clockwise triangles have o < 0, so -o / 2 adds a positive area.
    r.area += -o / 2;
    for (auto e : {std::pair{tr.vv0, tr.vv1}, std::pair{tr.vv1, tr.vv2}, std::pair{tr.vv2, tr.vv0}})
      EXPECT_TRUE(arestas.insert(e).second) << "edge " << e.first << "-" << e.second << " twice";
    for (Integer p : pontos) {
      if (p == tr.vv0 || p == tr.vv1 || p == tr.vv2) continue;
      if (DentroDoCirculo(a, b, c, m.Vertex[p])) {
        ADD_FAILURE() << "point " << p << " inside the circumcircle of triangle " << t;
        // Stops at the first violation to avoid a flood of failures; the returned counts cover
        // only triangles checked so far.
        return r;
      }
    }
  }
  return r;
}

inline Resumo VerificaTriangulacao(const TDelaunay& m) {
  return VerificaTriangulacao(m, [](Integer) { return true; });
}

// The neighbour table against a brute-force match of the valid triangles' edges.
inline void VerificaVizinhos(const TDelaunay& m) {
  // Maps each undirected edge to the valid triangles using it.
  std::map<std::pair<Integer, Integer>, std::vector<Integer>> usos;
  const auto chave = [](Integer a, Integer b) { return std::pair{std::min(a, b), std::max(a, b)}; };
  for (Integer t = 1; t <= m.HowMany; ++t) {
    const dTriangle& tr = m.Triangle[t];
    if (tr.Invalido) continue;
    usos[chave(tr.vv0, tr.vv1)].push_back(t);
    usos[chave(tr.vv1, tr.vv2)].push_back(t);
    usos[chave(tr.vv2, tr.vv0)].push_back(t);
  }
  for (Integer t = 1; t <= m.HowMany; ++t) {
    const dTriangle& tr = m.Triangle[t];
    const dVizinhos& v = m.Vizinhos[t];
    const Integer got[3] = {v.Vizinho_0_1, v.Vizinho_1_2, v.Vizinho_2_0};
    const std::pair<Integer, Integer> e[3] = {chave(tr.vv0, tr.vv1), chave(tr.vv1, tr.vv2),
                                              chave(tr.vv2, tr.vv0)};
    for (int k = 0; k < 3; ++k) {
      // -1 is expected for a hull edge or an invalid triangle.
      Integer want = -1;
      if (!tr.Invalido)
        for (Integer o : usos[e[k]])
          if (o != t) want = o;
      EXPECT_EQ(got[k], want) << "triangle " << t << " edge " << k;
    }
  }
}

}  // namespace meshtest
