#include "platform/DelphiNum.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace platform {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Checks the grammar [sign] digits [. digits] [(e|E) [sign] digits], at least one mantissa digit.
bool IsDecimalNumber(std::string_view s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t mant = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++mant;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++mant;
  }
  if (mant == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t ex = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++ex;
    if (ex == 0) return false;
  }
  return i == n;
}

// Decimal digits and exponent of |v|: v = 0.d1d2d3... x 10^exp10 (digits without leading zeros).
struct DecimalDigits {
  std::string digits;  // significant digits, first one non-zero (empty for 0)
  int exp10 = 0;
  bool negative = false;
};

DecimalDigits Decompose(Extended v, int sig) {
  DecimalDigits d;
  d.negative = std::signbit(v);
  v = std::fabs(v);
  if (v == 0) return d;
  if (ExactDecimalDigits(v, sig, d.digits, d.exp10)) return d;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*Le", sig - 1, v);
  // buf is "d.ddddde[+-]xx"
  std::string s(buf);
  size_t e = s.find('e');
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') d.digits += s[i];
  d.exp10 = std::atoi(s.c_str() + e + 1) + 1;
  return d;
}

// Rounds a digit string to `keep` digits, halves away from zero; may carry into a new digit.
void RoundDigits(DecimalDigits& d, int keep) {
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  if (static_cast<int>(d.digits.size()) <= keep) return;
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
      d.digits[i]++;
    } else {
      d.digits.insert(d.digits.begin(), '1');
      d.digits.pop_back();
      d.exp10++;
      if (keep == 0) d.digits = "1";
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty() && !up) d.exp10 = 0;
}

std::string ExponentText(int e, bool plusSign, int minDigits) {
  std::string s;
  if (e < 0) s = "-";
  else if (plusSign) s = "+";
  std::string num = std::to_string(std::abs(e));
  while (static_cast<int>(num.size()) < minDigits) num = "0" + num;
  return s + num;
}

// 10^0 .. 10^27, each exact in the extended type (5^27 < 2^64).
constexpr Extended kPow10[28] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                 1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

bool IsDigit(char c) { return static_cast<unsigned>(c - '0') < 10; }

// Reads a run of digits into m (m * 10 + digit for each, wrapping past 19 digits) and counts it.
void DigitRun(const char*& p, const char* end, uint64_t& m, int& count) {
  static constexpr uint64_t kPow10Int[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  while (end - p >= 8) {
    uint64_t v;
    const int n = LeadingDigits8(p, v);
    m = m * kPow10Int[n] + v;
    p += n;
    count += n;
    if (n < 8) return;
  }
  for (; p < end && IsDigit(*p); ++p, ++count) m = m * 10 + static_cast<uint64_t>(*p - '0');
}

bool QuickDecimal(std::string_view s, Extended& out) {
  Extended v;
  const char* const end = s.data() + s.size();
  const char* const stop = ReadQuickDecimal(s.data(), end, v);
  if (!stop || stop != end) return false;
  out = v;
  return true;
}

// Any other number text: [digits][.digits][(e|E)[sign]digits], at most 19 digits in all and
// at most six exponent digits. Its end, with its digits as m and its decimal exponent as k;
// nullptr for any other text.
const char* ReadDigitsAndExponent(const char* p, const char* end, uint64_t& m, int& k) {
  int digits = 0, decimals = 0;
  DigitRun(p, end, m, digits);
  if (p < end && *p == '.') {
    DigitRun(++p, end, m, decimals);
    digits += decimals;
  }
  if (digits == 0 || digits > 19) return nullptr;
  k = -decimals;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negExp = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    int e = 0, eDigits = 0;
    for (; p < end && IsDigit(*p); ++p, ++eDigits) {
      if (eDigits == 6) return nullptr;  // keeps e small; such texts take the full conversion
      e = e * 10 + (*p - '0');
    }
    if (eDigits == 0) return nullptr;
    k += negExp ? -e : e;
  }
  return p;
}

// The form the model files write, "d.ddddddddddddddE+dddd" (its sign already passed), read at
// fixed places: its 15 digits as m and its decimal exponent as k, as the digit runs give them.
// False for any other text.
bool WrittenForm(const char* p, const char* end, uint64_t& m, int& k) {
  uint64_t high, low;
  if (end - p < 22 || !IsDigit(p[0]) || p[1] != '.' || LeadingDigits8(p + 2, high) != 8 ||
      LeadingDigits8(p + 10, low) != 6 || (p[16] != 'E' && p[16] != 'e') || (p[17] != '+' && p[17] != '-') ||
      !IsDigit(p[18]) || !IsDigit(p[19]) || !IsDigit(p[20]) || !IsDigit(p[21]) || (end - p > 22 && IsDigit(p[22])))
    return false;
  m = static_cast<uint64_t>(p[0] - '0') * 100000000000000ull + high * 1000000 + low;
  const int e = ((p[18] - '0') * 10 + (p[19] - '0')) * 100 + (p[20] - '0') * 10 + (p[21] - '0');
  k = (p[17] == '-' ? -e : e) - 14;
  return true;
}

}  // namespace

bool ExactDecimalDigits(Extended v, int count, std::string& digits, int& exp10) {
  static_assert(std::numeric_limits<Extended>::digits == 64 && sizeof(Extended) >= 10);
  const Extended a = std::fabs(v);
  if (!(a >= 0x1p-61L && a < 0x1p63L) || count < 1 || count > 40) return false;
  // a = s x 2^-shift, s the 64 bits of the significand (its leading one stored).
  uint64_t s;
  uint16_t sinalEExpoente;
  std::memcpy(&s, &a, sizeof s);
  std::memcpy(&sinalEExpoente, reinterpret_cast<const char*>(&a) + 8, sizeof sinalEExpoente);
  const int shift = 63 - ((sinalEExpoente & 0x7fff) - 16383);  // 1 .. 124
  using U128 = unsigned __int128;
  const U128 mask = (U128{1} << shift) - 1;
  const uint64_t inteiro = shift >= 64 ? 0 : s >> shift;
  U128 fracao = shift >= 64 ? U128{s} : U128{s & static_cast<uint64_t>(mask)};
  // count digits and the one after them, or the whole part's 19 at most where it has more.
  char buf[64];
  int n = 0, e = 0;
  if (inteiro != 0) {
    n = static_cast<int>(std::to_chars(buf, buf + 20, inteiro).ptr - buf);
    e = n;
  }
  while (n <= count) {
    // fracao < 2^shift <= 2^124, so ten times it stays within 128 bits.
    fracao *= 10;
    const int digito = static_cast<int>(fracao >> shift);
    fracao &= mask;
    if (n == 0 && digito == 0) {
      --e;  // a zero before the first significant digit
      continue;
    }
    buf[n++] = static_cast<char>('0' + digito);
  }
  // Past the digit after the kept ones, only whether anything is left counts.
  bool resto = fracao != 0;
  for (int k = count + 1; k < n; ++k) resto = resto || buf[k] != '0';
  const int seguinte = buf[count] - '0';
  const bool sobe = seguinte > 5 || (seguinte == 5 && (resto || (buf[count - 1] - '0') % 2 == 1));
  if (sobe) {
    int i = count - 1;
    while (i >= 0 && buf[i] == '9') buf[i--] = '0';
    if (i >= 0) {
      ++buf[i];
    } else {
      buf[0] = '1';  // 99..9 became 100..0
      ++e;
    }
  }
  digits.assign(buf, static_cast<size_t>(count));
  exp10 = e;
  return true;
}

// At most 19 digits make an exact 64-bit integer m, and for a decimal exponent k with
// |k| <= 27, 10^|k| is exact too, so the one correctly rounded product m * 10^k or quotient
// m / 10^-k is the correctly rounded value of the text, which is what the full conversion gives.
const char* ReadQuickDecimal(const char* p, const char* end, Extended& out) {
  if (p == end) return nullptr;
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  uint64_t m = 0;  // wraps only past 19 digits, which are refused below
  int k = 0;
  if (WrittenForm(p, end, m, k)) {
    p += 22;
  } else if (!(p = ReadDigitsAndExponent(p, end, m, k))) {
    return nullptr;
  }
  if (k < -27 || k > 27) return nullptr;
  const Extended v = k >= 0 ? static_cast<Extended>(m) * kPow10[k] : static_cast<Extended>(m) / kPow10[-k];
  out = negative ? -v : v;
  return p;
}

bool TryStrToFloat(std::string_view s, Extended& out) {
  s = TrimBlanks(s);
  if (QuickDecimal(s, out)) return true;
  if (!IsDecimalNumber(s)) return false;
  std::string buf(s);
  const char* first = buf.c_str();
  if (*first == '+') ++first;
  Extended v = 0;
  auto r = std::from_chars(first, buf.c_str() + buf.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is an error.
    Extended probe = std::strtold(first, nullptr);
    if (std::isinf(probe)) return false;
    v = probe;
  } else if (r.ec != std::errc() || r.ptr != buf.c_str() + buf.size()) {
    return false;
  }
  out = v;
  return true;
}

bool TryStrToFloat(std::string_view s, double& out) {
  Extended v;
  if (!TryStrToFloat(s, v)) return false;
  if (std::isinf(static_cast<double>(v))) return false;
  out = static_cast<double>(v);
  return true;
}

Extended StrToFloat(std::string_view s) {
  Extended v;
  if (!TryStrToFloat(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

bool TryStrToInt(std::string_view s, int32_t& out) {
  s = TrimBlanks(s);
  if (s.empty()) return false;
  {
    // Up to 9 digits after one sign always fit; longer or other texts take the full conversion.
    size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
    const size_t first = i;
    int32_t v = 0;
    for (; i < s.size() && i - first < 9 && IsDigit(s[i]); ++i) v = v * 10 + (s[i] - '0');
    if (i == s.size() && i > first) {
      out = s[0] == '-' ? -v : v;
      return true;
    }
  }
  std::string buf(s);
  const char* first = buf.c_str();
  if (*first == '+') ++first;
  int32_t v = 0;
  auto r = std::from_chars(first, buf.c_str() + buf.size(), v);
  if (r.ec != std::errc() || r.ptr != buf.c_str() + buf.size()) return false;
  out = v;
  return true;
}

int32_t StrToInt(std::string_view s) {
  int32_t v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

std::string FloatToStr(Extended v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  DecimalDigits d = Decompose(v, 30);
  RoundDigits(d, 15);
  if (d.digits.empty()) return "0";
  std::string sign = d.negative ? "-" : "";
  if (d.exp10 > 15 || d.exp10 < -3) {
    std::string m(1, d.digits[0]);
    if (d.digits.size() > 1) m += "." + d.digits.substr(1);
    return sign + m + "E" + ExponentText(d.exp10 - 1, false, 0);
  }
  std::string out;
  if (d.exp10 <= 0) {
    out = "0." + std::string(-d.exp10, '0') + d.digits;
  } else if (static_cast<int>(d.digits.size()) <= d.exp10) {
    out = d.digits + std::string(d.exp10 - d.digits.size(), '0');
  } else {
    out = d.digits.substr(0, d.exp10) + "." + d.digits.substr(d.exp10);
  }
  return sign + out;
}

bool GeneralDigits(Extended v, uint64_t& m, int& exp10) {
  static constexpr auto kPow10U = [] {  // 10^0 .. 10^19
    std::array<uint64_t, 20> t{};
    uint64_t p = 1;
    for (uint64_t& x : t) x = std::exchange(p, p * 10);
    return t;
  }();
  constexpr uint64_t kLow = 100000000000000ull, kHigh = 1000000000000000ull;  // 10^14, 10^15
  const Extended a = std::fabs(v);
  if (!(a >= 0x1p-16L && a < 1e15L)) return false;
  // a = s x 2^-shift, s the 64 bits of the significand (its leading one stored).
  uint64_t s;
  uint16_t sinalEExpoente;
  std::memcpy(&s, &a, sizeof s);
  std::memcpy(&sinalEExpoente, reinterpret_cast<const char*>(&a) + 8, sizeof sinalEExpoente);
  const int expoente2 = (sinalEExpoente & 0x7fff) - 16383;  // -16 .. 49
  const int shift = 63 - expoente2;                         // 14 .. 79
  using U128 = unsigned __int128;
  // 10^(e-1) <= 2^expoente2 <= a, and a < 10^(e+1); the loop settles e, at most one step.
  int e = ((expoente2 * 78913) >> 18) + 1;
  U128 produto = 0, q = 0;
  for (int passo = 0;; ++passo) {
    const int k = 15 - e;  // a x 10^k has 15 digits before its point
    if (k < 0 || k > 19 || passo == 3) return false;
    produto = U128{s} * kPow10U[k];  // both below 2^64: exact
    q = produto >> shift;
    if (q < kLow)
      --e;
    else if (q >= kHigh)
      ++e;
    else
      break;
  }
  // FloatToStr rounds to 30 digits, halves to even, then at the 16th digit, halves away
  // from zero. The fraction f left after the 15 digits rounds up in that way exactly when
  // f >= 1/2 - 10^-15/2; within 2^-50 (more than that 10^-15/2) below a half it is left to
  // the long way.
  const U128 resto = produto & ((U128{1} << shift) - 1);
  const U128 metade = U128{1} << (shift - 1);
  bool sobe = resto >= metade;
  if (!sobe && metade - resto <= (U128{1} << shift) >> 50) return false;
  uint64_t digitos = static_cast<uint64_t>(q) + (sobe ? 1 : 0);
  if (digitos == kHigh) {  // 99..9 became 100..0
    digitos = kLow;
    ++e;
  }
  m = digitos;
  exp10 = e;
  return true;
}

char* FloatToStrTo(char* out, Extended v) {
  uint64_t m;
  int e;
  if (v == 0) {  // either zero: no sign
    *out = '0';
    return out + 1;
  }
  if (!GeneralDigits(v, m, e)) {
    const std::string text = FloatToStr(v);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }
  char d[16];
  std::to_chars(d, d + sizeof d, m);  // exactly 15 digits
  int n = 15;
  while (d[n - 1] == '0') --n;  // the first digit is not 0
  if (v < 0) *out++ = '-';
  if (e > 15 || e < -3) {
    *out++ = d[0];
    if (n > 1) {
      *out++ = '.';
      std::memcpy(out, d + 1, static_cast<size_t>(n - 1));
      out += n - 1;
    }
    *out++ = 'E';
    int x = e - 1;
    if (x < 0) {
      *out++ = '-';
      x = -x;
    }
    return std::to_chars(out, out + 8, x).ptr;
  }
  if (e <= 0) {
    *out++ = '0';
    *out++ = '.';
    std::memset(out, '0', static_cast<size_t>(-e));
    out += -e;
    std::memcpy(out, d, static_cast<size_t>(n));
    return out + n;
  }
  std::memcpy(out, d, static_cast<size_t>(e));  // the whole part, zeros past the digits kept
  out += e;
  if (n > e) {
    *out++ = '.';
    std::memcpy(out, d + e, static_cast<size_t>(n - e));
    out += n - e;
  }
  return out;
}

std::string FloatToStrF(Extended v, int precision, int digits) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (precision > 18) precision = 18;
  if (precision < 1) precision = 1;
  if (digits < 0) digits = 0;
  if (digits > 18) digits = 18;
  DecimalDigits d = Decompose(v, 36);
  if (!d.digits.empty() && d.exp10 > precision) {
    // Integer part too long for the fixed form: exponent form with `precision` digits.
    RoundDigits(d, precision);
    std::string m = d.digits + std::string(precision - d.digits.size(), '0');
    std::string out = (d.negative ? "-" : "") + m.substr(0, 1) + "." + m.substr(1) + "E" +
                      ExponentText(d.exp10 - 1, true, 2);
    return out;
  }
  int keep = std::min(precision, d.exp10 + digits);
  RoundDigits(d, keep);
  bool zero = d.digits.empty();
  // Integer part
  std::string ip, fp;
  if (zero || d.exp10 <= 0) {
    ip = "0";
  } else {
    for (int i = 0; i < d.exp10; ++i) ip += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
  }
  for (int k = 0; k < digits; ++k) {
    int pos = d.exp10 + k;  // index into digits
    char c = '0';
    if (!zero && pos >= 0 && pos < static_cast<int>(d.digits.size())) c = d.digits[pos];
    fp += c;
  }
  std::string out = (d.negative && !zero ? "-" : "") + ip;
  if (digits > 0) out += "." + fp;
  return out;
}

int64_t Round(Extended v) { return static_cast<int64_t>(std::nearbyintl(v)); }

Extended Int(Extended v) { return std::truncl(v); }

bool SameText(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

Extended RoundToEven(Extended v) {
  if (!(std::fabs(v) < 0x1p62L)) return std::nearbyint(v);  // no fraction left, or not finite
  // The whole part and the fraction are both exact below 2^62.
  const int64_t i = static_cast<int64_t>(v);
  const Extended f = v - static_cast<Extended>(i);
  int64_t r = i;
  if (f > 0.5L || (f == 0.5L && (i & 1)))
    ++r;
  else if (f < -0.5L || (f == -0.5L && (i & 1)))
    --r;
  return r == 0 ? std::copysign(0.0L, v) : static_cast<Extended>(r);
}

}  // namespace platform
