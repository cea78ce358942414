#pragma once
// Options of the LAS import, shown modally when a LAS file is opened.
#include <QDialog>

#include "forms/frmLasImportLayout.h"
#include "workspace/io/Las.h"

class TfrmLasImport : public QDialog, public TfrmLasImportLayout {
  Q_OBJECT
 public:
  explicit TfrmLasImport(QWidget* parent = nullptr);
  // The filters as the boxes hold them now; platform::EConvertError when a box holds no number.
  io::LasOptions Opcoes() const;
};

inline TfrmLasImport* frmLasImport = nullptr;
