// The drawing commands against the stand-in drawing, checked through the stored DXF.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

#include "cadlink/CadCommands.h"
#include "cadlink/CadDxf.h"
#include "cadlink/CadSession.h"
#include "cadlink/CurvasCommand.h"
#include "platform/Dialogs.h"
#include "tests/support/TestFiles.h"
#include "volume/ElevationIndex.h"

namespace {

// A running program with an empty drawing stored in a temporary folder; the connection
// record and the pick answers are reset around every test.
class Comandos : public ::testing::Test {
 protected:
  void SetUp() override {
    cad::RevokeAllActiveObjects();
    acad = tAcadParams{};
    s.NovoDesenho(dir.file("d.dxf"));
  }
  void TearDown() override {
    cad::SetPickProvider(nullptr);
    cad::SetPointProvider(nullptr);
    cad::RevokeAllActiveObjects();
    acad = tAcadParams{};
  }
  cad::Document& D() { return *s.Desenho(); }
  void ApagaTudo() {
    std::vector<int> h;
    for (const auto& e : D().Entities()) h.push_back(e->handle);
    D().Erase(h);
  }
  // The drawing as stored and read back.
  cad::Document& Relido() {
    std::string erro;
    EXPECT_TRUE(s.Gravar(&erro)) << erro;
    lido = std::make_unique<cad::Application>("25.0", "x", "y", 1);
    cad::Document& d = lido->DocumentsAdd();
    EXPECT_TRUE(cad::LeDxf(d, dir.file("d.dxf"), &erro)) << erro;
    return d;
  }
  static std::vector<const cad::Entity*> DoTipo(const cad::Document& d, const std::string& tipo) {
    std::vector<const cad::Entity*> r;
    for (const auto& e : d.Entities())
      if (e->type == tipo) r.push_back(e.get());
    return r;
  }
  // The contour command ("_curvas V") on an exchange file of the measured model m: the
  // polylines it drew.
  std::vector<const cad::Entity*> Curvas(const TDelaunay& m) {
    const TDelaunay vazio;
    const std::string arquivo = dir.file("dtm.tri");
    testsupport::WriteFile(arquivo, ConteudoDtmTri(25, 500, m, vazio, 0, 0, 0));
    std::string erro;
    EXPECT_TRUE(cad::ExecutaComandoCad(D(), "_curvas V\r", arquivo, &erro)) << erro;
    return DoTipo(D(), "LWPOLYLINE");
  }
  testsupport::TempDir dir;
  cad::CadSession s{"AutoCAD.Application"};
  std::unique_ptr<cad::Application> lido;
};

// Vertices 1..n at the given local points; triangles by vertex numbers.
void Modelo(TDelaunay& m, const std::vector<std::array<double, 3>>& v, const std::vector<std::array<Integer, 3>>& t) {
  ASSERT_TRUE(m.InicializaMemoriaTodos(static_cast<Integer>(v.size() + t.size() + 8)));
  for (const auto& p : v) m.AddPoint(p[0], p[1], p[2]);
  for (size_t i = 0; i < t.size(); ++i) {
    dTriangle& tr = m.Triangle[static_cast<Integer>(i) + 1];
    tr = dTriangle{};
    tr.vv0 = t[i][0];
    tr.vv1 = t[i][1];
    tr.vv2 = t[i][2];
  }
  m.HowMany = static_cast<Integer>(t.size());
}

// A grid of n x n unit squares, each split along its rising diagonal; vertex (i, j) at
// ponto(i, j).
template <class Ponto>
void Grade(TDelaunay& m, int n, Ponto ponto) {
  std::vector<std::array<double, 3>> v;
  std::vector<std::array<Integer, 3>> t;
  const auto id = [n](int i, int j) { return j * (n + 1) + i + 1; };
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(ponto(i, j));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      t.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
      t.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
    }
  Modelo(m, v, t);
}

UVolume::Tpontos Pontos(const std::vector<std::pair<double, double>>& xy) {
  UVolume::Tpontos p;
  for (auto [x, y] : xy) {
    UVolume::TPonto q;
    q.x = x;
    q.y = y;
    p.Append(q);
  }
  return p;
}

std::vector<std::pair<double, double>> XY(const UVolume::Tpontos& p) {
  std::vector<std::pair<double, double>> r;
  for (const auto& q : p) r.emplace_back(static_cast<double>(q.x), static_cast<double>(q.y));
  return r;
}

}  // namespace

TEST_F(Comandos, AreaPick) {
  platform::ScopedScriptedDialogs dialogs;
  cad::Document& d = D();
  const int aberta = d.AddLightweightPolyline({0, 0, 10, 0, 10, 10, 0, 10}).handle;
  const int fechada = d.AddLightweightPolyline({0, 0, 10, 0, 10, 10, 0.0005, -0.0005}).handle;
  const int tres = d.AddLightweightPolyline({1, 2, 3, 4, 5, 6}).handle;
  cad::Entity p3d;
  p3d.type = "POLYLINE";
  p3d.pts = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  const int poli3d = d.Append(p3d).handle;
  const int texto = d.AddText("t", {0, 0, 0}, 1).handle;
  using V = std::vector<std::pair<double, double>>;
  const struct {
    const char* nome;
    std::vector<int> escolha;
    V esperado;
  } casos[] = {
      {"open polyline is closed", {aberta}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"closed within 0.001 stays", {fechada}, {{0, 0}, {10, 0}, {10, 10}, {0.0005, -0.0005}}},
      {"three vertices give four points", {tres}, {{1, 2}, {3, 4}, {5, 6}, {1, 2}}},
      // x, y, z per vertex: the elevations are not read as coordinates.
      {"3D polyline read by vertex", {poli3d}, {{1, 2}, {4, 5}, {7, 8}, {1, 2}}},
      {"text has no coordinates", {texto}, {}},
      {"pick cancelled", {}, {}},
  };
  for (const auto& c : casos) {
    cad::SetPickProvider([&](cad::Document&) { return c.escolha; });
    EXPECT_EQ(XY(SelecionaLinhanoAutoCAD()), c.esperado) << c.nome;
  }
  EXPECT_TRUE(dialogs.messages().empty());

  // 15 values of a 3D polyline are its 5 vertices, closed by a sixth point.
  cad::Entity p15;
  p15.type = "POLYLINE";
  p15.pts = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}};
  const int h15 = d.Append(p15).handle;
  cad::SetPickProvider([&](cad::Document&) { return std::vector<int>{h15}; });
  const UVolume::Tpontos r = SelecionaLinhanoAutoCAD();
  ASSERT_EQ(r.Length(), 6);
  EXPECT_EQ(r[4].x, 5);
  EXPECT_EQ(r[4].y, 5);

  s.Fechar(nullptr);
  EXPECT_TRUE(SelecionaLinhanoAutoCAD().empty());
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].text, "O AutoCAD/BricsCad deve estar aberto para que o sistema possa funcionar.");
}

TEST(AreaPick, TranslationTakenOff) {
  TDelaunay m;
  m.TranslacaoX = 500000;
  m.TranslacaoY = 7400000;
  m.TranslacaoZ = 10;
  UVolume::Tpontos a = Pontos({{500001, 7400002}});
  ReduzTranslacao(m, a);
  EXPECT_EQ(a[0].x, 1);
  EXPECT_EQ(a[0].y, 2);
  EXPECT_EQ(a[0].z, -10);
}

TEST(CloudOutline, SlicesAlongXAndModelUntouched) {
  TDelaunay m;
  // Vertices out of x order; the triangles must still name the same points afterwards.
  Modelo(m, {{25, 0, 0}, {0, 5, 0}, {9, 7, 0}, {3, 1, 0}, {11, 4, 0}}, {{1, 2, 3}, {3, 4, 5}});
  const UVolume::Tpontos o = ContornoNuvem(m, 10);
  // Slices: [0, 10] (vertex at 0 opens the outline; 9 highest, 3 lowest), [11, 21], [25, 35].
  const std::vector<std::pair<double, double>> esperado{{0, 5}, {9, 7}, {11, 4}, {25, 0}, {11, 4}, {3, 1}};
  EXPECT_EQ(XY(o), esperado);
  EXPECT_EQ(m.Vertex[1].x, 25);
  EXPECT_EQ(m.Vertex[4].x, 3);
  EXPECT_EQ(m.Triangle[2].vv0, 3);

  // A second vertex beyond the first slice: that slice records nothing.
  TDelaunay n;
  Modelo(n, {{0, 0, 0}, {20, 3, 0}, {21, 1, 0}}, {});
  EXPECT_EQ(XY(ContornoNuvem(n, 10)), (std::vector<std::pair<double, double>>{{0, 0}, {20, 3}, {21, 1}}));

  // A compacted model (a volume calculation's) keeps its last point in slot tPoints: it
  // still shapes the outline.
  TDelaunay c;
  Modelo(c, {{0, 5, 0}, {9, 7, 0}, {3, 1, 0}, {11, 4, 0}, {25, 0, 0}}, {{1, 2, 3}, {3, 4, 5}});
  c.tPoints = 5;
  EXPECT_EQ(XY(ContornoNuvem(c, 10)), esperado);
}

TEST(DrawModels, ProgressStep) {
  const struct {
    Integer n, qt;
  } casos[] = {{3000, 100}, {30, 0}, {31, 1}, {45, 2}, {75, 2}, {105, 4}, {0, 0}};
  for (const auto& c : casos) EXPECT_EQ(PassoProgresso(c.n), c.qt) << c.n;
}

TEST_F(Comandos, ModelsAndAreaAsFacesReadBack) {
  platform::ScopedScriptedDialogs dialogs;
  TDelaunay mat, ref;
  Modelo(mat, {{0, 0, 1}, {1, 0, 1}, {0, 1, 2}, {1, 1, 2}}, {{1, 2, 3}, {2, 4, 3}, {1, 2, 4}});
  mat.Triangle[2].Invalido = true;
  mat.TranslacaoX = 500000;
  mat.TranslacaoY = 7400000;
  Modelo(ref, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}, {{1, 2, 3}, {2, 4, 3}, {1, 4, 3}});
  ref.TranslacaoX = 500000;
  ref.TranslacaoY = 7400000;
  ref.TranslacaoZ = 5;
  D().Layers().Add("Triangulação_Referencia").SetColor(4);  // exists already: keeps colour 4
  const UVolume::Tpontos area = Pontos({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  platform::MemoryProgressBar pb;
  platform::MemoryStatusBar st;
  ASSERT_TRUE(DesenhaModelosNoCad(mat, ref, area, pb, st, nullptr));

  cad::Document& d = Relido();
  const auto faces = DoTipo(d, "3DFACE");
  ASSERT_EQ(faces.size(), 5u);  // 2 measured (one deleted), 3 reference
  EXPECT_EQ(faces[0]->layer, "Triangulação_Medicão");
  EXPECT_EQ(faces[0]->pts, (std::vector<cad::Pt>{{500000, 7400000, 1}, {500001, 7400000, 1},
                                                 {500000, 7400001, 2}, {500000, 7400001, 2}}));
  EXPECT_EQ(faces[1]->pts[2], (cad::Pt{500001, 7400001, 2}));
  EXPECT_EQ(faces[2]->layer, "Triangulação_Referencia");
  EXPECT_EQ(faces[4]->pts[1], (cad::Pt{500002, 7400002, 5}));
  const auto linhas = DoTipo(d, "LWPOLYLINE");
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0]->layer, "Área de Cálculo de Volume");
  EXPECT_EQ(linhas[0]->Coordinates(),
            (std::vector<double>{500000, 7400000, 500001, 7400000, 500001, 7400001, 500000, 7400000}));
  EXPECT_EQ(d.LayerTable().Find("Triangulação_Medicão")->color, 1);
  EXPECT_EQ(d.LayerTable().Find("Triangulação_Referencia")->color, 4);
  EXPECT_EQ(d.LayerTable().Find("Área de Cálculo de Volume")->color, 2);
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].text, "Triangulação desenhada com sucesso!!");
  EXPECT_EQ(st.PanelText(0), "");
}

TEST_F(Comandos, SmallModelsAndAreaTranslation) {
  // Measured surface of 2 triangles: no faces but its layer is made; a reference of 2
  // triangles still gets the area and the closing message.
  const struct {
    long double mx, my;
    std::vector<double> esperado;
  } casos[] = {
      {0, 0, {300000, 7000000, 300001, 7000000}},  // both zero: the reference's
      {0, 10, {0, 10, 1, 10}},                    // only x zero: the measured one's
  };
  for (const auto& c : casos) {
    platform::ScopedScriptedDialogs dialogs;
    D().ClearDrawing();
    TDelaunay mat, ref;
    Modelo(mat, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {2, 4, 3}});
    Modelo(ref, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {2, 4, 3}});
    mat.TranslacaoX = c.mx;
    mat.TranslacaoY = c.my;
    ref.TranslacaoX = 300000;
    ref.TranslacaoY = 7000000;
    platform::MemoryProgressBar pb;
    platform::MemoryStatusBar st;
    ASSERT_TRUE(DesenhaModelosNoCad(mat, ref, Pontos({{0, 0}, {1, 0}}), pb, st, nullptr));
    cad::Document& d = Relido();
    EXPECT_TRUE(DoTipo(d, "3DFACE").empty());
    ASSERT_NE(d.LayerTable().Find("Triangulação_Medicão"), nullptr);
    const auto linhas = DoTipo(d, "LWPOLYLINE");
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0]->Coordinates(), c.esperado);
    EXPECT_EQ(dialogs.messages().size(), 1u);
  }
}

TEST(DrawModels, NoProgramStopsWithItsMessage) {
  cad::RevokeAllActiveObjects();
  acad = tAcadParams{};
  platform::ScopedScriptedDialogs dialogs;
  TDelaunay mat, ref;
  Modelo(mat, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  platform::MemoryProgressBar pb;
  platform::MemoryStatusBar st;
  EXPECT_FALSE(DesenhaModelosNoCad(mat, ref, {}, pb, st, nullptr));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].text, "O AutoCAD/BricsCad deve estar aberto para que o sistema possa funcionar.");
}

TEST(ExchangeFile, RealForm) {
  const struct {
    long double v;
    const char* texto;
  } casos[] = {
      {500, " 5.00000000000000E+0002"},
      {-0.5, "-5.00000000000000E-0001"},
      {0, " 0.00000000000000E+0000"},
      {-0.0L, " 0.00000000000000E+0000"},
      {1000, " 1.00000000000000E+0003"},
      {7400001.123456789L, " 7.40000112345679E+0006"},
      {-9.999999999999999L, "-1.00000000000000E+0001"},
      {1e-300L, " 1.00000000000000E-0300"},
      {1e2000L, " 1.00000000000000E+2000"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(RealTri(c.v), c.texto);
    EXPECT_EQ(RealTri(c.v).size(), 23u);
  }
}

TEST(ExchangeFile, Golden) {
  TDelaunay ref, aux;
  Modelo(ref, {{10, 20, 1}, {11, 20, 2}, {10, 21, 3}, {11, 21, 4}}, {{1, 2, 3}, {2, 4, 3}});
  ref.Triangle[2].Invalido = true;
  ref.TranslacaoX = 1000;
  ref.TranslacaoY = 2000;
  // One corner 0.004/0.003 from reference vertex 1 (snaps), one 0.02 away (keeps its own).
  Modelo(aux, {{10.004, 20.003, 5}, {11.02, 20, 6}, {10.5, 20.5, -7}}, {{1, 2, 3}});
  const std::string esperado =
      "25\r\n"
      " 5.00000000000000E+0002\r\n"
      "1\r\n"
      "-9999\r\n"
      "9\r\n"
      " 1.01000000000000E+0003\r\n 2.02000000000000E+0003\r\n 1.00000000000000E+0000\r\n"
      " 1.01100000000000E+0003\r\n 2.02000000000000E+0003\r\n 2.00000000000000E+0000\r\n"
      " 1.01000000000000E+0003\r\n 2.02100000000000E+0003\r\n 3.00000000000000E+0000\r\n"
      " 1.01000000000000E+0003\r\n 2.02000000000000E+0003\r\n 1.50000000000000E+0001\r\n"
      " 1.01102000000000E+0003\r\n 2.02000000000000E+0003\r\n 1.60000000000000E+0001\r\n"
      " 1.01050000000000E+0003\r\n 2.02050000000000E+0003\r\n 3.00000000000000E+0000\r\n"
      "FIM\r\n";
  EXPECT_EQ(ConteudoDtmTri(25, 500, ref, aux, 1000, 2000, 10), esperado);

  // No measured triangles: the reference alone, line 5 still counting every slot.
  TDelaunay vazio;
  const std::string s = ConteudoDtmTri(15, 1000, ref, vazio, 0, 0, 0);
  EXPECT_EQ(s.substr(0, s.find("\r\n 1.01")), "15\r\n 1.00000000000000E+0003\r\n1\r\n-9999\r\n6");
  EXPECT_EQ(s.substr(s.size() - 5), "FIM\r\n");
}

TEST(ExchangeFile, SnapThroughTheGridEqualsTheFullScan) {
  // Reference vertices on a centimetre lattice with repeats and switched-off ones; measured
  // corners on, near and between them, so that many lie within 0.01 of several vertices.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> cm(0, 60);
  std::uniform_real_distribution<double> perto(-0.012, 0.012);
  for (const double origem : {0.0, 512.0 - 0.3, 7.4e6}) {
    SCOPED_TRACE(origem);
    std::vector<std::array<double, 3>> rv, mv;
    std::vector<std::array<Integer, 3>> rt, mt;
    for (int i = 0; i < 600; ++i) rv.push_back({origem + cm(rng) * 0.01, cm(rng) * 0.01, double(i)});
    for (int i = 0; i < 600; i += 3) rt.push_back({i + 1, i + 2, i + 3});
    for (int i = 0; i < 900; ++i) {
      const auto& b = rv[size_t(rng() % rv.size())];
      mv.push_back({b[0] + (i % 4 ? perto(rng) : 0), b[1] + (i % 5 ? perto(rng) : 0), 1});
    }
    for (int i = 0; i < 900; i += 3) mt.push_back({i + 1, i + 2, i + 3});
    TDelaunay ref, aux;
    Modelo(ref, rv, rt);
    Modelo(aux, mv, mt);
    for (Integer i = 1; i < ref.tPoints; i += 7) ref.Vertex[i].invalido = true;
    const std::string rapido = ConteudoDtmTri(25, 500, ref, aux, 1000, 2000, 10);
    const std::string simples = [&] {
      const UVolume::TUsoIndiceCaixas semGrade(false);
      return ConteudoDtmTri(25, 500, ref, aux, 1000, 2000, 10);
    }();
    EXPECT_EQ(rapido, simples);
  }
}

// The last vertex of a compacted reference (slot tPoints, as a volume calculation leaves it)
// takes the measured corners on it like any other, with and without the grid.
TEST(ExchangeFile, SnapToTheLastVertexOfACompactedReference) {
  TDelaunay livre, compactado, aux;
  Modelo(livre, {{10, 20, 1}, {11, 20, 2}, {10, 21, 3}}, {{1, 2, 3}});
  Modelo(compactado, {{10, 20, 1}, {11, 20, 2}, {10, 21, 3}}, {{1, 2, 3}});
  compactado.tPoints = 3;
  Modelo(aux, {{10.004, 21.003, 5}, {11, 21, 6}, {10.5, 20.5, 7}}, {{1, 2, 3}});
  for (const bool grade : {true, false}) {
    SCOPED_TRACE(grade);
    const UVolume::TUsoIndiceCaixas uso(grade);
    const std::string s = ConteudoDtmTri(25, 500, compactado, aux, 1000, 2000, 10);
    EXPECT_EQ(s, ConteudoDtmTri(25, 500, livre, aux, 1000, 2000, 10));
    EXPECT_NE(s.find(" 1.01000000000000E+0003\r\n 2.02100000000000E+0003\r\n 1.50000000000000E+0001"),
              std::string::npos);
  }
}

TEST(ExchangeFile, ScaleAndCommand) {
  const struct {
    const char* texto;
    bool ok;
    int32_t escala;
  } casos[] = {{"500", true, 500}, {"-200", true, -200}, {"abc", false, 0}, {"0", false, 0},
               {"", false, 0},     {"2.5", false, 0},    {"1e3", false, 0}};
  for (const auto& c : casos) {
    int32_t e = 0;
    EXPECT_EQ(EscalaValida(c.texto, e), c.ok) << c.texto;
    EXPECT_EQ(e, c.escala) << c.texto;
  }
  EXPECT_EQ(ComandoCurvas(true, false), "_curvas V");
  EXPECT_EQ(ComandoCurvas(false, true), "_curvas S V");
  EXPECT_EQ(ComandoCurvas(false, false), "_curvas N V");
}

TEST_F(Comandos, VolumeTable) {
  ValoresTabela v{"12.50 m3", "20.00 m3", "-10.50 m3 (x%)", "1,2", "300.00", "101.00", "1/2", true};
  std::vector<std::string> prompts;
  cad::SetPointProvider([&](const std::string& p) -> std::optional<cad::Pt> {
    prompts.push_back(p);
    return cad::Pt{1000, 500, 7};
  });
  D().Layers().Add("TABELA_VOLUME").SetColor(3);
  ASSERT_TRUE(abrecad());
  ASSERT_TRUE(CAD_DesenhaTabelaVolumes(v));
  EXPECT_EQ(prompts, std::vector<std::string>{"Selecione o local do Início da Tabela:"});
  EXPECT_EQ(D().undoDepth, 0);
  ASSERT_NE(D().Groups().Find("TABELA"), nullptr);
  EXPECT_TRUE(D().Groups().Find("TABELA")->handles.empty());

  cad::Document& d = Relido();
  const auto textos = DoTipo(d, "TEXT");
  ASSERT_EQ(textos.size(), 15u);
  EXPECT_EQ(textos[0]->text, "Resumo de Corte/Aterro");
  EXPECT_EQ(textos[0]->alignment, 9);
  EXPECT_EQ(textos[0]->alignmentPoint, (cad::Pt{1000, 502, 0}));
  EXPECT_DOUBLE_EQ(textos[0]->height, 1.5);
  const double centros[7] = {1009, 1027, 1048, 1070, 1090, 1110, 1130};
  const char* titulos[7] = {"VOLUME DE CORTE", "VOLUME DE ATERRO", "DIFERENÇA",   "FATOR DE EMPOLAMENTO",
                            "ÁREA COMUM (M2)", "COTA DO PLATÔ",    "RAMPA DO TALUDE"};
  const std::string valores[7] = {v.corte, v.aterro, v.diferenca, v.fator, v.area, v.cota, v.rampa};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(textos[1 + i]->text, titulos[i]);
    EXPECT_EQ(textos[1 + i]->alignmentPoint, (cad::Pt{centros[i], 499, 0}));
    EXPECT_EQ(textos[8 + i]->text, valores[i]);
    EXPECT_EQ(textos[8 + i]->alignmentPoint, (cad::Pt{centros[i], 497, 0}));
    EXPECT_EQ(textos[8 + i]->alignment, 10);
    EXPECT_EQ(textos[8 + i]->styleName, "ARIAL");
    EXPECT_NEAR(textos[8 + i]->rotation, 0, 1e-12);
  }
  const auto linhas = DoTipo(d, "LWPOLYLINE");
  ASSERT_EQ(linhas.size(), 12u);
  std::vector<std::vector<double>> horizontais;
  for (const auto* l : linhas) {
    EXPECT_EQ(l->layer, "TABELA_VOLUME");
    const auto c = l->Coordinates();
    if (c[1] == c[3]) horizontais.push_back(c);
  }
  EXPECT_EQ(horizontais, (std::vector<std::vector<double>>{{1000, 500, 1140, 500},
                                                           {1000, 498, 1140, 498},
                                                           {1000, 498, 1140, 498},
                                                           {1000, 496, 1140, 496}}));
  EXPECT_EQ(d.LayerTable().Find("TABELA_VOLUME")->color, 3);
}

TEST_F(Comandos, VolumeTableFiveColumnsAndCancelledPick) {
  ValoresTabela v{"1.00 m3", "2.00 m3", "3.00 m3 ", "1", "4.00", "", "", false};
  cad::SetPointProvider([](const std::string&) { return std::optional<cad::Pt>{}; });
  ASSERT_TRUE(abrecad());
  EXPECT_FALSE(CAD_DesenhaTabelaVolumes(v));
  EXPECT_TRUE(D().Entities().empty());
  EXPECT_EQ(D().Groups().Find("TABELA"), nullptr);
  EXPECT_EQ(D().undoDepth, 0);

  cad::SetPointProvider([](const std::string&) { return std::optional<cad::Pt>{cad::Pt{0, 0, 0}}; });
  ASSERT_TRUE(CAD_DesenhaTabelaVolumes(v));
  cad::Document& d = Relido();
  EXPECT_EQ(DoTipo(d, "TEXT").size(), 11u);
  const auto linhas = DoTipo(d, "LWPOLYLINE");
  ASSERT_EQ(linhas.size(), 10u);
  std::vector<double> verticais;
  for (const auto* l : linhas) {
    const auto c = l->Coordinates();
    EXPECT_LE(std::max(c[0], c[2]), 100);
    if (c[0] == c[2]) verticais.push_back(c[0]);
  }
  EXPECT_EQ(verticais, (std::vector<double>{0, 18, 36, 60, 80, 100}));
}

TEST_F(Comandos, ContourCommandReadsTheExchangeFile) {
  // The plane z = x over [0, 10]^2: a contour at every whole x from 0 to 10.
  TDelaunay plano;
  Grade(plano, 10, [](int i, int j) { return std::array<double, 3>{double(i), double(j), double(i)}; });
  plano.TranslacaoX = 1000;
  const auto curvas = Curvas(plano);
  const std::string arquivo = dir.file("dtm.tri");
  std::string erro;
  ASSERT_EQ(curvas.size(), 11u);
  for (const cad::Entity* c : curvas) {
    const double x = c->pts.front()[0];
    EXPECT_EQ(c->elevation, x - 1000);
    EXPECT_EQ(c->pts.size(), 11u);
    for (const cad::Pt& p : c->pts) EXPECT_DOUBLE_EQ(p[0], x);
    EXPECT_EQ(c->layer, std::fmod(c->elevation, 5) == 0 ? "CURVAS_MESTRAS" : "CURVAS_NORMAIS");
    ASSERT_EQ(c->xdata.size(), 1u);
    EXPECT_EQ(c->xdata[0].app, "CURVAS");
  }
  // The next selection finds them; "S" replaces them, "N" keeps them.
  D().Add3DFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0});
  ASSERT_TRUE(abrecad());
  EXPECT_EQ(Cad_SelecionaCurvas().Count(), 12);
  ASSERT_TRUE(cad::ExecutaComandoCad(D(), "_curvas S V\r", arquivo, &erro));
  EXPECT_EQ(D().Entities().size(), 11u);
  ASSERT_TRUE(cad::ExecutaComandoCad(D(), "_curvas N V\r", arquivo, &erro));
  EXPECT_EQ(D().Entities().size(), 22u);

  // A file cut short or missing changes nothing.
  const std::string inteiro = testsupport::ReadFile(arquivo);
  for (const std::string& ruim : {inteiro.substr(0, inteiro.size() - 6), inteiro.substr(0, 40), std::string()}) {
    testsupport::WriteFile(arquivo, ruim);
    EXPECT_FALSE(cad::ExecutaComandoCad(D(), "_curvas S V", arquivo, &erro));
    EXPECT_EQ(D().Entities().size(), 22u);
  }
  EXPECT_FALSE(cad::ExecutaComandoCad(D(), "_curvas V", dir.file("nada.tri"), &erro));
  EXPECT_TRUE(cad::ExecutaComandoCad(D(), "_outro", dir.file("nada.tri"), &erro));
}

// A drawing that holds the drawn models (one face per triangle): the old contours and faces
// are selected once each and all erased. Selection and erasure are one pass each; a search of
// the list per face took minutes on a drawing of the models.
TEST_F(Comandos, ContourCommandOnADrawingOfManyFaces) {
  constexpr int kFaces = 3000;
  for (int i = 0; i < kFaces; ++i) {
    const double x = 500000 + i % 200, y = 7400000 + i / 200;
    D().Add3DFace({x, y, 100}, {x + 1, y, 100}, {x, y + 1, 101}, {x, y + 1, 101});
  }
  TDelaunay plano, vazio;
  Modelo(plano, {{0, 0, 0}, {2, 0, 2}, {0, 2, 0}}, {{1, 2, 3}});
  const std::string arquivo = dir.file("dtm.tri");
  testsupport::WriteFile(arquivo, ConteudoDtmTri(25, 500, plano, vazio, 0, 0, 0));
  ASSERT_TRUE(abrecad());
  EXPECT_EQ(Cad_SelecionaCurvas().Count(), kFaces);
  std::string erro;
  ASSERT_TRUE(cad::ExecutaComandoCad(D(), "_curvas S V\r", arquivo, &erro)) << erro;
  EXPECT_EQ(DoTipo(D(), "3DFACE").size(), 0u);
  EXPECT_EQ(DoTipo(D(), "LWPOLYLINE").size(), 2u);  // the levels 0 and 1
}

// A valley whose bottom or a ridge whose top lies on a level: both sides give that edge, which
// is drawn once, not as a line that runs to the end and back.
TEST_F(Comandos, ContourAlongAValleyBottomIsDrawnOnce) {
  // The sides rise (a valley) or fall (a ridge) half a unit from the line x = 1 at level 10.
  for (double lado : {0.5, -0.5}) {
    SCOPED_TRACE(lado);
    ApagaTudo();
    TDelaunay vale;
    Grade(vale, 2, [lado](int i, int j) {
      return std::array<double, 3>{500000.0 + i, 7400000.0 + j, 10.0 + lado * std::abs(i - 1)};
    });
    const auto curvas = Curvas(vale);
    ASSERT_EQ(curvas.size(), 1u);
    EXPECT_EQ(curvas[0]->elevation, 10);
    std::vector<cad::Pt> pts = curvas[0]->pts;
    if (pts.front()[1] > pts.back()[1]) std::reverse(pts.begin(), pts.end());
    EXPECT_EQ(pts, (std::vector<cad::Pt>{{500001, 7400000, 0}, {500001, 7400001, 0}, {500001, 7400002, 0}}));
  }
}

// A flat 20 x 20 platform with slopes 2 wide: its rim and its slope line are contours whether
// the slopes fall away (fill) or rise (cut), each drawn once as a closed line.
TEST_F(Comandos, PlatformRimOnALevelIsDrawnInFillAndInCut) {
  struct Caso {
    const char* nome;
    double plato, borda;
    std::map<double, double> perimetros;  // level: length of its one closed line
  } casos[] = {
      {"fill", 3, 1, {{1, 96}, {2, 88}, {3, 80}}},
      {"cut", 0, 1, {{0, 80}, {1, 96}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ApagaTudo();
    // Vertices 1..4 the platform's corners, 5..8 the slope line's.
    TDelaunay m;
    Modelo(m,
           {{0, 0, c.plato}, {20, 0, c.plato}, {20, 20, c.plato}, {0, 20, c.plato},
            {-2, -2, c.borda}, {22, -2, c.borda}, {22, 22, c.borda}, {-2, 22, c.borda}},
           {{1, 2, 3}, {1, 3, 4},
            {5, 6, 2}, {5, 2, 1}, {6, 7, 3}, {6, 3, 2}, {7, 8, 4}, {7, 4, 3}, {8, 5, 1}, {8, 1, 4}});
    m.TranslacaoX = 500000;
    m.TranslacaoY = 7400000;
    std::map<double, double> perimetros;
    for (const cad::Entity* e : Curvas(m)) {
      EXPECT_EQ(perimetros.count(e->elevation), 0u) << e->elevation;
      EXPECT_EQ(e->pts.front(), e->pts.back()) << e->elevation;
      double l = 0;
      for (size_t i = 1; i < e->pts.size(); ++i)
        l += std::hypot(e->pts[i][0] - e->pts[i - 1][0], e->pts[i][1] - e->pts[i - 1][1]);
      perimetros[e->elevation] = l;
    }
    EXPECT_EQ(perimetros, c.perimetros);
  }
}
