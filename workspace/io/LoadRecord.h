#pragma once
// What a reader hands over after the whole file has been parsed and checked. Nothing in
// here touches a model: the commit step (ModelCommit.h) sizes and fills the model from it.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "triangulation/TextoPonto.h"

namespace io {

// A file that cannot be read or is not valid; the text is the message shown to the user.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// World translation of a model: each axis a whole multiple of 10000.
struct Translation {
  long double x = 0, y = 0, z = 0;
};

// Int(v / 10000) * 10000 per axis, truncated toward zero (-12345 gives -10000).
Translation TranslationOf(long double x, long double y, long double z);

struct LoadedPoint {
  double x = 0, y = 0, z = 0;  // local: world minus the load's translation
  uint8_t r = 255, g = 255, b = 255;
  TextoPonto nome, desc;       // bytes as in the file
  int32_t cod = 0;
  double alt = 0;
};

// Vertex numbers and neighbours count from 1; a missing neighbour is -1.
struct LoadedTriangle {
  std::array<int32_t, 3> vv{};
  std::array<int32_t, 3> viz{-1, -1, -1};
};

struct ModelLoad {
  std::vector<LoadedPoint> points;        // become vertices 1 .. points.size()
  std::vector<LoadedTriangle> triangles;  // become triangles 1 .. triangles.size()
  bool hasNeighbours = false;
  std::optional<Translation> translation;  // absent: the model keeps its translation
};

// Feature colours by code 0 .. 999; r = -1 means the code has no colour.
struct tRGB {
  int32_t r = -1, g = 0, b = 0;
};
using TCodCor = std::array<tRGB, 1000>;

}  // namespace io
