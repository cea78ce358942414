#include "workspace/io/Las.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "platform/DelphiNum.h"
#include "workspace/io/ModelFiles.h"
#include "workspace/io/Ply.h"

namespace io {

namespace {

constexpr int64_t kHeader = 227;
constexpr int64_t kChunkRecords = 65536;
// Longest vertex array a model may hold (its numbers are 32-bit, and triangles take twice as many).
constexpr int64_t kMaxSlots = std::numeric_limits<Integer>::max() / 4;

// Record size of point formats 0 .. 3 and where their colours sit (0: no colour fields).
constexpr int64_t kRecordSize[4] = {20, 28, 26, 34};
constexpr int64_t kRgbAt[4] = {0, 0, 20, 28};

[[noreturn]] void Invalido() { throw IoError(kTextoLasInvalido); }

bool Usable(double v) { return std::isfinite(v); }

// The fields of the header that reading the points needs.
struct LasHeader {
  int64_t offset = 0;  // of the first point record
  int format = 0;
  int64_t stride = 0;  // bytes from one record to the next (the declared record length)
  int64_t n = 0;       // whole records the file holds
  double xs = 1, ys = 1, zs = 1, xo = 0, yo = 0, zo = 0;  // scales and offsets
};

// Reads and checks the header; throws on a file that cannot be read as points.
LasHeader ReadHeader(std::istream& in, int64_t size) {
  uint8_t h[kHeader] = {};
  in.read(reinterpret_cast<char*>(h), kHeader);
  if (in.gcount() < 4 || std::string_view(reinterpret_cast<const char*>(h), 4) != "LASF") Invalido();
  // A header cut short leaves the fields below unknown.
  if (in.gcount() < kHeader || size < kHeader) Invalido();

  LasHeader hd;
  hd.offset = U32LE(h + 96);
  hd.format = h[104];
  hd.stride = U16LE(h + 105);
  int64_t n = U32LE(h + 107);
  hd.xs = DoubleLE(h + 131), hd.ys = DoubleLE(h + 139), hd.zs = DoubleLE(h + 147);
  hd.xo = DoubleLE(h + 155), hd.yo = DoubleLE(h + 163), hd.zo = DoubleLE(h + 171);

  if (hd.format > 3) throw IoError(TextoFormatoLas(hd.format));
  // The points follow the header: a version 1.3 or 1.4 header is longer than the 227 bytes
  // read here, and an offset inside it would read header fields as points.
  const int64_t headerSize = U16LE(h + 94);
  if (hd.offset < std::max(kHeader, headerSize) || hd.offset > size) Invalido();
  for (double scale : {hd.xs, hd.ys, hd.zs})
    if (!Usable(scale) || scale == 0) Invalido();
  if (!Usable(hd.xo) || !Usable(hd.yo) || !Usable(hd.zo)) Invalido();
  // Records may carry extra bytes after the format's fields; step by the declared length.
  if (hd.stride < kRecordSize[hd.format]) Invalido();
  // Version 1.4 may leave the legacy count at 0 and give the count in 64 bits at 247.
  if (n == 0 && h[24] == 1 && h[25] >= 4 && U16LE(h + 94) >= 255) {
    uint8_t c[8] = {};
    in.seekg(247);
    in.read(reinterpret_cast<char*>(c), 8);
    if (in.gcount() == 8) {
      uint64_t wide = 0;
      for (int i = 7; i >= 0; --i) wide = wide << 8 | c[i];
      n = static_cast<int64_t>(std::min<uint64_t>(wide, static_cast<uint64_t>(size)));
    }
  }
  hd.n = std::min(n, (size - hd.offset) / hd.stride);
  return hd;
}

// The filters of the options: elevation (and the fixed ceiling of 15000), intensity, class.
bool Kept(const LasOptions& opt, double z, uint16_t intensity, uint8_t classe) {
  if (z > 15000) return false;
  if (opt.altitude && (z < opt.zmin || z > opt.zmax)) return false;
  if (opt.intensidade && (intensity < opt.i1 || intensity > opt.i2)) return false;
  if (opt.classe && classe != opt.c) return false;
  return true;
}

}  // namespace

std::string TextoFormatoLas(int format) { return "Formato de ponto LAS não suportado: " + std::to_string(format); }

LasOptions parseLasOptions(bool altitude, std::string_view zmin, std::string_view zmax, bool intensidade,
                           std::string_view i1, std::string_view i2, bool classe, std::string_view c) {
  LasOptions o;
  o.i1 = platform::StrToInt(i1);
  o.i2 = platform::StrToInt(i2);
  o.c = platform::StrToInt(c);
  o.zmin = platform::StrToFloat(zmin);
  o.zmax = platform::StrToFloat(zmax);
  o.altitude = altitude;
  o.intensidade = intensidade;
  o.classe = classe;
  return o;
}

LasLoad parseLas(std::istream& in, int64_t size, const LasOptions& opt, const LasSlots& slots,
                 const std::function<void()>& onStep) {
  const LasHeader hd = ReadHeader(in, size);
  const int64_t n = hd.n, stride = hd.stride;
  const double xo = hd.xo, yo = hd.yo, zo = hd.zo;

  LasLoad out;
  out.records = n;
  in.clear();
  in.seekg(hd.offset);
  if (!in) Invalido();

  const int64_t length = slots ? std::max(slots(n), n + 1) : n + 1;
  if (length > kMaxSlots) {
    MostraFaltaDeMemoria(length, " Vertex - ");
    throw IoError("");
  }
  if (!DefineDynArrayPCorExtra(out.cores, static_cast<Integer>(length))) throw IoError("");  // message shown

  const int64_t step = platform::Round(static_cast<platform::Extended>(size) / 30);
  int64_t since = 0;
  const int64_t rgbAt = kRgbAt[hd.format];
  const long double xsl = hd.xs, ysl = hd.ys, zsl = hd.zs;
  Translation t;
  Integer k = 0;
  double minX = 0, minY = 0;
  std::vector<uint8_t> buf(static_cast<size_t>(std::min(n, kChunkRecords) * stride));
  // The kept points go straight into the vertex array, each written once.
  const auto decode = [&](const auto& add) {
    add(dVertex{});  // slot 0
    for (int64_t done = 0; done < n;) {
      const int64_t want = std::min(n - done, kChunkRecords);
      in.read(reinterpret_cast<char*>(buf.data()), want * stride);
      const int64_t got = in.gcount() / stride;  // a partial last record is left out
      for (int64_t j = 0; j < got; ++j) {
        const uint8_t* r = buf.data() + j * stride;
        since += stride;
        if (since > step) {
          since = 0;
          if (onStep) onStep();
        }
        const double x = static_cast<double>(static_cast<int32_t>(U32LE(r)) * xsl + xo);
        const double y = static_cast<double>(static_cast<int32_t>(U32LE(r + 4)) * ysl + yo);
        const double z = static_cast<double>(static_cast<int32_t>(U32LE(r + 8)) * zsl + zo);
        // A scale or offset beyond the doubles gives infinite points: the file is not usable.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) Invalido();
        if (done + j == 0) out.translation = t = TranslationOf(x, y, z);  // also when this record is dropped
        const uint16_t intensity = U16LE(r + 12);
        if (!Kept(opt, z, intensity, r[15])) continue;
        dVertex v;
        v.x = static_cast<double>(x - t.x);
        v.y = static_cast<double>(y - t.y);
        v.z = static_cast<double>(z - t.z);
        if (v.x < minX) minX = v.x;
        if (v.y < minY) minY = v.y;
        if (rgbAt == 0) {
          v.r = v.g = v.b = intensity == 0 ? 255 : static_cast<uint8_t>(intensity);
        } else {
          v.r = r[rgbAt];
          v.g = r[rgbAt + 2];
          v.b = r[rgbAt + 4];
        }
        add(std::move(v));
        ++k;
      }
      done += got;
      if (got < want) break;
    }
  };
  if (!out.vertex.AllocateFilled(static_cast<Integer>(length), " Vertex - ", decode)) throw IoError("");
  out.kept = k;
  out.minX = minX;
  out.minY = minY;
  return out;
}

int64_t LasCapacity(int64_t records, double factor) {
  if (factor == 999.0) return std::max<int64_t>(1200000, records + 3);
  return records + 3 + platform::Round(static_cast<platform::Extended>(records) * factor);
}

int64_t AbrirLasArquivo(TDelaunay& m, const std::string& path, double factor, const LasOptions& opt,
                        const std::function<void()>& onStep) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) throw IoError(TextoErroLeitura(path));
  // The vertex array as the model's own sizing would make it for this capacity.
  const bool scaled = m.PrepararMemoriaparaCalcularVolume;
  const LasSlots slots = [factor, scaled](int64_t records) {
    const int64_t n = LasCapacity(records, factor) + 3;
    return scaled ? static_cast<int64_t>(platform::Round(static_cast<platform::Extended>(n) * 1.1L)) : n;
  };
  LasLoad las = parseLas(in, static_cast<int64_t>(size), opt, slots, onStep);
  in.close();
  TDCorrelacao correlacao;
  if (m.CriarMemoriaCorrelacao && !DefineDynArrayPCorrelacao(correlacao, las.vertex.Count())) throw IoError("");

  // Only the vertex arrays are sized for a point cloud; the triangle and neighbour arrays of an
  // earlier model go, so that a later triangulation sizes them for this one.
  m.CriarMemoriaCorExtra = true;
  m.iMaxVertex = las.vertex.Count();
  m.Vertex.swap(las.vertex);
  m.MemoriaVerticesAlocada = true;
  m.CorExtra.swap(las.cores);
  m.MemoriaCorExtraAlocada = true;
  if (m.CriarMemoriaCorrelacao) m.Correlacao.swap(correlacao);
  m.Triangle.Free();
  m.MemoriaTriangulosAlocada = false;
  m.Vizinhos.Free();
  m.MemoriaVizinhosAlocada = false;
  m.iMaxTriangles = 0;
  if (las.translation) {
    m.TranslacaoX = las.translation->x;
    m.TranslacaoY = las.translation->y;
    m.TranslacaoZ = las.translation->z;
  }
  m.tPoints = static_cast<Integer>(las.kept) + 1;
  m.tLinhas = 1;
  m.HowMany = 0;
  // EqualizaTudo, from the lowest coordinates found while decoding instead of another pass.
  if (las.minX < 0) m.EqualizaX(m.tPoints, las.minX);
  if (las.minY < 0) m.EqualizaY(m.tPoints, las.minY);
  return las.kept;
}

}  // namespace io
