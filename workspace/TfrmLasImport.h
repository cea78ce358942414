#pragma once
// Options of the LAS import, shown modally when a LAS file is opened.
#include <QDialog>

#include "forms/frmLasImportLayout.h"

class TfrmLasImport : public QDialog, public TfrmLasImportLayout {
  Q_OBJECT
 public:
  explicit TfrmLasImport(QWidget* parent = nullptr);
};

inline TfrmLasImport* frmLasImport = nullptr;
