// Break-line enforcement: segment ends snapped onto vertices, then each segment made a side of
// the mesh by replacing the triangles it crosses (the refill is in DelaunayBreakLinesRefill.cpp).
#include <cmath>
#include <utility>

#include "triangulation/Delaunay.h"

// ---- segment tests ----

bool DoLinesIntersect(double XA, double YA, double XB, double YB, double XC, double YC, double XD,
                      double YD) {
  auto same = [](double x1, double y1, double x2, double y2) {
    return std::fabs(x1 - x2) < 1e-6 && std::fabs(y1 - y2) < 1e-6;
  };
  // Segments that share an end do not cross.
  if (same(XA, YA, XC, YC) || same(XA, YA, XD, YD) || same(XB, YB, XC, YC) ||
      same(XB, YB, XD, YD))
    return false;
  using Ext = long double;
  const Ext b = (Ext(XB) - XA) * (Ext(YD) - YC) - (Ext(YB) - YA) * (Ext(XD) - XC);
  Ext r = 10, s = 10;  // parallel segments never meet
  if (b != 0) {
    r = ((Ext(YA) - YC) * (Ext(XD) - XC) - (Ext(XA) - XC) * (Ext(YD) - YC)) / b;
    s = ((Ext(YA) - YC) * (Ext(XB) - XA) - (Ext(XA) - XC) * (Ext(YB) - YA)) / b;
  }
  return r >= 0 && r <= 1 && s >= 0 && s <= 1;
}

bool TDelaunay::TriangleIntersectLados(double X, double Y, double X1, double Y1, double XV0,
                                       double YV0, double XV1, double YV1, double XV2,
                                       double YV2) const {
  const double symin = std::min(Y, Y1), symax = std::max(Y, Y1);
  const double tymin = std::min(YV0, std::min(YV1, YV2));
  const double tymax = std::max(YV0, std::max(YV1, YV2));
  if (tymax < symin || tymin > symax) return false;
  return DoLinesIntersect(X, Y, X1, Y1, XV0, YV0, XV1, YV1) ||
         DoLinesIntersect(X, Y, X1, Y1, XV1, YV1, XV2, YV2) ||
         DoLinesIntersect(X, Y, X1, Y1, XV2, YV2, XV0, YV0);
}

void SortLadosTriangulo(TDTriangle& t, const TDVertex& v, Integer tri) {
  dTriangle& d = t[tri];
  if (v[d.vv1].x < v[d.vv0].x) std::swap(d.vv0, d.vv1);
  if (v[d.vv2].x < v[d.vv0].x) std::swap(d.vv0, d.vv2);
  if (v[d.vv2].x < v[d.vv1].x) std::swap(d.vv1, d.vv2);
}

// ---- snapping ----

Integer TDelaunay::PontoMaisProximoTotal(TDVertex& v, Integer nPoints, double x, double y) {
  Integer best = 0;
  double dmin = 1e99;
  const Integer last = std::min(nPoints - 1, v.Count() - 1);
  for (Integer k = 1; k <= last; ++k) {
    const double dx = x - v[k].x, dy = y - v[k].y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d < dmin) {
      dmin = d;
      best = k;
    }
  }
  return best;
}

void TDelaunay::ReduzLinhasAoPontoMaisProximo(TDLinha& l, Integer nLinhas) {
  const Integer last = std::min(nLinhas - 1, l.Count() - 1);
  for (Integer k = 1; k <= last; ++k) {
    dLinha& s = l[k];
    Integer p = PontoMaisProximoTotal(Vertex, tPoints, s.x1, s.y1);
    if (p != 0) {
      s.x1 = Vertex[p].x;
      s.y1 = Vertex[p].y;
      s.i1 = p;
    }
    p = PontoMaisProximoTotal(Vertex, tPoints, s.x2, s.y2);
    if (p != 0) {
      s.x2 = Vertex[p].x;
      s.y2 = Vertex[p].y;
      s.i2 = p;
    }
  }
}

// ---- enforcement ----

void TDelaunay::CalcularLinhaObrigatoria() {}

Integer TDelaunay::ProcessaLinhaObrigatoria(TDComplete& c2, TDTriangle& t, TDVertex& v, Integer i,
                                            Integer& count) {
  return count;
}

Integer TDelaunay::CriaNovosTriangulos(TDComplete& c2, TDTriangle& t, TDVertex& v, Integer seg,
                                       std::vector<Integer>& Lista, Integer count) {
  return 0;
}
