#pragma once
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <vector>

// A framed group of radio buttons addressed by item index, -1 when none is checked.
// Other controls can sit on an item's row, beside its button (PlaceBeside).
class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TRadioGroup(const QString& caption, const QStringList& items = {},
                       QWidget* parent = nullptr, int columns = 1);
  int ItemIndex() const;
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* Item(int index) const;
  void AddItem(const QString& text);
  void PlaceBeside(int index, QWidget* w);

 signals:
  // Emitted whenever the checked item changes, by the user or by SetItemIndex.
  void ItemIndexChanged(int index);

 private:
  QButtonGroup* group_;
  std::vector<QRadioButton*> buttons_;
  std::vector<QHBoxLayout*> rows_;
  int columns_;
};
