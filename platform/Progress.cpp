/*
 * The in-memory bars keep min <= max by moving the other bound and clamp the position whenever a
 * bound moves, but only SetPosition adds to history; the status bar ignores panels outside 0..5
 * and records only panel 0 and the simple text.
 */
#include "platform/Progress.h"

#include <algorithm>

namespace platform {

void MemoryProgressBar::SetMin(int v) {
  min_ = v;
  if (max_ < min_) max_ = min_;
  pos_ = std::clamp(pos_, min_, max_);
}

void MemoryProgressBar::SetMax(int v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  pos_ = std::clamp(pos_, min_, max_);
}

void MemoryProgressBar::SetPosition(int v) {
  pos_ = std::clamp(v, min_, max_);
  history.push_back(pos_);
}

void MemoryStatusBar::SetPanelText(int panel, const std::string& text) {
  if (panel < 0 || panel >= kPanels) return;
  panels_[panel] = text;
  if (panel == 0) panel0History.push_back(text);
}

std::string MemoryStatusBar::PanelText(int panel) const {
  return panel >= 0 && panel < kPanels ? panels_[panel] : std::string();
}

void MemoryStatusBar::SetSimpleText(const std::string& text) {
  simple_ = text;
  simpleHistory.push_back(text);
}

}  // namespace platform
