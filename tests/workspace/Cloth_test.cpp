// The cloth ground filter on synthetic scenes: ground on a gentle slope with box buildings and
// scattered trees, a steeper plane, and the degenerate clouds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>

#include "workspace/filters/Cloth.h"

using cloth::tcsfpoint;
using cloth::tcsfpointcloud;
using cloth::tvetorint;

namespace {

struct Cena {
  tcsfpointcloud pontos;
  std::vector<bool> chao;  // per point: true for ground
};

double Terreno(double x, double y) { return 100 + 0.03 * x + 0.015 * y; }

// 50 x 50 m of jittered ground, two box buildings (6 x 6 m at 5 m, 10 x 5 m at 8 m; no ground
// points under their roofs) and trees of a few points each, 2 to 12 m above the ground.
Cena Cidade() {
  Cena c;
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  auto noPredio = [](double x, double y) -> double {
    if (x >= 10 && x <= 16 && y >= 10 && y <= 16) return 5;
    if (x >= 28 && x <= 38 && y >= 30 && y <= 35) return 8;
    return 0;
  };
  for (double y = 0; y < 50; y += 0.5)
    for (double x = 0; x < 50; x += 0.5) {
      const double px = x + 0.4 * u(rng), py = y + 0.4 * u(rng);
      const double h = noPredio(px, py);
      c.pontos.push_back({px, py, Terreno(px, py) + h + 0.03 * (u(rng) - 0.5)});
      c.chao.push_back(h == 0);
    }
  for (int arvore = 0; arvore < 25; ++arvore) {
    const double cx = 2 + 46 * u(rng), cy = 2 + 46 * u(rng);
    if (noPredio(cx, cy) != 0) continue;
    const double altura = 2 + 10 * u(rng);
    for (int k = 0; k < 6; ++k) {
      const double px = cx + 1.5 * (u(rng) - 0.5), py = cy + 1.5 * (u(rng) - 0.5);
      c.pontos.push_back({px, py, Terreno(px, py) + altura - u(rng)});
      c.chao.push_back(false);
    }
  }
  return c;
}

void Classificar(const tcsfpointcloud& pts, tvetorint& g, tvetorint& o) {
  cloth::FiltrarCloth(pts, cloth::TParametrosCloth{}, g, o);
}

// Every index in exactly one list, each list increasing.
void VerificaParticao(size_t n, const tvetorint& g, const tvetorint& o) {
  ASSERT_EQ(g.size() + o.size(), n);
  std::set<int32_t> todos(g.begin(), g.end());
  todos.insert(o.begin(), o.end());
  EXPECT_EQ(todos.size(), n);
  EXPECT_TRUE(std::is_sorted(g.begin(), g.end()));
  EXPECT_TRUE(std::is_sorted(o.begin(), o.end()));
}

}  // namespace

TEST(Cloth, GroundAmongBuildingsAndTrees) {
  const Cena c = Cidade();
  tvetorint g, o;
  Classificar(c.pontos, g, o);
  VerificaParticao(c.pontos.size(), g, o);

  size_t chao = 0, chaoAchado = 0;
  for (bool b : c.chao) chao += b;
  for (int32_t i : g) chaoAchado += c.chao[static_cast<size_t>(i)];
  EXPECT_GE(static_cast<double>(chaoAchado), 0.99 * static_cast<double>(chao));
  for (int32_t i : g) EXPECT_TRUE(c.chao[static_cast<size_t>(i)]) << "raised point " << i << " taken for ground";
}

TEST(Cloth, PlanesAreGround) {
  struct Caso {
    const char* nome;
    double ax, ay;
  };
  for (const Caso& k : {Caso{"flat", 0, 0}, Caso{"15 % slope", 0.15, 0}, Caso{"diagonal slope", 0.08, -0.08}}) {
    tcsfpointcloud pts;
    for (double y = 0; y <= 30; y += 0.7)
      for (double x = 0; x <= 30; x += 0.7) pts.push_back({x, y, 50 + k.ax * x + k.ay * y});
    tvetorint g, o;
    Classificar(pts, g, o);
    VerificaParticao(pts.size(), g, o);
    EXPECT_GE(static_cast<double>(g.size()), 0.99 * static_cast<double>(pts.size())) << k.nome;
  }
}

TEST(Cloth, DegenerateClouds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Caso {
    const char* nome;
    tcsfpointcloud pts;
    tvetorint chao, fora;
  };
  const Caso casos[] = {
      {"empty", {}, {}, {}},
      {"single point", {{3, 4, 5}}, {0}, {}},
      {"one spot repeated", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 1, 2}, {}},
      {"not a number", {{0, 0, 0}, {nan, 0, 0}, {1, 0, 0}}, {0, 2}, {1}},
      {"nothing finite", {{nan, nan, nan}}, {}, {0}},
      {"a line of points", {{0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {3, 0, 2}}, {0, 1, 2, 3}, {}},
  };
  for (const Caso& k : casos) {
    tvetorint g = {99}, o = {99};
    Classificar(k.pts, g, o);
    EXPECT_EQ(g, k.chao) << k.nome;
    EXPECT_EQ(o, k.fora) << k.nome;
  }
}

// Points spread over kilometres would need more particles than memory holds: the spacing is
// widened and the run still classifies the cloud.
TEST(Cloth, FarApartPointsStayWithinMemory) {
  tcsfpointcloud pts = {{0, 0, 10}, {20000, 0, 10}, {0, 20000, 10}, {20000, 20000, 10}, {10000, 10000, 10}};
  tvetorint g, o;
  Classificar(pts, g, o);
  VerificaParticao(pts.size(), g, o);
  EXPECT_EQ(g.size(), pts.size());
}

TEST(Cloth, BuiltInLibraryRunsTheThreeCalls) {
  cloth::ICsfLibrary& lib = cloth::CsfLibrary();
  ASSERT_EQ(lib.Carregar(), cloth::ICsfLibrary::TCarga::Ok);
  const int32_t indice = 0;
  lib.CSF(&indice);
  const Cena c = Cidade();
  lib.setPointCloud(c.pontos);
  tvetorint g, o;
  lib.do_filtering(g, o, false);
  tvetorint g2, o2;
  Classificar(c.pontos, g2, o2);
  EXPECT_EQ(g, g2);
  EXPECT_EQ(o, o2);
}
