/*
 * Only names and titles the volume window; it adds no controls.
 */
#include "workspace/TfrmVolume.h"

TfrmVolume::TfrmVolume(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmVolume"));
  setWindowTitle(QStringLiteral("Cálculo de Volume"));
}
