#include "workspace/TaLog.h"

#include "platform/Runtime.h"

TaLog::TaLog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("aLog"));
  SetupLayout(this);
  connect(Button1, &QPushButton::clicked, this, [this] { platform::Guard("Button1Click", [&] { Button1Click(); }); });
}

void TaLog::Button1Click() { close(); }
