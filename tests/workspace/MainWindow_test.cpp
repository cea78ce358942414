/*
 * Exercises the main window's start-up state, its settings file, two menu items, key handling and
 * the whole start-up routine. Each test begins with the fixed folder removed, so no settings file
 * exists unless WriteIni puts one there. Open creates, shows and activates the window, and the
 * settings file is read on that first show. Dialogs are scripted: tests compare the texts the user
 * was shown and the unhandled error reports against expectations. The settings file holds five
 * lines: the background colour, then the texts of the four boxes in the order Boxes returns them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "support/TestFiles.h"
#include "triangulation/Delaunay.h"
#include "workspace/Startup.h"
#include "workspace/TaLog.h"
#include "workspace/TfrmLasImport.h"
#include "workspace/TfrmVolume.h"
#include "workspace/UVisualizaGL.h"

namespace fs = std::filesystem;

namespace {

// FixedPath maps this path into the fixed folder, which is the one SetUp removes.
std::string IniPath() { return platform::FixedPath("c:\\tarvesso\\bramolt.ini"); }

// Every test starts without the fixed folder; a settings file is written when given.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override { fs::remove_all(platform::FixedFolder()); }
  // The folder is created first because SetUp has just removed it.
  void WriteIni(const std::string& bytes) {
    fs::create_directories(platform::FixedFolder());
    testsupport::WriteFile(IniPath(), bytes);
  }
  // Created and shown: the settings file is read on the first show.
  std::unique_ptr<TfrmVisualizaGL> Open() {
    auto w = std::make_unique<TfrmVisualizaGL>();
    w->show();
    // Activating the window gives key tests a focus widget, and processing events lets the show
    // run, which reads the file.
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    QApplication::processEvents();
    return w;
  }
  platform::ScopedScriptedDialogs dialogs;
};

// Only a press is sent, with no release. The ASSERT returns early from this void helper when
// nothing has focus.
void Key(int key, const QString& text = {}) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

// The order matches lines two to five of the settings file.
std::vector<std::string> Boxes(const TfrmVisualizaGL& w) {
  return {w.edFator->text().toStdString(), w.edDen->text().toStdString(), w.edTalx->text().toStdString(),
          w.edTaly->text().toStdString()};
}

// These are the box texts when no settings file is used, and lines two to five of the file that
// closing writes.
const std::vector<std::string> kLayoutTexts = {"1.00", "1.08", "1", "1"};

TEST_F(MainWindow, StartsWithDefaultsAndClosingCreatesTheFolderAndSettings) {
  auto w = Open();
  EXPECT_EQ(Boxes(*w), kLayoutTexts);
  EXPECT_EQ(w->ColorDialogColor, 0);
  EXPECT_EQ(w->windowTitle(), "Bramolt - V4.0.4.18");
  EXPECT_EQ(w->PageControl1->currentWidget(), w->tbVolSimples);
  EXPECT_TRUE(w->TabVisible(w->tbVolTal));
  EXPECT_FALSE(w->TabVisible(w->TabSheet2));
  EXPECT_FALSE(w->TabVisible(w->TabSheet4));
  EXPECT_EQ(w->GroupBox4->palette().color(QPalette::Window), QColor(255, 198, 206));
  EXPECT_EQ(w->rgRef2->palette().color(QPalette::Window), QColor(255, 198, 206));
  EXPECT_EQ(frmVisualizaGL, w.get());
  ASSERT_EQ(w->doc.imags.size(), 1u);

  // The three reference models start with one vertex and one triangle slot; all share the options.
  for (TDelaunay* m : {w->doc.Material, w->doc.MaterialInicial, w->doc.MaterialAux, w->doc.PlanoRef, w->doc.PlanoRefInicial, w->doc.PlanoRefAux}) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->DistMaxima, 50000.0);
    EXPECT_TRUE(m->UsarVizinhos);
    EXPECT_TRUE(m->CriarMemoriaCorExtra);
    EXPECT_FALSE(m->EliminarBordas);
  }
  // Only the three reference-plane models are checked for one vertex and one triangle slot.
  for (TDelaunay* m : {w->doc.PlanoRef, w->doc.PlanoRefInicial, w->doc.PlanoRefAux}) {
    EXPECT_EQ(m->tPoints, 1);
    EXPECT_EQ(m->HowMany, 1);
  }

  w->doc.arquivoaberto = true;
  // The folder is absent before closing, so the close itself must create it.
  ASSERT_FALSE(fs::exists(platform::FixedFolder()));
  w->close();
  EXPECT_FALSE(w->doc.arquivoaberto);
  // Closing leaves the models to the window's destruction: a late event still finds them.
  EXPECT_NE(w->doc.Material, nullptr);
  w.reset();
  // The first line is colour 0, from ColorDialogColor, and the rest are the default box texts.
  EXPECT_EQ(testsupport::ReadFile(IniPath()), "0\r\n1.00\r\n1.08\r\n1\r\n1\r\n");
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_TRUE(dialogs.unhandled().empty());
}

TEST_F(MainWindow, SettingsFileFillsTheBoxesAndIsWrittenBackUnchanged) {
  // 16777215 is 0xFFFFFF, which is white as red + 256 * green + 65536 * blue.
  const std::string ini = "16777215\r\n1.25\r\n1.5\r\n2\r\n3\r\n";
  WriteIni(ini);
  auto w = std::make_unique<TfrmVisualizaGL>();
  int fatorChanges = 0;
  // Counts change signals so the test can see that loading the file fires the change handler once.
  QObject::connect(w->edFator, &TAlignEdit::OnChange, [&] { ++fatorChanges; });
  w->show();
  QApplication::processEvents();
  EXPECT_EQ(Boxes(*w), (std::vector<std::string>{"1.25", "1.5", "2", "3"}));
  EXPECT_EQ(w->ColorDialogColor, 16777215);
  EXPECT_EQ(fatorChanges, 1);  // the owner's change handler sees the assigned text

  // A second show does not read the file again.
  w->edFator->setText("9");
  w->hide();
  w->show();
  EXPECT_EQ(w->edFator->text(), "9");
  w->edFator->setText("1.25");

  // With the file deleted, getting identical bytes back shows that close writes from the window's
  // values.
  fs::remove(IniPath());
  w->close();
  EXPECT_EQ(testsupport::ReadFile(IniPath()), ini);
  EXPECT_TRUE(dialogs.unhandled().empty());
}

TEST_F(MainWindow, SettingsFileVariants) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t reports;
    std::vector<std::string> boxes;
    int32_t color;
  } cases[] = {
      {"first line not a number", "abc\r\n1.25\r\n1.5\r\n2\r\n3\r\n", 1, kLayoutTexts, 0},
      {"empty first line", "\r\n1.25\r\n1.5\r\n2\r\n3\r\n", 1, kLayoutTexts, 0},
      {"fewer lines read as empty", "255\r\n2.5\r\n", 0, {"2.5", "", "", ""}, 255},
      {"LF only, no final line end", "-1\n7\n8\n9\n10", 0, {"7", "8", "9", "10"}, -1},
  };
  // A bad first line gives one report and keeps the defaults. Missing lines leave their boxes
  // empty, and -1 is accepted as a colour.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.clear();
    WriteIni(c.bytes);
    auto w = Open();
    // Read failures are reported through the unhandled channel and never as a message box.
    EXPECT_EQ(dialogs.unhandled().size(), c.reports);
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(Boxes(*w), c.boxes);
    EXPECT_EQ(w->ColorDialogColor, c.color);
  }

  // A folder under the settings file's name is no settings file: the defaults stay.
  dialogs.clear();
  fs::remove_all(platform::FixedFolder());
  // This creates a directory at the settings file's path.
  fs::create_directories(IniPath());
  auto w = Open();
  EXPECT_TRUE(dialogs.unhandled().empty());
  EXPECT_EQ(Boxes(*w), kLayoutTexts);
}

TEST_F(MainWindow, UnwritableSettingsAreReportedAndTheWindowStillCloses) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string reason;
  } cases[] = {
      {"a file where the folder should be",
       [] { testsupport::WriteFile(platform::FixedFolder(), "x"); }, "Not a directory"},
      {"a read-only settings file",
       [&] {
         WriteIni("255\r\n");
         // With only read bits set, writing on close fails with the read-only reason.
         fs::permissions(IniPath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "o arquivo é somente leitura"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.clear();
    c.prepare();
    auto w = Open();
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(dialogs.unhandled().empty());
    // The text is "Não foi possível gravar", then the path and the reason.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Não foi possível gravar " + IniPath() + ": " + c.reason});
    // Clearing between cases lets the next prepare start from nothing.
    fs::remove_all(platform::FixedFolder());
  }
}

TEST_F(MainWindow, DoubleClickOnLabel46ShowsTheToolTabs) {
  auto w = Open();
  // The second round checks that a repeated double-click still shows both tabs and selects
  // TabSheet4 again.
  for (int round = 0; round < 2; ++round) {
    QPointF at(1, 1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->Label46->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->Label46, &dbl);
    EXPECT_TRUE(w->TabVisible(w->TabSheet2));
    EXPECT_TRUE(w->TabVisible(w->TabSheet4));
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet4);
    // Selecting another tab makes the next round's check of TabSheet4 meaningful.
    w->PageControl1->setCurrentWidget(w->tbVolSimples);
  }
}

TEST_F(MainWindow, EnterMovesTheFocusOnceAndEscWithNothingRunningStopsNothing) {
  auto w = Open();
  // Where Tab goes from edDen is where Enter must go.
  w->edDen->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(w->edDen->hasFocus());
  // Tab is sent first to learn the target widget, and Return from edDen must land on that same
  // widget.
  Key(Qt::Key_Tab);
  QWidget* next = QApplication::focusWidget();
  ASSERT_NE(next, w->edDen);

  w->edDen->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(QApplication::focusWidget(), next);
  // The box keeps its default text, so Return only moves the focus.
  EXPECT_EQ(w->edDen->text(), "1.08");

  // A flag left set would cut the next triangulation short.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(w->doc.Material->Parar);
}

TEST_F(MainWindow, SobreMenu) {
  auto w = Open();
  w->Sobre2->trigger();
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Bramolt - V4.0.4.18"});

  // The global log points at a local dialog while the menu runs and is cleared afterwards so it
  // never dangles.
  TaLog log;
  aLog = &log;
  bool shown = false;
  // The zero-delay shot runs inside the modal loop that Histrico1 opens, records that the log is
  // shown modally and closes it with Button1.
  QTimer::singleShot(0, [&] {
    shown = log.isVisible() && log.isModal();
    log.Button1->click();
  });
  w->Histrico1->trigger();
  aLog = nullptr;
  EXPECT_TRUE(shown);
  EXPECT_FALSE(log.isVisible());
  EXPECT_TRUE(log.reHistorico->toPlainText().contains("4.0.4.18"));
}

TEST_F(MainWindow, StartUpRunsUntilTheMainWindowCloses) {
  bool seen = false;
  // This runs once RunBramolt's event loop starts. Closing the main window ends that loop, so the
  // call returns.
  QTimer::singleShot(0, [&] {
    if (frmVisualizaGL && frmVolume && frmLasImport && aLog) {
      seen = true;
      EXPECT_TRUE(frmVisualizaGL->isVisible());
      EXPECT_TRUE(frmVisualizaGL->isMaximized());
      EXPECT_FALSE(frmVolume->isVisible());
      EXPECT_FALSE(frmLasImport->isVisible());
      EXPECT_FALSE(aLog->isVisible());
      EXPECT_EQ(frmVolume->windowTitle(), "Cálculo de Volume");
    }
    if (frmVisualizaGL) frmVisualizaGL->close();
  });
  EXPECT_EQ(RunBramolt(*qApp), 0);
  EXPECT_TRUE(seen);
  // After start-up returns, the window and log globals are null again and the default settings are
  // written.
  EXPECT_EQ(frmVisualizaGL, nullptr);
  EXPECT_EQ(aLog, nullptr);
  EXPECT_EQ(testsupport::ReadFile(IniPath()), "0\r\n1.00\r\n1.08\r\n1\r\n1\r\n");
}

TEST(HexToTColorCor, ReadsRedGreenBlue) {
  // The text is read as RRGGBB into red + 256 * green + 65536 * blue: 255 + 198 * 256 + 206 *
  // 65536 = 13551359.
  EXPECT_EQ(HexToTColorCor("FFC6CE"), 13551359);
  EXPECT_EQ(HexToTColorCor("ffffff"), 16777215);
  EXPECT_EQ(HexToTColorCor("0000ff"), 255 * 65536);
  // Non-hex digits, fewer than six characters, empty text or an embedded space each throw
  // EConvertError.
  for (const char* bad : {"GG0000", "FFC6", "", "12 456"})
    EXPECT_THROW(HexToTColorCor(bad), platform::EConvertError) << bad;
}

}  // namespace
