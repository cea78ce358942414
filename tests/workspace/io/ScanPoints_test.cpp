/*
 * Builds PF and IXF scan files byte by byte in memory and checks what the readers make of them.
 * parsePf and parseIxf are checked for the points and colours they return. AbrirPifArquivo and
 * AbrirIxfArquivo are checked against a TDelaunay model: a file they refuse must leave the model
 * as it was, and a file they accept must replace its points but keep its translation. The IXF
 * builders chain blocks back to back after a header whose offset field names the first block.
 */
#include "workspace/io/ScanPoints.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "support/TestFiles.h"
#include "triangulation/Delaunay.h"

using namespace io;

namespace {

using Xyz = std::array<float, 3>;

// Writes v least significant byte first, so 0x01020304 becomes 04 03 02 01; s must already hold at
// + 4 bytes, since operator[] does not grow the string.
void PutLE(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
// Writes v most significant byte first, so 0x01020304 becomes 01 02 03 04, as the PF fields are
// laid out.
void PutBE(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
// Copies the float's bit pattern through memcpy so it can be written with PutBE or PutLE.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// A ".PF" file: size field s at 220, the coordinate records from 512, the colour records from
// 512 + s (colour j is (j, 100 + j, 200 + j)).
std::string PfFile(int32_t s, const std::vector<Xyz>& pts) {
  // Header of 512, then the larger of s and the coordinate span, then 3 colour bytes per point:
  // PfFile(36, three points) is 512 + 36 + 9 = 557 bytes, and PfFile(-12, {}) is just the 512-byte
  // header.
  std::string f(512 + std::max<int64_t>(s, 12 * (int64_t)pts.size()) + 3 * pts.size(), '\0');
  PutBE(f, 220, static_cast<uint32_t>(s));
  for (size_t j = 0; j < pts.size(); ++j)
    for (int k = 0; k < 3; ++k) PutBE(f, 512 + 12 * j + 4 * k, Bits(pts[j][k]));
  for (size_t j = 0; j < pts.size(); ++j) {
    // A negative size puts the colours right after the header; the check below keeps every write
    // inside the string.
    const size_t at = 512 + static_cast<size_t>(std::max(s, 0)) + 3 * j;
    if (at + 3 > f.size()) break;
    f[at] = static_cast<char>(j);
    f[at + 1] = static_cast<char>(100 + j);
    f[at + 2] = static_cast<char>(200 + j);
  }
  return f;
}

// One IXF block with L = 16: W, H at +12, +16, coordinates at +20, colours after 8 more bytes.
std::string IxfBlock(int32_t w, int32_t h, const std::vector<Xyz>& cells, uint8_t colour0) {
  const int32_t l = 16;
  // 12 bytes before the header's end, then per cell 12 bytes of coordinates and 3 of colour: four
  // cells give 12 + 16 + 60 = 88 bytes.
  std::string b(12 + l + 15 * cells.size(), '\0');
  std::memcpy(b.data(), "BLKH", 4);
  PutLE(b, 4, l);
  PutLE(b, 12, static_cast<uint32_t>(w));
  PutLE(b, 16, static_cast<uint32_t>(h));
  for (size_t j = 0; j < cells.size(); ++j)
    for (int k = 0; k < 3; ++k) PutLE(b, 4 + l + 12 * j + 4 * k, Bits(cells[j][k]));
  for (size_t j = 0; j < cells.size(); ++j)
    for (int k = 0; k < 3; ++k) b[12 + l + 12 * cells.size() + 3 * j + k] = static_cast<char>(colour0 + 3 * j + k);
  return b;
}

// The header is max(first, 8) bytes with the first block's offset at byte 4, so with the default
// 32 the first block begins right where the offset points.
std::string IxfFile(const std::vector<std::string>& blocks, int32_t first = 32) {
  std::string f(static_cast<size_t>(std::max(first, 8)), '\0');
  PutLE(f, 4, static_cast<uint32_t>(first));
  for (const auto& b : blocks) f += b;
  return f;
}

// The all-zero cell of each block is the one the expectations below leave out; in kBlock2 it is
// -0, which compares equal to 0.
const std::vector<Xyz> kBlock1 = {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}, {7, 8, 9}};
const std::vector<Xyz> kBlock2 = {{10, 11, 12}, {13, 14, 15}, {-0.0f, 0, 0}, {16, 17, 18}};

// Narrows the loaded coordinates to float so they compare exactly with the float inputs.
std::vector<Xyz> Points(const ScanLoad& s) {
  std::vector<Xyz> out;
  for (const auto& p : s.load.points) out.push_back({float(p.x), float(p.y), float(p.z)});
  return out;
}

}  // namespace

TEST(PfReader, RecordsAndColours) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Xyz> points;
    uint8_t firstRed;
  } cases[] = {
      {"empty record skipped, colour of its own record", PfFile(36, {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}),
       {{1, 2, 3}, {4, 5, 6}}, 1},
      // Round(30 / 12) is 2 (halves to even): colours start at 512 + 30.
      {"size not a multiple of 12", PfFile(30, {{1, 2, 3}, {4, 5, 6}}), {{1, 2, 3}, {4, 5, 6}}, 0},
      {"negative size", PfFile(-12, {}), {}, 0},
      {"a record that is not a number", PfFile(36, {{1, 2, 3}, {nan, 1, 1}, {4, 5, 6}}), {{1, 2, 3}, {4, 5, 6}}, 0},
  };
  for (const auto& c : cases) {
    ScanLoad s = parsePf(c.bytes);
    EXPECT_EQ(Points(s), c.points) << c.name;
    // Colours are checked only when a point was kept.
    if (!s.load.points.empty()) {
      EXPECT_EQ(s.load.points[0].r, c.firstRed) << c.name;
      EXPECT_EQ(s.load.points[0].g, 100 + c.firstRed) << c.name;
    }
    EXPECT_FALSE(s.load.translation) << c.name;
  }
}

TEST(IxfReader, BlocksInFileOrder) {
  // Two 2 by 2 blocks give 8 cells; dropping the two zero cells leaves 6 points.
  ScanLoad s = parseIxf(IxfFile({IxfBlock(2, 2, kBlock1, 0), IxfBlock(2, 2, kBlock2, 100)}));
  EXPECT_EQ(Points(s), (std::vector<Xyz>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}}));
  // records counts every cell read, including those left out.
  EXPECT_EQ(s.records, 8);
  EXPECT_EQ(s.load.points[1].r, 6);    // cell 3 of block 1
  EXPECT_EQ(s.load.points[3].b, 102);  // cell 1 of block 2

  // The first position holds something else: no blocks, no points.
  std::string other = IxfFile({IxfBlock(2, 2, kBlock1, 0)});
  // Offset 32 is the first block's magic, so the chain finds no block there.
  other[32] = 'X';
  EXPECT_TRUE(parseIxf(other).load.points.empty());
}

TEST(ScanReaders, MalformedFilesAreRefused) {
  std::string cutColours = PfFile(36, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  // Drops the last colour byte, so the third record's colour is incomplete.
  cutColours.resize(cutColours.size() - 1);
  // Writes a little-endian field into a copy, leaving the shared block as it was.
  auto withField = [](std::string b, size_t at, int32_t v) {
    PutLE(b, at, static_cast<uint32_t>(v));
    return b;
  };
  const std::string block = IxfBlock(2, 2, kBlock1, 0);
  std::string secondCut = IxfFile({block, IxfBlock(2, 2, kBlock2, 0)});
  // Cuts 5 bytes from the end of the second block's colours.
  secondCut.resize(secondCut.size() - 5);
  const struct {
    const char* name;
    bool pf;
    std::string bytes;
  } cases[] = {
      {"PF of 200 bytes", true, std::string(200, '\0')},
      {"PF colour block cut short", true, cutColours},
      {"PF size beyond the file", true, PfFile(36, {{1, 2, 3}}).substr(0, 530)},
      {"IXF of 6 bytes", false, std::string(6, '\0')},
      {"IXF first block beyond the data", false, IxfFile({block}, 4000).substr(0, 100)},
      {"IXF negative header length", false, IxfFile({withField(block, 4, -100)})},
      {"IXF huge grid in a small file", false, IxfFile({withField(withField(block, 12, 65536), 16, 65536)})},
      {"IXF negative width", false, IxfFile({withField(block, 12, -2)})},
      {"IXF second block cut short", false, secondCut},
      {"IXF second block magic cut", false, IxfFile({block, "BL"})},
  };
  // The model holds one point in slot 1 (tPoints becomes 2) and a translation, so each refused
  // file must leave both as they were.
  testsupport::TempDir dir;
  TDelaunay m;
  ASSERT_TRUE(m.InicializaMemoriaTodos(10));
  m.AddPoint(1, 2, 3);
  m.TranslacaoX = 10000;
  for (const auto& c : cases) {
    const std::string path = dir.file(c.pf ? "bad.pf" : "bad.ixf");
    testsupport::WriteFile(path, c.bytes);
    try {
      c.pf ? AbrirPifArquivo(m, path, 0.0) : AbrirIxfArquivo(m, path, 0.0);
      // Reached only when the reader did not throw.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const IoError& e) {
      EXPECT_STREQ(e.what(), c.pf ? kTextoPfInvalido : kTextoIxfInvalido) << c.name;
    }
    EXPECT_EQ(m.tPoints, 2) << c.name;
    EXPECT_EQ(m.Vertex[1].x, 1) << c.name;
    EXPECT_EQ(m.TranslacaoX, 10000) << c.name;
  }
}

TEST(ScanReaders, TruncationSweep) {
  const std::string pf = PfFile(36, {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}});
  for (size_t len = 0; len < pf.size(); ++len) EXPECT_THROW(parsePf(pf.substr(0, len)), IoError) << len;
  EXPECT_EQ(parsePf(pf).load.points.size(), 2u);

  const std::string b1 = IxfBlock(2, 2, kBlock1, 0);
  const std::string ixf = IxfFile({b1, IxfBlock(2, 2, kBlock2, 0)});
  // Offset where the second block begins: header of 32 plus the first block's 88 bytes.
  const size_t boundary = 32 + b1.size();
  for (size_t len = 0; len < ixf.size(); ++len) {
    // Where the data end exactly at a block's start the chain ends there.
    if (len == 32 || len == boundary) {
      EXPECT_EQ(parseIxf(ixf.substr(0, len)).load.points.size(), len == 32 ? 0u : 3u);
      continue;
    }
    EXPECT_THROW(parseIxf(ixf.substr(0, len)), IoError) << len;
  }
}

TEST(ScanReaders, IntoAModelReplacesItsPointsAndKeepsItsTranslation) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("a.pf"), PfFile(36, {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}));
  testsupport::WriteFile(dir.file("a.ixf"), IxfFile({IxfBlock(2, 2, kBlock1, 0), IxfBlock(2, 2, kBlock2, 0)}));
  for (bool pf : {true, false}) {
    TDelaunay m;
    ASSERT_TRUE(m.InicializaMemoriaTodos(250));
    for (int i = 0; i < 200; ++i) m.AddPoint(100 + i, 200, 300);
    m.TranslacaoX = 10000;
    m.TranslacaoY = 20000;
    auto k = pf ? AbrirPifArquivo(m, dir.file("a.pf"), 1.0) : AbrirIxfArquivo(m, dir.file("a.ixf"), 1.0);
    ASSERT_TRUE(k);
    // The PF file gives 2 points (its zero record is skipped), the IXF file 6.
    EXPECT_EQ(*k, pf ? 2 : 6);
    // Points fill slots from 1, so tPoints is one past the count.
    EXPECT_EQ(m.tPoints, *k + 1);
    EXPECT_EQ(m.HowMany, 0);
    EXPECT_EQ(m.Vertex[1].x, 1);  // the file's values, local under the translation the model had
    EXPECT_EQ(m.Vertex[2].z, 6);
    EXPECT_EQ(m.TranslacaoX, 10000);
    EXPECT_EQ(m.TranslacaoY, 20000);
    // Sized from the file (not from the 200 points held before), with room for the enclosing
    // vertices of a triangulation.
    EXPECT_GE(m.Vertex.Count(), m.tPoints + 4);
    EXPECT_LT(m.Vertex.Count(), 30);
  }
  TDelaunay m;
  // An absent file yields an empty result rather than an exception.
  EXPECT_FALSE(AbrirPifArquivo(m, dir.file("absent.pf"), 0.0));
}
