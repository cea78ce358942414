// Display colours and triangle normals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "workspace/ViewFixture.h"
#include "triangulation/Flags.h"
#include "workspace/view/Cores.h"

using view::TCor;
using viewtest::Modelo;

namespace {

constexpr TCor kVioleta{97, 0, 97};
constexpr TCor kVermelhoEscuro{97, 0, 0};

TEST(ViewColours, RampAlongTheSpectrum) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double t;
    TCor cor;
  } casos[] = {
      {0, kVioleta},
      {0.25, {0, 213, 255}},
      {0.5, {255, 255, 0}},
      {0.75, {255, 0, 0}},
      {1, kVermelhoEscuro},
      {-0.2, kVioleta},
      {1.3, kVermelhoEscuro},
      {std::nan(""), kVioleta},  // zero elevation range
      {inf, kVermelhoEscuro},
      {-inf, kVioleta},
  };
  for (const auto& c : casos) EXPECT_EQ(view::RainbowColor(c.t), c.cor) << c.t;
  EXPECT_EQ(view::Adjust(0, 1), 0);
  EXPECT_EQ(view::WavelengthToRGB(300), (TCor{0, 0, 0}));
}

TEST(ViewColours, SlopeColourOfATriangle) {
  const float s = std::sqrt(0.75f);
  const struct {
    view::TNormal n;
    TCor cor;
  } casos[] = {
      {{0, 0, 1}, kVioleta},  // horizontal: the flat end, not the colour set before
      {{0, s, 0.5f}, {255, 0, 0}},  // 60 degrees
      {{1, 0, 0}, kVermelhoEscuro},
      {{0, 0, 0}, kVermelhoEscuro},  // degenerate triangle counts as vertical
      {{0, 0, -1}, kVermelhoEscuro},
      {{0, 0, 1.0000001f}, kVioleta},  // rounding above 1 is not a failed arccos
  };
  for (const auto& c : casos) EXPECT_EQ(view::CorInclinacao(c.n), c.cor) << c.n[0] << " " << c.n[1] << " " << c.n[2];
}

TCor Extra(const TDelaunay& m, int i) { return {m.CorExtra[i].R, m.CorExtra[i].G, m.CorExtra[i].B}; }

void Faixa(TDelaunay& m, double lo, double hi) {
  m.trizmin = lo;
  m.trizmax = hi;
}

TEST(ViewColours, DisplayColoursOfTheTwoModels) {
  // Measured 10 .. 20, reference 20 .. 30: the common range is 10 .. 30.
  auto a = Modelo({{0, 0, 10}, {1, 0, 15}, {0, 1, 20}, {1, 1, 20}});
  auto b = Modelo({{0, 0, 20}, {1, 0, 25}, {0, 1, 30}, {1, 1, 30}});
  Faixa(*a, 10, 20);
  Faixa(*b, 20, 30);
  a->Vertex[2].Diversos = kDiversosSelecionado;

  view::DefinirCoresModelo(*a, *b, false, false);
  EXPECT_EQ(Extra(*a, 1), (TCor{10, 20, 30}));
  EXPECT_EQ(Extra(*a, 2), (TCor{255, 0, 0}));

  view::DefinirCoresModelo(*a, *b, true, false);
  EXPECT_EQ(Extra(*a, 1), kVioleta);
  EXPECT_EQ(Extra(*a, 2), (TCor{255, 0, 0}));
  EXPECT_EQ(Extra(*a, 3), (TCor{255, 255, 0}));  // 20 is the middle of 10 .. 30
  view::DefinirCoresModelo(*b, *a, true, false);
  EXPECT_EQ(Extra(*b, 1), Extra(*a, 3));  // equal elevations, equal colours
  EXPECT_EQ(Extra(*b, 3), kVermelhoEscuro);

  // Add the file red: 200 + 100 wraps to 44.
  auto c = Modelo({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  auto vazio = std::make_unique<TDelaunay>();
  Faixa(*c, -1, 1);
  // Find an elevation whose ramp red is 100: w in 510 .. 579, R = trunc(255 * ((w-510)/70)^0.8).
  double z = 0;
  for (double t = 0.5; t > 0.3; t -= 1e-5) {
    if (view::RainbowColor(t).r == 100) {
      z = -1 + 2 * t;
      break;
    }
  }
  ASSERT_EQ(view::RainbowColor((z + 1) / 2).r, 100);
  c->Vertex[1].z = z;
  c->Vertex[1].r = 200;
  view::DefinirCoresModelo(*c, *vazio, true, true);
  EXPECT_EQ(Extra(*c, 1).r, 44);
}

TEST(ViewColours, RangeEdgeCases) {
  auto vazio = std::make_unique<TDelaunay>();
  // A flat model: zero range, violet for every unselected vertex.
  auto flat = Modelo({{0, 0, 7}, {1, 0, 7}, {0, 1, 7}, {1, 1, 7}});
  Faixa(*flat, 7, 7);
  view::DefinirCoresModelo(*flat, *vazio, true, false);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Extra(*flat, i), kVioleta) << i;

  // A model whose lowest point is at local 0 still uses its own range.
  auto zero = Modelo({{0, 0, 0}, {1, 0, 5}, {0, 1, 10}, {1, 1, 10}});
  Faixa(*zero, 0, 10);
  view::DefinirCoresModelo(*zero, *vazio, true, false);
  EXPECT_EQ(Extra(*zero, 1), kVioleta);
  EXPECT_EQ(Extra(*zero, 2), (TCor{255, 255, 0}));

  // Without extra colours, or with 3 slots or fewer, nothing changes.
  auto sem = Modelo({{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}});
  sem->MemoriaCorExtraAlocada = false;
  view::DefinirCoresModelo(*sem, *vazio, false, false);
  EXPECT_EQ(Extra(*sem, 1), (TCor{0, 0, 0}));
  auto poucos = Modelo({{0, 0, 1}, {1, 0, 2}, {0, 1, 3}});
  view::DefinirCoresModelo(*poucos, *vazio, false, false);
  EXPECT_EQ(Extra(*poucos, 1), (TCor{0, 0, 0}));
}

TEST(ViewColours, TriangleNormals) {
  auto m = Modelo({{0, 0, 10}, {2, 0, 10}, {0, 2, 10}, {1, 1, 10}, {2, 2, 10}, {0, 0, 0}},
                  {{1, 2, 3}, {1, 4, 5}, {1, 3, 2}, {2, 5, 6}});
  std::vector<view::TNormal> n;
  view::CalculaNormais(*m, n, 5);
  ASSERT_EQ(n.size(), 4u + 5u);
  const struct {
    int tri;
    view::TNormal esperado;
  } casos[] = {
      {1, {0, 0, 1}},   // counter-clockwise: up
      {2, {0, 0, 0}},   // collinear corners
      {3, {0, 0, -1}},  // clockwise: down
  };
  for (const auto& c : casos)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[c.tri][k], c.esperado[k], 1e-6) << c.tri;
  const auto& t4 = n[4];
  EXPECT_NEAR(std::sqrt(t4[0] * t4[0] + t4[1] * t4[1] + t4[2] * t4[2]), 1, 1e-6);

  std::vector<view::TNormal> r;
  view::CalculaNormais(*m, r, 1);
  EXPECT_EQ(r.size(), 5u);

  // One triangle or none: the previous array stays.
  auto um = Modelo({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  view::CalculaNormais(*um, n, 5);
  EXPECT_EQ(n.size(), 9u);
  EXPECT_NEAR(n[1][2], 1, 1e-6);
}

}  // namespace
