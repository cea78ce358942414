// The volume routines on a surface triangulated by the model itself rather than by hand.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "volume/UVolume.h"

using namespace UVolume;

namespace {

double Plano(double x, double y) { return 0.1 * x + 0.2 * y + 5; }

// The square [0,10]^2: its sides at 1 m spacing and scattered interior points.
std::unique_ptr<TDelaunay> Triangulado(const std::function<double(double, double)>& z, unsigned seed, int interior) {
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i < 10; ++i) {
    pts.emplace_back(i, 0);
    pts.emplace_back(10, i);
    pts.emplace_back(10 - i, 10);
    pts.emplace_back(0, 10 - i);
  }
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.2, 9.8);
  for (int i = 0; i < interior; ++i) pts.emplace_back(u(rng), u(rng));
  auto m = std::make_unique<TDelaunay>();
  EXPECT_TRUE(m->InicializaMemoriaTodos(static_cast<int32_t>(pts.size()) + 2));
  m->DistMaxima = 1000;
  for (auto [x, y] : pts) m->AddPoint(x, y, z(x, y));
  m->Mesh();
  m->OrdenarTrianguloseVizinhos(*m, 1, m->HowMany);
  return m;
}

}  // namespace

TEST(Triangulated, BorderElevationAndVolumesOfATiltedPlane) {
  auto m = Triangulado(Plano, 7, 150);
  ASSERT_GT(ContaTriangulos(*m), 150);

  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 10);
  for (int i = 0; i < 200; ++i) {
    const double x = u(rng), y = u(rng);
    int32_t hint = -1;
    EXPECT_NEAR(Interpola(*m, hint, x, y), Plano(x, y), 1e-9) << x << "," << y;
  }

  EXPECT_NEAR(CalculaPrismas(*m, *m, true, 5, nullptr).aterro, 150, 1e-6);
  const ResultadoPrismas r = CalculaPrismas(*m, *m, true, 6.5, nullptr);
  EXPECT_NEAR(r.aterro, 325.0L / 12, 1e-6);
  EXPECT_NEAR(r.corte, -325.0L / 12, 1e-6);

  // Against a reference triangulated from other points of the plane z = 5 + 0.1y.
  auto ref = Triangulado([](double, double y) { return 5 + 0.1 * y; }, 11, 60);
  auto mat = Triangulado([](double x, double) { return 5 + 0.1 * x; }, 5, 120);
  const ResultadoPrismas c = CalculaPrismas(*mat, *ref, false, 0, nullptr);
  EXPECT_EQ(c.k, 0);
  EXPECT_NEAR(c.aterro, 50.0L / 3, 1e-6);
  EXPECT_NEAR(c.corte, -50.0L / 3, 1e-6);

  Tpontos border;
  DeterminarBordaTriangulacao(*m, border);
  EXPECT_NEAR(Calcula_Area(border), 100, 1e-9);
  EXPECT_EQ(border.Length(), 42);  // 40 side points, the first one twice more at the end
  for (const TPonto& p : border) EXPECT_NEAR(p.z, Plano(p.x, p.y), 1e-9);
}
