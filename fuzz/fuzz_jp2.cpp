// JPEG 2000 images, through the decoder calls the texture import makes.
#include <QImage>

#include "fuzz/FuzzCommon.h"
#include "workspace/io/EcwNcs.h"
#include "workspace/view/Texturas.h"

namespace {

// A header may claim an image of hundreds of megapixels, which the import decodes by design
// (orthophotos are that large) in seconds and gigabytes. The decode's code is the same at any
// size, so the fuzzing keeps to claims it can run many of.
constexpr uint64_t kMaxPixels = uint64_t{1} << 22;

bool Pequena(const std::string& arquivo) {
  const io::ecw::TNcsApi& api = io::ecw::ApiOpenJpeg();
  io::ecw::NCSFileView* view = nullptr;
  const uint32_t semRetorno = 0;
  if (api.NCSOpenFileView(arquivo.c_str(), &view, &semRetorno) != io::ecw::NCS_SUCCESS || !view) return true;
  io::ecw::NCSFileInfo* info = nullptr;
  const bool pequena = api.NCSGetViewFileInfo(view, &info) != io::ecw::NCS_SUCCESS || !info ||
                       uint64_t{info->nSizeX} * info->nSizeY <= kMaxPixels;
  api.NCSCloseFileView(view);
  return pequena;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Dialogs();
  const std::string arquivo = fuzz::InputFile(data, size, ".jp2");
  if (!Pequena(arquivo)) return 0;
  QImage holder;
  texturas::CarregaImagemECW_NCS(arquivo, holder);
  return 0;
}
