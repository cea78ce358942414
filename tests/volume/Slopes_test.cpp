// Side slopes of a platform: the angle and ordering helpers, slope lines that lie on the
// terrain, and the earthwork of a square platform with 1:1 slopes, known in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "tests/volume/VolumeModels.h"
#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

using namespace UVolume;
using volumetest::Grade;
using volumetest::P;

namespace {

struct Host : volumetest::PipelineHost {
  Host() { entrada.simples = false; }
};

Tpontos Contorno(const std::vector<std::pair<Extended, Extended>>& cs, Extended z) {
  Tpontos r;
  for (auto [x, y] : cs) r.Append(P(x, y, z));
  r.Append(r[0]);
  return r;
}

// The square [90,110]^2 as the window leaves a platform opened from a file: a 2 x 2 grid at
// the level, its outline in areaMaterial and Area.
std::unique_ptr<TDelaunay> Plato(Extended nivel, const std::vector<std::pair<Extended, Extended>>& cs,
                                 TPoligonos& poligonos) {
  auto m = Grade(2, 2, 10, [](double, double) { return 0.0; }, 90, 90, static_cast<double>(nivel));
  m->DistMaxima = 50000;
  m->OrdenarTrianguloseVizinhos(*m, 1, m->HowMany);
  poligonos.areaMaterial = Contorno(cs, nivel);
  poligonos.Area = poligonos.areaMaterial;
  return m;
}

const std::vector<std::pair<Extended, Extended>> kQuadrado = {{90, 110}, {110, 110}, {110, 90}, {90, 90}};

std::unique_ptr<TDelaunay> Terreno(const std::function<double(double, double)>& z) {
  auto t = Grade(20, 20, 10, z);
  t->DistMaxima = 50000;
  t->OrdenarTrianguloseVizinhos(*t, 1, t->HowMany);
  return t;
}

}  // namespace

TEST(Slopes, AngleAndOrderingHelpers) {
  struct Turn {
    TPonto a, v, b;
    Extended deflexao, mediatriz;
  } turns[] = {
      {P(0, 0), P(0, 10), P(10, 10), 90, 135},    // north then east: right turn
      {P(0, 0), P(0, 10), P(-10, 10), -90, 225},  // north then west: left turn
      {P(0, 0), P(0, 10), P(0, 20), 0, 270},      // straight on: the bisector is square to the way
      {P(10, 0), P(0, 0), P(0, -10), -90, 135},  // west then south: left turn
  };
  for (const Turn& t : turns) {
    EXPECT_NEAR(static_cast<double>(deflexao2(t.a, t.v, t.b)), t.deflexao, 1e-9);
    EXPECT_NEAR(static_cast<double>(Mediatriz(t.a, t.v, t.b)), t.mediatriz, 1e-9);
  }

  struct Foot {
    TPonto p;
    Extended s;
  } feet[] = {{P(3, 4), 3}, {P(-2, 1), -2}, {P(0, 5), 0}, {P(12, -7), 12}};
  for (const Foot& f : feet) EXPECT_NEAR(static_cast<double>(distretapt(P(0, 0), P(10, 0), f.p)), f.s, 1e-12);

  Tpontos pts;
  for (const TPonto& p : {P(7, 1), P(2, -1), P(7.0005, 1), P(-3, 0)}) pts.Append(p);
  const Tpontos o = OrdenaPontosLado(pts, P(0, 0), P(10, 0));
  ASSERT_EQ(o.Length(), 3);
  EXPECT_EQ(o[0].x, -3);
  EXPECT_EQ(o[1].x, 2);
  EXPECT_EQ(o[2].x, 7);
}

TEST(Slopes, SquarePlatformOnFlatTerrainGivesTheFrustum) {
  // Side a = 20, height h, slope run r per unit of height: a^2 h + 4 a (r h) h / 2 + 4 r^2 h^3 / 3.
  struct Case {
    const char* name;
    Extended nivel;
    const char *talx, *taly;
    const char *corte, *aterro;
    Extended largura;  // side of the slope line
    bool penhasco = false;
  } cases[] = {
      {"fill, 1:1", 102, "1", "1", "0.000", "970.667", 24},
      {"cut, 1:1", 98, "1", "1", "970.667", "0.000", 24},
      {"fill, 2:1", 102, "2", "1", "0.000", "1162.667", 28},
      {"fill, 1:2", 102, "1", "2", "0.000", "882.667", 22},
      // A cliff from x = 130 to 140 rising to 150: the faces, 10000 long, pierce it beyond
      // where the slopes already met the ground; the slope line is the first meeting.
      {"fill beside a cliff", 102, "1", "1", "0.000", "970.667", 24, true},
      {"cut beside a cliff", 98, "1", "1", "970.667", "0.000", 24, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto terreno = Terreno([&c](double x, double) {
      return c.penhasco ? 100 + 5 * std::clamp(x - 130, 0.0, 10.0) : 100.0;
    });
    TPoligonos poligonos;
    auto plato = Plato(c.nivel, kQuadrado, poligonos);
    ASSERT_TRUE(CalcularAreaTalude(*plato, *terreno, poligonos, c.talx, c.taly));
    ASSERT_TRUE(poligonos.Area.Shares(poligonos.areaTalude));
    ASSERT_GE(poligonos.Area.Length(), 5);
    EXPECT_EQ(poligonos.Area[0].x, poligonos.Area[poligonos.Area.Length() - 1].x);
    EXPECT_EQ(poligonos.Area[0].y, poligonos.Area[poligonos.Area.Length() - 1].y);
    const Extended lo = 100 - c.largura / 2, hi = 100 + c.largura / 2;
    for (const TPonto& p : poligonos.Area) {
      EXPECT_NEAR(static_cast<double>(p.z), 100, 1e-6);
      const bool naBorda = std::fabs(p.x - lo) < 1e-6 || std::fabs(p.x - hi) < 1e-6 || std::fabs(p.y - lo) < 1e-6 ||
                           std::fabs(p.y - hi) < 1e-6;
      EXPECT_TRUE(naBorda) << static_cast<double>(p.x) << " " << static_cast<double>(p.y);
    }
    EXPECT_NEAR(static_cast<double>(Calcula_Area(poligonos.Area)), static_cast<double>(c.largura * c.largura), 1e-6);

    Host host;
    TDelaunay aux;
    ASSERT_EQ(host.Importar(*plato, *terreno, aux, poligonos), TResultadoPipeline::Executado);
    EXPECT_EQ(host.textos.corte, c.corte);
    EXPECT_EQ(host.textos.aterro, c.aterro);
  }
}

// The terrain is [x0, x0 + 200] x [0, 200] at 100 around the square [90,110]^2; a 1:1 slope
// from a platform 2 m off the terrain needs 2 m beside each edge. Where the terrain ends first,
// the slope of that side cannot be built and the volume leaves it out: the user is told, once
// per building of the slopes.
TEST(Slopes, SlopeThatMeetsNoTerrainIsTold) {
  struct Case {
    const char* name;
    double x0;
    Extended nivel;
    const char* aviso;  // nullptr: no message
    bool semTerreno = false;
  } cases[] = {
      {"no terrain opened yet", 0, 102, nullptr, true},
      {"terrain all round, fill", 0, 102, nullptr},
      {"terrain all round, cut", 0, 98, nullptr},
      {"terrain ends 1 m east of the platform, fill", -89, 102,
       "Em 2 vértice(s) do platô o talude não encontra o terreno: o volume não incluirá o talude nesses trechos."},
      {"terrain ends 1 m east of the platform, cut", -89, 98,
       "Em 2 vértice(s) do platô o talude não encontra o terreno: o volume não incluirá o talude nesses trechos."},
      {"terrain ends under the platform", -95, 102,
       "Em 2 vértice(s) do platô o talude não encontra o terreno: o volume não incluirá o talude nesses trechos."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScopedScriptedDialogs dialogs;
    auto terreno = Grade(20, 20, 10, [](double, double) { return 100.0; }, c.x0, 0);
    terreno->DistMaxima = 50000;
    terreno->OrdenarTrianguloseVizinhos(*terreno, 1, terreno->HowMany);
    if (c.semTerreno) terreno = std::make_unique<TDelaunay>();
    TPoligonos poligonos;
    auto plato = Plato(c.nivel, kQuadrado, poligonos);
    ASSERT_TRUE(CalcularAreaTalude(*plato, *terreno, poligonos, "1", "1"));
    if (c.semTerreno) {
      EXPECT_TRUE(dialogs.messages().empty());
      continue;
    }
    if (c.aviso) {
      ASSERT_EQ(dialogs.messages().size(), 1u);
      EXPECT_EQ(dialogs.messages()[0].text, c.aviso);
    } else {
      EXPECT_TRUE(dialogs.messages().empty());
    }
    // The volume itself is that of the slopes that could be built (970.667 with all four).
    dialogs.clear();
    Host host;
    TDelaunay aux;
    ASSERT_EQ(host.Importar(*plato, *terreno, aux, poligonos), TResultadoPipeline::Executado);
    const std::string& v = c.nivel > 100 ? host.textos.aterro : host.textos.corte;
    if (c.aviso) EXPECT_LT(platform::StrToFloat(v), 970.667L);
    else EXPECT_EQ(v, "970.667");
    EXPECT_TRUE(dialogs.messages().empty());
  }
}

TEST(Slopes, SlopeLineLiesOnTiltedTerrain) {
  const auto plano = [](double x, double y) { return 100 + 0.1 * x + 0.05 * y; };
  // 125: every side falls to the terrain; 115: the platform edges cross the terrain, so some
  // sides rise and the slope line touches the outline where the edges cross.
  for (const Extended nivel : {125.0L, 115.0L}) {
    SCOPED_TRACE(static_cast<double>(nivel));
    auto terreno = Terreno(plano);
    TPoligonos poligonos;
    auto plato = Plato(nivel, kQuadrado, poligonos);
    const int32_t antes = plato->HowMany;
    ASSERT_TRUE(CalcularAreaTalude(*plato, *terreno, poligonos, "1", "1"));
    EXPECT_GT(plato->HowMany, antes);
    ASSERT_GE(poligonos.Area.Length(), 5);
    for (const TPonto& p : poligonos.Area)
      EXPECT_NEAR(static_cast<double>(p.z), plano(static_cast<double>(p.x), static_cast<double>(p.y)), 1e-6)
          << static_cast<double>(p.x) << " " << static_cast<double>(p.y);
    if (nivel == 115) {
      bool noContorno = false;
      for (const TPonto& p : poligonos.Area)
        noContorno |= (std::fabs(p.y - 90) < 1e-9 || std::fabs(p.y - 110) < 1e-9) && p.x > 90 && p.x < 110;
      EXPECT_TRUE(noContorno);
    }
    // Every slope vertex lies between the platform and the terrain.
    for (int32_t v = 1; v < plato->tPoints; ++v) {
      const dVertex& q = plato->Vertex[v];
      const double t = plano(q.x, q.y);
      EXPECT_LE(q.z, std::max<double>(t, static_cast<double>(nivel)) + 1e-6);
      EXPECT_GE(q.z, std::min<double>(t, static_cast<double>(nivel)) - 1e-6);
    }
  }
}

TEST(Slopes, OutlineDirectionAndStartDoNotMatter) {
  const std::vector<std::vector<std::pair<Extended, Extended>>> contornos = {
      kQuadrado,
      {{90, 90}, {110, 90}, {110, 110}, {90, 110}},  // counter-clockwise
      {{110, 90}, {90, 90}, {90, 110}, {110, 110}},  // clockwise from another corner
  };
  // The same ring (the start may differ) and the same slope faces.
  Tpontos primeira;
  int32_t triangulos = 0;
  for (const auto& cs : contornos) {
    auto terreno = Terreno([](double x, double) { return 100 + 0.02 * x; });
    TPoligonos poligonos;
    auto plato = Plato(103, cs, poligonos);
    ASSERT_TRUE(CalcularAreaTalude(*plato, *terreno, poligonos, "1.5", "1"));
    if (primeira.empty()) {
      primeira = copiaArea(poligonos.Area);
      triangulos = plato->HowMany;
      continue;
    }
    EXPECT_EQ(plato->HowMany, triangulos);
    const int32_t n = primeira.Length() - 1;
    ASSERT_EQ(poligonos.Area.Length() - 1, n);
    int32_t k = 0;
    while (k < n && !(std::fabs(poligonos.Area[k].x - primeira[0].x) < 1e-9 && std::fabs(poligonos.Area[k].y - primeira[0].y) < 1e-9)) ++k;
    ASSERT_LT(k, n);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_NEAR(static_cast<double>(poligonos.Area[(i + k) % n].x), static_cast<double>(primeira[i].x), 1e-9);
      EXPECT_NEAR(static_cast<double>(poligonos.Area[(i + k) % n].y), static_cast<double>(primeira[i].y), 1e-9);
    }
  }
}

TEST(Slopes, BadRatiosChangeNothing) {
  struct Case {
    const char *talx, *taly;
    bool lanca;
    bool mensagem;
  } cases[] = {
      {"abc", "1", true, false},
      {"1", "", true, false},
      {"0", "1", false, true},   // would rise without end
      {"-1", "1", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.talx) + " / " + c.taly);
    platform::ScopedScriptedDialogs dialogs;
    auto terreno = Terreno([](double, double) { return 100.0; });
    TPoligonos poligonos;
    auto plato = Plato(102, kQuadrado, poligonos);
    const int32_t tri = plato->HowMany, pts = plato->tPoints;
    const Tpontos area = poligonos.Area;
    if (c.lanca) {
      EXPECT_THROW(CalcularAreaTalude(*plato, *terreno, poligonos, c.talx, c.taly), platform::EConvertError);
    } else {
      EXPECT_FALSE(CalcularAreaTalude(*plato, *terreno, poligonos, c.talx, c.taly));
    }
    EXPECT_EQ(dialogs.messages().size(), c.mensagem ? 1u : 0u);
    EXPECT_EQ(plato->HowMany, tri);
    EXPECT_EQ(plato->tPoints, pts);
    EXPECT_TRUE(poligonos.Area.Shares(area));
    EXPECT_TRUE(poligonos.areaTalude.empty());
  }
}

// The terrain's grids give the slopes the straightforward scans give, point for point:
// rolling and tilted terrain, centimetre-quantised heights, a platform level with the
// terrain in places, an outline with a collinear corner.
TEST(Slopes, TerrainGridGivesTheSameSlopesAsTheScans) {
  struct Case {
    const char* nome;
    std::function<double(double, double)> z;
    Extended nivel;
    std::vector<std::pair<Extended, Extended>> contorno;
  };
  const std::vector<Case> cases{
      {"rolling", [](double x, double y) { return 100 + 3 * std::sin(x / 17) * std::cos(y / 23); }, 101.5L, kQuadrado},
      {"tilted, platform crossing it", [](double x, double y) { return 100 + 0.1 * x + 0.05 * y; }, 115, kQuadrado},
      {"centimetres", [](double x, double y) { return std::round(100 * (100 + 2 * std::sin(x * y / 900))) / 100; }, 100,
       kQuadrado},
      {"collinear corner", [](double x, double) { return 98 + 0.03 * x; }, 103,
       {{90, 110}, {100, 110}, {110, 110}, {110, 90}, {90, 90}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    std::unique_ptr<TDelaunay> modelos[2];
    Tpontos areas[2];
    for (int usar = 0; usar < 2; ++usar) {
      const TUsoIndiceCaixas uso(usar == 1);
      auto terreno = Terreno(c.z);
      TPoligonos poligonos;
      modelos[usar] = Plato(c.nivel, c.contorno, poligonos);
      ASSERT_TRUE(CalcularAreaTalude(*modelos[usar], *terreno, poligonos, "1.5", "1"));
      areas[usar] = copiaArea(poligonos.Area);
    }
    ASSERT_EQ(areas[0].Length(), areas[1].Length());
    for (int32_t i = 0; i < areas[0].Length(); ++i)
      ASSERT_TRUE(areas[0][i].x == areas[1][i].x && areas[0][i].y == areas[1][i].y && areas[0][i].z == areas[1][i].z)
          << i;
    const TDelaunay &a = *modelos[0], &b = *modelos[1];
    ASSERT_EQ(a.HowMany, b.HowMany);
    ASSERT_EQ(a.tPoints, b.tPoints);
    for (int32_t t = 1; t <= a.HowMany; ++t) {
      const dTriangle &p = a.Triangle[t], &q = b.Triangle[t];
      ASSERT_TRUE(p.vv0 == q.vv0 && p.vv1 == q.vv1 && p.vv2 == q.vv2 && p.Invalido == q.Invalido) << t;
    }
    for (int32_t v = 1; v < a.tPoints; ++v)
      ASSERT_TRUE(a.Vertex[v].x == b.Vertex[v].x && a.Vertex[v].y == b.Vertex[v].y && a.Vertex[v].z == b.Vertex[v].z)
          << v;
  }
}

// The crossings of a face with every side of the terrain, against testing each side in turn:
// random faces, faces through terrain vertices and faces level with a flat, quantised terrain.
TEST(Slopes, FaceCrossingsEqualTestingEverySide) {
  const auto oraculo = [](const TDelaunay& m, const TPonto& a, const TPonto& b, const TPonto& c) {
    Tpontos r;
    for (int32_t t = 1; t <= m.HowMany; ++t) {
      const dTriangle& tri = m.Triangle[t];
      if (tri.Invalido) continue;
      const int32_t v[3] = {tri.vv0, tri.vv1, tri.vv2};
      for (int k = 0; k < 3; ++k) {
        const dVertex &p = m.Vertex[v[k]], &q = m.Vertex[v[(k + 1) % 3]];
        TPonto x;
        if (IntersecaoSegmentoTriangulo(P(p.x, p.y, p.z), P(q.x, q.y, q.z), a, b, c, x)) r.Append(x);
      }
    }
    return r;
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-20, 220);
  const std::vector<std::function<double(double, double)>> relevos{
      [](double x, double y) { return 100 + 3 * std::sin(x / 17) * std::cos(y / 23); },
      [](double, double) { return 100.0; },
      [](double x, double y) { return std::round(100 * (100 + 0.01 * x - 0.02 * y)) / 100; },
  };
  for (size_t k = 0; k < relevos.size(); ++k) {
    SCOPED_TRACE(k);
    auto terreno = Terreno(relevos[k]);
    terreno->Triangle[7].Invalido = true;
    std::vector<std::array<TPonto, 3>> faces;
    for (int i = 0; i < 20; ++i)
      faces.push_back({P(u(rng), u(rng), 95 + u(rng) / 20), P(u(rng), u(rng), 95 + u(rng) / 20), P(u(rng), u(rng), 100)});
    faces.push_back({P(0, 0, 100), P(200, 0, 100), P(0, 200, 100)});  // level with the flat terrain
    const dVertex& v = terreno->Vertex[50];
    faces.push_back({P(v.x, v.y, v.z), P(v.x + 30, v.y - 40, v.z + 1), P(v.x - 10, v.y + 60, v.z - 2)});
    for (const auto& f : faces) {
      const Tpontos esperado = oraculo(*terreno, f[0], f[1], f[2]);
      const Tpontos r = EncontrarIntersecaoTriangulacaoTriangulo(*terreno, f[0], f[1], f[2]);
      ASSERT_EQ(r.Length(), esperado.Length());
      for (int32_t i = 0; i < r.Length(); ++i)
        ASSERT_TRUE(r[i].x == esperado[i].x && r[i].y == esperado[i].y && r[i].z == esperado[i].z) << i;
    }
  }
}
