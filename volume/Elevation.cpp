// Elevation of a point on a triangulated surface and the triangle that holds a point.
#include <algorithm>
#include <cmath>

#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

namespace UVolume {

namespace {

bool TrianguloExiste(const TDelaunay& model, int32_t t) {
  return t >= 1 && t <= model.HowMany && t < model.Triangle.Count();
}

// Barycentric evaluation on triangle t; a weight below `tol` means outside.
Extended Baricentrica(const TDelaunay& model, int32_t t, Extended x, Extended y, Extended tol) {
  const dTriangle& tri = model.Triangle[t];
  const int32_t n = model.Vertex.Count();
  if (tri.vv0 < 0 || tri.vv0 >= n || tri.vv1 < 0 || tri.vv1 >= n || tri.vv2 < 0 || tri.vv2 >= n) return kSemCota;
  const dVertex& v0 = model.Vertex[tri.vv0];
  const dVertex& v1 = model.Vertex[tri.vv1];
  const dVertex& v2 = model.Vertex[tri.vv2];
  const Extended x0 = v0.x, y0 = v0.y, x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;
  const Extended D = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  if (D == 0 || std::isnan(D)) return kSemCota;
  const Extended n0 = (x1 - x) * (y2 - y) - (x2 - x) * (y1 - y);
  const Extended n1 = (x2 - x) * (y0 - y) - (x0 - x) * (y2 - y);
  const Extended n2 = (x0 - x) * (y1 - y) - (x1 - x) * (y0 - y);
  // Every weight must pass, so a point plainly outside is turned away before dividing: a weight
  // below twice the tolerance stays below it whatever the rounding of the product and quotient.
  const Extended limite = 2 * tol * D;
  if (D > 0 ? (n0 < limite || n1 < limite || n2 < limite) : (n0 > limite || n1 > limite || n2 > limite))
    return kSemCota;
  const Extended w0 = n0 / D;
  if (!(w0 >= tol)) return kSemCota;
  const Extended w1 = n1 / D;
  if (!(w1 >= tol)) return kSemCota;
  const Extended w2 = n2 / D;
  if (!(w2 >= tol)) return kSemCota;
  return w0 * v0.z + w1 * v1.z + w2 * v2.z;
}

// Triangle numbers are tried in ascending order, so the first hit and the hint do not depend
// on how candidates are pruned.
template <class Candidate>
Extended Procura(const TDelaunay& model, int32_t& hint, Extended x, Extended y, Candidate candidate) {
  hint = -1;
  const int32_t last = std::min<int32_t>(model.HowMany, model.Triangle.Count() - 1);
  for (int32_t t = 1; t <= last; ++t) {
    if (model.Triangle[t].Invalido) continue;
    if (!candidate(t)) continue;
    const Extended z = InterpolaCota(model, t, x, y);
    if (z != kSemCota) {
      hint = t;
      return z;
    }
  }
  return kSemCota;
}

// The boxes are widened by a rounding margin: a point a few ulps outside an axis-parallel
// side still has a valid weight, and must not be reported as missing. The grid's padding
// depends on this margin.
Extended MargemCaixa(Extended v) { return 1e-6 * std::max<Extended>(1, std::fabs(v)); }

bool NaCaixa(const tlimitTri& b, Extended x, Extended y, Extended ex, Extended ey) {
  return b.esq - ex <= x && x <= b.dir + ex && b.inf - ey <= y && y <= b.sup + ey;
}

bool NaCaixa(const tlimitTri& b, Extended x, Extended y) { return NaCaixa(b, x, y, MargemCaixa(x), MargemCaixa(y)); }

// The point-in-triangle test accepts nothing farther than about 1e-10 from the triangle, so a
// point well outside its box can be passed over without building the ring. Anything not
// finite goes to the full test.
bool LongeDaCaixa(const TDelaunay& model, const dTriangle& tri, Extended x, Extended y) {
  const int32_t n = model.Vertex.Count();
  if (tri.vv0 < 0 || tri.vv0 >= n || tri.vv1 < 0 || tri.vv1 >= n || tri.vv2 < 0 || tri.vv2 >= n) return false;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  const dVertex& a = model.Vertex[tri.vv0];
  const dVertex& b = model.Vertex[tri.vv1];
  const dVertex& c = model.Vertex[tri.vv2];
  for (const double v : {a.x, a.y, b.x, b.y, c.x, c.y})
    if (!std::isfinite(v)) return false;
  const Extended xmin = std::min({a.x, b.x, c.x}), xmax = std::max({a.x, b.x, c.x});
  const Extended ymin = std::min({a.y, b.y, c.y}), ymax = std::max({a.y, b.y, c.y});
  const Extended pad =
      1e-6L * std::max({Extended{1}, std::fabs(xmin), std::fabs(xmax), std::fabs(ymin), std::fabs(ymax)});
  return x < xmin - pad || x > xmax + pad || y < ymin - pad || y > ymax + pad;
}

}  // namespace

bool ExtensaoX(const TDelaunay& model, int32_t t, Extended& xmin, Extended& xmax) {
  // The window is meant as the triangle's x extent; taking it from all three corners gives
  // the same answer on x-sorted triangles and stays right on unsorted ones.
  const dTriangle& tri = model.Triangle[t];
  const int32_t n = model.Vertex.Count();
  if (tri.vv0 < 0 || tri.vv0 >= n || tri.vv1 < 0 || tri.vv1 >= n || tri.vv2 < 0 || tri.vv2 >= n) return false;
  const double a = model.Vertex[tri.vv0].x, b = model.Vertex[tri.vv1].x, c = model.Vertex[tri.vv2].x;
  xmin = std::min({a, b, c});
  xmax = std::max({a, b, c});
  return true;
}

bool NaJanela(const TDelaunay& model, int32_t t, Extended x) {
  Extended xmin, xmax;
  return ExtensaoX(model, t, xmin, xmax) && xmin <= x + 1 && xmax >= x - 1;
}

Extended InterpolaTriangulo(const TDelaunay& model, int32_t t, Extended x, Extended y) {
  if (!TrianguloExiste(model, t) || model.Triangle[t].Invalido) return kSemCota;
  return Baricentrica(model, t, x, y, -1e-4);
}

Extended InterpolaCota(const TDelaunay& model, int32_t t, Extended x, Extended y) {
  if (!TrianguloExiste(model, t)) return kSemCota;
  return Baricentrica(model, t, x, y, -0.001);
}

Extended Interpola(const TDelaunay& model, int32_t& hint, Extended x, Extended y) {
  return Procura(model, hint, x, y, [&](int32_t t) { return NaJanela(model, t, x); });
}

Extended Interpola(const TDelaunay& model, int32_t& hint, Extended x, Extended y, const TIndiceJanelas& indice) {
  if (!indice.Serve(model) || !std::isfinite(x)) return Interpola(model, hint, x, y);
  hint = -1;
  for (const int32_t t : indice.Candidatos(x)) {
    if (model.Triangle[t].Invalido) continue;
    if (!NaJanela(model, t, x)) continue;
    const Extended z = InterpolaCota(model, t, x, y);
    if (z != kSemCota) {
      hint = t;
      return z;
    }
  }
  return kSemCota;
}

Extended Interpola2(const TDelaunay& model, int32_t& hint, Extended x, Extended y, const tlimitsTri& boxes) {
  return Procura(model, hint, x, y, [&](int32_t t) {
    return static_cast<size_t>(t) < boxes.size() && NaCaixa(boxes[static_cast<size_t>(t)], x, y);
  });
}

Extended Interpola2(const TDelaunay& model, int32_t& hint, Extended x, Extended y, const tlimitsTri& boxes,
                    const TIndiceCaixas& indice) {
  // The grid places finite points only; anything else takes the full scan.
  if (!indice.Serve(model, boxes) || !std::isfinite(x) || !std::isfinite(y))
    return Interpola2(model, hint, x, y, boxes);
  hint = -1;
  // Most candidates fail the box test, which reads one record; the triangle is read only
  // for those that pass.
  const Extended ex = MargemCaixa(x), ey = MargemCaixa(y);
  for (const int32_t t : indice.Candidatos(x, y)) {
    if (!NaCaixa(boxes[static_cast<size_t>(t)], x, y, ex, ey)) continue;
    if (model.Triangle[t].Invalido) continue;
    const Extended z = InterpolaCota(model, t, x, y);
    if (z != kSemCota) {
      hint = t;
      return z;
    }
  }
  return kSemCota;
}

Extended InterpolaTrianguloNaVia(const TDelaunay& model, const tVia& list, Extended x, Extended y) {
  const int32_t n = std::min<int32_t>(list.count, static_cast<int32_t>(list.via.size()));
  for (int32_t k = 0; k < n; ++k) {
    const Extended z = InterpolaTriangulo(model, list.via[static_cast<size_t>(k)], x, y);
    if (z != kSemCota) return z;
  }
  return kSemCota;
}

void InterpolaCotaLinha(const TDelaunay& model, Tpontos& polygon) {
  // Building the buckets costs about one full scan; worth it from a few points on.
  TIndiceJanelas indice;
  if (polygon.Length() >= 4 && IndiceCaixasEmUso()) indice = TIndiceJanelas(model);
  for (int32_t i = 0; i < polygon.Length(); ++i) {
    int32_t hint = -1;
    const Extended z = Interpola(model, hint, polygon[i].x, polygon[i].y, indice);
    polygon[i].z = z == kSemCota ? kCotaPoligonoAusente : z;
  }
}

tlimitTri CalculaLimitesTri(const TDelaunay& model, int32_t t) {
  const dTriangle& tri = model.Triangle[t];
  const dVertex& a = model.Vertex[tri.vv0];
  const dVertex& b = model.Vertex[tri.vv1];
  const dVertex& c = model.Vertex[tri.vv2];
  tlimitTri r;
  r.esq = std::min({a.x, b.x, c.x});
  r.dir = std::max({a.x, b.x, c.x});
  r.inf = std::min({a.y, b.y, c.y});
  r.sup = std::max({a.y, b.y, c.y});
  return r;
}

// Triangles are sorted by the x of their first corner. The start is the highest-numbered
// triangle whose first corner lies at or left of the point (within 1e-6); from there every
// triangle down to 1 is tested.
int32_t IndiceTriangulo(const tptLinha& pt, const TDelaunay& model, int32_t lo, int32_t hi) {
  const int32_t last = std::min<int32_t>(model.HowMany, model.Triangle.Count() - 1);
  if (last < 1) return -1;
  lo = std::clamp(lo, 1, last);
  hi = std::clamp(hi, lo, last);
  auto x0 = [&](int32_t k) -> Extended { return model.Vertex[model.Triangle[k].vv0].x; };
  // Last k in lo..hi with x0(k) <= pt.e + 1e-6 (a prefix on sorted triangles).
  int32_t a = lo, b = hi, start = lo - 1;
  while (a <= b) {
    const int32_t m = a + (b - a) / 2;
    if (x0(m) <= pt.e + 1e-6) {
      start = m;
      a = m + 1;
    } else {
      b = m - 1;
    }
  }
  if (start < 1) start = lo;
  TPonto p;
  p.x = pt.e;
  p.y = pt.n;
  const bool filtrar = IndiceCaixasEmUso();
  for (int32_t k = start; k >= 1; --k) {
    if (filtrar && LongeDaCaixa(model, model.Triangle[k], p.x, p.y)) continue;
    if (PontoDentroTriangulo(model.Triangle[k], model.Vertex, p)) return k;
  }
  return -1;
}

int32_t ContaTriangulos(const TDelaunay& model) {
  int32_t n = 0;
  const int32_t last = std::min<int32_t>(model.HowMany, model.Triangle.Count() - 1);
  for (int32_t t = 1; t <= last; ++t)
    if (!model.Triangle[t].Invalido) ++n;
  return n;
}

}  // namespace UVolume
