#include "workspace/io/PointText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/DelphiNum.h"

namespace io {

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

bool IsBlank(std::string_view s) { return Trim(s).empty(); }

// 10^0 .. 10^19, each exact in the extended type (5^19 < 2^64).
constexpr platform::Extended kPow10[20] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                           1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};

// StrToFloat, bit for bit, with a quick way for the plain decimals that fill point files
// ("-123.456", at most 19 digits): the digits make an exact 64-bit integer m and 10^d is exact,
// so the one correctly rounded division m / 10^d is the correctly rounded value of the text,
// which is what the full conversion gives. Everything else takes the full conversion.
[[gnu::always_inline]] inline platform::Extended Numero(std::string_view s) {
  const char* p = s.data();
  const char* const end = p + s.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const char* const first = p;
  uint64_t m = 0;  // wraps only for texts longer than 19 digits, which take the full conversion
  while (p < end && static_cast<unsigned>(*p - '0') < 10) m = m * 10 + static_cast<uint64_t>(*p++ - '0');
  ptrdiff_t digits = p - first, decimals = 0;
  if (p < end && *p == '.') {
    const char* const fraction = ++p;
    while (p < end && static_cast<unsigned>(*p - '0') < 10) m = m * 10 + static_cast<uint64_t>(*p++ - '0');
    decimals = p - fraction;
    digits += decimals;
  }
  if (p != end || digits == 0 || digits > 19) return platform::StrToFloat(s);
  const platform::Extended v = static_cast<platform::Extended>(m) / kPow10[decimals];
  return negative ? -v : v;
}

// Low byte of the rounded value: 300 gives 44, -1 gives 255.
uint8_t LowByte(std::string_view field) {
  platform::Extended v = Numero(field);
  if (!(std::fabs(v) < 9.2e18L)) throw platform::EConvertError("'" + std::string(field) + "' is out of range");
  return static_cast<uint8_t>(static_cast<uint64_t>(platform::Round(v)) & 0xFFu);
}

struct Columns {
  int x, y, z, c4, c5, c6;
};

Columns ColumnsOf(TextKey key) {
  switch (key) {
    case TextKey::TXT: return {0, 1, 2, 3, 4, 5};
    case TextKey::XYZ: return {1, 2, 3, 4, 5, 6};
    case TextKey::PLS: return {2, 1, 3, 4, 5, 6};
  }
  return {0, 1, 2, 3, 4, 5};
}

}  // namespace

std::optional<TextKey> TextKeyOf(std::string_view key) {
  const std::string k = platform::UpperCase(key);
  if (k == "TXT") return TextKey::TXT;
  if (k == "XYZ") return TextKey::XYZ;
  if (k == "PLS") return TextKey::PLS;
  return std::nullopt;
}

namespace {

// What the lines are split by and how many line ends there are, from one pass over the text.
struct Previa {
  char sep = 0;
  int64_t lf = 0;
};

bool Separador(char c) { return c == '\t' || c == ';' || c == ','; }

Previa Examina(std::string_view bytes) {
  const char* b = bytes.data();
  const size_t n = bytes.size();
  Previa out;
  size_t fimUltimo = 0;  // end of the stretch holding the last TAB, ";" or ","
  bool espaco = false;
  size_t i = 0;
#ifdef __SSE2__
  // 64 bytes at a time: the line ends counted in byte lanes (at most 4 a block, summed before
  // they can overflow), the blocks with a separator or a blank noted.
  const __m128i lf = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t'), pv = _mm_set1_epi8(';'),
                vg = _mm_set1_epi8(','), br = _mm_set1_epi8(' '), zero = _mm_setzero_si128();
  __m128i brancos = zero;
  while (i + 64 <= n) {
    __m128i fins = zero;
    for (int bloco = 0; bloco < 63 && i + 64 <= n; ++bloco, i += 64) {
      __m128i seps = zero;
      for (size_t k = 0; k < 64; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + k));
        fins = _mm_sub_epi8(fins, _mm_cmpeq_epi8(v, lf));
        seps = _mm_or_si128(seps, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, pv)),
                                               _mm_cmpeq_epi8(v, vg)));
        brancos = _mm_or_si128(brancos, _mm_cmpeq_epi8(v, br));
      }
      if (_mm_movemask_epi8(seps)) fimUltimo = i + 64;
    }
    const __m128i soma = _mm_sad_epu8(fins, zero);
    out.lf += _mm_cvtsi128_si64(soma) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(soma, soma));
  }
  espaco = _mm_movemask_epi8(brancos) != 0;
#endif
  for (; i < n; ++i) {
    out.lf += b[i] == '\n';
    if (Separador(b[i])) fimUltimo = n;
    espaco = espaco || b[i] == ' ';
  }
  // The last TAB, ";" or "," of the whole text decides; otherwise a blank, if there is one.
  for (size_t k = fimUltimo; k-- > 0;)
    if (Separador(b[k])) {
      out.sep = b[k];
      return out;
    }
  out.sep = espaco ? ' ' : 0;
  return out;
}

}  // namespace

char chooseSeparator(std::string_view bytes) { return Examina(bytes).sep; }

Fields SplitFields(std::string_view line, char sep) {
  Fields out;
  if (sep == 0) {
    out.f[out.count++] = line;
  } else {
    size_t i = 0;
    while (i < line.size() && out.count < Fields::kMax) {
      while (i < line.size() && line[i] == sep) ++i;
      if (i >= line.size()) break;
      size_t b = i;
      while (i < line.size() && line[i] != sep) ++i;
      out.f[out.count++] = line.substr(b, i - b);
    }
  }
  if (out.count > 0) out.f[out.count - 1] = Trim(out.f[out.count - 1]);
  return out;
}

std::optional<std::string_view> PointLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > kMaxLineLength) line = line.substr(0, kMaxLineLength);
  if (line.size() < 12 || line.starts_with("$Tipo") || line.find('*') != std::string_view::npos) return std::nullopt;
  return line;
}

namespace {

// One line into either form of point; the names, code, height and description only into a
// LoadedPoint, which every ".pls" line needs. The state changes only when the line converts.
template <class Point>
void ConvertInto(std::string_view line, char sep, TextKey key, const TCodCor& codCor, ConvertState& state, Point& p) {
  const Fields f = SplitFields(line, sep);
  auto field = [&](int i) { return f[static_cast<size_t>(i)]; };
  Columns col = ColumnsOf(key);

  std::string_view xs = field(col.x);
  if (key == TextKey::XYZ && !xs.empty() && (xs[0] == 'C' || xs[0] == 'P' || xs[0] == 'I' || xs[0] == 'A'))
    xs.remove_prefix(1);
  platform::Extended X = Numero(xs);
  platform::Extended Y = Numero(field(col.y));
  platform::Extended Z = Numero(field(col.z));
  // The model holds doubles; values beyond them are not numbers for it.
  for (platform::Extended v : {X, Y, Z})
    if (!std::isfinite(static_cast<double>(v))) throw platform::EConvertError("coordinate out of range");

  Translation tr = state.first ? TranslationOf(X, Y, Z) : state.translation;
  p.x = static_cast<double>(X - tr.x);
  p.y = static_cast<double>(Y - tr.y);
  p.z = static_cast<double>(Z - tr.z);
  uint8_t r = state.r, g = state.g, b = state.b;

  std::string_view c4 = field(col.c4), c5 = field(col.c5), c6 = field(col.c6);
  if (key == TextKey::PLS) {
    if constexpr (std::is_same_v<Point, LoadedPoint>) {
      p.nome = std::string(field(0));
      p.cod = IsBlank(c4) ? 200 : platform::StrToInt(c4);
      p.alt = IsBlank(c5) ? 0.0 : static_cast<double>(Numero(c5));
      p.desc = std::string(c6);
      bool known = p.cod >= 0 && p.cod < static_cast<int32_t>(codCor.size());
      if (known && codCor[static_cast<size_t>(p.cod)].r != -1) {
        const tRGB& c = codCor[static_cast<size_t>(p.cod)];
        r = static_cast<uint8_t>(c.r & 0xFF);
        g = static_cast<uint8_t>(c.g & 0xFF);
        b = static_cast<uint8_t>(c.b & 0xFF);
      } else {
        r = g = b = LowByte(c4);
      }
      if (p.cod == 100) r = 255, g = 0, b = 255;
    }
  } else if (!c4.empty() && !c5.empty() && !c6.empty() && c4.size() <= 4 && c5.size() <= 4 && c6.size() <= 4) {
    r = LowByte(c4);
    g = LowByte(c5);
    b = LowByte(c6);
  } else if (!c4.empty() && c5.empty() && c4.size() <= 3) {
    r = g = b = LowByte(c4);
  } else if (c4.empty()) {
    r = 136, g = 234, b = 234;
  }
  // Otherwise no rule applies and the previous line's colour carries over.

  p.r = r, p.g = g, p.b = b;
  state.r = r, state.g = g, state.b = b;
  if (state.first) {
    state.translation = tr;
    state.first = false;
  }
}

}  // namespace

LoadedPoint convertLine(std::string_view line, char sep, TextKey key, const TCodCor& codCor, ConvertState& state) {
  LoadedPoint p;
  ConvertInto(line, sep, key, codCor, state, p);
  return p;
}

LoadedPoint TxtLoad::Point(size_t i) const {
  if (i < named.size()) return named[i];
  const PlainPoint& q = plain[i - named.size()];
  LoadedPoint p;
  p.x = q.x, p.y = q.y, p.z = q.z;
  p.r = q.r, p.g = q.g, p.b = q.b;
  return p;
}

namespace {

// Calls f(line) for each line of the text, LF excluded; text after the last LF is a line too.
template <class F>
void EachLine(std::string_view bytes, F f) {
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* e = lf ? lf : end;
    f(std::string_view(p, static_cast<size_t>(e - p)));
    p = lf ? lf + 1 : end;
  }
}

}  // namespace

TxtLoad parseTxtFile(std::string_view bytes, TextKey key, const TCodCor& codCor, const std::function<void()>& onStep) {
  // Editors save UTF-8 text with a byte order mark: it belongs to no field of the first line.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  TxtLoad out;
  const Previa previa = Examina(bytes);
  const char sep = previa.sep;
  // Every LF ends a line; text after the last one is a line too.
  out.lines = previa.lf + (!bytes.empty() && bytes.back() != '\n');
  const bool named = key == TextKey::PLS;
  if (named) {
    // A named point is large: room for exactly the lines that can hold one.
    int64_t candidates = 0;
    EachLine(bytes, [&](std::string_view raw) { candidates += PointLine(raw).has_value(); });
    out.named.reserve(static_cast<size_t>(candidates));
  } else {
    // A line that can hold a point has at least 12 characters: room for one point per line,
    // never for more than the bytes could hold, and only the room used is ever touched.
    out.plain.reserve(static_cast<size_t>(std::min<int64_t>(out.lines, static_cast<int64_t>(bytes.size() / 12))));
  }

  const int64_t step = platform::Round(static_cast<platform::Extended>(out.lines) / 30);
  int64_t sinceStep = 0;
  ConvertState state;
  EachLine(bytes, [&](std::string_view raw) {
    if (++sinceStep > step) {
      sinceStep = 0;
      if (onStep) onStep();
    }
    const std::optional<std::string_view> line = PointLine(raw);
    if (!line) return;
    ++out.candidates;
    const int32_t k = static_cast<int32_t>(out.Count()) + 1;
    try {
      if (named) {
        LoadedPoint p;
        ConvertInto(*line, sep, key, codCor, state, p);
        out.named.push_back(std::move(p));
      } else {
        PlainPoint p;
        ConvertInto(*line, sep, key, codCor, state, p);
        out.plain.push_back(p);
      }
    } catch (const platform::EConvertError&) {
      out.badLines.push_back(k);
    }
  });
  if (!state.first) out.translation = state.translation;
  return out;
}

int64_t TxtCapacity(int64_t lines, double factor) {
  if (factor == 999.0) return std::max<int64_t>(1200000, lines + 3);
  return lines + 3 + std::max<int64_t>(platform::Round(static_cast<platform::Extended>(lines) * factor), 100000);
}

}  // namespace io
