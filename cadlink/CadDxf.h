#pragma once
// The drawing of the CAD stand-in as a DXF file (R2000, names and texts in Windows-1252).
#include <string>

#include "cadlink/CadApi.h"

namespace cad {

// Writes the drawing through a temporary file renamed over `path`; on failure the old file
// stays and `erro` says why.
bool EscreveDxf(const Document& d, const std::string& path, std::string* erro);
// Reads layers, text styles, the header variables in use and the entities 3DFACE,
// LWPOLYLINE, POLYLINE (not meshes), LINE and TEXT of model space with their extended data;
// other entities, and those of block definitions and of paper space, are skipped.
// The drawing changes only when the whole file was read.
bool LeDxf(Document& d, const std::string& path, std::string* erro);

}  // namespace cad
