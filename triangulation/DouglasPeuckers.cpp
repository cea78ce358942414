#include "triangulation/DouglasPeuckers.h"

#include <utility>

void VecMinFloat3D(const TPointFloat3D& A, const TPointFloat3D& B, TPointFloat3D& C) {
  C.X = A.X - B.X;
  C.Y = A.Y - B.Y;
  C.Z = A.Z - B.Z;
}

double DotProdFloat3D(const TPointFloat3D& A, const TPointFloat3D& B) {
  return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

double NormSquaredFloat3D(const TPointFloat3D& A) { return DotProdFloat3D(A, A); }

double DistSquaredFloat3D(const TPointFloat3D& A, const TPointFloat3D& B) {
  TPointFloat3D d;
  VecMinFloat3D(A, B, d);
  return NormSquaredFloat3D(d);
}

namespace {

// Squared distance from p to the segment p0-p1 (u = p1 - p0, cu = u.u). A zero-length
// segment, as for a closed ring, measures against p0 since cw is then 0.
double SegmentDistSquared(const TPointFloat3D& p, const TPointFloat3D& p0, const TPointFloat3D& p1,
                          const TPointFloat3D& u, double cu) {
  TPointFloat3D w;
  VecMinFloat3D(p, p0, w);
  const double cw = DotProdFloat3D(w, u);
  if (cw <= 0) return DistSquaredFloat3D(p, p0);
  if (cw > cu) return DistSquaredFloat3D(p, p1);
  const double b = cu != 0 ? cw / cu : 0.0;
  const TPointFloat3D pb{p0.X + b * u.X, p0.Y + b * u.Y, p0.Z + b * u.Z};
  return DistSquaredFloat3D(p, pb);
}

}  // namespace

void SimplifyFloat3D(double Tol2, const std::vector<TPointFloat3D>& points, int32_t j, int32_t k,
                     std::vector<bool>& flags) {
  // The pieces are independent, so an explicit stack gives the same flags as the
  // recursion without its depth (a long spiral would otherwise recurse once per point).
  std::vector<std::pair<int32_t, int32_t>> pending{{j, k}};
  while (!pending.empty()) {
    const auto [a, b] = pending.back();
    pending.pop_back();
    if (b <= a + 1) continue;

    const TPointFloat3D& p0 = points[a];
    const TPointFloat3D& p1 = points[b];
    TPointFloat3D u;
    VecMinFloat3D(p1, p0, u);
    const double cu = DotProdFloat3D(u, u);

    double best = 0;
    int32_t bi = 0;
    for (int32_t i = a + 1; i < b; ++i) {
      const double d2 = SegmentDistSquared(points[i], p0, p1, u, cu);
      if (d2 > best) {  // strict: on ties the first point wins
        best = d2;
        bi = i;
      }
    }
    if (best > Tol2) {
      flags[bi] = true;
      pending.push_back({bi, b});
      pending.push_back({a, bi});
    }
  }
}

int32_t PolySimplifyFloat3D(double Tol, const std::vector<TPointFloat3D>& points,
                            std::vector<TPointFloat3D>& out) {
  const int32_t n = static_cast<int32_t>(points.size());
  if (n < 2) return 0;

  std::vector<bool> flags(points.size(), false);
  flags[0] = true;
  flags[n - 1] = true;
  SimplifyFloat3D(Tol * Tol, points, 0, n - 1, flags);

  if (out.size() < points.size()) out.resize(points.size());
  int32_t m = 0;
  for (int32_t i = 0; i < n; ++i)
    if (flags[i]) out[m++] = points[i];
  return m;
}
