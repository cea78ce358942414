#pragma once
// Contour lines of the 3D view: each visible triangle yields its own short segments at every
// whole metre, computed at drawing time; the segments of neighbouring triangles meet on the
// shared edges.
#include <vector>

class TDelaunay;

namespace view {

class TDrawSink;
struct TFrustum;

struct TLinhaCurva {
  float x0, y0, z0, x1, y1, z1;
};
using TLinhasCurva = std::vector<TLinhaCurva>;

// An end not found yet.
inline constexpr float kSemPonta = -9999999.0f;
inline constexpr float kIntervaloCurvas = 1.0f;
inline constexpr int kMaxNiveisPorTriangulo = 1001;

// Replaces the list's contents with the segments of the triangle (x0, y0, z0) .. (x2, y2, z2).
void interpolacurvas(TLinhasCurva& linhas, float x0, float y0, float z0, float x1, float y1, float z1,
                     float x2, float y2, float z2, float intervalo);

// True on a master level (every fifth metre).
bool ehcurvamestra(float z);

// Segments of the visible, valid, shown triangles of the measured model, and of the reference
// model when the combined view is on; drawn as lines, master levels thicker.
void desenhacurvasdenivel(TDrawSink& s, const TFrustum& f, const TDelaunay* material, const TDelaunay* planoRef,
                          bool combinado);

}  // namespace view
