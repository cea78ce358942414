/*
 * Builds the LAS import options dialog as a column of three group boxes, each a horizontal row of
 * a check box, value boxes and labels, followed by a right-aligned Abrir button. Every control is
 * stored in its member through Name, so the window can read the check boxes and edit texts once
 * the dialog is accepted.
 */
#include "forms/frmLasImportLayout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <utility>

#include "forms/frmVisualizaGLLayout_kit.h"

using namespace layoutkit;

void TfrmLasImportLayout::SetupLayout(QDialog* w) {
  w->setWindowTitle(QStringLiteral("Importação LAS"));
  auto* v = new QVBoxLayout(w);

  // Creates a named group box, stacks it in the column and returns it with its row layout for the
  // structured bindings below.
  auto group = [&](QGroupBox*& member, const char* name, const QString& caption) {
    auto* g = Name(member, name, new QGroupBox(caption, w));
    auto* h = new QHBoxLayout(g);
    v->addWidget(g);
    return std::pair<QGroupBox*, QHBoxLayout*>(g, h);
  };

  {
    auto [g, h] = group(NAMED(gbAltitude), QStringLiteral("Filtro por Altitude"));
    h->addWidget(Check(NAMED(cbLasAlt), g, QStringLiteral("Somente altitude entre")));
    h->addWidget(Edit(NAMED(edLasAltMin), g, QStringLiteral("0")));
    h->addWidget(Label(NAMED(Label16), g, QStringLiteral("e")));
    h->addWidget(Edit(NAMED(edLasAltMax), g, QStringLiteral("350")));
  }
  {
    auto [g, h] = group(NAMED(gbIntensidade), QStringLiteral("Filtro por Intensidade"));
    h->addWidget(Check(NAMED(cbIntensidade), g, QStringLiteral("Somente intensidade entre ")));
    h->addWidget(Edit(NAMED(edIntens1), g, QStringLiteral("0")));
    h->addWidget(Label(NAMED(Label15), g, QStringLiteral("e")));
    h->addWidget(Edit(NAMED(edIntens2), g, QStringLiteral("255")));
  }
  {
    auto [g, h] = group(NAMED(gbClassificacao), QStringLiteral("Filtro por Classificação"));
    h->addWidget(Check(NAMED(cbLasClass), g, QStringLiteral("Somente classificação")));
    h->addWidget(Edit(NAMED(edClass), g, QStringLiteral("2")));
    h->addWidget(Label(NAMED(Label17), g, QStringLiteral("(2 = Terreno)")));
  }

  auto* row = new QHBoxLayout;
  // The stretch pushes Abrir to the right edge.
  row->addStretch(1);
  row->addWidget(Button(NAMED(Button1), w, QStringLiteral("Abrir")));
  // As the default button, Abrir is pressed when Enter reaches the dialog.
  Button1->setDefault(true);
  v->addLayout(row);
  QObject::connect(Button1, &QPushButton::clicked, w, &QDialog::accept);
}
