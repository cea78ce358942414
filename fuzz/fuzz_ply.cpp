// PLY files.
#include "fuzz/FuzzCommon.h"
#include "workspace/io/Ply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Dialogs();
  TDelaunay m;
  fuzz::AsTheWindowDoes([&] {
    io::AbrirPlyArquivo(m, fuzz::InputFile(data, size, ".ply"), 0.0);
  });
  return 0;
}
