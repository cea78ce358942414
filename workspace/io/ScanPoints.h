#pragma once
// Binary scan point files: ".PF" (big-endian, one block of points) and IXF (little-endian, a
// chain of "BLKH" blocks, one grid of cells per scan). Cells whose three coordinates are zero
// are empty. Neither format carries triangles or a translation: the coordinates become local
// coordinates under the translation the model already has.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "triangulation/Delaunay.h"
#include "workspace/io/LoadRecord.h"

namespace io {

inline constexpr const char* kTextoPfInvalido = "Arquivo PF inválido ou incompleto.";
inline constexpr const char* kTextoIxfInvalido = "Arquivo IXF inválido ou incompleto.";

struct ScanLoad {
  ModelLoad load;       // the points kept, in file order, without a translation
  int64_t records = 0;  // the records or cells the file announces
};

// Throw IoError with the texts above when the data reach past the end of the file.
ScanLoad parsePf(std::string_view bytes);
ScanLoad parseIxf(std::string_view bytes);

// Vertex capacity for a scan file of `records` records.
int64_t ScanCapacity(int64_t records, double factor);

// Read a file into m (fresh arrays, points 1..k, tPoints k + 1, no triangles, translation
// kept) and return k. nullopt when the file does not exist; IoError when it cannot be read or
// is not valid (empty text: the model showed its own out-of-memory message), the model as it was.
std::optional<int64_t> AbrirPifArquivo(TDelaunay& m, const std::string& path, double factor);
std::optional<int64_t> AbrirIxfArquivo(TDelaunay& m, const std::string& path, double factor);

}  // namespace io
