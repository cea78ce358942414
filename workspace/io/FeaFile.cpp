#include <array>
#include <optional>
#include <string>

#include "platform/DelphiNum.h"
#include "workspace/io/PointText.h"
#include "workspace/io/TextCursor.h"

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

}  // namespace

TCodCor EmptyCodCor() { return TCodCor{}; }

tRGB hexToColor(std::string_view hex) { return tRGB{HexByte(hex, 4), HexByte(hex, 2), HexByte(hex, 0)}; }

TCodCor parseFea(std::string_view bytes) {
  TCodCor cod = EmptyCodCor();
  // The lines are walked once, keeping only the four before the current one: a file of
  // millions of lines holds no list of them.
  TextCursor cur(bytes);
  constexpr int kSkipped = 9;
  for (int i = 0; i < kSkipped; ++i)
    if (!cur.ReadLine()) return cod;
  std::optional<std::string_view> line = cur.ReadLine();
  if (!line) return cod;
  std::array<std::string_view, 5> recent{};  // list lines j - 4 .. j by j mod 5
  for (size_t j = 0;; ++j) {
    const std::optional<std::string_view> next = cur.ReadLine();
    if (!next) break;
    recent[j % 5] = *line;
    // j < 4: its code line would lie before the list.
    if (j >= 4 && line->starts_with("INLINEDATA") && next->starts_with("INLINEDATA")) {
      const std::string_view codeLine = recent[(j + 1) % 5];
      const size_t blank = codeLine.find(' ');
      const int32_t code =
          platform::StrToInt(blank == std::string_view::npos ? std::string_view{} : codeLine.substr(0, blank));
      const std::string_view rest = line->size() > 11 ? line->substr(11) : std::string_view{};
      const size_t vb = rest.find(' ');
      if (vb != std::string_view::npos) {
        const int32_t value = platform::StrToInt(rest.substr(0, vb + 1));
        tRGB c = hexToColor(IntToHex(value, 6));
        if (c.r == 255 && c.g == 0 && c.b == 0) c.b = 255;
        // Codes without a slot in the table are ignored.
        if (code >= 0 && code < static_cast<int32_t>(cod.size())) cod[static_cast<size_t>(code)] = c;
      }
    }
    line = next;
  }
  return cod;
}

}  // namespace io
