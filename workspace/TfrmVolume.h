#pragma once
// Host of the volume routines; created at start and never shown.
#include <QWidget>

class TfrmVolume : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmVolume(QWidget* parent = nullptr);
};

inline TfrmVolume* frmVolume = nullptr;
