#pragma once
// Controls of the main window. The window class derives from this, so every control
// is a member of the window; objectName equals the member name.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include "forms/RadioGroup.h"
#include "platform/qt/QtProgress.h"

class TAlignEdit;

class TfrmVisualizaGLLayout {
 public:
  virtual ~TfrmVisualizaGLLayout() = default;

  // Builds every control as a child of window: central widget, menus, toolbar, status bar.
  void SetupLayout(QMainWindow* window);

  // Hides a tab by taking it out of its page control; showing puts it back at its place.
  void SetTabVisible(QWidget* page, bool visible);
  bool TabVisible(QWidget* page) const;

  // Page control and tabs.
  QTabWidget* PageControl1 = nullptr;
  QWidget* tbVolSimples = nullptr;  // "Volume Simples"
  QWidget* tbVolTal = nullptr;      // "Volume de Platô com Talude"
  QWidget* TabSheet3 = nullptr;     // "Resultados "
  QWidget* TabSheet2 = nullptr;     // "Ferramentas"
  QWidget* TabSheet4 = nullptr;     // "Laser Aéreo"

  QGroupBox* GroupBox4 = nullptr;
  TRadioGroup* rgRef2 = nullptr;
  QLabel* Label46 = nullptr;

  TAlignEdit* edFator = nullptr;
  TAlignEdit* edDen = nullptr;
  TAlignEdit* edTalx = nullptr;
  TAlignEdit* edTaly = nullptr;

  // Menu "Sobre".
  QMenu* Sobre1 = nullptr;
  QAction* Sobre2 = nullptr;     // "Versão"
  QAction* Histrico1 = nullptr;  // "Histórico"

  // The 3D view area (a placeholder until the view exists).
  QWidget* GLSceneViewer1 = nullptr;

  platform::TStatusBar* st1 = nullptr;
  platform::TProgressBar* pb1 = nullptr;
};
