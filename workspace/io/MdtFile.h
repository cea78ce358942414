#pragma once
// Model files: "Modelo Digital V-2" (points in world coordinates and triangles with their
// neighbours, one value per line, CR LF) and the older corner-list format, which is read
// only and converted. Pure: bytes in, load records out, and the exact bytes of a V-2 file.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/io/LoadRecord.h"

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

// Reads a V-2 file completely: counts bounded by the bytes present, every value present and
// well formed, vertex numbers in 1..n and neighbours -1 or 1..t. Points are white, the
// translation comes from point 1. Throws IoError.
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

// Message of a model file that cannot be read.
std::string MdtErrorText(int64_t line);

}  // namespace io
