#pragma once
// LAS point clouds (point formats 0 to 3) with the import options: elevation range, intensity
// range and classification. Points are coloured from their intensity (formats 0 and 1) or from
// the low bytes of their red, green and blue values (formats 2 and 3).
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "triangulation/Delaunay.h"
#include "workspace/io/LoadRecord.h"

namespace io {

inline constexpr const char* kTextoLasInvalido = "Este não é um arquivo LAS válido.";
// "Formato de ponto LAS não suportado: " + the format byte.
std::string TextoFormatoLas(int format);

struct LasOptions {
  bool altitude = false;     // keep only zmin <= Z <= zmax
  bool intensidade = false;  // keep only i1 <= intensity <= i2
  bool classe = false;       // keep only the classification byte c
  long double zmin = 0, zmax = 350;
  int32_t i1 = 0, i2 = 255, c = 2;
};

// The options from the texts of the window's boxes; every box is converted whether its filter is
// on or not, and one that is not a number raises platform::EConvertError.
LasOptions parseLasOptions(bool altitude, std::string_view zmin, std::string_view zmax, bool intensidade,
                           std::string_view i1, std::string_view i2, bool classe, std::string_view c);

// The kept points, decoded straight into the arrays the model takes over: a cloud of many
// millions of points is held once, not once more in a list of records.
struct LasLoad {
  TDVertex vertex;   // kept points in slots 1 .. kept, local to the translation
  TDCorRGB cores;    // the extra-colour array of the same length
  int64_t kept = 0;
  int64_t records = 0;  // the records the file holds (the header's count, bounded by the data)
  std::optional<Translation> translation;  // from the first record
  double minX = 0, minY = 0;  // lowest local x and y of the kept points (0 when none is lower)
};

// Array length for a file of `records` records; without one, records + 1 (slot 0 unused).
using LasSlots = std::function<int64_t(int64_t records)>;

// Reads the header and then the records in chunks from `in`, whose total length is `size`.
// IoError(kTextoLasInvalido) for a file that is not LAS, whose header cannot be used or whose
// coordinates are not finite, IoError(TextoFormatoLas) for another point format, IoError("")
// when the arrays could not be had (the out-of-memory message was shown). A file with fewer
// records than announced gives the whole records present; a version 1.4 file whose legacy
// count is 0 is read by its 64-bit count. onStep runs each time the bytes read since the last
// step exceed Round(size / 30).
LasLoad parseLas(std::istream& in, int64_t size, const LasOptions& opt, const LasSlots& slots = {},
                 const std::function<void()>& onStep = {});

int64_t LasCapacity(int64_t records, double factor);

// Reads a LAS file into m: the extra-colour array from then on, points 1..k, tPoints k + 1,
// EqualizaTudo, no triangles. Returns k; IoError as parseLas or when the file cannot be read
// (empty text: the model showed its own out-of-memory message), the model as it was.
int64_t AbrirLasArquivo(TDelaunay& m, const std::string& path, double factor, const LasOptions& opt,
                        const std::function<void()>& onStep = {});

}  // namespace io
