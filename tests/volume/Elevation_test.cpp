// Elevation on a surface: barycentric evaluation, the searches, and the triangle holding a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include "tests/volume/VolumeModels.h"
#include "volume/UVolume.h"

using namespace UVolume;
using volumetest::P;
using volumetest::Grade;
using volumetest::Modelo;

namespace {

double Plano(double x, double y) { return 0.1 * x + 0.2 * y + 5; }

const Extended kNone = kSemCota;

UVolume::tptLinha Pt(Extended e, Extended n) {
  UVolume::tptLinha p;
  p.e = e;
  p.n = n;
  return p;
}

}  // namespace

TEST(Elevation, TiltedPlaneIsExactAtVerticesEdgesAndInside) {
  auto m = Grade(10, 10, 1, Plano);
  tlimitsTri caixas(static_cast<size_t>(m->HowMany + 1));
  for (int32_t t = 1; t <= m->HowMany; ++t) caixas[static_cast<size_t>(t)] = CalculaLimitesTri(*m, t);
  const double pts[][2] = {
      {0, 0},   {10, 10}, {3, 7},     {0, 4.5},     {10, 2.5},  {4.5, 0},  {6.5, 10},
      {2.5, 2.5}, {3.3, 4.7}, {0.25, 0.75}, {9.9, 0.05}, {7.123, 1.987}, {5, 5.5},
  };
  for (const auto& p : pts) {
    SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
    const double want = Plano(p[0], p[1]);
    int32_t hint = 99;
    EXPECT_NEAR(Interpola(*m, hint, p[0], p[1]), want, 1e-9);
    ASSERT_GE(hint, 1);
    EXPECT_NEAR(InterpolaTriangulo(*m, hint, p[0], p[1]), want, 1e-9);
    int32_t hint2 = 99;
    EXPECT_NEAR(Interpola2(*m, hint2, p[0], p[1], caixas), want, 1e-9);
    EXPECT_EQ(hint2, hint);  // both searches take the first triangle in number order
    const int32_t t = IndiceTriangulo(Pt(p[0], p[1]), *m, 1, m->HowMany);
    ASSERT_GE(t, 1);
    EXPECT_TRUE(PontoDentroTriangulo(m->Triangle[t], m->Vertex, P(p[0], p[1])));
    EXPECT_NEAR(InterpolaTriangulo(*m, t, p[0], p[1]), want, 1e-9);
  }
  const double fora[][2] = {{-1, 5}, {11, 11}, {5, 10.5}, {5, -0.1}};
  for (const auto& p : fora) {
    SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
    int32_t hint = 7;
    EXPECT_EQ(Interpola(*m, hint, p[0], p[1]), kNone);
    EXPECT_EQ(hint, -1);
    EXPECT_EQ(Interpola2(*m, hint, p[0], p[1], caixas), kNone);
    EXPECT_EQ(IndiceTriangulo(Pt(p[0], p[1]), *m, 1, m->HowMany), -1);
  }
}

TEST(Elevation, SingleTriangleTolerancesAndDegenerateCases) {
  // Corners (0,0), (1,0), (0,1): the weight of (1,0) is x.
  auto m = Modelo({{0, 0, 0}, {1, 0, 10}, {0, 1, 20}, {2, 2, 0}, {3, 3, 0}}, {{1, 2, 3}, {1, 4, 5}}, false);
  struct Case {
    double x;
    bool triangulo, cota;
  } cases[] = {
      {-0.99e-4, true, true}, {-1.01e-4, false, true}, {-0.00099, false, true}, {-0.00101, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const Extended want = 10 * c.x + 20 * 0.5;
    const Extended a = InterpolaTriangulo(*m, 1, c.x, 0.5);
    const Extended b = InterpolaCota(*m, 1, c.x, 0.5);
    if (c.triangulo) EXPECT_NEAR(a, want, 1e-12); else EXPECT_EQ(a, kNone);
    if (c.cota) EXPECT_NEAR(b, want, 1e-12); else EXPECT_EQ(b, kNone);
  }
  // Collinear corners, no triangle, a number outside the model.
  for (int32_t t : {2, -1, 0, 3, 1000}) {
    EXPECT_EQ(InterpolaTriangulo(*m, t, 2.5, 2.5), kNone) << t;
    EXPECT_EQ(InterpolaCota(*m, t, 2.5, 2.5), kNone) << t;
  }
  // A switched-off triangle is refused by the single evaluation only.
  m->Triangle[1].Invalido = true;
  EXPECT_EQ(InterpolaTriangulo(*m, 1, 0.25, 0.25), kNone);
  EXPECT_NEAR(InterpolaCota(*m, 1, 0.25, 0.25), 7.5, 1e-12);
}

namespace {

// The weights divided out one after another, each refused as soon as it falls below `tol`.
Extended BaricentricaDireta(const TDelaunay& m, int32_t t, Extended x, Extended y, Extended tol) {
  const dVertex& v0 = m.Vertex[m.Triangle[t].vv0];
  const dVertex& v1 = m.Vertex[m.Triangle[t].vv1];
  const dVertex& v2 = m.Vertex[m.Triangle[t].vv2];
  const Extended x0 = v0.x, y0 = v0.y, x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;
  const Extended D = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  if (D == 0 || std::isnan(D)) return kSemCota;
  const Extended w0 = ((x1 - x) * (y2 - y) - (x2 - x) * (y1 - y)) / D;
  if (!(w0 >= tol)) return kSemCota;
  const Extended w1 = ((x2 - x) * (y0 - y) - (x0 - x) * (y2 - y)) / D;
  if (!(w1 >= tol)) return kSemCota;
  const Extended w2 = ((x0 - x) * (y1 - y) - (x1 - x) * (y0 - y)) / D;
  if (!(w2 >= tol)) return kSemCota;
  return w0 * v0.z + w1 * v1.z + w2 * v2.z;
}

}  // namespace

TEST(Elevation, SingleTriangleEvaluationIsThePlainDivision) {
  // Random, needle-like and centimetre triangles of either orientation, far from the origin or
  // not; points at weights about the two tolerances and twice them, on sides and corners.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  for (int caso = 0; caso < 300; ++caso) {
    const double base = caso % 3 == 0 ? 0 : (caso % 3 == 1 ? 5e5 : 7e6);
    const double escala = caso % 4 == 0 ? 0.01 : (caso % 4 == 1 ? 1 : 40);
    std::array<std::array<double, 3>, 3> c;
    for (auto& v : c) v = {base + escala * u(rng), base + escala * u(rng), 100 * u(rng)};
    if (caso % 5 == 0) c[2] = {(c[0][0] + c[1][0]) / 2 + 1e-9 * u(rng), (c[0][1] + c[1][1]) / 2, 3};
    if (caso % 7 == 0)
      for (auto& v : c) v[0] = std::round(v[0] * 100) / 100, v[1] = std::round(v[1] * 100) / 100;
    auto m = Modelo({c[0], c[1], c[2]}, {{1, 2, 3}}, false);
    for (int k = 0; k < 200; ++k) {
      const double l = k < 120 ? std::array<double, 10>{-2e-3, -1.01e-3, -1e-3, -0.99e-3, -2e-4, -1.01e-4, -1e-4,
                                                        -0.99e-4, 0, 1}[static_cast<size_t>(k % 10)]
                               : 3 * u(rng) - 1;
      const double a = k < 120 ? u(rng) * (1 - l) : 3 * u(rng) - 1;
      // Weights (l, a, 1 - l - a) over the corners, in turn.
      double w[3] = {l, a, 1 - l - a};
      std::rotate(w, w + k % 3, w + 3);
      double x = w[0] * c[0][0] + w[1] * c[1][0] + w[2] * c[2][0];
      double y = w[0] * c[0][1] + w[1] * c[1][1] + w[2] * c[2][1];
      if (k % 11 == 0) x = c[k % 3][0], y = c[k % 3][1];
      if (k % 13 == 0) x = std::round(x * 100) / 100, y = std::round(y * 100) / 100;
      const Extended esperado[2] = {BaricentricaDireta(*m, 1, x, y, -1e-4), BaricentricaDireta(*m, 1, x, y, -0.001)};
      const Extended obtido[2] = {InterpolaTriangulo(*m, 1, x, y), InterpolaCota(*m, 1, x, y)};
      for (int i = 0; i < 2; ++i)
        ASSERT_EQ(std::memcmp(&obtido[i], &esperado[i], 10), 0)
            << "case " << caso << " point " << k << " tolerance " << i << ": " << double(obtido[i]) << " "
            << double(esperado[i]);
    }
  }
}

TEST(Elevation, SearchesOnSharedEdgesAndEmptyModels) {
  auto m = Grade(2, 2, 1, [](double x, double y) { return x * y; });  // not planar across cells
  int32_t hint = -1;
  const Extended z = Interpola(*m, hint, 0.5, 0.5);  // on the diagonal shared by triangles 1 and 2
  EXPECT_EQ(hint, 1);
  EXPECT_NEAR(z, 0.5, 1e-12);

  tVia via;
  via.via = {3, 2, 0};
  via.count = 2;  // the spare slot is never read
  EXPECT_NEAR(InterpolaTrianguloNaVia(*m, via, 0.25, 0.75), InterpolaTriangulo(*m, 2, 0.25, 0.75), 0);
  via.count = 1;
  EXPECT_EQ(InterpolaTrianguloNaVia(*m, via, 0.25, 0.75), kNone);
  EXPECT_EQ(InterpolaTrianguloNaVia(*m, tVia(), 0.25, 0.75), kNone);

  for (int32_t t = 1; t <= m->HowMany; ++t) m->Triangle[t].Invalido = true;
  m->Triangle[m->HowMany].Invalido = false;
  EXPECT_EQ(ContaTriangulos(*m), 1);
  m->Triangle[m->HowMany].Invalido = true;
  EXPECT_EQ(ContaTriangulos(*m), 0);
  tlimitsTri caixas(static_cast<size_t>(m->HowMany + 1));
  for (int32_t t = 1; t <= m->HowMany; ++t) caixas[static_cast<size_t>(t)] = CalculaLimitesTri(*m, t);
  EXPECT_EQ(Interpola(*m, hint, 0.5, 0.5), kNone);
  EXPECT_EQ(Interpola2(*m, hint, 0.5, 0.5, caixas), kNone);
  Tpontos poly{P(0.5, 0.5), P(1.5, 0.5), P(0.5, 0.5)};
  InterpolaCotaLinha(*m, poly);
  for (const TPonto& p : poly) EXPECT_EQ(p.z, kCotaPoligonoAusente);
}

TEST(Elevation, BoxSearchAcceptsRoundingOutsideAxisParallelSides) {
  // A point a few ulps beyond the model's straight east side still lies within the weight
  // tolerance; the box search must not report it as missing.
  auto m = Grade(4, 4, 2.5, Plano, 512000, 7450000);
  tlimitsTri caixas(static_cast<size_t>(m->HowMany + 1));
  for (int32_t t = 1; t <= m->HowMany; ++t) caixas[static_cast<size_t>(t)] = CalculaLimitesTri(*m, t);
  const double pts[][2] = {{512010 + 1e-9, 7450003}, {512004, 7450000 - 1e-9}, {512000 - 1e-9, 7450010 + 1e-9}};
  for (const auto& p : pts) {
    int32_t hint = -1;
    EXPECT_NEAR(Interpola2(*m, hint, p[0], p[1], caixas), Plano(p[0] - 512000, p[1] - 7450000), 1e-6);
    EXPECT_GE(hint, 1);
  }
  int32_t hint = -1;
  EXPECT_EQ(Interpola2(*m, hint, 512010.01, 7450003, caixas), kNone);
}

TEST(Elevation, StartTriangleFindsPointsOnTheLeftBoundary) {
  // Every triangle touching the left side has its first corner on it; the start must still be
  // the last triangle whose first corner is at or left of the point.
  auto m = Grade(3, 3, 1, Plano);
  struct Case {
    double x, y;
  } cases[] = {{0, 1.5}, {0, 2}, {0, 0}, {0, 3}, {1e-7, 2.5}, {1, 1}, {3, 1.5}, {2.9, 0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const int32_t t = IndiceTriangulo(Pt(c.x, c.y), *m, 1, m->HowMany);
    ASSERT_GE(t, 1);
    EXPECT_TRUE(PontoDentroTriangulo(m->Triangle[t], m->Vertex, P(c.x, c.y)));
    // The highest-numbered candidate that holds the point.
    int32_t want = -1;
    for (int32_t k = m->HowMany; k >= 1 && want < 0; --k)
      if (m->Vertex[m->Triangle[k].vv0].x <= c.x + 1e-6 && PontoDentroTriangulo(m->Triangle[k], m->Vertex, P(c.x, c.y)))
        want = k;
    EXPECT_EQ(t, want);
  }
}

TEST(Elevation, PointInModelTriangleCornersAndEdgeMidpoints) {
  auto m = Modelo({{0, 0, 0}, {4, 1, 0}, {1, 3, 0}}, {{1, 2, 3}}, false);
  const double in[][2] = {{0, 0}, {4, 1}, {1, 3}, {2, 0.5}, {2.5, 2}, {0.5, 1.5}, {1.5, 1.5}};
  for (const auto& p : in) EXPECT_TRUE(PontoDentroTriangulo(m->Triangle[1], m->Vertex, P(p[0], p[1]))) << p[0] << "," << p[1];
  const double out[][2] = {{-0.1, 0}, {4.1, 1}, {2, 0.4}, {5, 5}};
  for (const auto& p : out) EXPECT_FALSE(PontoDentroTriangulo(m->Triangle[1], m->Vertex, P(p[0], p[1]))) << p[0] << "," << p[1];
}
