#pragma once
// Number <-> text conversions with the rules of the original platform, independent of the
// user's locale: "." is the only decimal separator, "inf", "nan", hex and "," are rejected.
#include <cstdint>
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

// Decimal 32-bit integer with an optional sign; blanks around it are allowed.
int32_t StrToInt(std::string_view s);
bool TryStrToInt(std::string_view s, int32_t& out);

// General format, 15 significant digits: "1.5", "50", "1E20", "1E-5".
std::string FloatToStr(Extended v);

// Fixed format with `digits` decimals and at most `precision` significant digits
// (digits past them are written as 0, halves rounded away from zero). When the integer
// part needs more than `precision` digits the exponent form "1.00000000000000E+20" is used.
std::string FloatToStrF(Extended v, int precision, int digits);

// Round halves to even; Int truncates toward zero.
int64_t Round(Extended v);
Extended Int(Extended v);

}  // namespace platform
