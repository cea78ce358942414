// Binary scan point files, ".PF" or IXF (FUZZ_IXF).
#include "fuzz/FuzzCommon.h"
#include "workspace/io/ScanPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Dialogs();
  TDelaunay m;
  fuzz::AsTheWindowDoes([&] {
#ifdef FUZZ_IXF
    io::AbrirIxfArquivo(m, fuzz::InputFile(data, size, ".ixf"), 0.0);
#else
    io::AbrirPifArquivo(m, fuzz::InputFile(data, size, ".pf"), 0.0);
#endif
  });
  return 0;
}
