// Rectangle selection, the plane helpers, the distance text, the editing commands with their
// shortcuts, the profile corridor and the triangle data list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Formatacao.h"
#include "triangulation/Delaunay.h"
#include "triangulation/Flags.h"
#include "workspace/TfrmDados.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/ViewFixture.h"
#include "workspace/view/Cena.h"
#include "workspace/view/Picking.h"
#include "workspace/view/PickingEdicao.h"
#include "workspace/view/PickingGeometria.h"

using viewtest::Modelo;
using viewtest::Tri;

namespace {

// ---- plane helpers and texts ----

TEST(PlaneHelpers, AzimuthCounterClockwiseFromEast) {
  struct Caso {
    double x, y, graus;
  } casos[] = {{1, 1, 45}, {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {0, 1, 90},
               {0, -1, 270}, {1, 0, 0}, {-1, 0, 180}, {0, 0, 0}};
  for (const Caso& c : casos)
    EXPECT_NEAR(static_cast<double>(view::azimute(0, 0, c.x, c.y)), c.graus, 1e-9) << c.x << "," << c.y;
}

TEST(PlaneHelpers, PointInPolygonEvenOdd) {
  const std::vector<view::TPontoF> q = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
  struct Caso {
    float x, y;
    bool dentro;
  } casos[] = {{5, 5, true}, {15, 5, false}, {0, 10, true}, {10, 5, true}, {0, 5, false}, {5, -1, false}};
  for (const Caso& c : casos) EXPECT_EQ(view::pontointerno(q, {c.x, c.y, 0}, 4), c.dentro) << c.x << "," << c.y;
}

TEST(PlaneHelpers, DistancesInSinglePrecisionDifferences) {
  EXPECT_DOUBLE_EQ(static_cast<double>(view::distance(10, 20, 13, 24)), 5.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(view::distance3D(10, 20, 13, 24, 100, 112)), 13.0);
  // Far from the origin the differences still come out whole.
  EXPECT_DOUBLE_EQ(static_cast<double>(view::distance(1e6 + 3, 0, 1e6, 4)), 5.0);
}

TEST(DistanceTool, MessageText) {
  EXPECT_EQ(view::TextoDistancia({10, 20, 100}, {13, 24, 112}),
            "Distancia Plana=     5.000\rDistancia Inclinada=    13.000\rDesnivel=    12.000");
  EXPECT_EQ(view::TextoDistancia({0, 0, 6000}, {2000, 3000, 0}),
            "Distancia Plana= 3,605.551\rDistancia Inclinada= 7,000.000\rDesnivel=-6,000.000");
}

TEST(TriangleData, LineOfOneTriangle) {
  EXPECT_EQ(view::LinhaDadosTriangulo(10, 12.5, 11),
            "Triangulo Cota1=10.000 Cota2=12.500 Cota3=11.000 Maior Diferença = 2.500");
}

// ---- rectangle selection ----

// A 3 x 3 grid of unit cells' corners: vertex 1 + 3r + c at (c, r); each cell split along its
// rising diagonal into two counter-clockwise triangles, cells taken row by row.
std::unique_ptr<TDelaunay> Grade() {
  return Modelo({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}, {1, 2, 0}, {2, 2, 0}},
                {{1, 2, 5}, {1, 5, 4}, {2, 3, 6}, {2, 6, 5}, {4, 5, 8}, {4, 8, 7}, {5, 6, 9}, {5, 9, 8}});
}

constexpr int kW = 200, kH = 200;

view::TViewCamera CameraDeCima() {
  view::TViewCamera c;
  c.posicao = {1, 1, 10};
  c.alvo = {1, 1, 0};
  c.SetUp({0, 1, 0});
  c.profundidade = 100;
  return c;
}

// Window rectangle (y from the top) of half size r pixels around a scene point.
view::TRetanguloJanela Em(const view::TViewCamera& c, float x, float y, int r) {
  const QVector3D s = c.WorldToScreen({x, y, 0}, kW, kH);
  const int px = int(std::lround(s.x())), py = kH - int(std::lround(s.y()));
  return {px - r, py - r, px + r, py + r};
}

struct Marcados {
  std::set<int> vertices, triangulos;
};

Marcados Seleciona(TDelaunay& m, const view::TViewCamera& c, const view::TRetanguloJanela& r, bool pointView,
                   bool cull = false) {
  int32_t hits = 0;
  const std::vector<uint32_t> buf = viewtest::Seleciona(m, c, kW, kH, r, pointView, cull, hits);
  view::MarcaSelecionados(m, buf, hits);
  Marcados out;
  for (int i = 1; i <= m.tPoints; ++i)
    if (GetBit(m.Vertex[i].Diversos, kBitSelecionado)) out.vertices.insert(i);
  for (int i = 1; i <= m.HowMany; ++i)
    if (GetBit(m.Triangle[i].Diversos, kBitSelecionado)) out.triangulos.insert(i);
  return out;
}

TEST(RectangleSelection, SelectsExactlyWhatIsDrawnInside) {
  const view::TViewCamera c = CameraDeCima();
  struct Caso {
    const char* nome;
    float x, y;
    int r;
    bool pointView;
    std::set<int> vertices, triangulos;
  } casos[] = {
      // Every triangle at the middle vertex, none of the two across the other diagonal.
      {"middle vertex", 1, 1, 3, false, {5}, {1, 2, 4, 5, 7, 8}},
      // Inside one triangle, away from its corners: the triangle alone.
      {"inside a triangle", 5.0f / 3, 1.0f / 3, 2, false, {}, {3}},
      {"point view", 1, 1, 3, true, {5}, {}},
      {"a corner", 0, 0, 3, false, {1}, {1, 2}},
      // A rectangle of no extent counts as one pixel.
      {"no extent", 1, 1, 0, false, {5}, {1, 2, 4, 5, 7, 8}},
      {"off the model", 3, 3, 3, false, {}, {}},
  };
  for (const Caso& k : casos) {
    auto m = Grade();
    const Marcados got = Seleciona(*m, c, Em(c, k.x, k.y, k.r), k.pointView);
    EXPECT_EQ(got.vertices, k.vertices) << k.nome;
    EXPECT_EQ(got.triangulos, k.triangulos) << k.nome;
  }
}

TEST(RectangleSelection, HiddenDeletedAndBackFacingItemsAreNotPicked) {
  const view::TViewCamera c = CameraDeCima();
  auto m = Grade();
  SetBit(m->Vertex[5].Diversos, kBitEscondido);
  m->Triangle[1].Invalido = true;
  SetBit(m->Triangle[2].Diversos, kBitEscondido);
  // Triangle 4 turned to face away from the camera.
  std::swap(m->Triangle[4].vv1, m->Triangle[4].vv2);
  const Marcados got = Seleciona(*m, c, Em(c, 1, 1, 3), false, /*cull=*/true);
  EXPECT_EQ(got.vertices, std::set<int>{});
  EXPECT_EQ(got.triangulos, (std::set<int>{5, 7, 8}));
  // Without face culling the turned triangle is picked.
  EXPECT_EQ(Seleciona(*m, c, Em(c, 1, 1, 3), false, false).triangulos, (std::set<int>{4, 5, 7, 8}));
}

TEST(RectangleSelection, DecodingPassesOverNamesOfNoItem) {
  auto m = Grade();  // 9 vertex slots, 8 triangles
  const std::vector<uint32_t> buf = {1, 0, 0, 0, 1, 0, 0, 3, 1, 0, 0, 9 + 1, 1, 0, 0, 9 + 9};
  view::MarcaSelecionados(*m, buf, 4);
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(GetBit(m->Vertex[i].Diversos, kBitSelecionado), i == 3) << i;
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(GetBit(m->Triangle[i].Diversos, kBitSelecionado), i == 1) << i;
  EXPECT_FALSE(GetBit(m->Triangle[9].Diversos, kBitSelecionado));
}

// ---- editing commands through the window's shortcuts ----

// One letter per vertex, then '|', one per triangle: '.' plain, 's' selected, 'h' hidden,
// 'H' hidden and selected, 'x' deleted, 'X' deleted and selected.
std::string Estado(const TDelaunay& m) {
  auto letra = [](uint8_t d, bool apagado) {
    const bool s = GetBit(d, kBitSelecionado), h = GetBit(d, kBitEscondido);
    if (apagado) return s ? 'X' : 'x';
    if (h) return s ? 'H' : 'h';
    return s ? 's' : '.';
  };
  std::string out;
  for (int i = 1; i <= m.tPoints; ++i) out += letra(m.Vertex[i].Diversos, m.Vertex[i].invalido);
  out += '|';
  for (int i = 1; i <= m.HowMany; ++i) out += letra(m.Triangle[i].Diversos, m.Triangle[i].Invalido);
  return out;
}

void Marca(TDelaunay& m, const std::string& estado) {
  int i = 1;
  bool tri = false;
  for (char ch : estado) {
    if (ch == '|') {
      tri = true;
      i = 1;
      continue;
    }
    uint8_t& d = tri ? m.Triangle[i].Diversos : m.Vertex[i].Diversos;
    bool& apagado = tri ? m.Triangle[i].Invalido : m.Vertex[i].invalido;
    if (ch == 's' || ch == 'H' || ch == 'X') SetBit(d, kBitSelecionado);
    if (ch == 'h' || ch == 'H') SetBit(d, kBitEscondido);
    if (ch == 'x' || ch == 'X') apagado = true;
    ++i;
  }
}

struct Tecla {
  int key;
  Qt::KeyboardModifiers mods;
  bool repeticao = false;
};

const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kNada = Qt::NoModifier;

class SelectionWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<TfrmVisualizaGL>();
    Reinicia();
  }
  // The small square model again, the selection tool off.
  void Reinicia() {
    Usa(Modelo({{0, 0, 10}, {2, 0, 10}, {2, 2, 10}, {0, 2, 10}, {1, 1, 10}}, {{1, 2, 3}, {1, 3, 4}}));
    w->sbSel->setChecked(false);
    w->sbSelClick();
  }
  void Usa(std::unique_ptr<TDelaunay> m) {
    delete w->doc.Material;
    w->doc.Material = m.release();
  }
  void Solta(const Tecla& t) {
    QKeyEvent e(QEvent::KeyRelease, t.key, t.mods, QString(), t.repeticao);
    w->FormKeyUp(&e);
  }
  platform::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmVisualizaGL> w;
};

TEST_F(SelectionWindow, ShortcutsActOnTheMeasuredModel) {
  const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  struct Caso {
    const char* nome;
    std::string antes;
    bool apagaTriangulos;
    std::vector<Tecla> teclas;
    std::string depois;
  } casos[] = {
      {"delete with its triangles", ".s...|..", true, {{Qt::Key_Delete, kNada}}, ".x...|x."},
      {"delete the point only", ".s...|..", false, {{Qt::Key_Delete, kNada}}, ".x...|.."},
      {"delete a triangle", ".....|.s", true, {{Qt::Key_Delete, kNada}}, ".....|.x"},
      {"recover after delete", ".s...|.s", true, {{Qt::Key_Delete, kNada}, {Qt::Key_Delete, kCtrlShift}},
       ".s...|.s"},
      {"recover a point's triangles unselected", "xs...|x.", true, {{Qt::Key_Delete, kCtrlShift}}, "ss...|.."},
      {"shift+delete does nothing", ".s...|..", true, {{Qt::Key_Delete, Qt::ShiftModifier}}, ".s...|.."},
      {"hide", "s....|s.", true, {{Qt::Key_E, kCtrl}}, "h....|h."},
      {"hide then show", "s....|s.", true, {{Qt::Key_E, kCtrl}, {Qt::Key_R, kCtrl}}, ".....|.."},
      {"clear", "s.s..|ss", true, {{Qt::Key_D, kCtrl}}, ".....|.."},
      // The fifth slot is the free one after the points: no command marks it.
      {"select all, deleted and hidden too", "x.h..|..", true, {{Qt::Key_T, kCtrl}}, "XsHs.|ss"},
      {"invert", "s....|s.", true, {{Qt::Key_I, kCtrl}}, ".sss.|.s"},
      {"invert ignores shift", "s....|s.", true, {{Qt::Key_I, kCtrlShift}}, ".sss.|.s"},
      {"keep only the selection", "s....|s.", true, {{Qt::Key_S, kCtrl}}, ".hhh.|.h"},
      {"keep only, nothing selected", ".....|..", true, {{Qt::Key_S, kCtrl}}, ".....|.."},
      {"auto-repeat release ignored", "s....|s.", true, {{Qt::Key_I, kCtrl, true}}, "s....|s."},
      {"letter without ctrl", "s....|s.", true, {{Qt::Key_I, kNada}}, "s....|s."},
  };
  for (const Caso& c : casos) {
    Reinicia();
    w->doc.editandoDesenho = true;
    w->cbApagaT->setChecked(c.apagaTriangulos);
    Marca(*w->doc.Material, c.antes);
    for (const Tecla& t : c.teclas) Solta(t);
    EXPECT_EQ(Estado(*w->doc.Material), c.depois) << c.nome;
    EXPECT_FALSE(w->doc.selecionar) << c.nome;
  }
}

// Released over the view, a key goes to the view first and then up to the window: each
// shortcut still acts once, so the toggling ones change what they toggle.
TEST_F(SelectionWindow, ShortcutReleasedOverTheViewActsOnce) {
  w->show();
  w->activateWindow();
  QApplication::setActiveWindow(w.get());
  w->GLSceneViewer->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), w->GLSceneViewer);
  w->doc.editandoDesenho = true;
  struct Caso {
    const char* nome;
    Tecla tecla;
    std::string depois;
    bool selecionar;
  } casos[] = {
      {"invert", {Qt::Key_I, kCtrl}, ".sss.|.s", false},
      {"space", {Qt::Key_Space, kNada}, "s....|s.", true},
  };
  for (const Caso& c : casos) {
    Reinicia();
    Marca(*w->doc.Material, "s....|s.");
    QKeyEvent e(QEvent::KeyRelease, c.tecla.key, c.tecla.mods);
    QApplication::sendEvent(w->GLSceneViewer, &e);
    EXPECT_EQ(Estado(*w->doc.Material), c.depois) << c.nome;
    EXPECT_EQ(w->doc.selecionar, c.selecionar) << c.nome;
  }
}

TEST_F(SelectionWindow, KeysDoNothingOutsideTheView) {
  Marca(*w->doc.Material, ".s...|..");
  w->doc.editandoDesenho = false;
  Solta({Qt::Key_Delete, kNada});
  Solta({Qt::Key_Space, kNada});
  EXPECT_EQ(Estado(*w->doc.Material), ".s...|..");
  EXPECT_FALSE(w->doc.selecionar);
}

TEST_F(SelectionWindow, SpaceTogglesTheSelectionTool) {
  w->doc.editandoDesenho = true;
  Solta({Qt::Key_Space, kCtrl});
  EXPECT_TRUE(w->doc.selecionar);
  EXPECT_TRUE(w->sbSel->isChecked());
  EXPECT_EQ(w->st1->PanelText(4), "Selecionar");
  Solta({Qt::Key_Space, kNada});
  EXPECT_FALSE(w->doc.selecionar);
  EXPECT_EQ(w->st1->PanelText(4), "");
  // Any other shortcut turns the tool off before acting.
  Solta({Qt::Key_Space, kNada});
  Solta({Qt::Key_D, kCtrl});
  EXPECT_FALSE(w->doc.selecionar);
}

TEST_F(SelectionWindow, ModelWithoutArraysIsLeftAlone) {
  Usa(std::make_unique<TDelaunay>());
  w->doc.editandoDesenho = true;
  for (int k : {Qt::Key_T, Qt::Key_I, Qt::Key_S, Qt::Key_E}) Solta({k, kCtrl});
  Solta({Qt::Key_Delete, kNada});
  w->Button16Click();
  w->Button19Click();
  EXPECT_FALSE(w->doc.Material->Vertex.Assigned());
}

// A triangle on a vertex past the points (the triangulation's enclosing corners) stays off
// when deleted items are recovered.
TEST_F(SelectionWindow, RecoverKeepsEnclosingTrianglesOff) {
  auto m = Modelo({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 0}, {-1e5, -1e5, 0}},
                  {{1, 2, 3}, {2, 6, 3}, {6, 1, 2}});
  m->tPoints = 6;  // next free: slot 6 holds an enclosing corner
  m->Triangle[2].Invalido = true;
  m->Triangle[3].Invalido = true;
  m->Vertex[2].invalido = true;
  Usa(std::move(m));
  w->doc.editandoDesenho = true;
  Solta({Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier});
  EXPECT_FALSE(w->doc.Material->Vertex[2].invalido);
  EXPECT_FALSE(w->doc.Material->Triangle[1].Invalido);
  EXPECT_TRUE(w->doc.Material->Triangle[2].Invalido);
  EXPECT_TRUE(w->doc.Material->Triangle[3].Invalido);
}

// The one pass over the triangles gives what deleting or recovering vertex by vertex gives.
TEST(SelectionOperations, OnePassMatchesVertexByVertex) {
  std::mt19937 rng(7);
  for (int rodada = 0; rodada < 20; ++rodada) {
    auto a = Grade(), b = Grade();
    for (int i = 1; i <= 9; ++i)
      if (rng() % 3 == 0) {
        SetBit(a->Vertex[i].Diversos, kBitSelecionado);
        SetBit(b->Vertex[i].Diversos, kBitSelecionado);
      }
    for (int i = 1; i <= 8; ++i)
      if (rng() % 4 == 0) {
        SetBit(a->Triangle[i].Diversos, kBitSelecionado);
        SetBit(b->Triangle[i].Diversos, kBitSelecionado);
      }
    view::ApagarSelecionados(*a, true, true, true);
    for (int i = 1; i <= 9; ++i) {
      dVertex& v = b->Vertex[i];
      if (!GetBit(v.Diversos, kBitSelecionado)) continue;
      ClearBit(v.Diversos, kBitSelecionado);
      v.invalido = true;
      view::ApagaTrianguloPontoIndice(*b, i);
    }
    for (int i = 1; i <= 8; ++i) {
      dTriangle& t = b->Triangle[i];
      if (!GetBit(t.Diversos, kBitSelecionado)) continue;
      ClearBit(t.Diversos, kBitSelecionado);
      t.Invalido = true;
    }
    ASSERT_EQ(Estado(*a), Estado(*b)) << rodada;
    view::RecuperarApagados(*a, true, false);
    // Slot 9 is a point while a triangle that is not deleted uses it.
    for (int i = 1, last = b->UltimoPonto(); i <= last; ++i) {
      dVertex& v = b->Vertex[i];
      if (!v.invalido) continue;
      SetBit(v.Diversos, kBitSelecionado);
      v.invalido = false;
      view::RecuperaTrianguloApagadoPontoIndice(*b, i);
    }
    ASSERT_EQ(Estado(*a), Estado(*b)) << rodada;
  }
}

// ---- profile corridor ----

// Eleven points on the x axis band and around it, then the free slot (tPoints 12); two
// triangles so "Todos os Pontos" acts.
std::unique_ptr<TDelaunay> Nuvem() {
  return Modelo({{5, 3.9, 0}, {5, 4.1, 0}, {-1, 0, 0}, {0.5, 0, 0}, {9.5, 0, 0}, {5, -3.9, 0}, {5, -4.1, 0},
                 {11, 0, 0}, {2, 2, 0}, {8, -2, 0}, {5, 0, 0}, {5, 10, 0}},
                {{4, 5, 9}, {4, 10, 5}});
}

TEST_F(SelectionWindow, ProfileHidesWhatLiesOutsideTheBand) {
  Usa(Nuvem());
  w->Edit2->setText("8");
  w->Button14Click();
  w->PivotPointVector = {0, 0, 0};
  w->MedicaoNaPressao();
  EXPECT_TRUE(w->Medir_Perfil2);
  w->PivotPointVector = {10, 0, 0};
  w->MedicaoNaPressao();
  EXPECT_FALSE(w->Medir_Perfil2);
  // The band runs from (0, -4) to (10, 4).
  EXPECT_EQ(Estado(*w->doc.Material), ".hh...hh....|..");  // the last slot is the free one
  EXPECT_TRUE(w->AcPointView->isChecked());
  w->Button16Click();
  EXPECT_EQ(Estado(*w->doc.Material), "............|..");
}

TEST_F(SelectionWindow, ProfileAlongAnotherDirection) {
  Usa(Nuvem());
  w->Edit2->setText("2");
  w->pt_perfil_1 = {0, 0, 0, 1};
  w->pt_perfil_2 = {4, 4, 0, 1};
  w->Calcula_perfil();
  // Only (0.5, 0) and (2, 2) lie within 1 of the diagonal between its ends.
  EXPECT_EQ(Estado(*w->doc.Material), "hhh.hhhh.hh.|..");
}

TEST_F(SelectionWindow, ProfileLeavesSmallModelsAndBadWidthsAlone) {
  w->pt_perfil_1 = {0, 0, 0, 1};
  w->pt_perfil_2 = {10, 0, 0, 1};
  w->Calcula_perfil();  // five points
  EXPECT_EQ(Estado(*w->doc.Material), ".....|..");
  Usa(Nuvem());
  w->Edit2->setText("oito");
  EXPECT_THROW(w->Calcula_perfil(), platform::EConvertError);
  EXPECT_EQ(Estado(*w->doc.Material), "............|..");
}

TEST_F(SelectionWindow, AllPointsLeavesAPointCloudHidden) {
  Usa(Modelo({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{1, 2, 3}}));
  Marca(*w->doc.Material, "hh.|h");
  w->Button16Click();
  EXPECT_EQ(Estado(*w->doc.Material), "hh.|h");
}

TEST_F(SelectionWindow, TriangleDataListsTheSelectedTriangles) {
  Usa(Modelo({{0, 0, 10}, {2, 0, 12.5}, {2, 2, 11}, {0, 2, 9}}, {{1, 2, 3}, {1, 3, 4}}));
  Marca(*w->doc.Material, "....|s.");
  w->Button19Click();
  ASSERT_NE(w->frmDados, nullptr);
  EXPECT_EQ(w->frmDados->windowTitle(), "Dados");
  EXPECT_EQ(w->frmDados->m1->toPlainText().toStdString(),
            "Triangulo Cota1=10.000 Cota2=12.500 Cota3=11.000 Maior Diferença = 2.500");
  TfrmDados* antes = w->frmDados;
  Marca(*w->doc.Material, "....|ss");
  w->Button19Click();
  EXPECT_EQ(w->frmDados, antes);
  EXPECT_EQ(w->frmDados->m1->toPlainText().count('\n'), 1);
}

}  // namespace
