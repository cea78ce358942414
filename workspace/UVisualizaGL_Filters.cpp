// The point filters of the tab "Ferramentas": the five single filters, which only mark points
// of the measured model, and the two ground commands, which run them in a fixed order and
// delete what they mark.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "platform/DelphiNum.h"
#include "platform/Runtime.h"
#include "platform/qt/QtProgress.h"
#include "platform/qt/QtGuard.h"
#include "triangulation/Delaunay.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/filters/PointFilters.h"
#include "workspace/view/PickingEdicao.h"
#include "workspace/view/Texturas.h"

namespace {

double Numero(const QLineEdit* e) { return static_cast<double>(platform::StrToFloat(e->text().toStdString())); }

std::string Num(double v) { return platform::FloatToStr(v); }

void Estado(TfrmVisualizaGL& w, const std::string& texto) {
  w.st1->SetPanelText(0, texto);
  w.st1->repaint();
}

// Progress shown and the hourglass for the life of one filter.
class Execucao {
 public:
  Execucao(TfrmVisualizaGL& w, const std::string& texto) : w_(w) {
    platform::SetBusy(true);
    w_.pb1->SetVisible(true);
    Estado(w_, texto);
  }
  ~Execucao() {
    w_.DefinirCores();
    w_.GLSceneViewer->update();
    w_.pb1->SetPosition(0);
    w_.pb1->SetVisible(false);
    platform::SetBusy(false);
    if (w_.doc.Material)
      Estado(w_, std::to_string(filtros::contapontosselecionados(*w_.doc.Material)) + " pontos selecionados - " +
                     std::to_string(filtros::contapontosvalidos(*w_.doc.Material)) + " pontos válidos");
  }
  Execucao(const Execucao&) = delete;
  Execucao& operator=(const Execucao&) = delete;

 private:
  TfrmVisualizaGL& w_;
};

// The cone, isolated and grid filters sort the vertices: their texture coordinates, kept by
// vertex number, are found again for the new order (the triangles keep theirs).
void TexturasAposOrdenar(TfrmVisualizaGL& w) {
  if (!w.doc.ImTextura.empty()) texturas::CalculaLocalDasTexturas(*w.doc.Material, w.doc.imags, w.doc.ImTextura);
}

// The ground commands delete what each step marked; triangles go only when the user's
// choice is on (the commands switch it off for their run).
void Apagar(TfrmVisualizaGL& w, bool triangulos) {
  view::ApagarSelecionados(*w.doc.Material, true, triangulos, w.cbApagaT->isChecked());
  w.DefinirCores();
}

// The steep-triangle parameters of one ground pass.
struct Passo {
  double angulo, quant, lado, desnivel;
};

// The end of both ground commands: the model triangulated once more and shown smooth.
void Concluir(TfrmVisualizaGL& w, bool apagaT) {
  w.TriangularModelo(*w.doc.Material, true);
  w.ACShadeSmooth->trigger();
  w.DefinirCores();
  w.GLSceneViewer->update();
  w.cbApagaT->setChecked(apagaT);
  w.st1->SetPanelText(0, "");
}

}  // namespace

void TfrmVisualizaGL::ConectarFiltros() {
  auto ligar = [this](QPushButton* b, const char* name, void (TfrmVisualizaGL::*slot)()) {
    platform::ConnectGuarded(b, &QPushButton::clicked, this, name, slot);
  };
  ligar(Button23, "Button23Click", &TfrmVisualizaGL::Button23Click);
  ligar(Button29, "Button29Click", &TfrmVisualizaGL::Button29Click);
  ligar(Button27, "Button27Click", &TfrmVisualizaGL::Button27Click);
  ligar(Button33, "Button33Click", &TfrmVisualizaGL::Button33Click);
  ligar(Button31, "Button31Click", &TfrmVisualizaGL::Button31Click);
  ligar(Button25, "Button25Click", &TfrmVisualizaGL::Button25Click);
  ligar(Button32, "Button32Click", &TfrmVisualizaGL::Button32Click);
}

// ---- the single filters ----

void TfrmVisualizaGL::filtrardtm(double raio, double rampa) {
  if (!doc.Material) return;
  cbApagaT->setChecked(false);
  Execucao e(*this, "Filtrando Cone . . . " + Num(raio) + " -> " + Num(rampa));
  filtros::filtrardtm(*doc.Material, raio, rampa, pb1);
  TexturasAposOrdenar(*this);
}

void TfrmVisualizaGL::FiltrarPtIsolado(double horizontal, double vertical) {
  if (!doc.Material) return;
  cbApagaT->setChecked(false);
  Execucao e(*this, "Filtrando Isolados . . . " + Num(horizontal) + " -> " + Num(vertical));
  filtros::FiltrarPtIsolado(*doc.Material, horizontal, vertical, pb1);
  TexturasAposOrdenar(*this);
}

void TfrmVisualizaGL::FiltraPontosAnguloLado(double angulo, double quant, double lado, double desnivel) {
  if (!doc.Material) return;
  Execucao e(*this, "Filtrando Triangulação . . . " + Num(angulo) + " -> " + Num(quant));
  filtros::FiltraPontosAnguloLado(*doc.Material, doc.Normal, angulo, quant, lado, desnivel, cbPontoMaisBaixo->isChecked());
}

void TfrmVisualizaGL::FiltraPontosAnguloLado2(double angulo, double quant, double lado, double desnivel) {
  if (!doc.Material) return;
  Execucao e(*this, "Filtrando Triangulação2 . . . " + Num(angulo) + " -> " + Num(quant));
  filtros::FiltraPontosAnguloLado2(*doc.Material, doc.Normal, angulo, quant, lado, desnivel);
}

void TfrmVisualizaGL::filtrarmalharegular(double tamanho) {
  if (!doc.Material) return;
  cbApagaT->setChecked(false);
  Execucao e(*this, "Filtrando Malha . . . " + Num(tamanho));
  filtros::filtrarmalharegular(*doc.Material, tamanho, pb1);
  TexturasAposOrdenar(*this);
}

// ---- the buttons: every box is read before the model changes ----

void TfrmVisualizaGL::Button23Click() {
  const double raio = Numero(Edit7), rampa = Numero(Edit8);
  filtrardtm(raio, rampa);
}

void TfrmVisualizaGL::Button29Click() {
  const double h = Numero(Edit14), v = Numero(Edit15);
  FiltrarPtIsolado(h, v);
}

void TfrmVisualizaGL::Button27Click() {
  cbApagaT->setChecked(false);
  const double a = Numero(Edit9), c = Numero(Edit10), l = Numero(Edit17), d = Numero(Edit18);
  FiltraPontosAnguloLado(a, c, l, d);
}

void TfrmVisualizaGL::Button33Click() {
  cbApagaT->setChecked(false);
  const double a = Numero(Edit9), c = Numero(Edit10), l = Numero(Edit17), d = Numero(Edit18);
  FiltraPontosAnguloLado2(a, c, l, d);
}

void TfrmVisualizaGL::Button31Click() { filtrarmalharegular(Numero(Edit16)); }

// ---- the ground commands ----

void TfrmVisualizaGL::Button25Click() {
  if (!doc.Material) return;
  const bool apagaT = cbApagaT->isChecked();
  cbApagaT->setChecked(false);
  platform::ProcessMessages();

  FiltrarPtIsolado(10, 10);
  Apagar(*this, false);
  filtrarmalharegular(1.0);
  Apagar(*this, false);
  for (auto [raio, rampa] : {std::pair{0.5, 20.0}, {2.0, 75.0}, {5.0, 100.0}}) {
    filtrardtm(raio, rampa);
    Apagar(*this, false);
  }
  const Passo passos[] = {{15, 3, 1.0, 0.5}, {10, 4, 1.0, 0.5}, {10, 4, 1.0, 0.5}, {5, 5, 1.0, 0.5}, {5, 5, 1.0, 0.5}};
  for (int i = 0; i < 5; ++i) {
    if (i == 0) st1->SetPanelText(0, "Triangulando Modelo . . . 1...");
    TriangularModelo(*doc.Material, true);
    const Passo& p = passos[i];
    FiltraPontosAnguloLado(p.angulo, p.quant, p.lado, p.desnivel);
    Apagar(*this, true);
  }
  Concluir(*this, apagaT);
}

void TfrmVisualizaGL::Button32Click() {
  if (!doc.Material) return;
  const bool apagaT = cbApagaT->isChecked();
  cbApagaT->setChecked(false);
  platform::ProcessMessages();

  FiltrarPtIsolado(10, 10);
  Apagar(*this, false);
  filtrarmalharegular(0.75);
  Apagar(*this, false);
  for (int i = 1; i <= 2; ++i) {
    st1->SetPanelText(0, "Triangulando Modelo . . . " + std::to_string(i) + "...");
    TriangularModelo(*doc.Material, true);
    FiltraPontosAnguloLado(3, 4, 3, 1);
    Apagar(*this, true);
  }
  Concluir(*this, apagaT);
}
