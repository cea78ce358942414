#pragma once
// Number <-> text conversions with the rules of the original platform, independent of the
// user's locale: "." is the only decimal separator, "inf", "nan", hex and "," are rejected.
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

using Extended = long double;

// Raised where the original platform raised its conversion error.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whole text must be a decimal number; blanks around it are allowed.
Extended StrToFloat(std::string_view s);
bool TryStrToFloat(std::string_view s, Extended& out);
bool TryStrToFloat(std::string_view s, double& out);
// The number at the start of [p, end) when it is one that TryStrToFloat converts without its
// full conversion (at most 19 digits, a decimal exponent within 27 of them): its end, with
// out set to the value TryStrToFloat gives for it. nullptr, out untouched, for any other
// start. What follows the number is not looked at.
const char* ReadQuickDecimal(const char* p, const char* end, Extended& out);

// The run of decimal digits that starts at p, as far as eight (all eight bytes at p must be
// readable): its length, and its value in v. One word is checked and combined in pairs, fours
// and eights, so the number texts of large files read without a step per digit.
inline int LeadingDigits8(const char* p, uint64_t& v) {
  static_assert(std::endian::native == std::endian::little, "the first character is the lowest byte");
  uint64_t x;
  std::memcpy(&x, p, 8);
  // A byte below '0' or above '9' sets its top bit in one of the two; a carry or borrow only
  // reaches the bytes after a non-digit, so the first flagged byte is the first non-digit.
  const uint64_t other = ((x - 0x3030303030303030ull) | (x + 0x4646464646464646ull)) & 0x8080808080808080ull;
  const int n = other ? std::countr_zero(other) / 8 : 8;
  if (n == 0) {
    v = 0;
    return 0;
  }
  x = (x - 0x3030303030303030ull) << (8 * (8 - n));  // the digits last, zeros before them
  x = x * 10 + (x >> 8);                              // each even byte: two digits
  x = ((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
       ((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >> 32;
  v = x;
  return n;
}

// Decimal 32-bit integer with an optional sign; blanks around it are allowed.
int32_t StrToInt(std::string_view s);
bool TryStrToInt(std::string_view s, int32_t& out);

// The first `count` significant decimal digits of |v|, rounded to nearest with exact ties to
// even (as the C library prints them), and exp10 with |v| about 0.d1d2... x 10^exp10. Worked
// out in integers where every bit of |v| lies between 2^-124 and 2^62, for 1 to 40 digits;
// false, nothing set, elsewhere.
bool ExactDecimalDigits(Extended v, int count, std::string& digits, int& exp10);

// General format, 15 significant digits: "1.5", "50", "1E20", "1E-5".
std::string FloatToStr(Extended v);

// The 15 significant digits FloatToStr writes for v, as the integer m (10^14 <= m < 10^15,
// trailing zeros kept) with |v| about m x 10^(exp10 - 15), worked out from the bits of v in
// integers. False, nothing set, for 0, a value outside 2^-16 .. 10^15, not-a-number or an
// infinity, and the rare value whose 16th and later digits lie within 5 x 10^-16 of a half
// below it, where only the longer rounding FloatToStr does first can tell.
bool GeneralDigits(Extended v, uint64_t& m, int& exp10);

// FloatToStr(v) written at out, which has room for 32 characters: the end of the text.
char* FloatToStrTo(char* out, Extended v);

// Fixed format with `digits` decimals and at most `precision` significant digits
// (digits past them are written as 0, halves rounded away from zero). When the integer
// part needs more than `precision` digits the exponent form "1.00000000000000E+20" is used.
std::string FloatToStrF(Extended v, int precision, int digits);

// Two texts equal but for the case of their ASCII letters.
bool SameText(std::string_view a, std::string_view b);
// The text with its ASCII letters in capitals.
std::string UpperCase(std::string_view s);

// Round halves to even; Int truncates toward zero.
int64_t Round(Extended v);
Extended Int(Extended v);
// The nearest whole number, halves to even, as std::nearbyint gives it under the default
// rounding mode (a zero keeps the sign of v); without the library call, which saves and
// restores the floating-point environment on every call.
Extended RoundToEven(Extended v);

}  // namespace platform
