// Tabs "Ferramentas" and "Laser Aéreo" (both hidden until the hot spot is double-clicked).
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "forms/frmVisualizaGLLayout.h"
#include "forms/frmVisualizaGLLayout_kit.h"

using namespace layoutkit;

namespace {

// A tab whose many controls scroll inside it; returns the widget that holds them.
QWidget* ScrollingPage(QWidget* page) {
  // Zero margins let the scroll area fill the tab from edge to edge.
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(page);
  // With widgetResizable the inner widget is stretched to the viewport's width and height, and a
  // scroll bar appears only when its content is taller than the viewport.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // Enter and Tab go from control to control
  // setWidget puts inner in the scroll area, and the scroll area then owns it.
  auto* inner = new QWidget(scroll);
  scroll->setWidget(inner);
  outer->addWidget(scroll);
  // Callers must lay out their controls on the returned widget, not on the page, because the page
  // already has the outer layout.
  return inner;
}

// Caption beside its box.
void Field(QGridLayout* g, QWidget* parent, int row, const QString& caption, QWidget* box) {
  // Two columns only, caption then box; unlike the results tab there is no unit column.
  g->addWidget(new QLabel(caption, parent), row, 0);
  g->addWidget(box, row, 1);
}

QGroupBox* Group(QWidget* parent, const QString& caption) { return new QGroupBox(caption, parent); }

}  // namespace

// Each builder appends its tab, so "Ferramentas" comes before "Laser Aéreo".
void TfrmVisualizaGLLayout::BuildToolTabs() {
  BuildToolsTab();
  BuildAirborneTab();
}

// "Ferramentas": selection, point filters, triangulation, display options and point files.
void TfrmVisualizaGLLayout::BuildToolsTab() {
  TabSheet2 = new QWidget(PageControl1);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(TabSheet2, QStringLiteral("Ferramentas"));
  // f is the scrolled inner widget, and every control on this tab is parented on it.
  QWidget* f = ScrollingPage(TabSheet2);
  auto* v = new QVBoxLayout(f);
  // Each Create...Grid returns a grid with no parent; v takes it over through addLayout. The call
  // order fixes the order from top to bottom.
  v->addLayout(CreateSelectionGrid(f));
  v->addLayout(CreatePointFilterGrid(f));
  v->addWidget(Button(NAMED(Button25), f, QStringLiteral("Filtrar tudo e deixar somente pontos no SOLO")));
  v->addWidget(Button(NAMED(Button32), f, QStringLiteral("Melhorar Pontos Solo")));
  v->addWidget(CreateTriangulationGroupBox(f));
  v->addLayout(CreateCloudToolsGrid(f));
  v->addLayout(CreateDisplayOptionsGrid(f));
  v->addWidget(CreateCentreViewGroupBox(f));
  v->addLayout(CreateMeasuringGrid(f));
  v->addLayout(CreatePointFilesGrid(f));
  v->addStretch(1);
}

// Selection and profile.
QGridLayout* TfrmVisualizaGLLayout::CreateSelectionGrid(QWidget* f) {
  // Row 0 holds the selection toggle and a checked option spanning two columns; row 1 holds Edit2
  // (default "8") beside the two profile buttons.
  auto* g = new QGridLayout;
  g->addWidget(SpeedButton(NAMED(sbSel), f, QStringLiteral("Selecionar")), 0, 0);
  g->addWidget(Check(NAMED(cbApagaT), f, QStringLiteral("Apagar Triangulo ao apagar ponto"), true), 0, 1, 1, 2);
  g->addWidget(Edit(NAMED(Edit2), f, QStringLiteral("8")), 1, 0);
  g->addWidget(Button(NAMED(Button14), f, QStringLiteral("Perfil")), 1, 1);
  g->addWidget(Button(NAMED(Button16), f, QStringLiteral("Todos os Pontos")), 1, 2);
  return g;
}

// The four point filters, two by two.
QGridLayout* TfrmVisualizaGLLayout::CreatePointFilterGrid(QWidget* f) {
  // Cone and isolated point are in the top row, triangulation and regular grid in the bottom row.
  auto* filters = new QGridLayout;
  filters->addWidget(CreateConeFilterGroupBox(f), 0, 0);
  filters->addWidget(CreateIsolatedPointFilterGroupBox(f), 0, 1);
  filters->addWidget(CreateTriangulationFilterGroupBox(f), 1, 0);
  filters->addWidget(CreateGridFilterGroupBox(f), 1, 1);
  return filters;
}

QGroupBox* TfrmVisualizaGLLayout::CreateConeFilterGroupBox(QWidget* f) {
  QGroupBox* cone = Group(f, QStringLiteral("Filtro Cone"));
  auto* g = new QGridLayout(cone);
  // Each Field line adds its own row, caption in column 0 and box in column 1.
  Field(g, cone, 0, QStringLiteral("Raio"), Edit(NAMED(Edit7), cone, QStringLiteral("1.5")));
  Field(g, cone, 1, QStringLiteral("Rampa"), Edit(NAMED(Edit8), cone, QStringLiteral("50")));
  // Filtrar sits under the two fields and spans both columns.
  g->addWidget(Button(NAMED(Button23), cone, QStringLiteral("Filtrar")), 2, 0, 1, 2);
  return cone;
}

QGroupBox* TfrmVisualizaGLLayout::CreateIsolatedPointFilterGroupBox(QWidget* f) {
  QGroupBox* isolated = Group(f, QStringLiteral("Filtro Ponto Isolado"));
  auto* g = new QGridLayout(isolated);
  // Both distances start at "10".
  Field(g, isolated, 0, QStringLiteral("Dist.Hor"), Edit(NAMED(Edit14), isolated, QStringLiteral("10")));
  Field(g, isolated, 1, QStringLiteral("Dist.Vert."), Edit(NAMED(Edit15), isolated, QStringLiteral("10")));
  g->addWidget(Button(NAMED(Button29), isolated, QStringLiteral("Filtrar")), 2, 0, 1, 2);
  return isolated;
}

QGroupBox* TfrmVisualizaGLLayout::CreateTriangulationFilterGroupBox(QWidget* f) {
  QGroupBox* tri = Group(f, QStringLiteral("Filtro Triangulação"));
  auto* g = new QGridLayout(tri);
  // Four fields fill rows 0 to 3; the check box spans row 4, and the two filter buttons share row
  // 5.
  Field(g, tri, 0, QStringLiteral("Angulo"), Edit(NAMED(Edit9), tri, QStringLiteral("15")));
  Field(g, tri, 1, QStringLiteral("Num Tri"), Edit(NAMED(Edit10), tri, QStringLiteral("3")));
  Field(g, tri, 2, QStringLiteral("DistMax"), Edit(NAMED(Edit17), tri, QStringLiteral("3")));
  Field(g, tri, 3, QStringLiteral("DesnMax"), Edit(NAMED(Edit18), tri, QStringLiteral("1")));
  g->addWidget(Check(NAMED(cbPontoMaisBaixo), tri, QStringLiteral("Usar Ponto mais baixo")), 4, 0, 1, 2);
  g->addWidget(Button(NAMED(Button27), tri, QStringLiteral("Filtrar")), 5, 0);
  g->addWidget(Button(NAMED(Button33), tri, QStringLiteral("Filtrar2")), 5, 1);
  return tri;
}

QGroupBox* TfrmVisualizaGLLayout::CreateGridFilterGroupBox(QWidget* f) {
  QGroupBox* grid = Group(f, QStringLiteral("Filtro Malha Regular"));
  auto* g = new QGridLayout(grid);
  // One field in row 0, and the button spans both columns in row 1.
  Field(g, grid, 0, QStringLiteral("Tamanho da malha"), Edit(NAMED(Edit16), grid, QStringLiteral("0.75")));
  g->addWidget(Button(NAMED(Button31), grid, QStringLiteral("Filtrar")), 1, 0, 1, 2);
  return grid;
}

QGroupBox* TfrmVisualizaGLLayout::CreateTriangulationGroupBox(QWidget* f) {
  QGroupBox* tri = Group(f, QStringLiteral("Triangulação"));
  auto* g = new QGridLayout(tri);
  g->addWidget(Button(NAMED(Button2), tri, QStringLiteral("Triangular")), 0, 0);
  // edTamTri (default "20") sits between Triangular and Suavizar; the save button in row 1 spans
  // all three columns.
  g->addWidget(Edit(NAMED(edTamTri), tri, QStringLiteral("20")), 0, 1);
  g->addWidget(Button(NAMED(Button43), tri, QStringLiteral("Suavizar")), 0, 2);
  g->addWidget(Button(NAMED(Button34), tri, QStringLiteral("Salvar Modelo Triangulado")), 1, 0, 1, 3);
  return tri;
}

// Ground filtering, the point cloud file and duplicate points.
QGridLayout* TfrmVisualizaGLLayout::CreateCloudToolsGrid(QWidget* f) {
  auto* g = new QGridLayout;
  g->addWidget(Button(NAMED(Button44), f, QStringLiteral("Cloth Simulation Filter")), 0, 0);
  g->addWidget(Button(NAMED(Button35), f, QStringLiteral("Abrir Ply")), 0, 1);
  g->addWidget(Button(NAMED(Button37), f, QStringLiteral("Retira Pontos Duplicados")), 1, 0);
  // Label58 starts empty beside the duplicate-point button.
  g->addWidget(Label(NAMED(Label58), f, QString()), 1, 1);
  return g;
}

QGridLayout* TfrmVisualizaGLLayout::CreateDisplayOptionsGrid(QWidget* f) {
  auto* g = new QGridLayout;
  g->addWidget(new QLabel(QStringLiteral("Tamanho do ponto"), f), 0, 0);
  // The kit has no spin box builder, so the control is created here and Name assigns spPointSize
  // and its object name.
  spPointSize = Name(spPointSize, "spPointSize", new QSpinBox(f));
  // Range is set before value; sizes run from 1 to 5 and start at 1.
  spPointSize->setRange(1, 5);
  spPointSize->setValue(1);
  g->addWidget(spPointSize, 0, 1);
  // This check box's caption is its own member name.
  g->addWidget(Check(NAMED(adCor), f, QStringLiteral("adCor")), 1, 0);
  g->addWidget(Check(NAMED(cbCorSpectrumNormal), f, QStringLiteral("Colorir pela normal do triangulo")), 1, 1);
  g->addWidget(Check(NAMED(cbAlturas), f, QStringLiteral("Desenhar alturas do arquivo PLS")), 2, 0, 1, 2);
  g->addWidget(Check(NAMED(cbCruzCod), f, QStringLiteral("Desenha cruz no código")), 3, 0);
  g->addWidget(Edit(NAMED(edCodCruz), f, QStringLiteral("200")), 3, 1);
  g->addWidget(Check(NAMED(cbCurvas), f, QStringLiteral("Mostrar Curvas de Nível")), 4, 0, 1, 2);
  g->addWidget(Check(NAMED(cbStepview), f, QStringLiteral("Mostrar somente parte dos pontos")), 5, 0, 1, 2);
  return g;
}

QGroupBox* TfrmVisualizaGLLayout::CreateCentreViewGroupBox(QWidget* f) {
  QGroupBox* centre = Group(f, QStringLiteral("Centralizar Vista"));
  auto* g = new QGridLayout(centre);
  // The three coordinate boxes start empty.
  Field(g, centre, 0, QStringLiteral("Este"), Edit(NAMED(Edit11), centre));
  Field(g, centre, 1, QStringLiteral("Norte"), Edit(NAMED(Edit12), centre));
  Field(g, centre, 2, QStringLiteral("Cota"), Edit(NAMED(Edit13), centre));
  g->addWidget(Button(NAMED(Button28), centre, QStringLiteral("OK")), 3, 0);
  g->addWidget(Button(NAMED(Button30), centre, QStringLiteral("Colar")), 3, 1);
  return centre;
}

// Measuring and the CAD outline.
QGridLayout* TfrmVisualizaGLLayout::CreateMeasuringGrid(QWidget* f) {
  auto* g = new QGridLayout;
  // Two buttons share row 0; row 1 holds Desenhar Contorno and Edit4 (default "10").
  g->addWidget(Button(NAMED(Button3), f, QStringLiteral("Scanner Pos")), 0, 0);
  g->addWidget(Button(NAMED(Button4), f, QStringLiteral("Pontos Ref")), 0, 1);
  g->addWidget(Button(NAMED(Button15), f, QStringLiteral("Desenhar Contorno")), 1, 0);
  g->addWidget(Edit(NAMED(Edit4), f, QStringLiteral("10")), 1, 1);
  return g;
}

// Point files and feature codes.
QGridLayout* TfrmVisualizaGLLayout::CreatePointFilesGrid(QWidget* f) {
  auto* g = new QGridLayout;
  g->addWidget(Button(NAMED(Button17), f, QStringLiteral("Salvar PLS")), 0, 0);
  g->addWidget(Button(NAMED(Button18), f, QStringLiteral("Salvar TXT")), 0, 1);
  g->addWidget(Check(NAMED(cbCortxt), f, QStringLiteral("Salvar cor no txt")), 0, 2);
  g->addWidget(new QLabel(QStringLiteral("Arquivo Fea PLSCADD"), f), 1, 0);
  g->addWidget(Edit(NAMED(edFea), f), 1, 1, 1, 2);
  // This must follow the Edit call, which assigns edFea. addAction places a QAction inside the
  // edit at its trailing edge, with the theme's open icon; Name stores it in edFeaDialog and names
  // it.
  edFeaDialog = Name(edFeaDialog, "edFeaDialog",
                     edFea->addAction(QIcon::fromTheme(QStringLiteral("document-open")), QLineEdit::TrailingPosition));
  edFeaDialog->setText(QStringLiteral("..."));
  g->addWidget(Button(NAMED(Button24), f, QStringLiteral("Colorir")), 2, 0);
  // Both code buttons span all three columns. The escaped backslash in the next caption shows as
  // one character, so that caption ends in "\/".
  g->addWidget(Button(NAMED(Button38), f, QStringLiteral("Codificar Pontos sem código ^")), 3, 0, 1, 3);
  g->addWidget(Button(NAMED(Button39), f, QStringLiteral("Codificar TODOS os Pontos \\/")), 4, 0, 1, 3);
  return g;
}

// "Laser Aéreo": the selected triangles, the shortcut list and the airborne survey imports.
void TfrmVisualizaGLLayout::BuildAirborneTab() {
  TabSheet4 = new QWidget(PageControl1);
  TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
  PageControl1->addTab(TabSheet4, QStringLiteral("Laser Aéreo"));
  // As on the tools tab, l is the scrolled inner widget, not the page.
  QWidget* l = ScrollingPage(TabSheet4);
  auto* lv = new QVBoxLayout(l);
  lv->addWidget(Button(NAMED(Button19), l, QStringLiteral("Mostrar Dados Triangulos Selecionados")));
  lv->addWidget(CreateShortcutsGroupBox(l));
  lv->addWidget(Button(NAMED(Button26), l, QStringLiteral("Abrir Imagens Georreferenciadas")));
  lv->addWidget(Button(NAMED(Button11), l, QStringLiteral("Importar Terreno")));
  lv->addWidget(Button(NAMED(Button13), l, QStringLiteral("Importar Vegetação")));
  {
    auto* h = new QHBoxLayout;
    // The three buttons share one row.
    h->addWidget(Button(NAMED(Button40), l, QStringLiteral("Button40")));
    h->addWidget(Button(NAMED(Button41), l, QStringLiteral("Button41")));
    h->addWidget(Button(NAMED(Button42), l, QStringLiteral("Sort Dwyer")));
    lv->addLayout(h);
  }
  // sbDist is a toggle that starts up.
  lv->addWidget(SpeedButton(NAMED(sbDist), l, QStringLiteral("Distância")));
  lv->addWidget(Button(NAMED(Button36), l, QStringLiteral("Selecionar Polilinha no AutoCAD")));
  lv->addStretch(1);
}

QGroupBox* TfrmVisualizaGLLayout::CreateShortcutsGroupBox(QWidget* l) {
  // Group creates the box on l, and Name stores it in gbAtalhos.
  gbAtalhos = Name(gbAtalhos, "gbAtalhos", Group(l, QStringLiteral("Teclas de Atalho")));
  auto* g = new QVBoxLayout(gbAtalhos);
  // Each shortcut becomes its own label, in list order from top to bottom. fromUtf8 reads the
  // literals as UTF-8, which the accented captions need.
  for (const char* text : {"Ctrl+E - Esconder seleção", "Ctrl+R - Restaurar e Mostrar Tudo",
                           "Ctrl+D - Deseleciona Tudo", "Ctrl+T - Seleciona Tudo", "Ctrl+I - Inverte Seleção",
                           "Ctrl+S - Mostrar Somente Seleção", "Shift+Botão Meio - Zoom Janela",
                           "Del - Apaga Selecionados", "Ctrl+Shift+Del - Desapaga Tudo",
                           "Ctrl+Botão Esquerdo - Seleciona Janela"})
    g->addWidget(new QLabel(QString::fromUtf8(text), gbAtalhos));
  return gbAtalhos;
}
