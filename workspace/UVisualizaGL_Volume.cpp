// The tab "Volume Simples": opening the measured and the reference surface, the kind of
// reference, "Calcular Volume", and the derived result fields of the tab "Resultados ".
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/qt/QtGuard.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/io/OpenDispatch.h"

namespace {

// The calculation area becomes the region inside both borders (empty when they do not overlap).
void AreaComum(TDocumento& doc) { doc.Area = UVolume::areacomum(doc.areaMaterial, doc.areaPlanoRef); }

const char* const kFiltroVolume = "Arquivo de Modelo Digital (*mdt)|*.mdt|Arquivos de pontos XYZ *.txt|*.txt";

std::string Texto(const QLineEdit* e) { return e->text().toStdString(); }

std::string Aparado(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool Numero(const std::string& s, Extended& v) { return platform::TryStrToFloat(Aparado(s), v); }

// A negative swell factor or density makes no volume: refused with a message. So is a text
// that is not a number ("1,15" with a decimal comma, or nothing), which the calculation would
// otherwise take as a swell of 1 or leave the last weight beside the new volumes.
bool FatorValido(const QLineEdit* e, const std::string& nome, const std::string& fim = "") {
  Extended v;
  if (Numero(e->text().toStdString(), v) && v >= 0) return true;
  platform::ShowMessage(nome + " inválido: informe um número maior ou igual a zero, com ponto decimal (ex.: 1.25)." +
                        fim);
  return false;
}

std::string Formata(Extended v, int32_t decimais) {
  return UVolume::arruma(platform::FloatToStr(v), 15, 0, decimais);
}

void CorDoTexto(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Active, QPalette::Text, c);
  p.setColor(QPalette::Inactive, QPalette::Text, c);
  p.setColor(QPalette::Active, QPalette::ButtonText, c);
  p.setColor(QPalette::Inactive, QPalette::ButtonText, c);
  w->setPalette(p);
}

// Screen and view cursors busy for the life of a handler, whatever way it ends.
struct Ocupado {
  QWidget* view;
  bool tela;
  Ocupado(QWidget* v, bool screen) : view(v), tela(screen) {
    if (view) view->setCursor(Qt::WaitCursor);
    if (tela) platform::SetBusy(true);
  }
  ~Ocupado() {
    if (view) view->unsetCursor();
    if (tela) platform::SetBusy(false);
  }
};

// A field takes a text only when it differs: a write fires the field's change handler.
void Escreve(QLineEdit* e, const std::string& t) {
  const QString q = QString::fromStdString(t);
  if (e->text() != q) e->setText(q);
}

// "Inverter Corte/Aterro" down says the fields show cut and fill swapped; figures written anew
// are not swapped, so the button comes up.
void DesfazInversao(TfrmVisualizaGL& w) {
  w.btnInv->setChecked(false);
  CorDoTexto(w.btnInv, QColor(0, 0, 0));
}

// The result fields of the tab "Resultados " for a finished calculation.
void MostrarVolume(TfrmVisualizaGL& w, const UVolume::ResultadoVolume& r) {
  DesfazInversao(w);
  const UVolume::TextosVolume t = UVolume::Textos(r);
  Escreve(w.edVCorte, t.corte);
  Escreve(w.edVAterro, t.aterro);
  Escreve(w.edVAterroEmp, t.aterroEmpolado);
  if (t.peso) Escreve(w.edTon, *t.peso);
  if (t.erro) {
    Escreve(w.edDifCorteAterro, "");
    w.lbperc->setText(QString());
    platform::Dialogs().MessageBox(t.mensagem, t.tituloMensagem, platform::MsgIcon::None, platform::MsgButtons::Ok);
  }
  w.Label10->setText(QString::fromStdString(t.nTriRef));
  w.Label11->setText(QString::fromStdString(t.nTriSuperf));
  w.Label12->setText(QString::fromStdString(t.nTriTotal));
}

// What "Calcular Volume" takes from the window.
UVolume::EntradaPipeline Entrada(const TfrmVisualizaGL& w) {
  UVolume::EntradaPipeline e;
  e.simples = w.PageControl1->currentWidget() == w.tbVolSimples;
  e.referencia = w.rgRef->ItemIndex();
  e.temSuperficie = !(e.simples ? w.Edit1 : w.Edit5)->text().isEmpty();
  e.temReferencia = !w.Edit3->text().isEmpty();
  Extended v = 0;
  if (platform::TryStrToFloat(Texto(w.edCotaPlano), v)) e.cota = v;
  e.quebrar = w.cbQuebrar->isChecked();
  if (!platform::TryStrToFloat(Texto(w.edFator), e.fator)) e.fator = 1;
  if (platform::TryStrToFloat(Texto(w.edDen), v)) e.densidade = v;
  return e;
}

// The window seen by the volume pipeline.
class HostJanela : public UVolume::IPipelineHost {
 public:
  explicit HostJanela(TfrmVisualizaGL& w) : w_(w) {}
  platform::IProgressBar& pb1() override { return *w_.pb1; }
  platform::IStatusBar& st1() override { return *w_.st1; }
  // A border point without elevation (the mark below -100000) gives no level to show; the
  // calculation then reports the points it found no reference for.
  void CotaReferencia(Extended cota) override { Escreve(w_.edCotaPlano, cota < -100000 ? "" : Formata(cota, 3)); }
  void Volumes(const UVolume::ResultadoVolume& r) override {
    recebido = true;
    // No measured triangle inside the area: nothing was measured, which is no volume of 0.
    if (r.semReferencia == 0 && r.nTriSuperf == 0) return;
    MostrarVolume(w_, r);
    mostrado = true;
  }
  void MostrarResultados() override { w_.PageControl1->setCurrentWidget(w_.TabSheet3); }

  bool recebido = false;  // the calculation ran to its end
  bool mostrado = false;  // and its figures are in the result fields

 private:
  TfrmVisualizaGL& w_;
};

void Areas(TfrmVisualizaGL& w) {
  const QString a = QString::fromStdString(::arruma(platform::FloatToStr(UVolume::Calcula_Area(w.doc.Area)), 15, 0, 2));
  w.lbArea->setText(a);
  w.lbArea2->setText(a);
  w.lbArea3->setText(a);
}

// A model file is always coloured; a point file only while it still has the colour the point
// reader gives, sampled at two triangles.
void Colorir(TDelaunay& m, int32_t filtro, uint8_t r, uint8_t g, uint8_t b) {
  bool pintar = filtro == 1;
  if (!pintar && m.HowMany >= 1) {
    auto corOriginal = [&](int32_t t) {
      if (t < 1 || t > m.HowMany || t >= m.Triangle.Count()) return false;
      const int32_t v = m.Triangle[t].vv0;
      if (v < 0 || v >= m.Vertex.Count()) return false;
      const dVertex& p = m.Vertex[v];
      return p.r == 136 && p.g == 234 && p.b == 234;
    };
    pintar = corOriginal(1) && corOriginal(static_cast<int32_t>(platform::Round(m.tPoints / 2.0)));
  }
  if (pintar) m.ColorirTriangulacao(r, g, b);
}

uint64_t Mistura(uint64_t h, uint64_t v) {
  uint64_t z = h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// What a calculation reads of a surface: its valid triangles, each with the world position
// (to the micrometre) and the deletion mark of its corners. Neither the triangles' order, the
// vertices' numbering, the corners' order nor a change of the model's frame alters it.
uint64_t AssinaturaSuperficie(const TDelaunay& m) {
  if (!m.Vertex.Assigned() || !m.Triangle.Assigned()) return 0;
  const auto mundo = [](double v, Extended t) {
    const double q = static_cast<double>(platform::RoundToEven((static_cast<Extended>(v) + t) * 1e6L));
    uint64_t b = 0;
    std::memcpy(&b, &q, sizeof b);
    return b;
  };
  const Integer nv = m.Vertex.Count();
  uint64_t soma = 0, n = 0;
  for (Integer t = 1, last = m.UltimoTriangulo(); t <= last; ++t) {
    const dTriangle& tr = m.Triangle[t];
    if (tr.Invalido) continue;
    std::array<uint64_t, 3> cantos{};
    const Integer vs[3] = {tr.vv0, tr.vv1, tr.vv2};
    for (size_t k = 0; k < 3; ++k) {
      if (vs[k] < 0 || vs[k] >= nv) continue;
      const dVertex& p = m.Vertex[vs[k]];
      uint64_t h = Mistura(mundo(p.x, m.TranslacaoX), mundo(p.y, m.TranslacaoY));
      h = Mistura(h, mundo(p.z, m.TranslacaoZ));
      cantos[k] = Mistura(h, p.invalido ? 1 : 0);
    }
    std::sort(cantos.begin(), cantos.end());
    soma += Mistura(Mistura(cantos[0], cantos[1]), cantos[2]);
    ++n;
  }
  return Mistura(soma, n);
}

// Triangles sorted with their neighbours, then sorted again with their corners turned: both
// sorts in one, each triangle's corners read once.
void Ordenar(TDelaunay& m) { m.OrdenarTrianguloseVizinhosNormal(1, m.UltimoTriangulo()); }

// Opens a surface through the shared dialog with the volume tab's filter; the filter of the
// other open commands is kept. Returns the filter used, 0 when nothing was read.
int32_t AbrirSuperficie(TfrmVisualizaGL& w, TDelaunay& m, double fator) {
  const std::string filtroAnterior = w.od1.filter;
  w.od1.filter = kFiltroVolume;
  w.od1.filterIndex = 1;
  const auto r = w.AbrirArquivo(m, fator);
  w.od1.filter = filtroAnterior;
  if (r != TfrmVisualizaGL::TResultadoAbertura::Carregado) return 0;
  // A file that no reader takes (a drawing, say) left the model as it was: nothing was opened.
  if (io::LeitorDaChave(io::ChaveArquivo(w.od1.fileName)) == io::Leitor::Nenhum) return 0;
  return w.od1.filterIndex;
}

}  // namespace

// ---- enabling ----

void TfrmVisualizaGL::AlternaAtivacaoTela() {
  if (PageControl1->currentWidget() == tbVolSimples) SetTabVisible(tbVolTal, false);
  else SetTabVisible(tbVolSimples, false);
}

void TfrmVisualizaGL::HabilitarBotaoCalcularVolume() {
  // Blanks count as text here; the calculation itself trims.
  if (PageControl1->currentWidget() == tbVolSimples) {
    Button5->setEnabled(false);
    const int32_t k = rgRef->ItemIndex();
    if (!doc.Area.empty() && !Edit1->text().isEmpty() &&
        ((k == 3 && !Edit3->text().isEmpty()) || (k == 2 && !edCotaPlano->text().isEmpty()) || k == 0 || k == 1))
      Button5->setEnabled(true);
  } else {
    Button12->setEnabled(false);
    const int32_t k = rgRef2->ItemIndex();
    if (!doc.areaMaterial.empty() && !Edit5->text().isEmpty() &&
        ((k == 2 && !Edit6->text().isEmpty()) || (k == 0 && !edCotaPlano2->text().isEmpty())))
      Button12->setEnabled(true);
  }
}

void TfrmVisualizaGL::LimparResultados() {
  // The report and the drawing's volume table print these beside the files, the reference and
  // the area now shown: figures of another calculation must not stand there as if they fitted.
  for (QLineEdit* e : {edVCorte, edVAterro, edVAterroEmp, edTon, edDifCorteAterro}) Escreve(e, "");
  lbperc->setText(QString());
  Label10->setText(QStringLiteral("NTriRef:"));
  Label11->setText(QStringLiteral("NTriSuperf"));
  Label12->setText(QStringLiteral("NTriTotal"));
  DesfazInversao(*this);
}

void TfrmVisualizaGL::rgRefClick() {
  doc.editandoDesenho = false;
  const int32_t k = rgRef->ItemIndex();
  if (k == 4) {
    rgRef->SetItemIndex(3);  // runs this handler again
    return;
  }
  LimparResultados();
  if (PageControl1->currentWidget() == tbVolSimples && k < 3) Edit3->setText(QString());
  if (k == 0 || k == 3) edCotaPlano->setText(QString());
  Edit3->setEnabled(k == 3);
  Button7->setEnabled(k == 3);
}

void TfrmVisualizaGL::Edit3Change() { Button6->setEnabled(Aparado(Texto(Edit1)).empty()); }

void TfrmVisualizaGL::edCotaPlanoChange() { LimparResultados(); }

void TfrmVisualizaGL::btAreaComumClick() {
  LimparResultados();
  HabilitarBotaoCalcularVolume();
}

// ---- opening the surfaces ----

void TfrmVisualizaGL::Button6Click() {
  struct Final {
    TfrmVisualizaGL& w;
    bool normaisProntas = false;  // the last step computed them from the models as they stay
    ~Final() {
      w.st1->SetPanelText(0, "");
      if (!normaisProntas) w.CalculaNormaisTriangulos();
      w.HabilitarBotaoCalcularVolume();
      w.doc.elevando = false;
      w.GLSceneViewer->update();
    }
  } final{*this};
  doc.areaTalude = UVolume::Tpontos();
  doc.elevando = true;
  doc.editandoDesenho = false;
  doc.Material->PrepararMemoriaparaCalcularVolume = true;
  const int32_t filtro = AbrirSuperficie(*this, *doc.Material, 999.0);
  if (filtro == 0) return;
  materialRecortado_ = false;
  assinaturaRecorte_.reset();
  LimparResultados();

  Ocupado ocupado(GLSceneViewer, false);
  edCotaPlano2->setEnabled(false);
  AlternaAtivacaoTela();
  const QString nome = QString::fromStdString(od1.fileName);
  Edit1->setText(nome);
  Edit6->setText(nome);
  HabilitarBotaoCalcularVolume();

  EqualizarTriangulacoes();
  doc.arquivoaberto = true;
  doc.Material->UsarVizinhos = true;

  st1->SetPanelText(0, "Ordenando triangulação...");
  if (doc.Material->HowMany < 3) TriangularModelo(*doc.Material, false, false);
  Ordenar(*doc.Material);

  st1->SetPanelText(0, "Determinando borda da triangulação...");
  UVolume::DeterminarBordaTriangulacao(*doc.Material, doc.areaMaterial);
  doc.Area = doc.areaMaterial;  // one array under two names
  UVolume::InterpolaCotaLinha(*doc.Material, doc.Area);
  HabilitarBotaoCalcularVolume();

  // The level box and the platform's level changes read its elevation range, kept with the copy.
  doc.Material->CalculaBoundingBoxTriang();
  doc.Material->CopiaConteudoDelaunayPara(*doc.MaterialInicial);
  doc.AreaMaterialInicial = UVolume::copiaArea(doc.areaMaterial);

  if (PageControl1->currentWidget() == tbVolSimples && rgRef->ItemIndex() == 3) {
    if (doc.areaPlanoRef.empty()) {
      HabilitarBotaoCalcularVolume();
    } else {
      if (btAreaComum->isChecked()) AreaComum(doc);
      UVolume::InterpolaCotaLinha(*doc.PlanoRef, doc.Area);
      doc.Material->QuickSortTrianguloNormal(doc.Material->Triangle, doc.Material->Vertex, 1, doc.Material->UltimoTriangulo());
      if (doc.Area.empty()) HabilitarBotaoCalcularVolume();
    }
  }

  Button6->setEnabled(false);
  Button20->setEnabled(false);
  btSelecionaAutoCAD->setEnabled(true);
  edCotaPlano2->setText(QString::fromStdString(
      ::arruma(platform::FloatToStr((static_cast<Extended>(doc.Material->trizmin) + doc.Material->trizmax) / 2), 15, 0, 3)));

  if (PageControl1->currentWidget() != tbVolSimples) {
    st1->SetPanelText(0, "Determinando borda dos taludes ...");
    CalcularTaludes();
  }

  Areas(*this);
  Colorir(*doc.Material, filtro, 255, 0, 0);
  DefinirCores();
  InicializaDesenho(true);
  final.normaisProntas = true;
}

void TfrmVisualizaGL::Button7Click() {
  Ocupado ocupado(GLSceneViewer, true);
  struct Final {
    TfrmVisualizaGL& w;
    bool normaisProntas = false;  // the drawing was prepared from the models as they stay
    ~Final() {
      if (!normaisProntas) w.CalculaNormaisTriangulos();
      w.st1->SetPanelText(0, "");
      w.doc.calculandoVolume = false;
    }
  } final{*this};
  doc.calculandoVolume = true;
  GLSceneViewer->update();
  doc.PlanoRef->PrepararMemoriaparaCalcularVolume = true;
  doc.areaTalude = UVolume::Tpontos();
  const int32_t filtro = AbrirSuperficie(*this, *doc.PlanoRef, 2.0);
  if (filtro == 0) return;
  planoRefRecortado_ = false;
  LimparResultados();

  AlternaAtivacaoTela();
  const QString nome = QString::fromStdString(od1.fileName);
  Edit3->setText(nome);
  Edit5->setText(nome);
  if (rgRef->ItemIndex() == 0 || rgRef->ItemIndex() == 1) rgRef->SetItemIndex(3);

  EqualizarTriangulacoes();
  doc.arquivoaberto = true;
  doc.PlanoRef->UsarVizinhos = true;
  if (doc.PlanoRef->HowMany < 3) TriangularModelo(*doc.PlanoRef, false, false);

  st1->SetPanelText(0, "Ordenando triangulação...");
  Ordenar(*doc.PlanoRef);

  st1->SetPanelText(0, "Determinando borda da triangulação...");
  UVolume::DeterminarBordaTriangulacao(*doc.PlanoRef, doc.areaPlanoRef);

  if (!doc.areaMaterial.empty()) {
    if (btAreaComum->isChecked()) AreaComum(doc);
    // The interpolation reads the reference only: the measured surface's two sorts go together.
    Ordenar(*doc.Material);
    UVolume::InterpolaCotaLinha(*doc.PlanoRef, doc.Area);
    if (doc.Area.empty()) HabilitarBotaoCalcularVolume();
  } else {
    doc.Area = doc.areaPlanoRef;  // one array under two names
  }

  Areas(*this);
  Colorir(*doc.PlanoRef, filtro, 0, 255, 0);
  DefinirCores();
  InicializaDesenho(true);
  final.normaisProntas = true;

  doc.PlanoRef->CopiaConteudoDelaunayPara(*doc.PlanoRefInicial);
  doc.AreaPlanoRefInicial = UVolume::copiaArea(doc.areaPlanoRef);

  Button7->setEnabled(false);
  Button10->setEnabled(false);
  Button21->setEnabled(true);
  HabilitarBotaoCalcularVolume();
}

// ---- calculation ----

void TfrmVisualizaGL::Button5Click() {
  // An elevation that is not a number is refused here too, before any model is cut; so is one
  // the calculation cannot take: below -100000 it reads as no elevation found, and the plane
  // is not triangulated above 200000.
  const std::string abortado = " Cálculo do volume abortado";
  Extended cota;
  if (rgRef->ItemIndex() == 2 && Aparado(Texto(edCotaPlano)).empty()) {
    platform::ShowMessage("A cota de referência não foi informada!" + abortado);
    return;
  }
  if (rgRef->ItemIndex() == 2 && (!Numero(Texto(edCotaPlano), cota) || cota < -100000 || cota > 200000)) {
    platform::ShowMessage("Cota de referência inválida: informe um número com ponto decimal (ex.: 512.30)." + abortado);
    return;
  }
  if (!FatorValido(edFator, "Fator de Empolamento", abortado) || !FatorValido(edDen, "Fator da Densidade", abortado))
    return;
  Ocupado ocupado(GLSceneViewer, true);
  struct Final {
    TfrmVisualizaGL& w;
    ~Final() {
      w.doc.calculandoVolume = false;
      w.pb1->SetVisible(false);
      if (!w.doc.elevando) w.GLSceneViewer->update();
    }
  } final{*this};
  doc.calculandoVolume = true;
  GLSceneViewer->update();
  Button5->setEnabled(false);
  Button12->setEnabled(false);
  edVCorte->setText(QString());
  edVAterro->setText(QString());

  // An earlier calculation cut the surfaces to its area: start again from them as they were
  // before that cut. A measured surface the user has edited since is the one to measure, and
  // so is one edited before the first calculation: it is kept before this one cuts it.
  const bool simples = PageControl1->currentWidget() == tbVolSimples;
  const bool recortadoAntes = materialRecortado_;
  const std::optional<uint64_t> assinaturaAntes = assinaturaRecorte_;
  if (simples) {
    if (materialRecortado_ && doc.MaterialInicial->HowMany > 0 &&
        (!assinaturaRecorte_ || *assinaturaRecorte_ == AssinaturaSuperficie(*doc.Material)))
      doc.MaterialInicial->CopiaConteudoDelaunayPara(*doc.Material);
    else if (doc.Material->Vertex.Assigned())
      doc.Material->CopiaConteudoDelaunayPara(*doc.MaterialInicial);
    materialRecortado_ = true;
    assinaturaRecorte_.reset();
  }
  if (simples && planoRefRecortado_ && rgRef->ItemIndex() == 3 && doc.PlanoRefInicial->HowMany > 0)
    doc.PlanoRefInicial->CopiaConteudoDelaunayPara(*doc.PlanoRef);

  HostJanela host(*this);
  UVolume::TResultadoPipeline r;
  try {
    r = UVolume::ImportarDados(host, Entrada(*this), *doc.Material, *doc.PlanoRef, *doc.MaterialAux, doc);
  } catch (const std::bad_alloc&) {
    // Memory ran out while the surfaces were cut or merged: aborted as below.
    r = UVolume::TResultadoPipeline::Executado;
    st1->SetPanelText(0, "");
  } catch (...) {
    LimparResultados();  // no figure of the calculation before stays beside the error
    throw;
  }
  const bool executado = r == UVolume::TResultadoPipeline::Executado;
  std::string aviso;
  if (executado && !host.mostrado) {
    // The calculation stopped (memory ran out) or found no survey inside the area: no figure
    // may stand in the fields, and the surfaces go back to what they were before it.
    aviso = host.recebido ? "Não há triângulos da superfície medida dentro da área de cálculo."
                          : "Memória insuficiente para calcular o volume.";
    aviso += abortado;
    LimparResultados();
    if (simples) {
      if (doc.MaterialInicial->HowMany > 0) doc.MaterialInicial->CopiaConteudoDelaunayPara(*doc.Material);
      if (rgRef->ItemIndex() == 3 && doc.PlanoRefInicial->HowMany > 0)
        doc.PlanoRefInicial->CopiaConteudoDelaunayPara(*doc.PlanoRef);
    }
  }
  if (executado) {
    materialRecortado_ = planoRefRecortado_ = true;
  } else if (simples) {  // refused before anything was cut
    materialRecortado_ = recortadoAntes;
    assinaturaRecorte_ = assinaturaAntes;
  }

  doc.Material->QuickSortTrianguloNormal(doc.Material->Triangle, doc.Material->Vertex, 1, doc.Material->UltimoTriangulo());
  if (simples && executado) assinaturaRecorte_ = AssinaturaSuperficie(*doc.Material);
  doc.PlanoRef->QuickSortTrianguloNormal(doc.PlanoRef->Triangle, doc.PlanoRef->Vertex, 1, doc.PlanoRef->UltimoTriangulo());
  // The normals: InicializaDesenho computes them below, and colours do not change them.
  doc.PlanoRef->ColorirTriangulacao(0, 255, 0);
  DefinirCores();
  InicializaDesenho(!doc.elevando);

  const bool plato = TabVisible(tbVolTal);
  pnElevar->setVisible(plato);
  cbCombinado->setVisible(plato);
  BitBtn2->setVisible(plato);
  cbCombinado->setChecked(plato);

  Areas(*this);
  if (!aviso.empty()) platform::ShowMessage(aviso);
}

// ---- result fields ----

// A factor or density that is no value (a decimal comma, nothing, a negative number) takes the
// figure derived with the one before out of the window: the report and the drawing's table
// would print it beside this one. A negative number is also told.
void TfrmVisualizaGL::edFatorChange() {
  Extended f, a;
  if (edVAterro->text().isEmpty() || !Numero(Texto(edVAterro), a)) return;
  if (!Numero(Texto(edFator), f) || f < 0) {
    Escreve(edVAterroEmp, "");
    Escreve(edDifCorteAterro, "");
    lbperc->setText(QString());
    if (Numero(Texto(edFator), f)) FatorValido(edFator, "Fator de Empolamento");
    return;
  }
  edVAterroEmp->setText(QString::fromStdString(Formata(f * a, 3)));
}

void TfrmVisualizaGL::edDenChange() {
  Extended d, a;
  if (edVAterro->text().isEmpty() || !Numero(Texto(edVAterro), a)) return;
  if (!Numero(Texto(edDen), d) || d < 0) {
    Escreve(edTon, "");
    if (Numero(Texto(edDen), d)) FatorValido(edDen, "Fator da Densidade");
    return;
  }
  edTon->setText(QString::fromStdString(Formata(d * a, 2)));
}

void TfrmVisualizaGL::edVAterroEmpChange() {
  if (edVCorte->text().isEmpty() || edVAterroEmp->text().isEmpty()) return;
  Extended corte, aterro;
  if (!Numero(Texto(edVCorte), corte) || !Numero(Texto(edVAterroEmp), aterro)) return;
  const Extended d = aterro - corte;
  edDifCorteAterro->setText(QString::fromStdString(Formata(d, 3)));
  // Nothing cut and nothing filled is no difference at all, not 0/0.
  const Extended soma = aterro + corte;
  const Extended p = soma == 0 ? 0 : std::fabs(d / soma * 100);
  const std::string perc = platform::FloatToStrF(p, 15, 1);
  if (d >= 0) {
    CorDoTexto(edDifCorteAterro, QColor(255, 0, 0));
    lbperc->setText(QString::fromStdString("ATERRO -> " + perc + " %"));
  } else {
    CorDoTexto(edDifCorteAterro, QColor(0, 128, 0));
    lbperc->setText(QString::fromStdString("CORTE -> " + perc + " %"));
  }
}

void TfrmVisualizaGL::btnInvClick() {
  const QString corte = edVCorte->text();
  const QString aterro = edVAterro->text();
  edVCorte->setText(aterro);
  edVAterro->setText(corte);
  edFatorChange();
  edDenChange();
  CorDoTexto(btnInv, btnInv->isChecked() ? QColor(255, 0, 0) : QColor(0, 0, 0));
}

void TfrmVisualizaGL::Button1Click() {
  doc.pc = (doc.im1 ? 1 : 0) + (doc.im2 ? 1 : 0) + (doc.im3 ? 1 : 0) + (doc.im4 ? 1 : 0);
  GerarRelatorio();
}

// ---- wiring ----

void TfrmVisualizaGL::ConectarVolumeSimples() {
  auto ligar = [this](QPushButton* b, const char* name, void (TfrmVisualizaGL::*slot)()) {
    if (!b) return;
    platform::ConnectGuarded(b, &QPushButton::clicked, this, name, slot);
  };
  auto mudanca = [this](QLineEdit* e, const char* name, void (TfrmVisualizaGL::*slot)()) {
    if (!e) return;
    platform::ConnectGuarded(e, &QLineEdit::textChanged, this, name, slot);
  };
  ligar(Button6, "Button6Click", &TfrmVisualizaGL::Button6Click);
  ligar(Button20, "Button6Click", &TfrmVisualizaGL::Button6Click);
  ligar(Button7, "Button7Click", &TfrmVisualizaGL::Button7Click);
  ligar(Button10, "Button7Click", &TfrmVisualizaGL::Button7Click);
  ligar(Button5, "Button5Click", &TfrmVisualizaGL::Button5Click);
  ligar(btAreaComum, "btAreaComumClick", &TfrmVisualizaGL::btAreaComumClick);
  ligar(btnInv, "btnInvClick", &TfrmVisualizaGL::btnInvClick);
  ligar(Button1, "Button1Click", &TfrmVisualizaGL::Button1Click);
  mudanca(Edit3, "Edit3Change", &TfrmVisualizaGL::Edit3Change);
  mudanca(edCotaPlano, "edCotaPlanoChange", &TfrmVisualizaGL::edCotaPlanoChange);
  mudanca(edFator, "edFatorChange", &TfrmVisualizaGL::edFatorChange);
  mudanca(edDen, "edDenChange", &TfrmVisualizaGL::edDenChange);
  mudanca(edVCorte, "edVAterroEmpChange", &TfrmVisualizaGL::edVAterroEmpChange);
  mudanca(edVAterroEmp, "edVAterroEmpChange", &TfrmVisualizaGL::edVAterroEmpChange);
  if (rgRef)
    platform::ConnectGuarded(rgRef, &TRadioGroup::ItemIndexChanged, this, "rgRefClick", &TfrmVisualizaGL::rgRefClick);
}
