// Report pictures of the view, the rubber band drawn over a frame, the orthographic camera and
// the view history driven by real camera moves (run under Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <vector>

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

class SnapshotsGL : public GlWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AbreJanela(1000, 800));
  }
  // A 5 x 5 grid 40 m across, triangulated; the camera is reset onto it.
  void AbreModelo() {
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
  }
  QImage Quadro() { return v->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(SnapshotsGL, PictureIsTakenOnWhiteAndTheViewKeepsItsBackground) {
  AbreModelo();
  ASSERT_EQ(w->doc.BkColor, 0);
  w->Image1->Click();
  EXPECT_TRUE(w->doc.im1);
  EXPECT_FALSE(w->doc.im2);
  ASSERT_FALSE(w->Image1->pixmap().isNull());
  const QImage foto = w->Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(foto.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(foto.pixel(foto.width() - 3, foto.height() - 3) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_NE(foto.pixel(foto.width() / 2, foto.height() / 2) & 0xFFFFFF, 0xFFFFFFu) << "the model is in it";
  EXPECT_EQ(v->fundo, QColor(Qt::black));
  EXPECT_EQ(Quadro().pixel(2, 2) & 0xFFFFFF, 0u);
}

// Each picture fills its panel at the panel's size; neither the panels nor the view move.
TEST_F(SnapshotsGL, PicturesDoNotMoveTheLayout) {
  AbreModelo();
  w->PageControl1->show();
  w->PageControl1->setCurrentWidget(w->tbRelatorios);
  w->resize(1260, 1000);
  QApplication::processEvents();
  const int largura = v->width();
  ASSERT_GT(largura, 500);
  const std::vector<TClickLabel*> imagens{w->Image1, w->Image2, w->Image3, w->Image4};
  std::vector<QSize> paineis;
  for (TClickLabel* imagem : imagens) paineis.push_back(imagem->size());
  for (size_t k = 0; k < imagens.size(); ++k) {
    SCOPED_TRACE(k + 1);
    TClickLabel* imagem = imagens[k];
    const QSize tamanhoFoto = v->size();
    imagem->Click();
    QApplication::processEvents();
    EXPECT_EQ(v->width(), largura);
    for (size_t i = 0; i < imagens.size(); ++i) EXPECT_EQ(imagens[i]->size(), paineis[i]) << "Imagem " << i + 1;
    EXPECT_EQ(imagem->pixmap().size(), tamanhoFoto * v->devicePixelRatio()) << "the report gets the whole view";
  }
}

TEST_F(SnapshotsGL, ZoomWindowFrameIsDrawnOverTheScene) {
  w->ZoomJanela = true;
  w->MouseRect = {50, 40, 150, 120};
  const QImage img = Quadro();
  for (QPoint p : {QPoint(100, 40), QPoint(50, 80), QPoint(150, 80), QPoint(100, 120)})
    EXPECT_EQ(img.pixel(p) & 0xFFFFFF, 0xFFFFFFu) << p.x() << "," << p.y();
  EXPECT_EQ(img.pixel(100, 80) & 0xFFFFFF, 0u);
  w->ZoomJanela = false;
  EXPECT_EQ(Quadro().pixel(100, 40) & 0xFFFFFF, 0u);
}

TEST_F(SnapshotsGL, OrthographicToggleSetsTheSceneScale) {
  // Before any model: only the style changes.
  v->camera.escala = 0.25f;
  w->btOrtho->click();
  EXPECT_TRUE(v->camera.ortogonal);
  EXPECT_EQ(v->camera.escala, 0.25f);
  w->btOrtho->click();

  AbreModelo();
  const float d = v->camera.DistanciaAlvo();
  const struct {
    const char* caso;
    QVector3D tamanho;
    bool ortogonal;
    float escala;
  } casos[] = {
      {"200 m, pressed", {200, 100, 10}, true, 0.53f / d},
      {"200 m, released", {200, 100, 10}, false, 1},
      {"0.5 m, pressed", {0.5f, 0.2f, 0.1f}, true, 0.53f / d},
      {"0.5 m, released", {0.5f, 0.2f, 0.1f}, false, 0.53f / d},
  };
  for (const auto& k : casos) {
    w->tamanho = k.tamanho;
    if (w->btOrtho->isChecked() != k.ortogonal) w->btOrtho->click();
    EXPECT_EQ(v->camera.ortogonal, k.ortogonal) << k.caso;
    EXPECT_FLOAT_EQ(v->camera.escala, k.escala) << k.caso;
  }
  // A camera standing on its target keeps a finite scale.
  v->camera.posicao = v->camera.alvo;
  w->btOrtho->click();
  EXPECT_FLOAT_EQ(v->camera.escala, 0.53f / d);
}

TEST_F(SnapshotsGL, CameraMovesAreRecordedAndUndone) {
  AbreModelo();
  EXPECT_EQ(w->Historico.Undo, 1);  // the reset's own record
  EXPECT_EQ(w->st1->PanelText(1), "U=1");
  const QVector3D inicio = v->camera.posicao;
  w->ACZoomIn->trigger();
  w->Timer1Timer();  // the end of the wheel zoom
  EXPECT_EQ(w->st1->PanelText(1), "U=2");
  const QVector3D perto = v->camera.posicao;
  ASSERT_NE(perto, inicio);
  w->ViewUndo->trigger();
  EXPECT_EQ(v->camera.posicao, inicio);
  EXPECT_EQ(w->st1->PanelText(1), "U=1");
  w->ViewRedo->trigger();
  EXPECT_EQ(v->camera.posicao, perto);
  EXPECT_FALSE(w->ViewRedo->isEnabled());
  // "Zoom Extendido" records like any other move; only opening a model starts over.
  w->ACResetView->trigger();
  EXPECT_EQ(w->Historico.Undo, 3);
}

}  // namespace
