#pragma once
// Controls of the main window. The window class derives from this, so every control
// is a member of the window; each objectName equals its member name.
//
// Checkable actions: Qt flips the check state of a checkable QAction before it emits
// `triggered`, so a handler that "toggles" its action must read the state, not flip it
// again. Menu items that stand for an action (for instance "Sombreamento Suave" for
// ACShadeSmooth) are QActions of their own that trigger it and follow its check state.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include "forms/ClickLabel.h"
#include "forms/RadioGroup.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtProgress.h"
#include "workspace/AlignEdit.h"

class QGridLayout;
class QMenuBar;

class TfrmVisualizaGLLayout {
 public:
  virtual ~TfrmVisualizaGLLayout() = default;

  // Builds every control as a child of window: central widget, menus, toolbar, status bar.
  // Tabs "Ferramentas" and "Laser Aéreo" start hidden, "Volume Simples" is the active page.
  void SetupLayout(QMainWindow* window);

  // Hides a tab of PageControl1 or shows it again at its own place.
  void SetTabVisible(QWidget* page, bool visible);
  bool TabVisible(QWidget* page) const;

  // ---- Menus -------------------------------------------------------------------------
  QMenu* Visualizar1 = nullptr;
  QActionGroup* ShadeGroup = nullptr;  // radio group of the three shading items
  QAction* SombreamentoSuave1 = nullptr;
  QAction* SombreamentoPlano1 = nullptr;
  QAction* Tringulos1 = nullptr;
  QAction* Iluminao1 = nullptr;
  QAction* ZoomExtendido1 = nullptr;
  QAction* AumentarZoom1 = nullptr;
  QAction* DiminuirZoom1 = nullptr;

  QMenu* Opes1 = nullptr;  // "Opções"
  QAction* Texturizao1 = nullptr;
  QAction* Faceculling1 = nullptr;
  QAction* Mostrarquadrosporsegundo1 = nullptr;
  QAction* Fundo1 = nullptr;  // carries the 16 x 16 background colour square
  QMenu* Antialiasing1 = nullptr;
  QActionGroup* AAGroup = nullptr;
  QAction* MIAADefault = nullptr;
  QAction* MIAA2X = nullptr;
  QAction* MIAA4X = nullptr;

  QMenu* Sobre1 = nullptr;
  QAction* Sobre2 = nullptr;     // "Versão"
  QAction* Histrico1 = nullptr;  // "Histórico"

  // ---- Action list and toolbar ---------------------------------------------------------
  QAction* ACShadeSmooth = nullptr;
  QAction* ACFlatShading = nullptr;
  QAction* ACWireframe = nullptr;
  QAction* AcPointView = nullptr;
  QAction* ACTexturing = nullptr;
  QAction* ACSpectrum = nullptr;
  QAction* ACLighting = nullptr;
  QAction* ACResetView = nullptr;
  QAction* ACZoomIn = nullptr;
  QAction* ACZoomOut = nullptr;
  QAction* ACVerPilha = nullptr;
  QAction* ACVerRef = nullptr;
  QAction* ViewUndo = nullptr;
  QAction* ViewRedo = nullptr;
  QAction* ACCullFace = nullptr;
  QAction* ACFPS = nullptr;
  QAction* ActionBackground = nullptr;
  QAction* ACOpen = nullptr;
  QAction* ACExit = nullptr;
  QAction* ACSaveAs = nullptr;
  QAction* ACSaveTextures = nullptr;
  QAction* ACFlatLined = nullptr;
  QAction* ACHiddenLines = nullptr;

  QToolBar* ToolBar1 = nullptr;
  // Toolbar buttons hidden at start; show them with setVisible(true). They stand for
  // ACTexturing (shown once images are loaded) and ACOpen (never shown).
  QAction* ACTexturingButton = nullptr;
  QAction* ACOpenButton = nullptr;
  QToolButton* TBLighting = nullptr;
  QToolButton* tbPilha = nullptr;
  QToolButton* tbRef = nullptr;
  QToolButton* btOrtho = nullptr;  // toggle without an action; may be released
  platform::TProgressBar* pb1 = nullptr;

  // ---- 3D view area ----------------------------------------------------------------------
  QFrame* Panel1 = nullptr;           // client panel; takes the background colour
  QWidget* GLSceneViewer = nullptr;   // 3D view: view::TSceneViewer given OpenGL; fills Panel1

  platform::TStatusBar* st1 = nullptr;

  // Timers: Timer1 ends a wheel zoom (250 ms), Timer writes the frame rate (1 s).
  QTimer* Timer1 = nullptr;
  QTimer* Timer = nullptr;

  // The window's file dialogs keep their settings from one use to the next, as the
  // handlers leave them (filter, filter index, file name).
  platform::FileDialogRequest od1;
  platform::FileDialogRequest odImagem;
  platform::FileDialogRequest sd1;
  platform::FileDialogRequest edFeaDialogOptions;  // the dialog of the box edFea
  QImage img1;  // hidden holder of the image being imported

  // ---- Page control --------------------------------------------------------------------
  QTabWidget* PageControl1 = nullptr;
  QWidget* tbVolSimples = nullptr;  // "Volume Simples"
  QWidget* tbVolTal = nullptr;      // "Volume de Platô com Talude"
  QWidget* TabSheet3 = nullptr;     // "Resultados "
  QWidget* tbRelatorios = nullptr;  // "Relatórios"
  QWidget* TabSheet2 = nullptr;     // "Ferramentas"
  QWidget* TabSheet4 = nullptr;     // "Laser Aéreo"

  // Tab "Volume Simples".
  QGroupBox* GroupBox4 = nullptr;  // measured file
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button6 = nullptr;
  TRadioGroup* rgRef = nullptr;
  TAlignEdit* edCotaPlano = nullptr;
  QLineEdit* Edit3 = nullptr;
  QPushButton* Button7 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* btAreaComum = nullptr;
  QPushButton* btSelecionaAutoCAD = nullptr;
  QLabel* lbArea = nullptr;

  // Tab "Volume de Platô com Talude".
  QGroupBox* gbPrimitivo2 = nullptr;
  QLineEdit* Edit5 = nullptr;
  QPushButton* Button10 = nullptr;
  TRadioGroup* rgRef2 = nullptr;
  TAlignEdit* edCotaPlano2 = nullptr;
  QPushButton* Button21 = nullptr;
  QLineEdit* Edit6 = nullptr;
  QPushButton* Button20 = nullptr;
  QGroupBox* gbTaludes = nullptr;
  TAlignEdit* edTalx = nullptr;
  TAlignEdit* edTaly = nullptr;
  TRadioGroup* rgLadoTal = nullptr;
  QPushButton* Button12 = nullptr;
  QLabel* lbArea2 = nullptr;

  // Tab "Resultados ".
  QGroupBox* gbResultados = nullptr;
  QLabel* lbArea3 = nullptr;
  TAlignEdit* edVCorte = nullptr;
  TAlignEdit* edVAterro = nullptr;
  TAlignEdit* edFator = nullptr;
  TAlignEdit* edVAterroEmp = nullptr;
  TAlignEdit* edDifCorteAterro = nullptr;
  QLabel* lbperc = nullptr;
  TAlignEdit* edDen = nullptr;
  TAlignEdit* edTon = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label11 = nullptr;
  QLabel* Label12 = nullptr;
  QPushButton* btnInv = nullptr;
  QGroupBox* pnElevar = nullptr;
  TAlignEdit* edUltCota = nullptr;
  TAlignEdit* edElevar = nullptr;
  QPushButton* Button8 = nullptr;
  QCheckBox* cbCombinado = nullptr;
  QCheckBox* cbQuebrar = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QGroupBox* gbAutoCAD = nullptr;  // the CAD drawing buttons
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  TClickLabel* Label46 = nullptr;  // two blanks at the right edge; double click shows the tools

  // Tab "Relatórios".
  TAlignEdit* edCliente = nullptr;
  TAlignEdit* edObra = nullptr;
  TAlignEdit* edMunicipio = nullptr;
  TAlignEdit* edEstado = nullptr;
  TAlignEdit* edLocal = nullptr;
  QPushButton* Button1 = nullptr;
  QGroupBox* gbRelatorios = nullptr;
  TClickLabel* Image1 = nullptr;
  TClickLabel* Image2 = nullptr;
  TClickLabel* Image3 = nullptr;
  TClickLabel* Image4 = nullptr;

  // Tab "Ferramentas".
  QPushButton* sbSel = nullptr;
  QCheckBox* cbApagaT = nullptr;
  QLineEdit* Edit2 = nullptr;
  QPushButton* Button14 = nullptr;
  QPushButton* Button16 = nullptr;
  QLineEdit* Edit7 = nullptr;
  QLineEdit* Edit8 = nullptr;
  QPushButton* Button23 = nullptr;
  QLineEdit* Edit14 = nullptr;
  QLineEdit* Edit15 = nullptr;
  QPushButton* Button29 = nullptr;
  QLineEdit* Edit9 = nullptr;
  QLineEdit* Edit10 = nullptr;
  QLineEdit* Edit17 = nullptr;
  QLineEdit* Edit18 = nullptr;
  QCheckBox* cbPontoMaisBaixo = nullptr;
  QPushButton* Button27 = nullptr;
  QPushButton* Button33 = nullptr;
  QLineEdit* Edit16 = nullptr;
  QPushButton* Button31 = nullptr;
  QPushButton* Button25 = nullptr;
  QPushButton* Button32 = nullptr;
  QPushButton* Button2 = nullptr;
  QLineEdit* edTamTri = nullptr;
  QPushButton* Button43 = nullptr;
  QPushButton* Button34 = nullptr;
  QPushButton* Button44 = nullptr;
  QPushButton* Button35 = nullptr;
  QPushButton* Button37 = nullptr;
  QLabel* Label58 = nullptr;
  QSpinBox* spPointSize = nullptr;
  QCheckBox* adCor = nullptr;
  QCheckBox* cbCorSpectrumNormal = nullptr;
  QCheckBox* cbAlturas = nullptr;
  QCheckBox* cbCruzCod = nullptr;
  QLineEdit* edCodCruz = nullptr;
  QCheckBox* cbCurvas = nullptr;
  QCheckBox* cbStepview = nullptr;
  QLineEdit* Edit11 = nullptr;
  QLineEdit* Edit12 = nullptr;
  QLineEdit* Edit13 = nullptr;
  QPushButton* Button28 = nullptr;
  QPushButton* Button30 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button15 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QPushButton* Button17 = nullptr;
  QPushButton* Button18 = nullptr;
  QCheckBox* cbCortxt = nullptr;
  QLineEdit* edFea = nullptr;
  QAction* edFeaDialog = nullptr;  // the box's "..." button; picks a feature file
  QPushButton* Button24 = nullptr;
  QPushButton* Button38 = nullptr;
  QPushButton* Button39 = nullptr;

  // Tab "Laser Aéreo".
  QPushButton* Button19 = nullptr;
  QGroupBox* gbAtalhos = nullptr;  // "Teclas de Atalho"
  QPushButton* Button26 = nullptr;
  QPushButton* Button11 = nullptr;
  QPushButton* Button13 = nullptr;
  QPushButton* Button40 = nullptr;
  QPushButton* Button41 = nullptr;
  QPushButton* Button42 = nullptr;
  QPushButton* sbDist = nullptr;
  QPushButton* Button36 = nullptr;

 private:
  void BuildMenusAndToolbar(QMainWindow* window);
  void CreateActions(QMainWindow* window);
  void CreateViewMenu(QMenuBar* bar);
  void CreateOptionsMenu(QMenuBar* bar);
  void CreateToolBar(QMainWindow* window);
  QWidget* CreateProgressHolder();

  void BuildVolumeTabs();
  void BuildSimpleVolumeTab();
  QGroupBox* CreateMeasuredFileGroupBox();
  TRadioGroup* CreateReferenceRadioGroup();
  QWidget* CreateAreaChoiceRow();
  void BuildPlatformVolumeTab();
  QGroupBox* CreatePrimitiveGroupBox();
  TRadioGroup* CreatePlatformRadioGroup();
  QGroupBox* CreateSlopesGroupBox();

  void BuildResultTabs();
  void BuildResultsTab();
  QGroupBox* CreateResultsGroupBox();
  QGroupBox* CreateRaiseGroupBox();
  QGroupBox* CreateCadDrawingGroupBox();
  void BuildReportsTab();
  QGroupBox* CreateReportsGroupBox();

  // The tools tabs build into the scrolling page `f` or `l`.
  void BuildToolTabs();
  void BuildToolsTab();
  QGridLayout* CreateSelectionGrid(QWidget* f);
  QGridLayout* CreatePointFilterGrid(QWidget* f);
  QGroupBox* CreateConeFilterGroupBox(QWidget* f);
  QGroupBox* CreateIsolatedPointFilterGroupBox(QWidget* f);
  QGroupBox* CreateTriangulationFilterGroupBox(QWidget* f);
  QGroupBox* CreateGridFilterGroupBox(QWidget* f);
  QGroupBox* CreateTriangulationGroupBox(QWidget* f);
  QGridLayout* CreateCloudToolsGrid(QWidget* f);
  QGridLayout* CreateDisplayOptionsGrid(QWidget* f);
  QGroupBox* CreateCentreViewGroupBox(QWidget* f);
  QGridLayout* CreateMeasuringGrid(QWidget* f);
  QGridLayout* CreatePointFilesGrid(QWidget* f);
  void BuildAirborneTab();
  QGroupBox* CreateShortcutsGroupBox(QWidget* l);

  void SetDialogDefaults();
};
