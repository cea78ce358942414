// The filter buttons of the tab "Ferramentas" through the main window: count texts, boxes that
// do not hold a number, and the two ground commands on ground with vegetation.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <memory>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Formatacao.h"
#include "platform/qt/QtProgress.h"
#include "triangulation/Delaunay.h"
#include "workspace/UVisualizaGL.h"

namespace {

using P = std::array<double, 3>;

struct Nuvem {
  std::vector<P> pts;
  int solo = 0;  // points 1 .. solo are ground, the rest vegetation
};

// Ground on a 1 m lattice over 20 x 20 m with a gentle slope, and 30 plants 3 to 8 m above it
// between the lattice nodes.
Nuvem SoloComVegetacao() {
  Nuvem n;
  const auto cota = [](double x, double y) { return 100 + 0.02 * x + 0.01 * y; };
  for (int j = 0; j <= 20; ++j)
    for (int i = 0; i <= 20; ++i) n.pts.push_back({0.3 + i, 0.3 + j, cota(0.3 + i, 0.3 + j)});
  n.solo = static_cast<int>(n.pts.size());
  for (int k = 0; k < 30; ++k) {
    const double x = 1.8 + (k * 7) % 17, y = 1.8 + (k * 11) % 17;
    n.pts.push_back({x, y, cota(x, y) + 3 + (k % 6)});
  }
  return n;
}

class FilterButtons : public ::testing::Test {
 protected:
  void SetUp() override { w = std::make_unique<TfrmVisualizaGL>(); }
  void TearDown() override {
    EXPECT_TRUE(dialogs.unhandled().empty());
    w.reset();
  }

  // The cloud into the measured model as a reader leaves it; each point carries its number.
  void Carregar(const std::vector<P>& pts) {
    w->doc.Material->LiberarMemoria();
    w->doc.Material->InicializaMemoriaTodos(static_cast<Integer>(pts.size()) + 10);
    w->doc.Material->InicializarTriangulos();
    for (size_t i = 0; i < pts.size(); ++i) {
      w->doc.Material->AddPoint(pts[i][0], pts[i][1], pts[i][2]);
      w->doc.Material->Vertex[w->doc.Material->tPoints - 1].alt = static_cast<double>(i + 1);
    }
  }

  std::string Painel0() const { return w->st1->PanelText(0); }

  platform::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmVisualizaGL> w;
};

TEST_F(FilterButtons, SingleFiltersMarkAndCount) {
  // Two ground points, one 0.8 m higher 1 m away, and one far off.
  const std::vector<P> pts{{100, 100, 10}, {101, 100, 10}, {101, 101, 10.8}, {150, 100, 10}};
  struct Caso {
    QPushButton* TfrmVisualizaGL::*botao;
    int marcados;
    bool apagaT;  // the triangle option afterwards
  };
  const std::vector<Caso> casos{
      {&TfrmVisualizaGL::Button23, 1, false},
      {&TfrmVisualizaGL::Button29, 1, false},  // the far point; the free slot after the points is none
      {&TfrmVisualizaGL::Button31, 0, false},  // every point has a cell of its own
  };
  for (const Caso& c : casos) {
    Carregar(pts);
    w->cbApagaT->setChecked(true);
    (w.get()->*c.botao)->click();
    EXPECT_EQ(Painel0(), std::to_string(c.marcados) + " pontos selecionados - 4 pontos válidos");
    EXPECT_EQ(w->cbApagaT->isChecked(), c.apagaT);
    EXPECT_FALSE(w->pb1->isVisible());
  }
}

TEST_F(FilterButtons, BoxWithoutANumberStopsBeforeTheModel) {
  struct Caso {
    QPushButton* TfrmVisualizaGL::*botao;
    QLineEdit* TfrmVisualizaGL::*caixa;
  };
  const std::vector<Caso> casos{
      {&TfrmVisualizaGL::Button23, &TfrmVisualizaGL::Edit8},  {&TfrmVisualizaGL::Button29, &TfrmVisualizaGL::Edit15},
      {&TfrmVisualizaGL::Button27, &TfrmVisualizaGL::Edit18}, {&TfrmVisualizaGL::Button33, &TfrmVisualizaGL::Edit10},
      {&TfrmVisualizaGL::Button31, &TfrmVisualizaGL::Edit16},
  };
  const std::vector<P> pts{{103, 100, 10}, {101, 100, 12}, {150, 100, 10}};
  for (const Caso& c : casos) {
    SCOPED_TRACE((w.get()->*c.botao)->objectName().toStdString());
    Carregar(pts);
    QLineEdit* caixa = w.get()->*c.caixa;
    const QString antes = caixa->text();
    caixa->setText(QStringLiteral("1,5"));
    w->st1->SetPanelText(0, "antes");
    (w.get()->*c.botao)->click();
    EXPECT_EQ(dialogs.unhandled().size(), 1u);
    dialogs.clear();
    for (Integer i = 1; i <= 3; ++i) {
      const P& p = pts[static_cast<size_t>(i - 1)];
      EXPECT_EQ(w->doc.Material->Vertex[i].x, p[0]);
      EXPECT_EQ(w->doc.Material->Vertex[i].y, p[1]);
      EXPECT_EQ(w->doc.Material->Vertex[i].Diversos, 0);
    }
    EXPECT_EQ(Painel0(), "antes");
    caixa->setText(antes);
  }
}

TEST_F(FilterButtons, GroundCommandsKeepTheGround) {
  const Nuvem n = SoloComVegetacao();
  struct Caso {
    QPushButton* TfrmVisualizaGL::*botao;
    bool apagaT;
    // The improvement has no step for tall plants that keep a grid cell of their own.
    bool semVegetacao;
  };
  const std::vector<Caso> casos{
      {&TfrmVisualizaGL::Button25, true, true},
      {&TfrmVisualizaGL::Button25, false, true},
      {&TfrmVisualizaGL::Button32, true, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE((w.get()->*c.botao)->objectName().toStdString() + (c.apagaT ? " apaga" : ""));
    Carregar(n.pts);
    w->cbApagaT->setChecked(c.apagaT);
    w->ACShadeSmooth->setChecked(false);
    (w.get()->*c.botao)->click();

    int solo = 0, vegetacao = 0;
    for (Integer i = 1; i < w->doc.Material->tPoints; ++i) {
      const dVertex& v = w->doc.Material->Vertex[i];
      if (v.invalido || v.alt < 1) continue;
      (v.alt <= n.solo ? solo : vegetacao)++;
    }
    if (c.semVegetacao) {
      EXPECT_EQ(vegetacao, 0);
    }
    EXPECT_GE(solo, 0.95 * n.solo);
    EXPECT_GT(w->doc.Material->HowMany, 0);
    EXPECT_TRUE(w->ACShadeSmooth->isChecked());
    EXPECT_EQ(w->cbApagaT->isChecked(), c.apagaT);
    EXPECT_EQ(Painel0(), "");
  }
}

}  // namespace
