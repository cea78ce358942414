// A point cloud in the window (run under Xvfb): what the view shows after "Importar Terreno"
// and "Triangular", and the picks of the mouse tools between the points of a cloud.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <cmath>
#include <string>

#include "support/TestFiles.h"
#include "tests/workspace/GlWindowFixture.h"
#include "triangulation/Delaunay.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/view/SceneViewer.h"

namespace {

constexpr int kLado = 7;  // a 7 x 7 cloud, 10 m apart
constexpr int kPontos = kLado * kLado;

class NuvemGL : public GlWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AbreJanela(1200, 1000));
    w->Label46DblClick();  // the tool tabs: their frames report what they drew
    w->spPointSize->setValue(5);
    std::string s;
    for (int i = 0; i < kLado; ++i)
      for (int j = 0; j < kLado; ++j)
        s += std::to_string(512000 + 10 * i) + " " + std::to_string(7456000 + 10 * j) + " " +
             std::to_string(800 + i) + "\r\n";
    testsupport::WriteFile(dir.file("nuvem.txt"), s);
  }

  void Importa() {
    dialogs.QueueOpen({dir.file("nuvem.txt")});
    w->Button11->click();
  }
  // Status panel 5 after a frame.
  std::string Contagem() {
    v->grabFramebuffer();
    return w->st1->PanelText(5);
  }
  std::string Linha(int pontosVisiveis, int triangulosVisiveis) {
    return "MatPt: Tot=" + std::to_string(kPontos) + " Vis=" + std::to_string(pontosVisiveis) +
           " MatTri: Tot=" + std::to_string(w->doc.Material->HowMany) + " Vis=" + std::to_string(triangulosVisiveis) +
           " RefPt: Tot=0 Vis=0";
  }

  QVector3D Vertice(int i) {
    const dVertex& p = w->doc.Material->Vertex[i];
    return QVector3D(float(p.x), float(p.y), float(p.z));
  }
  // The vertex at grid position (i, j) (east, north).
  QVector3D No(int i, int j) {
    const QVector3D alvo(float(512000 + 10 * i - w->doc.Material->TranslacaoX), float(7456000 + 10 * j - w->doc.Material->TranslacaoY),
                         float(800 + i - w->doc.Material->TranslacaoZ));
    for (int k = 1; k < w->doc.Material->tPoints; ++k)
      if ((Vertice(k) - alvo).length() < 1e-3f) return Vertice(k);
    ADD_FAILURE() << "no vertex at " << i << "," << j;
    return alvo;
  }
  // Widget pixel (y from the top) of a local scene point.
  QPoint Pixel(const QVector3D& p) {
    const QVector3D s = v->camera.WorldToScreen(p, v->width(), v->height());
    return QPoint(int(std::floor(s.x())), v->height() - 1 - int(std::floor(s.y())));
  }
};

TEST_F(NuvemGL, ImportShowsThePointsAndTriangulatingShowsTheTriangles) {
  Importa();
  ASSERT_EQ(w->doc.Material->tPoints, kPontos + 1);
  EXPECT_TRUE(w->AcPointView->isChecked());
  EXPECT_FALSE(w->ACShadeSmooth->isChecked());
  EXPECT_FALSE(w->ACLighting->isChecked());
  EXPECT_EQ(Contagem(), Linha(kPontos, 0));

  w->edTamTri->setText("20");
  w->Button2->click();
  ASSERT_GT(w->doc.Material->HowMany, 60);
  EXPECT_TRUE(w->ACShadeSmooth->isChecked());
  EXPECT_TRUE(w->ACLighting->isChecked());
  EXPECT_FALSE(w->AcPointView->isChecked());
  int validos = 0;
  for (int i = 1; i <= w->doc.Material->HowMany; ++i) validos += !w->doc.Material->Triangle[i].Invalido;
  EXPECT_EQ(Contagem(), Linha(0, validos));
}

// A survey whose corner lies on the 10 km lines, near the ground: its local coordinates start
// at the origin, where the free slot after the points lies. The view neither draws, counts
// nor picks that slot.
TEST_F(NuvemGL, TheFreeSlotAtTheOriginIsNoPoint) {
  std::string s;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      s += std::to_string(510000 + 10 * i) + " " + std::to_string(7460000 + 10 * j) + " " + std::to_string(5 + i) + "\r\n";
  testsupport::WriteFile(dir.file("origem.txt"), s);
  dialogs.QueueOpen({dir.file("origem.txt")});
  w->Button11->click();
  const TDelaunay& m = *w->doc.Material;
  ASSERT_EQ(m.tPoints, 26);
  ASSERT_EQ(m.TranslacaoX, 510000);
  ASSERT_EQ(m.TranslacaoY, 7460000);
  ASSERT_EQ(m.TranslacaoZ, 0);
  EXPECT_EQ(Contagem(), "MatPt: Tot=25 Vis=25 MatTri: Tot=0 Vis=0 RefPt: Tot=0 Vis=0");
  // Where the origin shows, the pick takes the corner point 5 m above it.
  const QPoint origem = Pixel(QVector3D(0, 0, 0));
  ASSERT_TRUE(v->rect().contains(origem));
  EXPECT_LE((w->PontoSobMouse(origem.x(), origem.y()) - QVector3D(0, 0, 5)).length(), 0.2f);
}

// Between the points of a cloud the view shows background: such a pixel is no point of the
// model, so each tool takes the vertex nearest to the ray under the mouse instead.
TEST_F(NuvemGL, PicksBetweenThePointsTakeTheNearestVertex) {
  Importa();
  w->GLSceneViewerMouseEnter();
  v->grabFramebuffer();
  const QVector3D a = No(3, 3), b = No(4, 3);
  // A third of the way from a to its eastern neighbour: background, nearest to a.
  const QPoint fundo = Pixel(a + (b - a) / 3);
  ASSERT_EQ(v->DepthAt(fundo.x(), fundo.y()), 1.0f);

  // Picks and the coordinate read-out.
  const struct {
    const char* caso;
    QPoint pixel;
    QVector3D esperado;
    float tolerancia;
    bool leitura;
  } picks[] = {
      {"on a point", Pixel(a), a, 0.2f, true},
      {"on background", fundo, a, 0.0f, false},
  };
  for (const auto& k : picks) {
    EXPECT_LE((w->PontoSobMouse(k.pixel.x(), k.pixel.y()) - k.esperado).length(), k.tolerancia) << k.caso;
    Mouse(QEvent::MouseMove, k.pixel, Qt::NoButton);
    EXPECT_EQ(w->st1->PanelText(4).size() > 2, k.leitura) << k.caso << ": " << w->st1->PanelText(4);
  }

  // Orbit from background turns about the nearest vertex and keeps the cloud in view.
  Mouse(QEvent::MouseButtonPress, fundo, Qt::LeftButton);
  Mouse(QEvent::MouseMove, fundo + QPoint(5, 5), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, fundo + QPoint(5, 5), Qt::LeftButton);
  EXPECT_LE((v->camera.alvo - a).length(), 1e-3f);
  EXPECT_EQ(Contagem(), Linha(kPontos, 0));

  // A zoom window drawn over background zooms toward the vertex nearest to its centre.
  w->ACResetView->trigger();
  v->grabFramebuffer();
  const QPoint c = Pixel(a + (b - a) / 3), d = c + QPoint(200, 160);
  Mouse(QEvent::MouseButtonPress, c - (d - c), Qt::MiddleButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseMove, d, Qt::MiddleButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseButtonRelease, d, Qt::MiddleButton, Qt::ShiftModifier);
  EXPECT_LE((v->camera.alvo - a).length(), 1e-3f);
  const std::string depois = Contagem();
  EXPECT_EQ(depois.find("MatPt: Tot=" + std::to_string(kPontos) + " Vis=0 "), std::string::npos) << depois;

  // The distance tool between two background pixels next to neighbouring points.
  w->ACResetView->trigger();
  v->grabFramebuffer();
  const QPoint pa = Pixel(a + (b - a) / 4), pb = Pixel(b - (b - a) / 4);
  ASSERT_EQ(v->DepthAt(pb.x(), pb.y()), 1.0f);
  w->sbDist->setChecked(true);
  w->sbDistClick();
  for (QPoint p : {pa, pb}) {
    Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
  }
  ASSERT_EQ(dialogs.texts().size(), 1u);
  EXPECT_EQ(dialogs.texts()[0], "Distancia Plana=    10.000\nDistancia Inclinada=    10.050\nDesnivel=     1.000");
}

}  // namespace
