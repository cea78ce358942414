/*
 * Routes every dialog through one process-wide pointer, falling back to a function-local
 * ScriptedDialogs while none is set. AskSaveFileName loops on SaveFile, runs the chosen name
 * through WithDefaultExt (which reads the filter with ParseFilter) and asks MessageBox before
 * replacing an existing file. ScriptedDialogs keeps one deque for message, file and colour
 * answers, so they are consumed in the order the dialogs open; a front answer of the wrong kind
 * stays in place and goes to Unexpected.
 */
#include "platform/Dialogs.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

namespace platform {
namespace {
ScriptedDialogs& Fallback() {
  static ScriptedDialogs d;
  return d;
}
IDialogs* g_dialogs = nullptr;
}  // namespace

// With no pointer set, an OK-only message box still returns Ok from the fallback, since it needs
// no queued answer; other dialogs there go to Unexpected.
IDialogs& Dialogs() { return g_dialogs ? *g_dialogs : Fallback(); }
void SetDialogs(IDialogs* d) { g_dialogs = d; }

void ShowMessage(const std::string& text) { Dialogs().MessageBox(text, "", MsgIcon::None, MsgButtons::Ok); }

namespace {
// The extension of a "*.ext" pattern; empty for any other pattern.
std::string PatternExt(const std::string& pattern) {
  // Needs a character after "*.": "*.mdt" gives "mdt", while "*.", "*.m?t" and "a*.mdt" give "".
  if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) return {};
  const std::string ext = pattern.substr(2);
  return ext.find_first_of("*?[") == std::string::npos ? ext : std::string();
}

// The name as it is saved. With a default extension, a name gets one when it has none, or
// when its last dot begins no type of the dialog ("terreno 12.05.2024" is no file of type
// "2024"): the extension of the selected type ("*.mdt"), otherwise the default one.
std::string WithDefaultExt(const std::string& name, const FileDialogRequest& req, int filterIndex) {
  if (req.defaultExt.empty()) return name;
  const size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const auto filters = ParseFilter(req.filter);
  if (base.find('.') != std::string::npos) {
    for (const auto& f : filters) {
      size_t from = 0;
      // The test is <= so the pattern after the last ';' is read: "*.a;*.b" yields "*.a" and
      // "*.b", then from reaches 8 and stops; a trailing ';' yields an empty pattern, which is
      // skipped.
      while (from <= f.second.size()) {
        const size_t end = std::min(f.second.find(';', from), f.second.size());
        const std::string pattern = f.second.substr(from, end - from);
        if (!pattern.empty() && ::fnmatch(pattern.c_str(), base.c_str(), FNM_CASEFOLD) == 0) return name;
        from = end + 1;
      }
    }
    if (filters.empty()) return name;
  }
  std::string ext = req.defaultExt;
  if (filterIndex >= 1 && static_cast<size_t>(filterIndex) <= filters.size()) {
    const std::string& patterns = filters[static_cast<size_t>(filterIndex) - 1].second;
    const std::string first = PatternExt(patterns.substr(0, patterns.find(';')));
    if (!first.empty()) ext = first;
  }
  // A name ending in '.' gets no second dot: "plan." becomes "plan.mdt".
  return name + (!name.empty() && name.back() == '.' ? "" : ".") + ext;
}
}  // namespace

std::string AskSaveFileName(FileDialogRequest req, int* filterIndex) {
  for (;;) {
    const FileDialogResult r = Dialogs().SaveFile(req);
    if (!r.accepted || r.files.empty()) return {};
    const std::string name = WithDefaultExt(r.files.front(), req, r.filterIndex);
    struct stat st {};
    // The check uses the name with its added extension, the one that is returned.
    const bool exists = ::stat(name.c_str(), &st) == 0;
    if (!exists || Dialogs().MessageBox(name + " já existe.\nDeseja substituí-lo?", "Confirmar Salvar como",
                                        MsgIcon::Warning, MsgButtons::YesNo) == MsgResult::Yes) {
      if (filterIndex) *filterIndex = r.filterIndex;
      return name;
    }
    // After No the dialog reopens on the extended name with the type the user picked.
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
  // Parts pair in order and an odd last part is dropped: "A|*.a|B" gives only ("A", "*.a"); an
  // empty filter gives no pair.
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

// When a handler returns instead of throwing, the caller goes on with its own fallback answer and
// leaves the queue as it was.
void ScriptedDialogs::Unexpected(const std::string& what) {
  if (onUnexpected) onUnexpected(what);
  else if (DefaultUnexpected()) DefaultUnexpected()(what);
  else throw std::logic_error("unexpected dialog: " + what);
}

MsgResult ScriptedDialogs::MessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                                      MsgButtons buttons) {
  messages_.push_back({text, title, icon, buttons});
  // A MsgResult at the front is consumed even by an OK-only box; an answer of another kind stays
  // for the next dialog.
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
  // A queued Files with no names is a cancel, yet its filterIndex is still returned.
  res.accepted = !f.files.empty();
  res.files = f.files;
  res.filterIndex = f.filterIndex;
  return res;
}

FileDialogResult ScriptedDialogs::OpenFile(const FileDialogRequest& req) { return FileAnswer(req, "open"); }
FileDialogResult ScriptedDialogs::SaveFile(const FileDialogRequest& req) { return FileAnswer(req, "save"); }

// The initial colour is ignored; a queued nullopt answers as a cancel.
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

// previous_ is read from g_dialogs itself, so it may be null and restoring it brings back the
// fallback; nested scopes have to end in reverse order.
ScopedScriptedDialogs::ScopedScriptedDialogs() : previous_(g_dialogs) { SetDialogs(this); }
ScopedScriptedDialogs::~ScopedScriptedDialogs() { SetDialogs(previous_); }

}  // namespace platform
