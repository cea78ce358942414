#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <stdexcept>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtProgress.h"
#include "support/TestFiles.h"

using namespace platform;

// A button whose handler asks for a file, confirms, and shows what it did: the scripted
// dialogs answer every modal step, so clicking it never blocks.
TEST(ScriptedDialogs, DriveAHandlerThroughEveryDialog) {
  ScopedScriptedDialogs dlg;
  std::string opened;
  QPushButton button;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    Guard("ButtonClick", [&] {
      FileDialogRequest req;
      req.title = "Abrir";
      req.filter = "Modelos|*.mdt|Pontos|*.txt;*.xyz";
      req.filterIndex = 2;
      FileDialogResult r = Dialogs().OpenFile(req);
      if (!r.accepted) return;
      if (Dialogs().MessageBox("Abrir " + r.files[0] + "?", "Confirmar", MsgIcon::Question, MsgButtons::YesNo) !=
          MsgResult::Yes)
        return;
      opened = r.files[0];
      ShowMessage("Arquivo aberto");
    });
  });

  dlg.QueueOpen({"/tmp/a.txt"}, 2);
  dlg.QueueAnswer(MsgResult::Yes);
  button.click();
  EXPECT_EQ(opened, "/tmp/a.txt");
  EXPECT_EQ(dlg.texts(), (std::vector<std::string>{"Abrir /tmp/a.txt?", "Arquivo aberto"}));
  ASSERT_EQ(dlg.fileRequests().size(), 1u);
  EXPECT_EQ(dlg.fileRequests()[0].filterIndex, 2);
  EXPECT_EQ(dlg.pending(), 0u);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Cancelled file dialog: nothing else is asked.
  dlg.clear();
  opened.clear();
  dlg.QueueCancel();
  button.click();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(dlg.messages().empty());

  // A dialog nobody scripted is reported, answered as cancelled, and does not block.
  dlg.clear();
  std::vector<std::string> unexpected;
  dlg.onUnexpected = [&](const std::string& w) { unexpected.push_back(w); };
  button.click();
  ASSERT_EQ(unexpected.size(), 1u);
  EXPECT_NE(unexpected[0].find("Abrir"), std::string::npos);
}

TEST(ScriptedDialogs, GuardReportsAnEscapedError) {
  ScopedScriptedDialogs dlg;
  Guard("edFatorChange", [] { throw std::runtime_error("'x' is not a valid floating point value"); });
  ASSERT_EQ(dlg.unhandled().size(), 1u);
  EXPECT_EQ(dlg.unhandled()[0], "'x' is not a valid floating point value");
}

TEST(QtDialogs, FilterTranslation) {
  EXPECT_EQ(ToQtNameFilters("Modelos|*.mdt|Pontos|*.txt;*.xyz"),
            (QStringList{"Modelos (*.mdt)", "Pontos (*.txt *.xyz)"}));
  EXPECT_TRUE(ToQtNameFilters("").isEmpty());
}

TEST(ProgressSinks, ProgressBarClampsAndStatusBarHasSixPanels) {
  TProgressBar pb;
  pb.SetMin(0);
  pb.SetMax(30);
  for (auto [set, got] : {std::pair{15, 15}, {31, 30}, {-4, 0}, {30, 30}}) {
    pb.SetPosition(set);
    EXPECT_EQ(pb.Position(), got) << set;
  }
  TStatusBar st;
  for (int i = 0; i < IStatusBar::kPanels; ++i) st.SetPanelText(i, "p" + std::to_string(i));
  st.SetPanelText(6, "ignored");
  EXPECT_EQ(st.PanelText(5), "p5");
  EXPECT_EQ(st.PanelText(6), "");
  st.SetSimplePanel(true);
  st.SetSimpleText("Calculando Triangulação . . .");
  EXPECT_EQ(st.SimpleText(), "Calculando Triangulação . . .");
  EXPECT_EQ(FromBytes(st.PanelText(0)), "p0");
}

TEST(Runtime, BusyCursorIsAnAssignment) {
  int calls = 0;
  SetBusyHook([&](bool) { ++calls; });
  SetBusy(true);
  SetBusy(true);
  EXPECT_TRUE(IsBusy());
  SetBusy(false);
  EXPECT_FALSE(IsBusy());
  EXPECT_EQ(calls, 2);
  SetBusyHook(nullptr);
}

// The usual confirmation of a save dialog: a new name is taken at once; an existing file is
// replaced on Yes, and No returns to the dialog with the name chosen.
TEST(ScriptedDialogs, SaveAsksBeforeReplacingAFile) {
  ScopedScriptedDialogs dlg;
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("a.txt"), "x");
  FileDialogRequest req;
  req.defaultExt = "txt";

  dlg.QueueSave(dir.file("novo"));
  EXPECT_EQ(AskSaveFileName(req), dir.file("novo.txt"));
  EXPECT_TRUE(dlg.messages().empty());

  dlg.QueueSave(dir.file("a"));
  dlg.QueueAnswer(MsgResult::Yes);
  EXPECT_EQ(AskSaveFileName(req), dir.file("a.txt"));
  ASSERT_EQ(dlg.messages().size(), 1u);
  EXPECT_EQ(dlg.messages()[0].text, dir.file("a.txt") + " já existe.\nDeseja substituí-lo?");
  EXPECT_EQ(dlg.messages()[0].buttons, MsgButtons::YesNo);

  dlg.clear();
  dlg.QueueSave(dir.file("a.txt"));
  dlg.QueueAnswer(MsgResult::No);
  dlg.QueueCancel();
  EXPECT_EQ(AskSaveFileName(req), "");
  ASSERT_EQ(dlg.fileRequests().size(), 2u);
  EXPECT_EQ(dlg.fileRequests()[1].fileName, dir.file("a.txt"));
  EXPECT_EQ(dlg.pending(), 0u);
}

// The extension a saved name gets: the selected type's when the name has none, or when its
// last dot begins no type of the dialog (a date in the name); a typed type is kept.
TEST(ScriptedDialogs, SaveNameGetsTheSelectedTypesExtension) {
  struct Case {
    const char* filter;
    const char* defaultExt;
    const char* typed;
    int filterIndex;
    const char* saved;
  } cases[] = {
      {"Arquivos MDT *.mdt|*.mdt|Arquivos PLY *.ply|*.ply", "ply", "terreno", 1, "terreno.mdt"},
      {"Arquivos MDT *.mdt|*.mdt|Arquivos PLY *.ply|*.ply", "ply", "terreno", 2, "terreno.ply"},
      {"Arquivos MDT *.mdt|*.mdt|Arquivos PLY *.ply|*.ply", "ply", "terreno 12.05.2024", 1, "terreno 12.05.2024.mdt"},
      {"Arquivos MDT *.mdt|*.mdt|Arquivos PLY *.ply|*.ply", "ply", "terreno.PLY", 1, "terreno.PLY"},
      {"Arquivos MDT *.mdt|*.mdt|Arquivos PLY *.ply|*.ply", "ply", "a.b.mdt", 2, "a.b.mdt"},
      {"Arquivo PDF (*.pdf)|*.pdf", "pdf", "relatório v1.2", 1, "relatório v1.2.pdf"},
      {"Desenho DXF|*.dxf", "dxf", "planta.DXF", 1, "planta.DXF"},
      {"Imagens|*.jpg;*.tif|Todos|*.*", "jpg", "foto.2024", 1, "foto.2024"},
      {"Pontos|*.txt", "", "pontos 12.05", 1, "pontos 12.05"},
      {"Desenho DXF|*.dxf", "dxf", "planta.", 1, "planta.dxf"},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    ScopedScriptedDialogs dlg;
    FileDialogRequest req;
    req.filter = c.filter;
    req.defaultExt = c.defaultExt;
    dlg.QueueSave(dir.file(c.typed), c.filterIndex);
    EXPECT_EQ(AskSaveFileName(req), dir.file(c.saved)) << c.typed;
  }
  // A folder with a dot gives the name no extension.
  ScopedScriptedDialogs dlg;
  FileDialogRequest req;
  req.filter = "Desenho DXF|*.dxf";
  req.defaultExt = "dxf";
  dlg.QueueSave("/tmp/Área Norte.v2/planta");
  EXPECT_EQ(AskSaveFileName(req), "/tmp/Área Norte.v2/planta.dxf");
}
