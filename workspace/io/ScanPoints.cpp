#include "workspace/io/ScanPoints.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/DelphiNum.h"
#include "platform/Runtime.h"
#include "workspace/io/ModelCommit.h"
#include "workspace/io/ModelFiles.h"
#include "workspace/io/Ply.h"

namespace io {

namespace {

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Empty cells have three zero coordinates; a cell that is not a number would poison the
// extents and the triangulation, so it is left out as well.
bool Keep(float x, float y, float z) {
  if (x == 0 && y == 0 && z == 0) return false;
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

void Add(ModelLoad& load, float x, float y, float z, const uint8_t* rgb) {
  LoadedPoint p;
  p.x = x;
  p.y = y;
  p.z = z;
  p.r = rgb[0];
  p.g = rgb[1];
  p.b = rgb[2];
  load.points.push_back(std::move(p));
}

struct Bloco {
  int64_t pos = 0, l = 0, cells = 0;
};

// Whether a block begins at pos. The chain ends where the data end or where other bytes
// stand; a position past the data, or a marker cut by the end, is a file cut short.
bool IsBlock(std::string_view bytes, int64_t pos) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  if (pos < 0 || pos == size) return false;
  if (pos > size) throw IoError(kTextoIxfInvalido);
  const std::string_view here = bytes.substr(static_cast<size_t>(pos), 4);
  if (here.size() < 4 && std::string_view("BLKH").substr(0, here.size()) == here) throw IoError(kTextoIxfInvalido);
  return here == "BLKH";
}

}  // namespace

ScanLoad parsePf(std::string_view bytes) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  if (size < 224) throw IoError(kTextoPfInvalido);
  const uint8_t* p = Bytes(bytes);
  const int64_t s = static_cast<int32_t>(U32BE(p + 220));
  const int64_t m = s < 0 ? 0 : platform::Round(static_cast<platform::Extended>(s) / 12);
  ScanLoad out;
  out.records = m;
  if (m == 0) return out;
  if (512 + 12 * m > size || 512 + s + 3 * m > size) throw IoError(kTextoPfInvalido);
  for (int64_t j = 0; j < m; ++j) {
    const uint8_t* c = p + 512 + 12 * j;
    const float x = IByteSingle(U32LE(c)), y = IByteSingle(U32LE(c + 4)), z = IByteSingle(U32LE(c + 8));
    if (Keep(x, y, z)) Add(out.load, x, y, z, p + 512 + s + 3 * j);
  }
  return out;
}

ScanLoad parseIxf(std::string_view bytes) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  if (size < 8) throw IoError(kTextoIxfInvalido);
  const uint8_t* p = Bytes(bytes);

  // First pass: walk the chain and check that every block lies inside the data. Lengths are
  // never negative, so each block starts after the previous one and the walk ends.
  std::vector<Bloco> blocos;
  int64_t total = 0;
  for (int64_t pos = static_cast<int32_t>(U32LE(p + 4)); IsBlock(bytes, pos);) {
    if (size - pos < 20) throw IoError(kTextoIxfInvalido);
    const int64_t l = static_cast<int32_t>(U32LE(p + pos + 4));
    const int64_t w = static_cast<int32_t>(U32LE(p + pos + 12));
    const int64_t h = static_cast<int32_t>(U32LE(p + pos + 16));
    if (l < 0 || w < 0 || h < 0) throw IoError(kTextoIxfInvalido);
    const int64_t n = w * h;  // at most 2^62: no overflow below
    if (n > size || 12 + l + 15 * n > size - pos) throw IoError(kTextoIxfInvalido);
    blocos.push_back(Bloco{pos, l, n});
    total += n;
    pos += 12 + l + 15 * n;
  }

  ScanLoad out;
  out.records = total;
  for (const Bloco& b : blocos) {
    const uint8_t* xyz = p + b.pos + 4 + b.l;
    const uint8_t* rgb = p + b.pos + 12 + b.l + 12 * b.cells;
    for (int64_t j = 0; j < b.cells; ++j) {
      const float x = SingleLE(xyz + 12 * j), y = SingleLE(xyz + 12 * j + 4), z = SingleLE(xyz + 12 * j + 8);
      if (Keep(x, y, z)) Add(out.load, x, y, z, rgb + 3 * j);
    }
  }
  return out;
}

int64_t ScanCapacity(int64_t records, double factor) {
  if (factor == 999.0) return std::max<int64_t>(1200000, records + 3);
  return records + 3 + platform::Round(static_cast<platform::Extended>(records) * factor);
}

namespace {

template <class Parse>
std::optional<int64_t> Abrir(TDelaunay& m, const std::string& path, double factor, Parse parse) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) throw IoError(TextoErroLeitura(path));
  ScanLoad scan = parse(bytes);
  bytes = std::string();
  // Sized from the file's own count, never from what the model held before.
  if (!CommitPoints(m, scan.load, ScanCapacity(scan.records, factor))) throw IoError("");
  return static_cast<int64_t>(scan.load.points.size());
}

}  // namespace

std::optional<int64_t> AbrirPifArquivo(TDelaunay& m, const std::string& path, double factor) {
  return Abrir(m, path, factor, parsePf);
}

std::optional<int64_t> AbrirIxfArquivo(TDelaunay& m, const std::string& path, double factor) {
  return Abrir(m, path, factor, parseIxf);
}

}  // namespace io
