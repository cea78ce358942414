#pragma once
// Retained drawing of the models at full detail: the shown triangles and points of a model
// kept in GL vertex buffers, in model order, each corner with the attributes that drawing one
// primitive at a time would give it. A buffer is rebuilt when a fingerprint of what it holds
// changes (positions, colours, normals, selection, hiding, texture records, the colouring
// options); each frame picks the visible items with the same frustum test as the drawing one
// primitive at a time and draws them in order, so the picture, the counts and the GL state
// left behind are the same.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "workspace/view/Camera.h"
#include "workspace/view/Cores.h"

class TDelaunay;

namespace view {

struct TCenaEntrada;

class TBuffersCena {
 public:
  TBuffersCena();
  ~TBuffersCena();
  TBuffersCena(const TBuffersCena&) = delete;
  TBuffersCena& operator=(const TBuffersCena&) = delete;

  // The shown triangles of m with their normals; the measured model (medido) also takes the
  // selection red, the slope colours and the textures. Returns the number drawn, or -1 when
  // the buffer could not be made (the caller then draws one primitive at a time).
  int32_t Triangulos(const TDelaunay& m, const std::vector<TNormal>* normais, const TCenaEntrada& e, bool medido);
  // The shown points of m at full detail; measured points without a reference elevation are
  // drawn large and blue. Returns the number drawn, or -1 as above.
  int32_t Pontos(const TDelaunay& m, const TCenaEntrada& e, bool medido);

  // The points of the moving view: every e.stepview-th vertex slot up to last, from a
  // client-side array made for the frame. Returns the number drawn, or -1 as above.
  int32_t PontosRaleados(const TDelaunay& m, const TCenaEntrada& e, int32_t last);

  // The contour lines of the visible shown triangles of m (segundo: the reference model's, in
  // the combined view), each segment with the width and colour of its level. False when the
  // buffer could not be made.
  bool Curvas(const TDelaunay& m, const TFrustum& f, bool segundo);

  // Frees the GL buffers; the context that made them must be current.
  void Libera();

  // Buffers filled so far (every rebuild counts).
  int64_t construcoes = 0;

 private:
  struct TLote;
  std::array<std::unique_ptr<TLote>, 6> lotes_;
  std::vector<float> raleados_;  // position and colour of each point
};

}  // namespace view
