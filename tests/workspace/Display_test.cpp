// Display settings of the main window: the view-mode actions and the menu items that follow
// them, the toggles, the background colour from the settings file and from the colour dialog,
// antialiasing and the frame-rate text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "support/TestFiles.h"
#include "triangulation/Delaunay.h"
#include "workspace/ViewFixture.h"
#include "workspace/UVisualizaGL.h"

namespace {

class Display : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove_all(platform::FixedFolder()); }
  std::unique_ptr<TfrmVisualizaGL> Open() {
    auto w = std::make_unique<TfrmVisualizaGL>();
    w->show();
    QApplication::processEvents();
    return w;
  }
  platform::ScopedScriptedDialogs dialogs;
};

// The square on "Fundo": centre and outline colours as red + 256 * green + 65536 * blue.
std::pair<int32_t, int32_t> Quadrado(const TfrmVisualizaGL& w) {
  const QImage img = w.Fundo1->icon().pixmap(16, 16).toImage();
  auto cor = [&](int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return c.red() + 256 * c.green() + 65536 * c.blue();
  };
  return {cor(8, 8), cor(0, 0)};
}

int32_t CorPainel(const TfrmVisualizaGL& w) {
  const QColor c = w.Panel1->palette().color(QPalette::Window);
  return c.red() + 256 * c.green() + 65536 * c.blue();
}

TEST_F(Display, ViewModeActionsLeaveExactlyOneCheckedAndLightingFollows) {
  // Actions triggered in order; then smooth, flat, wireframe, point, lighting, and the three
  // radio items of the menu.
  const struct {
    const char* caso;
    std::vector<QAction* TfrmVisualizaGL::*> passos;
    bool suave, plano, arame, pontos, luz;
  } casos[] = {
      {"at start", {}, true, false, false, false, true},
      {"point view", {&TfrmVisualizaGL::AcPointView}, false, false, false, true, false},
      {"point then flat", {&TfrmVisualizaGL::AcPointView, &TfrmVisualizaGL::ACFlatShading}, false, true, false, false, true},
      {"wireframe", {&TfrmVisualizaGL::ACWireframe}, false, false, true, false, false},
      {"wireframe then lighting", {&TfrmVisualizaGL::ACWireframe, &TfrmVisualizaGL::ACLighting}, false, false, true, false, true},
      {"flat then smooth", {&TfrmVisualizaGL::ACFlatShading, &TfrmVisualizaGL::ACShadeSmooth}, true, false, false, false, true},
      // A view-mode action triggered twice stays checked (it does not toggle itself off).
      {"smooth twice", {&TfrmVisualizaGL::ACShadeSmooth, &TfrmVisualizaGL::ACShadeSmooth}, true, false, false, false, true},
  };
  for (const auto& k : casos) {
    auto w = Open();
    for (auto a : k.passos) ((*w).*a)->trigger();
    EXPECT_EQ(w->ACShadeSmooth->isChecked(), k.suave) << k.caso;
    EXPECT_EQ(w->ACFlatShading->isChecked(), k.plano) << k.caso;
    EXPECT_EQ(w->ACWireframe->isChecked(), k.arame) << k.caso;
    EXPECT_EQ(w->AcPointView->isChecked(), k.pontos) << k.caso;
    EXPECT_EQ(w->ACLighting->isChecked(), k.luz) << k.caso;
    EXPECT_EQ(w->SombreamentoSuave1->isChecked(), k.suave) << k.caso;
    EXPECT_EQ(w->SombreamentoPlano1->isChecked(), k.plano) << k.caso;
    EXPECT_EQ(w->Tringulos1->isChecked(), k.arame) << k.caso;
  }
}

TEST_F(Display, MenuItemsRunTheirActionsAndTogglesFlipOnce) {
  auto w = Open();
  w->SombreamentoPlano1->trigger();
  EXPECT_TRUE(w->ACFlatShading->isChecked());
  EXPECT_FALSE(w->ACShadeSmooth->isChecked());
  EXPECT_FALSE(w->SombreamentoSuave1->isChecked());
  w->ACCullFace->trigger();
  EXPECT_TRUE(w->ACCullFace->isChecked());
  w->Faceculling1->trigger();
  EXPECT_FALSE(w->ACCullFace->isChecked());
}

TEST_F(Display, TexturingBeforeAnyImageKeepsTheFlagAndTurnsLightingAgainstIt) {
  auto w = Open();
  delete w->doc.Material;  // the window releases it
  w->doc.Material = viewtest::Modelo({{1, 2, 3}}).release();
  w->doc.Material->Vertex[1].r = 10;  // colour read from a file
  w->ACTexturing->trigger();  // checked at start: now off
  EXPECT_FALSE(w->ACTexturing->isChecked());
  EXPECT_TRUE(w->ACLighting->isChecked());
  EXPECT_FALSE(w->doc.textura);
  EXPECT_EQ(w->doc.Material->Vertex[1].r, 255);
  EXPECT_EQ(w->doc.Material->Vertex[1].g, 127);
  EXPECT_EQ(w->doc.Material->Vertex[1].b, 0);
  w->ACTexturing->trigger();
  EXPECT_FALSE(w->ACLighting->isChecked());
  EXPECT_FALSE(w->doc.textura);  // no per-vertex textures yet
  EXPECT_EQ(w->doc.Material->Vertex[1].g, 127);
  // With textures assigned the flag follows the action, and the model turns white.
  w->doc.ImTextura.assign(2, TTextura{});
  w->Texturizao1->trigger();
  EXPECT_FALSE(w->doc.textura);
  w->Texturizao1->trigger();
  EXPECT_TRUE(w->doc.textura);
  EXPECT_EQ(w->doc.Material->Vertex[1].g, 255);
}

TEST_F(Display, BackgroundFromTheSettingsFileAndFromTheDialog) {
  const int32_t branco = 0xFFFFFF, vermelho = 0x0000FF, ciano = 0xFFFF00;
  {
    std::filesystem::create_directories(platform::FixedFolder());
    testsupport::WriteFile(platform::FixedPath("c:\\tarvesso\\bramolt.ini"), "16777215\r\n1\r\n1\r\n1\r\n1\r\n");
    auto w = Open();
    EXPECT_EQ(w->doc.BkColor, branco);
    EXPECT_EQ(CorPainel(*w), branco);
    EXPECT_EQ(Quadrado(*w), std::make_pair(branco, 0));  // outlined in black
  }
  std::filesystem::remove_all(platform::FixedFolder());
  auto w = Open();
  EXPECT_EQ(CorPainel(*w), 0);
  dialogs.QueueColor(vermelho);
  w->Fundo1->trigger();
  EXPECT_EQ(w->doc.BkColor, vermelho);
  EXPECT_EQ(w->ColorDialogColor, vermelho);
  EXPECT_EQ(CorPainel(*w), vermelho);
  EXPECT_EQ(Quadrado(*w), std::make_pair(vermelho, ciano));
  // Cancelled: nothing changes.
  dialogs.QueueColor(std::nullopt);
  w->ActionBackground->trigger();
  EXPECT_EQ(w->doc.BkColor, vermelho);
  EXPECT_EQ(CorPainel(*w), vermelho);
  EXPECT_EQ(Quadrado(*w), std::make_pair(vermelho, ciano));
  // The chosen colour goes back into the settings file.
  w->close();
  const std::string ini = testsupport::ReadFile(platform::FixedPath("c:\\tarvesso\\bramolt.ini"));
  EXPECT_EQ(ini.substr(0, ini.find('\r')), "255");
}

TEST_F(Display, SystemColourConstantIsResolvedToItsCurrentValue) {
  auto w = Open();
  w->ApplyBgColor(static_cast<int32_t>(0x8000000F));  // button face
  const QColor c = QApplication::palette().color(QPalette::Button);
  EXPECT_EQ(w->doc.BkColor, c.red() + 256 * c.green() + 65536 * c.blue());
  EXPECT_EQ(w->doc.BkColor & ~0xFFFFFF, 0);
}

TEST_F(Display, FramesPerSecondAndAntialiasing) {
  auto w = Open();
  EXPECT_FALSE(w->Timer->isActive());
  w->ACFPS->trigger();
  EXPECT_TRUE(w->Timer->isActive());
  // Ten frames over the last two seconds, read a little late.
  w->QuadrosDesdeReinicio = 10;
  w->ReinicioQuadrosMs = QDateTime::currentMSecsSinceEpoch() - 2000;
  w->TimerTimer();
  EXPECT_EQ(w->st1->PanelText(1), "5.0 FPS");
  EXPECT_EQ(w->QuadrosDesdeReinicio, 0);
  w->Mostrarquadrosporsegundo1->trigger();
  EXPECT_FALSE(w->Timer->isActive());
  EXPECT_EQ(w->st1->PanelText(1), "--- FPS");

  const struct {
    QAction* TfrmVisualizaGL::*item;
    int32_t amostras;
  } casos[] = {{&TfrmVisualizaGL::MIAA4X, 4}, {&TfrmVisualizaGL::MIAA2X, 2}, {&TfrmVisualizaGL::MIAADefault, 0}};
  for (const auto& k : casos) {
    ((*w).*k.item)->trigger();
    EXPECT_TRUE(((*w).*k.item)->isChecked());
    EXPECT_EQ(w->AmostrasFSAA, k.amostras);
  }
  // A driver with multisampling keeps the choice; one without it falls back to "Default".
  w->MIAA4X->trigger();
  w->AplicaSuporteMultiamostragem(4);
  EXPECT_TRUE(w->MIAA4X->isChecked());
  EXPECT_TRUE(w->MIAA2X->isEnabled());
  w->AplicaSuporteMultiamostragem(1);
  EXPECT_TRUE(w->MIAADefault->isChecked());
  EXPECT_FALSE(w->MIAA2X->isEnabled());
  EXPECT_FALSE(w->MIAA4X->isEnabled());
  w->GLSceneViewerAfterRender();
  EXPECT_EQ(w->AmostrasFSAA, 0);
}

}  // namespace
