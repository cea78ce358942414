// World files of draped images.
#include "fuzz/FuzzCommon.h"
#include "workspace/view/Texturas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TImagemArray r;
  texturas::LerArquivoMundo(std::string(fuzz::Bytes(data, size)), r);
  return 0;
}
