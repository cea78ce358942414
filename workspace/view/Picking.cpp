/*
 * A drawing sink for selection. It takes the same draw calls as a frame, moves each vertex by the
 * pick matrix times the projection and view, and tests points, segments and triangles against the
 * clip volume. Each name that is hit gets a record of four words: 1, least depth, greatest depth
 * and the name, with depths scaled to 32 bits. LoadName and Termina close one name's record before
 * the next starts. GetPickedDelaunay runs the render callback through the sink, and
 * MarcaSelecionados sets the selected bit on the vertices and triangles the records name.
 */
#include "workspace/view/Picking.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Formatacao.h"
#include "triangulation/Delaunay.h"
#include "triangulation/Flags.h"
#include "workspace/view/PickIndex.h"

namespace view {

namespace {

// Signed distance of a clip-space point to the six planes of the clip volume.
float Plano(const QVector4D& p, int k) {
  // The point is inside the clip volume when all six values are ≥ 0, that is, -w ≤ x, y, z ≤ w.
  switch (k) {
    case 0: return p.w() + p.x();
    case 1: return p.w() - p.x();
    case 2: return p.w() + p.y();
    case 3: return p.w() - p.y();
    case 4: return p.w() + p.z();
    default: return p.w() - p.z();
  }
}

// Clips a polygon (or a segment given as two points) against the clip volume.
std::vector<QVector4D> Recorta(std::vector<QVector4D> poly) {
  // Clips against one plane at a time, keeping corners on the inside and adding a crossing point
  // on each edge that changes side. A two-point segment is walked as a→b and b→a, so its crossing
  // can appear twice, which leaves the depth range unchanged.
  for (int k = 0; k < 6 && !poly.empty(); ++k) {
    std::vector<QVector4D> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      const QVector4D& a = poly[i];
      const QVector4D& b = poly[(i + 1) % n];
      const float da = Plano(a, k), db = Plano(b, k);
      if (da >= 0) out.push_back(a);
      if ((da >= 0) != (db >= 0)) {
        // Fraction of the way from a to b where the edge meets the plane: da = 2 and db = -2 give
        // t = 0.5.
        const float t = da / (da - db);
        out.push_back(a + (b - a) * t);
      }
    }
    poly.swap(out);
  }
  return poly;
}

bool Dentro(const QVector4D& p) {
  for (int k = 0; k < 6; ++k)
    if (Plano(p, k) < 0) return false;
  return true;
}

// The models' indexes, kept from one selection to the next.
TIndicesCena& IndicesDaSelecao() {
  // A function-local static, so the indexes outlive each call and are shared by every selection
  // that asks for them.
  static TIndicesCena x;
  return x;
}

float ProfundidadeJanela(const QVector4D& p) {
  // Perspective divide, except when w is 0, where z is used as it is. The result is then mapped
  // from [-1, 1] to a [0, 1] depth.
  const float z = p.w() != 0 ? p.z() / p.w() : p.z();
  return std::clamp((z + 1) * 0.5f, 0.0f, 1.0f);
}

}  // namespace

QMatrix4x4 MatrizPick(float cx, float cy, float w, float h, int vw, int vh) {
  QMatrix4x4 m;
  // A rectangle of no size gives the identity.
  if (w <= 0 || h <= 0) return m;
  // Maps the w × h pick rectangle centred on (cx, cy) onto the whole clip range: for vw = 800, cx
  // = 400 and w = 10, the shift is 0 and the scale is 80.
  m.translate((vw - 2 * cx) / w, (vh - 2 * cy) / h, 0);
  m.scale(vw / w, vh / h, 1);
  return m;
}

TSinkSelecao::TSinkSelecao(const QMatrix4x4& projecao, bool cullFace) : m_(projecao), cull_(cullFace) {}

void TSinkSelecao::Enable(TEstadoGL s) {
  if (s == TEstadoGL::CullFace) cull_ = true;
}

void TSinkSelecao::Disable(TEstadoGL s) {
  if (s == TEstadoGL::CullFace) cull_ = false;
}

void TSinkSelecao::Begin(TPrimitiva p) {
  prim_ = p;
  dentro_ = true;
  vs_.clear();
}

void TSinkSelecao::Acerto(float zmin, float zmax) {
  acertou_ = true;
  zmin_ = std::min(zmin_, zmin);
  zmax_ = std::max(zmax_, zmax);
}

void TSinkSelecao::TestaTriangulo(const QVector4D& a, const QVector4D& b, const QVector4D& c) {
  // A triangle wholly inside comes out of the clipping as it went in.
  std::vector<QVector4D> p;
  // Without culling, a triangle wholly inside needs neither clipping nor winding, and its depth
  // range comes from its corners.
  if (Dentro(a) && Dentro(b) && Dentro(c)) {
    if (!cull_) {
      const float za = ProfundidadeJanela(a), zb = ProfundidadeJanela(b), zc = ProfundidadeJanela(c);
      Acerto(std::min({za, zb, zc}), std::max({za, zb, zc}));
      return;
    }
    p = {a, b, c};
  } else {
    p = Recorta({a, b, c});
  }
  // An edge or a corner touching the volume is a hit as well.
  if (p.empty()) return;
  if (cull_) {
    // Winding in window coordinates; counter-clockwise faces the viewer.
    double area = 0;
    const QVector4D q[3] = {a, b, c};
    bool frente = true;
    // When every corner is in front of the eye (w > 0), the corners give the winding. Otherwise
    // only the clipped polygon has a meaningful projection. A clipped polygon of fewer than 3
    // points keeps frente true.
    if (a.w() > 0 && b.w() > 0 && c.w() > 0) {
      for (int i = 0; i < 3; ++i) {
        const QVector4D& u = q[i];
        const QVector4D& v = q[(i + 1) % 3];
        area += double(u.x() / u.w()) * (v.y() / v.w()) - double(v.x() / v.w()) * (u.y() / u.w());
      }
      frente = area >= 0;
    } else if (p.size() >= 3) {
      for (size_t i = 0; i < p.size(); ++i) {
        const QVector4D& u = p[i];
        const QVector4D& v = p[(i + 1) % p.size()];
        area += double(u.x() / u.w()) * (v.y() / v.w()) - double(v.x() / v.w()) * (u.y() / u.w());
      }
      frente = area >= 0;
    }
    if (!frente) return;
  }
  // Starts inverted, so the first point sets both ends of the range.
  float zmin = 1, zmax = 0;
  for (const QVector4D& v : p) {
    zmin = std::min(zmin, ProfundidadeJanela(v));
    zmax = std::max(zmax, ProfundidadeJanela(v));
  }
  Acerto(zmin, zmax);
}

void TSinkSelecao::TestaSegmento(const QVector4D& a, const QVector4D& b) {
  const std::vector<QVector4D> p = Recorta({a, b});
  if (p.empty()) return;
  float zmin = 1, zmax = 0;
  for (const QVector4D& v : p) {
    zmin = std::min(zmin, ProfundidadeJanela(v));
    zmax = std::max(zmax, ProfundidadeJanela(v));
  }
  Acerto(zmin, zmax);
}

void TSinkSelecao::Vertex(float x, float y, float z) {
  // Vertices outside a Begin/End pair are ignored.
  if (!dentro_) return;
  const QVector4D c = m_ * QVector4D(x, y, z, 1);
  switch (prim_) {
    case TPrimitiva::Points: {
      bool in = true;
      for (int k = 0; k < 6 && in; ++k) in = Plano(c, k) >= 0;
      if (in) Acerto(ProfundidadeJanela(c), ProfundidadeJanela(c));
      break;
    }
    case TPrimitiva::Triangles:
      vs_.push_back(c);
      if (vs_.size() == 3) {
        TestaTriangulo(vs_[0], vs_[1], vs_[2]);
        vs_.clear();
      }
      break;
    case TPrimitiva::Lines:
      vs_.push_back(c);
      if (vs_.size() == 2) {
        TestaSegmento(vs_[0], vs_[1]);
        vs_.clear();
      }
      break;
    case TPrimitiva::LineLoop:
      // Each new vertex closes a segment with the one before it, and End closes the loop back to
      // the first.
      if (!vs_.empty()) TestaSegmento(vs_.back(), c);
      vs_.push_back(c);
      break;
  }
}

void TSinkSelecao::End() {
  if (prim_ == TPrimitiva::LineLoop && vs_.size() > 1) TestaSegmento(vs_.back(), vs_.front());
  vs_.clear();
  dentro_ = false;
}

void TSinkSelecao::LoadName(uint32_t name) {
  // Writes the previous name's record first, so hits are never charged to the new name.
  Termina();
  nome_ = name;
}

void TSinkSelecao::Termina() {
  if (!acertou_) return;
  // Depths in [0, 1] are scaled to the full unsigned 32-bit range.
  constexpr double kMax = 4294967295.0;
  buffer.push_back(1);
  buffer.push_back(static_cast<uint32_t>(std::llround(zmin_ * kMax)));
  buffer.push_back(static_cast<uint32_t>(std::llround(zmax_ * kMax)));
  buffer.push_back(nome_);
  ++hits;
  acertou_ = false;
  // The accumulator is reset inverted, so the next Acerto sets it.
  zmin_ = 1;
  zmax_ = 0;
}

std::vector<uint32_t> GetPickedDelaunay(const TViewCamera& camera, int w, int h, const TRetanguloJanela& r,
                                        bool faceCulling,
                                        const std::function<void(TDrawSink&, const TFrustum&)>& render,
                                        int32_t& hits, bool comIndice) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  const int cx = (r.Left + r.Right) / 2;
  // The window rectangle counts y downwards, while the pick matrix counts it upwards from the
  // bottom, hence h minus the middle.
  const int cy = h - (r.Top + r.Bottom) / 2;
  // A rectangle of zero width or height is widened to 1 pixel.
  const float lw = float(std::max(std::abs(r.Right - r.Left), 1));
  const float lh = float(std::max(std::abs(r.Bottom - r.Top), 1));
  const QMatrix4x4 pv = MatrizPick(float(cx), float(cy), lw, lh, w, h) * camera.Projecao(w, h) * camera.Vista();
  TSinkSelecao s(pv, faceCulling);
  if (comIndice) {
    s.indices = &IndicesDaSelecao();
    // Models may have changed since the last selection, so their vertex fingerprints are taken
    // afresh.
    s.indices->NovaPassagem();
  }
  if (render) render(s, TFrustum::DeMatriz(pv));
  // Writes the record of the last name loaded, which no later LoadName would close.
  s.Termina();
  hits = s.hits;
  return std::move(s.buffer);
}

void MarcaSelecionados(TDelaunay& m, const std::vector<uint32_t>& buffer, int32_t hits) {
  const int64_t tp = m.tPoints;
  for (int32_t k = 0; k < hits; ++k) {
    // Record k takes words 4k .. 4k+3, the name being the last. A buffer shorter than hits claims
    // stops the loop.
    const size_t at = 4 * size_t(k) + 3;
    if (at >= buffer.size()) break;
    const int64_t nome = buffer[at];
    // Names above tPoints stand for triangle number name − tPoints. Names 1 .. tPoints stand for
    // vertices, and 0 is passed over.
    if (nome > tp) {
      const int64_t t = nome - tp;
      if (t <= m.HowMany && t < m.Triangle.Count()) SetBit(m.Triangle[Integer(t)].Diversos, kBitSelecionado);
    } else if (nome > 0 && nome < m.Vertex.Count()) {
      SetBit(m.Vertex[Integer(nome)].Diversos, kBitSelecionado);
    }
  }
}

}  // namespace view
