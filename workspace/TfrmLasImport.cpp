/*
 * Builds the LAS import dialog from its layout; Opcoes hands the check boxes and the edit texts to
 * io::parseLasOptions.
 */
#include "workspace/TfrmLasImport.h"

TfrmLasImport::TfrmLasImport(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLasImport"));
  SetupLayout(this);
}

io::LasOptions TfrmLasImport::Opcoes() const {
  auto texto = [](const QLineEdit* e) { return e->text().toStdString(); };
  return io::parseLasOptions(cbLasAlt->isChecked(), texto(edLasAltMin), texto(edLasAltMax), cbIntensidade->isChecked(),
                             texto(edIntens1), texto(edIntens2), cbLasClass->isChecked(), texto(edClass));
}
