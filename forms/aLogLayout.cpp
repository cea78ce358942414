/*
 * Builds the change-log dialog: a thin top strip, a read-only browser filled with HTML generated
 * from the compiled-in entry table, and a centred close button. ChangeLogHtml is static and needs
 * no built controls; SetupLayout calls it once while filling reHistorico.
 */
#include "forms/aLogLayout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Date, version and change text of one log entry, as UTF-8 literals.
struct Entry {
  const char* date;
  const char* version;
  const char* changes;
};

// Newest first.
constexpr Entry kEntries[] = {
    {"30/06/2023", "4.0.4.18", "Adicionado suporte para utilizar o GstarCAD como ferramenta de desenho."},
    {"24/08/2022", "4.0.4.17", "Correção do tamanho do limite no cálculo de volume usando a borda como referência."},
    {"18/02/2021", "4.0.4.16", "Implantação deste histórico de alterações"},
};

}  // namespace

QString TaLogLayout::ChangeLogHtml() {
  // A paragraph of 60 equals signs separates consecutive entries.
  const QString rule = QStringLiteral("<p>%1</p>").arg(QString(60, QLatin1Char('=')));
  QString html;
  bool first = true;
  for (const Entry& e : kEntries) {
    // The rule goes before every entry except the first, so three entries get two rules and none
    // follows the last.
    if (!first) html += rule;
    first = false;
    // The change text is HTML-escaped, so a < or & in it shows as written.
    html += QStringLiteral(
                "<table cellspacing=\"4\"><tr><td><b>DATA</b></td><td>%1</td></tr>"
                "<tr><td><b>VERSÃO</b></td><td>%2</td></tr>"
                "<tr><td><b>ALTERAÇÕES</b></td><td>%3</td></tr></table>")
                .arg(QString::fromUtf8(e.date), QString::fromUtf8(e.version),
                     QString::fromUtf8(e.changes).toHtmlEscaped());
  }
  return html;
}

void TaLogLayout::SetupLayout(QDialog* w) {
  w->setWindowTitle(QStringLiteral("Histórico de Atualizações"));
  w->setFixedSize(822, 550);
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  Panel1 = new QFrame(w);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(8);
  v->addWidget(Panel1);

  reHistorico = new QTextBrowser(w);
  reHistorico->setObjectName(QStringLiteral("reHistorico"));
  reHistorico->setReadOnly(true);
  reHistorico->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  reHistorico->setHtml(ChangeLogHtml());
  // Stretch 1 gives the browser all the height left by the 8-pixel top panel and the button panel.
  v->addWidget(reHistorico, 1);

  Panel2 = new QFrame(w);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* h = new QHBoxLayout(Panel2);
  h->addStretch(1);
  Button1 = new QPushButton(QStringLiteral("Fechar"), Panel2);
  Button1->setObjectName(QStringLiteral("Button1"));
  h->addWidget(Button1);
  h->addStretch(1);
  v->addWidget(Panel2);
}
