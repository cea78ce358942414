#pragma once
// Process-wide services of the original platform: message pumping, the busy cursor, the guard
// around handlers, the fixed program folder, the version and safe file writing.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Lets pending window messages run. User input is dropped, but for Esc (no handler can
// re-enter a model that is being changed). A no-op until the application installs its pump.
void ProcessMessages();
void SetProcessMessagesHook(std::function<void()> f);

// The hourglass cursor: an assignment, not a stack.
void SetBusy(bool busy);
bool IsBusy();
void SetBusyHook(std::function<void(bool)> f);

// Runs a handler body; an exception that escapes it is shown as the platform's error report
// (Dialogs().ReportUnhandled) and written to the log. Nothing is restored.
void ReportException(const char* handler, const char* what);
template <class F>
void Guard(const char* handler, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    ReportException(handler, e.what());
  } catch (...) {
    ReportException(handler, "unknown error");
  }
}

// The fixed folder "c:\tarvesso\" is ~/tarvesso/. FixedPath maps a path under it (any case,
// either slash) to the local one; other paths come back unchanged.
std::string FixedFolder();
std::string FixedPath(std::string_view windowsPath);
bool EnsureFixedFolder();

// Version of the program, and the version of a named executable (empty for any other file).
std::string ProgramVersion();
std::string getversioninfo(const std::string& file);

// The system's message for the last error (errno).
std::string LastSystemErrorText();

// Writes the bytes to a uniquely named temporary file in the target's folder and renames it
// over `path`; a symbolic link is written through, onto its target. A target that is not a
// regular file or that the user cannot write (no write bit, for root too) is refused. On
// failure the old file is kept and `error` says why.
bool AtomicWriteFile(const std::string& path, const std::string& bytes, std::string* error = nullptr);
// The same for a writer that fills the file by name: `write` gets the temporary file's
// name and returns false with the reason when it could not write it all.
bool AtomicWriteWith(const std::string& path, const std::function<bool(const std::string&, std::string*)>& write,
                     std::string* error = nullptr);

// Whole file as bytes; false when it cannot be read (a folder included).
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace platform
