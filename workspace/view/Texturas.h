#pragma once
// Draped images: the world file of an image, the texture coordinates of the model's vertices,
// the decoding of the images and their textures in the 3D view.
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "workspace/Documento.h"

class TDelaunay;

namespace texturas {

// The texture of one triangle: the coordinates of vv0, vv1 and vv2, and the image
// (-1 when no image covers the whole triangle).
struct T2f {
  float u1 = 0, u2 = 0, u3 = 0, v1 = 0, v2 = 0, v3 = 0;
  uint32_t Tex = 0;
  int32_t img = -1;
};

// The image's name without its extension (the folder kept).
std::string Base(const std::string& imagem);
// The world file named after the image's extension (.jpg -> .jgw, .tif -> .tfw, .jp2 -> .j2w).
std::string NomeArquivoMundo(const std::string& imagem);
// The world file of an image: the one named after its extension, else base + ".tfw", each
// also in another letter case ("FOTO.JGW" for "FOTO.JPG"); empty when neither exists.
std::string AchaArquivoMundo(const std::string& imagem);
// The six numbers of a world file, in the order A, D, B, E, C, F, separated by any blanks and
// line breaks. False (the record untouched) when there are fewer than six or one is not a
// number.
bool LerArquivoMundo(const std::string& texto, TImagemArray& r);

// The first image that holds the whole triangle, with the texture coordinates of its corners.
T2f DeterminaTexturaTriangulo(const TDelaunay& model, int32_t t, const TImagensArray& images);
// Texture coordinates of every vertex, from the first covering triangle in triangle order.
// Only for models with more than 3 triangles (returns -1 and leaves `ImTextura` otherwise);
// else the number of covered triangles.
int32_t CalculaLocalDasTexturas(const TDelaunay& model, const TImagensArray& images, TTexturas& ImTextura);

// The JPEG 2000 decoder: 0 when its six calls are at hand, 1 (after its message) otherwise.
int32_t CarregaECW();
// Decodes a JPEG 2000 image into the holder. False (after a message) when the image could not
// be decoded; the holder is then left as it was.
bool CarregaImagemECW_NCS(const std::string& arquivo, QImage& holder);
// Any other format through the image readers. False (after a message) when it cannot be read.
bool CarregaImagem(const std::string& arquivo, QImage& holder);

// The images as textures of the 3D view, by image number. The row at the top of the image is
// texture coordinate v = 0.
void DefinirImagemTextura(int32_t img, const QImage& imagem);
const QImage* ImagemTextura(int32_t img);
void LimparImagensTextura();
// The GL texture of an image, uploaded on first use; 0 when there is none. Called while the
// view's context is current.
uint32_t TexturaDaImagem(int32_t img);

}  // namespace texturas
