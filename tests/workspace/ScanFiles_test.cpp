/*
 * Tests that open and save survey files through the main window's buttons, with file dialogs
 * answered from a script. Small helpers build the file bytes: Put and Las write binary LAS fields,
 * and WritePly saves a three-point model through the window's own PLY writer. The fixture rebuilds
 * the main window and the global LAS options window for each test. A file dialog must be queued
 * before its button is clicked, and an answer for the LAS options window must be queued before the
 * open that shows it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/qt/QtProgress.h"
#include "support/TestFiles.h"
#include "triangulation/Delaunay.h"
#include "workspace/TfrmLasImport.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/io/Las.h"
#include "workspace/io/Ply.h"
#include "workspace/io/ScanPoints.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

template <class T>
void Put(std::string& s, size_t at, T v) {
  // Copies the bytes of v in host order; the caller must keep at + sizeof v within the string.
  std::memcpy(s.data() + at, &v, sizeof v);
}

// Format 1, scale 0.5, offset (512000, 7456000, 800); class and intensity per record.
std::string Las(const std::vector<std::array<int32_t, 5>>& recs) {
  // A 227-byte header, with the point data starting right after it at offset 227. In the first
  // test the third record lands at y = 20 × 0.5 + 7456000 = 7456010.
  std::string f(227, '\0');
  std::memcpy(f.data(), "LASF", 4);
  Put<uint32_t>(f, 96, 227);
  f[104] = 1;
  Put<uint16_t>(f, 105, 28);
  Put<uint32_t>(f, 107, static_cast<uint32_t>(recs.size()));
  for (int i = 0; i < 3; ++i) Put<double>(f, 131 + 8 * i, 0.5);
  Put<double>(f, 155, 512000.0);
  Put<double>(f, 163, 7456000.0);
  Put<double>(f, 171, 800.0);
  for (const auto& r : recs) {
    std::string b(28, '\0');
    Put<int32_t>(b, 0, r[0]);
    Put<int32_t>(b, 4, r[1]);
    Put<int32_t>(b, 8, r[2]);
    Put<uint16_t>(b, 12, static_cast<uint16_t>(r[3]));
    // Byte 14 stays zero; byte 15 takes r[4], the class given for the record.
    b[15] = static_cast<char>(r[4]);
    f += b;
  }
  return f;
}

class ScanFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Empties the fixed folder so nothing from an earlier test changes what the window loads.
    std::filesystem::remove_all(platform::FixedFolder());
    // The options window is a global that TearDown deletes and sets to null, so each test gets a
    // fresh one.
    if (!frmLasImport) frmLasImport = new TfrmLasImport;
    w = std::make_unique<TfrmVisualizaGL>();
    // Lets the new window finish its startup events before a test clicks anything.
    QApplication::processEvents();
  }
  void TearDown() override {
    w.reset();
    delete frmLasImport;
    frmLasImport = nullptr;
  }

  // A model with three points and one triangle, written through the window's own writer.
  std::string WritePly(const std::string& name) {
    TDelaunay m;
    // Ten slots are enough for the three points and the one triangle.
    EXPECT_TRUE(m.InicializaMemoriaTodos(10));
    m.AddPoint(1, 2, 3);
    m.AddPoint(11, 2, 4);
    m.AddPoint(1, 12, 5);
    // Triangle vertex indices start at 1, matching the points added above.
    m.Triangle[1] = dTriangle{1, 2, 3, 0, false, 0};
    m.HowMany = 1;
    m.TranslacaoX = 510000;
    m.TranslacaoY = 7450000;
    // Reading this file back gives Vertex[2].x + TranslacaoX = 11 + 510000 = 510011.
    EXPECT_TRUE(w->Salvar_Ply(m, dir.file(name)));
    return dir.file(name);
  }

  // Answers the LAS options window once it is shown: set the boxes, then close it.
  void AnswerLasWindow(std::function<void(TfrmLasImport&)> set, bool accept) {
    // A zero-delay timer only fires once the options window's modal loop processes events, so this
    // has to be queued before the click that opens the window.
    QTimer::singleShot(0, [set, accept] {
      set(*frmLasImport);
      if (accept) frmLasImport->Button1->click();
      else frmLasImport->reject();
    });
  }

  // Declared first, so it is destroyed after the window and the temporary folder.
  platform::ScopedScriptedDialogs dialogs;
  TempDir dir;
  std::unique_ptr<TfrmVisualizaGL> w;
};

}  // namespace

TEST_F(ScanFiles, PlyOpenedAndSavedAgain) {
  const std::string path = WritePly("m.ply");
  const QString caption = w->windowTitle();
  dialogs.QueueOpen({path});
  w->Button35->click();
  // Three points read back give tPoints 4, because the count includes the free slot after the
  // points.
  EXPECT_EQ(w->doc.Material->tPoints, 4);
  EXPECT_EQ(w->doc.Material->HowMany, 1);
  EXPECT_EQ(w->doc.Material->Vertex[2].x + w->doc.Material->TranslacaoX, 510011.0L);
  EXPECT_EQ(w->doc.Material->Vertex[3].y + w->doc.Material->TranslacaoY, 7450012.0L);
  EXPECT_TRUE(w->doc.arquivoaberto);
  EXPECT_EQ(w->windowTitle(), caption);
  const std::string status = w->st1->PanelText(0);
  EXPECT_EQ(status.rfind("Arquivo Carregado  > 4 - ", 0), 0u) << status;
  // The status line ends with the triangle count, t=1.
  EXPECT_EQ(status.substr(status.size() - 8), " ...>t=1") << status;
  EXPECT_EQ(w->pb1->Position(), 0);

  dialogs.QueueSave(dir.file("again.ply"));
  w->Button34->click();
  EXPECT_EQ(dialogs.texts().back(), "Arquivo gravado.");
  const io::PlyLoad again = io::parsePly(testsupport::ReadFile(dir.file("again.ply")));
  EXPECT_EQ(again.load.points.size(), 4u);
  EXPECT_EQ(again.load.triangles.size(), 1u);

  // A PLY model has no neighbour table; the model-file writer must still cope with it.
  dialogs.QueueSave(dir.file("m.mdt"));
  w->Button34->click();
  EXPECT_EQ(dialogs.texts().back(), "Arquivo gravado.");
  dialogs.QueueOpen({dir.file("m.mdt")});
  w->Button35->click();
  EXPECT_EQ(w->doc.Material->HowMany, 1);
  const dTriangle& t = w->doc.Material->Triangle[1];
  // The three reopened heights are 3 + 4 + 5 = 12, so the triangle still points at the vertices it
  // was written with.
  EXPECT_EQ(w->doc.Material->Vertex[t.vv0].z + w->doc.Material->Vertex[t.vv1].z + w->doc.Material->Vertex[t.vv2].z, 12.0);
}

TEST_F(ScanFiles, RefusedFilesLeaveModelCaptionAndFlagAsTheyWere) {
  std::string ply = testsupport::ReadFile(WritePly("ok.ply"));
  // Cut off at 260 bytes, the file has part of the PLY data but not all of it.
  WriteFile(dir.file("bad.ply"), ply.substr(0, 260));
  WriteFile(dir.file("bad.las"), "LASX" + std::string(300, '\0'));
  WriteFile(dir.file("bad.pf"), std::string(100, '\0'));
  const struct {
    const char* file;
    std::string message;
  } cases[] = {
      {"bad.ply", io::kTextoPlyInvalido},
      {"bad.las", io::kTextoLasInvalido},
      {"bad.pf", io::kTextoPfInvalido},
  };
  const QString caption = w->windowTitle();
  for (const auto& c : cases) {
    dialogs.clear();
    dialogs.QueueOpen({dir.file(c.file)});
    // The LAS options window is shown before the file is read, so it has to be accepted for the
    // bad signature to be reached.
    if (std::string(c.file).ends_with(".las")) AnswerLasWindow([](TfrmLasImport&) {}, true);
    w->Button35->click();
    ASSERT_FALSE(dialogs.texts().empty()) << c.file;
    EXPECT_EQ(dialogs.texts().back(), c.message) << c.file;
    // tPoints 1 is the model with no points and only the free slot, as the window started.
    EXPECT_EQ(w->doc.Material->tPoints, 1) << c.file;
    EXPECT_EQ(w->windowTitle(), caption) << c.file;
    EXPECT_FALSE(w->doc.arquivoaberto) << c.file;
  }
}

TEST_F(ScanFiles, LasWithTheImportOptions) {
  WriteFile(dir.file("a.las"), Las({{0, 0, 0, 10, 2}, {20, 0, 2, 20, 1}, {0, 20, 4, 30, 2}}));
  const QString caption = w->windowTitle();
  dialogs.QueueOpen({dir.file("a.las")});
  AnswerLasWindow([](TfrmLasImport& f) { f.cbLasClass->setChecked(true); }, true);
  w->Button35->click();
  EXPECT_FALSE(frmLasImport->isVisible());
  EXPECT_EQ(w->doc.Material->tPoints, 3);
  EXPECT_EQ(w->doc.Material->Vertex[2].y + w->doc.Material->TranslacaoY, 7456010.0L);
  EXPECT_EQ(w->doc.Material->Vertex[2].r, 30);
  EXPECT_EQ(w->windowTitle(), caption + " - " + QString::fromStdString(dir.file("a.las")));
  EXPECT_EQ(w->st1->PanelText(0).rfind("Arquivo Carregado  > 2 - ", 0), 0u) << w->st1->PanelText(0);
  EXPECT_TRUE(w->doc.arquivoaberto);

  // The window keeps its settings; a box without a number stops before the file is read,
  // however the window was closed.
  WriteFile(dir.file("b.las"), Las({{0, 0, 0, 10, 1}}));
  dialogs.QueueOpen({dir.file("b.las")});
  AnswerLasWindow([](TfrmLasImport& f) {
    EXPECT_TRUE(f.cbLasClass->isChecked());
    f.edIntens1->setText("abc");
  }, false);
  w->Button35->click();
  EXPECT_EQ(dialogs.texts().back(), "'abc' is not a valid integer value");
  EXPECT_EQ(w->doc.Material->tPoints, 3);
  EXPECT_EQ(w->windowTitle(), caption + " - " + QString::fromStdString(dir.file("a.las")));
}

TEST_F(ScanFiles, PfAndIxfKeepTheModelsTranslation) {
  std::string pf(512 + 24 + 6, '\0');
  const float xyz[] = {5, 6, 7, 8, 9, 10};
  for (int i = 0; i < 6; ++i) {
    uint32_t u;
    std::memcpy(&u, &xyz[i], 4);
    // Writes each float most significant byte first, so k = 0 takes bits 24 to 31.
    for (int k = 0; k < 4; ++k) pf[512 + 4 * i + k] = static_cast<char>(u >> (24 - 8 * k));
  }
  pf[223] = 24;
  WriteFile(dir.file("a.PF"), pf);
  std::string ixf(8, '\0');
  ixf[4] = 8;
  ixf += "XXXX";  // no block: no points
  WriteFile(dir.file("b.ixf"), ixf);

  const QString caption = w->windowTitle();
  dialogs.QueueOpen({dir.file("a.PF")});
  w->Button35->click();
  // Two points give tPoints 3 and Vertex[2].z = 10, the z of the second point.
  EXPECT_EQ(w->doc.Material->tPoints, 3);
  EXPECT_EQ(w->doc.Material->Vertex[2].z, 10);
  EXPECT_EQ(w->st1->PanelText(0).rfind("Arquivo Carregado  > 2 - ", 0), 0u) << w->st1->PanelText(0);
  EXPECT_EQ(w->windowTitle(), caption + " - " + QString::fromStdString(dir.file("a.PF")));

  dialogs.QueueOpen({dir.file("b.ixf")});
  w->Button35->click();
  // An IXF file with no points still counts as opened, leaving an empty model.
  EXPECT_EQ(w->doc.Material->tPoints, 1);
  EXPECT_TRUE(w->doc.arquivoaberto);
}

TEST_F(ScanFiles, FailedPlySaveKeepsSilentAboutSuccess) {
  const std::string path = WritePly("m.ply");
  dialogs.QueueOpen({path});
  w->Button35->click();
  dialogs.clear();
  // The folder does not exist, so the write fails and only the failure text may appear.
  dialogs.QueueSave(dir.file("missing/folder/x.ply"));
  w->Button34->click();
  ASSERT_EQ(dialogs.texts().size(), 1u);
  EXPECT_EQ(dialogs.texts()[0].rfind("Não foi possível gravar o arquivo ", 0), 0u) << dialogs.texts()[0];
}
