// Model files, both formats (the older one is converted and written back, as the program does).
#include "fuzz/FuzzCommon.h"
#include "platform/DelphiNum.h"
#include "workspace/io/ModelFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Dialogs();
  TDelaunay m;
  fuzz::AsTheWindowDoes([&] {
    io::AbrirMdtArquivo(m, fuzz::InputFile(data, size, ".mdt"), 0.0, nullptr, nullptr);
  });
  return 0;
}
