#pragma once
// One-line entry box of the volume, result and report tabs: alignment, focus
// colours and fonts, data-entry keys, Esc to undo, and number/angle checks.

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

  QString Text() const { return text(); }
  void SetText(const QString& s) { setText(s); }

 signals:
  // Raised for every text change that passes the entry checks.
  void Change();
  void Enter();
  void Exit();

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void SetFocused(bool v);
  void DoEnter();
  void DoExit();
  void TextChanged();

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
