// The structural check of a model: corners, overlap and the neighbour table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MeshTestUtil.h"
#include "triangulation/DelaunayValid.h"

namespace {

// Unit square 1 2 3 4 split by the diagonal 1-3, a fifth point right of it making triangle 3
// with the side 2-3; the neighbour table filled as the sort fills it.
void Quadrado(TDelaunay& m) {
  ASSERT_TRUE(m.InicializaMemoriaTodos(6));
  m.AddPoint(0, 0, 0);
  m.AddPoint(1, 0, 0);
  m.AddPoint(1, 1, 0);
  m.AddPoint(0, 1, 0);
  m.AddPoint(2, 0.5, 0);
  m.Triangle[1] = {1, 3, 2, 0, false, 0};
  m.Triangle[2] = {1, 4, 3, 0, false, 0};
  m.Triangle[3] = {2, 3, 5, 0, false, 0};
  m.HowMany = 3;
  // Entry k of a row is the triangle across the side from corner k to corner k+1, -1 on the
  // border: triangle 1 (1,3,2) meets 2 across 1-3 and 3 across 3-2, and its side 2-1 is border.
  m.Vizinhos[1] = {2, 3, -1, true};
  m.Vizinhos[2] = {-1, -1, 1, true};
  m.Vizinhos[3] = {1, -1, -1, true};
}

TEST(VerificaModelo, FindsTheFirstFaultOfHandMadeModels) {
  struct Caso {
    const char* nome;
    std::function<void(TDelaunay&)> muda;
    bool vizinhos;
    std::string contem;  // empty: valid
  };
  const std::vector<Caso> casos = {
      {"valid", [](TDelaunay&) {}, true, ""},
      {"switched-off triangle with any corners",
       [](TDelaunay& m) {
         // Corners 0, 99 and -7 pass only because the triangle is switched off, so corners are
         // checked on valid triangles alone.
         m.Triangle[4] = {0, 99, -7, 0, true, 0};
         // HowMany is raised so that the check reaches triangle 4 at all.
         m.HowMany = 4;
       },
       true, ""},
      {"corner zero", [](TDelaunay& m) { m.Triangle[2].vv1 = 0; }, false, "corner 0"},
      {"corner past the points", [](TDelaunay& m) { m.Triangle[3].vv2 = 6; }, false, "corner 6"},
      {"repeated corner", [](TDelaunay& m) { m.Triangle[3].vv2 = 2; }, false, "repeats"},
      {"overlapping triangles", [](TDelaunay& m) { m.Triangle[3].vv2 = 4; }, false, "overlap"},
      {"the same triangle twice", [](TDelaunay& m) { m.Triangle[3] = {3, 2, 1, 0, false, 0}; },
       false, "overlap"},
      {"flat triangle on a side", [](TDelaunay& m) {
         // Point 5 moved to (1,0.5) lies on side 2-3, so triangle 3 has no area; the expected
         // empty result shows a flat triangle is not taken as overlap.
         m.Vertex[5].x = 1;
         m.Vertex[5].y = 0.5;
       },
       false, ""},
      {"neighbour table not looked at", [](TDelaunay& m) { m.Vizinhos[1].Vizinho_0_1 = 3; }, false,
       ""},
      {"neighbour without that side", [](TDelaunay& m) { m.Vizinhos[1].Vizinho_0_1 = 3; }, true,
       "does not have that side"},
      {"neighbour not listing back", [](TDelaunay& m) { m.Vizinhos[3].Vizinho_0_1 = -1; }, true,
       "does not list it back"},
      {"neighbour switched off",
       [](TDelaunay& m) {
         // Triangle 1 still lists triangle 3 across side 3-2, so the table now points at a
         // switched-off triangle.
         m.Triangle[3].Invalido = true;
       },
       true, "not another valid"},
      {"missing neighbour", [](TDelaunay& m) { m.Vizinhos[1].Vizinho_0_1 = -1; }, true,
       "lists no neighbour"},
      {"neighbour out of range", [](TDelaunay& m) { m.Vizinhos[1].Vizinho_0_1 = 9; }, true,
       "not another valid"},
      {"itself as neighbour", [](TDelaunay& m) { m.Vizinhos[1].Vizinho_0_1 = 1; }, true,
       "not another valid"},
  };
  // Each case starts from a fresh Quadrado model, so no change carries into the next case.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TDelaunay m;
    Quadrado(m);
    c.muda(m);
    // The second argument decides whether the neighbour table is checked; with false, the bad
    // entry of "neighbour table not looked at" goes unreported.
    const std::string falha = VerificaModelo(m, c.vizinhos);
    // An empty contem means no fault at all; otherwise only the text's presence in the message is
    // checked, not the whole message.
    if (c.contem.empty())
      EXPECT_EQ(falha, "");
    else
      EXPECT_NE(falha.find(c.contem), std::string::npos) << falha;
  }
}

TEST(VerificaModelo, AcceptsLargeTriangulationsAndTheirNeighbourTables) {
  struct Caso {
    const char* nome;
    std::vector<meshtest::Pt> pts;
  };
  const std::vector<Caso> casos = {
      {"random", meshtest::Aleatorios(30000, 7)},
      {"turned grid", meshtest::Grade(150, 150, 1, 0.3)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto m = meshtest::Modelo(c.pts);
    m->EliminarBordas = true;  // the tail builds the table
    m->Mesh();
    EXPECT_EQ(VerificaModelo(*m, true), "");
    // A corner mirrored through the middle of the opposite side folds its triangle over.
    const dTriangle& t = m->Triangle[m->HowMany / 2];
    // Only a valid triangle is looked at by the overlap check, so mirroring a corner of a
    // switched-off one would prove nothing.
    ASSERT_FALSE(t.Invalido);
    dVertex& v = m->Vertex[t.vv0];
    const dVertex &b = m->Vertex[t.vv1], &d = m->Vertex[t.vv2];
    // The corner becomes b + d - v, its mirror through the middle of side b-d: with b (0,0), d
    // (2,0) and v (1,1) it moves to (1,-1), crossing to the neighbour's side of b-d.
    v.x = b.x + d.x - v.x;
    v.y = b.y + d.y - v.y;
    EXPECT_NE(VerificaModelo(*m, false).find("overlap"), std::string::npos);
  }
}

}  // namespace
