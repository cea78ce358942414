// Tabs "Volume Simples" and "Volume de Platô com Talude".
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "forms/frmVisualizaGLLayout.h"
#include "forms/frmVisualizaGLLayout_kit.h"

using namespace layoutkit;

namespace {

// One shade is used for both tinted controls on this page.
const QColor kTint(255, 198, 206);  // the measured file's group and the platform choice

// The Window role is set for every colour group. setAutoFillBackground makes the widget paint that
// colour itself; without it the tint is not drawn.
void Tint(QWidget* w) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, kTint);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

// The row has zero margins so it lines up with the tab's other controls, and the value gets
// stretch factor 1, so it takes all spare width after the caption.
QWidget* AreaRow(QWidget* parent, QLabel* value) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new QLabel(QStringLiteral("Área (m2): "), row));
  // The label was created on the tab; setParent moves it into this row before it is laid out.
  value->setParent(row);
  h->addWidget(value, 1);
  return row;
}

}  // namespace

// Simple volume is appended before the platform tab, so that is their tab order.
void TfrmVisualizaGLLayout::BuildVolumeTabs() {
  BuildSimpleVolumeTab();
  BuildPlatformVolumeTab();
}

// "Volume Simples": the measured file against a reference plane or model.
void TfrmVisualizaGLLayout::BuildSimpleVolumeTab() {
  tbVolSimples = new QWidget(PageControl1);
  tbVolSimples->setObjectName(QStringLiteral("tbVolSimples"));
  PageControl1->addTab(tbVolSimples, QStringLiteral("Volume Simples"));
  auto* v = new QVBoxLayout(tbVolSimples);
  v->addWidget(CreateMeasuredFileGroupBox());
  v->addWidget(CreateReferenceRadioGroup());
  v->addWidget(CreateAreaChoiceRow());
  // BoldLabel creates lbArea on the tab, and AreaRow then moves it into its row.
  v->addWidget(AreaRow(tbVolSimples, BoldLabel(NAMED(lbArea), tbVolSimples)));
  // Calcular Volume starts disabled (enabled = false).
  v->addWidget(Button(NAMED(Button5), tbVolSimples, QStringLiteral("Calcular Volume"), false));
  v->addStretch(1);
}

QGroupBox* TfrmVisualizaGLLayout::CreateMeasuredFileGroupBox() {
  GroupBox4 = Name(GroupBox4, "GroupBox4", new QGroupBox(QStringLiteral("Arquivo de Medição"), tbVolSimples));
  // The tint fills the whole group box, caption area included.
  Tint(GroupBox4);
  auto* h = new QHBoxLayout(GroupBox4);
  // Stretch factor 1 gives the file name box the width left over by the button.
  h->addWidget(Edit(NAMED(Edit1), GroupBox4), 1);
  h->addWidget(Button(NAMED(Button6), GroupBox4, QStringLiteral("Selecionar")));
  return GroupBox4;
}

// The reference plane: the whole border, its lowest point, a given height or another model.
TRadioGroup* TfrmVisualizaGLLayout::CreateReferenceRadioGroup() {
  // Five entries, counted from 0: 0 whole border, 1 lowest point, 2 fixed height, 3 another model,
  // and 4 an empty entry. The indices given to PlaceBeside below refer to these positions.
  rgRef = Name(rgRef, "rgRef",
               new TRadioGroup(QStringLiteral("Definição do Plano de Referência (PRIMITIVO)"),
                               {QStringLiteral("Usar Toda a Borda como Referência"),
                                QStringLiteral("Usar somente o ponto mais baixo da borda como plano de referência"),
                                QStringLiteral("Usar uma Cota Definida como plano de Referência         Cota de Referência"),
                                QStringLiteral("Usar outro arquivo de modelo digital ou arquivo de coordenadas como referência"),
                                QString()},
                               tbVolSimples));
  // Entry 0, the whole border, is chosen at start.
  rgRef->SetItemIndex(0);
  rgRef->PlaceBeside(2, AlignEdit(NAMED(edCotaPlano), rgRef, QString(), Qt::AlignCenter));
  edCotaPlano->setMaximumWidth(100);
  // Edit3 and Button7 both start disabled and both go beside the empty entry 4.
  rgRef->PlaceBeside(4, Edit(NAMED(Edit3), rgRef, QString(), false));
  rgRef->PlaceBeside(4, Button(NAMED(Button7), rgRef, QStringLiteral("Selecionar"), false));
  return rgRef;
}

// The area the volume covers: the common area or the one selected in the CAD drawing.
QWidget* TfrmVisualizaGLLayout::CreateAreaChoiceRow() {
  auto* areaBox = new QWidget(tbVolSimples);
  auto* h = new QHBoxLayout(areaBox);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(SpeedButton(NAMED(btAreaComum), areaBox, QStringLiteral("Área Comum"), true));
  h->addWidget(SpeedButton(NAMED(btSelecionaAutoCAD), areaBox, QStringLiteral("Área Selecionada no AutoCAD")));
  // Only Área Comum can be used at start; it is also the one that starts down.
  btSelecionaAutoCAD->setEnabled(false);
  // Group 1: one of the two is down.
  auto* group = new QButtonGroup(areaBox);
  // Exclusive means checking one button unchecks the other. The group is parented on areaBox,
  // which owns it.
  group->setExclusive(true);
  group->addButton(btAreaComum);
  group->addButton(btSelecionaAutoCAD);
  return areaBox;
}

// "Volume de Platô com Talude": the primitive model, the platform and its slopes.
void TfrmVisualizaGLLayout::BuildPlatformVolumeTab() {
  tbVolTal = new QWidget(PageControl1);
  tbVolTal->setObjectName(QStringLiteral("tbVolTal"));
  PageControl1->addTab(tbVolTal, QStringLiteral("Volume de Platô com Talude"));
  auto* t = new QVBoxLayout(tbVolTal);
  t->addWidget(CreatePrimitiveGroupBox());
  t->addWidget(CreatePlatformRadioGroup());
  t->addWidget(CreateSlopesGroupBox());

  // Two sides: 0 outside, 1 inside. Outside is chosen, but the group starts hidden.
  rgLadoTal = Name(rgLadoTal, "rgLadoTal",
                   new TRadioGroup(QStringLiteral("Lado dos Taludes"), {QStringLiteral("Fora"), QStringLiteral("Dentro")},
                                   tbVolTal));
  rgLadoTal->SetItemIndex(0);
  rgLadoTal->setVisible(false);
  t->addWidget(rgLadoTal);

  t->addWidget(AreaRow(tbVolTal, BoldLabel(NAMED(lbArea2), tbVolTal)));
  // Like Button5, this Calcular Volume starts disabled.
  t->addWidget(Button(NAMED(Button12), tbVolTal, QStringLiteral("Calcular Volume"), false));
  t->addStretch(1);
}

QGroupBox* TfrmVisualizaGLLayout::CreatePrimitiveGroupBox() {
  gbPrimitivo2 = Name(gbPrimitivo2, "gbPrimitivo2",
                      new QGroupBox(QStringLiteral("Definição do Plano de Referência (PRIMITIVO)"), tbVolTal));
  auto* h = new QHBoxLayout(gbPrimitivo2);
  h->addWidget(Edit(NAMED(Edit5), gbPrimitivo2), 1);
  h->addWidget(Button(NAMED(Button10), gbPrimitivo2, QStringLiteral("Selecionar")));
  return gbPrimitivo2;
}

// The platform: a given height or another model.
TRadioGroup* TfrmVisualizaGLLayout::CreatePlatformRadioGroup() {
  // Entries: 0 fixed height, 1 empty, 2 another model, 3 empty. Twenty blanks are inserted into
  // the first caption before "Cota de Referência ".
  rgRef2 = Name(rgRef2, "rgRef2",
                new TRadioGroup(QStringLiteral("Definição do Plano do Platô"),
                                {QStringLiteral("Usar uma Cota Definida como plano do Platô") + QString(20, QLatin1Char(' ')) +
                                     QStringLiteral("Cota de Referência "),
                                 QString(),
                                 QStringLiteral("Usar outro arquivo de modelo digital ou arquivo de coordenadas como Platô"),
                                 QString()},
                                tbVolTal));
  // Tint works on any widget, so the whole radio group gets the platform colour.
  Tint(rgRef2);
  rgRef2->SetItemIndex(0);
  // Button21 and edCotaPlano2 both go beside the empty entry 1; the button starts disabled.
  rgRef2->PlaceBeside(1, Button(NAMED(Button21), rgRef2, QStringLiteral("Selecionar Área no AutoCAD"), false));
  rgRef2->PlaceBeside(1, AlignEdit(NAMED(edCotaPlano2), rgRef2, QString(), Qt::AlignCenter));
  edCotaPlano2->setMaximumWidth(100);
  // Edit6 and Button20 go beside the empty entry 3, and both start disabled.
  rgRef2->PlaceBeside(3, Edit(NAMED(Edit6), rgRef2, QString(), false));
  rgRef2->PlaceBeside(3, Button(NAMED(Button20), rgRef2, QStringLiteral("Selecionar"), false));
  return rgRef2;
}

QGroupBox* TfrmVisualizaGLLayout::CreateSlopesGroupBox() {
  gbTaludes = Name(gbTaludes, "gbTaludes", new QGroupBox(QStringLiteral("Inclinação dos Taludes Externos"), tbVolTal));
  auto* h = new QHBoxLayout(gbTaludes);
  h->addWidget(new QLabel(QStringLiteral("Rampa"), gbTaludes));
  // The slope is given as two numbers, x then y, shown as "x / y" and both starting at "1"; the
  // trailing stretch keeps them at the left.
  h->addWidget(AlignEdit(NAMED(edTalx), gbTaludes, QStringLiteral("1"), Qt::AlignCenter));
  h->addWidget(new QLabel(QStringLiteral("/"), gbTaludes));
  h->addWidget(AlignEdit(NAMED(edTaly), gbTaludes, QStringLiteral("1"), Qt::AlignCenter));
  h->addStretch(1);
  return gbTaludes;
}
