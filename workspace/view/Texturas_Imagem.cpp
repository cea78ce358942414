// Decoding the draped images and handing them to the 3D view as textures.
#include <GL/gl.h>

#include <QImageReader>
#include <QOpenGLContext>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "workspace/io/EcwNcs.h"
#include "workspace/view/Texturas.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace texturas {

namespace ecw = io::ecw;

namespace {
// The image readers' allocation limit for draped images, in MiB (orthophotos run past their
// default); a JPEG 2000 decode is held to the same limit.
constexpr int kLimiteImagemMiB = 4096;
}  // namespace

int32_t CarregaECW() {
  const ecw::TNcsApi* api = ecw::ApiAtual();
  if (!api) {
    platform::ShowMessage("Erro ao carregar arquivo DLL. É necessário o arquivo DLL " +
                          platform::FixedPath("c:\\tarvesso\\NCSEcw") + ".");
    return 1;
  }
  // Every entry point is called below, so a missing one of any of them stops here.
  if (!api->NCSInit || !api->NCSOpenFileView || !api->NCSGetViewFileInfo || !api->NCSSetFileView ||
      !api->NCSReadViewLineRGB || !api->NCSCloseFileView) {
    platform::ShowMessage("Erro ao carregar funções do arquivo DLL");
    return 1;
  }
  return 0;
}

bool CarregaImagemECW_NCS(const std::string& arquivo, QImage& holder) {
  if (CarregaECW() != 0) return false;
  const ecw::TNcsApi& api = *ecw::ApiAtual();
  api.NCSInit();
  ecw::NCSFileView* view = nullptr;
  const uint32_t semRetorno = 0;
  if (api.NCSOpenFileView(arquivo.c_str(), &view, &semRetorno) != ecw::NCS_SUCCESS || !view) {
    platform::ShowMessage("Erro ao abrir o arquivo " + arquivo + ".");
    return false;
  }
  ecw::NCSFileInfo* info = nullptr;
  if (api.NCSGetViewFileInfo(view, &info) != ecw::NCS_SUCCESS || !info || info->nSizeX == 0 ||
      info->nSizeY == 0 || info->nBands == 0 || info->nSizeX > INT32_MAX / 4 || info->nSizeY > INT32_MAX) {
    platform::ShowMessage("Erro ao abrir o arquivo " + arquivo + ".");
    api.NCSCloseFileView(view);
    return false;
  }
  const uint32_t w = info->nSizeX, h = info->nSizeY, b = info->nBands;
  // A header can claim any size: what the decode takes (the image at 4 bytes a pixel, the
  // decoder's RGB lines at 3, its samples at 4 a band) is checked before any of it is asked for.
  if (uint64_t{w} * h * (7 + 4 * uint64_t{b}) > (uint64_t{kLimiteImagemMiB} << 20)) {
    platform::ShowMessage("A imagem " + arquivo + " é grande demais: " + std::to_string(w) + " x " +
                          std::to_string(h) + " pixels.");
    api.NCSCloseFileView(view);
    return false;
  }
  QImage bmp(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
  if (bmp.isNull()) {
    platform::ShowMessage("Memória insuficiente para a imagem " + arquivo + ".");
    api.NCSCloseFileView(view);
    return false;
  }
  bmp.fill(Qt::black);
  std::vector<uint32_t> bandas(b);
  for (uint32_t i = 0; i < b; ++i) bandas[i] = i;
  if (api.NCSSetFileView(view, b, bandas.data(), 0, 0, w - 1, h - 1, w, h) != ecw::NCS_SUCCESS) {
    platform::ShowMessage("Erro ao setar o arquivo.");
    api.NCSCloseFileView(view);
    return false;
  }
  std::vector<uint8_t> linha(size_t{w} * 3);
  for (uint32_t y = 0; y < h; ++y) {
    if (api.NCSReadViewLineRGB(view, linha.data()) >= ecw::NCSECW_READ_CANCELLED) continue;
    auto* px = reinterpret_cast<QRgb*>(bmp.scanLine(static_cast<int>(y)));
    for (uint32_t x = 0; x < w; ++x) px[x] = qRgb(linha[3 * x], linha[3 * x + 1], linha[3 * x + 2]);
  }
  api.NCSCloseFileView(view);
  holder = std::move(bmp);
  return true;
}

bool CarregaImagem(const std::string& arquivo, QImage& holder) {
  QImageReader leitor(QString::fromStdString(arquivo));
  // The world file addresses the pixels as stored.
  leitor.setAutoTransform(false);
  // Orthophotos run past the readers' default allocation cap; allow them for this read.
  struct Limite {
    int anterior = QImageReader::allocationLimit();
    Limite() { QImageReader::setAllocationLimit(kLimiteImagemMiB); }
    ~Limite() { QImageReader::setAllocationLimit(anterior); }
  } limite;
  QImage imagem;
  if (!leitor.read(&imagem) || imagem.isNull()) {
    platform::ShowMessage("Erro ao carregar a imagem " + arquivo + ".");
    return false;
  }
  holder = std::move(imagem);
  return true;
}

// ---- textures of the view ----

namespace {

struct TImagens {
  std::vector<QImage> imagens;
  std::vector<uint64_t> versoes;  // bumped on every change, so the view uploads again
  uint64_t proxima = 1;
  // Textures in the context they were made in.
  QOpenGLContext* contexto = nullptr;
  std::vector<GLuint> ids;
  std::vector<uint64_t> enviadas;
};

TImagens& Estado() {
  static TImagens s;
  return s;
}

// The image as a GL texture: top row first, so v = 0 addresses it; scaled down only when the
// driver cannot hold it (the coordinates are fractions of the image, so nothing else moves).
void Envia(const QImage& origem) {
  GLint maximo = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximo);
  QImage t = origem.convertToFormat(QImage::Format_RGBA8888);
  if (maximo > 0 && (t.width() > maximo || t.height() > maximo))
    t = t.scaled(std::min(t.width(), maximo), std::min(t.height(), maximo), Qt::IgnoreAspectRatio,
                 Qt::SmoothTransformation);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.constBits());
}

}  // namespace

void DefinirImagemTextura(int32_t img, const QImage& imagem) {
  if (img < 0) return;
  TImagens& s = Estado();
  const size_t i = static_cast<size_t>(img);
  if (s.imagens.size() <= i) {
    s.imagens.resize(i + 1);
    s.versoes.resize(i + 1, 0);
  }
  s.imagens[i] = imagem;
  s.versoes[i] = s.proxima++;
}

const QImage* ImagemTextura(int32_t img) {
  const TImagens& s = Estado();
  if (img < 0 || static_cast<size_t>(img) >= s.imagens.size() || s.imagens[static_cast<size_t>(img)].isNull())
    return nullptr;
  return &s.imagens[static_cast<size_t>(img)];
}

void LimparImagensTextura() {
  TImagens& s = Estado();
  s.imagens.clear();
  s.versoes.clear();
  // The GL names stay with their context; they are reused by the next upload there.
}

uint32_t TexturaDaImagem(int32_t img) {
  const QImage* imagem = ImagemTextura(img);
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  if (!imagem || !ctx) return 0;
  TImagens& s = Estado();
  if (ctx != s.contexto) {
    // A new context holds none of the earlier textures.
    s.contexto = ctx;
    s.ids.clear();
    s.enviadas.clear();
  }
  const size_t i = static_cast<size_t>(img);
  if (s.ids.size() <= i) {
    s.ids.resize(i + 1, 0);
    s.enviadas.resize(i + 1, 0);
  }
  if (s.ids[i] == 0) glGenTextures(1, &s.ids[i]);
  if (s.enviadas[i] != s.versoes[i]) {
    glBindTexture(GL_TEXTURE_2D, s.ids[i]);
    Envia(*imagem);
    s.enviadas[i] = s.versoes[i];
  }
  return s.ids[i];
}

}  // namespace texturas
