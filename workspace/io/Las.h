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

struct LasLoad {
  ModelLoad load;       // kept points, local to the translation of the first record
  int64_t records = 0;  // the records the file holds (the header's count, bounded by the data)
};

// Reads the header and then the records in chunks from `in`, whose total length is `size`.
// IoError(kTextoLasInvalido) for a file that is not LAS or whose header cannot be used,
// IoError(TextoFormatoLas) for another point format. A file with fewer records than announced
// gives the whole records present; a version 1.4 file whose legacy count is 0 is read by its
// 64-bit count. onStep runs each time the bytes read since the last step exceed Round(size / 30).
LasLoad parseLas(std::istream& in, int64_t size, const LasOptions& opt, const std::function<void()>& onStep = {});

int64_t LasCapacity(int64_t records, double factor);

// Reads a LAS file into m: the extra-colour array from then on, points 1..k, tPoints k + 1,
// EqualizaTudo, no triangles. Returns k; IoError as parseLas or when the file cannot be read
// (empty text: the model showed its own out-of-memory message), the model as it was.
int64_t AbrirLasArquivo(TDelaunay& m, const std::string& path, double factor, const LasOptions& opt,
                        const std::function<void()>& onStep = {});

}  // namespace io
