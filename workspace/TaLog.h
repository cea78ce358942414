#pragma once
// The change-log window, shown modally from the "Sobre" menu.
#include <QDialog>

#include "forms/aLogLayout.h"

class TaLog : public QDialog, public TaLogLayout {
  Q_OBJECT
 public:
  explicit TaLog(QWidget* parent = nullptr);

 public slots:
  void Button1Click();  // "Fechar"
};

inline TaLog* aLog = nullptr;
