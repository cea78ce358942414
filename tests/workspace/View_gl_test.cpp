// The 3D view drawn by OpenGL (run under Xvfb): a small model opened through the window,
// the camera reset onto it, a frame grabbed and searched for the model and the area line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "support/TestFiles.h"
#include "tests/workspace/GlWindowFixture.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/view/SceneViewer.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

class ViewGL : public GlWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AbreJanela(1200, 1000));

    // A 5 x 5 grid, 10 m apart, rising to the north-east, triangulated.
    std::string s;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        s += std::to_string(512000 + 10 * i) + " " + std::to_string(7456000 + 10 * j) + " " +
             std::to_string(800 + i + j) + "\r\n";
    WriteFile(dir.file("grid.txt"), s);
    dialogs.QueueOpen({dir.file("grid.txt")});
    w->Button35->click();
    w->edTamTri->setText("20");
    w->Button2->click();
    w->ACSpectrum->trigger();  // rainbow colours: the file has none
    w->doc.Area = UVolume::Tpontos();
  }

  QImage Quadro() {
    QImage img = v->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(img.isNull());
    return img;
  }

  static bool Laranja(QRgb c) {
    return qRed(c) >= 240 && qGreen(c) >= 100 && qGreen(c) <= 180 && qBlue(c) <= 20;
  }

  // Pixel of a local scene point in the grabbed image (y from the top).
  QPoint Pixel(const QVector3D& p, const QImage& img) {
    const QVector3D s = v->camera.WorldToScreen(p, v->width(), v->height());
    const double k = double(img.width()) / v->width();
    return QPoint(int(s.x() * k), int((v->height() - s.y()) * k));
  }

};

TEST_F(ViewGL, ResetFramesTheModelAndTheFrameShowsItAndTheArea) {
  ASSERT_GT(w->doc.Material->HowMany, 1);
  ASSERT_TRUE(w->doc.arquivoaberto);
  // The reset looks straight down at the middle of the model.
  const QVector3D centro((w->doc.Material->trixmin + w->doc.Material->trixmax) / 2, (w->doc.Material->triymin + w->doc.Material->triymax) / 2,
                         (w->doc.Material->trizmin + w->doc.Material->trizmax) / 2);
  EXPECT_NEAR((w->LocalInicial - centro).length(), 0, 1e-3);
  EXPECT_NEAR((v->camera.alvo - centro).length(), 0, 1e-3);
  EXPECT_NEAR(v->camera.posicao.z() - centro.z(), 1.0726 * 40, 0.05);

  // An area around the model, above it.
  const float z = float(w->doc.Material->trizmax);
  const float x0 = float(w->doc.Material->trixmin) - 3, x1 = float(w->doc.Material->trixmax) + 3;
  const float y0 = float(w->doc.Material->triymin) - 3, y1 = float(w->doc.Material->triymax) + 3;
  w->doc.Area = UVolume::Tpontos{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};

  const QImage img = Quadro();
  const QPoint meio = Pixel(centro, img);
  EXPECT_NE(img.pixel(meio) & 0xFFFFFF, 0u) << "model pixel at the centre";
  EXPECT_EQ(img.pixel(2, 2) & 0xFFFFFF, 0u) << "background in the corner";

  // The area line: orange pixels along its left side, none well inside the model.
  const QPoint a = Pixel(QVector3D(x0, (y0 + y1) / 2, z), img);
  int laranjas = 0;
  for (int dx = -3; dx <= 3; ++dx) laranjas += Laranja(img.pixel(a.x() + dx, a.y()));
  EXPECT_GT(laranjas, 0) << "area line near " << a.x() << "," << a.y();
  EXPECT_FALSE(Laranja(img.pixel(meio)));

  // The depth of the frame gives back the surface under the centre.
  const QVector3D p = w->PontoSobMouse(v->width() / 2, v->height() / 2);
  EXPECT_NEAR(p.x(), centro.x(), 0.5);
  EXPECT_NEAR(p.y(), centro.y(), 0.5);
  EXPECT_GE(p.z(), w->doc.Material->trizmin - 0.1);
  EXPECT_LE(p.z(), w->doc.Material->trizmax + 0.1);

  // While a model is being rebuilt nothing is drawn.
  w->doc.calculandoVolume = true;
  const QImage vazio = Quadro();
  EXPECT_EQ(vazio.pixel(meio) & 0xFFFFFF, 0u);
  EXPECT_FALSE(Laranja(vazio.pixel(a)));
}

// The model drawn white and unlit on black, turned so that its outline runs slanted: pixels
// between black and white appear only along the outline, and only with antialiasing on, in
// steps of a quarter with four samples. Mesa's software driver gives four samples when two are
// asked for, so "FSAA 2X" is held to blends in quarter steps as well.
TEST_F(ViewGL, AntialiasingBlendsTheOutline) {
  w->ACSpectrum->trigger();
  w->Button40->click();
  if (w->ACLighting->isChecked()) w->ACLighting->trigger();
  v->camera.RotateCamera(v->camera.alvo, 20);
  const std::set<int> quartos{2, 4, 6};  // in eighths of white
  const struct {
    QAction* TfrmVisualizaGL::*item;
    bool suavizado;
    bool todosOsQuartos;
  } casos[] = {{&TfrmVisualizaGL::MIAADefault, false, false},
               {&TfrmVisualizaGL::MIAA2X, true, false},
               {&TfrmVisualizaGL::MIAA4X, true, true},
               {&TfrmVisualizaGL::MIAADefault, false, false}};
  for (const auto& k : casos) {
    const std::string caso = ((*w).*k.item)->text().toStdString();
    ((*w).*k.item)->trigger();
    const QImage img = Quadro();
    ASSERT_EQ(img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFF, 0xFFFFFFu) << caso;
    std::set<int> niveis;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const int g = qGreen(img.pixel(x, y));
        if (g > 0 && g < 255) niveis.insert(int(std::lround(g * 8 / 255.0)));
      }
    EXPECT_EQ(!niveis.empty(), k.suavizado) << caso;
    EXPECT_TRUE(std::includes(quartos.begin(), quartos.end(), niveis.begin(), niveis.end())) << caso;
    if (k.todosOsQuartos) EXPECT_EQ(niveis, quartos) << caso;
    // The depth of the frame is still there for the mouse tools.
    EXPECT_LT(v->DepthAt(v->width() / 2, v->height() / 2), 1.0f) << caso;
  }
}

TEST_F(ViewGL, MouseZoomOrbitAndWheelThroughTheWindow) {
  const float d0 = v->camera.DistanciaAlvo();
  const QPointF meio(v->width() / 2.0, v->height() / 2.0);
  auto evento = [&](QEvent::Type t, QPointF pos, Qt::MouseButton b, Qt::MouseButtons bs) {
    return QMouseEvent(t, pos, v->mapToGlobal(pos), b, bs, Qt::NoModifier);
  };

  // Nothing happens until the mouse is over the view.
  QMouseEvent fora = evento(QEvent::MouseButtonPress, meio, Qt::RightButton, Qt::RightButton);
  w->GLSceneViewerMouseDown(&fora);
  EXPECT_EQ(w->MouseRect.Left, 0);

  w->GLSceneViewerMouseEnter();
  ASSERT_TRUE(w->doc.editandoDesenho);
  // Right button dragged 10 pixels up: zoom in by 1.2^(-20/120); the pivot stays unset.
  QMouseEvent d = evento(QEvent::MouseButtonPress, meio, Qt::RightButton, Qt::RightButton);
  w->GLSceneViewerMouseDown(&d);
  EXPECT_EQ(w->PivotPointVector, QVector3D());
  QMouseEvent m = evento(QEvent::MouseMove, meio - QPointF(0, 10), Qt::NoButton, Qt::RightButton);
  w->GLSceneViewerMouseMove(&m);
  EXPECT_NEAR(v->camera.DistanciaAlvo(), d0 * std::pow(1.2, -20.0 / 120), 1e-3);
  EXPECT_EQ(w->doc.stepview, w->doc.ValStepView);
  QMouseEvent u = evento(QEvent::MouseButtonRelease, meio - QPointF(0, 10), Qt::RightButton, Qt::NoButton);
  w->GLSceneViewerMouseUp(&u);
  EXPECT_EQ(w->doc.stepview, w->doc.stepview1);

  // Left button: the pivot is picked on the model and the camera orbits about it.
  QMouseEvent l = evento(QEvent::MouseButtonPress, meio, Qt::LeftButton, Qt::LeftButton);
  w->GLSceneViewerMouseDown(&l);
  const QVector3D pivo = w->PivotPointVector;
  EXPECT_GE(pivo.z(), w->doc.Material->trizmin - 0.1);
  const float r = (v->camera.posicao - pivo).length();
  QMouseEvent lm = evento(QEvent::MouseMove, meio - QPointF(0, 30), Qt::NoButton, Qt::LeftButton);
  w->GLSceneViewerMouseMove(&lm);
  EXPECT_NEAR((v->camera.posicao - pivo).length(), r, 1e-2);
  EXPECT_NEAR((v->camera.alvo - pivo).length(), 0, 1e-4);
  EXPECT_LT(v->camera.posicao.z() - pivo.z(), r * 0.99) << "pitched away from straight down";
  QMouseEvent lu = evento(QEvent::MouseButtonRelease, meio - QPointF(0, 30), Qt::LeftButton, Qt::NoButton);
  w->GLSceneViewerMouseUp(&lu);
  EXPECT_EQ(w->PivotPointVector, QVector3D());

  // One wheel notch over the view zooms at once; the timer ends the gesture.
  const float d2 = v->camera.DistanciaAlvo();
  EXPECT_TRUE(w->FormMouseWheel(120, v->mapToGlobal(meio.toPoint())));
  EXPECT_NEAR(v->camera.DistanciaAlvo(), d2 * std::pow(1.2, -4.0), 1e-3);
  EXPECT_TRUE(w->Timer1->isActive());
  w->Timer1Timer();
  EXPECT_FALSE(w->Timer1->isActive());
  EXPECT_EQ(w->doc.stepview, w->doc.stepview1);
  // Outside the view the wheel is ignored.
  EXPECT_FALSE(w->FormMouseWheel(120, v->mapToGlobal(QPoint(-50, -50))));

  // A zoom window drawn with Shift and the middle button: the camera closes in on its centre
  // by the part of the view it covers.
  const QPointF b1 = meio - QPointF(v->width() / 8.0, 10), b2 = meio + QPointF(v->width() / 8.0, 10);
  QMouseEvent zd(QEvent::MouseButtonPress, b1, v->mapToGlobal(b1), Qt::MiddleButton, Qt::MiddleButton,
                 Qt::ShiftModifier);
  w->GLSceneViewerMouseDown(&zd);
  QMouseEvent zm(QEvent::MouseMove, b2, v->mapToGlobal(b2), Qt::NoButton, Qt::MiddleButton, Qt::ShiftModifier);
  w->GLSceneViewerMouseMove(&zm);
  EXPECT_TRUE(w->ZoomJanela);
  const float d3 = v->camera.DistanciaAlvo();
  QMouseEvent zu(QEvent::MouseButtonRelease, b2, v->mapToGlobal(b2), Qt::MiddleButton, Qt::NoButton,
                 Qt::ShiftModifier);
  w->GLSceneViewerMouseUp(&zu);
  EXPECT_FALSE(w->ZoomJanela);
  EXPECT_LT(v->camera.DistanciaAlvo(), d3 * 0.3);

  // Leaving during a gesture returns to full detail.
  w->doc.stepview = 7;
  w->GLSceneViewerMouseLeave();
  EXPECT_EQ(w->doc.stepview, w->doc.stepview1);
  EXPECT_FALSE(w->doc.editandoDesenho);
}

// Centred on a typed point of a survey only 8 m across, the eye stands 100 above it: the
// survey is still drawn, not cut away by the far end of the view.
TEST_F(ViewGL, CentringOnASmallSurveyShowsIt) {
  std::string s;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      s += std::to_string(512000 + 2 * i) + " " + std::to_string(7456000 + 2 * j) + " 800\r\n";
  WriteFile(dir.file("small.txt"), s);
  dialogs.QueueOpen({dir.file("small.txt")});
  w->Button35->click();
  w->Button2->click();
  ASSERT_GT(w->doc.Material->HowMany, 1);
  w->Edit11->setText("512004");
  w->Edit12->setText("7456004");
  w->Edit13->setText("800");
  w->Button28->click();
  const QImage img = Quadro();
  EXPECT_NE(img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFF, 0u) << "model pixel at the centre";
}

TEST_F(ViewGL, ReadOutAndCentringOnTypedOrPastedCoordinates) {
  Quadro();  // the read-out takes the depth of the last frame
  w->GLSceneViewerMouseEnter();
  const QPointF meio(v->width() / 2.0, v->height() / 2.0);
  QMouseEvent m(QEvent::MouseMove, meio, v->mapToGlobal(meio), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  w->GLSceneViewerMouseMove(&m);
  // World coordinates of the middle of the grid, thousands separated.
  EXPECT_EQ(w->st1->PanelText(2).rfind("E=512,0", 0), 0u) << w->st1->PanelText(2);
  EXPECT_EQ(w->st1->PanelText(3).rfind("N=7,456,0", 0), 0u) << w->st1->PanelText(3);
  EXPECT_EQ(w->st1->PanelText(4).rfind("Z=   80", 0), 0u) << w->st1->PanelText(4);

  const Extended tx = w->doc.Material->TranslacaoX, ty = w->doc.Material->TranslacaoY, tz = w->doc.Material->TranslacaoZ;
  w->Edit11->setText("512010");
  w->Edit12->setText("7456030");
  w->Edit13->setText("abc");  // not a number: local 0
  w->Button28->click();
  EXPECT_NEAR(v->camera.alvo.x(), double(512010 - tx), 1e-3);
  EXPECT_NEAR(v->camera.alvo.y(), double(7456030 - ty), 1e-3);
  EXPECT_NEAR(v->camera.alvo.z(), 0, 1e-6);
  EXPECT_NEAR(v->camera.posicao.z(), 100, 1e-4);
  EXPECT_FALSE(std::isnan(v->camera.Vista()(0, 0)));

  QApplication::clipboard()->setText("X = 512020.000 Y = 7456010.000 Z = 0.000");
  w->Button30->click();
  EXPECT_EQ(w->Edit11->text(), "512020.000");
  EXPECT_EQ(w->Edit12->text(), "7456010.000");
  EXPECT_EQ(w->Edit13->text(), "1000.000");
  EXPECT_NEAR(v->camera.alvo.x(), double(512020 - tx), 1e-3);
  EXPECT_NEAR(v->camera.alvo.z(), double(1000 - tz), 1e-3);

  QApplication::clipboard()->setText("nothing to centre on");
  w->Button30->click();
  EXPECT_EQ(w->Edit11->text(), "");
  EXPECT_NEAR(v->camera.alvo.x(), double(512020 - tx), 1e-3);
}

}  // namespace
