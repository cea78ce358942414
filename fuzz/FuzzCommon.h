#pragma once
// Shared by the fuzz targets. Each input reaches its reader as the program hands it over (most
// readers take a file name, so the input is written to a file of this process first), and
// message boxes answer from a script, so that a refusal never waits for a click. Only the
// errors the program itself catches and shows are expected; anything else escaping a reader
// is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "workspace/io/LoadRecord.h"

namespace fuzz {

// A folder of this process under the temporary folder (TMPDIR).
inline std::string ProcessFolder(const std::string& name) {
  const std::string d =
      (std::filesystem::temp_directory_path() / ("bramolt-" + name + "-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(d);
  return d;
}

// The input as a file named input<ext> in a folder of this process.
inline std::string InputFile(const uint8_t* data, size_t size, const std::string& ext) {
  static const std::string dir = ProcessFolder("fuzz");
  const std::string path = dir + "/input" + ext;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Message boxes are recorded and forgotten after each input.
inline void Dialogs() {
  static platform::ScriptedDialogs* d = [] {
    auto* s = new platform::ScriptedDialogs;
    platform::SetDialogs(s);
    return s;
  }();
  d->clear();
}

// Runs a reader as the window's open command does: a refusal (IoError) or a conversion error
// becomes a message box; anything else escaping is a finding.
template <class F>
void AsTheWindowDoes(F reader) {
  try {
    reader();
  } catch (const io::IoError&) {
  } catch (const platform::EConvertError&) {
  }
}

}  // namespace fuzz
