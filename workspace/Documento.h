#pragma once
// The document of one main window: its six surface models, their polygons (calculation area,
// borders, slope line), the normals and draped images the view draws them with, and the flags
// the window's handlers and the view share. Each window makes a fresh one, so a second window
// (as the tests build) starts from nothing of the first.
#include <array>
#include <cstdint>
#include <vector>

#include "volume/UVolume.h"
#include "workspace/io/LoadRecord.h"

// ---- Records of the document ------------------------------------------------------------

// One draped image: the six world-file parameters, its size in pixels and a texture id
// carried along (always 0).
struct TImagemArray {
  long double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;
  int32_t Larg = 0, Alt = 0;
  uint32_t tex = 0;
};
using TImagensArray = std::vector<TImagemArray>;

// Texture assignment of one vertex (-1 when none).
struct TTextura {
  float u = -1, v = -1;
  uint32_t tex = 0;
  int32_t img = -1;
};
using TTexturas = std::vector<TTextura>;

// Colour of a feature code; r = -1 means none.
using io::tRGB;

using TVetor3f = std::array<float, 3>;

// ---- The document ------------------------------------------------------------------------

struct TDocumento : UVolume::TPoligonos {
  TDocumento() = default;
  TDocumento(const TDocumento&) = delete;
  TDocumento& operator=(const TDocumento&) = delete;
  ~TDocumento();

  // Deletes the six models and leaves their pointers null.
  void LiberarModelos();

  // The six long-lived surface models, created by the main window.
  TDelaunay* Material = nullptr;
  TDelaunay* MaterialInicial = nullptr;
  TDelaunay* MaterialAux = nullptr;
  TDelaunay* PlanoRef = nullptr;
  TDelaunay* PlanoRefInicial = nullptr;
  TDelaunay* PlanoRefAux = nullptr;

  bool calculandoVolume = false;  // a model is being rebuilt: the view draws no model
  bool elevando = false;          // a model is being changed: the view draws no model
  bool arquivoaberto = false;     // a model file is loaded
  bool editandoDesenho = false;   // the mouse is over the 3D view
  bool selecionar = false;        // selection mode
  bool textura = false;           // draw the draped images
  bool im1 = false, im2 = false, im3 = false, im4 = false;  // report views captured
  int32_t pc = 0;                 // number of captured report views
  int32_t stepview = 0, ValStepView = 1, stepview1 = 1;  // point thinning of the drawing
  bool SelecionandoOpenGL = false;  // a picking pass is being drawn
  std::vector<TVetor3f> Normal;     // per-triangle normals of Material
  std::vector<TVetor3f> rnormal;    // per-triangle normals of PlanoRef
  int32_t BkColor = 0;              // background colour as last applied
  TImagensArray imags;
  TTexturas ImTextura;
  std::vector<tRGB> CodCor;
};
