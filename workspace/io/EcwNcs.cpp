// JPEG 2000 through OpenJPEG: the header is read when the view is opened, the whole image is
// decoded when the view is set, and the lines are handed out as 8-bit RGB. The library leaves
// the sample depth, the sign, sub-sampled components and YCC colour to its caller; they are
// brought to plain RGB here.
#include "workspace/io/EcwNcs.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace io::ecw {

struct NCSFileView {
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  NCSFileInfo info;
  std::vector<uint8_t> rgb;  // decoded image, 3 bytes per pixel, rows from the top
  uint32_t proximaLinha = 0;
  bool decodificado = false;

  ~NCSFileView() {
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
  }
};

namespace {

void Silencio(const char*, void*) {}

// The container by its first bytes: the JP2 signature box or a bare code stream.
bool FormatoDoArquivo(const char* name, OPJ_CODEC_FORMAT& formato) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) return false;
  unsigned char b[12] = {};
  const size_t n = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  static const unsigned char jp2[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  static const unsigned char j2k[4] = {0xFF, 0x4F, 0xFF, 0x51};
  if (n >= 12 && std::memcmp(b, jp2, 12) == 0) formato = OPJ_CODEC_JP2;
  else if (n >= 4 && std::memcmp(b, j2k, 4) == 0) formato = OPJ_CODEC_J2K;
  else return false;
  return true;
}

void Init() {}

NCSError OpenFileView(const char* name, NCSFileView** view, const uint32_t*) {
  if (!view) return NCS_INVALID_PARAMETER;
  *view = nullptr;
  if (!name) return NCS_INVALID_PARAMETER;
  OPJ_CODEC_FORMAT formato = OPJ_CODEC_UNKNOWN;
  if (!FormatoDoArquivo(name, formato)) return NCS_FILE_OPEN_FAILED;
  auto* v = new (std::nothrow) NCSFileView;
  if (!v) return NCS_COULDNT_ALLOC_MEMORY;
  v->stream = opj_stream_create_default_file_stream(name, OPJ_TRUE);
  v->codec = opj_create_decompress(formato);
  if (!v->stream || !v->codec) {
    delete v;
    return NCS_FILE_OPEN_FAILED;
  }
  opj_set_info_handler(v->codec, Silencio, nullptr);
  opj_set_warning_handler(v->codec, Silencio, nullptr);
  opj_set_error_handler(v->codec, Silencio, nullptr);
  opj_dparameters_t p;
  opj_set_default_decoder_parameters(&p);
  if (!opj_setup_decoder(v->codec, &p) || !opj_read_header(v->stream, v->codec, &v->image) || !v->image ||
      v->image->numcomps == 0 || v->image->numcomps > std::numeric_limits<uint16_t>::max() ||
      v->image->x1 <= v->image->x0 || v->image->y1 <= v->image->y0) {
    delete v;
    return NCS_FILE_INVALID;
  }
  v->info.nSizeX = v->image->x1 - v->image->x0;
  v->info.nSizeY = v->image->y1 - v->image->y0;
  v->info.nBands = static_cast<uint16_t>(v->image->numcomps);
  *view = v;
  return NCS_SUCCESS;
}

NCSError GetViewFileInfo(NCSFileView* view, NCSFileInfo** info) {
  if (!view || !info) return NCS_INVALID_PARAMETER;
  *info = &view->info;
  return NCS_SUCCESS;
}

// The samples of one component on the image grid, brought to 0 .. 255. The column of each
// pixel is worked out once per image, the row once per line.
class Amostras {
 public:
  Amostras(const opj_image_t& im, const opj_image_comp_t& c, uint32_t largura)
      : im_(im), c_(c), coluna_(largura), prec_(std::clamp<uint32_t>(c.prec, 1, 31)) {
    const uint32_t dx = std::max<uint32_t>(c.dx, 1);
    for (uint32_t x = 0; x < largura; ++x) {
      const int64_t cx = static_cast<int64_t>((im.x0 + x) / dx) - c.x0;
      coluna_[x] = static_cast<size_t>(std::clamp<int64_t>(cx, 0, static_cast<int64_t>(c.w) - 1));
    }
  }
  void Linha(uint32_t y) {
    const uint32_t dy = std::max<uint32_t>(c_.dy, 1);
    const int64_t cy = static_cast<int64_t>((im_.y0 + y) / dy) - c_.y0;
    linha_ = c_.data + static_cast<size_t>(std::clamp<int64_t>(cy, 0, static_cast<int64_t>(c_.h) - 1)) * c_.w;
  }
  int operator()(uint32_t x) const {
    int64_t s = linha_[coluna_[x]];
    if (c_.sgnd) s += int64_t{1} << (prec_ - 1);
    if (prec_ > 8) s >>= (prec_ - 8);
    else if (prec_ < 8) s = s * 255 / ((int64_t{1} << prec_) - 1);
    return static_cast<int>(std::clamp<int64_t>(s, 0, 255));
  }

 private:
  const opj_image_t& im_;
  const opj_image_comp_t& c_;
  std::vector<size_t> coluna_;
  const uint32_t prec_;
  const OPJ_INT32* linha_ = nullptr;
};

uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

NCSError SetFileView(NCSFileView* view, uint32_t bands, const uint32_t* bandList, uint32_t x0, uint32_t y0,
                     uint32_t x1, uint32_t y1, uint32_t width, uint32_t height) {
  if (!view || !bandList || bands == 0) return NCS_INVALID_PARAMETER;
  const NCSFileInfo& i = view->info;
  // Only the whole image at its full size is offered.
  if (x0 != 0 || y0 != 0 || x1 != i.nSizeX - 1 || y1 != i.nSizeY - 1 || width != i.nSizeX || height != i.nSizeY)
    return NCS_INVALID_PARAMETER;
  for (uint32_t b = 0; b < bands; ++b)
    if (bandList[b] >= i.nBands) return NCS_INVALID_PARAMETER;
  if (!view->decodificado) {
    if (!opj_decode(view->codec, view->stream, view->image) || !opj_end_decompress(view->codec, view->stream))
      return NCS_DECODE_FAILED;
    for (uint32_t c = 0; c < view->image->numcomps; ++c)
      if (!view->image->comps[c].data || view->image->comps[c].w == 0 || view->image->comps[c].h == 0)
        return NCS_DECODE_FAILED;
    view->decodificado = true;
  }
  const size_t w = width, h = height;
  if (w > std::numeric_limits<size_t>::max() / 3 / h) return NCS_COULDNT_ALLOC_MEMORY;
  try {
    view->rgb.assign(w * h * 3, 0);
  } catch (const std::bad_alloc&) {
    return NCS_COULDNT_ALLOC_MEMORY;
  }
  const opj_image_t& im = *view->image;
  // Grey (one or two bands) is repeated into the three channels; of more bands the first
  // three are red, green and blue.
  const bool cor = bands >= 3;
  const bool ycc = cor && im.color_space == OPJ_CLRSPC_SYCC;
  uint8_t* out = view->rgb.data();
  try {
    Amostras c0(im, im.comps[bandList[0]], width);
    std::optional<Amostras> c1, c2;
    if (cor) {
      c1.emplace(im, im.comps[bandList[1]], width);
      c2.emplace(im, im.comps[bandList[2]], width);
    }
    for (uint32_t y = 0; y < height; ++y) {
      c0.Linha(y);
      if (cor) {
        c1->Linha(y);
        c2->Linha(y);
      }
      for (uint32_t x = 0; x < width; ++x, out += 3) {
        const int a = c0(x);
        const int b = cor ? (*c1)(x) : a, c = cor ? (*c2)(x) : a;
        if (ycc) {
          const double cb = b - 128.0, cr = c - 128.0;
          out[0] = Byte(a + 1.402 * cr);
          out[1] = Byte(a - 0.344136 * cb - 0.714136 * cr);
          out[2] = Byte(a + 1.772 * cb);
        } else {
          out[0] = static_cast<uint8_t>(a);
          out[1] = static_cast<uint8_t>(b);
          out[2] = static_cast<uint8_t>(c);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    view->rgb.clear();
    return NCS_COULDNT_ALLOC_MEMORY;
  }
  view->proximaLinha = 0;
  return NCS_SUCCESS;
}

NCSEcwReadStatus ReadViewLineRGB(NCSFileView* view, uint8_t* rgb) {
  if (!view || !rgb) return NCSECW_READ_FAILED;
  const size_t linha = size_t{view->info.nSizeX} * 3;
  if (view->rgb.empty() || view->proximaLinha >= view->info.nSizeY) {
    // Nothing decoded for this line: a defined black line rather than stale bytes.
    std::memset(rgb, 0, linha);
    return NCSECW_READ_FAILED;
  }
  std::memcpy(rgb, view->rgb.data() + view->proximaLinha * linha, linha);
  ++view->proximaLinha;
  return NCSECW_READ_OK;
}

NCSError CloseFileView(NCSFileView* view) {
  delete view;
  return NCS_SUCCESS;
}

const TNcsApi kOpenJpeg{Init, OpenFileView, GetViewFileInfo, SetFileView, ReadViewLineRGB, CloseFileView};
const TNcsApi* gAtual = &kOpenJpeg;

}  // namespace

const TNcsApi& ApiOpenJpeg() { return kOpenJpeg; }
const TNcsApi* ApiAtual() { return gAtual; }
void DefinirApi(const TNcsApi* api) { gAtual = api; }

}  // namespace io::ecw
