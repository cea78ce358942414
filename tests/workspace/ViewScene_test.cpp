// What one frame of the 3D view draws, recorded without OpenGL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "triangulation/Flags.h"
#include "volume/UVolume.h"
#include "workspace/ViewFixture.h"
#include "workspace/view/Cena.h"

using view::TCor;
using view::TPrimitiva;
using viewtest::Modelo;
using viewtest::Quadrado;

namespace {

// One recorded vertex, carrying the colour that was current when the draw code emitted it.
struct Vtx {
  float x, y, z;
  TCor cor;
};
// One recorded primitive; the name, point size and material are copied at Begin, so later calls do
// not change a primitive already recorded.
struct Prim {
  TPrimitiva p;
  std::vector<Vtx> v;
  uint32_t nome;
  float tamanho;
  std::string material;
};

// Keeps the current colour, size and name as OpenGL would, and records each primitive.
class Gravador : public view::TDrawSink {
 public:
  std::vector<Prim> prims;
  std::vector<std::string> materiais;

  void ApplyMaterial(const std::string& n) override {
    material_ = n;
    materiais.push_back(n);
  }
  void UnApplyMaterial() override {}
  void Enable(view::TEstadoGL) override {}
  void Disable(view::TEstadoGL) override {}
  void PointSize(float s) override { tamanho_ = s; }
  void LineWidth(float) override {}
  // Begin takes a snapshot of the name, size and material, so the draw code must set them before
  // Begin for a test to see them on that primitive.
  void Begin(TPrimitiva p) override { prims.push_back({p, {}, nome_, tamanho_, material_}); }
  void End() override {}
  // The colour is read per vertex, so a colour call between two vertices gives them different
  // colours.
  void Vertex(float x, float y, float z) override { prims.back().v.push_back({x, y, z, cor_}); }
  void Normal(float, float, float) override {}
  void Color3ub(uint8_t r, uint8_t g, uint8_t b) override { cor_ = {r, g, b}; }
  void Color3f(float r, float g, float b) override {
    // The value is scaled to 0 .. 255 and truncated, so 0.5 becomes 127.
    cor_ = {uint8_t(r * 255), uint8_t(g * 255), uint8_t(b * 255)};
  }
  void TexCoord(float, float) override {}
  void BindTexture(uint32_t) override {}
  void LoadName(uint32_t n) override { nome_ = n; }

  // Each comparison adds 0 or 1, so this counts the primitives of kind p that were drawn under
  // material.
  int Conta(TPrimitiva p, const std::string& material) const {
    int n = 0;
    for (const Prim& q : prims) n += q.p == p && q.material == material;
    return n;
  }
  // Takes the truncated x of the first vertex of each point primitive, in draw order, so the tests
  // can tell which slots were drawn.
  std::vector<int> XsDosPontos(const std::string& material) const {
    std::vector<int> xs;
    for (const Prim& q : prims)
      if (q.p == TPrimitiva::Points && q.material == material) xs.push_back(int(q.v[0].x));
    return xs;
  }

 private:
  TCor cor_{};
  float tamanho_ = 1;
  uint32_t nome_ = 0;
  std::string material_;
};

// Nothing is outside.
view::TFrustum Tudo() {
  view::TFrustum f;
  // Each plane has a zero normal and a large constant, so its value is the same for every point.
  for (auto& p : f.planos) p = QVector4D(0, 0, 0, 1e9f);
  return f;
}

// Two squares at z 10 and 20, eight upward normals shared by both models, a three-corner area and
// an open frustum.
struct Cena {
  std::unique_ptr<TDelaunay> mat = Quadrado(10);
  std::unique_ptr<TDelaunay> ref = Quadrado(20);
  std::vector<view::TNormal> normal = std::vector<view::TNormal>(8, view::TNormal{0, 0, 1});
  UVolume::Tpontos area{{0, 0, 0}, {5, 0, 0}, {5, 5, 0}};
  view::TCenaEntrada e;
  Cena() {
    e.material = mat.get();
    e.planoRef = ref.get();
    e.normal = &normal;
    e.rnormal = &normal;
    e.area = &area;
    e.frustum = Tudo();
    e.arquivoaberto = true;
    // Slots 1 .. 5 include the free middle slot, so a point coloured (1, 2, 3) comes from the
    // measured model and one coloured (4, 5, 6) from the reference.
    for (int i = 1; i <= 5; ++i) {
      mat->CorExtra[i] = {1, 2, 3};
      ref->CorExtra[i] = {4, 5, 6};
    }
  }
};

TEST(ViewScene, WhatAFrameDrawsUnderTheFlags) {
  const struct {
    const char* caso;
    void (*prepara)(Cena&);
    int triMat, triRef, pontosRef, laco;
  } casos[] = {
      {"both models and the area", [](Cena&) {}, 2, 2, 0, 1},
      {"calculating a volume", [](Cena& c) { c.e.calculandoVolume = true; }, 0, 0, 0, 0},
      {"levelling", [](Cena& c) { c.e.elevando = true; }, 0, 0, 0, 0},
      {"no file open: the area alone", [](Cena& c) { c.e.arquivoaberto = false; }, 0, 0, 0, 1},
      {"both models hidden", [](Cena& c) { c.e.pilhaOculta = c.e.refOculta = true; }, 0, 0, 0, 1},
      {"one triangle draws none", [](Cena& c) { c.mat->HowMany = 1; }, 0, 2, 0, 1},
      {"hidden and switched-off triangles",
       [](Cena& c) {
         c.mat->Triangle[1].Diversos = kDiversosEscondido;
         c.ref->Triangle[2].Invalido = true;
       },
       1, 1, 0, 1},
      {"reference points on the tool tabs", [](Cena& c) { c.e.pontosRef = true; }, 2, 2, 4, 1},
      {"empty area", [](Cena& c) { c.area = UVolume::Tpontos(); }, 2, 2, 0, 0},
  };
  // A fresh scene for each case, so flags set by one case do not carry into the next.
  for (const auto& k : casos) {
    Cena c;
    k.prepara(c);
    Gravador g;
    const view::TCenaContagem n = view::PilhasRender(g, c.e);
    EXPECT_EQ(g.Conta(TPrimitiva::Triangles, "MatPilha"), k.triMat) << k.caso;
    EXPECT_EQ(n.triangulosMaterial, k.triMat) << k.caso;
    EXPECT_EQ(g.Conta(TPrimitiva::Triangles, "MatRef"), k.triRef) << k.caso;
    EXPECT_EQ(n.pontosRef, k.pontosRef) << k.caso;
    EXPECT_EQ(g.Conta(TPrimitiva::LineLoop, "Linhas"), k.laco) << k.caso;
    // When no triangles and no loop are expected, no primitive of any kind may be recorded.
    if (k.triMat + k.triRef + k.laco == 0) EXPECT_TRUE(g.prims.empty()) << k.caso;
  }
}

TEST(ViewScene, CountLineWhileCalculating) {
  Cena c;
  c.e.calculandoVolume = true;
  Gravador g;
  // The counts from this frame feed the count line, so the render has to run first.
  const auto n = view::PilhasRender(g, c.e);
  // Tot counts the point slots: the free one after them is none.
  EXPECT_EQ(view::LinhaContagem(*c.mat, *c.ref, n), "MatPt: Tot=4 Vis=0 MatTri: Tot=2 Vis=0 RefPt: Tot=4 Vis=0");
  TDelaunay vazio;  // a reference never loaded
  EXPECT_EQ(view::LinhaContagem(*c.mat, vazio, n), "MatPt: Tot=4 Vis=0 MatTri: Tot=2 Vis=0 RefPt: Tot=0 Vis=0");
}

TEST(ViewScene, PointViewSizesAndColours) {
  Cena c;
  c.e.pointView = true;
  c.e.pointSize = 2;
  // Vertex 2 is drawn blue at size 10, vertex 3 is invalid and vertex 4 is hidden, so only slots 1
  // and 2 come out, at x 0 and 2.
  c.mat->Vertex[2].Diversos = kDiversosSemReferencia;
  c.mat->Vertex[3].invalido = true;
  c.mat->Vertex[4].Diversos = kDiversosEscondido;
  Gravador g;
  const auto n = view::PilhasRender(g, c.e);
  // 1 and 2; not the free slot at the middle.
  EXPECT_EQ(n.pontosMaterial, 2);
  EXPECT_EQ(g.Conta(TPrimitiva::Triangles, "MatPilha"), 0);
  EXPECT_EQ(g.XsDosPontos("MatPilha"), (std::vector<int>{0, 2}));
  // The first primitive is vertex 1, so the second primitive is vertex 2.
  const Prim& azul = g.prims[1];
  EXPECT_EQ(azul.tamanho, 10);
  EXPECT_EQ(azul.v[0].cor, (TCor{0, 0, 255}));
  EXPECT_EQ(g.prims[0].tamanho, 2);
  EXPECT_EQ(g.prims[0].v[0].cor, (TCor{1, 2, 3}));

  // A model with 3 slots or fewer draws no points.
  c.mat->tPoints = 3;
  Gravador g3;
  EXPECT_EQ(view::PilhasRender(g3, c.e).pontosMaterial, 0);
}

TEST(ViewScene, ThinnedDrawingWhileMoving) {
  Cena c;
  // Nine points on the x axis. The triangles use only slots 1 .. 6, so slot 9 (tPoints) counts as
  // the free slot.
  c.mat = Modelo({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}, {9, 0, 0}},
                 {{1, 2, 3}, {4, 5, 6}});
  c.ref = Modelo({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}, {9, 0, 0}});
  c.e.material = c.mat.get();
  c.e.planoRef = c.ref.get();
  c.mat->Vertex[3].Diversos = kDiversosSemReferencia;  // no special size or colour while thinned
  // With stepview 3 only every third slot is drawn: 3 and 6, while 9 is the free slot.
  c.e.stepview = 3;
  c.e.pointSize = 2;
  Gravador g;
  view::PilhasRender(g, c.e);
  EXPECT_EQ(g.Conta(TPrimitiva::Triangles, "MatPilha"), 0);
  // Both stop before the free slot.
  EXPECT_EQ(g.XsDosPontos("MatPilha"), (std::vector<int>{3, 6}));
  EXPECT_EQ(g.XsDosPontos("MatRef"), (std::vector<int>{3, 6}));
  for (const Prim& p : g.prims)
    if (p.p == TPrimitiva::Points && p.material == "MatPilha") {
      // With pointSize 2, thinned points of the measured model come out at size 4, and none of
      // them is blue.
      EXPECT_EQ(p.tamanho, 4);
      EXPECT_NE(p.v[0].cor, (TCor{0, 0, 255}));
    }
  // A triangle on slot tPoints makes it a point, as a compaction leaves the last vertex there.
  c.mat->Triangle[2] = dTriangle{7, 8, 9};
  Gravador g2;
  view::PilhasRender(g2, c.e);
  EXPECT_EQ(g2.XsDosPontos("MatPilha"), (std::vector<int>{3, 6, 9}));

  // While thinned the reference draws as soon as it has 2 slots.
  c.ref->tPoints = 2;
  // The reference has slots 1 and 2, and slot 2 is its free slot, so only slot 1 is drawn.
  // Triangle {7, 8, 9} still makes slot 9 a point, so the model draws all nine.
  c.e.stepview = 0;  // before the first set-up: every vertex
  Gravador g0;
  view::PilhasRender(g0, c.e);
  EXPECT_EQ(g0.XsDosPontos("MatRef"), (std::vector<int>{1}));
  EXPECT_EQ(g0.XsDosPontos("MatPilha").size(), 9u);
}

TEST(ViewScene, SelectedAndSlopeColouredTriangles) {
  Cena c;
  // Only the first triangle of each model is selected. Red is expected on the measured model
  // alone.
  c.e.corPelaNormal = true;
  c.mat->Triangle[1].Diversos = kDiversosSelecionado;
  c.ref->Triangle[1].Diversos = kDiversosSelecionado;
  Gravador g;
  view::PilhasRender(g, c.e);
  // Draw order is triangle 1 then 2 of the measured model, then the reference triangles.
  ASSERT_GE(g.prims.size(), 4u);
  for (const Vtx& v : g.prims[0].v) EXPECT_EQ(v.cor, (TCor{255, 0, 0}));
  // A horizontal triangle after a red one takes the flat end of the ramp.
  for (const Vtx& v : g.prims[1].v) EXPECT_EQ(v.cor, (TCor{97, 0, 97}));
  for (const Vtx& v : g.prims[2].v) EXPECT_EQ(v.cor, (TCor{4, 5, 6}));  // reference: never red
}

TEST(ViewScene, SelectionPassNamesMeasuredItemsOnly) {
  Cena c;
  c.e.selecionando = true;
  Gravador g;
  view::PilhasRender(g, c.e);
  std::vector<uint32_t> nomes;
  for (const Prim& p : g.prims) {
    EXPECT_EQ(p.material, "MatPilha");
    nomes.push_back(p.nome);
  }
  // With tPoints 5 the triangles are named 5 + 1 and 5 + 2, and the points carry their slot
  // numbers 1 .. 4. The free slot 5 is not named.
  EXPECT_EQ(nomes, (std::vector<uint32_t>{6, 7, 1, 2, 3, 4}));
}

TEST(ViewScene, CrossesAndHeightLines) {
  const struct {
    float distancia, braco;
  } bracos[] = {{350, 35}, {3500, 350}, {10000, 350}};
  for (const auto& b : bracos) EXPECT_FLOAT_EQ(view::MeioBracoCruz(b.distancia), b.braco);

  Cena c;
  c.e.pointView = true;
  c.e.cruzCod = true;
  c.e.alturas = true;
  c.e.codCruz = "200";
  c.e.distanciaAlvo = 350;
  // Vertex 1 carries the code typed in codCruz, so it gets a cross of two lines. Vertex 2 has a
  // height, so it gets one line.
  c.mat->Vertex[1].cod = 200;
  c.mat->Vertex[2].alt = 3;
  Gravador g;
  view::PilhasRender(g, c.e);
  EXPECT_EQ(g.Conta(TPrimitiva::Lines, "MatPilha"), 3);  // two cross arms, one height line
  // The code is not a number, so only the height line remains.
  c.e.codCruz = "abc";  // not a number: no crosses
  Gravador g2;
  view::PilhasRender(g2, c.e);
  EXPECT_EQ(g2.Conta(TPrimitiva::Lines, "MatPilha"), 1);
}

TEST(ViewScene, SlimTriangleAcrossTheEdgeOfTheViewIsDrawn) {
  // The view sees x in -1 .. 1; the triangle's centroid lies 2.1 to the left of it.
  QMatrix4x4 p;
  p.ortho(-1, 1, -1, 1, -10, 10);
  Cena c;
  // Triangle 1 spans x -5 to 0.5, so its centroid is at (-5 - 4.9 + 0.5) / 3 ≈ -3.13. Its third
  // corner still lies inside the view, so the triangle must be kept.
  c.mat = Modelo({{-5, 0, 0}, {-4.9, 0.01, 0}, {0.5, 0, 0}, {9, 9, 0}}, {{1, 2, 3}, {1, 3, 4}});
  c.e.material = c.mat.get();
  c.e.frustum = view::TFrustum::DeMatriz(p);
  EXPECT_FALSE(view::TrianguloInvisivel(*c.mat, 1, c.e.frustum));
  Gravador g;
  EXPECT_EQ(view::PilhasRender(g, c.e).triangulosMaterial, 2);
  // Wholly outside is culled.
  c.mat = Modelo({{-5, 0, 0}, {-4, 0, 0}, {-4.5, 1, 0}, {9, 9, 0}}, {{1, 2, 3}, {1, 2, 3}});
  EXPECT_TRUE(view::TrianguloInvisivel(*c.mat, 1, c.e.frustum));
}

}  // namespace
