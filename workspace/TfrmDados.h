#pragma once
// The small data window: a tool window over the main window holding one text list.
#include <QWidget>

class QPlainTextEdit;

class TfrmDados : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmDados(QWidget* parent);
  QPlainTextEdit* m1 = nullptr;
};
