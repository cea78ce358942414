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

bool ReadReal(TextCursor& c, long double& v, int64_t& line) {
  auto tok = c.ReadToken(&line);
  if (!tok) return false;
  platform::Extended e;
  if (!platform::TryStrToFloat(*tok, e)) return false;
  // Values must also fit the model's doubles.
  if (!std::isfinite(static_cast<double>(e))) return false;
  v = e;
  return true;
}

bool ReadInt(TextCursor& c, int32_t& v, int64_t& line) {
  auto tok = c.ReadToken(&line);
  return tok && platform::TryStrToInt(*tok, v);
}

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
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::string s(buf, r.ptr);
  std::string out = s[0] == '-' ? "-" : " ";
  if (s[0] == '-') s.erase(0, 1);
  size_t e = s.find('e');
  out += s.substr(0, e);
  out += 'E';
  out += s[e + 1];
  std::string digits = s.substr(e + 2);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  out += digits;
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

ModelLoad parseMdtV2(std::string_view bytes) {
  TextCursor c(bytes);
  auto first = c.ReadLine();
  if (!first || *first != kMdtMagic) throw IoError(MdtErrorText(1));

  int64_t line = c.Line();
  long double nv = 0, tv = 0;
  int64_t n = 0, t = 0;
  if (!ReadReal(c, nv, line) || !CountOf(nv, n)) throw IoError(MdtErrorText(line));
  if (!ReadReal(c, tv, line) || !CountOf(tv, t)) throw IoError(MdtErrorText(line));
  c.SkipLine();
  // Every value takes a character and a separator: bound the counts before allocating.
  uint64_t values = 3 * static_cast<uint64_t>(n) + 6 * static_cast<uint64_t>(t);
  if (values > 0 && 2 * values - 1 > c.Remaining()) throw IoError(MdtErrorText(2));

  ModelLoad load;
  load.hasNeighbours = true;
  load.points.resize(static_cast<size_t>(n));
  Translation tr;
  for (int64_t i = 0; i < n; ++i) {
    long double x, y, z;
    if (!ReadReal(c, x, line) || !ReadReal(c, y, line) || !ReadReal(c, z, line)) throw IoError(MdtErrorText(line));
    c.SkipLine();
    if (i == 0) {
      tr = TranslationOf(x, y, z);
      load.translation = tr;
    }
    LoadedPoint& p = load.points[static_cast<size_t>(i)];
    p.x = static_cast<double>(x - tr.x);
    p.y = static_cast<double>(y - tr.y);
    p.z = static_cast<double>(z - tr.z);
  }
  load.triangles.resize(static_cast<size_t>(t));
  for (int64_t i = 0; i < t; ++i) {
    LoadedTriangle& tri = load.triangles[static_cast<size_t>(i)];
    for (int32_t& v : tri.vv) {
      if (!ReadInt(c, v, line) || v < 1 || v > n) throw IoError(MdtErrorText(line));
    }
    for (int32_t& v : tri.viz) {
      if (!ReadInt(c, v, line) || (v != -1 && (v < 1 || v > t))) throw IoError(MdtErrorText(line));
    }
    c.SkipLine();
  }
  return load;
}

std::vector<int32_t> IndiceCantos(const std::vector<WorldPoint>& corners) {
  std::vector<int32_t> idx(corners.size());
  std::vector<int32_t> firsts;
  for (size_t k = 0; k < corners.size(); ++k) {
    int32_t found = static_cast<int32_t>(k);
    for (int32_t j : firsts) {
      if (Near(corners[static_cast<size_t>(j)], corners[k])) {
        found = j;
        break;
      }
    }
    if (found == static_cast<int32_t>(k)) firsts.push_back(found);
    idx[k] = found;
  }
  return idx;
}

std::vector<int32_t> IndiceCantosGrade(const std::vector<WorldPoint>& corners) {
  // Cells twice the tolerance wide, so two corners within it always sit in neighbouring cells
  // even after the division's rounding; very large coordinates take the plain search.
  constexpr long double kCell = 2e-6L;
  constexpr long double kLimit = 1e9L;
  for (const WorldPoint& p : corners) {
    if (!(std::fabs(p.x) < kLimit && std::fabs(p.y) < kLimit && std::fabs(p.z) < kLimit)) return IndiceCantos(corners);
  }
  struct Key {
    int64_t x, y, z;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    size_t operator()(const Key& k) const {
      uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
      h ^= static_cast<uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
      h ^= static_cast<uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
      return static_cast<size_t>(h);
    }
  };
  auto keyOf = [&](const WorldPoint& p) {
    return Key{static_cast<int64_t>(std::floor(p.x / kCell)), static_cast<int64_t>(std::floor(p.y / kCell)),
               static_cast<int64_t>(std::floor(p.z / kCell))};
  };
  std::unordered_map<Key, std::vector<int32_t>, Hash> grid;
  std::vector<int32_t> idx(corners.size());
  for (size_t k = 0; k < corners.size(); ++k) {
    Key key = keyOf(corners[k]);
    int32_t found = static_cast<int32_t>(k);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          auto it = grid.find(Key{key.x + dx, key.y + dy, key.z + dz});
          if (it == grid.end()) continue;
          for (int32_t j : it->second) {
            if (j < found && Near(corners[static_cast<size_t>(j)], corners[k])) found = j;
          }
        }
    if (found == static_cast<int32_t>(k)) grid[key].push_back(found);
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
  for (int64_t k = 0; k < 3 * t; ++k) {
    int64_t line = c.Line();
    auto text = c.ReadLine();
    if (!text) throw IoError(MdtErrorText(line));
    if (TrimBlanks(*text) == "FIM") break;
    WorldPoint p;
    platform::Extended x;
    if (!platform::TryStrToFloat(*text, x) || !std::isfinite(static_cast<double>(x))) throw IoError(MdtErrorText(line));
    p.x = x;
    if (!ReadReal(c, p.y, line)) throw IoError(MdtErrorText(line));
    c.SkipLine();
    if (!ReadReal(c, p.z, line)) throw IoError(MdtErrorText(line));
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
