#include "platform/Dialogs.h"

#include <sys/stat.h>

#include <stdexcept>

namespace platform {
namespace {
ScriptedDialogs& Fallback() {
  static ScriptedDialogs d;
  return d;
}
IDialogs* g_dialogs = nullptr;
}  // namespace

IDialogs& Dialogs() { return g_dialogs ? *g_dialogs : Fallback(); }
void SetDialogs(IDialogs* d) { g_dialogs = d; }

void ShowMessage(const std::string& text) { Dialogs().MessageBox(text, "", MsgIcon::None, MsgButtons::Ok); }

namespace {
std::string WithDefaultExt(const std::string& name, const std::string& ext) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return ext.empty() || hasExt ? name : name + "." + ext;
}
}  // namespace

std::string AskSaveFileName(FileDialogRequest req, int* filterIndex) {
  for (;;) {
    const FileDialogResult r = Dialogs().SaveFile(req);
    if (!r.accepted || r.files.empty()) return {};
    const std::string name = WithDefaultExt(r.files.front(), req.defaultExt);
    struct stat st {};
    const bool exists = ::stat(name.c_str(), &st) == 0;
    if (!exists || Dialogs().MessageBox(name + " já existe.\nDeseja substituí-lo?", "Confirmar Salvar como",
                                        MsgIcon::Warning, MsgButtons::YesNo) == MsgResult::Yes) {
      if (filterIndex) *filterIndex = r.filterIndex;
      return name;
    }
    req.fileName = name;
    req.filterIndex = r.filterIndex;
  }
}

std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
  return out;
}

ScriptedDialogs::ScriptedDialogs() = default;
ScriptedDialogs::~ScriptedDialogs() = default;

std::vector<std::string> ScriptedDialogs::texts() const {
  std::vector<std::string> t;
  for (auto& m : messages_) t.push_back(m.text);
  return t;
}

std::function<void(const std::string&)>& ScriptedDialogs::DefaultUnexpected() {
  static std::function<void(const std::string&)> f;
  return f;
}

void ScriptedDialogs::Unexpected(const std::string& what) {
  if (onUnexpected) onUnexpected(what);
  else if (DefaultUnexpected()) DefaultUnexpected()(what);
  else throw std::logic_error("unexpected dialog: " + what);
}

MsgResult ScriptedDialogs::MessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                                      MsgButtons buttons) {
  messages_.push_back({text, title, icon, buttons});
  if (buttons == MsgButtons::Ok && (answers_.empty() || !std::holds_alternative<MsgResult>(answers_.front())))
    return MsgResult::Ok;
  if (answers_.empty() || !std::holds_alternative<MsgResult>(answers_.front())) {
    Unexpected("message box \"" + text + "\"");
    return MsgResult::Cancel;
  }
  MsgResult r = std::get<MsgResult>(answers_.front());
  answers_.pop_front();
  return r;
}

FileDialogResult ScriptedDialogs::FileAnswer(const FileDialogRequest& req, const char* kind) {
  fileRequests_.push_back(req);
  FileDialogResult res;
  res.filterIndex = req.filterIndex;
  if (answers_.empty() || !std::holds_alternative<Files>(answers_.front())) {
    Unexpected(std::string(kind) + " dialog \"" + req.title + "\"");
    return res;
  }
  Files f = std::get<Files>(answers_.front());
  answers_.pop_front();
  res.accepted = !f.files.empty();
  res.files = f.files;
  res.filterIndex = f.filterIndex;
  return res;
}

FileDialogResult ScriptedDialogs::OpenFile(const FileDialogRequest& req) { return FileAnswer(req, "open"); }
FileDialogResult ScriptedDialogs::SaveFile(const FileDialogRequest& req) { return FileAnswer(req, "save"); }

std::optional<int32_t> ScriptedDialogs::ChooseColor(int32_t) {
  if (answers_.empty() || !std::holds_alternative<Color>(answers_.front())) {
    Unexpected("colour dialog");
    return std::nullopt;
  }
  auto c = std::get<Color>(answers_.front()).color;
  answers_.pop_front();
  return c;
}

void ScriptedDialogs::ReportUnhandled(const std::string& what) { unhandled_.push_back(what); }

ScopedScriptedDialogs::ScopedScriptedDialogs() : previous_(g_dialogs) { SetDialogs(this); }
ScopedScriptedDialogs::~ScopedScriptedDialogs() { SetDialogs(previous_); }

}  // namespace platform
