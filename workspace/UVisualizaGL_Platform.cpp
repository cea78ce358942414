// The tab "Volume de Platô com Talude": the platform outline picked or opened, its level and
// slopes, "Calcular Volume", and on the tab "Resultados " the step raise and the combined view.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "cadlink/CadCommands.h"
#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Formatacao.h"
#include "platform/Runtime.h"
#include "platform/qt/QtGuard.h"
#include "triangulation/Delaunay.h"
#include "triangulation/DouglasPeuckers.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"

namespace {

std::string Aparado(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string Texto(const QLineEdit* e) { return e->text().toStdString(); }

QString Formata(Extended v, int32_t decimais) {
  return QString::fromStdString(::arruma(platform::FloatToStr(v), 15, 0, decimais));
}

void Estado(TfrmVisualizaGL& w, const std::string& texto) {
  w.st1->SetPanelText(0, texto);
  w.st1->repaint();
}

// Thins the outline in plan; only x and y are carried, the caller computes the elevations.
void Simplifica(UVolume::Tpontos& P) {
  if (P.Length() < 2) return;
  std::vector<TPointFloat3D> pts(static_cast<size_t>(P.Length())), out;
  for (int32_t i = 0; i < P.Length(); ++i) pts[static_cast<size_t>(i)] = {static_cast<double>(P[i].x),
                                                                           static_cast<double>(P[i].y), 0};
  const int32_t k = PolySimplifyFloat3D(0.0001, pts, out);
  P.SetLength(k);
  for (int32_t i = 0; i < k; ++i) {
    P[i].x = out[static_cast<size_t>(i)].X;
    P[i].y = out[static_cast<size_t>(i)].Y;
  }
}

int32_t PontosDistintos(const UVolume::Tpontos& P) {
  return UVolume::retirapontosduplicados(UVolume::copiaArea(P)).Length();
}

// Whatever ends the area pick: the busy state and the view's cursor are restored (the cursor
// set on the view only when the work had begun) and "Calcular Volume" is enabled as it fits.
class FimDaSelecao {
 public:
  FimDaSelecao(TfrmVisualizaGL& w, QWidget* view, const bool& ocupado)
      : w_(w), view_(view), ocupado_(ocupado), tinhaCursor_(view->testAttribute(Qt::WA_SetCursor)),
        cursor_(view->cursor()) {}
  FimDaSelecao(const FimDaSelecao&) = delete;
  FimDaSelecao& operator=(const FimDaSelecao&) = delete;
  ~FimDaSelecao() {
    platform::SetBusy(false);
    if (ocupado_ && tinhaCursor_) view_->setCursor(cursor_);
    else view_->unsetCursor();
    w_.doc.calculandoVolume = false;
    view_->update();
    w_.HabilitarBotaoCalcularVolume();
  }

 private:
  TfrmVisualizaGL& w_;
  QWidget* view_;
  const bool& ocupado_;
  bool tinhaCursor_;
  QCursor cursor_;
};

// Moves a picked outline into the model's coordinates and gives its points the model's
// heights; the triangles are sorted with their neighbours for the lookup, then sorted back.
void ContornoNoModelo(TfrmVisualizaGL& w, TDelaunay& m, UVolume::Tpontos& area) {
  ReduzTranslacao(m, area);
  Estado(w, "Ordenando triangulação...");
  m.OrdenarTrianguloseVizinhos(m, 1, m.UltimoTriangulo());
  UVolume::InterpolaCotaLinha(m, area);
  m.QuickSortTrianguloNormal(m.Triangle, m.Vertex, 1, m.UltimoTriangulo());
}

}  // namespace

// ---- the area pick ----

void TfrmVisualizaGL::btSelecionaAutoCADClick() { AreaSelecionada(SelecionaLinhanoAutoCAD()); }

void TfrmVisualizaGL::AreaSelecionada(UVolume::Tpontos P) {
  using namespace UVolume;
  QWidget* view = GLSceneViewer;
  bool ocupado = false;
  const FimDaSelecao final{*this, view, ocupado};

  // An outline of fewer than three distinct points spans no platform: a failed pick.
  if (P.Length() < 3) {
    btAreaComum->setChecked(true);
    return;
  }
  Simplifica(P);
  if (PontosDistintos(P) < 3) {
    btAreaComum->setChecked(true);
    return;
  }
  ocupado = true;
  view->setCursor(Qt::WaitCursor);
  doc.calculandoVolume = true;
  platform::SetBusy(true);
  doc.Area = P;
  LimparResultados();

  if (PageControl1->currentWidget() == tbVolSimples) {
    ContornoNoModelo(*this, *doc.Material, doc.Area);
  } else {
    ContornoNoModelo(*this, *doc.PlanoRef, doc.Area);

    edCotaPlano2->setEnabled(true);
    doc.BordaMaterial = doc.Area;
    doc.areaMaterial = doc.Area;

    edCotaPlano2->setText(Formata(CotaMediaContorno(doc.Area), 3));
    Button12->setEnabled(false);
    const double c = static_cast<double>(platform::StrToFloat(Texto(edCotaPlano2)));
    Estado(*this, Traduz("Criando Modelo  ..."));
    CriaModeloPlato(*doc.Material, *doc.PlanoRef, doc.Area, c, st1, pb1);
    CalculaNormaisTriangulos();
    DefinirCores();

    // A level change by offset reads the elevation range kept with the copy.
    doc.Material->CalculaBoundingBoxTriang();
    doc.Material->CopiaConteudoDelaunayPara(*doc.MaterialInicial);
    doc.AreaMaterialInicial = copiaArea(doc.areaMaterial);

    pb1->SetPosition(0);
    // A picked platform is flat at the level in the box: its own row, so that "Calcular
    // Volume" is ready (it builds the slopes first) and the outline can be picked again.
    taludesFeitos_.reset();
    rgRef2->SetItemIndex(0);
    InicializaDesenho(true);
    btSelecionaAutoCAD->setChecked(true);
    edCotaPlano2->setFocus();
  }

  const QString a = Formata(Calcula_Area(doc.Area), 2);
  lbArea->setText(a);
  lbArea2->setText(a);
  lbArea3->setText(a);
  CalculaNormaisTriangulos();
  Estado(*this, Traduz(""));
}

// ---- the platform's elevation ----

void TfrmVisualizaGL::rgRef2Click() {
  doc.editandoDesenho = false;
  const int32_t k = rgRef2->ItemIndex();
  // The empty rows stand for the captioned row above them; the change runs this again.
  if (k == 1) {
    rgRef2->SetItemIndex(0);
    return;
  }
  if (k == 3) {
    rgRef2->SetItemIndex(2);
    return;
  }
  LimparResultados();
  if (k != 2) Edit6->setText(QString());
  Edit6->setEnabled(k == 2);
  Button20->setEnabled(k == 2);
  Button21->setEnabled(k != 2);
  HabilitarBotaoCalcularVolume();
  rgRef->SetItemIndex(3);
  doc.editandoDesenho = true;
}

void TfrmVisualizaGL::tbVolTalEnter() { rgRef->SetItemIndex(3); }

void TfrmVisualizaGL::edCotaPlano2Change() {
  HabilitarBotaoCalcularVolume();
  edCotaPlano->setText(edCotaPlano2->text());
  Button21->setEnabled(!edCotaPlano2->text().isEmpty());
}

void TfrmVisualizaGL::edCotaPlano2Exit() {
  if (!Aparado(Texto(edCotaPlano2)).empty()) rgRef2->SetItemIndex(0);
  HabilitarBotaoCalcularVolume();
  AtualizaCotaMaterial();
  GLSceneViewer->update();
  if (Button12->isEnabled() && PageControl1->currentWidget() == tbVolTal) Button12->setFocus();
}

void TfrmVisualizaGL::CalcularTaludes() {
  taludesFeitos_.reset();
  if (UVolume::CalcularAreaTalude(*doc.Material, *doc.PlanoRef, doc, Texto(edTalx), Texto(edTaly),
                                  [this] { CalculaNormaisTriangulos(); }))
    taludesFeitos_ = TaludesFeitos{edCotaPlano2->text(), edTalx->text(), edTaly->text(), rgRef2->ItemIndex()};
}

bool TfrmVisualizaGL::TaludesEmDia() const {
  return taludesFeitos_ && taludesFeitos_->cota == edCotaPlano2->text() && taludesFeitos_->talx == edTalx->text() &&
         taludesFeitos_->taly == edTaly->text() && taludesFeitos_->item == rgRef2->ItemIndex();
}

void TfrmVisualizaGL::AtualizaCotaMaterial() {
  using namespace UVolume;
  Button12->setEnabled(false);
  bool ocupado = false;
  bool recusada = false;
  const bool tinhaCursor = testAttribute(Qt::WA_SetCursor);
  const QCursor cursorJanela = cursor();
  // Runs on every way out, an error included; the error then goes on to the caller.
  struct Final {
    TfrmVisualizaGL& w;
    const bool& ocupado;
    const bool& recusada;
    bool tinhaCursor;
    QCursor cursor;
    ~Final() {
      // A level that could not be read was not used, and leaves nothing to calculate.
      if (!recusada) w.edUltCota->setText(w.edCotaPlano2->text());
      w.HabilitarBotaoCalcularVolume();
      if (recusada) w.Button12->setEnabled(false);
      if (ocupado) {
        if (tinhaCursor) w.setCursor(cursor);
        else w.unsetCursor();
      }
      platform::SetBusy(false);
      w.doc.calculandoVolume = false;
      Estado(w, "");
    }
  } final{*this, ocupado, recusada, tinhaCursor, cursorJanela};

  const std::string texto = Texto(edCotaPlano2);
  if (texto.empty()) return;
  Extended c = 0;
  // A level typed with a decimal comma or thousands separators is no level 0: the platform
  // stays where it was.
  if (!platform::TryStrToFloat(texto, c)) {
    recusada = true;
    platform::ShowMessage("Cota do platô inválida: informe um número com ponto decimal (ex.: 512.30).");
    return;
  }

  platform::SetBusy(true);
  setCursor(Qt::WaitCursor);
  ocupado = true;
  doc.calculandoVolume = true;
  Estado(*this, "Determinando borda dos taludes ...");

  // Start from the platform and terrain as they were made, so slopes are never stacked.
  if (doc.MaterialInicial->HowMany > 0) {
    // The terrain restored here replaces the combined view; left on, switching it off later
    // would bring back the terrain cut to the previous slope line.
    if (cbCombinado->isChecked()) {
      const QSignalBlocker semHandler(cbCombinado);
      cbCombinado->setChecked(false);
    }
    doc.MaterialInicial->CopiaConteudoDelaunayPara(*doc.Material);
    doc.areaMaterial = copiaArea(doc.AreaMaterialInicial);
    doc.Area = copiaArea(doc.AreaMaterialInicial);
    doc.PlanoRefInicial->CopiaConteudoDelaunayPara(*doc.PlanoRef);
    doc.areaPlanoRef = copiaArea(doc.AreaPlanoRefInicial);
  }
  if (doc.Material->tPoints > 1) {
    const int32_t last = doc.Material->UltimoPonto();
    if (rgRef2->ItemIndex() == 0) {
      for (TPonto& p : doc.areaMaterial) p.z = c;
      for (int32_t i = 1; i <= last; ++i) doc.Material->Vertex[i].z = static_cast<double>(c);
    } else {
      const double d = static_cast<double>(c) - (doc.Material->trizmin + doc.Material->trizmax) / 2;
      for (TPonto& p : doc.areaMaterial) p.z += d;
      for (int32_t i = 1; i <= last; ++i) doc.Material->Vertex[i].z += d;
    }
  }
  CalcularTaludes();
  DefinirCores();
}

void TfrmVisualizaGL::edTalxExit() {
  AtualizaCotaMaterial();
  GLSceneViewer->update();
}

void TfrmVisualizaGL::edTalyExit() {
  AtualizaCotaMaterial();
  GLSceneViewer->update();
}

// ---- calculation and the step raise ----

void TfrmVisualizaGL::Button12Click() {
  // The calculation uses what the level and slope boxes hold, also when the box typed in was
  // not left: the platform is levelled and its slopes built again first, as leaving it would.
  if (!TaludesEmDia()) {
    if (!taludesFeitos_ || taludesFeitos_->cota != edCotaPlano2->text()) {
      if (!Aparado(Texto(edCotaPlano2)).empty() && edCotaPlano2->isEnabled()) rgRef2->SetItemIndex(0);
    }
    AtualizaCotaMaterial();
    GLSceneViewer->update();
    if (!Button12->isEnabled()) return;
  }
  pb1->SetVisible(true);
  edUltCota->setText(edCotaPlano2->text());
  cbCombinado->setChecked(false);
  Button5Click();
}

void TfrmVisualizaGL::Button8Click() {
  // A step typed with a decimal comma ("0,10") must not be dropped without a word: the user
  // would take the unchanged volumes for those of the new level.
  Extended numero;
  if (!platform::TryStrToFloat(Texto(edCotaPlano2), numero) || !platform::TryStrToFloat(Texto(edElevar), numero)) {
    platform::ShowMessage("Cota do platô ou valor a elevar inválido: informe números com ponto decimal (ex.: 0.10).");
    return;
  }
  pb1->SetVisible(true);
  Button8->setEnabled(false);
  try {
    doc.elevando = true;
    const bool combinado = cbCombinado->isChecked();
    cbCombinado->setChecked(false);
    const Extended c = platform::StrToFloat(Texto(edCotaPlano2));
    const Extended s = platform::StrToFloat(Texto(edElevar));
    edCotaPlano2->setText(Formata(c + s, 3));
    AtualizaCotaMaterial();
    Button5Click();
    if (combinado) cbCombinado->setChecked(true);
    GLSceneViewer->update();
  } catch (...) {
    // A step raise that cannot be made is dropped without a message.
  }
  doc.elevando = false;
  Button8->setEnabled(true);
  pb1->SetVisible(false);
}

// ---- the combined view ----

void TfrmVisualizaGL::InverteLadoPlanoRef() {
  using namespace UVolume;
  doc.PlanoRef->CopiaConteudoDelaunayPara(*doc.PlanoRefAux);
  doc.AreaPlanoRefAux = copiaArea(doc.areaPlanoRef);
  doc.PlanoRefInicial->CopiaConteudoDelaunayPara(*doc.PlanoRef);
  doc.areaPlanoRef = copiaArea(doc.AreaPlanoRefInicial);
  CriaModeloResidual(st1, *doc.PlanoRef, doc);
}

void TfrmVisualizaGL::cbCombinadoClick() {
  if (cbCombinado->isChecked()) {
    struct Final {
      TfrmVisualizaGL& w;
      ~Final() {
        w.GLSceneViewer->unsetCursor();
        platform::SetBusy(false);
        w.doc.calculandoVolume = false;
      }
    } final{*this};
    GLSceneViewer->setCursor(Qt::WaitCursor);
    platform::SetBusy(true);
    doc.calculandoVolume = true;
    InverteLadoPlanoRef();
    CalculaNormaisTriangulos();
    doc.PlanoRef->ColorirTriangulacao(0, 255, 0);
    DefinirCores();
  } else {
    doc.PlanoRefAux->CopiaConteudoDelaunayPara(*doc.PlanoRef);
    doc.areaPlanoRef = UVolume::copiaArea(doc.AreaPlanoRefAux);
  }
  CalculaNormaisTriangulos();
  if (!doc.elevando) GLSceneViewer->update();
}

// ---- wiring ----

// Leaving a box counts only when the focus moves to another control of this window; a
// switch to another program or a dialog is no exit.
void TfrmVisualizaGL::FocoPlato(QWidget* antes, QWidget* agora) {
  if (!agora || agora->window() != this) return;
  if (antes == edCotaPlano2) platform::Guard("edCotaPlano2Exit", [&] { edCotaPlano2Exit(); });
  else if (antes == edTalx) platform::Guard("edTalxExit", [&] { edTalxExit(); });
  else if (antes == edTaly) platform::Guard("edTalyExit", [&] { edTalyExit(); });
  if (tbVolTal->isAncestorOf(agora) && !(antes && tbVolTal->isAncestorOf(antes)))
    platform::Guard("tbVolTalEnter", [&] { tbVolTalEnter(); });
}

void TfrmVisualizaGL::ConectarPlato() {
  auto ligar = [this](QPushButton* b, const char* name, void (TfrmVisualizaGL::*slot)()) {
    if (!b) return;
    platform::ConnectGuarded(b, &QPushButton::clicked, this, name, slot);
  };
  ligar(Button21, "btSelecionaAutoCADClick", &TfrmVisualizaGL::btSelecionaAutoCADClick);
  ligar(btSelecionaAutoCAD, "btSelecionaAutoCADClick", &TfrmVisualizaGL::btSelecionaAutoCADClick);
  ligar(Button12, "Button12Click", &TfrmVisualizaGL::Button12Click);
  ligar(Button8, "Button8Click", &TfrmVisualizaGL::Button8Click);
  platform::ConnectGuarded(rgRef2, &TRadioGroup::ItemIndexChanged, this, "rgRef2Click", &TfrmVisualizaGL::rgRef2Click);
  platform::ConnectGuarded(edCotaPlano2, &QLineEdit::textChanged, this, "edCotaPlano2Change", &TfrmVisualizaGL::edCotaPlano2Change);
  // Another slope makes other slope faces: the volumes shown were measured on the old ones.
  for (QLineEdit* e : {edTalx, edTaly})
    platform::ConnectGuarded(e, &QLineEdit::textChanged, this, "LimparResultados", &TfrmVisualizaGL::LimparResultados);
  platform::ConnectGuarded(cbCombinado, &QCheckBox::toggled, this, "cbCombinadoClick", &TfrmVisualizaGL::cbCombinadoClick);
  // Focus moves while the window is torn down too; only the living main window handles it.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
    if (frmVisualizaGL == this) FocoPlato(antes, agora);
  });
}
