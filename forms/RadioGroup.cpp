/*
 * Builds a captioned box of exclusive radio buttons on a grid, where each button's id in group_
 * equals its index in buttons_ and rows_. Every button gets its own row layout, so PlaceBeside can
 * append widgets after it. Changes of the checked item reach ItemIndexChanged through idToggled,
 * except unchecking, which SetItemIndex reports itself.
 */
#include "forms/RadioGroup.h"

#include <QGridLayout>
#include <QHBoxLayout>

// A columns value below 1 is taken as 1, so AddItem never divides by zero.
TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent, int columns)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)), columns_(columns < 1 ? 1 : columns) {
  group_->setExclusive(true);
  auto* grid = new QGridLayout(this);
  grid->setVerticalSpacing(2);
  for (const QString& s : items) AddItem(s);
  connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    // Switching from item 0 to item 1 toggles both buttons; only the newly checked one emits, so
    // each change is reported once.
    if (checked) emit ItemIndexChanged(id);
  });
}

void TRadioGroup::AddItem(const QString& text) {
  const int index = Count();
  auto* b = new QRadioButton(text, this);
  group_->addButton(b, index);
  buttons_.push_back(b);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(b);
  rows_.push_back(row);
  auto* grid = static_cast<QGridLayout*>(layout());
  // With 2 columns, index 3 lands at row 1, column 1.
  grid->addLayout(row, index / columns_, index % columns_);
}

void TRadioGroup::PlaceBeside(int index, QWidget* w) {
  if (index < 0 || index >= Count()) return;
  rows_[index]->addWidget(w);
}

int TRadioGroup::ItemIndex() const {
  const int id = group_->checkedId();
  return id;
}

void TRadioGroup::SetItemIndex(int index) {
  if (index == ItemIndex()) return;
  if (index < 0 || index >= Count()) {
    // Unchecking needs the exclusivity lifted for a moment.
    if (QAbstractButton* b = group_->checkedButton()) {
      group_->setExclusive(false);
      b->setChecked(false);
      group_->setExclusive(true);
      emit ItemIndexChanged(-1);
    }
    return;
  }
  buttons_[index]->setChecked(true);
}

QRadioButton* TRadioGroup::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return buttons_[index];
}
