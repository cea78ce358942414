#pragma once
// The command "_curvas" of the CAD program on this desktop: reads the triangle exchange file
// and draws contour lines into the drawing.
#include <string>

#include "cadlink/CadApi.h"

namespace cad {

// Runs one command line received by the drawing; lines other than "_curvas ..." are ignored.
// `arquivo` is the exchange file. False when the file could not be read; nothing changes then.
bool ExecutaComandoCad(Document& d, const std::string& linha, const std::string& arquivo, std::string* erro);

}  // namespace cad
