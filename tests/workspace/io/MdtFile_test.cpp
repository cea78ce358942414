#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <type_traits>

#include "platform/DelphiNum.h"
#include "workspace/io/MdtFile.h"
#include "workspace/io/TextCursor.h"

using namespace io;

namespace {

std::string Lines(std::initializer_list<const char*> lines, const char* end = "\r\n") {
  std::string s;
  for (const char* l : lines) s += std::string(l) + end;
  return s;
}

// Three points of one triangle, with its three missing neighbours.
const std::string kGolden = Lines({"Modelo Digital V-2", "3", "1",
                                   " 5.10000500000000E+0005", " 7.45000025000000E+0006", " 8.12125000000000E+0002",
                                   " 5.10010000000000E+0005", " 7.45000000000000E+0006", " 8.13000000000000E+0002",
                                   " 5.10000000000000E+0005", " 7.45001000000000E+0006", "-8.14500000000000E+0002",
                                   "1", "2", "3", "-1", "-1", "-1"});

std::vector<WorldPoint> GoldenPoints() {
  return {{510000.5L, 7450000.25L, 812.125L}, {510010, 7450000, 813}, {510000, 7450010, -814.5L}};
}

}  // namespace

TEST(MdtReal, Format) {
  struct Case {
    long double v;
    const char* text;
  } cases[] = {
      {1234.5L, " 1.23450000000000E+0003"}, {-12.5L, "-1.25000000000000E+0001"},
      {0.0L, " 0.00000000000000E+0000"},    {-0.0L, " 0.00000000000000E+0000"},
      {9999.999999999999L, " 1.00000000000000E+0004"}, {7456789.123L, " 7.45678912300000E+0006"},
      {1e-5L, " 1.00000000000000E-0005"},   {1e300L, " 1.00000000000000E+0300"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatMdtReal(c.v), c.text) << static_cast<double>(c.v);
    EXPECT_EQ(formatMdtReal(c.v).size(), 23u);
  }
}

// The reals as the library's scientific form writes them, which the writer must equal.
std::string LibraryMdtReal(long double v) {
  if (v == 0) v = 0;
  char buf[64];
  const std::string s(buf, std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14).ptr);
  const size_t e = s.find('e');
  std::string exponent = s.substr(e + 2);
  exponent.insert(0, 4 - exponent.size(), '0');
  return (std::signbit(v) ? "-" : " ") + s.substr(0, e) + "E" + s[e + 1] + exponent;
}

TEST(MdtV2, RealsAreTheLibrarysDigits) {
  std::mt19937_64 rng(17);
  std::vector<long double> vs = {0x1p-61L, 0x1p63L - 1, 999999999999999.5L, 0.5L, 1e18L, 1e-18L, 9.999999999999995L};
  for (int k = 0; k < 20000; ++k) {
    vs.push_back(std::ldexp(static_cast<long double>(rng()), static_cast<int>(rng() % 200) - 140));
    vs.push_back(static_cast<long double>(rng() % 100000000000) / 1000);  // survey coordinates
    vs.push_back(static_cast<double>(static_cast<long double>(rng() % 100000000000) / 10000));
    vs.push_back(static_cast<long double>(100000000000000 + rng() % 900000000000000) + 0.5L);  // ties
  }
  for (long double v : vs) {
    for (long double w : {v, -v}) ASSERT_EQ(formatMdtReal(w), LibraryMdtReal(w)) << static_cast<double>(w);
  }
}

TEST(MdtV2, WriterGivesExactBytes) {
  LoadedTriangle t;
  t.vv = {1, 2, 3};
  EXPECT_EQ(buildMdtV2(GoldenPoints(), {t}), kGolden);
}

TEST(MdtV2, ReadsWhatWasWritten) {
  for (const char* end : {"\r\n", "\n"}) {
    std::string text = kGolden;
    if (std::string(end) == "\n") std::erase(text, '\r');
    ModelLoad load = parseMdtV2(text);
    ASSERT_TRUE(load.translation);
    EXPECT_EQ(load.translation->x, 510000);
    EXPECT_EQ(load.translation->y, 7450000);
    EXPECT_EQ(load.translation->z, 0);
    ASSERT_EQ(load.points.size(), 3u);
    auto want = GoldenPoints();
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(load.points[i].x + 510000.0, static_cast<double>(want[i].x));
      EXPECT_DOUBLE_EQ(load.points[i].y + 7450000.0, static_cast<double>(want[i].y));
      EXPECT_DOUBLE_EQ(load.points[i].z, static_cast<double>(want[i].z));
      EXPECT_EQ(load.points[i].r + load.points[i].g + load.points[i].b, 3 * 255);
    }
    ASSERT_EQ(load.triangles.size(), 1u);
    EXPECT_EQ(load.triangles[0].vv, (std::array<int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(load.triangles[0].viz, (std::array<int32_t, 3>{-1, -1, -1}));
  }
}

TEST(MdtV2, SeveralValuesOnOneLine) {
  ModelLoad load = parseMdtV2("Modelo Digital V-2\r\n3 1\r\n1 2 3\r\n4 5 6\r\n7 8 9\r\n1 2 3 -1 -1 -1\r\n");
  EXPECT_EQ(load.points.size(), 3u);
  EXPECT_EQ(load.points[2].z, 9);
}

TEST(MdtV2, MalformedInputIsRejectedWithItsLine) {
  const std::string head = "Modelo Digital V-2\r\n";
  const std::string pts = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n";
  struct Case {
    const char* what;
    std::string text;
    int line;
  } cases[] = {
      {"empty", "", 1},
      {"magic with a blank", "Modelo Digital V-2 \r\n3\r\n0\r\n" + pts, 1},
      {"n not a number", head + "abc\r\n1\r\n" + pts, 2},
      {"n with a comma", head + "1,5\r\n0\r\n" + pts, 2},
      {"t negative", head + "3\r\n-1\r\n" + pts, 3},
      {"n far larger than the file", head + "1000000000\r\n0\r\n1\r\n2\r\n3\r\n", 2},
      {"truncated after point 2", head + "3\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", 0},
      {"coordinate 1,5", head + "3\r\n0\r\n1\r\n2\r\n3\r\n4,5\r\n5\r\n6\r\n7\r\n8\r\n9\r\n", 7},
      {"coordinate nan", head + "3\r\n0\r\nnan\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n", 4},
      {"vertex 0", head + "3\r\n1\r\n" + pts + "0\r\n2\r\n3\r\n-1\r\n-1\r\n-1\r\n", 13},
      {"vertex n + 1", head + "3\r\n1\r\n" + pts + "1\r\n4\r\n3\r\n-1\r\n-1\r\n-1\r\n", 14},
      {"neighbour t + 1", head + "3\r\n1\r\n" + pts + "1\r\n2\r\n3\r\n-1\r\n2\r\n-1\r\n", 17},
      {"neighbour 0", head + "3\r\n1\r\n" + pts + "1\r\n2\r\n3\r\n0\r\n-1\r\n-1\r\n", 16},
      {"integer written 1.0", head + "3\r\n1\r\n" + pts + "1.0\r\n2\r\n3\r\n-1\r\n-1\r\n-1\r\n", 13},
      {"last neighbour missing", head + "3\r\n1\r\n" + pts + "1\r\n2\r\n3\r\n-1\r\n-1\r\n", 0},
  };
  for (const Case& c : cases) {
    try {
      parseMdtV2(c.text);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const IoError& e) {
      std::string msg = e.what();
      EXPECT_NE(msg.find("Arquivo de Modelo Digital inválido ou incompleto"), std::string::npos) << c.what;
      if (c.line > 0) EXPECT_NE(msg.find("(linha " + std::to_string(c.line) + ")"), std::string::npos) << c.what << ": " << msg;
    }
  }
}

TEST(MdtV2, EveryShorterPrefixIsRejectedOrReadWhole) {
  const ModelLoad full = parseMdtV2(kGolden);
  // The file ends "-1\r\n": dropping the line end keeps every value.
  const size_t lastValueEnd = kGolden.size() - 2;
  for (size_t len = 0; len < kGolden.size(); ++len) {
    std::string prefix = kGolden.substr(0, len);
    bool v2 = IsMdtV2(prefix);
    if (len >= lastValueEnd) {
      ASSERT_TRUE(v2);
      ModelLoad load = parseMdtV2(prefix);
      EXPECT_EQ(load.triangles[0].viz, full.triangles[0].viz) << len;
      EXPECT_EQ(load.points.size(), 3u);
    } else if (v2) {
      EXPECT_THROW(parseMdtV2(prefix), IoError) << len;
    } else {
      EXPECT_THROW(parseOldMdt(prefix), IoError) << len;
    }
  }
}

TEST(MdtOld, MergesCornersAndNumbersPoints) {
  // Two triangles sharing the edge (10,0)-(0,10); the shared corners differ by less than 1e-6.
  std::string text = Lines({"2", "0", "0", "1", "10", "0", "2", "0", "10", "3",
                            "10.0000000001", "0", "2", "10", "10", "4", "0", "10", "3"});
  OldMdt old = parseOldMdt(text);
  ASSERT_EQ(old.points.size(), 4u);
  ASSERT_EQ(old.triangles.size(), 2u);
  EXPECT_EQ(old.triangles[0], (std::array<int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(old.triangles[1], (std::array<int32_t, 3>{2, 4, 3}));
  EXPECT_EQ(old.points[1].x, 10);  // the first occurrence is kept
}

TEST(MdtOld, EarlyEndAndErrors) {
  // "FIM" after three corners of two announced triangles: only the complete triangle stays.
  OldMdt early = parseOldMdt(Lines({"2", "0", "0", "1", "10", "0", "2", "0", "10", "3", "FIM"}));
  EXPECT_EQ(early.points.size(), 3u);
  EXPECT_EQ(early.triangles.size(), 1u);
  EXPECT_EQ(parseOldMdt(Lines({"1.6", "0", "0", "0", "1", "0", "0", "FIM"})).triangles.size(), 0u);  // 2 announced

  const char* bad[] = {"abc\r\n", "-1\r\n", "1\r\n0\r\nx\r\n0\r\n1\r\n0\r\n0\r\n0\r\n1\r\n0\r\n",
                       "1\r\n0\r\n0\r\n0\r\n1,5\r\n0\r\n0\r\n0\r\n1\r\n0\r\n", "1\r\n0\r\n0\r\n0\r\n1\r\n"};
  for (const char* text : bad) EXPECT_THROW(parseOldMdt(text), IoError) << text;
}

// The count may be below the corners present (0 where it was not known): those that follow
// are read up to "FIM", the end or a line that is no corner, whole triangles kept. Files
// whose count is right read as before.
TEST(MdtOld, CornersPastTheCount) {
  const std::string t1 = Lines({"0", "0", "1", "10", "0", "2", "0", "10", "3"});
  const std::string t2 = Lines({"10", "0", "2", "10", "10", "4", "0", "10", "3"});
  const struct {
    std::string text;
    size_t pontos, triangulos;
  } cases[] = {
      {"0\r\n" + t1 + t2 + "FIM\r\n", 4, 2},
      {"0\r\n" + t1 + t2, 4, 2},
      {"1\r\n" + t1 + t2 + "\r\n  \r\n", 4, 2},
      {"0.4\r\n" + t1 + t2.substr(0, t2.size() - 3), 4, 1},  // the last corner without its z
      {"0\r\n" + t1 + "10\r\n0\r\n2\r\n", 3, 1},       // a triangle of one corner
      {"0\r\n", 0, 0},
      {"2\r\n" + t1 + t2 + "FIM\r\n" + t1, 4, 2},
      {"2\r\n" + t1 + t2 + "fim de arquivo\r\n" + t1, 4, 2},
      {"1\r\n" + t1 + "FIM\r\n" + t2, 3, 1},
  };
  for (const auto& c : cases) {
    const OldMdt old = parseOldMdt(c.text);
    EXPECT_EQ(old.points.size(), c.pontos) << c.text;
    EXPECT_EQ(old.triangles.size(), c.triangulos) << c.text;
  }
}

namespace {

// The straightforward merge: each corner against every earlier first occurrence.
std::vector<int32_t> IndiceCantosSimples(const std::vector<WorldPoint>& corners) {
  const auto near = [](const WorldPoint& a, const WorldPoint& b) {
    return std::fabs(a.x - b.x) < 1e-6L && std::fabs(a.y - b.y) < 1e-6L && std::fabs(a.z - b.z) < 1e-6L;
  };
  std::vector<int32_t> idx(corners.size());
  std::vector<int32_t> firsts;
  for (size_t k = 0; k < corners.size(); ++k) {
    int32_t found = static_cast<int32_t>(k);
    for (int32_t j : firsts)
      if (near(corners[static_cast<size_t>(j)], corners[k])) {
        found = j;
        break;
      }
    if (found == static_cast<int32_t>(k)) firsts.push_back(found);
    idx[k] = found;
  }
  return idx;
}

}  // namespace

TEST(MdtOld, GridMergeEqualsPlainSearch) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> cell(0, 30);
  std::uniform_int_distribution<int> jitter(-9, 9);
  std::uniform_int_distribution<int> pick(0, 5);
  // Bases from survey magnitudes to where a long double's step passes the tolerance.
  const long double bases[] = {0.0L, -3.0L, 510000.0L, 1e9L, -7.3e12L, 1.7e13L, 3e14L, 1e300L};
  for (long double base : bases) {
    for (int round = 0; round < 6; ++round) {
      std::vector<WorldPoint> corners;
      for (int i = 0; i < 600; ++i) {
        WorldPoint p;
        switch (round) {
          case 0:  // a coarse lattice nudged by up to 0.9e-6: many near matches and misses
          case 1:
            p = {base + cell(rng) * 1.5e-6L + jitter(rng) * 1e-7L, 7450000.0L + cell(rng) * 1.5e-6L + jitter(rng) * 1e-7L,
                 100.0L + (cell(rng) % 3) * 1e-7L};
            break;
          case 2:  // a grid of whole metres: duplicates only
            p = {base + cell(rng) % 8, 7450000.0L + cell(rng) % 8, 800.0L};
            break;
          case 3:  // centimetre-quantised, three values on one axis
            p = {base + cell(rng) * 0.01L, (cell(rng) % 3) * 0.01L, cell(rng) * 0.01L};
            break;
          case 4:  // steps of one long double near the base, around zero and its sign
            p = {std::nextafter(base, pick(rng) % 2 ? HUGE_VALL : -HUGE_VALL),
                 (pick(rng) - 2) * 4e-7L, pick(rng) == 0 ? -0.0L : 0.0L};
            break;
          default:  // the same corner, and one coordinate far away among ordinary ones
            p = i % 50 == 0 ? WorldPoint{base, base, base} : WorldPoint{510000.0L + cell(rng), 0, 0};
        }
        corners.push_back(p);
      }
      EXPECT_EQ(IndiceCantosGrade(corners), IndiceCantosSimples(corners)) << static_cast<double>(base) << " " << round;
    }
  }
}

// A coordinate of 1e9 once made the merge quadratic (the grid gave way to the plain search):
// 30,000 triangles took half a minute. The merge is the same either way.
TEST(MdtOld, FarCoordinateKeepsTheMergeFast) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(0, 1000);
  const auto fixo = [](double v, int casas) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", casas, v);
    return std::string(b);
  };
  std::string text = "30000\r\n";
  for (int k = 0; k < 90000; ++k)
    text += fixo(k == 0 ? 1e9 : u(rng), 6) + "\r\n" + fixo(u(rng), 6) + "\r\n" + fixo(u(rng) / 10, 3) + "\r\n";
  OldMdt old = parseOldMdt(text);
  EXPECT_EQ(old.triangles.size(), 30000u);
  EXPECT_EQ(old.points.size(), 90000u);  // random corners: nothing to merge
  EXPECT_EQ(old.points[0].x, 1e9L);
}

// The one-pass readers must read what the token reader and the full conversion read: same
// value (bit for bit), line and position where they take the token, the cursor untouched
// where not; and ReadReal/ReadInt, which fall back to the token reader, agree with it always.
namespace {

template <class T, class Quick, class Full, class Either>
void ExpectOnePassEqualsToken(const std::string& text, Quick quick, Full full, Either either) {
  SCOPED_TRACE("'" + text + "'");
  TextCursor q(text), p(text), e(text);
  T qv{}, pv{}, ev{};
  int64_t ql = 0, pl = 0, el = 0;
  auto tok = p.ReadToken(&pl);
  const bool fullOk = tok && full(*tok, pv);
  const bool eitherOk = either(e, ev, &el);
  ASSERT_EQ(eitherOk, fullOk);
  EXPECT_EQ(e.Position(), p.Position());
  EXPECT_EQ(e.Line(), p.Line());
  EXPECT_EQ(el, pl);
  if (fullOk) {
    EXPECT_EQ(0, std::memcmp(&ev, &pv, std::is_same_v<T, long double> ? 10 : sizeof(T)));
  }
  if (!quick(q, qv, &ql)) {
    EXPECT_EQ(q.Position(), 0u);
    EXPECT_EQ(q.Line(), 1);
    return;
  }
  ASSERT_TRUE(fullOk);
  EXPECT_EQ(0, std::memcmp(&qv, &pv, std::is_same_v<T, long double> ? 10 : sizeof(T)));
  EXPECT_EQ(ql, pl);
  EXPECT_EQ(q.Position(), p.Position());
  EXPECT_EQ(q.Line(), p.Line());
}

void ExpectSmallIntEqualsToken(const std::string& text) {
  ExpectOnePassEqualsToken<int32_t>(
      text, [](TextCursor& c, int32_t& v, int64_t* l) { return c.ReadSmallInt(v, l); },
      [](std::string_view t, int32_t& v) { return platform::TryStrToInt(t, v); },
      [](TextCursor& c, int32_t& v, int64_t* l) { return c.ReadInt(v, l); });
}

void ExpectQuickRealEqualsToken(const std::string& text) {
  ExpectOnePassEqualsToken<long double>(
      text, [](TextCursor& c, long double& v, int64_t* l) { return c.ReadQuickReal(v, l); },
      [](std::string_view t, long double& v) { return platform::TryStrToFloat(t, v); },
      [](TextCursor& c, long double& v, int64_t* l) { return c.ReadReal(v, l); });
}

}  // namespace

TEST(TextCursor, OnePassNumbersEqualTokenAndConversion) {
  for (const char* t : {"0", "-0", "-1", "+1", "7\r\n", "\r\n\r\n 12\t", "999999999", "-999999999", "1000000000",
                        "2147483647", "-2147483648", "0000000001", "000000001", "1.0", "1e3", "12a", "-", "", " \r\n",
                        "--1", "0x10", "1,5", "\t-42 7", "\n\n\n5"})
    ExpectSmallIntEqualsToken(t);
  // Model-file reals, the quick conversion's edges (19 digits, exponents of 27, six exponent
  // digits), ties of the extended mantissa, and texts a number only starts.
  for (const char* t : {" 5.12345678901234E+0005\r\n", "-1.25000000000000E+0001", " 0.00000000000000E+0000",
                        "-0.0", "+0.5", ".5", "5.", ".", "-.", "1e", "1e+", "1E-0027", "1e27", "1e28", "1e-28",
                        "9999999999999999999", "10000000000000000000", "1234567890.123456789", "1.5e000005",
                        "1.5e0000005", "3689348814741910325e1", "3689348814741910327E1", "1,5", "1.5,", "1.5.2",
                        "1e5x", "1e5\t2", "nan", "inf", "0x1p3", "--1", "+-1", "\r\n\r\n\t 7.25 ", "1e4932",
                        "1e-5000", "4.94065645841247E-0324", "1.79769313486232E+0308"})
    ExpectQuickRealEqualsToken(t);

  std::mt19937_64 rng(15);
  // Besides the number characters, the bytes next to the digits and above ASCII, which the
  // word-wide digit check must tell apart.
  const std::string alphabet = "0123456789-+ \t\r\n.eE,x/:\xBA\xFF";
  char buf[64];
  for (int i = 0; i < 100000; ++i) {
    std::string s;
    const int n = static_cast<int>(rng() % 22);
    for (int k = 0; k < n; ++k) s += rng() % 3 ? static_cast<char>('0' + rng() % 10) : alphabet[rng() % alphabet.size()];
    ExpectSmallIntEqualsToken(s);
    ExpectSmallIntEqualsToken(s + "\r\n123456789");  // the word-wide reading needs eight bytes
    ExpectQuickRealEqualsToken(s + "\r\n123456789");
    ExpectQuickRealEqualsToken(s);
    // Long mantissas around the 19 digits and the point anywhere in them.
    std::string d;
    for (int k = 0, m = 1 + static_cast<int>(rng() % 24); k < m; ++k) d += static_cast<char>('0' + rng() % 10);
    d.insert(rng() % (d.size() + 1), ".");
    std::snprintf(buf, sizeof buf, "e%+0*d", static_cast<int>(rng() % 8), static_cast<int>(rng() % 61) - 30);
    ExpectQuickRealEqualsToken((rng() & 1 ? "-" : "") + d + buf);
    // Reals as the writer gives them, at every magnitude, then the next line.
    const long double v = std::ldexp(static_cast<long double>(rng() >> 11), -53) *
                          std::pow(10.0L, static_cast<int>(rng() % 81) - 40);
    ExpectQuickRealEqualsToken(formatMdtReal(rng() & 1 ? -v : v) + "\r\n 1.0E+0000");
  }
}
