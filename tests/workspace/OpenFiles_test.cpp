#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/qt/QtProgress.h"
#include "support/CellGrid.h"
#include "support/TestFiles.h"
#include "triangulation/Delaunay.h"
#include "triangulation/UCoreTriAPI.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/io/MdtFile.h"
#include "workspace/io/ModelFiles.h"

// Keys as the window system delivers them: queued, as a real keyboard's are.
#include <qpa/qwindowsysteminterface.h>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

class OpenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(platform::FixedFolder());
    w = std::make_unique<TfrmVisualizaGL>();
    QApplication::processEvents();
  }
  void TearDown() override { w.reset(); }

  // A 5 x 5 grid with 10 m spacing, blank separated.
  std::string GridFile() {
    std::string s;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        s += std::to_string(512000 + 10 * i) + ".5 " + std::to_string(7456000 + 10 * j) + ".25 " +
             std::to_string(800 + i + j) + ".125\r\n";
    return s;
  }

  // The grid opened as a survey and triangulated with the box's maximum side of 20.
  void AbrirGradeTriangulada() {
    WriteFile(dir.file("grid.txt"), GridFile());
    dialogs.QueueOpen({dir.file("grid.txt")});
    w->Button35->click();
    w->Button2->click();
  }

  int ValidTriangles(const TDelaunay& m) {
    int n = 0;
    for (Integer i = 1; i <= m.HowMany; ++i) n += m.Triangle[i].Invalido ? 0 : 1;
    return n;
  }

  platform::ScopedScriptedDialogs dialogs;
  TempDir dir;
  std::unique_ptr<TfrmVisualizaGL> w;
};

}  // namespace

TEST_F(OpenFiles, TextFileTriangulatedAndModelFileSavedAgain) {
  WriteFile(dir.file("grid.txt"), GridFile());
  const QString caption = w->windowTitle();
  dialogs.QueueOpen({dir.file("grid.txt")});
  w->Button35->click();
  EXPECT_EQ(w->doc.Material->tPoints, 26);
  EXPECT_EQ(w->doc.Material->TranslacaoX, 510000);
  EXPECT_EQ(w->doc.Material->TranslacaoY, 7450000);
  EXPECT_EQ(w->windowTitle(), caption + " - " + QString::fromStdString(dir.file("grid.txt")));
  EXPECT_TRUE(w->doc.arquivoaberto);
  EXPECT_EQ(w->st1->PanelText(0).rfind("Arquivo Carregado  > 25 - ", 0), 0u) << w->st1->PanelText(0);
  EXPECT_NE(w->st1->PanelText(0).find(" ...grid.txt"), std::string::npos);

  w->edTamTri->setText("20");
  w->Button2->click();
  EXPECT_EQ(ValidTriangles(*w->doc.Material), 32);
  EXPECT_TRUE(w->Button2->isEnabled());
  EXPECT_FALSE(w->doc.calculandoVolume);
  EXPECT_EQ(w->Label58->text().left(std::to_string(w->doc.Material->HowMany / 2).size() + 3),
            QString::fromStdString(std::to_string(w->doc.Material->HowMany / 2) + " > "));

  // Saved as a model file, opened again, saved again through the same button.
  dialogs.QueueSave(dir.file("grid.mdt"));
  w->Button34->click();
  EXPECT_EQ(dialogs.texts().back(), "Arquivo gravado.");
  EXPECT_EQ(w->doc.Material->tPoints, 26);
  io::ModelLoad saved = io::parseMdtV2(ReadFile(dir.file("grid.mdt")));
  EXPECT_EQ(saved.points.size(), 25u);
  EXPECT_EQ(saved.triangles.size(), 32u);

  dialogs.QueueOpen({dir.file("grid.mdt")});
  w->Button35->click();
  EXPECT_EQ(w->doc.Material->HowMany, 32);
  EXPECT_EQ(w->doc.Material->tPoints, 26);
  EXPECT_NE(w->st1->PanelText(0).find(">t=32"), std::string::npos) << w->st1->PanelText(0);
  dialogs.QueueSave(dir.file("again"), 2);  // no extension, PLY type: "again.ply", no model file yet
  w->Button34->click();
  dialogs.QueueSave(dir.file("again.mdt"));
  w->Button34->click();
  // The same surface; the writer numbers the points anew from the reloaded triangle order.
  io::ModelLoad again = io::parseMdtV2(ReadFile(dir.file("again.mdt")));
  EXPECT_EQ(again.triangles.size(), 32u);
  auto sorted = [](const io::ModelLoad& l) {
    std::vector<std::array<double, 3>> p;
    for (const auto& q : l.points) p.push_back({q.x, q.y, q.z});
    std::sort(p.begin(), p.end());
    return p;
  };
  EXPECT_EQ(sorted(again), sorted(saved));
  EXPECT_TRUE(dialogs.unhandled().empty());
}

// "Salvar Modelos Individuais" after a calculation over a picked area: the surface the
// clipping cut reopens with the area it had, its cut triangles joined to the rest.
TEST_F(OpenFiles, ModelSavedAfterACalculationReopensWithItsArea) {
  const testsupport::CellGrid g{10, 10, 1.0, 512000, 7450000};
  std::vector<io::WorldPoint> pts;
  std::vector<io::LoadedTriangle> tris;
  for (const auto& c : g.Corners()) pts.push_back({c.x, c.y, 800 + 0.1 * c.dx + 0.2 * c.dy});
  for (const auto& t : g.Triangles()) tris.push_back({t, {-1, -1, -1}});
  WriteFile(dir.file("medido.mdt"), io::buildMdtV2(pts, tris));
  dialogs.QueueOpen({dir.file("medido.mdt")});
  w->Button6->click();

  // A square of 6 m turned by half a radian about the middle, as a pick in the CAD program.
  const double cx = 512005 - static_cast<double>(w->doc.Material->TranslacaoX);
  const double cy = 7450005 - static_cast<double>(w->doc.Material->TranslacaoY);
  const double c = std::cos(0.5), s = std::sin(0.5);
  UVolume::Tpontos area;
  for (auto [u, v] : {std::pair{-3, -3}, {3, -3}, {3, 3}, {-3, 3}, {-3, -3}}) {
    UVolume::TPonto p;
    p.x = cx + u * c - v * s;
    p.y = cy + u * s + v * c;
    area.Append(p);
  }
  w->doc.Area = area;
  w->PageControl1->setCurrentWidget(w->tbVolSimples);
  w->rgRef->SetItemIndex(2);
  w->edCotaPlano->setText("805");
  w->HabilitarBotaoCalcularVolume();
  w->Button5->click();
  ASSERT_EQ(w->lbArea->text().toStdString(), "36.00");
  const std::string corte = w->edVCorte->text().toStdString();

  dialogs.QueueSave(dir.file("cortado.mdt"));
  if (w->doc.PlanoRef->HowMany > 3) dialogs.QueueCancel();
  w->BitBtn3->click();
  EXPECT_EQ(dialogs.texts().back(), "Arquivos gravados.");

  w = std::make_unique<TfrmVisualizaGL>();
  dialogs.QueueOpen({dir.file("cortado.mdt")});
  w->Button6->click();
  EXPECT_EQ(w->lbArea->text().toStdString(), "36.00");
  // The same volume over the whole of the surface reopened.
  w->PageControl1->setCurrentWidget(w->tbVolSimples);
  w->rgRef->SetItemIndex(2);
  w->edCotaPlano->setText("805");
  w->HabilitarBotaoCalcularVolume();
  w->Button5->click();
  EXPECT_EQ(w->edVCorte->text().toStdString(), corte);
  EXPECT_TRUE(dialogs.unhandled().empty());
}

// A triangulated model saved as PLY, opened and saved again gives the same bytes: the unused
// slot no longer carries the enclosing vertex that made the reload re-base the model.
TEST_F(OpenFiles, PlySavedOpenedAndSavedAgainIsTheSame) {
  WriteFile(dir.file("grid.txt"), GridFile());
  dialogs.QueueOpen({dir.file("grid.txt")});
  w->Button35->click();
  w->edTamTri->setText("20");
  w->Button2->click();
  ASSERT_EQ(ValidTriangles(*w->doc.Material), 32);
  dialogs.QueueSave(dir.file("a.ply"));
  w->Button34->click();
  dialogs.QueueOpen({dir.file("a.ply")});
  w->Button35->click();
  EXPECT_EQ(w->doc.Material->TranslacaoX, 510000);
  EXPECT_EQ(w->doc.Material->TranslacaoY, 7450000);
  dialogs.QueueSave(dir.file("b.ply"));
  w->Button34->click();
  EXPECT_EQ(dialogs.texts().back(), "Arquivo gravado.");
  const std::string a = ReadFile(dir.file("a.ply"));
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(a == ReadFile(dir.file("b.ply")));
  EXPECT_TRUE(dialogs.unhandled().empty());
}

TEST_F(OpenFiles, RefusedFileLeavesModelCaptionAndTranslation) {
  WriteFile(dir.file("grid.txt"), GridFile());
  dialogs.QueueOpen({dir.file("grid.txt")});
  w->Button35->click();
  const QString caption = w->windowTitle();
  const double x1 = w->doc.Material->Vertex[1].x;

  const std::string bad[] = {"Modelo Digital V-2\r\n3\r\n1\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n1\r\n2\r\n4\r\n-1\r\n-1\r\n-1\r\n",
                             "Modelo Digital V-2\r\n1000000000\r\n0\r\n", "2\r\n0\r\n0\r\n1,5\r\n"};
  for (const std::string& text : bad) {
    WriteFile(dir.file("bad.mdt"), text);
    dialogs.clear();
    dialogs.QueueOpen({dir.file("bad.mdt")});
    EXPECT_EQ(w->AbrirArquivo(*w->doc.Material, 0.0), TfrmVisualizaGL::TResultadoAbertura::Falhou);
    ASSERT_EQ(dialogs.texts().size(), 1u);
    EXPECT_NE(dialogs.texts()[0].find("Arquivo de Modelo Digital inválido ou incompleto"), std::string::npos);
    EXPECT_EQ(w->doc.Material->tPoints, 26);
    EXPECT_EQ(w->doc.Material->HowMany, 0);
    EXPECT_EQ(w->doc.Material->TranslacaoX, 510000);
    EXPECT_EQ(w->doc.Material->Vertex[1].x, x1);
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_EQ(ReadFile(dir.file("bad.mdt")), text);
  }

  // A file gone between the dialog and the reading is said so, and named nowhere as open.
  for (const char* nome : {"sumiu.txt", "Sumiu Área.PLY", "sumiu.mdt", "sumiu.las", "sumiu.pf"}) {
    SCOPED_TRACE(nome);
    dialogs.clear();
    dialogs.QueueOpen({dir.file(nome)});
    EXPECT_EQ(w->AbrirArquivo(*w->doc.Material, 0.0), TfrmVisualizaGL::TResultadoAbertura::Falhou);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Não foi possível ler o arquivo " + dir.file(nome)});
    EXPECT_EQ(w->doc.Material->tPoints, 26);
    EXPECT_EQ(w->windowTitle(), caption);
  }
  dialogs.clear();
  dialogs.QueueOpen({dir.file("sumiu.txt")}, 2);
  w->Button6->click();
  EXPECT_TRUE(w->Edit1->text().isEmpty());
  EXPECT_EQ(w->windowTitle(), caption);

  dialogs.clear();
  dialogs.QueueCancel();
  EXPECT_FALSE(w->Abrir_Arquivo(*w->doc.Material, 0.0));
  dialogs.QueueOpen({dir.file("x.asc")});
  EXPECT_TRUE(w->Abrir_Arquivo(*w->doc.Material, 0.0));
  EXPECT_EQ(w->windowTitle(), caption);
}

TEST_F(OpenFiles, BadLinesShowAtMostTenBoxesThenOne) {
  std::string text = "512000.5 7456000.25 800.125\r\n";
  for (int i = 0; i < 13; ++i) text += "512000.5 x7456000.25 800.125\r\n";
  text += "512001.5 7456001.25 801.125\r\n";
  WriteFile(dir.file("bad.txt"), text);
  dialogs.QueueOpen({dir.file("bad.txt")});
  w->Button35->click();
  std::vector<std::string> want(10, "ERRO NA LINHA 2");
  want.push_back("ERRO EM MAIS 3 LINHAS");
  EXPECT_EQ(dialogs.texts(), want);
  EXPECT_EQ(w->doc.Material->tPoints, 3);
}

TEST_F(OpenFiles, TextFileWithoutAPointKeepsTheOpenModel) {
  WriteFile(dir.file("grid.txt"), GridFile());
  dialogs.QueueOpen({dir.file("grid.txt")});
  w->Button35->click();
  const QString caption = w->windowTitle();
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"binary data, every line holds *", std::string("\x7F" "ELF*\x02\x01\x01\0\0\0\0\0\0\0\0\n", 17) + "**\x03\0>\0\x01\0\0\0\n"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    WriteFile(dir.file("bad.txt"), c.text);
    dialogs.clear();
    dialogs.QueueOpen({dir.file("bad.txt")});
    EXPECT_EQ(w->AbrirArquivo(*w->doc.Material, 0.0), TfrmVisualizaGL::TResultadoAbertura::Falhou) << c.what;
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{io::TextoSemPontos(dir.file("bad.txt"))}) << c.what;
    EXPECT_EQ(w->doc.Material->tPoints, 26) << c.what;
    EXPECT_EQ(w->doc.Material->TranslacaoX, 510000) << c.what;
    EXPECT_EQ(w->windowTitle(), caption) << c.what;
    EXPECT_EQ(w->st1->PanelText(0).find("Arquivo Carregado"), std::string::npos) << c.what;
  }
}

TEST_F(OpenFiles, OneTranslationForBothModels) {
  auto fill = [](TDelaunay& m, Extended tx) {
    m.InicializaMemoriaTodos(10);
    m.InicializarTriangulos();
    m.TranslacaoX = tx;
    m.TranslacaoY = 10000;
    m.AddPoint(1, 1, 0);
    m.AddPoint(5, 1, 0);
    m.AddPoint(1, 5, 0);
    m.AddPoint(5, 5, 0);
    m.Triangle[1] = dTriangle{1, 2, 3};
    m.Triangle[2] = dTriangle{2, 4, 3};
    m.HowMany = 2;
  };
  fill(*w->doc.Material, 20000);
  fill(*w->doc.PlanoRef, 10000);
  w->EqualizarTriangulacoes();
  EXPECT_EQ(w->doc.Material->TranslacaoX, 10000);
  EXPECT_EQ(w->doc.Material->Vertex[2].x, 10005);  // world x unchanged
  EXPECT_EQ(w->doc.PlanoRef->Vertex[2].x, 5);
  EXPECT_GT(w->doc.areaMaterial.Length(), 0);
  EXPECT_TRUE(w->doc.Area.Shares(w->doc.areaMaterial));
  EXPECT_EQ(w->doc.areaPlanoRef.Length(), 0);

  // A reference never loaded has no vertex array: nothing to move, no fault.
  delete w->doc.PlanoRef;
  w->doc.PlanoRef = new TDelaunay();
  w->doc.PlanoRef->tPoints = 1;
  w->doc.PlanoRef->HowMany = 1;
  w->IgualaTranslacao();
  EXPECT_EQ(w->doc.PlanoRef->TranslacaoX, w->doc.Material->TranslacaoX);
}

TEST_F(OpenFiles, MaximumSideBox) {
  WriteFile(dir.file("grid.txt"), GridFile());
  dialogs.QueueOpen({dir.file("grid.txt")});
  w->Button35->click();
  w->edTamTri->setText("abc");
  w->Button2->click();
  EXPECT_EQ(w->doc.Material->DistMaxima, 20.0);
  EXPECT_EQ(ValidTriangles(*w->doc.Material), 32);
  // An Esc pressed in the window before is no abort of the filter.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &esc);
  w->edTamTri->setText("11");  // the diagonals (14.1 m) go
  EXPECT_EQ(ValidTriangles(*w->doc.Material), 0);
  w->edTamTri->setText("15");
  EXPECT_EQ(ValidTriangles(*w->doc.Material), 32);
}

TEST_F(OpenFiles, KeysDuringATriangulation) {
  // 3000 points: the triangulation lets the window run every 100 of them.
  std::string s;
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 50; ++j)
      s += std::to_string(512000 + 2 * i) + " " + std::to_string(7456000 + 2 * j + (i % 2)) + " " +
           std::to_string(800 + (i * j) % 7) + "\n";
  WriteFile(dir.file("cloud.txt"), s);
  dialogs.QueueOpen({dir.file("cloud.txt")});
  w->Button35->click();
  w->show();
  QWindow* janela = w->windowHandle();
  ASSERT_NE(janela, nullptr);
  const auto tecla = [janela](int key, const QString& text) {
    for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(janela, t, key,
                                                                                             Qt::NoModifier, text);
  };
  struct Caso {
    const char* nome;
    int key;
    QString text;
    bool interrompe;
  } casos[] = {
      {"Esc stops it where it is", Qt::Key_Escape, QString(), true},
      {"a digit is not typed afterwards", Qt::Key_7, QStringLiteral("7"), false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    w->edDen->setFocus();
    const QString densidade = w->edDen->text();
    // Pressed while the first points go in.
    QTimer::singleShot(0, janela, [&] { tecla(c.key, c.text); });
    w->Button2->click();
    QApplication::processEvents();
    const int validos = ValidTriangles(*w->doc.Material);
    if (c.interrompe) EXPECT_LT(validos, 1000);
    else EXPECT_GT(validos, 5000);
    EXPECT_EQ(w->edDen->text(), densidade);
    EXPECT_FALSE(w->doc.Material->Parar);
  }
}

TEST_F(OpenFiles, PointWritersRoundTrip) {
  std::string pls = "P1;7456000.25;512000.5;800.125;12;3.200;arvore;arvore\r\n"
                    "P2;7456001.25;512001.5;801.125;13;0.000;poste alto;poste alto\r\n"
                    "P3;7456002.25;512002.5;802.125;7;1.500;;\r\n";
  WriteFile(dir.file("a.pls"), pls);
  w->edFea->setText(QString::fromStdString(dir.file("none.fea")));
  dialogs.QueueOpen({dir.file("a.pls")});
  w->Button35->click();
  ASSERT_EQ(w->doc.Material->tPoints, 4);
  w->doc.Material->Vertex[2].nome.clear();  // written under its number
  dialogs.QueueSave(dir.file("b.pls"));
  w->Button17->click();
  // The file the points came from is never offered: only its folder.
  EXPECT_EQ(dialogs.fileRequests().back().fileName, "");
  EXPECT_EQ(dialogs.fileRequests().back().initialDir, dir.path());
  EXPECT_EQ(ReadFile(dir.file("b.pls")), "P1;7456000.25;512000.5;800.125;12;3.200;arvore;arvore\r\n"
                                         "2;7456001.25;512001.5;801.125;13;0.000;poste alto;poste alto\r\n"
                                         "P3;7456002.25;512002.5;802.125;7;1.500;;\r\n");
  w->cbCortxt->setChecked(true);
  dialogs.QueueSave(dir.file("b.txt"));
  w->Button18->click();
  EXPECT_EQ(ReadFile(dir.file("b.txt")), "512000.500 7456000.250 800.125 12 12 12\r\n"
                                         "512001.500 7456001.250 801.125 13 13 13\r\n"
                                         "512002.500 7456002.250 802.125 7 7 7\r\n");
}

TEST_F(OpenFiles, FeatureColours) {
  auto fea = [](const std::string& body) {
    std::string s;
    for (int i = 0; i < 9; ++i) s += "h\r\n";
    return s + body;
  };
  WriteFile(dir.file("a.pls"), "P1;7456000.25;512000.5;800.125;12;0;a\r\nP2;7456001.25;512001.5;801.125;1000;0;b\r\n"
                               "P3;7456002.25;512002.5;802.125;13;0;c\r\n");
  WriteFile(dir.file("good.fea"), fea("12 x\r\na\r\nb\r\nc\r\nINLINEDATA 33023 \r\nINLINEDATA 0\r\n"));
  WriteFile(dir.file("bad.fea"), fea("x12 x\r\na\r\nb\r\nc\r\nINLINEDATA 255 \r\nINLINEDATA 0\r\n"));

  // A feature file that cannot be read stops the point file before the model changes.
  w->edFea->setText(QString::fromStdString(dir.file("bad.fea")));
  dialogs.QueueOpen({dir.file("a.pls")});
  EXPECT_EQ(w->AbrirArquivo(*w->doc.Material, 0.0), TfrmVisualizaGL::TResultadoAbertura::Falhou);
  EXPECT_EQ(dialogs.texts().size(), 1u);
  EXPECT_EQ(w->doc.Material->tPoints, 1);

  w->edFea->setText(QString::fromStdString(dir.file("good.fea")));
  dialogs.QueueOpen({dir.file("a.pls")});
  w->Button35->click();
  ASSERT_EQ(w->doc.Material->tPoints, 4);
  EXPECT_EQ((std::array<int, 3>{w->doc.Material->Vertex[1].r, w->doc.Material->Vertex[1].g, w->doc.Material->Vertex[1].b}),
            (std::array<int, 3>{255, 128, 0}));
  EXPECT_EQ(w->doc.Material->Vertex[2].r, 232);  // code 1000: the grey of its own value

  // A point file that is refused leaves the colour table of the open model as it was.
  WriteFile(dir.file("junk.pls"), "*\r\n*\r\n");
  WriteFile(dir.file("other.fea"), fea("12 x\r\na\r\nb\r\nc\r\nINLINEDATA 255 \r\nINLINEDATA 0\r\n"));
  w->edFea->setText(QString::fromStdString(dir.file("other.fea")));
  const auto coresAbertas = w->doc.CodCor;
  dialogs.QueueOpen({dir.file("junk.pls")});
  EXPECT_EQ(w->AbrirArquivo(*w->doc.Material, 0.0), TfrmVisualizaGL::TResultadoAbertura::Falhou);
  EXPECT_EQ(w->doc.Material->tPoints, 4);
  ASSERT_EQ(w->doc.CodCor.size(), coresAbertas.size());
  EXPECT_EQ((std::array<int, 3>{w->doc.CodCor[12].r, w->doc.CodCor[12].g, w->doc.CodCor[12].b}),
            (std::array<int, 3>{coresAbertas[12].r, coresAbertas[12].g, coresAbertas[12].b}));
  w->edFea->setText(QString::fromStdString(dir.file("good.fea")));

  // Recolouring: codes without colour, also those beyond the table, turn white.
  w->Button24->click();
  EXPECT_EQ(w->doc.Material->Vertex[1].g, 128);
  EXPECT_EQ((std::array<int, 3>{w->doc.Material->Vertex[2].r, w->doc.Material->Vertex[2].g, w->doc.Material->Vertex[2].b}),
            (std::array<int, 3>{255, 255, 255}));
  w->edFea->setText(QString::fromStdString(dir.file("none.fea")));
  w->Button24->click();
  EXPECT_EQ((std::array<int, 3>{w->doc.Material->Vertex[3].r, w->doc.Material->Vertex[3].g, w->doc.Material->Vertex[3].b}),
            (std::array<int, 3>{255, 127, 0}));

  w->edCodCruz->setText("7");
  w->doc.Material->Vertex[3].cod = 0;
  w->Button38->click();
  EXPECT_EQ(w->doc.Material->Vertex[1].cod, 12);
  EXPECT_EQ(w->doc.Material->Vertex[3].cod, 7);
}

// A compaction (a volume calculation's, a file from elsewhere) leaves the last point in slot
// tPoints: the coding and colouring buttons reach it as the point writers do.
TEST_F(OpenFiles, CodesAndColoursReachTheLastPointOfACompactedModel) {
  const struct {
    QPushButton* TfrmVisualizaGL::*botao;
    int cod;                   // of point 3 afterwards
    std::array<int, 3> cor;    // of point 3 afterwards
  } casos[] = {
      {&TfrmVisualizaGL::Button39, 7, {1, 2, 3}},
      {&TfrmVisualizaGL::Button38, 7, {1, 2, 3}},
      {&TfrmVisualizaGL::Button24, 0, {255, 127, 0}},  // no feature file: orange
  };
  w->edFea->setText(QString::fromStdString(dir.file("none.fea")));
  w->edCodCruz->setText("7");
  for (const auto& c : casos) {
    SCOPED_TRACE((w.get()->*c.botao)->objectName().toStdString());
    TDelaunay& m = *w->doc.Material;
    m.LiberarMemoria();
    ASSERT_TRUE(m.InicializaMemoriaTodos(10));
    m.InicializarTriangulos();
    for (int i = 0; i < 3; ++i) m.AddPoint(i, i * i, 800);
    for (Integer i = 1; i <= 3; ++i) m.Vertex[i].r = 1, m.Vertex[i].g = 2, m.Vertex[i].b = 3;
    m.Triangle[1] = dTriangle{1, 2, 3};
    m.HowMany = 1;
    m.tPoints = 3;
    (w.get()->*c.botao)->click();
    const dVertex& v = m.Vertex[3];
    EXPECT_EQ(v.cod, c.cod);
    EXPECT_EQ((std::array<int, 3>{v.r, v.g, v.b}), c.cor);
    EXPECT_EQ(v.cod, m.Vertex[1].cod);
  }
}

// "Triangular" on a compacted model keeps the point in slot tPoints: a 10 m square of four
// points gives two triangles over its four corners, through "Triangular" and through the
// external triangulator's own button.
TEST_F(OpenFiles, TriangulationKeepsTheLastPointOfACompactedModel) {
  const std::set<std::pair<double, double>> cantos = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // The external triangulator the program carries beside it, as "Triangular" uses it there.
  DefinirBibliotecaTriangulacao(std::filesystem::read_symlink("/proc/self/exe").parent_path().string() +
                                "/../app/" + kTriangularLibrary);
  struct Volta {
    ~Volta() { DefinirBibliotecaTriangulacao(kTriangularLibrary); }
  } volta;
  for (QPushButton* TfrmVisualizaGL::*botao : {&TfrmVisualizaGL::Button2, &TfrmVisualizaGL::Button41}) {
    SCOPED_TRACE((w.get()->*botao)->objectName().toStdString());
    TDelaunay& m = *w->doc.Material;
    m.LiberarMemoria();
    ASSERT_TRUE(m.InicializaMemoriaTodos(10));
    m.InicializarTriangulos();
    for (auto [x, y] : cantos) m.AddPoint(x, y, 800);
    m.Triangle[1] = dTriangle{1, 2, 4};
    m.Triangle[2] = dTriangle{2, 3, 4};
    m.HowMany = 2;
    m.tPoints = 4;  // as the compaction leaves it
    const long double tx = m.TranslacaoX, ty = m.TranslacaoY;
    w->edTamTri->setText("20");
    (w.get()->*botao)->click();
    EXPECT_EQ(ValidTriangles(m), 2);
    std::set<std::pair<double, double>> pontos;
    for (Integer i = 1; i <= m.UltimoPonto(); ++i)
      pontos.insert({static_cast<double>(m.Vertex[i].x + m.TranslacaoX - tx),
                     static_cast<double>(m.Vertex[i].y + m.TranslacaoY - ty)});
    EXPECT_EQ(pontos, cantos);
  }
}

TEST_F(OpenFiles, ImportButtons) {
  // Terrain: a grey first vertex is painted orange; coloured points keep their colours.
  WriteFile(dir.file("grey.txt"), "512000.5 7456000.25 800.125 200\r\n512001.5 7456001.25 800.125 10\r\n"
                                  "512002.5 7456000.25 800.125 10\r\n");
  WriteFile(dir.file("rgb.txt"), "512000.5 7456000.25 800.125 1 2 3\r\n512001.5 7456001.25 800.125 1 2 3\r\n"
                                 "512002.5 7456000.25 800.125 1 2 3\r\n");
  w->edFea->setText(QString::fromStdString(dir.file("none.fea")));
  dialogs.QueueOpen({dir.file("grey.txt")});
  w->Button11->click();
  EXPECT_TRUE(w->doc.Material->UsarMemoriaSomenteparaPontos);
  for (Integer i = 1; i <= 3; ++i)
    EXPECT_EQ((std::array<int, 3>{w->doc.Material->Vertex[i].r, w->doc.Material->Vertex[i].g, w->doc.Material->Vertex[i].b}),
              (std::array<int, 3>{255, 127, 0}));
  dialogs.QueueOpen({dir.file("rgb.txt")});
  w->Button11->click();
  EXPECT_EQ(w->doc.Material->Vertex[2].b, 3);

  // Vegetation: green, with the terrain's x and y translation and its world position kept.
  WriteFile(dir.file("veg.txt"), "1000.5 2000.25 30.125\r\n1001.5 2001.25 31.125\r\n1002.5 2000.25 32.125\r\n");
  dialogs.QueueOpen({dir.file("veg.txt")});
  w->Button13->click();
  EXPECT_EQ(w->doc.PlanoRef->TranslacaoX, w->doc.Material->TranslacaoX);
  EXPECT_EQ(w->doc.PlanoRef->TranslacaoY, w->doc.Material->TranslacaoY);
  EXPECT_DOUBLE_EQ(static_cast<double>(w->doc.PlanoRef->Vertex[1].x + w->doc.PlanoRef->TranslacaoX), 1000.5);
  EXPECT_EQ((std::array<int, 3>{w->doc.PlanoRef->Vertex[3].r, w->doc.PlanoRef->Vertex[3].g, w->doc.PlanoRef->Vertex[3].b}),
            (std::array<int, 3>{0, 255, 0}));
  dialogs.QueueCancel();  // cancelled: still no fault
  w->Button13->click();
  EXPECT_TRUE(dialogs.unhandled().empty());
}

// Every save button asks before it replaces a file: No goes back to the dialog and keeps the
// file, Yes writes it. The file the model was opened from is never the name offered.
TEST_F(OpenFiles, SavesAskBeforeReplacingAFile) {
  AbrirGradeTriangulada();
  ASSERT_EQ(ValidTriangles(*w->doc.Material), 32);

  struct Caso {
    const char* nome;
    QPushButton* botao;
    std::string oferecido;  // the name the dialog offers
    std::string alvo;
  } casos[] = {
      {"Salvar PLS", w->Button17, dir.file("grid.pls"), dir.file("alvo.pls")},
      {"Salvar TXT", w->Button18, "", dir.file("alvo.txt")},  // grid.txt is the survey itself
      {"Salvar Modelo Triangulado", w->Button34, "", dir.file("alvo.mdt")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string& alvo = c.alvo;
    WriteFile(alvo, "old");
    dialogs.clear();
    dialogs.QueueSave(alvo);
    dialogs.QueueAnswer(platform::MsgResult::No);
    dialogs.QueueCancel();
    c.botao->click();
    EXPECT_EQ(ReadFile(alvo), "old");
    ASSERT_EQ(dialogs.fileRequests().size(), 2u);
    EXPECT_EQ(dialogs.fileRequests()[0].fileName, c.oferecido);
    EXPECT_EQ(dialogs.fileRequests()[1].fileName, alvo);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{alvo + " já existe.\nDeseja substituí-lo?"});

    dialogs.QueueSave(alvo);
    dialogs.QueueAnswer(platform::MsgResult::Yes);
    c.botao->click();
    EXPECT_NE(ReadFile(alvo), "old");
    EXPECT_EQ(dialogs.pending(), 0u);
  }
  // The model file saved and opened: the next save does not offer it back.
  dialogs.QueueSave(dir.file("grid.mdt"));
  w->Button34->click();
  dialogs.QueueOpen({dir.file("grid.mdt")});
  w->Button35->click();
  dialogs.QueueCancel();
  w->Button34->click();
  EXPECT_EQ(dialogs.fileRequests().back().fileName, "");
  EXPECT_EQ(ReadFile(dir.file("grid.txt")), GridFile());
  EXPECT_TRUE(dialogs.unhandled().empty());
}

// The point sorts would leave every triangle pointing at other vertices: on a triangulated
// model they are refused and change nothing.
TEST_F(OpenFiles, PointSortsRefuseATriangulatedModel) {
  AbrirGradeTriangulada();
  const std::vector<dVertex> vertices(&w->doc.Material->Vertex[1], &w->doc.Material->Vertex[1] + 25);
  for (QPushButton* b : {w->Button37, w->Button42}) {
    SCOPED_TRACE(b->objectName().toStdString());
    dialogs.clear();
    b->click();
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"O modelo está triangulado: os pontos não podem ser reordenados. Operação abortada!!!"});
    for (Integer i = 1; i <= 25; ++i) EXPECT_EQ(w->doc.Material->Vertex[i].x, vertices[i - 1].x);
    EXPECT_EQ(ValidTriangles(*w->doc.Material), 32);
  }
  // A cloud is sorted as before.
  dialogs.clear();
  dialogs.QueueOpen({dir.file("grid.txt")});
  w->Button35->click();
  w->Button37->click();
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"RETIRADOS OS PONTOS DUPLICADOS."});
}

// A maximum side of zero or below would switch every triangle off: refused, nothing changes.
TEST_F(OpenFiles, MaximumSideOfZeroOrBelowIsRefused) {
  AbrirGradeTriangulada();
  ASSERT_EQ(ValidTriangles(*w->doc.Material), 32);
  const std::string aviso = "Dist Max Lado inválida: informe um valor maior que zero.";
  for (const char* texto : {"0", "-5"}) {
    SCOPED_TRACE(texto);
    dialogs.clear();
    w->edTamTri->setText(texto);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{aviso});
    EXPECT_EQ(ValidTriangles(*w->doc.Material), 32);
    EXPECT_EQ(w->doc.Material->DistMaxima, 20.0);
    w->Button2->click();
    EXPECT_EQ(dialogs.texts().back(), aviso + " Triangulação abortada!!!");
    EXPECT_EQ(ValidTriangles(*w->doc.Material), 32);
    EXPECT_TRUE(w->Button2->isEnabled());
  }
}
