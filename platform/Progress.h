#pragma once
// Progress and status sinks: what the long operations and the surface models report through.
#include <string>
#include <vector>

namespace platform {

class IProgressBar {
 public:
  virtual ~IProgressBar() = default;
  virtual void SetMin(int v) = 0;
  virtual void SetMax(int v) = 0;
  virtual void SetPosition(int v) = 0;  // clamped to min..max
  virtual int Position() const = 0;
  virtual int Min() const = 0;
  virtual int Max() const = 0;
  virtual void SetVisible(bool v) = 0;
  virtual bool Visible() const = 0;
};

// Six panels and a simple mode, in which one text replaces the panels.
class IStatusBar {
 public:
  static constexpr int kPanels = 6;
  virtual ~IStatusBar() = default;
  virtual void SetPanelText(int panel, const std::string& text) = 0;
  virtual std::string PanelText(int panel) const = 0;
  // Sets the simple-mode text and repaints at once.
  virtual void SetSimpleText(const std::string& text) = 0;
  virtual std::string SimpleText() const = 0;
  virtual void SetSimplePanel(bool simple) = 0;
  virtual bool SimplePanel() const = 0;
};

// In-memory sinks, for work models and tests; they keep every position and text they got.
class MemoryProgressBar : public IProgressBar {
 public:
  void SetMin(int v) override;
  void SetMax(int v) override;
  void SetPosition(int v) override;
  int Position() const override { return pos_; }
  int Min() const override { return min_; }
  int Max() const override { return max_; }
  void SetVisible(bool v) override { visible_ = v; }
  bool Visible() const override { return visible_; }
  std::vector<int> history;

 private:
  int min_ = 0, max_ = 100, pos_ = 0;
  bool visible_ = false;
};

class MemoryStatusBar : public IStatusBar {
 public:
  void SetPanelText(int panel, const std::string& text) override;
  std::string PanelText(int panel) const override;
  void SetSimpleText(const std::string& text) override;
  std::string SimpleText() const override { return simple_; }
  void SetSimplePanel(bool s) override { simplePanel_ = s; }
  bool SimplePanel() const override { return simplePanel_; }
  std::vector<std::string> simpleHistory;
  std::vector<std::string> panel0History;

 private:
  std::string panels_[kPanels];
  std::string simple_;
  bool simplePanel_ = false;
};

}  // namespace platform
