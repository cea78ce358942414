// The settings file, read by the main window when it is shown.
#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "fuzz/FuzzCommon.h"
#include "platform/DelphiNum.h"
#include "platform/Runtime.h"
#include "platform/qt/QtRuntime.h"
#include "workspace/UVisualizaGL.h"

namespace {

TfrmVisualizaGL& Janela() {
  static TfrmVisualizaGL* w = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private home: the fixed folder of the user is never touched.
    setenv("HOME", fuzz::ProcessFolder("home").c_str(), 1);
    static int argc = 1;
    static char name[] = "fuzz_settings";
    static char* argv[] = {name, nullptr};
    // Never destroyed: libFuzzer leaves through exit(), after which Qt cannot be taken down.
    auto* app = new QApplication(argc, argv);
    platform::InstallQtRuntime(*app);
    fuzz::Dialogs();
    platform::EnsureFixedFolder();
    return new TfrmVisualizaGL;
  }();
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TfrmVisualizaGL& w = Janela();
  fuzz::Dialogs();
  const std::string ini = platform::FixedPath("c:\\tarvesso\\bramolt.ini");
  if (FILE* f = std::fopen(ini.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  fuzz::AsTheWindowDoes([&] {
    w.AbreIni();  // a first line that is not a number stops with the conversion error, as specified
  });
  return 0;
}
