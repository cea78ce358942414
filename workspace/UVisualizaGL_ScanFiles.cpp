// The main window's side of the PLY, ".PF", IXF and LAS files: status texts, progress bar and
// cursor around the pure readers, the LAS import options and the PLY writer.
#include <chrono>
#include <filesystem>

#include "platform/Dialogs.h"
#include "platform/Formatacao.h"
#include "platform/Runtime.h"
#include "platform/qt/QtProgress.h"
#include "triangulation/Delaunay.h"
#include "workspace/TfrmLasImport.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/io/Las.h"
#include "workspace/io/LoadRecord.h"
#include "workspace/io/ModelFiles.h"
#include "workspace/io/Ply.h"
#include "workspace/io/ScanPoints.h"
#include "workspace/io/StatusText.h"

namespace {

using Relogio = std::chrono::steady_clock;

int64_t Decorrido(Relogio::time_point inicio) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - inicio).count();
}

// The bar from 0 to 30 for the life of a reader; back at 0 when it ends, also on an error.
struct Barra {
  platform::IProgressBar* pb;
  explicit Barra(platform::IProgressBar* p) : pb(p) {
    pb->SetMin(0);
    pb->SetMax(30);
    pb->SetPosition(0);
  }
  ~Barra() { pb->SetPosition(0); }
  void Passo() { pb->SetPosition(pb->Position() + 1); }
};

// The default cursor when a reader ends, however it ends; busy while it works when asked.
struct Cursor {
  explicit Cursor(bool ampulheta) {
    if (ampulheta) platform::SetBusy(true);
  }
  ~Cursor() { platform::SetBusy(false); }
};

}  // namespace

void TfrmVisualizaGL::Abrir_Ply(TDelaunay& model, const std::string& name, double factor, const std::string& label) {
  const auto inicio = Relogio::now();
  Cursor cursor(true);
  st1->SetPanelText(0, Traduz("Abrindo Arquivo Auxiliar do Modelo Digital ..." + label));
  platform::ProcessMessages();
  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) return;
  Barra barra(pb1);
  const auto n = io::AbrirPlyArquivo(model, name, factor, [&barra] { barra.Passo(); });
  if (!n) return;
  st1->SetPanelText(0, Traduz(io::TextoCarregado(*n, Decorrido(inicio), "")));
}

void TfrmVisualizaGL::Abrir_Pif(TDelaunay& model, const std::string& name, double factor, const std::string& label) {
  const auto inicio = Relogio::now();
  Cursor cursor(false);
  st1->SetPanelText(0, Traduz("Abrindo Arquivo ..." + label));
  Barra barra(pb1);
  const auto k = io::AbrirPifArquivo(model, name, factor);
  if (!k) throw io::IoError(io::TextoErroLeitura(name));
  st1->SetPanelText(0, Traduz(io::TextoCarregado(*k, Decorrido(inicio), label)));
}

void TfrmVisualizaGL::Abrir_IXF(TDelaunay& model, const std::string& name, double factor, const std::string& label) {
  const auto inicio = Relogio::now();
  Cursor cursor(false);
  st1->SetPanelText(0, Traduz("Abrindo Arquivo ..." + label));
  Barra barra(pb1);
  const auto k = io::AbrirIxfArquivo(model, name, factor);
  if (!k) throw io::IoError(io::TextoErroLeitura(name));
  st1->SetPanelText(0, Traduz(io::TextoCarregado(*k, Decorrido(inicio), label)));
}

void TfrmVisualizaGL::Abrir_LAS(TDelaunay& model, const std::string& name, double factor, const std::string& label) {
  // However the options window is closed, the import goes on with what its boxes hold.
  io::LasOptions opcoes;
  if (frmLasImport) {
    frmLasImport->exec();
    opcoes = frmLasImport->Opcoes();
  }
  const auto inicio = Relogio::now();
  Cursor cursor(false);
  st1->SetPanelText(0, Traduz("Abrindo Arquivo ..." + label));
  Barra barra(pb1);
  const int64_t k = io::AbrirLasArquivo(model, name, factor, opcoes, [&barra] { barra.Passo(); });
  st1->SetPanelText(0, Traduz(io::TextoCarregado(k, Decorrido(inicio), label)));
}

bool TfrmVisualizaGL::Salvar_Ply(TDelaunay& model, const std::string& name) {
  std::string erro;
  if (io::SalvarPlyArquivo(model, name, &erro)) return true;
  platform::ShowMessage(erro);
  return false;
}
