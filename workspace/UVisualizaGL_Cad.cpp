// The CAD drawing commands of the window: the models and the area, the contour lines through
// the exchange file, the volume table, the picked polyline and the cloud outline; and the
// drawing the CAD commands draw into.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>

#include "cadlink/CadCommands.h"
#include "cadlink/CadSession.h"
#include "cadlink/CurvasCommand.h"
#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Formatacao.h"
#include "platform/Runtime.h"
#include "platform/qt/QtGuard.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"

namespace {

std::string Texto(const QLineEdit* e) { return e->text().toStdString(); }

// The window's own address, cast to cad::HWND, serves as its handle. ConectarCad registers it as
// the application window and compares it inside the bring-to-front callback.
cad::HWND JanelaDe(const TfrmVisualizaGL* w) { return reinterpret_cast<cad::HWND>(w); }

// The entities that have coordinates, listed for the user; the last polyline drawn comes
// first in the choice.
std::vector<int> EscolheEntidade(cad::Document& d) {
  // itens and handles grow in step, so the row the user picks maps to a handle by position. TEXT
  // entities are left out of both lists.
  QStringList itens;
  std::vector<int> handles;
  // preferido is the row of the last LWPOLYLINE or POLYLINE listed, and stays at the first row
  // when there is none. For example, LINE, LWPOLYLINE, LWPOLYLINE, CIRCLE gives row 2.
  int preferido = 0;
  for (const auto& e : d.Entities()) {
    if (e->type == "TEXT") continue;
    const size_t n = e->pts.size();
    // The handle is shown in hexadecimal, so handle 255 appears as "ff" before the type and layer.
    itens << QStringLiteral("%1  %2  %3  (%4 vértices)")
                 .arg(e->handle, 0, 16)
                 .arg(QString::fromStdString(e->type), QString::fromStdString(e->layer))
                 .arg(n);
    handles.push_back(e->handle);
    if (e->type == "LWPOLYLINE" || e->type == "POLYLINE") preferido = static_cast<int>(handles.size()) - 1;
  }
  // With nothing to list, no dialog opens and the caller gets an empty vector, the same result as
  // a cancel.
  if (handles.empty()) return {};
  bool ok = false;
  const QString escolha = QInputDialog::getItem(QApplication::activeWindow(), QStringLiteral("Selecionar no desenho"),
                                                QStringLiteral("Entidade:"), itens, preferido, false, &ok);
  if (!ok) return {};
  // The chosen text is looked up again among the rows to find its index. An index of -1 also gives
  // an empty result.
  const auto i = itens.indexOf(escolha);
  return i < 0 ? std::vector<int>{} : std::vector<int>{handles[static_cast<size_t>(i)]};
}

// Asks for a point in a small X/Y form. Z is always 0.
std::optional<cad::Pt> PerguntaPonto(const std::string& prompt) {
  QDialog dlg(QApplication::activeWindow());
  dlg.setWindowTitle(QStringLiteral("Desenho CAD"));
  auto* form = new QFormLayout(&dlg);
  form->addRow(new QLabel(QString::fromStdString(prompt)));
  auto* x = new QLineEdit(&dlg);
  auto* y = new QLineEdit(&dlg);
  form->addRow(QStringLiteral("X:"), x);
  form->addRow(QStringLiteral("Y:"), y);
  auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  form->addRow(bb);
  QObject::connect(bb, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(bb, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  // An OK whose X or Y does not parse reopens the same dialog with the typed text still in place.
  // Only Cancel ends the loop with nullopt.
  while (dlg.exec() == QDialog::Accepted) {
    double vx = 0, vy = 0;
    if (platform::TryStrToFloat(x->text().toStdString(), vx) && platform::TryStrToFloat(y->text().toStdString(), vy))
      return cad::Pt{vx, vy, 0};
  }
  return std::nullopt;
}

// Reads a CAD variable as a number: doubles and ints pass through, and strings are parsed.
// Unparseable strings and any other alternative give 0, which BitBtn2Click takes to mean that no
// scale is stored yet.
double NumeroDe(const cad::Var& v) {
  if (const double* d = std::get_if<double>(&v)) return *d;
  if (const int* i = std::get_if<int>(&v)) return *i;
  if (const std::string* s = std::get_if<std::string>(&v)) {
    double d = 0;
    return platform::TryStrToFloat(*s, d) ? d : 0;
  }
  return 0;
}

}  // namespace

// The session is created on first use and then reused. This means the command handler below is
// installed only once per window.
cad::CadSession& TfrmVisualizaGL::SessaoCad() {
  if (!sessaoCad_) {
    sessaoCad_ = std::make_shared<cad::CadSession>("AutoCAD.Application");
    // The CAD program runs a command line after the caller has moved on: the sender does
    // not wait for it.
    sessaoCad_->App().commandHandler = [this](cad::Document& d, const std::string& linha) {
      // The command runs later from the event loop, tied to this window through the context
      // object. The line is captured by value because the caller's string is gone by then.
      QTimer::singleShot(0, this, [this, &d, linha] {
        platform::Guard("ComandoCad", [&] {
          std::string erro;
          // The drawing is saved after every command line, including after a failure has been
          // reported.
          if (!cad::ExecutaComandoCad(d, linha, platform::FixedPath("c:\\tarvesso\\dtm.tri"), &erro))
            platform::Dialogs().MessageBox(erro, "Desenho CAD", platform::MsgIcon::Error, platform::MsgButtons::Ok);
          GravaDesenhoCad();
        });
      });
    };
  }
  return *sessaoCad_;
}

// Does nothing without a session. A failed save is shown to the user and not thrown, so callers
// carry on.
void TfrmVisualizaGL::GravaDesenhoCad() {
  if (!sessaoCad_) return;
  std::string erro;
  if (!sessaoCad_->Gravar(&erro))
    platform::Dialogs().MessageBox("Não foi possível gravar o desenho.\r" + erro, "Desenho CAD",
                                   platform::MsgIcon::Error, platform::MsgButtons::Ok);
}

// Returns true when there is no session or the reload works. Each CAD command handler stops at
// once when this returns false.
bool TfrmVisualizaGL::RecarregaDesenhoCad() {
  if (!sessaoCad_) return true;
  std::string erro;
  if (sessaoCad_->Recarregar(&erro)) return true;
  platform::Dialogs().MessageBox("O desenho foi alterado fora do programa e não pôde ser lido de novo.\r" + erro,
                                 "Desenho CAD", platform::MsgIcon::Error, platform::MsgButtons::Ok);
  return false;
}

void TfrmVisualizaGL::AbrirDesenhoCad() {
  platform::FileDialogRequest r;
  r.title = "Abrir desenho";
  r.filter = "Desenho DXF|*.dxf";
  r.defaultExt = "dxf";
  const auto res = platform::Dialogs().OpenFile(r);
  if (res.files.empty()) return;
  // What is drawn goes to a file beside the one opened; one written there before (by an
  // earlier session, from the same drawing) is replaced only when the user says so.
  const std::string saida = cad::CadSession::SaidaPara(res.files[0]);
  std::error_code ec;
  // Nothing is asked when the output path is the opened file itself or does not exist yet. A
  // failed existence check counts as not existing.
  if (saida != res.files[0] && std::filesystem::exists(saida, ec) &&
      platform::Dialogs().MessageBox("O desenho será gravado em " + saida +
                                         ", que já existe.\nDeseja substituí-lo?",
                                     "Desenho CAD", platform::MsgIcon::Warning,
                                     platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
    return;
  // The session stores the drawing in hand first and keeps it when that fails.
  std::string erro;
  if (!SessaoCad().AbrirDesenho(res.files[0], &erro))
    platform::Dialogs().MessageBox("Não foi possível abrir o desenho.\r" + erro, "Desenho CAD",
                                   platform::MsgIcon::Error, platform::MsgButtons::Ok);
}

void TfrmVisualizaGL::NovoDesenhoCad() {
  platform::FileDialogRequest r;
  r.title = "Novo desenho";
  r.filter = "Desenho DXF|*.dxf";
  r.defaultExt = "dxf";
  const std::string nome = platform::AskSaveFileName(r);
  if (nome.empty()) return;
  std::string erro;
  // On failure nothing is marked or saved.
  if (!SessaoCad().NovoDesenho(nome, &erro)) {
    platform::Dialogs().MessageBox("Não foi possível criar o desenho.\r" + erro, "Desenho CAD",
                                   platform::MsgIcon::Error, platform::MsgButtons::Ok);
    return;
  }
  // The new drawing is marked dirty so the save below writes the file even though nothing has been
  // drawn in it.
  if (cad::Document* d = SessaoCad().Desenho()) d->dirty = true;
  GravaDesenhoCad();
}

// Closing is allowed when there is no session or the save succeeds. Otherwise the user's Yes or No
// decides.
bool TfrmVisualizaGL::PodeFecharDesenhoCad() {
  if (!sessaoCad_) return true;
  std::string erro;
  if (sessaoCad_->Gravar(&erro)) return true;
  return platform::Dialogs().MessageBox("Não foi possível gravar o desenho.\r" + erro +
                                            "\rFechar assim mesmo e perder o que não foi gravado?",
                                        "Desenho CAD", platform::MsgIcon::Warning,
                                        platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
}

// ---- models and area ----

void TfrmVisualizaGL::BitBtn1Click() {
  // The reload must succeed before anything is drawn. The Grava destructor then saves the drawing
  // on every way out, including when drawing throws.
  if (!RecarregaDesenhoCad()) return;
  struct Grava {
    TfrmVisualizaGL& w;
    ~Grava() { w.GravaDesenhoCad(); }
  } grava{*this};
  // The callback repaints the status bar so progress shows while the models are drawn.
  DesenhaModelosNoCad(*doc.Material, *doc.PlanoRef, doc.Area, *pb1, *st1, [this] { st1->repaint(); });
}

// ---- contour lines ----

void TfrmVisualizaGL::BitBtn2Click() {
  using namespace UVolume;
  if (!RecarregaDesenhoCad()) return;
  // abrecad runs after the reload. If either fails, nothing has been changed yet, not even the
  // button or the cursor.
  if (!abrecad()) return;
  BitBtn2->setEnabled(false);
  const QCursor cursorVista = GLSceneViewer->cursor();
  GLSceneViewer->setCursor(Qt::WaitCursor);
  platform::SetBusy(true);
  // combinou is true when cbCombinado is unchecked. Only then is the reference inverted below and
  // copied back from PlanoRefAux when the command ends.
  const bool combinou = !cbCombinado->isChecked();

  // Whatever ends the command, the reference goes back and the button and cursors come back:
  // a combined reference left behind would have the platform cut out of the terrain.
  struct Final {
    TfrmVisualizaGL& w;
    bool combinou;
    QCursor cursor;
    // feito makes the restore run once, whether it is called explicitly after the command or from
    // the destructor on an early return or a throw.
    bool feito = false;
    void operator()() {
      if (feito) return;
      feito = true;
      if (combinou) {
        w.doc.PlanoRefAux->CopiaConteudoDelaunayPara(*w.doc.PlanoRef);
        w.doc.areaPlanoRef = copiaArea(w.doc.AreaPlanoRefAux);
      }
      w.CalculaNormaisTriangulos();
      w.GLSceneViewer->setCursor(cursor);
      platform::SetBusy(false);
      w.BitBtn2->setEnabled(true);
    }
    // The destructor restores and saves on every exit. Exceptions raised here are swallowed
    // because a destructor must not throw.
    ~Final() {
      try {
        (*this)();
        w.GravaDesenhoCad();
      } catch (...) {
        // already unwinding from the command's own error, which is the one reported
      }
    }
  } final{*this, combinou, cursorVista};
  if (combinou) InverteLadoPlanoRef();

  cad::Document& d = acad.ole->ActiveDocument();
  // A stored scale of 0, or one missing or unreadable, prompts for the scale. The PerguntaEscala
  // hook takes precedence over the input dialog. A cancelled dialog leaves r empty, so value_or
  // supplies "500".
  if (NumeroDe(d.GetVariable("USERR1")) == 0) {
    std::optional<std::string> r;
    if (PerguntaEscala) {
      r = PerguntaEscala();
    } else {
      bool ok = false;
      const QString t = QInputDialog::getText(this, QStringLiteral("Indique a escala do desenho"),
                                              QStringLiteral("Escala 1/"), QLineEdit::Normal, QStringLiteral("500"), &ok);
      if (ok) r = t.toStdString();
    }
    int32_t escala = 0;
    if (!EscalaValida(r.value_or("500"), escala)) {
      platform::ShowMessage("Escala inválida. Desenho abortado!!!");
      // This early return still runs Final, so the inverted reference is put back.
      return;
    }
    // Storing the scale in the drawing means the next run skips the question.
    d.SetVariable("USERR1", escala);
  }
  const Extended valorEscala = NumeroDe(d.GetVariable("USERR1"));

  // With no existing curves, the user is not asked and nothing is marked for deletion.
  const bool vazia = Cad_SelecionaCurvas().Count() == 0;
  bool apagar = false;
  if (!vazia)
    apagar = platform::Dialogs().MessageBox("Deseja Apagar as Curvas e a Triangulacao Existentes?", "Curvas de Nível",
                                            platform::MsgIcon::Question,
                                            platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
  DesenhaAreaNoCad(*doc.Material, *doc.PlanoRef, doc.Area);

  // The exchange file carries the scale, the reference, the auxiliary material and the material's
  // translation. The CAD command reads it from the fixed path.
  const std::string conteudo = ConteudoDtmTri(acad.versao, valorEscala, *doc.PlanoRef, *doc.MaterialAux,
                                              doc.Material->TranslacaoX, doc.Material->TranslacaoY, doc.Material->TranslacaoZ);
  const std::string arquivo = platform::FixedPath("c:\\tarvesso\\dtm.tri");
  std::string erro;
  // A failed write throws before any command is sent. Final's destructor still restores the
  // reference and saves the drawing.
  if (!platform::EnsureFixedFolder() || !platform::AtomicWriteFile(arquivo, conteudo, &erro))
    throw std::runtime_error(arquivo + ": " + erro);

  // The command sent depends on whether curves existed and whether the user chose to erase them.
  Cad_SendCommand(ComandoCurvas(vazia, apagar));
  // The restore runs before the zoom and the message, so the button and cursor come back while the
  // message is showing. The destructor later only saves.
  final();
  acad.ole->ZoomExtents();
  platform::ShowMessage("Curvas de Nível desenhadas no AutoCAD.");
  MostraJanela(acad.hwnd);
}

// ---- volume table ----

void TfrmVisualizaGL::BitBtn4Click() {
  if (!RecarregaDesenhoCad()) return;
  if (!abrecad()) return;
  struct Grava {
    TfrmVisualizaGL& w;
    ~Grava() { w.GravaDesenhoCad(); }
  } grava{*this};
  // Every formatted field goes through arruma with the same arguments, 15, 0 and 2.
  const auto formatado = [](const QLineEdit* e) { return ::arruma(Texto(e), 15, 0, 2); };
  // A failed calculation leaves "ERRO" in the volume fields; formatting would make it 0.00.
  const auto volume = [&](const QLineEdit* e) {
    const std::string t = e->text().trimmed().toStdString();
    platform::Extended valor = 0;
    // Non-empty text that does not start with '*' and does not parse is kept as written, for
    // example "ERRO". Empty, starred or numeric text is formatted.
    if (!t.empty() && t[0] != '*' && !platform::TryStrToFloat(t, valor)) return t;
    return formatado(e);
  };
  ValoresTabela v;
  v.corte = volume(edVCorte) + " m3";
  v.aterro = volume(edVAterroEmp) + " m3";
  v.diferenca = volume(edDifCorteAterro) + " m3 " + lbperc->text().toStdString();
  v.fator = Texto(edFator);
  v.area = lbArea3->text().toStdString();
  v.cota = formatado(edCotaPlano2);
  v.rampa = Texto(edTalx) + "/" + Texto(edTaly);
  // The plateau rows are included only while the tbVolTal tab is visible.
  v.comPlato = PageControl1->isTabVisible(PageControl1->indexOf(tbVolTal));
  CAD_DesenhaTabelaVolumes(v);
}

// ---- picked polyline and cloud outline ----

void TfrmVisualizaGL::Button36Click() {
  if (!RecarregaDesenhoCad()) return;
  using namespace UVolume;
  // The area is replaced by the line picked in the drawing, and the results measured over the old
  // area are cleared.
  doc.Area = SelecionaLinhanoAutoCAD();
  // Figures measured over the area replaced no longer fit it, and the labels show the new one.
  LimparResultados();
  // All three labels show the new area, even when it is too small to use.
  const QString area = QString::fromStdString(::arruma(platform::FloatToStr(Calcula_Area(doc.Area)), 15, 0, 2));
  lbArea->setText(area);
  lbArea2->setText(area);
  lbArea3->setText(area);
  // With two vertices or fewer there is no polygon: Button5 is disabled, and the translation and
  // triangulation steps are skipped.
  if (doc.Area.Length() <= 2) {
    Button5->setEnabled(false);  // no area to calculate over
    return;
  }
  // The area is a picked one now, not the common area: so the report says, and opening a
  // reference keeps it.
  btSelecionaAutoCAD->setChecked(true);
  // The rest runs in a fixed order: translation reduction, triangle and neighbour ordering, height
  // interpolation along the line, then sorting by normal. The status text covers the ordering
  // steps.
  ReduzTranslacao(*doc.Material, doc.Area);
  st1->SetPanelText(0, "Ordenando triangulação...");
  st1->repaint();
  doc.Material->OrdenarTrianguloseVizinhos(*doc.Material, 1, doc.Material->UltimoTriangulo());
  InterpolaCotaLinha(*doc.Material, doc.Area);
  doc.Material->QuickSortTrianguloNormal(doc.Material->Triangle, doc.Material->Vertex, 1, doc.Material->UltimoTriangulo());
  st1->SetPanelText(0, "");
}

void TfrmVisualizaGL::Button15Click() {
  if (!RecarregaDesenhoCad()) return;
  struct Grava {
    TfrmVisualizaGL& w;
    ~Grava() { w.GravaDesenhoCad(); }
  } grava{*this};
  // The outline is computed from the material using the value typed in Edit4.
  const UVolume::Extended st = platform::StrToFloat(Texto(Edit4));
  // A cloud of fewer than two points has no outline to draw.
  const UVolume::Tpontos contorno = ContornoNuvem(*doc.Material, st);
  // The polyline is drawn shifted by the material's X and Y translation. The drawing is saved by
  // Grava either way.
  if (contorno.Length() >= 2) Cad_DesenhaPolilinha(contorno, doc.Material->TranslacaoX, doc.Material->TranslacaoY);
}

// ---- wiring ----

void TfrmVisualizaGL::ConectarCad() {
  // Buttons that are null are skipped. Each connected slot runs under the name given.
  const auto ligar = [this](QPushButton* b, const char* name, void (TfrmVisualizaGL::*slot)()) {
    if (!b) return;
    platform::ConnectGuarded(b, &QPushButton::clicked, this, name, slot);
  };
  ligar(BitBtn1, "BitBtn1Click", &TfrmVisualizaGL::BitBtn1Click);
  ligar(BitBtn2, "BitBtn2Click", &TfrmVisualizaGL::BitBtn2Click);
  ligar(BitBtn4, "BitBtn4Click", &TfrmVisualizaGL::BitBtn4Click);
  ligar(Button15, "Button15Click", &TfrmVisualizaGL::Button15Click);
  ligar(Button36, "Button36Click", &TfrmVisualizaGL::Button36Click);

  // The CAD program here is the drawing opened or created through this menu.
  QMenu* menu = menuBar()->addMenu(QStringLiteral("Desenho CAD"));
  menu->setObjectName(QStringLiteral("mnDesenhoCad"));
  QAction* abrir = menu->addAction(QStringLiteral("Abrir desenho..."));
  abrir->setObjectName(QStringLiteral("AbrirDesenhoCad"));
  QAction* novo = menu->addAction(QStringLiteral("Novo desenho..."));
  novo->setObjectName(QStringLiteral("NovoDesenhoCad"));
  platform::ConnectGuarded(abrir, &QAction::triggered, this, "AbrirDesenhoCad", &TfrmVisualizaGL::AbrirDesenhoCad);
  platform::ConnectGuarded(novo, &QAction::triggered, this, "NovoDesenhoCad", &TfrmVisualizaGL::NovoDesenhoCad);

  // The window is registered through its own address as the application's window.
  DefinirJanelaAplicacao(JanelaDe(this));
  // The desktop outlives a window (tests make several): a window gone is simply not there.
  QPointer<TfrmVisualizaGL> janela(this);
  // The callback answers false when the window is gone or another handle is asked for. Otherwise
  // it restores a minimized window, raises it, and reports whether it actually became active.
  DefinirTrazerParaFrente([janela](cad::HWND h) {
    if (!janela || h != JanelaDe(janela)) return false;
    if (janela->isMinimized()) janela->showNormal();
    janela->raise();
    janela->activateWindow();
    return janela->isActiveWindow();
  });
  DefinirRestauraAplicacao([janela] {
    if (janela && janela->isMinimized()) janela->showNormal();
  });
  // The CAD layer's requests to pick an entity or enter a point go to the two dialogs defined at
  // the top of this file.
  cad::SetPickProvider(EscolheEntidade);
  cad::SetPointProvider(PerguntaPonto);
}
