/*
 * Builds the main window into the members of this class. SetupLayout creates the actions first,
 * then the menus and toolbar that refer to them, then a central row holding the tab widget beside
 * a black panel with the 3D viewer, then the tab pages, status bar, timers and file-dialog
 * settings. Menu items are separate actions tied to their action by Mirror, while most toolbar
 * buttons are the actions themselves. Anything that reads an action or page pointer must run after
 * the step that creates it.
 */
#include "forms/frmVisualizaGLLayout.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <tuple>

#include "forms/frmVisualizaGLLayout_kit.h"
#include "workspace/view/SceneViewer.h"

using namespace layoutkit;

namespace {

// Creates an action owned by owner, stores it in m through Name, and sets whether it is checkable
// and its starting check state.
QAction* MakeAction(QAction*& m, const char* name, QObject* owner, const QString& caption, bool checkable,
                    bool checked = false) {
  auto* a = Name(m, name, new QAction(caption, owner));
  a->setToolTip(caption);  // the hint of an action is its caption
  a->setCheckable(checkable);
  a->setChecked(checked);
  return a;
}

// item stands for action: choosing it runs the action, and it shows the action's check
// state and enabled state whatever changed them.
void Mirror(QAction* item, QAction* action) {
  // These copy the action's state only once, so an action's starting check state must be set
  // before its item is mirrored.
  item->setCheckable(action->isCheckable());
  item->setChecked(action->isChecked());
  item->setToolTip(action->toolTip());
  QObject::connect(item, &QAction::triggered, action, [item, action] {
    // Qt has already flipped item before triggered; setting it back to the action's state lets
    // trigger flip the action, whose toggled signal then sets item. Example: action unchecked, a
    // click checks item, this resets it, trigger checks the action, and item follows.
    if (action->isCheckable()) item->setChecked(action->isChecked());  // the action decides
    action->trigger();
  });
  // Changes made from the toolbar or from code reach the item through these two signals.
  QObject::connect(action, &QAction::toggled, item, &QAction::setChecked);
  QObject::connect(action, &QAction::enabledChanged, item, &QAction::setEnabled);
}

QAction* MenuItemFor(QAction*& m, const char* name, QMenu* menu, const QString& caption, QAction* action) {
  // The menu creates the item with caption, which may differ from the action's own text.
  auto* item = Name(m, name, menu->addAction(caption));
  Mirror(item, action);
  return item;
}

// A toolbar button that can be hidden on its own: a hidden QAction is also disabled, so the
// action itself stays visible and the button carries a stand-in.
QAction* HideableButtonFor(QAction*& m, const char* name, QToolBar* bar, QAction* action) {
  auto* item = Name(m, name, bar->addAction(action->text()));
  Mirror(item, action);
  item->setVisible(false);
  return item;
}

}  // namespace

void TfrmVisualizaGLLayout::SetupLayout(QMainWindow* window) {
  BuildMenusAndToolbar(window);

  auto* central = new QWidget(window);
  central->setObjectName(QStringLiteral("ClientArea"));
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);

  PageControl1 = new QTabWidget(central);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // Stretch 0 keeps the tab widget at its size hint, while Panel1 with stretch 1 takes all extra
  // width.
  row->addWidget(PageControl1, 0);

  Panel1 = new QFrame(central);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // Auto-filled with a black Window colour, the panel shows black wherever the viewer does not
  // cover it.
  Panel1->setAutoFillBackground(true);
  {
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(pal);
  }
  auto* viewBox = new QVBoxLayout(Panel1);
  viewBox->setContentsMargins(0, 0, 0, 0);
  GLSceneViewer = view::CriaVisualizador(Panel1);
  GLSceneViewer->setObjectName(QStringLiteral("GLSceneViewer"));
  GLSceneViewer->setCursor(Qt::CrossCursor);
  // The minimum size keeps the view from shrinking below 200 x 200 pixels when the window is made
  // small.
  GLSceneViewer->setMinimumSize(200, 200);
  viewBox->addWidget(GLSceneViewer);
  row->addWidget(Panel1, 1);

  window->setCentralWidget(central);

  // These set the page members used at the end of this method, so they must run before the active
  // page is chosen.
  BuildVolumeTabs();
  BuildResultTabs();
  BuildToolTabs();

  st1 = new platform::TStatusBar(window);
  st1->setObjectName(QStringLiteral("st1"));
  window->setStatusBar(st1);

  // Both timers get only an interval here; nothing in this method starts them.
  Timer1 = new QTimer(window);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(250);
  Timer = new QTimer(window);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(1000);

  SetDialogDefaults();

  // SetTabVisible ignores a null page or one that is not a tab of PageControl1.
  PageControl1->setCurrentWidget(tbVolSimples);
  SetTabVisible(TabSheet2, false);
  SetTabVisible(TabSheet4, false);
}

void TfrmVisualizaGLLayout::SetDialogDefaults() {
  // Assigning {} resets every setting before the filter is set. Filters are caption|patterns pairs
  // joined by |, with several patterns in one pair split by ;.
  od1 = {};
  od1.filter =
      "Arquivos TEXTO (*.txt)|*.txt|Arquivo do PLSCADD (*.pls)|*.pls|Arquivos XYZ|*.xyz|Arquivos LAS|*.las|"
      "Arquivo de Modelo Digital (*MDT)|*.mdt|Todos os Arquivos|*.*";
  odImagem = {};
  odImagem.filter =
      "Todas as Imagens|*.jp2;*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.pcx;*.png;*.bmp;*.wmf;*.emf;*.ico;*.cur;*.avi|"
      "JPEG Bitmap (JPG;JPEG)|*.jpg;*.jpeg|CompuServe Bitmap (GIF)|*.gif|TIFF Bitmap (TIF;TIFF)|*.tif;*.tiff|"
      "PaintBrush (PCX)|*.pcx";
  sd1 = {};
  // The default extension is given without a dot.
  sd1.defaultExt = "ply";
  edFeaDialogOptions = {};
  edFeaDialogOptions.filter = "Arquivos FEA (*.fea)|*.fea";
  edFeaDialogOptions.defaultExt = "fea";
}

// The tab is hidden, not removed, so it keeps its index; indexOf gives -1 for a page that is not a
// tab, and then nothing happens.
void TfrmVisualizaGLLayout::SetTabVisible(QWidget* page, bool visible) {
  if (!PageControl1 || !page) return;
  const int i = PageControl1->indexOf(page);
  if (i >= 0) PageControl1->setTabVisible(i, visible);
}

// False when the tab widget or page is missing, or when the page is not a tab.
bool TfrmVisualizaGLLayout::TabVisible(QWidget* page) const {
  if (!PageControl1 || !page) return false;
  const int i = PageControl1->indexOf(page);
  return i >= 0 && PageControl1->isTabVisible(i);
}

void TfrmVisualizaGLLayout::BuildMenusAndToolbar(QMainWindow* w) {
  CreateActions(w);
  QMenuBar* bar = w->menuBar();
  CreateViewMenu(bar);
  CreateOptionsMenu(bar);
  // The two Sobre items are plain menu actions with no mirrored action.
  Sobre1 = Name(Sobre1, "Sobre1", bar->addMenu(QStringLiteral("Sobre")));
  Name(Sobre2, "Sobre2", Sobre1->addAction(QStringLiteral("Versão")));
  Name(Histrico1, "Histrico1", Sobre1->addAction(QStringLiteral("Histórico")));
  CreateToolBar(w);
}

// The action list.
void TfrmVisualizaGLLayout::CreateActions(QMainWindow* w) {
  // Smooth shading, texturing and lighting start checked; the menu items pick that state up when
  // they are built later.
  MakeAction(NAMED(ACShadeSmooth), w, QStringLiteral("Smooth Shading"), true, true);
  MakeAction(NAMED(ACFlatShading), w, QStringLiteral("Flat shading"), true);
  MakeAction(NAMED(ACWireframe), w, QStringLiteral("Wireframe"), true);
  MakeAction(NAMED(AcPointView), w, QStringLiteral("AcPointView"), true);
  MakeAction(NAMED(ACTexturing), w, QStringLiteral("Texturing"), true, true);
  MakeAction(NAMED(ACSpectrum), w, QStringLiteral("ACSpectrum"), true);
  MakeAction(NAMED(ACLighting), w, QStringLiteral("Lighting"), true, true);
  MakeAction(NAMED(ACResetView), w, QStringLiteral("Reset view"), false);
  MakeAction(NAMED(ACZoomIn), w, QStringLiteral("Zoom In"), false);
  MakeAction(NAMED(ACZoomOut), w, QStringLiteral("Zoom Out"), false);
  MakeAction(NAMED(ACVerPilha), w, QStringLiteral("ACVerPilha"), true);
  MakeAction(NAMED(ACVerRef), w, QStringLiteral("ACVerRef"), true);
  MakeAction(NAMED(ViewUndo), w, QStringLiteral("ViewUndo"), false);
  MakeAction(NAMED(ViewRedo), w, QStringLiteral("ViewRedo"), false);
  // Redo starts disabled; its toolbar button is the action itself and shows that.
  ViewRedo->setEnabled(false);
  MakeAction(NAMED(ACCullFace), w, QStringLiteral("Face culling"), true);
  MakeAction(NAMED(ACFPS), w, QStringLiteral("Show Frames Per Second"), true);
  MakeAction(NAMED(ActionBackground), w, QStringLiteral("Background"), false);
  MakeAction(NAMED(ACOpen), w, QStringLiteral("Open"), false);
  MakeAction(NAMED(ACExit), w, QStringLiteral("Exit"), false);
  MakeAction(NAMED(ACSaveAs), w, QStringLiteral("Save As"), false);
  MakeAction(NAMED(ACSaveTextures), w, QStringLiteral("Save Textures"), false);
  ACSaveTextures->setEnabled(false);
  MakeAction(NAMED(ACFlatLined), w, QStringLiteral("Flat Lined"), true);
  MakeAction(NAMED(ACHiddenLines), w, QStringLiteral("Hidden Lines"), true);
  // Actions on no visible control still belong to the window.
  w->addActions({ACExit, ACSaveAs, ACSaveTextures, ACFlatLined, ACHiddenLines});
}

// "Visualizar": shading, lighting and zoom.
void TfrmVisualizaGLLayout::CreateViewMenu(QMenuBar* bar) {
  Visualizar1 = Name(Visualizar1, "Visualizar1", bar->addMenu(QStringLiteral("Visualizar")));
  // The group is owned by the menu and holds the three menu items, not the actions they stand for.
  ShadeGroup = new QActionGroup(Visualizar1);
  ShadeGroup->setObjectName(QStringLiteral("ShadeGroup"));
  // None of the three is checked in point view.
  ShadeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  ShadeGroup->addAction(MenuItemFor(NAMED(SombreamentoSuave1), Visualizar1, QStringLiteral("Sombreamento Suave"), ACShadeSmooth));
  ShadeGroup->addAction(MenuItemFor(NAMED(SombreamentoPlano1), Visualizar1, QStringLiteral("Sombreamento Plano"), ACFlatShading));
  ShadeGroup->addAction(MenuItemFor(NAMED(Tringulos1), Visualizar1, QStringLiteral("Triângulos"), ACWireframe));
  Visualizar1->addSeparator();
  // Lighting stays outside the group, so it toggles on its own.
  MenuItemFor(NAMED(Iluminao1), Visualizar1, QStringLiteral("Iluminação"), ACLighting);
  Visualizar1->addSeparator();
  MenuItemFor(NAMED(ZoomExtendido1), Visualizar1, QStringLiteral("Zoom Extendido"), ACResetView);
  MenuItemFor(NAMED(AumentarZoom1), Visualizar1, QStringLiteral("Aumentar Zoom"), ACZoomIn);
  MenuItemFor(NAMED(DiminuirZoom1), Visualizar1, QStringLiteral("Diminuir Zoom"), ACZoomOut);
}

// "Opções": texturing, face culling, the frame rate, the background and antialiasing.
void TfrmVisualizaGLLayout::CreateOptionsMenu(QMenuBar* bar) {
  Opes1 = Name(Opes1, "Opes1", bar->addMenu(QStringLiteral("Opções")));
  MenuItemFor(NAMED(Texturizao1), Opes1, QStringLiteral("Texturização"), ACTexturing);
  MenuItemFor(NAMED(Faceculling1), Opes1, QStringLiteral("Face culling"), ACCullFace);
  MenuItemFor(NAMED(Mostrarquadrosporsegundo1), Opes1, QStringLiteral("Mostrar quadros por segundo"), ACFPS);
  MenuItemFor(NAMED(Fundo1), Opes1, QStringLiteral("Fundo"), ActionBackground);
  {
    QPixmap square(16, 16);  // black background, outlined in the inverse colour
    square.fill(Qt::black);
    QPainter p(&square);
    p.setPen(Qt::white);
    // With a one-pixel pen, a 15 x 15 rectangle from 0,0 covers pixels 0 to 15, the outermost ring
    // of the 16 x 16 square.
    p.drawRect(0, 0, 15, 15);
    // Painting is ended before the pixmap is handed to QIcon.
    p.end();
    Fundo1->setIcon(QIcon(square));
  }
  Antialiasing1 = Name(Antialiasing1, "Antialiasing1", Opes1->addMenu(QStringLiteral("Antialiasing")));
  AAGroup = new QActionGroup(Antialiasing1);
  AAGroup->setObjectName(QStringLiteral("AAGroup"));
  // Checking one antialiasing item unchecks the others, and Default is checked below, so the menu
  // starts with exactly one checked.
  AAGroup->setExclusive(true);
  // Each tuple is the member to fill, its object name and its caption; Name stores the new item
  // through the pointer.
  for (auto [member, name, caption] : {std::tuple{&MIAADefault, "MIAADefault", "Default"},
                                       std::tuple{&MIAA2X, "MIAA2X", "FSAA 2X"},
                                       std::tuple{&MIAA4X, "MIAA4X", "FSAA 4X"}}) {
    QAction* a = Name(*member, name, Antialiasing1->addAction(QString::fromUtf8(caption)));
    a->setCheckable(true);
    AAGroup->addAction(a);
  }
  MIAADefault->setChecked(true);
}

// The toolbar row, with the progress bar at its end.
void TfrmVisualizaGLLayout::CreateToolBar(QMainWindow* w) {
  ToolBar1 = Name(ToolBar1, "ToolBar1", new QToolBar(QStringLiteral("ToolBar1"), w));
  // The toolbar stays fixed at the top and cannot be dragged away.
  ToolBar1->setMovable(false);
  w->addToolBar(Qt::TopToolBarArea, ToolBar1);
  HideableButtonFor(NAMED(ACOpenButton), ToolBar1, ACOpen);
  // Actions added directly share their state with their buttons, so no Mirror is needed here.
  ToolBar1->addAction(ACShadeSmooth);
  ToolBar1->addAction(ACFlatShading);
  ToolBar1->addAction(ACWireframe);
  ToolBar1->addAction(AcPointView);
  HideableButtonFor(NAMED(ACTexturingButton), ToolBar1, ACTexturing);  // shown once images are loaded
  ToolBar1->addAction(ACSpectrum);
  ToolBar1->addAction(ACLighting);
  // widgetForAction gives the button Qt made for the action; the cast yields null if that widget
  // is not a tool button.
  TBLighting = Name(TBLighting, "TBLighting", qobject_cast<QToolButton*>(ToolBar1->widgetForAction(ACLighting)));
  ToolBar1->addSeparator();
  ToolBar1->addAction(ACResetView);
  ToolBar1->addAction(ACZoomIn);
  ToolBar1->addAction(ACZoomOut);
  ToolBar1->addSeparator();
  ToolBar1->addAction(ACVerPilha);
  tbPilha = Name(tbPilha, "tbPilha", qobject_cast<QToolButton*>(ToolBar1->widgetForAction(ACVerPilha)));
  ToolBar1->addAction(ACVerRef);
  tbRef = Name(tbRef, "tbRef", qobject_cast<QToolButton*>(ToolBar1->widgetForAction(ACVerRef)));
  ToolBar1->addSeparator();
  ToolBar1->addAction(ViewUndo);
  ToolBar1->addAction(ViewRedo);
  ToolBar1->addSeparator();
  // Ortho is a plain checkable button with no action, so no menu item follows it.
  btOrtho = Name(btOrtho, "btOrtho", new QToolButton(ToolBar1));
  btOrtho->setText(QStringLiteral("Ortho"));
  btOrtho->setCheckable(true);
  ToolBar1->addWidget(btOrtho);
  // Added last, because the focus loop that follows only reaches buttons that already exist; new
  // buttons belong above it.
  ToolBar1->addWidget(CreateProgressHolder());

  // Toolbar buttons take no focus: Enter and Tab move between the boxes of the tabs only.
  for (QToolButton* b : ToolBar1->findChildren<QToolButton*>()) b->setFocusPolicy(Qt::NoFocus);
}

// The bar sits in a holder that stays on the toolbar, so that showing and hiding the bar
// itself works as on any other widget.
QWidget* TfrmVisualizaGLLayout::CreateProgressHolder() {
  // The holder is parented to the toolbar and stays shown; only pb1 inside it is hidden and shown.
  auto* holder = new QWidget(ToolBar1);
  holder->setObjectName(QStringLiteral("pb1Holder"));
  auto* hl = new QHBoxLayout(holder);
  hl->setContentsMargins(4, 0, 4, 0);
  pb1 = Name(pb1, "pb1", new platform::TProgressBar(holder));
  // pb1 keeps at least 200 pixels, with 4-pixel margins on either side from the holder's layout.
  pb1->setMinimumWidth(200);
  hl->addWidget(pb1);
  // The bar starts hidden; showing it needs only pb1->setVisible(true).
  pb1->setVisible(false);
  return holder;
}
