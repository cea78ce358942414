#pragma once
// Small surface models for the view tests: vertices and triangles given directly.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <vector>

#include "triangulation/Delaunay.h"
#include "workspace/view/Cena.h"
#include "workspace/view/Picking.h"

namespace viewtest {

struct Tri {
  int a, b, c;
};

// Vertices in slots 1 .. n with tPoints = n, triangles 1 .. m, extra colours allocated, file
// colour (10, 20, 30). Slot n is a point where a triangle uses it, as a compaction leaves the
// last vertex; otherwise it stands for the free slot after the points.
inline std::unique_ptr<TDelaunay> Modelo(std::initializer_list<std::tuple<double, double, double>> pts,
                                         std::initializer_list<Tri> tris = {}) {
  auto m = std::make_unique<TDelaunay>();
  const int n = static_cast<int>(pts.size());
  m->Vertex.Allocate(n + 6, " Vertex - ");
  m->Triangle.Allocate(static_cast<int>(tris.size()) + 6, " Triangle - ");
  m->CorExtra.Allocate(n + 6, " Cor - ");
  m->MemoriaCorExtraAlocada = true;
  m->iMaxVertex = n + 5;
  int i = 1;
  for (const auto& [x, y, z] : pts) {
    dVertex& v = m->Vertex[i++];
    v.x = x;
    v.y = y;
    v.z = z;
    v.r = 10;
    v.g = 20;
    v.b = 30;
  }
  m->tPoints = n;
  int k = 1;
  for (const Tri& t : tris) {
    dTriangle& d = m->Triangle[k++];
    d.vv0 = t.a;
    d.vv1 = t.b;
    d.vv2 = t.c;
  }
  m->HowMany = static_cast<int>(tris.size());
  return m;
}

// A 2 x 2 square of two counter-clockwise triangles at elevation z, plus the free slot at its
// middle.
inline std::unique_ptr<TDelaunay> Quadrado(double z = 10, double lado = 2) {
  return Modelo({{0, 0, z}, {lado, 0, z}, {lado, lado, z}, {0, lado, z}, {lado / 2, lado / 2, z}},
                {{1, 2, 3}, {1, 3, 4}});
}

// An n x n grid of rolling terrain, passo apart, two triangles per cell (or points alone),
// every corner shuffled a little so that no two triangles share a normal.
inline std::unique_ptr<TDelaunay> Terreno(int n, double passo, double z0, uint32_t semente, bool triangulos = true) {
  auto m = std::make_unique<TDelaunay>();
  const int nv = n * n, nt = triangulos ? 2 * (n - 1) * (n - 1) : 0;
  m->Vertex.Allocate(nv + 6, " Vertex - ");
  m->Triangle.Allocate(nt + 6, " Triangle - ");
  m->CorExtra.Allocate(nv + 6, " Cor - ");
  m->MemoriaCorExtraAlocada = true;
  m->iMaxVertex = nv + 5;
  uint32_t s = semente;
  auto aleatorio = [&s] {
    s = s * 1664525u + 1013904223u;
    return double(s >> 8) / double(1u << 24);
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      dVertex& v = m->Vertex[1 + i * n + j];
      v.x = passo * (i + 0.15 * aleatorio());
      v.y = passo * (j + 0.15 * aleatorio());
      v.z = z0 + 4 * std::sin(v.x / (4.5 * passo)) + 3 * std::cos(v.y / (3.5 * passo)) + 0.5 * aleatorio();
      v.r = uint8_t(40 + 5 * i);
      v.g = uint8_t(200 - 3 * j);
      v.b = uint8_t(17 * (i + j));
    }
  m->tPoints = nv;
  int k = 1;
  for (int i = 0; triangulos && i + 1 < n; ++i)
    for (int j = 0; j + 1 < n; ++j) {
      const int a = 1 + i * n + j, b = a + n, c = b + 1, d = a + 1;
      m->Triangle[k++] = dTriangle{a, b, c};
      m->Triangle[k++] = dTriangle{a, c, d};
    }
  m->HowMany = nt;
  m->trixmin = m->triymin = 0;
  m->trixmax = m->triymax = passo * (n - 1);
  m->trizmin = z0 - 8;
  m->trizmax = z0 + 8;
  return m;
}

// The selection pass over rect of the measured model alone, as the window runs it; hits
// receives the number of records.
inline std::vector<uint32_t> Seleciona(TDelaunay& m, const view::TViewCamera& c, int w, int h,
                                       const view::TRetanguloJanela& r, bool pointView, bool cull, int32_t& hits,
                                       bool comIndice = true) {
  view::TCenaEntrada e;
  e.material = &m;
  e.arquivoaberto = true;
  e.selecionando = true;
  e.pointView = pointView;
  return view::GetPickedDelaunay(
      c, w, h, r, cull,
      [&](view::TDrawSink& s, const view::TFrustum& f) {
        e.frustum = f;
        view::PilhasRender(s, e);
      },
      hits, comIndice);
}

}  // namespace viewtest
