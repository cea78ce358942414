// PLY files, and the writer on what they load: the file it writes must read back.
#include <cstdlib>

#include "fuzz/FuzzCommon.h"
#include "workspace/io/Ply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Dialogs();
  TDelaunay m;
  bool lido = false;
  fuzz::AsTheWindowDoes([&] {
    lido = io::AbrirPlyArquivo(m, fuzz::InputFile(data, size, ".ply"), 0.0).has_value();
  });
  if (!lido) return 0;
  // Points deleted as a selection leaves them (here those whose red is odd): the writer leaves
  // them out, joins points at one place and renumbers the faces.
  for (Integer i = 1, last = m.UltimoVertice(); i <= last; ++i) m.Vertex[i].invalido = (m.Vertex[i].r & 1) != 0;
  try {
    io::parsePly(io::buildPly(m));
  } catch (...) {
    std::abort();  // a file the program wrote that it cannot read
  }
  return 0;
}
