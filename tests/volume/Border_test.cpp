// Border of a triangulation: the closed outer polygon of the valid triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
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

// The chaining and the elevations done the straightforward way: each step of a pass goes
// through the lines in order, every pass is made (or, with early, passes stop after one that
// adds nothing), and each point's elevation scans all triangles.
void OrdenarLinhasDireto(TDelaunay& model, Tpontos& border, bool early) {
  border = Tpontos();
  const int32_t L = model.tLinhas - 1;
  if (L <= 0) return;
  const auto junto = [](double ax, double ay, const TPonto& c) {
    return std::fabs(ax - c.x) < 1e-6 && std::fabs(ay - c.y) < 1e-6;
  };
  const auto poe = [&](double x, double y) {
    TPonto p;
    p.x = x;
    p.y = y;
    border.Append(p);
  };
  model.QuickSortLinhas(model.Linha, 1, L);
  poe(model.Linha[1].x1, model.Linha[1].y1);
  poe(model.Linha[1].x2, model.Linha[1].y2);
  model.Linha[1].Usada = true;
  for (int32_t k = 0;;) {
    const int32_t antes = border.Length();
    for (int32_t i = 1; i <= L; ++i) {
      const TPonto c = border.back();
      for (int32_t j = i + 1; j <= L; ++j) {
        dLinha& l = model.Linha[j];
        if (l.Usada) continue;
        if (junto(l.x1, l.y1, c)) {
          poe(l.x2, l.y2);
          l.Usada = true;
          break;
        }
        if (junto(l.x2, l.y2, c)) {
          poe(l.x1, l.y1);
          l.Usada = true;
          break;
        }
      }
    }
    if (early && border.Length() == antes) break;
    bool livre = false;
    for (int32_t j = 1; j <= L && !livre; ++j) livre = !model.Linha[j].Usada;
    if (k < L + 1 && livre) ++k;
    else break;
  }
  const TPonto first = border[0];
  poe(static_cast<double>(first.x), static_cast<double>(first.y));
  for (int32_t i = 0; i < border.Length(); ++i) {
    int32_t hint = -1;
    border[i].z = Interpola(model, hint, border[i].x, border[i].y);
  }
}

bool Igual(Extended a, Extended b) { return a == b ? std::signbit(a) == std::signbit(b) : std::isnan(a) && std::isnan(b); }

// The lines of m (1 .. tLinhas-1) as they are now.
std::vector<dLinha> Linhas(const TDelaunay& m) {
  std::vector<dLinha> r;
  for (int32_t j = 1; j < m.tLinhas; ++j) r.push_back(m.Linha[j]);
  return r;
}

void PoeLinhas(TDelaunay& m, const std::vector<dLinha>& ls) {
  m.tLinhas = 1;
  for (const dLinha& l : ls) {
    m.AddLine(l.x1, l.y1, l.x2, l.y2);
    m.Linha[m.tLinhas - 1].Usada = l.Usada;
  }
}

// OrdenarLinhas against the straightforward chaining on the same lines: the same polygon,
// point for point and bit for bit, and the lines left in the same order with the same marks.
void ComoODireto(TDelaunay& m, bool early) {
  const std::vector<dLinha> lines = Linhas(m);
  Tpontos fast, slow;
  OrdenarLinhas(m, fast, early);
  const std::vector<dLinha> depois = Linhas(m);
  PoeLinhas(m, lines);
  OrdenarLinhasDireto(m, slow, early);
  ASSERT_EQ(fast.Length(), slow.Length());
  for (int32_t i = 0; i < fast.Length(); ++i) {
    ASSERT_TRUE(Igual(fast[i].x, slow[i].x) && Igual(fast[i].y, slow[i].y) && Igual(fast[i].z, slow[i].z))
        << "point " << i << ": " << static_cast<double>(fast[i].x) << "," << static_cast<double>(fast[i].y) << ","
        << static_cast<double>(fast[i].z) << " against " << static_cast<double>(slow[i].x) << ","
        << static_cast<double>(slow[i].y) << "," << static_cast<double>(slow[i].z);
  }
  const std::vector<dLinha> oraculo = Linhas(m);
  ASSERT_EQ(depois.size(), oraculo.size());
  for (size_t j = 0; j < depois.size(); ++j) {
    EXPECT_TRUE(Igual(depois[j].x1, oraculo[j].x1) && Igual(depois[j].y1, oraculo[j].y1) &&
                Igual(depois[j].x2, oraculo[j].x2) && Igual(depois[j].y2, oraculo[j].y2))
        << "line " << j;
    EXPECT_EQ(depois[j].Usada, oraculo[j].Usada) << "line " << j;
  }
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

TEST(Border, TheSameBorderAsTheStraightforwardChainingOnTriangulatedSurveys) {
  // Surfaces the model triangulates itself, long sides dropped so that the border is ragged
  // and has holes: scattered points, a jittered grid far from the origin on the centimetre, a
  // plain grid (collinear sides, cocircular cells) and points given twice.
  struct Case {
    const char* name;
    int n;
    double distMax;
    int kind;  // 0 scattered, 1 jittered on the centimetre, 2 plain grid with gaps, 3 twice
  } cases[] = {
      {"scattered", 900, 3.5, 0},      {"scattered, tight", 1500, 2.2, 0}, {"jittered, cm", 30, 1.6, 1},
      {"grid with gaps", 28, 1.5, 2}, {"points twice", 400, 4.0, 3},
  };
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      std::uniform_real_distribution<double> u(0, 1);
      std::vector<std::array<double, 3>> pts;
      const auto cm = [](double v) { return std::round(v * 100) / 100; };
      if (c.kind == 0 || c.kind == 3) {
        const double w = std::sqrt(static_cast<double>(c.n));
        for (int i = 0; i < c.n; ++i) pts.push_back({w * u(rng), w * u(rng), 10 * u(rng)});
        if (c.kind == 3)
          for (int i = 0; i < c.n; i += 3) pts.push_back(pts[static_cast<size_t>(i)]);
      } else {
        for (int j = 0; j < c.n; ++j)
          for (int i = 0; i < c.n; ++i) {
            if (c.kind == 2 && u(rng) < 0.08) continue;
            const double jx = c.kind == 1 ? (u(rng) - 0.5) * 0.6 : 0, jy = c.kind == 1 ? (u(rng) - 0.5) * 0.6 : 0;
            const double x0 = c.kind == 1 ? 2000 : 0, y0 = c.kind == 1 ? 5000 : 0;
            pts.push_back({cm(x0 + i + jx), cm(y0 + j + jy), cm(800 + std::sin(i / 5.0) + u(rng))});
          }
      }
      auto m = std::make_unique<TDelaunay>();
      ASSERT_TRUE(m->InicializaMemoriaTodos(static_cast<int32_t>(pts.size()) + 2));
      m->DistMaxima = c.distMax;
      for (const auto& p : pts) m->AddPoint(p[0], p[1], p[2]);
      m->Mesh();
      ASSERT_GT(ContaTriangulos(*m), 10);
      Tpontos border;
      DeterminarBordaTriangulacao(*m, border);
      ASSERT_GT(border.Length(), 4);
      for (int32_t j = 1; j < m->tLinhas; ++j) m->Linha[j].Usada = false;
      ComoODireto(*m, true);
    }
  }
}

TEST(Border, TheSameChainOverLinesThatAlmostMeet) {
  // Lines by hand between the corners of a small lattice, some ends moved within or just
  // beyond the tolerance, some given twice, some of no length, some not finite, some already
  // used; the lattice's surface gives the elevations, and ends off it have none. Every other
  // round the surface is one wide triangle instead, with ends just outside its left side:
  // its plane takes them, its x window (one unit each way) only some.
  auto lattice = Grade(6, 6, 1, Z);
  auto wide = volumetest::Modelo({{0, 0, 1}, {3000, 0, 7}, {1500, 3000, 4}}, {{1, 2, 3}});
  const std::pair<double, double> beira[] = {{-0.95, 0.6}, {-0.8, 0.5}, {-1.05, 0.7}, {-0.3, 0.3}, {0.2, 0.1}};
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    TDelaunay& m = seed % 2 ? *lattice : *wide;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> canto(0, 7), quantas(4, 60), sorte(0, 99);
    const double desvios[] = {0, 0, 0, 4e-7, -4e-7, 9.9e-7, 1.01e-6, -1.5e-6};
    const auto ponta = [&](double& x, double& y) {
      x = canto(rng) + desvios[sorte(rng) % 8];
      y = canto(rng) * 0.5 + desvios[sorte(rng) % 8];
      if (sorte(rng) == 0) x = sorte(rng) % 2 ? nan : inf;
      if (&m == wide.get() && sorte(rng) < 40) std::tie(x, y) = beira[sorte(rng) % 5];
    };
    std::vector<dLinha> ls;
    const int n = quantas(rng);
    for (int k = 0; k < n; ++k) {
      dLinha l;
      ponta(l.x1, l.y1);
      if (sorte(rng) < 10) {
        l.x2 = l.x1;
        l.y2 = l.y1;
      } else {
        ponta(l.x2, l.y2);
      }
      l.Usada = sorte(rng) < 5;
      ls.push_back(l);
      if (sorte(rng) < 10) ls.push_back(l);
    }
    // A chain through some of them, so that passes run long.
    double x = 0, y = 0;
    for (int k = 0; k < 12; ++k) {
      dLinha l;
      l.x1 = x;
      l.y1 = y;
      x = canto(rng);
      y = canto(rng) * 0.5;
      l.x2 = x;
      l.y2 = y;
      ls.push_back(l);
    }
    std::shuffle(ls.begin(), ls.end(), rng);
    for (const bool early : {true, false}) {
      PoeLinhas(m, ls);
      ComoODireto(m, early);
    }
  }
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
    // And both as the straightforward chaining, every pass made.
    PoeLinhas(*m, lines);
    for (int32_t j = 1; j < m->tLinhas; ++j) m->Linha[j].Usada = false;
    ComoODireto(*m, false);
  }
}
