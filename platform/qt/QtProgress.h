#pragma once
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <vector>

#include "platform/Progress.h"

namespace platform {

// The program's progress bar: a QProgressBar that clamps its position.
class TProgressBar : public QProgressBar, public IProgressBar {
 public:
  explicit TProgressBar(QWidget* parent = nullptr);
  void SetMin(int v) override { setMinimum(v); }
  void SetMax(int v) override { setMaximum(v); }
  void SetPosition(int v) override;
  int Position() const override { return value(); }
  int Min() const override { return minimum(); }
  int Max() const override { return maximum(); }
  void SetVisible(bool v) override { setVisible(v); }
  bool Visible() const override { return isVisible() || !isHidden(); }
};

// The status bar with six panels of fixed width, and a simple mode that shows one text instead.
class TStatusBar : public QStatusBar, public IStatusBar {
 public:
  explicit TStatusBar(QWidget* parent = nullptr);
  void SetPanelText(int panel, const std::string& text) override;
  std::string PanelText(int panel) const override;
  void SetSimpleText(const std::string& text) override;
  std::string SimpleText() const override { return simpleText_; }
  void SetSimplePanel(bool simple) override;
  bool SimplePanel() const override { return simple_; }
  QLabel* Panel(int i) const { return panels_.at(i); }

 private:
  std::vector<QLabel*> panels_;
  QLabel* simpleLabel_;
  std::string simpleText_;
  bool simple_ = false;
};

}  // namespace platform
