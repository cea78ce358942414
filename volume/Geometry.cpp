// Plane geometry of the volume routines: the point-list handle, areas, angles, distances,
// point-in-polygon tests and segment crossings.
#include <algorithm>
#include <cmath>

#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

namespace UVolume {

namespace {

const Extended kPi = std::acos(-1.0L);

}  // namespace

// ---- Tpontos ----

Tpontos::Tpontos(std::initializer_list<TPonto> pts) {
  if (pts.size() > 0) p_ = std::make_shared<std::vector<TPonto>>(pts);
}

void Tpontos::MakeUnique() {
  if (!p_) {
    p_ = std::make_shared<std::vector<TPonto>>();
  } else if (p_.use_count() > 1) {
    p_ = std::make_shared<std::vector<TPonto>>(*p_);
  }
}

void Tpontos::SetLength(int32_t n) {
  if (n <= 0) {
    p_.reset();
    return;
  }
  MakeUnique();
  p_->resize(static_cast<size_t>(n));
}

void Tpontos::Append(const TPonto& pt) {
  TPonto copy = pt;  // pt may be an element of this very array
  MakeUnique();
  p_->push_back(std::move(copy));
}

Tpontos copiaArea(const Tpontos& P) {
  Tpontos r;
  r.SetLength(P.Length());
  for (int32_t i = 0; i < P.Length(); ++i) r[i] = P[i];
  return r;
}

// ---- measures ----

Extended Calcula_Area(const Tpontos& P) {
  const int32_t n = P.Length();
  if (n < 3) return 0;
  Extended s = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TPonto& prev = P[(i + n - 1) % n];
    const TPonto& next = P[(i + 1) % n];
    s += P[i].x * (prev.y - next.y);
  }
  return std::fabs(s) / 2;
}

Extended azimute(Extended a1, Extended b1, Extended a2, Extended b2) {
  const Extended d1 = a2 - a1;
  const Extended d2 = b2 - b1;
  if (d1 == 0) {
    if (d2 > 0) return 90;
    if (d2 < 0) return 270;
    return 0;
  }
  if (d2 == 0) return d1 > 0 ? 0 : 180;
  const Extended r = std::fabs(std::atan(d2 / d1)) * 180 / kPi;
  if (d1 > 0 && d2 > 0) return r;
  if (d1 < 0 && d2 > 0) return 180 - r;
  if (d1 < 0 && d2 < 0) return 180 + r;
  return 360 - r;
}

TPonto polar(const TPonto& P, Extended az, Extended d) {
  TPonto r;
  r.x = P.x + d * std::sin(az * kPi / 180);
  r.y = P.y + d * std::cos(az * kPi / 180);
  return r;
}

Extended distance(Extended x1, Extended y1, Extended x2, Extended y2) {
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

Extended dist2pt(const TPonto& A, const TPonto& B) { return distance(A.x, A.y, B.x, B.y); }
Extended dist2pt3(const TPonto& A, const TPonto& B) { return distance(A.x, A.y, B.x, B.y); }

Extended retapt(const tptLinha& A, const tptLinha& B, const tptLinha& P) {
  return -((B.e - A.e) * (P.n - A.n) - (P.e - A.e) * (B.n - A.n)) / distance(A.e, A.n, B.e, B.n);
}

namespace {

template <class Pt>
Extended RetaptDe(const Pt& A, const Pt& B, const Pt& P) {
  return -((B.x - A.x) * (P.y - A.y) - (P.x - A.x) * (B.y - A.y)) / distance(A.x, A.y, B.x, B.y);
}

}  // namespace

Extended Retapt3(const TPonto& A, const TPonto& B, const TPonto& P) { return RetaptDe(A, B, P); }

// ---- point in polygon ----

namespace {

// Whether the edge a-b crosses the leftward ray from pt, half-open in y so that
// a horizontal edge never counts.
template <class Pt>
bool CruzaARaia(const Pt& a, const Pt& b, const Pt& pt) {
  if ((a.y > pt.y) == (b.y > pt.y)) return false;
  const Extended xc = a.x + (pt.y - a.y) / (b.y - a.y) * (b.x - a.x);
  return xc < pt.x;
}

}  // namespace

bool pontointerno(const Tpontos& P, const TPonto& pt, int32_t n) {
  // Never read past the list, whatever edge count the caller passes.
  if (n > P.Length() - 1) n = P.Length() - 1;
  bool dentro = false;
  for (int32_t i = 0; i < n; ++i) {
    const TPonto& a = P[i];
    if (a.x == pt.x && a.y == pt.y) return true;
    if (CruzaARaia(a, P[i + 1], pt)) dentro = !dentro;
  }
  return dentro;
}

// Rows across y, each listing the edges whose y extent reaches it and the corners in it: a
// point meets only its row's edges. Crossings only flip the parity, so their order does not
// matter, and a corner equal to the point lies in the point's row.
TIndicePoligono::TIndicePoligono(const Tpontos& P, int32_t n) : P_(P) {
  n_ = std::max(0, std::min(n, P.Length() - 1));
  if (n_ == 0) return;
  y0_ = P[0].y;
  Extended y1 = P[0].y;
  for (int32_t i = 0; i <= n_; ++i) {
    if (!std::isfinite(P[i].y) || !std::isfinite(P[i].x)) return;  // the plain test then
    y0_ = std::min(y0_, P[i].y);
    y1 = std::max(y1, P[i].y);
  }
  // About one row per edge, fewer when long edges would list themselves in too many rows.
  for (linhas_ = std::max(1, n_);; linhas_ = std::max(1, linhas_ / 2)) {
    altura_ = y1 > y0_ ? (y1 - y0_) / linhas_ : 1;
    int64_t total = 0;
    for (int32_t i = 0; i < n_; ++i)
      total += Linha(std::max(P[i].y, P[i + 1].y)) - Linha(std::min(P[i].y, P[i + 1].y)) + 2;
    if (total <= 8 * int64_t(n_) + 1024 || linhas_ == 1) break;
  }
  inicio_.assign(static_cast<size_t>(linhas_) + 1, 0);
  const auto porLinha = [&](auto visita) {
    for (int32_t i = 0; i < n_; ++i) {
      visita(Linha(P[i].y), -1 - i);  // the corner
      for (int32_t r = Linha(std::min(P[i].y, P[i + 1].y)); r <= Linha(std::max(P[i].y, P[i + 1].y)); ++r)
        visita(r, i);
    }
  };
  porLinha([&](int32_t r, int32_t) { ++inicio_[static_cast<size_t>(r) + 1]; });
  for (size_t r = 1; r < inicio_.size(); ++r) inicio_[r] += inicio_[r - 1];
  itens_.resize(static_cast<size_t>(inicio_.back()));
  std::vector<int32_t> pos(inicio_.begin(), inicio_.end() - 1);
  porLinha([&](int32_t r, int32_t i) { itens_[static_cast<size_t>(pos[static_cast<size_t>(r)]++)] = i; });
  pronto_ = true;
}

int32_t TIndicePoligono::Linha(Extended y) const {
  const Extended f = (y - y0_) / altura_;
  if (!(f > 0)) return 0;
  return f >= linhas_ ? linhas_ - 1 : static_cast<int32_t>(f);
}

bool TIndicePoligono::Interno(const TPonto& pt) const {
  if (!pronto_ || std::isnan(pt.y) || !IndiceCaixasEmUso()) return pontointerno(P_, pt, n_);
  const int32_t r = Linha(pt.y);
  bool dentro = false;
  for (int32_t k = inicio_[static_cast<size_t>(r)]; k < inicio_[static_cast<size_t>(r) + 1]; ++k) {
    const int32_t i = itens_[static_cast<size_t>(k)];
    if (i < 0) {
      const TPonto& a = P_[-1 - i];
      if (a.x == pt.x && a.y == pt.y) return true;
    } else if (CruzaARaia(P_[i], P_[i + 1], pt)) {
      dentro = !dentro;
    }
  }
  return dentro;
}

bool PontoDentroTriangulo(const dTriangle& tri, const TDVertex& V, const TPonto& pt) {
  TPonto c[3];
  const int32_t idx[3] = {tri.vv0, tri.vv1, tri.vv2};
  for (int k = 0; k < 3; ++k) {
    c[k].x = V[idx[k]].x;
    c[k].y = V[idx[k]].y;
  }
  return PontoDentroTriangulo(c, pt);
}

namespace {

// The test on a triangle's corners, for either kind of point: on a corner, inside by the
// half-open ray rule, or within 1e-10 of a corner or a side.
template <class Pt>
bool DentroTriangulo(const Pt (&t)[3], const Pt& pt) {
  const Pt* c[4] = {&t[0], &t[1], &t[2], &t[0]};
  {
    bool dentro = false, canto = false;
    for (int k = 0; k < 3 && !canto; ++k) {
      if (c[k]->x == pt.x && c[k]->y == pt.y) canto = true;
      else if (CruzaARaia(*c[k], *c[k + 1], pt)) dentro = !dentro;
    }
    if (canto || dentro) return true;
  }
  for (int k = 0; k < 3; ++k)
    if (std::fabs(pt.x - c[k]->x) < 1e-10 && std::fabs(pt.y - c[k]->y) < 1e-10) return true;
  for (int k = 0; k < 3; ++k) {
    const Pt& a = *c[k];
    const Pt& b = *c[k + 1];
    if (std::fabs(RetaptDe(a, b, pt)) < 1e-10 && distance(a.x, a.y, b.x, b.y) > distance(a.x, a.y, pt.x, pt.y) &&
        std::fabs(azimute(a.y, a.x, b.y, b.x) - azimute(a.y, a.x, pt.y, pt.x)) < 1e-8)
      return true;
  }
  return false;
}

}  // namespace

bool PontoDentroTriangulo(const TPonto (&t)[3], const TPonto& pt) { return DentroTriangulo(t, pt); }

bool PontoDentroTriangulo(const TPontoXY (&t)[3], const TPontoXY& pt) { return DentroTriangulo(t, pt); }

// ---- segment crossings ----

namespace {

struct Crossing {
  bool found = false;
  Extended x = kSemIntersecao, y = kSemIntersecao;
};

bool Coincide(Extended ax, Extended ay, Extended bx, Extended by) {
  return std::fabs(ax - bx) < 1e-7 && std::fabs(ay - by) < 1e-7;
}

// Segment A-B against C-D. Written so that a NaN parameter rejects the pair.
Crossing Cruza(Extended ax, Extended ay, Extended bx, Extended by, Extended cx, Extended cy, Extended dx,
               Extended dy) {
  Crossing r;
  const Extended den = (dx - cx) * (by - ay) - (dy - cy) * (bx - ax);
  const Extended na = (dx - cx) * (cy - ay) - (dy - cy) * (cx - ax);
  const Extended nb = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  const Extended ua = (na != 0 && den != 0) ? na / den : 0;
  const Extended ub = (nb != 0 && den != 0) ? nb / den : 0;
  const bool dentro = ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1 && !(ua == 0 && ub == 0);
  if (dentro) {
    const Extended a1 = -(by - ay), b1 = bx - ax, c1 = -(a1 * ax + b1 * ay);
    const Extended a2 = -(dy - cy), b2 = dx - cx, c2 = -(a2 * cx + b2 * cy);
    const Extended q = a1 * b2 - a2 * b1;
    const Extended x = -(c1 * b2 - b1 * c2) / q;
    const Extended y = -(a1 * c2 - a2 * c1) / q;
    if (std::isfinite(x) && std::isfinite(y)) {
      r.found = true;
      r.x = x;
      r.y = y;
    }
  }
  // Shared ends win over the range test; B wins when both ends coincide.
  if (Coincide(ax, ay, cx, cy) || Coincide(ax, ay, dx, dy)) {
    r.found = true;
    r.x = ax;
    r.y = ay;
  }
  if (Coincide(bx, by, cx, cy) || Coincide(bx, by, dx, dy)) {
    r.found = true;
    r.x = bx;
    r.y = by;
  }
  return r;
}

TPonto ComoPonto(const Crossing& c) {
  TPonto p;
  p.x = c.x;
  p.y = c.y;
  p.fora = c.found;
  return p;
}

}  // namespace

tptLinha inters(const tptLinha& A, const tptLinha& B, const tptLinha& C, const tptLinha& D) {
  const Crossing c = Cruza(A.e, A.n, B.e, B.n, C.e, C.n, D.e, D.n);
  tptLinha r;
  r.e = c.x;
  r.n = c.y;
  r.c = 0;
  r.t = c.found;
  r.est = c.found ? 0 : 3;
  return r;
}

// Crossings at the same fraction of both segments are genuine crossings (the diagonals of a
// square); rejecting them lost cut points in the clipping and pieces in the merge.
TPonto inters(const TPonto& A, const TPonto& B, const TPonto& C, const TPonto& D) {
  return ComoPonto(Cruza(A.x, A.y, B.x, B.y, C.x, C.y, D.x, D.y));
}

TPonto inters2(const TPonto& A, const TPonto& B, const TPonto& C, const TPonto& D) {
  return ComoPonto(Cruza(A.x, A.y, B.x, B.y, C.x, C.y, D.x, D.y));
}

bool CruzaLados(const TPontoXY& A, const TPontoXY& B, const TPontoXY& C, const TPontoXY& D, TPontoXY& c) {
  const Crossing r = Cruza(A.x, A.y, B.x, B.y, C.x, C.y, D.x, D.y);
  c.x = r.x;
  c.y = r.y;
  return r.found;
}

namespace {

template <class Pt>
Extended DistanciaDe(const Pt& p, const Pt& a, const Pt& b) {
  const Extended dx = b.x - a.x, dy = b.y - a.y;
  const Extended l2 = dx * dx + dy * dy;
  Extended u = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  u = std::clamp<Extended>(u, 0, 1);
  return distance(p.x, p.y, a.x + u * dx, a.y + u * dy);
}

template <class Pt>
Extended MargemDos(const Pt& a, const Pt& b, const Pt& c, const Pt& d) {
  return MargemDe(std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y), std::fabs(c.x),
                            std::fabs(c.y), std::fabs(d.x), std::fabs(d.y)}));
}

}  // namespace

Extended DistanciaAoSegmento(const TPonto& p, const TPonto& a, const TPonto& b) { return DistanciaDe(p, a, b); }

Extended DistanciaAoSegmento(const TPontoXY& p, const TPontoXY& a, const TPontoXY& b) { return DistanciaDe(p, a, b); }

Extended MargemDe(Extended maior) { return 1e-6L + 1e-10L * maior; }

Extended MargemLados(const TPonto& a, const TPonto& b, const TPonto& c, const TPonto& d) { return MargemDos(a, b, c, d); }

Extended MargemLados(const TPontoXY& a, const TPontoXY& b, const TPontoXY& c, const TPontoXY& d) {
  return MargemDos(a, b, c, d);
}

bool CaixasLonge(const TPonto& a, const TPonto& b, const TPonto& c, const TPonto& d, Extended g) {
  const auto longe = [g](Extended p0, Extended p1, Extended q0, Extended q1) {
    return std::min(p0, p1) - g > std::max(q0, q1) || std::min(q0, q1) - g > std::max(p0, p1);
  };
  return longe(a.x, b.x, c.x, d.x) || longe(a.y, b.y, c.y, d.y);
}

TPonto intersNosLados(const TPonto& A, const TPonto& B, const TPonto& C, const TPonto& D) {
  const Extended g = MargemLados(A, B, C, D);
  // A crossing within g of both sides needs boxes within 2 g.
  if (IndiceCaixasEmUso() && CaixasLonge(A, B, C, D, 3 * g)) return ComoPonto(Crossing{});
  const TPonto c = inters(A, B, C, D);
  if (c.fora && !(DistanciaAoSegmento(c, A, B) <= g && DistanciaAoSegmento(c, C, D) <= g))
    return ComoPonto(Crossing{});
  return c;
}

// ---- triangle centres ----

TPonto Incenter(Extended x1, Extended y1, Extended x2, Extended y2, Extended x3, Extended y3) {
  const Extended a = static_cast<double>(distance(x2, y2, x3, y3));
  const Extended b = static_cast<double>(distance(x1, y1, x3, y3));
  const Extended c = static_cast<double>(distance(x1, y1, x2, y2));
  TPonto r;
  r.x = (a * x1 + b * x2 + c * x3) / (a + b + c);
  r.y = (a * y1 + b * y2 + c * y3) / (a + b + c);
  return r;
}

TPonto Centroid(Extended x1, Extended y1, Extended x2, Extended y2, Extended x3, Extended y3) {
  TPonto r;
  r.x = (x1 + x2 + x3) / 3;
  r.y = (y1 + y2 + y3) / 3;
  return r;
}

}  // namespace UVolume
