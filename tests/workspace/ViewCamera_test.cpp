// Camera reset, the camera moves, the pick rules and the pasted coordinates.
#include <gtest/gtest.h>

#include <cmath>

#include "triangulation/Flags.h"
#include "workspace/ViewFixture.h"
#include "workspace/view/Camera.h"
#include "workspace/view/Navegacao.h"

using viewtest::Modelo;

namespace {

void ExpectVec(const QVector3D& a, const QVector3D& b, float tol, const char* what) {
  EXPECT_NEAR(a.x(), b.x(), tol) << what;
  EXPECT_NEAR(a.y(), b.y(), tol) << what;
  EXPECT_NEAR(a.z(), b.z(), tol) << what;
}

// A box model from (x0, y0, z0) of the given size, as points (no triangles).
std::unique_ptr<TDelaunay> Caixa(double x0, double y0, double z0, double sx, double sy, double sz) {
  return Modelo({{x0, y0, z0}, {x0 + sx, y0, z0}, {x0 + sx, y0 + sy, z0 + sz}, {x0, y0 + sy, z0 + sz}, {x0, y0, z0}});
}

TEST(ViewCamera, ResetFitsTheModelsExtents) {
  const struct {
    const char* caso;
    double sx, sy, sz;
    bool ortho;
    float escala, altura, profundidade;
  } casos[] = {
      {"40 x 30 x 10 perspective", 40, 30, 10, false, 1, 42.903f, 1.5f * 42.903f + 80},
      {"0.5 in size", 0.5, 0.2, 0.1, false, 1, 1.0726f, 1.5f * 1.0726f + 2},
      {"orthogonal, 200 in size", 200, 100, 10, true, 1.0f / 400, 1.0726f, -1},
  };
  for (const auto& k : casos) {
    auto mat = Caixa(100, 200, 50, k.sx, k.sy, k.sz);
    TDelaunay ref;
    view::TViewCamera cam;
    cam.ortogonal = k.ortho;
    const auto r = view::ResetCamera(cam, *mat, ref);
    ASSERT_TRUE(r.caixa) << k.caso;
    const QVector3D centro(float(100 + k.sx / 2), float(200 + k.sy / 2), float(50 + k.sz / 2));
    ExpectVec(r.LocalInicial, centro, 1e-3f, k.caso);
    ExpectVec(r.tamanho, QVector3D(float(k.sx), float(k.sy), float(k.sz)), 1e-3f, k.caso);
    EXPECT_NEAR(cam.escala, k.escala, 1e-6) << k.caso;
    ExpectVec(cam.alvo, centro, 1e-3f, k.caso);
    ExpectVec(cam.posicao, centro + QVector3D(0, 0, k.altura), 2e-3f, k.caso);
    if (k.profundidade > 0) EXPECT_NEAR(cam.profundidade, k.profundidade, 1e-2) << k.caso;
    EXPECT_EQ(cam.focal, 100);
    ExpectVec(cam.Up(), QVector3D(0, 1, 0), 1e-6f, k.caso);  // north at the top
  }
}

// Zoomed out notch by notch, the model stays before the far end of the view; zooming in
// leaves that end where the reset put it.
TEST(ViewCamera, ZoomingOutKeepsTheModelInView) {
  auto mat = Caixa(100, 200, 50, 40, 30, 10);
  TDelaunay ref;
  view::TViewCamera cam;
  ASSERT_TRUE(view::ResetCamera(cam, *mat, ref).caixa);
  const float profundidade = cam.profundidade;
  cam.AjustaDistanciaAlvo(480);
  EXPECT_EQ(cam.profundidade, profundidade);
  cam.AjustaDistanciaAlvo(-480);
  for (int notch = 1; notch <= 4; ++notch) {
    cam.AjustaDistanciaAlvo(-480);
    for (const QVector3D& p : {QVector3D(120, 215, 55), QVector3D(100, 200, 50), QVector3D(140, 230, 60)})
      EXPECT_LT(cam.WorldToScreen(p, 800, 600).z(), 1.0f) << notch << " notches out";
  }
}

TEST(ViewCamera, ResetTakesTheUnionOfBothModels) {
  auto mat = Caixa(0, 0, 0, 10, 10, 2);
  auto ref = Caixa(20, -10, 5, 10, 10, 10);
  view::TViewCamera cam;
  const auto r = view::ResetCamera(cam, *mat, *ref);
  ExpectVec(r.tamanho, QVector3D(30, 20, 15), 1e-4f, "union");
  ExpectVec(r.LocalInicial, QVector3D(15, 0, 7.5f), 1e-4f, "union");

  // No model with more than 3 slots: the camera stays.
  TDelaunay a, b;
  view::TViewCamera fixa;
  EXPECT_FALSE(view::ResetCamera(fixa, a, b).caixa);
  ExpectVec(fixa.posicao, QVector3D(0, 0, 20), 0, "unchanged");
}

TEST(ViewCamera, ThinningSteps) {
  const struct {
    int tPoints, passo;
  } casos[] = {{0, 1}, {149999, 1}, {150000, 2}, {250000, 2}, {350000, 4}, {500000, 5}};
  for (const auto& c : casos) EXPECT_EQ(view::ValStepViewDe(c.tPoints), c.passo) << c.tPoints;
  EXPECT_EQ(view::StepViewParcial(5), 5);
  EXPECT_EQ(view::StepViewParcial(2), 2);
  EXPECT_EQ(view::StepViewParcial(1), 1);
}

view::TViewCamera OlhandoParaBaixo() {
  view::TViewCamera c;
  c.posicao = QVector3D(0, 0, 100);
  c.alvo = QVector3D(0, 0, 0);
  c.SetUp(QVector3D(0, 1, 0));
  return c;
}

TEST(ViewCamera, ZoomOrbitRollAndPan) {
  // Zoom toward the target: one notch and one pixel of drag.
  const struct {
    double d;
    float distancia;
  } zooms[] = {{480, 48.225f}, {2, 99.6966f}, {-480, 207.36f}};
  for (const auto& z : zooms) {
    auto c = OlhandoParaBaixo();
    c.AjustaDistanciaAlvo(z.d);
    EXPECT_NEAR(c.DistanciaAlvo(), z.distancia, 1e-3) << z.d;
  }
  auto o = OlhandoParaBaixo();
  o.ortogonal = true;
  o.AjustaDistanciaAlvo(480);
  EXPECT_NEAR(o.escala, 1.4, 1e-6);
  o.AjustaDistanciaAlvo(-1500);  // would make the scale negative
  EXPECT_NEAR(o.escala, 0.14, 1e-6);

  // Orbit: pitch 90 about the target brings the eye down to its level, at the same distance.
  auto c = OlhandoParaBaixo();
  c.MoveAroundPivotPoint(QVector3D(0, 0, 0), 90, 0);
  EXPECT_NEAR(c.DistanciaAlvo(), 100, 1e-3);
  EXPECT_NEAR(c.posicao.z(), 0, 1e-3);
  ExpectVec(c.UpBruto(), QVector3D(0, 1, 0), 1e-5f, "up kept");
  // Turn 90 about the up vector.
  auto t = OlhandoParaBaixo();
  t.MoveAroundPivotPoint(QVector3D(0, 0, 0), 0, 90);
  ExpectVec(t.posicao, QVector3D(100, 0, 0), 1e-3f, "turn about the screen up (+Y)");
  // A pivot elsewhere: the target moves onto it and the eye keeps its offset.
  auto p = OlhandoParaBaixo();
  p.MoveAroundPivotPoint(QVector3D(10, 5, 0), 0, 0);
  ExpectVec(p.alvo, QVector3D(10, 5, 0), 1e-5f, "target on the pivot");
  ExpectVec(p.posicao, QVector3D(10, 5, 100), 1e-4f, "offset kept");

  // Roll 90 about the line from the pivot to the eye turns north to the west.
  auto r = OlhandoParaBaixo();
  r.RotateCamera(QVector3D(0, 0, 0), 90);
  ExpectVec(r.Up(), QVector3D(-1, 0, 0), 1e-5f, "roll");

  // Pan one pixel right: both move along the right vector by distance x 0.1285 / focal.
  auto d = OlhandoParaBaixo();
  d.Pan(0, 1, 0, 800, 600);
  ExpectVec(d.alvo, QVector3D(0.1285f, 0, 0), 1e-5f, "pan target");
  ExpectVec(d.posicao, QVector3D(0.1285f, 0, 100), 1e-4f, "pan eye");
  auto u = OlhandoParaBaixo();
  u.Pan(0, 0, 1, 800, 600);
  ExpectVec(u.alvo, QVector3D(0, 0.1285f, 0), 1e-5f, "pan up");
}

TEST(ViewCamera, ZoomWindow) {
  const struct {
    int x1, y1, x2, y2;
    float distancia;
  } casos[] = {
      {100, 100, 300, 150, 50},   // wider than tall: 200 / 400
      {100, 100, 150, 250, 50},   // taller: 150 / 300
      {100, 100, 100, 100, 100},  // no extent: nothing moves
  };
  for (const auto& k : casos) {
    auto c = OlhandoParaBaixo();
    c.ZoomJanela(k.x1, k.y1, k.x2, k.y2, QVector3D(0, 0, 0), 400, 300);
    EXPECT_NEAR(c.DistanciaAlvo(), k.distancia, 1e-3) << k.x2 << "," << k.y2;
  }
  auto o = OlhandoParaBaixo();
  o.ortogonal = true;
  o.ZoomJanela(0, 0, 100, 10, QVector3D(0, 0, 0), 400, 300);
  EXPECT_NEAR(o.escala, 4, 1e-5);
}

TEST(ViewCamera, ProjectionAndUnprojection) {
  auto c = OlhandoParaBaixo();
  EXPECT_NEAR(c.Near(800, 600), 0.9449, 1e-4);
  c.profundidade = 300;
  // The middle of the view at the target's depth is the target; a pixel moves by 0.001323 D.
  const QVector3D s = c.WorldToScreen(QVector3D(0, 0, 0), 800, 600);
  EXPECT_NEAR(s.x(), 400, 1e-3);
  EXPECT_NEAR(s.y(), 300, 1e-3);
  ExpectVec(c.ScreenToWorld(400, 300, s.z(), 800, 600), QVector3D(0, 0, 0), 1e-2f, "unproject");
  EXPECT_NEAR(c.ScreenToWorld(401, 300, s.z(), 800, 600).x(), 0.1323, 1e-3);
  // A look straight down with a vertical up vector gives a sound view.
  c.SetUp(QVector3D(0, 0, 1));
  EXPECT_FALSE(std::isnan(c.Vista()(0, 0)));
}

TEST(ViewCamera, ElevationWindowOfAPick) {
  auto vinte = std::make_unique<TDelaunay>();
  vinte->HowMany = 20;
  vinte->trizmin = 0;
  vinte->trizmax = 10;
  auto muitos = std::make_unique<TDelaunay>();
  muitos->HowMany = 100;
  muitos->trizmin = 100;
  muitos->trizmax = 110;
  auto baixo = std::make_unique<TDelaunay>();
  baixo->HowMany = 100;
  baixo->trizmin = 0;
  baixo->trizmax = 10;
  auto nenhum = std::make_unique<TDelaunay>();
  const struct {
    const char* caso;
    const TDelaunay *m, *r;
    bool mv, rv;
    bool existe;
    double zmin, zmax;
  } casos[] = {
      {"few measured, many reference: the reference's", vinte.get(), muitos.get(), true, true, true, 100, 110},
      {"both many, one level", muitos.get(), muitos.get(), true, true, true, 100, 110},
      // A reference plane 90 below the terrain: a pick on either surface stands.
      {"both many, apart: both ranges", muitos.get(), baixo.get(), true, true, true, 0, 110},
      {"measured alone", vinte.get(), nenhum.get(), true, true, true, 0, 10},
      {"reference hidden", muitos.get(), vinte.get(), true, false, true, 100, 110},
      {"no triangles: no window", nenhum.get(), nenhum.get(), true, true, false, 0, 0},
  };
  for (const auto& k : casos) {
    const auto j = view::JanelaCota(*k.m, k.mv, *k.r, k.rv);
    ASSERT_EQ(j.has_value(), k.existe) << k.caso;
    if (j) {
      EXPECT_EQ(j->zmin, k.zmin) << k.caso;
      EXPECT_EQ(j->zmax, k.zmax) << k.caso;
    }
  }
  // A background pixel (depth 1) never stands, with or without a window.
  const struct {
    std::optional<view::TJanelaCota> janela;
    float profundidade, z;
    bool aceito;
  } picks[] = {
      {std::nullopt, 0.5f, 1e9f, true},        {std::nullopt, 1.0f, -125.0f, false},
      {view::TJanelaCota{0, 10}, 0.5f, 10.9f, true}, {view::TJanelaCota{0, 10}, 0.5f, 11.1f, false},
      {view::TJanelaCota{0, 10}, 1.0f, 5.0f, false},
  };
  for (const auto& k : picks)
    EXPECT_EQ(view::DentroJanela(k.janela, k.profundidade, k.z), k.aceito)
        << k.janela.has_value() << " " << k.profundidade << " " << k.z;
}

TEST(ViewCamera, NearestVertexToThePickRay) {
  auto mat = Modelo({{0, 0, 0}, {5, 5, 0}, {5.2, 4.9, 3}, {9, 9, 9}});
  auto ref = Modelo({{7, 7, 0}, {1, 1, 1}});
  const QVector3D perto(5, 5, 100), longe(5, 5, -100);
  ExpectVec(view::PontoMaisProximo2D(*mat, *ref, perto, longe), QVector3D(5, 5, 0), 0, "measured");
  // A point deleted or hidden is not on the screen: the pick passes over it.
  for (const char* como : {"deleted", "hidden"}) {
    auto m = Modelo({{0, 0, 0}, {5, 5, 0}, {5.2, 4.9, 3}, {9, 9, 9}});
    if (como[0] == 'd') m->Vertex[2].invalido = true;
    else m->Vertex[2].Diversos = kDiversosEscondido;
    ExpectVec(view::PontoMaisProximo2D(*m, *ref, perto, longe), QVector3D(5.2f, 4.9f, 3), 0, como);
  }
  mat->tPoints = 3;  // exactly 3 slots: nothing chosen
  ExpectVec(view::PontoMaisProximo2D(*mat, *ref, perto, longe), longe, 0, "far point");
  mat->tPoints = 2;  // fewer: the reference model's slots
  ExpectVec(view::PontoMaisProximo2D(*mat, *ref, perto, longe), QVector3D(7, 7, 0), 0, "reference");
}

TEST(ViewCamera, PastedCoordinates) {
  const struct {
    const char* texto;
    bool aceito;
    const char *este, *norte, *cota;
  } casos[] = {
      {"X = 512.250 Y = 873.125 Z = 0.000", true, "512.250", "873.125", "1000.000"},
      {"X = 1 Y = 2 Z = abc", true, "1", "2", "1000.000"},
      {"X = 1 Y = 2 Z = 3.5", true, "1", "2", "3.5"},
      {"873.125;512.250;812.5", true, "512.250", "873.125", "812.5"},
      {"873.125; 512.250 ;812.5;extra", true, "512.250", "873.125", "812.5"},
      {"no coordinates here", false, "", "", ""},
  };
  for (const auto& k : casos) {
    const auto c = view::InterpretaColado(k.texto);
    ASSERT_EQ(c.has_value(), k.aceito) << k.texto;
    if (!c) continue;
    EXPECT_EQ(c->este, k.este) << k.texto;
    EXPECT_EQ(c->norte, k.norte) << k.texto;
    EXPECT_EQ(c->cota, k.cota) << k.texto;
  }
}

TEST(ViewCamera, ReadOutNumbers) {
  const struct {
    double v;
    const char* texto;
  } casos[] = {{512.25, "   512.250"}, {1234567.5, "1,234,567.500"}, {-1234.5, "-1,234.500"}, {0, "     0.000"}};
  for (const auto& c : casos) EXPECT_EQ(view::FormatoN(c.v), c.texto) << c.v;
}

}  // namespace
