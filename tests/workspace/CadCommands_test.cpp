// The window's CAD buttons against a drawing of the stand-in CAD program, read back from the
// stored file after each command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "cadlink/CadCommands.h"
#include "cadlink/CadDxf.h"
#include "cadlink/CadSession.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "support/CellGrid.h"
#include "support/TestFiles.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A grid of n x n unit cells from the origin, z = x, translated to (500000, 7400000, 100).
void Grade(TDelaunay& m, int n) {
  ASSERT_TRUE(m.InicializaMemoriaTodos((n + 1) * (n + 1) + 2 * n * n + 16));
  const testsupport::CellGrid g{n, n};
  for (const auto& c : g.Corners()) m.AddPoint(c.x, c.y, c.dx);
  Integer t = 0;
  for (const auto& v : g.Triangles()) {
    dTriangle& tr = m.Triangle[++t];
    tr = dTriangle{};
    tr.vv0 = v[0];
    tr.vv1 = v[1];
    tr.vv2 = v[2];
  }
  m.HowMany = t;
  m.TranslacaoX = 500000;
  m.TranslacaoY = 7400000;
  m.TranslacaoZ = 100;
}

class CadCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    cad::RevokeAllActiveObjects();
    acad = tAcadParams{};
    w = std::make_unique<TfrmVisualizaGL>();
    Grade(*w->doc.Material, 4);
    Grade(*w->doc.PlanoRef, 2);
    Grade(*w->doc.MaterialAux, 1);
    w->SessaoCad().NovoDesenho(dir.file("d.dxf"));
    cad::SetPickProvider([this](cad::Document&) { return escolha; });
    cad::SetPointProvider([this](const std::string&) { return ponto; });
  }
  void TearDown() override {
    EXPECT_EQ(dialogs.unhandled().size(), errosEsperados);
    w.reset();
    cad::SetPickProvider(nullptr);
    cad::SetPointProvider(nullptr);
    cad::RevokeAllActiveObjects();
    acad = tAcadParams{};
  }
  cad::Document& D() { return *w->SessaoCad().Desenho(); }
  // The drawing as the command left it in its file.
  cad::Document& Relido() {
    lido = std::make_unique<cad::Application>("25.0", "x", "y", 1);
    cad::Document& d = lido->DocumentsAdd();
    std::string erro;
    EXPECT_TRUE(cad::LeDxf(d, dir.file("d.dxf"), &erro)) << erro;
    return d;
  }
  static std::vector<const cad::Entity*> DoTipo(const cad::Document& d, const std::string& tipo) {
    std::vector<const cad::Entity*> r;
    for (const auto& e : d.Entities())
      if (e->type == tipo) r.push_back(e.get());
    return r;
  }
  // A closed triangle over the measured grid as the area.
  void AreaTriangular() {
    for (auto [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}, {0.0, 0.0}}) {
      UVolume::TPonto p;
      p.x = x;
      p.y = y;
      w->doc.Area.Append(p);
    }
  }
  std::string Tri() { return testsupport::ReadFile(platform::FixedPath("c:\\tarvesso\\dtm.tri")); }

  TempDir dir;
  platform::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmVisualizaGL> w;
  std::unique_ptr<cad::Application> lido;
  std::vector<int> escolha;
  std::optional<cad::Pt> ponto;
  size_t errosEsperados = 0;
};

}  // namespace

TEST_F(CadCommands, PickedPolylineBecomesTheAreaInLocalCoordinates) {
  // A square with a redundant midpoint on one side, in world coordinates.
  escolha = {D().AddLightweightPolyline({500001, 7400001, 500002, 7400001, 500003, 7400001, 500003, 7400003,
                                         500001, 7400003})
                 .handle};
  w->PageControl1->setCurrentWidget(w->tbVolSimples);
  w->btSelecionaAutoCADClick();
  const std::vector<std::pair<double, double>> esperado{{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}};
  std::vector<std::pair<double, double>> area;
  for (const auto& p : w->doc.Area) area.emplace_back(static_cast<double>(p.x), static_cast<double>(p.y));
  EXPECT_EQ(area, esperado);
  EXPECT_DOUBLE_EQ(static_cast<double>(w->doc.Area[1].z), 3);  // elevation on the model, z = x

  // "Selecionar Polilinha no AutoCAD": the same pick unthinned; cancelling empties the area.
  w->Button36->click();
  EXPECT_EQ(w->doc.Area.Length(), 6);
  EXPECT_EQ(w->doc.Area[2].x, 3);
  escolha.clear();
  w->Button36->click();
  EXPECT_TRUE(w->doc.Area.empty());
}

// "Selecionar Polilinha no AutoCAD" replaces the calculation area: the figures measured over
// the old one leave the window, the area labels show the new one and the area counts as a
// picked one; a cancelled pick leaves nothing to calculate.
TEST_F(CadCommands, PolylinePickReplacesTheAreaAndItsFigures) {
  const auto figuras = [&] {
    for (QLineEdit* e : {w->edVCorte, w->edVAterro, w->edVAterroEmp, w->edTon, w->edDifCorteAterro}) e->setText("150.000");
    w->lbperc->setText("ATERRO -> 10.0 %");
    w->Label11->setText("NTriSuperf:200");
    for (QLabel* l : {w->lbArea, w->lbArea2, w->lbArea3}) l->setText("100.00");
    w->Button5->setEnabled(true);
    w->btAreaComum->setChecked(true);
  };
  struct Case {
    const char* name;
    bool cancela;
    const char* area;
  } cases[] = {{"a 2 m by 3 m rectangle", false, "6.00"}, {"the pick cancelled", true, "0.00"}};
  const int retangulo =
      D().AddLightweightPolyline({500001, 7400001, 500003, 7400001, 500003, 7400004, 500001, 7400004}).handle;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    figuras();
    escolha = k.cancela ? std::vector<int>{} : std::vector<int>{retangulo};
    w->Button36->click();
    for (QLineEdit* e : {w->edVCorte, w->edVAterro, w->edVAterroEmp, w->edTon, w->edDifCorteAterro})
      EXPECT_EQ(e->text().toStdString(), "") << e->objectName().toStdString();
    EXPECT_EQ(w->lbperc->text().toStdString(), "");
    EXPECT_EQ(w->Label11->text().toStdString(), "NTriSuperf");
    for (QLabel* l : {w->lbArea, w->lbArea2, w->lbArea3}) EXPECT_EQ(l->text().toStdString(), k.area);
    EXPECT_EQ(w->Button5->isEnabled(), !k.cancela);
    EXPECT_EQ(w->btSelecionaAutoCAD->isChecked(), !k.cancela);  // the report names the picked area
  }
}

TEST_F(CadCommands, ModelsAndOutlineDrawnAndStored) {
  AreaTriangular();
  w->BitBtn1->click();
  cad::Document& d = Relido();
  const auto faces = DoTipo(d, "3DFACE");
  ASSERT_EQ(faces.size(), 32u + 8u);
  EXPECT_EQ(faces[0]->pts, (std::vector<cad::Pt>{{500000, 7400000, 100}, {500001, 7400000, 101},
                                                 {500001, 7400001, 101}, {500001, 7400001, 101}}));
  EXPECT_EQ(faces[32]->layer, "Triangulação_Referencia");
  ASSERT_EQ(DoTipo(d, "LWPOLYLINE").size(), 1u);
  EXPECT_EQ(DoTipo(d, "LWPOLYLINE")[0]->Coordinates()[4], 500004);
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Triangulação desenhada com sucesso!!"});
  EXPECT_FALSE(w->pb1->isVisible());

  // The outline goes onto the current layer through the attachment just made.
  w->Edit4->setText("2");
  w->Button15->click();
  const auto linhas = DoTipo(Relido(), "LWPOLYLINE");
  ASSERT_EQ(linhas.size(), 2u);
  const std::vector<double> c = linhas[1]->Coordinates();
  EXPECT_EQ(c.front(), 500000);
  EXPECT_EQ(c[1], 7400000);
  EXPECT_EQ(w->doc.Material->Vertex[2].x, 1);  // vertices not reordered
}

// The drawing's file changed by another program between two commands: the next command
// draws onto that version instead of writing over it; a changed file that cannot be read
// stops the command and stays as it is.
TEST_F(CadCommands, DrawingChangedOutsideIsReadBeforeTheNextCommand) {
  AreaTriangular();
  w->BitBtn1->click();
  {
    cad::Document& fora = Relido();
    fora.AddLightweightPolyline({1, 2, 3, 4});
    std::string erro;
    ASSERT_TRUE(cad::EscreveDxf(fora, dir.file("d.dxf"), &erro)) << erro;
  }
  w->BitBtn1->click();
  cad::Document& d = Relido();
  EXPECT_EQ(DoTipo(d, "3DFACE").size(), 80u);
  const auto linhas = DoTipo(d, "LWPOLYLINE");
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_EQ(linhas[1]->Coordinates(), (std::vector<double>{1, 2, 3, 4}));

  WriteFile(dir.file("d.dxf"), "0\nSECTION\n");
  dialogs.clear();
  w->BitBtn1->click();
  ASSERT_EQ(dialogs.texts().size(), 1u);
  EXPECT_EQ(dialogs.texts()[0].rfind("O desenho foi alterado fora do programa e não pôde ser lido de novo.\r", 0), 0u)
      << dialogs.texts()[0];
  EXPECT_EQ(testsupport::ReadFile(dir.file("d.dxf")), "0\nSECTION\n");
  EXPECT_EQ(D().Entities().size(), 80u + 3u);
}

TEST_F(CadCommands, ContourExchangeFileAndCommand) {
  {
    const QSignalBlocker b(w->cbCombinado);
    w->cbCombinado->setChecked(true);  // the reference is already the combined one
  }
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 0.0}}) {
    UVolume::TPonto p;
    p.x = x;
    p.y = y;
    w->doc.Area.Append(p);
  }
  const Integer triangulosRef = w->doc.PlanoRef->HowMany;
  D().Variables()["USERR1"] = 1000.0;
  w->BitBtn2->setVisible(true);
  w->BitBtn2->click();
  const std::string esperado = ConteudoDtmTri(25, 1000, *w->doc.PlanoRef, *w->doc.MaterialAux, 500000, 7400000, 100);
  EXPECT_EQ(Tri(), esperado);
  EXPECT_EQ(esperado.substr(0, esperado.find("\r\n 5.0")), "25\r\n 1.00000000000000E+0003\r\n1\r\n-9999\r\n30");
  EXPECT_EQ(D().commands, std::vector<std::string>{"_curvas V\r"});
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Curvas de Nível desenhadas no AutoCAD."});
  EXPECT_TRUE(w->BitBtn2->isEnabled());
  EXPECT_EQ(w->doc.PlanoRef->HowMany, triangulosRef);
  EXPECT_EQ(DoTipo(Relido(), "LWPOLYLINE").size(), 1u);
  // The CAD program draws the contours from the file once the command's turn comes.
  QApplication::processEvents();
  size_t curvas = 0;
  for (const auto* e : DoTipo(Relido(), "LWPOLYLINE")) {
    if (e->xdata.empty() || e->xdata[0].app != "CURVAS") continue;
    ++curvas;
    // Each contour keeps its level in the stored drawing.
    ASSERT_EQ(e->xdata[0].reals.size(), 1u);
    EXPECT_EQ(e->elevation, e->xdata[0].reals[0]);
    for (const cad::Pt& p : e->pts) EXPECT_EQ(p[2], e->elevation);
  }
  EXPECT_GE(curvas, 2u);  // levels 100 and 101

  // 3D faces in the drawing: the question, answered No, then Yes.
  D().Add3DFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0});
  for (auto [resposta, comando] : {std::pair{platform::MsgResult::No, "_curvas N V\r"},
                                   std::pair{platform::MsgResult::Yes, "_curvas S V\r"}}) {
    dialogs.QueueAnswer(resposta);
    w->BitBtn2->click();
    EXPECT_EQ(D().commands.back(), comando);
  }
}

// A drawing file that is not sound is refused with the reason; the open drawing stays.
TEST_F(CadCommands, UnsoundDrawingFileIsRefusedWithItsReason) {
  D().AddLightweightPolyline({0, 0, 5, 5});
  WriteFile(dir.file("ruim.dxf"),
            "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n90\n2\n90\n600000000\n0\nENDSEC\n0\nEOF\n");
  dialogs.QueueOpen({dir.file("ruim.dxf")});
  w->AbrirDesenhoCad();
  const std::vector<std::string> textos = dialogs.texts();
  ASSERT_EQ(textos.size(), 1u);
  const std::string& texto = textos[0];
  EXPECT_EQ(texto.rfind("Não foi possível abrir o desenho.", 0), 0u) << texto;
  EXPECT_NE(texto.find("linha 5: contagem repetida no objeto LWPOLYLINE"), std::string::npos) << texto;
  ASSERT_EQ(D().Entities().size(), 1u);
  EXPECT_EQ(D().Entities()[0]->Coordinates(), (std::vector<double>{0, 0, 5, 5}));
}

// Opening a drawing whose file of our drawings exists already (an earlier session's work)
// asks before that file can be replaced: No opens nothing, Yes opens the drawing.
TEST_F(CadCommands, EarlierWorkBesideTheDrawingIsReplacedOnlyOnYes) {
  AreaTriangular();
  w->BitBtn1->click();
  const std::string anterior = testsupport::ReadFile(dir.file("d.dxf"));
  WriteFile(dir.file("Planta Área.v2.DXF"), anterior);
  WriteFile(dir.file("Planta Área.v2_bramolt.dxf"), anterior);
  dialogs.clear();

  dialogs.QueueOpen({dir.file("Planta Área.v2.DXF")});
  dialogs.QueueAnswer(platform::MsgResult::No);
  w->AbrirDesenhoCad();
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.texts()[0], "O desenho será gravado em " + dir.file("Planta Área.v2_bramolt.dxf") +
                                    ", que já existe.\nDeseja substituí-lo?");
  EXPECT_EQ(dialogs.messages()[0].buttons, platform::MsgButtons::YesNo);
  EXPECT_EQ(w->SessaoCad().ArquivoSaida(), dir.file("d.dxf"));
  D().AddLightweightPolyline({0, 0, 5, 5});
  ASSERT_TRUE(w->SessaoCad().Gravar(nullptr));
  EXPECT_EQ(testsupport::ReadFile(dir.file("Planta Área.v2_bramolt.dxf")), anterior);

  dialogs.clear();
  dialogs.QueueOpen({dir.file("Planta Área.v2.DXF")});
  dialogs.QueueAnswer(platform::MsgResult::Yes);
  w->AbrirDesenhoCad();
  EXPECT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(w->SessaoCad().ArquivoSaida(), dir.file("Planta Área.v2_bramolt.dxf"));

  // Our own file opened, or a drawing with none beside it, is opened without a question.
  for (const char* nome : {"Planta Área.v2_bramolt.dxf", "novo.dxf"}) {
    WriteFile(dir.file(nome), anterior);
    dialogs.clear();
    dialogs.QueueOpen({dir.file(nome)});
    w->AbrirDesenhoCad();
    EXPECT_TRUE(dialogs.messages().empty()) << nome;
  }
  EXPECT_EQ(w->SessaoCad().ArquivoSaida(), dir.file("novo_bramolt.dxf"));
}

TEST_F(CadCommands, ContourScaleQuestion) {
  {
    const QSignalBlocker b(w->cbCombinado);
    w->cbCombinado->setChecked(true);
  }
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}}) {
    UVolume::TPonto p;
    p.x = x;
    p.y = y;
    w->doc.Area.Append(p);
  }
  const struct {
    std::optional<std::string> resposta;
    bool aceita;
    double escala;
  } casos[] = {{std::nullopt, true, 500}, {"-200", true, -200}, {"abc", false, 0}, {"0", false, 0}, {"", false, 0}};
  for (const auto& c : casos) {
    D().Variables()["USERR1"] = 0.0;
    D().commands.clear();
    std::remove(platform::FixedPath("c:\\tarvesso\\dtm.tri").c_str());
    int perguntas = 0;
    w->PerguntaEscala = [&] {
      ++perguntas;
      return c.resposta;
    };
    const size_t antes = dialogs.texts().size();
    w->BitBtn2->click();
    EXPECT_EQ(perguntas, 1);
    ASSERT_EQ(dialogs.texts().size(), antes + 1);
    EXPECT_TRUE(w->BitBtn2->isEnabled());
    if (c.aceita) {
      EXPECT_EQ(dialogs.texts().back(), "Curvas de Nível desenhadas no AutoCAD.");
      const cad::Var u = D().GetVariable("USERR1");
      EXPECT_EQ(std::holds_alternative<int>(u) ? std::get<int>(u) : std::get<double>(u), c.escala);
      EXPECT_EQ(Tri().substr(4, 23), RealTri(c.escala));
      EXPECT_EQ(D().commands.size(), 1u);
    } else {
      EXPECT_EQ(dialogs.texts().back(), "Escala inválida. Desenho abortado!!!");
      EXPECT_TRUE(D().commands.empty());
      EXPECT_TRUE(Tri().empty());
    }
  }
}

TEST_F(CadCommands, VolumeTableFromTheResultFields) {
  {
    // The level and the slope first: changing them empties the result fields.
    w->edCotaPlano2->setText("101");
    w->edTalx->setText("1");
    w->edTaly->setText("2");
    const QSignalBlocker a(w->edVCorte), b(w->edVAterroEmp), c(w->edDifCorteAterro), e(w->edFator);
    w->edVCorte->setText("12.5");
    w->edVAterroEmp->setText("23");
    w->edDifCorteAterro->setText("-10.5");
    w->edFator->setText("1.0");
    w->lbperc->setText("ATERRO -> 45 %");
    w->lbArea3->setText("300.00");
  }
  ponto = cad::Pt{1000, 500, 0};
  w->BitBtn4->click();
  const auto textos = DoTipo(Relido(), "TEXT");
  ASSERT_EQ(textos.size(), 15u);
  const std::vector<std::string> valores{"12.50 m3", "23.00 m3", "-10.50 m3 ATERRO -> 45 %", "1.0", "300.00",
                                         "101.00",   "1/2"};
  for (size_t i = 0; i < valores.size(); ++i) {
    EXPECT_EQ(textos[8 + i]->text, valores[i]);
    EXPECT_EQ(textos[8 + i]->alignmentPoint[1], 497);
  }

  // Platform tab hidden: five columns; a cancelled pick draws nothing more.
  w->PageControl1->setTabVisible(w->PageControl1->indexOf(w->tbVolTal), false);
  ponto = cad::Pt{0, 0, 0};
  w->BitBtn4->click();
  EXPECT_EQ(DoTipo(Relido(), "TEXT").size(), 15u + 11u);
  ponto.reset();
  w->BitBtn4->click();
  EXPECT_EQ(DoTipo(Relido(), "TEXT").size(), 15u + 11u);

  // A calculation that failed leaves "ERRO" in the volume fields: the table says so, never
  // a volume of 0.00.
  {
    const QSignalBlocker a(w->edVCorte), b(w->edVAterroEmp), c(w->edDifCorteAterro);
    w->edVCorte->setText("ERRO");
    w->edVAterroEmp->setText(" ERRO ");
    w->edDifCorteAterro->setText("");
    w->lbperc->setText("");
  }
  ponto = cad::Pt{0, 100, 0};
  w->BitBtn4->click();
  const auto todos = DoTipo(Relido(), "TEXT");
  ASSERT_EQ(todos.size(), 15u + 11u + 11u);
  EXPECT_EQ(todos[26 + 6]->text, "ERRO m3");
  EXPECT_EQ(todos[26 + 7]->text, "ERRO m3");
}

// No volume in the fields (none calculated yet, or emptied by a new level, slope or factor):
// a table of asterisks is not drawn into the drawing, and the user is told.
TEST_F(CadCommands, VolumeTableWithoutVolumesIsRefused) {
  struct Caso {
    const char *corte, *aterro;
  } casos[] = {{"", ""}, {"12.5", ""}, {"", "23"}};
  ponto = cad::Pt{1000, 500, 0};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.corte) + " / " + c.aterro);
    {
      const QSignalBlocker a(w->edVCorte), b(w->edVAterroEmp);
      w->edVCorte->setText(c.corte);
      w->edVAterroEmp->setText(c.aterro);
    }
    dialogs.clear();
    w->BitBtn4->click();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Não há volumes calculados para o quadro. Desenho abortado!!!"});
    EXPECT_TRUE(D().Entities().empty());
    EXPECT_EQ(D().Groups().Find("TABELA"), nullptr);
  }
}

TEST_F(CadCommands, CombinedReferenceGoesBackWhenTheCommandStops) {
  // The box off: the command combines the platform into the reference and must put the
  // reference back however it ends (here: a refused scale, then an exchange file that cannot
  // be written).
  Grade(*w->doc.PlanoRefInicial, 2);
  const Integer triangulos = w->doc.PlanoRef->HowMany;
  const double x2 = w->doc.PlanoRef->Vertex[2].x;
  D().Variables()["USERR1"] = 0.0;
  w->PerguntaEscala = [] { return std::optional<std::string>("abc"); };
  w->BitBtn2->click();
  EXPECT_EQ(dialogs.texts().back(), "Escala inválida. Desenho abortado!!!");
  D().Variables()["USERR1"] = 500.0;
  std::filesystem::remove_all(platform::FixedFolder());
  testsupport::WriteFile(platform::FixedFolder(), "a file where the folder should be");
  w->BitBtn2->click();
  std::filesystem::remove(platform::FixedFolder());
  errosEsperados = 1;
  ASSERT_EQ(dialogs.unhandled().size(), 1u);
  // Reported by the path tried.
  EXPECT_NE(dialogs.unhandled()[0].find(platform::FixedPath("c:\\tarvesso\\dtm.tri") + ": "), std::string::npos);
  EXPECT_TRUE(w->BitBtn2->isEnabled());
  EXPECT_EQ(w->doc.PlanoRef->HowMany, triangulos);
  EXPECT_EQ(w->doc.PlanoRef->Vertex[2].x, x2);
  EXPECT_TRUE(D().commands.empty());
}

// A drawing that cannot be stored is kept, with the reason: opening another drawing or
// starting a new one waits until it can be written.
TEST_F(CadCommands, UnsavedDrawingIsKeptWhenItCannotBeStored) {
  std::filesystem::create_directory(dir.file("d.dxf.tmp"));  // the old fixed temporary name, taken
  AreaTriangular();
  w->BitBtn1->click();
  ASSERT_EQ(DoTipo(Relido(), "3DFACE").size(), 40u);
  dialogs.clear();

  chmod(dir.file("d.dxf").c_str(), 0444);
  w->BitBtn1->click();
  const size_t desenhadas = D().Entities().size();
  EXPECT_EQ(desenhadas, 80u + 2u);
  ASSERT_EQ(dialogs.texts().size(), 2u);
  EXPECT_EQ(dialogs.texts()[1], "Não foi possível gravar o desenho.\ro arquivo é somente leitura");

  testsupport::WriteFile(dir.file("outro.dxf"), testsupport::ReadFile(dir.file("d.dxf")));
  struct Caso {
    const char* nome;
    std::function<void()> comando;
    std::string mensagem;
  } casos[] = {
      {"abrir", [&] { dialogs.QueueOpen({dir.file("outro.dxf")}); w->AbrirDesenhoCad(); },
       "Não foi possível abrir o desenho."},
      {"novo", [&] { dialogs.QueueSave(dir.file("novo.dxf")); w->NovoDesenhoCad(); },
       "Não foi possível criar o desenho."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    dialogs.clear();
    c.comando();
    ASSERT_EQ(dialogs.texts().size(), 1u);
    EXPECT_EQ(dialogs.texts()[0], c.mensagem + "\rO desenho atual não pôde ser gravado em " + dir.file("d.dxf") +
                                      ": o arquivo é somente leitura\rEle foi mantido, sem gravar.");
    EXPECT_EQ(D().Entities().size(), desenhadas);
    EXPECT_EQ(w->SessaoCad().ArquivoSaida(), dir.file("d.dxf"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("novo.dxf")));

  // Closing the window asks before the unsaved drawing goes: No keeps the window open.
  w->show();
  dialogs.clear();
  dialogs.QueueAnswer(platform::MsgResult::No);
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(dialogs.messages().at(0).text, "Não foi possível gravar o desenho.\ro arquivo é somente leitura\r"
                                           "Fechar assim mesmo e perder o que não foi gravado?");
  EXPECT_EQ(D().Entities().size(), desenhadas);

  // Writable again: the drawing in hand is stored before the new one starts.
  chmod(dir.file("d.dxf").c_str(), 0644);
  dialogs.clear();
  dialogs.QueueSave(dir.file("novo.dxf"));
  w->NovoDesenhoCad();
  EXPECT_TRUE(dialogs.texts().empty());
  EXPECT_EQ(DoTipo(Relido(), "3DFACE").size(), 80u);
  EXPECT_EQ(w->SessaoCad().ArquivoSaida(), dir.file("novo.dxf"));
  EXPECT_TRUE(std::filesystem::exists(dir.file("novo.dxf")));
  std::vector<std::string> nomes;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) nomes.push_back(e.path().filename().string());
  std::sort(nomes.begin(), nomes.end());
  EXPECT_EQ(nomes, (std::vector<std::string>{"d.dxf", "d.dxf.tmp", "novo.dxf", "outro.dxf"}));
}
