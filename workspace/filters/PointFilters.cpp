#include "workspace/filters/PointFilters.h"
#include "workspace/view/PickingEdicao.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <utility>

#include "platform/Formatacao.h"
#include "triangulation/Flags.h"

namespace filtros {

namespace {

bool Selecionado(const dVertex& v) { return GetBit(v.Diversos, kBitSelecionado); }
bool Escondido(uint8_t d) { return GetBit(d, kBitEscondido); }

// Neither switched off, hidden nor selected; marks made during a run count at once.
bool Usavel(const dVertex& v) { return !v.invalido && !Escondido(v.Diversos) && !Selecionado(v); }

void Avanca(platform::IProgressBar* pb, Integer k, Integer n) {
  if (pb && n > 0) pb->SetPosition(static_cast<int>(static_cast<int64_t>(k) * 30 / n));
}

// Columns over the x-sorted vertices 1 .. s, for the window search: a band as wide as the
// window across a wide cloud holds far more points than the window itself. Each column is a run
// of the sorted vertices, starting a new one once x has moved the window's radius past the
// run's first vertex, and lists its vertices again by y, in slices of equal height between the
// column's lowest and highest y that say where each slice starts. Built from the order of the
// vertices alone, so one far from the others (a stray survey point, the free slot after the
// points once rotated, the enclosing vertices of a triangulation) neither widens nor empties any
// column: at worst it thickens the slices of its own.
class ColunasJanela {
 public:
  // False (no columns) when the window gives no usable width.
  bool Monta(const TDelaunay& m, Integer s, double r) {
    if (s < 2 || !(r > 0) || !std::isfinite(r)) return false;
    inicio_.clear();
    inicio_.push_back(1);
    double x0 = m.Vertex[1].x;
    for (Integer i = 2; i <= s; ++i)
      if (!(m.Vertex[i].x - x0 < r)) {
        inicio_.push_back(i);
        x0 = m.Vertex[i].x;
      }
    inicio_.push_back(s + 1);
    itens_.resize(static_cast<size_t>(s));
    colunas_.assign(inicio_.size() - 1, {});
    fatias_.clear();
    fatias_.reserve(static_cast<size_t>(s) + 2 * colunas_.size());
    std::vector<Integer> livre;
    const auto porY = [](const Item& p, const Item& q) { return p.y < q.y || (p.y == q.y && p.i < q.i); };
    for (size_t c = 0; c + 1 < inicio_.size(); ++c) {
      const Integer p = inicio_[c], q = inicio_[c + 1];
      double y0 = m.Vertex[p].y, y1 = y0;
      for (Integer i = p + 1; i < q; ++i) {
        y0 = std::min(y0, m.Vertex[i].y);
        y1 = std::max(y1, m.Vertex[i].y);
      }
      // About one vertex to a slice; one slice when the column has no height to divide.
      Coluna& col = colunas_[c];
      col.y0 = y0;
      col.n = q - p;
      const double escala = static_cast<double>(col.n) / (y1 - y0);
      if (col.n > 1 && escala > 0 && std::isfinite(escala)) col.escala = escala;
      else col.n = 1;
      // The column's vertices dealt into their slices, then each slice put in order.
      col.fatias = fatias_.size();
      fatias_.resize(col.fatias + static_cast<size_t>(col.n) + 1, 0);
      Integer* inicioFatia = fatias_.data() + col.fatias;
      for (Integer i = p; i < q; ++i) ++inicioFatia[Fatia(col, m.Vertex[i].y) + 1];
      inicioFatia[0] = p - 1;
      for (int64_t f = 1; f <= col.n; ++f) inicioFatia[f] += inicioFatia[f - 1];
      livre.assign(inicioFatia, inicioFatia + col.n);
      for (Integer i = p; i < q; ++i)
        itens_[static_cast<size_t>(livre[static_cast<size_t>(Fatia(col, m.Vertex[i].y))]++)] = {m.Vertex[i].y, i};
      for (int64_t f = 0; f < col.n; ++f)
        std::sort(itens_.begin() + inicioFatia[f], itens_.begin() + inicioFatia[f + 1], porY);
    }
    coluna_ = 0;
    return true;
  }
  // Calls f(i) for every vertex i of a .. b - 1 (within 1 .. s) whose y lies in [ya, yb],
  // until f returns false; false then. Cheapest when a never decreases from one call to the next.
  template <class F>
  bool Percorre(Integer a, Integer b, double ya, double yb, F f) {
    // The column holding a, then on up to the one holding b - 1.
    if (a < inicio_[coluna_])
      coluna_ = static_cast<size_t>(std::upper_bound(inicio_.begin(), inicio_.end(), a) - inicio_.begin()) - 1;
    while (inicio_[coluna_ + 1] <= a) ++coluna_;
    for (size_t c = coluna_; c + 1 < inicio_.size() && inicio_[c] < b; ++c) {
      // The first vertex of the column with y >= ya lies in ya's slice, or starts the next one.
      const Coluna& col = colunas_[c];
      const size_t fa = col.fatias + static_cast<size_t>(Fatia(col, ya));
      const auto fim = itens_.begin() + (inicio_[c + 1] - 1);
      auto it = std::partition_point(itens_.begin() + fatias_[fa], itens_.begin() + fatias_[fa + 1],
                                     [ya](const Item& p) { return p.y < ya; });
      for (; it != fim && !(it->y > yb); ++it)
        if (it->i >= a && it->i < b && !f(it->i)) return false;
    }
    return true;
  }

 private:
  struct Item {
    double y;
    Integer i;
  };
  struct Coluna {
    double y0 = 0, escala = 0;  // slice k holds the y with floor((y - y0) * escala) = k
    int64_t n = 1;              // slices
    size_t fatias = 0;          // where the column's n + 1 slice starts begin in fatias_
  };
  // Never decreasing in y, so the slices of the sorted column are runs in its order.
  static int64_t Fatia(const Coluna& c, double y) {
    const double t = std::floor((y - c.y0) * c.escala);
    if (!(t > 0)) return 0;
    return t >= static_cast<double>(c.n - 1) ? c.n - 1 : static_cast<int64_t>(t);
  }

  std::vector<Integer> inicio_;  // first vertex of each column, then s + 1
  std::vector<Item> itens_;      // vertex i of the sorted part at i - 1, each column's run by y
  std::vector<Coluna> colunas_;
  std::vector<Integer> fatias_;  // per column, where in itens_ each slice starts, then its end
  size_t coluna_ = 0;            // the column of the last call's a
};

// The square window of radius r around every usable vertex of an x-sorted model; `visita`
// sees (k, i) for each usable neighbour i and returns false to stop the search of k.
// `fim` runs after the search of each k with whether it was stopped.
// The search of k runs from a start index j, which only moves forward past the vertices left
// of the window, up to the first vertex right of it. Where that run lies in the sorted part of
// the array its vertices are found through the columns rather than walked one by one; a search
// sees the same neighbours either way, in another order, and no visit depends on the order
// (a visit marks i at most).
template <class Visita, class Fim>
void JanelaVizinhos(TDelaunay& m, double r, platform::IProgressBar* pb, Visita visita, Fim fim) {
  const Integer n = m.UltimoPonto();
  const auto finito = [](const dVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); };
  // The sorted part 1 .. s with finite coordinates (the slot after the points is not sorted).
  Integer s = n >= 1 && finito(m.Vertex[1]) ? 1 : 0;
  while (s >= 1 && s < n && m.Vertex[s + 1].x >= m.Vertex[s].x && finito(m.Vertex[s + 1])) ++s;
  ColunasJanela colunas;
  const bool comColunas = colunas.Monta(m, s, r);
  Integer j = 1;
  // Along the sorted part xk only grows, and with it the end of the window's run: it is
  // carried from one k to the next instead of searched for again.
  Integer fimOrdenado = 1;
  for (Integer k = 1; k <= n; ++k) {
    Avanca(pb, k, n);
    if (!Usavel(m.Vertex[k])) continue;
    const double xk = m.Vertex[k].x, yk = m.Vertex[k].y;
    while (j <= n && m.Vertex[j].x < xk - r) ++j;
    bool parou = false;
    const auto vizinho = [&](Integer i) {
      const dVertex& vi = m.Vertex[i];
      if (i == k || !Usavel(vi) || vi.y < yk - r || vi.y > yk + r) return true;
      return visita(k, i);
    };
    Integer i = j;
    if (comColunas && j <= s && std::isfinite(xk) && std::isfinite(yk)) {
      // The run's share of the sorted part: j .. e - 1, up to the first vertex right of the window.
      const auto dentro = [&](const dVertex& v) { return !(xk + r < v.x); };
      Integer e = 0;
      if (k <= s) {
        fimOrdenado = std::max(fimOrdenado, j);
        while (fimOrdenado <= s && dentro(m.Vertex[fimOrdenado])) ++fimOrdenado;
        e = fimOrdenado;
      } else {
        const dVertex* base = m.Vertex.data();
        e = static_cast<Integer>(std::partition_point(base + j, base + s + 1, dentro) - base);
      }
      if (e > j) parou = !colunas.Percorre(j, e, yk - r, yk + r, vizinho);
      // Walking on stops at a vertex right of the window; past the sorted part it goes on.
      i = e <= s ? n + 1 : s + 1;
    }
    for (; !parou && i <= n; ++i) {
      if (xk + r < m.Vertex[i].x) break;
      parou = !vizinho(i);
    }
    fim(k, parou);
  }
}

// Rise in percent from a to b; at one plan position the higher point is infinitely steep
// and equal heights are no rise at all.
double Rampa(double dz, Extended d) {
  if (d == 0) {
    if (dz > 0) return std::numeric_limits<double>::infinity();
    if (dz < 0) return -std::numeric_limits<double>::infinity();
    return std::numeric_limits<double>::quiet_NaN();
  }
  return static_cast<double>(dz / d * 100);
}

Integer PontoExtremoTriangulo(const TDelaunay& m, Integer t, bool maisAlto, double& lado, double& desnivel) {
  const dTriangle& tri = m.Triangle[t];
  const Integer a = tri.vv0, b = tri.vv1, c = tri.vv2;
  const dVertex &va = m.Vertex[a], &vb = m.Vertex[b], &vc = m.Vertex[c];
  const auto passa = [&](double z, double atual) { return maisAlto ? z > atual : z < atual; };
  // The current corner and the two sides that meet there.
  Integer v = a;
  const dVertex* s1a = &va;
  const dVertex* s1b = &vb;
  const dVertex* s2a = &vc;
  const dVertex* s2b = &va;
  double zAtual = va.z;
  if (passa(vb.z, zAtual)) {
    v = b;
    zAtual = vb.z;
    s1a = &va, s1b = &vb, s2a = &vb, s2b = &vc;
  }
  if (passa(vc.z, zAtual)) {
    v = c;
    s1a = &vc, s1b = &va, s2a = &vb, s2b = &vc;
  }
  const Extended l1 = distance(s1a->x, s1a->y, s1b->x, s1b->y);
  const Extended l2 = distance(s2a->x, s2a->y, s2b->x, s2b->y);
  lado = static_cast<float>(std::max(l1, l2));
  desnivel = static_cast<float>(std::max(std::fabs(s1a->z - s1b->z), std::fabs(s2a->z - s2b->z)));
  return v;
}

bool TrianguloValido(const TDelaunay& m, Integer t) {
  const dTriangle& tri = m.Triangle[t];
  if (tri.Invalido || Escondido(tri.Diversos)) return false;
  const Integer nv = m.Vertex.Count();
  return tri.vv0 >= 0 && tri.vv0 < nv && tri.vv1 >= 0 && tri.vv1 < nv && tri.vv2 >= 0 && tri.vv2 < nv;
}

// Slope of triangle t from its normal in degrees; a zero normal is vertical. False when the
// triangle has no normal yet.
bool Inclinacao(const std::vector<TNormalTri>& normais, Integer t, double& graus) {
  if (t < 0 || static_cast<size_t>(t) >= normais.size()) return false;
  const float nz = std::clamp(normais[static_cast<size_t>(t)][2], -1.0f, 1.0f);
  graus = std::fabs(std::acos(static_cast<double>(nz))) * 180.0 / std::numbers::pi;
  return true;
}

// Round with halves to even on the single-precision value; false when the result is no
// integer cell number (not finite, or out of range).
bool RoundSingle(Extended v, int64_t& out) {
  const float f = static_cast<float>(v);
  if (!std::isfinite(f)) return false;
  const double r = std::nearbyint(static_cast<double>(f));
  if (r < -2147483648.0 || r > 2147483647.0) return false;
  out = static_cast<int64_t>(r);
  return true;
}

}  // namespace

Extended distance(Extended x1, Extended y1, Extended x2, Extended y2) {
  const Extended dx = static_cast<float>(x2 - x1);
  const Extended dy = static_cast<float>(y2 - y1);
  return std::sqrt(dx * dx + dy * dy);
}

void filtrardtm(TDelaunay& m, double raio, double rampa, platform::IProgressBar* pb) {
  if (m.UltimoPonto() < 1) return;
  double px = 0, py = 0;
  Extended a = 0;
  m.RotacionaPontosInicio(px, py, a);
  m.QuickSortPontoseTriangulos();
  JanelaVizinhos(
      m, raio, pb,
      [&](Integer k, Integer i) {
        dVertex& vi = m.Vertex[i];
        const dVertex& vk = m.Vertex[k];
        const double dz = vi.z - vk.z;
        // The rise takes the sign of dz: a point no higher than k never reaches a positive one.
        if (!(dz > 0) && rampa > 0) return true;
        const double s = Rampa(dz, distance(vi.x, vi.y, vk.x, vk.y));
        if (s >= rampa) SetBit(vi.Diversos, kBitSelecionado);
        return true;
      },
      [](Integer, bool) {});
  m.RotacionaPontos(px, py, a);
}

void FiltrarPtIsolado(TDelaunay& m, double horizontal, double vertical, platform::IProgressBar* pb) {
  if (m.UltimoPonto() < 1) return;
  m.QuickSortPontoseTriangulos();
  JanelaVizinhos(
      m, horizontal, pb,
      [&](Integer k, Integer i) { return !(std::fabs(m.Vertex[i].z - m.Vertex[k].z) <= vertical); },
      [&](Integer k, bool acompanhado) {
        if (!acompanhado) SetBit(m.Vertex[k].Diversos, kBitSelecionado);
      });
}

Integer PontoMaisAltoTriangulo(const TDelaunay& m, Integer t, double& lado, double& desnivel) {
  return PontoExtremoTriangulo(m, t, true, lado, desnivel);
}

Integer PontoMaisBaixoTriangulo(const TDelaunay& m, Integer t, double& lado, double& desnivel) {
  return PontoExtremoTriangulo(m, t, false, lado, desnivel);
}

void FiltraPontosAnguloLado(TDelaunay& m, const std::vector<TNormalTri>& normais, double angulo, double quant,
                            double ladoMax, double desnivelMax, bool pontoMaisBaixo) {
  if (m.UltimoPonto() < 1) return;
  std::vector<Integer> contador(static_cast<size_t>(std::max(m.tPoints, 0)) + 100, 0);
  const Integer nt = m.UltimoTriangulo();
  for (Integer t = 1; t <= nt; ++t) {
    if (!TrianguloValido(m, t)) continue;
    double graus = 0;
    if (!Inclinacao(normais, t, graus) || !(graus > angulo)) continue;
    double lado = 0, desnivel = 0;
    const Integer v = pontoMaisBaixo ? PontoMaisBaixoTriangulo(m, t, lado, desnivel)
                                     : PontoMaisAltoTriangulo(m, t, lado, desnivel);
    if (lado > ladoMax || desnivel > desnivelMax) continue;
    if (static_cast<size_t>(v) >= contador.size()) contador.resize(static_cast<size_t>(v) + 1, 0);
    if (++contador[static_cast<size_t>(v)] >= quant) SetBit(m.Vertex[v].Diversos, kBitSelecionado);
  }
}

bool existeamplitude(const std::vector<double>& valores, double x) {
  double max = -9e99, min = 9e99;
  for (double v : valores) {
    if (v > max) max = v;
    if (v < min) min = v;
  }
  return max / min * 100 > x;
}

void FiltraPontosAnguloLado2(TDelaunay& m, const std::vector<TNormalTri>& normais, double angulo, double quant,
                             double ladoMax, double desnivelMax) {
  const Integer n = m.UltimoPonto();
  if (n < 1) return;
  std::vector<tFiltro> listas(static_cast<size_t>(m.Vertex.Count()));
  const Integer nt = m.UltimoTriangulo();
  for (Integer t = 1; t <= nt; ++t) {
    if (!TrianguloValido(m, t)) continue;
    double graus = 0;
    if (!Inclinacao(normais, t, graus)) continue;
    double lado = 0, desnivel = 0;
    const Integer v = PontoMaisAltoTriangulo(m, t, lado, desnivel);
    if (lado > ladoMax || desnivel > desnivelMax) continue;
    tFiltro& f = listas[static_cast<size_t>(v)];
    f.angnormal.push_back(static_cast<float>(graus));
    f.qt = static_cast<Integer>(f.angnormal.size());
  }
  for (Integer k = 1; k <= n; ++k) {
    const tFiltro& f = listas[static_cast<size_t>(k)];
    if (f.qt >= quant && existeamplitude(f.angnormal, angulo)) SetBit(m.Vertex[k].Diversos, kBitSelecionado);
  }
}

void filtrarmalharegular(TDelaunay& m, double tamanho, platform::IProgressBar* pb) {
  const Integer n = m.UltimoPonto();
  if (n < 1) return;
  m.QuickSortPontoseTriangulos();
  view::LimparSelecao(m, true, false);

  double xmin = 9e99, xmax = -9e99, ymin = 9e99, ymax = -9e99;
  for (Integer i = 1; i <= std::min(m.tPoints - 1, n); ++i) {
    const dVertex& v = m.Vertex[i];
    if (v.invalido || Escondido(v.Diversos)) continue;
    xmin = std::min(xmin, v.x);
    xmax = std::max(xmax, v.x);
    ymin = std::min(ymin, v.y);
    ymax = std::max(ymax, v.y);
  }

  std::vector<tMalha> tzmin;
  int64_t bx = 0, by = 0, nx = 0, ny = 0;
  // No point to span the grid, or a cell size that makes none: nothing is placed.
  const bool grade = xmin <= xmax && RoundSingle(xmin / 10, bx) && RoundSingle(ymin / 10, by) &&
                     RoundSingle((xmax - xmin) / tamanho, nx) && RoundSingle((ymax - ymin) / tamanho, ny);
  if (grade) {
    const double x0 = static_cast<double>(bx) * 10 - 10 - tamanho / 2;
    const double y0 = static_cast<double>(by) * 10 - 10 - tamanho / 2;
    nx += 100;
    ny += 100;
    // Cells are found by column and row; the list keeps them in order of creation.
    std::map<std::pair<int64_t, int64_t>, size_t> indice;
    for (Integer k = 1; k <= n; ++k) {
      Avanca(pb, k, n);
      const dVertex& v = m.Vertex[k];
      if (!Usavel(v)) continue;
      int64_t cx = 0, cy = 0;
      if (!RoundSingle((v.x - x0) / tamanho, cx) || !RoundSingle((v.y - y0) / tamanho, cy)) continue;
      if (cx < 0 || cx >= nx || cy < 0 || cy >= ny) continue;
      auto [it, nova] = indice.try_emplace({cx, cy}, tzmin.size());
      if (nova) tzmin.push_back({-1, static_cast<Integer>(cx), static_cast<Integer>(cy)});
      tMalha& c = tzmin[it->second];
      if (c.zmin < 0 || v.z < m.Vertex[c.zmin].z) c.zmin = k;
    }
  }
  for (const tMalha& c : tzmin)
    if (c.zmin >= 0) SetBit(m.Vertex[c.zmin].Diversos, kBitSelecionado);
  view::InverterSelecao(m, true, false);
}

Integer contapontosselecionados(const TDelaunay& m) {
  Integer n = 0;
  for (Integer i = 1, last = m.UltimoPonto(); i <= last; ++i) n += Selecionado(m.Vertex[i]) ? 1 : 0;
  return n;
}

Integer contapontosvalidos(const TDelaunay& m) {
  Integer n = 0;
  for (Integer i = 1, last = m.UltimoPonto(); i <= last; ++i) n += m.Vertex[i].invalido ? 0 : 1;
  return n;
}

}  // namespace filtros
