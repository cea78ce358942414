/*
 * Tests the LAS reader by building LAS 1.2 files in memory field by field and reading them back,
 * either through parseLas on a string stream or through AbrirLasArquivo into a TDelaunay model.
 * LasFile turns a LasConteudo description into header and record bytes. Parse supplies the byte
 * count with the stream. Points copies the kept vertices for comparison, and Opt builds filter
 * options. The tests cover point formats and colours, translation, filters, option texts,
 * malformed files that must leave a model untouched, re-triangulation and truncated files.
 */
#include "workspace/io/Las.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "platform/DelphiNum.h"
#include "support/TestFiles.h"
#include "triangulation/Delaunay.h"

using namespace io;

namespace {

// One point record; cls defaults to 2, so records pass a class-2 filter unless told otherwise.
struct Rec {
  int32_t x = 0, y = 0, z = 0;
  uint16_t intensity = 0;
  uint8_t cls = 2;
  uint16_t r = 0, g = 0, b = 0;
};

// Describes a file for LasFile; the defaults give a format 1 file whose count, record length and
// point offset agree with the records.
struct LasConteudo {
  int format = 1;
  std::vector<Rec> recs;
  int64_t count = -1;         // the header's count; -1: the records given
  int recordLength = 0;       // 0: the format's own size
  uint32_t vlrBytes = 0;      // bytes between the header and the points
  double scale = 0.25;        // exact in binary, so coordinates compare exactly
  double offX = 0, offY = 0, offZ = 0;
};

template <class T>
void Put(std::string& s, size_t at, T v) {
  // Overwrites bytes in place: the caller must ensure at + sizeof v fits, since memcpy never grows
  // the string.
  std::memcpy(s.data() + at, &v, sizeof v);  // the test machine is little-endian
}

// Record sizes of point formats 0 to 3, indexed by format; LasFile sizes any other format at 30
// bytes.
const int kSize[] = {20, 28, 26, 34};

// A LAS 1.2 public header block of 227 bytes and the records, written field by field.
std::string LasFile(const LasConteudo& s) {
  const int size = s.format <= 3 ? kSize[s.format] : 30;
  const int len = s.recordLength ? s.recordLength : size;
  // Zero-filled header plus vlrBytes of padding, so the point data starts at 227 + vlrBytes.
  std::string f(227 + s.vlrBytes, '\0');
  std::memcpy(f.data(), "LASF", 4);
  // Version 1.2: major at 24, minor at 25; tests that need 1.4 overwrite byte 25 afterwards.
  f[24] = 1;
  f[25] = 2;
  Put<uint16_t>(f, 94, 227);
  Put<uint32_t>(f, 96, 227 + s.vlrBytes);
  f[104] = static_cast<char>(s.format);
  Put<uint16_t>(f, 105, static_cast<uint16_t>(len));
  // A negative count announces the records actually written; {1, grey, 10} announces 10 but writes
  // 3.
  Put<uint32_t>(f, 107, static_cast<uint32_t>(s.count < 0 ? s.recs.size() : s.count));
  // The x, y and z scales sit at 131, 139 and 147; the malformed-file test zeroes the one at 139.
  for (int i = 0; i < 3; ++i) Put<double>(f, 131 + 8 * i, s.scale);
  Put<double>(f, 155, s.offX);
  Put<double>(f, 163, s.offY);
  Put<double>(f, 171, s.offZ);
  for (const Rec& r : s.recs) {
    std::string b(static_cast<size_t>(len), '\0');
    Put(b, 0, r.x);
    Put(b, 4, r.y);
    Put(b, 8, r.z);
    Put(b, 12, r.intensity);
    b[15] = static_cast<char>(r.cls);
    // Colour words start at byte 20 in format 2 and at byte 28 in format 3; formats 0 and 1 have
    // none.
    const int rgb = s.format == 2 ? 20 : s.format == 3 ? 28 : -1;
    if (rgb > 0) {
      Put(b, rgb, r.r);
      Put(b, rgb + 2, r.g);
      Put(b, rgb + 4, r.b);
    }
    // The marker lands in the first padding byte; a reader stepping by the format size instead of
    // the record length would take it as part of the next record.
    if (len > size) b[size] = '\x7F';  // extra bytes must not shift the next record
    f += b;
  }
  return f;
}

LasLoad Parse(const std::string& bytes, const LasOptions& o = {}) {
  std::istringstream in(bytes);
  return parseLas(in, static_cast<int64_t>(bytes.size()), o);
}

struct Pt {
  double x, y, z;
  int r, g, b;
  bool operator==(const Pt&) const = default;
};
// The vertex array is 1-based, so entries 1..kept are the points read.
std::vector<Pt> Points(const LasLoad& l) {
  std::vector<Pt> out;
  for (int64_t i = 1; i <= l.kept; ++i) {
    const dVertex& p = l.vertex[static_cast<Integer>(i)];
    out.push_back({p.x, p.y, p.z, p.r, p.g, p.b});
  }
  return out;
}

// Defaults keep z in 0..350, intensity in 0..255 and class 2, which the option tests narrow case
// by case.
LasOptions Opt(bool alt, bool intens, bool cls, long double zmin = 0, long double zmax = 350, int i1 = 0,
               int i2 = 255, int c = 2) {
  LasOptions o;
  o.altitude = alt;
  o.intensidade = intens;
  o.classe = cls;
  o.zmin = zmin;
  o.zmax = zmax;
  o.i1 = i1;
  o.i2 = i2;
  o.c = c;
  return o;
}

}  // namespace

// Greys follow the intensity: 100 stays 100, 300 becomes its low byte 44 and 0 becomes 255. For
// colours 65280, 255 and 256 the low bytes give 0, 255 and 0.
TEST(LasReader, PointFormatsAndColours) {
  const std::vector<Rec> grey = {{4, 8, 12, 0}, {8, 8, 12, 100}, {12, 8, 12, 300}};
  std::vector<Rec> rgb = {{4, 8, 12, 5, 2, 65280, 255, 256}};
  const struct {
    const char* name;
    LasConteudo conteudo;
    std::vector<Pt> expected;
  } cases[] = {
      {"format 0, grey from intensity", {0, grey}, {{1, 2, 3, 255, 255, 255}, {2, 2, 3, 100, 100, 100}, {3, 2, 3, 44, 44, 44}}},
      {"format 1", {1, grey}, {{1, 2, 3, 255, 255, 255}, {2, 2, 3, 100, 100, 100}, {3, 2, 3, 44, 44, 44}}},
      {"format 2, low bytes of the colour", {2, rgb}, {{1, 2, 3, 0, 255, 0}}},
      {"format 3", {3, rgb}, {{1, 2, 3, 0, 255, 0}}},
      {"records longer than the format", {1, grey, -1, 30}, {{1, 2, 3, 255, 255, 255}, {2, 2, 3, 100, 100, 100}, {3, 2, 3, 44, 44, 44}}},
      {"records after 500 bytes of other data", {1, grey, -1, 0, 500}, {{1, 2, 3, 255, 255, 255}, {2, 2, 3, 100, 100, 100}, {3, 2, 3, 44, 44, 44}}},
      {"fewer records than announced", {1, grey, 10}, {{1, 2, 3, 255, 255, 255}, {2, 2, 3, 100, 100, 100}, {3, 2, 3, 44, 44, 44}}},
      {"a count of 4e9 in a small file", {1, grey, 4000000000}, {{1, 2, 3, 255, 255, 255}, {2, 2, 3, 100, 100, 100}, {3, 2, 3, 44, 44, 44}}},
  };
  for (const auto& c : cases) {
    LasLoad l = Parse(LasFile(c.conteudo));
    EXPECT_EQ(Points(l), c.expected) << c.name;
    // Inflated counts such as 10 or 4e9 must not make the reader claim more records than the file
    // holds.
    EXPECT_LE(l.records, 3) << c.name;
  }
  // Version 1.4 with the legacy count at 0: the 64-bit count at 247 is used.
  LasConteudo v14{1, grey, 0, 0, 375 - 227};
  std::string f14 = LasFile(v14);
  f14[25] = 4;
  Put<uint16_t>(f14, 94, 375);
  Put<uint64_t>(f14, 247, 3);
  EXPECT_EQ(Parse(f14).kept, 3);

  // Half a record after the last whole one is left out.
  std::string half = LasFile({1, grey, 4});
  half += std::string(14, '\x55');
  EXPECT_EQ(Parse(half).kept, 3);
}

// The first record (class 9) is dropped by the class filter, yet its x of 512345.75 sets the
// translation to 510000. The kept record gives 5 * 0.25 + 512345.5 - 510000 in x, and likewise 7 *
// 0.25 - 12345 + 10000 in z.
TEST(LasReader, TranslationAndOffsets) {
  // World = record x scale + offset; the first record gives the translation, also when dropped.
  LasConteudo s{1, {{1, 2, 3, 10, 9}, {5, 6, 7, 10, 2}}};
  s.offX = 512345.5;
  s.offY = 7456789.0;
  s.offZ = -12345.0;
  LasLoad l = Parse(LasFile(s), Opt(false, false, true));
  ASSERT_TRUE(l.translation);
  EXPECT_EQ(l.translation->x, 510000);
  EXPECT_EQ(l.translation->y, 7450000);
  EXPECT_EQ(l.translation->z, -10000);
  ASSERT_EQ(l.kept, 1);
  EXPECT_EQ(l.vertex[1].x, 512345.5 + 1.25 - 510000);
  EXPECT_EQ(l.vertex[1].y, 6789.0 + 1.5);
  EXPECT_EQ(l.vertex[1].z, -2345.0 + 1.75);
}

TEST(LasReader, ImportOptions) {
  // z = 0.25 * record z
  const std::vector<Rec> recs = {
      {0, 0, 60000, 10, 2},   // 15000: kept without the range
      {0, 0, 60001, 10, 2},   // 15000.25: always dropped
      {0, 0, 0, 100, 2},      // 0
      {0, 0, 1400, 300, 2},   // 350
      {0, 0, -1, 301, 66},    // -0.25, class 2 with a flag bit
      {0, 0, 1401, 99, 3},    // 350.25
  };
  const struct {
    const char* name;
    LasOptions opt;
    std::vector<double> z;
  } cases[] = {
      {"no option", Opt(false, false, false), {15000, 0, 350, -0.25, 350.25}},
      {"altitude 0 .. 350 inclusive", Opt(true, false, false), {0, 350}},
      {"intensity 100 .. 300 inclusive", Opt(false, true, false, 0, 0, 100, 300), {0, 350}},
      {"class 2, the whole byte", Opt(false, false, true), {15000, 0, 350}},
      {"class 3", Opt(false, false, true, 0, 0, 0, 0, 3), {350.25}},
      {"all three", Opt(true, true, true, 0, 100, 50, 150), {0}},
  };
  // Formats 0 and 1 share the fields used here, so both must filter identically.
  for (int format : {0, 1}) {
    const std::string f = LasFile({format, recs});
    for (const auto& c : cases) {
      std::vector<double> z;  // world elevations: the first record, 15000, gives a z translation
      const LasLoad l = Parse(f, c.opt);
      // Adding the translation back turns model z into world z, so the expectations read as record
      // z times 0.25.
      for (const Pt& p : Points(l)) z.push_back(static_cast<double>(p.z + l.translation->z));
      EXPECT_EQ(z, c.z) << c.name << ", format " << format;
    }
  }
}

// Each filter takes an on flag and its texts; zmin, zmax, the two intensity bounds and the class
// are converted from text.
TEST(LasReader, OptionTexts) {
  LasOptions o = parseLasOptions(true, "-1.5", "350", false, "0", "255", true, "2");
  EXPECT_TRUE(o.altitude);
  EXPECT_EQ(o.zmin, -1.5L);
  EXPECT_EQ(o.i2, 255);
  // Every box is converted, also those of a filter that is off.
  EXPECT_THROW(parseLasOptions(false, "abc", "350", false, "0", "255", false, "2"), platform::EConvertError);
  EXPECT_THROW(parseLasOptions(false, "0", "350", false, "0", "255", false, "2,5"), platform::EConvertError);
  EXPECT_THROW(parseLasOptions(false, "0", "350", false, "", "255", false, "2"), platform::EConvertError);
}

// After each rejected file the model must still hold its one added point, its translation of 20000
// and no extra colour memory.
TEST(LasReader, MalformedFilesLeaveTheModelAsItWas) {
  const std::vector<Rec> one = {{4, 8, 12, 7}};
  std::string notLas = LasFile({1, one});
  notLas[3] = 'X';
  std::string zeroScale = LasFile({1, one});
  // Zeroes the y scale.
  Put<double>(zeroScale, 139, 0.0);
  std::string nanOffset = LasFile({1, one});
  // Makes the y offset NaN.
  Put<double>(nanOffset, 163, std::numeric_limits<double>::quiet_NaN());
  std::string lowOffset = LasFile({1, one});
  // Points the data offset at 100, inside the 227-byte header.
  Put<uint32_t>(lowOffset, 96, 100);
  // A version 1.4 header is 375 bytes long: an offset of 300 falls inside it.
  std::string insideLongHeader = LasFile({1, one, -1, 0, 375 - 227});
  insideLongHeader[25] = 4;
  Put<uint16_t>(insideLongHeader, 94, 375);
  Put<uint32_t>(insideLongHeader, 96, 300);
  std::string farOffset = LasFile({1, one});
  Put<uint32_t>(farOffset, 96, 100000);
  LasConteudo huge{1, {{400000000, 8, 12, 7}}};
  // 400000000 * 1e300 overflows a double, so x becomes infinite.
  huge.scale = 1e300;  // x beyond the doubles
  std::string compressed = LasFile({1, one});
  // 0x81 is 129: the compressed form of format 1, reported by its own message rather than as
  // invalid.
  compressed[104] = static_cast<char>(0x81);
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"not LASF", notLas, kTextoLasInvalido},
      {"100 bytes", LasFile({1, one}).substr(0, 100), kTextoLasInvalido},
      {"empty", "", kTextoLasInvalido},
      {"short record length", LasFile({1, one, -1, 20}), kTextoLasInvalido},
      {"zero scale", zeroScale, kTextoLasInvalido},
      {"offset not a number", nanOffset, kTextoLasInvalido},
      {"scale 1e300, infinite coordinates", LasFile(huge), kTextoLasInvalido},
      {"points inside the header", lowOffset, kTextoLasInvalido},
      {"points inside a version 1.4 header", insideLongHeader, kTextoLasInvalido},
      {"points past the end", farOffset, kTextoLasInvalido},
      {"format 6", LasFile({6, one}), TextoFormatoLas(6)},
      {"compressed format 1", compressed, TextoFormatoLas(129)},
  };
  testsupport::TempDir dir;
  TDelaunay m;
  // Memory for 10 points, one point added and a translation set, giving state that a failed load
  // could corrupt.
  ASSERT_TRUE(m.InicializaMemoriaTodos(10));
  m.AddPoint(1, 2, 3);
  m.TranslacaoX = 20000;
  for (const auto& c : cases) {
    testsupport::WriteFile(dir.file("bad.las"), c.bytes);
    try {
      AbrirLasArquivo(m, dir.file("bad.las"), 0.0, {});
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const IoError& e) {
      EXPECT_EQ(e.what(), c.message) << c.name;
    }
    EXPECT_EQ(m.tPoints, 2) << c.name;
    EXPECT_EQ(m.Vertex[1].x, 1) << c.name;
    EXPECT_EQ(m.TranslacaoX, 20000) << c.name;
    EXPECT_FALSE(m.CriarMemoriaCorExtra) << c.name;
  }
  // A file that does not exist is also reported as an IoError.
  EXPECT_THROW(AbrirLasArquivo(m, dir.file("absent.las"), 0.0, {}), IoError);
}

// Format 2 with offset 10000 in x: the second record lies at 10000 - 10, left of the first.
TEST(LasReader, IntoAModel) {
  testsupport::TempDir dir;
  LasConteudo s{2, {{4, 8, 12, 0, 2, 256, 65535, 512}, {-40, 8, 12, 0, 2, 1, 2, 3}}};
  s.offX = 10000;
  testsupport::WriteFile(dir.file("a.las"), LasFile(s));
  TDelaunay m;
  // Returns the records kept, 2 here; tPoints becomes 3 and no triangles exist yet.
  EXPECT_EQ(AbrirLasArquivo(m, dir.file("a.las"), 1.0, {}), 2);
  EXPECT_EQ(m.tPoints, 3);
  EXPECT_EQ(m.HowMany, 0);
  EXPECT_TRUE(m.CriarMemoriaCorExtra);
  EXPECT_GE(m.CorExtra.Count(), m.Vertex.Count());
  // The second point lies 10 m left of the translation's origin: re-based to keep x >= 0.
  EXPECT_EQ(m.Vertex[2].x + m.TranslacaoX, 10000 - 10.0L);
  EXPECT_EQ(m.Vertex[1].x + m.TranslacaoX, 10001.0L);
  EXPECT_GE(m.Vertex[2].x, 0);
  // A green of 65535 is stored as its low byte, 255.
  EXPECT_EQ(m.Vertex[1].g, 255);
}

TEST(LasReader, CloudOverATriangulatedModelIsTriangulatedInFull) {
  // Only the vertex arrays are sized for a cloud: the smaller triangle arrays of the model it
  // replaces must not limit its triangulation.
  TDelaunay m;
  // Four corners of a unit square meshed first, so the model holds triangle arrays sized for a
  // handful of points before the cloud replaces it.
  ASSERT_TRUE(m.InicializaMemoriaTodos(4));
  m.InicializarTriangulos();
  for (double xy : {0.0, 1.0}) {
    m.AddPoint(xy, 0, 0);
    m.AddPoint(xy, 1, 0);
  }
  m.DistMaxima = 100;
  m.Mesh();
  ASSERT_GT(m.HowMany, 0);

  LasConteudo grid{1, {}};
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) grid.recs.push_back({40 * i, 40 * j, 12});  // 10 m apart
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("grid.las"), LasFile(grid));
  ASSERT_EQ(AbrirLasArquivo(m, dir.file("grid.las"), 0.0, {}), 100);
  m.Mesh();
  int valid = 0;
  for (Integer t = 1; t <= m.HowMany; ++t) valid += !m.Triangle[t].Invalido;
  // A 10 by 10 grid has 9 * 9 cells of two triangles each, 162 in all, none of them invalid.
  EXPECT_EQ(valid, 2 * 9 * 9);
}

// Format 3 records are 34 bytes. Below 227 bytes the header is incomplete and must throw.
// Otherwise only whole records count, so 227 + 50 bytes keep one point.
TEST(LasReader, TruncationSweep) {
  std::vector<Rec> recs;
  for (int i = 0; i < 5; ++i) recs.push_back({4 * i, 8, 12, 1, 2, 3, 4, 5});
  const std::string full = LasFile({3, recs});
  for (size_t len = 0; len <= full.size(); ++len) {
    const std::string cut = full.substr(0, len);
    if (len < 227) {
      EXPECT_THROW(Parse(cut), IoError) << len;
      continue;
    }
    EXPECT_EQ(Parse(cut).kept, static_cast<int64_t>(len - 227) / 34) << len;
  }
}
