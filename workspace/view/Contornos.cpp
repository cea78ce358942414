#include "workspace/view/Contornos.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "triangulation/Delaunay.h"
#include "triangulation/Flags.h"
#include "workspace/view/Camera.h"
#include "workspace/view/Cena.h"
#include "workspace/view/VertexBuffers.h"

namespace view {

namespace {

struct Ponto {
  float x, y, z;
};

// Crossing of level c with edge a-b. A vertex counts as below when it lies on the level, so
// a level through a vertex or along an edge is crossed by exactly two edges of the triangle
// (never a division by zero), and an edge lying on the level belongs to the triangle above it.
// The point is computed from the lower end, so two triangles sharing the edge get the same point.
bool Cruza(const Ponto& a, const Ponto& b, float c, Ponto& p) {
  const Ponto& lo = a.z <= b.z ? a : b;
  const Ponto& hi = a.z <= b.z ? b : a;
  if (!(lo.z <= c && c < hi.z)) return false;
  if (c == lo.z) {
    p = {lo.x, lo.y, c};
    return true;
  }
  const double t = (double(c) - lo.z) / (double(hi.z) - lo.z);
  p = {float(lo.x + (double(hi.x) - lo.x) * t), float(lo.y + (double(hi.y) - lo.y) * t), c};
  return true;
}

void DesenhaTriangulos(TDrawSink& s, const TFrustum& f, const TDelaunay& m, TLinhasCurva& linhas) {
  const int32_t ultimo = m.UltimoTriangulo();
  for (int32_t i = 1; i <= ultimo; ++i) {
    const dTriangle& t = m.Triangle[i];
    if (TrianguloInvisivel(m, i, f) || t.Invalido || (t.Diversos & kDiversosEscondido)) continue;
    const dVertex& p = m.Vertex[t.vv0];
    const dVertex& q = m.Vertex[t.vv1];
    const dVertex& r = m.Vertex[t.vv2];
    interpolacurvas(linhas, float(p.x), float(p.y), float(p.z), float(q.x), float(q.y), float(q.z), float(r.x),
                    float(r.y), float(r.z), kIntervaloCurvas);
    if (linhas.empty()) continue;
    for (const TLinhaCurva& l : linhas) {
      if (ehcurvamestra(l.z0)) {
        s.LineWidth(4);
        s.Color3ub(128, 105, 0);
      } else {
        s.LineWidth(2);
        s.Color3ub(209, 105, 0);
      }
      s.Begin(TPrimitiva::Lines);
      s.Vertex(l.x0, l.y0, l.z0);
      s.Vertex(l.x1, l.y1, l.z1);
      s.End();
    }
    s.LineWidth(1);
  }
}

}  // namespace

void interpolacurvas(TLinhasCurva& linhas, float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                     float y2, float z2, float intervalo) {
  linhas.clear();
  const Ponto v[3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}};
  const float zmin = std::min({z0, z1, z2});
  const float zmax = std::max({z0, z1, z2});
  if (!(intervalo > 0) || !std::isfinite(zmin) || !std::isfinite(zmax)) return;
  // The lowest whole level at or above the lowest vertex: a triangle resting on a level
  // contributes the part of that level that lies on it.
  float c = std::ceil(zmin);
  for (int n = 0; n < kMaxNiveisPorTriangulo; ++n) {
    TLinhaCurva l{kSemPonta, 0, 0, kSemPonta, 0, 0};
    for (int k = 0; k < 3; ++k) {
      Ponto p;
      if (!Cruza(v[k], v[(k + 1) % 3], c, p)) continue;
      if (l.x0 == kSemPonta) {
        l.x0 = p.x, l.y0 = p.y, l.z0 = p.z;
      } else {
        l.x1 = p.x, l.y1 = p.y, l.z1 = p.z;
      }
    }
    // A level that only touches the triangle at one vertex gives no line there.
    const bool ponto = l.x0 == l.x1 && l.y0 == l.y1;
    if (l.x0 != kSemPonta && l.x1 != kSemPonta && !ponto) linhas.push_back(l);
    c = c + intervalo;
    if (c > zmax) break;
  }
}

bool ehcurvamestra(float z) {
  const long double q = static_cast<long double>(z) / 5;
  return q - std::trunc(q) == 0;
}

void desenhacurvasdenivel(TDrawSink& s, const TFrustum& f, const TDelaunay* material, const TDelaunay* planoRef,
                          bool combinado) {
  TLinhasCurva linhas;
  TBuffersCena* b = s.Retidos();
  if (material && !(b && b->Curvas(*material, f, false))) DesenhaTriangulos(s, f, *material, linhas);
  if (combinado && planoRef && !(b && b->Curvas(*planoRef, f, true))) DesenhaTriangulos(s, f, *planoRef, linhas);
}

}  // namespace view
