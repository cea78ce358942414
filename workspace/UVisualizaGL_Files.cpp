// Opening files into the two working models, preparing them (one translation, triangulation
// with the typed maximum side) and the file buttons of the tool tabs.
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/qt/QtProgress.h"
#include "platform/qt/QtGuard.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/core/TriangularRotacionado.h"
#include "workspace/io/LoadRecord.h"
#include "workspace/io/ModelCommit.h"
#include "workspace/io/ModelFiles.h"
#include "workspace/io/OpenDispatch.h"
#include "workspace/io/PointText.h"
#include "workspace/io/StatusText.h"
#include "platform/Formatacao.h"

namespace {

using Relogio = std::chrono::steady_clock;

int64_t Decorrido(Relogio::time_point inicio) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - inicio).count();
}

// The hourglass for the life of a reader, also when it stops with an error.
struct Ampulheta {
  Ampulheta() { platform::SetBusy(true); }
  ~Ampulheta() { platform::SetBusy(false); }
};

bool Existe(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// ".LAS" from "/a/b.las"; empty when the name has no extension.
std::string Extensao(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return platform::UpperCase(name.substr(dot));
}

// A name typed without an extension gets the dialog's default one.
std::string ComExtensaoPadrao(const std::string& name, const std::string& ext) {
  if (ext.empty() || !Extensao(name).empty()) return name;
  return name + "." + ext;
}

io::TCodCor TabelaDeCores(const std::vector<tRGB>& CodCor) {
  io::TCodCor t = io::EmptyCodCor();
  std::copy_n(CodCor.begin(), std::min(t.size(), CodCor.size()), t.begin());
  return t;
}

// Advances the bar by one and lets pending messages run (never user input).
void Passo(platform::IProgressBar* pb) {
  if (pb) pb->SetPosition(pb->Position() + 1);
  platform::ProcessMessages();
}

// Double click on the maximum-side box.
class DuploClique : public QObject {
 public:
  DuploClique(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonDblClick) f_();
    return false;
  }

 private:
  std::function<void()> f_;
};

}  // namespace

// ---- opening a file ----

bool TfrmVisualizaGL::Abrir_Arquivo(TDelaunay& model, double factor) {
  return AbrirArquivo(model, factor) != TResultadoAbertura::Cancelado;
}

TfrmVisualizaGL::TResultadoAbertura TfrmVisualizaGL::AbrirArquivo(TDelaunay& model, double factor) {
  platform::FileDialogResult r = platform::Dialogs().OpenFile(od1);
  if (!r.accepted || r.files.empty()) return TResultadoAbertura::Cancelado;
  od1.fileName = r.files.back();
  od1.filterIndex = r.filterIndex;
  arquivosAbertos_.insert(arquivosAbertos_.end(), r.files.begin(), r.files.end());

  for (const std::string& file : r.files) {
    const std::string key = io::ChaveArquivo(file);
    const io::Leitor leitor = io::LeitorDaChave(key);
    if (leitor == io::Leitor::Nenhum) continue;
    // A file gone since the dialog (a share that dropped, a file moved meanwhile) is no file
    // loaded: the caption and the callers must not name it as the open one.
    if (!Existe(file)) {
      platform::ShowMessage(io::TextoErroLeitura(file));
      return TResultadoAbertura::Falhou;
    }
    try {
      switch (leitor) {
        case io::Leitor::Txt: Abrir_Txt(model, file, key, factor, io::NomeSemPasta(file)); break;
        case io::Leitor::Pif: Abrir_Pif(model, file, factor, ""); break;
        case io::Leitor::Ixf: Abrir_IXF(model, file, factor, ""); break;
        case io::Leitor::Las: Abrir_LAS(model, file, factor, ""); break;
        case io::Leitor::Ply: Abrir_Ply(model, file, factor, ""); break;
        default: Abrir_Mdt(model, file, factor, ""); break;
      }
    } catch (const io::IoError& e) {
      if (*e.what()) platform::ShowMessage(e.what());  // empty: the message was shown already
      return TResultadoAbertura::Falhou;
    } catch (const platform::EConvertError& e) {
      platform::ShowMessage(e.what());
      return TResultadoAbertura::Falhou;
    }
    model.EqualizaTudo();
    if (leitor != io::Leitor::Ply && leitor != io::Leitor::Mdt) {
      InicializaDesenho(true);
      setWindowTitle(windowTitle() + QStringLiteral(" - ") + QString::fromStdString(file));
      doc.arquivoaberto = true;
    } else {
      doc.arquivoaberto = true;
      InicializaDesenho(true);
      st1->SetPanelText(0, st1->PanelText(0) + ">t=" + std::to_string(model.HowMany));
      DoResetCamera();
    }
  }
  DefinirCores();
  return TResultadoAbertura::Carregado;
}

void TfrmVisualizaGL::LerFeaCor() {
  const std::string path = edFea->text().toStdString();
  io::TCodCor lida = io::EmptyCodCor();
  if (Existe(path)) {
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes)) throw io::IoError(io::TextoErroLeitura(path));
    lida = io::parseFea(bytes);  // a code that is not an integer stops here, nothing changed
  }
  doc.CodCor.assign(lida.begin(), lida.end());
}

void TfrmVisualizaGL::Abrir_Txt(TDelaunay& model, const std::string& name, const std::string& key, double factor,
                                const std::string& label) {
  const auto inicio = Relogio::now();
  Ampulheta ampulheta;
  platform::ProcessMessages();
  const io::TextKey chave = io::TextKeyOf(key).value_or(io::TextKey::TXT);
  const std::vector<tRGB> coresAnteriores = doc.CodCor;  // a refused file keeps the open model's colours
  if (chave == io::TextKey::PLS) LerFeaCor();
  if (!Existe(name)) return;

  st1->SetPanelText(0, Traduz("Abrindo Arquivo ..." + label));
  pb1->SetMin(0);
  pb1->SetMax(30);
  pb1->SetPosition(0);
  decltype(io::AbrirTxtArquivo(model, name, chave, factor, TabelaDeCores(doc.CodCor), {})) lido;
  try {
    lido = io::AbrirTxtArquivo(model, name, chave, factor, TabelaDeCores(doc.CodCor), [this] { Passo(pb1); });
  } catch (...) {
    doc.CodCor = coresAnteriores;
    throw;
  }
  pb1->SetPosition(0);
  if (!lido) {
    doc.CodCor = coresAnteriores;
    return;
  }
  // One box per bad line would make a wrong file a hang of clicks: the first few, then one sum.
  const auto& ruins = lido->linhasRuins;
  for (size_t i = 0; i < ruins.size() && i < static_cast<size_t>(io::kMaxCaixasErroLinha); ++i)
    platform::ShowMessage(io::TextoErroLinha(ruins[i]));
  if (ruins.size() > static_cast<size_t>(io::kMaxCaixasErroLinha))
    platform::ShowMessage(io::TextoErrosRestantes(static_cast<int64_t>(ruins.size()) - io::kMaxCaixasErroLinha));
  st1->SetPanelText(0, io::TextoCarregado(lido->pontos, Decorrido(inicio), label));
}

void TfrmVisualizaGL::Abrir_Mdt(TDelaunay& model, const std::string& name, double factor, const std::string& label) {
  st1->SetPanelText(0, "Abrindo Arquivo do Modelo Digital ...");
  Ampulheta ampulheta;
  const auto inicio = Relogio::now();
  auto lido = io::AbrirMdtArquivo(model, name, factor, st1, pb1);
  if (!lido) return;
  if (!lido->erroRegravacao.empty()) platform::ShowMessage(lido->erroRegravacao);
  CalculaNormaisTriangulos();
  st1->SetPanelText(0, "");
  pb1->SetPosition(0);
  st1->SetPanelText(0, io::TextoCarregadoModelo(Decorrido(inicio), label));
}

// ---- one translation for both models ----

namespace {

// Moves the copy kept of a model, and its outline in plan, by what its model was moved: the
// copy is restored into the model later, in the model's frame of that time.
void MoveCopia(TDelaunay& copia, UVolume::Tpontos& contorno, int eixo, double d) {
  if (copia.Vertex.Assigned())
    for (Integer i = 1, last = copia.UltimoVertice(); i <= last; ++i)
      (eixo == 0 ? copia.Vertex[i].x : eixo == 1 ? copia.Vertex[i].y : copia.Vertex[i].z) += d;
  if (eixo == 2) {
    copia.trizmin += d;
    copia.trizmax += d;
    return;  // outlines keep their elevations, as the models' own do
  }
  for (UVolume::TPonto& p : contorno) (eixo == 0 ? p.x : p.y) += d;
}

}  // namespace

void TfrmVisualizaGL::EqualizarTriangulacoes() {
  if (!(doc.Material->tPoints > 2 && doc.PlanoRef->tPoints > 2)) return;
  const auto iguala = [this](int eixo, Extended dif) {
    const double d = static_cast<double>(dif < 0 ? -dif : dif);
    TDelaunay& m = dif < 0 ? *doc.PlanoRef : *doc.Material;
    if (eixo == 0) m.TransladaX(d);
    else if (eixo == 1) m.TransladaY(d);
    else m.TransladaZ(d);
    if (dif < 0) MoveCopia(*doc.PlanoRefInicial, doc.AreaPlanoRefInicial, eixo, d);
    else MoveCopia(*doc.MaterialInicial, doc.AreaMaterialInicial, eixo, d);
  };
  const Extended dx = doc.Material->TranslacaoX - doc.PlanoRef->TranslacaoX;
  if (dx != 0) iguala(0, dx);
  const Extended dy = doc.Material->TranslacaoY - doc.PlanoRef->TranslacaoY;
  if (dy != 0) iguala(1, dy);
  const Extended dz = doc.Material->TranslacaoZ - doc.PlanoRef->TranslacaoZ;
  if (dz != 0) iguala(2, dz);

  if (dx > 0 || dy > 0) {
    UVolume::DeterminarBordaTriangulacao(*doc.Material, doc.areaMaterial);
    doc.Area = doc.areaMaterial;  // one array under two names
  }
  if (dx < 0 || dy < 0) UVolume::DeterminarBordaTriangulacao(*doc.PlanoRef, doc.areaPlanoRef);
}

void TfrmVisualizaGL::IgualaTranslacao() {
  const Extended dx = doc.Material->TranslacaoX - doc.PlanoRef->TranslacaoX;
  const Extended dy = doc.Material->TranslacaoY - doc.PlanoRef->TranslacaoY;
  // A reference never loaded has no vertex array at all.
  const Integer last = doc.PlanoRef->UltimoVertice();
  for (Integer i = 1; i <= last; ++i) {
    dVertex& v = doc.PlanoRef->Vertex[i];
    v.x = static_cast<double>(v.x - dx);
    v.y = static_cast<double>(v.y - dy);
  }
  doc.PlanoRef->TranslacaoX = doc.Material->TranslacaoX;
  doc.PlanoRef->TranslacaoY = doc.Material->TranslacaoY;
}

// ---- triangulation with the typed maximum side ----

namespace {
// A maximum side of zero or below would switch every triangle off.
constexpr const char* kLadoInvalido = "Dist Max Lado inválida: informe um valor maior que zero.";
}  // namespace

void TfrmVisualizaGL::TriangularModelo(TDelaunay& model, bool rotate, bool normais) {
  double maximo = 0;
  if (!platform::TryStrToFloat(edTamTri->text().toStdString(), maximo)) maximo = 20.0;
  if (maximo <= 0) {
    platform::ShowMessage(std::string(kLadoInvalido) + " Triangulação abortada!!!");
    return;
  }
  // The view draws no model while this runs; the caller's flag comes back even on an error.
  struct Flag {
    bool& calculandoVolume;
    bool previous = calculandoVolume;
    explicit Flag(bool& f) : calculandoVolume(f) { calculandoVolume = true; }
    ~Flag() { calculandoVolume = previous; }
  } flag{doc.calculandoVolume};
  Button2->setEnabled(false);
  model.Parar = false;
  pb1->SetVisible(true);
  Ampulheta ampulheta;
  model.DistMaxima = maximo;
  const auto inicio = Relogio::now();
  if (model.UsarDll) rotate = false;
  {
    struct Esc {
      TDelaunay*& triangulando;
      ~Esc() { triangulando = nullptr; }
    } esc{triangulando};
    if (&model == doc.Material) triangulando = &model;
    // A point a compaction left in the triangulation's free slot is counted in first.
    model.ContaUltimoPonto();
    TriangularRotacionado(model, rotate);
  }
  // The volumes shown were measured on the triangles this one replaced.
  if (&model == doc.Material || &model == doc.PlanoRef) LimparResultados();
  const std::string tempo = io::TempoDecorrido(Decorrido(inicio));
  st1->SetPanelText(0, st1->PanelText(0) + " > " + tempo);
  Label58->setText(QString::fromStdString(std::to_string(model.HowMany / 2) + " > " + tempo));

  doc.elevando = true;
  model.QuickSortTrianguloNormal(model.Triangle, model.Vertex, 1, model.UltimoTriangulo());
  if (normais) CalculaNormaisTriangulos();
  CalculaLocalDasTexturas(model);
  DefinirCores();
  doc.elevando = false;

  pb1->SetPosition(0);
  model.Parar = false;
  Button2->setEnabled(true);
  pb1->SetVisible(false);
  GLSceneViewer->update();
}

void TfrmVisualizaGL::edTamTriChange() {
  double maximo = 0;
  if (!platform::TryStrToFloat(edTamTri->text().toStdString(), maximo)) return;
  const auto refiltra = [](const TDelaunay* m) { return m && m->HowMany > 3; };
  if (maximo <= 0) {
    if (refiltra(doc.Material) || refiltra(doc.PlanoRef)) platform::ShowMessage(kLadoInvalido);
    return;
  }
  for (TDelaunay* m : {doc.Material, doc.PlanoRef}) {
    if (!refiltra(m)) continue;
    m->DistMaxima = maximo;
    m->ValidarTriangulos();
    // An Esc pressed before is no abort of this filter, which would leave the long sides in.
    m->Parar = false;
    m->AplicarDistanciaMaximaeEliminarBordas(m->HowMany);
    m->Parar = false;
  }
  pb1->SetPosition(0);
  GLSceneViewer->update();
}

void TfrmVisualizaGL::edTamTriDblClick() { Button2->setEnabled(true); }

// ---- buttons of the tool tabs ----

void TfrmVisualizaGL::Button2Click() {
  doc.Material->UsarDll = true;
  TriangularModelo(*doc.Material, false);
  ACShadeSmoothExecute();
}

void TfrmVisualizaGL::Button35Click() { Abrir_Arquivo(*doc.Material, 0.0); }

namespace {
// The two point sorts move vertices without their triangles: on a triangulated model every
// triangle would point at other vertices, so they run on point clouds only.
bool SomentePontos(const TDelaunay& m) {
  if (m.HowMany <= 0) return true;
  platform::ShowMessage("O modelo está triangulado: os pontos não podem ser reordenados. Operação abortada!!!");
  return false;
}
}  // namespace

void TfrmVisualizaGL::Button37Click() {
  if (!SomentePontos(*doc.Material)) return;
  doc.Material->QuickSortPontos(doc.Material->Vertex, 1, doc.Material->tPoints - 1);
  RetiraPontosDuplicados(doc.Material->Vertex, 1, doc.Material->tPoints - 1);
  platform::ShowMessage("RETIRADOS OS PONTOS DUPLICADOS.");
}

void TfrmVisualizaGL::Button11Click() {
  if (TBLighting) TBLighting->setChecked(true);
  AcPointViewExecute();
  doc.Material->UsarMemoriaSomenteparaPontos = true;
  if (AbrirArquivo(*doc.Material, 0.0) == TResultadoAbertura::Falhou) return;
  if (doc.Material->tPoints > 3 && doc.Material->Vertex.Count() > 1) {
    const dVertex& v1 = doc.Material->Vertex[1];
    io::CorImportacao cor = io::DecidirCorTerreno(doc.ImTextura.empty(), Existe(edFea->text().toStdString()),
                                                  Extensao(od1.fileName), v1.r, v1.g, v1.b);
    if (cor.pintar) doc.Material->ColorirTriangulacao(cor.r, cor.g, cor.b);
  }
  DefinirCores();
}

void TfrmVisualizaGL::Button13Click() {
  if (AbrirArquivo(*doc.PlanoRef, 1.0) == TResultadoAbertura::Falhou) return;
  IgualaTranslacao();
  if (doc.PlanoRef->tPoints > 3) doc.PlanoRef->ColorirTriangulacao(0, 255, 0);
  DefinirCores();
}

void TfrmVisualizaGL::Button40Click() {
  doc.Material->ColorirTriangulacao(255, 255, 255);
  DefinirCores();
}

void TfrmVisualizaGL::Button41Click() {
  doc.Material->Parar = false;
  doc.Material->ContaUltimoPonto();
  doc.Material->MeshTriangleDll();
  doc.Material->QuickSortTrianguloNormal(doc.Material->Triangle, doc.Material->Vertex, 1, doc.Material->UltimoTriangulo());
  CalculaNormaisTriangulos();
  CalculaLocalDasTexturas(*doc.Material);
  DefinirCores();
  doc.elevando = false;
  doc.calculandoVolume = false;
  pb1->SetPosition(0);
  pb1->SetVisible(false);
  doc.Material->Parar = false;
  Button2->setEnabled(true);
  GLSceneViewer->update();
  platform::SetBusy(false);
}

void TfrmVisualizaGL::Button42Click() {
  if (!SomentePontos(*doc.Material)) return;
  doc.Material->QuickSortPontosDwyer(doc.Material->Vertex, 1, doc.Material->tPoints - 1);
}

// ---- writing ----

bool TfrmVisualizaGL::SalvarModeloDigital(TDelaunay& model, const std::string& name) {
  st1->SetSimpleText(Traduz("Exportando Modelo Digital . . ."));
  std::string erro;
  const bool ok = io::SalvarModeloDigitalArquivo(model, name, &erro);
  CalculaNormaisTriangulos();  // the triangle order changed
  if (!ok) platform::ShowMessage(erro);
  return ok;
}

std::string TfrmVisualizaGL::NomeParaSalvar(platform::FileDialogRequest req) {
  const auto mesmo = [](const std::string& a, const std::string& b) {
    std::error_code ec;
    return a == b || std::filesystem::equivalent(a, b, ec);
  };
  for (const std::string& aberto : arquivosAbertos_) {
    if (req.fileName.empty() || !mesmo(ComExtensaoPadrao(req.fileName, req.defaultExt), aberto)) continue;
    // Offer the folder only: a save must not start from the survey's own file.
    req.initialDir = std::filesystem::path(aberto).parent_path().string();
    req.fileName.clear();
  }
  return platform::AskSaveFileName(req);
}

void TfrmVisualizaGL::Button34Click() {
  sd1.filter = "Arquivos MDT *.mdt|*.mdt|Arquivos PLY *.ply|*.ply";
  const std::string name = NomeParaSalvar(sd1);
  if (name.empty()) return;
  sd1.fileName = name;
  const std::string key = io::ChaveArquivo(name);
  bool gravado = false;
  if (key == "MDT") gravado = SalvarModeloDigital(*doc.Material, name);
  else if (key == "PLY") gravado = Salvar_Ply(*doc.Material, name);
  if (gravado) platform::ShowMessage("Arquivo gravado.");
}

void TfrmVisualizaGL::BitBtn3Click() {
  sd1.filter = "Arquivos MDT *.mdt|*.mdt";
  // Model files only here: a name typed bare must not become ".ply" holding model text.
  platform::FileDialogRequest req = sd1;
  req.defaultExt = "mdt";
  const std::string name = NomeParaSalvar(req);
  if (name.empty()) return;
  bool ok = SalvarModeloDigital(*doc.Material, name);
  if (doc.PlanoRef->HowMany > 3) {
    const std::string ref = NomeParaSalvar(req);
    if (!ref.empty()) ok = SalvarModeloDigital(*doc.PlanoRef, ref) && ok;
  }
  if (ok) platform::ShowMessage("Arquivos gravados.");
}

namespace {

// Writes point lines through a temporary file, with the status and progress of the writers.
bool GravarPontos(TfrmVisualizaGL& w, const std::string& name,
                  const std::function<std::string(const std::function<void()>&)>& linhas) {
  w.st1->SetPanelText(0, Traduz("Salvando Arquivo...") + name);
  w.pb1->SetMin(0);
  w.pb1->SetMax(30);
  w.pb1->SetPosition(0);
  w.pb1->SetVisible(true);
  std::string bytes = linhas([&w] { Passo(w.pb1); });
  std::string erro;
  const bool ok = platform::AtomicWriteFile(name, bytes, &erro);
  w.pb1->SetVisible(false);
  w.st1->SetPanelText(0, "");
  if (!ok) platform::ShowMessage(io::TextoErroGravacao(name) + "\n" + erro);
  return ok;
}

// The name offered by the point writers: the previous one with the given extension.
std::string NomeSugerido(const std::string& anterior, const std::string& ext) {
  if (anterior.size() < 3) return {};
  return anterior.substr(0, anterior.size() - 3) + ext;
}

}  // namespace

bool TfrmVisualizaGL::GravarPLSVertex(TDelaunay& model, const std::string& name) {
  return GravarPontos(*this, name, [&](const std::function<void()>& passo) { return io::ModeloParaPls(model, passo); });
}

bool TfrmVisualizaGL::GravarTXTVertex(TDelaunay& model, const std::string& name) {
  const bool cor = cbCortxt->isChecked();
  return GravarPontos(*this, name,
                      [&](const std::function<void()>& passo) { return io::ModeloParaTxt(model, cor, passo); });
}

void TfrmVisualizaGL::Button17Click() {
  platform::FileDialogRequest req = od1;
  req.filterIndex = 2;
  req.fileName = NomeSugerido(od1.fileName, "pls");
  const std::string name = NomeParaSalvar(req);
  if (!name.empty()) GravarPLSVertex(*doc.Material, name);
}

void TfrmVisualizaGL::Button18Click() {
  platform::FileDialogRequest req = od1;
  req.filterIndex = 1;
  req.fileName = NomeSugerido(od1.fileName, "txt");
  const std::string name = NomeParaSalvar(req);
  if (!name.empty()) GravarTXTVertex(*doc.Material, name);
}

// ---- colours and codes by feature ----

void TfrmVisualizaGL::ColorirPorCodigos() {
  const Integer last = doc.Material->UltimoPonto();
  if (Existe(edFea->text().toStdString())) {
    LerFeaCor();
    for (Integer i = 1; i <= last; ++i) {
      dVertex& v = doc.Material->Vertex[i];
      // A code without a slot in the table is a code without colour.
      const bool temCor = v.cod >= 0 && static_cast<size_t>(v.cod) < doc.CodCor.size() && doc.CodCor[v.cod].r != -1;
      if (temCor) {
        v.r = static_cast<uint8_t>(doc.CodCor[v.cod].r);
        v.g = static_cast<uint8_t>(doc.CodCor[v.cod].g);
        v.b = static_cast<uint8_t>(doc.CodCor[v.cod].b);
      } else {
        v.r = v.g = v.b = 255;
      }
    }
  } else {
    for (Integer i = 1; i <= last; ++i) {
      dVertex& v = doc.Material->Vertex[i];
      v.r = 255, v.g = 127, v.b = 0;
    }
  }
  DefinirCores();
  GLSceneViewer->update();
}

void TfrmVisualizaGL::edFeaAfterDialog() { ColorirPorCodigos(); }
void TfrmVisualizaGL::Button24Click() { ColorirPorCodigos(); }

void TfrmVisualizaGL::Button38Click() {
  const int32_t code = platform::StrToInt(edCodCruz->text().toStdString());
  const Integer last = doc.Material->UltimoPonto();
  for (Integer i = 1; i <= last; ++i)
    if (doc.Material->Vertex[i].cod == 0) doc.Material->Vertex[i].cod = code;
}

void TfrmVisualizaGL::Button39Click() {
  const int32_t code = platform::StrToInt(edCodCruz->text().toStdString());
  const Integer last = doc.Material->UltimoPonto();
  for (Integer i = 1; i <= last; ++i) doc.Material->Vertex[i].cod = code;
}

// ---- wiring ----

void TfrmVisualizaGL::ConectarAberturaArquivos() {
  auto ligar = [this](QPushButton* b, const char* name, void (TfrmVisualizaGL::*slot)()) {
    if (!b) return;
    platform::ConnectGuarded(b, &QPushButton::clicked, this, name, slot);
  };
  ligar(Button2, "Button2Click", &TfrmVisualizaGL::Button2Click);
  ligar(Button35, "Button35Click", &TfrmVisualizaGL::Button35Click);
  ligar(Button37, "Button37Click", &TfrmVisualizaGL::Button37Click);
  ligar(Button11, "Button11Click", &TfrmVisualizaGL::Button11Click);
  ligar(Button13, "Button13Click", &TfrmVisualizaGL::Button13Click);
  ligar(Button40, "Button40Click", &TfrmVisualizaGL::Button40Click);
  ligar(Button41, "Button41Click", &TfrmVisualizaGL::Button41Click);
  ligar(Button42, "Button42Click", &TfrmVisualizaGL::Button42Click);
  ligar(Button34, "Button34Click", &TfrmVisualizaGL::Button34Click);
  ligar(BitBtn3, "BitBtn3Click", &TfrmVisualizaGL::BitBtn3Click);
  ligar(Button17, "Button17Click", &TfrmVisualizaGL::Button17Click);
  ligar(Button18, "Button18Click", &TfrmVisualizaGL::Button18Click);
  ligar(Button24, "Button24Click", &TfrmVisualizaGL::Button24Click);
  ligar(Button38, "Button38Click", &TfrmVisualizaGL::Button38Click);
  ligar(Button39, "Button39Click", &TfrmVisualizaGL::Button39Click);
  if (edTamTri) {
    platform::ConnectGuarded(edTamTri, &QLineEdit::textChanged, this, "edTamTriChange", &TfrmVisualizaGL::edTamTriChange);
    edTamTri->installEventFilter(new DuploClique(edTamTri, [this] {
      platform::Guard("edTamTriDblClick", [&] { edTamTriDblClick(); });
    }));
  }
  if (edFeaDialog) {
    connect(edFeaDialog, &QAction::triggered, this, [this] {
      platform::Guard("edFeaAfterDialog", [&] {
        platform::FileDialogResult r = platform::Dialogs().OpenFile(edFeaDialogOptions);
        if (!r.accepted || r.files.empty()) return;
        edFea->setText(QString::fromStdString(r.files.front()));
        edFeaAfterDialog();
      });
    });
  }
}
