#include "workspace/AlignEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

TAlignEdit::TAlignEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

TAlignEdit::~TAlignEdit() = default;

void TAlignEdit::SetAlignment(Qt::Alignment v) { FAlignment = v; setAlignment(v); }
void TAlignEdit::SetColorOnFocus(const QColor& v) { FColorOnFocus = v; }
void TAlignEdit::SetColorOnNoFocus(const QColor& v) { FColorOnNoFocus = v; }
void TAlignEdit::SetFontOnFocus(const QFont& v) { FFontOnFocus = v; }
void TAlignEdit::SetFontOnNoFocus(const QFont& v) { FFontOnNoFocus = v; }
void TAlignEdit::SetExitOnReturn(bool v) { FExitOnReturn = v; }
void TAlignEdit::SetMultiline(bool v) { FMultiline = v; }
void TAlignEdit::SetWordWrap(bool v) { FWordWrap = v; }
void TAlignEdit::SetEntrada(Tentrada v) { FEntrada = v; }
void TAlignEdit::SetFocused(bool v) { FFocused = v; }
void TAlignEdit::DoEnter() {}
void TAlignEdit::DoExit() {}
void TAlignEdit::TextChanged() { emit Change(); }
void TAlignEdit::focusInEvent(QFocusEvent* e) { QLineEdit::focusInEvent(e); }
void TAlignEdit::focusOutEvent(QFocusEvent* e) { QLineEdit::focusOutEvent(e); }
void TAlignEdit::keyPressEvent(QKeyEvent* e) { QLineEdit::keyPressEvent(e); }
void TAlignEdit::keyReleaseEvent(QKeyEvent* e) { e->accept(); }
