#pragma once
// A 10 x 10 m square of two triangles, each with corners of its own, as the clipping of a
// volume calculation leaves a surface: the second triangle's corners moved by dx (and its two
// lower ones raised by dz). With a sliver, a third triangle two of whose corners lie 1e-7
// apart. The writers must join corners at one place.
#include "triangulation/Delaunay.h"

namespace testsupport {

inline bool QuadradoComCantosProprios(TDelaunay& m, double dx, double dz, bool sliver) {
  if (!m.InicializaMemoriaTodos(30)) return false;
  m.InicializarTriangulos();
  m.TranslacaoX = 510000;
  m.TranslacaoY = 7450000;
  m.AddPoint(0, 0, 800);
  m.AddPoint(10, 0, 801);
  m.AddPoint(10, 10, 802);
  m.AddPoint(dx, 0, 800 + dz);
  m.AddPoint(10 + dx, 10, 802 + dz);
  m.AddPoint(dx, 10, 801);
  m.Triangle[1] = dTriangle{1, 2, 3};
  m.Triangle[2] = dTriangle{4, 5, 6};
  m.HowMany = 2;
  if (sliver) {
    m.AddPoint(10, 1e-7, 801);
    m.Triangle[++m.HowMany] = dTriangle{1, 2, 7};
  }
  return true;
}

}  // namespace testsupport
