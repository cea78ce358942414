#pragma once
// Every modal interaction of the program (message boxes, file and colour dialogs, the report
// of an unhandled error) goes through one interface: Qt dialogs in the program, a scripted
// implementation in tests, so no test can block on a modal window.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

// Filter in the "Desc|*.a;*.b|Desc2|*.c" form; filterIndex counts from 1.
struct FileDialogRequest {
  std::string title;
  std::string filter;
  int filterIndex = 1;
  std::string defaultExt;  // without the dot
  std::string initialDir;
  std::string fileName;
  bool multiSelect = false;
};

struct FileDialogResult {
  bool accepted = false;
  std::vector<std::string> files;
  int filterIndex = 1;
};

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  virtual MsgResult MessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                               MsgButtons buttons) = 0;
  virtual FileDialogResult OpenFile(const FileDialogRequest& req) = 0;
  virtual FileDialogResult SaveFile(const FileDialogRequest& req) = 0;
  // Colour as red + 256 * green + 65536 * blue; nullopt when cancelled.
  virtual std::optional<int32_t> ChooseColor(int32_t initial) = 0;
  // The stand-in for the platform's crash report: an error escaped a handler.
  virtual void ReportUnhandled(const std::string& what) = 0;
};

// The dialogs in use (never null: a scripted instance that fails on any dialog until set).
IDialogs& Dialogs();
void SetDialogs(IDialogs* d);

// A save dialog with the platform's usual confirmation: the chosen name gets an extension
// when it has none or has one of no type the dialog offers (the selected type's, otherwise
// the default one; none without a default), an existing file is replaced only when the user
// says Yes, and No opens the dialog again. The name to write, or "" when the user cancelled.
std::string AskSaveFileName(FileDialogRequest req, int* filterIndex = nullptr);

// The plain message box of the original (no title, OK button).
void ShowMessage(const std::string& text);

// Splits "Desc|*.a|Desc2|*.b" into (description, patterns) pairs.
std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string& filter);

// Answers from a queue, records every message. A message box with the OK button alone is
// answered without a queued answer (it only informs); any other dialog with an empty queue
// or a queued answer of the wrong kind is a test failure reported through `onUnexpected`.
class ScriptedDialogs : public IDialogs {
 public:
  struct Message {
    std::string text, title;
    MsgIcon icon;
    MsgButtons buttons;
  };
  struct Files {
    std::vector<std::string> files;  // empty means cancel
    int filterIndex = 1;
  };
  struct Color {
    std::optional<int32_t> color;
  };
  using Answer = std::variant<MsgResult, Files, Color>;

  ScriptedDialogs();
  ~ScriptedDialogs() override;

  void QueueAnswer(MsgResult r) { answers_.push_back(r); }
  void QueueOpen(std::vector<std::string> files, int filterIndex = 1) {
    answers_.push_back(Files{std::move(files), filterIndex});
  }
  void QueueSave(const std::string& file, int filterIndex = 1) { answers_.push_back(Files{{file}, filterIndex}); }
  void QueueCancel() { answers_.push_back(Files{}); }
  void QueueColor(std::optional<int32_t> c) { answers_.push_back(Color{c}); }

  const std::vector<Message>& messages() const { return messages_; }
  std::vector<std::string> texts() const;
  const std::vector<FileDialogRequest>& fileRequests() const { return fileRequests_; }
  const std::vector<std::string>& unhandled() const { return unhandled_; }
  size_t pending() const { return answers_.size(); }
  void clear() { messages_.clear(); fileRequests_.clear(); unhandled_.clear(); answers_.clear(); }

  // Called on an unexpected dialog; when empty, DefaultUnexpected() is called, and when that
  // is empty too, std::logic_error is thrown. Test programs set DefaultUnexpected() to a failure.
  std::function<void(const std::string&)> onUnexpected;
  static std::function<void(const std::string&)>& DefaultUnexpected();

  MsgResult MessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                       MsgButtons buttons) override;
  FileDialogResult OpenFile(const FileDialogRequest& req) override;
  FileDialogResult SaveFile(const FileDialogRequest& req) override;
  std::optional<int32_t> ChooseColor(int32_t initial) override;
  void ReportUnhandled(const std::string& what) override;

 private:
  FileDialogResult FileAnswer(const FileDialogRequest& req, const char* kind);
  void Unexpected(const std::string& what);
  std::deque<Answer> answers_;
  std::vector<Message> messages_;
  std::vector<FileDialogRequest> fileRequests_;
  std::vector<std::string> unhandled_;
};

// Installs a ScriptedDialogs for the lifetime of the object and restores the previous one.
class ScopedScriptedDialogs : public ScriptedDialogs {
 public:
  ScopedScriptedDialogs();
  ~ScopedScriptedDialogs() override;

 private:
  IDialogs* previous_;
};

}  // namespace platform
