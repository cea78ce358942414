// The view history: recording, the 20-entry limit, undo and redo with their limit, and the
// actions and status text of the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <memory>

#include "platform/Dialogs.h"
#include "workspace/UVisualizaGL.h"

namespace {

using THistorico = TfrmVisualizaGL::THistoricoVista;

// View n: camera at (n, 0, 10), target at (n, 0, 0); up vectors carry n to tell them apart.
void Grava(THistorico& h, int n) {
  const float f = float(n);
  h.Registra({f, 0, 10}, {0, f, 1}, {f, 0, 0}, {0, 1, f});
}
float ViewAt(const THistorico& h, int e) { return h.UltimoLocalCamera[e][0]; }

TEST(ViewHistory, RecordsUpToTwentyThenDropsTheOldest) {
  const struct {
    int gravados, undo;
    int entrada, vista;  // entry entrada holds view vista
  } casos[] = {{1, 1, 1, 1}, {20, 20, 20, 20}, {21, 20, 1, 2}, {25, 20, 1, 6}, {25, 20, 20, 25}};
  for (const auto& k : casos) {
    THistorico h;
    for (int n = 1; n <= k.gravados; ++n) Grava(h, n);
    EXPECT_EQ(h.Undo, k.undo) << k.gravados;
    EXPECT_EQ(ViewAt(h, k.entrada), float(k.vista)) << k.gravados;
    // All four arrays moved together.
    EXPECT_EQ(h.UltimoUpCamera[k.entrada][1], float(k.vista));
    EXPECT_EQ(h.UltimoLocalTarget[k.entrada][0], float(k.vista));
    EXPECT_EQ(h.UltimoUpTarget[k.entrada][2], float(k.vista));
  }
}

TEST(ViewHistory, SamePositionIsNotRecordedAgain) {
  THistorico h;
  Grava(h, 3);
  // Only the up vector differs: a pure roll is not recorded.
  EXPECT_FALSE(h.Registra({3, 0, 10}, {1, 0, 0}, {3, 0, 0}, {0, 1, 3}));
  EXPECT_EQ(h.Undo, 1);
  EXPECT_EQ(h.UltimoUpCamera[1][1], 3.0f);
}

TEST(ViewHistory, UndoAndRedoSteps) {
  // From a history of `gravados` views, `desfaz` undos then `refaz` redos: the entry reached
  // and whether redo is still enabled.
  const struct {
    const char* caso;
    int gravados, desfaz, refaz, undo;
    bool redo;
    int quant;
  } casos[] = {
      {"three back from 10", 10, 3, 0, 7, true, 10},
      {"three back and three forward", 10, 3, 3, 10, false, 10},
      {"two forward only", 10, 3, 2, 9, true, 10},
      {"undo stops at entry 1", 3, 5, 0, 1, true, 3},
      {"redo past the limit", 3, 1, 4, 3, false, 3},
      {"nothing recorded", 0, 2, 0, 0, false, 0},
  };
  for (const auto& k : casos) {
    THistorico h;
    for (int n = 1; n <= k.gravados; ++n) Grava(h, n);
    for (int i = 0; i < k.desfaz; ++i) {
      const int e = h.Desfaz();
      EXPECT_EQ(e, k.gravados ? h.Undo : -1) << k.caso;  // never entry 0
    }
    for (int i = 0; i < k.refaz; ++i) h.Refaz();
    EXPECT_EQ(h.Undo, k.undo) << k.caso;
    EXPECT_EQ(h.redoHabilitado, k.redo) << k.caso;
    EXPECT_EQ(h.QuantUndo, k.quant) << k.caso;
  }
}

TEST(ViewHistory, RecordAfterUndoKeepsTheRedoLimit) {
  THistorico h;
  for (int n = 1; n <= 10; ++n) Grava(h, n);
  for (int i = 0; i < 3; ++i) h.Desfaz();  // at 7, limit 10
  Grava(h, 99);                            // entry 8
  EXPECT_EQ(h.Undo, 8);
  EXPECT_EQ(h.QuantUndo, 10);
  EXPECT_TRUE(h.redoHabilitado);
  // Redo walks on through the older entries above the new one.
  EXPECT_EQ(h.Refaz(), 9);
  EXPECT_EQ(ViewAt(h, 9), 9.0f);
  EXPECT_EQ(h.Refaz(), 10);
  EXPECT_FALSE(h.redoHabilitado);
  // A reset starts over at entry 1; the limit is kept.
  h.Undo = 0;
  Grava(h, 50);
  EXPECT_EQ(h.Undo, 1);
  EXPECT_EQ(h.QuantUndo, 10);
}

TEST(ViewHistory, WindowActionsShowTheEntryAndEnableRedo) {
  platform::ScopedScriptedDialogs dialogs;
  auto w = std::make_unique<TfrmVisualizaGL>();
  w->show();
  QApplication::processEvents();
  EXPECT_FALSE(w->ViewRedo->isEnabled());
  // Nothing recorded yet: undo moves nothing and shows nothing.
  w->st1->SetPanelText(1, "x");
  w->ViewUndo->trigger();
  EXPECT_EQ(w->st1->PanelText(1), "x");
  EXPECT_FALSE(w->ViewRedo->isEnabled());

  for (int n = 1; n <= 10; ++n) Grava(w->Historico, n);
  for (int i = 0; i < 3; ++i) w->ViewUndo->trigger();
  EXPECT_EQ(w->st1->PanelText(1), "U=7");
  EXPECT_TRUE(w->ViewRedo->isEnabled());
  w->ViewRedo->trigger();
  w->ViewRedo->trigger();
  EXPECT_TRUE(w->ViewRedo->isEnabled());
  w->ViewRedo->trigger();
  EXPECT_EQ(w->st1->PanelText(1), "U=10");
  EXPECT_FALSE(w->ViewRedo->isEnabled());
}

}  // namespace
