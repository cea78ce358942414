#pragma once
// Small builders for window layouts: each creates a control, names it after its
// member (NAMED passes both) and stores it in the member.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "workspace/AlignEdit.h"

#define NAMED(member) member, #member

namespace layoutkit {

template <class T>
T* Name(T*& member, const char* name, T* w) {
  w->setObjectName(QString::fromLatin1(name));
  member = w;
  return w;
}

inline QPushButton* Button(QPushButton*& m, const char* name, QWidget* parent, const QString& caption,
                           bool enabled = true) {
  auto* b = Name(m, name, new QPushButton(caption, parent));
  b->setEnabled(enabled);
  return b;
}

// A button that stays down until pressed again. Like a tool button it takes no focus, so
// clicking it does not end the entry in the box that has the focus.
inline QPushButton* SpeedButton(QPushButton*& m, const char* name, QWidget* parent, const QString& caption,
                                bool down = false) {
  auto* b = Button(m, name, parent, caption);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCheckable(true);
  b->setChecked(down);
  return b;
}

inline QLineEdit* Edit(QLineEdit*& m, const char* name, QWidget* parent, const QString& text = QString(),
                       bool enabled = true) {
  auto* e = Name(m, name, new QLineEdit(text, parent));
  e->setEnabled(enabled);
  return e;
}

inline TAlignEdit* AlignEdit(TAlignEdit*& m, const char* name, QWidget* parent, const QString& text,
                             Qt::Alignment align, Tentrada mode = Tentrada::enString) {
  auto* e = Name(m, name, new TAlignEdit(parent));
  e->SetAlignment(align);
  e->SetEntrada(mode);
  e->setText(text);
  return e;
}

inline QCheckBox* Check(QCheckBox*& m, const char* name, QWidget* parent, const QString& caption,
                        bool checked = false) {
  auto* c = Name(m, name, new QCheckBox(caption, parent));
  c->setChecked(checked);
  return c;
}

template <class L>
L* Label(L*& m, const char* name, QWidget* parent, const QString& caption) {
  auto* l = Name(m, name, new L(parent));
  l->setText(caption);
  return l;
}

// A bold label, as the area and count read-outs use.
template <class L>
L* BoldLabel(L*& m, const char* name, QWidget* parent, const QString& caption = QString()) {
  auto* l = Label(m, name, parent, caption);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

}  // namespace layoutkit
