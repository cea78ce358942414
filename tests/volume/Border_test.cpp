// Border of a triangulation: the closed outer polygon of the valid triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "tests/volume/VolumeModels.h"
#include "volume/UVolume.h"

using namespace UVolume;
using volumetest::Grade;
using volumetest::Modelo;

namespace {

using Ring = std::vector<std::pair<double, double>>;

double Z(double x, double y) { return 1 + 0.5 * x - 0.25 * y; }

// The polygon starts wherever the sorted sides put it and runs either way; compare it as a
// ring up to its start and direction.
bool MesmoAnel(Ring a, const Ring& b) {
  if (a.size() != b.size()) return false;
  for (int dir = 0; dir < 2; ++dir) {
    for (size_t s = 0; s < a.size(); ++s) {
      std::rotate(a.begin(), a.begin() + 1, a.end());
      if (a == b) return true;
    }
    std::reverse(a.begin(), a.end());
  }
  return false;
}

std::string Texto(const Ring& r) {
  std::string s;
  for (auto [x, y] : r) s += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
  return s;
}

}  // namespace

TEST(Border, OuterPolygonsOfGridLShapeAndHole) {
  struct Case {
    const char* name;
    std::unique_ptr<TDelaunay> model;
    std::vector<int32_t> switchOff;  // triangles switched off before the border is taken
    Ring ring;
    int freeSides;  // border sides of other loops, left out of the polygon
  } cases[] = {
      {"3 x 3 grid", Grade(3, 3, 1, Z), {},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {0, 3}, {0, 2}, {0, 1}}, 0},
      {"L shape", Grade(2, 2, 1, Z, 0, 0, 0, [](int i, int j) { return i == 1 && j == 1; }), {},
       {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 1}}, 0},
      {"3 x 3 grid without one interior triangle", Grade(3, 3, 1, Z), {},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {0, 3}, {0, 2}, {0, 1}}, 3},
      {"two triangles", Grade(1, 1, 4, Z), {}, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0},
  };
  // The lower triangle of the centre cell: corners (1,1), (2,1), (2,2).
  for (int32_t t = 1; t <= cases[2].model->HowMany; ++t) {
    const dTriangle& tri = cases[2].model->Triangle[t];
    const dVertex& a = cases[2].model->Vertex[tri.vv0];
    const dVertex& b = cases[2].model->Vertex[tri.vv1];
    if (a.x == 1 && a.y == 1 && b.x == 2 && b.y == 1) cases[2].model->Triangle[t].Invalido = true;
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDelaunay& m = *c.model;
    Tpontos border;
    DeterminarBordaTriangulacao(m, border);
    ASSERT_EQ(border.Length(), static_cast<int32_t>(c.ring.size()) + 2);
    // Closed, with the first point once more at the end.
    const int32_t n = border.Length();
    EXPECT_EQ(border[n - 1].x, border[0].x);
    EXPECT_EQ(border[n - 1].y, border[0].y);
    EXPECT_EQ(border[n - 2].x, border[0].x);
    EXPECT_EQ(border[n - 2].y, border[0].y);
    Ring got;
    for (int32_t i = 0; i < n - 2; ++i) got.emplace_back(static_cast<double>(border[i].x), static_cast<double>(border[i].y));
    EXPECT_TRUE(MesmoAnel(got, c.ring)) << Texto(got);
    for (const TPonto& p : border) EXPECT_NEAR(p.z, Z(p.x, p.y), 1e-12);
    // The model keeps the border sides as its break lines.
    int livres = 0;
    for (int32_t j = 1; j < m.tLinhas; ++j) livres += !m.Linha[j].Usada;
    EXPECT_EQ(m.tLinhas - 1, static_cast<int32_t>(c.ring.size()) + c.freeSides);
    EXPECT_EQ(livres, c.freeSides);
  }
}

TEST(Border, IsolatedTrianglesAreSwitchedOff) {
  auto one = Modelo({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  Tpontos border{TPonto()};
  Tpontos area = border;  // the calculation area may share the previous border
  DeterminarBordaTriangulacao(*one, border);
  EXPECT_TRUE(border.empty());
  EXPECT_EQ(area.Length(), 1);
  EXPECT_TRUE(one->Triangle[1].Invalido);

  // A square of two triangles plus a triangle that touches nothing.
  auto m = Modelo({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}},
                  {{1, 2, 3}, {1, 3, 4}, {5, 6, 7}});
  DeterminarBordaTriangulacao(*m, border);
  EXPECT_EQ(border.Length(), 6);
  EXPECT_EQ(ContaTriangulos(*m), 2);
}

TEST(Border, StoppingAfterAnIdlePassGivesTheSamePolygon) {
  // Grids with cells left out at random: holes, islands and pinched corners.
  uint32_t seed = 12345;
  auto rnd = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    const int pct = 10 + trial % 5 * 10;
    std::vector<bool> skip(64);
    for (auto&& s : skip) s = static_cast<int>(rnd() % 100) < pct;
    auto m = Grade(8, 8, 1, Z, 0, 0, 0, [&](int i, int j) { return skip[static_cast<size_t>(j * 8 + i)]; });
    if (m->HowMany == 0) continue;
    Tpontos first;
    DeterminarBordaTriangulacao(*m, first);
    std::vector<dLinha> lines;
    for (int32_t j = 1; j < m->tLinhas; ++j) lines.push_back(m->Linha[j]);
    auto run = [&](bool early, std::vector<bool>& used) {
      for (size_t j = 0; j < lines.size(); ++j) {
        m->Linha[static_cast<int32_t>(j) + 1] = lines[j];
        m->Linha[static_cast<int32_t>(j) + 1].Usada = false;
      }
      Tpontos b;
      OrdenarLinhas(*m, b, early);
      used.clear();
      for (size_t j = 0; j < lines.size(); ++j) used.push_back(m->Linha[static_cast<int32_t>(j) + 1].Usada);
      return b;
    };
    std::vector<bool> usedFast, usedFull;
    const Tpontos fast = run(true, usedFast);
    const Tpontos full = run(false, usedFull);
    ASSERT_EQ(fast.Length(), full.Length());
    for (int32_t i = 0; i < fast.Length(); ++i) {
      EXPECT_EQ(fast[i].x, full[i].x);
      EXPECT_EQ(fast[i].y, full[i].y);
      EXPECT_EQ(fast[i].z, full[i].z);
    }
    EXPECT_EQ(usedFast, usedFull);
  }
}
