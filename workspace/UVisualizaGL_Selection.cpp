// The main window's selection: the rectangle selection and the distance tool of the 3D view,
// the editing commands on the selected items, the keyboard shortcuts, the profile corridor
// and the list of the selected triangles' elevations.
#include <QAction>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <cmath>
#include <utility>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Formatacao.h"
#include "platform/Runtime.h"
#include "platform/qt/QtGuard.h"
#include "triangulation/Delaunay.h"
#include "triangulation/Flags.h"
#include "workspace/TfrmDados.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/view/Navegacao.h"
#include "workspace/view/Picking.h"
#include "workspace/view/PickingEdicao.h"
#include "workspace/view/PickingGeometria.h"
#include "workspace/view/SceneViewer.h"

namespace {

// Models before the first file have no arrays; the commands leave them alone.
bool TemDados(const TDelaunay* m) { return m && m->Vertex.Assigned(); }

}  // namespace

// Makes the two tool buttons checkable, since sbSelClick and sbDistClick read their checked state
// as the tool's on/off switch, then hands each button's clicked signal to platform::ConnectGuarded
// with the slot's name as text.
void TfrmVisualizaGL::ConectarSelecao() {
  auto on = [this](auto* sender, auto signal, const char* name, void (TfrmVisualizaGL::*slot)()) {
    platform::ConnectGuarded(sender, signal, this, name, slot);
  };
  sbSel->setCheckable(true);
  sbDist->setCheckable(true);
  on(sbSel, &QPushButton::clicked, "sbSelClick", &TfrmVisualizaGL::sbSelClick);
  on(sbDist, &QPushButton::clicked, "sbDistClick", &TfrmVisualizaGL::sbDistClick);
  on(Button3, &QPushButton::clicked, "Button3Click", &TfrmVisualizaGL::Button3Click);
  on(Button4, &QPushButton::clicked, "Button4Click", &TfrmVisualizaGL::Button4Click);
  on(Button14, &QPushButton::clicked, "Button14Click", &TfrmVisualizaGL::Button14Click);
  on(Button16, &QPushButton::clicked, "Button16Click", &TfrmVisualizaGL::Button16Click);
  on(Button19, &QPushButton::clicked, "Button19Click", &TfrmVisualizaGL::Button19Click);
}

// ---- operations on a model ----

void TfrmVisualizaGL::LimparSelecao(TDelaunay& m, bool v, bool t) {
  // Like the other model operations below, the work is done in view:: and DefinirCores follows, so
  // the colours show the changed flags on both models.
  view::LimparSelecao(m, v, t);
  DefinirCores();
}

void TfrmVisualizaGL::SelecionarTudo(TDelaunay& m, bool v, bool t) {
  view::SelecionarTudo(m, v, t);
  DefinirCores();
}

void TfrmVisualizaGL::InverterSelecao(TDelaunay& m, bool v, bool t) {
  view::InverterSelecao(m, v, t);
  DefinirCores();
}

namespace {

// How many triangles and vertices of the model are deleted.
std::pair<Integer, Integer> Apagados(const TDelaunay& m) {
  // Indices run from 1 to UltimoTriangulo and UltimoVertice; an array that is not assigned counts
  // 0.
  std::pair<Integer, Integer> n{0, 0};
  if (m.Triangle.Assigned())
    for (Integer t = 1, last = m.UltimoTriangulo(); t <= last; ++t) n.first += m.Triangle[t].Invalido ? 1 : 0;
  if (m.Vertex.Assigned())
    for (Integer i = 1, last = m.UltimoVertice(); i <= last; ++i) n.second += m.Vertex[i].invalido ? 1 : 0;
  return n;
}

}  // namespace

void TfrmVisualizaGL::ApagarSelecionados(TDelaunay& m, bool v, bool t) {
  // The counts before and after decide whether the results are cleared: deleting an empty
  // selection leaves, say, (3, 5) at (3, 5), and the volumes shown stay. The state of cbApagaT is
  // passed through to view::ApagarSelecionados.
  const auto antes = Apagados(m);
  view::ApagarSelecionados(m, v, t, cbApagaT->isChecked());
  // The volumes shown were measured with what is now gone.
  if ((&m == doc.Material || &m == doc.PlanoRef) && Apagados(m) != antes) LimparResultados();
  DefinirCores();
}

void TfrmVisualizaGL::RecuperarApagados(TDelaunay& m, bool v, bool t) {
  const auto antes = Apagados(m);
  view::RecuperarApagados(m, v, t);
  if ((&m == doc.Material || &m == doc.PlanoRef) && Apagados(m) != antes) LimparResultados();
  DefinirCores();
}

void TfrmVisualizaGL::EsconderSelecionados(TDelaunay& m, bool v, bool t) {
  view::EsconderSelecionados(m, v, t);
  DefinirCores();
}

void TfrmVisualizaGL::RecuperarEscondidos(TDelaunay& m, bool v, bool t) {
  view::RecuperarEscondidos(m, v, t);
  DefinirCores();
}

// ---- the selection tool and the shortcuts ----

void TfrmVisualizaGL::sbSelClick() {
  // doc.selecionar is what the mouse handlers test: while it is set, a press starts a rectangle
  // instead of moving the camera. Status panel 4 shows the word, though the move handler rewrites
  // that panel.
  doc.selecionar = sbSel->isChecked();
  st1->SetPanelText(4, doc.selecionar ? "Selecionar" : "");
  GLSceneViewer->setCursor(doc.selecionar ? Qt::DragMoveCursor : Qt::CrossCursor);
}

void TfrmVisualizaGL::FormKeyUp(QKeyEvent* e) {
  // doc.editandoDesenho is set only while the mouse is over the view, so keys act only then.
  if (!doc.editandoDesenho) return;
  // X11 sends a release for every auto-repeat; one command per key stroke.
  if (e->isAutoRepeat()) return;
  if (!TemDados(doc.Material)) return;
  TDelaunay& m = *doc.Material;
  const int key = e->key();
  const Qt::KeyboardModifiers mods = e->modifiers();
  const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
  // Each editing command first turns the selection tool off through sbSelClick, so the button,
  // doc.selecionar and the cursor agree again.
  auto desliga = [this] {
    sbSel->setChecked(false);
    sbSelClick();
  };
  if (key == Qt::Key_Space && !shift) {
    sbSel->setChecked(!sbSel->isChecked());
    sbSelClick();
  }
  // Delete without modifiers deletes the selected vertices and triangles, then clears the
  // selection; Ctrl+Delete alone matches no branch.
  if (key == Qt::Key_Delete && !shift && !ctrl) {
    desliga();
    ApagarSelecionados(m, true, true);
    LimparSelecao(m, true, true);
  }
  if (key == Qt::Key_Delete && shift && ctrl) {
    desliga();
    RecuperarApagados(m, true, true);
  }
  // These tests are separate ifs, so Ctrl+Shift+Delete also reaches the switch, where Delete falls
  // to default.
  if (ctrl) {
    switch (key) {
      case Qt::Key_E:
        desliga();
        EsconderSelecionados(m, true, true);
        LimparSelecao(m, true, true);
        break;
      case Qt::Key_R:
        desliga();
        RecuperarEscondidos(m, true, true);
        LimparSelecao(m, true, true);
        break;
      case Qt::Key_D:
        desliga();
        LimparSelecao(m, true, true);
        break;
      case Qt::Key_T:
        desliga();
        SelecionarTudo(m, true, true);
        break;
      case Qt::Key_I:
        desliga();
        InverterSelecao(m, true, true);
        break;
      // Ctrl+S keeps only the selection in view: the inversion selects everything else, which is
      // then hidden, and the selection is cleared. With nothing selected the key does nothing.
      case Qt::Key_S:
        if (view::ExisteSelecionado(m, true, true)) {
          desliga();
          InverterSelecao(m, true, true);
          EsconderSelecionados(m, true, true);
          LimparSelecao(m, true, true);
        }
        break;
      default: break;
    }
  }
  // The view is redrawn after any key release that got this far, even one that matched no command.
  GLSceneViewer->update();
}

// ---- the mouse handlers' share ----

void TfrmVisualizaGL::LigaSelecao() {
  sbSel->setChecked(true);
  sbSelClick();
}

void TfrmVisualizaGL::IniciaSelecaoRetangulo() { selecionando = true; }

// Runs on each press after the pivot has been picked. The profile takes two presses after
// Button14Click: the first stores pt_perfil_1 and arms Medir_Perfil2, the second stores
// pt_perfil_2 and computes the corridor. Medir_Perfil2 is tested first so the press that arms it
// is not also taken as the second point.
void TfrmVisualizaGL::MedicaoNaPressao() {
  Medindo_Distancia = Medir_Distancia;
  const std::array<float, 4> pivo{PivotPointVector.x(), PivotPointVector.y(), PivotPointVector.z(), 1};
  if (Medir_Perfil2) {
    pt_perfil_2 = pivo;
    Medir_Perfil2 = false;
    Calcula_perfil();
  }
  if (Medir_Perfil) {
    pt_perfil_1 = pivo;
    mp = QPoint(mx, my);
    Medir_Perfil = false;
    Medir_Perfil2 = true;
  }
}

// True while a rubber band should follow the mouse: a rectangle selection, a distance measurement
// or the wait for the profile's second point.
bool TfrmVisualizaGL::GestoComFaixa() const { return selecionando || Medindo_Distancia || Medir_Perfil2; }

// Returns true only for a click without drag while the tool is on, so GLSceneViewerMouseUp stops
// there with the tool still on; every other path returns false.
bool TfrmVisualizaGL::ConcluiSelecaoRetangulo() {
  // The release ends the rubber band, also that of a rectangle whose tool a key turned off.
  selecionando = false;
  if (!doc.selecionar) return false;
  if (MouseRect.Left == MouseRect.Right && MouseRect.Top == MouseRect.Bottom) return true;
  view::TSceneViewer* v = Viewer();
  if (!v || !TemDados(doc.Material)) return false;
  // The flag reaches the scene as e.selecionando while GetPickedDelaunay renders, and is cleared
  // on both ways out, also before rethrowing.
  doc.SelecionandoOpenGL = true;
  // With step view on, the pick renders at stepview 1, and the partial value is restored
  // afterwards.
  if (cbStepview->isChecked()) doc.stepview1 = doc.stepview = 1;
  int32_t hits = 0;
  std::vector<uint32_t> buffer;
  try {
    // The pick renders the scene through PilhasRender inside the rectangle; MarcaSelecionados
    // turns the returned buffer and hit count into selection flags on the material.
    buffer = view::GetPickedDelaunay(
        v->camera, v->width(), v->height(), {MouseRect.Left, MouseRect.Top, MouseRect.Right, MouseRect.Bottom},
        v->faceCulling, [this](view::TDrawSink& s, const view::TFrustum& f) { PilhasRender(s, f); }, hits);
  } catch (...) {
    doc.SelecionandoOpenGL = false;
    throw;
  }
  doc.SelecionandoOpenGL = false;
  view::MarcaSelecionados(*doc.Material, buffer, hits);
  if (cbStepview->isChecked()) doc.stepview1 = doc.stepview = view::StepViewParcial(doc.ValStepView);
  DefinirCores();
  v->update();
  sbSel->setChecked(false);
  sbSelClick();
  return false;
}

// Distance takes two releases: with the tool on, the first stores the pivot picked at the press as
// p1_dist; the next takes the point under the release as p2, turns the tool and its button off and
// shows the text.
void TfrmVisualizaGL::MedicaoNaSoltura(int x, int y) {
  if (medindo_distancia_p2) {
    const QVector3D p2 = PontoSobMouse(x, y);
    Medindo_Distancia = Medir_Distancia = medindo_distancia_p2 = false;
    sbDist->setChecked(false);
    std::string texto = view::TextoDistancia(p1_dist, p2);
    // The dialog breaks lines at line feeds only.
    for (char& c : texto)
      if (c == '\r') c = '\n';
    platform::ShowMessage(texto);
  } else if (Medindo_Distancia) {
    p1_dist = PivotPointVector;
    medindo_distancia_p2 = true;
  }
}

// ---- buttons ----

void TfrmVisualizaGL::sbDistClick() {
  Medir_Distancia = sbDist->isChecked();
  medindo_distancia_p2 = false;
}

// Measures from the local origin: p1_dist and the pivot are the zero vector, and the band starts
// at the origin's screen position. Screen y counts from the bottom while widget rows count from
// the top, so height 600 and s.y 150 give Top 450. The next release gives the second point.
void TfrmVisualizaGL::Button3Click() {
  Medindo_Distancia = true;
  p1_dist = QVector3D();
  PivotPointVector = QVector3D();
  if (view::TSceneViewer* v = Viewer()) {
    const QVector3D s = v->camera.WorldToScreen(QVector3D(), v->width(), v->height());
    MouseRect.Left = static_cast<int32_t>(std::nearbyint(s.x()));
    MouseRect.Top = v->height() - static_cast<int32_t>(std::nearbyint(s.y()));
  }
  medindo_distancia_p2 = true;
}

// The reference-point window is not part of this program; the button has nothing to show.
void TfrmVisualizaGL::Button4Click() {}

// The next two presses in the view give the corridor's ends, through MedicaoNaPressao.
void TfrmVisualizaGL::Button14Click() { Medir_Perfil = true; }

// The width typed in Edit2 and the two stored ends give the corridor from view::FaixaPerfil, which
// is applied to each model that exists.
void TfrmVisualizaGL::Calcula_perfil() {
  const Extended w = platform::StrToFloat(Edit2->text().toStdString());
  const QVector3D p1(pt_perfil_1[0], pt_perfil_1[1], pt_perfil_1[2]);
  const QVector3D p2(pt_perfil_2[0], pt_perfil_2[1], pt_perfil_2[2]);
  const std::vector<view::TPontoF> faixa = view::FaixaPerfil(p1, p2, static_cast<double>(w));
  if (doc.Material) view::AplicaFaixaPerfil(*doc.Material, faixa);
  if (doc.PlanoRef) view::AplicaFaixaPerfil(*doc.PlanoRef, faixa);
  // Point view shows the corridor's vertices.
  if (!AcPointView->isChecked()) AcPointView->trigger();
  GLSceneViewer->update();
}

void TfrmVisualizaGL::Button16Click() {
  // A model with HowMany of 1 or less is left as it is.
  if (TemDados(doc.Material) && doc.Material->HowMany > 1) RecuperarEscondidos(*doc.Material, true, true);
  if (TemDados(doc.PlanoRef) && doc.PlanoRef->HowMany > 1) RecuperarEscondidos(*doc.PlanoRef, true, true);
  ApplyShadeMode();
  GLSceneViewer->update();
}

void TfrmVisualizaGL::Button19Click() {
  // The data window is created once, with this form as parent, and reused; its list is cleared on
  // each click.
  if (!frmDados) frmDados = new TfrmDados(this);
  frmDados->m1->clear();
  if (TemDados(doc.Material) && doc.Material->Triangle.Assigned()) {
    const TDelaunay& m = *doc.Material;
    const Integer last = m.UltimoTriangulo();
    const Integer nv = m.Vertex.Count();
    for (Integer i = 1; i <= last; ++i) {
      const dTriangle& t = m.Triangle[i];
      if (!GetBit(t.Diversos, kBitSelecionado)) continue;
      // A triangle with a vertex index outside 0..Count-1 is skipped instead of reading past the
      // array.
      if (t.vv0 < 0 || t.vv1 < 0 || t.vv2 < 0 || t.vv0 >= nv || t.vv1 >= nv || t.vv2 >= nv) continue;
      // One line per selected triangle, built from its three vertices' z values.
      frmDados->m1->appendPlainText(QString::fromStdString(
          view::LinhaDadosTriangulo(m.Vertex[t.vv0].z, m.Vertex[t.vv1].z, m.Vertex[t.vv2].z)));
    }
  }
  frmDados->show();
}
