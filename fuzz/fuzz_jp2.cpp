// JPEG 2000 images, through the decoder calls the texture import makes.
#include <QImage>

#include "fuzz/FuzzCommon.h"
#include "workspace/view/Texturas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Dialogs();
  QImage holder;
  texturas::CarregaImagemECW_NCS(fuzz::InputFile(data, size, ".jp2"), holder);
  return 0;
}
