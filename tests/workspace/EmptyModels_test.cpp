// Every command of the main window on a window with empty models, and the volume tabs' open
// buttons given files they cannot use: none crashes or ends in an unhandled error; the user
// gets the command's message or nothing happens.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "support/TestFiles.h"
#include "cadlink/CadSession.h"
#include "triangulation/Delaunay.h"
#include "workspace/UVisualizaGL.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Modal windows that do not go through the dialogs interface (the report preview, the LAS
// options) are closed as soon as they show.
class FechaModais {
 public:
  FechaModais() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
      else if (QWidget* m = QApplication::activeModalWidget()) m->close();
    });
    timer_.start();
  }

 private:
  QTimer timer_;
};

class EmptyModels : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any dialog a command opens is answered by cancelling it.
    dialogs.onUnexpected = [](const std::string&) {};
    w = std::make_unique<TfrmVisualizaGL>();
    QApplication::processEvents();
  }
  void TearDown() override { w.reset(); }

  platform::ScopedScriptedDialogs dialogs;
  FechaModais fecha;
  TempDir dir;
  std::unique_ptr<TfrmVisualizaGL> w;
};

}  // namespace

TEST_F(EmptyModels, EveryCommandOnEmptyModels) {
  // Each button, box and action of every tab, enabled or not, as a user with empty models
  // would reach it through the other tabs' flows.
  platform::EnsureFixedFolder();
  WriteFile(platform::FixedPath("c:\\tarvesso\\KELBRIN.INI"), "\r\nEmpresa\r\n");
  size_t feitos = 0;
  auto rodar = [&](const QString& nome, const std::function<void()>& comando) {
    SCOPED_TRACE(nome.toStdString());
    dialogs.clear();
    dialogs.onUnexpected = [](const std::string&) {};
    comando();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.unhandled().empty()) << dialogs.unhandled().front();
    ++feitos;
  };
  for (QWidget* aba : {w->tbVolSimples, w->tbVolTal}) {
    w.reset();
    w = std::make_unique<TfrmVisualizaGL>();
    w->SessaoCad().NovoDesenho(dir.file("d.dxf"));
    w->PageControl1->setCurrentWidget(aba);
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (!b->objectName().isEmpty()) rodar(b->objectName(), [b] {
          b->setEnabled(true);
          b->click();
        });
    // Every box's change handler, with a word and with a number, then the boxes' exits.
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
      if (!e->objectName().isEmpty())
        for (const char* texto : {"abc", "1"}) rodar(e->objectName(), [e, texto] { e->setText(texto); });
    rodar("edCotaPlano2Exit", [this] { w->edCotaPlano2Exit(); });
    rodar("edTalxExit", [this] { w->edTalxExit(); });
    rodar("edTalyExit", [this] { w->edTalyExit(); });
    for (QAction* a : w->findChildren<QAction*>())
      if (!a->objectName().isEmpty()) rodar(a->objectName(), [a] {
          a->setEnabled(true);
          a->trigger();
        });
  }
  EXPECT_GT(feitos, 100u);
}

TEST_F(EmptyModels, OpenButtonsGivenFilesTheyCannotUse) {
  // Files of a kind no reader takes, or holding too little to make a surface.
  struct Arquivo {
    const char *nome, *conteudo;
  } arquivos[] = {
      {"desenho.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"},
      {"vazio.txt", ""},
      {"dois.txt", "1000 2000 10\r\n1010 2000 11\r\n"},
      {"alinhados.txt", "1000 2000 10\r\n1010 2000 11\r\n1020 2000 12\r\n"},
  };
  struct Botao {
    bool plato;
    const char* nome;
    bool volume;  // an open button of the volume tabs
  } botoes[] = {{false, "Button6", true},  {false, "Button7", true},  {true, "Button10", true},
                {true, "Button20", true},  {false, "Button11", false}, {false, "Button13", false},
                {false, "Button35", false}};  // "Importar Terreno", "Importar Vegetação", "Abrir Ply"
  for (const Botao& b : botoes) {
    for (const Arquivo& a : arquivos) {
      SCOPED_TRACE(std::string(b.nome) + " " + a.nome);
      w.reset();
      w = std::make_unique<TfrmVisualizaGL>();
      w->PageControl1->setCurrentWidget(b.plato ? w->tbVolTal : w->tbVolSimples);
      if (b.plato) w->tbVolTalEnter();
      if (std::string(b.nome) == "Button7") w->rgRef->SetItemIndex(3);
      if (std::string(b.nome) == "Button20") w->rgRef2->SetItemIndex(2);
      WriteFile(dir.file(a.nome), a.conteudo);
      dialogs.clear();
      dialogs.onUnexpected = [](const std::string&) {};
      dialogs.QueueOpen({dir.file(a.nome)}, 2);
      QPushButton* botao = w->findChild<QPushButton*>(b.nome);
      ASSERT_TRUE(botao);
      botao->setEnabled(true);
      botao->click();
      EXPECT_TRUE(dialogs.unhandled().empty()) << dialogs.unhandled().front();
      // A file no reader takes opens nothing: the file boxes stay empty, the button ready.
      if (b.volume && std::string(a.nome) == "desenho.dxf") {
        for (QLineEdit* e : {w->Edit1, w->Edit3, w->Edit5, w->Edit6}) EXPECT_TRUE(e->text().isEmpty());
        EXPECT_TRUE(botao->isEnabled());
      }
      // Then the calculation, as far as it lets itself be started.
      for (QPushButton* calc : {w->Button5, w->Button12}) {
        calc->setEnabled(true);
        calc->click();
        EXPECT_TRUE(dialogs.unhandled().empty()) << dialogs.unhandled().front();
      }
    }
  }
}

TEST_F(EmptyModels, CalculationWithTheFileReferenceChosenButNotOpened) {
  // A measured surface, the reference kind switched to a second file that was never opened:
  // the calculation says so and stops there.
  WriteFile(dir.file("m.txt"), "1000 2000 10\r\n1010 2000 11\r\n1010 2010 12\r\n1000 2010 13\r\n1005 2005 12\r\n");
  w->PageControl1->setCurrentWidget(w->tbVolSimples);
  dialogs.QueueOpen({dir.file("m.txt")}, 2);
  w->Button6->click();
  ASSERT_GT(w->doc.Material->HowMany, 0);
  ASSERT_TRUE(w->Button5->isEnabled());
  w->rgRef->SetItemIndex(3);
  dialogs.clear();
  w->Button5->click();
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Não existe o arquivo de referência"});
  EXPECT_TRUE(dialogs.unhandled().empty());
  EXPECT_EQ(w->edVCorte->text().toStdString(), "");
  EXPECT_GT(w->doc.Material->HowMany, 0);
}
