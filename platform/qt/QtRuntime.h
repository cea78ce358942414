#pragma once
class QApplication;

namespace platform {
// After the application object exists: pins "." as the decimal separator of the C library,
// installs the message pump (user input dropped, but for Esc) and the busy cursor.
void InstallQtRuntime(QApplication& app);
}  // namespace platform
