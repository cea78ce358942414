/*
 * Shows the program's message boxes, file pickers and colour picker as modal Qt dialogs over
 * parent_, and converts the program's byte strings to and from QString. OpenFile and SaveFile both
 * go through Run, which turns the "Desc|patterns" filter text into Qt name filters and maps the
 * 1-based filter index both ways. Texts going into a dialog are decoded by FromBytes; file names
 * and texts coming back are UTF-8.
 */
#include "platform/qt/QtDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringDecoder>

namespace platform {

// Decodes the bytes as UTF-8 first; only when the decoder reports an error does it fall back to
// Windows-1252, or to Latin-1 if that codec is unavailable, so a non-empty input always yields
// text.
QString FromBytes(const std::string& s) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString r = utf8.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
  if (!utf8.hasError()) return r;
  // Windows-1252 for the bytes of old files; 0x80..0x9F mapped as Latin-1 where 1252 differs little.
  QStringDecoder cp("windows-1252");
  if (cp.isValid()) return cp.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Always produces UTF-8, so a text read in as Windows-1252 comes back in different bytes.
std::string ToBytes(const QString& s) { return s.toStdString(); }

// Each pair becomes "desc (patterns)" with the ';' separators replaced by spaces, so "*.a;*.b" is
// shown as "(*.a *.b)".
QStringList ToQtNameFilters(const std::string& filter) {
  QStringList out;
  for (auto& [desc, pat] : ParseFilter(filter)) {
    QString p = QString::fromStdString(pat);
    p.replace(';', ' ');
    out << QString::fromStdString(desc) + " (" + p + ")";
  }
  return out;
}

MsgResult QtDialogs::MessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                                MsgButtons buttons) {
  QMessageBox box(parent_);
  box.setText(FromBytes(text));
  // An empty title shows the program's name instead of a blank caption.
  box.setWindowTitle(title.empty() ? QStringLiteral("Bramolt") : FromBytes(title));
  switch (icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::None: break;
  }
  switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // Any result other than Ok, Yes or No, including Cancel, maps to MsgResult::Cancel.
  switch (box.exec()) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    default: return MsgResult::Cancel;
  }
}

FileDialogResult QtDialogs::Run(const FileDialogRequest& req, bool save) {
  QFileDialog dlg(parent_, FromBytes(req.title), FromBytes(req.initialDir));
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving accepts a name that does not exist yet; opening requires existing files, several only
  // when multiSelect is set.
  dlg.setFileMode(save ? QFileDialog::AnyFile
                       : (req.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
  QStringList filters = ToQtNameFilters(req.filter);
  if (!filters.isEmpty()) {
    dlg.setNameFilters(filters);
    // filterIndex is 1-based: 2 selects filters[1]; 0 or a value past the list leaves Qt's default
    // selection.
    int idx = req.filterIndex - 1;
    if (idx >= 0 && idx < filters.size()) dlg.selectNameFilter(filters[idx]);
  }
  // The confirmation before replacing a file is asked by AskSaveFileName, through the dialogs.
  if (save) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  // A saved name gets its extension from AskSaveFileName, which knows the type selected.
  if (!save && !req.defaultExt.empty()) dlg.setDefaultSuffix(QString::fromStdString(req.defaultExt));
  if (!req.fileName.empty()) dlg.selectFile(FromBytes(req.fileName));
  FileDialogResult res;
  // A cancelled dialog returns the request's index unchanged, with accepted false and no files.
  res.filterIndex = req.filterIndex;
  if (dlg.exec() != QDialog::Accepted) return res;
  for (const QString& f : dlg.selectedFiles()) res.files.push_back(f.toStdString());
  res.accepted = !res.files.empty();
  int sel = filters.indexOf(dlg.selectedNameFilter());
  // Converted back to 1-based, so the caller can pass it into the next request.
  if (sel >= 0) res.filterIndex = sel + 1;
  return res;
}

FileDialogResult QtDialogs::OpenFile(const FileDialogRequest& req) { return Run(req, false); }
FileDialogResult QtDialogs::SaveFile(const FileDialogRequest& req) { return Run(req, true); }

std::optional<int32_t> QtDialogs::ChooseColor(int32_t initial) {
  // initial packs red in the low byte, green in the next and blue in the third; bits above those
  // are ignored. For example, 0x0000FF opens on pure red.
  QColor c = QColorDialog::getColor(QColor(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF), parent_);
  // Cancelling the picker gives an invalid colour, reported as no value.
  if (!c.isValid()) return std::nullopt;
  return c.red() + 256 * c.green() + 65536 * c.blue();
}

void QtDialogs::ReportUnhandled(const std::string& what) {
  QMessageBox::critical(parent_, QStringLiteral("Bramolt"), FromBytes(what));
}

}  // namespace platform
