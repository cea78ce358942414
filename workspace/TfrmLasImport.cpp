#include "workspace/TfrmLasImport.h"

TfrmLasImport::TfrmLasImport(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLasImport"));
  SetupLayout(this);
}
