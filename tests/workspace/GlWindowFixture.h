#pragma once
// The main window on a real display with its OpenGL view ready to draw (tests run under Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <filesystem>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "support/TestFiles.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/view/SceneViewer.h"

class GlWindowTest : public ::testing::Test {
 protected:
  // The lens widens with the view's pixels: the tabs are hidden so that the view is wide enough
  // to hold the whole model after a reset.
  void AbreJanela(int largura, int altura) {
    std::filesystem::remove_all(platform::FixedFolder());
    w = std::make_unique<TfrmVisualizaGL>();
    w->PageControl1->hide();
    w->showNormal();
    w->resize(largura, altura);
    v = w->Viewer();
    ASSERT_NE(v, nullptr) << "no OpenGL on this display";
    QElapsedTimer t;
    t.start();
    while (!v->isValid() && t.elapsed() < 5000) QApplication::processEvents();
    ASSERT_TRUE(v->isValid());
  }
  void TearDown() override { w.reset(); }

  // A press, move or release at a widget pixel, handed to the window's mouse handlers.
  void Mouse(QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const Qt::MouseButtons bs = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
    QMouseEvent e(t, QPointF(p), v->mapToGlobal(QPointF(p)), b, bs, mods);
    if (t == QEvent::MouseButtonPress) w->GLSceneViewerMouseDown(&e);
    else if (t == QEvent::MouseMove) w->GLSceneViewerMouseMove(&e);
    else w->GLSceneViewerMouseUp(&e);
  }

  platform::ScopedScriptedDialogs dialogs;
  testsupport::TempDir dir;
  std::unique_ptr<TfrmVisualizaGL> w;
  view::TSceneViewer* v = nullptr;
};
