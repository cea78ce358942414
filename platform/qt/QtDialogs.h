#pragma once
#include <QWidget>

#include "platform/Dialogs.h"

namespace platform {

// The program's dialogs: QMessageBox, QFileDialog and QColorDialog, parented to `parent`.
class QtDialogs : public IDialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  MsgResult MessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                       MsgButtons buttons) override;
  FileDialogResult OpenFile(const FileDialogRequest& req) override;
  FileDialogResult SaveFile(const FileDialogRequest& req) override;
  std::optional<int32_t> ChooseColor(int32_t initial) override;
  void ReportUnhandled(const std::string& what) override;

 private:
  FileDialogResult Run(const FileDialogRequest& req, bool save);
  QWidget* parent_;
};

// "Desc|*.a;*.b|Desc2|*.c" as Qt name filters ("Desc (*.a *.b)").
QStringList ToQtNameFilters(const std::string& filter);

// Texts from and to the bytes the program keeps (UTF-8, or Windows-1252 when not valid UTF-8).
QString FromBytes(const std::string& s);
std::string ToBytes(const QString& s);

}  // namespace platform
