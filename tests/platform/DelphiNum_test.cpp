#include <gtest/gtest.h>

#include "platform/DelphiNum.h"

using namespace platform;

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

TEST(DelphiNum, ExtendedRangeIsWiderThanDouble) {
  double d = 0;
  EXPECT_FALSE(TryStrToFloat("1E400", d));
  EXPECT_GT(StrToFloat("1E400"), 1e300L);
}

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

TEST(DelphiNum, FloatToStrGeneral) {
  struct Case {
    long double v;
    const char* text;
  } cases[] = {{1.5L, "1.5"},        {50, "50"},          {1e20L, "1E20"},   {1e-5L, "1E-5"},
               {0.0001L, "0.0001"},  {-2.5L, "-2.5"},     {0, "0"},          {1e15L, "1E15"},
               {123456789012345.0L, "123456789012345"},   {0.1L + 0.2L, "0.3"}, {1.0L / 3, "0.333333333333333"}};
  for (auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.text);
}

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
