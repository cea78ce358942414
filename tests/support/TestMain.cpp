// Test programs: a QApplication (offscreen unless a display is asked for), a private HOME so
// no test touches the user's fixed folder, and scripted dialogs that fail the test on any
// dialog nobody asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "platform/Dialogs.h"
#include "platform/qt/QtRuntime.h"
#include "support/TestFiles.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  std::string home = testsupport::MakeTempDir("bramolt-home");
  setenv("HOME", home.c_str(), 1);

  QApplication app(argc, argv);
  platform::InstallQtRuntime(app);
  ::testing::InitGoogleTest(&argc, argv);
  platform::ScriptedDialogs::DefaultUnexpected() = [](const std::string& what) {
    ADD_FAILURE() << "unexpected " << what;
  };
  platform::ScriptedDialogs dialogs;
  platform::SetDialogs(&dialogs);
  int rc = RUN_ALL_TESTS();
  platform::SetDialogs(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return rc;
}
