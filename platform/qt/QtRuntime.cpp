#include "platform/qt/QtRuntime.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <clocale>

#include "platform/Runtime.h"

namespace platform {

namespace {

// While long work lets the window run, input would reach handlers that change the model
// being worked on, and input held back would replay once the work ends (a second click on
// a command runs it again). So input is dropped then, except Esc, which asks the work to
// stop. A modal window opened meanwhile (an error report) takes its input as usual.
class InputDuringWork : public QObject {
 public:
  InputDuringWork() : modal_(QApplication::activeModalWidget()) { qApp->installEventFilter(this); }
  ~InputDuringWork() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject*, QEvent* e) override {
    if (!DeUsuario(*e)) return false;
    if (QApplication::activeModalWidget() != modal_.data()) return false;
    const bool esc = e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease ||
                     e->type() == QEvent::ShortcutOverride;
    return !(esc && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape);
  }

 private:
  static bool DeUsuario(const QEvent& e) {
    if (e.isInputEvent()) return true;
    switch (e.type()) {
      case QEvent::Shortcut:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }

  QPointer<QWidget> modal_;
};

}  // namespace

void InstallQtRuntime(QApplication&) {
  std::setlocale(LC_NUMERIC, "C");
  SetProcessMessagesHook([] {
    InputDuringWork filtro;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  });
  SetBusyHook([](bool busy) {
    if (busy) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else QApplication::restoreOverrideCursor();
  });
}

}  // namespace platform
