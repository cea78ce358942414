// Outer border of a triangulated surface as one closed polygon with elevations.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

namespace UVolume {

namespace {

constexpr Extended kJunto = 1e-6;

bool Junto(double ax, double ay, const TPonto& c) {
  return std::fabs(ax - c.x) < kJunto && std::fabs(ay - c.y) < kJunto;
}

void Acrescenta(Tpontos& border, double x, double y) {
  TPonto p;
  p.x = x;
  p.y = y;
  border.Append(p);
}

// The ends of the lines 1 .. L in (x, y) order, to find the lines with an end within the
// chaining tolerance of a point without going through all of them. Ends that are not finite
// are left out: no point is ever within the tolerance of one.
class TPontas {
 public:
  explicit TPontas(const TDLinha& linhas, int32_t L) {
    pontas_.reserve(2 * static_cast<size_t>(L));
    for (int32_t j = 1; j <= L; ++j) {
      const dLinha& l = linhas[j];
      if (std::isfinite(l.x1) && std::isfinite(l.y1)) pontas_.push_back({l.x1, l.y1, j});
      if (std::isfinite(l.x2) && std::isfinite(l.y2)) pontas_.push_back({l.x2, l.y2, j});
    }
    std::sort(pontas_.begin(), pontas_.end(), [](const Ponta& a, const Ponta& b) {
      return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.linha < b.linha;
    });
  }

  // Calls visita(line) for every end within the tolerance of c (a line once per such end).
  template <class F>
  void Perto(const TPonto& c, F visita) const {
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
    // A search box wider than the tolerance and its rounding; the exact test decides.
    const double cx = static_cast<double>(c.x), cy = static_cast<double>(c.y);
    const double px = 2e-6 + 1e-15 * std::fabs(cx), py = 2e-6 + 1e-15 * std::fabs(cy);
    auto p = std::lower_bound(pontas_.begin(), pontas_.end(), cx - px, [](const Ponta& a, double v) { return a.x < v; });
    while (p != pontas_.end() && p->x <= cx + px) {
      // The ends of one x, in y order.
      const double x = p->x;
      const auto fim = std::partition_point(p, pontas_.end(), [x](const Ponta& a) { return a.x == x; });
      auto q = std::lower_bound(p, fim, cy - py, [](const Ponta& a, double v) { return a.y < v; });
      for (; q != fim && q->y <= cy + py; ++q)
        if (Junto(q->x, q->y, c)) visita(q->linha);
      p = fim;
    }
  }

 private:
  struct Ponta {
    double x, y;
    int32_t linha;
  };
  std::vector<Ponta> pontas_;
};

// The elevation of every point of the polygon as Interpola gives it alone: the first triangle,
// in ascending number, whose x window holds the point and whose plane takes it. The triangles
// are visited once, in that order, each trying the points its window reaches that have no
// triangle yet; a point is therefore settled by the very triangle the full scan would stop at.
void Elevacoes(const TDelaunay& model, Tpontos& border) {
  const int32_t n = border.Length();
  std::vector<int32_t> ordem;  // finite points by x
  ordem.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    if (std::isfinite(border[i].x)) {
      ordem.push_back(i);
    } else {
      int32_t hint = -1;
      border[i].z = Interpola(model, hint, border[i].x, border[i].y);
    }
  }
  std::stable_sort(ordem.begin(), ordem.end(), [&](int32_t a, int32_t b) { return border[a].x < border[b].x; });
  // The x in double, to pick the points a window may hold; the window test itself is made
  // on the points' own x.
  std::vector<double> xs(ordem.size());
  for (size_t k = 0; k < ordem.size(); ++k) xs[k] = static_cast<double>(border[ordem[k]].x);
  // proximo[k]: the first position at or after k still without a triangle (k = size: none).
  std::vector<int32_t> proximo(ordem.size() + 1);
  std::iota(proximo.begin(), proximo.end(), 0);
  const auto livre = [&](int32_t k) {
    int32_t r = k;
    while (proximo[static_cast<size_t>(r)] != r) r = proximo[static_cast<size_t>(r)];
    while (proximo[static_cast<size_t>(k)] != r) k = std::exchange(proximo[static_cast<size_t>(k)], r);
    return r;
  };
  for (const int32_t k : ordem) border[k].z = kSemCota;

  int32_t faltam = static_cast<int32_t>(ordem.size());
  if (faltam == 0) return;
  // The x of the model's points in an array of their own: the triangles then read a few
  // hundred kilobytes instead of a cache line per corner. Slots past the points (the array is
  // often sized for more) are read where they are.
  const int32_t nv = model.Vertex.Count();
  const int32_t nx = std::clamp(model.tPoints + 1, 0, std::max(nv, 0));
  std::vector<double> vx(static_cast<size_t>(nx));
  for (int32_t v = 0; v < nx; ++v) vx[static_cast<size_t>(v)] = model.Vertex[v].x;
  const auto xDe = [&](int32_t v) { return v < nx ? vx[static_cast<size_t>(v)] : model.Vertex[v].x; };
  const int32_t last = std::min<int32_t>(model.HowMany, model.Triangle.Count() - 1);
  for (int32_t t = 1; t <= last && faltam > 0; ++t) {
    const dTriangle& tri = model.Triangle[t];
    if (tri.Invalido) continue;
    // The extent as ExtensaoX takes it.
    if (tri.vv0 < 0 || tri.vv0 >= nv || tri.vv1 < 0 || tri.vv1 >= nv || tri.vv2 < 0 || tri.vv2 >= nv) continue;
    const double a = xDe(tri.vv0), b = xDe(tri.vv1), c = xDe(tri.vv2);
    const double xmin = std::min({a, b, c}), xmax = std::max({a, b, c});
    if (std::isnan(xmin) || std::isnan(xmax)) continue;  // the window test never passes
    // The points the window may hold, with room far beyond the rounding of x +- 1 and of the
    // points' x to double; the window test decides.
    const double folga = 1e-9 * std::max({1.0, std::fabs(xmin), std::fabs(xmax)});
    const double lo = xmin - 1 - folga, hi = xmax + 1 + folga;
    if (hi < xs.front() || lo > xs.back()) continue;
    int32_t k = static_cast<int32_t>(std::lower_bound(xs.begin(), xs.end(), lo) - xs.begin());
    for (k = livre(k); k < static_cast<int32_t>(xs.size()) && xs[static_cast<size_t>(k)] <= hi; k = livre(k + 1)) {
      const Extended x = border[ordem[static_cast<size_t>(k)]].x;
      if (!(xmin <= x + 1 && xmax >= x - 1)) continue;
      TPonto& p = border[ordem[static_cast<size_t>(k)]];
      const Extended z = InterpolaCota(model, t, p.x, p.y);
      if (z == kSemCota) continue;
      p.z = z;
      proximo[static_cast<size_t>(k)] = k + 1;
      --faltam;
    }
  }
}

}  // namespace

void OrdenarLinhas(TDelaunay& model, Tpontos& border, bool pararSemProgresso) {
  border = Tpontos();
  const int32_t L = model.tLinhas - 1;
  if (L <= 0) return;
  model.QuickSortLinhas(model.Linha, 1, L);
  Acrescenta(border, model.Linha[1].x1, model.Linha[1].y1);
  Acrescenta(border, model.Linha[1].x2, model.Linha[1].y2);
  model.Linha[1].Usada = true;
  int32_t livres = 0;
  for (int32_t j = 1; j <= L; ++j) livres += !model.Linha[j].Usada;

  // A pass goes through the steps i = 1 .. L; at step i the chain takes, of the free lines
  // numbered above i with an end by its last point, the lowest numbered, and appends that
  // line's other end (its first end is tested first). A step that finds none leaves the last
  // point as it was, and later steps of the pass look at fewer lines still: the pass is over.
  const TPontas pontas(model.Linha, L);
  int32_t k = 0;
  for (;;) {
    const int32_t antes = border.Length();
    for (int32_t i = 1; i <= L; ++i) {
      const TPonto c = border.back();
      int32_t melhor = L + 1;
      pontas.Perto(c, [&](int32_t j) {
        if (j > i && j < melhor && !model.Linha[j].Usada) melhor = j;
      });
      if (melhor > L) break;
      dLinha& l = model.Linha[melhor];
      if (Junto(l.x1, l.y1, c)) Acrescenta(border, l.x2, l.y2);
      else Acrescenta(border, l.x1, l.y1);
      l.Usada = true;
      --livres;
    }
    // A pass that adds nothing leaves the state as it was, so every later pass would add
    // nothing too: the remaining passes can be skipped.
    if (pararSemProgresso && border.Length() == antes) break;
    if (k < L + 1 && livres > 0) {
      ++k;
    } else {
      break;
    }
  }

  const TPonto first = border[0];
  Acrescenta(border, static_cast<double>(first.x), static_cast<double>(first.y));
  if (IndiceCaixasEmUso()) {
    Elevacoes(model, border);
  } else {
    for (int32_t i = 0; i < border.Length(); ++i) {
      int32_t hint = -1;
      border[i].z = Interpola(model, hint, border[i].x, border[i].y);
    }
  }
}

void DeterminarBordaTriangulacao(TDelaunay& model, Tpontos& border) {
  // Rebind, never clear: `Area` may share the previous border.
  border = Tpontos();
  model.tLinhas = 1;
  model.OrdenarTrianguloseVizinhos(model, 1, model.UltimoTriangulo());
  const int32_t ultimo = std::min(model.UltimoTriangulo(), model.Vizinhos.Count() - 1);
  for (int32_t i = 1; i <= ultimo; ++i) {
    dTriangle& t = model.Triangle[i];
    const dVizinhos& v = model.Vizinhos[i];
    if (v.Vizinho_0_1 == -1 && v.Vizinho_1_2 == -1 && v.Vizinho_2_0 == -1) t.Invalido = true;
    if (t.Invalido) continue;
    const dVertex& a = model.Vertex[t.vv0];
    const dVertex& b = model.Vertex[t.vv1];
    const dVertex& c = model.Vertex[t.vv2];
    if (v.Vizinho_0_1 == -1) model.AddLine(a.x, a.y, b.x, b.y);
    if (v.Vizinho_1_2 == -1) model.AddLine(b.x, b.y, c.x, c.y);
    if (v.Vizinho_2_0 == -1) model.AddLine(c.x, c.y, a.x, a.y);
  }
  OrdenarLinhas(model, border);
}

}  // namespace UVolume
