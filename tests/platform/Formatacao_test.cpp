/*
 * Checks the formatter arruma against a table of text, width, mode and decimals with exact
 * expected output. It also checks that Traduz returns its argument unchanged, and tests the byte
 * bit helpers, including bit numbers past the byte.
 */
#include <gtest/gtest.h>

#include "platform/Formatacao.h"

TEST(Arruma, EdgeCases) {
  struct Case {
    const char* text;
    int width, mode, decimals;
    const char* expected;
  } cases[] = {
      {"1234.5678", 15, 0, 3, "1234.568"},
      {"1234.5678", 15, 0, 1, "1234.6"},
      {"abc", 15, 0, 2, "0.00"},
      {"1,5", 15, 0, 2, "0.00"},
      {"", 15, 0, 2, "***************"},
      {"", 15, 0, 0, "               "},
      {"*x", 10, 3, 2, "**********"},
      {"-", 15, 0, 2, "*"},
      {"-", 15, 0, 0, "-"},
      {" \t12.5\r\n", 8, 1, 2, "12.50   "},
      {"12.5", 8, 3, 2, "   12.50"},
      {"123456789", 5, 0, 0, "12345"},
      {"ab", 5, 1, 0, "ab   "},
      {"ab", 5, 3, 0, "   ab"},
      {"ab", 5, 2, 0, "ab"},
      {"", 8, 3, 4, "  0.0000"},
      {"", 8, 2, 4, "0.0000  "},
      {"12.5", 15, 3, 4, "        12.5000"},
      {"1e20", 15, 0, 2, "1.0000000000000"},
      {"0.125", 15, 0, 2, "0.13"},  // exact binary half rounds away from zero
      {"-1234.5", 15, 3, 3, "      -1234.500"},
  };
  for (auto& c : cases)
    EXPECT_EQ(arruma(c.text, c.width, c.mode, c.decimals), c.expected)
        << "\"" << c.text << "\" w=" << c.width << " m=" << c.mode << " d=" << c.decimals;
}

TEST(Traduz, ReturnsItsArgument) {
  for (const char* t : {"", "Calculando Triangulação . . .", "  x  "}) EXPECT_EQ(Traduz(t), t);
}

TEST(FlagBits, ByteOperations) {
  EXPECT_TRUE(GetBit(6, 1));
  EXPECT_FALSE(GetBit(6, 0));
  // Bit numbers of 8 and above read as clear, even in 255 where every bit is set.
  EXPECT_FALSE(GetBit(255, 8));
  EXPECT_FALSE(GetBit(255, 31));
  struct Case {
    uint8_t value, n;
    void (*op)(uint8_t&, uint8_t);
    uint8_t expected;
  } cases[] = {
      {2, 2, SetBit, 6}, {6, 1, InvertBit, 4}, {4, 1, InvertBit, 6}, {6, 9, ClearBit, 6},
      {6, 2, ClearBit, 2}, {0, 8, SetBit, 0},  {0, 4, SetBit, 16},
  };
  // Worked example: {2, 2, SetBit, 6} sets bit 2 of binary 010 to give 110, while {0, 8, SetBit,
  // 0} leaves the byte unchanged.
  for (auto& c : cases) {
    // A copy, since each helper changes its byte in place and the failure message reports the
    // original value.
    uint8_t v = c.value;
    c.op(v, c.n);
    EXPECT_EQ(v, c.expected) << int(c.value) << " bit " << int(c.n);
  }
}
