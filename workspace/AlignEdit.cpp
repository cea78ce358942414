#include "workspace/AlignEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>
#include <cmath>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtDialogs.h"

namespace {

void ErrorBox(const char* text, const char* title) {
  platform::Dialogs().MessageBox(text, title, platform::MsgIcon::Error, platform::MsgButtons::Ok);
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

TAlignEdit::TAlignEdit(QWidget* parent) : QLineEdit(parent) {
  FColorOnFocus = palette().color(QPalette::Base);
  FColorOnNoFocus = FColorOnFocus;
  FFontOnFocus = font();
  FFontOnNoFocus = font();
  setAlignment(FAlignment | Qt::AlignVCenter);
  connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

TAlignEdit::~TAlignEdit() = default;

void TAlignEdit::ApplyColor(const QColor& c) {
  QPalette p = palette();
  p.setColor(QPalette::Base, c);
  setPalette(p);
}

void TAlignEdit::SetAlignment(Qt::Alignment v) {
  v &= Qt::AlignHorizontal_Mask;
  if (v == FAlignment) return;
  FAlignment = v;
  setAlignment(v | Qt::AlignVCenter);
}

void TAlignEdit::SetColorOnFocus(const QColor& v) {
  FColorOnFocus = v;
  if (FFocused) ApplyColor(v);
}

void TAlignEdit::SetColorOnNoFocus(const QColor& v) {
  FColorOnNoFocus = v;
  ApplyColor(v);
}

void TAlignEdit::SetFontOnFocus(const QFont& v) {
  FFontOnFocus = v;
  if (FFocused) setFont(v);
}

void TAlignEdit::SetFontOnNoFocus(const QFont& v) {
  FFontOnNoFocus = v;
  setFont(v);
}

void TAlignEdit::SetExitOnReturn(bool v) {
  if (v == FExitOnReturn) return;
  if (v) FMultiline = false;
  FExitOnReturn = v;
}

void TAlignEdit::SetMultiline(bool v) {
  if (v == FMultiline) return;
  if (v) {
    FExitOnReturn = false;
  } else {
    // A line break is CR LF: drop each CR with the character after it.
    QString t = text();
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
      if (t[i] == QLatin1Char('\r')) {
        ++i;
        continue;
      }
      out += t[i];
    }
    if (out != t) setText(out);
    FWordWrap = false;
  }
  FMultiline = v;
}

void TAlignEdit::SetWordWrap(bool v) {
  if (v == FWordWrap) return;
  FWordWrap = v;
  SetMultiline(true);
}

void TAlignEdit::SetEntrada(Tentrada v) { FEntrada = v; }

void TAlignEdit::SetFocused(bool v) {
  if (v == FFocused) return;
  FFocused = v;
  if (FAlignment != Qt::AlignLeft) update();
}

void TAlignEdit::DoEnter() {
  ApplyColor(FColorOnFocus);
  setFont(FFontOnFocus);
  emit OnEnter();
  old = text();
  selectAll();
}

void TAlignEdit::DoExit() {
  ApplyColor(FColorOnNoFocus);
  setFont(FFontOnNoFocus);
  emit OnExit();
}

void TAlignEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // The window or a popup giving the focus back (after a message box, say) is no new entry
  // into the box: the text typed before must not become the text Esc restores.
  if (FFocused) return;
  SetFocused(true);
  DoEnter();
}

void TAlignEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
  SetFocused(false);
  DoExit();
}

void TAlignEdit::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // Enter never inserts anything; it moves to the next control once, whether through the
  // Tab of ExitOnReturn or the character handling.
  if (IsEnter(key)) {
    e->accept();
    focusNextChild();
    return;
  }
  if (!FMultiline && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    QKeyEvent moved(e->type(), key == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right, e->modifiers());
    QLineEdit::keyPressEvent(&moved);
    e->accept();
    return;
  }
  if (key == Qt::Key_Escape) setText(old);

  if (FEntrada != Tentrada::enString) {
    // Only printable characters are filtered: Backspace, Delete and shortcuts pass.
    const QString t = e->text();
    if (t.size() == 1) {
      const char16_t c = t[0].unicode();
      if (c >= 32 && c != 127 && !(c >= u'*' && c <= u'9')) {
        e->accept();
        return;
      }
    }
  }
  QLineEdit::keyPressEvent(e);
}

// The release of a key is not the box's to report; the window's key preview still sees it.
void TAlignEdit::keyReleaseEvent(QKeyEvent* e) { e->accept(); }

bool TAlignEdit::EntryValid(const QString& qtext) const {
  if (FEntrada == Tentrada::enString || !FFocused) return true;
  const std::string text = platform::ToBytes(qtext);
  const QString trimmed = qtext.trimmed();
  if (qtext.startsWith(QLatin1Char('*')) || trimmed == QLatin1String("-") || trimmed.isEmpty() ||
      qtext.endsWith(QLatin1Char('"')))
    return true;

  platform::Extended v = 0;
  if (FEntrada == Tentrada::enDistancia) {
    if (!platform::TryStrToFloat(text, v)) {
      ErrorBox("Distância Inválida.", "DISTÂNCIA INVÁLIDA");
      return false;
    }
    return true;
  }
  if (!platform::TryStrToFloat(text, v)) {
    ErrorBox("Ângulo Inválido.", "ÂNGULO INVÁLIDO");
    return false;
  }
  const platform::Extended a = std::fabs(v);
  if (a >= 360) {
    ErrorBox("Grau maior ou igual a 360", "GRAU INVÁLIDO");
    return false;
  }
  // "0.MMSS" (or "1.0000" when the fraction rounds up): minutes at 3-4, seconds at 5-6.
  const std::string frac = platform::FloatToStrF(a - platform::Int(a), 15, 4);
  if (platform::StrToInt(frac.substr(2, 2)) >= 60) {
    ErrorBox("Minuto maior ou igual a 60", "MINUTO INVÁLIDO");
    return false;
  }
  if (platform::StrToInt(frac.substr(4, 2)) >= 60) {
    ErrorBox("Segundo maior ou igual a 60", "SEGUNDO INVÁLIDO");
    return false;
  }
  return true;
}

void TAlignEdit::Change() {
  if (EntryValid(text())) emit OnChange();
}
