#include "platform/qt/QtRuntime.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <clocale>

#include "platform/Runtime.h"

namespace platform {

void InstallQtRuntime(QApplication&) {
  std::setlocale(LC_NUMERIC, "C");
  SetProcessMessagesHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  SetBusyHook([](bool busy) {
    if (busy) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else QApplication::restoreOverrideCursor();
  });
}

}  // namespace platform
