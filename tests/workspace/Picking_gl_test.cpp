// Rectangle selection and the distance tool driven through the window's mouse handlers on a
// real OpenGL view (run under Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <filesystem>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/Formatacao.h"
#include "platform/Runtime.h"
#include "support/TestFiles.h"
#include "tests/workspace/GlWindowFixture.h"
#include "triangulation/Delaunay.h"
#include "triangulation/Flags.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/view/PickingEdicao.h"
#include "workspace/view/SceneViewer.h"

namespace {

class PickingGL : public GlWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AbreJanela(1200, 1000));
    // A flat 5 x 5 grid, 10 m apart, triangulated.
    std::string s;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        s += std::to_string(512000 + 10 * i) + " " + std::to_string(7456000 + 10 * j) + " 800\r\n";
    testsupport::WriteFile(dir.file("grid.txt"), s);
    dialogs.QueueOpen({dir.file("grid.txt")});
    w->Button35->click();
    w->edTamTri->setText("20");
    w->Button2->click();
    w->doc.Area = UVolume::Tpontos();
    w->GLSceneViewerMouseEnter();
  }
  // Widget pixel (y from the top) of a local scene point.
  QPoint Pixel(const QVector3D& p) {
    const QVector3D s = v->camera.WorldToScreen(p, v->width(), v->height());
    return QPoint(int(std::lround(s.x())), v->height() - int(std::lround(s.y())));
  }
  // The grid's south-west corner.
  QVector3D Canto() {
    QVector3D c = Vertice(1);
    for (int i = 1; i < w->doc.Material->tPoints; ++i)
      c = QVector3D(std::min(c.x(), Vertice(i).x()), std::min(c.y(), Vertice(i).y()), c.z());
    return c;
  }
  QVector3D Vertice(int i) {
    const dVertex& p = w->doc.Material->Vertex[i];
    return QVector3D(float(p.x), float(p.y), float(p.z));
  }
};

TEST_F(PickingGL, CtrlDragSelectsTheVertexUnderTheRectangleAndTurnsTheToolOff) {
  ASSERT_GT(w->doc.Material->HowMany, 1);
  int alvo = 0;
  const QVector3D meio = Canto() + QVector3D(20, 20, 0);
  for (int i = 1; i < w->doc.Material->tPoints && !alvo; ++i)
    if ((Vertice(i) - meio).length() < 1e-3f) alvo = i;
  ASSERT_GT(alvo, 0);
  const QPoint c = Pixel(Vertice(alvo));
  Mouse(QEvent::MouseButtonPress, c - QPoint(4, 4), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_TRUE(w->doc.selecionar);
  Mouse(QEvent::MouseMove, c + QPoint(4, 4), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, c + QPoint(4, 4), Qt::LeftButton);
  EXPECT_FALSE(w->doc.selecionar);
  EXPECT_FALSE(w->sbSel->isChecked());
  int vertices = 0, triangulos = 0;
  for (int i = 1; i < w->doc.Material->tPoints; ++i) vertices += GetBit(w->doc.Material->Vertex[i].Diversos, kBitSelecionado);
  for (int i = 1; i <= w->doc.Material->HowMany; ++i)
    triangulos += !w->doc.Material->Triangle[i].Invalido && GetBit(w->doc.Material->Triangle[i].Diversos, kBitSelecionado);
  EXPECT_EQ(vertices, 1);
  EXPECT_TRUE(GetBit(w->doc.Material->Vertex[alvo].Diversos, kBitSelecionado));
  // Every triangle around an inner vertex of the grid touches the rectangle.
  EXPECT_GE(triangulos, 4);
  const dCorRGB& cor = w->doc.Material->CorExtra[alvo];
  EXPECT_EQ(std::make_tuple(int(cor.R), int(cor.G), int(cor.B)), std::make_tuple(255, 0, 0));

  // A click of the tool at one pixel selects nothing more.
  view::LimparSelecao(*w->doc.Material, true, true);
  w->sbSel->click();
  Mouse(QEvent::MouseButtonPress, c, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, c, Qt::LeftButton);
  EXPECT_FALSE(view::ExisteSelecionado(*w->doc.Material, true, true));
}

// A key that turns the tool off while the rectangle is drawn: the release selects nothing and
// ends the rubber band, which no longer follows the mouse.
TEST_F(PickingGL, ToolTurnedOffMidDragLeavesNoBand) {
  const QPoint c = Pixel(Canto() + QVector3D(20, 20, 0));
  Mouse(QEvent::MouseButtonPress, c - QPoint(4, 4), Qt::LeftButton, Qt::ControlModifier);
  Mouse(QEvent::MouseMove, c + QPoint(4, 4), Qt::LeftButton);
  QKeyEvent espaco(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
  w->FormKeyUp(&espaco);
  ASSERT_FALSE(w->doc.selecionar);
  Mouse(QEvent::MouseButtonRelease, c + QPoint(4, 4), Qt::LeftButton);
  Mouse(QEvent::MouseMove, c + QPoint(40, 40), Qt::NoButton);
  EXPECT_FALSE(w->GestoComFaixa());
  EXPECT_FALSE(view::ExisteSelecionado(*w->doc.Material, true, true));
}

// With part of the points shown the pass still draws everything, and the resting step comes
// back as the nearest integer to ValStepView / 1.1.
TEST_F(PickingGL, PartialViewPassRunsAtFullDetail) {
  w->doc.ValStepView = 5;
  w->cbStepview->setChecked(true);
  w->doc.stepview1 = w->doc.stepview = 5;
  const QPoint c = Pixel(Canto() + QVector3D(20, 20, 0));
  Mouse(QEvent::MouseButtonPress, c - QPoint(4, 4), Qt::LeftButton, Qt::ControlModifier);
  Mouse(QEvent::MouseMove, c + QPoint(4, 4), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, c + QPoint(4, 4), Qt::LeftButton);
  int triangulos = 0;
  for (int i = 1; i <= w->doc.Material->HowMany; ++i)
    triangulos += !w->doc.Material->Triangle[i].Invalido && GetBit(w->doc.Material->Triangle[i].Diversos, kBitSelecionado);
  EXPECT_GE(triangulos, 4);
  EXPECT_EQ(w->doc.stepview1, 5);
  EXPECT_EQ(w->doc.stepview, 5);
  w->cbStepview->setChecked(false);
}

TEST_F(PickingGL, DistanceBetweenTwoPickedPoints) {
  const QVector3D a = Canto();
  const QPoint pa = Pixel(a + QVector3D(10, 10, 0)), pb = Pixel(a + QVector3D(40, 30, 0));
  w->sbDist->setChecked(true);
  w->sbDistClick();
  ASSERT_TRUE(w->Medir_Distancia);
  Mouse(QEvent::MouseButtonPress, pa, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, pa, Qt::LeftButton);
  EXPECT_TRUE(w->AguardaSegundoPontoDistancia());
  Mouse(QEvent::MouseButtonPress, pb, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, pb, Qt::LeftButton);
  EXPECT_FALSE(w->sbDist->isChecked());
  EXPECT_FALSE(w->Medir_Distancia);
  ASSERT_EQ(dialogs.texts().size(), 1u);
  // Picks land within a pixel of the grid points: about 36.056 m apart on the flat grid.
  const std::string t = dialogs.texts()[0];
  EXPECT_EQ(t.rfind("Distancia Plana=    36.", 0), 0u) << t;
  EXPECT_NE(t.find("\nDistancia Inclinada=    36."), std::string::npos) << t;
  EXPECT_NE(t.find("\nDesnivel="), std::string::npos) << t;
}

}  // namespace
