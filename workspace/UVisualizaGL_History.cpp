// The view history (undo and redo of camera movements), the four report pictures of the view
// and what runs around every frame of the view: the multisample check, the rubber-band
// overlays of the gestures and the frame rate.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTimer>
#include <GL/gl.h>
#include <algorithm>

#include "platform/DelphiNum.h"
#include "platform/Runtime.h"
#include "platform/qt/QtGuard.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/view/SceneViewer.h"

#ifndef GL_MAX_SAMPLES
#define GL_MAX_SAMPLES 0x8D57
#endif

namespace {

TVetor3f Vet(const QVector3D& v) { return {v.x(), v.y(), v.z()}; }
QVector3D Vet(const TVetor3f& v) { return {v[0], v[1], v[2]}; }

// The picture of the view is taken without the rubber bands.
bool fotografando = false;

}  // namespace

// ---- the history itself ----

bool TfrmVisualizaGL::THistoricoVista::Registra(const TVetor3f& c, const TVetor3f& cu, const TVetor3f& t,
                                                const TVetor3f& tu) {
  // A pure roll leaves the position where it was and is not recorded.
  if (UltimoLocalCamera[Undo] == c) return false;
  if (Undo < MaxUndo) {
    ++Undo;
  } else {
    for (auto* a : {&UltimoLocalCamera, &UltimoUpCamera, &UltimoLocalTarget, &UltimoUpTarget})
      std::copy(a->begin() + 1, a->end(), a->begin());
  }
  UltimoLocalCamera[Undo] = c;
  UltimoUpCamera[Undo] = cu;
  UltimoLocalTarget[Undo] = t;
  UltimoUpTarget[Undo] = tu;
  return true;
}

int32_t TfrmVisualizaGL::THistoricoVista::Desfaz() {
  // Nothing recorded since the reset: entry 0 holds no view.
  if (Undo <= 0) return -1;
  if (!redoHabilitado) {
    QuantUndo = Undo;
    redoHabilitado = true;
  }
  if (Undo > 1) --Undo;
  return Undo;
}

int32_t TfrmVisualizaGL::THistoricoVista::Refaz() {
  int32_t destino = -1;
  if (Undo < QuantUndo) destino = ++Undo;
  if (Undo >= QuantUndo) redoHabilitado = false;
  return destino;
}

// ---- the window's side ----

void TfrmVisualizaGL::ConectarHistorico() {
  auto on = [this](auto* sender, auto signal, const char* name, void (TfrmVisualizaGL::*slot)()) {
    platform::ConnectGuarded(sender, signal, this, name, slot);
  };
  on(ViewUndo, &QAction::triggered, "ViewUndoExecute", &TfrmVisualizaGL::ViewUndoExecute);
  on(ViewRedo, &QAction::triggered, "ViewRedoExecute", &TfrmVisualizaGL::ViewRedoExecute);
  on(Image1, &TClickLabel::Click, "Image1Click", &TfrmVisualizaGL::Image1Click);
  on(Image2, &TClickLabel::Click, "Image2Click", &TfrmVisualizaGL::Image2Click);
  on(Image3, &TClickLabel::Click, "Image3Click", &TfrmVisualizaGL::Image3Click);
  on(Image4, &TClickLabel::Click, "Image4Click", &TfrmVisualizaGL::Image4Click);
  on(Timer, &QTimer::timeout, "TimerTimer", &TfrmVisualizaGL::TimerTimer);
  view::TSceneViewer* v = Viewer();
  if (!v) return;
  // The overlays are drawn over the scene of the same frame.
  auto cena = v->onRender;
  v->onRender = [this, cena](view::TDrawSink& s, const view::TFrustum& f) {
    if (cena) cena(s, f);
    platform::Guard("GLSceneViewerPostRender", [&] { GLSceneViewerPostRender(); });
  };
  connect(v, &QOpenGLWidget::frameSwapped, this, [this, v] {
    ++QuadrosDesdeReinicio;
    platform::Guard("GLSceneViewerBeforeRender", [&] { GLSceneViewerBeforeRender(); });
    platform::Guard("GLSceneViewerAfterRender", [&] { GLSceneViewerAfterRender(); });
    // The cadencer: continuous frames while the frame rate is shown.
    if (ACFPS->isChecked()) v->update();
  });
}

void TfrmVisualizaGL::SomaUndo() {
  view::TSceneViewer* v = Viewer();
  if (!v) return;
  const view::TViewCamera& c = v->camera;
  if (!Historico.Registra(Vet(c.posicao), Vet(c.UpBruto()), Vet(c.alvo), Vet(c.alvoUp))) return;
  st1->SetPanelText(1, "U=" + std::to_string(Historico.Undo));
}

void TfrmVisualizaGL::PosicionaCamera(const TVetor3f& c, const TVetor3f& cu, const TVetor3f& t, const TVetor3f& tu) {
  view::TSceneViewer* v = Viewer();
  if (!v) return;
  v->camera.posicao = Vet(c);
  v->camera.SetUp(Vet(cu));
  v->camera.alvo = Vet(t);
  v->camera.alvoUp = Vet(tu);
  v->update();
}

void TfrmVisualizaGL::ViewUndoExecute() {
  const int32_t e = Historico.Desfaz();
  ViewRedo->setEnabled(Historico.redoHabilitado);
  if (e < 0) return;
  const auto& h = Historico;
  PosicionaCamera(h.UltimoLocalCamera[e], h.UltimoUpCamera[e], h.UltimoLocalTarget[e], h.UltimoUpTarget[e]);
  st1->SetPanelText(1, "U=" + std::to_string(h.Undo));
}

void TfrmVisualizaGL::ViewRedoExecute() {
  const int32_t e = Historico.Refaz();
  const auto& h = Historico;
  if (e >= 0)
    PosicionaCamera(h.UltimoLocalCamera[e], h.UltimoUpCamera[e], h.UltimoLocalTarget[e], h.UltimoUpTarget[e]);
  ViewRedo->setEnabled(h.redoHabilitado);
  st1->SetPanelText(1, "U=" + std::to_string(h.Undo));
}

// ---- report pictures ----

QImage TfrmVisualizaGL::ScreenShot() {
  view::TSceneViewer* v = Viewer();
  if (!v) return {};
  const QColor escolhida = v->fundo;
  v->fundo = Qt::white;
  fotografando = true;
  QImage foto = v->grabFramebuffer();
  fotografando = false;
  v->fundo = escolhida;
  v->update();
  return foto;
}

namespace {
void PoeFoto(TClickLabel* imagem, const QImage& foto) {
  if (foto.isNull()) return;
  imagem->setScaledContents(true);  // stretched to its panel
  imagem->setPixmap(QPixmap::fromImage(foto));
}
}  // namespace

void TfrmVisualizaGL::Image1Click() {
  PoeFoto(Image1, ScreenShot());
  doc.im1 = true;
}
void TfrmVisualizaGL::Image2Click() {
  PoeFoto(Image2, ScreenShot());
  doc.im2 = true;
}
void TfrmVisualizaGL::Image3Click() {
  PoeFoto(Image3, ScreenShot());
  doc.im3 = true;
}
void TfrmVisualizaGL::Image4Click() {
  PoeFoto(Image4, ScreenShot());
  doc.im4 = true;
}

// ---- frame events ----

void TfrmVisualizaGL::GLSceneViewerBeforeRender() {
  view::TSceneViewer* v = Viewer();
  if (!v || !v->context()) return;
  static int amostrasMax = -1;  // one answer per process: the driver does not change
  if (amostrasMax < 0) {
    v->makeCurrent();
    GLint n = 0;
    v->context()->functions()->glGetIntegerv(GL_MAX_SAMPLES, &n);
    amostrasMax = v->context()->functions()->glGetError() == GL_NO_ERROR ? n : 0;
    v->doneCurrent();
  }
  AplicaSuporteMultiamostragem(amostrasMax);
}

void TfrmVisualizaGL::AplicaSuporteMultiamostragem(int32_t amostrasMax) {
  if (amostrasMax >= 2) return;
  MIAADefault->setChecked(true);
  MIAA2X->setEnabled(false);
  MIAA4X->setEnabled(false);
}

void TfrmVisualizaGL::GLSceneViewerPostRender() {
  view::TSceneViewer* v = Viewer();
  if (!v || doc.SelecionandoOpenGL || fotografando) return;
  const bool faixa = ZoomJanela || selecionando;
  const bool linha = Medindo_Distancia;
  const bool perfil = Medir_Perfil2;  // the profile's second point is awaited from mp
  if (!faixa && !linha && !perfil) return;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, v->width(), v->height(), 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glLineWidth(1);
  glColor3ub(255, 255, 255);
  // Pixel centres, so that one-pixel lines land on the pixels named.
  const struct {
    float l, t, r, b;
  } r{MouseRect.Left + 0.5f, MouseRect.Top + 0.5f, MouseRect.Right + 0.5f, MouseRect.Bottom + 0.5f};
  if (faixa) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(r.l, r.t);
    glVertex2f(r.r, r.t);
    glVertex2f(r.r, r.b);
    glVertex2f(r.l, r.b);
    glEnd();
  }
  if (linha) {
    glBegin(GL_LINES);
    glVertex2f(r.l, r.t);
    glVertex2f(r.r, r.b);
    glEnd();
  }
  if (perfil) {
    glBegin(GL_LINES);
    glVertex2f(mp.x() + 0.5f, mp.y() + 0.5f);
    glVertex2f(r.r, r.b);
    glEnd();
  }
  glEnable(GL_DEPTH_TEST);
}

void TfrmVisualizaGL::GLSceneViewerAfterRender() {
  ApplyFSAA();
  // The screen cursor returns to the default after every frame.
  platform::SetBusy(false);
}

void TfrmVisualizaGL::TimerTimer() {
  // Over the time really passed: a busy event loop delivers the tick late.
  const int64_t agora = QDateTime::currentMSecsSinceEpoch();
  const int64_t ms = ReinicioQuadrosMs > 0 && agora > ReinicioQuadrosMs ? agora - ReinicioQuadrosMs : Timer->interval();
  const double fps = QuadrosDesdeReinicio * 1000.0 / double(std::max<int64_t>(1, ms));
  st1->SetPanelText(1, platform::FloatToStrF(fps, 15, 1) + " FPS");
  QuadrosDesdeReinicio = 0;
  ReinicioQuadrosMs = agora;
}
