// LAS files, with the import options off and then all on.
#include "fuzz/FuzzCommon.h"
#include "platform/DelphiNum.h"
#include "workspace/io/Las.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Dialogs();
  const std::string path = fuzz::InputFile(data, size, ".las");
  io::LasOptions all;
  all.altitude = all.intensidade = all.classe = true;
  for (const io::LasOptions& opt : {io::LasOptions{}, all}) {
    TDelaunay m;
    fuzz::AsTheWindowDoes([&] {
      io::AbrirLasArquivo(m, path, 0.0, opt);
    });
  }
  return 0;
}
