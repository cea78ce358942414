// The common area of two borders: expected regions compared as rings, with their areas.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "volume/UVolume.h"

using namespace UVolume;

namespace {

using Pts = std::vector<std::pair<Extended, Extended>>;

Tpontos Fechado(const Pts& cs) {
  Tpontos r;
  for (auto [x, y] : cs) {
    TPonto p;
    p.x = x;
    p.y = y;
    p.z = 7;  // elevations of the borders play no part
    r.Append(p);
  }
  if (!cs.empty()) r.Append(r[0]);
  return r;
}

Pts Invertido(Pts p) { return Pts(p.rbegin(), p.rend()); }

Pts Girado(const Pts& p, Extended graus) {
  const Extended a = graus * std::acos(-1.0L) / 180;
  Pts r;
  for (auto [x, y] : p) r.push_back({x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)});
  return r;
}

Pts Quadrado(Extended x0, Extended y0, Extended x1, Extended y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// A square border with a vertex every `passo`, as the border of a grid model has.
Pts QuadradoDenso(Extended x0, Extended y0, Extended lado, Extended passo) {
  Pts r;
  const int n = static_cast<int>(lado / passo);
  for (int i = 0; i < n; ++i) r.push_back({x0 + i * passo, y0});
  for (int i = 0; i < n; ++i) r.push_back({x0 + lado, y0 + i * passo});
  for (int i = 0; i < n; ++i) r.push_back({x0 + lado - i * passo, y0 + lado});
  for (int i = 0; i < n; ++i) r.push_back({x0, y0 + lado - i * passo});
  return r;
}

Extended AreaComSinal(const Tpontos& P) {
  Extended s = 0;
  for (int32_t i = 0; i + 1 < P.Length(); ++i) s += P[i].x * P[i + 1].y - P[i + 1].x * P[i].y;
  return s / 2;
}

// The closed result holds the expected corners in the same cyclic order, from any start.
::testing::AssertionResult MesmoAnel(const Tpontos& r, const Pts& esperado) {
  if (r.Length() != static_cast<int32_t>(esperado.size()) + 1)
    return ::testing::AssertionFailure() << "length " << r.Length() << ", expected " << esperado.size() + 1;
  const int32_t n = static_cast<int32_t>(esperado.size());
  auto perto = [](const TPonto& p, std::pair<Extended, Extended> q) {
    return std::fabs(p.x - q.first) < 1e-9 && std::fabs(p.y - q.second) < 1e-9;
  };
  for (int32_t s = 0; s < n; ++s) {
    bool ok = true;
    for (int32_t i = 0; i < n && ok; ++i) ok = perto(r[(s + i) % n], esperado[static_cast<size_t>(i)]);
    if (ok) return ::testing::AssertionSuccess();
  }
  std::string txt;
  for (const TPonto& p : r) txt += "(" + std::to_string(double(p.x)) + "," + std::to_string(double(p.y)) + ")";
  return ::testing::AssertionFailure() << "ring " << txt;
}

}  // namespace

TEST(CommonArea, RegionsOfPolygonPairs) {
  const Pts a = Quadrado(0, 0, 10, 10), b = Quadrado(5, 5, 15, 15);
  const Pts overlap = Quadrado(5, 5, 10, 10);
  const Pts L = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
  struct Caso {
    const char* nome;
    Pts mat, ref, esperado;
    Extended area;
  };
  const std::vector<Caso> casos = {
      // Every orientation of the two borders gives the overlap, also when the seed's ray
      // runs through a crossing point.
      {"squares ccw ccw", a, b, overlap, 25},
      {"squares ccw cw", a, Invertido(b), overlap, 25},
      {"squares cw ccw", Invertido(a), b, overlap, 25},
      {"squares cw cw", Invertido(a), Invertido(b), overlap, 25},
      {"squares turned", Girado(a, -17), Girado(b, -17), Girado(overlap, -17), 25},
      // Moved vertices that land on the other grid border's vertices.
      {"grid borders", QuadradoDenso(0, 0, 10, 1), QuadradoDenso(5, 5, 10, 2),
       {{5, 5}, {7, 5}, {9, 5}, {10, 5}, {10, 6}, {10, 7}, {10, 8}, {10, 9}, {10, 10}, {9, 10}, {8, 10}, {7, 10},
        {6, 10}, {5, 10}, {5, 9}, {5, 7}},
       25},
      {"L and a square", L, Quadrado(2, 2, 8, 8), {{2, 2}, {8, 2}, {8, 4}, {4, 4}, {4, 8}, {2, 8}}, 20},
      {"square and L", Quadrado(2, 2, 8, 8), L, {{2, 2}, {8, 2}, {8, 4}, {4, 4}, {4, 8}, {2, 8}}, 20},
      {"small inside big", a, Quadrado(3, 3, 5, 5), Quadrado(3, 3, 5, 5), 4},
      {"big around small", Quadrado(3, 3, 5, 5), a, Quadrado(3, 3, 5, 5), 4},
      {"identical borders", a, a, a, 100},
      {"disjoint", a, Quadrado(20, 0, 30, 10), {}, 0},
      // No vertex moved 1.0 in x lies inside both arms of a plus sign.
      {"plus sign", Quadrado(0, 4, 10, 6), Quadrado(4, 0, 6, 10), {}, 0},
      {"single point", {{1, 1}}, a, {}, 0},
      {"both empty", {}, {}, {}, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const Tpontos mat = Fechado(c.mat), ref = Fechado(c.ref);
    const Tpontos r = areacomum(mat, ref);
    if (c.esperado.empty()) {
      EXPECT_TRUE(r.empty());
      continue;
    }
    EXPECT_TRUE(MesmoAnel(r, c.esperado));
    EXPECT_NEAR(Calcula_Area(r), c.area, 1e-9);
    EXPECT_GT(AreaComSinal(r), 0) << "counterclockwise";
    for (const TPonto& p : r) EXPECT_EQ(p.z, 0);
    // The borders are left as they were.
    EXPECT_EQ(mat.Length(), static_cast<int32_t>(c.mat.size()) + (c.mat.empty() ? 0 : 1));
  }
}

TEST(CommonArea, IdenticalBordersStartAtTheSideMetByTheRay) {
  const Tpontos a = Fechado(Quadrado(0, 0, 10, 10));
  const Tpontos r = areacomum(a, a);
  ASSERT_EQ(r.Length(), 5);
  const Extended esperado[5][2] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r[i].x, esperado[i][0]);
    EXPECT_EQ(r[i].y, esperado[i][1]);
  }
}

TEST(CommonArea, SideCrossings) {
  auto lado = [](Extended x1, Extended y1, Extended x2, Extended y2) {
    tLinhaSimples s;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    return s;
  };
  struct Caso {
    const char* nome;
    tLinhaSimples a, b;
    bool cruza;
    Extended x, y;
  };
  const std::vector<Caso> casos = {
      {"cross", lado(0, 0, 10, 10), lado(0, 10, 10, 0), true, 5, 5},
      {"end on the other's interior", lado(0, 0, 5, 0), lado(5, -5, 5, 5), true, 5, 0},
      {"shared end", lado(0, 0, 5, 0), lado(5, 0, 5, 5), false, 0, 0},
      {"ends within 1e-4", lado(0, 0, 5, 0), lado(5.00005, 0.00005, 5, 5), false, 0, 0},
      {"parallel", lado(0, 0, 10, 0), lado(0, 1, 10, 1), false, 0, 0},
      {"collinear overlapping", lado(0, 0, 10, 0), lado(5, 0, 15, 0), false, 0, 0},
      {"apart", lado(0, 0, 1, 1), lado(5, 0, 6, -1), false, 0, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const TPonto p = interslinha(c.a, c.b);
    if (!c.cruza) {
      EXPECT_EQ(p.x, static_cast<Extended>(kSemIntersecao));
      continue;
    }
    EXPECT_NEAR(p.x, c.x, 1e-12);
    EXPECT_NEAR(p.y, c.y, 1e-12);
  }
  // The turn measure: straight on 180, a left turn above 180, a right turn below.
  EXPECT_NEAR(AnguloEntreLinhas(lado(0, 0, 1, 0), lado(1, 0, 2, 0)), 180, 1e-12);
  EXPECT_NEAR(AnguloEntreLinhas(lado(0, 0, 1, 0), lado(1, 0, 1, 1)), 270, 1e-12);
  EXPECT_NEAR(AnguloEntreLinhas(lado(0, 0, 1, 0), lado(1, 0, 1, -1)), 90, 1e-12);
}

// The grid over the sides' boxes finds the same crossings in the same order as comparing
// every pair: random star-shaped borders and grid borders sharing lines.
TEST(CommonArea, GridOfSidesGivesTheSameRegions) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  auto estrela = [&](Extended cx, Extended cy, int n) {
    std::vector<double> ang;
    for (int i = 0; i < n; ++i) ang.push_back(u(rng) * 2 * std::acos(-1.0));
    std::sort(ang.begin(), ang.end());
    Pts r;
    for (double a : ang) {
      const double raio = 3 + 5 * u(rng);
      r.push_back({cx + raio * std::cos(a), cy + raio * std::sin(a)});
    }
    return r;
  };
  std::vector<std::pair<Pts, Pts>> pares;
  for (int i = 0; i < 60; ++i)
    pares.push_back({estrela(10, 10, 5 + i % 37), estrela(10 + 8 * u(rng), 10 + 8 * u(rng), 5 + (i * 7) % 41)});
  for (int dx = 0; dx <= 6; dx += 3)
    for (int dy = 1; dy <= 5; dy += 2) pares.push_back({QuadradoDenso(0, 0, 10, 1), QuadradoDenso(dx, dy, 8, 2)});
  // Two surveys of one site: dense borders moved across their sides by centimetres, so that
  // they cross along much of their length; a border against itself, and with its points twice.
  const auto tremido = [&](Pts p) {
    for (size_t i = 1; i < p.size(); ++i) {
      p[i].first += std::round(4 * u(rng) - 2) / 100;
      p[i].second += std::round(4 * u(rng) - 2) / 100;
    }
    return p;
  };
  for (int i = 0; i < 3; ++i) pares.push_back({tremido(QuadradoDenso(0, 0, 10, 0.5)), tremido(QuadradoDenso(0, 0, 10, 0.5))});
  pares.push_back({QuadradoDenso(0, 0, 10, 1), QuadradoDenso(0, 0, 10, 1)});
  Pts duas;
  for (auto q : QuadradoDenso(0, 0, 10, 2)) duas.insert(duas.end(), {q, q});
  pares.push_back({duas, QuadradoDenso(1, 1, 10, 1)});
  int naoVazios = 0;
  for (const auto& [a, b] : pares) {
    const Tpontos mat = Fechado(a), ref = Fechado(b);
    const Tpontos esperado = areacomum(mat, ref, true);
    const Tpontos r = areacomum(mat, ref);
    ASSERT_EQ(r.Length(), esperado.Length());
    for (int32_t i = 0; i < r.Length(); ++i) {
      EXPECT_EQ(r[i].x, esperado[i].x);
      EXPECT_EQ(r[i].y, esperado[i].y);
    }
    naoVazios += !r.empty();
  }
  EXPECT_GT(naoVazios, 40);
}
