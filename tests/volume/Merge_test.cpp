// Merging the measured surface along the reference triangles: the pieces, their elevations,
// the covered area, the ratio rule, and exact volumes through the pipeline.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "tests/volume/VolumeModels.h"
#include "volume/UVolume.h"

using namespace UVolume;
using volumetest::Grade;
using volumetest::Modelo;

namespace {

struct Pt {
  long double x, y;
};

long double AreaTri(const TDelaunay& m, int32_t t) {
  const dTriangle& T = m.Triangle[t];
  const dVertex &a = m.Vertex[T.vv0], &b = m.Vertex[T.vv1], &c = m.Vertex[T.vv2];
  return std::fabs((static_cast<long double>(b.x) - a.x) * (static_cast<long double>(c.y) - a.y) -
                   (static_cast<long double>(c.x) - a.x) * (static_cast<long double>(b.y) - a.y)) /
         2;
}

long double AreaValida(const TDelaunay& m) {
  long double s = 0;
  for (int32_t t = 1; t <= m.HowMany; ++t)
    if (!m.Triangle[t].Invalido) s += AreaTri(m, t);
  return s;
}

// Smallest barycentric weight of (x, y) in triangle t.
long double Peso(const TDelaunay& m, int32_t t, long double x, long double y) {
  const dTriangle& T = m.Triangle[t];
  const dVertex &a = m.Vertex[T.vv0], &b = m.Vertex[T.vv1], &c = m.Vertex[T.vv2];
  const long double det = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
  const long double l1 = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / det;
  const long double l2 = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / det;
  return std::min({l1, l2, 1 - l1 - l2});
}

// Every valid piece lies inside one valid reference triangle.
bool DentroDeUmaReferencia(const TDelaunay& M, int32_t t, const TDelaunay& R) {
  const dTriangle& T = M.Triangle[t];
  for (int32_t r = 1; r <= R.HowMany; ++r) {
    if (R.Triangle[r].Invalido) continue;
    bool todos = true;
    for (int32_t v : {T.vv0, T.vv1, T.vv2}) todos = todos && Peso(R, r, M.Vertex[v].x, M.Vertex[v].y) > -1e-9;
    if (todos) return true;
  }
  return false;
}

std::unique_ptr<TDelaunay> Preparado(std::unique_ptr<TDelaunay> m) {
  m->DistMaxima = 50000;
  m->OrdenarTrianguloseVizinhos(*m, 1, m->HowMany);
  return m;
}

double PlanoInclinado(double x, double y) { return 10 + 0.1 * x + 0.05 * y; }

}  // namespace

TEST(Merge, SingleMeasuredTriangle) {
  const std::vector<std::array<double, 3>> medido = {{2, 2, 10}, {6, 2, 11}, {2, 6, 12}};
  struct Caso {
    const char* nome;
    std::vector<std::array<double, 3>> ref;
    std::vector<volumetest::Tri> tris;
    int32_t pecas;       // valid triangles after the merge
    long double area;    // their total plan area
    bool substituido;    // the measured triangle was replaced
  } casos[] = {
      {"inside one reference triangle", {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}}, {{1, 2, 3}}, 1, 8, true},
      {"crossed by one reference edge", {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}, {4, -10, 0}}, {{1, 4, 3}, {4, 2, 3}},
       0, 8, true},
      {"no overlap", {{30, 30, 0}, {40, 30, 0}, {30, 40, 0}}, {{1, 2, 3}}, 1, 8, false},
      // Only the covered part remains: the reference ends at x = 4.
      {"half covered", {{0, 0, 0}, {4, 0, 0}, {4, 10, 0}, {0, 10, 0}}, {{1, 2, 3}, {1, 3, 4}}, 0, 6, true},
  };
  for (auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto M = Preparado(Modelo(medido, {{1, 2, 3}}));
    auto R = Preparado(Modelo(c.ref, c.tris));
    const int32_t tPoints0 = M->tPoints;
    QuebrarTriangulos(*M, *R);
    EXPECT_NEAR(AreaValida(*M), c.area, 1e-12);
    if (c.pecas > 0) EXPECT_EQ(ContaTriangulos(*M), c.pecas);
    if (!c.substituido) {
      EXPECT_EQ(M->tPoints, tPoints0);
      EXPECT_EQ(M->HowMany, 1);
      continue;
    }
    EXPECT_GE(ContaTriangulos(*M), 1);
    int32_t validos = 0;
    for (int32_t t = 1; t <= M->HowMany; ++t) {
      const dTriangle& T = M->Triangle[t];
      if (T.Invalido) continue;
      ++validos;
      // New vertices after one skipped slot, each at the measured plane's elevation.
      for (int32_t v : {T.vv0, T.vv1, T.vv2}) {
        EXPECT_GT(v, tPoints0);
        const dVertex& p = M->Vertex[v];
        EXPECT_NEAR(p.z, 10 + 0.25 * (p.x - 2) + 0.5 * (p.y - 2), 1e-12);
      }
      EXPECT_TRUE(DentroDeUmaReferencia(*M, t, *R));
    }
    EXPECT_TRUE(M->Vertex[tPoints0].invalido) << "the skipped slot is no point";
    if (std::string(c.nome) == "inside one reference triangle") EXPECT_EQ(M->tPoints, tPoints0 + 4);
    // A triangle and a quadrilateral, the latter in two triangles.
    if (std::string(c.nome) == "crossed by one reference edge") EXPECT_EQ(validos, 3);
  }
}

TEST(Merge, NoRoomForThePiecesLeavesTheMeasuredSurfaceWhole) {
  // Each allocation of the merge fails in turn; when the one that fails is the measured
  // model's vertex array, the surface stays as it was, with the message shown once.
  const std::vector<std::array<double, 3>> medido = {{2, 2, 10}, {6, 2, 11}, {2, 6, 12}};
  const std::vector<std::array<double, 3>> ref = {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}, {4, -10, 0}};
  bool visto = false;
  for (int antes = 0; antes < 200; ++antes) {
    SCOPED_TRACE(antes);
    platform::ScopedScriptedDialogs dialogs;
    auto M = Preparado(Modelo(medido, {{1, 2, 3}}));
    auto R = Preparado(Modelo(ref, {{1, 4, 3}, {4, 2, 3}}));
    const int32_t tPoints0 = M->tPoints;
    FailNextAllocations(1, antes);
    QuebrarTriangulos(*M, *R);
    FailNextAllocations(0);
    if (dialogs.messages().empty()) break;  // every allocation of the merge succeeded
    // The work models' arrays hold thousands of vertices; the measured model's a few dozen.
    const std::string& texto = dialogs.messages()[0].text;
    const std::string prefixo = "Falta de Memória. ";
    ASSERT_EQ(texto.rfind(prefixo, 0), 0u) << texto;
    const size_t fim = texto.find(' ', prefixo.size());
    if (texto.compare(fim, 10, " Vertex - ") != 0 || std::stoi(texto.substr(prefixo.size())) > 100) continue;
    visto = true;
    EXPECT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(M->tPoints, tPoints0);
    EXPECT_EQ(M->HowMany, 1);
    EXPECT_FALSE(M->Triangle[1].Invalido);
    EXPECT_NEAR(AreaValida(*M), 8, 1e-12);
  }
  EXPECT_TRUE(visto);
}

// Grids offset by half a cell (crossings at equal fractions of both edges) and a random
// reference: the pieces cover the measured area exactly, each inside one reference triangle,
// and the grid over the reference gives the same model as the full scan.
TEST(Merge, PiecesCoverTheMeasuredAreaAndMatchTheFullScan) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.5, 11.5);
  // Non-negative coordinates, so that the triangulation keeps the points where they are.
  std::vector<std::array<double, 3>> pts = {{0, 0, 0}, {12, 0, 0}, {12, 12, 0}, {0, 12, 0}};
  for (int i = 0; i < 60; ++i) pts.push_back({u(rng), u(rng), 0});
  auto aleatorio = [&] {
    auto R = std::make_unique<TDelaunay>();
    R->InicializaMemoriaTodos(100);
    for (const auto& p : pts) R->AddPoint(p[0], p[1], p[2]);
    R->DistMaxima = 50000;
    R->Mesh();
    EXPECT_EQ(R->TranslacaoX, 0);
    R->OrdenarTrianguloseVizinhos(*R, 1, R->HowMany);
    return R;
  };
  struct Caso {
    const char* nome;
    std::function<std::unique_ptr<TDelaunay>()> medido, referencia;
    double x0;  // origin of the measured grid; its elevations are taken from there
  } casos[] = {
      {"half-cell offset grids", [] { return Preparado(Grade(6, 6, 1, PlanoInclinado, 2, 2)); },
       [] { return Preparado(Grade(9, 9, 1, [](double, double) { return 0.0; }, 1.5, 1.5)); }, 2},
      {"random reference", [] { return Preparado(Grade(8, 8, 1, PlanoInclinado, 1, 1)); }, aleatorio, 1},
  };
  for (auto& c : casos) {
    SCOPED_TRACE(c.nome);
    platform::ScopedScriptedDialogs dialogs;
    auto M = c.medido();
    auto R = c.referencia();
    const long double area0 = AreaValida(*M);
    // The measured model is sized for its own points only: the pieces need the arrays to grow.
    ASSERT_LT(M->Vertex.Count(), 3 * ContaTriangulos(*M));
    auto Mfull = c.medido();
    QuebrarTriangulos(*Mfull, *R, nullptr, nullptr, true);
    QuebrarTriangulos(*M, *R);

    EXPECT_NEAR(AreaValida(*M), area0, 1e-9);
    EXPECT_TRUE(dialogs.messages().empty());
    for (int32_t t = 1; t <= M->HowMany; ++t)
      for (int32_t v : {M->Triangle[t].vv0, M->Triangle[t].vv1, M->Triangle[t].vv2}) EXPECT_LT(v, M->tPoints);
    EXPECT_GT(ContaTriangulos(*M), ContaTriangulos(*c.medido()));
    for (int32_t t = 1; t <= M->HowMany; ++t) {
      if (M->Triangle[t].Invalido) continue;
      EXPECT_TRUE(DentroDeUmaReferencia(*M, t, *R)) << t;
      for (int32_t v : {M->Triangle[t].vv0, M->Triangle[t].vv1, M->Triangle[t].vv2})
        EXPECT_NEAR(M->Vertex[v].z, PlanoInclinado(M->Vertex[v].x - c.x0, M->Vertex[v].y - c.x0), 1e-9);
    }

    ASSERT_EQ(M->tPoints, Mfull->tPoints);
    ASSERT_EQ(M->HowMany, Mfull->HowMany);
    for (int32_t v = 1; v < M->tPoints; ++v) {
      EXPECT_EQ(M->Vertex[v].x, Mfull->Vertex[v].x);
      EXPECT_EQ(M->Vertex[v].y, Mfull->Vertex[v].y);
      EXPECT_EQ(M->Vertex[v].z, Mfull->Vertex[v].z);
    }
    for (int32_t t = 1; t <= M->HowMany; ++t) {
      EXPECT_EQ(M->Triangle[t].vv0, Mfull->Triangle[t].vv0);
      EXPECT_EQ(M->Triangle[t].vv1, Mfull->Triangle[t].vv1);
      EXPECT_EQ(M->Triangle[t].vv2, Mfull->Triangle[t].vv2);
      EXPECT_EQ(M->Triangle[t].Invalido, Mfull->Triangle[t].Invalido);
    }
  }
}

TEST(Merge, RatioRuleAndProgress) {
  // 300 cells = 600 triangles against one reference triangle: more than 500 times as many.
  struct Caso {
    int nx;
    bool mescla;
  } casos[] = {{300, false}, {250, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nx);
    auto M = Preparado(Grade(c.nx, 1, 0.01, PlanoInclinado));
    auto R = Preparado(Modelo({{-1, -1, 0}, {10, -1, 0}, {-1, 10, 0}}, {{1, 2, 3}}));
    ASSERT_EQ(ContaTriangulos(*M), 2 * c.nx);
    const int32_t tPoints0 = M->tPoints;
    platform::MemoryProgressBar pb;
    platform::MemoryStatusBar st;
    QuebrarTriangulos(*M, *R, &pb, &st);
    EXPECT_EQ(M->tPoints != tPoints0, c.mescla);
    if (!c.mescla) {
      EXPECT_TRUE(st.panel0History.empty());
      continue;
    }
    EXPECT_EQ(ContaTriangulos(*M), 2 * c.nx);
    EXPECT_EQ(pb.Position(), 0);
    EXPECT_EQ(pb.Max(), 30);
    ASSERT_GE(st.panel0History.size(), 2u);
    EXPECT_EQ(st.panel0History[0], "Mesclando Triangulações ...");
    EXPECT_EQ(st.panel0History[1], "Mesclando triangulações . . .");
  }
}

namespace {

using Host = volumetest::PipelineHost;

}  // namespace

// A tilted plane over a pyramid: fill = plane volume 1075 minus pyramid volume 100. The
// prisms see the reference only at the measured vertices, so only the merge makes it exact.
TEST(Merge, VolumeOverAPyramidIsExactThroughThePipeline) {
  for (const bool quebrar : {true, false}) {
    SCOPED_TRACE(quebrar ? "merged" : "not merged");
    auto M = Preparado(Grade(3, 3, 10.0 / 3, PlanoInclinado));
    auto R = Preparado(Modelo({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 3}},
                              {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}}));
    auto aux = std::make_unique<TDelaunay>();
    TPoligonos poligonos;
    DeterminarBordaTriangulacao(*M, poligonos.areaMaterial);
    InterpolaCotaLinha(*M, poligonos.areaMaterial);
    poligonos.Area = poligonos.areaMaterial;
    Host host;
    host.entrada.quebrar = quebrar;
    ASSERT_EQ(host.Importar(*M, *R, *aux, poligonos), TResultadoPipeline::Executado);
    const Extended aterro = platform::StrToFloat(host.textos.aterro);
    EXPECT_EQ(host.textos.corte, "0.000");
    const ResultadoPrismas p = CalculaPrismas(*M, *R, false, 0);
    if (quebrar) {
      EXPECT_EQ(host.textos.aterro, "975.000");
      EXPECT_NEAR(p.aterro, 975, 1e-6);
    } else {
      EXPECT_GT(std::fabs(aterro - 975), 1);
      EXPECT_GT(std::fabs(p.aterro - 975), 1);
    }
    EXPECT_EQ(p.k, 0);
  }
}

// Both surfaces are cut along the sides of a picked area, so their border edges run along one
// line; such edges must not add a corner off the line, which would put a piece vertex outside
// the reference and turn the result into "ERRO". Planes over a polygon: fill = area x the
// plane at the polygon's centroid.
TEST(Merge, SurfacesCutAlongOneAreaSide) {
  auto M = Preparado(Grade(36, 36, 1.0, PlanoInclinado));
  auto R = Preparado(Grade(35, 35, 36.0 / 35 + 1e-3, [](double, double) { return 0.0; }));
  auto aux = std::make_unique<TDelaunay>();
  Tpontos area;
  for (int k = 0; k < 9; ++k) {
    TPonto p;
    p.x = 18 + 14 * std::cos(2 * std::acos(-1.0) * k / 9) + (k % 3);
    p.y = 18 + 13 * std::sin(2 * std::acos(-1.0) * k / 9);
    area.Append(p);
  }
  area.Append(area[0]);
  // Centroid of the polygon.
  long double a2 = 0, cx = 0, cy = 0;
  for (int32_t i = 0; i + 1 < area.Length(); ++i) {
    const long double c = area[i].x * area[i + 1].y - area[i + 1].x * area[i].y;
    a2 += c;
    cx += (area[i].x + area[i + 1].x) * c;
    cy += (area[i].y + area[i + 1].y) * c;
  }
  cx /= 3 * a2;
  cy /= 3 * a2;
  TPoligonos poligonos;
  poligonos.Area = copiaArea(area);
  Host host;
  ASSERT_EQ(host.Importar(*M, *R, *aux, poligonos), TResultadoPipeline::Executado);
  ASSERT_NE(host.textos.aterro, "ERRO");
  EXPECT_NEAR(platform::StrToFloat(host.textos.aterro), a2 / 2 * PlanoInclinado(cx, cy), 0.002);
}
