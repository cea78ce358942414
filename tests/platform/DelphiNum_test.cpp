/*
 * Tests the conversions between text and numbers: which decimal strings parse, how values print in
 * general and fixed form, rounding and truncation, and whether RoundToEven and ExactDecimalDigits
 * agree with the C library. FullFloat and FullInt in the anonymous namespace are plain reference
 * conversions. The quick TryStrToFloat and TryStrToInt must match them bit for bit, over fixed
 * edge cases and over seeded random texts.
 */
#include <gtest/gtest.h>

#include "platform/DelphiNum.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <vector>

using namespace platform;

// Accepted texts are a sign, digits with an optional point and an optional exponent. Commas, inf
// or nan, hex, inner spaces, a bare sign or point, and an out-of-range exponent all fail, and
// StrToFloat throws EConvertError on each.
TEST(DelphiNum, StrToFloatAcceptsDecimalsOnly) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},      {" -2.25 ", true, -2.25}, {"+3", true, 3},       {".5", true, 0.5},
      {"5.", true, 5},         {"1E20", true, 1e20},     {"1e-5", true, 1e-5},  {"1.5E+3", true, 1500},
      {"1,5", false, 0},       {"inf", false, 0},        {"nan", false, 0},     {"INF", false, 0},
      {"0x10", false, 0},      {"", false, 0},           {"  ", false, 0},      {"1.5abc", false, 0},
      {"1e", false, 0},        {"-", false, 0},          {".", false, 0},       {"1E5000", false, 0},
      {"1 000", false, 0},
  };
  for (auto& c : cases) {
    double v = -7;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    } else {
      EXPECT_THROW(StrToFloat(c.text), EConvertError) << c.text;
    }
  }
}

// 1E400 overflows double, so the double overload fails, while StrToFloat returns a value above
// 1e300; its result type holds a wider range than double.
TEST(DelphiNum, ExtendedRangeIsWiderThanDouble) {
  double d = 0;
  EXPECT_FALSE(TryStrToFloat("1E400", d));
  EXPECT_GT(StrToFloat("1E400"), 1e300L);
}

// 2147483648 is one past the largest int32_t, so it fails; a decimal point or trailing letters
// fail too.
TEST(DelphiNum, StrToInt) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"16777215", true, 16777215}, {" -12 ", true, -12}, {"+7", true, 7},
               {"1.0", false, 0},           {"", false, 0},       {"2147483648", false, 0},
               {"12a", false, 0}};
  for (auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      EXPECT_THROW(StrToInt(c.text), EConvertError) << c.text;
    }
  }
}

// The expected texts keep 15 significant digits (1/3 gives fifteen 3s, 0.1+0.2 prints 0.3) and
// write an exponent with no plus sign or padding. 1e15 already takes exponent form, while the
// fifteen-digit 123456789012345 prints in full.
TEST(DelphiNum, FloatToStrGeneral) {
  struct Case {
    long double v;
    const char* text;
  } cases[] = {{1.5L, "1.5"},        {50, "50"},          {1e20L, "1E20"},   {1e-5L, "1E-5"},
               {0.0001L, "0.0001"},  {-2.5L, "-2.5"},     {0, "0"},          {1e15L, "1E15"},
               {123456789012345.0L, "123456789012345"},   {0.1L + 0.2L, "0.3"}, {1.0L / 3, "0.333333333333333"}};
  for (auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.text);
}

// Ties at the last kept digit go away from zero. Digits past the 15th significant one print as
// zeros. A negative value that rounds to zero prints without a sign, and exponent form is used
// once the integer part needs more digits than the precision.
TEST(DelphiNum, FloatToStrFFixed) {
  struct Case {
    long double v;
    int prec, digits;
    const char* text;
  } cases[] = {
      {1234.5678L, 15, 3, "1234.568"},
      {1234.5678L, 15, 1, "1234.6"},
      {0, 15, 2, "0.00"},
      {0.125, 15, 2, "0.13"},  // exact binary half: away from zero
      {-0.125, 15, 2, "-0.13"},
      {1234567890123.4567L, 15, 3, "1234567890123.460"},  // past 15 significant digits: zeros
      {-0.0001L, 15, 2, "0.00"},
      {0.996L, 15, 2, "1.00"},
      {99.5L, 15, 0, "100"},
      {1e20L, 15, 2, "1.00000000000000E+20"},
  };
  for (auto& c : cases) EXPECT_EQ(FloatToStrF(c.v, c.prec, c.digits), c.text) << (double)c.v;
}

// Round sends ties to the even neighbour (0.5 to 0, 2.5 to 2, -2.5 to -2), while Int drops the
// fraction toward zero (-1.2345 to -1).
TEST(DelphiNum, RoundHalfToEvenAndIntTruncates) {
  struct Case {
    long double v;
    int64_t round;
    long double trunc;
  } cases[] = {{0.5L, 0, 0}, {1.5L, 2, 1}, {2.5L, 2, 2}, {-2.5L, -2, -2}, {-1.5L, -2, -1}, {2.6L, 3, 2}, {-12345.0L / 10000, -1, -1}};
  for (auto& c : cases) {
    EXPECT_EQ(Round(c.v), c.round) << (double)c.v;
    EXPECT_EQ(Int(c.v), c.trunc) << (double)c.v;
  }
}

TEST(DelphiNum, RoundToEvenIsTheLibraryRounding) {
  // Signed zeros, ties, and values just below 2^52 and 2^62, where fraction bits run out. Also
  // values past 2^63, both infinities and the smallest subnormal.
  std::vector<long double> vs = {0.0L, -0.0L, 0.4L, -0.4L, 0.5L, -0.5L, 1.5L, -1.5L, 2.5L, -2.5L, 0.6L, -0.6L,
                                 4503599627370495.5L, -4503599627370496.5L, 0x1p62L - 0.5L, -(0x1p62L - 1.5L),
                                 0x1p62L, -0x1p62L, 0x1p63L + 2048, 1e30L, -1e300L,
                                 std::numeric_limits<long double>::infinity(),
                                 -std::numeric_limits<long double>::infinity(),
                                 std::numeric_limits<long double>::denorm_min(),
                                 // world coordinates to the micrometre, as the volume tab hashes them
                                 (7456789.0123455L + 0.0L) * 1e6L, (-512345.0000005L) * 1e6L};
  std::mt19937_64 rng(3);
  for (int k = 0; k < 10000; ++k) {
    // A 53-bit integer scaled by a power of two from 2^-60 to 2^19, so the values run from small
    // fractions to integers near 2^72.
    const long double base = std::ldexp(static_cast<long double>(rng() >> 11), static_cast<int>(rng() % 80) - 60);
    vs.push_back(rng() & 1 ? -base : base);
    vs.push_back(std::floor(base) + 0.5L);  // ties
  }
  for (long double v : vs) {
    // std::nearbyint rounds in the current mode, which is nearest-even by default. The two results
    // must match in value and in the sign of a zero result.
    const long double a = RoundToEven(v), b = std::nearbyint(v);
    ASSERT_EQ(a, b) << (double)v;
    ASSERT_EQ(std::signbit(a), std::signbit(b)) << (double)v;
  }
  // NaN is checked apart because it never compares equal to itself.
  EXPECT_TRUE(std::isnan(RoundToEven(std::numeric_limits<long double>::quiet_NaN())));
}

// The digits as the C library prints them, which the integer digits must equal.
TEST(DelphiNum, ExactDigitsAreThoseThePrintfGives) {
  // ExactDecimalDigits succeeds only for 2^-61 <= v < 2^63, and these values sit on both edges and
  // on decimal ties.
  std::vector<long double> vs = {0x1p-61L, 0x1p63L - 1, 0x1p62L, 0.5L, 1, 9.5L, 0.001L, 1e-18L, 999999.9999995L,
                                 9.99999999999999999e18L, 0.1L, 7456123.4565L, 1234.565L, 0.3L};
  std::mt19937_64 rng(5);
  for (int k = 0; k < 10000; ++k) {
    // every significand over the whole range the integers cover
    vs.push_back(std::ldexp(static_cast<long double>(rng() | (uint64_t{1} << 63)), static_cast<int>(rng() % 186) - 124));
    // coordinates read from centimetre and millimetre texts, as long doubles and as doubles
    const long double cm = static_cast<long double>(rng() % 1000000000) / 100;
    vs.push_back(cm);
    vs.push_back(static_cast<double>(static_cast<long double>(rng() % 10000000000) / 1000));
    // exact ties of the 30th and 36th digits: eight whole digits and 22 or 28 halvings; of
    // the 15th: nineteen whole digits (or fifteen) and a half
    const long double inteiro = static_cast<long double>(10000000 + rng() % 90000000);
    // An odd multiple of 2^-22 has exactly 22 decimal places, the last a 5. With eight integer
    // digits the expansion is exactly 30 significant digits long; 2^-28 likewise gives 36.
    vs.push_back(inteiro + std::ldexp(static_cast<long double>((rng() % (1u << 22)) | 1), -22));
    vs.push_back(inteiro + std::ldexp(static_cast<long double>((rng() % (1u << 28)) | 1), -28));
    // A 19-digit result ends in 5000, so when 15 digits are kept the 16th is an exact tie.
    vs.push_back(static_cast<long double>((rng() >> 2) / 10000 * 10000 + 5000));
    vs.push_back(static_cast<long double>(100000000000000 + rng() % 900000000000000) + 0.5L);
    // runs of nines that carry into a new digit
    vs.push_back(std::nextafter(std::pow(10.0L, static_cast<int>(rng() % 36) - 18), 0.0L));
  }
  for (int count : {1, 15, 30, 36, 40}) {
    for (long double v : vs) {
      std::string digits;
      int exp10 = 0;
      const bool integers = ExactDecimalDigits(v, count, digits, exp10);
      // Outside [2^-61, 2^63) the function reports false and the value is skipped.
      ASSERT_EQ(integers, v >= 0x1p-61L && v < 0x1p63L) << (double)v;
      if (!integers) continue;
      char buf[128];
      // %.*Le with count-1 fraction digits prints count significant digits. With the point removed
      // they must equal digits, and exp10 is the printed exponent plus one, read as 0.ddd times
      // 10^exp10. Example: 1234.5 with count 3 prints 1.23e+03, giving "123" and 4.
      std::snprintf(buf, sizeof buf, "%.*Le", count - 1, v);
      std::string printed(buf);
      const size_t e = printed.find('e');
      std::string mantissa = printed.substr(0, e);
      std::erase(mantissa, '.');
      ASSERT_EQ(digits, mantissa) << buf;
      ASSERT_EQ(exp10, std::atoi(buf + e + 1) + 1) << buf;
    }
  }
  std::string digits;
  int exp10 = 0;
  // Zero, 2^63 itself, 2^-62 below the lower edge and infinity each give false.
  for (long double v : {0.0L, 0x1p63L, 0x1p-62L, std::numeric_limits<long double>::infinity()})
    EXPECT_FALSE(ExactDecimalDigits(v, 30, digits, exp10)) << (double)v;
  // Digit counts of 0 and 41 are refused; 1 through 40 are exercised above.
  EXPECT_FALSE(ExactDecimalDigits(1.5L, 0, digits, exp10));
  EXPECT_FALSE(ExactDecimalDigits(1.5L, 41, digits, exp10));
}

namespace {

// The conversion in its plain form: the grammar, then the library's correctly rounded
// conversion of the whole text. The quick ways of TryStrToFloat and TryStrToInt must agree
// with it bit for bit.
bool FullFloat(std::string_view s, Extended& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // Digits with an optional point, or a point followed by digits, then an optional exponent that
  // needs digits. So "5." and ".5" match, while "." and "1e" do not.
  static const std::regex kDecimal(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
  if (!std::regex_match(std::string(s), kDecimal)) return false;
  std::string buf(s[0] == '+' ? s.substr(1) : s);
  errno = 0;
  // strtold rounds the whole text correctly to long double. An infinite result counts as failure,
  // while underflow to zero or a subnormal is kept.
  const Extended v = std::strtold(buf.c_str(), nullptr);
  if (std::isinf(v)) return false;
  out = v;
  return true;
}

bool FullInt(std::string_view s, int32_t& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  // from_chars reports out-of-range values as an error and must consume the whole remainder, so
  // 2147483648, "12a" and "1.0" fail; an empty text fails in the return check.
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

void ExpectSameFloat(const std::string& text) {
  Extended quick = 0, full = 0;
  const bool okQuick = TryStrToFloat(text, quick), okFull = FullFloat(text, full);
  ASSERT_EQ(okQuick, okFull) << "'" << text << "'";
  // Comparing the first ten bytes compares the value bit for bit, so +0 against -0 or results
  // rounded differently count as unequal, while any padding after them is ignored.
  if (okQuick) ASSERT_EQ(0, std::memcmp(&quick, &full, 10)) << "'" << text << "'";
}

}  // namespace

TEST(DelphiNum, QuickConversionsEqualTheFullOnes) {
  // Ties of the 64-bit mantissa (m * 10 odd and above 2^64), the edges of the quick way (19
  // digits, 10^27), negative zero, subnormals and the ends of both ranges.
  const char* floats[] = {
      "0", "-0", "+0.0", "-0.00000000000000E+0000", " 5.12345678901234E+0005", "-1.25000000000000E+0001",
      "3689348814741910325e1", "3689348814741910327E1", "3689348814741910323e1", "9999999999999999999",
      "18446744073709551617", "0.1", "0.3", "1e27", "1e28", "1e-27", "1.5e-28", "9.99999999999999E+0027",
      "9.99999999999999E-0013", "123456789012345678.9", "1234567890123456789.5", "1e308", "1e-308",
      "1.79769313486232E+0308", "4.94065645841247E-0324", "2.2250738585072E-0308", "1e4932", "1e-4951",
      "1e5000", "1e-5000", "1e+000000000000000001", "00000000000000000000001", ".5", "5.", "1e", "+-1",
      "--1", "1.5.2", "", "1E+", "\t7.5 ",
  };
  for (const char* t : floats) ExpectSameFloat(t);

  std::mt19937_64 rng(15);
  char buf[64];
  for (int i = 0; i < 200000; ++i) {
    // Model-file reals of every magnitude the quick way takes and beyond it.
    const int e = std::uniform_int_distribution<int>(-40, 40)(rng);
    // A 53-bit fraction in [0, 1) times 10^e for e from -40 to 40.
    const long double v = std::ldexp(static_cast<long double>(rng() >> 11), -53) * std::pow(10.0L, e);
    std::snprintf(buf, sizeof buf, "%.14LE", rng() & 1 ? -v : v);  // "d.ddddddddddddddE+dd"
    std::string m(buf);
    // The index is just past the exponent's sign. Padding the digits to four gives E+0005 from
    // E+05.
    const size_t at = m.find('E') + 2;
    m.insert(at, 4 - (m.size() - at), '0');  // the model file's four exponent digits
    ExpectSameFloat(" " + m);
    // Random digit strings with a point and an exponent.
    const int digits = std::uniform_int_distribution<int>(1, 22)(rng);
    std::string s;
    for (int d = 0; d < digits; ++d) s += static_cast<char>('0' + rng() % 10);
    // The point may land at either end, giving forms such as ".123" and "123.".
    s.insert(rng() % (s.size() + 1), ".");
    std::snprintf(buf, sizeof buf, "e%+d", std::uniform_int_distribution<int>(-35, 35)(rng));
    ExpectSameFloat(s + buf);
  }

  // Both int32_t limits are accepted and one past either fails. The list also covers leading
  // zeros, malformed signs and non-digit texts.
  const char* ints[] = {"0", "-0", "+7", " 12 ", "999999999", "-999999999", "1000000000", "2147483647",
                        "-2147483648", "2147483648", "-2147483649", "0000000000012", "+-5", "-", "+", "12a", "1.0"};
  for (const char* t : ints) {
    int32_t quick = 7, full = 7;
    const bool okQuick = TryStrToInt(t, quick), okFull = FullInt(t, full);
    EXPECT_EQ(okQuick, okFull) << t;
    if (okQuick) EXPECT_EQ(quick, full) << t;
  }
}
