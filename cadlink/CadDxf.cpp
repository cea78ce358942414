#include "cadlink/CadDxf.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numbers>
#include <set>
#include <sstream>
#include <string_view>

#include "platform/DelphiNum.h"

namespace cad {

namespace {

// Windows-1252 bytes 0x80 .. 0x9F (0: unassigned, read as the same code point).
constexpr uint16_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of a code point; -1 when it has none.
int ByteAnsi(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int k = 0; k < 32; ++k)
    if (kCp1252[k] != 0 && kCp1252[k] == cp) return 0x80 + k;
  return -1;
}

// UTF-8 to Windows-1252 bytes; other characters as \U+XXXX. A value is one line of the
// file: a line break in it (a pasted text brings one) is written as a blank.
std::string ParaAnsi(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\r' || c == '\n') {
      r += ' ';
      ++i;
      continue;
    }
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0xF0 && i + 3 < s.size() + 0) {
      cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      n = 4;
    } else if (c >= 0xE0 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      n = 3;
    } else if (c >= 0xC0 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      n = 2;
    }
    i += n;
    if (const int b = ByteAnsi(cp); b >= 0) {
      r += static_cast<char>(b);
    } else {
      // Four hex digits each: a character beyond them goes as its UTF-16 surrogate pair.
      char buf[32];
      if (cp > 0xFFFF && cp <= 0x10FFFF)
        std::snprintf(buf, sizeof buf, "\\U+%04X\\U+%04X", 0xD800 + ((cp - 0x10000) >> 10),
                      0xDC00 + ((cp - 0x10000) & 0x3FF));
      else
        std::snprintf(buf, sizeof buf, "\\U+%04X", cp <= 0xFFFF ? static_cast<unsigned>(cp) : 0xFFFDu);
      r += buf;
    }
  }
  return r;
}

void PoeUtf8(std::string& r, uint32_t cp) {
  if (cp < 0x80) {
    r += static_cast<char>(cp);
  } else if (cp < 0x800) {
    r += static_cast<char>(0xC0 | (cp >> 6));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    r += static_cast<char>(0xE0 | (cp >> 12));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    r += static_cast<char>(0xF0 | (cp >> 18));
    r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the well-formed UTF-8 character at s[i]; 0 when the bytes there are not one.
size_t CaractereUtf8(const std::string& s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned char menor = 0x80, maior = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, menor = c == 0xE0 ? 0xA0 : 0x80, maior = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, menor = c == 0xF0 ? 0x90 : 0x80, maior = c == 0xF4 ? 0x8F : 0xBF;
  if (n == 0 || i + n > s.size() || b(i + 1) < menor || b(i + 1) > maior) return 0;
  for (size_t k = 2; k < n; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return n;
}

// File text to UTF-8: bytes as Windows-1252 unless the file is UTF-8 already; \U+XXXX decoded.
// A byte of a UTF-8 file that does not begin a well-formed character (a text written in
// Windows-1252 under a newer version number) is read as Windows-1252, so that the drawing
// never holds text the writer would misread.
std::string DeArquivo(const std::string& s, bool utf8) {
  // The code of a \U+XXXX at s[j]; false when there is none.
  const auto escape = [&s](size_t j, uint32_t& cp) {
    if (j + 6 >= s.size() || s[j] != '\\' || (s[j + 1] != 'U' && s[j + 1] != 'u') || s[j + 2] != '+') return false;
    cp = 0;
    for (size_t k = 3; k < 7; ++k) {
      const char h = s[j + k];
      cp <<= 4;
      if (h >= '0' && h <= '9') cp |= static_cast<uint32_t>(h - '0');
      else if (h >= 'A' && h <= 'F') cp |= static_cast<uint32_t>(h - 'A' + 10);
      else if (h >= 'a' && h <= 'f') cp |= static_cast<uint32_t>(h - 'a' + 10);
      else return false;
    }
    return true;
  };
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (uint32_t cp = 0; escape(i, cp)) {
      // A surrogate pair is one character beyond four hex digits.
      if (uint32_t baixo = 0; cp >= 0xD800 && cp <= 0xDBFF && escape(i + 7, baixo) && baixo >= 0xDC00 && baixo <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
        i += 7;
      }
      PoeUtf8(r, cp);
      i += 6;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (const size_t n = utf8 ? CaractereUtf8(s, i) : 0; n > 0) {
      r.append(s, i, n);
      i += n - 1;
    } else if (b >= 0x80 && b <= 0x9F && kCp1252[b - 0x80] != 0)
      PoeUtf8(r, kCp1252[b - 0x80]);
    else
      PoeUtf8(r, b);
  }
  return r;
}

// Automation alignment to the DXF pair (72, 73) and back.
void Alinhamento(int a, int& h, int& v) {
  if (a >= 6 && a <= 14) {
    h = (a - 6) % 3;
    v = 3 - (a - 6) / 3;
  } else {
    h = (a >= 0 && a <= 5) ? a : 0;
    v = 0;
  }
}
int DeAlinhamento(int h, int v) {
  if (v >= 1 && v <= 3 && h >= 0 && h <= 2) return 6 + (3 - v) * 3 + h;
  return (h >= 0 && h <= 5) ? h : 0;
}

constexpr double kGrau = 180.0 / std::numbers::pi;

// ---- the group pairs dxflib is given ----
//
// dxflib trusts the file: a vertex count sizes an array before the vertices are seen (a
// wrong count takes gigabytes or frees the array twice), a line longer than its buffer
// stalls the stream, a comment naming the library is cut past its end and a number that
// does not parse leaves the value undefined. So the pairs are checked here first, and
// dxflib sees only the sound pairs of the objects the drawing keeps.

// The objects the drawing keeps (ATTRIB is read as a text), and the structure around them.
bool Mantido(std::string_view tipo) {
  static const std::set<std::string_view> kTipos{"SECTION", "ENDSEC", "TABLE",  "ENDTAB",     "BLOCK",
                                                 "ENDBLK",  "LAYER",  "STYLE",  "3DFACE",     "LINE",
                                                 "TEXT",    "ATTRIB", "VERTEX", "LWPOLYLINE", "POLYLINE",
                                                 "SEQEND"};
  return kTipos.count(tipo) != 0;
}

enum class TipoValor { Texto, Inteiro, Inteiro64, Real };

// The value type of a group code (the DXF reference's ranges).
TipoValor TipoDoGrupo(int c) {
  if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 460 && c <= 469) ||
      (c >= 1010 && c <= 1059))
    return TipoValor::Real;
  if (c >= 160 && c <= 169) return TipoValor::Inteiro64;
  if ((c >= 60 && c <= 99) || (c >= 170 && c <= 179) || (c >= 270 && c <= 299) || (c >= 370 && c <= 389) ||
      (c >= 400 && c <= 409) || (c >= 420 && c <= 459) || (c >= 1060 && c <= 1071))
    return TipoValor::Inteiro;
  return TipoValor::Texto;
}

bool LeInteiro(std::string_view s, long long& v) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && fim == s.data() + s.size();
}

bool ValorValido(TipoValor t, std::string_view s) {
  if (t == TipoValor::Inteiro64) {
    long long v = 0;
    return LeInteiro(s, v);
  }
  if (t == TipoValor::Inteiro) {
    long long v = 0;
    return LeInteiro(s, v) && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
  }
  if (t == TipoValor::Real) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    double v = 0;
    const auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && fim == s.data() + s.size() && std::isfinite(v);
  }
  return true;
}

// A line as dxflib reads it: blanks and tabs cut at both ends, the line end removed.
std::string_view Aparada(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

constexpr const char* kNaoEDesenho = "o arquivo não é um desenho DXF";

// Fails with the reason `texto` at line `n`.
bool NaLinha(std::string& motivo, size_t n, const std::string& texto) {
  motivo = "linha " + std::to_string(n) + ": " + texto;
  return false;
}

// The lines of a file one at a time, as dxflib reads them, numbered from 1.
class Linhas {
 public:
  explicit Linhas(const std::string& bytes)
      : bytes_(bytes), pos_(bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0) {}  // a UTF-8 mark before the first line

  bool Proxima(std::string_view& s) {
    if (pos_ >= bytes_.size()) return false;
    size_t fim = bytes_.find('\n', pos_);
    if (fim == std::string::npos) fim = bytes_.size();
    s = Aparada(std::string_view(bytes_).substr(pos_, fim - pos_));
    pos_ = fim + 1;
    ++linha_;
    return true;
  }
  bool NoFim() const { return pos_ >= bytes_.size(); }
  size_t Numero() const { return linha_; }

 private:
  const std::string& bytes_;
  size_t pos_;
  size_t linha_ = 0;
};

// The counts an object declares (group 90 of a light polyline, 72 to 74 of a spline, 76
// of a leader) against the groups that follow: dxflib sizes arrays from them.
class ContagensDoObjeto {
 public:
  void Inicia(std::string_view tipo, size_t linha) {
    tipo_ = tipo;
    linha_ = linha;
    std::fill(std::begin(vezes_), std::end(vezes_), 0);
    std::fill(std::begin(itens_), std::end(itens_), 0);
  }

  // Counts group `c` of the object; false when it is a count that is not a number.
  bool Conta(long long c, std::string_view val) {
    for (size_t k = 0; k < kN; ++k) {
      if (tipo_ != kContagens[k].tipo) continue;
      if (c == kContagens[k].grupo) {
        ++vezes_[k];
        if (!LeInteiro(val, declarados_[k])) return false;
      } else if (c == kContagens[k].item) {
        ++itens_[k];
      }
    }
    return true;
  }

  // False with the reason when the object declares a count twice or more than it holds.
  bool Fecha(std::string& motivo) const {
    for (size_t k = 0; k < kN; ++k) {
      if (tipo_ != kContagens[k].tipo) continue;
      if (vezes_[k] > 1) return NaLinha(motivo, linha_, "contagem repetida no objeto " + std::string(tipo_));
      if (vezes_[k] == 1 && (declarados_[k] < 0 || declarados_[k] > static_cast<long long>(itens_[k])))
        return NaLinha(motivo, linha_, std::string(tipo_) + " declara " + std::to_string(declarados_[k]) +
                                           " elementos e traz " + std::to_string(itens_[k]));
    }
    // A light polyline is read from its count: it must hold exactly what it declares.
    if (tipo_ == "LWPOLYLINE" && itens_[0] != static_cast<size_t>(vezes_[0] ? declarados_[0] : 0))
      return NaLinha(motivo, linha_, "LWPOLYLINE declara " + std::to_string(vezes_[0] ? declarados_[0] : 0) +
                                         " vértices e traz " + std::to_string(itens_[0]));
    return true;
  }

 private:
  struct Contagem {
    const char* tipo;
    int grupo, item;
  };
  static constexpr Contagem kContagens[] = {
      {"LWPOLYLINE", 90, 10}, {"SPLINE", 72, 40}, {"SPLINE", 73, 10}, {"SPLINE", 74, 11}, {"LEADER", 76, 10}};
  static constexpr size_t kN = std::size(kContagens);
  std::string_view tipo_;
  size_t linha_ = 0;
  size_t vezes_[kN] = {}, itens_[kN] = {};
  long long declarados_[kN] = {};
};

// Appends a kept pair to the pairs dxflib reads.
void PoePar(std::string& saida, long long c, std::string_view val, std::string_view tipo) {
  saida += std::to_string(c);
  saida += '\n';
  saida += val;
  saida += '\n';
  // dxflib keeps the vertices of the last light polyline and gives them to one that has no
  // count of its own: every one starts with a count of 0.
  if (c == 0 && tipo == "LWPOLYLINE") saida += "90\n0\n";
  // A 2D polyline of the older form holds its elevation in the z of its own point; dxflib
  // takes a polyline's elevation from group 38 alone.
  if (c == 30 && tipo == "POLYLINE") {
    saida += "38\n";
    saida += val;
    saida += '\n';
  }
}

// dxflib reads each line into a buffer of DL_DXF_MAXLINE bytes (a longer one stalls the
// stream) and copies header values into buffers of that size. A longer text (a note typed or
// pasted into the drawing) is kept aside and dxflib is given a stand-in: this byte and the
// text's number among those kept aside. A value of the file that begins with this byte goes
// aside as well, so that no text of the file is taken for a stand-in.
constexpr char kAparte = '\x1A';

// The value a stand-in stands for; any other value as it is.
std::string Restaura(const std::string& s, const std::vector<std::string>& aparte) {
  if (s.empty() || s[0] != kAparte) return s;
  size_t k = 0;
  const auto [fim, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), k);
  return ec == std::errc() && fim == s.data() + s.size() && k < aparte.size() ? aparte[k] : s;
}

// Checks the pairs of `bytes` up to the end marker and writes the kept ones to `saida`, the
// long texts to `aparte`; false with the reason in `motivo` when the file is not a sound drawing.
bool ParesDoDesenho(const std::string& bytes, std::string& saida, std::vector<std::string>& aparte,
                    std::string& motivo) {
  constexpr size_t kMaiorLinha = DL_DXF_MAXLINE - 2;
  Linhas linhas(bytes);
  ContagensDoObjeto contagens;
  bool inicio = true, manter = false;
  // Line of the block definition that is open: dxflib takes everything up to its end marker
  // for the block, so one without that marker would swallow the rest of the drawing.
  size_t bloco = 0;
  std::string_view tipo;
  std::string_view cod, val;
  while (linhas.Proxima(cod)) {
    const size_t linhaCodigo = linhas.Numero();
    if (cod.empty() && linhas.NoFim()) break;  // the line end after the last line
    long long c = -1;
    if (!LeInteiro(cod, c) || c < 0 || c > 1071) {
      if (inicio) {
        motivo = kNaoEDesenho;
        return false;
      }
      return NaLinha(motivo, linhaCodigo, "código de grupo inválido");
    }
    if (!linhas.Proxima(val)) break;
    if (c == 999) continue;  // comments are not kept
    if (inicio && (c != 0 || val != "SECTION")) {
      motivo = kNaoEDesenho;
      return false;
    }
    inicio = false;
    if (c == 0) {
      if (!contagens.Fecha(motivo)) return false;
      if (bloco != 0 && (val == "BLOCK" || val == "ENDSEC" || val == "EOF"))
        return NaLinha(motivo, bloco, "BLOCK sem ENDBLK");
      if (val == "BLOCK") bloco = linhaCodigo;
      if (val == "ENDBLK") bloco = 0;
      if (val == "EOF") {
        saida += "0\nEOF\n";
        return true;
      }
      tipo = val;
      manter = Mantido(tipo);
      contagens.Inicia(tipo, linhaCodigo);
    }
    const auto valorInvalido = [&] {
      return NaLinha(motivo, linhas.Numero(), "valor inválido no grupo " + std::to_string(c));
    };
    if (!contagens.Conta(c, val)) return valorInvalido();
    if (!manter) continue;
    const TipoValor tipoValor = TipoDoGrupo(static_cast<int>(c));
    if (tipoValor == TipoValor::Texto && (val.size() > kMaiorLinha || (!val.empty() && val[0] == kAparte))) {
      aparte.emplace_back(val);
      PoePar(saida, c, kAparte + std::to_string(aparte.size() - 1), tipo);
      continue;
    }
    if (val.size() > kMaiorLinha) return NaLinha(motivo, linhas.Numero(), "linha longa demais");
    if (!ValorValido(tipoValor, val)) return valorInvalido();
    PoePar(saida, c, val, tipo);
  }
  motivo = inicio ? kNaoEDesenho : "o arquivo termina antes do fim do desenho";
  return false;
}

class Leitor : public DL_CreationAdapter {
 public:
  struct Camada {
    std::string nome;
    int cor, flags;
  };
  std::vector<Camada> camadas;
  std::vector<std::pair<std::string, std::string>> estilos;
  std::vector<Entity> entidades;
  std::map<std::string, Var> variaveis;
  std::string versao;

  void addLayer(const DL_LayerData& d) override {
    // A layer that is off has its colour negative; frozen and locked are flags.
    camadas.push_back({d.name, attributes.getColor(), d.flags & (1 | 4)});
  }
  void addTextStyle(const DL_StyleData& d) override { estilos.push_back({d.name, d.primaryFontFile}); }
  void add3dFace(const DL_3dFaceData& d) override {
    Entity e = Nova("3DFACE");
    for (int k = 0; k < 4; ++k) e.pts.push_back({d.x[k], d.y[k], d.z[k]});
    Fecha(std::move(e));
  }
  void addLine(const DL_LineData& d) override {
    Entity e = Nova("LINE");
    e.pts = {Pt{d.x1, d.y1, d.z1}, Pt{d.x2, d.y2, d.z2}};
    Fecha(std::move(e));
  }
  void addPolyline(const DL_PolylineData& d) override {
    // A polygon or polyface mesh is a surface, not a line through its vertices.
    if (d.flags & (16 | 64)) {
      emPolilinha_ = false;
      xdata_.clear();
      return;
    }
    Entity e = Nova((d.flags & 8) ? "POLYLINE" : "LWPOLYLINE");
    e.closed = (d.flags & 1) != 0;
    e.elevation = d.elevation;
    emPolilinha_ = Fecha(std::move(e));
  }
  void addVertex(const DL_VertexData& d) override {
    if (!emPolilinha_ || entidades.empty()) return;
    Entity& e = entidades.back();
    e.pts.push_back({d.x, d.y, e.type == "LWPOLYLINE" ? e.elevation : d.z});
    if (e.type == "LWPOLYLINE") e.bulge.push_back(d.bulge);
  }
  void endSequence() override { emPolilinha_ = false; }
  void addBlock(const DL_BlockData&) override {
    emBloco_ = true;
    emPolilinha_ = false;
  }
  void endBlock() override { emBloco_ = false; }
  void addText(const DL_TextData& d) override {
    Entity e = Nova("TEXT");
    e.text = d.text;
    e.styleName = d.style;
    e.pts = {Pt{d.ipx, d.ipy, d.ipz}};
    e.alignmentPoint = {d.apx, d.apy, d.apz};
    e.height = d.height;
    e.rotation = d.angle;
    e.alignment = DeAlinhamento(d.hJustification, d.vJustification);
    e.widthFactor = d.xScaleFactor;
    e.generationFlags = d.textGenerationFlags;
    Fecha(std::move(e));
  }
  void addXDataApp(const std::string& app) override { xdata_.push_back({app, {}}); }
  void addXDataReal(int code, double v) override {
    if (code == 1040 && !xdata_.empty()) xdata_.back().reals.push_back(v);
  }
  void endEntity() override { xdata_.clear(); }
  void setVariableString(const std::string& k, const std::string& v, int) override {
    if (k == "$ACADVER") versao = v;
    if (k == "$CLAYER" || k == "$TEXTSTYLE") variaveis[k.substr(1)] = v;
  }
  void setVariableInt(const std::string& k, int v, int) override {
    if (k == "$CECOLOR") variaveis["CECOLOR"] = v == 256 ? std::string("BYLAYER") : std::to_string(v);
  }
  void setVariableDouble(const std::string& k, double v, int) override {
    if (k == "$USERR1") variaveis["USERR1"] = v;
  }

 private:
  Entity Nova(const char* tipo) {
    emPolilinha_ = false;
    Entity e;
    e.type = tipo;
    e.layer = attributes.getLayer();
    const int c = attributes.getColor();
    e.color = (c == 256 || c < 0) ? 256 : c;
    return e;
  }
  // Keeps a model-space entity; one of a block definition or of paper space is not part of
  // the drawing the commands work on (false).
  bool Fecha(Entity e) {
    e.xdata = xdata_;
    xdata_.clear();
    if (emBloco_ || attributes.isInPaperSpace()) return false;
    entidades.push_back(std::move(e));
    return true;
  }
  std::vector<XData> xdata_;
  bool emPolilinha_ = false;
  bool emBloco_ = false;
};

void EscreveXData(DL_WriterA& dw, const Entity& e) {
  for (const XData& x : e.xdata) {
    dw.dxfString(1001, ParaAnsi(x.app));
    for (double r : x.reals) dw.dxfReal(1040, r);
  }
}

// The header variables the drawing keeps, with the code page of its names and texts.
void EscreveCabecalho(DL_Dxf& dxf, DL_WriterA& dw, const Document& d) {
  const auto& vars = d.Variables();
  dxf.writeHeader(dw);
  dw.dxfString(9, "$DWGCODEPAGE");
  dw.dxfString(3, "ANSI_1252");
  if (auto it = vars.find("USERR1"); it != vars.end()) {
    dw.dxfString(9, "$USERR1");
    dw.dxfReal(40, std::get<double>(it->second));
  }
  dw.dxfString(9, "$CECOLOR");
  {
    const auto& c = std::get<std::string>(vars.at("CECOLOR"));
    int n = 256;
    if (c != "BYLAYER") try { n = std::stoi(c); } catch (...) {}
    dw.dxfInt(62, n);
  }
  dw.dxfString(9, "$CLAYER");
  dw.dxfString(8, ParaAnsi(d.ActiveLayerName()));
  dw.dxfString(9, "$TEXTSTYLE");
  dw.dxfString(7, ParaAnsi(d.ActiveTextStyleName()));
  dw.sectionEnd();
}

// Returns the handle of the Standard text style, which the dimension style refers to; when the
// drawing has none, the first style's, so that the reference always names a written record
// (0, no record, when the table is empty).
unsigned long EscreveEstilos(DL_WriterA& dw, const Document& d) {
  const auto& estilos = d.StyleTable().All();
  dw.tableStyle(static_cast<int>(estilos.size()));
  unsigned long primeiro = 0, padrao = 0;
  bool temPadrao = false;
  // Written by hand: the font file belongs in group 3, where every reader looks for it.
  for (const auto& s : estilos) {
    dw.dxfString(0, "STYLE");
    const unsigned long h = dw.handle();
    if (s == estilos.front()) primeiro = h;
    if (!temPadrao && platform::SameText(s->name, "Standard")) {
      padrao = h;
      temPadrao = true;
    }
    dw.dxfString(100, "AcDbSymbolTableRecord");
    dw.dxfString(100, "AcDbTextStyleTableRecord");
    dw.dxfString(2, ParaAnsi(s->name));
    dw.dxfInt(70, 0);
    dw.dxfReal(40, 0.0);
    dw.dxfReal(41, 1.0);
    dw.dxfReal(50, 0.0);
    dw.dxfInt(71, 0);
    dw.dxfReal(42, 2.5);
    dw.dxfString(3, ParaAnsi(s->fontFile.empty() ? "txt" : s->fontFile));
    dw.dxfString(4, "");
  }
  dw.tableEnd();
  return temPadrao ? padrao : primeiro;
}

// The one dimension style, Standard, with unit sizes. Written by hand because its text style
// (group 340) must be the handle of a STYLE record this file holds; the library only knows
// that handle when it writes the styles itself.
void EscreveEstiloDeCota(DL_WriterA& dw, unsigned long estiloDeTexto) {
  dw.dxfString(0, "TABLE");
  dw.dxfString(2, "DIMSTYLE");
  dw.dxfHex(5, 0xA);
  dw.dxfString(100, "AcDbSymbolTable");
  dw.dxfInt(70, 1);
  dw.dxfString(100, "AcDbDimStyleTable");
  dw.dxfInt(71, 0);
  dw.dxfString(0, "DIMSTYLE");
  dw.dxfHex(105, 0x27);
  dw.dxfString(100, "AcDbSymbolTableRecord");
  dw.dxfString(100, "AcDbDimStyleTableRecord");
  dw.dxfString(2, "Standard");
  dw.dxfReal(41, 1.0);
  dw.dxfReal(42, 1.0);
  dw.dxfReal(43, 3.75);
  dw.dxfReal(44, 1.0);
  dw.dxfInt(70, 0);
  dw.dxfInt(73, 0);
  dw.dxfInt(74, 0);
  dw.dxfInt(77, 1);
  dw.dxfInt(78, 8);
  dw.dxfReal(140, 1.0);
  dw.dxfReal(141, 2.5);
  dw.dxfReal(143, 0.03937007874016);
  dw.dxfReal(147, 1.0);
  dw.dxfInt(171, 3);
  dw.dxfInt(172, 1);
  dw.dxfInt(271, 2);
  dw.dxfInt(272, 2);
  dw.dxfInt(274, 3);
  dw.dxfInt(278, 44);
  dw.dxfInt(283, 0);
  dw.dxfInt(284, 8);
  dw.dxfHex(340, static_cast<int>(estiloDeTexto));
  dw.dxfString(0, "ENDTAB");
}

// Line types, layers, text styles and the applications the extended data names.
void EscreveTabelas(DL_Dxf& dxf, DL_WriterA& dw, const Document& d) {
  dw.sectionTables();
  dxf.writeVPort(dw);
  dw.tableLinetypes(3);
  dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "BYBLOCK", 0, 0, 0.0));
  dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "BYLAYER", 0, 0, 0.0));
  dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
  dw.tableEnd();

  const auto& camadas = d.LayerTable().All();
  dw.tableLayers(static_cast<int>(camadas.size()));
  for (const auto& l : camadas)
    // Line weight -3: the default one, as the CAD program gives a new layer.
    dxf.writeLayer(dw, DL_LayerData(ParaAnsi(l->name), l->flags), DL_Attributes("", l->color, -3, "CONTINUOUS", 1.0));
  dw.tableEnd();

  const unsigned long estiloDeTexto = EscreveEstilos(dw, d);
  dxf.writeView(dw);
  dxf.writeUcs(dw);

  std::set<std::string> apps{"ACAD"};
  for (const auto& e : d.Entities())
    for (const XData& x : e->xdata) apps.insert(x.app);
  dw.tableAppid(static_cast<int>(apps.size()));
  for (const std::string& a : apps) dxf.writeAppid(dw, ParaAnsi(a));
  dw.tableEnd();
  EscreveEstiloDeCota(dw, estiloDeTexto);
  dxf.writeBlockRecord(dw);
  dw.tableEnd();
  dw.sectionEnd();
}

void EscreveBlocos(DL_Dxf& dxf, DL_WriterA& dw) {
  dw.sectionBlocks();
  for (const char* nome : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
    dxf.writeBlock(dw, DL_BlockData(nome, 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(dw, nome);
  }
  dw.sectionEnd();
}

// A 3D polyline keeps the height of every vertex; dxflib writes light polylines only.
void EscrevePolilinha3d(DL_WriterA& dw, const Entity& e, const DL_Attributes& at) {
  dw.entity("POLYLINE");
  dw.dxfString(100, "AcDbEntity");
  dw.entityAttributes(at);
  dw.dxfString(100, "AcDb3dPolyline");
  dw.dxfInt(66, 1);
  dw.coord(10, 0.0, 0.0, 0.0);
  dw.dxfInt(70, 8 | (e.closed ? 1 : 0));
  EscreveXData(dw, e);
  for (const Pt& p : e.pts) {
    dw.entity("VERTEX");
    dw.dxfString(100, "AcDbEntity");
    dw.entityAttributes(at);
    dw.dxfString(100, "AcDbVertex");
    dw.dxfString(100, "AcDb3dPolylineVertex");
    dw.coord(10, p[0], p[1], p[2]);
    dw.dxfInt(70, 32);
  }
  dw.entity("SEQEND");
  dw.dxfString(100, "AcDbEntity");
  dw.entityAttributes(at);
}

// One entity with its extended data; entities of other types, or without the points their
// type needs, are left out.
void EscreveEntidade(DL_Dxf& dxf, DL_WriterA& dw, const Entity& e) {
  const DL_Attributes at(ParaAnsi(e.layer), e.color, -1, -1, "BYLAYER");
  if (e.type == "3DFACE" && e.pts.size() == 4) {
    const auto& p = e.pts;
    dxf.write3dFace(dw, DL_3dFaceData(p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1],
                                      p[2][2], p[3][0], p[3][1], p[3][2], 0.0),
                    at);
  } else if (e.type == "LWPOLYLINE" && !e.pts.empty()) {
    dxf.writePolyline(dw, DL_PolylineData(static_cast<int>(e.pts.size()), 0, 0, e.closed ? 1 : 0), at);
    dw.dxfReal(38, e.elevation);
    for (size_t i = 0; i < e.pts.size(); ++i)
      dxf.writeVertex(dw, DL_VertexData(e.pts[i][0], e.pts[i][1], 0.0, i < e.bulge.size() ? e.bulge[i] : 0.0));
    dxf.writePolylineEnd(dw);
  } else if (e.type == "POLYLINE" && !e.pts.empty()) {
    EscrevePolilinha3d(dw, e, at);  // its extended data goes before the vertices
    return;
  } else if (e.type == "LINE" && e.pts.size() == 2) {
    dxf.writeLine(dw, DL_LineData(e.pts[0][0], e.pts[0][1], e.pts[0][2], e.pts[1][0], e.pts[1][1], e.pts[1][2]), at);
  } else if (e.type == "TEXT" && !e.pts.empty()) {
    int h = 0, v = 0;
    Alinhamento(e.alignment, h, v);
    const Pt& ap = e.alignment == 0 ? e.pts[0] : e.alignmentPoint;
    dxf.writeText(dw, DL_TextData(e.pts[0][0], e.pts[0][1], e.pts[0][2], ap[0], ap[1], ap[2], e.height, e.widthFactor,
                                  e.generationFlags, h, v,
                                  ParaAnsi(e.text), ParaAnsi(e.styleName), e.rotation),
                  at);
  } else {
    return;
  }
  EscreveXData(dw, e);
}

// A real in the fewest digits that read back to the same value, with a point in its
// mantissa ("500.0", "1.5E-20").
std::string TextoReal(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  const size_t e = s.find('e');
  const std::string mantissa = s.substr(0, e);
  const std::string expoente = e == std::string::npos ? std::string() : "E" + s.substr(e + 1);
  return mantissa.find('.') == std::string::npos ? mantissa + ".0" + expoente : mantissa + expoente;
}

// The library writes reals with sixteen fixed decimals: a coordinate below 1e-16 would come
// out as 0, smaller ones lose their digits, and a very large one overruns its buffer.
class Escritor : public DL_WriterA {
 public:
  using DL_WriterA::DL_WriterA;
  void dxfReal(int gc, double value) const override { dxfString(gc, TextoReal(value)); }
};

// Writes the whole drawing to `tmp`; false when the file cannot be created.
bool EscreveDesenho(const Document& d, const std::string& tmp) {
  DL_Dxf dxf;  // writes release 2000 groups, the release of the writer below
  auto dw = std::make_unique<Escritor>(tmp.c_str(), DL_Codes::AC1015);
  if (dw->openFailed()) return false;
  EscreveCabecalho(dxf, *dw, d);
  EscreveTabelas(dxf, *dw, d);
  EscreveBlocos(dxf, *dw);
  dw->sectionEntities();
  for (const auto& e : d.Entities()) EscreveEntidade(dxf, *dw, *e);
  dw->sectionEnd();
  dxf.writeObjects(*dw);
  dxf.writeObjectsEnd(*dw);
  dw->dxfEOF();
  dw->close();
  return true;
}

// A full disk shows as a file that stops short of its end marker.
bool TerminaNoMarcador(const std::string& arquivo) {
  std::ifstream t(arquivo, std::ios::binary | std::ios::ate);
  const std::streamoff n = t ? static_cast<std::streamoff>(t.tellg()) : 0;
  std::string fim;
  if (n >= 8) {
    t.seekg(n - 8);
    fim.resize(8);
    t.read(fim.data(), 8);
  }
  return fim.find("EOF") != std::string::npos;
}

}  // namespace

bool EscreveDxf(const Document& d, const std::string& path, std::string* erro) {
  const std::string tmp = path + ".tmp";
  if (!EscreveDesenho(d, tmp)) {
    if (erro) *erro = "não foi possível criar " + tmp;
    return false;
  }
  if (!TerminaNoMarcador(tmp) || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    if (erro) *erro = "não foi possível gravar " + path;
    return false;
  }
  return true;
}

bool LeDxf(Document& d, const std::string& path, std::string* erro) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (erro) *erro = "não foi possível abrir " + path;
    return false;
  }
  std::string bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  if (f.bad()) {
    if (erro) *erro = "não foi possível ler " + path;
    return false;
  }
  std::string pares, motivo;
  std::vector<std::string> aparte;
  const bool sao = ParesDoDesenho(bytes, pares, aparte, motivo);
  bytes = std::string();
  if (!sao) {
    if (erro) *erro = motivo + ": " + path;
    return false;
  }
  Leitor l;
  try {
    std::stringstream conteudo(std::move(pares));
    DL_Dxf dxf;
    if (!dxf.in(conteudo, &l)) {
      if (erro) *erro = "arquivo DXF inválido: " + path;
      return false;
    }
  } catch (const std::exception& e) {
    if (erro) *erro = std::string("arquivo DXF inválido (") + e.what() + "): " + path;
    return false;
  }
  const std::string versao = Restaura(l.versao, aparte);
  const bool utf8 = !versao.empty() && versao >= "AC1021";
  const auto txt = [&](const std::string& s) { return DeArquivo(Restaura(s, aparte), utf8); };

  d.ClearDrawing();
  for (const auto& c : l.camadas) {
    Layer& camada = d.LayerTable().Insert(txt(c.nome));
    camada.color = c.cor;
    camada.flags = c.flags;
  }
  for (const auto& [nome, fonte] : l.estilos) {
    d.StyleTable().Insert(txt(nome)).fontFile = txt(fonte);
  }
  for (auto& [k, v] : l.variaveis) {
    if (const auto* s = std::get_if<std::string>(&v))
      d.Variables()[k] = txt(*s);
    else
      d.Variables()[k] = v;
  }
  for (Entity& e : l.entidades) {
    e.layer = txt(e.layer);
    e.text = txt(e.text);
    e.styleName = txt(e.styleName);
    for (XData& x : e.xdata) x.app = txt(x.app);
    const std::string camada = e.layer;
    const int cor = e.color;
    Entity& n = d.Append(std::move(e));
    n.layer = camada;
    n.color = cor;
  }
  d.dirty = false;
  return true;
}

}  // namespace cad
