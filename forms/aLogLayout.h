#pragma once
// Controls of the change-log window: a thin top panel, the log, and "Fechar".
#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <QTextBrowser>

class TaLogLayout {
 public:
  virtual ~TaLogLayout() = default;

  // Fixed client size 822 x 550. "Fechar" is left for the window to wire to its handler.
  void SetupLayout(QDialog* window);

  // The change log as shown, newest entry first.
  static QString ChangeLogHtml();

  QFrame* Panel1 = nullptr;         // top
  QTextBrowser* reHistorico = nullptr;
  QFrame* Panel2 = nullptr;         // bottom
  QPushButton* Button1 = nullptr;   // "Fechar"
};
