#include "workspace/io/PointText.h"

#include <algorithm>
#include <cctype>
#include <cmath>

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

// Low byte of the rounded value: 300 gives 44, -1 gives 255.
uint8_t LowByte(std::string_view field) {
  platform::Extended v = platform::StrToFloat(field);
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
  std::string k(key);
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (k == "TXT") return TextKey::TXT;
  if (k == "XYZ") return TextKey::XYZ;
  if (k == "PLS") return TextKey::PLS;
  return std::nullopt;
}

char chooseSeparator(std::string_view bytes) {
  char sep = 0;
  bool blank = false;
  for (char c : bytes) {
    if (c == '\t' || c == ';' || c == ',') sep = c;
    else if (c == ' ') blank = true;
  }
  if (sep != 0) return sep;
  return blank ? ' ' : 0;
}

std::vector<std::string_view> SplitFields(std::string_view line, char sep) {
  constexpr size_t kMaxFields = 11;
  std::vector<std::string_view> fields;
  if (sep == 0) {
    fields.push_back(line);
  } else {
    size_t i = 0;
    while (i < line.size() && fields.size() < kMaxFields) {
      while (i < line.size() && line[i] == sep) ++i;
      if (i >= line.size()) break;
      size_t b = i;
      while (i < line.size() && line[i] != sep) ++i;
      fields.push_back(line.substr(b, i - b));
    }
  }
  if (!fields.empty()) fields.back() = Trim(fields.back());
  return fields;
}

LoadedPoint convertLine(std::string_view line, char sep, TextKey key, const TCodCor& codCor, ConvertState& state) {
  std::vector<std::string_view> f = SplitFields(line, sep);
  auto field = [&](int i) { return i < static_cast<int>(f.size()) ? f[static_cast<size_t>(i)] : std::string_view{}; };
  Columns col = ColumnsOf(key);

  std::string_view xs = field(col.x);
  if (key == TextKey::XYZ && !xs.empty() && (xs[0] == 'C' || xs[0] == 'P' || xs[0] == 'I' || xs[0] == 'A'))
    xs.remove_prefix(1);
  platform::Extended X = platform::StrToFloat(xs);
  platform::Extended Y = platform::StrToFloat(field(col.y));
  platform::Extended Z = platform::StrToFloat(field(col.z));
  // The model holds doubles; values beyond them are not numbers for it.
  for (platform::Extended v : {X, Y, Z})
    if (!std::isfinite(static_cast<double>(v))) throw platform::EConvertError("coordinate out of range");

  Translation tr = state.first ? TranslationOf(X, Y, Z) : state.translation;
  LoadedPoint p;
  p.x = static_cast<double>(X - tr.x);
  p.y = static_cast<double>(Y - tr.y);
  p.z = static_cast<double>(Z - tr.z);
  uint8_t r = state.r, g = state.g, b = state.b;

  std::string_view c4 = field(col.c4), c5 = field(col.c5), c6 = field(col.c6);
  if (key == TextKey::PLS) {
    p.nome = std::string(field(0));
    p.cod = IsBlank(c4) ? 200 : platform::StrToInt(c4);
    p.alt = IsBlank(c5) ? 0.0 : static_cast<double>(platform::StrToFloat(c5));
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
  return p;
}

TxtLoad parseTxtFile(std::string_view bytes, TextKey key, const TCodCor& codCor, const std::function<void()>& onStep) {
  TxtLoad out;
  char sep = chooseSeparator(bytes);
  int64_t lfs = 0;
  for (char c : bytes)
    if (c == '\n') ++lfs;
  // Text after the last LF is read as a last line too.
  out.lines = lfs + ((!bytes.empty() && bytes.back() != '\n') ? 1 : 0);

  int64_t step = platform::Round(static_cast<platform::Extended>(out.lines) / 30);
  int64_t sinceStep = 0;
  ConvertState state;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    std::string_view line = bytes.substr(pos, end - pos);
    pos = lf == std::string_view::npos ? bytes.size() : lf + 1;

    if (++sinceStep > step) {
      sinceStep = 0;
      if (onStep) onStep();
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLineLength) line = line.substr(0, kMaxLineLength);
    if (line.size() < 12 || line.starts_with("$Tipo") || line.find('*') != std::string_view::npos) continue;

    int32_t k = static_cast<int32_t>(out.load.points.size()) + 1;
    try {
      out.load.points.push_back(convertLine(line, sep, key, codCor, state));
    } catch (const platform::EConvertError&) {
      out.badLines.push_back(k);
    }
  }
  if (!state.first) out.load.translation = state.translation;
  return out;
}

int64_t TxtCapacity(int64_t lines, double factor) {
  if (factor == 999.0) return std::max<int64_t>(1200000, lines + 3);
  return lines + 3 + std::max<int64_t>(platform::Round(static_cast<platform::Extended>(lines) * factor), 100000);
}

}  // namespace io
