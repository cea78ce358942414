// The main window's lifecycle: creation with the six models, the settings file read on the
// first show and written on close, the key preview, the hidden tool tabs and the "Sobre" menu.
#include "workspace/UVisualizaGL.h"
#include "volume/UVolume.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QShowEvent>
#include <clocale>
#include <stdexcept>

#include "cadlink/uOLEMessageFilter.h"
#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtGuard.h"
#include "triangulation/Delaunay.h"
#include "workspace/AlignEdit.h"
#include "workspace/TaLog.h"

namespace {

constexpr const char* kIniFile = "c:\\tarvesso\\bramolt.ini";

int32_t HexByte(const std::string& text, size_t from) {
  std::string part = from < text.size() ? text.substr(from, 2) : std::string();
  if (part.empty()) throw platform::EConvertError("'$" + part + "' is not a valid integer value");
  int32_t v = 0;
  for (char c : part) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else throw platform::EConvertError("'$" + part + "' is not a valid integer value");
    v = v * 16 + d;
  }
  return v;
}

QColor ToQColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void Tint(QWidget* w, int32_t color) {
  if (!w) return;
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ToQColor(color));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void SetOptions(TDelaunay* m, TfrmVisualizaGL* w, bool reference) {
  m->AngMin = 0.0;
  m->DistMaxima = 50000.0;
  m->EliminarBordas = false;
  m->PBar = w->pb1;
  m->SBar = w->st1;
  m->UsarVizinhos = true;
  m->CriarMemoriaCorExtra = true;
  if (reference) {
    m->tPoints = 1;
    m->HowMany = 1;
  }
}

// Lines split at LF, a CR before the LF dropped; text after the last line end is a line too.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

int32_t HexToTColorCor(const std::string& text) {
  const int32_t r = HexByte(text, 0);
  const int32_t g = HexByte(text, 2);
  const int32_t b = HexByte(text, 4);
  return r + 256 * g + 65536 * b;
}

TfrmVisualizaGL::TfrmVisualizaGL(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmVisualizaGL"));
  frmVisualizaGL = this;
  SetupLayout(this);
  platform::ConnectGuarded(Label46, &TClickLabel::DblClick, this, "Label46DblClick", &TfrmVisualizaGL::Label46DblClick);
  platform::ConnectGuarded(Sobre2, &QAction::triggered, this, "Sobre2Click", &TfrmVisualizaGL::Sobre2Click);
  platform::ConnectGuarded(Histrico1, &QAction::triggered, this, "Histrico1Click", &TfrmVisualizaGL::Histrico1Click);
  ConectarAberturaArquivos();  // opening files
  ConectarVolumeSimples();     // simple volume
  ConectarPlato();             // platform
  ConectarCad();               // CAD drawing commands
  ConectarVista();             // view
  ConectarSelecao();           // selection, measuring and the profile
  ConectarSuavizacao();        // smoothing and cloth filter
  ConectarTexturas();          // draped images
  ConectarCurvas();            // contour lines
  ConectarFiltros();           // point filters
  ConectarExibicao();          // display
  ConectarHistorico();         // view history (after the view: wraps its drawing)
  qApp->installEventFilter(this);
  platform::Guard("FormCreate", [&] { FormCreate(); });
}

TfrmVisualizaGL::~TfrmVisualizaGL() {
  qApp->removeEventFilter(this);
  FormDestroy();
  if (frmVisualizaGL == this) frmVisualizaGL = nullptr;
}

void TfrmVisualizaGL::FormCreate() {
  // The scene's tolerance of missing textures belongs to the 3D view, still a placeholder.
  doc.im1 = doc.im2 = doc.im3 = doc.im4 = false;
  RegisterFilter();
  std::setlocale(LC_NUMERIC, "C");

  doc.Material = new TDelaunay();
  SetOptions(doc.Material, this, false);
  doc.MaterialInicial = new TDelaunay();
  SetOptions(doc.MaterialInicial, this, false);
  doc.MaterialAux = new TDelaunay();
  SetOptions(doc.MaterialAux, this, false);
  doc.PlanoRef = new TDelaunay();
  SetOptions(doc.PlanoRef, this, true);
  doc.PlanoRefInicial = new TDelaunay();
  SetOptions(doc.PlanoRefInicial, this, true);
  doc.PlanoRefAux = new TDelaunay();
  SetOptions(doc.PlanoRefAux, this, true);

  doc.SelecionandoOpenGL = false;
  doc.ValStepView = 1;
  doc.stepview1 = 1;
  doc.calculandoVolume = false;

  PageControl1->setCurrentWidget(tbVolSimples);
  const int32_t tint = HexToTColorCor("FFC6CE");
  Tint(GroupBox4, tint);
  Tint(rgRef2, tint);
  doc.editandoDesenho = false;
  setWindowTitle(QString::fromStdString(
      "Bramolt - V" + platform::getversioninfo(QCoreApplication::applicationFilePath().toStdString())));
  doc.elevando = false;

  SetTabVisible(tbVolTal, true);
  SetTabVisible(TabSheet2, false);
  SetTabVisible(TabSheet4, false);

  doc.textura = false;
  doc.imags.assign(1, TImagemArray{});
  // Face culling off with two-sided lighting is the 3D view's start state (a later step).
}

void TfrmVisualizaGL::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (shown_ || e->spontaneous()) return;
  shown_ = true;
  platform::Guard("FormShow", [&] { FormShow(); });
}

void TfrmVisualizaGL::FormShow() { AbreIni(); }

void TfrmVisualizaGL::AbreIni() {
  const std::string path = platform::FixedPath(kIniFile);
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) return;
  const std::vector<std::string> lines = SplitLines(bytes);
  auto line = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  // A first line that is not a number stops here, before any box is touched.
  ColorDialogColor = platform::StrToInt(line(0));
  ApplyBgColor(ColorDialogColor);
  edFator->setText(platform::FromBytes(line(1)));
  edDen->setText(platform::FromBytes(line(2)));
  edTalx->setText(platform::FromBytes(line(3)));
  edTaly->setText(platform::FromBytes(line(4)));
}

void TfrmVisualizaGL::SalvaIni() {
  std::string out = std::to_string(ColorDialogColor) + "\r\n";
  for (TAlignEdit* e : {edFator, edDen, edTalx, edTaly}) out += platform::ToBytes(e->text()) + "\r\n";
  // The folder stands for the program's own folder, which on this system may not exist yet.
  platform::EnsureFixedFolder();
  const std::string path = platform::FixedPath(kIniFile);
  std::string error;
  if (!platform::AtomicWriteFile(path, out, &error))
    platform::ShowMessage("Não foi possível gravar " + path + ": " + error);
}

void TfrmVisualizaGL::closeEvent(QCloseEvent* e) {
  bool fechar = true;
  platform::Guard("FormCloseQuery", [&] { fechar = PodeFecharDesenhoCad(); });
  if (!fechar) {
    e->ignore();
    return;
  }
  FormClose();
  e->accept();
}

void TfrmVisualizaGL::FormClose() {
  doc.arquivoaberto = false;
  // A settings file that cannot be written is reported with its reason; the window still closes.
  platform::Guard("FormClose", [&] { SalvaIni(); });
  // The two working models are released with the window, after the message loop: events
  // still delivered before the loop ends (timers, repaints) must not find them gone.
}

void TfrmVisualizaGL::FormDestroy() {
  RevokeFilter();
  doc.LiberarModelos();
}

bool TfrmVisualizaGL::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this) return false;
  // A key goes to the focus widget (the window when none has it) and, when not taken there,
  // on up its parents to the window; preview it once, at its first receiver.
  QWidget* primeiro = QApplication::focusWidget();
  if (w != (primeiro ? primeiro : this)) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  if (e->type() == QEvent::KeyRelease) {
    platform::Guard("FormKeyUp", [&] { FormKeyUp(k); });
    return false;
  }
  bool swallow = false;
  platform::Guard("FormKeyPress", [&] { swallow = FormKeyPress(k); });
  return swallow;
}

bool TfrmVisualizaGL::FormKeyPress(QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_Escape) {
    // Outside a triangulation the flag would only cut the next one short.
    if (triangulando) triangulando->Parar = true;
    return false;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    focusNextChild();
    return true;
  }
  return false;
}

void TfrmVisualizaGL::Label46DblClick() {
  SetTabVisible(TabSheet2, true);
  SetTabVisible(TabSheet4, true);
  PageControl1->setCurrentWidget(TabSheet4);
}

void TfrmVisualizaGL::Sobre2Click() {
  platform::ShowMessage("Bramolt - V" +
                        platform::getversioninfo(QCoreApplication::applicationFilePath().toStdString()));
}

void TfrmVisualizaGL::Histrico1Click() {
  if (aLog) aLog->exec();
}
