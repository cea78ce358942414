// Draped images: the import of georeferenced images and the texture coordinates of the
// measured model.
#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/qt/QtGuard.h"
#include "triangulation/Delaunay.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/view/Texturas.h"

namespace {

std::string ExtensaoMaiuscula(const std::string& name) {
  const size_t barra = name.find_last_of("/\\");
  const size_t ponto = name.find_last_of('.');
  if (ponto == std::string::npos || (barra != std::string::npos && ponto < barra)) return {};
  return platform::UpperCase(name.substr(ponto));
}

bool Existe(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

void TfrmVisualizaGL::ConectarTexturas() {
  // A new window starts with no draped images and no texture coordinates.
  doc.ImTextura.clear();
  texturas::LimparImagensTextura();
  platform::ConnectGuarded(Button26, &QPushButton::clicked, this, "Button26Click", &TfrmVisualizaGL::Button26Click);
}

void TfrmVisualizaGL::Button26Click() {
  // The view draws no model while the images and the model change, also when this stops
  // with an error.
  struct Elevando {
    bool& elevando;
    explicit Elevando(bool& f) : elevando(f) { elevando = true; }
    ~Elevando() { elevando = false; }
  } flag{doc.elevando};
  const platform::FileDialogResult r = platform::Dialogs().OpenFile(odImagem);
  if (!r.accepted || r.files.empty()) return;
  doc.imags.resize(r.files.size());
  // An image that fails keeps its record; the others go on, as with a missing world file.
  for (size_t i = 0; i < r.files.size(); ++i) ImportarImagemTextura(static_cast<int32_t>(i), r.files[i]);
  doc.textura = true;
  ACTexturingButton->setVisible(true);
  if (doc.Material && doc.Material->HowMany > 3) {
    TriangularModelo(*doc.Material, true);
    GLSceneViewer->update();
  }
}

bool TfrmVisualizaGL::ImportarImagemTextura(int32_t i, const std::string& arquivo) {
  if (i < 0 || static_cast<size_t>(i) >= doc.imags.size()) return false;
  const std::string mundo = texturas::AchaArquivoMundo(arquivo);
  if (mundo.empty()) {
    platform::ShowMessage("Arquivo de georreferenciamento " + texturas::Base(arquivo) +
                          " não encontrado. Importação abortada!!!");
    return false;
  }
  // The whole world file is read before the record changes.
  TImagemArray registro = doc.imags[static_cast<size_t>(i)];
  std::string texto;
  if (!platform::ReadWholeFile(mundo, texto) || !texturas::LerArquivoMundo(texto, registro)) {
    platform::ShowMessage("Arquivo de georreferenciamento " + mundo + " inválido. Importação abortada!!!");
    return false;
  }
  // An image that cannot be decoded stops here rather than draping the previous picture.
  const bool ok = ExtensaoMaiuscula(arquivo) == ".JP2" ? texturas::CarregaImagemECW_NCS(arquivo, img1)
                                                        : texturas::CarregaImagem(arquivo, img1);
  if (!ok) return false;
  // No flip: the texture is handed to the view top row first, which is v = 0.
  registro.Larg = img1.width();
  registro.Alt = img1.height();
  doc.imags[static_cast<size_t>(i)] = registro;
  texturas::DefinirImagemTextura(i, img1);
  return true;
}

void TfrmVisualizaGL::CalculaLocalDasTexturas(TDelaunay& model) {
  const int32_t cobertos = texturas::CalculaLocalDasTexturas(model, doc.imags, doc.ImTextura);
  if (cobertos < 0) return;
  uint8_t r = 255, g = 127, b = 0;
  if (cobertos > 0) {
    g = 255;
    b = 255;
    // Released, then executed: the lighting action ends switched on.
    ACLighting->setChecked(false);
    ACLighting->trigger();
  }
  if (model.Vertex.Count() <= 1) return;
  const dVertex& v1 = model.Vertex[1];
  if (v1.r != v1.g || v1.g != v1.b) return;  // true colours from the file stay
  const bool coresPorCodigo = Existe(edFea->text().toStdString()) && ExtensaoMaiuscula(od1.fileName) == ".PLS";
  if (!coresPorCodigo) model.ColorirTriangulacao(r, g, b);
}
