// Every control the other modules reach by name exists with its type, and the few pieces
// of behaviour the layouts carry themselves (tabs, menu mirrors, radio groups) hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "forms/aLogLayout.h"
#include "forms/frmLasImportLayout.h"
#include "forms/frmVisualizaGLLayout.h"

namespace {

// Combines the main window with the generated layout, so SetupLayout builds every control as a
// child of the window itself. The layout's member pointers then lead into this object, which is
// how the tests reach controls as w.Edit2 and the like.
struct MainHost : QMainWindow, TfrmVisualizaGLLayout {
  MainHost() { SetupLayout(this); }
};
// The same pairing for the LAS import dialog. The QDialog base is what lets the tests read
// windowTitle and result after a button press.
struct LasHost : QDialog, TfrmLasImportLayout {
  LasHost() { SetupLayout(this); }
};
// The same pairing for the change log dialog, whose fixed size and text are checked at the end of
// the file.
struct LogHost : QDialog, TaLogLayout {
  LogHost() { SetupLayout(this); }
};

using TypeCheck = std::function<bool(QObject*)>;
// Turns a type into a runtime check that can sit in a table. dynamic_cast succeeds for T and any
// subclass, so an entry expecting QWidget also accepts a tab page of any concrete widget class.
template <class T>
TypeCheck Is() {
  return [](QObject* o) { return dynamic_cast<T*>(o) != nullptr; };
}

// The type name is kept only for the failure message; the check itself is done by the type
// function.
struct NameCase {
  const char* name;
  TypeCheck type;
  const char* typeName;
};
// Stringizing T means each table entry names its type once, both for the check and for the
// message, including qualified names such as platform::TProgressBar.
#define C(name, T) NameCase{name, Is<T>(), #T}

// Records the arguments of each emission of a signal.
template <class Sender, class... Args>
struct Spy {
  // One tuple per emission. decay_t drops const and references from the parameter types, so the
  // spy stores values rather than references to arguments that no longer exist after the emission.
  std::vector<std::tuple<std::decay_t<Args>...>> calls;
  template <class Signal>
  Spy(Sender* s, Signal sig) {
    // Args must be spelled out because the lambda's parameters have to match the signal. For
    // Spy<TClickLabel> the pack is empty, so each emission adds an empty tuple and only the count
    // matters.
    QObject::connect(s, sig, [this](Args... a) { calls.emplace_back(a...); });
  }
  // Returned as int so it compares against plain integer literals in EXPECT_EQ without sign
  // mismatches.
  int count() const { return static_cast<int>(calls.size()); }
};

// Checks each name once: present, unique, of the expected type.
void ExpectNames(QObject* root, const std::vector<NameCase>& cases) {
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // findChildren searches recursively by default, so the lookup covers controls nested in tab
    // pages and group boxes, and also actions and timers parented under the window.
    const QList<QObject*> found = root->findChildren<QObject*>(QString::fromLatin1(c.name));
    // Requiring exactly one match catches duplicated names as well as missing ones. Because it is
    // an ASSERT, the first failure ends ExpectNames and the names after it in the list go
    // unchecked.
    ASSERT_EQ(found.size(), 1) << "expected exactly one object named " << c.name;
    // metaObject reports the actual class of the found object, so the message shows what the name
    // resolves to instead of only the expected type.
    EXPECT_TRUE(c.type(found.front())) << c.name << " is not a " << c.typeName << " but a "
                                       << found.front()->metaObject()->className();
  }
}

TEST(ControlNames, MainWindowHasEveryNamedControl) {
  MainHost w;
  // The groups follow the tab pages. Order in the list does not matter, since each name is looked
  // up independently from the root.
  ExpectNames(&w, {
      // page control and tabs
      C("PageControl1", QTabWidget), C("tbVolSimples", QWidget), C("tbVolTal", QWidget),
      C("TabSheet3", QWidget), C("TabSheet2", QWidget), C("TabSheet4", QWidget),
      // "Volume Simples"
      C("GroupBox4", QGroupBox), C("Edit1", QLineEdit), C("Button6", QPushButton), C("rgRef", TRadioGroup),
      C("edCotaPlano", TAlignEdit), C("Edit3", QLineEdit), C("Button7", QPushButton), C("Button5", QPushButton),
      C("btAreaComum", QPushButton), C("btSelecionaAutoCAD", QPushButton), C("lbArea", QLabel),
      // "Volume de Platô com Talude"
      C("Edit5", QLineEdit), C("Button10", QPushButton), C("rgRef2", TRadioGroup), C("edCotaPlano2", TAlignEdit),
      C("Button21", QPushButton), C("Edit6", QLineEdit), C("Button20", QPushButton), C("edTalx", TAlignEdit),
      C("edTaly", TAlignEdit), C("rgLadoTal", TRadioGroup), C("Button12", QPushButton), C("lbArea2", QLabel),
      // "Resultados "
      C("lbArea3", QLabel), C("edVCorte", TAlignEdit), C("edVAterro", TAlignEdit), C("edFator", TAlignEdit),
      C("edVAterroEmp", TAlignEdit), C("edDifCorteAterro", TAlignEdit), C("lbperc", QLabel), C("edDen", TAlignEdit),
      C("edTon", TAlignEdit), C("Label10", QLabel), C("Label11", QLabel), C("Label12", QLabel),
      C("btnInv", QPushButton), C("pnElevar", QGroupBox), C("edUltCota", TAlignEdit), C("edElevar", TAlignEdit),
      C("Button8", QPushButton), C("cbCombinado", QCheckBox), C("cbQuebrar", QCheckBox), C("BitBtn1", QPushButton),
      C("BitBtn2", QPushButton), C("BitBtn3", QPushButton), C("BitBtn4", QPushButton), C("CheckBox1", QCheckBox),
      C("Label46", TClickLabel),
      // "Relatórios"
      C("edCliente", TAlignEdit), C("edObra", TAlignEdit), C("edMunicipio", TAlignEdit), C("edEstado", TAlignEdit),
      C("edLocal", TAlignEdit), C("Button1", QPushButton), C("Image1", TClickLabel), C("Image2", TClickLabel),
      C("Image3", TClickLabel), C("Image4", TClickLabel),
      // "Ferramentas"
      C("sbSel", QPushButton), C("cbApagaT", QCheckBox), C("Edit2", QLineEdit), C("Button14", QPushButton),
      C("Button16", QPushButton), C("Edit7", QLineEdit), C("Edit8", QLineEdit), C("Button23", QPushButton),
      C("Edit14", QLineEdit), C("Edit15", QLineEdit), C("Button29", QPushButton), C("Edit9", QLineEdit),
      C("Edit10", QLineEdit), C("Edit17", QLineEdit), C("Edit18", QLineEdit), C("cbPontoMaisBaixo", QCheckBox),
      C("Button27", QPushButton), C("Button33", QPushButton), C("Edit16", QLineEdit), C("Button31", QPushButton),
      C("Button25", QPushButton), C("Button32", QPushButton), C("Button2", QPushButton), C("edTamTri", QLineEdit),
      C("Button43", QPushButton), C("Button34", QPushButton), C("Button44", QPushButton), C("Button35", QPushButton),
      C("Button37", QPushButton), C("Label58", QLabel), C("spPointSize", QSpinBox), C("adCor", QCheckBox),
      C("cbCorSpectrumNormal", QCheckBox), C("cbAlturas", QCheckBox), C("cbCruzCod", QCheckBox),
      C("edCodCruz", QLineEdit), C("cbCurvas", QCheckBox), C("cbStepview", QCheckBox), C("Edit11", QLineEdit),
      C("Edit12", QLineEdit), C("Edit13", QLineEdit), C("Button28", QPushButton), C("Button30", QPushButton),
      C("Button3", QPushButton), C("Button4", QPushButton), C("Button15", QPushButton), C("Edit4", QLineEdit),
      C("Button17", QPushButton), C("Button18", QPushButton), C("cbCortxt", QCheckBox), C("edFea", QLineEdit),
      C("Button24", QPushButton), C("Button38", QPushButton), C("Button39", QPushButton),
      // "Laser Aéreo"
      C("Button19", QPushButton), C("Button26", QPushButton), C("Button11", QPushButton), C("Button13", QPushButton),
      C("Button40", QPushButton), C("Button41", QPushButton), C("Button42", QPushButton), C("sbDist", QPushButton),
      C("Button36", QPushButton),
      // actions and menu items
      C("ACShadeSmooth", QAction), C("ACFlatShading", QAction), C("ACWireframe", QAction), C("AcPointView", QAction),
      C("ACTexturing", QAction), C("ACSpectrum", QAction), C("ACLighting", QAction), C("ACResetView", QAction),
      C("ACZoomIn", QAction), C("ACZoomOut", QAction), C("ACVerPilha", QAction), C("ACVerRef", QAction),
      C("ViewUndo", QAction), C("ViewRedo", QAction), C("ACCullFace", QAction), C("ACFPS", QAction),
      C("ActionBackground", QAction), C("ACOpen", QAction), C("ACExit", QAction), C("ACSaveAs", QAction),
      C("ACSaveTextures", QAction), C("ACFlatLined", QAction), C("ACHiddenLines", QAction),
      C("MIAADefault", QAction), C("Sobre2", QAction), C("Histrico1", QAction),
      C("ACTexturingButton", QAction), C("ACOpenButton", QAction),
      // toolbar, view, status
      C("TBLighting", QToolButton), C("tbPilha", QToolButton), C("tbRef", QToolButton), C("btOrtho", QToolButton),
      C("pb1", platform::TProgressBar), C("st1", platform::TStatusBar), C("Panel1", QWidget),
      C("GLSceneViewer", QWidget), C("Timer1", QTimer), C("Timer", QTimer),
  });
}

TEST(ControlNames, SmallWindowsHaveTheirControls) {
  LasHost las;
  // Both dialogs contain a control named Button1. Each host is checked on its own, so the two
  // never count as a duplicate.
  ExpectNames(&las, {
      C("cbLasAlt", QCheckBox), C("edLasAltMin", QLineEdit), C("Label16", QLabel), C("edLasAltMax", QLineEdit),
      C("cbIntensidade", QCheckBox), C("edIntens1", QLineEdit), C("Label15", QLabel), C("edIntens2", QLineEdit),
      C("cbLasClass", QCheckBox), C("edClass", QLineEdit), C("Label17", QLabel), C("Button1", QPushButton),
  });
  LogHost log;
  ExpectNames(&log, {C("Button1", QPushButton)});
}

// Start state that other modules read before any user action: texts read as numbers,
// check marks, and what is hidden or disabled.
TEST(ControlNames, StartState) {
  MainHost w;
  struct TextCase {
    QLineEdit* box;
    const char* text;
  };
  for (const TextCase& c : std::vector<TextCase>{
           {w.edFator, "1.00"}, {w.edDen, "1.08"}, {w.edTalx, "1"}, {w.edTaly, "1"}, {w.edElevar, "0.10"},
           {w.edCotaPlano, ""}, {w.edVCorte, ""}, {w.Edit2, "8"}, {w.Edit7, "1.5"}, {w.Edit8, "50"},
           {w.Edit14, "10"}, {w.Edit15, "10"}, {w.Edit9, "15"}, {w.Edit10, "3"}, {w.Edit17, "3"},
           {w.Edit18, "1"}, {w.Edit16, "0.75"}, {w.edTamTri, "20"}, {w.edCodCruz, "200"}, {w.Edit4, "10"}}) {
    // Texts are compared exactly, so "1.00" and "1" are different; a change of number formatting
    // fails even when the value is unchanged. An empty expected text means the box starts blank.
    EXPECT_EQ(c.box->text().toStdString(), c.text) << c.box->objectName().toStdString();
  }
  // Entrada reports what kind of input the box accepts. edTalx is expected to take strings even
  // though it starts with the text "1".
  EXPECT_EQ(w.edFator->Entrada(), Tentrada::enDistancia);
  EXPECT_EQ(w.edDen->Entrada(), Tentrada::enDistancia);
  EXPECT_EQ(w.edTalx->Entrada(), Tentrada::enString);

  EXPECT_TRUE(w.cbApagaT->isChecked());
  EXPECT_TRUE(w.cbQuebrar->isChecked());
  EXPECT_FALSE(w.cbCombinado->isChecked());
  EXPECT_TRUE(w.btAreaComum->isChecked());
  // rgRef starts on its first item of five, and rgRef2 on its first of four.
  EXPECT_EQ(w.rgRef->ItemIndex(), 0);
  EXPECT_EQ(w.rgRef->Count(), 5);
  EXPECT_EQ(w.rgRef2->ItemIndex(), 0);
  EXPECT_EQ(w.rgRef2->Count(), 4);
  EXPECT_EQ(w.spPointSize->value(), 1);
  EXPECT_EQ(w.Label46->text(), QStringLiteral("  "));

  // isHidden is used rather than isVisible because the window is never shown in this test.
  // isVisible would be false for every child, while isHidden is true only for widgets that were
  // hidden explicitly.
  for (QWidget* hidden : {static_cast<QWidget*>(w.pnElevar), static_cast<QWidget*>(w.cbCombinado),
                          static_cast<QWidget*>(w.cbQuebrar), static_cast<QWidget*>(w.BitBtn2),
                          static_cast<QWidget*>(w.rgLadoTal), static_cast<QWidget*>(w.pb1)})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  // isEnabled is also false when a parent is disabled, so this passes whether the control itself
  // or its container is switched off.
  for (QWidget* off : {static_cast<QWidget*>(w.Button5), static_cast<QWidget*>(w.Button7),
                       static_cast<QWidget*>(w.Edit3), static_cast<QWidget*>(w.Button12),
                       static_cast<QWidget*>(w.Button21), static_cast<QWidget*>(w.Button20),
                       static_cast<QWidget*>(w.Edit6), static_cast<QWidget*>(w.btSelecionaAutoCAD),
                       static_cast<QWidget*>(w.edUltCota)})
    EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
  // Speed and tool buttons take no focus, so clicking one does not end a box's entry.
  for (QWidget* b : {static_cast<QWidget*>(w.btAreaComum), static_cast<QWidget*>(w.btSelecionaAutoCAD),
                     static_cast<QWidget*>(w.btnInv), static_cast<QWidget*>(w.sbSel),
                     static_cast<QWidget*>(w.sbDist), static_cast<QWidget*>(w.btOrtho),
                     static_cast<QWidget*>(w.TBLighting)})
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
  EXPECT_FALSE(w.ViewRedo->isEnabled());
  // For an action, isVisible reflects the action's own flag, so it can be checked without showing
  // the window.
  EXPECT_FALSE(w.ACTexturingButton->isVisible());
  EXPECT_FALSE(w.ACOpenButton->isVisible());

  // Checked at start: smooth shading, texturing, lighting, antialiasing "Default".
  for (QAction* a : {w.ACShadeSmooth, w.ACTexturing, w.ACLighting, w.MIAADefault, w.SombreamentoSuave1})
    EXPECT_TRUE(a->isChecked()) << a->objectName().toStdString();
  // With MIAADefault checked and MIAA2X and MIAA4X unchecked, the antialiasing items start as a
  // single choice.
  for (QAction* a : {w.ACFlatShading, w.ACWireframe, w.AcPointView, w.ACCullFace, w.ACFPS, w.ACVerPilha,
                     w.ACVerRef, w.MIAA2X, w.MIAA4X})
    EXPECT_FALSE(a->isChecked()) << a->objectName().toStdString();
}

TEST(ControlNames, ToolTabsStartHiddenAndComeBackInTheirPlace) {
  MainHost w;
  QTabWidget* pc = w.PageControl1;
  EXPECT_EQ(pc->currentWidget(), w.tbVolSimples);
  EXPECT_EQ(pc->tabText(pc->indexOf(w.TabSheet3)), QStringLiteral("Resultados "));
  // TabVisible and SetTabVisible come from the layout, not from QTabWidget. A hidden tab stays in
  // the tab widget and keeps its index.
  EXPECT_FALSE(w.TabVisible(w.TabSheet2));
  EXPECT_FALSE(w.TabVisible(w.TabSheet4));
  EXPECT_TRUE(w.TabVisible(w.tbVolTal));

  // The index of TabSheet4 is read while the tab is hidden and compared again after it is shown.
  // This requires showing a tab to keep the page in its place, not re-add it at the end.
  const int before = pc->indexOf(w.TabSheet4);
  w.SetTabVisible(w.TabSheet2, true);
  w.SetTabVisible(w.TabSheet4, true);
  // Making the newly shown page current checks that it can be selected, and that showing TabSheet2
  // afterwards does not steal the selection.
  pc->setCurrentWidget(w.TabSheet4);
  EXPECT_TRUE(w.TabVisible(w.TabSheet2));
  EXPECT_EQ(pc->currentWidget(), w.TabSheet4);
  EXPECT_EQ(pc->indexOf(w.TabSheet4), before);
  EXPECT_EQ(pc->tabText(pc->indexOf(w.TabSheet4)), QStringLiteral("Laser Aéreo"));
}

// A menu item runs its action once and shows the action's check state, however it changed.
TEST(ControlNames, MenuItemsFollowTheirActions) {
  MainHost w;
  Spy<QAction, bool> runs(w.ACFlatShading, &QAction::triggered);
  // Triggering the menu item must emit the action's triggered exactly once; a second emission
  // would run the handler twice.
  w.SombreamentoPlano1->trigger();
  EXPECT_EQ(runs.count(), 1);
  EXPECT_TRUE(w.SombreamentoPlano1->isChecked());

  // A handler switches the view mode by the actions alone; the radio items follow.
  w.ACFlatShading->setChecked(false);
  // Once both shading actions are unchecked and point view is checked, none of the three mirrored
  // items may stay checked. Tringulos1 mirrors wireframe only, so it turns on just when
  // ACWireframe is checked.
  w.ACShadeSmooth->setChecked(false);
  w.AcPointView->setChecked(true);
  EXPECT_FALSE(w.SombreamentoSuave1->isChecked());
  EXPECT_FALSE(w.SombreamentoPlano1->isChecked());
  EXPECT_FALSE(w.Tringulos1->isChecked());
  w.ACWireframe->setChecked(true);
  EXPECT_TRUE(w.Tringulos1->isChecked());

  Spy<QAction, bool> zoom(w.ACResetView, &QAction::triggered);
  // ZoomExtendido1 has no action of its own here; triggering it must emit ACResetView's triggered
  // signal.
  w.ZoomExtendido1->trigger();
  EXPECT_EQ(zoom.count(), 1);

  // The mirror must follow setChecked as well as a trigger, because handlers change state through
  // the actions alone.
  w.ACCullFace->setChecked(true);
  EXPECT_TRUE(w.Faceculling1->isChecked());

  // "Texturização" works from the start although its toolbar button is hidden, and the
  // button, once shown, runs the same action.
  Spy<QAction, bool> texturing(w.ACTexturing, &QAction::triggered);
  EXPECT_TRUE(w.Texturizao1->isEnabled());
  w.Texturizao1->trigger();
  EXPECT_EQ(texturing.count(), 1);
  // Texturing starts checked, so the first trigger from the menu toggles it off. The trigger from
  // the toolbar button then toggles it back on, and both the button and the menu item show the
  // same state.
  EXPECT_FALSE(w.Texturizao1->isChecked());
  w.ACTexturingButton->setVisible(true);
  w.ACTexturingButton->trigger();
  EXPECT_EQ(texturing.count(), 2);
  EXPECT_TRUE(w.ACTexturingButton->isChecked());
  EXPECT_TRUE(w.Texturizao1->isChecked());
}

TEST(ControlNames, RadioGroupIndex) {
  // Three items, the last with empty text. With no index set, the group starts at -1, meaning
  // nothing is chosen.
  TRadioGroup g(QStringLiteral("g"), {QStringLiteral("a"), QStringLiteral("b"), QString()});
  Spy<TRadioGroup, int> changed(&g, &TRadioGroup::ItemIndexChanged);
  EXPECT_EQ(g.ItemIndex(), -1);
  g.SetItemIndex(2);
  EXPECT_EQ(g.ItemIndex(), 2);
  g.SetItemIndex(2);  // unchanged: no event
  g.Item(0)->click();  // the user's choice
  EXPECT_EQ(g.ItemIndex(), 0);
  g.SetItemIndex(-1);
  EXPECT_EQ(g.ItemIndex(), -1);
  g.SetItemIndex(7);  // out of range also clears, and only once
  // Three events in total: 2 from SetItemIndex(2), 0 from the click, and -1 from SetItemIndex(-1).
  // The repeated 2 adds none, and neither does 7, because the index is already -1.
  ASSERT_EQ(changed.count(), 3);
  EXPECT_EQ(std::get<0>(changed.calls[0]), 2);
  EXPECT_EQ(std::get<0>(changed.calls[1]), 0);
  EXPECT_EQ(std::get<0>(changed.calls[2]), -1);
}

TEST(ControlNames, ProgressBarShowsAndHidesOnTheToolbar) {
  MainHost w;
  w.resize(1600, 900);  // the program runs maximised: the whole toolbar row fits
  w.show();
  // SetVisible is the bar's own method. isVisible can report true only because the window was
  // shown first.
  w.pb1->SetVisible(true);
  EXPECT_TRUE(w.pb1->isVisible());
  w.pb1->SetVisible(false);
  EXPECT_FALSE(w.pb1->isVisible());
}

TEST(ControlNames, HotSpotAndPicturesReportClicks) {
  MainHost w;
  Spy<TClickLabel> dbl(w.Label46, &TClickLabel::DblClick);
  Spy<TClickLabel> click(w.Image3, &TClickLabel::Click);
  const QPointF at(1, 1);
  // The local point lies inside the label, and the global point is derived with mapToGlobal so the
  // two positions agree.
  QMouseEvent dblEvent(QEvent::MouseButtonDblClick, at, w.Label46->mapToGlobal(at), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers the event synchronously, without the event loop, so the counts can be
  // checked right after.
  QApplication::sendEvent(w.Label46, &dblEvent);
  // No press comes before this release: Click must be emitted on the release alone. The buttons
  // argument is NoButton because no button is held after the release.
  QMouseEvent release(QEvent::MouseButtonRelease, at, w.Image3->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w.Image3, &release);
  EXPECT_EQ(dbl.count(), 1);
  EXPECT_EQ(click.count(), 1);
}

TEST(ControlNames, LasImportOpenAcceptsAndChangeLogIsFixed) {
  LasHost las;
  EXPECT_EQ(las.windowTitle(), QStringLiteral("Importação LAS"));
  // Clicking Button1 must accept the dialog, so result reads Accepted without an event loop
  // running.
  las.Button1->click();
  EXPECT_EQ(las.result(), QDialog::Accepted);

  LogHost log;
  EXPECT_EQ(log.windowTitle(), QStringLiteral("Histórico de Atualizações"));
  // Equal minimum and maximum sizes fix the dialog at 822 by 550.
  EXPECT_EQ(log.minimumSize(), QSize(822, 550));
  EXPECT_EQ(log.maximumSize(), QSize(822, 550));
  EXPECT_EQ(log.Button1->text(), QStringLiteral("Fechar"));
  const QString text = log.reHistorico->toPlainText();
  const int v18 = text.indexOf(QStringLiteral("4.0.4.18"));
  const int v17 = text.indexOf(QStringLiteral("4.0.4.17"));
  const int v16 = text.indexOf(QStringLiteral("4.0.4.16"));
  // Only the newest entry is asserted to exist. A missing older entry gives -1 from indexOf, which
  // fails the ordering checks that follow anyway.
  ASSERT_GE(v18, 0);
  EXPECT_LT(v18, v17);  // newest first
  EXPECT_LT(v17, v16);
  EXPECT_TRUE(text.contains(QStringLiteral("Implantação deste histórico de alterações")));
}

}  // namespace
