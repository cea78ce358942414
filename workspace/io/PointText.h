#pragma once
// Point text files: ".txt" (x y z [r g b]), ".xyz" (name x y z [r g b]) and ".pls" (name; y;
// x; z; code; height; description), the feature colours of ".fea" files, and the lines the
// point writers produce. Pure: bytes in, load records out.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/io/LoadRecord.h"

namespace io {

enum class TextKey { TXT, XYZ, PLS };

// "TXT", "XYZ", "PLS" in any case; nullopt for any other text.
std::optional<TextKey> TextKeyOf(std::string_view key);

// The last TAB, ";" or "," of the whole text; failing those a blank when there is one;
// otherwise 0 (each line is one field).
char chooseSeparator(std::string_view bytes);

// Longest part of a line that is used.
inline constexpr size_t kMaxLineLength = 525;

// State carried from line to line of one file.
struct ConvertState {
  bool first = true;  // the next converted point sets the translation
  Translation translation;
  uint8_t r = 136, g = 234, b = 234;  // colour of the previous converted line
};

// One line split into at most 11 fields; fields the line does not have are empty.
struct Fields {
  static constexpr size_t kMax = 11;
  std::array<std::string_view, kMax> f{};
  size_t count = 0;
  std::string_view operator[](size_t i) const { return i < count ? f[i] : std::string_view{}; }
};

// Splits one line (CR and length cut already done): runs of the separator make no empty
// fields, the last field is trimmed.
Fields SplitFields(std::string_view line, char sep);

// The part of a raw line (LF excluded) that can hold a point: without its CR, cut to
// kMaxLineLength; nullopt for a line the reader skips (shorter than 12 characters, beginning
// with "$Tipo" or holding "*").
std::optional<std::string_view> PointLine(std::string_view raw);

// One point from one line; throws platform::EConvertError for a field that is not a number.
// The state changes only when the line converts.
LoadedPoint convertLine(std::string_view line, char sep, TextKey key, const TCodCor& codCor, ConvertState& state);

// What a ".txt" or ".xyz" line gives: coordinates and a colour, nothing to name.
struct PlainPoint {
  double x = 0, y = 0, z = 0;  // local: world minus the load's translation
  uint8_t r = 0, g = 0, b = 0;
};

struct TxtLoad {
  std::vector<PlainPoint> plain;    // the points of a ".txt" or ".xyz" file
  std::vector<LoadedPoint> named;   // the points of a ".pls" file, with names, codes and texts
  std::optional<Translation> translation;  // from the first point
  std::vector<int32_t> badLines;  // the point number k of each line that failed
  int64_t lines = 0;              // lines in the file, the last one without LF included
  int64_t candidates = 0;         // lines that can hold a point (PointLine)

  size_t Count() const { return plain.size() + named.size(); }
  // Point i (from 0) in either form.
  LoadedPoint Point(size_t i) const;
};

// The whole file; onStep runs at each of about 30 progress steps.
TxtLoad parseTxtFile(std::string_view bytes, TextKey key, const TCodCor& codCor,
                     const std::function<void()>& onStep = {});

// Vertex capacity handed to the model's sizing for a file of `lines` lines that can hold a
// point (lines the reader skips take no room: 64 MiB of blank lines is not a cloud).
int64_t TxtCapacity(int64_t lines, double factor);

// Every code without colour.
TCodCor EmptyCodCor();

// Feature colours from the contents of a ".fea" file; throws platform::EConvertError when a
// code or colour is not an integer.
TCodCor parseFea(std::string_view bytes);

// b, g, r from characters 1-2, 3-4, 5-6 of a hexadecimal text.
tRGB hexToColor(std::string_view hex);

// A point as the writers see it: world coordinates.
struct TextPointOut {
  long double x = 0, y = 0, z = 0;
  uint8_t r = 0, g = 0, b = 0;
  std::string nome, desc;
  int32_t cod = 0;
  double alt = 0;
};

// "nome;Y;X;Z;cod;alt;desc;desc" CR LF; an empty name is replaced by the vertex number.
std::string formatPlsLine(int32_t number, const TextPointOut& p);
// "X Y Z[ r g b]" CR LF, three decimals.
std::string formatTxtLine(const TextPointOut& p, bool withColour);

}  // namespace io
