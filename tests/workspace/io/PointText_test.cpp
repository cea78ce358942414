/*
 * Tests the text point reader and writers. chooseSeparator and parseTxtFile are run on whole
 * texts, and convertLine on single lines with a ConvertState that holds the translation and a
 * colour that some lines reuse. parseFea builds the code-to-colour table. formatPlsLine and
 * formatTxtLine are checked byte for byte against a chain of FloatToStr and arruma. Round trips
 * write lines with the formatters and read them back through parseTxtFile, and TxtCapacity is
 * checked with the vertex room AbrirTxtArquivo gives a TDelaunay. Random cases use fixed seeds, so
 * every run sees the same values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "platform/DelphiNum.h"
#include "platform/Formatacao.h"
#include "support/TestFiles.h"
#include "triangulation/Delaunay.h"
#include "workspace/io/ModelFiles.h"
#include "workspace/io/PointText.h"

using namespace io;

namespace {

// Lets EXPECT_EQ compare a point's colour as one value; the defaulted == compares r, g and b.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
// Copies the three colour fields of a loaded point into an Rgb for comparison.
Rgb ColourOf(const LoadedPoint& p) { return {p.r, p.g, p.b}; }

// Only code 12 has a colour (blue), so the PLS cases can show both a code found in the table and
// one that falls to the other colour rules.
TCodCor CodesWith12Blue() {
  TCodCor c = EmptyCodCor();
  c[12] = tRGB{0, 0, 255};
  return c;
}

}  // namespace

// Each case gives the separator chooseSeparator must pick and how many points parseTxtFile keeps
// from the same text; the last two columns are checked independently of each other.
TEST(PointText, SeparatorAndLines) {
  struct Case {
    const char* what;
    std::string text;
    char sep;
    size_t points;
  } cases[] = {
      {"blanks, CR LF", "1000.5 2000.25 30.125\r\n1001.5 2001.25 31.125\r\n", ' ', 2},
      {"LF only", "1000.5 2000.25 30.125\n1001.5 2001.25 31.125\n", ' ', 2},
      {"last of ; and , decides", "1000.5;2000.25;30.125\r\n1001.5,2001.25,31.125\r\n", ',', 1},
      {"TAB", "1000.5\t2000.25\t30.125\r\n", '\t', 1},
      {"no separator", "100000000000000\r\n", 0, 0},
      {"last line without LF", "1000.5 2000.25 30.125\r\n1001.5 2001.25 31.125", ' ', 2},
      {"skipped lines", "1 2 3 4 5 6\r\n$Tipo 1000.5 2000.25 30.125\r\n*1000.5 2000.25 30.125\r\n1000.5 2000.25 30.125\r\n",
       ' ', 1},
      {"600-byte line", "1000.5 2000.25 30.125" + std::string(579, ' ') + "junk\r\n", ' ', 1},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF" "1000.5 2000.25 30.125\r\n1001.5 2001.25 31.125\r\n", ' ', 2},
  };
  // In the case with both ';' and ',' the separator is ',', and only one point is kept; a
  // six-field line and lines starting with '$Tipo' or '*' give no point, while the 600-byte line
  // and the text behind a UTF-8 byte order mark each still give theirs.
  for (const Case& c : cases) {
    EXPECT_EQ(chooseSeparator(c.text), c.sep) << c.what;
    TxtLoad load = parseTxtFile(c.text, TextKey::TXT, EmptyCodCor());
    EXPECT_EQ(load.Count(), c.points) << c.what;
  }
}

// The separator and the line count, taken in blocks, against a plain scan of every byte, on
// random texts of every length around the block size with the separators anywhere.
TEST(PointText, SeparatorAndLineCountMatchAPlainScan) {
  // Fixed seed, so a failing text repeats on every run and is printed by the assertion.
  std::mt19937 g(23);
  // Weighted toward '1' so most texts are digit runs with separators, blanks, CR, LF and 'x'
  // scattered through them.
  const std::string alfabeto = "1111111 ....\n\r\t;,x";
  for (int vez = 0; vez < 3000; ++vez) {
    // Now and then a text long enough that the line ends are summed several times, some of
    // them nothing but line ends.
    const size_t tamanho = vez % 50 == 0 ? 4000 + g() % 12000 : g() % 300;
    // Every hundredth text starts as nothing but LF, so the line count is checked on texts made
    // only of line ends.
    std::string t(tamanho, vez % 100 == 0 ? '\n' : '1');
    const unsigned raros = g() % 4;  // how often a character other than a digit shows
    for (char& c : t)
      if (g() % 8 < raros) c = alfabeto[g() % alfabeto.size()];
    // Reference rule: the last TAB, ';' or ',' in the text wins, a blank counts only when none of
    // those appears, and a text with neither gives 0.
    char sep = 0;
    for (char c : t)
      if (c == '\t' || c == ';' || c == ',') sep = c;
    if (sep == 0 && t.find(' ') != std::string::npos) sep = ' ';
    // Reference count: every LF ends a line and a final line without LF counts too, so "a\nb"
    // gives 2, "a\n" gives 1 and "" gives 0.
    const int64_t linhas = std::count(t.begin(), t.end(), '\n') + (!t.empty() && t.back() != '\n');
    ASSERT_EQ(chooseSeparator(t), sep) << t;
    // lines counts every line of the text, blank or skipped ones included, not only the points.
    ASSERT_EQ(parseTxtFile(t, TextKey::TXT, EmptyCodCor()).lines, linhas) << t;
  }
}

// convertLine returns coordinates relative to st.translation, so each check adds the translation
// back to get the world value. A line with no colour gets (136, 234, 234). The low byte is kept
// for integer colours: 300 gives 44, -1 gives 255 and 256 gives 0. In PLS the fields are name; y;
// x; z; code; height; description, so "7000000.0;350000.0" puts x at 350000. Code 13 has no table
// colour and shows as grey 13. Code 1000 shows as grey 232, the low byte of 1000.
TEST(PointText, ConvertLine) {
  struct Case {
    const char* what;
    TextKey key;
    char sep;
    const char* line;
    double x, y, z;  // world
    Rgb colour;
  } cases[] = {
      {"plain txt", TextKey::TXT, ' ', "1000.5 2000.25 30.125", 1000.5, 2000.25, 30.125, {136, 234, 234}},
      {"txt colour", TextKey::TXT, ' ', "1000.5 2000.25 30.125 10 20 30", 1000.5, 2000.25, 30.125, {10, 20, 30}},
      {"grey 255", TextKey::TXT, ' ', "1000.5 2000.25 30.125 255", 1000.5, 2000.25, 30.125, {255, 255, 255}},
      {"255.0 carries over", TextKey::TXT, ' ', "1000.5 2000.25 30.125 255.0 255.0 255.0", 1000.5, 2000.25, 30.125, {1, 2, 3}},
      {"low byte", TextKey::TXT, ' ', "1000.5 2000.25 30.125 300 -1 256", 1000.5, 2000.25, 30.125, {44, 255, 0}},
      {"ending in a separator", TextKey::TXT, ';', "1000.5;2000.25;30.125;", 1000.5, 2000.25, 30.125, {136, 234, 234}},
      {"xyz with prefixes", TextKey::XYZ, ' ', "C12 P350000.0 7000000.0 812.5", 350000.0, 7000000.0, 812.5, {136, 234, 234}},
      {"xyz colour in field 6", TextKey::XYZ, ' ', "C2 350000.0 7000000.0 812.5 10 20 255", 350000.0, 7000000.0, 812.5,
       {10, 20, 255}},
      {"pls, code with colour", TextKey::PLS, ';', "P1;7000000.0;350000.0;812.5;12;3.2;poste", 350000.0, 7000000.0, 812.5,
       {0, 0, 255}},
      {"pls, code without colour", TextKey::PLS, ';', "P1;7000000.0;350000.0;812.5;13;3.2;poste", 350000.0, 7000000.0,
       812.5, {13, 13, 13}},
      {"pls, code 100", TextKey::PLS, ';', "P1;7000000.0;350000.0;812.5;100;3.2;x", 350000.0, 7000000.0, 812.5,
       {255, 0, 255}},
      {"pls, code 1000", TextKey::PLS, ';', "P1;7000000.0;350000.0;812.5;1000;3.2;x", 350000.0, 7000000.0, 812.5,
       {232, 232, 232}},
  };
  // The same table serves every case, and convertLine takes it by reference on each call.
  TCodCor cod = CodesWith12Blue();
  for (const Case& c : cases) {
    // A fresh state per case, so each first line sets its own translation; the preset 1, 2, 3 is
    // what the case with colours written as 255.0 expects back.
    ConvertState st;
    st.r = 1, st.g = 2, st.b = 3;
    LoadedPoint p = convertLine(c.line, c.sep, c.key, cod, st);
    EXPECT_DOUBLE_EQ(p.x + static_cast<double>(st.translation.x), c.x) << c.what;
    EXPECT_DOUBLE_EQ(p.y + static_cast<double>(st.translation.y), c.y) << c.what;
    EXPECT_DOUBLE_EQ(p.z + static_cast<double>(st.translation.z), c.z) << c.what;
    EXPECT_EQ(ColourOf(p), c.colour) << c.what;
  }
  // A PLS line also carries its name, code, height and description into the point; for this first
  // line the translation comes out as 350000 and 7000000.
  ConvertState st;
  LoadedPoint pls = convertLine("P1;7000000.0;350000.0;812.5;12;3.2;poste", ';', TextKey::PLS, cod, st);
  EXPECT_EQ(pls.nome, "P1");
  EXPECT_EQ(pls.cod, 12);
  EXPECT_DOUBLE_EQ(pls.alt, 3.2);
  EXPECT_EQ(pls.desc, "poste");
  EXPECT_EQ(st.translation.x, 350000);
  EXPECT_EQ(st.translation.y, 7000000);
}

// Each line must raise EConvertError: a decimal comma under a blank separator, nan, a colour of
// 9e99, a PLS line ending after z when code 200 has no colour, and a code of 1.5.
TEST(PointText, ConvertLineErrors) {
  struct Case {
    const char* what;
    TextKey key;
    char sep;
    const char* line;
  } cases[] = {
      {"decimal comma", TextKey::TXT, ' ', "1000,5 2000.25 30.125"},
      {"nan", TextKey::TXT, ' ', "nan 2000.25 30.125 1"},
      {"colour beyond 64 bits", TextKey::TXT, ' ', "1000.5 2000.25 30.125 9e99 1 1"},
      {"pls ends after z, 200 without colour", TextKey::PLS, ';', "P1;7000000.0;350000.0;812.5"},
      {"pls code not an integer", TextKey::PLS, ';', "P1;7000000.0;350000.0;812.5;1.5;0;x"},
  };
  for (const Case& c : cases) {
    ConvertState st;
    EXPECT_THROW(convertLine(c.line, c.sep, c.key, CodesWith12Blue(), st), platform::EConvertError) << c.what;
    // st.first is still true after the throw, so a refused first line leaves the state ready for
    // the next line to set the translation.
    EXPECT_TRUE(st.first) << c.what;
  }
  // With a colour for code 200 the short line is a point.
  TCodCor cod = EmptyCodCor();
  cod[200] = tRGB{1, 2, 3};
  ConvertState st;
  // The short PLS line is read with code 200.
  EXPECT_EQ(convertLine("P1;7000000.0;350000.0;812.5", ';', TextKey::PLS, cod, st).cod, 200);
}

// The refused second line is listed as 2, and the third line becomes point index 1, right after
// point 0.
TEST(PointText, BadLineTakesNoPointNumber) {
  std::string text = "1000.5 2000.25 30.125\r\n1000.5 2000.25 x0.125\r\n1002.5 2002.25 32.125\r\n";
  TxtLoad load = parseTxtFile(text, TextKey::TXT, EmptyCodCor());
  EXPECT_EQ(load.badLines, std::vector<int32_t>{2});
  ASSERT_EQ(load.Count(), 2u);
  EXPECT_EQ(load.Point(1).x, 1002.5);
}

// fea puts nine header lines ahead of the listed lines, so the entries begin on the tenth line.
TEST(PointText, FeatureFile) {
  auto fea = [](std::initializer_list<std::string> list) {
    std::string s;
    for (int i = 0; i < 9; ++i) s += "header\r\n";
    for (const std::string& l : list) s += l + "\r\n";
    return s;
  };
  // Code 12 with 255 (red, shown as magenta), code 13 with 0x0080FF (r 255, g 128, b 0).
  TCodCor c = parseFea(fea({"12 poste", "a", "b", "c", "INLINEDATA 255 x", "INLINEDATA 0", "13 arvore", "a", "b", "c",
                            "INLINEDATA 33023 ", "INLINEDATA 0"}));
  // 255 gives r 255 with b set as well (magenta), and 33023 (0x80FF) gives r 255, g 128, b 0.
  EXPECT_EQ(c[12].r, 255);
  EXPECT_EQ(c[12].g, 0);
  EXPECT_EQ(c[12].b, 255);
  EXPECT_EQ(c[13].r, 255);
  EXPECT_EQ(c[13].g, 128);
  EXPECT_EQ(c[13].b, 0);
  // An r of -1 marks a code with no colour, as with code 14, which is never listed.
  EXPECT_EQ(c[14].r, -1);

  // No blank after the value, a code line before the list, a code beyond the table: ignored.
  TCodCor none = parseFea(fea({"12 x", "a", "b", "c", "INLINEDATA 255", "INLINEDATA 0"}));
  EXPECT_EQ(none[12].r, -1);
  EXPECT_EQ(parseFea(fea({"a", "b", "INLINEDATA 255 ", "INLINEDATA 0"}))[12].r, -1);
  TCodCor big = parseFea(fea({"1500 x", "a", "b", "c", "INLINEDATA 255 ", "INLINEDATA 0"}));
  // Code 1500 lies beyond the table, so every entry stays empty.
  for (const tRGB& e : big) EXPECT_EQ(e.r, -1);

  // A code with a letter in it, or a fractional colour value, throws instead of being ignored.
  EXPECT_THROW(parseFea(fea({"x12 x", "a", "b", "c", "INLINEDATA 255 ", "INLINEDATA 0"})), platform::EConvertError);
  EXPECT_THROW(parseFea(fea({"12 x", "a", "b", "c", "INLINEDATA 2.5 ", "INLINEDATA 0"})), platform::EConvertError);
}

// formatPlsLine writes y before x, writes the number when nome is empty, writes the height with
// three decimals and the description twice. formatTxtLine writes three decimals and adds the
// colours only when asked.
TEST(PointText, WriterLines) {
  TextPointOut p;
  p.x = 350000.5L;
  p.y = 7000000.25L;
  p.z = 812.125L;
  p.r = 10, p.g = 20, p.b = 30;
  p.cod = 12;
  p.alt = 3.2;
  p.desc = "poste";
  EXPECT_EQ(formatPlsLine(7, p), "7;7000000.25;350000.5;812.125;12;3.200;poste;poste\r\n");
  p.nome = "P1";
  EXPECT_EQ(formatPlsLine(7, p), "P1;7000000.25;350000.5;812.125;12;3.200;poste;poste\r\n");
  EXPECT_EQ(formatTxtLine(p, false), "350000.500 7000000.250 812.125\r\n");
  EXPECT_EQ(formatTxtLine(p, true), "350000.500 7000000.250 812.125 10 20 30\r\n");
}

// The writers through the texts, every number formatted, read back and formatted again: the
// bytes the direct writers must give.
std::string ChainFixed3(long double v) { return arruma(platform::FloatToStr(v), 15, 0, 3); }

// Reference PLS line: the same field order as formatPlsLine, with the coordinates as FloatToStr
// gives them and the height through ChainFixed3.
std::string ChainPlsLine(int32_t number, const TextPointOut& p) {
  return (p.nome.empty() ? std::to_string(number) : p.nome) + ';' + platform::FloatToStr(p.y) + ';' +
         platform::FloatToStr(p.x) + ';' + platform::FloatToStr(p.z) + ';' + std::to_string(p.cod) + ';' +
         ChainFixed3(p.alt) + ';' + p.desc + ';' + p.desc + "\r\n";
}

// Reference TXT line: each coordinate through ChainFixed3, with the colours as plain integers.
std::string ChainTxtLine(const TextPointOut& p, bool withColour) {
  std::string s = ChainFixed3(p.x) + ' ' + ChainFixed3(p.y) + ' ' + ChainFixed3(p.z);
  if (withColour) s += ' ' + std::to_string(p.r) + ' ' + std::to_string(p.g) + ' ' + std::to_string(p.b);
  return s + "\r\n";
}

// Values s x 2^-shift whose digits after the 15th lie just below a half (within j steps of
// 2^-(shift-p) under it, the digits scaled by 10^p): the first rounding to 30 digits turns
// some of them into a half that then rounds up.
std::vector<long double> JustBelowAHalf() {
  std::vector<long double> out;
  // s always has its top bit set, so v = s x 2^-shift lies in [2^expoente, 2^(expoente+1)), from
  // 2^-16 up to just under 2^50.
  for (int expoente = -16; expoente <= 49; ++expoente) {
    const int shift = 63 - expoente;
    for (int p = 0; p <= 19; ++p) {
      const int g = shift - p;  // the fraction's steps, 2^-g
      if (g < 1 || g > 63) continue;
      // cinco is 5^p; with p at most 19 it stays below 2^45, so the product cannot overflow.
      uint64_t cinco = 1;
      for (int i = 0; i < p; ++i) cinco *= 5;
      // Starting from the odd cinco is already right to 3 bits, because an odd square is 1 modulo
      // 8. Each step doubles that (3, 6, 12, 24, 48, 96), so six steps cover 64 bits.
      uint64_t inverso = cinco;  // 5^p x inverso = 1 modulo 2^64 (Newton's steps)
      for (int i = 0; i < 6; ++i) inverso *= 2 - cinco * inverso;
      // g is at most 63 here, so the shift is defined.
      const uint64_t modulo = uint64_t{1} << g;
      for (uint64_t j : {1, 2, 3, 5, 17, 71, 140, 290, 600}) {
        // s x 5^p = 2^(g-1) - j modulo 2^g, so s x 10^p leaves 2^p (2^(g-1) - j) over 2^shift.
        const uint64_t s0 = ((modulo / 2 - j) * inverso) & (modulo - 1);
        // Adding multiples of 2^g varies the high bits while the low g bits, which set the digits
        // after the 15th, stay s0.
        for (uint64_t k = 0; k < 4; ++k) {
          const uint64_t s = (uint64_t{1} << 63) | (s0 + k * modulo) % (uint64_t{1} << 63);
          // Only values whose low g bits are still s0 after the top bit is forced are kept.
          if ((s & (modulo - 1)) != s0) continue;
          const long double v = std::ldexp(static_cast<long double>(s), -shift);
          const long double a = std::pow(10.0L, 15 - p);  // the scale where p fits
          // Keeps v with 15-p whole digits, so its fifteenth significant digit falls p places
          // after the point. For p = 3, v lies in [1e11, 1e12).
          if (v >= a / 10 && v < a) out.push_back(v);
        }
      }
    }
  }
  return out;
}

// The direct writers against the writers through the texts, byte for byte, each value as x, y
// and z and (as a double) as the height.
TEST(PointText, WriterLinesAsThroughTheTexts) {
  // Each value is tried as x, y and z of a TXT and a PLS line, and as the height rounded to a
  // double.
  constexpr long double kInf = std::numeric_limits<long double>::infinity();
  constexpr long double kMax = std::numeric_limits<long double>::max();
  std::vector<long double> values = {
      0, 0.0005L, 0.0004999999L, 0.00050000001L, 0.0015L, 0.0025L, 0.9995L, 9.9995L, 99.9995L, 999.9995L,
      999999.9995L, 9999999.9995L, 99999999999.9995L, 0.1L, 0.2L, 0.3L, 1.0L / 3, 2.0L / 3, 0.125L, 1234.5675L,
      512345.6785L, 7456789.1235L, 999999999999.9995L, 999999999999999.4L, 999999999999999.5L, 999999999999999.6L,
      1e15L, 1e16L, 1e20L, 1e11L + 0.123L, 12345678901.2345L, 123456789012.3456L, 99999999999999.9995L,
      0.99999999999999995L, 9.9999999999999995L, 99999.999999999995L, 0.00099999999999999995L,
      0.0001L, 0.00009999999999999995L, 0x1p-12L, 0x1p-16L, 1e-5L, 1e-300L, kMax, std::numeric_limits<long double>::min(),
      std::numeric_limits<long double>::denorm_min(), kInf, std::numeric_limits<long double>::quiet_NaN(),
      std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), 0.1 + 0.2, 1234.5675, 2.675, 1.005};
  // Around the powers of ten and the halves of the third decimal, a few steps either side.
  for (int k = -6; k <= 18; ++k) {
    const long double p10 = std::pow(10.0L, k);
    // Five centres per power of ten, each with three neighbours on either side by nextafter, the
    // centre itself and the centre rounded to a double.
    for (long double c : {p10, p10 - 0.0005L, p10 + 0.0005L, p10 * (1 - 0.5e-15L), p10 * (1 + 0.5e-15L)}) {
      long double lo = c, hi = c;
      for (int i = 0; i < 3; ++i) {
        values.push_back(lo = std::nextafter(lo, -kInf));
        values.push_back(hi = std::nextafter(hi, kInf));
      }
      values.push_back(c);
      values.push_back(static_cast<double>(c));
    }
  }
  const std::vector<long double> nearHalf = JustBelowAHalf();
  values.insert(values.end(), nearHalf.begin(), nearHalf.end());
  // Fixed seed, so the random values repeat on every run.
  std::mt19937_64 rng(29);
  auto uniform = [&](int64_t n) { return static_cast<int64_t>(rng() % static_cast<uint64_t>(n)); };
  for (int i = 0; i < 10000; ++i) {
    // Whole centimetres divided by 100 give two decimals; the north value also passes through
    // double, which moves it off the exact decimal.
    const int64_t east = 166000000 + uniform(668000000), north = uniform(1000000000);  // UTM, in cm
    values.push_back(east / 100.0L);
    values.push_back(static_cast<double>(north / 100.0L));
    values.push_back((east * 10 + uniform(10)) / 1000.0L);  // mm
    values.push_back(static_cast<double>((north * 10 + uniform(10)) / 1000.0L));
    values.push_back((uniform(95000000) - 5000000) / 10000.0L);  // elevations with a fourth decimal
    values.push_back((2 * uniform(20000000000000) + 1) / 2000.0L);  // halves of the third decimal
    values.push_back(static_cast<double>((2 * uniform(20000000000) + 1) / 2000.0L));
    values.push_back(uniform(1000000000) / 1000.0 + 0.0005);  // the sum as a double gives it
    // A random 64-bit mantissa in [2^63, 2^64) scaled by 2^(-143..16), so the values run from
    // 2^-80 to just under 2^80.
    values.push_back(std::ldexp(static_cast<long double>(rng() | (uint64_t{1} << 63)), static_cast<int>(uniform(160)) - 143));
    if (i % 16 == 0)  // far out, where the digits come the slow way
      values.push_back(std::ldexp(static_cast<long double>(rng() | (uint64_t{1} << 63)), static_cast<int>(uniform(32000)) - 16000));
    if (i % 4 == 0) values.push_back(std::bit_cast<double>(rng()));  // any double, NaN and infinities too
    // 10^k times (1 - 2^-m), with k from -5 to 14 and m from 0 to 63, gives values just under a
    // power of ten; m = 0 gives 0.
    const long double nines = std::pow(10.0L, uniform(20) - 5) * (1 - std::ldexp(1.0L, -static_cast<int>(uniform(64))));
    values.push_back(nines);
  }
  // The loop stops after ten failing values so the output stays readable. Each value is tried with
  // both signs, so negative zero, negative NaN and negative infinity are covered as well.
  int wrong = 0;
  for (size_t i = 0; i < values.size() && wrong < 10; ++i) {
    for (long double v : {values[i], -values[i]}) {
      TextPointOut p;
      p.x = p.y = p.z = v;
      p.alt = static_cast<double>(v);
      p.r = 255, p.g = 7, p.b = 0;
      // A negative code and a one-letter description check that both writers copy these fields
      // unchanged.
      p.cod = -12;
      p.desc = "d";
      const std::string txt = formatTxtLine(p, true), pls = formatPlsLine(9, p);
      const std::string chainTxt = ChainTxtLine(p, true), chainPls = ChainPlsLine(9, p);
      if (txt == chainTxt && pls == chainPls) continue;
      char hex[64];
      // %La prints the failing value in hexadecimal, exact to the last bit, so it can be rebuilt.
      std::snprintf(hex, sizeof hex, "%La", v);
      EXPECT_EQ(txt, chainTxt) << hex;
      EXPECT_EQ(pls, chainPls) << hex;
      ++wrong;
    }
  }
  // Makes sure JustBelowAHalf produced enough values for its cases to count.
  EXPECT_GT(nearHalf.size(), 100u);
}

// The last input has an empty name, and others include an empty description and a long one, to
// show that each field comes back as written.
TEST(PointText, PlsRoundTripKeepsNamesCodesAndDescriptions) {
  struct In {
    const char* nome;
    int32_t cod;
    double alt;
    const char* desc;
  } in[] = {{"P1", 12, 3.2, "arvore"}, {"P2", 13, 0, "poste"}, {"", 200, 12.5, "a"}, {"P-longo", 7, 1, ""},
            {"P5", 999, 0.125, "descricao bem mais longa"}};
  std::string file;
  for (size_t i = 0; i < std::size(in); ++i) {
    TextPointOut p;
    p.x = 350000.5L + i;
    p.y = 7000000.25L + i;
    p.z = 812.125L;
    p.nome = in[i].nome;
    p.cod = in[i].cod;
    p.alt = in[i].alt;
    p.desc = in[i].desc;
    file += formatPlsLine(static_cast<int32_t>(i + 1), p);
  }
  TxtLoad load = parseTxtFile(file, TextKey::PLS, CodesWith12Blue());
  EXPECT_TRUE(load.badLines.empty());
  ASSERT_EQ(load.Count(), std::size(in));
  for (size_t i = 0; i < std::size(in); ++i) {
    const LoadedPoint p = load.Point(i);
    // An empty name is written as the line number, i + 1, and read back as that name.
    EXPECT_EQ(p.nome, *in[i].nome ? in[i].nome : std::to_string(i + 1));
    EXPECT_EQ(p.cod, in[i].cod);
    EXPECT_DOUBLE_EQ(p.alt, in[i].alt);
    EXPECT_EQ(p.desc, in[i].desc);
    // The translation taken from the first point is 350000 and 7000000, so adding it back gives
    // the written coordinate.
    EXPECT_DOUBLE_EQ(p.x + 350000.0, 350000.5 + i);
    EXPECT_DOUBLE_EQ(p.y + 7000000.0, 7000000.25 + i);
  }
}

// The colours include 0 and 255 at both ends of the byte range.
TEST(PointText, TxtRoundTripKeepsPointsAndColours) {
  std::string file;
  Rgb colours[] = {{0, 0, 0}, {255, 127, 0}, {12, 200, 255}};
  for (int i = 0; i < 3; ++i) {
    TextPointOut p;
    p.x = 512345.678L + i;
    p.y = 7456789.125L - i;
    p.z = -3.5L * i;
    p.r = colours[i].r, p.g = colours[i].g, p.b = colours[i].b;
    file += formatTxtLine(p, true);
  }
  TxtLoad load = parseTxtFile(file, TextKey::TXT, EmptyCodCor());
  ASSERT_EQ(load.Count(), 3u);
  for (int i = 0; i < 3; ++i) {
    const LoadedPoint p = load.Point(i);
    // The first point sets a translation of 510000 and 7450000; a tolerance of 1e-9 is enough
    // because the three written decimals read back close to the value.
    EXPECT_NEAR(p.x + 510000.0, 512345.678 + i, 1e-9);
    EXPECT_NEAR(p.y + 7450000.0, 7456789.125 - i, 1e-9);
    EXPECT_NEAR(p.z, -3.5 * i, 1e-9);
    EXPECT_EQ(ColourOf(p), colours[i]);
  }
}

// The text has 2^20 empty lines, a short line, a '$Tipo' line and a line whose third field is '*',
// then two full-length lines. Only those last two are candidates, even though one of them has 'x'
// for z. lines counts all of them: 2^20 + 5.
TEST(PointText, Capacity) {
  // Only lines that can hold a point take room: blank, short and skipped lines do not.
  const std::string skipped = std::string(1 << 20, '\n') + "short\r\n$Tipo 1000.5 2000.25\r\n1000.5 2000.25 *\r\n";
  const TxtLoad load = parseTxtFile(skipped + "1000.5 2000.25 30.125\r\n1000.5 2000.25 x\r\n", TextKey::TXT, EmptyCodCor());
  EXPECT_EQ(load.candidates, 2);
  EXPECT_EQ(load.lines, (1 << 20) + 5);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("p.txt"), skipped + "1000.5 2000.25 30.125\r\n");
  TDelaunay m;
  ASSERT_TRUE(AbrirTxtArquivo(m, dir.file("p.txt"), TextKey::TXT, 1.0, EmptyCodCor()));
  // The file read here holds one candidate, and the model's vertex room is TxtCapacity(1, 1.0)
  // plus three.
  EXPECT_EQ(m.iMaxVertex, TxtCapacity(1, 1.0) + 3);

  // Worked values: (10, 0.0) gives 100013; (200000, 1.0) gives 400003; (10, 999.0) gives 1200000;
  // (2000000, 999.0) gives 2000003.
  EXPECT_EQ(TxtCapacity(10, 0.0), 10 + 3 + 100000);
  EXPECT_EQ(TxtCapacity(200000, 1.0), 200000 + 3 + 200000);
  EXPECT_EQ(TxtCapacity(10, 999.0), 1200000);
  EXPECT_EQ(TxtCapacity(2000000, 999.0), 2000003);
}

// Cuts the text at every length, mid-line included. Any point read must be a whole P1 or P2, and
// the two lines together yield at most two points plus bad lines.
TEST(PointText, EveryPrefixReadsTheWholeLinesItHolds) {
  std::string file = "P1;7000000.5;350000.5;812.5;12;3.200;arvore;arvore\r\n"
                     "P2;7000001.5;350001.5;813.5;13;3.200;poste;poste\r\n";
  for (size_t len = 0; len <= file.size(); ++len) {
    TxtLoad load = parseTxtFile(std::string_view(file).substr(0, len), TextKey::PLS, CodesWith12Blue());
    for (size_t i = 0; i < load.Count(); ++i) EXPECT_TRUE(load.Point(i).nome == "P1" || load.Point(i).nome == "P2") << len;
    EXPECT_LE(load.Count() + load.badLines.size(), 2u);
  }
}

// The reader's quick conversion of plain decimals against the platform's full conversion: every
// coordinate bit for bit, and the same lines refused.
TEST(PointText, CoordinatesAsTheFullConversionGivesThem) {
  // The fixed list mixes numbers the full conversion accepts with ones it refuses or turns
  // infinite, such as "1..5", "0x10" and "1e400".
  std::vector<std::string> numbers = {
      "0", "-0", "-0.0", "0.000", "1", "-1", "0.1", "0.3", "2.675", "1.005", "812.125", "-3.5", "1.", ".5", "-.5",
      "+1.5", "5.", "9007199254740993", "9007199254740993.0", "-9007199254740995", "9223372036854775807",
      "9999999999999999999", "18446744073709551615", "18446744073709551616", "12345678901234567890123",
      "0.1234567890123456789", "0.12345678901234567891", "7456789.123456789012", "123456789012.3456789",
      "0000000000000000000001.5", "0.0000000000000000001", "0.00000000000000000001", "1e5", "1E-5", "1.5e+300",
      "-2.5E-300", "1e-400", "1e400", "4.9e-324", "2.2250738585072011e-308", "1.7976931348623157e308",
      "1.7976931348623159e308", "1.00000000000000011102230246251565404236316680908203125",
      "1.0000000000000002220446049250313080847263336181640625", "0.30000000000000000001", "99999999999999999.5",
      "1..5", "1.5.", "-", ".", "-.", "0x10", "inf", "nan", "1e", "--1", "1-", "1.5e3.2"};
  std::mt19937_64 rng(17);
  // Random decimals with up to eight whole digits and 0 to 12 decimals, plus centimetre values.
  // rng() % 100 + 100 and then dropping the first digit keeps two digits with a leading zero: 7
  // becomes "107", then "07".
  for (int i = 0; i < 20000; ++i) {
    const int decimals = static_cast<int>(rng() % 13);
    const int64_t whole = static_cast<int64_t>(rng() % 100000000) * (rng() % 2 ? 1 : -1);
    std::string frac;
    for (int d = 0; d < decimals; ++d) frac += static_cast<char>('0' + rng() % 10);
    numbers.push_back(std::to_string(whole) + (decimals ? "." + frac : ""));
    numbers.push_back(std::to_string(rng() % 10000000) + "." + std::to_string(rng() % 100 + 100).substr(1));  // cm
  }
  // The first line sets the translation; each number then stands as x, y and z of its own line.
  const std::string first = "512345.5 7456789.25 812.5";
  std::string file = first + "\n";
  // Each number fills x, y and z of its own line, with a colour, so only the coordinates decide
  // whether the line is refused.
  for (const std::string& n : numbers) file += n + " " + n + " " + n + " 10 20 30\n";
  const TxtLoad load = parseTxtFile(file, TextKey::TXT, EmptyCodCor());
  // The expected translation is built from the first line's values read by the full conversion.
  const Translation tr = TranslationOf(platform::StrToFloat("512345.5"), platform::StrToFloat("7456789.25"),
                                       platform::StrToFloat("812.5"));
  // at starts at 1 because the first line is point 0. For each refused number the reader's next
  // bad-line entry must be at + 1, one past the points taken so far.
  size_t at = 1, bad = 0;
  for (size_t i = 0; i < numbers.size(); ++i) {
    platform::Extended v = 0;
    // A number counts as refused when TryStrToFloat fails or its value is not finite as a double.
    // "1e400" is one such case.
    if (!platform::TryStrToFloat(numbers[i], v) || !std::isfinite(static_cast<double>(v))) {
      ASSERT_LT(bad, load.badLines.size()) << numbers[i];
      EXPECT_EQ(load.badLines[bad++], static_cast<int32_t>(at + 1)) << numbers[i];
      continue;
    }
    ASSERT_LT(at, load.Count()) << numbers[i];
    const LoadedPoint p = load.Point(at++);
    // Bit patterns are compared so that negative zero and a last-bit difference both fail. The
    // expected value is the extended value minus the translation, rounded to a double.
    EXPECT_EQ(std::bit_cast<uint64_t>(p.x), std::bit_cast<uint64_t>(static_cast<double>(v - tr.x))) << numbers[i];
    EXPECT_EQ(std::bit_cast<uint64_t>(p.y), std::bit_cast<uint64_t>(static_cast<double>(v - tr.y))) << numbers[i];
    EXPECT_EQ(std::bit_cast<uint64_t>(p.z), std::bit_cast<uint64_t>(static_cast<double>(v - tr.z))) << numbers[i];
  }
  // Every point and every bad line must be used up, so the reader kept no extra point and refused
  // no extra line.
  EXPECT_EQ(at, load.Count());
  EXPECT_EQ(bad, load.badLines.size());
}
