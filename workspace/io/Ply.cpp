#include "workspace/io/Ply.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "platform/DelphiNum.h"
#include "platform/Runtime.h"
#include "workspace/io/ModelCommit.h"
#include "workspace/io/ModelFiles.h"

namespace io {

float IByteSingle(uint32_t v) { return std::bit_cast<float>(__builtin_bswap32(v)); }

int32_t IByteInt(int32_t v) {
  return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v)));
}

float SingleLE(const uint8_t* p) { return std::bit_cast<float>(U32LE(p)); }

double DoubleLE(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return std::bit_cast<double>(v);
}

std::array<uint8_t, 10> ExtendedBytes(long double v) {
  std::array<uint8_t, 10> out{};
  uint64_t significand = 0;
  uint16_t exponent = 0;
  const bool negative = std::signbit(v);
  if (std::isnan(v)) {
    exponent = 0x7FFF;
    significand = 0xC000000000000000ull;
  } else if (std::isinf(v)) {
    exponent = 0x7FFF;
    significand = 0x8000000000000000ull;
  } else if (v != 0) {
    int e = 0;
    const long double f = std::frexp(std::fabs(v), &e);  // f in [0.5, 1)
    significand = static_cast<uint64_t>(std::ldexp(f, 64));
    exponent = static_cast<uint16_t>(e - 1 + 16383);
  }
  for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(significand >> (8 * i));
  const uint16_t top = static_cast<uint16_t>(exponent | (negative ? 0x8000 : 0));
  out[8] = static_cast<uint8_t>(top);
  out[9] = static_cast<uint8_t>(top >> 8);
  return out;
}

std::optional<long double> ExtendedFromBytes(const uint8_t* p) {
  uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = significand << 8 | p[i];
  const uint16_t top = static_cast<uint16_t>(p[8] | p[9] << 8);
  const int exponent = top & 0x7FFF;
  const bool negative = (top & 0x8000) != 0;
  if (exponent == 0x7FFF) return std::nullopt;  // infinity or NaN
  if (exponent != 0 && (significand >> 63) == 0) return std::nullopt;  // unnormal: no valid number
  long double v = std::ldexp(static_cast<long double>(significand), (exponent == 0 ? 1 : exponent) - 16383 - 63);
  if (!std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

namespace {

void PutU32LE(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

[[noreturn]] void Invalido() { throw IoError(kTextoPlyInvalido); }

// The count after "element <what> ": the text from there up to the next LF. A missing line
// reads an empty text, which is not a number.
int32_t Contagem(std::string_view header, std::string_view what) {
  const size_t at = header.find(what);
  if (at == std::string_view::npos) return platform::StrToInt("");
  const size_t from = at + what.size() + 1;
  if (from > header.size()) return platform::StrToInt("");
  const size_t lf = header.find('\n', from);
  return platform::StrToInt(header.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from));
}

[[noreturn]] void Formato() { throw IoError(kTextoPlyFormato); }

struct Layout {
  bool big = false, colour = false;
};

// The header's lines against the one layout the reader takes (the writer's, with or without
// colours, in either byte order; comments allowed); any other layout is refused before a
// byte of data is read, since reading it as this one gives garbage points.
Layout LayoutDoCabecalho(std::string_view header, int32_t n, int32_t f) {
  std::vector<std::vector<std::string_view>> linhas;
  for (size_t at = 0; at < header.size();) {
    size_t lf = header.find('\n', at);
    if (lf == std::string_view::npos) lf = header.size();
    std::vector<std::string_view> palavras;
    for (size_t w = at; w < lf;) {
      while (w < lf && header[w] == ' ') ++w;
      size_t e = w;
      while (e < lf && header[e] != ' ') ++e;
      if (e > w) palavras.push_back(header.substr(w, e - w));
      w = e;
    }
    if (!palavras.empty() && palavras[0] != "comment" && palavras[0] != "obj_info") linhas.push_back(palavras);
    at = lf + 1;
  }
  using P = std::vector<std::string_view>;
  const auto tipo = [](std::string_view t, std::string_view a, std::string_view b) { return t == a || t == b; };
  const auto propriedade = [&](size_t i, std::string_view nome, std::string_view t1, std::string_view t2) {
    return i < linhas.size() && linhas[i].size() == 3 && linhas[i][0] == "property" && tipo(linhas[i][1], t1, t2) &&
           linhas[i][2] == nome;
  };
  Layout l;
  if (linhas.size() < 2 || linhas[0] != P{"ply"} || linhas[1].size() != 3 || linhas[1][0] != "format" ||
      linhas[1][2] != "1.0")
    Formato();
  if (linhas[1][1] == "binary_big_endian") l.big = true;
  else if (linhas[1][1] != "binary_little_endian") Formato();
  size_t i = 2;
  // The counts were taken where the text first names them; a comment may not stand in for them.
  const auto elemento = [&](std::string_view nome, int32_t quantos) {
    int32_t lido = -1;
    return i < linhas.size() && linhas[i].size() == 3 && linhas[i][0] == "element" && linhas[i][1] == nome &&
           platform::TryStrToInt(linhas[i][2], lido) && lido == quantos;
  };
  if (!elemento("vertex", n)) Formato();
  ++i;
  for (const char* eixo : {"x", "y", "z"})
    if (!propriedade(i++, eixo, "float", "float32")) Formato();
  if (propriedade(i, "red", "uchar", "uint8")) {
    l.colour = true;
    ++i;
    for (const char* cor : {"green", "blue"})
      if (!propriedade(i++, cor, "uchar", "uint8")) Formato();
  }
  if (!elemento("face", f)) Formato();
  ++i;
  if (i >= linhas.size() || linhas[i].size() != 5 || linhas[i][0] != "property" || linhas[i][1] != "list" ||
      !tipo(linhas[i][2], "uchar", "uint8") || !tipo(linhas[i][3], "int", "int32") ||
      !tipo(linhas[i][4], "vertex_indices", "vertex_index"))
    Formato();
  ++i;
  if (i + 1 != linhas.size() || linhas[i] != P{"end_header"}) Formato();
  return l;
}

// The corners of the sides that a single valid face holds: where a face has no neighbour by
// vertex number. Each side leaves at both its ends a mark of the other end, and the marks
// are summed by exclusive or: a side two faces share is met twice and cancels out, so a
// corner with a lone side keeps a sum other than zero (the marks are distinct, so the two
// lone sides of a border corner never cancel). Marked by vertex number 0 .. n; empty when
// there is no face.
std::vector<char> CantosSemVizinho(const TDelaunay& m, Integer lastTri, int64_t n) {
  const auto marca = [](Integer v) {  // a bijection of the vertex numbers
    uint64_t z = static_cast<uint64_t>(static_cast<uint32_t>(v)) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  std::vector<uint64_t> soma;
  for (Integer i = 1; i <= lastTri; ++i) {
    const dTriangle& t = m.Triangle[i];
    if (t.Invalido) continue;
    const Integer c[3] = {t.vv0, t.vv1, t.vv2};
    for (int j = 0; j < 3; ++j) {
      const Integer a = c[j], b = c[(j + 1) % 3];
      if (a < 1 || b < 1 || a > n || b > n || a == b) continue;
      if (soma.empty()) soma.assign(static_cast<size_t>(n) + 1, 0);
      soma[static_cast<size_t>(a)] ^= marca(b);
      soma[static_cast<size_t>(b)] ^= marca(a);
    }
  }
  std::vector<char> cantos(soma.size(), 0);
  for (size_t v = 0; v < soma.size(); ++v) cantos[v] = soma[v] != 0;
  return cantos;
}

}  // namespace

std::string buildPly(const TDelaunay& m) {
  const int64_t n = std::max<Integer>(m.tPoints, 0);
  const Integer lastTri = m.UltimoTriangulo();

  // Slot tPoints is the model's unused one: after a triangulation it holds an enclosing
  // vertex some 100 km away, which a reader would take for a point (and the window re-base
  // by it). It is a point only where a face uses it (a file from elsewhere, a compaction).
  // Either way a zero record follows the points: the reader takes the last record for the
  // unused slot, and a triangulation of the model read would put an enclosing vertex over
  // a point kept there.
  bool ultimoUsado = false;
  for (Integer i = 1; i <= lastTri && !ultimoUsado; ++i) {
    const dTriangle& t = m.Triangle[i];
    ultimoUsado = !t.Invalido && (t.vv0 == n || t.vv1 == n || t.vv2 == n);
  }
  const int64_t escritos = ultimoUsado ? n : n - 1;
  const int64_t slots = std::min<int64_t>(escritos, std::max<Integer>(m.Vertex.Count() - 1, 0));

  // Points at one place on sides without a neighbour are one point in the file, as in the
  // model file: the clipping of a volume calculation gives every triangle it makes corners of
  // its own, and kept apart they reopen as loose triangles, which the border leaves out. A
  // face two of whose corners become one is left out.
  const std::vector<Integer> para = JuntaPontosDaBorda(m, CantosSemVizinho(m, lastTri, n));
  auto Junta = [&](Integer v) -> Integer { return para.empty() || v < 1 || v > n ? v : para[static_cast<size_t>(v)]; };
  auto Escrita = [&](const dTriangle& t) {
    if (t.Invalido) return false;
    if (para.empty()) return true;
    const Integer a = Junta(t.vv0), b = Junta(t.vv1), c = Junta(t.vv2);
    return !((a == b && t.vv0 != t.vv1) || (b == c && t.vv1 != t.vv2) || (c == a && t.vv2 != t.vv0));
  };
  int64_t f = 0;
  for (Integer i = 1; i <= lastTri; ++i)
    if (Escrita(m.Triangle[i])) ++f;

  // A deleted point stays out of the file unless a face written keeps it, and so does a point
  // joined to another; the others move up and the faces follow them. Without either every
  // slot keeps its number.
  std::vector<int32_t> numero;
  int64_t registros = std::max<int64_t>(escritos, 0);
  bool algumApagado = !para.empty();
  for (int64_t i = 1; i <= slots && !algumApagado; ++i) algumApagado = m.Vertex[static_cast<Integer>(i)].invalido;
  if (algumApagado) {
    std::vector<char> usado(static_cast<size_t>(n) + 1, 0);
    for (Integer i = 1; i <= lastTri; ++i) {
      const dTriangle& t = m.Triangle[i];
      if (!Escrita(t)) continue;
      for (Integer v : {t.vv0, t.vv1, t.vv2})
        if (const Integer j = Junta(v); j >= 1 && j <= n) usado[static_cast<size_t>(j)] = 1;
    }
    numero.assign(static_cast<size_t>(n) + 1, 0);
    int32_t k = 0;
    for (int64_t i = 1; i <= escritos; ++i) {
      const bool apagado = i <= slots && m.Vertex[static_cast<Integer>(i)].invalido;
      const bool junto = Junta(static_cast<Integer>(i)) != i;
      if (!junto && (!apagado || usado[static_cast<size_t>(i)])) numero[static_cast<size_t>(i)] = ++k;
    }
    registros = k;
  }
  if (n >= 1) ++registros;  // the unused slot
  auto Numero = [&](Integer v) -> int64_t {
    const Integer j = Junta(v);
    return numero.empty() || j < 1 || j > n ? j : numero[static_cast<size_t>(j)];
  };

  std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(registros) +
                       "\nproperty float x\nproperty float y\nproperty float z\nproperty uchar red\n"
                       "property uchar green\nproperty uchar blue\nelement face " +
                       std::to_string(f) + "\nproperty list uchar int vertex_indices\nend_header\n";
  const int64_t need = 15 * registros + 13 * f + 286;
  const int64_t length = (need + 1023) / 1024 * 1024;
  std::string out(static_cast<size_t>(length), '\0');
  std::memcpy(out.data(), header.data(), header.size());
  size_t at = header.size();

  for (int64_t i = 1; i <= escritos; ++i) {
    if (!numero.empty() && numero[static_cast<size_t>(i)] == 0) continue;
    // A slot the arrays do not hold is written as zeros.
    if (i < m.Vertex.Count()) {
      const dVertex& v = m.Vertex[static_cast<Integer>(i)];
      PutU32LE(out, at, std::bit_cast<uint32_t>(static_cast<float>(v.x)));
      PutU32LE(out, at + 4, std::bit_cast<uint32_t>(static_cast<float>(v.y)));
      PutU32LE(out, at + 8, std::bit_cast<uint32_t>(static_cast<float>(v.z)));
      out[at + 12] = static_cast<char>(v.r);
      out[at + 13] = static_cast<char>(v.g);
      out[at + 14] = static_cast<char>(v.b);
    }
    at += 15;
  }
  if (n >= 1) at += 15;  // the unused slot, as zeros
  for (Integer i = 1; i <= lastTri; ++i) {
    const dTriangle& t = m.Triangle[i];
    if (!Escrita(t)) continue;
    out[at] = 3;
    PutU32LE(out, at + 1, static_cast<uint32_t>(Numero(t.vv0) - 1));
    PutU32LE(out, at + 5, static_cast<uint32_t>(Numero(t.vv1) - 1));
    PutU32LE(out, at + 9, static_cast<uint32_t>(Numero(t.vv2) - 1));
    at += 13;
  }
  for (long double v : {m.TranslacaoX, m.TranslacaoY, m.TranslacaoZ}) {
    const auto b = ExtendedBytes(v);
    std::memcpy(out.data() + at, b.data(), b.size());
    at += b.size();
  }
  return out;
}

PlyLoad parsePly(std::string_view bytes, const std::function<void()>& onStep) {
  size_t end = std::string_view::npos;
  for (size_t i = 10; i < bytes.size(); ++i)
    if (bytes[i] == '\n' && bytes.substr(i - 10, 10) == "end_header") {
      end = i;
      break;
    }
  if (end == std::string_view::npos) Invalido();
  const std::string_view header = bytes.substr(0, end + 1);

  PlyLoad out;
  const int32_t n = Contagem(header, "element vertex");
  const int32_t f = Contagem(header, "element face");
  if (n < 0 || f < 0) Invalido();
  const Layout layout = LayoutDoCabecalho(header, n, f);
  out.colour = layout.colour;
  const bool big = layout.big;

  const uint8_t* p = Bytes(bytes);
  const int64_t size = static_cast<int64_t>(bytes.size());
  int64_t at = static_cast<int64_t>(end) + 1;
  const int64_t rec = out.colour ? 15 : 12;
  // Every face takes at least 13 bytes: the counts must fit before anything is allocated.
  if (rec * n + 13 * int64_t{f} > size - at) Invalido();

  auto word = [&](int64_t pos) { return big ? U32BE(p + pos) : U32LE(p + pos); };
  out.load.points.resize(static_cast<size_t>(n));
  const int64_t step = platform::Round(static_cast<platform::Extended>(n) / 30);
  int64_t since = 0;
  for (LoadedPoint& v : out.load.points) {
    v.x = std::bit_cast<float>(word(at));
    v.y = std::bit_cast<float>(word(at + 4));
    v.z = std::bit_cast<float>(word(at + 8));
    if (out.colour) {
      v.r = p[at + 12];
      v.g = p[at + 13];
      v.b = p[at + 14];
    } else {
      v.r = v.g = v.b = 1;
    }
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) Invalido();
    at += rec;
    if (++since > step) {
      since = 0;
      if (onStep) onStep();
    }
  }

  out.load.triangles.resize(static_cast<size_t>(f));
  for (LoadedTriangle& t : out.load.triangles) {
    if (size - at < 13) Invalido();
    const int64_t k = p[at];
    // A face of fewer than three corners is no triangle: taking three numbers would read the
    // next face (or the translation) out of step and load wrong triangles and a wrong position.
    if (k < 3) Invalido();
    for (int j = 0; j < 3; ++j) {
      const int64_t vv = static_cast<int64_t>(static_cast<int32_t>(word(at + 1 + 4 * j))) + 1;
      // A number outside the file's vertices would be read later by the drawing and normals.
      if (vv < 1 || vv > n) Invalido();
      t.vv[static_cast<size_t>(j)] = static_cast<int32_t>(vv);
    }
    at += 13;
    if (k > 3) {
      if (size - at < 4 * (k - 3)) Invalido();
      at += 4 * (k - 3);
    }
  }

  if (size - at > 30) {
    auto x = ExtendedFromBytes(p + at);
    auto y = ExtendedFromBytes(p + at + 10);
    auto z = ExtendedFromBytes(p + at + 20);
    // Trailing bytes of a file written elsewhere may hold no number: the translation stays.
    if (x && y && z) out.load.translation = Translation{*x, *y, *z};
  }
  return out;
}

bool CommitPly(TDelaunay& m, const PlyLoad& ply, double factor) {
  constexpr int64_t kMax = std::numeric_limits<Integer>::max() / 4;
  const int64_t n = static_cast<int64_t>(ply.load.points.size());
  const int64_t f = static_cast<int64_t>(ply.load.triangles.size());
  // 999 asks the text readers for a fixed large capacity; here it means the same, not 1000 times N.
  int64_t nv = factor == 999.0 ? std::max<int64_t>(1200000, n + 3)
                               : platform::Round(static_cast<platform::Extended>(n) * factor) + n + 3;
  nv = std::max(nv, n + 3);
  int64_t count = m.PrepararMemoriaparaCalcularVolume ? platform::Round((nv + 3) * 1.1L) : nv + 3;
  // Room for a later triangulation of every vertex, not only for the file's faces.
  int64_t tri = 0;
  if (f != 0) {
    tri = factor == 999.0 ? f + 1 : platform::Round(static_cast<platform::Extended>(f) * factor) + f + 1;
    tri = std::max(tri, 2 * count + 10);
  }
  if (count > kMax || tri > kMax) {
    MostraFaltaDeMemoria(std::max(count, tri), " Vertex - ");
    return false;
  }
  TDVertex v;
  TDCorRGB c;
  TDTriangle t;
  if (!DefineDynArrayPVertex(v, static_cast<Integer>(count))) return false;
  if (!DefineDynArrayPCorExtra(c, static_cast<Integer>(count))) return false;
  if (tri != 0 && !DefineDynArrayPTriangle(t, static_cast<Integer>(tri))) return false;

  m.LiberarMemoria();
  m.Vertex.swap(v);
  m.MemoriaVerticesAlocada = true;
  m.iMaxVertex = static_cast<Integer>(count);
  m.CorExtra.swap(c);
  m.MemoriaCorExtraAlocada = true;
  if (tri != 0) {
    m.Triangle.swap(t);
    m.MemoriaTriangulosAlocada = true;
  }
  m.iMaxTriangles = static_cast<Integer>(tri);
  m.UsarVizinhos = false;
  m.InicializarTriangulos();

  Integer i = 0;
  for (const LoadedPoint& p : ply.load.points) {
    dVertex& d = m.Vertex[++i];
    d.x = p.x;
    d.y = p.y;
    d.z = p.z;
    d.r = p.r;
    d.g = p.g;
    d.b = p.b;
  }
  i = 0;
  for (const LoadedTriangle& lt : ply.load.triangles) {
    dTriangle& d = m.Triangle[++i];
    d.vv0 = lt.vv[0];
    d.vv1 = lt.vv[1];
    d.vv2 = lt.vv[2];
    d.Invalido = false;
  }
  if (ply.load.translation) {
    m.TranslacaoX = ply.load.translation->x;
    m.TranslacaoY = ply.load.translation->y;
    m.TranslacaoZ = ply.load.translation->z;
  }
  m.tPoints = static_cast<Integer>(n);
  m.HowMany = static_cast<Integer>(f);
  return true;
}

std::optional<int64_t> AbrirPlyArquivo(TDelaunay& m, const std::string& path, double factor,
                                       const std::function<void()>& onStep) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) throw IoError(TextoErroLeitura(path));
  PlyLoad ply = parsePly(bytes, onStep);
  bytes = std::string();
  if (!CommitPly(m, ply, factor)) throw IoError("");  // the model showed its own message
  return static_cast<int64_t>(ply.load.points.size());
}

bool SalvarPlyArquivo(const TDelaunay& m, const std::string& path, std::string* error) {
  std::string why;
  if (platform::AtomicWriteFile(path, buildPly(m), &why)) return true;
  if (error) *error = TextoErroGravacao(path) + "\n" + why;
  return false;
}

}  // namespace io
