#pragma once
// Binary PLY files: the model's vertex slots with their colours, its valid triangles and, in a
// trailer after the faces, its translation as three 10-byte extended reals.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "triangulation/Delaunay.h"
#include "workspace/io/LoadRecord.h"

namespace io {

// Byte reversal for big-endian files: the single (or integer) whose bytes are those of v in
// reverse order.
float IByteSingle(uint32_t v);
int32_t IByteInt(int32_t v);

// Fixed-width numbers at p, assembled byte by byte (no unaligned access); the caller has
// checked that the bytes are present.
inline uint32_t U32LE(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t U32BE(const uint8_t* p) {
  return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
inline uint16_t U16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
float SingleLE(const uint8_t* p);
double DoubleLE(const uint8_t* p);

// The x87 extended layout, little-endian: 64-bit significand with its integer bit, then sign
// and a 15-bit exponent biased by 16383. Written explicitly so the bytes do not depend on the
// compiler's long double.
std::array<uint8_t, 10> ExtendedBytes(long double v);
// nullopt when the bytes do not hold a finite number.
std::optional<long double> ExtendedFromBytes(const uint8_t* p);

inline constexpr const char* kTextoPlyInvalido = "Arquivo PLY inválido ou incompleto.";
inline constexpr const char* kTextoPlyFormato =
    "Formato PLY não suportado: só o PLY binário com vértices x, y, z (float), cores opcionais (uchar) e faces "
    "(lista uchar int) é lido.";

// The whole file: header (LF line ends), the vertex records of the model's points (slot
// tPoints among them only when a face uses it; deleted points that no valid face uses left
// out, and points at one place on sides without a neighbour written once, the faces
// renumbered) followed by one zero record for the unused slot, the valid faces, the trailer,
// zeros up to a multiple of 1024 bytes.
std::string buildPly(const TDelaunay& m);

struct PlyLoad {
  ModelLoad load;  // points: the file's N vertex slots; triangles 1-based
  bool colour = false;
};

// Parses a whole file. Throws platform::EConvertError when a vertex or face count is missing or
// not a number, IoError(kTextoPlyFormato) when the header describes another layout than the
// writer's, IoError(kTextoPlyInvalido) when the header has no end, the data are shorter than
// the counts, a coordinate is not finite or a face names a vertex the file does not hold. onStep runs each time the
// vertices read since the last step exceed Round(N / 30).
PlyLoad parsePly(std::string_view bytes, const std::function<void()>& onStep = {});

// Puts a parsed file into m: all arrays released and sized anew (vertices, extra colours,
// triangles; no neighbour table), tPoints N, HowMany F, the trailer's translation when the file
// had one. False, with the model as it was, when memory was short.
bool CommitPly(TDelaunay& m, const PlyLoad& ply, double factor);

// Reads a PLY file into m; nullopt when the file does not exist. Throws as parsePly, or
// IoError with an empty text when the model showed its own out-of-memory message.
std::optional<int64_t> AbrirPlyArquivo(TDelaunay& m, const std::string& path, double factor,
                                       const std::function<void()>& onStep = {});

// Writes m as PLY through a temporary file; false with the message in `error`, the old file kept.
bool SalvarPlyArquivo(const TDelaunay& m, const std::string& path, std::string* error);

}  // namespace io
