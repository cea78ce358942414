#include "workspace/Startup.h"

#include <QApplication>
#include <QMainWindow>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/qt/QtDialogs.h"

int RunBramolt(QApplication& app) {
  QMainWindow main;
  main.setObjectName(QStringLiteral("frmVisualizaGL"));
  main.setWindowTitle(QString::fromStdString("Bramolt - V" + platform::ProgramVersion()));
  platform::QtDialogs dialogs(&main);
  platform::SetDialogs(&dialogs);
  main.resize(1024, 768);
  main.show();
  int rc = app.exec();
  platform::SetDialogs(nullptr);
  return rc;
}
