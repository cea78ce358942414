// The volume report: the header fields and pictures read from the main window, the company
// name file, and the PDF written through the report's save path (read back with pdftotext).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "support/TestFiles.h"
#include "workspace/URelatorio.h"
#include "workspace/UVisualizaGL.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The company name file, at the path the platform layer gives for this fixed path.
std::string Empresa() { return platform::FixedPath("c:\\tarvesso\\KELBRIN.INI"); }

// Runs a poppler tool on the file and returns what it printed.
std::string Poppler(const char* programa, const QStringList& args) {
  // Waits up to 30 s for the tool; only standard output is returned, and a failed or timed-out run
  // fails the test but still returns what it read.
  QProcess p;
  p.start(QString::fromUtf8(programa), args);
  EXPECT_TRUE(p.waitForFinished(30000)) << programa;
  EXPECT_EQ(p.exitCode(), 0) << programa;
  return p.readAllStandardOutput().toStdString();
}

QImage Cor(Qt::GlobalColor c) {
  // A solid 40 x 30 image, so any pixel (the tests read (5, 5)) shows the colour.
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureFixedFolder();
    // The second line of the file is the company name the report reads.
    WriteFile(Empresa(), "[Licenca]\r\nEmpresa Teste Ltda\r\nterceira\r\n");
    w = std::make_unique<TfrmVisualizaGL>();
    QApplication::processEvents();
    w->edCliente->setText(QStringLiteral("Mineração Serra Azul"));
    w->edObra->setText(QStringLiteral("Pátio de Estocagem 3"));
    w->edMunicipio->setText(QStringLiteral("Itabira"));
    w->edEstado->setText(QStringLiteral("MG"));
    w->edLocal->setText(QStringLiteral("Mina Norte"));
    w->Edit1->setText(QStringLiteral("levantamento.mdt"));
    // Index 2 selects the fixed-elevation reference, "Cota definida", which takes its value from
    // edCotaPlano.
    w->rgRef->SetItemIndex(2);
    w->edCotaPlano->setText(QStringLiteral("512.30"));
    w->lbArea->setText(QStringLiteral("2500.000"));
    // The report takes the count after the colon in each of these captions.
    w->Label10->setText(QStringLiteral("NTriRef:1523"));
    w->Label11->setText(QStringLiteral("NTriSuperf:4096"));
    w->Label12->setText(QStringLiteral("NTriTotal:5619"));
    w->edVCorte->setText(QStringLiteral("1234.567"));
    w->edVAterro->setText(QStringLiteral("89.012"));
    w->edDen->setText(QStringLiteral("1.8"));
    // 7.6 t shows in the report as 8.
    w->edTon->setText(QStringLiteral("7.6"));
  }
  void TearDown() override {
    // The preview hook is static, so it is reset before the next test.
    TfrmRelatorio::Previa() = nullptr;
    w.reset();
  }

  // "Gerar Relatório" with the preview replaced by "Salvar como" into `arquivo`.
  void GerarPdf(const std::string& arquivo) {
    // The preview is replaced by a call to SalvarComo, and the queued name answers its save
    // dialog.
    TfrmRelatorio::Previa() = [](TfrmRelatorio& r) { r.SalvarComo(); };
    dialogs.QueueSave(arquivo);
    w->Button1->click();
  }

  platform::ScopedScriptedDialogs dialogs;
  TempDir dir;
  std::unique_ptr<TfrmVisualizaGL> w;
};

}  // namespace

TEST_F(Report, PdfShowsTheWorkTheVolumesAndTheCompany) {
  w->Image1->setPixmap(QPixmap::fromImage(Cor(Qt::red)));
  w->Image2->setPixmap(QPixmap::fromImage(Cor(Qt::green)));
  w->Image3->setPixmap(QPixmap::fromImage(Cor(Qt::blue)));
  w->doc.im1 = w->doc.im2 = w->doc.im3 = true;
  const std::string pdf = dir.file("relatorio.pdf");
  GerarPdf(pdf);
  // front() is read only when the assertion fails, so it never runs on an empty list.
  ASSERT_TRUE(dialogs.unhandled().empty()) << dialogs.unhandled().front();
  ASSERT_TRUE(std::filesystem::exists(pdf));

  const QString texto = QString::fromStdString(Poppler("pdftotext", {QString::fromStdString(pdf), "-"}));
  for (const char* s : {"RELATÓRIO DE VOLUME POR SUPERFÍCIE", "Mineração Serra Azul", "Pátio de Estocagem 3",
                        "Itabira", "Mina Norte", "levantamento.mdt", "Cota definida (m): 512.30",
                        "1234.567", "89.012", "1.8", "2500.000", "1523", "4096", "5619",
                        "VOLUME DE CORTE (m3):", "N. TRIÂNGULOS REFERÊNCIA:", "SISTEMA TARVESSO", "Página 1 de 1"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(s))) << s << "\n" << texto.toStdString();
  EXPECT_TRUE(texto.contains(w->btAreaComum->isChecked() ? QStringLiteral("Área Comum")
                                                        : QStringLiteral("Área Selecionada no CAD")));
  // The company name appears twice on the page.
  EXPECT_EQ(texto.count(QStringLiteral("Empresa Teste Ltda")), 2) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("PESO \\(ton\\):\\s+8\\b")))) << texto.toStdString();
  EXPECT_TRUE(QString::fromStdString(Poppler("pdfinfo", {QString::fromStdString(pdf)}))
                  .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
  // Three captured views: three pictures on the page.
  const std::string imagens = Poppler("pdfimages", {"-list", QString::fromStdString(pdf)});
  // pdfimages -list prints two header lines and then one line per image.
  EXPECT_EQ(std::count(imagens.begin(), imagens.end(), '\n'), 2 + 3) << imagens;
}

// Before any calculation the weight box holds no number: the report is made all the same,
// showing the text. A file that cannot be written is reported.
TEST_F(Report, WeightThatIsNotANumberAndAFailedWrite) {
  // An empty box and the text "ERRO" pass through unchanged, with no number parsing.
  for (const char* ton : {"", "ERRO"}) {
    w->edTon->setText(QString::fromUtf8(ton));
    TfrmRelatorio r(*w);
    EXPECT_EQ(r.CabecalhoGetFieldValue(QStringLiteral("$Peso")).toStdString(), ton);
  }
  const std::string pdf = dir.file("sem-peso.pdf");
  GerarPdf(pdf);
  EXPECT_TRUE(dialogs.unhandled().empty());
  EXPECT_TRUE(std::filesystem::exists(pdf));

  // The folder does not exist: the write fails and one message is shown, but the folder must not
  // be created.
  GerarPdf(dir.file("sem-pasta/r.pdf"));
  EXPECT_TRUE(dialogs.unhandled().empty());
  ASSERT_EQ(dialogs.texts().size(), 1u);
  EXPECT_NE(dialogs.texts()[0].find("Não foi possível gravar o arquivo"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("sem-pasta")));
}

TEST_F(Report, HeaderFields) {
  TfrmRelatorio r(*w);
  auto campo = [&](const char* n) { return r.CabecalhoGetFieldValue(QString::fromUtf8(n)).toStdString(); };
  // The field name keeps its lower-case t, as the report knows it.
  EXPECT_EQ(campo("$NtriRef"), "1523");
  EXPECT_EQ(campo("$NTriSuperf"), "4096");
  EXPECT_EQ(campo("$NTriTotal"), "5619");
  EXPECT_EQ(campo("$Empresa"), "Empresa Teste Ltda");
  EXPECT_EQ(campo("$TotalVolumeAterro"), "89.012");
  struct Caso {
    int rgRef;
    const char* referencia;
  } casos[] = {{0, "Toda a Borda"},
               {1, "Ponto mais baixo da borda - Cota(m): 512.30"},
               {2, "Cota definida (m): 512.30"},
               {3, "Superfície: ref.mdt"}};
  // Modes 1 and 2 both add the elevation from edCotaPlano; mode 3 names the surface file in Edit3.
  for (const Caso& c : casos) {
    w->rgRef->SetItemIndex(c.rgRef);
    w->edCotaPlano->setText(QStringLiteral("512.30"));
    w->Edit3->setText(QStringLiteral("ref.mdt"));
    EXPECT_EQ(campo("$Referencia"), c.referencia);
  }
  // The weight is rounded to a whole number: 7.6 gives 8, 7.4 gives 7.
  for (auto [ton, peso] : {std::pair{"7.6", "8"}, {"7.4", "7"}, {"1234.0", "1234"}}) {
    w->edTon->setText(QString::fromUtf8(ton));
    EXPECT_EQ(campo("$Peso"), peso) << ton;
  }
  w->btAreaComum->setChecked(true);
  EXPECT_EQ(campo("$AreaCalculo"), "Área Comum");
  // An exclusive group would keep one button checked, so exclusivity is turned off before
  // unchecking.
  w->btAreaComum->group()->setExclusive(false);  // its group keeps one button down
  w->btAreaComum->setChecked(false);
  EXPECT_EQ(campo("$AreaCalculo"), "Área Selecionada no CAD");
  // Before any calculation the caption has no count after its prefix.
  w->Label11->setText(QStringLiteral("NTriSuperf"));
  EXPECT_EQ(campo("$NTriSuperf"), "");
}

// The views taken are those whose flag is set, in number order, placed by their count.
TEST_F(Report, PicturesByTheNumberOfCapturedViews) {
  const Qt::GlobalColor cores[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  TClickLabel* imagens[4] = {w->Image1, w->Image2, w->Image3, w->Image4};
  for (int i = 0; i < 4; ++i) imagens[i]->setPixmap(QPixmap::fromImage(Cor(cores[i])));
  const char* campos[6] = {"$imagemG1", "$imagemG2", "$imagem1", "$imagem2", "$imagem3", "$imagem4"};
  struct Caso {
    bool flags[4];
    // Colour index per field (-1: no picture).
    int esperado[6];
  } casos[] = {
      {{false, false, false, false}, {-1, -1, -1, -1, -1, -1}},
      {{false, true, false, false}, {1, -1, -1, -1, -1, -1}},
      {{true, false, true, false}, {0, 2, -1, -1, -1, -1}},
      {{false, true, true, true}, {1, -1, -1, -1, 2, 3}},
      {{true, true, true, true}, {-1, -1, 0, 1, 2, 3}},
  };
  // One view goes to G1, two to G1 and G2, four to imagem1 to 4. With three (views 2, 3 and 4),
  // the first goes to G1 and the other two to imagem3 and imagem4.
  for (const Caso& c : casos) {
    // The flags are set before each report is built from the window.
    w->doc.im1 = c.flags[0], w->doc.im2 = c.flags[1], w->doc.im3 = c.flags[2], w->doc.im4 = c.flags[3];
    TfrmRelatorio r(*w);
    for (int k = 0; k < 6; ++k) {
      const QImage img = r.DetalhesGetFieldAsPicture(QString::fromUtf8(campos[k]));
      if (c.esperado[k] < 0) {
        EXPECT_TRUE(img.isNull()) << campos[k];
      } else {
        ASSERT_FALSE(img.isNull()) << campos[k];
        EXPECT_EQ(img.pixelColor(5, 5), QColor(cores[c.esperado[k]])) << campos[k];
      }
    }
  }
}

TEST_F(Report, CompanyNameFile) {
  struct Caso {
    const char* conteudo;  // nullptr: no file
    const char* nome;
    bool erro;
  } casos[] = {
      {"x\nSegunda Linha  \n", "Segunda Linha  ", false},  // kept as it stands
      {"x\r\nÚnica\r\n", "Única", false},
      {"x\r\nConstru\xe7\xf5" "es\r\n", "Construções", false},  // Windows-1252
      {"apenas uma linha", "", false},
      {"x\r\nAnterior\r\n", "Anterior", false},
      {nullptr, "Anterior", true},  // missing: reported, the previous name stays
  };
  for (const Caso& c : casos) {
    dialogs.clear();
    // The file is removed before each case, so a case with no content really has no file.
    std::filesystem::remove(Empresa());
    if (c.conteudo) WriteFile(Empresa(), c.conteudo);
    TfrmRelatorio r(*w);
    EXPECT_EQ(NomeEmpresa().toStdString(), c.nome);
    ASSERT_EQ(dialogs.unhandled().size(), c.erro ? 1u : 0u);
    // The report names the file that was looked for.
    if (c.erro) EXPECT_NE(dialogs.unhandled()[0].find("Não foi possível abrir o arquivo " + Empresa()), std::string::npos);
  }
  // Clears the message the missing-file case left behind.
  dialogs.clear();
}
