// The CAD object model of the stand-in and its drawing file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cadlink/CadApi.h"
#include "cadlink/CadDxf.h"
#include "cadlink/CadSession.h"
#include "tests/support/ChildRun.h"
#include "tests/support/TestFiles.h"

using cad::CadError;
using cad::Pt;
using cad::Var;

namespace {

// A session with an empty drawing that is never stored.
struct Sessao {
  cad::CadSession s{"Teste.Application"};
  cad::Document& d = Novo(s);
  static cad::Document& Novo(cad::CadSession& s) {
    s.NovoDesenho("");
    return *s.Desenho();
  }
};

// The drawing `dxf` read (into x), written and read again (into y).
void IdaEVolta(const std::string& dxf, Sessao& x, Sessao& y) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("a.dxf"), dxf);
  std::string erro;
  ASSERT_TRUE(cad::LeDxf(x.d, dir.file("a.dxf"), &erro)) << erro;
  ASSERT_TRUE(cad::EscreveDxf(x.d, dir.file("b.dxf"), &erro)) << erro;
  ASSERT_TRUE(cad::LeDxf(y.d, dir.file("b.dxf"), &erro)) << erro;
}

}  // namespace

TEST(CadObjectModel, FailingMembers) {
  Sessao x;
  cad::Document& d = x.d;
  d.Layers().Add("A");
  cad::Entity& face = d.Add3DFace({0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {0, 1, 3});
  cad::Entity& lw = d.AddLightweightPolyline({1, 2, 3, 4, 5, 6});
  cad::Entity& tx = d.AddText("t", {1, 1, 0}, 2);
  const struct {
    const char* nome;
    std::function<void()> chamada;
  } falhas[] = {
      {"layer add of an existing name", [&] { d.Layers().Add("a"); }},
      {"layer item of a missing name", [&] { d.Layers().Item("B"); }},
      {"style add of an existing name", [&] { d.TextStyles().Add("STANDARD"); }},
      {"group item of a missing name", [&] { d.Groups().Item("TABELA"); }},
      {"selection set item of a missing name", [&] { d.SelectionSetsCol().Item("X"); }},
      {"selection set item past the count", [&] { d.SelectionSetsCol().Item(0); }},
      {"polyline of one vertex", [&] { d.AddLightweightPolyline({1, 2}); }},
      {"coordinates of a text", [&] { tx.Coordinates(); }},
      {"coordinate past the last", [&] { lw.Coordinate(6); }},
      {"alignment point of a left-aligned text", [&] { tx.SetTextAlignmentPoint({0, 0, 0}); }},
      {"point pick cancelled", [&] { d.GetPoint("Ponto:"); }},
  };
  for (const auto& f : falhas) EXPECT_THROW(f.chamada(), CadError) << f.nome;

  EXPECT_EQ(lw.Coordinates(), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(face.Coordinates(), (std::vector<double>{0, 0, 1, 1, 0, 2, 0, 1, 3, 0, 1, 3}));
  EXPECT_EQ(lw.Coordinate(5), 6);
}

TEST(CadObjectModel, SelectionFilterTakesFacesAndTaggedEntities) {
  Sessao x;
  cad::Document& d = x.d;
  const int face = d.Add3DFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}).handle;
  d.AddLightweightPolyline({0, 0, 1, 1});  // plain: left out
  cad::Entity& curva = d.AddLightweightPolyline({0, 0, 2, 2});
  curva.xdata.push_back({"CURVAS", {10}});
  d.AddText("x", {0, 0, 0}, 1);
  cad::SelectionSet& s = d.SelectionSetsCol().Add("S");
  const std::vector<int16_t> codes{-4, 0, 1001, -4};
  const std::vector<Var> values{std::string("<or"), std::string("3DFACE"), std::string("CURVAS"),
                                std::string("or>")};
  s.Select(5, {0, 0, 0}, {0, 0, 0}, codes, values);
  EXPECT_EQ(s.Handles(), (std::vector<int>{face, curva.handle}));
  EXPECT_THROW(s.Select(5, {}, {}, {-4, 0}, {std::string("<or"), std::string("3DFACE")}), CadError);
}

TEST(CadDrawingFile, WrittenAndReadBack) {
  testsupport::TempDir dir;
  const std::string arq = dir.path() + "/obra.dxf";
  {
    cad::CadSession s{"Teste.Application"};
    s.NovoDesenho(arq);
    cad::Document& d = *s.Desenho();
    cad::Layer& m = d.Layers().Add("Triangulação_Medicão");
    m.SetColor(1);
    d.SetActiveLayer(m);
    d.Add3DFace({1000.5, 2000.25, 10}, {1010, 2000, 11}, {1000, 2010, 12.125}, {1000, 2010, 12.125});
    cad::Layer& a = d.Layers().Add("Área de Cálculo de Volume");
    a.SetColor(2);
    d.SetActiveLayer(a);
    d.AddLightweightPolyline({1001, 2002, 1003, 2004, 1001, 2002});
    cad::TextStyle& st = d.TextStyles().Add("ARIAL");
    st.SetFontFile("C:\\Windows\\fonts\\arial.ttf");
    d.SetActiveTextStyle(st);
    cad::Entity& t = d.AddText("Volume (m3): 12.50 – ç", {5, 6, 0}, 2.5);
    t.SetRotation(std::numbers::pi / 2);
    t.SetColor(7);
    t.SetAlignment(10);
    t.SetTextAlignmentPoint({5, 6, 0});
    d.AddLightweightPolyline({0, 0, 9, 9}).xdata.push_back({"CURVAS", {105}});
    d.SetVariable("USERR1", 3);
    std::string erro;
    ASSERT_TRUE(s.Gravar(&erro)) << erro;
    ASSERT_TRUE(s.Fechar(&erro));
  }
  // Names and texts are stored in Windows-1252, as other programs read them.
  const std::string bytes = testsupport::ReadFile(arq);
  EXPECT_NE(bytes.find("Triangula\xE7\xE3o_Medic\xE3o"), std::string::npos);
  EXPECT_NE(bytes.find("12.50 \x96 \xE7"), std::string::npos);
  // The file opened here is ours ("_bramolt" is added to other names): read, compare.
  cad::CadSession s2{"Teste.Application"};
  std::string erro;
  ASSERT_TRUE(s2.AbrirDesenho(arq, &erro)) << erro;
  const cad::Document& d = *s2.Desenho();
  cad::Document& dm = *s2.Desenho();
  ASSERT_NE(dm.Layers().Find("Triangulação_Medicão"), nullptr);
  EXPECT_EQ(dm.Layers().Find("Triangulação_Medicão")->color, 1);
  ASSERT_NE(dm.Layers().Find("Área de Cálculo de Volume"), nullptr);
  EXPECT_EQ(dm.Layers().Find("Área de Cálculo de Volume")->color, 2);
  ASSERT_NE(dm.TextStyles().Find("ARIAL"), nullptr);
  EXPECT_EQ(dm.TextStyles().Find("ARIAL")->fontFile, "C:\\Windows\\fonts\\arial.ttf");
  EXPECT_EQ(std::get<double>(d.Variables().at("USERR1")), 3.0);
  EXPECT_EQ(std::get<std::string>(d.Variables().at("CLAYER")), "Área de Cálculo de Volume");
  EXPECT_EQ(std::get<std::string>(d.Variables().at("TEXTSTYLE")), "ARIAL");

  const auto& es = d.Entities();
  ASSERT_EQ(es.size(), 4u);
  EXPECT_EQ(es[0]->type, "3DFACE");
  EXPECT_EQ(es[0]->layer, "Triangulação_Medicão");
  EXPECT_EQ(es[0]->color, 256);
  EXPECT_EQ(es[0]->Coordinates(),
            (std::vector<double>{1000.5, 2000.25, 10, 1010, 2000, 11, 1000, 2010, 12.125, 1000, 2010, 12.125}));
  EXPECT_EQ(es[1]->type, "LWPOLYLINE");
  EXPECT_EQ(es[1]->layer, "Área de Cálculo de Volume");
  EXPECT_EQ(es[1]->Coordinates(), (std::vector<double>{1001, 2002, 1003, 2004, 1001, 2002}));
  EXPECT_TRUE(es[1]->xdata.empty());
  EXPECT_EQ(es[2]->type, "TEXT");
  EXPECT_EQ(es[2]->text, "Volume (m3): 12.50 – ç");
  EXPECT_EQ(es[2]->styleName, "ARIAL");
  EXPECT_NEAR(es[2]->rotation, std::numbers::pi / 2, 1e-12);
  EXPECT_EQ(es[2]->color, 7);
  EXPECT_EQ(es[2]->alignment, 10);
  EXPECT_EQ(es[2]->height, 2.5);
  ASSERT_EQ(es[3]->xdata.size(), 1u);
  EXPECT_EQ(es[3]->xdata[0].app, "CURVAS");
  EXPECT_EQ(es[3]->xdata[0].reals, std::vector<double>{105});
}

TEST(CadDrawingFile, SourceDrawingIsNeverOverwritten) {
  testsupport::TempDir dir;
  const std::string fonte = dir.path() + "/levantamento.dxf";
  {
    cad::CadSession s{"Teste.Application"};
    s.NovoDesenho(fonte);
    s.Desenho()->AddLightweightPolyline({0, 0, 1, 1});
    ASSERT_TRUE(s.Fechar(nullptr));
  }
  const std::string antes = testsupport::ReadFile(fonte);
  cad::CadSession s{"Teste.Application"};
  ASSERT_TRUE(s.AbrirDesenho(fonte, nullptr));
  EXPECT_EQ(s.ArquivoSaida(), dir.path() + "/levantamento_bramolt.dxf");
  s.Desenho()->Add3DFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0});
  ASSERT_TRUE(s.Gravar(nullptr));
  EXPECT_EQ(testsupport::ReadFile(fonte), antes);
  cad::CadSession s3{"Outro.Application"};
  ASSERT_TRUE(s3.AbrirDesenho(s.ArquivoSaida(), nullptr));
  EXPECT_EQ(s3.Desenho()->Entities().size(), 2u);
}

// A value is one line of the file: a line break in a text (a value pasted from a spreadsheet
// ends in one) must not cut the file into pairs that no reader can take.
TEST(CadDrawingFile, LineBreaksInTextsKeepTheFileReadable) {
  testsupport::TempDir dir;
  const struct {
    std::string texto, lido;
  } casos[] = {{"1.25\n", "1.25"}, {"a\r\nb", "a  b"}, {"\n0\nEOF", "0 EOF"}};
  const std::string arq = dir.path() + "/quebras.dxf";
  {
    cad::CadSession s{"Teste.Application"};
    s.NovoDesenho(arq);
    s.Desenho()->Layers().Add("camada\n1");
    for (const auto& c : casos) s.Desenho()->AddText(c.texto, {1, 2, 0}, 1.0);
    std::string erro;
    ASSERT_TRUE(s.Gravar(&erro)) << erro;
  }
  cad::CadSession s2{"Teste.Application"};
  std::string erro;
  ASSERT_TRUE(s2.AbrirDesenho(arq, &erro)) << erro;
  EXPECT_NE(s2.Desenho()->Layers().Find("camada 1"), nullptr);
  const auto& es = s2.Desenho()->Entities();
  ASSERT_EQ(es.size(), std::size(casos));
  for (size_t i = 0; i < es.size(); ++i) EXPECT_EQ(es[i]->text, casos[i].lido) << i;
}

TEST(CadDrawingFile, UnreadableFilesLeaveTheDrawing) {
  testsupport::TempDir dir;
  Sessao x;
  x.d.AddLightweightPolyline({0, 0, 1, 1});
  const std::string ok = dir.path() + "/ok.dxf";
  ASSERT_TRUE(cad::EscreveDxf(x.d, ok, nullptr));
  const std::string texto = testsupport::ReadFile(ok);
  const std::string cortado = dir.file("cortado.dxf");
  testsupport::WriteFile(cortado, texto.substr(0, texto.size() / 2));
  const struct {
    const char* nome;
    std::string arquivo;
  } casos[] = {{"missing", dir.file("nada.dxf")}, {"cut before its end", cortado}};
  for (const auto& c : casos) {
    std::string erro;
    EXPECT_FALSE(cad::LeDxf(x.d, c.arquivo, &erro)) << c.nome;
    EXPECT_FALSE(erro.empty()) << c.nome;
    EXPECT_EQ(x.d.Entities().size(), 1u) << c.nome;
  }
}

// Files that once crashed the reader, took gigabytes or read as an empty drawing: each is
// refused with its reason, within a bounded memory, and the open drawing stays.
TEST(CadDrawingFile, MalformedDrawingsAreRefusedWithTheReason) {
  testsupport::TempDir dir;
  const std::string ent = "0\nSECTION\n2\nENTITIES\n";
  const std::string fim = "0\nENDSEC\n0\nEOF\n";
  const std::string lw2 = "0\nLWPOLYLINE\n8\n0\n90\n2\n10\n0\n20\n0\n10\n1\n20\n1\n";
  const struct {
    const char* nome;
    std::string bytes;
    const char* motivo;
  } casos[] = {
      {"count of 600000000 after one of 2", ent + "0\nLWPOLYLINE\n90\n2\n90\n600000000\n" + fim, "contagem repetida"},
      {"spline knot count", ent + "0\nSPLINE\n72\n2\n72\n600000000\n" + fim, "contagem repetida"},
      {"spline control point count", ent + "0\nSPLINE\n73\n600000000\n" + fim, "SPLINE declara 600000000"},
      {"spline fit point count", ent + "0\nSPLINE\n74\n-1\n" + fim, "SPLINE declara -1"},
      {"leader vertex count", ent + "0\nLEADER\n76\n600000000\n" + fim, "LEADER declara 600000000"},
      {"count of 321474647 with no vertex", "\nLWPOLYLINE\n90\n321474647EOF", "não é um desenho"},
      {"count larger than its vertices", ent + "0\nLWPOLYLINE\n90\n321474647\n10\n0\n20\n0\n" + fim,
       "LWPOLYLINE declara 321474647 elementos e traz 1"},
      {"vertices without their count", ent + "0\nLWPOLYLINE\n10\n0\n20\n0\n" + fim, "LWPOLYLINE declara 0 vértices e traz 1"},
      {"count that is not a number", ent + "0\nLWPOLYLINE\n90\nmuitos\n" + fim, "linha 8: valor inválido no grupo 90"},
      {"comment naming the library", "999\ndxflib\nEOF", "não é um desenho"},
      {"comment naming the library, then a drawing", "999\ndxflib\n" + ent + fim, ""},
      {"drawing after a UTF-8 mark", "\xEF\xBB\xBF" + ent + fim, ""},
      {"text holding the end marker", "this is not a drawing EOF\n", "não é um desenho"},
      {"empty file", "", "não é um desenho"},
      {"binary drawing", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), "não é um desenho"},
      {"group code that is not a number", ent + "x\nLINE\n" + fim, "linha 5: código de grupo inválido"},
      {"group code out of range", ent + "5000\nLINE\n" + fim, "linha 5: código de grupo inválido"},
      {"coordinate that is not a number", ent + "0\nLINE\n10\n1,5\n" + fim, "linha 8: valor inválido no grupo 10"},
      {"infinite coordinate", ent + "0\nLINE\n20\n1e400\n" + fim, "valor inválido no grupo 20"},
      {"NaN coordinate", ent + "0\nLINE\n30\nnan\n" + fim, "valor inválido no grupo 30"},
      {"colour past the integers", ent + "0\nLINE\n62\n99999999999\n" + fim, "valor inválido no grupo 62"},
      {"coordinate longer than the reader's buffer", ent + "0\nLINE\n10\n" + std::string(5000, '1') + "\n" + fim,
       "linha longa demais"},
      {"block without its end marker", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nENDSEC\n" + ent + lw2 + fim,
       "linha 5: BLOCK sem ENDBLK"},
      {"block inside a block", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nBLOCK\n2\nC\n0\nENDBLK\n" + fim,
       "linha 5: BLOCK sem ENDBLK"},
      {"cut before its end marker", ent + lw2, "termina antes do fim"},
      {"last group without its value", ent + lw2 + "0\n", "termina antes do fim"},
  };
  for (const auto& c : casos) {
    const std::string arq = dir.file("d.dxf");
    testsupport::WriteFile(arq, c.bytes);
    const auto r = testsupport::RunInChild([&] {
      cad::CadSession s{"Teste.Application"};
      s.NovoDesenho("");
      cad::Document& d = *s.Desenho();
      d.AddLightweightPolyline({0, 0, 1, 1});
      std::string erro;
      const bool lido = cad::LeDxf(d, arq, &erro);
      if (*c.motivo == 0) return lido && d.Entities().empty() ? 0 : 1;
      if (lido) return 2;
      if (erro.find(c.motivo) == std::string::npos || erro.find(arq) == std::string::npos) return 3;
      return d.Entities().size() == 1 ? 0 : 4;
    });
    EXPECT_TRUE(r.exited) << c.nome;
    EXPECT_EQ(r.code, 0) << c.nome;
    EXPECT_LT(r.peakBytes, 64u << 20) << c.nome;
  }
}

// Texts longer than a line of the reader's buffer (a note pasted into the drawing, or one in a
// script the file holds as \U+XXXX) are written, so they must be read back: a drawing that
// cannot be opened again is lost work.
TEST(CadDrawingFile, LongTextsSurviveTheFile) {
  std::string ideogramas;
  for (int i = 0; i < 200; ++i) ideogramas += "字";  // 7 bytes each in the file
  const std::string textos[] = {std::string(1023, 'a'), std::string(5000, 'b') + " fim", ideogramas,
                                "\x1A" "0", "\x1A", "\x1A" "99"};
  const std::string camada(2000, 'c');
  Sessao x, y;
  x.d.SetActiveLayer(x.d.Layers().Add(camada));
  for (const auto& t : textos) x.d.AddText(t, {1, 2, 0}, 1.0);
  testsupport::TempDir dir;
  std::string erro;
  ASSERT_TRUE(cad::EscreveDxf(x.d, dir.file("a.dxf"), &erro)) << erro;
  ASSERT_TRUE(cad::LeDxf(y.d, dir.file("a.dxf"), &erro)) << erro;
  EXPECT_NE(y.d.Layers().Find(camada), nullptr);
  EXPECT_EQ(std::get<std::string>(y.d.Variables().at("CLAYER")), camada);
  const auto& es = y.d.Entities();
  ASSERT_EQ(es.size(), std::size(textos));
  for (size_t i = 0; i < es.size(); ++i) {
    EXPECT_EQ(es[i]->text, textos[i]) << i;
    EXPECT_EQ(es[i]->layer, camada) << i;
  }
}

// Texts come in by the code page the file's version implies; a UTF-8 file that holds
// Windows-1252 bytes all the same (other programs write such) keeps its accents and every
// character after them, through a read, a write and a read. So does a character that the
// code page lacks.
TEST(CadDrawingFile, TextCodePages) {
  const struct {
    const char *versao, *bytes, *texto;
  } casos[] = {
      {"AC1015", "\xC1rea \x96 ok", "Área – ok"},
      {"AC1021", "\xC3\x81rea \xE2\x80\x93 ok", "Área – ok"},
      {"AC1021", "Caf\xE9 da obra", "Café da obra"},
      {"AC1027", "\xC1rea \xF0\x9F ok \xED\xA0\x80", "Área ðŸ ok í\u00A0€"},
      // Characters beyond four hex digits, before a digit: as UTF-16 pairs of \U+XXXX.
      {"AC1021", "Obra \xF0\x9F\x98\x80" "1 \xF0\x9D\x90\xB4", "Obra 😀1 𝐴"},
      {"AC1015", "Obra \\U+D83D\\U+DE00" "1 \\u+5b57", "Obra 😀1 字"},
  };
  for (const auto& c : casos) {
    const std::string dxf = std::string("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n") + c.versao +
                            "\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n" + c.bytes +
                            "\n0\nENDSEC\n0\nEOF\n";
    Sessao x, y;
    IdaEVolta(dxf, x, y);
    for (const Sessao* s : {&x, &y}) {
      ASSERT_EQ(s->d.Entities().size(), 1u) << c.bytes;
      EXPECT_EQ(s->d.Entities()[0]->text, c.texto) << c.bytes;
    }
  }
}

// A light polyline without a vertex count does not take the vertices of the one before it.
TEST(CadDrawingFile, PolylineWithoutCountHasNoVertices) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("d.dxf"), "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n90\n2\n10\n1\n20\n2\n10\n3\n20\n4\n"
                                             "0\nLWPOLYLINE\n70\n0\n0\nENDSEC\n0\nEOF\n");
  Sessao x;
  std::string erro;
  ASSERT_TRUE(cad::LeDxf(x.d, dir.file("d.dxf"), &erro)) << erro;
  ASSERT_EQ(x.d.Entities().size(), 2u);
  EXPECT_EQ(x.d.Entities()[0]->pts.size(), 2u);
  EXPECT_TRUE(x.d.Entities()[1]->pts.empty());
}

// Only model space is the drawing: the lines of a block definition (a north arrow) and of paper
// space (a title frame) once came in as model-space lines at their own coordinates.
TEST(CadDrawingFile, BlocksAndPaperSpaceAreNotModelSpace) {
  const std::string linha = "0\nLINE\n8\n0\n10\n1\n20\n2\n30\n0\n11\n3\n21\n4\n31\n0\n";
  const std::string poli3d = "0\nPOLYLINE\n8\n0\n66\n1\n70\n8\n0\nVERTEX\n8\n0\n10\n7\n20\n7\n30\n7\n70\n32\n"
                             "0\nSEQEND\n8\n0\n";
  const std::string papel = "0\nLINE\n8\n0\n67\n1\n10\n5\n20\n5\n11\n6\n21\n6\n"
                            "0\nPOLYLINE\n8\n0\n67\n1\n66\n1\n70\n8\n0\nVERTEX\n8\n0\n67\n1\n10\n8\n20\n8\n30\n8\n"
                            "0\nSEQEND\n8\n0\n67\n1\n";
  const std::string bloco = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nNORTE\n70\n0\n10\n0\n20\n0\n30\n0\n" + linha +
                            poli3d + "0\nENDBLK\n8\n0\n0\nENDSEC\n";
  const std::string modelo = "0\nLINE\n8\nEIXO\n10\n500000.5\n20\n7400000.25\n11\n500010\n21\n7400010\n"
                             "0\nLWPOLYLINE\n8\nEIXO\n90\n2\n10\n1\n20\n2\n10\n3\n20\n4\n";
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("d.dxf"), bloco + "0\nSECTION\n2\nENTITIES\n" + papel + modelo + papel +
                                                "0\nINSERT\n8\n0\n2\nNORTE\n10\n9\n20\n9\n0\nENDSEC\n0\nEOF\n");
  Sessao x;
  std::string erro;
  ASSERT_TRUE(cad::LeDxf(x.d, dir.file("d.dxf"), &erro)) << erro;
  const auto& es = x.d.Entities();
  ASSERT_EQ(es.size(), 2u);
  EXPECT_EQ(es[0]->type, "LINE");
  EXPECT_EQ(es[0]->pts, (std::vector<Pt>{{500000.5, 7400000.25, 0}, {500010, 7400010, 0}}));
  EXPECT_EQ(es[1]->type, "LWPOLYLINE");
  EXPECT_EQ(es[1]->Coordinates(), (std::vector<double>{1, 2, 3, 4}));
}

// Contour lines keep their height and 3D polylines the height of every vertex, through a
// write and a read, and a 3D polyline from another program's drawing is written back whole.
TEST(CadDrawingFile, PolylineHeightsSurviveTheFile) {
  testsupport::TempDir dir;
  const std::string outro = dir.file("outro.dxf");
  testsupport::WriteFile(outro,
                         "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nPOLYLINE\r\n8\r\nEIXO\r\n66\r\n1\r\n10\r\n0\r\n20\r\n0\r\n30\r\n"
                         "0\r\n70\r\n9\r\n0\r\nVERTEX\r\n8\r\nEIXO\r\n10\r\n1\r\n20\r\n2\r\n30\r\n3.25\r\n70\r\n32\r\n"
                         "0\r\nVERTEX\r\n8\r\nEIXO\r\n10\r\n4\r\n20\r\n5\r\n30\r\n-6.5\r\n70\r\n32\r\n0\r\nSEQEND\r\n"
                         "0\r\nENDSEC\r\n0\r\nEOF\r\n");
  Sessao x;
  std::string erro;
  ASSERT_TRUE(cad::LeDxf(x.d, outro, &erro)) << erro;
  cad::Entity& curva = x.d.AddLightweightPolyline({0, 0, 9, 9, 9, 0});
  curva.elevation = 105.5;
  curva.xdata.push_back({"CURVAS", {105.5}});
  x.d.Entities()[0]->xdata.push_back({"EIXO", {1}});
  const std::string arq = dir.file("d.dxf");
  ASSERT_TRUE(cad::EscreveDxf(x.d, arq, &erro)) << erro;

  Sessao y;
  ASSERT_TRUE(cad::LeDxf(y.d, arq, &erro)) << erro;
  const auto& es = y.d.Entities();
  ASSERT_EQ(es.size(), 2u);
  EXPECT_EQ(es[0]->type, "POLYLINE");
  EXPECT_EQ(es[0]->layer, "EIXO");
  EXPECT_TRUE(es[0]->closed);
  EXPECT_EQ(es[0]->Coordinates(), (std::vector<double>{1, 2, 3.25, 4, 5, -6.5}));
  ASSERT_EQ(es[0]->xdata.size(), 1u);
  EXPECT_EQ(es[0]->xdata[0].app, "EIXO");
  EXPECT_EQ(es[1]->type, "LWPOLYLINE");
  EXPECT_EQ(es[1]->elevation, 105.5);
  for (const Pt& p : es[1]->pts) EXPECT_EQ(p[2], 105.5);
  ASSERT_EQ(es[1]->xdata.size(), 1u);
  EXPECT_EQ(es[1]->xdata[0].reals, std::vector<double>{105.5});
  // Read and written again, the file is the same.
  const std::string arq2 = dir.file("d2.dxf");
  ASSERT_TRUE(cad::EscreveDxf(y.d, arq2, &erro)) << erro;
  Sessao z;
  ASSERT_TRUE(cad::LeDxf(z.d, arq2, &erro)) << erro;
  EXPECT_EQ(z.d.Entities()[0]->Coordinates(), es[0]->Coordinates());
  EXPECT_EQ(z.d.Entities()[1]->elevation, 105.5);
}

// Coordinates are written to the digit, whatever their size: tiny ones once came back as 0
// and very large ones crashed the writer.
TEST(CadDrawingFile, CoordinatesSurviveTheFileToTheDigit) {
  testsupport::TempDir dir;
  const double casos[] = {7400000.123456789, 500000.1, -0.001, 1.2345678901234567e-7, 1e-20, -3.3e-300, 5e-324,
                          1e15 + 0.5, 1.5e17, 1e300, -1.7976931348623157e308};
  for (const double v : casos) {
    const std::string arq = dir.file("d.dxf");
    const auto r = testsupport::RunInChild([&] {
      Sessao x;
      cad::Entity linha;
      linha.type = "LINE";
      linha.pts = {Pt{v, v / 3, -v}, Pt{0, 1, 2}};
      x.d.Append(linha);
      if (!cad::EscreveDxf(x.d, arq, nullptr)) return 1;
      Sessao y;
      if (!cad::LeDxf(y.d, arq, nullptr) || y.d.Entities().size() != 1) return 2;
      return y.d.Entities()[0]->pts == x.d.Entities()[0]->pts ? 0 : 3;
    });
    EXPECT_TRUE(r.exited) << v;
    EXPECT_EQ(r.code, 0) << v;
  }
}

// The older polyline forms of other programs: a 2D polyline keeps the elevation its own point
// holds (contour lines once came back at 0), and a mesh is not read as a line through its
// vertices.
TEST(CadDrawingFile, OlderPolylineFormsKeepTheirElevation) {
  const auto polilinha = [](const std::string& cabeca, const std::string& zVertice) {
    std::string r = "0\nPOLYLINE\n8\nCURVAS\n66\n1\n10\n0\n20\n0\n" + cabeca;
    for (const char* xy : {"10\n500001.5\n20\n7400002.5\n", "10\n500003.5\n20\n7400004.5\n"})
      r += "0\nVERTEX\n8\nCURVAS\n" + std::string(xy) + "30\n" + zVertice + "\n";
    return r + "0\nSEQEND\n";
  };
  const std::string malha = "0\nPOLYLINE\n66\n1\n70\n64\n71\n3\n72\n1\n"
                            "0\nVERTEX\n10\n1\n20\n1\n30\n5\n70\n192\n0\nVERTEX\n10\n2\n20\n1\n30\n6\n70\n192\n"
                            "0\nVERTEX\n10\n1\n20\n2\n30\n7\n70\n192\n0\nVERTEX\n10\n0\n20\n0\n30\n0\n70\n128\n"
                            "71\n1\n72\n2\n73\n3\n0\nSEQEND\n"
                            "0\nPOLYLINE\n66\n1\n70\n16\n71\n2\n72\n1\n0\nVERTEX\n10\n1\n20\n1\n30\n5\n70\n64\n"
                            "0\nVERTEX\n10\n2\n20\n2\n30\n6\n70\n64\n0\nSEQEND\n";
  Sessao x, y;
  ASSERT_NO_FATAL_FAILURE(IdaEVolta("0\nSECTION\n2\nENTITIES\n" + polilinha("30\n105\n70\n0\n", "105") + malha +
                                        polilinha("30\n110.25\n70\n1\n", "0") + "0\nENDSEC\n0\nEOF\n",
                                    x, y));
  for (const cad::Document* d : {&x.d, &y.d}) {
    const auto& es = d->Entities();
    ASSERT_EQ(es.size(), 2u);
    const struct {
      double cota;
      bool fechada;
    } esperado[] = {{105, false}, {110.25, true}};
    for (size_t i = 0; i < es.size(); ++i) {
      EXPECT_EQ(es[i]->type, "LWPOLYLINE") << i;
      EXPECT_EQ(es[i]->elevation, esperado[i].cota) << i;
      EXPECT_EQ(es[i]->closed, esperado[i].fechada) << i;
      EXPECT_EQ(es[i]->pts, (std::vector<Pt>{{500001.5, 7400002.5, esperado[i].cota}, {500003.5, 7400004.5, esperado[i].cota}}))
          << i;
    }
  }
}

// The arc segments of a polyline (a lot boundary along a curved road) are stored as arcs, not
// as the chords between the vertices.
TEST(CadDrawingFile, PolylineArcsSurviveTheFile) {
  Sessao x, y;
  ASSERT_NO_FATAL_FAILURE(
      IdaEVolta("0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\nLOTE\n90\n3\n70\n1\n10\n0\n20\n0\n42\n1\n"
                "10\n10\n20\n0\n10\n10\n20\n10\n42\n-0.4142135623730951\n"
                "0\nPOLYLINE\n8\nLOTE\n66\n1\n70\n0\n0\nVERTEX\n10\n0\n20\n0\n42\n0.5\n0\nVERTEX\n10\n5\n20\n0\n"
                "0\nSEQEND\n0\nENDSEC\n0\nEOF\n",
                x, y));
  const auto& es = y.d.Entities();
  ASSERT_EQ(es.size(), 2u);
  EXPECT_EQ(es[0]->bulge, (std::vector<double>{1, 0, -0.4142135623730951}));
  EXPECT_EQ(es[1]->bulge, (std::vector<double>{0.5, 0}));
  EXPECT_EQ(es[0]->Coordinates(), (std::vector<double>{0, 0, 10, 0, 10, 10}));
}

// The layers are stored with the default line weight: every line of a plotted drawing once
// came out 1 mm thick.
TEST(CadDrawingFile, LayersHaveTheDefaultLineWeight) {
  testsupport::TempDir dir;
  Sessao x;
  x.d.Layers().Add("Triangulação_Medicão").SetColor(1);
  x.d.AddLightweightPolyline({0, 0, 1, 1});
  std::string erro;
  ASSERT_TRUE(cad::EscreveDxf(x.d, dir.file("d.dxf"), &erro)) << erro;
  std::istringstream in(testsupport::ReadFile(dir.file("d.dxf")));
  std::string registro;
  std::vector<std::string> pesos;
  for (std::string cod, val; std::getline(in, cod) && std::getline(in, val);) {
    if (std::stoi(cod) == 0) registro = val;
    if (registro == "LAYER" && std::stoi(cod) == 370) pesos.push_back(val);
  }
  EXPECT_EQ(pesos, std::vector<std::string>(x.d.LayerTable().All().size(), "-3"));
}

// A layer keeps its state through a read and a write: layers switched off, frozen or locked
// once all came back on, thawed and unlocked.
TEST(CadDrawingFile, LayerStatesSurviveTheFile) {
  const struct {
    const char* nome;
    int cor, flags;
  } casos[] = {{"LIGADA", 3, 0}, {"DESLIGADA", -5, 0}, {"CONGELADA", 2, 1}, {"TRAVADA", 4, 4}, {"DESLIGADA_TRAVADA", -1, 5}};
  std::string tabela = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
  for (const auto& c : casos)
    tabela += "0\nLAYER\n2\n" + std::string(c.nome) + "\n70\n" + std::to_string(c.flags) + "\n62\n" + std::to_string(c.cor) +
              "\n6\nCONTINUOUS\n";
  Sessao x, y;
  ASSERT_NO_FATAL_FAILURE(IdaEVolta(tabela + "0\nENDTAB\n0\nENDSEC\n0\nEOF\n", x, y));
  for (const auto& c : casos) {
    const cad::Layer* l = y.d.LayerTable().Find(c.nome);
    ASSERT_NE(l, nullptr) << c.nome;
    EXPECT_EQ(l->color, c.cor) << c.nome;
    EXPECT_EQ(l->flags, c.flags) << c.nome;
  }
}

// A text keeps its width factor and its mirroring through a read and a write.
TEST(CadDrawingFile, TextWidthAndMirroringSurviveTheFile) {
  const struct {
    std::string grupos;
    double largura;
    int flags;
  } casos[] = {{"", 1, 0}, {"41\n0.8\n", 0.8, 0}, {"41\n1.25\n71\n2\n", 1.25, 2}, {"71\n4\n", 1, 4}};
  std::string ents = "0\nSECTION\n2\nENTITIES\n";
  for (const auto& c : casos) ents += "0\nTEXT\n8\n0\n10\n1\n20\n2\n40\n2.5\n1\nLote 12\n" + c.grupos;
  Sessao x, y;
  ASSERT_NO_FATAL_FAILURE(IdaEVolta(ents + "0\nENDSEC\n0\nEOF\n", x, y));
  ASSERT_EQ(y.d.Entities().size(), std::size(casos));
  for (size_t i = 0; i < std::size(casos); ++i) {
    EXPECT_EQ(y.d.Entities()[i]->widthFactor, casos[i].largura) << i;
    EXPECT_EQ(y.d.Entities()[i]->generationFlags, casos[i].flags) << i;
  }
}

// The dimension style's text style (group 340) is the handle of a STYLE record in the same
// file: Standard, matched in any case, or the first style when the drawing has none. The same
// drawing written twice is the same bytes.
TEST(CadDrawingFile, DimensionStyleNamesAWrittenTextStyle) {
  const struct {
    const char* nome;
    bool novo;                         // added to the table of a new drawing, or alone
    std::vector<std::string> estilos;
    std::string esperado;              // the style 340 names; empty: no record (handle 0)
  } casos[] = {
      {"new drawing", true, {"ARIAL"}, "STANDARD"},
      {"standard in another case, not first", false, {"ARIAL", "standard"}, "standard"},
      {"no Standard style", false, {"ROMANS", "ARIAL"}, "ROMANS"},
      {"no style at all", false, {}, ""},
  };
  testsupport::TempDir dir;
  for (const auto& c : casos) {
    Sessao x;
    if (!c.novo) x.d.StyleTable().Clear();
    for (const std::string& n : c.estilos) x.d.StyleTable().Insert(n);
    x.d.AddText("t", {1, 1, 0}, 2);
    std::string erro;
    ASSERT_TRUE(cad::EscreveDxf(x.d, dir.file("a.dxf"), &erro)) << erro;
    ASSERT_TRUE(cad::EscreveDxf(x.d, dir.file("b.dxf"), &erro)) << erro;
    const std::string bytes = testsupport::ReadFile(dir.file("a.dxf"));
    EXPECT_EQ(bytes, testsupport::ReadFile(dir.file("b.dxf"))) << c.nome;

    // Group pairs, then the handle of each STYLE record by name and the DIMSTYLE's 340.
    std::vector<std::pair<int, std::string>> pares;
    std::istringstream in(bytes);
    for (std::string cod, val; std::getline(in, cod) && std::getline(in, val);) {
      if (!val.empty() && val.back() == '\r') val.pop_back();
      pares.emplace_back(std::stoi(cod), val);
    }
    std::map<std::string, std::string> handles;
    std::string registro, handle, ref340;
    for (const auto& [cod, val] : pares) {
      if (cod == 0) registro = val;
      if (registro == "STYLE" && cod == 5) handle = val;
      if (registro == "STYLE" && cod == 2) handles[val] = handle;
      if (registro == "DIMSTYLE" && cod == 340) ref340 = val;
    }
    ASSERT_FALSE(ref340.empty()) << c.nome;
    if (c.esperado.empty())
      EXPECT_EQ(ref340, "0") << c.nome;
    else
      EXPECT_EQ(ref340, handles[c.esperado]) << c.nome;
  }
}

TEST(CadDrawingFile, FailedWriteKeepsTheOldFileAndSaysSo) {
  testsupport::TempDir dir;
  cad::CadSession s{"Teste.Application"};
  const std::string arq = dir.path() + "/sem/pasta.dxf";
  s.NovoDesenho(arq);
  s.Desenho()->AddLightweightPolyline({0, 0, 1, 1});
  std::string erro;
  EXPECT_FALSE(s.Gravar(&erro));
  EXPECT_EQ(erro, "No such file or directory");
  EXPECT_TRUE(s.Desenho()->dirty);  // still to be written
  // Neither a new drawing nor another file replaces the one not yet stored.
  const std::string bom = dir.path() + "/bom.dxf";
  EXPECT_FALSE(s.NovoDesenho(bom, &erro));
  EXPECT_NE(erro.find("No such file or directory"), std::string::npos) << erro;
  EXPECT_FALSE(s.AbrirDesenho(bom, &erro));
  EXPECT_EQ(s.Desenho()->Entities().size(), 1u);
  EXPECT_EQ(s.ArquivoSaida(), arq);

  // A busy program does not stop its own drawing from being stored.
  std::filesystem::create_directory(dir.path() + "/sem");
  s.App().SetBusyUntil(cad::Clock() + 600000);
  EXPECT_TRUE(s.Gravar(&erro)) << erro;
  s.App().SetBusyUntil(0);
  cad::CadSession s2{"Outro.Application"};
  ASSERT_TRUE(s2.AbrirDesenho(arq, &erro)) << erro;
  EXPECT_EQ(s2.Desenho()->Entities().size(), 1u);
}

// With no drawing open, a refused file leaves none behind: the CAD commands keep saying that
// no drawing is open instead of drawing into an empty one.
TEST(CadDrawingFile, RefusedFileWithNoDrawingOpenLeavesNone) {
  testsupport::TempDir dir;
  const std::string ruim = dir.file("ruim.dxf");
  testsupport::WriteFile(ruim, "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n90\n600000000\n0\nEOF\n");
  cad::CadSession s{"Teste.Application"};
  std::string erro;
  EXPECT_FALSE(s.AbrirDesenho(ruim, &erro));
  EXPECT_FALSE(erro.empty());
  EXPECT_EQ(s.Desenho(), nullptr);
  EXPECT_TRUE(s.App().Documents().empty());
}
