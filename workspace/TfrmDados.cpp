/*
 * Builds a tool window whose only child, m1, fills it edge to edge, never wraps lines and always
 * shows both scroll bars.
 */
#include "workspace/TfrmDados.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmDados::TfrmDados(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("frmDados"));
  setWindowTitle(QStringLiteral("Dados"));
  resize(739, 158);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  m1 = new QPlainTextEdit(this);
  m1->setObjectName(QStringLiteral("m1"));
  // Long lines scroll sideways instead of breaking.
  m1->setLineWrapMode(QPlainTextEdit::NoWrap);
  m1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  l->addWidget(m1);
}
