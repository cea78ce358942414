#pragma once
// Plane geometry of the view's tools: plan and 3D distances, the direction of a line, the
// point-in-polygon test, the measured-distance text and the profile corridor.
#include <QVector3D>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DelphiNum.h"

class TDelaunay;

namespace view {

using platform::Extended;

struct TPontoF {
  float x = 0, y = 0, z = 0;
};

// sqrt((x1 - x2)^2 + (y1 - y2)^2), each difference in single precision; 0 on an arithmetic
// fault.
Extended distance(Extended x1, Extended y1, Extended x2, Extended y2);
// Distance between (a1, a2, a5) and (a3, a4, a6), same precision and rule.
Extended distance3D(Extended a1, Extended a2, Extended a3, Extended a4, Extended a5, Extended a6);
// Direction from (x1, y1) to (x2, y2) in degrees counter-clockwise from +x, 0 .. 360.
Extended azimute(Extended x1, Extended y1, Extended x2, Extended y2);
// Even-odd test over the sides (i, i + 1), i = 0 .. lados - 1; a polygon vertex equal to p
// counts as inside, a crossing counts only strictly left of p.
bool pontointerno(const std::vector<TPontoF>& poligono, const TPontoF& p, int32_t lados);

// Plan distance, slope distance and height difference between two picked points, as the
// message shows them (lines separated by carriage returns).
std::string TextoDistancia(const QVector3D& p1, const QVector3D& p2);

// The band of width w around the line p1 -> p2 (x and y only): five points, the first repeated.
std::vector<TPontoF> FaixaPerfil(const QVector3D& p1, const QVector3D& p2, double w);
// Shows the points (1 .. UltimoPonto) inside the band and hides those outside; a model with 10
// vertex slots or fewer is left alone.
void AplicaFaixaPerfil(TDelaunay& m, const std::vector<TPontoF>& faixa);

// The data line of a triangle with vertex elevations z1, z2, z3.
std::string LinhaDadosTriangulo(double z1, double z2, double z3);

}  // namespace view
