#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/DelphiNum.h"
#include "platform/Formatacao.h"
#include "workspace/io/PointText.h"

namespace io {

namespace {

constexpr int kWidth = 15;  // arruma's width: longer texts are cut to it

// The long way, through the texts: arruma(FloatToStr(v), 15, 0, 3).
char* Fixed3Chain(char* out, long double v) {
  const std::string text = arruma(platform::FloatToStr(v), kWidth, 0, 3);
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Whether the number read back from a text of three decimals and a 5 after them, (2n + 1) /
// 2000, comes out at or above that text's value: its fixed form then shows a 5 after the third
// decimal and rounds up, otherwise a 4 and nines and rounds down. n < 10^14.
bool HalfReadsAtOrAbove(uint64_t n) {
  const uint64_t odd = 2 * n + 1;
  const long double w = static_cast<long double>(odd) / 2000.0L;  // the one correctly rounded reading
  // w = s x 2^-shift; w >= odd / 2000 when s x 2000 >= odd x 2^shift, both within 128 bits
  // (w lies between 0.0005 and 10^11, so shift is 27 .. 74).
  uint64_t s;
  uint16_t sinalEExpoente;
  std::memcpy(&s, &w, sizeof s);
  std::memcpy(&sinalEExpoente, reinterpret_cast<const char*>(&w) + 8, sizeof sinalEExpoente);
  const int shift = 63 - ((sinalEExpoente & 0x7fff) - 16383);
  using U128 = unsigned __int128;
  return U128{s} * 2000 >= (U128{odd} << shift);
}

// arruma(FloatToStr(v), 15, 0, 3) written at out, without the texts in between: the value
// rounded to the 15 digits FloatToStr shows, then to three decimals with halves away from zero
// as the fixed format does on the number read back from that text, cut to 15 characters.
char* Fixed3(char* out, long double v) {
  static constexpr auto kPow10 = [] {  // 10^0 .. 10^15
    std::array<uint64_t, 16> t{};
    uint64_t p = 1;
    for (uint64_t& x : t) x = std::exchange(p, p * 10);
    return t;
  }();
  // Below 2^-12 the 15 digits stay under 0.0005: "0.000". Not-a-number and the infinities read
  // back as 0 too.
  if (!(std::fabs(v) >= 0x1p-12L) || std::isinf(v)) {
    std::memcpy(out, "0.000", 5);
    return out + 5;
  }
  uint64_t m;
  int e;
  if (!platform::GeneralDigits(v, m, e) || e > 15) return Fixed3Chain(out, v);
  // The text's value is m x 10^(e-15), e >= -3; in thousandths, r.
  uint64_t r;
  if (e >= 12) {
    r = m * kPow10[e - 12];  // below 10^18
  } else {
    const uint64_t unit = kPow10[12 - e], half = unit / 2;
    r = m / unit;
    const uint64_t rest = m % unit;
    if (rest > half || (rest == half && HalfReadsAtOrAbove(r))) ++r;
  }
  char buf[24];
  char* p = buf;
  if (v < 0 && r != 0) *p++ = '-';
  p = std::to_chars(p, buf + sizeof buf, r / 1000).ptr;
  const unsigned frac = static_cast<unsigned>(r % 1000);
  p[0] = '.';
  p[1] = static_cast<char>('0' + frac / 100);
  p[2] = static_cast<char>('0' + frac / 10 % 10);
  p[3] = static_cast<char>('0' + frac % 10);
  p += 4;
  const size_t n = std::min<size_t>(static_cast<size_t>(p - buf), kWidth);
  std::memcpy(out, buf, n);
  return out + n;
}

char* Append(char* out, char c, int32_t v) {
  *out++ = c;
  return std::to_chars(out, out + 11, v).ptr;
}

}  // namespace

std::string formatPlsLine(int32_t number, const TextPointOut& p) {
  // Three general numbers (32 each at most), the code and the height.
  char mid[3 * 33 + 12 + 16];
  char* q = mid;
  for (long double v : {p.y, p.x, p.z}) {
    *q++ = ';';
    q = platform::FloatToStrTo(q, v);
  }
  q = Append(q, ';', p.cod);
  *q++ = ';';
  q = Fixed3(q, p.alt);
  std::string s = p.nome.empty() ? std::to_string(number) : p.nome;
  s.reserve(s.size() + static_cast<size_t>(q - mid) + 2 * p.desc.size() + 4);
  s.append(mid, q);
  s += ';';
  s += p.desc;
  s += ';';
  s += p.desc;
  s += "\r\n";
  return s;
}

std::string formatTxtLine(const TextPointOut& p, bool withColour) {
  char line[3 * (kWidth + 1) + 3 * 4 + 2];
  char* q = Fixed3(line, p.x);
  *q++ = ' ';
  q = Fixed3(q, p.y);
  *q++ = ' ';
  q = Fixed3(q, p.z);
  if (withColour) {
    q = Append(q, ' ', p.r);
    q = Append(q, ' ', p.g);
    q = Append(q, ' ', p.b);
  }
  *q++ = '\r';
  *q++ = '\n';
  return std::string(line, q);
}

}  // namespace io
