/*
 * Tests how georeferenced images are draped over a triangulated model, without a GL context. The
 * areas covered are finding and parsing world files into a TImagemArray, and the per-triangle and
 * per-vertex texture coordinates that invert the world transform. Also covered are JPEG 2000
 * decoding through the io::ecw function table, both with OpenJPEG and with a scripted table, and
 * the window's import button that joins these steps. Models are built in stored coordinates under
 * a translation, and files are written into a TempDir. ScopedScriptedDialogs feeds the open dialog
 * and collects every message text, so each test checks exactly what the user was told.
 */
#include <gtest/gtest.h>
#include <openjpeg.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "support/ChildRun.h"
#include "support/TestFiles.h"
#include "triangulation/Delaunay.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/io/EcwNcs.h"
#include "workspace/view/Texturas.h"
#include "ViewFixture.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// ---- world files ----

TEST(WorldFile, NameFromTheImageExtensionWithTfwFallback) {
  // Each row writes the files in present and expects the full path of found, or an empty result.
  // In these rows the world-file extension is the image extension's first and last letters plus w
  // (jpg gives jgw, jp2 gives j2w), and it is preferred over tfw. Case is ignored in the lookup,
  // but an exact-case name wins when both spellings exist.
  struct Case {
    const char* image;
    std::vector<const char*> present;
    const char* found;  // "" when none
  } cases[] = {
      {"ortofoto.jpg", {"ortofoto.jgw", "ortofoto.tfw"}, "ortofoto.jgw"},
      {"ortofoto.jpg", {"ortofoto.tfw"}, "ortofoto.tfw"},
      {"ortofoto.jpg", {}, ""},
      {"a.tif", {"a.tfw"}, "a.tfw"},
      {"a.tiff", {"a.tfw"}, "a.tfw"},
      {"a.jp2", {"a.j2w", "a.tfw"}, "a.j2w"},
      {"a.png", {"a.pgw"}, "a.pgw"},
      {"a.b.jpg", {"a.b.jgw"}, "a.b.jgw"},
      {"a.tf", {"a.tfw"}, "a.tfw"},  // a short extension has no fourth character
      // Names that differ only in letter case, as files from systems that ignore case come.
      {"ORTOFOTO.JPG", {"ORTOFOTO.JGW"}, "ORTOFOTO.JGW"},
      {"ORTOFOTO.TIF", {"ORTOFOTO.TFW"}, "ORTOFOTO.TFW"},
      {"Foto Área.JPG", {"Foto Área.TFW"}, "Foto Área.TFW"},
      {"foto.jpg", {"FOTO.JGW", "foto.tfw"}, "FOTO.JGW"},
      {"foto.jpg", {"foto.jgw", "FOTO.JGW"}, "foto.jgw"},
  };
  // A fresh directory per row keeps one row's files from satisfying another. Every world file
  // holds the same six numbers, because only its name is tested here.
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* f : c.present) WriteFile(dir.file(f), "1 0 0 -1 0 0\n");
    const std::string found = texturas::AchaArquivoMundo(dir.file(c.image));
    EXPECT_EQ(found, *c.found ? dir.file(c.found) : std::string()) << c.image;
  }
}

// LerArquivoMundo parses text, not a path. Any run of spaces, tabs, CR or blank lines separates
// the numbers, and numbers after the sixth are ignored. Fewer than six numbers, a word, a comma
// decimal or letters glued to a number all fail.
TEST(WorldFile, SixNumbersInTheOrderADBECF) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"0.5\n0\n0\n-0.5\n1000.25\n2000.25\n", true},
      {"0.5 0 0 -0.5 1000.25 2000.25", true},
      {"  0.5\r\n0\t0\r\n\r\n-0.5 1000.25\r\n2000.25\r\n7\r\n", true},
      {"0.5 0 0 -0.5 1000.25", false},
      {"0.5 0 0 -0.5 1000.25 x", false},
      {"0,5 0 0 -0.5 1000.25 2000.25", false},
      {"0.5 0 0 -0.5 1000.25 2000.25abc", false},
      {"", false},
  };
  // A = 9 and Larg = 3 are marks: a failed parse must leave A at 9, and Larg, which a world file
  // does not hold, stays 3 in every case.
  for (const Case& c : cases) {
    TImagemArray r;
    r.A = 9;
    r.Larg = 3;
    ASSERT_EQ(texturas::LerArquivoMundo(c.text, r), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(r.A, 0.5L);
      EXPECT_EQ(r.D, 0.0L);
      EXPECT_EQ(r.B, 0.0L);
      EXPECT_EQ(r.E, -0.5L);
      EXPECT_EQ(r.C, 1000.25L);
      EXPECT_EQ(r.F, 2000.25L);
    } else {
      EXPECT_EQ(r.A, 9.0L);  // a bad file leaves the record as it was
    }
    EXPECT_EQ(r.Larg, 3);
  }
  // B and D in their own places.
  TImagemArray r;
  // Distinct values tell the order apart where the zeros above cannot: the second number goes to D
  // and the third to B.
  ASSERT_TRUE(texturas::LerArquivoMundo("1 2 3 4 5 6", r));
  EXPECT_EQ(r.D, 2.0L);
  EXPECT_EQ(r.B, 3.0L);
}

// ---- texture coordinates ----

TImagemArray Imagem(long double A, long double E, long double C, long double F, int larg, int alt) {
  // A north-up record: A is the pixel width, E the negative pixel height, and (C, F) the world
  // centre of the upper-left pixel. B and D keep their defaults, which are zero, as the det = 0
  // record below relies on.
  TImagemArray m;
  m.A = A;
  m.E = E;
  m.C = C;
  m.F = F;
  m.Larg = larg;
  m.Alt = alt;
  return m;
}

// Vertices given in world coordinates, stored under a translation.
std::unique_ptr<TDelaunay> ModeloMundo(std::initializer_list<std::pair<double, double>> mundo,
                                       std::initializer_list<viewtest::Tri> tris) {
  // Starts from no vertices, so viewtest::Modelo sets only the triangles. Then it allocates n + 6
  // vertex slots and fills slots 1 to n.
  std::initializer_list<std::tuple<double, double, double>> vazio{};
  auto m = viewtest::Modelo(vazio, tris);
  // Stored coordinates are world minus this translation: world (1000.25, 2000.25) is stored as
  // (0.25, 100.25), and the coordinate code must add the translation back.
  m->TranslacaoX = 1000;
  m->TranslacaoY = 1900;
  const int n = static_cast<int>(mundo.size());
  m->Vertex.Allocate(n + 6, " Vertex - ");
  int i = 1;
  for (const auto& [x, y] : mundo) {
    m->Vertex[i].x = x - 1000;
    m->Vertex[i].y = y - 1900;
    ++i;
  }
  m->tPoints = n;
  return m;
}

// The 200 x 100 image of 0.5 m pixels spans 100 x 50 m from (1000.25, 2000.25). Vertex 2 at
// (1100.25, 1950.25) is at column 100 / 0.5 = 200 and row -50 / -0.5 = 100, so u = 200 / 200 = 1
// and v = 100 / 100 = 1. Vertex 3, halfway, gets 0.5 and 0.5.
TEST(TextureCoordinates, InverseOfTheWorldTransform) {
  const TImagensArray imgs{Imagem(0.5, -0.5, 1000.25, 2000.25, 200, 100)};
  auto m = ModeloMundo({{1000.25, 2000.25}, {1100.25, 1950.25}, {1050.25, 1975.25}}, {{1, 2, 3}});
  const texturas::T2f r = texturas::DeterminaTexturaTriangulo(*m, 1, imgs);
  EXPECT_EQ(r.img, 0);
  EXPECT_EQ(r.u1, 0.0f);
  EXPECT_EQ(r.v1, 0.0f);
  EXPECT_EQ(r.u2, 1.0f);
  EXPECT_EQ(r.v2, 1.0f);
  EXPECT_EQ(r.u3, 0.5f);
  EXPECT_EQ(r.v3, 0.5f);
}

// With x = C + B * row and y = F + D * column, vertex 2 at (1000, 1960) is column 10 and row 0,
// giving u = 10 / 10 = 1. Vertex 3 at (1020, 1950) is row 20, giving v = 20 / 20 = 1.
TEST(TextureCoordinates, RotatedWorldFile) {
  // Rows run along +x and columns along -y: A = E = 0, D = B = 1.
  TImagemArray m;
  m.D = 1;
  m.B = 1;
  m.C = 1000;
  m.F = 1950;
  m.Larg = 10;
  m.Alt = 20;
  auto mod = ModeloMundo({{1000, 1950}, {1000, 1960}, {1020, 1950}}, {{1, 2, 3}});
  const texturas::T2f r = texturas::DeterminaTexturaTriangulo(*mod, 1, {m});
  ASSERT_EQ(r.img, 0);
  EXPECT_EQ(r.u2, 1.0f);  // 10 columns up in y
  EXPECT_EQ(r.v2, 0.0f);
  EXPECT_EQ(r.u3, 0.0f);
  EXPECT_EQ(r.v3, 1.0f);  // 20 rows along x
}

TEST(TextureCoordinates, FirstImageHoldingTheWholeTriangleWins) {
  // Image 0 ends at x = 1000.25 - 0.05; a corner 0.001 of its width to the left of it misses.
  const TImagemArray img0 = Imagem(0.5, -0.5, 1000.25, 2000.25, 200, 100);
  const TImagemArray img1 = Imagem(1, -1, 900, 2100, 400, 400);
  const TImagemArray nunca;  // det = 0
  auto m = ModeloMundo({{1000.15, 2000.25}, {1100.25, 1950.25}, {1050.25, 1975.25}, {1000.25, 2000.25}},
                       {{1, 2, 3}, {4, 2, 3}});
  // List order is the priority. nunca, at index 0, is never chosen; img0 misses vertex 1; so img1
  // wins. Vertex 1 lies at column 1000.15 - 900 = 100.15 of img1's 400 columns.
  texturas::T2f r = texturas::DeterminaTexturaTriangulo(*m, 1, {nunca, img0, img1});
  EXPECT_EQ(r.img, 2);
  EXPECT_FLOAT_EQ(r.u1, 100.15f / 400);
  r = texturas::DeterminaTexturaTriangulo(*m, 2, {nunca, img0, img1});
  EXPECT_EQ(r.img, 1);
  r = texturas::DeterminaTexturaTriangulo(*m, 1, {nunca, img0});
  EXPECT_EQ(r.img, -1);
}

TEST(TextureCoordinates, FirstCoveringTriangleDecidesEachVertex) {
  // Two images side by side; vertices 2 and 3 lie on both and take the image of the first
  // triangle that holds them.
  const TImagensArray imgs{Imagem(1, -1, 1000, 2000, 10, 10), Imagem(1, -1, 1010, 2000, 10, 10)};
  // Image 0 spans x 1000 to 1010 and image 1 spans x 1010 to 1020. Triangle 1 (4, 2, 5) lies on
  // image 1, triangles 2 and 3 on image 0 and image 1, and triangle 4 reaches vertex 6 at (1500,
  // 1500), which lies on neither image. Vertex 3 on image 0 is column 10 and row (1990 - 2000) /
  // -1 = 10, giving u = v = 1.
  auto m = ModeloMundo({{1000, 2000}, {1010, 2000}, {1010, 1990}, {1020, 2000}, {1020, 1990}, {1500, 1500}},
                       {{4, 2, 5}, {1, 2, 3}, {2, 5, 3}, {1, 3, 6}});
  TTexturas t;
  // Returns 3 here, where three of the four triangles lie whole on an image. The table comes back
  // sized tPoints + 10, that is 6 + 10.
  ASSERT_EQ(texturas::CalculaLocalDasTexturas(*m, imgs, t), 3);
  ASSERT_EQ(t.size(), 6u + 10);
  EXPECT_EQ(t[2].img, 1);  // triangle 1, though triangle 2 on image 0 holds it too
  EXPECT_EQ(t[2].u, 0.0f);
  EXPECT_EQ(t[3].img, 0);  // triangle 2, not triangle 3 on image 1
  EXPECT_EQ(t[3].u, 1.0f);
  EXPECT_EQ(t[3].v, 1.0f);
  EXPECT_EQ(t[1].img, 0);
  EXPECT_EQ(t[6].img, -1);
  EXPECT_EQ(t[6].u, -1.0f);
  // Three triangles or fewer: nothing computed.
  m->HowMany = 3;
  TTexturas antes(2);
  EXPECT_EQ(texturas::CalculaLocalDasTexturas(*m, imgs, antes), -1);
  EXPECT_EQ(antes.size(), 2u);
}

// ---- JPEG 2000 ----

struct Componente {
  // Bits per sample, such as 12 in the grey12 case; sgnd marks signed samples.
  uint32_t prec;
  bool sgnd;
  uint32_t d = 1;  // sub-sampling in x and y
};

// A lossless JP2 image of w x h pixels; sample (c, x, y) from the function.
// Samples of a sub-sampled component are addressed by its own x and y.
void EscreveJp2(const std::string& path, uint32_t w, uint32_t h, const std::vector<Componente>& comps,
                int (*amostra)(uint32_t c, uint32_t x, uint32_t y), bool ycc = false) {
  // A component's size rounds up by its sub-sampling: with w = 4, h = 2 and d = 2, it is 2 x 1
  // samples. Three or more components are written as sRGB, fewer as grey, unless ycc asks for
  // sYCC.
  std::vector<opj_image_cmptparm_t> p(comps.size());
  for (size_t c = 0; c < comps.size(); ++c) {
    std::memset(&p[c], 0, sizeof p[c]);
    p[c].dx = p[c].dy = comps[c].d;
    p[c].w = (w + comps[c].d - 1) / comps[c].d;
    p[c].h = (h + comps[c].d - 1) / comps[c].d;
    p[c].prec = comps[c].prec;
    p[c].sgnd = comps[c].sgnd;
  }
  opj_image_t* im = opj_image_create(static_cast<OPJ_UINT32>(comps.size()), p.data(),
                                     ycc ? OPJ_CLRSPC_SYCC : comps.size() >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
  ASSERT_NE(im, nullptr);
  // The image area is the full-resolution w x h. Sub-sampled components cover it through dx and
  // dy.
  im->x1 = w;
  im->y1 = h;
  for (uint32_t c = 0; c < comps.size(); ++c)
    for (uint32_t y = 0; y < p[c].h; ++y)
      for (uint32_t x = 0; x < p[c].w; ++x) im->comps[c].data[y * p[c].w + x] = amostra(c, x, y);
  // One layer at rate 0 is lossless in OpenJPEG, so the decoder must return exactly the samples
  // written.
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.numresolution = 1;
  cp.tcp_numlayers = 1;
  cp.tcp_rates[0] = 0;
  cp.cp_disto_alloc = 1;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
  ASSERT_TRUE(opj_setup_encoder(codec, &cp, im));
  opj_stream_t* s = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  ASSERT_NE(s, nullptr);
  // The short-circuit stops at the first failing step. The stream, codec and image are destroyed
  // before the assertion, which returns from the function.
  const bool ok = opj_start_compress(codec, im, s) && opj_encode(codec, s) && opj_end_compress(codec, s);
  opj_stream_destroy(s);
  opj_destroy_codec(codec);
  opj_image_destroy(im);
  ASSERT_TRUE(ok);
}

class Jp2 : public ::testing::Test {
 protected:
  TempDir dir;
  platform::ScopedScriptedDialogs dialogs;
};

// Each case encodes a 4 x 2 image and expects CarregaImagemECW_NCS to give the same RGB. The
// fourth component is dropped, and a single grey component is repeated in all three channels.
TEST_F(Jp2, DecodedThroughTheAdapterPixelByPixel) {
  struct Case {
    const char* name;
    std::vector<Componente> comps;
    int (*amostra)(uint32_t, uint32_t, uint32_t);
    QRgb (*esperado)(uint32_t, uint32_t);
    bool ycc = false;
  } cases[] = {
      {"rgb", {{8, false}, {8, false}, {8, false}},
       [](uint32_t c, uint32_t x, uint32_t y) { return int(c * 80 + y * 30 + x * 7); },
       [](uint32_t x, uint32_t y) { return qRgb(y * 30 + x * 7, 80 + y * 30 + x * 7, 160 + y * 30 + x * 7); }},
      {"grey", {{8, false}}, [](uint32_t, uint32_t x, uint32_t y) { return int(y * 100 + x * 40 + 3); },
       [](uint32_t x, uint32_t y) {
         const int g = int(y * 100 + x * 40 + 3);
         return qRgb(g, g, g);
       }},
      {"rgba", {{8, false}, {8, false}, {8, false}, {8, false}},
       [](uint32_t c, uint32_t x, uint32_t y) { return c == 3 ? 255 : int(c * 50 + x + 10 * y); },
       [](uint32_t x, uint32_t y) { return qRgb(x + 10 * y, 50 + x + 10 * y, 100 + x + 10 * y); }},
      {"grey12", {{12, false}}, [](uint32_t, uint32_t x, uint32_t y) { return int(x * 1000 + y * 16 + 5); },
       [](uint32_t x, uint32_t y) {
         // Twelve bits become eight by dropping the four low bits: at (3, 1) the sample 3021
         // becomes 3021 >> 4 = 188.
         const int g = int((x * 1000 + y * 16 + 5) >> 4);
         return qRgb(g, g, g);
       }},
      {"signed", {{8, true}}, [](uint32_t, uint32_t x, uint32_t y) { return int(x * 50) - 128 + int(y); },
       [](uint32_t x, uint32_t y) {
         // Signed samples are moved up by 128: at (1, 0) the sample -78 reads as 50.
         const int g = int(x * 50 + y);
         return qRgb(g, g, g);
       }},
      // Luma per pixel, chroma at half resolution: red difference 50 on the right half.
      {"ycc420", {{8, false}, {8, false, 2}, {8, false, 2}},
       [](uint32_t c, uint32_t x, uint32_t) { return c == 0 ? int(100 + 10 * x) : c == 2 && x == 1 ? 178 : 128; },
       [](uint32_t x, uint32_t) {
         // Chroma column 1 covers pixels 2 and 3, where Cr - 128 = 50. So for Y = 120, R = 120 +
         // 1.402 * 50 ≈ 190, G = 120 - 0.714 * 50 ≈ 84, and B stays 120.
         const QRgb k[4] = {qRgb(100, 100, 100), qRgb(110, 110, 110), qRgb(190, 84, 120), qRgb(200, 94, 130)};
         return k[x];
       },
       true},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".jp2");
    EscreveJp2(path, 4, 2, c.comps, c.amostra, c.ycc);
    QImage holder;
    ASSERT_TRUE(texturas::CarregaImagemECW_NCS(path, holder)) << c.name;
    ASSERT_EQ(holder.size(), QSize(4, 2)) << c.name;
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(holder.pixel(int(x), int(y)) & 0xFFFFFF, c.esperado(x, y) & 0xFFFFFF)
            << c.name << " " << x << "," << y;
  }
  // No message is shown for any good file.
  EXPECT_TRUE(dialogs.texts().empty());
}

// A stand-in decoder that opens anything and refuses the view.
io::ecw::NCSFileView* const kVista = reinterpret_cast<io::ecw::NCSFileView*>(0x10);
// Counts closes of the kVista handle only; each case resets it.
int gFechadas = 0;
// A table whose open always succeeds with kVista but whose NCSSetFileView fails with
// NCS_INVALID_PARAMETER. Its close counts the handle, so the test can check that the refused view
// is closed exactly once.
io::ecw::TNcsApi Recusa() {
  io::ecw::TNcsApi a;
  a.NCSInit = [] {};
  a.NCSOpenFileView = [](const char*, io::ecw::NCSFileView** v, const uint32_t*) {
    *v = kVista;
    return io::ecw::NCS_SUCCESS;
  };
  a.NCSGetViewFileInfo = [](io::ecw::NCSFileView*, io::ecw::NCSFileInfo** i) {
    // Static, so the pointer handed back stays valid after the lambda returns.
    static io::ecw::NCSFileInfo info{3, 2, 3};
    *i = &info;
    return io::ecw::NCS_SUCCESS;
  };
  a.NCSSetFileView = [](io::ecw::NCSFileView*, uint32_t, const uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                        uint32_t, uint32_t) { return io::ecw::NCS_INVALID_PARAMETER; };
  a.NCSReadViewLineRGB = [](io::ecw::NCSFileView*, uint8_t*) { return io::ecw::NCSECW_READ_OK; };
  a.NCSCloseFileView = [](io::ecw::NCSFileView* v) {
    if (v == kVista) ++gFechadas;
    return io::ecw::NCS_SUCCESS;
  };
  return a;
}

TEST_F(Jp2, FailuresKeepTheHolderAndSayWhy) {
  const std::string bom = dir.file("bom.jp2");
  EscreveJp2(bom, 4, 2, {{8, false}}, [](uint32_t, uint32_t x, uint32_t) { return int(x); });
  const std::string bytes = testsupport::ReadFile(bom);
  WriteFile(dir.file("texto.jp2"), "not an image");
  // The OpenJPEG table with only its open entry cleared, to reach the entry-point check.
  io::ecw::TNcsApi semAbrir = io::ecw::ApiOpenJpeg();
  semAbrir.NCSOpenFileView = nullptr;
  const io::ecw::TNcsApi recusa = Recusa();
  struct Case {
    const char* name;
    const io::ecw::TNcsApi* api;
    std::string file;
    std::string message;
  } cases[] = {
      {"no decoder", nullptr, bom, "Erro ao carregar arquivo DLL. É necessário o arquivo DLL " + platform::FixedFolder() + "/NCSEcw."},
      {"no entry point", &semAbrir, bom, "Erro ao carregar funções do arquivo DLL"},
      {"view refused", &recusa, bom, "Erro ao setar o arquivo."},
      {"not JPEG 2000", &io::ecw::ApiOpenJpeg(), dir.file("texto.jp2"),
       "Erro ao abrir o arquivo " + dir.file("texto.jp2") + "."},
      {"missing", &io::ecw::ApiOpenJpeg(), dir.file("nada.jp2"),
       "Erro ao abrir o arquivo " + dir.file("nada.jp2") + "."},
  };
  for (const Case& c : cases) {
    dialogs.clear();
    gFechadas = 0;
    // ApiNoEscopo installs the case's table for this iteration only; null stands for no decoder at
    // all. Each failure must leave the 1 x 1 holder as (1, 2, 3) and show exactly one message.
    io::ecw::ApiNoEscopo api(c.api);
    QImage holder(1, 1, QImage::Format_RGB32);
    holder.fill(qRgb(1, 2, 3));
    EXPECT_FALSE(texturas::CarregaImagemECW_NCS(c.file, holder)) << c.name;
    EXPECT_EQ(holder.size(), QSize(1, 1)) << c.name;
    EXPECT_EQ(holder.pixel(0, 0), qRgb(1, 2, 3)) << c.name;
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message}) << c.name;
    // Only the refusal case counts closes, and expects one.
    if (c.api == &recusa) EXPECT_EQ(gFechadas, 1);
  }
  // Every cut of the file is refused with a message, never read past its end.
  for (size_t n = 0; n < bytes.size(); n += std::max<size_t>(1, bytes.size() / 40)) {
    dialogs.clear();
    WriteFile(dir.file("cortado.jp2"), bytes.substr(0, n));
    QImage holder;
    EXPECT_FALSE(texturas::CarregaImagemECW_NCS(dir.file("cortado.jp2"), holder)) << n;
    EXPECT_EQ(dialogs.texts().size(), 1u) << n;
  }
}

// A 180-byte code stream whose header claims 30000 x 30000 pixels in three bands once took
// 3.8 GB before its decode failed: it is refused from the header, within a bounded memory.
TEST_F(Jp2, HugeHeaderIsRefusedBeforeAllocating) {
  static const char kCabecalho[] =
      "\xFF\x4F"                                                                  // start of code stream
      "\xFF\x51\x00\x2F\x00\x00\x00\x00\x75\x30\x00\x00\x75\x30\x00\x00\x00\x00\x00\x00\x00\x00"  // size
      "\x00\x00\x75\x30\x00\x00\x75\x30\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x07\x01\x01\x07\x01\x01\x07\x01\x01"
      "\xFF\x52\x00\x0C\x00\x00\x00\x01\x00\x03\x04\x04\x00\x01"                  // coding style
      "\xFF\x5C\x00\x0D\x40\x40\x48\x48\x50\x48\x48\x50\x48\x48\x50"              // quantisation
      "\xFF\x90\x00\x0A\x00\x00\x00\x00\x00\x00\x00\x01\xFF\x93";                  // tile, its data
  // sizeof - 1 drops the literal's terminating zero. Passing the length keeps the embedded zero
  // bytes that a C-string constructor would stop at.
  const std::string cabecalho(kCabecalho, sizeof kCabecalho - 1);
  const std::string arq = dir.file("grande.jp2");
  // Forty filler bytes and two closing bytes follow the header.
  WriteFile(arq, cabecalho + std::string(40, '\x55') + "\xFF\xD9");
  // Runs in a child process, so that its peak memory can be measured and a crash cannot end the
  // suite. The child returns 1 if loading succeeded and 2 if the message or holder is wrong.
  const auto r = testsupport::RunInChild([&] {
    QImage holder(1, 1, QImage::Format_RGB32);
    if (texturas::CarregaImagemECW_NCS(arq, holder)) return 1;
    const std::vector<std::string> want{"A imagem " + arq + " é grande demais: 30000 x 30000 pixels."};
    return dialogs.texts() == want && holder.size() == QSize(1, 1) ? 0 : 2;
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  // The peak must stay under 64 << 20 bytes, that is 64 MiB.
  EXPECT_LT(r.peakBytes, 64u << 20);
}

// ---- the window ----

class TexturesWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<TfrmVisualizaGL>();
    // Textures are registered by index outside the window, so they are cleared before and after
    // each test.
    texturas::LimparImagensTextura();
  }
  void TearDown() override { texturas::LimparImagensTextura(); }
  // A grey 3 x 3 grid 50 m apart from world (1000, 1950), with 8 triangles.
  void Grade() {
    // Stored points at x 0, 50, 100 and y 0, 25, 50, numbered 1 to 9 row by row, give world x 1000
    // to 1100 and y 1950 to 2000. Each cell a, a+1, a+4, a+3 is split along its a to a+4 diagonal:
    // the first cell gives (1, 2, 5) and (1, 5, 4).
    TDelaunay& m = *w->doc.Material;
    m.InicializaMemoriaTodos(20);
    m.InicializarTriangulos();
    m.TranslacaoX = 1000;
    m.TranslacaoY = 1950;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) m.AddPoint(i * 50.0, j * 25.0, 10);
    int t = 1;
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        const int a = 1 + j * 3 + i;
        m.Triangle[t++] = dTriangle{a, a + 1, a + 4};
        m.Triangle[t++] = dTriangle{a, a + 4, a + 3};
      }
    m.HowMany = 8;
  }
  // A 4 x 2 image covering the grid: 25 m pixels, the upper-left centre at (1000, 2000).
  std::string Ortofoto(const std::string& name, const std::string& mundo) {
    // Pixel (x, y) is (60x, 200y, 7), and an empty mundo writes no world file. With 25 m pixels, a
    // stored vertex (x, y) falls at u = x / 25 / 4 = x / 100 and v = (50 - y) / 25 / 2 = (50 - y)
    // / 50, the values the tests below expect.
    QImage img(4, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) img.setPixel(x, y, qRgb(x * 60, y * 200, 7));
    const std::string path = dir.file(name);
    EXPECT_TRUE(img.save(QString::fromStdString(path)));
    if (!mundo.empty()) WriteFile(dir.file(mundo), "25\n0\n0\n-25\n1000\n2000\n");
    return path;
  }
  TempDir dir;
  platform::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmVisualizaGL> w;
};

// Lighting is switched off first to show that the import turns it on again.
TEST_F(TexturesWindow, PngImportDrapesTheModelAndPaintsItWhite) {
  Grade();
  dialogs.QueueOpen({Ortofoto("ortofoto.png", "ortofoto.pgw")});
  w->ACLighting->setChecked(false);
  w->Button26->click();
  EXPECT_TRUE(dialogs.texts().empty());
  ASSERT_EQ(w->doc.imags.size(), 1u);
  EXPECT_EQ(w->doc.imags[0].A, 25.0L);
  EXPECT_EQ(w->doc.imags[0].E, -25.0L);
  EXPECT_EQ(w->doc.imags[0].F, 2000.0L);
  EXPECT_EQ(w->doc.imags[0].Larg, 4);
  EXPECT_EQ(w->doc.imags[0].Alt, 2);
  EXPECT_TRUE(w->doc.textura);
  EXPECT_FALSE(w->doc.elevando);
  EXPECT_FALSE(!w->ACTexturingButton->isVisible());
  EXPECT_TRUE(w->ACLighting->isChecked());
  // The texture keeps the image's top row first: v = 0 is the top.
  const QImage* t = texturas::ImagemTextura(0);
  ASSERT_NE(t, nullptr);
  // Pixel (3, 0) is (180, 0, 7), from the image's top row, so the texture is not flipped.
  EXPECT_EQ(t->pixel(3, 0) & 0xFFFFFF, qRgb(180, 0, 7) & 0xFFFFFF);
  // Re-triangulated, every vertex is covered, and the grey model turned white.
  ASSERT_GT(w->doc.Material->HowMany, 3);
  ASSERT_GE(w->doc.ImTextura.size(), size_t(w->doc.Material->tPoints));
  // For example, stored vertex (50, 25) must get u = 0.5 and v = 0.5, and its grey must have
  // turned to 255 in each channel.
  for (int i = 1; i < w->doc.Material->tPoints; ++i) {
    const dVertex& v = w->doc.Material->Vertex[i];
    EXPECT_EQ(w->doc.ImTextura[size_t(i)].img, 0) << i;
    EXPECT_NEAR(w->doc.ImTextura[size_t(i)].u, v.x / 100, 1e-6) << i;
    EXPECT_NEAR(w->doc.ImTextura[size_t(i)].v, (50 - v.y) / 50, 1e-6) << i;
    EXPECT_EQ(v.r + v.g + v.b, 3 * 255) << i;
  }
}

// For each of Button23, Button29 and Button31, a fresh grid is draped and the button clicked. The
// ImTextura entry at each index must then still fit the vertex now at that index.
TEST_F(TexturesWindow, PointFiltersThatSortTheVerticesKeepTheDrapeOnThem) {
  for (QPushButton* TfrmVisualizaGL::*filtro :
       {&TfrmVisualizaGL::Button23, &TfrmVisualizaGL::Button29, &TfrmVisualizaGL::Button31}) {
    SCOPED_TRACE((w.get()->*filtro)->objectName().toStdString());
    Grade();
    dialogs.QueueOpen({Ortofoto("ortofoto.png", "ortofoto.pgw")});
    w->Button26->click();
    (w.get()->*filtro)->click();
    ASSERT_GE(w->doc.ImTextura.size(), size_t(w->doc.Material->tPoints));
    for (int i = 1; i < w->doc.Material->tPoints; ++i) {
      const dVertex& v = w->doc.Material->Vertex[i];
      EXPECT_NEAR(w->doc.ImTextura[size_t(i)].u, v.x / 100, 1e-6) << i;
      EXPECT_NEAR(w->doc.ImTextura[size_t(i)].v, (50 - v.y) / 50, 1e-6) << i;
    }
  }
}

TEST_F(TexturesWindow, MissingWorldFileKeepsTheRecord) {
  Grade();
  w->doc.imags.assign(1, Imagem(1, -1, 5, 6, 7, 8));
  const std::string img = Ortofoto("ortofoto.jpg", "");
  dialogs.QueueOpen({img});
  w->Button26->click();
  // The message names the image path without its extension.
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Arquivo de georreferenciamento " + dir.file("ortofoto") +
                                                      " não encontrado. Importação abortada!!!"});
  EXPECT_EQ(w->doc.imags[0].C, 5.0L);
  EXPECT_EQ(w->doc.imags[0].Larg, 7);
  EXPECT_EQ(texturas::ImagemTextura(0), nullptr);
  EXPECT_FALSE(w->doc.elevando);
  // The model is re-triangulated all the same and, covered by nothing, painted orange.
  EXPECT_EQ(w->doc.Material->Vertex[1].g, 127);
}

// A world file with five numbers and an unreadable GIF: each gives one message and leaves the
// previous record and texture registry as they were.
TEST_F(TexturesWindow, BadWorldFileOrImageImportsNothing) {
  const std::string png = Ortofoto("a.png", "");
  WriteFile(dir.file("a.pgw"), "25 0 0 -25 1000\n");
  WriteFile(dir.file("b.gif"), "GIF89a truncated");
  WriteFile(dir.file("b.gfw"), "25 0 0 -25 1000 2000\n");
  struct Case {
    std::string file, message;
  } cases[] = {
      {png, "Arquivo de georreferenciamento " + dir.file("a.pgw") + " inválido. Importação abortada!!!"},
      {dir.file("b.gif"), "Erro ao carregar a imagem " + dir.file("b.gif") + "."},
  };
  for (const Case& c : cases) {
    dialogs.clear();
    w->doc.imags.assign(1, Imagem(1, -1, 5, 6, 7, 8));
    dialogs.QueueOpen({c.file});
    w->Button26->click();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(w->doc.imags[0].C, 5.0L);
    EXPECT_EQ(w->doc.imags[0].Larg, 7);
    EXPECT_EQ(texturas::ImagemTextura(0), nullptr);
    EXPECT_FALSE(w->doc.elevando);
  }
}

// With the dialog cancelled, neither texturing nor its button is switched on.
TEST_F(TexturesWindow, CancelledDialogChangesNothing) {
  dialogs.QueueCancel();
  w->Button26->click();
  EXPECT_FALSE(w->doc.textura);
  EXPECT_FALSE(w->doc.elevando);
  EXPECT_TRUE(!w->ACTexturingButton->isVisible());
}

// Only vertex 1 differs between the first and third cases. With its r, g and b equal, every vertex
// is repainted: white when covered, (255, 127, 0) when not. With vertex 1 at (10, 20, 30), vertex
// 2 keeps (4, 5, 6). Lighting comes on only when an image covers the grid.
TEST_F(TexturesWindow, ColoursAfterTheCoverage) {
  struct Case {
    const char* name;
    bool imagem;
    uint8_t r1, g1, b1;  // vertex 1 before
    QRgb esperado;       // vertex 2 after
    bool luz;            // lighting switched on
  } cases[] = {
      {"covered grey", true, 90, 90, 90, qRgb(255, 255, 255), true},
      {"uncovered grey", false, 0, 0, 0, qRgb(255, 127, 0), false},
      {"covered with colours", true, 10, 20, 30, qRgb(4, 5, 6), true},
  };
  for (const Case& c : cases) {
    Grade();
    w->doc.imags.assign(1, c.imagem ? Imagem(25, -25, 1000, 2000, 4, 2) : TImagemArray{});
    for (int i = 1; i < w->doc.Material->tPoints; ++i) {
      dVertex& v = w->doc.Material->Vertex[i];
      v.r = i == 1 ? c.r1 : 4;
      v.g = i == 1 ? c.g1 : 5;
      v.b = i == 1 ? c.b1 : 6;
    }
    w->ACLighting->setChecked(false);
    // Calls the window's coverage step directly, without importing any file.
    w->CalculaLocalDasTexturas(*w->doc.Material);
    const dVertex& v2 = w->doc.Material->Vertex[2];
    EXPECT_EQ(qRgb(v2.r, v2.g, v2.b), c.esperado) << c.name;
    EXPECT_EQ(w->ACLighting->isChecked(), c.luz) << c.name;
    EXPECT_EQ(w->doc.ImTextura[2].img, c.imagem ? 0 : -1) << c.name;
  }
}

}  // namespace
