#pragma once
// One-line entry box of the volume, result and report tabs: alignment, focus colours and
// fonts, data-entry keys (Enter moves on, Up/Down move the caret, Esc undoes the typing) and
// an entry mode that restricts the keys to a number and checks distances and D.MMSS angles
// while they are typed.

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QString>

enum class Tentrada { enString = 0, enDistancia = 1, enAngulo = 2 };

class TAlignEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TAlignEdit(QWidget* parent = nullptr);
  ~TAlignEdit() override;

  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment v);
  QColor ColorOnFocus() const { return FColorOnFocus; }
  void SetColorOnFocus(const QColor& v);
  QColor ColorOnNoFocus() const { return FColorOnNoFocus; }
  void SetColorOnNoFocus(const QColor& v);
  QFont FontOnFocus() const { return FFontOnFocus; }
  void SetFontOnFocus(const QFont& v);
  QFont FontOnNoFocus() const { return FFontOnNoFocus; }
  void SetFontOnNoFocus(const QFont& v);
  bool ExitOnReturn() const { return FExitOnReturn; }
  void SetExitOnReturn(bool v);
  bool MultiLine() const { return FMultiline; }
  void SetMultiline(bool v);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  Tentrada Entrada() const { return FEntrada; }
  void SetEntrada(Tentrada v);
  bool Focused() const { return FFocused; }
  // The text the box had when it last received the focus (restored by Esc).
  const QString& Old() const { return old; }

 signals:
  // The owner's change event: every text change, typed or assigned, except a typed text
  // that fails the check of the entry mode. Owners connect here, not to textChanged.
  void OnChange();
  void OnEnter();
  void OnExit();

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void SetFocused(bool v);
  void DoEnter();
  void DoExit();
  void Change();
  // False (after the error box) when a typed text fails the check of the entry mode.
  bool EntryValid(const QString& text) const;
  void ApplyColor(const QColor& c);

  Qt::Alignment FAlignment = Qt::AlignLeft;
  QColor FColorOnFocus;
  QColor FColorOnNoFocus;
  QFont FFontOnFocus;
  QFont FFontOnNoFocus;
  bool FExitOnReturn = false;
  bool FFocused = false;
  bool FMultiline = false;
  bool FWordWrap = false;
  Tentrada FEntrada = Tentrada::enString;
  QString old;
};
