// Point-list helpers of the volume unit.
#include <gtest/gtest.h>

#include <vector>

#include "tests/volume/VolumeModels.h"
#include "volume/UVolume.h"

using namespace UVolume;
using volumetest::P;

namespace {

// Builds a list from (x, y) pairs in the given order, each made by P(x, y), so a test can write a
// point list inline.
Tpontos Lista(std::initializer_list<std::pair<double, double>> xy) {
  Tpontos r;
  for (auto [x, y] : xy) r.Append(P(x, y));
  return r;
}

// Flattens a list to double pairs so EXPECT_EQ can compare whole lists and print both sides when
// they differ.
std::vector<std::pair<double, double>> XY(const Tpontos& l) {
  std::vector<std::pair<double, double>> r;
  for (const TPonto& p : l) r.emplace_back(static_cast<double>(p.x), static_cast<double>(p.y));
  return r;
}

using V = std::vector<std::pair<double, double>>;

}  // namespace

TEST(PointLists, ReorderReverseAppend) {
  const Tpontos p = Lista({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  // A rotation by 0 keeps the order, but the result must not share storage with p, so changing it
  // leaves the caller's list alone.
  const Tpontos r0 = ReOrdenaPontos(p, 0);
  EXPECT_EQ(XY(r0), XY(p));
  EXPECT_FALSE(r0.Shares(p));
  // The list starts at the given index and wraps round: index 3 gives 3, 0, 1, 2.
  EXPECT_EQ(XY(ReOrdenaPontos(p, 3)), (V{{3, 0}, {0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(XY(ReOrdenaPontos(p, 1)), (V{{1, 0}, {2, 0}, {3, 0}, {0, 0}}));
  EXPECT_EQ(XY(InverterSentido(p)), (V{{3, 0}, {2, 0}, {1, 0}, {0, 0}}));

  // A point with every field set, to show which fields each append keeps.
  TPonto full = P(5, 6, 7);
  full.fora = true;
  full.tri = 9;
  full.desc = "x";
  // AdicionaPonto keeps x, y and fora but not z, tri or desc. It returns a new list, so p stays at
  // four points.
  const Tpontos a = AdicionaPonto(p, full);
  EXPECT_EQ(p.Length(), 4);  // the caller's list keeps its length
  ASSERT_EQ(a.Length(), 5);
  EXPECT_EQ(a[4].x, 5);
  EXPECT_TRUE(a[4].fora);
  EXPECT_EQ(a[4].z, 0);
  EXPECT_EQ(a[4].tri, 0);
  EXPECT_EQ(a[4].desc, "");
  // The 3D form keeps z but not fora.
  const Tpontos b = AdicionaPonto3D(p, full);
  EXPECT_EQ(b[4].z, 7);
  EXPECT_FALSE(b[4].fora);
  const Tpontos c = AdicionaPontos(p, Lista({{8, 8}, {9, 9}}));
  EXPECT_EQ(XY(c), (V{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {8, 8}, {9, 9}}));
  EXPECT_EQ(p.Length(), 4);
}

TEST(PointLists, DropFiltersTable) {
  // Each case pairs a filter with its input and expected output. retirapontosduplicados treats
  // points 1e-8 apart as repeats but keeps points 0.0005 apart, which retirapontosduplicados2
  // drops. retirabolhas keeps the closing point of a square and cuts the excursion 1,0 → 2,0 → 1,0
  // down to a single 1,0.
  struct Case {
    const char* name;
    Tpontos (*f)(const Tpontos&);
    Tpontos in;
    V out;
  } cases[] = {
      {"duplicates: closed square loses its repetition", retirapontosduplicados,
       Lista({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), V{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"duplicates: 1e-8 apart is a repeat", retirapontosduplicados, Lista({{0, 0}, {1e-8, 0}, {1, 0}}),
       V{{0, 0}, {1, 0}}},
      {"duplicates: 0.0005 apart is kept", retirapontosduplicados, Lista({{0, 0}, {0.0005, 0}}),
       V{{0, 0}, {0.0005, 0}}},
      {"duplicates2: 0.0005 apart is a repeat", retirapontosduplicados2, Lista({{0, 0}, {0.0005, 0}, {1, 0}}),
       V{{0, 0}, {1, 0}}},
      {"loops: closed square unchanged", retirabolhas, Lista({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}),
       V{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
      {"loops: excursion and back is cut out", retirabolhas,
       Lista({{0, 0}, {1, 0}, {2, 0}, {1, 0}, {1, 1}, {0, 0}}), V{{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
      {"empty list", retirabolhas, Tpontos(), V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(XY(c.f(c.in)), c.out) << c.name;
}

// Tpontos shared = sq gives a list whose points the test reads back through sq. The repeated
// closing point is only marked fora, and the list keeps all five entries.
TEST(PointLists, DropMarksAreLeftOnTheCallersPoints) {
  const Tpontos sq = Lista({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  Tpontos shared = sq;
  retirapontosduplicados(shared);
  EXPECT_TRUE(sq[4].fora);
  EXPECT_FALSE(sq[0].fora);
  EXPECT_EQ(sq.Length(), 5);
}

TEST(PointLists, NorthernmostAndOrientation) {
  // An empty list gives -1. Two points tie at y = 3, and the first of them, index 1, is returned.
  EXPECT_EQ(pontoaonorte(Tpontos()), -1);
  EXPECT_EQ(pontoaonorte(Lista({{0, 1}, {5, 3}, {7, 3}, {2, 0}})), 1);  // the first of equal ones
  const Tpontos cw = Lista({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  EXPECT_TRUE(sentidohorario(cw));
  EXPECT_FALSE(sentidohorario(InverterSentido(cw)));
  // The list starts at its northernmost point, as sentidohorario is tested here.
  const Tpontos ccwFromNorth = Lista({{5, 10}, {0, 0}, {10, 0}});
  EXPECT_FALSE(sentidohorario(ccwFromNorth));
  EXPECT_TRUE(sentidohorario(Lista({{5, 10}, {10, 0}, {0, 0}})));
}

TEST(PointLists, IndicePontosSkipsWithdrawnCopies) {
  // Index 0 is left unset; the entries in use are 1 to 4.
  UVolume::tptLinhas p(5);
  auto set = [&](int i, double e, double n, double c, int est) {
    p[i].e = e;
    p[i].n = n;
    p[i].c = c;
    p[i].est = est;
  };
  set(1, 1, 1, 1, -1);  // an earlier copy that was withdrawn
  set(2, 1, 1, 1, 0);
  set(3, 1, 1, 1.5, 0);
  set(4, 1, 1 + 1e-7, 1, 0);
  // Point 4 differs from point 2 by 1e-7 in n and still matches it. Point 1 matches too, but it
  // has est = -1 and is passed over.
  EXPECT_EQ(IndicePontos(p, 4), 2);
  EXPECT_EQ(IndicePontos(p, 3), 3);  // differs in elevation: itself
  EXPECT_EQ(IndicePontos(p, 1), 1);  // withdrawn and alone: its own number
}

// A text with an E is first cut to as many significant digits as decimals, then written in fixed
// form. For example, 1.2345E2 with 2 becomes 120 and then "120.00".
TEST(PointLists, VolumeArrumaRewritesExponentsFirst) {
  struct Case {
    const char* in;
    int decimals;
    const char* out;
  } cases[] = {
      {"27.0833333333333", 3, "27.083"},
      {"1.2345E2", 3, "123.000"},  // 3 significant digits before the fixed format
      {"1.2345E2", 2, "120.00"},
      {"-4.56789E-1", 3, "-0.457"},
      {"ERRO", 3, "0.000"},  // a text with a capital E that is not a number
      {"1234.5678", 1, "1234.6"},
  };
  for (const Case& c : cases) EXPECT_EQ(UVolume::arruma(c.in, 15, 0, c.decimals), c.out) << c.in;
}

TEST(PointLists, TriangleHelpersAndFeedingAModel) {
  // Triangle 1 is the right triangle (0,0), (4,0), (0,4). Triangle 2 has two corners 1e-10 apart.
  auto m = volumetest::Modelo({{0, 0, 1}, {4, 0, 2}, {0, 4, 3}, {5, 5, 0}, {5, 5 + 1e-10, 0}, {6, 6, 0}},
                              {{1, 2, 3}, {4, 5, 6}}, false);
  // Crossings of a segment with the sides, in side order: y = 2x - 3 crosses 1-2 and 2-3.
  const Tpontos c = IntersLinha(*m, 1, P(1, -1), P(3, 3));
  // The segment lies on y = 2x - 3. It meets side 1-2 (y = 0) at x = 1.5 and side 2-3 (x + y = 4)
  // at x = 7/3, y = 5/3. The crossings come back marked fora with z = 0.
  ASSERT_EQ(c.Length(), 2);
  EXPECT_NEAR(c[0].x, 1.5, 1e-12);
  EXPECT_NEAR(c[0].y, 0, 1e-12);
  EXPECT_NEAR(c[1].x, 7.0L / 3, 1e-12);
  EXPECT_NEAR(c[1].y, 5.0L / 3, 1e-12);
  EXPECT_TRUE(c[0].fora && c[1].fora);
  EXPECT_EQ(c[0].z, 0);
  // A segment crossing a side at the same fraction of both is not lost.
  EXPECT_EQ(IntersLinha(*m, 1, P(0, 2), P(4, 2)).Length(), 2);

  // The corners and a point 1e-8 beyond the corner (4,0) are dropped. Only the inside point (1,1)
  // stays.
  EXPECT_EQ(XY(retirapontostriangulo(Lista({{0, 0}, {1, 1}, {4, 1e-8}, {0, 4}}), *m, 1)), (V{{1, 1}}));

  // ValidaTriangulo sets Invalido only on the triangle whose corners nearly coincide.
  ValidaTriangulo(*m, 1);
  EXPECT_FALSE(m->Triangle[1].Invalido);
  ValidaTriangulo(*m, 2);  // two corners 1e-10 apart
  EXPECT_TRUE(m->Triangle[2].Invalido);

  // A triangle marked Invalido gives no crossings.
  m->Triangle[1].Invalido = true;
  EXPECT_EQ(IntersLinha(*m, 1, P(1, -1), P(3, 3)).Length(), 0);
}

TEST(PointLists, AdicionarMaterialAddsPointsLinesAndEmptiesOnlyItsOwnName) {
  TDelaunay m;
  // The test reads Correlacao afterwards, so this flag is set before the memory is set up.
  m.CriarMemoriaCorrelacao = true;
  ASSERT_TRUE(m.InicializaMemoriaTodos(20));
  Tpontos l;
  auto add = [&](double x, double y, double z, bool fora, int tri) {
    TPonto p = P(x, y, z);
    p.fora = fora;
    p.tri = tri;
    l.Append(p);
  };
  add(0, 0, 1, true, 11);         // line to the next point
  add(1, 0, 2, true, 12);         // next point within 1e-6: no line
  add(1 + 1e-7, 0, 2, false, 13);
  add(2, 0, 3, true, 14);         // last point: never a line
  Tpontos outro = l;
  // Only l is emptied, while the copy outro keeps its four points. tPoints = 5 for four points,
  // and Correlacao[i] holds the tri of point i.
  AdicionarMaterial(m, l);
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(outro.Length(), 4);
  ASSERT_EQ(m.tPoints, 5);
  EXPECT_EQ(m.Vertex[4].x, 2);
  EXPECT_EQ(m.Vertex[4].z, 3);
  EXPECT_EQ(m.Correlacao[1], 11);
  EXPECT_EQ(m.Correlacao[4], 14);
  // tLinhas = 2 means one line. It runs from the first fora point to the second; the second
  // point's neighbour is within 1e-6, so no line starts there.
  ASSERT_EQ(m.tLinhas, 2);
  EXPECT_EQ(m.Linha[1].x1, 0);
  EXPECT_EQ(m.Linha[1].x2, 1);

  // Points without fora add vertices (tPoints goes from 5 to 7) but no lines.
  Tpontos semMarcas;
  semMarcas.Append(P(5, 5));
  semMarcas.Append(P(6, 6));
  AdicionarMaterial(m, semMarcas);
  EXPECT_EQ(m.tLinhas, 2);
  EXPECT_EQ(m.tPoints, 7);
}
