// The point filters on small hand-made clouds: which points each one marks.
#include "workspace/filters/PointFilters.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "platform/Formatacao.h"
#include "tests/workspace/fixtures/BandWalkFilters.h"
#include "triangulation/Flags.h"
#include "workspace/view/Cores.h"

namespace {

using P = std::array<double, 3>;
using Tags = std::set<int>;

// A cloud read point by point; each point carries its 1-based number in alt, since the
// filters sort the vertices.
std::unique_ptr<TDelaunay> Nuvem(const std::vector<P>& pts) {
  // Each call builds a fresh model, so a filter's marks and vertex reordering never carry over
  // from one case to the next.
  auto m = std::make_unique<TDelaunay>();
  m->InicializaMemoriaTodos(static_cast<Integer>(pts.size()) + 10);
  for (size_t i = 0; i < pts.size(); ++i) {
    m->AddPoint(pts[i][0], pts[i][1], pts[i][2]);
    // AddPoint bumps tPoints, so tPoints - 1 is the slot just filled, and tPoints ends one past
    // the last point: for three points, vertices 1..3 and tPoints = 4.
    m->Vertex[m->tPoints - 1].alt = static_cast<double>(i + 1);
  }
  return m;
}

// Numbers of the marked points (the free slot after the last point carries no number).
Tags Marcados(const TDelaunay& m) {
  Tags r;
  // Only slots from 1 to UltimoVertice are read; the check alt >= 1 drops any slot that Nuvem did
  // not number.
  const Integer last = m.UltimoVertice();
  for (Integer i = 1; i <= last; ++i)
    if (GetBit(m.Vertex[i].Diversos, kBitSelecionado) && m.Vertex[i].alt >= 1) r.insert(static_cast<int>(m.Vertex[i].alt));
  return r;
}

// Flat ground at elevation 100 on a 1 m lattice over [100.2, 110.2]^2, with a tree 3 m up
// inside one lattice cell, a spike 0.8 m up on a lattice node and a lone ground point 30 m
// east.
struct Cena {
  std::vector<P> pts;
  int arvore = 0, pico = 0, isolado = 0;
  Cena() {
    // The row index j is the outer loop and i the inner one, so node (i, j) gets number j * 11 + i
    // + 1.
    for (int j = 0; j <= 10; ++j)
      for (int i = 0; i <= 10; ++i) pts.push_back({100.2 + i, 100.2 + j, (i == 3 && j == 3) ? 100.8 : 100.0});
    // The raised node (3, 3) is therefore number 3 * 11 + 3 + 1 = 37, at (103.2, 103.2), 0.8 m
    // above its neighbours.
    pico = 3 * 11 + 3 + 1;
    pts.push_back({105.7, 105.7, 103});
    arvore = static_cast<int>(pts.size());
    // 140.2 is 30 m east of the last lattice column at 110.2; the lone point is number 123.
    pts.push_back({140.2, 105.2, 100});
    isolado = static_cast<int>(pts.size());
  }
};

std::vector<filtros::TNormalTri> Triangular(TDelaunay& m) {
  // As the window's triangulation leaves it: corners counter-clockwise, normals up.
  m.DistMaxima = 1000;
  // Mesh reads DistMaxima, which is set just before it; the triangles are then sorted from 1 to
  // HowMany before CalculaNormais fills the normals the angle filters read.
  m.Mesh();
  m.QuickSortTrianguloNormal(m.Triangle, m.Vertex, 1, m.HowMany);
  std::vector<view::TNormal> n;
  view::CalculaNormais(m, n, 5);
  return n;
}

TEST(PointFilters, EachFilterMarksTheExpectedPointsOfTheScene) {
  const Cena c;
  struct Caso {
    const char* nome;
    bool triangulado;
    std::function<void(TDelaunay&, const std::vector<filtros::TNormalTri>&)> filtro;
    Tags esperado;
  };
  // Each case lists the numbers the filter should mark. The cone marks the spike (0.8 m over 1 m)
  // and the tree (3 m), the grid marks only the tree, which loses its cell to lower ground, and
  // the angle cases change one limit at a time.
  const std::vector<Caso> casos{
      {"cone 1.5 / 50", false, [](TDelaunay& m, auto&) { filtros::filtrardtm(m, 1.5, 50); }, {c.arvore, c.pico}},
      {"isolated 10 / 10", false, [](TDelaunay& m, auto&) { filtros::FiltrarPtIsolado(m, 10, 10); }, {c.isolado}},
      {"grid 1.0", false, [](TDelaunay& m, auto&) { filtros::filtrarmalharegular(m, 1.0); }, {c.arvore}},
      {"steep triangles 15 / 3 / 3 / 1", true,
       [](TDelaunay& m, auto& n) { filtros::FiltraPontosAnguloLado(m, n, 15, 3, 3, 1, false); }, {c.pico}},
      {"steep triangles, rise limit below the spike", true,
       [](TDelaunay& m, auto& n) { filtros::FiltraPontosAnguloLado(m, n, 15, 3, 3, 0.5, false); }, {}},
      {"steep triangles, limits that let the tree through", true,
       [](TDelaunay& m, auto& n) { filtros::FiltraPontosAnguloLado(m, n, 15, 3, 3, 5, false); }, {c.arvore, c.pico}},
      {"steep triangles, slope above every triangle", true,
       [](TDelaunay& m, auto& n) { filtros::FiltraPontosAnguloLado(m, n, 85, 1, 3, 5, false); }, {}},
      {"angle spread 15 / 3 / 3 / 1", true,
       [](TDelaunay& m, auto& n) { filtros::FiltraPontosAnguloLado2(m, n, 15, 3, 3, 1); }, {c.pico}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto m = Nuvem(c.pts);
    std::vector<filtros::TNormalTri> normais;
    // Only the angle filters read normals; the others get an empty vector and an untriangulated
    // cloud.
    if (k.triangulado) normais = Triangular(*m);
    k.filtro(*m, normais);
    EXPECT_EQ(Marcados(*m), k.esperado);
  }
}

TEST(PointFilters, LowestCornerOfTheSteepTrianglesIsMarkedInsteadOfTheSpike) {
  const Cena c;
  auto m = Nuvem(c.pts);
  const auto normais = Triangular(*m);
  // The final true selects the lowest-corner mode; the side argument here is 1 where the first
  // test passed 3.
  filtros::FiltraPontosAnguloLado(*m, normais, 15, 1, 3, 1, true);
  const Tags t = Marcados(*m);
  EXPECT_GE(t.size(), 2u);
  EXPECT_EQ(t.count(c.pico), 0u);
  // Only ground nodes around the spike.
  for (int k : t) {
    // Marked numbers are 1-based, hence k - 1 to index the scene's points.
    const P& p = c.pts[static_cast<size_t>(k - 1)];
    const P& s = c.pts[static_cast<size_t>(c.pico - 1)];
    // A plan distance of at most 1 m on both axes means the node is one of the spike's eight
    // lattice neighbours; 1e-9 absorbs rounding in the subtractions.
    EXPECT_LE(std::max(std::fabs(p[0] - s[0]), std::fabs(p[1] - s[1])), 1.0 + 1e-9) << k;
  }
}

TEST(PointFilters, WindowFiltersOnPairs) {
  struct Caso {
    const char* nome;
    bool cone;  // else isolated
    double a, b;
    std::vector<P> pts;
    Tags esperado;
  };
  // For the cone at 1.5 / 50, a neighbour 1 m away marks the higher point at 0.6 m but not at 0.4
  // m, and one 2 m away falls outside the window. For isolated at 10 / 10, a rise of 9 m keeps
  // both points and 11 m marks both, as does a gap of 10.5 m on one axis.
  const std::vector<Caso> casos{
      {"cone: 1 m away, 0.6 m higher", true, 1.5, 50, {{100, 100, 10}, {101, 100, 10.6}}, {2}},
      {"cone: the higher one is marked whatever the order", true, 1.5, 50, {{100, 100, 10.6}, {101, 100, 10}}, {1}},
      {"cone: 1 m away, 0.4 m higher", true, 1.5, 50, {{100, 100, 10}, {101, 100, 10.4}}, {}},
      {"cone: 2 m away is not compared", true, 1.5, 50, {{100, 100, 10}, {102, 100, 12}}, {}},
      {"cone: same plan position, higher", true, 1.5, 50, {{100, 100, 10}, {100, 100, 11}}, {2}},
      {"cone: same plan position, same height", true, 1.5, 50, {{100, 100, 10}, {100, 100, 10}}, {}},
      {"isolated: lone point", false, 10, 10, {{100, 100, 10}, {100, 100.5, 10.2}, {150, 100, 10}}, {3}},
      {"isolated: neighbour 9 m lower keeps it", false, 10, 10, {{100, 100, 19}, {105, 104, 10}}, {}},
      {"isolated: neighbour 11 m lower, both go", false, 10, 10, {{100, 100, 21}, {105, 104, 10}}, {1, 2}},
      {"isolated: beyond the square window", false, 10, 10, {{100, 100, 10}, {110.5, 100, 10}}, {1, 2}},
      // Near the local origin, where the free slot after the points lies at elevation 0.
      {"cone: near the origin, alone", true, 1.5, 50, {{0.5, 0.5, 5}, {20, 20, 5}}, {}},
      {"isolated: near the origin, alone", false, 5, 10, {{1, 1, 5}}, {1}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto m = Nuvem(k.pts);
    if (k.cone)
      filtros::filtrardtm(*m, k.a, k.b);
    else
      filtros::FiltrarPtIsolado(*m, k.a, k.b);
    EXPECT_EQ(Marcados(*m), k.esperado);
    // The counts the window shows take the points alone.
    EXPECT_EQ(filtros::contapontosselecionados(*m), static_cast<Integer>(k.esperado.size()));
    // Marking a point does not make it invalid here: the count of valid points stays at the input
    // size.
    EXPECT_EQ(filtros::contapontosvalidos(*m), static_cast<Integer>(k.pts.size()));
  }
}

TEST(PointFilters, ConeFilterPutsThePointsBackWhereTheyWere) {
  const Cena c;
  auto m = Nuvem(c.pts);
  filtros::filtrardtm(*m, 1.5, 50);
  // Vertices 1 to tPoints - 1 are the points; alt maps each back to its input, so positions can be
  // checked after the filter's sorting.
  for (Integer i = 1; i < m->tPoints; ++i) {
    const P& p = c.pts[static_cast<size_t>(m->Vertex[i].alt) - 1];
    EXPECT_NEAR(m->Vertex[i].x, p[0], 1e-6);
    EXPECT_NEAR(m->Vertex[i].y, p[1], 1e-6);
    // Elevation must match exactly; plan coordinates only to 1e-6.
    EXPECT_EQ(m->Vertex[i].z, p[2]);
  }
}

TEST(PointFilters, GridKeepsTheLowestPointOfEachCell) {
  struct Caso {
    const char* nome;
    double tamanho;
    std::vector<P> pts;
    Tags esperado;
  };
  // Marks are the points that lose their cell: in the first case point 2 (z 4) is kept, so point 1
  // (z 5) is marked, and point 3 is alone in its cell. With a cell size of zero both points end up
  // marked.
  const std::vector<Caso> casos{
      {"two share a cell", 1.0, {{0.2, 0.2, 5}, {0.3, 0.1, 4}, {5.2, 5.2, 7}}, {1}},
      {"equal heights keep the first met", 1.0, {{0.2, 0.2, 4}, {0.3, 0.1, 4}}, {2}},
      // Cell coordinates 10.5, 11.5 and 12.5 round to even: the last two share cell 12.
      {"halves round to even", 1.0, {{0, 0.2, 5}, {1, 0.2, 6}, {2, 0.2, 4}}, {2}},
      {"zero cell size places nothing", 0.0, {{0.2, 0.2, 5}, {3, 3, 4}}, {1, 2}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto m = Nuvem(k.pts);
    filtros::filtrarmalharegular(*m, k.tamanho);
    EXPECT_EQ(Marcados(*m), k.esperado);
  }
}

TEST(PointFilters, NoUsablePoint) {
  const Cena c;
  for (int filtro = 0; filtro < 5; ++filtro) {
    SCOPED_TRACE(filtro);
    auto m = Nuvem(c.pts);
    std::vector<filtros::TNormalTri> normais;
    if (filtro >= 3) normais = Triangular(*m);
    // Every slot, including those after the points, and every triangle is hidden, so no filter has
    // a usable point.
    for (Integer i = 1; i < m->Vertex.Count(); ++i) SetBit(m->Vertex[i].Diversos, kBitEscondido);
    for (Integer t = 1; t <= m->HowMany; ++t) SetBit(m->Triangle[t].Diversos, kBitEscondido);
    switch (filtro) {
      case 0: filtros::filtrardtm(*m, 1.5, 50); break;
      case 1: filtros::FiltrarPtIsolado(*m, 10, 10); break;
      case 2: filtros::filtrarmalharegular(*m, 1.0); break;
      case 3: filtros::FiltraPontosAnguloLado(*m, normais, 15, 3, 3, 1, false); break;
      case 4: filtros::FiltraPontosAnguloLado2(*m, normais, 15, 3, 3, 1); break;
    }
    // The grid ends with every vertex marked; the others mark nothing.
    EXPECT_EQ(Marcados(*m).size(), filtro == 2 ? c.pts.size() : 0u);
  }
  // A model that never held points.
  TDelaunay vazio;
  filtros::filtrardtm(vazio, 1.5, 50);
  filtros::FiltrarPtIsolado(vazio, 10, 10);
  filtros::filtrarmalharegular(vazio, 1);
  filtros::FiltraPontosAnguloLado(vazio, {}, 15, 3, 3, 1, false);
  filtros::FiltraPontosAnguloLado2(vazio, {}, 15, 3, 3, 1);
  EXPECT_EQ(filtros::contapontosselecionados(vazio), 0);
}

TEST(PointFilters, Existeamplitude) {
  struct Caso {
    std::vector<double> v;
    double x;
    bool esperado;
  };
  // Cases are a value list and the argument x, with the expected answer.
  const std::vector<Caso> casos{
      {{20, 30}, 15, true}, {{20}, 15, true}, {{30, 20}, 200, false}, {{0, 10}, 15, true}, {{0, 0}, 15, false},
  };
  for (const Caso& k : casos) EXPECT_EQ(filtros::existeamplitude(k.v, k.x), k.esperado) << k.v.size() << " " << k.x;
}

TEST(PointFilters, HighestAndLowestCornerWithTheirSides) {
  // Corners 1 (0,0,5), 2 (3,0,5) and 3 (0,4,2) give sides 1-2 = 3, 3-1 = 4 and 2-3 = 5 m.
  auto m = Nuvem({{0, 0, 5}, {3, 0, 5}, {0, 4, 2}});
  // The single triangle is set by hand, at index 1, without calling Mesh.
  m->HowMany = 1;
  m->Triangle[1] = {1, 2, 3};
  double lado = 0, desnivel = 0;
  // Ties keep the earlier corner: vertex 1, sides 1-2 (3 m) and 3-1 (4 m).
  EXPECT_EQ(filtros::PontoMaisAltoTriangulo(*m, 1, lado, desnivel), 1);
  EXPECT_EQ(lado, 4);
  // The drop from the top corner (5) to the lowest (2) is 3 m.
  EXPECT_EQ(desnivel, 3);
  EXPECT_EQ(filtros::PontoMaisBaixoTriangulo(*m, 1, lado, desnivel), 3);
  // The lowest corner 3 touches sides 3-1 (4 m) and 2-3 (5 m); the result is 5.
  EXPECT_EQ(lado, 5);
  EXPECT_EQ(desnivel, 3);
}

TEST(PointFilters, WindowFiltersMarkWhatTheWalkThroughTheBandMarks) {
  // A fixed seed keeps every random cloud the same from run to run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  const auto terreno = [&](int n, double w, double h, double x0, double y0) {
    std::vector<P> p;
    for (int i = 0; i < n; ++i) {
      // Coordinates are rounded to the centimetre, so equal values and repeated positions do
      // occur.
      const double x = x0 + std::round(u(rng) * w * 100) / 100, y = y0 + std::round(u(rng) * h * 100) / 100;
      // Ground with a few trees and spikes.
      const double z = 100 + 0.05 * x + std::sin(y / 7) + (u(rng) < 0.05 ? 1 + 4 * u(rng) : 0.1 * u(rng));
      p.push_back({x, y, std::round(z * 100) / 100});
    }
    return p;
  };
  std::vector<P> lattice;  // columns of equal x, repeated points
  for (int j = 0; j < 30; ++j)
    for (int i = 0; i < 30; ++i) lattice.push_back({0.5 * i, 0.5 * j, (i * 7 + j * 3) % 5 * 0.3});
  // Copies of points 0, 13, ..., 507 give 40 exact duplicates.
  for (int i = 0; i < 40; ++i) lattice.push_back(lattice[static_cast<size_t>(i * 13)]);
  std::vector<P> linha;  // one north-south line
  for (int i = 0; i < 400; ++i) linha.push_back({3, 0.1 * i, (i % 7) * 0.05});
  const std::vector<P> ponto(50, P{1, 1, 1});

  struct Nuvem_ {
    const char* nome;
    std::vector<P> pts;
    bool triangulada = false;
  };
  std::vector<Nuvem_> nuvens{
      {"terrain far from the origin", terreno(800, 40, 25, 512000, 7450000)},
      // The free slot after the points (0, 0, 0) lies inside the cloud, out of the sorted order.
      {"terrain around the origin", terreno(500, 25, 25, -12, -12)},
      {"lattice with repeated points", lattice},
      {"one north-south line", linha},
      {"one plan position", ponto},
  };
  // Points far from the rest stretch neither the search nor its reach.
  std::vector<P> desgarrados = terreno(600, 30, 20, 512000, 7450000);
  desgarrados.push_back({512010, 7450000 + 1e7, 101});
  desgarrados.push_back({512000 + 1e6, 7450010, 101});
  // A second stray 0.5 m north of the eastern one and 0.4 m higher, so the strays also have a
  // neighbour of their own.
  desgarrados.push_back({512000 + 1e6, 7450010.5, 101.4});
  std::vector<P> dois = terreno(300, 15, 15, 512000, 7450000);
  // The second survey lies 7 km east and 6 km north of the first, about 9.2 km away.
  for (const P& p : terreno(300, 15, 15, 519000, 7456000)) dois.push_back(p);
  std::vector<P> semCoordenadas = terreno(300, 15, 15, 512000, 7450000);
  // The NaN point goes in at position 100, in the middle of the input order, not at its end.
  semCoordenadas.insert(semCoordenadas.begin() + 100, {std::numeric_limits<double>::quiet_NaN(), 7450005, 100});
  semCoordenadas.push_back({512005, std::numeric_limits<double>::infinity(), 100});
  nuvens.push_back({"stray points far north and east", desgarrados});
  nuvens.push_back({"two surveys 9 km apart", dois});
  nuvens.push_back({"points without finite coordinates", semCoordenadas});
  // After a triangulation the slots after the points hold its enclosing vertices.
  nuvens.push_back({"triangulated terrain", terreno(400, 20, 20, 512000, 7450000), true});

  struct Filtro {
    const char* nome;
    bool cone;
    double a, b;
  };
  const std::vector<Filtro> filtros_{
      {"cone 1.5 / 50", true, 1.5, 50},   {"cone 0.5 / 20", true, 0.5, 20},    {"cone 5 / 100", true, 5, 100},
      {"cone 0 / 50", true, 0, 50},       {"cone -1 / 50", true, -1, 50},      {"cone 1e6 / 1e4", true, 1e6, 1e4},
      {"cone 1.5 / 0", true, 1.5, 0},     {"cone 1.5 / -30", true, 1.5, -30},
      {"isolated 10 / 10", false, 10, 10}, {"isolated 1 / 0.05", false, 1, 0.05}, {"isolated 0.3 / 0.2", false, 0.3, 0.2},
      {"isolated 0 / 1", false, 0, 1},
  };
  // Nine clouds times twelve filter settings, each run with and without marks set beforehand.
  for (const Nuvem_& c : nuvens)
    for (const Filtro& f : filtros_)
      for (int marcas = 0; marcas < 2; ++marcas) {
        SCOPED_TRACE(std::string(c.nome) + ", " + f.nome + (marcas ? ", some points hidden or off" : ""));
        auto a = Nuvem(c.pts), b = std::make_unique<TDelaunay>();
        if (c.triangulada) {
          a->DistMaxima = 1000;
          a->Mesh();
        }
        // b is copied from a before any mark is set, so the filter and the band-walk oracle start
        // from equal models.
        a->CopiaConteudoDelaunayPara(*b);
        if (marcas)
          for (Integer i = 1; i < a->tPoints; i += 5)
            for (TDelaunay* m : {a.get(), b.get()}) {
              if (i % 3 == 0) SetBit(m->Vertex[i].Diversos, kBitEscondido);
              if (i % 3 == 1) SetBit(m->Vertex[i].Diversos, kBitSelecionado);
              if (i % 3 == 2) m->Vertex[i].invalido = true;
            }
        if (f.cone) {
          filtros::filtrardtm(*a, f.a, f.b);
          oraculo::Cone(*b, f.a, f.b);
        } else {
          filtros::FiltrarPtIsolado(*a, f.a, f.b);
          oraculo::Isolado(*b, f.a, f.b);
        }
        // Every slot is compared, from 0 through those after the points: the point number in alt
        // checks the order, and Diversos checks the marks.
        for (Integer i = 0; i < a->Vertex.Count(); ++i) {
          ASSERT_EQ(a->Vertex[i].alt, b->Vertex[i].alt) << i;
          ASSERT_EQ(a->Vertex[i].Diversos, b->Vertex[i].Diversos) << i;
          // Bit for bit, so that points without coordinates compare too.
          ASSERT_EQ(std::bit_cast<uint64_t>(a->Vertex[i].x), std::bit_cast<uint64_t>(b->Vertex[i].x)) << i;
          ASSERT_EQ(std::bit_cast<uint64_t>(a->Vertex[i].y), std::bit_cast<uint64_t>(b->Vertex[i].y)) << i;
        }
      }
}

}  // namespace
