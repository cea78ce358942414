// Break-line enforcement: segment ends snapped onto vertices, then each segment made a side of
// the mesh by replacing the triangles it crosses (the refill is in DelaunayBreakLinesRefill.cpp).
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/Runtime.h"
#include "triangulation/Delaunay.h"
#include "triangulation/DelaunayValid.h"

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

void TDelaunay::CalcularLinhaObrigatoria() {
  if (tLinhas <= 1) return;
  const Integer nLinhas = std::min(tLinhas - 1, Linha.Count() - 1);
  if (nLinhas < 1) return;
  // Room for the extra record and a flag for every triangle slot.
  if (!Triangle.EnsureCount(HowMany + 2, " Triangle - ")) return;
  iMaxTriangles = std::max(iMaxTriangles, Triangle.Count());
  // Flags for the triangles there are; the refill grows it with the triangles it adds.
  if (!DefineDynArrayPComplete(complete2, HowMany + 2)) return;

  QuickSortLinhas(Linha, 1, nLinhas);
  const Integer tick = tLinhas / 100;
  Integer passos = 0, posicao = 0;
  ReportStatus("Processando Linhas Obrigatórias. . .");
  if (PBar) {
    PBar->SetMin(0);
    PBar->SetMax(100);
  }
  ReduzLinhasAoPontoMaisProximo(Linha, tLinhas);
  // Snapping can reverse a segment's x order.
  QuickSortLinhas(Linha, 1, nLinhas);

  // One switched-off record, its corners cleared so that no stale triangle can be taken for
  // a crossed one.
  ++HowMany;
  dTriangle& extra = Triangle[HowMany];
  extra.vv0 = extra.vv1 = extra.vv2 = 0;
  extra.id = 0;
  extra.Diversos = 0;
  extra.Invalido = true;

  for (Integer i = 1; i <= nLinhas; ++i) {
    if (++passos >= tick) {
      passos = 0;
      ++posicao;
      platform::ProcessMessages();
      if (Parar) break;
      if (PBar) PBar->SetPosition(posicao);
    }
    const dLinha& s = Linha[i];
    if (s.i1 == 0 || s.i2 == 0 || s.i1 == s.i2) continue;
    QuickSortTrianguloeComplete2(Triangle, Vertex, 1, HowMany, complete2);
    Integer n = 0;
    n = ProcessaLinhaObrigatoria(complete2, Triangle, Vertex, i, n);
    HowMany += n;
  }
  FreeDynArray(complete2);
#ifndef NDEBUG
  // The refill replaces triangles in place and appends others; the neighbour table is not
  // brought up to date here, so only the corners and the overlap are checked.
  const std::string falha = VerificaModelo(*this, false);
  if (!falha.empty()) std::fprintf(stderr, "break-line enforcement left a faulty model: %s\n", falha.c_str());
  assert(falha.empty());
#endif
}

Integer TDelaunay::ProcessaLinhaObrigatoria(TDComplete& c2, TDTriangle& t, TDVertex& v, Integer i,
                                            Integer& count) {
  const dLinha& s = Linha[i];
  const double x1 = s.x1, y1 = s.y1, x2 = s.x2, y2 = s.y2;
  std::vector<Integer> Lista;
  if (!c2.EnsureCount(HowMany + 1, " Complete - ")) return count;

  // Returns true when the scan may stop: every later triangle begins right of the segment.
  auto examina = [&](Integer j) {
    const dTriangle& d = t[j];
    const dVertex& a = v[d.vv0];
    const dVertex& b = v[d.vv1];
    const dVertex& c = v[d.vv2];
    const bool hit = TriangleIntersectLados(x1, y1, x2, y2, a.x, a.y, b.x, b.y, c.x, c.y);
    const double x100 = ModeloSobreCurvasdeNivel ? c.x - a.x : 0.0;
    if (c.x + x100 < x1)
      c2[j] = 1;  // wholly left of this segment, and so of every later one
    else if (hit)
      Lista.push_back(j);
    return a.x - x100 > x2;
  };
  for (Integer j = 1; j <= HowMany; ++j) {
    if (c2[j]) continue;
    if (examina(j)) break;
  }
  // The stop may have come before the last triangle.
  if (HowMany >= 1 && !c2[HowMany]) examina(HowMany);

  Integer r = 0;
  if (!Lista.empty()) r = CriaNovosTriangulos(c2, t, v, i, Lista, count);
  return count + r;
}
