/*
 * Runs TDelaunay::Mesh end to end on point sets built by the MeshTestUtil helpers. Modelo fills a
 * model, Mesh triangulates it, and VerificaTriangulacao sums the valid triangles' area against the
 * hull. The tests cover the Delaunay property on varied clouds, duplicates, degenerate input,
 * refusal of huge or non-numeric coordinates, the fallback when the external library cannot be
 * loaded, the side and border-angle filter, allocation failure, and stopping through Parar. Some
 * tests change process-wide settings: the message hook, the sort and sweep threading, and the
 * library path. They put them back through local guard objects, so later tests see the defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Progress.h"
#include "platform/Runtime.h"
#include "tests/triangulation/MeshTestUtil.h"
#include "triangulation/DelaunaySweep.h"
#include "triangulation/Flags.h"
#include "triangulation/QuickSortBy.h"
#include "triangulation/UCoreTriAPI.h"

using namespace meshtest;

namespace {

// Installs a message pump for one test and removes it afterwards.
struct Pump {
  // The hook is process-wide and the destructor sets it to null rather than restoring an earlier
  // one, so two Pumps must not be alive at once.
  explicit Pump(std::function<void()> f) { platform::SetProcessMessagesHook(std::move(f)); }
  ~Pump() { platform::SetProcessMessagesHook(nullptr); }
};

// Triangles are numbered from 1 to HowMany, so slot 0 is never counted.
int Validos(const TDelaunay& m) {
  int n = 0;
  for (Integer t = 1; t <= m.HowMany; ++t) n += !m.Triangle[t].Invalido;
  return n;
}

// An areaMinima of exactly 1.0 asks for equality with the hull area (within 1e-9 relative); any
// other value is only a lower bound on the covered share.
struct CasoPropriedade {
  const char* nome;
  std::vector<Pt> pts;
  double areaMinima;  // share of the hull area the valid triangles must cover at least
};

// Every fifth of the 400 points (80 of them) gets an exact copy one higher and a near copy one
// lower, which gives 560 points. The loop bound is taken before pushing, so the added points are
// not copied again.
std::vector<Pt> ComDuplicados() {
  std::vector<Pt> pts = Aleatorios(400, 11);
  const size_t n = pts.size();
  for (size_t i = 0; i < n; i += 5) {
    pts.push_back({pts[i].x, pts[i].y, pts[i].z + 1});             // exact copy, higher
    pts.push_back({pts[i].x + 5e-7, pts[i].y - 5e-7, pts[i].z - 1});  // within 1e-6, lower
  }
  return pts;
}

// Sixty collinear points at x = 500, plus three points off the line by +1, +3 and -2 in x. The
// case only checks that some triangles are valid and that they do not exceed the hull (areaMinima
// 0).
std::vector<Pt> LinhaVertical() {
  std::vector<Pt> pts;
  for (int j = 0; j < 60; ++j) pts.push_back({500, double(j), 0});
  pts.push_back({501, 10, 0});
  pts.push_back({503, 30, 0});
  pts.push_back({498, 45, 0});
  return pts;
}

}  // namespace

// Every valid triangle has an empty circumcircle, triangles are clockwise and never share a
// directed edge, and their areas fill the hull (exactly on grids, whose points are cocircular
// by the thousand; the far enclosure may leave hair-thin slivers along the hull of random data).
TEST(Mesh, ResultIsADelaunayTriangulationOfTheHull) {
  const std::vector<CasoPropriedade> casos = {
      {"3 points", Aleatorios(3, 1), 1.0},
      {"10 random", Aleatorios(10, 2), 0.99},
      {"200 random", Aleatorios(200, 3), 0.999},
      {"2000 random", Aleatorios(2000, 4), 0.999},
      {"tall random", Aleatorios(500, 5, 50, 1000), 0.999},
      {"grid 30x30", Grade(30, 30), 1.0},
      {"grid 30x30 turned 45 degrees", Grade(30, 30, 1, std::numbers::pi / 4), 1.0},
      // Columns of 600 points open cavities of far more than 333 triangles.
      {"grid 3x600", Grade(3, 600), 1.0},
      {"vertical line and three points off it", LinhaVertical(), 0.0},
      {"random with duplicates", ComDuplicados(), 0.999},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto m = Modelo(c.pts);
    m->Mesh();
    const Resumo r = VerificaTriangulacao(*m);
    EXPECT_GT(r.validos, 0);
    // The upper bound allows a relative rounding of 1e-12, computed in long double.
    EXPECT_LE(r.area, r.fecho * (1 + 1e-12L));
    if (c.areaMinima == 1.0)
      EXPECT_NEAR(double(r.area), double(r.fecho), 1e-9 * double(r.fecho));
    else
      EXPECT_GE(r.area, r.fecho * c.areaMinima);
  }
}

TEST(Mesh, DuplicatesKeepTheLowestPoint) {
  struct Caso {
    const char* nome;
    std::vector<Pt> pts;
    std::vector<double> zDesligados;
  };
  // zDesligados lists the sorted z values of the points expected to be switched off. Among points
  // within 1e-6 of each other the lowest z survives, and on equal z the later one goes. In the
  // last case z = 4, 1, 7 keeps 1 and drops 4 and 7.
  const std::vector<Caso> casos = {
      {"higher first", {{0, 0, 0}, {5, 5, 9}, {5, 5, 2}, {10, 0, 0}}, {9}},
      {"higher last in x order", {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {10, 0, 3}}, {3}},
      {"equal z: the later goes", {{0, 0, 0}, {10, 0, 1}, {5, 5, 0}, {10, 0, 1}}, {1}},
      {"three within 1e-6", {{0, 0, 0}, {5, 5, 4}, {5 + 4e-7, 5, 1}, {5, 5 - 4e-7, 7}, {9, 0, 0}},
       {4, 7}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto m = Modelo(c.pts);
    m->Mesh();
    std::vector<double> off;
    // Points occupy slots 1 to tPoints - 1, so tPoints is one past the last point.
    for (Integer i = 1; i < m->tPoints; ++i)
      if (m->Vertex[i].invalido) off.push_back(m->Vertex[i].z);
    std::sort(off.begin(), off.end());
    EXPECT_EQ(off, c.zDesligados);
    // No valid triangle may use a switched-off vertex as a corner.
    for (Integer t = 1; t <= m->HowMany; ++t) {
      if (m->Triangle[t].Invalido) continue;
      for (Integer k : {m->Triangle[t].vv0, m->Triangle[t].vv1, m->Triangle[t].vv2})
        EXPECT_FALSE(m->Vertex[k].invalido) << "a switched-off point was triangulated";
    }
  }
}

TEST(Mesh, EdgeCases) {
  {
    SCOPED_TRACE("three points give one valid triangle");
    auto m = Modelo({{0, 0, 0}, {10, 1, 0}, {4, 8, 0}});
    m->Mesh();
    EXPECT_EQ(Validos(*m), 1);
    // The count may be 1 or 2, but exactly one triangle must be valid.
    EXPECT_TRUE(m->HowMany == 1 || m->HowMany == 2);
  }
  {
    SCOPED_TRACE("two points: nothing happens");
    auto m = Modelo({{0, 0, 0}, {10, 1, 0}});
    m->Mesh();
    EXPECT_EQ(m->HowMany, 0);
  }
  {
    SCOPED_TRACE("a 3x3 grid: points on circumcircles open no cavity");
    auto m = Modelo(Grade(3, 3));
    m->Mesh();
    // Four cells of two triangles each.
    EXPECT_EQ(Validos(*m), 8);
  }
  {
    SCOPED_TRACE("maximum side 0 switches every triangle off");
    // The second argument of Modelo is the maximum side. With 0, triangles are still built but
    // every one is switched off.
    auto m = Modelo(Aleatorios(50, 7), 0);
    m->Mesh();
    EXPECT_GT(m->HowMany, 0);
    EXPECT_EQ(Validos(*m), 0);
  }
  {
    // The point at local x = -2500 needs one 10000 step: TranslacaoX drops to 490000 and every
    // local x rises by 10000, so -2500 becomes 7500.
    SCOPED_TRACE("negative local x: the translation drops by 10000 steps");
    auto m = Modelo({{-2500, 10, 0}, {100, 0, 0}, {50, 300, 0}, {300, 200, 0}});
    m->TranslacaoX = 500000;
    m->Mesh();
    EXPECT_EQ(m->TranslacaoX, 490000.0L);
    double xmin = 1e99;
    for (Integer i = 1; i < m->tPoints; ++i) xmin = std::min(xmin, m->Vertex[i].x);
    EXPECT_EQ(xmin, 7500);
    EXPECT_EQ(Validos(*m), 2);
  }
}

TEST(Mesh, RefusesHighCoordinatesOnTheFirstVertexOnly) {
  struct Caso {
    const char* nome;
    std::vector<Pt> pts;
    bool recusa;
  };
  // Only vertex 1 is checked against 200000, on x and z, and the limit is strict. NaN or infinity
  // is refused on any vertex, here the second and the last.
  const std::vector<Caso> casos = {
      {"vertex 1 x", {{200000.1, 0, 0}, {0, 0, 0}, {5, 9, 0}, {9, 1, 0}}, true},
      {"vertex 1 z", {{1, 0, 200000.1}, {0, 0, 0}, {5, 9, 0}, {9, 1, 0}}, true},
      {"vertex 2 x", {{0, 0, 0}, {200000.1, 0, 0}, {5, 9, 0}, {9, 1, 0}}, false},
      {"exactly 200000", {{200000, 0, 0}, {0, 0, 0}, {5, 9, 0}, {9, 1, 0}}, false},
      {"not a number", {{0, 0, 0}, {NAN, 0, 0}, {5, 9, 0}, {9, 1, 0}}, true},
      {"infinite y on the last vertex", {{0, 0, 0}, {5, 9, 0}, {9, 1, 0}, {1, 2, 0}, {3, INFINITY, 0}}, true},
  };
  // The points are looked at in blocks on threads, here a block a point.
  LinhasDaOrdenacao(3, 1);
  // Restores the default sort threading on any exit from the test, including an ASSERT return.
  struct Repoe {
    ~Repoe() { LinhasDaOrdenacao(0, 0); }
  } repoe;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    platform::ScopedScriptedDialogs dialogs;
    auto m = Modelo(c.pts);
    m->Mesh();
    if (c.recusa) {
      EXPECT_EQ(dialogs.texts(), std::vector<std::string>{
                                     "Triangulação não pode ser realizada com valores de "
                                     "coordenadas muito altos."});
      EXPECT_EQ(m->HowMany, 0);
      // Each stored x still matches its input position, so a refusal leaves the vertices unsorted.
      // NaN is compared with isnan because NaN never equals itself.
      for (size_t i = 0; i < c.pts.size(); ++i) {  // not even sorted
        const double x = m->Vertex[Integer(i) + 1].x;
        EXPECT_TRUE(x == c.pts[i].x || (std::isnan(x) && std::isnan(c.pts[i].x)));
      }
    } else {
      EXPECT_TRUE(dialogs.texts().empty());
      EXPECT_GT(Validos(*m), 0);
    }
  }
}

// Two models are built from the same 300 points. Model b asks for the external library, which
// cannot load. Mesh must clear UsarDll, show no dialog and give the same triangles, slot for slot,
// as model a.
TEST(Mesh, WithoutTheExternalTriangulatorTheOwnPathRuns) {
  // A library loaded earlier in the process stays findable by its bare name, so the missing
  // one is named by a path that cannot exist.
  DefinirBibliotecaTriangulacao("/nonexistent/" + std::string(kTriangularLibrary));
  // Puts back the real library name, even when an ASSERT below returns early.
  struct Repoe {
    ~Repoe() { DefinirBibliotecaTriangulacao(kTriangularLibrary); }
  } repoe;
  platform::ScopedScriptedDialogs dialogs;
  const auto pts = Aleatorios(300, 13);
  auto a = Modelo(pts);
  auto b = Modelo(pts);
  b->UsarDll = true;
  a->Mesh();
  b->Mesh();
  EXPECT_FALSE(b->UsarDll);
  EXPECT_TRUE(dialogs.texts().empty());
  ASSERT_EQ(a->HowMany, b->HowMany);
  for (Integer t = 1; t <= a->HowMany; ++t) {
    EXPECT_EQ(a->Triangle[t].vv0, b->Triangle[t].vv0);
    EXPECT_EQ(a->Triangle[t].vv1, b->Triangle[t].vv1);
    EXPECT_EQ(a->Triangle[t].vv2, b->Triangle[t].vv2);
    EXPECT_EQ(a->Triangle[t].Invalido, b->Triangle[t].Invalido);
  }
}

TEST(Mesh, NewTrianglesCarryNoStaleFlags) {
  auto m = Modelo(Aleatorios(100, 8));
  // Every slot is dirtied, including 0 and those past what Mesh will use. After meshing, triangles
  // 1 to HowMany must have Diversos and id reset to 0.
  for (Integer t = 0; t < m->Triangle.Count(); ++t) {
    m->Triangle[t].Diversos = kDiversosSelecionado | kDiversosEscondido;
    m->Triangle[t].id = 77;
  }
  m->Mesh();
  for (Integer t = 1; t <= m->HowMany; ++t) {
    EXPECT_EQ(m->Triangle[t].Diversos, 0) << t;
    EXPECT_EQ(m->Triangle[t].id, 0) << t;
  }
}

TEST(Mesh, CirclesThatAreNotNumbersNeverContainNorFinish) {
  struct Caso {
    const char* nome;
    std::vector<Pt> canto;  // the triangle's three corners
  };
  const std::vector<Caso> casos = {
      {"three equal y: infinite circle", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"three coincident corners: NaN circle", {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TDelaunay m;
    // InicializaMemoriaTodos leaves CompTri unassigned, so CompTri and both edge buffers are
    // allocated here by hand before InserePonto is called.
    ASSERT_TRUE(m.InicializaMemoriaTodos(10));
    for (const Pt& p : c.canto) m.AddPoint(p.x, p.y, p.z);
    m.AddPoint(1, 0.5, 0);
    m.AddPoint(50, 0.5, 0);
    ASSERT_TRUE(m.CompTri.Allocate(m.iMaxTriangles, " CompTri - "));
    ASSERT_TRUE(m.Edges1.Allocate(100, " Edges - "));
    ASSERT_TRUE(m.Edges2.Allocate(100, " Edges - "));
    m.Triangle[1].vv0 = 1;
    m.Triangle[1].vv1 = 2;
    m.Triangle[1].vv2 = 3;
    // Collinear or coincident corners give a non-finite r2, which the next line checks.
    CalcCircle(m.Triangle, m.CompTri, 1, m.Vertex);
    EXPECT_FALSE(std::isfinite(m.CompTri[1].r2));
    m.Trianguloinicial = 0;
    // Both insertions return 1 and leave Trianguloinicial and triangle 1 unchanged, for a point
    // near the middle and one far to the right.
    EXPECT_EQ(m.InserePonto(4, 1), 1);  // a point near the middle
    EXPECT_EQ(m.InserePonto(5, 1), 1);  // a point far to the right
    EXPECT_EQ(m.Trianguloinicial, 0);
    EXPECT_EQ(m.Triangle[1].vv2, 3);
  }
}

TEST(Mesh, FilterOfSidesAndBorderAngles) {
  // Apex height giving base angles of 5 degrees on a base of 10, about 0.437: below the AngMin of
  // 10 set further down.
  const double s5 = 5 * std::tan(5 * std::numbers::pi / 180);
  struct Caso {
    const char* nome;
    std::vector<Pt> canto;
    bool borda;
    bool eliminarBordas;
    double distMax;
    bool desligado;
  };
  const std::vector<Caso> casos = {
      {"5 degree border sliver", {{0, 0, 0}, {10, 0, 0}, {5, s5, 0}}, true, true, 100, true},
      {"5 degree interior sliver", {{0, 0, 0}, {10, 0, 0}, {5, s5, 0}}, false, true, 100, false},
      {"border sliver without the option", {{0, 0, 0}, {10, 0, 0}, {5, s5, 0}}, true, false, 100,
       false},
      {"11 degree border triangle", {{0, 0, 0}, {10, 0, 0}, {5, 5 * std::tan(11 * std::numbers::pi / 180), 0}},
       true, true, 100, false},
      {"two coincident corners", {{0, 0, 0}, {0, 0, 0}, {5, 5, 0}}, false, false, 100, true},
      {"side exactly the maximum", {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}}, false, false, 10, false},
      {"side over the maximum", {{0, 0, 0}, {10.001, 0, 0}, {5, 5, 0}}, false, false, 10, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TDelaunay m;
    ASSERT_TRUE(m.InicializaMemoriaTodos(5));
    for (const Pt& p : c.canto) m.AddPoint(p.x, p.y, p.z);
    // The fifth field is Invalido, false here, so the filter alone decides the result.
    m.Triangle[1] = {1, 2, 3, 0, false, 0};
    m.HowMany = 1;
    // A first neighbour of -1 marks the triangle as lying on the border; 7 gives it a neighbour on
    // that side.
    m.Vizinhos[1] = {c.borda ? -1 : 7, 8, 9, false};
    m.EliminarBordas = c.eliminarBordas;
    m.AngMin = 10;
    // Triangle (0,0), (10,0), (5,5) has a longest side of 10. It stays with DistMaxima 10 because
    // the limit is inclusive; 10.001 goes.
    m.DistMaxima = c.distMax;
    m.AplicarDistanciaMaximaeEliminarBordas(1);
    EXPECT_EQ(m.Triangle[1].Invalido, c.desligado);
  }
}

TEST(Mesh, BorderFilterEndToEnd) {
  // The sliver along the bottom of the cloud goes; the rest of the cloud stays whole.
  const double s5 = 5 * std::tan(5 * std::numbers::pi / 180);
  // The hull is the 10 x 10 square with (5,10) on its top side. Six points with five on the
  // boundary give 2*6 - 5 - 2 = 5 triangles. Only the bottom sliver has every corner below y = 1,
  // so 4 stay valid.
  auto m = Modelo({{0, 0, 0}, {10, 0, 0}, {5, s5, 0}, {0, 10, 0}, {10, 10, 0}, {5, 10, 0}});
  m->EliminarBordas = true;
  m->AngMin = 10;
  m->Mesh();
  int laminas = 0;
  for (Integer t = 1; t <= m->HowMany; ++t) {
    const dTriangle& tr = m->Triangle[t];
    const double ymax =
        std::max({m->Vertex[tr.vv0].y, m->Vertex[tr.vv1].y, m->Vertex[tr.vv2].y});
    if (ymax < 1) {
      ++laminas;
      EXPECT_TRUE(tr.Invalido);
    }
  }
  EXPECT_EQ(laminas, 1);
  EXPECT_EQ(Validos(*m), 4);
}

TEST(Mesh, FailedAllocationLeavesTheModelUnchanged) {
  platform::ScopedScriptedDialogs dialogs;
  const std::vector<Pt> pts = {{9, 0, 0}, {0, 0, 0}, {5, 9, 0}, {2, 4, 0}};
  auto m = Modelo(pts);
  // The next allocation fails. The model must keep HowMany 0 and its vertices in input order, and
  // show exactly one dialog.
  FailNextAllocations(1);
  m->Mesh();
  FailNextAllocations(0);
  ASSERT_EQ(dialogs.texts().size(), 1u);
  // rfind with position 0 tests that the message starts with the prefix.
  EXPECT_EQ(dialogs.texts()[0].rfind("Falta de Memória. ", 0), 0u);
  EXPECT_EQ(m->HowMany, 0);
  for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(m->Vertex[Integer(i) + 1].x, pts[i].x);
}

TEST(Mesh, PararBeforeMeshInsertsNothing) {
  auto m = Modelo(Aleatorios(43, 9));
  // With Parar already set, Mesh inserts no point and leaves a single triangle, switched off.
  m->Parar = true;
  m->Mesh();
  EXPECT_EQ(m->HowMany, 1);
  EXPECT_TRUE(m->Triangle[1].Invalido);
}

TEST(Mesh, PumpsOncePerTickWithHalfToEvenTick) {
  // 74 points: tPoints 75, tick Round(2.5) = 2, so the sweep pumps at every second point.
  platform::MemoryStatusBar sbar;
  int pumps = 0;
  // The pump is counted only while the status bar shows the triangulation text, so pumps from the
  // later phases are left out.
  Pump pump([&] { pumps += sbar.SimpleText() == "Calculando Triangulação . . ."; });
  auto m = Modelo(Aleatorios(74, 10));
  m->SBar = &sbar;
  m->Mesh();
  // 74 points pumped every second point: 37.
  EXPECT_EQ(pumps, 37);
  // The status bar must show the three phase texts, in this order and no others.
  EXPECT_EQ(sbar.simpleHistory,
            (std::vector<std::string>{"Calculando Triangulação . . .",
                                      "Classificando Triângulos . . .",
                                      "Filtrando Triangulação . . ."}));
}

TEST(Mesh, PararFromTheProgressBarStopsAtTheNextTick) {
  // Sets Parar once the reported progress reaches 5, as a user pressing stop would.
  struct ParaNaPosicao : platform::MemoryProgressBar {
    TDelaunay* m = nullptr;
    void SetPosition(int v) override {
      MemoryProgressBar::SetPosition(v);
      if (v >= 5) m->Parar = true;
    }
  };
  // Also with the sweep's geometry running ahead on a thread of its own, which must stop too.
  for (Integer emLinhas : {0, 1}) {
    SCOPED_TRACE(emLinhas ? "on threads" : "one thread");
    // Run 1 puts the sweep's geometry on its own thread, run 0 keeps it on one thread. Both must
    // stop at the same point.
    VarreduraEmLinhas(emLinhas);
    // 1000 points: tick 33; position 5 is reached at point 165, the next tick is point 198,
    // which is not inserted.
    Integer aposParar = 0;
    auto m = Modelo(Aleatorios(1000, 12));
    // Counts the pumps seen after Parar was set.
    Pump pump([&] { aposParar += m->Parar; });
    ParaNaPosicao bar;
    bar.m = m.get();
    m->PBar = &bar;
    m->Mesh();
    EXPECT_EQ(aposParar, 2);  // the stopping tick, and the filter's first tick
    Integer maior = 0;
    for (Integer t = 1; t <= m->HowMany; ++t)
      if (!m->Triangle[t].Invalido)
        maior = std::max({maior, m->Triangle[t].vv0, m->Triangle[t].vv1, m->Triangle[t].vv2});
    // Point 197 is the last one inserted before the stopping tick at 198.
    EXPECT_EQ(maior, 197);
    // The hull is taken over points 1 to 197 only, the ones that were inserted.
    const Resumo r = VerificaTriangulacao(*m, [](Integer i) { return i <= 197; });
    EXPECT_GE(r.area, r.fecho * 0.99);
    EXPECT_LE(r.area, r.fecho * (1 + 1e-12L));
  }
  // Restores single-thread sweeping for the tests that follow.
  VarreduraEmLinhas(0);
}
