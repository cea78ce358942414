/*
 * Supplies the small geometry behind the view's measuring and profile tools. It computes
 * distances, with each coordinate difference rounded to single precision, and the direction of a
 * line in degrees. It runs an even-odd point-in-polygon test and formats the measurement and
 * triangle texts. FaixaPerfil builds a closed rectangle around a line, and AplicaFaixaPerfil tests
 * each vertex against its four sides with pontointerno, hiding the vertices that fall outside.
 */
#include "workspace/view/PickingGeometria.h"

#include <algorithm>
#include <cmath>

#include "platform/Formatacao.h"
#include "triangulation/Delaunay.h"
#include "triangulation/Flags.h"
#include "workspace/view/Navegacao.h"

namespace view {

namespace {

// The square root of a negative or infinite sum is not finite, so the result is replaced by 0.
Extended Raiz(Extended s) {
  const Extended r = std::sqrt(s);
  return std::isfinite(static_cast<double>(r)) ? r : 0;
}

// The difference is rounded to float, so digits beyond single precision are lost before squaring.
Extended Dif(Extended a, Extended b) {
  const float d = static_cast<float>(a - b);
  return static_cast<Extended>(d);
}

}  // namespace

Extended distance(Extended x1, Extended y1, Extended x2, Extended y2) {
  const Extended dx = Dif(x1, x2), dy = Dif(y1, y2);
  return Raiz(dx * dx + dy * dy);
}

// The x pair is (a1, a3), the y pair is (a2, a4) and the z pair is (a5, a6).
Extended distance3D(Extended a1, Extended a2, Extended a3, Extended a4, Extended a5, Extended a6) {
  const Extended dx = Dif(a1, a3), dy = Dif(a2, a4), dz = Dif(a5, a6);
  return Raiz(dx * dx + dy * dy + dz * dz);
}

Extended azimute(Extended x1, Extended y1, Extended x2, Extended y2) {
  const Extended dx = x2 - x1, dy = y2 - y1;
  constexpr Extended kGrau = 180.0L / 3.14159265358979323846264338327950288L;
  // The axis cases come first, so atan never divides by zero; coincident points give 0.
  if (dx == 0) return dy > 0 ? 90 : dy < 0 ? 270 : 0;
  if (dy == 0) return dx > 0 ? 0 : 180;
  const Extended a = std::fabs(std::atan(dy / dx)) * kGrau;
  // Folds the acute angle into its quadrant. For example, dx = -1 and dy = 1 give 180 - 45 = 135,
  // and dx = 1 and dy = -1 give 360 - 45 = 315.
  if (dy > 0) return dx > 0 ? a : 180 - a;
  return dx < 0 ? 180 + a : 360 - a;
}

bool pontointerno(const std::vector<TPontoF>& pol, const TPontoF& p, int32_t lados) {
  // Capped at size - 1 so pol[i + 1] stays in range. An empty polygon gives -1, and the result is
  // false.
  const int32_t n = std::min<int32_t>(lados, static_cast<int32_t>(pol.size()) - 1);
  bool dentro = false;
  for (int32_t i = 0; i < n; ++i) {
    const TPontoF& a = pol[size_t(i)];
    const TPontoF& b = pol[size_t(i) + 1];
    if ((a.x == p.x && a.y == p.y) || (b.x == p.x && b.y == p.y)) return true;
    // The strict comparisons leave out horizontal sides, so b.y - a.y is never zero in the
    // division below.
    if ((a.y > p.y) != (b.y > p.y)) {
      const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x < p.x) dentro = !dentro;
    }
  }
  return dentro;
}

std::string TextoDistancia(const QVector3D& p1, const QVector3D& p2) {
  // The slope distance is the full float length. The plan distance goes through distance and its
  // rounding.
  const double inclinada = (p2 - p1).length();
  const double plana = static_cast<double>(distance(p1.x(), p1.y(), p2.x(), p2.y()));
  const double desnivel = static_cast<double>(p2.z() - p1.z());
  return "Distancia Plana=" + FormatoN(plana) + "\rDistancia Inclinada=" + FormatoN(inclinada) +
         "\rDesnivel=" + FormatoN(desnivel);
}

std::vector<TPontoF> FaixaPerfil(const QVector3D& p1, const QVector3D& p2, double w) {
  const double h = w / 2;
  Extended teta = azimute(p1.x(), p1.y(), p2.x(), p2.y());
  // fi points 90 degrees left of the line. For example, p1 = (0,0), p2 = (10,0) and w = 4 give
  // teta 0 and normal (0,1), so the points are (0,-2), (0,2), (10,2), (10,-2) and (0,-2).
  Extended fi = teta + 90;
  if (fi >= 360) fi -= 360;
  constexpr Extended kRad = 3.14159265358979323846264338327950288L / 180.0L;
  const double nx = static_cast<double>(std::cos(fi * kRad)), ny = static_cast<double>(std::sin(fi * kRad));
  auto pt = [](double x, double y) { return TPontoF{float(x), float(y), 0}; };
  const double x1 = p1.x(), y1 = p1.y(), x2 = p2.x(), y2 = p2.y();
  return {pt(x1 - h * nx, y1 - h * ny), pt(x1 + h * nx, y1 + h * ny), pt(x2 + h * nx, y2 + h * ny),
          pt(x2 - h * nx, y2 - h * ny), pt(x1 - h * nx, y1 - h * ny)};
}

void AplicaFaixaPerfil(TDelaunay& m, const std::vector<TPontoF>& faixa) {
  // Models with 10 vertex slots or fewer, or with no vertex array, are left unchanged.
  if (m.tPoints <= 10 || !m.Vertex.Assigned()) return;
  const Integer last = m.UltimoPonto();
  for (Integer i = 1; i <= last; ++i) {
    dVertex& v = m.Vertex[i];
    const TPontoF p{float(v.x), float(v.y), 0};
    // Only x and y are tested. A vertex exactly on a band corner counts as inside and is shown.
    if (pontointerno(faixa, p, 4)) ClearBit(v.Diversos, kBitEscondido);
    else SetBit(v.Diversos, kBitEscondido);
  }
}

std::string LinhaDadosTriangulo(double z1, double z2, double z3) {
  // d is the largest pairwise elevation difference. For example, elevations 10, 12 and 11.5 give
  // 2.
  const double d = std::max({std::fabs(z1 - z2), std::fabs(z1 - z3), std::fabs(z2 - z3)});
  auto a = [](double v) { return arruma(platform::FloatToStr(v), 15, 0, 3); };
  return "Triangulo Cota1=" + a(z1) + " Cota2=" + a(z2) + " Cota3=" + a(z3) + " Maior Diferença = " + a(d);
}

}  // namespace view
