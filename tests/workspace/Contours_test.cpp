// Contour lines of the 3D view: the segments of single triangles and of small models.
#include <gtest/gtest.h>

#include <QVector4D>
#include <algorithm>
#include <map>
#include <vector>

#include "ViewFixture.h"
#include "triangulation/Flags.h"
#include "workspace/view/Camera.h"
#include "workspace/view/Cena.h"
#include "workspace/view/Contornos.h"

namespace {

using view::TLinhaCurva;
using view::TLinhasCurva;

struct Linha {
  float largura;
  uint8_t r, g, b;
  float x0, y0, z0, x1, y1, z1;
};

// Records each line with the width and colour current when it was drawn.
class Linhas : public view::TDrawSink {
 public:
  std::vector<Linha> linhas;
  float largura = 1;

  void ApplyMaterial(const std::string&) override {}
  void UnApplyMaterial() override {}
  void Enable(view::TEstadoGL) override {}
  void Disable(view::TEstadoGL) override {}
  void PointSize(float) override {}
  void LineWidth(float w) override { largura = w; }
  void Begin(view::TPrimitiva p) override {
    EXPECT_EQ(p, view::TPrimitiva::Lines);
    n_ = 0;
  }
  void End() override { EXPECT_EQ(n_, 2); }
  void Vertex(float x, float y, float z) override {
    if (n_++ == 0) {
      linhas.push_back({largura, r_, g_, b_, x, y, z, 0, 0, 0});
    } else {
      Linha& l = linhas.back();
      l.x1 = x, l.y1 = y, l.z1 = z;
    }
  }
  void Normal(float, float, float) override {}
  void Color3ub(uint8_t r, uint8_t g, uint8_t b) override { r_ = r, g_ = g, b_ = b; }
  void Color3f(float, float, float) override {}
  void TexCoord(float, float) override {}
  void BindTexture(uint32_t) override {}
  void LoadName(uint32_t) override {}

 private:
  uint8_t r_ = 0, g_ = 0, b_ = 0;
  int n_ = 0;
};

view::TFrustum Tudo() {
  view::TFrustum f;
  for (auto& p : f.planos) p = QVector4D(0, 0, 0, 1e9f);
  return f;
}

TLinhasCurva Segmentos(float z0, float z1, float z2) {
  TLinhasCurva l{{1, 2, 3, 4, 5, 6}};  // replaced, not appended to
  view::interpolacurvas(l, 0, 0, z0, 10, 0, z1, 0, 10, z2, 1.0f);
  return l;
}

std::vector<float> Niveis(const TLinhasCurva& l) {
  std::vector<float> z;
  for (const TLinhaCurva& s : l) {
    EXPECT_EQ(s.z0, s.z1);
    z.push_back(s.z0);
  }
  return z;
}

TEST(Contornos, LevelsOfOneTriangle) {
  struct Caso {
    float z0, z1, z2;
    std::vector<float> niveis;
  } casos[] = {
      {3.2f, 4.7f, 6.1f, {4, 5, 6}},
      {5.0f, 6.0f, 7.5f, {6, 7}},         // lowest vertex on a level: nothing at 5
      {-2.3f, 0.5f, 1.5f, {-2, -1, 0, 1}},
      {4.5f, 4.5f, 4.5f, {}},             // flat between levels
      {5.0f, 5.0f, 5.0f, {}},             // flat on a level: no division by zero
      {3.0f, 4.0f, 5.0f, {4}},            // highest vertex on a level only touches it
      {0.5f, 1500.0f, 1500.0f, {}},       // checked below: only the first 1001 levels
  };
  for (const Caso& c : casos) {
    const TLinhasCurva l = Segmentos(c.z0, c.z1, c.z2);
    if (c.z1 == 1500.0f) {
      ASSERT_EQ(l.size(), 1001u);
      EXPECT_EQ(l.front().z0, 1.0f);
      EXPECT_EQ(l.back().z0, 1001.0f);
      continue;
    }
    EXPECT_EQ(Niveis(l), c.niveis) << c.z0 << " " << c.z1 << " " << c.z2;
    for (const TLinhaCurva& s : l) {
      EXPECT_NE(s.x0, view::kSemPonta);
      EXPECT_NE(s.x1, view::kSemPonta);
    }
  }
}

// A level through a vertex whose neighbours lie on either side runs from that vertex to the
// opposite edge instead of collapsing onto the vertex.
TEST(Contornos, LevelThroughAVertexCrossesTheTriangle) {
  const TLinhasCurva l = Segmentos(5, 3, 7);
  ASSERT_EQ(Niveis(l), (std::vector<float>{4, 5, 6}));
  const std::map<float, float> pontos{{l[1].x0, l[1].y0}, {l[1].x1, l[1].y1}};
  EXPECT_EQ(pontos, (std::map<float, float>{{0.0f, 0.0f}, {5.0f, 5.0f}}));
}

TEST(Contornos, MasterLevels) {
  for (float z : {-5.0f, 0.0f, 5.0f, 10.0f, 1000.0f}) EXPECT_TRUE(view::ehcurvamestra(z)) << z;
  for (float z : {4.0f, 6.0f, 10.5f, 2.5f, -1.0f}) EXPECT_FALSE(view::ehcurvamestra(z)) << z;
}

// Two triangles sharing an edge give the same crossing point on it, whichever way each walks
// the edge.
TEST(Contornos, NeighboursMeetOnTheSharedEdge) {
  TLinhasCurva a, b;
  view::interpolacurvas(a, 0, 0, 0.3f, 10, 0, 2.7f, 0, 10, 1.9f, 1.0f);
  view::interpolacurvas(b, 0, 10, 1.9f, 10, 0, 2.7f, 10, 10, 0.4f, 1.0f);
  ASSERT_EQ(Niveis(a), (std::vector<float>{1, 2}));
  ASSERT_EQ(Niveis(b), (std::vector<float>{1, 2}));
  // Level 2 crosses the shared edge from (10, 0, 2.7) to (0, 10, 1.9).
  const std::pair<float, float> pa[2] = {{a[1].x0, a[1].y0}, {a[1].x1, a[1].y1}};
  const std::pair<float, float> pb[2] = {{b[1].x0, b[1].y0}, {b[1].x1, b[1].y1}};
  int comuns = 0;
  for (const auto& p : pa)
    for (const auto& q : pb)
      if (p == q) {
        ++comuns;
        EXPECT_NEAR(p.first, 1.25, 1e-5);
        EXPECT_NEAR(p.second, 8.75, 1e-5);
      }
  EXPECT_EQ(comuns, 1);
}

// The plane z = 0.1 x over 0 .. 50 on a 10 m grid: every vertex lies on a level. Levels 1 to 4
// run along x = 10 .. 40 from y = 0 to 50, each drawn once; the bottom edge is the level-0 line
// (drawn by the triangles resting on it) and the top edge at 5 belongs to no triangle above it.
TEST(Contornos, PlaneOnAGridOfWholeLevels) {
  std::vector<std::tuple<double, double, double>> pts;
  for (int j = 0; j <= 5; ++j)
    for (int i = 0; i <= 5; ++i) pts.emplace_back(10.0 * i, 10.0 * j, i);
  auto m = std::make_unique<TDelaunay>();
  m->Vertex.Allocate(50, " Vertex - ");
  m->Triangle.Allocate(60, " Triangle - ");
  int n = 1;
  for (const auto& [x, y, z] : pts) {
    m->Vertex[n].x = x, m->Vertex[n].y = y, m->Vertex[n].z = z;
    ++n;
  }
  m->tPoints = n - 1;
  int t = 0;
  auto vert = [](int i, int j) { return 1 + j * 6 + i; };
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      dTriangle& a = m->Triangle[++t];
      a.vv0 = vert(i, j), a.vv1 = vert(i + 1, j), a.vv2 = vert(i + 1, j + 1);
      dTriangle& b = m->Triangle[++t];
      b.vv0 = vert(i, j), b.vv1 = vert(i + 1, j + 1), b.vv2 = vert(i, j + 1);
    }
  m->HowMany = t;

  Linhas s;
  view::desenhacurvasdenivel(s, Tudo(), m.get(), nullptr, false);
  std::map<float, float> comprimento;  // by level
  for (const Linha& l : s.linhas) {
    EXPECT_EQ(l.z0, l.z1);
    EXPECT_EQ(l.x0, 10 * l.z0);
    EXPECT_EQ(l.x1, 10 * l.z0);
    EXPECT_NE(l.y0, l.y1);
    comprimento[l.z0] += std::abs(l.y1 - l.y0);
    const bool mestra = l.z0 == 0;
    EXPECT_EQ(l.largura, mestra ? 4 : 2);
    EXPECT_EQ(l.r, mestra ? 128 : 209);
    EXPECT_EQ(l.g, 105);
    EXPECT_EQ(l.b, 0);
  }
  EXPECT_EQ(comprimento, (std::map<float, float>{{0, 50}, {1, 50}, {2, 50}, {3, 50}, {4, 50}}));
  EXPECT_EQ(s.largura, 1);
}

// Master lines thicker and darker; hidden and invalid triangles and the reference model
// (unless combined) give no lines.
TEST(Contornos, DrawingFollowsTheShownTriangles) {
  auto mat = viewtest::Modelo({{0, 0, 3.2}, {10, 0, 4.7}, {0, 10, 6.1}, {20, 0, 3.2}, {20, 10, 4.7}},
                              {{1, 2, 3}, {2, 4, 5}, {2, 5, 3}});
  mat->Triangle[2].Invalido = true;
  mat->Triangle[3].Diversos = kDiversosEscondido;
  auto ref = viewtest::Modelo({{0, 0, 11.5}, {10, 0, 12.5}, {0, 10, 12.5}}, {{1, 2, 3}});

  struct Caso {
    bool combinado;
    std::vector<float> niveis;
  } casos[] = {{false, {4, 5, 6}}, {true, {4, 5, 6, 12}}};
  for (const Caso& c : casos) {
    Linhas s;
    view::desenhacurvasdenivel(s, Tudo(), mat.get(), ref.get(), c.combinado);
    std::vector<float> niveis;
    for (const Linha& l : s.linhas) {
      niveis.push_back(l.z0);
      EXPECT_EQ(l.largura, l.z0 == 5 ? 4 : 2);
      EXPECT_EQ(l.r, l.z0 == 5 ? 128 : 209);
    }
    EXPECT_EQ(niveis, c.niveis);
  }
}

}  // namespace
