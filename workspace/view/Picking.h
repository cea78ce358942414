#pragma once
// The selection pass of the 3D view: the scene is drawn once more, restricted to a window
// rectangle, into a sink that tests every named point and triangle against the pick volume on
// the CPU (points inside, triangles with any part inside, back faces skipped while face
// culling is on), and hands back hit records laid out as the GL selection buffer.
#include <QMatrix4x4>
#include <QVector4D>
#include <cstdint>
#include <functional>
#include <vector>

#include "workspace/view/Camera.h"
#include "workspace/view/Cena.h"

class TDelaunay;

namespace view {

// A rectangle in window pixels, y from the top: press point and release point.
struct TRetanguloJanela {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The pick matrix for a region centred at (cx, cy) (y from the bottom) of size w x h pixels in
// a viewport of vw x vh pixels: it maps the region onto the whole clip volume.
QMatrix4x4 MatrizPick(float cx, float cy, float w, float h, int vw, int vh);

class TSinkSelecao : public TDrawSink {
 public:
  // projecao: pick matrix x projection x view. cullFace: the face culling state at the start.
  TSinkSelecao(const QMatrix4x4& projecao, bool cullFace);

  // Records (1, zmin, zmax, name), one per run of hit primitives under one loaded name.
  std::vector<uint32_t> buffer;
  int32_t hits = 0;
  // Closes the last record; call after the drawing.
  void Termina();

  void ApplyMaterial(const std::string&) override {}
  void UnApplyMaterial() override {}
  void Enable(TEstadoGL s) override;
  void Disable(TEstadoGL s) override;
  void PointSize(float) override {}
  void LineWidth(float) override {}
  void Begin(TPrimitiva p) override;
  void End() override;
  void Vertex(float x, float y, float z) override;
  void Normal(float, float, float) override {}
  void Color3ub(uint8_t, uint8_t, uint8_t) override {}
  void Color3f(float, float, float) override {}
  void TexCoord(float, float) override {}
  void BindTexture(uint32_t) override {}
  void LoadName(uint32_t name) override;
  TIndicesCena* Indices() override { return indices; }

  // Where the visible items are found; none: each item is tested in turn.
  TIndicesCena* indices = nullptr;

 private:
  void Acerto(float zmin, float zmax);
  void TestaTriangulo(const QVector4D& a, const QVector4D& b, const QVector4D& c);
  void TestaSegmento(const QVector4D& a, const QVector4D& b);
  QMatrix4x4 m_;
  bool cull_;
  TPrimitiva prim_ = TPrimitiva::Points;
  bool dentro_ = false;
  std::vector<QVector4D> vs_;
  uint32_t nome_ = 0;
  bool acertou_ = false;
  float zmin_ = 1, zmax_ = 0;
};

// The selection pass over rect in a viewer of w x h pixels: draws the scene through render
// (given the pick frustum) and returns the hit records; hits receives their number. A
// rectangle of no width or no height counts as one pixel in that direction. comIndice: the
// items are found through the spatial index of each model (the same hits, sooner).
std::vector<uint32_t> GetPickedDelaunay(const TViewCamera& camera, int w, int h, const TRetanguloJanela& rect,
                                        bool faceCulling,
                                        const std::function<void(TDrawSink&, const TFrustum&)>& render,
                                        int32_t& hits, bool comIndice = true);

// Sets the selected bit of the measured items the records name: vertex i as i, triangle i as
// tPoints + i. Names of no vertex slot or no existing triangle are passed over.
void MarcaSelecionados(TDelaunay& m, const std::vector<uint32_t>& buffer, int32_t hits);

}  // namespace view
