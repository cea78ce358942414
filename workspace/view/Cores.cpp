/*
 * Turns elevations, slopes and spectrum positions into 8-bit colours, and fills a model's
 * per-vertex extra colours and per-triangle normals. A value t from 0 to 1 maps linearly onto
 * wavelengths 380 to 780, and WavelengthToRGB turns these into RGB with Adjust's gamma.
 * DefinirCoresModelo writes CorExtra, which the drawing reads through CorExibida. CalculaNormais
 * writes normals indexed by triangle slot, which the drawing reads through NormalDoTriangulo. Both
 * split slots 1 .. last into spans handed to EmParalelo, and each slot is written only from its
 * own span.
 */
#include "workspace/view/Cores.h"

#include <algorithm>
#include <cmath>

#include "triangulation/Delaunay.h"
#include "triangulation/Flags.h"
#include "workspace/view/PickIndex.h"

namespace view {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Last slot of a loop over 1 .. n that stays inside an array of count records.
int32_t Ultimo(int32_t n, int32_t count) { return std::min(n, count - 1); }

// The model's own elevation range is known once its box has been computed; an untouched
// model has none. A range starting exactly at 0 is a range like any other.
bool TemFaixa(const TDelaunay& m) {
  // A range at or beyond ±1e98, or with max below min, counts as not computed.
  return m.tPoints > 3 && m.trizmax >= m.trizmin && m.trizmin > -1e98 && m.trizmax < 1e98;
}

}  // namespace

uint8_t Adjust(double component, double factor) {
  // Example: component 0.5 with factor 1 gives 255 · 0.5^0.8 ≈ 146.5, truncated to 146.
  if (component == 0) return 0;
  const double v = 255.0 * std::pow(component * factor, 0.8);
  if (!std::isfinite(v) || v < 0) return 0;
  return static_cast<uint8_t>(std::min(255.0, std::trunc(v)));
}

TCor WavelengthToRGB(double w) {
  // The band is chosen by the rounded wavelength, but the ramps use the exact one. Example: 439.6
  // rounds into the 440 band, and g = (439.6 − 440)/50 = −0.008, which the fabs below turns
  // positive.
  const double W = std::nearbyint(w);
  double r = 0, g = 0, b = 0;
  if (W >= 380 && W <= 439) {
    r = -(w - 440) / 60;
    b = 1;
  } else if (W >= 440 && W <= 489) {
    g = (w - 440) / 50;
    b = 1;
  } else if (W >= 490 && W <= 509) {
    g = 1;
    b = -(w - 510) / 20;
  } else if (W >= 510 && W <= 579) {
    r = (w - 510) / 70;
    g = 1;
  } else if (W >= 580 && W <= 644) {
    r = 1;
    g = -(w - 645) / 65;
  } else if (W >= 645 && W <= 780) {
    r = 1;
  }
  // The intensity fades over 380–419 and 701–780. Outside 380 .. 780, f stays 0 and the colour is
  // black.
  double f = 0;
  if (W >= 380 && W <= 419) f = 0.3 + 0.7 * (w - 380) / 40;
  else if (W >= 420 && W <= 700) f = 1;
  else if (W >= 701 && W <= 780) f = 0.3 + 0.7 * (780 - w) / 80;
  return {Adjust(std::fabs(r), f), Adjust(std::fabs(g), f), Adjust(std::fabs(b), f)};
}

TCor RainbowColor(double t) {
  if (std::isnan(t)) t = 0;
  t = std::clamp(t, 0.0, 1.0);
  // Example: t = 0.5 gives 580 nm, so r = 1 and g = −(580 − 645)/65 = 1, which is yellow (255,
  // 255, 0).
  return WavelengthToRGB(std::clamp(380.0 + 400.0 * t, 380.0, 780.0));
}

TCor CorInclinacao(const TNormal& n) {
  // Rounding can leave |n.z| a hair above 1; arccos would then give no angle at all.
  const double nz = std::clamp(static_cast<double>(n[2]), -1.0, 1.0);
  // A horizontal face (nz 1) gives 0° and violet; a vertical one gives 90° and t = 1. A downward
  // normal passes 90° and is clamped to 1 by RainbowColor.
  const double a = std::fabs(std::acos(nz)) * 180.0 / kPi;
  return RainbowColor(a / 90.0);
}

TCor InterpolaCor(const TDelaunay& a, const TDelaunay& b, int32_t i, bool adicionaVermelho) {
  double z = a.Vertex[i].z;
  double t;
  // Model a's own range is used first, then b's. With neither, every vertex takes t = 1.
  if (TemFaixa(a)) {
    t = (z - a.trizmin) / (a.trizmax - a.trizmin);
  } else if (TemFaixa(b)) {
    t = (z - b.trizmin) / (b.trizmax - b.trizmin);
  } else {
    z = 1;
    t = 1;
  }
  // When both ranges exist, one range spanning both replaces them. Example: a 10 .. 20 and b 0 ..
  // 30 put z = 15 at t = 0.5.
  if (TemFaixa(a) && TemFaixa(b)) {
    const double lo = std::min(a.trizmin, b.trizmin);
    const double hi = std::max(a.trizmax, b.trizmax);
    t = (z - lo) / (hi - lo);
  }
  TCor c = RainbowColor(t);
  // The vertex's file red is added with wraparound. Example: 200 + 100 gives 300 % 256 = 44.
  if (adicionaVermelho) c.r = static_cast<uint8_t>((a.Vertex[i].r + c.r) % 256);
  return c;
}

void DefinirCoresModelo(TDelaunay& m, const TDelaunay& outro, bool spectrum, bool adicionaVermelho) {
  // Without extra-colour memory or with 3 points or fewer, the colours are left as they were.
  if (!m.MemoriaCorExtraAlocada || m.tPoints <= 3) return;
  // The last slot must lie inside both the vertex array and the colour array.
  const int32_t last = Ultimo(m.tPoints, std::min(m.Vertex.Count(), m.CorExtra.Count()));
  if (last < 1) return;
  // Each vertex's colour stands alone: spans of vertices go to several threads.
  EmParalelo(size_t(last), size_t(1) << 14, [&](size_t ini, size_t fim) {
    // Each span is read as slots ini + 1 .. fim, so slot 0 is never written.
    for (int32_t i = int32_t(ini) + 1; i <= int32_t(fim); ++i) {
      const dVertex& v = m.Vertex[i];
      dCorRGB& c = m.CorExtra[i];
      // A selected vertex is red whatever the colour mode.
      if (v.Diversos & kDiversosSelecionado) {
        c = {255, 0, 0};
      } else if (!spectrum) {
        c = {v.r, v.g, v.b};
      } else {
        const TCor k = InterpolaCor(m, outro, i, adicionaVermelho);
        c = {k.r, k.g, k.b};
      }
    }
  });
}

void CalculaNormais(const TDelaunay& m, std::vector<TNormal>& normals, int32_t extra) {
  if (m.HowMany <= 1) return;
  // Slots not written below keep (0, 0, 0): slot 0, those past last, and triangles with bad
  // corners. With one triangle or none, the vector is left untouched.
  normals.assign(static_cast<size_t>(m.HowMany) + static_cast<size_t>(extra), TNormal{0, 0, 0});
  const int32_t last = Ultimo(m.HowMany, m.Triangle.Count());
  const int32_t nv = m.Vertex.Count();
  if (last < 1) return;
  // Each triangle's normal stands alone: spans of triangles go to several threads.
  EmParalelo(size_t(last), size_t(1) << 14, [&](size_t ini, size_t fim) {
    for (int32_t i = int32_t(ini) + 1; i <= int32_t(fim); ++i) {
      const dTriangle& t = m.Triangle[i];
      if (t.vv0 < 0 || t.vv1 < 0 || t.vv2 < 0 || t.vv0 >= nv || t.vv1 >= nv || t.vv2 >= nv) continue;
      const dVertex& a = m.Vertex[t.vv0];
      const dVertex& b = m.Vertex[t.vv1];
      const dVertex& c = m.Vertex[t.vv2];
      const float p0[3] = {float(a.x), float(a.y), float(a.z)};
      const float p1[3] = {float(b.x), float(b.y), float(b.z)};
      const float p2[3] = {float(c.x), float(c.y), float(c.z)};
      const float u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
      const float v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
      // This is the cross product u × v. Example: corners (0,0,0), (1,0,0), (0,1,0) give (0, 0,
      // 1), so anticlockwise corners seen from above point up.
      TNormal n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // A degenerate triangle has length 0 and keeps a zero normal.
      if (len > 0) n = {n[0] / len, n[1] / len, n[2] / len};
      normals[static_cast<size_t>(i)] = n;
    }
  });
}

}  // namespace view
