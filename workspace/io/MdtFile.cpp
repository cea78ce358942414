#include "workspace/io/MdtFile.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/DelphiNum.h"
#include "workspace/io/TextCursor.h"

namespace io {

namespace {

constexpr char kCrLf[] = "\r\n";

// Whole number of elements announced by a count field; false when it is not one.
bool CountOf(long double v, int64_t& out) {
  long double i = platform::Int(v);
  if (i < 0 || i > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int64_t>(i);
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

bool Near(const WorldPoint& a, const WorldPoint& b) {
  return std::fabs(a.x - b.x) < 1e-6L && std::fabs(a.y - b.y) < 1e-6L && std::fabs(a.z - b.z) < 1e-6L;
}

}  // namespace

std::string MdtErrorText(int64_t line) {
  return "Arquivo de Modelo Digital inválido ou incompleto (linha " + std::to_string(line) + ").";
}

std::string formatMdtReal(long double v) {
  if (v == 0) v = 0;  // -0 is written as 0
  std::string digits;
  int exp10 = 0;
  if (platform::ExactDecimalDigits(v, 15, digits, exp10)) {
    // The library's digits without the library: the exponent lies within 19 of 0 here.
    std::string out = std::signbit(v) ? "-" : " ";
    out += digits[0];
    out += '.';
    out.append(digits, 1, 14);
    const int e = exp10 - 1;
    out += e < 0 ? "E-00" : "E+00";
    out += static_cast<char>('0' + std::abs(e) / 10);
    out += static_cast<char>('0' + std::abs(e) % 10);
    return out;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::string s(buf, r.ptr);
  std::string out = s[0] == '-' ? "-" : " ";
  if (s[0] == '-') s.erase(0, 1);
  size_t e = s.find('e');
  out += s.substr(0, e);
  out += 'E';
  out += s[e + 1];
  std::string expoente = s.substr(e + 2);
  if (expoente.size() < 4) expoente.insert(0, 4 - expoente.size(), '0');
  out += expoente;
  return out;
}

std::string buildMdtV2(const std::vector<WorldPoint>& points, const std::vector<LoadedTriangle>& triangles) {
  std::string out;
  out.reserve(32 + points.size() * 75 + triangles.size() * 48);
  out += kMdtMagic;
  out += kCrLf;
  out += std::to_string(points.size()) + kCrLf;
  out += std::to_string(triangles.size()) + kCrLf;
  for (const WorldPoint& p : points) {
    out += formatMdtReal(p.x) + kCrLf;
    out += formatMdtReal(p.y) + kCrLf;
    out += formatMdtReal(p.z) + kCrLf;
  }
  for (const LoadedTriangle& t : triangles) {
    for (int32_t v : t.vv) out += std::to_string(v) + kCrLf;
    for (int32_t v : t.viz) out += std::to_string(v) + kCrLf;
  }
  return out;
}

bool IsMdtV2(std::string_view bytes) {
  TextCursor c(bytes);
  auto first = c.ReadLine();
  return first && *first == kMdtMagic;
}

LeituraMdtV2::LeituraMdtV2(std::string_view bytes) : c_(bytes) {
  auto first = c_.ReadLine();
  if (!first || *first != kMdtMagic) throw IoError(MdtErrorText(1));
  line_ = c_.Line();
  long double nv = 0, tv = 0;
  if (!ReadModelReal(c_, nv, line_) || !CountOf(nv, n_)) throw IoError(MdtErrorText(line_));
  if (!ReadModelReal(c_, tv, line_) || !CountOf(tv, t_)) throw IoError(MdtErrorText(line_));
  c_.SkipLine();
  // Every value takes a character and a separator: bound the counts before anything is sized.
  uint64_t values = 3 * static_cast<uint64_t>(n_) + 6 * static_cast<uint64_t>(t_);
  if (values > 0 && 2 * values - 1 > c_.Remaining()) throw IoError(MdtErrorText(2));
}

ModelLoad parseMdtV2(std::string_view bytes) {
  LeituraMdtV2 leitura(bytes);
  ModelLoad load;
  load.hasNeighbours = true;
  load.points.reserve(static_cast<size_t>(leitura.Pontos()));
  leitura.LePontos([&](double x, double y, double z) {
    LoadedPoint& p = load.points.emplace_back();
    p.x = x;
    p.y = y;
    p.z = z;
  });
  load.translation = leitura.Translacao();
  load.triangles.reserve(static_cast<size_t>(leitura.Triangulos()));
  leitura.LeTriangulos([&](const LoadedTriangle& t) { load.triangles.push_back(t); });
  return load;
}

std::vector<int32_t> IndiceCantosGrade(const std::vector<WorldPoint>& corners) {
  // Cells four times the tolerance wide. A cell is floor(v / kCell) in long double, monotone
  // in v at every magnitude, so the cells of every coordinate within the tolerance of v lie
  // between the cells of v - 1.5e-6 and v + 1.5e-6 (rounded monotonically too; the margin
  // covers the rounding of the distance): one or two cells per axis, whether the coordinate
  // is 800 or 1e12, where a fixed integer grid would overflow.
  constexpr long double kCell = 4e-6L, kMargem = 1.5e-6L;
  struct Key {
    long double x, y, z;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    static uint64_t Um(long double c) {
      if (c > -4e18L && c < 4e18L) return static_cast<uint64_t>(static_cast<int64_t>(c));
      return std::hash<long double>{}(c);
    }
    size_t operator()(const Key& k) const {
      uint64_t h = Um(k.x) * 0x9E3779B97F4A7C15ull;
      h ^= Um(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
      h ^= Um(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
      return static_cast<size_t>(h);
    }
  };
  const auto cell = [](long double v) { return std::floor(v / kCell) + 0.0L; };  // -0 as 0
  // The next cell: the next whole number, or the next long double where those are apart.
  const auto next = [](long double c) { return c + 1 > c ? c + 1 : std::nextafter(c, HUGE_VALL); };
  std::unordered_map<Key, std::vector<int32_t>, Hash> grid;
  grid.reserve(corners.size());
  std::vector<int32_t> idx(corners.size());
  for (size_t k = 0; k < corners.size(); ++k) {
    const WorldPoint& p = corners[k];
    int32_t found = static_cast<int32_t>(k);
    for (long double cx = cell(p.x - kMargem), hx = cell(p.x + kMargem); cx <= hx; cx = next(cx))
      for (long double cy = cell(p.y - kMargem), hy = cell(p.y + kMargem); cy <= hy; cy = next(cy))
        for (long double cz = cell(p.z - kMargem), hz = cell(p.z + kMargem); cz <= hz; cz = next(cz)) {
          auto it = grid.find(Key{cx, cy, cz});
          if (it == grid.end()) continue;
          for (int32_t j : it->second) {
            if (j >= found) break;  // each cell lists its corners in order
            if (Near(corners[static_cast<size_t>(j)], p)) found = j;
          }
        }
    if (found == static_cast<int32_t>(k)) grid[Key{cell(p.x), cell(p.y), cell(p.z)}].push_back(found);
    idx[k] = found;
  }
  return idx;
}

OldMdt parseOldMdt(std::string_view bytes) {
  TextCursor c(bytes);
  auto first = c.ReadLine();
  platform::Extended tv = 0;
  if (!first || !platform::TryStrToFloat(*first, tv) || !(std::fabs(tv) < 1e12L)) throw IoError(MdtErrorText(1));
  int64_t t = platform::Round(tv);
  if (t < 0 || 3 * t > std::numeric_limits<int32_t>::max()) throw IoError(MdtErrorText(1));

  std::vector<WorldPoint> corners;
  // A corner takes at least three values; "FIM" may end the list before 3t corners.
  corners.reserve(static_cast<size_t>(std::min<uint64_t>(3 * static_cast<uint64_t>(t), bytes.size() / 6 + 1)));
  bool fim = false;
  for (int64_t k = 0; k < 3 * t; ++k) {
    int64_t line = c.Line();
    auto text = c.ReadLine();
    if (!text) throw IoError(MdtErrorText(line));
    if (TrimBlanks(*text) == "FIM") {
      fim = true;
      break;
    }
    WorldPoint p;
    platform::Extended x;
    if (!platform::TryStrToFloat(*text, x) || !std::isfinite(static_cast<double>(x))) throw IoError(MdtErrorText(line));
    p.x = x;
    if (!ReadModelReal(c, p.y, line)) throw IoError(MdtErrorText(line));
    c.SkipLine();
    if (!ReadModelReal(c, p.z, line)) throw IoError(MdtErrorText(line));
    c.SkipLine();
    corners.push_back(p);
  }
  // A count below the corners present (0 where it was not known): the corners that follow are
  // read too, up to "FIM", the end or a line that is no corner. The conversion replaces the
  // file, and would otherwise leave only the triangles counted, or none.
  while (!fim) {
    auto text = c.ReadLine();
    if (!text) break;
    const std::string_view s = TrimBlanks(*text);
    if (s.empty()) continue;
    platform::Extended x;
    if (s == "FIM" || !platform::TryStrToFloat(s, x) || !std::isfinite(static_cast<double>(x))) break;
    int64_t line = c.Line();
    if (corners.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max() - 2)) throw IoError(MdtErrorText(line));
    WorldPoint p;
    p.x = x;
    if (!ReadModelReal(c, p.y, line)) break;
    c.SkipLine();
    if (!ReadModelReal(c, p.z, line)) break;
    c.SkipLine();
    corners.push_back(p);
  }

  std::vector<int32_t> first_of = IndiceCantosGrade(corners);
  std::vector<int32_t> number(corners.size(), 0);
  OldMdt out;
  for (size_t k = 0; k < corners.size(); ++k) {
    if (first_of[k] != static_cast<int32_t>(k)) continue;
    out.points.push_back(corners[k]);
    number[k] = static_cast<int32_t>(out.points.size());
  }
  // Only triangles whose three corners were read; the rest would name point 0.
  size_t complete = corners.size() / 3;
  out.triangles.reserve(complete);
  for (size_t j = 0; j < complete; ++j) {
    std::array<int32_t, 3> tri;
    for (size_t q = 0; q < 3; ++q) tri[q] = number[static_cast<size_t>(first_of[3 * j + q])];
    out.triangles.push_back(tri);
  }
  return out;
}

}  // namespace io
