#pragma once
// Model files: "Modelo Digital V-2" (points in world coordinates and triangles with their
// neighbours, one value per line, CR LF) and the older corner-list format, which is read
// only and converted. Pure: bytes in, load records out, and the exact bytes of a V-2 file.
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/io/LoadRecord.h"
#include "workspace/io/TextCursor.h"

namespace io {

inline constexpr std::string_view kMdtMagic = "Modelo Digital V-2";

struct WorldPoint {
  long double x = 0, y = 0, z = 0;
};

// 23 characters: sign (blank or "-"), d.dddddddddddddd, "E", exponent sign, 4 digits.
std::string formatMdtReal(long double v);

// The whole V-2 file; triangles carry their neighbours.
std::string buildMdtV2(const std::vector<WorldPoint>& points, const std::vector<LoadedTriangle>& triangles);

// First line (its CR dropped) is the magic line.
bool IsMdtV2(std::string_view bytes);

// Message of a model file that cannot be read.
std::string MdtErrorText(int64_t line);

// The next value as a real that also fits the model's doubles; line gets the value's line.
[[gnu::always_inline]] inline bool ReadModelReal(TextCursor& c, long double& v, int64_t& line) {
  if (c.ReadQuickReal(v, &line)) return true;  // at most 19 digits times 10^27: always a double
  platform::Extended e;
  if (!c.ReadReal(e, &line)) return false;
  v = e;
  return std::isfinite(static_cast<double>(e));
}

// A V-2 file read value by value in one pass: the counts when it is opened (bounded by the
// bytes present), then the points, then the triangles. Every value must be present and well
// formed, vertex numbers in 1..n and neighbours -1 or 1..t; the first that is not throws
// IoError with its line.
class LeituraMdtV2 {
 public:
  explicit LeituraMdtV2(std::string_view bytes);
  int64_t Pontos() const { return n_; }
  int64_t Triangulos() const { return t_; }

  // ponto(x, y, z) for each point, in the model's doubles: world coordinates less the
  // translation that point 1 gives (Translacao() afterwards; none without points).
  template <class Ponto>
  void LePontos(Ponto&& ponto) {
    // The cursor and line in locals, which the loop keeps in registers.
    TextCursor c = c_;
    int64_t line = line_;
    Translation tr;
    for (int64_t i = 0; i < n_; ++i) {
      long double x, y, z;
      if (!ReadModelReal(c, x, line) || !ReadModelReal(c, y, line) || !ReadModelReal(c, z, line))
        throw IoError(MdtErrorText(line));
      c.SkipLine();
      if (i == 0) translacao_ = tr = TranslationOf(x, y, z);
      ponto(static_cast<double>(x - tr.x), static_cast<double>(y - tr.y), static_cast<double>(z - tr.z));
    }
    c_ = c;
    line_ = line;
  }
  const std::optional<Translation>& Translacao() const { return translacao_; }

  // triangulo(t) for each triangle, after LePontos.
  template <class Triangulo>
  void LeTriangulos(Triangulo&& triangulo) {
    TextCursor c = c_;
    int64_t line = line_;
    const int64_t n = n_, t = t_;
    LoadedTriangle tri;
    for (int64_t i = 0; i < t; ++i) {
      for (int32_t& v : tri.vv)
        if (!c.ReadInt(v, &line) || v < 1 || v > n) throw IoError(MdtErrorText(line));
      for (int32_t& v : tri.viz)
        if (!c.ReadInt(v, &line) || (v != -1 && (v < 1 || v > t))) throw IoError(MdtErrorText(line));
      c.SkipLine();
      triangulo(tri);
    }
    c_ = c;
    line_ = line;
  }

 private:
  TextCursor c_;
  int64_t line_ = 1;
  int64_t n_ = 0, t_ = 0;
  std::optional<Translation> translacao_;
};

// Reads a V-2 file completely (see LeituraMdtV2). Points are white.
ModelLoad parseMdtV2(std::string_view bytes);

// The older format after merging coincident corners: distinct points in world coordinates
// (point 1 is corner 1) and the triangles whose three corners are present (a "FIM" line may
// end the corner list early), vertex numbers from 1. Throws IoError.
struct OldMdt {
  std::vector<WorldPoint> points;
  std::vector<std::array<int32_t, 3>> triangles;
};
OldMdt parseOldMdt(std::string_view bytes);

// For each corner (0-based), the 0-based number of the first earlier first-occurrence corner
// that lies within 1e-6 on every axis; itself when there is none. Found through a grid of
// cells, in time proportional to the corners at any magnitude of the coordinates.
std::vector<int32_t> IndiceCantosGrade(const std::vector<WorldPoint>& corners);

}  // namespace io
