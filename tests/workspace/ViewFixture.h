#pragma once
// Small surface models for the view tests: vertices and triangles given directly.
#include <initializer_list>
#include <memory>
#include <tuple>

#include "triangulation/Delaunay.h"

namespace viewtest {

struct Tri {
  int a, b, c;
};

// Vertices in slots 1 .. n with tPoints = n (the last slot is drawn like the others),
// triangles 1 .. m, extra colours allocated, file colour (10, 20, 30).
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

// A 2 x 2 square of two counter-clockwise triangles at elevation z, plus one more slot.
inline std::unique_ptr<TDelaunay> Quadrado(double z = 10, double lado = 2) {
  return Modelo({{0, 0, z}, {lado, 0, z}, {lado, lado, z}, {0, lado, z}, {lado / 2, lado / 2, z}},
                {{1, 2, 3}, {1, 3, 4}});
}

}  // namespace viewtest
