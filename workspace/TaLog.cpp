/*
 * Builds the change-log dialog from its layout; Button1, its one connected button, closes it.
 */
#include "workspace/TaLog.h"

#include "platform/Runtime.h"
#include "platform/qt/QtGuard.h"

TaLog::TaLog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("aLog"));
  SetupLayout(this);
  platform::ConnectGuarded(Button1, &QPushButton::clicked, this, "Button1Click", &TaLog::Button1Click);
}

void TaLog::Button1Click() { close(); }
