#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <limits>

#include "workspace/filters/Cloth.h"

namespace cloth {

namespace {

constexpr double kGravidade = 0.2;
constexpr double kAmortecimento = 0.01;
constexpr double kFolgaInicial = 0.05;   // the cloth starts this far above the highest point
constexpr double kMovimentoMinimo = 0.005;
// A cloud spread far in plan would need more particles than memory holds; beyond this many
// the spacing is widened instead.
constexpr double kMaxParticulas = 4.0 * 1024 * 1024;

struct TPano {
  double ox = 0, oy = 0, res = 1;
  ptrdiff_t nx = 0, ny = 0;
  std::vector<double> z, zAnterior, colisao;
  std::vector<unsigned char> movel;

  size_t Indice(ptrdiff_t i, ptrdiff_t j) const { return static_cast<size_t>(j * nx + i); }
};

bool Finito(const tcsfpoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Collision height of each particle: the inverted elevation of the point nearest to it in
// plan among the points that fall into its cell; particles without a point take the value of
// the nearest particle along their row or column that has one.
void Rasterizar(TPano& c, const tcsfpointcloud& cloud, double zMinInvertido) {
  const size_t n = static_cast<size_t>(c.nx * c.ny);
  const double nenhum = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> melhorDist(n, std::numeric_limits<double>::infinity());
  c.colisao.assign(n, nenhum);
  for (const tcsfpoint& p : cloud) {
    if (!Finito(p)) continue;
    const ptrdiff_t i = std::clamp<ptrdiff_t>(static_cast<ptrdiff_t>(std::lround((p.x - c.ox) / c.res)), 0, c.nx - 1);
    const ptrdiff_t j = std::clamp<ptrdiff_t>(static_cast<ptrdiff_t>(std::lround((p.y - c.oy) / c.res)), 0, c.ny - 1);
    const double dx = p.x - (c.ox + static_cast<double>(i) * c.res);
    const double dy = p.y - (c.oy + static_cast<double>(j) * c.res);
    const double d = dx * dx + dy * dy;
    const size_t k = c.Indice(i, j);
    if (d < melhorDist[k]) {
      melhorDist[k] = d;
      c.colisao[k] = -p.z;
    }
  }
  // Particles without a point: the nearest measured particle along the row or the column
  // (left, right, down, up on equal steps), found by one sweep each way.
  const std::vector<double> medido = c.colisao;
  const ptrdiff_t longe = std::numeric_limits<ptrdiff_t>::max();
  std::vector<ptrdiff_t> passos(n, longe);
  auto varre = [&](ptrdiff_t inicio, ptrdiff_t passo, ptrdiff_t quantos) {
    ptrdiff_t ultimo = -1;
    for (ptrdiff_t q = 0; q < quantos; ++q) {
      const size_t k = static_cast<size_t>(inicio + q * passo);
      if (!std::isnan(medido[k])) {
        ultimo = q;
        continue;
      }
      if (ultimo < 0 || q - ultimo >= passos[k]) continue;
      passos[k] = q - ultimo;
      c.colisao[k] = medido[static_cast<size_t>(inicio + ultimo * passo)];
    }
  };
  for (ptrdiff_t j = 0; j < c.ny; ++j) {
    varre(j * c.nx, 1, c.nx);                      // from the left
    varre(j * c.nx + c.nx - 1, -1, c.nx);          // from the right
  }
  for (ptrdiff_t i = 0; i < c.nx; ++i) {
    varre(i, c.nx, c.ny);                          // from below
    varre(i + (c.ny - 1) * c.nx, -c.nx, c.ny);     // from above
  }
  for (size_t k = 0; k < n; ++k)
    if (std::isnan(c.colisao[k])) c.colisao[k] = zMinInvertido;
}

// Verlet steps under gravity, vertical springs to the neighbours one and two particles away
// along rows, columns and diagonals, and collision with the inverted surface.
void Simular(TPano& c, const TParametrosCloth& p) {
  const double queda = kGravidade * p.time_step * p.time_step;
  // The share of a height difference that rigidness successive halvings remove.
  const double f = 1.0 - std::pow(0.5, std::max(1, p.rigidness));
  static constexpr int kDesloc[8][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}, {2, 0}, {0, 2}, {2, 2}, {2, -2}};
  const size_t n = c.z.size();
  std::vector<double> inicioPasso(n);
  for (int32_t it = 0; it < p.interations; ++it) {
    inicioPasso = c.z;
    for (size_t k = 0; k < n; ++k) {
      if (!c.movel[k]) continue;
      const double novo = c.z[k] + (c.z[k] - c.zAnterior[k]) * (1.0 - kAmortecimento) - queda;
      c.zAnterior[k] = c.z[k];
      c.z[k] = novo;
    }
    for (ptrdiff_t j = 0; j < c.ny; ++j) {
      for (ptrdiff_t i = 0; i < c.nx; ++i) {
        const size_t a = c.Indice(i, j);
        for (const auto& d : kDesloc) {
          const ptrdiff_t i2 = i + d[0], j2 = j + d[1];
          if (i2 < 0 || i2 >= c.nx || j2 < 0 || j2 >= c.ny) continue;
          const size_t b = c.Indice(i2, j2);
          const double dif = c.z[b] - c.z[a];
          if (c.movel[a] && c.movel[b]) {
            c.z[a] += 0.5 * f * dif;
            c.z[b] -= 0.5 * f * dif;
          } else if (c.movel[a]) {
            c.z[a] += f * dif;
          } else if (c.movel[b]) {
            c.z[b] -= f * dif;
          }
        }
      }
    }
    double maior = 0;
    for (size_t k = 0; k < n; ++k) {
      if (!c.movel[k]) continue;
      if (c.z[k] <= c.colisao[k]) {
        c.z[k] = c.zAnterior[k] = c.colisao[k];
        c.movel[k] = 0;
      }
      maior = std::max(maior, std::fabs(c.z[k] - inicioPasso[k]));
    }
    if (maior < kMovimentoMinimo) break;
  }
}

// Cloth left hanging over a gentle slope is laid onto it: starting from the particles that
// rest on the surface, a free neighbour whose surface lies within the threshold of a resting
// particle's height is put on its own surface, and the search spreads from there.
void AssentarEncostas(TPano& c, double limiar) {
  std::deque<size_t> fila;
  for (size_t k = 0; k < c.z.size(); ++k)
    if (!c.movel[k]) fila.push_back(k);
  while (!fila.empty()) {
    const size_t k = fila.front();
    fila.pop_front();
    const ptrdiff_t i = static_cast<ptrdiff_t>(k) % c.nx, j = static_cast<ptrdiff_t>(k) / c.nx;
    static constexpr int kVizinho[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : kVizinho) {
      const ptrdiff_t i2 = i + d[0], j2 = j + d[1];
      if (i2 < 0 || i2 >= c.nx || j2 < 0 || j2 >= c.ny) continue;
      const size_t q = c.Indice(i2, j2);
      if (!c.movel[q] || std::fabs(c.colisao[q] - c.z[k]) >= limiar) continue;
      c.z[q] = c.zAnterior[q] = c.colisao[q];
      c.movel[q] = 0;
      fila.push_back(q);
    }
  }
}

}  // namespace

void FiltrarCloth(const tcsfpointcloud& cloud, const TParametrosCloth& p, tvetorint& ground,
                  tvetorint& offGround) {
  ground.clear();
  offGround.clear();
  double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin, ymin = xmin, ymax = -xmin;
  double zmin = xmin, zmax = -xmin;
  for (const tcsfpoint& q : cloud) {
    if (!Finito(q)) continue;
    xmin = std::min(xmin, q.x);
    xmax = std::max(xmax, q.x);
    ymin = std::min(ymin, q.y);
    ymax = std::max(ymax, q.y);
    zmin = std::min(zmin, q.z);
    zmax = std::max(zmax, q.z);
  }
  if (!(xmin <= xmax)) {  // no finite point at all
    for (size_t k = 0; k < cloud.size(); ++k) offGround.push_back(static_cast<int32_t>(k));
    return;
  }

  TPano c;
  c.res = p.cloth_resolution > 0 && std::isfinite(p.cloth_resolution) ? p.cloth_resolution : 1.0;
  for (;;) {
    const double nx = std::floor((xmax - xmin) / c.res) + 4;
    const double ny = std::floor((ymax - ymin) / c.res) + 4;
    if (nx * ny <= kMaxParticulas) {
      c.nx = static_cast<ptrdiff_t>(nx);
      c.ny = static_cast<ptrdiff_t>(ny);
      break;
    }
    c.res *= std::sqrt(nx * ny / kMaxParticulas) * 1.01;
  }
  c.ox = xmin - 2 * c.res;
  c.oy = ymin - 2 * c.res;

  // Upside down: the highest inverted point is the lowest of the cloud.
  Rasterizar(c, cloud, -zmax);
  const size_t n = static_cast<size_t>(c.nx * c.ny);
  c.z.assign(n, -zmin + kFolgaInicial);
  c.zAnterior = c.z;
  c.movel.assign(n, 1);
  Simular(c, p);
  if (p.bSloopSmooth) AssentarEncostas(c, p.height_threshold);

  for (size_t k = 0; k < cloud.size(); ++k) {
    const tcsfpoint& q = cloud[k];
    if (!Finito(q)) {
      offGround.push_back(static_cast<int32_t>(k));
      continue;
    }
    const double u = (q.x - c.ox) / c.res, v = (q.y - c.oy) / c.res;
    const ptrdiff_t i = std::clamp<ptrdiff_t>(static_cast<ptrdiff_t>(std::floor(u)), 0, c.nx - 2);
    const ptrdiff_t j = std::clamp<ptrdiff_t>(static_cast<ptrdiff_t>(std::floor(v)), 0, c.ny - 2);
    const double fx = std::clamp(u - static_cast<double>(i), 0.0, 1.0);
    const double fy = std::clamp(v - static_cast<double>(j), 0.0, 1.0);
    const double pano = (1 - fx) * (1 - fy) * c.z[c.Indice(i, j)] + fx * (1 - fy) * c.z[c.Indice(i + 1, j)] +
                        (1 - fx) * fy * c.z[c.Indice(i, j + 1)] + fx * fy * c.z[c.Indice(i + 1, j + 1)];
    if (std::fabs(pano - (-q.z)) < p.class_threshold)
      ground.push_back(static_cast<int32_t>(k));
    else
      offGround.push_back(static_cast<int32_t>(k));
  }
}

}  // namespace cloth
