/*
 * Drives TAlignEdit boxes through Qt events the way a user would. Each test builds a Host window,
 * focuses its first box and then types, sets text or moves the focus. It then reads back the text,
 * the caret, the OnChange count and the message boxes recorded by platform::ScopedScriptedDialogs.
 * Checking depends on the focus, so Host focuses the box and zeroes its counter before any test
 * acts. Angle and distance modes refuse malformed text with an error box and no change, while
 * string mode takes anything.
 */
#include "workspace/AlignEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "platform/Dialogs.h"

namespace {

// Sends a key press and release to the widget that has the focus, as typing does.
void Key(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // The press goes to whichever widget holds the focus now; there must be one, so the window has
  // to be active.
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  // The focus is looked up again because the press may have moved it, as Return does; the release
  // then reaches the new box, as a real keyboard would.
  QApplication::sendEvent(QApplication::focusWidget(), &release);
}

void Type(const QString& s) {
  // Qt key codes for letters are the upper-case character, while the event text keeps the typed
  // case; for a digit the code and the text are both the digit.
  for (QChar c : s) Key(c.toUpper().unicode(), QString(c));
}

// Three boxes in an active window, the first one focused.
struct Host {
  QWidget window;
  TAlignEdit* a;
  TAlignEdit* b;
  TAlignEdit* c;
  int changes = 0;
  Host(Tentrada mode, const QString& start = {}) {
    auto* lay = new QVBoxLayout(&window);
    a = new TAlignEdit(&window);
    b = new TAlignEdit(&window);
    c = new TAlignEdit(&window);
    for (auto* e : {a, b, c}) lay->addWidget(e);
    a->SetEntrada(mode);
    a->setText(start);
    QObject::connect(a, &TAlignEdit::OnChange, [this] { ++changes; });
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    a->setFocus(Qt::TabFocusReason);
    // Delivers the pending show and focus events, so Focused() already holds when the constructor
    // returns.
    QApplication::processEvents();
    // Zeroed last, since setting the start text and gaining the focus may already have fired
    // OnChange.
    changes = 0;
  }
};

struct Msg {
  const char* text;
  const char* title;
};

TEST(AlignEdit, TextsCheckedWhileFocused) {
  const Msg none{nullptr, nullptr};
  const Msg minuto{"Minuto maior ou igual a 60", "MINUTO INVÁLIDO"};
  const Msg segundo{"Segundo maior ou igual a 60", "SEGUNDO INVÁLIDO"};
  const Msg grau{"Grau maior ou igual a 360", "GRAU INVÁLIDO"};
  const Msg angulo{"Ângulo Inválido.", "ÂNGULO INVÁLIDO"};
  const Msg distancia{"Distância Inválida.", "DISTÂNCIA INVÁLIDA"};
  struct Case {
    Tentrada mode;
    const char* text;
    Msg msg;
  } cases[] = {
      {Tentrada::enAngulo, "45.3030", none},
      {Tentrada::enAngulo, "45.6000", minuto},
      {Tentrada::enAngulo, "45.3075", segundo},
      {Tentrada::enAngulo, "360", grau},
      {Tentrada::enAngulo, "-360.5", grau},
      {Tentrada::enAngulo, "359.5959", none},
      {Tentrada::enAngulo, "-10.3000", none},
      {Tentrada::enAngulo, "12.59996", minuto},  // fraction formats as 0.6000
      {Tentrada::enAngulo, "10.99999", none},    // fraction formats as 1.0000
      {Tentrada::enAngulo, "1,5", angulo},
      {Tentrada::enAngulo, "*x", none},
      {Tentrada::enAngulo, " - ", none},
      {Tentrada::enAngulo, "12x\"", none},
      {Tentrada::enDistancia, "1,5", distancia},
      {Tentrada::enDistancia, "-", none},
      {Tentrada::enDistancia, "*abc", none},
      {Tentrada::enDistancia, "abc\"", none},
      {Tentrada::enDistancia, "  ", none},
      {Tentrada::enDistancia, "1.5e3", none},
      {Tentrada::enString, "abc", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    platform::ScopedScriptedDialogs dialogs;
    // Each case gets a fresh window and dialog recorder, starting from "0" so that the text set
    // next is always a real change.
    Host h(c.mode, "0");
    ASSERT_TRUE(h.a->Focused());
    // Text assigned while the box has the focus goes through the same check as typing.
    h.a->setText(QString::fromUtf8(c.text));
    if (c.msg.text) {
      ASSERT_EQ(dialogs.messages().size(), 1u);
      EXPECT_EQ(dialogs.messages()[0].text, c.msg.text);
      EXPECT_EQ(dialogs.messages()[0].title, c.msg.title);
      EXPECT_EQ(dialogs.messages()[0].icon, platform::MsgIcon::Error);
      EXPECT_EQ(h.changes, 0);
      EXPECT_EQ(h.a->text(), QString::fromUtf8(c.text));  // never corrected
    } else {
      EXPECT_TRUE(dialogs.messages().empty());
      EXPECT_EQ(h.changes, 1);
    }
  }
}

TEST(AlignEdit, TypedSequences) {
  struct Case {
    Tentrada mode;
    const char* typed;
    const char* text;
    int messages;
    int changes;
  } cases[] = {
      {Tentrada::enAngulo, "45.3030", "45.3030", 0, 7},
      // 45.307 already has 70 seconds.
      {Tentrada::enAngulo, "45.3075", "45.3075", 2, 5},
      {Tentrada::enDistancia, "1,5", "1,5", 2, 1},
      {Tentrada::enDistancia, "1a5", "15", 0, 2},
      {Tentrada::enDistancia, "*+,-./", "*+,-./", 0, 6},
      {Tentrada::enAngulo, "a", "", 0, 0},
      {Tentrada::enString, "a", "a", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    platform::ScopedScriptedDialogs dialogs;
    Host h(c.mode);
    // Each accepted keystroke fires OnChange once and a refused one fires nothing. In "1a5" the
    // 'a' is dropped, leaving "15" and two changes. In angle mode "45.307" and "45.3075" each
    // raise a message, so only five of the seven keys count.
    Type(QString::fromUtf8(c.typed));
    EXPECT_EQ(h.a->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(dialogs.messages().size(), static_cast<size_t>(c.messages));
    EXPECT_EQ(h.changes, c.changes);
  }
}

TEST(AlignEdit, EditingKeysPassInNumberMode) {
  platform::ScopedScriptedDialogs dialogs;
  Host h(Tentrada::enDistancia, "123");
  h.a->setCursorPosition(3);
  Key(Qt::Key_Backspace, QStringLiteral("\b"));
  EXPECT_EQ(h.a->text(), "12");
  h.a->setCursorPosition(0);
  Key(Qt::Key_Delete, QStringLiteral("\x7f"));
  EXPECT_EQ(h.a->text(), "2");
}

TEST(AlignEdit, EscRestoresTheTextAtFocusAndArrowsMoveTheCaret) {
  platform::ScopedScriptedDialogs dialogs;
  Host h(Tentrada::enDistancia, "1.08");
  // Old() holds the text the box had when the focus arrived, which Escape later restores.
  EXPECT_EQ(h.a->Old(), "1.08");
  EXPECT_EQ(h.a->selectedText(), "1.08");  // the whole text is selected on entry
  h.a->setCursorPosition(4);
  Type("5");
  EXPECT_EQ(h.a->text(), "1.085");
  // A message box taking the window's focus and giving it back is no new entry.
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(h.a, &out);
  QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(h.a, &in);
  EXPECT_TRUE(h.a->Focused());
  Key(Qt::Key_Escape);
  EXPECT_EQ(h.a->text(), "1.08");

  h.a->setCursorPosition(2);
  // Up moves the caret one place left, from 2 to 1, and Down one place right, so two Downs reach
  // 3, all without leaving the box.
  Key(Qt::Key_Up);
  EXPECT_EQ(h.a->cursorPosition(), 1);
  EXPECT_TRUE(h.a->hasFocus());
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(h.a->cursorPosition(), 3);
}

TEST(AlignEdit, EnterMovesTheFocusOnceAndInsertsNothing) {
  for (bool exitOnReturn : {false, true}) {
    platform::ScopedScriptedDialogs dialogs;
    Host h(Tentrada::enString, "x");
    h.a->SetExitOnReturn(exitOnReturn);
    // Whether ExitOnReturn is set or not, Return passes the focus on to b and is not inserted, so
    // both the text and the change count stay as they were.
    Key(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(h.a->text(), "x");
    EXPECT_TRUE(h.b->hasFocus());
    EXPECT_EQ(h.changes, 0);
  }
}

TEST(AlignEdit, AssignedTextIsNotCheckedWithoutFocus) {
  platform::ScopedScriptedDialogs dialogs;
  Host h(Tentrada::enAngulo);
  h.b->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(h.a->Focused());
  // Out of focus the box takes any text unchecked and still emits OnChange once.
  h.a->setText("abc");
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_EQ(h.changes, 1);
}

TEST(AlignEdit, FocusColoursAndFonts) {
  platform::ScopedScriptedDialogs dialogs;
  Host h(Tentrada::enString);
  QFont bold = h.a->font();
  bold.setBold(true);
  h.a->SetColorOnFocus(Qt::yellow);  // applied at once: the box has the focus
  h.a->SetFontOnFocus(bold);
  EXPECT_EQ(h.a->palette().color(QPalette::Base), QColor(Qt::yellow));
  EXPECT_TRUE(h.a->font().bold());
  h.a->SetColorOnNoFocus(Qt::gray);  // applied at once as well
  EXPECT_EQ(h.a->palette().color(QPalette::Base), QColor(Qt::gray));
  // Losing the focus brings back the non-bold font and keeps the no-focus colour.
  h.b->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(h.a->palette().color(QPalette::Base), QColor(Qt::gray));
  EXPECT_FALSE(h.a->font().bold());
  h.a->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(h.a->palette().color(QPalette::Base), QColor(Qt::yellow));
}

TEST(AlignEdit, LeavingMultiLineDropsLineBreaks) {
  TAlignEdit e;
  // Word wrap switches multi-line on, while ExitOnReturn and multi-line exclude each other, so
  // setting either one clears the other.
  e.SetWordWrap(true);
  EXPECT_TRUE(e.MultiLine());
  e.SetExitOnReturn(true);
  EXPECT_FALSE(e.MultiLine());
  e.SetMultiline(true);
  EXPECT_FALSE(e.ExitOnReturn());
  e.setText(QStringLiteral("ab\r\ncd\rXef"));
  // Leaving multi-line strips the line breaks from the text and turns word wrap off.
  e.SetMultiline(false);
  EXPECT_EQ(e.text(), "abcdef");
  EXPECT_FALSE(e.WordWrap());
}

}  // namespace
