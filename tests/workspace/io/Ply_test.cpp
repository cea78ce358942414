/*
 * Tests the binary PLY writer and reader of the model. A written file holds a text header, 15-byte
 * vertex records (three floats and three colour bytes) and 13-byte faces (a count byte and three
 * ints). Then come 30 bytes of three 10-byte extended values for the translation, and zero
 * padding. Models go out through buildPly and come back through parsePly then CommitPly, or
 * through the file functions that wrap them. Malformed input must throw IoError, or the platform's
 * conversion error, and leave the model as it was. The helpers build floats and ints in either
 * byte order and print bytes as hex, so failures show which byte differs.
 */
#include "workspace/io/Ply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "platform/DelphiNum.h"
#include "platform/Formatacao.h"
#include "support/CornersOfTheirOwn.h"
#include "support/TestFiles.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"

using namespace io;

namespace {

// Each byte becomes two upper-case hex digits, bytes separated by one space; "\x0C@" gives "0C
// 40", and an empty input gives an empty string.
std::string Hex(std::string_view s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The float's bytes in machine order, taken as little-endian.
std::string FloatLE(float f) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &f, 4);  // the test machine is little-endian
  return s;
}
// The same four bytes reversed, for the big-endian files.
std::string FloatBE(float f) {
  std::string s = FloatLE(f);
  return std::string(s.rbegin(), s.rend());
}
std::string IntLE(int32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}
std::string IntBE(int32_t v) {
  std::string s = IntLE(v);
  return std::string(s.rbegin(), s.rend());
}

// Three points, the unused slot, one valid and one deleted triangle, colours, a translation.
void SmallModel(TDelaunay& m) {
  // Ten slots are enough for the four vertices and two triangles set below.
  ASSERT_TRUE(m.InicializaMemoriaTodos(10));
  const double xyz[4][3] = {{1.1, 2.2, 3.3}, {11.5, 2.25, 3.125}, {1.75, 12.0, 4.0}, {-99990.5, -99980.25, 0}};
  for (int i = 0; i < 4; ++i) {
    dVertex& v = m.Vertex[i + 1];
    v.x = xyz[i][0];
    v.y = xyz[i][1];
    v.z = xyz[i][2];
    v.r = static_cast<uint8_t>(10 * (i + 1));
    v.g = static_cast<uint8_t>(20 * (i + 1));
    v.b = static_cast<uint8_t>(30 * (i + 1));
  }
  // Vertex 2 deleted still reaches the file, because the valid face uses it.
  m.Vertex[2].invalido = true;  // deleted vertices are written like the others
  // Triangle 1 is the deleted one and triangle 2 the valid one, both on vertices 1, 2, 3, so one
  // face is written.
  m.Triangle[1] = dTriangle{1, 2, 3, 0, true, 0};
  m.Triangle[2] = dTriangle{1, 2, 3, 0, false, 0};
  // tPoints 4 makes slot 4 the unused one: vertex 4's far coordinates are never written, and the
  // golden bytes expect 15 zeros there.
  m.tPoints = 4;
  m.HowMany = 2;
  m.TranslacaoX = 510000;
  m.TranslacaoY = 7450000;
  m.TranslacaoZ = 0;
}

// 229 bytes: four vertex records with colours and one face whose index count is a uchar and whose
// indices are ints.
const char* kHeader4x1 =
    "ply\nformat binary_little_endian 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
    "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\nelement face 1\n"
    "property list uchar int vertex_indices\nend_header\n";

// The fields a rejected file must leave untouched; x1 is vertex 1's x, or 0 when the vertex array
// has at most one slot.
struct ModelState {
  Integer tPoints, HowMany;
  long double tx, ty, tz;
  double x1;
};
// Reads every field that ExpectSame compares.
ModelState StateOf(const TDelaunay& m) {
  return {m.tPoints, m.HowMany, m.TranslacaoX, m.TranslacaoY, m.TranslacaoZ, m.Vertex.Count() > 1 ? m.Vertex[1].x : 0};
}
void ExpectSame(const ModelState& a, const ModelState& b) {
  EXPECT_EQ(a.tPoints, b.tPoints);
  EXPECT_EQ(a.HowMany, b.HowMany);
  EXPECT_EQ(a.tx, b.tx);
  EXPECT_EQ(a.ty, b.ty);
  EXPECT_EQ(a.tz, b.tz);
  EXPECT_EQ(a.x1, b.x1);
}

}  // namespace

TEST(PlyExtended, KnownVectorsBothWays) {
  const struct {
    long double v;
    const char* hex;
  } cases[] = {
      {10000, "00 00 00 00 00 00 40 9C 0C 40"},  {-10000, "00 00 00 00 00 00 40 9C 0C C0"},
      {510000, "00 00 00 00 00 00 06 F9 11 40"}, {7450000, "00 00 00 00 00 20 5B E3 15 40"},
      {0, "00 00 00 00 00 00 00 00 00 00"},      {0.5L, "00 00 00 00 00 00 00 80 FE 3F"},
  };
  // Each value is encoded to the expected 10 bytes and decoded back to the same value.
  for (const auto& c : cases) {
    const auto b = ExtendedBytes(c.v);
    EXPECT_EQ(Hex(std::string_view(reinterpret_cast<const char*>(b.data()), b.size())), c.hex) << (double)c.v;
    auto back = ExtendedFromBytes(b.data());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.v);
  }
  // Infinity, NaN and an unnormal (exponent set, integer bit clear) hold no usable number.
  const uint8_t inf[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F};
  const uint8_t nan[10] = {1, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xFF};
  const uint8_t unnormal[10] = {0, 0, 0, 0, 0, 0, 0, 0x40, 0x0C, 0x40};
  EXPECT_FALSE(ExtendedFromBytes(inf));
  EXPECT_FALSE(ExtendedFromBytes(nan));
  EXPECT_FALSE(ExtendedFromBytes(unnormal));
}

// A big-endian float read as a machine word, once reversed by IByteSingle, gives its value back.
TEST(PlyExtended, ByteReversal) {
  EXPECT_EQ(IByteInt(0x01020304), 0x04030201);
  uint32_t be;
  const std::string b = FloatBE(1.5f);
  std::memcpy(&be, b.data(), 4);
  EXPECT_EQ(IByteSingle(be), 1.5f);
}

TEST(PlyWriter, GoldenBytes) {
  TDelaunay m;
  SmallModel(m);
  const std::string f = buildPly(m);
  // The length traced: header 229, four records of 15 bytes to 289, one face of 13 to 302, the
  // 30-byte translation to 332, then zeros up to 1024.
  ASSERT_EQ(f.size(), 1024u);
  ASSERT_EQ(std::strlen(kHeader4x1), 229u);
  EXPECT_EQ(f.substr(0, 229), kHeader4x1);
  std::string verts;
  for (int i = 1; i <= 3; ++i) {
    const dVertex& v = m.Vertex[i];
    verts += FloatLE(static_cast<float>(v.x)) + FloatLE(static_cast<float>(v.y)) + FloatLE(static_cast<float>(v.z));
    verts += std::string{static_cast<char>(v.r), static_cast<char>(v.g), static_cast<char>(v.b)};
  }
  verts += std::string(15, '\0');  // the unused slot, which no face uses
  EXPECT_EQ(Hex(f.substr(229, 60)), Hex(verts));
  // Only the valid triangle, 0-based.
  EXPECT_EQ(Hex(f.substr(289, 13)), "03 00 00 00 00 01 00 00 00 02 00 00 00");
  // TranslacaoX, TranslacaoY and TranslacaoZ in that order, 510000, 7450000 and 0, with the bytes
  // of the known vectors above.
  EXPECT_EQ(Hex(f.substr(302, 30)),
            "00 00 00 00 00 00 06 F9 11 40 00 00 00 00 00 20 5B E3 15 40 00 00 00 00 00 00 00 00 00 00");
  // Everything after the trailer is zero padding.
  EXPECT_EQ(f.find_first_not_of('\0', 332), std::string::npos);
}

TEST(PlyWriter, LengthIsTheNextMultipleOf1024) {
  // 15N + 13F + 286: N = 49, F = 0 needs 1021 bytes; N = 50 needs 1036.
  for (auto [n, len] : {std::pair{49, 1024u}, std::pair{50, 2048u}}) {
    TDelaunay m;
    ASSERT_TRUE(m.InicializaMemoriaTodos(60));
    // Only tPoints is set, so the length depends on the vertex records alone.
    m.tPoints = n;
    EXPECT_EQ(buildPly(m).size(), len) << n;
  }
}

TEST(PlyReader, RoundTripThroughAFile) {
  testsupport::TempDir dir;
  TDelaunay m;
  SmallModel(m);
  std::string err;
  ASSERT_TRUE(SalvarPlyArquivo(m, dir.file("m.ply"), &err)) << err;

  TDelaunay r;
  // The result counts the vertex records read, 4 here because the unused slot is one of them.
  auto n = AbrirPlyArquivo(r, dir.file("m.ply"), 0.0);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 4);
  EXPECT_EQ(r.tPoints, 4);
  EXPECT_EQ(r.HowMany, 1);
  EXPECT_EQ(r.Triangle[1].vv0, 1);
  EXPECT_EQ(r.Triangle[1].vv1, 2);
  EXPECT_EQ(r.Triangle[1].vv2, 3);
  EXPECT_FALSE(r.Triangle[1].Invalido);
  // The unused slot reads back as zeros, not as vertex 4's coordinates.
  EXPECT_EQ(r.Vertex[4].x, 0);
  EXPECT_EQ(r.Vertex[4].y, 0);
  for (int i = 1; i <= 3; ++i) {
    // Coordinates pass through float in the file, so they are compared with their float-rounded
    // values.
    EXPECT_EQ(r.Vertex[i].x, static_cast<float>(m.Vertex[i].x)) << i;
    EXPECT_EQ(r.Vertex[i].y, static_cast<float>(m.Vertex[i].y)) << i;
    EXPECT_EQ(r.Vertex[i].z, static_cast<float>(m.Vertex[i].z)) << i;
    EXPECT_EQ(r.Vertex[i].r, m.Vertex[i].r);
    EXPECT_EQ(r.Vertex[i].g, m.Vertex[i].g);
    EXPECT_EQ(r.Vertex[i].b, m.Vertex[i].b);
  }
  EXPECT_EQ(r.TranslacaoX, 510000);
  EXPECT_EQ(r.TranslacaoY, 7450000);
  EXPECT_EQ(r.TranslacaoZ, 0);
  // A PLY read leaves the model without a neighbour table.
  EXPECT_FALSE(r.UsarVizinhos);
  EXPECT_FALSE(r.Vizinhos.Assigned());
  // Room for a later triangulation of every slot, not only for the file's face.
  EXPECT_GE(r.Triangle.Count(), r.CalcNumTri());
  EXPECT_GE(r.CorExtra.Count(), r.Vertex.Count());
  // Written again, the same bytes.
  EXPECT_EQ(buildPly(r), buildPly(m));

  // A missing file gives an empty result and leaves the model as the previous read left it.
  EXPECT_FALSE(AbrirPlyArquivo(r, dir.file("absent.ply"), 0.0));
  EXPECT_EQ(r.tPoints, 4);
}

// A compaction (a volume calculation's) or a file from elsewhere leaves a point in slot
// tPoints, which a face uses: it is written as a point and the unused slot follows it, so
// that the model read keeps it through a triangulation (which fills the unused slot and the
// three after it with the enclosing vertices).
TEST(PlyWriter, PointInSlotTPointsKeptThroughATriangulationAfterReading) {
  TDelaunay m;
  ASSERT_TRUE(m.InicializaMemoriaTodos(10));
  m.InicializarTriangulos();
  m.TranslacaoX = 510000;
  m.TranslacaoY = 7450000;
  // The set yields the corners sorted by x then y, and AddPoint numbers them 1 to 4 in that order.
  const std::set<std::pair<double, double>> cantos = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (auto [x, y] : cantos) m.AddPoint(x, y, 800);
  m.Triangle[1] = dTriangle{1, 2, 4};
  m.Triangle[2] = dTriangle{2, 3, 4};
  m.HowMany = 2;
  // tPoints 4 after four points puts the fourth corner, which both faces use, in slot tPoints.
  m.tPoints = 4;
  const PlyLoad p = parsePly(buildPly(m));
  // Five records: the four corners, then the unused slot after the point that sat in slot tPoints.
  EXPECT_EQ(p.load.points.size(), 5u);

  TDelaunay r;
  ASSERT_TRUE(CommitPly(r, p, 0.0));
  // Read back, the point keeps its number 4, and the unused slot is 5.
  EXPECT_EQ(r.tPoints, 5);
  EXPECT_EQ(r.UltimoPonto(), 4);
  r.DistMaxima = 100;
  r.Mesh();
  std::set<std::pair<double, double>> pontos;
  for (Integer i = 1; i <= r.UltimoPonto(); ++i)
    pontos.insert({static_cast<double>(r.Vertex[i].x + r.TranslacaoX - 510000),
                   static_cast<double>(r.Vertex[i].y + r.TranslacaoY - 7450000)});
  // After Mesh, the points 1 to UltimoPonto are exactly the four corners, so none was overwritten
  // by an enclosing vertex.
  EXPECT_EQ(pontos, cantos);
  int valid = 0;
  for (Integer t = 1; t <= r.HowMany; ++t) valid += !r.Triangle[t].Invalido;
  EXPECT_EQ(valid, 2);
}

// A deleted point that no written face uses is left out of the file, the faces renumbered;
// one a face still uses stays, and hidden points stay.
TEST(PlyWriter, DeletedPointsLeftOut) {
  const struct {
    const char* what;
    int faceCorner;  // third corner of the valid face
    bool apagado3;   // vertex 3 deleted as well as vertex 2
    int pontos;      // records, the unused slot included
    std::vector<float> xs;
  } cases[] = {
      {"deleted but used by the face", 3, false, 4, {1.1f, 11.5f, 1.75f, 0}},
      {"a cloud point deleted", 1, true, 3, {1.1f, 11.5f, 0}},
  };
  for (const auto& c : cases) {
    TDelaunay m;
    SmallModel(m);
    // With 1, the face becomes {1, 2, 1}, so vertex 3 is used by no face.
    m.Triangle[2].vv2 = c.faceCorner;  // with 1 this face keeps vertices 1 and 2 only
    m.Vertex[3].invalido = c.apagado3;
    m.Vertex[1].Diversos = 4;  // hidden
    const PlyLoad p = parsePly(buildPly(m));
    // First case: vertex 2 is deleted but used, so 4 records. Second case: vertex 3 is deleted and
    // unused, so it is dropped, leaving vertices 1 and 2 and the unused slot.
    ASSERT_EQ(p.load.points.size(), size_t(c.pontos)) << c.what;
    for (size_t i = 0; i < c.xs.size(); ++i) EXPECT_EQ(p.load.points[i].x, c.xs[i]) << c.what << " " << i;
    ASSERT_EQ(p.load.triangles.size(), 1u) << c.what;
    // Indices read back counted from 1, so they match the model's numbers when nothing before the
    // face's corners was dropped.
    EXPECT_EQ(p.load.triangles[0].vv, (std::array<int32_t, 3>{1, 2, c.faceCorner})) << c.what;
  }
  // Renumbered: the first point deleted, the face on the others.
  TDelaunay m;
  SmallModel(m);
  m.Vertex[2].invalido = false;
  m.Vertex[1].invalido = true;
  m.Triangle[2] = dTriangle{2, 3, 2, 0, false, 0};
  const PlyLoad p = parsePly(buildPly(m));
  ASSERT_EQ(p.load.points.size(), 3u);
  EXPECT_EQ(p.load.points[0].x, 11.5f);
  EXPECT_EQ(p.load.points[1].x, 1.75f);
  ASSERT_EQ(p.load.triangles.size(), 1u);
  // With vertex 1 dropped, vertex 2 becomes record 1 and vertex 3 record 2, so the face {2, 3, 2}
  // reads back as {1, 2, 1}.
  EXPECT_EQ(p.load.triangles[0].vv, (std::array<int32_t, 3>{1, 2, 1}));
}

// A surface whose triangles have corners of their own at one place, as the clipping of a
// volume calculation leaves it, reopens with its triangles joined: its border and area are
// those it had, and no point is counted twice or left as a stray one.
TEST(PlyWriter, JoinsPointsAtOnePlace) {
  const struct {
    const char* what;
    double dx, dz;    // moves the second triangle's corners
    bool sliver;      // a third triangle, two of whose corners are 1e-7 apart
    bool compactado;  // the last vertex in slot tPoints, as a compaction leaves it
    int pontos, registros, faces;
    const char* area;
  } cases[] = {
      {"corners of their own", 0, 0, false, false, 4, 5, 2, "100.00"},
      {"corners apart by rounding", 2e-9, 3e-12, false, false, 4, 5, 2, "100.00"},
      {"a sliver whose corners become one", 0, 0, true, false, 4, 5, 2, "100.00"},
      {"after a compaction", 0, 0, false, true, 4, 5, 2, "100.00"},
      {"corners 1e-5 apart stay apart", 1e-5, 0, false, false, 6, 7, 2, "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDelaunay m;
    ASSERT_TRUE(testsupport::QuadradoComCantosProprios(m, c.dx, c.dz, c.sliver));
    // One less than tPoints puts the last vertex in slot tPoints, as a compaction does.
    if (c.compactado) --m.tPoints;
    const PlyLoad p = parsePly(buildPly(m));
    // One record more than the joined points, for the unused slot.
    EXPECT_EQ(p.load.points.size(), static_cast<size_t>(c.registros));
    EXPECT_EQ(p.load.triangles.size(), static_cast<size_t>(c.faces));

    TDelaunay r;
    ASSERT_TRUE(CommitPly(r, p, 0.0));
    // Corners 1e-5 apart are not joined: six points, two loose triangles, and a border of area 0.
    EXPECT_EQ(r.UltimoPonto(), c.pontos);
    EXPECT_EQ(r.TranslacaoY, 7450000);
    // The reopened model writes the same bytes, so joining and renumbering are stable.
    EXPECT_TRUE(buildPly(r) == buildPly(m));  // saved again, the same file
    UVolume::Tpontos borda;
    UVolume::DeterminarBordaTriangulacao(r, borda);
    EXPECT_EQ(::arruma(platform::FloatToStr(UVolume::Calcula_Area(borda)), 15, 0, 2), c.area);
  }
}

TEST(PlyReader, BigEndianColourAndLongFace) {
  std::string f =
      "ply\nformat binary_big_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
      "property uchar red\nproperty uchar green\nproperty uchar blue\nelement face 1\n"
      "property list uchar int vertex_indices\nend_header\n";
  for (int i = 0; i < 3; ++i)
    f += FloatBE(1.5f + i) + FloatBE(-2.25f * i) + FloatBE(100.0f) + std::string{char(i), char(50 + i), char(100 + i)};
  // A face of four indices 2, 0, 1, 7: the triangle takes the first three, counted from 1 as 3, 1,
  // 2. The fourth index, 7, raises no error although there are only three vertices.
  f += std::string(1, '\4') + IntBE(2) + IntBE(0) + IntBE(1) + IntBE(7);
  PlyLoad p = parsePly(f);
  ASSERT_EQ(p.load.points.size(), 3u);
  EXPECT_EQ(p.load.points[2].x, 3.5);
  EXPECT_EQ(p.load.points[2].y, -4.5);
  EXPECT_EQ(p.load.points[1].g, 51);
  ASSERT_EQ(p.load.triangles.size(), 1u);
  EXPECT_EQ(p.load.triangles[0].vv, (std::array<int32_t, 3>{3, 1, 2}));
  // With nothing after the face there is no trailer, so no translation.
  EXPECT_FALSE(p.load.translation);  // nothing follows the face
}

TEST(PlyReader, NoColourAndNoTrailerKeepTheTranslation) {
  std::string f =
      "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
      "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
  for (int i = 0; i < 3; ++i) f += FloatLE(float(i)) + FloatLE(1.0f) + FloatLE(2.0f);
  f += std::string(1, '\3') + IntLE(0) + IntLE(1) + IntLE(2);
  const std::string thirty(30, '\0');
  TDelaunay m;
  m.TranslacaoX = 20000;
  // Exactly 30 bytes after the face are not read as a trailer, so TranslacaoX stays 20000.
  ASSERT_TRUE(CommitPly(m, parsePly(f + thirty), 1.0));
  EXPECT_EQ(m.TranslacaoX, 20000);
  EXPECT_EQ(m.tPoints, 3);
  EXPECT_EQ(m.Vertex[3].x, 2.0);
  EXPECT_EQ(m.Vertex[2].r + m.Vertex[2].g + m.Vertex[2].b, 3);  // (1, 1, 1)
  // One byte more and the trailer is read (here zeros: translation 0).
  ASSERT_TRUE(CommitPly(m, parsePly(f + thirty + '\0'), 1.0));
  EXPECT_EQ(m.TranslacaoX, 0);
  // Trailing bytes that hold no number (an infinity) keep the translation.
  m.TranslacaoX = 30000;
  const std::string inf = std::string(7, '\0') + "\x80\xFF\x7F";
  ASSERT_TRUE(CommitPly(m, parsePly(f + inf + inf + inf + '\0'), 0.0));
  EXPECT_EQ(m.TranslacaoX, 30000);
}

TEST(PlyReader, MalformedFilesLeaveTheModelAsItWas) {
  std::string goodBody;
  for (int i = 0; i < 4; ++i) goodBody += FloatLE(float(i)) + FloatLE(1.0f) + FloatLE(2.0f) + "abc";
  auto face = [](int a, int b, int c) { return std::string(1, '\3') + IntLE(a) + IntLE(b) + IntLE(c); };
  std::string crlf = kHeader4x1;
  // A '\r' goes before each '\n', and the search moves on by 2 to pass the inserted pair.
  for (size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, 1, '\r');
  std::string noFace = kHeader4x1;
  // The replacement has the same 14 characters, so the header keeps its length but loses its face
  // element.
  noFace.replace(noFace.find("element face 1"), 14, "elemento      ");
  const auto header = [](const std::string& n, const std::string& props) {
    return "ply\nformat binary_little_endian 1.0\nelement vertex " + n + "\n" + props +
           "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  };
  const std::string xyz = "property float x\nproperty float y\nproperty float z\n";
  // A vertex count of 2147483647 with only ten data bytes after the header.
  const std::string big = header("2147483647", xyz) + "0123456789";
  // Three vertices without colour; the second vertex's y is the given value, and the third is all
  // zeros.
  const auto naoFinito = [&](float v) {
    return header("3", xyz) + FloatLE(1) + FloatLE(2) + FloatLE(3) + FloatLE(4) + FloatLE(v) + FloatLE(6) +
           std::string(12, '\0') + face(0, 1, 2);
  };
  const struct {
    const char* name;
    std::string bytes;
    bool conversion;  // the platform's conversion error instead of the file message
    // Cases not giving a text expect the general invalid-file message; unsupported layouts expect
    // kTextoPlyFormato.
    const char* text = kTextoPlyInvalido;
  } cases[] = {
      {"empty", "", false},
      {"NaN coordinate", naoFinito(std::numeric_limits<float>::quiet_NaN()), false},
      {"infinite coordinate", naoFinito(-std::numeric_limits<float>::infinity()), false},
      {"normals among the vertex properties",
       header("4", xyz + "property float nx\nproperty float ny\nproperty float nz\n") + goodBody + face(0, 1, 2),
       false, kTextoPlyFormato},
      {"double coordinates",
       header("4", "property double x\nproperty double y\nproperty double z\n") + goodBody + face(0, 1, 2), false,
       kTextoPlyFormato},
      {"alpha after the colours",
       header("4", xyz + "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n") +
           goodBody + face(0, 1, 2),
       false, kTextoPlyFormato},
      {"count in a comment before the element", std::string(kHeader4x1).insert(36, "comment element vertex 3\n") +
                                                    goodBody + face(0, 1, 2),
       false, kTextoPlyFormato},
      {"another element", std::string(kHeader4x1).insert(std::strlen(kHeader4x1) - 11, "element edge 0\n") +
                              goodBody + face(0, 1, 2),
       false, kTextoPlyFormato},
      {"faces with short indices",
       std::string(kHeader4x1).replace(std::string(kHeader4x1).find("uchar int"), 9, "uchar short") + goodBody +
           face(0, 1, 2),
       false, kTextoPlyFormato},
      {"no header end", "ply\nformat binary_little_endian 1.0\nelement vertex 0\nelement face 0\n", false},
      {"CR LF header", crlf + goodBody + face(0, 1, 2), false},
      {"no face count", noFace + goodBody + face(0, 1, 2), true},
      {"count not a number", "ply\nelement vertex x4\nelement face 0\nend_header\n", true},
      {"negative count", "ply\nelement vertex -1\nelement face 0\nend_header\n", false},
      {"huge count, tiny data", big, false},
      {"vertices cut short", std::string(kHeader4x1) + goodBody.substr(0, 50), false},
      {"faces cut short", std::string(kHeader4x1) + goodBody + face(0, 1, 2).substr(0, 12), false},
      {"face index past N", std::string(kHeader4x1) + goodBody + face(0, 1, 4), false},
      {"negative face index", std::string(kHeader4x1) + goodBody + face(-1, 1, 2), false},
      {"long face cut short", std::string(kHeader4x1) + goodBody + "\x09" + face(0, 1, 2).substr(1), false},
      {"face of two corners", std::string(kHeader4x1) + goodBody + "\x02" + face(0, 1, 2).substr(1), false},
      {"text data", "ply\nformat ascii 1.0\nelement vertex 1\nelement face 0\nend_header\n1 2 3 4 5 6 7 8 9 0 1 2 3\n",
       false, kTextoPlyFormato},
  };
  testsupport::TempDir dir;
  TDelaunay m;
  SmallModel(m);
  const ModelState before = StateOf(m);
  // One model serves every case, so each rejection must leave it exactly as SmallModel built it
  // for the next case to compare.
  for (const auto& c : cases) {
    testsupport::WriteFile(dir.file("bad.ply"), c.bytes);
    if (c.conversion)
      EXPECT_THROW(AbrirPlyArquivo(m, dir.file("bad.ply"), 0.0), platform::EConvertError) << c.name;
    else {
      try {
        AbrirPlyArquivo(m, dir.file("bad.ply"), 0.0);
        // A case that reads without throwing is a failure.
        ADD_FAILURE() << c.name << ": accepted";
      } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), c.text) << c.name;
      }
    }
    ExpectSame(StateOf(m), before);
  }
}

TEST(PlyReader, CommentLinesAreSkipped) {
  TDelaunay m;
  SmallModel(m);
  std::string f = buildPly(m);
  // Offset 36 is just past "ply\n" (4 bytes) and the 32-byte format line, so the comment sits
  // before the first element.
  f.insert(36, "comment made elsewhere\n");
  EXPECT_EQ(parsePly(f).load.points.size(), 4u);
}

TEST(PlyReader, TruncationSweep) {
  TDelaunay m;
  SmallModel(m);
  const std::string full = buildPly(m);
  // Header 229, vertices to 289, the face to 302, trailer read when more than 30 bytes follow.
  for (size_t len = 0; len < full.size(); ++len) {
    const std::string cut = full.substr(0, len);
    if (len < 302) {
      EXPECT_THROW(parsePly(cut), IoError) << len;
      continue;
    }
    PlyLoad p = parsePly(cut);
    EXPECT_EQ(p.load.points.size(), 4u);
    EXPECT_EQ(p.load.triangles.size(), 1u);
    // At length 332, exactly 30 bytes follow the face and the trailer is not read; from 333 it is.
    EXPECT_EQ(p.load.translation.has_value(), len > 332) << len;
    if (p.load.translation) {
      EXPECT_EQ(p.load.translation->y, 7450000);
    }
  }
}
