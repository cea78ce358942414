/*
 * Builds fixed-width texts: arruma trims, rewrites a number through FloatToStrF with 15
 * significant digits, pads and cuts to the width; with four decimals a result that no longer reads
 * as a number becomes eight stars, which modes 2 and 3 turn into zero texts.
 */
#include "platform/Formatacao.h"

#include "platform/DelphiNum.h"

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

void FillRight(std::string& s, int32_t width) {
  if (static_cast<int32_t>(s.size()) < width) s.append(width - s.size(), ' ');
}

void FillLeft(std::string& s, int32_t width) {
  if (static_cast<int32_t>(s.size()) < width) s.insert(0, width - s.size(), ' ');
}

// n = 33 gives 1 << 1; n = 8 gives 256, which no byte holds, so GetBit is false and the others
// leave the byte unchanged.
uint32_t Mask32(uint8_t n) { return 1u << (n & 31u); }

const std::string kEightStars = "********";

}  // namespace

std::string arruma(const std::string& text, int32_t width, int32_t mode, int32_t decimals) {
  std::string s = Trim(text);
  if (s == "-" && decimals > 0) return "*";
  if (s.empty() || s[0] == '*') {
    s = std::string(width > 0 ? width : 0, decimals == 0 ? ' ' : '*');
  } else if (decimals == 0) {
    if (mode == 1) FillRight(s, width);
    else if (mode == 3) FillLeft(s, width);
  } else {
    platform::Extended v = 0;
    // Text that is not a number formats as 0: "abc" with 2 decimals gives "0.00".
    if (!platform::TryStrToFloat(s, v)) v = 0;
    s = platform::FloatToStrF(v, 15, decimals);
    if (mode == 1) FillRight(s, width);
    else if (mode == 3) FillLeft(s, width);
  }
  // The cut keeps the left end: width 6 turns "123456.78" into "123456"; a negative width cuts
  // nothing.
  if (width >= 0 && static_cast<int32_t>(s.size()) > width) s.resize(width);
  if (decimals == 4) {
    platform::Extended probe;
    // Catches any text TryStrToFloat rejects, such as the run of '*' from an empty field.
    if (!platform::TryStrToFloat(Trim(s), probe)) s = kEightStars;
  }
  if (mode == 1) FillRight(s, width);
  if (mode == 2 && s == kEightStars) s = "0.0000  ";
  if (mode == 3 && s == kEightStars) {
    s = decimals > 0 ? "0." + std::string(decimals, '0') : std::string();
    FillLeft(s, width);
  }
  return s;
}

std::string Traduz(const std::string& text) { return text; }

bool GetBit(uint8_t value, uint8_t n) { return (value & Mask32(n)) != 0; }
void ClearBit(uint8_t& value, uint8_t n) { value = static_cast<uint8_t>(value & ~static_cast<uint8_t>(Mask32(n))); }
void SetBit(uint8_t& value, uint8_t n) { value = static_cast<uint8_t>(value | static_cast<uint8_t>(Mask32(n))); }
void InvertBit(uint8_t& value, uint8_t n) { value = static_cast<uint8_t>(value ^ static_cast<uint8_t>(Mask32(n))); }
