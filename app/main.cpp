// The program's main block: the application object, the windows in their order, the loop.
#include <QApplication>

#include "platform/qt/QtRuntime.h"
#include "workspace/Startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::InstallQtRuntime(app);
  return RunBramolt(app);
}
