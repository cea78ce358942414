// Cutting a surface to the calculation area: whatever the polygon, the valid triangles left
// cover exactly the part of the surface inside it, and keep the surface's elevations.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <vector>

#include "tests/volume/VolumeModels.h"
#include "volume/UVolume.h"

using namespace UVolume;
using volumetest::P;
using volumetest::Poligono;
using volumetest::Grade;
using volumetest::Modelo;

namespace {

double Plano(double x, double y) { return 0.1 * x + 0.2 * y + 5; }

Tpontos Rodado(const Tpontos& pol, int k) {
  std::vector<std::pair<Extended, Extended>> cs;
  const int n = pol.Length() - 1;
  for (int i = 0; i < n; ++i) cs.emplace_back(pol[(i + k) % n].x, pol[(i + k) % n].y);
  return Poligono(cs);
}

Tpontos Invertido(const Tpontos& pol) {
  std::vector<std::pair<Extended, Extended>> cs;
  for (int i = pol.Length() - 2; i >= 0; --i) cs.emplace_back(pol[i].x, pol[i].y);
  return Poligono(cs);
}

// A ring through the points where a circle crosses the edges of the unit grid (lines x and y
// whole, and the cells' diagonals y - x whole), as a slope line crosses the terrain's edges:
// each of its edges runs inside one triangle from side to side. Like computed crossings, the
// points lie on the edges to rounding, on either side.
Tpontos NasArestas(Extended cx, Extended cy, Extended r) {
  std::vector<std::pair<Extended, std::pair<Extended, Extended>>> pts;
  int n = 0;
  auto junta = [&](Extended x, Extended y) {
    const Extended e = (n++ % 3 - 1) * 1e-12L;
    pts.push_back({std::atan2(y - cy, x - cx), {x + e, y - e}});
  };
  for (int k = -10; k <= 20; ++k) {
    for (int sinal : {-1, 1}) {
      const Extended dx = k - cx, dy = k - cy;
      if (std::fabs(dx) < r) junta(k, cy + sinal * std::sqrt(r * r - dx * dx));
      if (std::fabs(dy) < r) junta(cx + sinal * std::sqrt(r * r - dy * dy), k);
      // y - x = k: the point of the circle at distance h from its centre across the line.
      const Extended h = (cy - cx - k) / std::sqrt(2.0L);
      if (std::fabs(h) < r) {
        const Extended t = sinal * std::sqrt(r * r - h * h);
        const Extended px = cx + h / std::sqrt(2.0L), py = cy - h / std::sqrt(2.0L);
        junta(px + t / std::sqrt(2.0L), py + t / std::sqrt(2.0L));
      }
    }
  }
  std::sort(pts.begin(), pts.end());
  std::vector<std::pair<Extended, Extended>> cs;
  for (const auto& p : pts) cs.push_back(p.second);
  return Poligono(cs);
}

Extended AreaValida(const TDelaunay& m) {
  Extended s = 0;
  for (int32_t t = 1; t <= m.HowMany; ++t) {
    const dTriangle& tri = m.Triangle[t];
    if (tri.Invalido) continue;
    const dVertex &a = m.Vertex[tri.vv0], &b = m.Vertex[tri.vv1], &c = m.Vertex[tri.vv2];
    s += std::fabs((Extended(b.x) - a.x) * (Extended(c.y) - a.y) - (Extended(c.x) - a.x) * (Extended(b.y) - a.y)) / 2;
  }
  return s;
}

// The volume of the plane above the level 5 over the polygon: its area times the plane's
// height above 5 at its centroid.
Extended VolumeSobre5(const Tpontos& pol) {
  Extended a = 0, sx = 0, sy = 0;
  for (int32_t i = 0; i + 1 < pol.Length(); ++i) {
    const Extended c = pol[i].x * pol[i + 1].y - pol[i + 1].x * pol[i].y;
    a += c;
    sx += (pol[i].x + pol[i + 1].x) * c;
    sy += (pol[i].y + pol[i + 1].y) * c;
  }
  return std::fabs(a / 2) * (Plano(sx / (3 * a), sy / (3 * a)) - 5);
}

void Recortar(TDelaunay& m, const Tpontos& pol) {
  tVia lista;
  m.DistMaxima = 1000;
  RecortarModelo(m, pol, lista, nullptr, false);
}

void ElevacoesNoPlano(const TDelaunay& m) {
  for (int32_t t = 1; t <= m.HowMany; ++t) {
    const dTriangle& tri = m.Triangle[t];
    if (tri.Invalido) continue;
    for (int32_t v : {tri.vv0, tri.vv1, tri.vv2})
      ASSERT_NEAR(m.Vertex[v].z, Plano(m.Vertex[v].x, m.Vertex[v].y), 1e-9);
  }
}

UVolume::tptLinha L(Extended e, Extended n) {
  UVolume::tptLinha p;
  p.e = e;
  p.n = n;
  return p;
}

}  // namespace

TEST(Clipping, ClippedAreaEqualsThePolygonInAnyOrientation) {
  const Extended c = std::cos(std::acos(-1.0L) / 6), s = std::sin(std::acos(-1.0L) / 6);
  auto rodado = [&](Extended u, Extended v) { return std::make_pair(5 + u * c - v * s, 5 + u * s + v * c); };
  struct Case {
    const char* name;
    Tpontos pol;
  } cases[] = {
      {"inner rectangle", Poligono({{2.3, 2.1}, {7.9, 2.1}, {7.9, 7.7}, {2.3, 7.7}})},
      {"symmetric rectangle on cell middles", Poligono({{2.5, 2.5}, {7.5, 2.5}, {7.5, 7.5}, {2.5, 7.5}})},
      {"L shape", Poligono({{1.2, 1.3}, {8.6, 1.3}, {8.6, 4.4}, {4.7, 4.4}, {4.7, 8.9}, {1.2, 8.9}})},
      {"rotated square", Poligono({rodado(-3, -3), rodado(3, -3), rodado(3, 3), rodado(-3, 3)})},
      {"through grid vertices", Poligono({{2, 2}, {8, 2}, {8, 8}, {2, 8}})},
      // Edges across the cells' diagonals, through the surface's vertices.
      {"edge through surface vertices", Poligono({{2, 2}, {8, 2}, {2, 8}})},
      {"diamond through surface vertices", Poligono({{5, 1}, {9, 5}, {5, 9}, {1, 5}})},
      {"inside one cell", Poligono({{3.2, 3.1}, {3.9, 3.4}, {3.3, 3.8}})},
      {"every vertex on an edge of the surface", NasArestas(5.1, 4.9, 3.3)},
  };
  for (const Case& k : cases) {
    for (bool inv : {false, true}) {
      const Tpontos base = inv ? Invertido(k.pol) : k.pol;
      for (int r = 0; r < base.Length() - 1; ++r) {
        SCOPED_TRACE(std::string(k.name) + (inv ? " reversed" : "") + " from vertex " + std::to_string(r));
        const Tpontos pol = Rodado(base, r);
        auto m = Grade(10, 10, 1, Plano);
        Recortar(*m, pol);
        EXPECT_NEAR(AreaValida(*m), Calcula_Area(pol), 1e-9);
        // The triangles left lie where the polygon is, not merely cover as much.
        EXPECT_NEAR(CalculaPrismas(*m, *m, true, 5).aterro, VolumeSobre5(pol), 1e-9);
        ElevacoesNoPlano(*m);
      }
    }
  }
}

TEST(Clipping, AreaCornerInsideATriangleIsKeptAsAnEdge) {
  // One triangle; the area's corner (1,3) lies inside it and its edges leave through (9,0)
  // and (6,4). A triangulation of the cut points alone joins (0,0) to (6,4) instead.
  auto m = Modelo({{0, 0, Plano(0, 0)}, {10, 0, Plano(10, 0)}, {0, 10, Plano(0, 10)}}, {{1, 2, 3}});
  const Tpontos pol = Poligono({{1, 3}, {11, -0.75}, {11, 5}});
  Recortar(*m, pol);
  EXPECT_NEAR(AreaValida(*m), Calcula_Area(Poligono({{1, 3}, {9, 0}, {10, 0}, {6, 4}})), 1e-9);
  ElevacoesNoPlano(*m);
}

TEST(Clipping, AreaWhollyInsideOneTriangleIsCut) {
  auto m = Modelo({{0, 0, Plano(0, 0)}, {10, 0, Plano(10, 0)}, {10, 10, Plano(10, 10)}, {0, 10, Plano(0, 10)}},
                  {{1, 2, 3}, {1, 3, 4}});
  const Tpontos pol = Poligono({{6, 1}, {8, 1}, {8, 3}, {6, 3}});
  Recortar(*m, pol);
  EXPECT_NEAR(AreaValida(*m), 4, 1e-9);
  ElevacoesNoPlano(*m);
}

TEST(Clipping, OwnBorderLeavesTheSurfaceWhole) {
  auto m = Grade(10, 10, 1, Plano);
  m->OrdenarTrianguloseVizinhos(*m, 1, m->HowMany);
  Tpontos borda;
  DeterminarBordaTriangulacao(*m, borda);
  Recortar(*m, borda);
  EXPECT_NEAR(AreaValida(*m), 100, 1e-9);
  EXPECT_NEAR(CalculaPrismas(*m, *m, true, 5).aterro, 150, 1e-9);
}

TEST(Clipping, PieceOnThePolygonIncludesCorners) {
  const Tpontos pol = Poligono({{0, 0}, {4, 0}, {4, 3}});
  struct Case {
    TPonto a, b;
    bool on;
  } cases[] = {
      {P(0, 0), P(4, 0), true},      // a whole edge
      {P(4, 0), P(0, 0), true},      // reversed
      {P(0, 0), P(2, 0), true},      // from a corner
      {P(1, 0), P(4, 0), true},      // to a corner
      {P(4, 1), P(4, 2), true},      // inside an edge
      {P(2, 1.5), P(0, 0), true},    // the closing edge
      {P(1, 0), P(4, 1), false},     // across the inside
      {P(3, 0), P(5, 0), false},     // beyond the edge's end
      {P(1, 1e-6), P(2, 0), false},  // off the edge
  };
  for (const Case& c : cases)
    EXPECT_EQ(linhasobrearea2(c.a, c.b, pol), c.on) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
}

TEST(Clipping, PathsAndDensifiedBorder) {
  auto m = Grade(10, 10, 1, Plano);
  m->QuickSortVizinhos(m->Triangle, m->Vizinhos, m->Vertex, 1, m->HowMany);

  // The path is reported from the first end to the second, whichever way the segment runs.
  int32_t hint = -1;
  const tVia ida = AchaCaminho(*m, hint, L(1.3, 2.6), L(7.7, 4.2), L(4.5, 3.4));
  hint = -1;
  const tVia volta = AchaCaminho(*m, hint, L(7.7, 4.2), L(1.3, 2.6), L(4.5, 3.4));
  ASSERT_GT(ida.count, 6);
  ASSERT_EQ(ida.count, volta.count);
  for (int32_t i = 0; i < ida.count; ++i)
    EXPECT_EQ(ida.via[static_cast<size_t>(i)], volta.via[static_cast<size_t>(volta.count - 1 - i)]);
  TPonto inicio = P(1.3, 2.6);
  EXPECT_TRUE(PontoDentroTriangulo(m->Triangle[ida.via[0]], m->Vertex, inicio));

  hint = -1;
  EXPECT_EQ(AchaCaminho(*m, hint, L(3.2, 3.2), L(3.2 + 5e-7, 3.2 - 5e-7), L(3.2, 3.2)).count, 0);

  // A single vertex gives nothing and is left as it was.
  Tpontos um{P(2.5, 2.5)};
  um[0].z = 77;
  EXPECT_EQ(calcinters(*m, ida, um).Length(), 0);
  EXPECT_EQ(um[0].z, 77);

  // The densified polygon is open, holds every crossing with the surface's edges, and the
  // caller's polygon gets the elevations.
  const Tpontos pol = Poligono({{2.3, 2.6}, {4.6, 2.7}, {4.4, 3.8}});
  const tVia lista = AchaCaminhoArea(*m, pol);
  const Tpontos d = calcinters(*m, lista, pol);
  for (const TPonto& p : pol) EXPECT_NEAR(p.z, Plano(p.x, p.y), 1e-12);
  for (const TPonto& p : d) EXPECT_NEAR(p.z, Plano(p.x, p.y), 1e-12);
  EXPECT_FALSE(std::fabs(d.back().x - d[0].x) < 1e-9 && std::fabs(d.back().y - d[0].y) < 1e-9);
  // Every entry past the vertices lies on a mesh line: x or y whole, or x - y whole.
  int32_t cruzamentos = 0;
  for (const TPonto& p : d) {
    auto inteiro = [](Extended v) { return std::fabs(v - std::round(v)) < 1e-9; };
    if (inteiro(p.x) || inteiro(p.y) || inteiro(p.x - p.y)) ++cruzamentos;
  }
  EXPECT_EQ(cruzamentos, d.Length() - 3);
  // First edge: x = 3, 4 and x - y = 0, 1; second: y = 3 and x - y = 1; the closing edge
  // passes through the mesh vertex (3,3), which counts once, and crosses x = 4.
  EXPECT_EQ(cruzamentos, 8);
}
