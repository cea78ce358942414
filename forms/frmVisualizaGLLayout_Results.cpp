// Tabs "Resultados " and "Relatórios".
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "forms/frmVisualizaGLLayout.h"
#include "forms/frmVisualizaGLLayout_kit.h"

using namespace layoutkit;

namespace {

// A read-only result field: bold or not, in its own text colour, with and without the focus.
void ResultStyle(TAlignEdit* e, const QColor& color, bool bold) {
  // Read-only blocks typing but leaves the field enabled, so the value can still be selected and
  // copied.
  e->setReadOnly(true);
  // The edit's current font is the starting point, so family and size are kept and only the weight
  // changes; the same font goes to both focus states so the field never changes weight as the
  // focus moves.
  QFont f = e->font();
  f.setBold(bold);
  e->SetFontOnFocus(f);
  e->SetFontOnNoFocus(f);
  // setColor without a colour group sets the Text role in every group, so the colour holds whether
  // or not the window is active.
  QPalette pal = e->palette();
  pal.setColor(QPalette::Text, color);
  e->setPalette(pal);
}

// Caption in column 0 and field in column 1. Column 2 gets a label only when a unit is given, so
// rows without a unit leave it empty and all fields stay in one column. Both labels are created on
// parent, which owns them.
void AddRow(QGridLayout* g, QWidget* parent, int row, const QString& caption, QWidget* field, const QString& unit = QString()) {
  g->addWidget(new QLabel(caption, parent), row, 0);
  g->addWidget(field, row, 1);
  if (!unit.isEmpty()) g->addWidget(new QLabel(unit, parent), row, 2);
}

}  // namespace

// Each builder appends its tab, so the call order fixes the tab order: results first, then
// reports.
void TfrmVisualizaGLLayout::BuildResultTabs() {
  BuildResultsTab();
  BuildReportsTab();
}

// "Resultados " (the trailing blank is part of the caption).
void TfrmVisualizaGLLayout::BuildResultsTab() {
  // TabSheet3 must exist before the Create helpers run, because they parent their group boxes on
  // it.
  TabSheet3 = new QWidget(PageControl1);
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  PageControl1->addTab(TabSheet3, QStringLiteral("Resultados "));
  auto* v = new QVBoxLayout(TabSheet3);
  v->addWidget(CreateResultsGroupBox());
  v->addWidget(CreateRaiseGroupBox());

  // The box is built and then hidden, so cbCombinado is still assigned and keeps its unchecked
  // default; cbQuebrar below stays checked by default while hidden.
  v->addWidget(Check(NAMED(cbCombinado), TabSheet3, QStringLiteral("Mostrar Modelos Combinados")));
  cbCombinado->setVisible(false);
  v->addWidget(Check(NAMED(cbQuebrar), TabSheet3, QStringLiteral("Igualar Triangulação de Referência"), true));
  cbQuebrar->setVisible(false);

  v->addWidget(Button(NAMED(BitBtn3), TabSheet3, QStringLiteral("Salvar Modelos Individuais")));
  v->addWidget(CreateCadDrawingGroupBox());
  // The stretch takes the spare height, which keeps the groups at the top and pushes the bottom
  // row to the foot of the tab.
  v->addStretch(1);

  // The hot spot: two blanks at the right edge of the tab.
  auto* bottom = new QHBoxLayout;
  // The stretch before the label pushes Label46 against the right edge.
  bottom->addStretch(1);
  bottom->addWidget(Label(NAMED(Label46), TabSheet3, QStringLiteral("  ")));
  Label46->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  v->addLayout(bottom);
}

// The volumes, the swell and density factors, the weight and the triangle counts.
QGroupBox* TfrmVisualizaGLLayout::CreateResultsGroupBox() {
  // Name stores the new box in gbResultados and gives it its object name.
  gbResultados = Name(gbResultados, "gbResultados", new QGroupBox(QStringLiteral("Resultados"), TabSheet3));
  QWidget* p = gbResultados;
  auto* g = new QGridLayout(p);
  // r is the next free row, moved on by each r++. Trace: area 0, cut 1, fill 2, swell factor 3,
  // final fill 4, difference 5, lbperc 6, density 7, weight 8, counts 9, btnInv 10.
  int r = 0;
  g->addWidget(new QLabel(QStringLiteral("Área (m2): "), p), r, 0);
  // The area value has no unit, so it spans columns 1 and 2 (one row, two columns).
  g->addWidget(BoldLabel(NAMED(lbArea3), p), r++, 1, 1, 2);
  AddRow(g, p, r++, QStringLiteral("Volume de Corte"), AlignEdit(NAMED(edVCorte), p, QString(), Qt::AlignCenter),
         QStringLiteral("m3"));
  // ResultStyle must come after AddRow: edVCorte is assigned inside AlignEdit while the arguments
  // are evaluated, and an earlier call would use the old pointer. The same order holds for each
  // styled field below.
  ResultStyle(edVCorte, QColor(0, 128, 0), true);
  AddRow(g, p, r++, QStringLiteral("Aterro sem empolamento"), AlignEdit(NAMED(edVAterro), p, QString(), Qt::AlignCenter),
         QStringLiteral("m3"));
  ResultStyle(edVAterro, QColor(128, 128, 128), false);
  // Unlike the result fields, edFator is not styled and stays editable; it starts at "1.00" and
  // takes entries in the enDistancia mode.
  AddRow(g, p, r++, QStringLiteral("Fator de Empolamento"),
         AlignEdit(NAMED(edFator), p, QStringLiteral("1.00"), Qt::AlignCenter, Tentrada::enDistancia));
  AddRow(g, p, r++, QStringLiteral("Volume de Aterro Final"),
         AlignEdit(NAMED(edVAterroEmp), p, QString(), Qt::AlignCenter), QStringLiteral("m3"));
  ResultStyle(edVAterroEmp, QColor(255, 0, 0), true);
  AddRow(g, p, r++, QStringLiteral("Diferença ( Aterro - Corte )"),
         AlignEdit(NAMED(edDifCorteAterro), p, QString(), Qt::AlignCenter), QStringLiteral("m3"));
  ResultStyle(edDifCorteAterro, QColor(0, 0, 0), true);
  // lbperc has no caption in column 0 and spans columns 1 and 2 under the difference row.
  g->addWidget(Label(NAMED(lbperc), p, QString()), r++, 1, 1, 2);
  // edDen stays editable with a default of "1.08", in the same entry mode as edFator.
  AddRow(g, p, r++, QStringLiteral("Fator da Densidade"),
         AlignEdit(NAMED(edDen), p, QStringLiteral("1.08"), Qt::AlignCenter, Tentrada::enDistancia));
  AddRow(g, p, r++, QStringLiteral("Peso"), AlignEdit(NAMED(edTon), p, QString(), Qt::AlignCenter), QStringLiteral("Ton"));
  ResultStyle(edTon, QColor(0, 0, 0), true);
  auto* counts = new QHBoxLayout;
  counts->addWidget(Label(NAMED(Label10), p, QStringLiteral("NTriRef:")));
  counts->addWidget(Label(NAMED(Label11), p, QStringLiteral("NTriSuperf")));
  counts->addWidget(Label(NAMED(Label12), p, QStringLiteral("NTriTotal")));
  // The three count labels share one row spanning all three columns.
  g->addLayout(counts, r++, 0, 1, 3);
  // Speed button of its own group that may be released.
  g->addWidget(SpeedButton(NAMED(btnInv), p, QStringLiteral("Inverter Corte/Aterro")), r++, 0, 1, 3);
  return gbResultados;
}

// Raising or lowering the platform model and computing again (hidden until a platform volume).
QGroupBox* TfrmVisualizaGLLayout::CreateRaiseGroupBox() {
  pnElevar = Name(pnElevar, "pnElevar", new QGroupBox(QStringLiteral("Elevar/Baixar cotas do modelo do Platô"), TabSheet3));
  QWidget* p = pnElevar;
  auto* g = new QGridLayout(p);
  AddRow(g, p, 0, QStringLiteral("Última Cota Utilizada"), AlignEdit(NAMED(edUltCota), p, QString(), Qt::AlignCenter));
  // The field is both disabled and read-only, so it is shown but can never be edited.
  edUltCota->setEnabled(false);
  edUltCota->setReadOnly(true);
  // The no-focus colour is the group box's own Window colour, so the field blends into its
  // background.
  edUltCota->SetColorOnNoFocus(p->palette().color(QPalette::Window));  // the menu colour
  AddRow(g, p, 1, QStringLiteral("Valor a elevar"), AlignEdit(NAMED(edElevar), p, QStringLiteral("0.10"), Qt::AlignCenter),
         QStringLiteral("m"));
  g->addWidget(Button(NAMED(Button8), p, QStringLiteral("Elevar e recalcular")), 2, 0, 1, 3);
  // The whole group is hidden after it is built; its children are all assigned.
  pnElevar->setVisible(false);
  return pnElevar;
}

// The buttons that draw the models, the contours and the volume table in the CAD drawing.
QGroupBox* TfrmVisualizaGLLayout::CreateCadDrawingGroupBox() {
  gbAutoCAD = Name(gbAutoCAD, "gbAutoCAD", new QGroupBox(QStringLiteral("AutoCAD"), TabSheet3));
  auto* g = new QVBoxLayout(gbAutoCAD);
  // Each "\n" in a caption breaks the button text onto a new line.
  g->addWidget(Button(NAMED(BitBtn1), gbAutoCAD, QStringLiteral("Desenhar Modelos\nIndividuais no AutoCAD")));
  g->addWidget(Button(NAMED(BitBtn2), gbAutoCAD,
                      QStringLiteral("Desenhar Curvas de Nível\ndos Modelos Combinados\nno AutoCAD")));
  // BitBtn2 is created and assigned but starts hidden.
  BitBtn2->setVisible(false);
  g->addWidget(Button(NAMED(BitBtn4), gbAutoCAD, QStringLiteral("Desenhar Quadro de Volume\n no AutoCAD")));
  g->addWidget(Check(NAMED(CheckBox1), gbAutoCAD, QStringLiteral("Mostrar Curvas de Nível")));
  return gbAutoCAD;
}

// "Relatórios": the survey's particulars and the report's four pictures.
void TfrmVisualizaGLLayout::BuildReportsTab() {
  tbRelatorios = new QWidget(PageControl1);
  tbRelatorios->setObjectName(QStringLiteral("tbRelatorios"));
  PageControl1->addTab(tbRelatorios, QStringLiteral("Relatórios"));
  auto* rv = new QVBoxLayout(tbRelatorios);
  {
    QWidget* p = tbRelatorios;
    // The grid has no parent here; rv takes it over when addLayout is called.
    auto* g = new QGridLayout;
    AddRow(g, p, 0, QStringLiteral("Cliente"), AlignEdit(NAMED(edCliente), p, QString(), Qt::AlignLeft));
    AddRow(g, p, 1, QStringLiteral("Obra"), AlignEdit(NAMED(edObra), p, QString(), Qt::AlignLeft));
    AddRow(g, p, 2, QStringLiteral("Município"), AlignEdit(NAMED(edMunicipio), p, QString(), Qt::AlignLeft));
    AddRow(g, p, 3, QStringLiteral("Estado"), AlignEdit(NAMED(edEstado), p, QString(), Qt::AlignLeft));
    AddRow(g, p, 4, QStringLiteral("Local"), AlignEdit(NAMED(edLocal), p, QString(), Qt::AlignLeft));
    rv->addLayout(g);
  }
  rv->addWidget(CreateReportsGroupBox());
  rv->addStretch(1);
}

QGroupBox* TfrmVisualizaGLLayout::CreateReportsGroupBox() {
  gbRelatorios = Name(gbRelatorios, "gbRelatorios", new QGroupBox(QStringLiteral("Relatórios"), tbRelatorios));
  auto* g = new QGridLayout(gbRelatorios);
  // Pointers to the four members let the loop assign each picture to its member.
  TClickLabel** images[4] = {&Image1, &Image2, &Image3, &Image4};
  for (int i = 0; i < 4; ++i) {
    auto* panel = new QGroupBox(QStringLiteral("Imagem %1").arg(i + 1), gbRelatorios);
    auto* pl = new QVBoxLayout(panel);
    auto* img = new TClickLabel(panel);
    img->setObjectName(QStringLiteral("Image%1").arg(i + 1));
    img->setScaledContents(true);  // stretched to its panel
    // The panel sets the size, never the picture: a picture as large as the view would
    // otherwise widen the tab and squeeze the view.
    img->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The Ignored policy lets the label shrink to nothing, so this minimum keeps every picture
    // visible and clickable.
    img->setMinimumSize(80, 60);
    img->setCursor(Qt::PointingHandCursor);
    pl->addWidget(img);
    *images[i] = img;
    // i / 2 gives the row and i % 2 the column: 0→(0,0), 1→(0,1), 2→(1,0), 3→(1,1), a two-by-two
    // block.
    g->addWidget(panel, i / 2, i % 2);
  }
  // Row 2 lies below the two-by-two block, and the button spans both of its columns.
  g->addWidget(Button(NAMED(Button1), gbRelatorios, QStringLiteral("Gerar Relatório")), 2, 0, 1, 2);
  return gbRelatorios;
}
