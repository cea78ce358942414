// Attaching to the CAD program, the busy retry, and the drawing primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "cadlink/CadSession.h"
#include "cadlink/UCadLink.h"
#include "cadlink/uOLEMessageFilter.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"

namespace {

// The message abrecad shows when no program is registered under any class it looks for; the tests
// compare dialog text against it exactly.
const char* kNaoEncontrado = "O AutoCAD/BricsCad deve estar aberto para que o sistema possa funcionar.";
// The message for a program that is found but whose first calls fail or that stays busy; the \r
// breaks it into two lines in the dialog.
const char* kOcupado = "Existe um comando ativo no Autocad.\rFinalize o comando e execute esta função novamente.";

// Every test starts with no program running and a fresh connection record.
class CadLink : public ::testing::Test {
 protected:
  // Revoking every registered program and resetting the global acad record keeps one test's
  // attachment from leaking into the next.
  void SetUp() override {
    cad::RevokeAllActiveObjects();
    acad = tAcadParams{};
  }
  // TearDown also clears the clock, the message-processing hook and the message filter, because
  // tests install these process-wide and later tests expect the defaults.
  void TearDown() override {
    cad::RevokeAllActiveObjects();
    acad = tAcadParams{};
    cad::SetClock(nullptr);
    platform::SetProcessMessagesHook(nullptr);
    RevokeFilter();
  }
  std::shared_ptr<cad::Application> Programa(const std::string& classe, const std::string& versao,
                                            bool comDesenho = true) {
    // Each program gets its own window value (0x500, 0x501, ...) from n_, so a test can tell which
    // program acad.hwnd came from.
    auto app = std::make_shared<cad::Application>(versao, "/opt/cad/cad", "CAD - " + classe, 0x500 + n_++);
    // Passing comDesenho as false leaves the program with no document, the case that
    // NoDrawingOpenAddsOne checks.
    if (comDesenho) app->DocumentsAdd();
    cad::RegisterActiveObject(classe, app);
    return app;
  }
  int n_ = 0;
};

}  // namespace

TEST_F(CadLink, NoProgramRunning) {
  platform::ScopedScriptedDialogs dialogs;
  EXPECT_FALSE(abrecad());
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].text, kNaoEncontrado);
  EXPECT_EQ(dialogs.messages()[0].title, "Erro: AutoCAD/BricsCad não encontrado!!!");
  EXPECT_EQ(acad.ole, nullptr);
}

TEST_F(CadLink, AttachmentByClassName) {
  struct Caso {
    std::vector<std::string> classes;  // running, in registration order
    std::string versao;
    std::string esperado;  // class whose program is attached
    bool bricsCad;
  };
  // The first case shows AutoCAD is chosen over BricsCAD even when BricsCAD registered first. The
  // third shows a versioned BricsCAD class does not set ehBricsCad. The fourth shows the versioned
  // AutoCAD class is taken over GstarCad.
  const Caso casos[] = {
      {{"BricscadApp.AcadApplication", "AutoCAD.Application"}, "24.1s", "AutoCAD.Application", false},
      {{"BricscadApp.AcadApplication"}, "21.2", "BricscadApp.AcadApplication", true},
      {{"BricscadApp.AcadApplication.20.0"}, "20.1", "BricscadApp.AcadApplication.20.0", false},
      {{"AutoCAD.Application.18", "GstarCad.Application"}, "18.0", "AutoCAD.Application.18", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.esperado);
    cad::RevokeAllActiveObjects();
    // This is set to true before each attach so that a false result proves abrecad cleared it.
    acad.ehBricsCad = true;  // cleared by every attachment
    std::shared_ptr<cad::Application> alvo;
    for (const std::string& k : c.classes) {
      auto a = Programa(k, c.versao);
      if (k == c.esperado) alvo = a;
    }
    platform::ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(abrecad());
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(acad.ole, alvo);
    EXPECT_EQ(acad.ehBricsCad, c.bricsCad);
    // acad.versao is the integer in the first two characters of the version text, so "24.1s" gives
    // 24 and "21.2" gives 21.
    EXPECT_EQ(acad.versao, std::stoi(c.versao.substr(0, 2)));
    EXPECT_EQ(acad.TextoVersaoCad, c.versao);
    EXPECT_EQ(acad.ExecutavelCad, "/opt/cad/cad");
    EXPECT_EQ(acad.hwnd, alvo->Window());
    // The name is 12 characters long, the same length the CriaNomeSelecao checks below require.
    EXPECT_EQ(acad.NomeSelecao.size(), 12u);
    // Selection sets: by name, or the first set for the unversioned BricsCAD class.
    cad::SelectionSet& s = CAD_InicializaSelecao("SEL");
    // Only the unversioned BricsCAD class makes CAD_InicializaSelecao return the set named "0"
    // instead of one named "SEL".
    EXPECT_EQ(s.Name(), c.bricsCad ? "0" : "SEL");
  }
}

// ehGstarCad is set by a GstarCad attach and survives a later attach to AutoCAD, unlike
// ehBricsCad, which every attach rewrites.
TEST_F(CadLink, GstarFlagIsNeverCleared) {
  platform::ScopedScriptedDialogs dialogs;
  Programa("GstarCad.Application", "20.0");
  ASSERT_TRUE(abrecad());
  EXPECT_TRUE(acad.ehGstarCad);
  cad::RevokeAllActiveObjects();
  Programa("AutoCAD.Application", "20.0");
  ASSERT_TRUE(abrecad());
  EXPECT_TRUE(acad.ehGstarCad);
}

TEST_F(CadLink, FailingFirstCallsGiveTheActiveCommandMessage) {
  platform::ScopedScriptedDialogs dialogs;
  // A version text that does not start with two digits.
  Programa("AutoCAD.Application", "9.0");
  // Because "9.0" has no two leading digits, the version read fails after the first calls. abrecad
  // then reports an active command, not a missing program.
  EXPECT_FALSE(abrecad());
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].text, kOcupado);
  EXPECT_EQ(dialogs.messages()[0].title, "Erro no AutoCAD !!!");
  EXPECT_EQ(acad.TextoVersaoCad, "9.0");  // written before the failure, kept
}

TEST_F(CadLink, NoDrawingOpenAddsOne) {
  platform::ScopedScriptedDialogs dialogs;
  auto app = Programa("AutoCAD.Application", "25.0", false);
  ASSERT_TRUE(abrecad());
  // Attaching to a program with no drawing open adds exactly one document.
  EXPECT_EQ(app->Documents().size(), 1u);
}

TEST_F(CadLink, EachAttachmentReplacesTheSelectionSetName) {
  platform::ScopedScriptedDialogs dialogs;
  auto app = Programa("AutoCAD.Application", "25.0");
  ASSERT_TRUE(abrecad());
  const std::string primeiro = acad.NomeSelecao;
  // Registering the first name in the drawing lets the second abrecad show that it removes the old
  // set.
  app->ActiveDocument().SelectionSetsCol().Add(primeiro);
  ASSERT_TRUE(abrecad());
  // After the program is attached again, the set under the old name is gone, so looking it up
  // throws.
  EXPECT_THROW(app->ActiveDocument().SelectionSetsCol().Item(primeiro), cad::CadError);
  std::set<std::string> nomes;
  // A thousand draws check only the format: the SELECAO prefix, 12 characters in all, and a number
  // from 1 to 9999 after the prefix.
  for (int i = 0; i < 1000; ++i) {
    const std::string n = CriaNomeSelecao("");
    ASSERT_EQ(n.substr(0, 7), "SELECAO");
    ASSERT_EQ(n.size(), 12u);
    const int d = std::stoi(n.substr(7));
    EXPECT_GE(d, 1);
    EXPECT_LE(d, 9999);
  }
}

TEST_F(CadLink, BusyProgramIsRetriedForAtMost7500Ms) {
  // The clock moves 100 ms each time pending messages are processed between retries.
  uint32_t agora = 1000;
  // The clock is under the test's control, and the hook advances it 100 ms each time messages are
  // processed, so retries can be counted in elapsed time.
  cad::SetClock([&] { return agora; });
  platform::SetProcessMessagesHook([&] { agora += 100; });
  struct Caso {
    bool filtro;
    uint32_t ocupadoPor;
    bool anexa;
  } casos[] = {{true, 7500, true}, {true, 7600, false}, {true, 20000, false}, {false, 100, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ocupadoPor);
    cad::RevokeAllActiveObjects();
    if (c.filtro) RegisterFilter(); else RevokeFilter();
    auto app = Programa("AutoCAD.Application", "25.0");
    // The clock is reset after Programa and the filter setup so that every case measures from
    // 1000.
    agora = 1000;
    app->SetBusyUntil(agora + c.ocupadoPor);
    platform::ScopedScriptedDialogs dialogs;
    EXPECT_EQ(abrecad(), c.anexa);
    if (c.anexa) {
      EXPECT_TRUE(dialogs.messages().empty());
      // On success the clock stops exactly when the program becomes free, for example 1000 + 7500
      // = 8500, so a retry follows each 100 ms step.
      EXPECT_EQ(agora, 1000 + c.ocupadoPor);
    } else {
      ASSERT_EQ(dialogs.messages().size(), 1u);
      EXPECT_EQ(dialogs.messages()[0].text, kOcupado);
    }
  }
}

TEST_F(CadLink, DrawingPrimitives) {
  platform::ScopedScriptedDialogs dialogs;
  auto app = Programa("AutoCAD.Application", "25.0");
  ASSERT_TRUE(abrecad());
  cad::Document& d = app->ActiveDocument();

  Cad_CriaLayerAtivo("Triangulação_Referencia", 3);
  Cad_CriaLayerAtivo("Triangulação_Referencia", 5);  // exists: keeps its colour
  EXPECT_EQ(d.Layers().Item("Triangulação_Referencia").color, 3);
  EXPECT_EQ(d.ActiveLayerName(), "Triangulação_Referencia");
  // The created layer becomes the active one, and the current colour is set to follow the layer.
  EXPECT_EQ(std::get<std::string>(d.GetVariable("CECOLOR")), "BYLAYER");

  TDelaunay m;
  ASSERT_TRUE(m.InicializaMemoriaTodos(8));
  m.AddPoint(1, 2, 3);
  m.AddPoint(4, 5, 6);
  m.AddPoint(7, 8, 9);
  // The translations are added back to each vertex, so vertex 1 at (1, 2, 3) is drawn at (10001,
  // 20002, 3).
  m.TranslacaoX = 10000;
  m.TranslacaoY = 20000;
  m.TranslacaoZ = 0;
  m.Triangle[1] = dTriangle{};
  m.Triangle[1].vv0 = 1;
  m.Triangle[1].vv1 = 2;
  m.Triangle[1].vv2 = 3;
  m.HowMany = 1;
  cad::Entity& f = Cad_DesenhaTriangulo(m, 1);
  // The face has four corners, with the third vertex repeated as the fourth.
  EXPECT_EQ(f.Coordinates(), (std::vector<double>{10001, 20002, 3, 10004, 20005, 6, 10007, 20008, 9, 10007, 20008, 9}));
  EXPECT_EQ(f.layer, "Triangulação_Referencia");

  UVolume::Tpontos pts;
  pts.SetLength(2);
  pts[0].x = 1;
  pts[0].y = 2;
  pts[1].x = 3;
  pts[1].y = 4;
  // The polyline takes only x and y, each shifted by the given offsets, so (1, 2) becomes (1001,
  // 2002).
  EXPECT_EQ(Cad_DesenhaPolilinha(pts, 1000, 2000).Coordinates(), (std::vector<double>{1001, 2002, 1003, 2004}));

  Cad_CriaEstiloTexto("ARIAL");
  // Creating the same style a second time must neither fail nor change the style's font file.
  Cad_CriaEstiloTexto("ARIAL");
  EXPECT_EQ(d.TextStyles().Item("ARIAL").fontFile, "C:\\Windows\\fonts\\arial.ttf");
  EXPECT_EQ(d.ActiveTextStyleName(), "ARIAL");
  const struct {
    double rot;
    double graus;
  } rotacoes[] = {{90, 0}, {0, 90}, {45, 225}, {180, 270}, {300, 330}};
  for (const auto& r : rotacoes) {
    cad::Entity& t = Cad_InsereTexto(AcPoint(1, 2, 0), "V", "ARIAL", 2, r.rot, 10, 7);
    EXPECT_NEAR(t.rotation, r.graus * std::numbers::pi / 180, 1e-12) << r.rot;
    EXPECT_EQ(t.styleName, "ARIAL");
    EXPECT_EQ(t.color, 7);
    EXPECT_EQ(t.alignment, 10);
    // With alignment 10, the alignment point is the insertion point itself.
    EXPECT_EQ(t.alignmentPoint, AcPoint(1, 2, 0));
  }
  // Left-aligned: the alignment point is refused, and that is ignored.
  EXPECT_NO_THROW(Cad_InsereTexto(AcPoint(0, 0, 0), "V", "ARIAL", 2, 90, 0, 7));

  // A second face is added next to the triangle drawn above, so the selection below finds two
  // faces.
  d.Add3DFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0});
  cad::SelectionSet& s = Cad_SelecionaCurvas();
  EXPECT_EQ(s.Name(), "SEL_TODOS_APL");
  EXPECT_EQ(s.Count(), 2);  // the two faces
  EXPECT_EQ(Cad_SelecionaCurvas().Count(), 2);  // made anew, not added to

  // With no point provider installed, the pick yields no value.
  EXPECT_FALSE(Cad_SelecionaCoordenadaManual("Ponto:").has_value());
  cad::SetPointProvider([](const std::string&) { return std::optional<cad::Pt>(cad::Pt{5, 6, 0}); });
  EXPECT_EQ(Cad_SelecionaCoordenadaManual("Ponto:"), (cad::Pt{5, 6, 0}));
  // The provider is cleared so that later code sees no pick answer.
  cad::SetPointProvider(nullptr);
}

TEST_F(CadLink, SendCommand) {
  platform::ScopedScriptedDialogs dialogs;
  auto app = Programa("AutoCAD.Application", "25.0");
  ASSERT_TRUE(abrecad());
  cad::Document& d = app->ActiveDocument();
  EXPECT_TRUE(Cad_SendCommand("_curvas S V"));
  // A carriage return is appended to each command, as if Enter were pressed.
  EXPECT_EQ(d.commands.back(), "_curvas S V\r");
  // Below version 15 the command goes to the program's window.
  acad.versao = 14;
  EXPECT_TRUE(Cad_SendCommand("_curvas N V"));
  EXPECT_EQ(d.commands.back(), "_curvas N V\r");
  // A 255-character command is refused at version 14, and the command count below shows that
  // nothing reached the drawing.
  EXPECT_FALSE(Cad_SendCommand(std::string(255, 'x')));
  // Without a window, sending at version 14 fails.
  acad.hwnd = 0;
  EXPECT_FALSE(Cad_SendCommand("_curvas V"));
  EXPECT_EQ(d.commands.size(), 2u);
}

TEST_F(CadLink, Without_an_attachment_drawing_fails) {
  // With acad never attached, drawing calls throw CadError instead of returning.
  EXPECT_THROW(Cad_CriaLayerAtivo("X", 1), cad::CadError);
}

TEST(CadHelpers, AnglesAndVertexLookup) {
  const struct {
    long double a, r;
  } angulos[] = {{-30, 330}, {720, 0}, {360, 0}, {359.5L, 359.5L}, {-720, 0}};
  for (const auto& c : angulos) EXPECT_EQ(eang(c.a), c.r) << static_cast<double>(c.a);
  // An infinite angle yields NaN rather than a value in range.
  EXPECT_TRUE(std::isnan(static_cast<double>(eang(INFINITY))));

  TDelaunay m;
  ASSERT_TRUE(m.InicializaMemoriaTodos(8));
  m.AddPoint(5, 5, 1);       // 1: deleted below
  m.AddPoint(5.005, 5, 2);   // 2: matches
  m.AddPoint(4.995, 5.005, 3);  // 3: matches too, later
  m.AddPoint(20, 20, 4);
  // Vertex 1 is marked invalid, so a lookup at (5, 5) skips it and returns 2, the first valid
  // vertex within tolerance.
  m.Vertex[1].invalido = true;
  const struct {
    double x, y;
    Integer i;
  } casos[] = {{5, 5, 2}, {20, 20.02, -1}, {20.009, 19.991, 4}, {0, 0, -1}};
  for (const auto& c : casos) EXPECT_EQ(IndicePontoDelaunay(m, c.x, c.y), c.i) << c.x << "," << c.y;
  // PontoDelaunay returns the vertex's stored coordinates, z included.
  const UVolume::TPonto p = PontoDelaunay(m, 4);
  EXPECT_EQ(p.x, 20);
  EXPECT_EQ(p.z, 4);
}
