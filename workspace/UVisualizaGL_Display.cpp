// Display settings of the 3D view: shading, lighting, face culling, antialiasing, the frame
// rate, the background colour, the orthographic camera and which models are drawn. The
// settings live in the check state of the actions; only the background colour is kept in the
// settings file.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/qt/QtGuard.h"
#include "triangulation/Delaunay.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/view/SceneViewer.h"

namespace {

QColor ParaQColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

int32_t DeQColor(const QColor& q) { return q.red() + 256 * q.green() + 65536 * q.blue(); }

// A system colour constant (high byte 0x80, index in the low byte) becomes the current RGB
// value of the matching palette role; any other value keeps its low three bytes.
int32_t ResolveCor(int32_t color) {
  const uint32_t u = static_cast<uint32_t>(color);
  if ((u & 0xFF000000u) != 0x80000000u) return static_cast<int32_t>(u & 0xFFFFFFu);
  const QPalette pal = QApplication::palette();
  QPalette::ColorRole papel = QPalette::Window;
  switch (u & 0xFFu) {
    case 5: papel = QPalette::Base; break;            // window background
    case 8: papel = QPalette::WindowText; break;      // window text
    case 13: papel = QPalette::Highlight; break;      // highlight
    case 14: papel = QPalette::HighlightedText; break;
    case 15: papel = QPalette::Button; break;         // button face
    case 18: papel = QPalette::ButtonText; break;
    default: break;
  }
  return DeQColor(pal.color(papel));
}

}  // namespace

void TfrmVisualizaGL::ConectarExibicao() {
  auto on = [this](QAction* a, const char* name, void (TfrmVisualizaGL::*slot)()) {
    platform::ConnectGuarded(a, &QAction::triggered, this, name, slot);
  };
  on(ACShadeSmooth, "ACShadeSmoothExecute", &TfrmVisualizaGL::ACShadeSmoothExecute);
  on(ACFlatShading, "ACFlatShadingExecute", &TfrmVisualizaGL::ACFlatShadingExecute);
  on(ACWireframe, "ACWireframeExecute", &TfrmVisualizaGL::ACWireframeExecute);
  on(AcPointView, "AcPointViewExecute", &TfrmVisualizaGL::AcPointViewExecute);
  on(ACCullFace, "ACCullFaceExecute", &TfrmVisualizaGL::ACCullFaceExecute);
  on(ACTexturing, "ACTexturingExecute", &TfrmVisualizaGL::ACTexturingExecute);
  on(ACFPS, "ACFPSExecute", &TfrmVisualizaGL::ACFPSExecute);
  on(ACLighting, "ACLightingExecute", &TfrmVisualizaGL::ACLightingExecute);
  on(ActionBackground, "ActionBackgroundExecute", &TfrmVisualizaGL::ActionBackgroundExecute);
  on(ACVerPilha, "ACVerPilhaExecute", &TfrmVisualizaGL::ACVerPilhaExecute);
  on(ACVerRef, "ACVerRefExecute", &TfrmVisualizaGL::ACVerRefExecute);
  for (QAction* item : {MIAADefault, MIAA2X, MIAA4X})
    connect(item, &QAction::triggered, this,
            [this, item] { platform::Guard("MIAADefaultClick", [&] { MIAADefaultClick(item); }); });
  platform::ConnectGuarded(btOrtho, &QToolButton::clicked, this, "btOrthoClick", &TfrmVisualizaGL::btOrthoClick);
}

// ---- apply routines ----

void TfrmVisualizaGL::ApplyShadeModeToMaterial(bool& suave, bool& arame) const {
  if (ACShadeSmooth->isChecked()) {
    suave = true;
    arame = false;
  } else if (ACFlatShading->isChecked()) {
    suave = false;
    arame = false;
  } else if (ACWireframe->isChecked()) {
    suave = true;
    arame = true;
  }
}

void TfrmVisualizaGL::ApplyShadeMode() {
  view::TSceneViewer* v = Viewer();
  if (!v) return;
  // Both model materials take the same mode, so the view keeps one.
  ApplyShadeModeToMaterial(v->sombreamentoSuave, v->arame);
  v->iluminacao = ACLighting->isChecked();
  v->update();
}

void TfrmVisualizaGL::ApplyFaceCull() {
  // Two-sided lighting goes with culling off; the view derives it from the same flag.
  if (view::TSceneViewer* v = Viewer()) {
    v->faceCulling = ACCullFace->isChecked();
    v->update();
  }
}

void TfrmVisualizaGL::ApplyFPS() {
  if (ACFPS->isChecked()) {
    QuadrosDesdeReinicio = 0;
    ReinicioQuadrosMs = QDateTime::currentMSecsSinceEpoch();
    Timer->start();
    GLSceneViewer->update();  // the cadencer keeps redrawing from here on
  } else {
    Timer->stop();
    st1->SetPanelText(1, "--- FPS");
  }
}

void TfrmVisualizaGL::ApplyFSAA() {
  if (MIAA4X->isChecked()) AmostrasFSAA = 4;
  else if (MIAA2X->isChecked()) AmostrasFSAA = 2;
  else AmostrasFSAA = 0;
  if (view::TSceneViewer* v = Viewer()) v->SetAmostras(AmostrasFSAA);
}

void TfrmVisualizaGL::ApplyBgColor(int32_t color) {
  doc.BkColor = ResolveCor(color);
  const QColor cor = ParaQColor(doc.BkColor);
  if (view::TSceneViewer* v = Viewer()) {
    v->fundo = cor;
    v->update();
  }
  QPalette pal = Panel1->palette();
  pal.setColor(QPalette::Window, cor);
  Panel1->setPalette(pal);
  QPixmap quadrado(16, 16);
  quadrado.fill(cor);
  QPainter p(&quadrado);
  p.setPen(ParaQColor(doc.BkColor ^ 0xFFFFFF));
  p.drawRect(0, 0, 15, 15);
  p.end();
  Fundo1->setIcon(QIcon(quadrado));
}

// ---- view mode ----

namespace {
void Marca(QAction* a, bool v) { a->setChecked(v); }
}  // namespace

void TfrmVisualizaGL::ACShadeSmoothExecute() {
  Marca(ACLighting, true);
  Marca(ACShadeSmooth, true);
  Marca(ACFlatShading, false);
  Marca(ACWireframe, false);
  Marca(AcPointView, false);
  ApplyShadeMode();
}

void TfrmVisualizaGL::ACFlatShadingExecute() {
  Marca(ACLighting, true);
  Marca(ACFlatShading, true);
  Marca(ACShadeSmooth, false);
  Marca(ACWireframe, false);
  Marca(AcPointView, false);
  ApplyShadeMode();
}

void TfrmVisualizaGL::ACWireframeExecute() {
  Marca(ACWireframe, true);
  Marca(ACLighting, false);
  Marca(ACShadeSmooth, false);
  Marca(ACFlatShading, false);
  Marca(AcPointView, false);
  ApplyShadeMode();
}

void TfrmVisualizaGL::AcPointViewExecute() {
  Marca(AcPointView, true);
  Marca(ACLighting, false);
  Marca(ACShadeSmooth, false);
  Marca(ACFlatShading, false);
  Marca(ACWireframe, false);
  ApplyShadeMode();
}

// ---- toggles (a checkable action has already flipped when its handler runs) ----

void TfrmVisualizaGL::ACCullFaceExecute() { ApplyFaceCull(); }

void TfrmVisualizaGL::ACTexturingExecute() {
  const bool ligado = ACTexturing->isChecked();
  if (!doc.ImTextura.empty()) doc.textura = ligado;
  ACLighting->setChecked(!ligado);  // lighting stays off while the images are meant to show
  if (doc.Material) {
    if (doc.textura) doc.Material->ColorirTriangulacao(255, 255, 255);
    else doc.Material->ColorirTriangulacao(255, 127, 0);
  }
  DefinirCores();
  ApplyShadeMode();
  GLSceneViewer->update();
}

void TfrmVisualizaGL::ACFPSExecute() { ApplyFPS(); }

void TfrmVisualizaGL::ACLightingExecute() {
  ApplyShadeMode();
  DefinirCores();
}

void TfrmVisualizaGL::ActionBackgroundExecute() {
  view::TSceneViewer* v = Viewer();
  const int32_t atual = v ? DeQColor(v->fundo) : doc.BkColor;
  ColorDialogColor = atual;
  if (const auto c = platform::Dialogs().ChooseColor(atual)) {
    ColorDialogColor = *c;
    ApplyBgColor(ColorDialogColor);
  }
}

void TfrmVisualizaGL::MIAADefaultClick(QAction* item) {
  item->setChecked(true);
  ApplyFSAA();
}

void TfrmVisualizaGL::btOrthoClick() {
  view::TSceneViewer* v = Viewer();
  if (!v) return;
  v->camera.ortogonal = btOrtho->isChecked();
  const float m = std::max({tamanho.x(), tamanho.y(), tamanho.z()});
  const float d = v->camera.DistanciaAlvo();
  if (m > 0) {
    // A camera standing on its target has no scale to derive; it keeps the one it has.
    if (m < 1 || v->camera.ortogonal) {
      if (d > 0) v->camera.escala = 0.53f / d;
    } else {
      v->camera.escala = 1;
    }
  }
  v->update();
}

void TfrmVisualizaGL::ACVerPilhaExecute() { GLSceneViewer->update(); }

void TfrmVisualizaGL::ACVerRefExecute() { GLSceneViewer->update(); }
