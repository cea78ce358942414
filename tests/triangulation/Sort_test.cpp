/*
 * Unit tests of the model's sorts on small hand-built models whose outcome is fixed in advance.
 * Vertices get one-letter names or codes so the order after a sort reads as a string or a list,
 * and the companion arrays (correlation, flags, neighbours) are checked against the records they
 * belong to. Neighbour tables are checked through VerificaVizinhos after meshing, switching
 * triangles off or sorting. The last tests check that renumbering points keeps each triangle on
 * the same places and that the Dwyer order does not change with its seed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "tests/triangulation/MeshTestUtil.h"

using namespace meshtest;

namespace {

std::string Nomes(const TDelaunay& m) {
  std::string s;
  // Names in slot order from 1 to tPoints-1, so the string shows the order the sort left.
  for (Integer i = 1; i < m.tPoints; ++i) s += m.Vertex[i].nome;
  return s;
}

void ComNomes(TDelaunay& m, const std::vector<double>& xs) {
  ASSERT_TRUE(m.InicializaMemoriaTodos(static_cast<Integer>(xs.size())));
  for (size_t i = 0; i < xs.size(); ++i) {
    // The sort key x is the given value; y is the input position and the name its letter, 'a' for
    // the first.
    m.AddPoint(xs[i], double(i), 0);
    m.Vertex[m.tPoints - 1].nome = std::string(1, char('a' + i));
  }
}

}  // namespace

TEST(Sort, QuickSortOrderOfEqualKeys) {
  // The partition decides where equal keys end: not a stable order, and not std::sort's.
  struct Caso {
    std::vector<double> xs;
    const char* ordem;
  };
  const std::vector<Caso> casos = {
      {{2, 1, 2, 1, 2}, "dbeac"},
      {{3, 1, 2}, "bca"},
      {{1, 1, 1, 1}, "cdab"},
      {{5}, "a"},
  };
  for (const auto& c : casos) {
    TDelaunay m;
    ComNomes(m, c.xs);
    m.QuickSortPontos(m.Vertex, 1, m.tPoints - 1);
    EXPECT_EQ(Nomes(m), c.ordem);
  }
}

TEST(Sort, EqualKeysTerminateAndKeepEveryRecord) {
  TDelaunay m;
  ASSERT_TRUE(m.InicializaMemoriaTodos(10000));
  for (int i = 0; i < 10000; ++i) {
    // Every x is 7, so each comparison of keys is a tie.
    m.AddPoint(7, i, 0);
    m.Vertex[m.tPoints - 1].cod = i;
  }
  ASSERT_TRUE(m.Correlacao.Allocate(m.iMaxVertex, " Correlacao - "));
  // Each correlation is tied to its vertex's code, so any swap that moves one without the other
  // breaks the check below.
  for (Integer i = 1; i < m.tPoints; ++i) m.Correlacao[i] = m.Vertex[i].cod + 5;
  m.QuickSortPontoseCorrelacao(m.Vertex, m.Correlacao, 1, m.tPoints - 1);
  std::vector<int> cods;
  for (Integer i = 1; i < m.tPoints; ++i) {
    cods.push_back(m.Vertex[i].cod);
    EXPECT_EQ(m.Correlacao[i], m.Vertex[i].cod + 5);
  }
  // Sorted codes must be exactly 0..9999: no vertex lost or repeated.
  std::sort(cods.begin(), cods.end());
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(cods[size_t(i)], i);
}

TEST(Sort, TriangleAndSegmentOrders) {
  TDelaunay m;
  ASSERT_TRUE(m.InicializaMemoriaTodos(6));
  m.AddPoint(0, 0, 0);    // 1
  m.AddPoint(0.5, 1, 0);  // 2
  m.AddPoint(1, 0, 0);    // 3
  m.AddPoint(3, 3, 0);    // 4
  m.AddPoint(0, 1, 0);    // 5
  {
    SCOPED_TRACE("(0,0) (0,1) (1,0) turns counter-clockwise");
    // Corners (0,0), (0,1), (1,0): in x order 1, 5, 3 (the tie stays), then d = 0*0 - 1*1 = -1 and
    // L = 1, so dist = 1 > 0 and the last two swap to 1, 3, 5.
    m.Triangle[1] = {1, 5, 3, 0, false, 0};
    m.QuickSortTrianguloNormal(m.Triangle, m.Vertex, 1, 1);
    EXPECT_EQ(m.Triangle[1].vv0, 1);
    EXPECT_EQ(m.Triangle[1].vv1, 3);
    EXPECT_EQ(m.Triangle[1].vv2, 5);
  }
  for (Integer n : {1, 2}) {
    SCOPED_TRACE("fewer than three triangles stay as they are");
    m.Triangle[1] = {4, 3, 1, 11, false, 0};
    m.Triangle[2] = {3, 2, 1, 12, false, 0};
    // Neither the triangles' order nor their corners' order changes, for one triangle or two.
    m.QuickSortTriangulo(m.Triangle, m.Vizinhos, m.Vertex, 1, n);
    EXPECT_EQ(m.Triangle[1].vv0, 4);
    EXPECT_EQ(m.Triangle[1].vv1, 3);
    EXPECT_EQ(m.Triangle[2].vv0, 3);
  }
  {
    SCOPED_TRACE("three triangles: corners in x order, sorted by the leftmost, records whole");
    m.Triangle[1] = {4, 3, 2, 11, true, 1};   // keys 0.5, 0, 0: the partition puts
    m.Triangle[2] = {3, 4, 1, 12, false, 2};  // the third first
    m.Triangle[3] = {4, 3, 1, 13, false, 3};
    // Slots keep whole records: id, Invalido and Diversos move with the corners.
    m.QuickSortTriangulo(m.Triangle, m.Vizinhos, m.Vertex, 1, 3);
    EXPECT_EQ(m.Triangle[1].id, 13);
    EXPECT_EQ(m.Triangle[2].id, 12);
    EXPECT_EQ(m.Triangle[3].id, 11);
    EXPECT_TRUE(m.Triangle[3].Invalido);
    EXPECT_EQ(m.Triangle[3].Diversos, 1);
    EXPECT_EQ(m.Triangle[1].vv0, 1);
    EXPECT_EQ(m.Triangle[1].vv1, 3);
    EXPECT_EQ(m.Triangle[1].vv2, 4);
    // Triangle 11's corners 4, 3, 2 have x 3, 1, 0.5, so x order puts 2 first and 3 second.
    EXPECT_EQ(m.Triangle[3].vv0, 2);
    EXPECT_EQ(m.Triangle[3].vv1, 3);
  }
  {
    SCOPED_TRACE("the break-line flags travel with their triangles");
    m.Triangle[1] = {4, 3, 2, 11, false, 0};
    m.Triangle[2] = {3, 4, 1, 12, false, 0};
    m.Triangle[3] = {4, 3, 1, 13, false, 0};
    TDComplete flags;
    ASSERT_TRUE(flags.Allocate(4, " Complete - "));
    flags[1] = 11;
    flags[2] = 12;
    flags[3] = 13;
    m.QuickSortTrianguloeComplete2(m.Triangle, m.Vertex, 1, 3, flags);
    // Each flag started equal to its triangle's id, so it must still equal the id in its new slot.
    for (Integer t = 1; t <= 3; ++t) EXPECT_EQ(flags[t], m.Triangle[t].id);
  }
  {
    SCOPED_TRACE("segments: ends oriented by x, vertex numbers stay");
    // The first segment runs from x 5 to x 1; the sort must swap its ends while keeping i1 and i2.
    m.AddLine(5, 0, 1, 0);
    m.Linha[1].i1 = 8;
    m.Linha[1].i2 = 9;
    m.AddLine(0, 2, 0.5, 2);
    m.QuickSortLinhas(m.Linha, 1, m.tLinhas - 1);
    EXPECT_EQ(m.Linha[1].x1, 0);
    EXPECT_EQ(m.Linha[2].x1, 1);
    EXPECT_EQ(m.Linha[2].x2, 5);
    EXPECT_EQ(m.Linha[2].i1, 8);
    EXPECT_EQ(m.Linha[2].i2, 9);
  }
}

TEST(Sort, NeighboursOfHandMadeMeshes) {
  // Unit square split by the diagonal 1-3; triangle 2 switched off in the second case.
  for (bool desligado : {false, true}) {
    SCOPED_TRACE(desligado ? "one switched off" : "both valid");
    TDelaunay m;
    ASSERT_TRUE(m.InicializaMemoriaTodos(4));
    m.AddPoint(0, 0, 0);
    m.AddPoint(1, 0, 0);
    m.AddPoint(1, 1, 0);
    m.AddPoint(0, 1, 0);
    // The diagonal 1-3 is triangle 1's edge vv2-vv0 and triangle 2's vv0-vv1.
    m.Triangle[1] = {1, 2, 3, 0, false, 0};
    m.Triangle[2] = {1, 3, 4, 0, desligado, 0};
    m.HowMany = 2;
    m.QuickSortVizinhos(m.Triangle, m.Vizinhos, m.Vertex, 1, 2);
    VerificaVizinhos(m);
    // A switched-off triangle takes no neighbours, so the edge stays at -1.
    EXPECT_EQ(m.Vizinhos[1].Vizinho_2_0, desligado ? -1 : 2);
  }
}

TEST(Sort, NeighboursOfTrianglesNotInXOrder) {
  // Two triangles are too few to be put in x order; the second one's first corner lies
  // right of every corner of the first, and they still share the edge 2-4.
  TDelaunay m;
  ASSERT_TRUE(m.InicializaMemoriaTodos(4));
  m.AddPoint(0, 0, 0);
  m.AddPoint(1, 0, 0);
  m.AddPoint(2, 1, 0);
  m.AddPoint(0, 1, 0);
  m.Triangle[1] = {1, 2, 4, 0, false, 0};
  m.Triangle[2] = {3, 4, 2, 0, false, 0};
  m.HowMany = 2;
  m.OrdenarTrianguloseVizinhos(m, 1, 2);
  VerificaVizinhos(m);
  // The shared edge 2-4 is triangle 1's edge vv1-vv2.
  EXPECT_EQ(m.Vizinhos[1].Vizinho_1_2, 2);
}

TEST(Sort, NeighbourTableSizedOnDemand) {
  // A model re-sized after its neighbour table was made, and one without any table.
  for (bool semTabela : {false, true}) {
    auto m = Modelo(Aleatorios(60, 21));
    if (semTabela) {
      // One model has no table at all, the other one of 3 slots, far fewer than the triangles Mesh
      // makes.
      m->Vizinhos.Free();
    } else {
      ASSERT_TRUE(m->Vizinhos.Allocate(3, " Vizinhos - "));
    }
    m->Mesh();
    m->OrdenarTrianguloseVizinhos(*m, 1, m->HowMany);
    ASSERT_GT(m->Vizinhos.Count(), m->HowMany);
    VerificaVizinhos(*m);
  }
}

TEST(Sort, NeighbourTableMatchesBruteForce) {
  struct Caso {
    const char* nome;
    std::vector<Pt> pts;
  };
  const std::vector<Caso> casos = {
      {"random", Aleatorios(1500, 31)},
      {"grid", Grade(25, 25)},
      {"tall random", Aleatorios(500, 32, 20, 1000)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto m = Modelo(c.pts);
    m->EliminarBordas = true;  // the tail builds the table
    m->Mesh();
    VerificaVizinhos(*m);
    // Switch random triangles off and rebuild.
    std::mt19937 rng(5);
    // About one triangle in seven is switched off before the table is built again.
    for (Integer t = 1; t <= m->HowMany; ++t)
      if (rng() % 7 == 0) m->Triangle[t].Invalido = true;
    m->OrdenarTrianguloseVizinhos(*m, 1, m->HowMany);
    VerificaVizinhos(*m);
  }
}

TEST(Sort, PointsAndTrianglesKeepTheirWorldPoints) {
  // Renumbering applies to every model with triangles, the smallest ones included; each
  // point keeps its own code.
  for (int n : {3, 4, 5, 40}) {
    SCOPED_TRACE(n);
    auto m = Modelo(Aleatorios(n, 40 + n));
    m->Mesh();
    for (Integer i = 1; i < m->tPoints; ++i) m->Vertex[i].cod = 700 + i;
    // Shuffle the points (and triangles with them) so that the sort has work to do.
    std::vector<Integer> perm(size_t(m->tPoints - 1));
    for (size_t i = 0; i < perm.size(); ++i) perm[i] = Integer(i) + 1;
    std::shuffle(perm.begin(), perm.end(), std::mt19937(n));
    TDVertex copia;
    ASSERT_TRUE(copia.Allocate(m->Vertex.Count(), " Vertex - "));
    for (Integer i = 0; i < m->Vertex.Count(); ++i) copia[i] = m->Vertex[i];
    std::vector<Integer> novo(size_t(m->Vertex.Count()));
    for (Integer i = 0; i < m->Vertex.Count(); ++i) novo[size_t(i)] = i;
    for (size_t i = 0; i < perm.size(); ++i) {
      m->Vertex[perm[i]] = copia[Integer(i) + 1];
      novo[i + 1] = perm[i];
    }
    // Corners follow their vertices, so each triangle's geometry is unchanged before the sort.
    for (Integer t = 1; t <= m->HowMany; ++t) {
      dTriangle& tr = m->Triangle[t];
      tr.vv0 = novo[size_t(tr.vv0)];
      tr.vv1 = novo[size_t(tr.vv1)];
      tr.vv2 = novo[size_t(tr.vv2)];
    }
    const auto canto = [&m](Integer v) {
      return std::array<double, 3>{m->Vertex[v].x, m->Vertex[v].y, double(m->Vertex[v].cod)};
    };
    // Each triangle's corners are recorded by coordinates and code, not slot, so a renumbering
    // that keeps geometry compares equal.
    std::vector<std::array<std::array<double, 3>, 3>> antes;
    for (Integer t = 1; t <= m->HowMany; ++t) {
      const dTriangle& tr = m->Triangle[t];
      antes.push_back({canto(tr.vv0), canto(tr.vv1), canto(tr.vv2)});
    }
    m->QuickSortPontoseTriangulos();
    for (Integer i = 2; i < m->tPoints; ++i) EXPECT_LE(m->Vertex[i - 1].x, m->Vertex[i].x);
    for (Integer t = 1; t <= m->HowMany; ++t) {
      const dTriangle& tr = m->Triangle[t];
      const std::array<std::array<double, 3>, 3> agora = {canto(tr.vv0), canto(tr.vv1), canto(tr.vv2)};
      // The triangle in each slot must keep the same corners in the same order.
      EXPECT_EQ(agora, antes[size_t(t - 1)]) << "triangle " << t;
    }
  }
}

TEST(Sort, DwyerOrderDoesNotDependOnThePivots) {
  const std::vector<Pt> pts = Aleatorios(777, 50);
  std::vector<std::string> ordens;
  for (uint64_t seed : {1u, 2u, 99u}) {
    auto m = Modelo(pts);
    // Names are the slots before the sort, so the orders of the three seeds can be compared.
    for (Integer i = 1; i < m->tPoints; ++i) m->Vertex[i].nome = std::to_string(i);
    m->SemearDwyer(seed);
    m->QuickSortPontosDwyer(m->Vertex, 1, m->tPoints - 1);
    std::string o;
    std::vector<double> xs;
    for (Integer i = 1; i < m->tPoints; ++i) {
      o += m->Vertex[i].nome + ",";
      xs.push_back(m->Vertex[i].x);
    }
    ordens.push_back(o);
    // The first half holds the leftmost points, and within it the first quarter the lowest.
    const size_t D = xs.size() / 2;
    EXPECT_LE(*std::max_element(xs.begin(), xs.begin() + long(D)),
              *std::min_element(xs.begin() + long(D), xs.end()));
    double ymaxQ = -1, yminR = 1e99;
    for (Integer i = 1; i <= Integer(D / 2); ++i) ymaxQ = std::max(ymaxQ, m->Vertex[i].y);
    for (Integer i = Integer(D / 2) + 1; i <= Integer(D); ++i) yminR = std::min(yminR, m->Vertex[i].y);
    EXPECT_LE(ymaxQ, yminR);
  }
  // The final order must be the same for every seed.
  EXPECT_EQ(ordens[0], ordens[1]);
  EXPECT_EQ(ordens[0], ordens[2]);
}
