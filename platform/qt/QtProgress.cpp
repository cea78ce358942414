/*
 * Provides Qt widgets for the program's progress-bar and status-bar interfaces. The status bar
 * holds a row of fixed-width panel labels and one extra label for simple mode, and only one of
 * these is shown at a time.
 */
#include "platform/qt/QtProgress.h"

#include <algorithm>

#include "platform/qt/QtDialogs.h"

namespace platform {

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {
  // The default range is 0 to 30 until SetMin or SetMax change it.
  setRange(0, 30);
  setValue(0);
  setTextVisible(false);
}

// Clamps to the current range: with 0 to 30, 45 becomes 30 and -3 becomes 0.
void TProgressBar::SetPosition(int v) { setValue(std::clamp(v, minimum(), maximum())); }

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
  static const int widths[kPanels] = {450, 60, 100, 100, 100, 50};
  for (int i = 0; i < kPanels; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QStringLiteral("st1_panel%1").arg(i));
    l->setMinimumWidth(widths[i]);
    if (i < 2) l->setAlignment(Qt::AlignCenter);
    // Only the last panel stretches, so it takes up whatever width the others leave.
    addWidget(l, i == kPanels - 1 ? 1 : 0);
    panels_.push_back(l);
  }
  simpleLabel_ = new QLabel(this);
  simpleLabel_->setObjectName(QStringLiteral("st1_simple"));
  addWidget(simpleLabel_, 1);
  // Starts in panel mode; SetSimplePanel switches between the panels and this label.
  simpleLabel_->hide();
}

void TStatusBar::SetPanelText(int panel, const std::string& text) {
  if (panel < 0 || panel >= kPanels) return;
  panels_[panel]->setText(FromBytes(text));
}

std::string TStatusBar::PanelText(int panel) const {
  if (panel < 0 || panel >= kPanels) return {};
  // Re-encodes as UTF-8, so text set in Windows-1252 reads back in different bytes.
  return ToBytes(panels_[panel]->text());
}

void TStatusBar::SetSimpleText(const std::string& text) {
  // Keeps the caller's bytes so that SimpleText returns them unchanged.
  simpleText_ = text;
  simpleLabel_->setText(FromBytes(text));
  // Paints at once rather than waiting for the event loop.
  simpleLabel_->repaint();
}

void TStatusBar::SetSimplePanel(bool simple) {
  simple_ = simple;
  for (auto* p : panels_) p->setVisible(!simple);
  simpleLabel_->setVisible(simple);
}

}  // namespace platform
