#pragma once
// Small surface models built by hand for the volume tests: a grid of points split into
// triangles along one diagonal, triangles ordered by the x of their first (leftmost) corner.
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Progress.h"
#include "support/CellGrid.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"

namespace volumetest {

struct Tri {
  int32_t a, b, c;
};

// A model with the given points (numbered from 1) and triangles (corners reordered by x,
// triangles stably sorted by the x of their first corner, as the triangle sort leaves them).
inline std::unique_ptr<TDelaunay> Modelo(const std::vector<std::array<double, 3>>& pts, std::vector<Tri> tris,
                                         bool ordenar = true) {
  auto m = std::make_unique<TDelaunay>();
  m->InicializaMemoriaTodos(static_cast<int32_t>(std::max(pts.size(), tris.size())) + 10);
  for (const auto& p : pts) m->AddPoint(p[0], p[1], p[2]);
  auto x = [&](int32_t v) { return pts[static_cast<size_t>(v - 1)][0]; };
  if (ordenar) {
    for (Tri& t : tris) {
      int32_t v[3] = {t.a, t.b, t.c};
      std::stable_sort(v, v + 3, [&](int32_t p, int32_t q) { return x(p) < x(q); });
      t = {v[0], v[1], v[2]};
    }
    std::stable_sort(tris.begin(), tris.end(), [&](const Tri& p, const Tri& q) { return x(p.a) < x(q.a); });
  }
  int32_t n = 0;
  for (const Tri& t : tris) {
    ++n;
    m->Triangle[n].vv0 = t.a;
    m->Triangle[n].vv1 = t.b;
    m->Triangle[n].vv2 = t.c;
    m->Triangle[n].Invalido = false;
  }
  m->HowMany = n;
  return m;
}

// Grid of (nx+1) x (ny+1) points at spacing h from (x0, y0), each cell split along the
// diagonal from its lower-left to its upper-right corner; `skip` leaves cells out.
inline std::unique_ptr<TDelaunay> Grade(int nx, int ny, double h, const std::function<double(double, double)>& z,
                                        double x0 = 0, double y0 = 0, double z0 = 0,
                                        const std::function<bool(int, int)>& skip = nullptr) {
  const testsupport::CellGrid g{nx, ny, h, x0, y0};
  std::vector<std::array<double, 3>> pts;
  for (const auto& c : g.Corners()) pts.push_back({c.x, c.y, z0 + z(c.dx, c.dy)});
  std::vector<Tri> tris;
  for (const auto& t : g.Triangles(false, skip)) tris.push_back({t[0], t[1], t[2]});
  return Modelo(pts, tris);
}

// A polygon or list point.
inline UVolume::TPonto P(UVolume::Extended x, UVolume::Extended y, UVolume::Extended z = 0) {
  UVolume::TPonto p;
  p.x = x;
  p.y = y;
  p.z = z;
  return p;
}

// A closed polygon from its corners.
inline UVolume::Tpontos Poligono(const std::vector<std::pair<UVolume::Extended, UVolume::Extended>>& cs) {
  UVolume::Tpontos r;
  for (auto [x, y] : cs) r.Append(P(x, y));
  r.Append(P(cs.front().first, cs.front().second));
  return r;
}

// The window as the volume pipeline sees it: its inputs, in-memory bars, and what it was told.
struct PipelineHost : UVolume::IPipelineHost {
  platform::IProgressBar& pb1() override { return pb; }
  platform::IStatusBar& st1() override { return st; }
  void CotaReferencia(UVolume::Extended c) override { cota = c; }
  void Volumes(const UVolume::ResultadoVolume& r) override {
    volume = r;
    textos = UVolume::Textos(r);
  }
  void MostrarResultados() override { resultados = true; }
  UVolume::TResultadoPipeline Importar(TDelaunay& material, TDelaunay& planoRef, TDelaunay& aux,
                                       UVolume::TPoligonos& poligonos, bool quebrarSemIndice = false) {
    return UVolume::ImportarDados(*this, entrada, material, planoRef, aux, poligonos, quebrarSemIndice);
  }

  platform::MemoryProgressBar pb;
  platform::MemoryStatusBar st;
  UVolume::EntradaPipeline entrada = [] {
    UVolume::EntradaPipeline e;
    e.referencia = 3;
    e.temSuperficie = e.temReferencia = e.quebrar = true;
    e.densidade = 1.08;
    return e;
  }();
  std::optional<UVolume::Extended> cota;
  std::optional<UVolume::ResultadoVolume> volume;
  UVolume::TextosVolume textos;
  bool resultados = false;
};

}  // namespace volumetest
