// Break lines: segment tests, snapping, the segment loop and the refill along a segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Progress.h"
#include "platform/Runtime.h"
#include "triangulation/Delaunay.h"
#include "triangulation/DelaunayValid.h"

namespace {

struct P {
  double x, y;
};
using Seg = std::array<double, 4>;

// Meshes the points at height zero, sized for their count plus two. Segments are added by their
// end coordinates, and CalculaObrig decides whether Mesh enforces them. Calling it twice on the
// same points, once with obrig false, gives the plain mesh the tests compare against. curvas sets
// ModeloSobreCurvasdeNivel.
std::unique_ptr<TDelaunay> Triangula(const std::vector<P>& pts, const std::vector<Seg>& segs,
                                     bool obrig, bool curvas = false) {
  auto m = std::make_unique<TDelaunay>();
  m->ModeloSobreCurvasdeNivel = curvas;
  // EXPECT rather than ASSERT, because the function returns a value; a failure is recorded and
  // meshing still goes ahead.
  EXPECT_TRUE(m->InicializaMemoriaTodos(static_cast<Integer>(pts.size()) + 2));
  m->DistMaxima = 1e9;
  for (const P& p : pts) m->AddPoint(p.x, p.y, 0);
  for (const Seg& s : segs) m->AddLine(s[0], s[1], s[2], s[3]);
  m->CalculaObrig = obrig;
  m->Mesh();
  return m;
}

// The vertex at world position x, y (the triangulation may move the local origin).
Integer Num(const TDelaunay& m, double x, double y) {
  // Vertices are stored relative to TranslacaoX and TranslacaoY, so the translation is added back
  // before the exact comparison. Callers must pass the same doubles they gave to AddPoint.
  const double tx = static_cast<double>(m.TranslacaoX), ty = static_cast<double>(m.TranslacaoY);
  // Vertices flagged invalido are skipped. The result is 0 when nothing matches, which callers
  // assert against.
  for (Integer k = 1; k < m.tPoints; ++k)
    if (m.Vertex[k].x + tx == x && m.Vertex[k].y + ty == y && !m.Vertex[k].invalido) return k;
  return 0;
}

// Triangle numbers run from 1 to HowMany, and only those with Invalido clear are kept.
std::vector<Integer> Validos(const TDelaunay& m) {
  std::vector<Integer> r;
  for (Integer k = 1; k <= m.HowMany; ++k)
    if (!m.Triangle[k].Invalido) r.push_back(k);
  return r;
}

std::array<P, 3> Cantos(const TDelaunay& m, Integer k) {
  const dTriangle& t = m.Triangle[k];
  return {P{m.Vertex[t.vv0].x, m.Vertex[t.vv0].y}, P{m.Vertex[t.vv1].x, m.Vertex[t.vv1].y},
          P{m.Vertex[t.vv2].x, m.Vertex[t.vv2].y}};
}

// Twice the signed area of o, a, b in long double, positive when b lies left of o to a; for
// example o(0,0), a(4,0), b(2,1) gives 4.
long double Cross(P o, P a, P b) {
  return (static_cast<long double>(a.x) - o.x) * (static_cast<long double>(b.y) - o.y) -
         (static_cast<long double>(a.y) - o.y) * (static_cast<long double>(b.x) - o.x);
}

// Sums half the absolute cross product over the valid triangles. After the kFlip enforcement, ABU
// and ABL each give 2, for the total of 4 checked below.
long double AreaValida(const TDelaunay& m) {
  long double s = 0;
  for (Integer k : Validos(m)) {
    const auto c = Cantos(m, k);
    s += std::fabs(Cross(c[0], c[1], c[2])) / 2;
  }
  return s;
}

// Vertices that some valid triangle uses.
std::set<Integer> Usados(const TDelaunay& m) {
  // The three corners go in together and the set drops repeats. Comparing this set between the
  // plain and the enforced mesh shows that no vertex was added or lost.
  std::set<Integer> r;
  for (Integer k : Validos(m)) r.insert({m.Triangle[k].vv0, m.Triangle[k].vv1, m.Triangle[k].vv2});
  return r;
}

// True when the straight line a-b is made of sides of valid triangles.
bool SegmentoNaMalha(const TDelaunay& m, Integer a, Integer b) {
  // Each side is stored in both directions, so the walk can leave a vertex whichever way a
  // triangle lists it.
  std::set<std::pair<Integer, Integer>> lados;
  for (Integer k : Validos(m)) {
    const dTriangle& t = m.Triangle[k];
    const Integer c[3] = {t.vv0, t.vv1, t.vv2};
    for (int e = 0; e < 3; ++e) {
      lados.insert({c[e], c[(e + 1) % 3]});
      lados.insert({c[(e + 1) % 3], c[e]});
    }
  }
  const P pa{m.Vertex[a].x, m.Vertex[a].y}, pb{m.Vertex[b].x, m.Vertex[b].y};
  // param(k) projects vertex k onto a-b, scaled so that a is 0 and b is 1.
  const double len2 = (pb.x - pa.x) * (pb.x - pa.x) + (pb.y - pa.y) * (pb.y - pa.y);
  auto param = [&](Integer k) {
    return ((m.Vertex[k].x - pa.x) * (pb.x - pa.x) + (m.Vertex[k].y - pa.y) * (pb.y - pa.y)) /
           len2;
  };
  Integer cur = a;
  // Walks from a toward b. Each step goes to a neighbour within 1e-9 of the line, strictly further
  // along and not past b; among several candidates the last in set order wins. param strictly
  // grows, so the walk cannot cycle. A step with no candidate means the segment is not a chain of
  // sides.
  while (cur != b) {
    Integer next = 0;
    for (const auto& [u, w] : lados) {
      if (u != cur) continue;
      const P pw{m.Vertex[w].x, m.Vertex[w].y};
      // Distance of w from line a-b: the cross product divided by the segment's length.
      const double off = static_cast<double>(std::fabs(Cross(pa, pb, pw))) / std::sqrt(len2);
      if (off < 1e-9 && param(w) > param(cur) + 1e-12 && param(w) <= 1 + 1e-12) next = w;
    }
    if (next == 0) return false;
    cur = next;
  }
  return true;
}

// ---- segment tests ----

TEST(BreakLineSegments, DoLinesIntersectAndTriangleSides) {
  // As the cases show, a proper crossing and a T-junction count as intersecting. Shared ends (even
  // 5e-7 apart), parallel pairs and collinear overlapping pairs do not.
  struct Case {
    const char* name;
    double s[8];
    bool expect;
  } cases[] = {
      {"proper crossing", {0, 0, 2, 2, 0, 2, 2, 0}, true},
      {"shared end", {0, 0, 2, 2, 2, 2, 3, 0}, false},
      {"shared end within 1e-6", {0, 0, 2, 2, 2 + 5e-7, 2, 3, 0}, false},
      {"T-junction counts", {0, 0, 2, 0, 1, 0, 1, 3}, true},
      {"parallel", {0, 0, 2, 0, 0, 1, 2, 1}, false},
      {"collinear overlapping", {0, 0, 2, 0, 1, 0, 3, 0}, false},
      {"apart", {0, 0, 1, 1, 2, 0, 3, -1}, false},
  };
  for (const Case& c : cases) {
    const double* s = c.s;
    EXPECT_EQ(DoLinesIntersect(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]), c.expect)
        << c.name;
  }

  // An empty model is enough here, since the triangle is passed as coordinates: (0,0), (4,0),
  // (2,3).
  TDelaunay m;
  struct Tri {
    const char* name;
    double seg[4];
    bool expect;
  } tris[] = {
      // triangle (0,0) (4,0) (2,3)
      {"crosses two sides", {-1, 1, 5, 1}, true},
      {"no y overlap", {-1, 4, 5, 5}, false},
      {"along a side", {0, 0, 4, 0}, false},
      {"from a corner through the opposite side", {0, 0, 4, 3}, true},
      {"inside, touching nothing", {1.5, 1, 2.5, 1}, false},
  };
  for (const Tri& t : tris)
    EXPECT_EQ(m.TriangleIntersectLados(t.seg[0], t.seg[1], t.seg[2], t.seg[3], 0, 0, 4, 0, 2, 3),
              t.expect)
        << t.name;
}

// ---- snapping ----

TEST(BreakLineSnapping, EndsGoToTheNearestVertexAndTiesToTheLowerNumber) {
  // Vertices 1 and 2 are both 5 from (5,0), which sets up the tie below.
  TDelaunay m;
  ASSERT_TRUE(m.InicializaMemoriaTodos(10));
  m.AddPoint(0, 0, 0);   // 1
  m.AddPoint(10, 0, 0);  // 2
  m.AddPoint(5, 8, 0);   // 3
  m.AddPoint(5, -8, 0);  // 4
  EXPECT_EQ(m.PontoMaisProximoTotal(m.Vertex, m.tPoints, 5, 0), 1);  // 1 and 2 at 5: lower wins
  // (1000,1000) is farther than any vertex, yet vertex 3 at (5,8) is still returned.
  EXPECT_EQ(m.PontoMaisProximoTotal(m.Vertex, m.tPoints, 1000, 1000), 3);  // no distance limit
  // A vertex flagged invalido is still searched.
  m.Vertex[3].invalido = true;  // switched-off vertices still count
  EXPECT_EQ(m.PontoMaisProximoTotal(m.Vertex, m.tPoints, 5, 7), 3);
  // A count of 1 leaves no vertex to search, since numbering starts at 1, so the result is 0.
  EXPECT_EQ(m.PontoMaisProximoTotal(m.Vertex, 1, 5, 7), 0);  // no vertex at all

  // (9,1) lies 1.41 from vertex 2. (0.5,-7) lies 4.61 from vertex 4 at (5,-8) and 7.02 from vertex
  // 1, so vertex 4 wins.
  m.AddLine(9, 1, 0.5, -7);  // snaps to 2 and 4
  m.ReduzLinhasAoPontoMaisProximo(m.Linha, m.tLinhas);
  // Snapping replaces both the vertex numbers and the end coordinates with the vertices' own.
  EXPECT_EQ(m.Linha[1].i1, 2);
  EXPECT_EQ(m.Linha[1].i2, 4);
  EXPECT_EQ(m.Linha[1].x1, 10);
  EXPECT_EQ(m.Linha[1].y1, 0);
  EXPECT_EQ(m.Linha[1].x2, 5);
  EXPECT_EQ(m.Linha[1].y2, -8);
}

// ---- enforcement through Mesh ----

// Points A(0,0) B(4,0) U(2,1) L(2,-1): the Delaunay mesh has U-L, which A-B crosses.
const std::vector<P> kFlip = {{0, 0}, {4, 0}, {2, 1}, {2, -1}};
// A(0,0) B(6,0) with two points above and two below: A-B crosses several edges.
const std::vector<P> kLonga = {{0, 0}, {6, 0}, {2, 1}, {4, 1.1}, {2, -1}, {4, -1.1}};
// A 4 x 4 grid slightly disturbed so that no four points share a circle.
std::vector<P> Grade() {
  // Point i*4+j sits at (10i + 0.37j², 10j + 0.23i²). So grade[0] is (0,0) and grade[15] is
  // (33.33, 32.07).
  std::vector<P> g;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) g.push_back({i * 10.0 + 0.37 * j * j, j * 10.0 + 0.23 * i * i});
  return g;
}

// Each case meshes the same points plainly and with segments, and compares the two. A value of -1
// in extra or switchedOff skips that exact count. Cases with a segment that changes nothing still
// show one extra triangle record, and the flip case adds its two new triangles to that record.
TEST(BreakLineEnforcement, EdgeCases) {
  const std::vector<P> grade = Grade();
  struct Case {
    const char* name;
    std::vector<P> pts;
    std::vector<Seg> segs;
    int extra;                           // HowMany growth over the same mesh without break lines
    std::vector<std::array<P, 2>> edges;  // must be made of valid sides afterwards
    int switchedOff;                      // valid triangles of the plain mesh now switched off
  } cases[] = {
      {"no segment", kFlip, {}, 0, {}, 0},
      {"along an existing edge", kFlip, {{0, 0, 2, 1}}, 1, {{P{0, 0}, P{2, 1}}}, 0},
      {"both ends on one vertex", kFlip, {{0.1, 0, -0.1, 0.1}}, 1, {}, 0},
      {"crossing one edge", kFlip, {{0, 0, 4, 0}}, 3, {{P{0, 0}, P{4, 0}}}, 2},
      {"crossing one edge, given reversed", kFlip, {{4, 0, 0, 0}}, 3, {{P{0, 0}, P{4, 0}}}, 2},
      {"crossing many", kLonga, {{0, 0, 6, 0}}, -1, {{P{0, 0}, P{6, 0}}}, -1},
      {"ending inside triangles", kLonga, {{0.3, 0.1, 5.8, -0.1}}, -1, {{P{0, 0}, P{6, 0}}}, -1},
      {"across a grid",
       grade,
       {{grade[0].x, grade[0].y, grade[15].x, grade[15].y}},
       -1,
       {{grade[0], grade[15]}},
       -1},
      {"through a vertex",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1},
        {0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}},
       {{0, 0, 2, 2}},
       -1,
       {{P{0, 0}, P{2, 2}}},
       -1},
      {"concave on one side",
       {{41.5101, 28.3525}, {46.894, 26.9236}, {55.7841, 36.1565}, {55.8854, 25.9252},
        {57.2794, 32.5807}, {66.8135, 33.9849}, {50, 45}, {50, 15}},
       {{41.5101, 28.3525, 66.8135, 33.9849}},
       -1,
       {{P{41.5101, 28.3525}, P{66.8135, 33.9849}}},
       -1},
      {"segments that touch",
       grade,
       {{grade[0].x, grade[0].y, grade[10].x, grade[10].y},
        {grade[10].x, grade[10].y, grade[3].x, grade[3].y},
        {grade[12].x, grade[12].y, grade[10].x, grade[10].y}},
       -1,
       {{grade[0], grade[10]}, {grade[10], grade[3]}, {grade[12], grade[10]}},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plain = Triangula(c.pts, {}, false);
    const auto m = Triangula(c.pts, c.segs, true);
    if (c.extra >= 0) {
      EXPECT_EQ(m->HowMany - plain->HowMany, c.extra);
    }
    for (const auto& e : c.edges) {
      const Integer a = Num(*m, e[0].x, e[0].y), b = Num(*m, e[1].x, e[1].y);
      ASSERT_NE(a, 0);
      ASSERT_NE(b, 0);
      EXPECT_TRUE(SegmentoNaMalha(*m, a, b)) << e[0].x << "," << e[0].y << " " << e[1].x << ","
                                             << e[1].y;
    }
    // Triangles of the plain mesh (the numbering of the points is the same) no longer valid.
    std::set<std::set<Integer>> now;
    for (Integer k : Validos(*m)) {
      const dTriangle& t = m->Triangle[k];
      now.insert({t.vv0, t.vv1, t.vv2});
    }
    // Counts the plain mesh's valid triangles whose corner set no longer appears among the valid
    // ones. Sets ignore corner order and orientation.
    int off = 0;
    for (Integer k : Validos(*plain)) {
      const dTriangle& t = plain->Triangle[k];
      if (!now.count({t.vv0, t.vv1, t.vv2})) ++off;
    }
    if (c.switchedOff >= 0) {
      EXPECT_EQ(off, c.switchedOff);
    }
    // Re-triangulating inside the crossed triangles must not change the valid area.
    EXPECT_NEAR(static_cast<double>(AreaValida(*m)), static_cast<double>(AreaValida(*plain)),
                1e-9);
    // An empty string from VerificaModelo is the passing result.
    EXPECT_EQ(VerificaModelo(*m, false), "");
    EXPECT_EQ(Usados(*m), Usados(*plain));
  }
}

// In kFlip, the only plain edge that A-B crosses is U-L. Afterwards the valid triangles are
// exactly ABU and ABL, each with base 4 and height 1.
TEST(BreakLineEnforcement, FlipAppendsTheTwoTrianglesOnTheSegment) {
  const auto m = Triangula(kFlip, {{0, 0, 4, 0}}, true);
  const Integer A = Num(*m, 0, 0), B = Num(*m, 4, 0), U = Num(*m, 2, 1), L = Num(*m, 2, -1);
  std::set<std::set<Integer>> got;
  for (Integer k : Validos(*m)) {
    const dTriangle& t = m->Triangle[k];
    got.insert({t.vv0, t.vv1, t.vv2});
  }
  EXPECT_EQ(got, (std::set<std::set<Integer>>{{A, B, U}, {A, B, L}}));
  EXPECT_DOUBLE_EQ(static_cast<double>(AreaValida(*m)), 4.0);
  // The segment keeps its snapped ends and their numbers.
  EXPECT_EQ(m->Linha[1].x1, m->Vertex[A].x);
  EXPECT_EQ(m->Linha[1].x2, m->Vertex[B].x);
  // Compared as a set, since the order of i1 and i2 is not fixed.
  EXPECT_EQ(std::set<Integer>({m->Linha[1].i1, m->Linha[1].i2}), std::set<Integer>({A, B}));
}

TEST(BreakLineRefill, ATriangleListedTwiceCountsOnce) {
  // The scan may list its last triangle twice; the refill must come out the same.
  auto refill = [](bool twice) {
    // Builds the plain kLonga mesh and adds A-B at the vertices' exact coordinates. It then lists
    // every triangle TriangleIntersectLados reports for the segment and hands the list straight to
    // CriaNovosTriangulos. The whole triangle table, including the Invalido flags, is the result
    // compared between the two runs.
    auto m = Triangula(kLonga, {}, false);
    const dVertex &A = m->Vertex[Num(*m, 0, 0)], &B = m->Vertex[Num(*m, 6, 0)];
    m->AddLine(A.x, A.y, B.x, B.y);
    m->ReduzLinhasAoPontoMaisProximo(m->Linha, m->tLinhas);
    TDComplete c2;
    // A work table sized to the triangle array's capacity.
    EXPECT_TRUE(c2.Allocate(m->Triangle.Count(), " Complete - "));
    std::vector<Integer> lista;
    const dLinha& s = m->Linha[1];
    for (Integer j = 1; j <= m->HowMany; ++j) {
      const dTriangle& t = m->Triangle[j];
      const dVertex &a = m->Vertex[t.vv0], &b = m->Vertex[t.vv1], &c = m->Vertex[t.vv2];
      if (m->TriangleIntersectLados(s.x1, s.y1, s.x2, s.y2, a.x, a.y, b.x, b.y, c.x, c.y))
        lista.push_back(j);
    }
    // A-B crosses several edges in kLonga, so the list is long enough for a repeated last entry to
    // matter.
    EXPECT_GE(lista.size(), 3u);
    if (twice) lista.push_back(lista.back());
    const Integer n = m->CriaNovosTriangulos(c2, m->Triangle, m->Vertex, 1, lista, 0);
    // The returned count of new triangles is added to HowMany here, by the caller.
    m->HowMany += n;
    std::vector<std::array<Integer, 4>> r;
    for (Integer k = 1; k <= m->HowMany; ++k) {
      const dTriangle& t = m->Triangle[k];
      r.push_back({t.vv0, t.vv1, t.vv2, t.Invalido ? 1 : 0});
    }
    return r;
  };
  EXPECT_EQ(refill(true), refill(false));
}

TEST(BreakLineEnforcement, CavityWithOneCornerBesidesTheEndsIsLeftAsItWas) {
  // A2 lies within 1e-4 of A, so the crossed triangles bring one corner (L) besides the ends:
  // nothing can replace them, and they must stay.
  const std::vector<P> pts = {{0, 0}, {5e-5, 3e-5}, {10, 0}, {5, 5}, {5, -5}};
  const auto plain = Triangula(pts, {}, false);
  const auto m = Triangula(pts, {{0, 0, 10, 0}}, true);
  // One more record but the same number of valid triangles: the crossed triangles were kept, not
  // replaced.
  EXPECT_EQ(m->HowMany, plain->HowMany + 1);
  EXPECT_EQ(Validos(*m).size(), Validos(*plain).size());
  EXPECT_NEAR(static_cast<double>(AreaValida(*m)), static_cast<double>(AreaValida(*plain)),
              1e-12);
}

TEST(BreakLineEnforcement, AppendsGrowTheTriangleArrays) {
  // A model sized for its points alone: the replacement triangles run past the triangle
  // array, the flag array and the neighbour table, which must grow.
  const std::vector<P> grade = Grade();
  std::vector<Seg> segs;
  // Each point a is joined to b = a+5, a+9 and a+13 while b is in range. This gives many
  // overlapping segments, enough to push the appended triangles past the initial capacity.
  for (size_t a = 0; a < grade.size(); ++a)
    for (size_t b = a + 5; b < grade.size(); b += 4)
      segs.push_back({grade[a].x, grade[a].y, grade[b].x, grade[b].y});
  TDelaunay m;
  ASSERT_TRUE(m.InicializaMemoriaTodos(static_cast<Integer>(grade.size()) + 2));
  // The capacity before meshing, which the appended triangles must pass.
  const Integer slots = m.Triangle.Count();
  m.DistMaxima = 1e9;
  m.EliminarBordas = true;  // the neighbour table is rebuilt over every appended triangle
  for (const P& p : grade) m.AddPoint(p.x, p.y, 0);
  for (const Seg& s : segs) m.AddLine(s[0], s[1], s[2], s[3]);
  m.CalculaObrig = true;
  m.Mesh();
  EXPECT_GT(m.HowMany, slots);
  // HowMany stays below the capacity, so the arrays grew ahead of each append.
  EXPECT_LT(m.HowMany, m.Triangle.Count());
  EXPECT_GE(m.Vizinhos.Count(), m.Triangle.Count());
  const auto plain = Triangula(grade, {}, false);
  EXPECT_NEAR(static_cast<double>(AreaValida(m)), static_cast<double>(AreaValida(*plain)), 1e-9);
  EXPECT_EQ(VerificaModelo(m, false), "");
}

TEST(BreakLineEnforcement, ProgressAndStop) {
  const std::vector<P> grade = Grade();
  auto modelo = [&](const std::vector<Seg>& segs, TDelaunay& m) {
    ASSERT_TRUE(m.InicializaMemoriaTodos(static_cast<Integer>(grade.size()) + 2));
    m.DistMaxima = 1e9;
    for (const P& p : grade) m.AddPoint(p.x, p.y, 0);
    for (const Seg& s : segs) m.AddLine(s[0], s[1], s[2], s[3]);
    m.CalculaObrig = true;
  };
  // Pumps are counted only while the status bar shows the break-line stage.
  struct Watch : platform::MemoryStatusBar {
    // Set on every status text change, and true only while the break-line stage text is shown.
    bool inLoop = false;
    void SetSimpleText(const std::string& t) override {
      inLoop = t == "Processando Linhas Obrigatórias. . .";
      MemoryStatusBar::SetSimpleText(t);
    }
  };

  // 150 records (tLinhas 151): one tick per segment, and the position runs past the maximum.
  {
    // All 150 segments snap both ends to vertex (0,0). Each one changes nothing but still ticks.
    std::vector<Seg> segs(150, Seg{0.1, 0.1, -0.1, 0.2});  // both ends on one vertex
    TDelaunay m;
    modelo(segs, m);
    Watch watch;
    struct Bar : platform::MemoryProgressBar {
      const Watch* w = nullptr;
      std::vector<int> loop;  // positions shown during the segment loop
      void SetPosition(int v) override {
        MemoryProgressBar::SetPosition(v);
        // Position() is recorded rather than v, so the clamping done by SetPosition is what gets
        // checked.
        if (w->inLoop) loop.push_back(Position());
      }
    } bar;
    bar.w = &watch;
    m.PBar = &bar;
    m.SBar = &watch;
    int pumps = 0;
    platform::SetProcessMessagesHook([&] { pumps += watch.inLoop ? 1 : 0; });
    m.Mesh();
    // Exactly one message pump per segment during the loop.
    EXPECT_EQ(pumps, 150);
    ASSERT_EQ(bar.loop.size(), 150u);
    // The 99th segment shows 99, so the position follows the segment count until it reaches the
    // maximum.
    EXPECT_EQ(bar.loop[98], 99);
    EXPECT_EQ(bar.loop.back(), 100);  // 150 clamped to the maximum
    platform::SetProcessMessagesHook(nullptr);
  }

  // Parar set by a handler at the k-th tick: that segment and the rest are left as they were;
  // the extra record stays.
  const std::vector<std::pair<int, int>> pares = {{0, 5}, {5, 10}, {10, 15}, {3, 6},
                                                  {6, 9}, {9, 12}, {1, 7}, {8, 14}};
  std::vector<Seg> segs;
  for (const auto& [a, b] : pares)
    segs.push_back({grade[static_cast<size_t>(a)].x, grade[static_cast<size_t>(a)].y,
                    grade[static_cast<size_t>(b)].x, grade[static_cast<size_t>(b)].y});
  const auto plain = Triangula(grade, {}, false);
  // Meshes with the eight segments and sets Parar on the stopAt-th loop pump. It returns how many
  // more triangle records the mesh has than the plain one.
  auto appended = [&](int stopAt, int& pumps) {
    TDelaunay m;
    modelo(segs, m);
    Watch watch;
    m.SBar = &watch;
    pumps = 0;
    platform::SetProcessMessagesHook([&] {
      // Only pumps during the break-line stage are counted toward the stop.
      if (watch.inLoop && ++pumps == stopAt) m.Parar = true;
    });
    m.Mesh();
    platform::SetProcessMessagesHook(nullptr);
    // Parar ends up set only when the stop tick is reached; 1000 is never reached with eight
    // segments.
    EXPECT_EQ(m.Parar, stopAt <= static_cast<int>(segs.size()));
    EXPECT_NEAR(static_cast<double>(AreaValida(m)), static_cast<double>(AreaValida(*plain)),
                1e-9);
    return m.HowMany - plain->HowMany;
  };
  int pumps = 0;
  const int all = appended(1000, pumps);
  EXPECT_EQ(pumps, static_cast<int>(segs.size()));  // fewer than 100 records: every one ticks
  // Stopping at the first tick leaves just the one extra record.
  EXPECT_EQ(appended(1, pumps), 1);
  const int some = appended(4, pumps);
  // Stopping at the fourth tick enforces some segments but not all of them.
  EXPECT_GT(some, 1);
  EXPECT_LT(some, all);
}

// ---- property: random clouds and non-crossing random segments ----

bool Cruzam(P a, P b, P c, P d) {
  // Strict sign tests, so touching ends, T-junctions and collinear pairs do not count as crossing.
  // Chosen segments may therefore share endpoints.
  const long double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a),
                    d4 = Cross(c, d, b);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

TEST(BreakLineEnforcement, RandomCloudsKeepTheirAreaAndFollowEverySegment) {
  // Fixed seeds make a failing cloud reproducible from the trace.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(0, 100);
    // Between 8 and 67 points.
    const int n = 8 + static_cast<int>(rng() % 60);
    // Every third cloud is a few centimetres wide, far from the local origin.
    const double escala = seed % 3 == 0 ? 1e-3 : 1, base = seed % 3 == 0 ? 7000 : 0;
    std::vector<P> pts;
    for (int i = 0; i < n; ++i)
      pts.push_back({base + escala * coord(rng), base + escala * coord(rng)});

    // Segments between points, none crossing another or passing near a third point.
    std::vector<std::pair<int, int>> chosen;
    // Up to 8 segments are wanted, drawn from at most 400 tries.
    const int want = 1 + static_cast<int>(rng() % 8);
    for (int tries = 0; tries < 400 && static_cast<int>(chosen.size()) < want; ++tries) {
      const int a = static_cast<int>(rng() % static_cast<unsigned>(n));
      const int b = static_cast<int>(rng() % static_cast<unsigned>(n));
      if (a == b) continue;
      const P pa = pts[static_cast<size_t>(a)], pb = pts[static_cast<size_t>(b)];
      const double len = std::hypot(pb.x - pa.x, pb.y - pa.y);
      // Segments must be shorter than 60 times escala.
      bool ok = len < 60 * escala;
      for (const auto& [c, d] : chosen)
        ok = ok && !Cruzam(pa, pb, pts[static_cast<size_t>(c)], pts[static_cast<size_t>(d)]);
      for (int k = 0; k < n && ok; ++k) {
        if (k == a || k == b) continue;
        const P pk = pts[static_cast<size_t>(k)];
        // t is pk's position along a-b as a fraction of its length. A point with t between -0.01
        // and 1.01 that lies closer than 0.05 times escala to the line rejects the segment.
        const double t = ((pk.x - pa.x) * (pb.x - pa.x) + (pk.y - pa.y) * (pb.y - pa.y)) /
                         (len * len);
        if (t > -0.01 && t < 1.01 &&
            static_cast<double>(std::fabs(Cross(pa, pb, pk))) / len < 0.05 * escala)
          ok = false;
      }
      if (ok) chosen.push_back({a, b});
    }
    std::vector<Seg> segs;
    for (const auto& [a, b] : chosen) {
      const P pa = pts[static_cast<size_t>(a)], pb = pts[static_cast<size_t>(b)];
      segs.push_back({pa.x, pa.y, pb.x, pb.y});
    }

    const auto plain = Triangula(pts, {}, false);
    // Half the runs widen the scan by each triangle's own extent.
    const auto m = Triangula(pts, segs, true, seed % 2 == 0);
    for (const Seg& s : segs) {
      // Num needs exact world coordinates, and the segment ends are copied straight from points.
      const Integer a = Num(*m, s[0], s[1]), b = Num(*m, s[2], s[3]);
      ASSERT_NE(a, 0);
      ASSERT_NE(b, 0);
      EXPECT_TRUE(SegmentoNaMalha(*m, a, b))
          << s[0] << "," << s[1] << " - " << s[2] << "," << s[3];
    }
    const double area = static_cast<double>(AreaValida(*plain));
    EXPECT_EQ(VerificaModelo(*m, false), "");
    EXPECT_EQ(Usados(*m), Usados(*plain));
    // The tolerance is relative, because the small clouds have areas near 1e-2.
    EXPECT_NEAR(static_cast<double>(AreaValida(*m)), area, 1e-9 * area);
  }
}

}  // namespace

