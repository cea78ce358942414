// Feature colour files.
#include "fuzz/FuzzCommon.h"
#include "platform/DelphiNum.h"
#include "workspace/io/PointText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::AsTheWindowDoes([&] {
    // Parses the raw bytes and drops the result, so only the parse itself is exercised.
    io::parseFea(fuzz::Bytes(data, size));
  });
  return 0;
}
