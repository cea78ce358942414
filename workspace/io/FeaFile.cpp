#include <string>

#include "platform/DelphiNum.h"
#include "workspace/io/PointText.h"

namespace io {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw platform::EConvertError("'" + std::string(1, c) + "' is not a valid hexadecimal digit");
}

int HexByte(std::string_view hex, size_t at) {
  if (hex.size() < at + 2) throw platform::EConvertError("'" + std::string(hex) + "' is not a valid colour");
  return HexDigit(hex[at]) * 16 + HexDigit(hex[at + 1]);
}

std::string IntToHex(int32_t v, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  uint32_t u = static_cast<uint32_t>(v);
  std::string s;
  do {
    s.insert(s.begin(), kDigits[u & 0xFu]);
    u >>= 4;
  } while (u != 0);
  if (static_cast<int>(s.size()) < digits) s.insert(0, digits - s.size(), '0');
  return s;
}

std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    std::string_view line = bytes.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = lf == std::string_view::npos ? bytes.size() : lf + 1;
  }
  return lines;
}

}  // namespace

TCodCor EmptyCodCor() { return TCodCor{}; }

tRGB hexToColor(std::string_view hex) { return tRGB{HexByte(hex, 4), HexByte(hex, 2), HexByte(hex, 0)}; }

TCodCor parseFea(std::string_view bytes) {
  TCodCor cod = EmptyCodCor();
  std::vector<std::string_view> all = Lines(bytes);
  constexpr size_t kSkipped = 9;
  if (all.size() <= kSkipped) return cod;
  std::vector<std::string_view> list(all.begin() + kSkipped, all.end());
  for (size_t j = 0; j + 1 < list.size(); ++j) {
    if (!list[j].starts_with("INLINEDATA") || !list[j + 1].starts_with("INLINEDATA")) continue;
    if (j < 4) continue;  // its code line would lie before the list
    std::string_view codeLine = list[j - 4];
    size_t blank = codeLine.find(' ');
    int32_t code = platform::StrToInt(blank == std::string_view::npos ? std::string_view{} : codeLine.substr(0, blank));
    std::string_view rest = list[j].size() > 11 ? list[j].substr(11) : std::string_view{};
    size_t vb = rest.find(' ');
    if (vb == std::string_view::npos) continue;
    int32_t value = platform::StrToInt(rest.substr(0, vb + 1));
    tRGB c = hexToColor(IntToHex(value, 6));
    if (c.r == 255 && c.g == 0 && c.b == 0) c.b = 255;
    // Codes without a slot in the table are ignored.
    if (code >= 0 && code < static_cast<int32_t>(cod.size())) cod[static_cast<size_t>(code)] = c;
  }
  return cod;
}

}  // namespace io
