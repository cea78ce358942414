// Point text files in one key (FUZZ_KEY: TXT, XYZ or PLS), with a feature table for PLS.
#include "fuzz/FuzzCommon.h"
#include "platform/DelphiNum.h"
#include "workspace/io/ModelFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Dialogs();
  static const io::TCodCor codCor = [] {
    io::TCodCor c = io::EmptyCodCor();
    c[12] = io::tRGB{0, 0, 255};
    c[200] = io::tRGB{255, 127, 0};
    return c;
  }();
  const io::TextKey key = *io::TextKeyOf(FUZZ_KEY);
  TDelaunay m;
  fuzz::AsTheWindowDoes([&] {
    io::AbrirTxtArquivo(m, fuzz::InputFile(data, size, "." FUZZ_KEY), key, 0.0, codCor);
  });
  return 0;
}
