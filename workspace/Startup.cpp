#include "workspace/Startup.h"

#include <QApplication>

#include "platform/Dialogs.h"
#include "platform/qt/QtDialogs.h"
#include "workspace/TaLog.h"
#include "workspace/TfrmLasImport.h"
#include "workspace/TfrmVolume.h"
#include "workspace/UVisualizaGL.h"

int RunBramolt(QApplication& app) {
  // The dialogs first: the main window's creation may already report an error.
  platform::QtDialogs dialogs;
  platform::SetDialogs(&dialogs);

  // The windows in their order; the first one is the main window.
  auto* main = new TfrmVisualizaGL;
  dialogs.SetParent(main);
  frmVolume = new TfrmVolume;
  frmLasImport = new TfrmLasImport;
  aLog = new TaLog;

  main->showMaximized();
  int rc = app.exec();

  delete aLog;
  aLog = nullptr;
  delete frmLasImport;
  frmLasImport = nullptr;
  delete frmVolume;
  frmVolume = nullptr;
  delete main;
  platform::SetDialogs(nullptr);
  return rc;
}
