// The 3D view of the main window: display colours and normals, the drawing of a frame, the
// camera reset and the mouse navigation.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/DelphiNum.h"
#include "platform/Runtime.h"
#include "platform/qt/QtGuard.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/view/Cena.h"
#include "workspace/view/Contornos.h"
#include "workspace/view/Cores.h"
#include "workspace/view/Navegacao.h"
#include "workspace/view/SceneViewer.h"
#include "workspace/view/Texturas.h"

namespace {

// Local coordinate of a typed world coordinate; a box without a number counts as local 0.
double Local(const QLineEdit* box, Extended translacao) {
  // Returns the typed value minus the model's translation: "1000.5" with translation 1000 gives
  // 0.5. Text that does not parse gives 0 directly, not minus the translation.
  Extended v = 0;
  if (!platform::TryStrToFloat(box->text().toStdString(), v)) return 0;
  return static_cast<double>(v - translacao);
}

}  // namespace

// Null when GLSceneViewer is not a TSceneViewer; callers test the result before use.
view::TSceneViewer* TfrmVisualizaGL::Viewer() const { return qobject_cast<view::TSceneViewer*>(GLSceneViewer); }

// Routes the viewer's rendering, mouse and wheel events to the form's handlers, each handler
// wrapped in platform::Guard with its name, then connects the timer, actions and check boxes the
// same way.
void TfrmVisualizaGL::ConectarVista() {
  view::TSceneViewer* v = Viewer();
  if (v) {
    v->onRender = [this](view::TDrawSink& s, const view::TFrustum& f) { PilhasRender(s, f); };
    v->onEnter = [this] { platform::Guard("GLSceneViewerMouseEnter", [&] { GLSceneViewerMouseEnter(); }); };
    v->onLeave = [this] { platform::Guard("GLSceneViewerMouseLeave", [&] { GLSceneViewerMouseLeave(); }); };
    v->onMousePress = [this](QMouseEvent* e) {
      platform::Guard("GLSceneViewerMouseDown", [&] { GLSceneViewerMouseDown(e); });
    };
    v->onMouseMove = [this](QMouseEvent* e) {
      platform::Guard("GLSceneViewerMouseMove", [&] { GLSceneViewerMouseMove(e); });
    };
    v->onMouseRelease = [this](QMouseEvent* e) {
      platform::Guard("GLSceneViewerMouseUp", [&] { GLSceneViewerMouseUp(e); });
    };
    v->onWheel = [this](QWheelEvent* e) {
      bool handled = false;
      platform::Guard("FormMouseWheel", [&] {
        handled = FormMouseWheel(e->angleDelta().y(), e->globalPosition().toPoint());
      });
      // A wheel event outside the view is left unaccepted, so Qt passes it on to the parent
      // widget.
      e->setAccepted(handled);
    };
  }
  auto on = [this](auto* sender, auto signal, const char* name, void (TfrmVisualizaGL::*slot)()) {
    platform::ConnectGuarded(sender, signal, this, name, slot);
  };
  on(Timer1, &QTimer::timeout, "Timer1Timer", &TfrmVisualizaGL::Timer1Timer);
  on(ACResetView, &QAction::triggered, "ACResetViewExecute", &TfrmVisualizaGL::ACResetViewExecute);
  on(ACZoomIn, &QAction::triggered, "ACZoomInExecute", &TfrmVisualizaGL::ACZoomInExecute);
  on(ACZoomOut, &QAction::triggered, "ACZoomOutExecute", &TfrmVisualizaGL::ACZoomOutExecute);
  on(ACSpectrum, &QAction::triggered, "ACSpectrumExecute", &TfrmVisualizaGL::ACSpectrumExecute);
  on(cbStepview, &QCheckBox::clicked, "cbStepviewClick", &TfrmVisualizaGL::cbStepviewClick);
  on(spPointSize, &QSpinBox::valueChanged, "spPointSizeChange", &TfrmVisualizaGL::spPointSizeChange);
  on(cbAlturas, &QCheckBox::clicked, "cbAlturasClick", &TfrmVisualizaGL::cbAlturasClick);
  // cbCruzCod reuses cbAlturasClick, since both only need a repaint.
  on(cbCruzCod, &QCheckBox::clicked, "cbAlturasClick", &TfrmVisualizaGL::cbAlturasClick);
  on(Button28, &QPushButton::clicked, "Button28Click", &TfrmVisualizaGL::Button28Click);
  on(Button30, &QPushButton::clicked, "Button30Click", &TfrmVisualizaGL::Button30Click);
  on(adCor, &QCheckBox::clicked, "adCorClick", &TfrmVisualizaGL::adCorClick);
  on(cbCorSpectrumNormal, &QCheckBox::clicked, "cbCorSpectrumNormalClick",
     &TfrmVisualizaGL::cbCorSpectrumNormalClick);
}

// ---- colours and normals ----

void TfrmVisualizaGL::CalculaNormaisTriangulos() {
  if (doc.Material) view::CalculaNormais(*doc.Material, doc.Normal, 5);
  if (doc.PlanoRef) view::CalculaNormais(*doc.PlanoRef, doc.rnormal, 1);
}

void TfrmVisualizaGL::DefinirCores() {
  // Each model is coloured with the other passed alongside, so nothing is done unless both exist.
  if (!doc.Material || !doc.PlanoRef) return;
  const bool spectrum = ACSpectrum->isChecked();
  const bool vermelho = adCor->isChecked();
  view::DefinirCoresModelo(*doc.Material, *doc.PlanoRef, spectrum, vermelho);
  view::DefinirCoresModelo(*doc.PlanoRef, *doc.Material, spectrum, vermelho);
}

void TfrmVisualizaGL::ACSpectrumExecute() {
  // The action's check state has already flipped.
  DefinirCores();
  ApplyShadeMode();
  GLSceneViewer->update();
}

void TfrmVisualizaGL::adCorClick() {
  DefinirCores();
  GLSceneViewer->update();
}

void TfrmVisualizaGL::cbCorSpectrumNormalClick() {
  GLSceneViewer->update();
  platform::SetBusy(false);
}

// ---- drawing ----

void TfrmVisualizaGL::PilhasRender(view::TDrawSink& sink, const view::TFrustum& frustum) {
  // Rebuilt on every frame from doc and the widgets' current states, so a toggled check box shows
  // at the next update; nothing is drawn until both models exist.
  if (!doc.Material || !doc.PlanoRef) return;
  view::TCenaEntrada e;
  e.material = doc.Material;
  e.planoRef = doc.PlanoRef;
  e.normal = &doc.Normal;
  e.rnormal = &doc.rnormal;
  e.area = &doc.Area;
  e.texturas = &doc.ImTextura;
  e.frustum = frustum;
  e.calculandoVolume = doc.calculandoVolume;
  e.elevando = doc.elevando;
  e.arquivoaberto = doc.arquivoaberto;
  e.stepview = doc.stepview;
  e.selecionando = doc.SelecionandoOpenGL;
  e.textura = doc.textura;
  e.pilhaOculta = tbPilha && tbPilha->isChecked();
  e.refOculta = tbRef && tbRef->isChecked();
  e.pointView = AcPointView->isChecked();
  e.pointSize = spPointSize->value();
  e.corPelaNormal = cbCorSpectrumNormal->isChecked();
  e.alturas = cbAlturas->isChecked();
  e.cruzCod = cbCruzCod->isChecked();
  e.codCruz = edCodCruz->text().toStdString();
  QWidget* pagina = PageControl1->currentWidget();
  // e.pontosRef is set only while TabSheet4 or TabSheet2 is the current page.
  e.pontosRef = pagina == TabSheet4 || pagina == TabSheet2;
  if (view::TSceneViewer* v = Viewer()) e.distanciaAlvo = v->camera.DistanciaAlvo();
  e.texturaDaImagem = texturas::TexturaDaImagem;
  e.desenhaCurvas = cbCurvas->isChecked();
  e.curvas = [this](view::TDrawSink& s, const view::TFrustum& f) {
    view::desenhacurvasdenivel(s, f, doc.Material, doc.PlanoRef, cbCombinado && cbCombinado->isChecked());
  };
  const view::TCenaContagem c = view::PilhasRender(sink, e);
  // The counts go to status panel 5 only when one of those tabs is visible.
  if (TabVisible(TabSheet4) || TabVisible(TabSheet2)) st1->SetPanelText(5, view::LinhaContagem(*doc.Material, *doc.PlanoRef, c));
}

// ---- camera ----

void TfrmVisualizaGL::InicializaDesenho(bool resetCamera) {
  // Each action's tooltip becomes its text. With resetCamera, the undo position returns to 0
  // before DoResetCamera records the new view, and both step values return to 1.
  for (QAction* a : findChildren<QAction*>()) a->setToolTip(a->text());
  CalculaNormaisTriangulos();
  ApplyFSAA();
  ApplyBgColor(doc.BkColor);
  ApplyFPS();
  if (resetCamera) {
    Historico.Undo = 0;
    DoResetCamera();
    doc.stepview = 1;
    doc.stepview1 = 1;
  }
}

void TfrmVisualizaGL::DoResetCamera() {
  if (!doc.Material || !doc.PlanoRef) return;
  view::TSceneViewer* v = Viewer();
  if (v) {
    // The projection is taken from btOrtho before the reset computes the view.
    v->camera.ortogonal = btOrtho->isChecked();
    const view::TResultadoReset r = view::ResetCamera(v->camera, *doc.Material, *doc.PlanoRef);
    if (r.caixa) {
      LocalInicial = r.LocalInicial;
      tamanho = r.tamanho;
      // A view is added to the undo history only when the reset found a box with some positive
      // extent.
      if (std::max({tamanho.x(), tamanho.y(), tamanho.z()}) > 0) SomaUndo();
    }
    v->update();
  }
  // ValStepView is derived from the material's points even when there is no viewer.
  doc.ValStepView = view::ValStepViewDe(doc.Material->tPoints);
}

void TfrmVisualizaGL::ACResetViewExecute() { DoResetCamera(); }

// Reads the depth buffer under the pixel and unprojects it; the point counts only when depth and
// height fall inside the window built from the models not hidden through tbPilha and tbRef.
std::optional<QVector3D> TfrmVisualizaGL::PickProfundidade(int x, int y) {
  view::TSceneViewer* v = Viewer();
  if (!v) return std::nullopt;
  const float d = v->DepthAt(x, y);
  const QVector3D p = v->PontoNaProfundidade(x, y, d);
  const auto janela = view::JanelaCota(*doc.Material, !tbPilha->isChecked(), *doc.PlanoRef, !tbRef->isChecked());
  if (!view::DentroJanela(janela, d, p.z())) return std::nullopt;
  return p;
}

// When the depth pick fails, view::PontoMaisProximo2D is asked with the ray between depths 0 and 1
// at that pixel; without a viewer the zero vector comes back.
QVector3D TfrmVisualizaGL::PontoSobMouse(int x, int y) {
  view::TSceneViewer* v = Viewer();
  if (!v) return {};
  if (const auto p = PickProfundidade(x, y)) return *p;
  return view::PontoMaisProximo2D(*doc.Material, *doc.PlanoRef, v->PontoNaProfundidade(x, y, 0.0f),
                                  v->PontoNaProfundidade(x, y, 1.0f));
}

// ---- mouse ----

void TfrmVisualizaGL::GLSceneViewerMouseEnter() {
  // doc.editandoDesenho gates the mouse handlers and FormKeyUp; the view takes focus so key
  // releases arrive.
  doc.editandoDesenho = true;
  GLSceneViewer->setFocus();
}

void TfrmVisualizaGL::GLSceneViewerMouseLeave() {
  // Leaving while a coarse step view is drawn restores the normal step, drops the pivot and
  // records the view in undo.
  if (doc.editandoDesenho && doc.stepview != doc.stepview1) {
    doc.stepview = doc.stepview1;
    PivotPointVector = QVector3D();
    GLSceneViewer->update();
    SomaUndo();
    ZoomJanela = false;
  }
  doc.editandoDesenho = false;
}

void TfrmVisualizaGL::GLSceneViewerMouseDown(QMouseEvent* e) {
  if (!doc.editandoDesenho) return;
  // mx and my keep the previous position; the move handler turns their difference into camera
  // deltas.
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  mx = x;
  my = y;
  const Qt::MouseButton b = e->button();
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  if (b == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)) LigaSelecao();
  // Without the selection tool, drawing goes coarse (ValStepView) for the drag; with it, the press
  // starts a rectangle.
  if (!doc.selecionar) doc.stepview = doc.ValStepView;
  else IniciaSelecaoRetangulo();
  // A pivot is picked for left, middle, Shift+right or any press with the tool on; other presses
  // use the zero vector.
  if (b == Qt::LeftButton || b == Qt::MiddleButton || (b == Qt::RightButton && shift) || doc.selecionar)
    PivotPointVector = PontoSobMouse(x, y);
  else
    PivotPointVector = QVector3D();
  // Must follow the pivot pick, since the profile and distance steps copy PivotPointVector.
  MedicaoNaPressao();
  // The band starts collapsed at the press point, so a release at the same pixel counts as a plain
  // click.
  MouseRect = {x, y, x, y};
  GLSceneViewer->setCursor(Qt::PointingHandCursor);
}

void TfrmVisualizaGL::GLSceneViewerMouseMove(QMouseEvent* e) {
  if (!doc.editandoDesenho) return;
  view::TSceneViewer* v = Viewer();
  if (!v) return;
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  if (const auto p = PickProfundidade(x, y)) {
    // World coordinates are the local point plus the material's translation. Panel 4 is the one
    // sbSelClick writes to.
    st1->SetPanelText(2, "E=" + view::FormatoN(static_cast<double>(p->x() + doc.Material->TranslacaoX)));
    st1->SetPanelText(3, "N=" + view::FormatoN(static_cast<double>(p->y() + doc.Material->TranslacaoY)));
    st1->SetPanelText(4, "Z=" + view::FormatoN(static_cast<double>(p->z() + doc.Material->TranslacaoZ)));
  } else {
    st1->SetPanelText(2, "E=");
    st1->SetPanelText(3, "N=");
    st1->SetPanelText(4, "Z=");
  }
  if (GestoComFaixa()) {
    MouseRect.Right = x;
    MouseRect.Bottom = y;
    v->update();
  }
  const Qt::MouseButtons b = e->buttons();
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  // Navigation happens only with the selection tool off. Deltas are from the previous event:
  // dragging the right button up 10 pixels calls AjustaDistanciaAlvo(20). Shift+middle marks a
  // window zoom, finished at the release.
  if (!doc.selecionar) {
    if ((b & Qt::MiddleButton) && shift) {
      ZoomJanela = true;
      MouseRect.Right = x;
      MouseRect.Bottom = y;
      v->update();
    }
    if ((b & Qt::LeftButton) && !shift) v->camera.MoveAroundPivotPoint(PivotPointVector, float(my - y), float(mx - x));
    if ((b & Qt::RightButton) && !shift) v->camera.AjustaDistanciaAlvo(2.0 * (my - y));
    if ((b & Qt::RightButton) && shift) v->camera.RotateCamera(PivotPointVector, float(mx - x));
    if ((b & Qt::MiddleButton) && !shift) v->camera.Pan(0, float(mx - x), float(y - my), v->width(), v->height());
    // Coarse step view while any button is held, normal step otherwise.
    doc.stepview = (b & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)) ? doc.ValStepView : doc.stepview1;
    if (b) v->update();
  }
  mx = x;
  my = y;
}

void TfrmVisualizaGL::GLSceneViewerMouseUp(QMouseEvent* e) {
  if (!doc.editandoDesenho) return;
  view::TSceneViewer* v = Viewer();
  if (!v) return;
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  doc.stepview = doc.stepview1;
  if (ZoomJanela) {
    // The window zoom aims at the point under the band's centre: Left 100 and Right 300 give cx
    // 200.
    const int cx = std::abs(MouseRect.Left + MouseRect.Right) / 2;
    const int cy = std::abs(MouseRect.Top + MouseRect.Bottom) / 2;
    const QVector3D p = PontoSobMouse(cx, cy);
    v->camera.ZoomJanela(MouseRect.Left, MouseRect.Top, MouseRect.Right, MouseRect.Bottom, p, v->width(),
                         v->height());
    ZoomJanela = false;
  }
  // Each finished navigation records a view in undo, except while AguardaSegundoPontoDistancia
  // holds.
  if (!doc.selecionar && !AguardaSegundoPontoDistancia()) SomaUndo();
  v->update();
  // A click without drag in selection mode stops here, keeping the pointing cursor, the pivot and
  // the measurement state.
  if (ConcluiSelecaoRetangulo()) return;
  GLSceneViewer->setCursor(Qt::CrossCursor);
  MedicaoNaSoltura(x, y);
  PivotPointVector = QVector3D();
}

// Only wheel events over the view are handled. A notch of 120 gives AjustaDistanciaAlvo(480), the
// value the zoom actions use. Timer1 is restarted on each notch, so Timer1Timer runs after the
// wheel stops, restoring the normal step and recording one undo entry.
bool TfrmVisualizaGL::FormMouseWheel(int delta, const QPoint& screenPos) {
  view::TSceneViewer* v = Viewer();
  if (!v || !v->rect().contains(v->mapFromGlobal(screenPos))) return false;
  Timer1->stop();
  v->camera.AjustaDistanciaAlvo(4.0 * delta);
  doc.stepview = doc.ValStepView;
  v->update();
  Timer1->start();
  return true;
}

// Stops itself, so it acts once per burst of wheel or zoom events.
void TfrmVisualizaGL::Timer1Timer() {
  Timer1->stop();
  doc.stepview = doc.stepview1;
  GLSceneViewer->update();
  SomaUndo();
}

// One wheel notch each way, ending like a wheel zoom.
void TfrmVisualizaGL::ACZoomInExecute() {
  view::TSceneViewer* v = Viewer();
  if (!v) return;
  Timer1->stop();
  v->camera.AjustaDistanciaAlvo(480);
  doc.stepview = doc.ValStepView;
  v->update();
  Timer1->start();
}

void TfrmVisualizaGL::ACZoomOutExecute() {
  view::TSceneViewer* v = Viewer();
  if (!v) return;
  Timer1->stop();
  v->camera.AjustaDistanciaAlvo(-480);
  doc.stepview = doc.ValStepView;
  v->update();
  Timer1->start();
}

void TfrmVisualizaGL::cbStepviewClick() {
  // When checked, both step values take the partial step from ValStepView; when unchecked, both
  // are 1.
  if (cbStepview->isChecked()) doc.stepview1 = doc.stepview = view::StepViewParcial(doc.ValStepView);
  else doc.stepview1 = doc.stepview = 1;
  GLSceneViewer->update();
  platform::SetBusy(false);
}

void TfrmVisualizaGL::spPointSizeChange() { GLSceneViewer->update(); }

void TfrmVisualizaGL::cbAlturasClick() { GLSceneViewer->update(); }

void TfrmVisualizaGL::Button28Click() {
  view::TSceneViewer* v = Viewer();
  if (!v || !doc.Material) return;
  const float e = float(Local(Edit11, doc.Material->TranslacaoX));
  const float n = float(Local(Edit12, doc.Material->TranslacaoY));
  const float z = float(Local(Edit13, doc.Material->TranslacaoZ));
  // Places the camera 100 units straight above the typed point, looking down at it with focal 100.
  v->camera.focal = 100;
  v->camera.posicao = QVector3D(e, n, z + 100);
  v->camera.alvo = QVector3D(e, n, z);
  // The far end of the view reaches past the point looked at, as the reset has it for its own
  // distance: set for a small survey seen from close by, it would cut the survey away.
  const float tam = std::max({tamanho.x(), tamanho.y(), tamanho.z(), 1.0f});
  // A largest extent of 40 makes the depth at least 150 + 80 = 230; an existing larger depth
  // stays.
  v->camera.profundidade = std::max(v->camera.profundidade, 1.5f * 100 + 2 * tam);
  SomaUndo();
  v->update();
}

void TfrmVisualizaGL::Button30Click() {
  const std::string s = QApplication::clipboard()->text().toStdString();
  // Edit11 is cleared first, so clipboard text that does not parse leaves the east box empty and
  // the camera unmoved.
  Edit11->clear();
  const auto c = view::InterpretaColado(s);
  if (!c) return;
  Edit11->setText(QString::fromStdString(c->este));
  Edit12->setText(QString::fromStdString(c->norte));
  Edit13->setText(QString::fromStdString(c->cota));
  Button28Click();
}
