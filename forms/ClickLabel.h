#pragma once
#include <QLabel>
#include <QMouseEvent>

// A label that reports clicks and double clicks (picture boxes and hidden hot spots).
class TClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TClickLabel(QWidget* parent = nullptr) : QLabel(parent) {}
  TClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

 signals:
  void Click();
  void DblClick();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
};
