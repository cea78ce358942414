// Drawings of the CAD stand-in.
#include "cadlink/CadDxf.h"
#include "cadlink/CadSession.h"
#include "fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Dialogs();
  cad::CadSession s{"Fuzz.Application"};
  // Reads the input, saved as a file ending in .dxf, into a new empty drawing; the error text is
  // never looked at.
  s.NovoDesenho("");
  std::string erro;
  cad::LeDxf(*s.Desenho(), fuzz::InputFile(data, size, ".dxf"), &erro);
  return 0;
}
