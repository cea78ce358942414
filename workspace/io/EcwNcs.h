#pragma once
// The JPEG 2000 decoder behind the six calls the texture import makes: open a view of a file,
// ask its size and bands, set the view to the whole image and read it line by line as RGB.
// Decoded with OpenJPEG. The calls go through a table so that the import can be driven by a
// stand-in decoder (a missing one, one that fails) in tests.
#include <cstdint>

namespace io::ecw {

using NCSError = int32_t;
constexpr NCSError NCS_SUCCESS = 0;
constexpr NCSError NCS_FILE_OPEN_FAILED = 1;
constexpr NCSError NCS_FILE_INVALID = 2;
constexpr NCSError NCS_INVALID_PARAMETER = 3;
constexpr NCSError NCS_COULDNT_ALLOC_MEMORY = 4;
constexpr NCSError NCS_DECODE_FAILED = 5;

using NCSEcwReadStatus = int32_t;
constexpr NCSEcwReadStatus NCSECW_READ_OK = 0;
constexpr NCSEcwReadStatus NCSECW_READ_FAILED = 1;
constexpr NCSEcwReadStatus NCSECW_READ_CANCELLED = 2;

// The file information the import reads: width, height and number of bands.
struct NCSFileInfo {
  uint32_t nSizeX = 0;
  uint32_t nSizeY = 0;
  uint16_t nBands = 0;
};

struct NCSFileView;

// The entry points, with the C calling convention.
struct TNcsApi {
  void (*NCSInit)() = nullptr;
  NCSError (*NCSOpenFileView)(const char* name, NCSFileView** view, const uint32_t* callback) = nullptr;
  NCSError (*NCSGetViewFileInfo)(NCSFileView* view, NCSFileInfo** info) = nullptr;
  NCSError (*NCSSetFileView)(NCSFileView* view, uint32_t bands, const uint32_t* bandList, uint32_t x0,
                             uint32_t y0, uint32_t x1, uint32_t y1, uint32_t width, uint32_t height) = nullptr;
  NCSEcwReadStatus (*NCSReadViewLineRGB)(NCSFileView* view, uint8_t* rgb) = nullptr;
  NCSError (*NCSCloseFileView)(NCSFileView* view) = nullptr;
};

// The decoder over OpenJPEG.
const TNcsApi& ApiOpenJpeg();

// The decoder the import uses (OpenJPEG unless a stand-in was set); null: no decoder.
const TNcsApi* ApiAtual();
// Sets the decoder the import uses; the scope restores the previous one.
void DefinirApi(const TNcsApi* api);
struct ApiNoEscopo {
  const TNcsApi* anterior;
  explicit ApiNoEscopo(const TNcsApi* api) : anterior(ApiAtual()) { DefinirApi(api); }
  ~ApiNoEscopo() { DefinirApi(anterior); }
  ApiNoEscopo(const ApiNoEscopo&) = delete;
  ApiNoEscopo& operator=(const ApiNoEscopo&) = delete;
};

}  // namespace io::ecw
