/*
 * Lays out the one-page volume report by hand. The constructor copies the main window's flagged
 * views and reads the company name from the second line of a fixed file. The field functions turn
 * the main window's controls into header texts and pictures, and Pinta draws the header, detail
 * and footer bands in millimetres on any paged device. Imprime shows a print preview that repaints
 * through Pinta on every request and adds a PDF save action; SalvarPdf renders in memory and
 * writes the file whole.
 */
#include "workspace/URelatorio.h"

#include <QAction>
#include <QBuffer>
#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/qt/QtDialogs.h"
#include "workspace/UVisualizaGL.h"

namespace {

// Overwritten by every FormCreate, even with an empty name; a failed read throws first and leaves
// the previous name.
QString g_empresa;  // kept for the whole run

const char* const kArquivoEmpresa = "c:\\tarvesso\\KELBRIN.INI";
const QString kDocumento = QStringLiteral("Relatório de Volumes");

// Band origins on the page, in millimetres (margins 6.35 on all sides).
constexpr double kMargem = 6.35;
constexpr double kTopoCabecalho = kMargem;
constexpr double kTopoDetalhe = kMargem + 77.258;
// Band tops from the sheet's top edge: the footer ends 8.996 mm above the bottom margin of the 297
// mm page, so 297 - 6.35 - 8.996 = 281.654.
constexpr double kTopoRodape = 297.0 - kMargem - 8.996;
// Height of every picture frame; Figura fits each image into it.
constexpr double kAlturaQuadro = 86.784;

// Millimetres to device pixels; the painter's transform stays at identity so that point-size
// fonts keep their size.
struct Escala {
  // Device pixels per millimetre on each axis.
  double dx, dy;
  // X adds the left margin, so layout x values count from it; at 600 dpi dx is about 23.62 and
  // X(13.229) = 19.579 * 23.62, about 462.5 px.
  double X(double mm) const { return (kMargem + mm) * dx; }
  // Band tops already include the top margin, so Y adds none.
  double Y(double topo, double mm) const { return (topo + mm) * dy; }
  // L and A convert lengths only, with no margin or band offset.
  double L(double mm) const { return mm * dx; }
  double A(double mm) const { return mm * dy; }
};

QFont Fonte(double pt, bool negrito) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSizeF(pt);
  f.setBold(negrito);
  return f;
}

// Text with its left top corner at (x, y) mm in the band; clipped to `largura` when given.
void Texto(QPainter& p, QPaintDevice& d, const Escala& e, double topo, double x, double y, double largura,
           double pt, bool negrito, const QString& s) {
  const QFont f = Fonte(pt, negrito);
  p.setFont(f);
  // Line height in device pixels for this font on this device, used as the box height.
  const double h = QFontMetricsF(f, &d).height();
  // Without a width the box runs to the page's right edge; e.g. x 140.494 gives 210 - (6.35 +
  // 140.494) = 63.156 mm.
  const double w = largura > 0 ? e.L(largura) : e.L(210.0) - e.X(x);
  const QRectF r(e.X(x), e.Y(topo, y), w, h);
  p.save();
  // Only a given width clips, so a long value is cut at its box instead of running into the next
  // field; save and restore keep the clip from later drawing.
  if (largura > 0) p.setClipRect(r);
  p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
  p.restore();
}

// A double line of 0.75 pt weight, from x 12.7 mm (or `inicio`) over 181.24 mm.
void Linha(QPainter& p, const Escala& e, double topo, double y, double inicio = 12.7) {
  // Pixels per mm times 25.4/72 mm per point; about 8.33 px at 600 dpi.
  const double pt = e.dy * 25.4 / 72.0;  // one point in pixels
  QPen caneta(Qt::black);
  caneta.setWidthF(0.25 * pt);
  p.setPen(caneta);
  const double x0 = e.X(inicio), x1 = e.X(inicio + 181.24), yc = e.Y(topo, y);
  // Two strokes 0.25 pt wide, centred 0.25 pt above and below y: their outer edges span 0.75 pt
  // with a 0.25 pt gap between them.
  p.drawLine(QPointF(x0, yc - 0.25 * pt), QPointF(x1, yc - 0.25 * pt));
  p.drawLine(QPointF(x0, yc + 0.25 * pt), QPointF(x1, yc + 0.25 * pt));
  // Back to a default black pen so the text that follows does not use the thin one.
  p.setPen(Qt::black);
}

// The picture fitted into its frame keeping its aspect ratio, anchored top left.
void Figura(QPainter& p, const Escala& e, double x, double y, double largura, const QImage& img) {
  // An absent view draws nothing and leaves its frame blank.
  if (img.isNull()) return;
  const QSizeF quadro(e.L(largura), e.A(kAlturaQuadro));
  // The largest size that fits the frame with the same aspect; e.g. a 1600 x 900 image in an 88.9
  // x 86.784 mm frame is bound by width and comes out 88.9 x 50.0 mm.
  const QSizeF tamanho = QSizeF(img.size()).scaled(quadro, Qt::KeepAspectRatio);
  // Leftover frame space stays to the right or below the image.
  p.drawImage(QRectF(QPointF(e.X(x), e.Y(kTopoDetalhe, y)), tamanho), img);
}

QImage Vista(const TClickLabel* imagem) {
  // A missing picture box gives a null image, which Figura skips.
  if (!imagem) return {};
  // The report keeps the view as the box shows it when the report is constructed.
  return imagem->pixmap().toImage();
}

}  // namespace

const QString& NomeEmpresa() { return g_empresa; }

// Shared by every report; empty until assigned, and when set Imprime calls it instead of opening
// the preview.
std::function<void(TfrmRelatorio&)>& TfrmRelatorio::Previa() {
  static std::function<void(TfrmRelatorio&)> previa;
  return previa;
}

TfrmRelatorio::TfrmRelatorio(TfrmVisualizaGL& principal) : w_(principal) {
  // Views are taken in the order 1 to 4, skipping unflagged boxes, so vistas_[0] is the first
  // flagged one; e.g. im2 and im4 set give Image2 then Image4. They are in place before FormCreate
  // can throw.
  const bool flags[4] = {w_.doc.im1, w_.doc.im2, w_.doc.im3, w_.doc.im4};
  const TClickLabel* imagens[4] = {w_.Image1, w_.Image2, w_.Image3, w_.Image4};
  for (int i = 0; i < 4; ++i)
    if (flags[i]) vistas_.push_back(Vista(imagens[i]));
  platform::Guard("FormCreate", [&] { FormCreate(); });
}

void TfrmRelatorio::FormCreate() {
  std::string bytes;
  const std::string arquivo = platform::FixedPath(kArquivoEmpresa);
  // The throw comes before the assignment, so g_empresa keeps its old value.
  if (!platform::ReadWholeFile(arquivo, bytes))
    throw std::runtime_error("Não foi possível abrir o arquivo " + arquivo + ": " + platform::LastSystemErrorText());
  // Line 2 as it stands, without its line end; a file of one line gives an empty name.
  std::string linha;
  const size_t fim1 = bytes.find('\n');
  if (fim1 != std::string::npos) {
    const size_t fim2 = bytes.find('\n', fim1 + 1);
    // E.g. bytes "A\r\nABC\r\n": fim1 = 2, fim2 = 7, the substring from 3 of length 4 is "ABC\r".
    // Without a second LF, the rest of the file is taken.
    linha = bytes.substr(fim1 + 1, fim2 == std::string::npos ? std::string::npos : fim2 - fim1 - 1);
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
  }
  g_empresa = platform::FromBytes(linha);
}

// Exact, case-sensitive comparisons; note the spellings "$NtriRef" and "$NTriSuperf". Any other
// name gives an empty string.
QString TfrmRelatorio::CabecalhoGetFieldValue(const QString& aFieldName) const {
  const QString& n = aFieldName;
  if (n == "$Empresa") return g_empresa;
  if (n == "$Cliente") return w_.edCliente->text();
  if (n == "$Obra") return w_.edObra->text();
  if (n == "$Municipio") return w_.edMunicipio->text();
  if (n == "$Estado") return w_.edEstado->text();
  if (n == "$Local") return w_.edLocal->text();
  if (n == "$Superficie") return w_.Edit1->text();
  if (n == "$Referencia") {
    // Items 1 and 2 both append edCotaPlano; any index outside 0 to 3 gives an empty reference.
    switch (w_.rgRef->ItemIndex()) {
      case 0: return QStringLiteral("Toda a Borda");
      case 1: return QStringLiteral("Ponto mais baixo da borda - Cota(m): ") + w_.edCotaPlano->text();
      case 2: return QStringLiteral("Cota definida (m): ") + w_.edCotaPlano->text();
      case 3: return QStringLiteral("Superfície: ") + w_.Edit3->text();
      default: return {};
    }
  }
  if (n == "$AreaValor") return w_.lbArea->text();
  if (n == "$AreaCalculo")
    return w_.btAreaComum->isChecked() ? QStringLiteral("Área Comum") : QStringLiteral("Área Selecionada no CAD");
  // The counts follow their captions' prefixes ("NTriRef:", "NTriSuperf:", "NTriTotal:").
  if (n == "$NtriRef") return w_.Label10->text().mid(8, 10);
  if (n == "$NTriSuperf") return w_.Label11->text().mid(11, 10);
  if (n == "$NTriTotal") return w_.Label12->text().mid(10, 10);
  if (n == "$TotalVolumeCorte") return w_.edVCorte->text();
  if (n == "$TotalVolumeAterro") return w_.edVAterro->text();
  if (n == "$Densidade") return w_.edDen->text();
  if (n == "$Peso") {
    // Before the first calculation (or after an error) the box holds no number: the report
    // shows the text as it stands instead of failing.
    platform::Extended peso = 0;
    if (!platform::TryStrToFloat(w_.edTon->text().toStdString(), peso)) return w_.edTon->text();
    // A parsed number is reformatted by platform::FloatToStrF with 15 and 0 rather than shown as
    // typed.
    return QString::fromStdString(platform::FloatToStrF(peso, 15, 0));
  }
  return {};
}

QImage TfrmRelatorio::DetalhesGetFieldAsPicture(const QString& aFieldName) const {
  // The number of captured views, which decides which field names answer.
  const int n = pc();
  // Asks for no view beyond those taken.
  auto v = [&](int i) { return i < n ? vistas_[static_cast<size_t>(i)] : QImage(); };
  const QString& f = aFieldName;
  // One or two views use the wide frames (G1 top, G2 bottom); three put the first wide on top and
  // two halves below; four fill the half frames; with none every field is null.
  switch (n) {
    case 1:
    case 2:
      if (f == "$imagemG1") return v(0);
      if (f == "$imagemG2") return v(1);
      return {};
    case 3:
      if (f == "$imagemG1") return v(0);
      if (f == "$imagem3") return v(1);
      if (f == "$imagem4") return v(2);
      return {};
    case 4:
      if (f == "$imagem1") return v(0);
      if (f == "$imagem2") return v(1);
      if (f == "$imagem3") return v(2);
      if (f == "$imagem4") return v(3);
      return {};
    default:
      return {};
  }
}

void TfrmRelatorio::Pinta(QPainter& p, QPagedPaintDevice& d) const {
  // Texts are fetched by name at paint time, so each repaint shows the controls as they stand
  // then.
  auto campo = [&](const char* n) { return CabecalhoGetFieldValue(QString::fromUtf8(n)); };
  const QString empresa = campo("$Empresa");
  const QString peso = campo("$Peso");

  // Scale from the device's logical DPI, so one millimetre layout serves the preview, the printer
  // and the 600 dpi PDF.
  const Escala e{d.logicalDpiX() / 25.4, d.logicalDpiY() / 25.4};
  p.save();
  // Escala already yields device pixels, so any caller transform is cleared; the restore at the
  // end returns the caller's state.
  p.resetTransform();
  p.setPen(Qt::black);
  // Text is drawn without filling its background.
  p.setBackgroundMode(Qt::TransparentMode);

  // Header.
  const double h = kTopoCabecalho;
  Linha(p, e, h, 6.615);
  Linha(p, e, h, 13.229);
  Texto(p, d, e, h, 13.229, 8.202, 125.942, 10, false, empresa);
  Texto(p, d, e, h, 140.494, 8.202, 0, 10, false, QStringLiteral("Data:"));
  Texto(p, d, e, h, 149.49, 8.202, 0, 10, false, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
  // Fixed text: the report is always one page.
  Texto(p, d, e, h, 169.863, 8.202, 0, 10, false, QStringLiteral("Página 1 de 1"));
  Texto(p, d, e, h, 63.765, 14.288, 0, 11, true, QStringLiteral("RELATÓRIO DE VOLUME POR SUPERFÍCIE"));

  // Label, field name and row y in the header band for the repeated label and value rows.
  struct Rotulo {
    const char* texto;
    const char* campo;
    double y;
  };
  for (const Rotulo& r : {Rotulo{"Cliente:", "$Cliente", 21.167}, Rotulo{"Obra:", "$Obra", 24.606},
                          Rotulo{"Município:", "$Municipio", 28.046}, Rotulo{"Estado:", "$Estado", 31.485},
                          Rotulo{"Local:", "$Local", 34.925}}) {
    Texto(p, d, e, h, 13.494, r.y, 0, 8, false, QString::fromUtf8(r.texto));
    // Clipped to 164.307 mm, so a long entry stops before the page edge.
    Texto(p, d, e, h, 28.046, r.y, 164.307, 8, false, campo(r.campo));
  }
  Linha(p, e, h, 39.952);

  for (const Rotulo& r : {Rotulo{"SUPERFÍCIE:", "$Superficie", 41.804}, Rotulo{"REFERÊNCIA:", "$Referencia", 46.038}}) {
    Texto(p, d, e, h, 28.046, r.y, 0, 8, false, QString::fromUtf8(r.texto));
    Texto(p, d, e, h, 48.419, r.y, 144.198, 8, true, campo(r.campo));
  }
  for (const Rotulo& r : {Rotulo{"ÁREA DE CÁLCULO:", "$AreaCalculo", 50.272},
                          Rotulo{"VOLUME DE CORTE (m3):", "$TotalVolumeCorte", 54.506},
                          Rotulo{"VOLUME DE ATERRO (m3):", "$TotalVolumeAterro", 58.74},
                          Rotulo{"DENSIDADE:", "$Densidade", 62.974}}) {
    Texto(p, d, e, h, 28.046, r.y, 0, 8, false, QString::fromUtf8(r.texto));
    // Clipped so these values end at 65.881 + 36.513 = 102.394 mm, before the right column at
    // 112.713.
    Texto(p, d, e, h, 65.881, r.y, 36.513, 8, true, campo(r.campo));
  }
  Texto(p, d, e, h, 28.046, 67.208, 0, 8, false, QStringLiteral("PESO (ton):"));
  // The weight read at the top falls back to the box text when it holds no number.
  Texto(p, d, e, h, 65.881, 67.208, 36.513, 8, true, peso);

  Texto(p, d, e, h, 112.713, 50.271, 0, 8, false, QStringLiteral("ÁREA (m2):"));
  Texto(p, d, e, h, 128.588, 50.271, 0, 8, true, campo("$AreaValor"));
  for (const Rotulo& r : {Rotulo{"N. TRIÂNGULOS SUPERFÍCIE:", "$NTriSuperf", 54.504},
                          Rotulo{"N. TRIÂNGULOS REFERÊNCIA:", "$NtriRef", 58.738},
                          Rotulo{"N. TRIÂNGULOS TOTAL:", "$NTriTotal", 62.971}}) {
    Texto(p, d, e, h, 112.713, r.y, 0, 8, false, QString::fromUtf8(r.texto));
    // Right-column values are not clipped and may run to the page edge.
    Texto(p, d, e, h, 154.782, r.y, 0, 8, true, campo(r.campo));
  }
  // This rule starts at 11.906 mm instead of the default 12.7.
  Linha(p, e, h, 71.967, 11.906);

  // Detail: the captured views.
  auto figura = [&](const char* n) { return DetalhesGetFieldAsPicture(QString::fromUtf8(n)); };
  // All six frames are drawn; the fields the view count does not use give null images, which
  // Figura skips, so only one layout shows.
  Figura(p, e, 13.229, 0.265, 88.9, figura("$imagem1"));
  Figura(p, e, 101.865, 0.265, 88.9, figura("$imagem2"));
  Figura(p, e, 12.965, 0.265, 178.33, figura("$imagemG1"));
  // Bottom frames start 3.439 mm below the top frames' end (0.265 + 86.784).
  Figura(p, e, 12.435, 90.488, 88.9, figura("$imagem3"));
  Figura(p, e, 101.071, 90.488, 88.9, figura("$imagem4"));
  Figura(p, e, 12.435, 90.488, 178.33, figura("$imagemG2"));

  // Footer.
  const double r = kTopoRodape;
  Linha(p, e, r, 0.265);
  Linha(p, e, r, 6.879);
  // Clipped so the company name ends at 158.221 mm, before the system text at 159.544.
  Texto(p, d, e, r, 13.229, 1.852, 144.992, 10, false, empresa);
  Texto(p, d, e, r, 159.544, 1.852, 0, 10, false, QStringLiteral("SISTEMA TARVESSO"));
  p.restore();
}

bool TfrmRelatorio::SalvarPdf(const std::string& arquivo, std::string* erro) const {
  // Drawn in memory first, then put in place whole: a failed write keeps the old file.
  QByteArray bytes;
  {
    // Opened for writing before the PDF writer uses it; the inner scope ends painter, writer and
    // buffer before bytes is written out.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(600);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Portrait);
    // Zero margins put the painter's origin at the sheet corner; Pinta adds its own 6.35 mm.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(kDocumento);
    QPainter p;
    // Nothing is written, so any existing file stays untouched.
    if (!p.begin(&pdf)) {
      if (erro) *erro = "falha ao iniciar o documento";
      return false;
    }
    Pinta(p, pdf);
    p.end();
  }
  return platform::AtomicWriteFile(arquivo, bytes.toStdString(), erro);
}

void TfrmRelatorio::SalvarComo() const {
  platform::FileDialogRequest req;
  req.title = "Salvar Relatório";
  req.filter = "Arquivo PDF (*.pdf)|*.pdf";
  req.defaultExt = "pdf";
  const std::string nome = platform::AskSaveFileName(req);
  // An empty name stops here with no file and no message.
  if (nome.empty()) return;
  std::string erro;
  // The message joins the file name with the reason SalvarPdf gave.
  if (!SalvarPdf(nome, &erro)) platform::ShowMessage("Não foi possível gravar o arquivo " + nome + ": " + erro);
}

void TfrmRelatorio::Imprime() {
  // A set Previa takes over entirely; no printer or dialog is created.
  if (Previa()) {
    Previa()(*this);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  // Full page puts the origin at the paper corner, matching the margins Pinta adds.
  printer.setFullPage(true);
  printer.setDocName(kDocumento);
  QPrintPreviewDialog dlg(&printer);
  dlg.setWindowTitle(kDocumento);
  // Each repaint of the preview asks for the page again and paints it anew; `this` outlives the
  // dialog, which ends with this call.
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [this](QPrinter* pr) {
    platform::Guard("r1Print", [&] {
      QPainter p(pr);
      Pinta(p, *pr);
    });
  });
  // The save action is added only when the preview has a toolbar, to the first one found.
  if (QToolBar* barra = dlg.findChild<QToolBar*>()) {
    QAction* salvar = barra->addAction(QStringLiteral("Salvar como PDF..."));
    // Using the dialog as context ends the connection with it.
    QObject::connect(salvar, &QAction::triggered, &dlg,
                     [this] { platform::Guard("SalvarComo", [&] { SalvarComo(); }); });
  }
  dlg.setWindowState(Qt::WindowMaximized);  // the preview opens maximised
  // Blocks until the preview is closed.
  dlg.exec();
}
