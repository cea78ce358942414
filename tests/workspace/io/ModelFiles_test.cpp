#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <type_traits>

#include "platform/Dialogs.h"
#include "platform/Formatacao.h"
#include "platform/Runtime.h"
#include "support/CornersOfTheirOwn.h"
#include "support/TestFiles.h"
#include "tests/triangulation/Oraculos.h"
#include "triangulation/Flags.h"
#include "volume/UVolume.h"
#include "workspace/io/MdtFile.h"
#include "workspace/io/ModelCommit.h"
#include "workspace/io/ModelFiles.h"

using namespace io;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Three points of one valid triangle, a fourth used only by a deleted triangle.
void BuildSmallModel(TDelaunay& m, bool withNeighbourTable = true) {
  m.UsarMemoriaSomenteparaPontos = !withNeighbourTable;
  m.InicializaMemoriaTodos(20);
  m.InicializarTriangulos();
  m.TranslacaoX = 510000;
  m.TranslacaoY = 7450000;
  const double pts[4][3] = {{0.5, 0.25, 812.125}, {10, 0, 813}, {0, 10, -814.5}, {20, 20, 1}};
  for (const auto& p : pts) m.AddPoint(p[0], p[1], p[2]);
  m.Triangle[1] = dTriangle{1, 2, 3};
  m.Triangle[2] = dTriangle{2, 4, 3};
  m.Triangle[2].Invalido = true;
  m.HowMany = 2;
}

const char* const kGoldenLines[] = {"Modelo Digital V-2",
                                    "3",
                                    "1",
                                    " 5.10000500000000E+0005",
                                    " 7.45000025000000E+0006",
                                    " 8.12125000000000E+0002",
                                    " 5.10010000000000E+0005",
                                    " 7.45000000000000E+0006",
                                    " 8.13000000000000E+0002",
                                    " 5.10000000000000E+0005",
                                    " 7.45001000000000E+0006",
                                    "-8.14500000000000E+0002",
                                    "1",
                                    "2",
                                    "3",
                                    "-1",
                                    "-1",
                                    "-1"};

std::string Golden() {
  std::string s;
  for (const char* l : kGoldenLines) s += std::string(l) + "\r\n";
  return s;
}

struct Snapshot {
  Integer tPoints, HowMany, vertices, triangles;
  Extended tx, ty, tz;
  double x1;
  explicit Snapshot(const TDelaunay& m)
      : tPoints(m.tPoints), HowMany(m.HowMany), vertices(m.Vertex.Count()), triangles(m.Triangle.Count()),
        tx(m.TranslacaoX), ty(m.TranslacaoY), tz(m.TranslacaoZ), x1(m.Vertex.Count() > 1 ? m.Vertex[1].x : 0) {}
  bool operator==(const Snapshot&) const = default;
};

}  // namespace

TEST(ModelFiles, WriterCompactsAndGivesExactBytes) {
  TDelaunay noTable;  // as a point-only load leaves it
  BuildSmallModel(noTable, false);
  ASSERT_FALSE(noTable.Vizinhos.Assigned());
  EXPECT_EQ(ModeloParaMdtV2(noTable), Golden());

  TDelaunay m;
  BuildSmallModel(m);
  EXPECT_EQ(ModeloParaMdtV2(m), Golden());
  // The next-free meaning is back: a later point export keeps all three points.
  EXPECT_EQ(m.tPoints, 4);
  std::string txt = ModeloParaTxt(m, false);
  EXPECT_EQ(std::count(txt.begin(), txt.end(), '\n'), 3);
}

// The slots the compaction vacates hold no vertex afterwards: loops over the model reach slot
// tPoints, where a dropped or moved vertex came back as a point of its own.
TEST(ModelFiles, WriterLeavesNoVertexBehindTheLastPoint) {
  const struct {
    const char* what;
    int apagado;  // the valid triangle's corners; the deleted one uses the fourth point
    std::array<Integer, 3> valido;
  } cases[] = {{"dropped point last", 4, {1, 2, 3}}, {"dropped point first", 1, {2, 3, 4}}};
  for (const auto& c : cases) {
    TDelaunay m;
    BuildSmallModel(m);
    m.Triangle[1] = dTriangle{c.valido[0], c.valido[1], c.valido[2]};
    m.Triangle[2] = dTriangle{c.apagado, c.valido[0], c.valido[1]};
    m.Triangle[2].Invalido = true;
    SetBit(m.Vertex[c.apagado].Diversos, kBitSelecionado);
    ModeloParaMdtV2(m);
    ASSERT_EQ(m.tPoints, 4) << c.what;
    const dVertex& v = m.Vertex[m.tPoints];
    EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0 && v.r + v.g + v.b == 0 && v.Diversos == 0 && !v.invalido)
        << c.what << ": " << v.x << " " << v.y << " " << v.z;
  }
}

// Triangles that meet in space meet in the file: a calculation's clipping gives each triangle
// it makes corners of its own, and kept apart they reopened as loose triangles, which the
// border leaves out (the area of the surface read 0). A square of two such triangles.
TEST(ModelFiles, WriterJoinsPointsAtOnePlace) {
  const struct {
    const char* what;
    double dx, dz;  // moves the second triangle's corners
    bool sliver;    // a third triangle, two of whose corners are 1e-7 apart
    int pontos, triangulos;
    const char* area;
  } cases[] = {
      {"corners of their own", 0, 0, false, 4, 2, "100.00"},
      {"corners apart by rounding", 2e-9, 3e-12, false, 4, 2, "100.00"},
      {"a sliver whose corners become one", 0, 0, true, 4, 2, "100.00"},
      {"corners 1e-5 apart stay apart", 1e-5, 0, false, 6, 2, "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDelaunay m;
    ASSERT_TRUE(testsupport::QuadradoComCantosProprios(m, c.dx, c.dz, c.sliver));
    TempDir dir;
    std::string error;
    ASSERT_TRUE(SalvarModeloDigitalArquivo(m, dir.file("a.mdt"), &error)) << error;
    // The open model is only compacted: a calculation after the save measures what it did.
    EXPECT_EQ(m.HowMany, c.sliver ? 3 : 2);
    EXPECT_EQ(m.tPoints, c.sliver ? 8 : 7);
    const ModelLoad saved = parseMdtV2(ReadFile(dir.file("a.mdt")));
    EXPECT_EQ(saved.points.size(), static_cast<size_t>(c.pontos));
    ASSERT_EQ(saved.triangles.size(), static_cast<size_t>(c.triangulos));
    EXPECT_EQ(saved.triangles[0].viz == (std::array<int32_t, 3>{-1, -1, -1}), c.pontos == 6);

    TDelaunay r;
    ASSERT_TRUE(AbrirMdtArquivo(r, dir.file("a.mdt"), 0.0, nullptr, nullptr));
    UVolume::Tpontos borda;
    UVolume::DeterminarBordaTriangulacao(r, borda);
    EXPECT_EQ(::arruma(platform::FloatToStr(UVolume::Calcula_Area(borda)), 15, 0, 2), c.area);
  }
}

// The point exports write every point of the surface: after the volume calculation's
// compaction too, which leaves the last vertex in slot tPoints; deleted points are left out,
// hidden ones kept.
TEST(ModelFiles, PointExportsWriteEveryPointOfTheSurface) {
  const struct {
    const char* what;
    bool compactar;
    int apagado, escondido;  // vertex numbers, 0 none
    int linhas;
  } cases[] = {
      {"as triangulated", false, 0, 0, 4},
      {"compacted", true, 0, 0, 3},
      {"compacted, last point hidden", true, 0, 3, 3},
      {"compacted, last point deleted", true, 3, 0, 2},
      {"compacted, first point deleted", true, 1, 0, 2},
  };
  for (const auto& c : cases) {
    TDelaunay m;
    BuildSmallModel(m);
    if (c.compactar) {
      m.ReduzTriangulosEVertices();
      ASSERT_EQ(m.tPoints, 3) << c.what;
    }
    if (c.apagado) m.Vertex[c.apagado].invalido = true;
    if (c.escondido) SetBit(m.Vertex[c.escondido].Diversos, kBitEscondido);
    const std::string txt = ModeloParaTxt(m, false), pls = ModeloParaPls(m);
    EXPECT_EQ(std::count(txt.begin(), txt.end(), '\n'), c.linhas) << c.what;
    EXPECT_EQ(std::count(pls.begin(), pls.end(), '\n'), c.linhas) << c.what;
    EXPECT_EQ(txt.find("510000.000 7450010.000") == std::string::npos, c.apagado == 3) << c.what;
  }
}

TEST(ModelFiles, SaveAndReadBack) {
  TempDir dir;
  TDelaunay m;
  BuildSmallModel(m);
  std::string error;
  ASSERT_TRUE(SalvarModeloDigitalArquivo(m, dir.file("a.mdt"), &error)) << error;
  EXPECT_EQ(ReadFile(dir.file("a.mdt")), Golden());

  TDelaunay r;
  r.UsarMemoriaSomenteparaPontos = true;
  ASSERT_TRUE(AbrirMdtArquivo(r, dir.file("a.mdt"), 0.0, nullptr, nullptr));
  EXPECT_EQ(r.tPoints, 4);
  EXPECT_EQ(r.HowMany, 1);
  EXPECT_FALSE(r.UsarMemoriaSomenteparaPontos);
  EXPECT_GE(r.iMaxVertex, r.tPoints + 4);
  EXPECT_EQ(r.TranslacaoX, 510000);
  EXPECT_EQ(r.TranslacaoY, 7450000);
  for (Integer i = 1; i <= 3; ++i) {
    EXPECT_NEAR(r.Vertex[i].x, m.Vertex[i].x, 1e-9);
    EXPECT_NEAR(r.Vertex[i].y, m.Vertex[i].y, 1e-9);
    EXPECT_NEAR(r.Vertex[i].z, m.Vertex[i].z, 1e-9);
    EXPECT_EQ(r.Vertex[i].r + r.Vertex[i].g + r.Vertex[i].b, 3 * 255);
  }
  EXPECT_EQ(r.Vizinhos[1].Vizinho_0_1, -1);
  EXPECT_EQ(r.Vizinhos[1].Vizinho_1_2, -1);
  EXPECT_EQ(r.Vizinhos[1].Vizinho_2_0, -1);
}

// A model without a valid triangle would be written empty, and the compaction before the
// write would take every point out of the open model: it is refused, model and file kept.
TEST(ModelFiles, ModelWithoutTrianglesIsNotWritten) {
  TempDir dir;
  const struct {
    const char* what;
    bool triangles;
  } cases[] = {{"point cloud", false}, {"every triangle deleted", true}};
  for (const auto& c : cases) {
    TDelaunay m;
    BuildSmallModel(m);
    if (c.triangles) m.Triangle[1].Invalido = true;
    else m.HowMany = 0;
    const Snapshot before(m);
    WriteFile(dir.file("a.mdt"), "old");
    std::string error;
    EXPECT_FALSE(SalvarModeloDigitalArquivo(m, dir.file("a.mdt"), &error)) << c.what;
    EXPECT_EQ(error, TextoErroGravacao(dir.file("a.mdt")) + "\n" + TextoModeloSemTriangulos()) << c.what;
    EXPECT_TRUE(Snapshot(m) == before) << c.what;
    EXPECT_EQ(ReadFile(dir.file("a.mdt")), "old") << c.what;
  }
}

TEST(ModelFiles, BadModelFileLeavesTheModelAsItWas) {
  TempDir dir;
  std::string g = Golden();
  const std::string cases[] = {
      "Modelo Digital V-2\r\n1000000000\r\n0\r\n1\r\n",
      g.substr(0, g.size() / 2),
      g.substr(0, g.find("1\r\n2\r\n3\r\n-1")) + "1\r\n2\r\n4\r\n-1\r\n-1\r\n-1\r\n",
      "Modelo Digital V-3\r\n",
      "",
  };
  for (const std::string& text : cases) {
    WriteFile(dir.file("bad.mdt"), text);
    TDelaunay m;
    BuildSmallModel(m);
    Snapshot before(m);
    EXPECT_THROW(AbrirMdtArquivo(m, dir.file("bad.mdt"), 0.0, nullptr, nullptr), IoError) << text;
    EXPECT_EQ(Snapshot(m), before) << text;
    EXPECT_EQ(ReadFile(dir.file("bad.mdt")), text);  // an unreadable older file is not rewritten
  }
  TDelaunay m;
  EXPECT_FALSE(AbrirMdtArquivo(m, dir.file("none.mdt"), 0.0, nullptr, nullptr));
}

// A count of 0 (written where it was not known) converts the same triangles: the file the
// conversion replaces kept none of them.
TEST(ModelFiles, OlderFormatIsConvertedOnDisk) {
  for (const char* contagem : {"2", "0"}) {
    SCOPED_TRACE(contagem);
    TempDir dir;
    std::string old = std::string(contagem) + "\r\n";
    for (const char* l : {"0", "0", "1", "10", "0", "2", "0", "10", "3", "10", "0", "2", "10", "10", "4", "0", "10", "3"})
      old += std::string(l) + "\r\n";
    WriteFile(dir.file("old.mdt"), old);
    platform::MemoryStatusBar st;
    TDelaunay m;
    auto res = AbrirMdtArquivo(m, dir.file("old.mdt"), 0.0, &st, nullptr);
    ASSERT_TRUE(res);
    EXPECT_TRUE(res->convertido);
    EXPECT_TRUE(res->erroRegravacao.empty());
    EXPECT_EQ(m.tPoints, 5);
    EXPECT_EQ(m.HowMany, 2);
    std::string onDisk = ReadFile(dir.file("old.mdt"));
    ASSERT_TRUE(IsMdtV2(onDisk));
    EXPECT_EQ(parseMdtV2(onDisk).points.size(), 4u);
    EXPECT_EQ(st.panel0History, (std::vector<std::string>{"Organizando Modelo Digital ...", "Salvando Modelo Digital ..."}));

    TDelaunay again;
    auto second = AbrirMdtArquivo(again, dir.file("old.mdt"), 0.0, nullptr, nullptr);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->convertido);
    EXPECT_EQ(again.tPoints, 5);
    EXPECT_EQ(again.HowMany, 2);
    for (Integer i = 1; i <= 4; ++i) EXPECT_EQ(again.Vertex[i].x, m.Vertex[i].x);
  }
}

TEST(ModelFiles, FailedRewriteKeepsTheOriginal) {
  TempDir dir;
  std::string old = "1\r\n0\r\n0\r\n1\r\n10\r\n0\r\n2\r\n0\r\n10\r\n3\r\n";
  WriteFile(dir.file("old.mdt"), old);
  // A file size limit below the converted form makes the rewrite fail, for any user.
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  TDelaunay m;
  auto res = AbrirMdtArquivo(m, dir.file("old.mdt"), 0.0, nullptr, nullptr);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  ASSERT_TRUE(res);
  EXPECT_NE(res->erroRegravacao.find("Não foi possível gravar o arquivo"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.file("old.mdt")), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(m.HowMany, 1);  // loaded from the converted form all the same
}

TEST(ModelFiles, PointTextFileIntoModel) {
  TempDir dir;
  WriteFile(dir.file("p.txt"), "512345.5 7456789.25 812.5 10 20 30\r\nbad line here\r\n512346.5 7456790.25 813.5");
  TDelaunay m;
  BuildSmallModel(m);
  auto res = AbrirTxtArquivo(m, dir.file("p.txt"), TextKey::TXT, 0.0, EmptyCodCor());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->pontos, 2);
  EXPECT_EQ(res->linhasRuins, std::vector<int32_t>{2});
  EXPECT_EQ(m.tPoints, 3);
  EXPECT_EQ(m.HowMany, 0);
  EXPECT_EQ(m.TranslacaoX, 510000);
  EXPECT_EQ(m.TranslacaoY, 7450000);
  EXPECT_EQ(m.Vertex[2].x, 2346.5);
  EXPECT_EQ(m.Vertex[1].r, 10);
  EXPECT_GE(m.iMaxVertex, 3 + 100000);
}

// Each allocation of a load may fail: the point file's, and the model file's vertex array, its
// triangle array (both filled from the file as they are obtained) and its neighbour table.
TEST(ModelFiles, ShortMemoryLeavesTheModel) {
  TempDir dir;
  WriteFile(dir.file("p.txt"), "512345.5 7456789.25 812.5\r\n");
  WriteFile(dir.file("m.mdt"), Golden());
  struct Case {
    const char* file;
    int after;  // allocations that succeed first
  } cases[] = {{"p.txt", 0}, {"m.mdt", 0}, {"m.mdt", 1}, {"m.mdt", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " after " + std::to_string(c.after));
    TDelaunay m;
    BuildSmallModel(m);
    Snapshot before(m);
    platform::ScopedScriptedDialogs dialogs;
    FailNextAllocations(1, c.after);
    if (std::string(c.file) == "p.txt") {
      EXPECT_THROW(AbrirTxtArquivo(m, dir.file(c.file), TextKey::TXT, 0.0, EmptyCodCor()), IoError);
    } else {
      EXPECT_THROW(AbrirMdtArquivo(m, dir.file(c.file), 0.0, nullptr, nullptr), IoError);
    }
    FailNextAllocations(0);
    EXPECT_EQ(Snapshot(m), before);
    ASSERT_EQ(dialogs.texts().size(), 1u);
    EXPECT_EQ(dialogs.texts()[0].rfind("Falta de Memória. ", 0), 0u);
  }
}

TEST(ModelFiles, Capacity) {
  EXPECT_EQ(MdtCapacity(3, 1, 0.0), 1 + 3 + 100000);
  EXPECT_EQ(MdtCapacity(300000, 10, 0.0), 300002);  // many points, few triangles
  EXPECT_EQ(MdtCapacity(3, 1, 999.0), 1200000);
  EXPECT_EQ(MdtCapacity(2000000, 10, 999.0), 2000002);
  EXPECT_EQ(MdtCapacity(3, 200000, 2.0), 200000 + 3 + 400000);
  EXPECT_EQ(MdtCapacity(3, 2400017, 999.0), 2400020);  // never fewer triangle slots than the file's
}

// The volume tab opens models with factor 999, whose fixed capacity holds 2,400,016
// triangles: one more once wrote past the triangle array (the older format takes the same
// capacity when it is converted).
TEST(ModelFiles, Factor999HoldsEveryTriangleOfTheFile) {
  // 40,000 points: the repeated-triangle pass (for smaller models) stays out of the way.
  constexpr int n = 40000, t = 2400017;
  std::string v2 = "Modelo Digital V-2\n" + std::to_string(n) + "\n" + std::to_string(t) + "\n";
  for (int i = 0; i < n; ++i) v2 += std::to_string(i % 200) + " " + std::to_string(i / 200) + " 0\n";
  v2.reserve(v2.size() + 15u * t);
  for (int i = 0; i < t; ++i) v2 += "1 2 201 -1 -1 -1\n";
  TempDir dir;
  WriteFile(dir.file("m.mdt"), v2);
  TDelaunay m;
  platform::ScopedScriptedDialogs dialogs;
  ASSERT_TRUE(AbrirMdtArquivo(m, dir.file("m.mdt"), 999.0, nullptr, nullptr));
  EXPECT_GE(m.Triangle.Count(), t + 1);
  EXPECT_EQ(m.tPoints, n + 1);
  EXPECT_EQ(m.HowMany, t);
}

namespace {

// The model a file gives when read the plain way: each value line converted on its own by the
// library, the model sized and filled field by field, then cleaned and sorted as opening does.
void LoadPlainly(TDelaunay& m, const std::string& bytes, double factor) {
  std::vector<std::string> lines;
  for (size_t p = 0; p < bytes.size();) {
    size_t e = bytes.find("\r\n", p);
    lines.push_back(bytes.substr(p, e - p));
    p = e + 2;
  }
  const auto real = [&](size_t k) { return std::strtold(lines[k].c_str(), nullptr); };
  const auto integer = [&](size_t k) { return static_cast<Integer>(std::stol(lines[k])); };
  const Integer n = integer(1), t = integer(2);
  m.UsarMemoriaSomenteparaPontos = false;
  ASSERT_TRUE(m.InicializaMemoriaTodos(static_cast<Integer>(MdtCapacity(n, t, factor))));
  m.InicializarTriangulos();
  for (Integer i = 1; i <= n; ++i) {
    const size_t k = 3 + 3 * static_cast<size_t>(i - 1);
    if (i == 1) m.CalcularValoresdeTranslacao(real(k), real(k + 1), real(k + 2));
    dVertex& v = m.Vertex[i];
    v.x = static_cast<double>(real(k) - m.TranslacaoX);
    v.y = static_cast<double>(real(k + 1) - m.TranslacaoY);
    v.z = static_cast<double>(real(k + 2) - m.TranslacaoZ);
    v.r = v.g = v.b = 255;
  }
  for (Integer i = 1; i <= t; ++i) {
    const size_t k = 3 + 3 * static_cast<size_t>(n) + 6 * static_cast<size_t>(i - 1);
    m.Triangle[i] = dTriangle{integer(k), integer(k + 1), integer(k + 2)};
    m.Vizinhos[i] = dVizinhos{integer(k + 3), integer(k + 4), integer(k + 5)};
  }
  m.tPoints = n + 1;
  m.HowMany = t;
  if (m.tPoints < 40000) {
    m.RetiraTriangulosDuplicados(m.Triangle, m.Vertex, 1, m.HowMany);
    m.RetiraTriangulosSobreTriangulo(m.Triangle, m.Vertex, 1, m.HowMany);
  }
  if (m.HowMany <= 5000) {  // the scans as written (slow on large soups)
    oraculo::TriangulosPorX(m.Triangle, m.Vertex, 1, m.HowMany, false);
    oraculo::Vizinhos(m, 1, m.HowMany);
    oraculo::TriangulosPorX(m.Triangle, m.Vertex, 1, m.HowMany, true);
  } else {
    m.OrdenarTrianguloseVizinhos(m, 1, m.HowMany);
    m.QuickSortTrianguloNormal(m.Triangle, m.Vertex, 1, m.HowMany);
  }
}

template <class T>
bool SameBytes(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  // An extended value's 10 bytes; the rest of its 16 is padding.
  return std::memcmp(&a, &b, std::is_same_v<T, long double> ? 10 : sizeof(T)) == 0;
}

}  // namespace

// Random model files, small (cleaned) and large (not cleaned), near and far from the origin,
// with repeated points and triangles, and grids numbered by rows (points 0 give a grid of
// `triangles` cells a side, spread apart): the reader's model equals the plain one, array
// by array.
TEST(ModelFiles, LoadEqualsThePlainReading) {
  std::mt19937_64 rng(2112);
  struct Case {
    int points, triangles;
    long double origin, spread;
  } cases[] = {{3, 1, 0, 1},           {200, 400, 512345.678L, 50}, {2000, 3000, -7456789.5L, 1e-3L},
               {41000, 80000, 7.4e6L, 3000}, {500, 2000, 1e17L, 1e3L},  {0, 35, 500000.0L, 2},
               {0, 24, 7400000.0L, 0.01L}};
  for (const Case& c : cases) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<WorldPoint> pts;
    std::vector<LoadedTriangle> tris;
    for (int j = 0; c.points == 0 && j <= c.triangles; ++j)
      for (int i = 0; i <= c.triangles; ++i)
        pts.push_back({c.origin + c.spread * i, c.origin + c.spread * j, std::sin(i / 5.0) * std::cos(j / 7.0)});
    const auto id = [&](int i, int j) { return j * (c.triangles + 1) + i + 1; };
    for (int j = 0; c.points == 0 && j < c.triangles; ++j)
      for (int i = 0; i < c.triangles; ++i) {
        tris.push_back({{id(i, j), id(i + 1, j), id(i + 1, j + 1)}, {-1, -1, -1}});
        tris.push_back({{id(i, j), id(i + 1, j + 1), id(i, j + 1)}, {-1, -1, -1}});
      }
    for (int i = 0; i < c.points; ++i) {
      if (i > 0 && rng() % 10 == 0) {  // a repeated point
        pts.push_back(pts[rng() % pts.size()]);
        continue;
      }
      pts.push_back({c.origin + c.spread * u(rng), c.origin + c.spread * u(rng), c.spread * (u(rng) - 0.5L)});
    }
    for (int i = 0; c.points > 0 && i < c.triangles; ++i) {
      LoadedTriangle tr;
      if (i > 0 && rng() % 10 == 0) {
        tr = tris[rng() % tris.size()];  // a repeated triangle
      } else {
        for (auto& v : tr.vv) v = static_cast<int32_t>(1 + rng() % static_cast<uint64_t>(c.points));
        for (auto& v : tr.viz) v = rng() % 3 == 0 ? -1 : static_cast<int32_t>(1 + rng() % static_cast<uint64_t>(c.triangles));
      }
      tris.push_back(tr);
    }
    const std::string bytes = buildMdtV2(pts, tris);

    TDelaunay plain, read;
    LoadPlainly(plain, bytes, 1.0);
    ASSERT_TRUE(CommitMdtV2(read, bytes, 1.0));
    SCOPED_TRACE(std::to_string(c.points) + " points, " + std::to_string(c.triangles));
    ASSERT_EQ(read.tPoints, plain.tPoints);
    ASSERT_EQ(read.HowMany, plain.HowMany);
    EXPECT_TRUE(SameBytes(read.TranslacaoX, plain.TranslacaoX) && SameBytes(read.TranslacaoY, plain.TranslacaoY) &&
                SameBytes(read.TranslacaoZ, plain.TranslacaoZ));
    ASSERT_EQ(read.Vertex.Count(), plain.Vertex.Count());
    ASSERT_EQ(read.Triangle.Count(), plain.Triangle.Count());
    ASSERT_EQ(read.Vizinhos.Count(), plain.Vizinhos.Count());
    for (Integer i = 0; i < read.Vertex.Count(); ++i) {
      const dVertex &a = read.Vertex[i], &b = plain.Vertex[i];
      ASSERT_TRUE(SameBytes(a.x, b.x) && SameBytes(a.y, b.y) && SameBytes(a.z, b.z) && a.r == b.r && a.g == b.g &&
                  a.b == b.b && a.invalido == b.invalido && a.cod == b.cod && a.nome == b.nome)
          << "vertex " << i;
    }
    for (Integer i = 0; i < read.Triangle.Count(); ++i) {
      const dTriangle &a = read.Triangle[i], &b = plain.Triangle[i];
      ASSERT_TRUE(a.vv0 == b.vv0 && a.vv1 == b.vv1 && a.vv2 == b.vv2 && a.Invalido == b.Invalido && a.id == b.id &&
                  a.Diversos == b.Diversos)
          << "triangle " << i;
      const dVizinhos &p = read.Vizinhos[i], &q = plain.Vizinhos[i];
      ASSERT_TRUE(p.Vizinho_0_1 == q.Vizinho_0_1 && p.Vizinho_1_2 == q.Vizinho_1_2 &&
                  p.Vizinho_2_0 == q.Vizinho_2_0 && p.Vizinhos == q.Vizinhos)
          << "neighbours " << i;
    }
  }
}

// The older format's corners convert as the library converts each line.
TEST(ModelFiles, OlderFormatValuesEqualThePlainReading) {
  std::mt19937_64 rng(2113);
  std::uniform_real_distribution<long double> u(-1e7L, 1e7L);
  std::string bytes = "300\r\n";
  std::vector<long double> values;
  for (int k = 0; k < 900 * 3; ++k) {
    const long double v = u(rng) * std::pow(10.0L, static_cast<int>(rng() % 11) - 3);
    const std::string line = k % 3 == 0 ? std::to_string(static_cast<double>(v)) : formatMdtReal(v);
    values.push_back(std::strtold(line.c_str(), nullptr));
    bytes += line + "\r\n";
  }
  const OldMdt old = parseOldMdt(bytes);
  ASSERT_EQ(old.points.size(), 900u);
  for (size_t k = 0; k < 900; ++k) {
    const WorldPoint& p = old.points[k];
    ASSERT_TRUE(SameBytes(p.x, values[3 * k]) && SameBytes(p.y, values[3 * k + 1]) && SameBytes(p.z, values[3 * k + 2]))
        << k;
  }
}
