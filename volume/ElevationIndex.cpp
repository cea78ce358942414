// Grid over the reference triangle boxes for the elevation search.
#include "volume/ElevationIndex.h"

#include <algorithm>
#include <cmath>

namespace UVolume {

namespace {

bool gUsarIndice = true;

bool Finita(const tlimitTri& b) {
  return std::isfinite(b.esq) && std::isfinite(b.dir) && std::isfinite(b.inf) && std::isfinite(b.sup);
}

bool Vazia(const tlimitTri& b) {
  // A box with a NaN side never passes the search's test.
  return std::isnan(b.esq) || std::isnan(b.dir) || std::isnan(b.inf) || std::isnan(b.sup);
}

// The search widens each box by 1e-6 * max(1, |coordinate|) of the point; a point that passes
// lies within about max(1, |side|) of the box, so this pad covers that margin with room for
// rounding.
Extended Margem(double a, double b) {
  return 4e-6L * std::max<Extended>(1, std::max(std::fabs(static_cast<Extended>(a)), std::fabs(static_cast<Extended>(b))));
}

}  // namespace

void UsarIndiceCaixas(bool usar) { gUsarIndice = usar; }
bool IndiceCaixasEmUso() { return gUsarIndice; }

int32_t TIndiceCaixas::Celula(Extended v, Extended origem, Extended largura, int32_t n) const {
  // Monotone in v, so a value between a box's padded ends falls in a cell between theirs.
  const Extended f = std::floor((v - origem) / largura);
  if (!(f >= 0)) return 0;
  if (f >= static_cast<Extended>(n - 1)) return n - 1;
  return static_cast<int32_t>(f);
}

TIndiceCaixas::TIndiceCaixas(const TDelaunay& model, const tlimitsTri& boxes) {
  model_ = &model;
  boxes_ = boxes.data();
  nBoxes_ = boxes.size();
  howMany_ = model.HowMany;

  const int32_t last = std::min<int32_t>({model.HowMany, model.Triangle.Count() - 1,
                                          static_cast<int32_t>(std::min<size_t>(boxes.size(), INT32_MAX)) - 1});
  std::vector<int32_t> usados;
  Extended xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (int32_t t = 1; t <= last; ++t) {
    if (model.Triangle[t].Invalido) continue;
    const tlimitTri& b = boxes[static_cast<size_t>(t)];
    if (Vazia(b)) continue;
    if (!Finita(b)) return;  // an unbounded box: leave the search to the full scan
    const Extended px = Margem(b.esq, b.dir), py = Margem(b.inf, b.sup);
    if (usados.empty()) {
      xmin = b.esq - px;
      xmax = b.dir + px;
      ymin = b.inf - py;
      ymax = b.sup + py;
    } else {
      xmin = std::min(xmin, b.esq - px);
      xmax = std::max(xmax, b.dir + px);
      ymin = std::min(ymin, b.inf - py);
      ymax = std::max(ymax, b.sup + py);
    }
    usados.push_back(t);
  }

  // About one cell per triangle, shaped like the covered ground.
  const Extended w = xmax - xmin, h = ymax - ymin;
  const Extended n = static_cast<Extended>(std::max<size_t>(usados.size(), 1));
  Extended fx = 1, fy = 1;
  if (w > 0 && h > 0) {
    fx = std::sqrt(n * w / h);
    fy = std::sqrt(n * h / w);
  } else if (w > 0) {
    fx = n;
  } else if (h > 0) {
    fy = n;
  }
  const Extended teto = 1 << 14;
  nx_ = static_cast<int32_t>(std::clamp<Extended>(std::ceil(fx), 1, teto));
  ny_ = static_cast<int32_t>(std::clamp<Extended>(std::ceil(fy), 1, teto));
  x0_ = xmin;
  y0_ = ymin;

  // Long thin triangles can reach many cells; coarsen until the lists stay a small multiple
  // of the triangle count.
  const int64_t limite = 16 * static_cast<int64_t>(usados.size()) + 4096;
  std::vector<int32_t> c0(usados.size()), c1(usados.size()), l0(usados.size()), l1(usados.size());
  for (;;) {
    cw_ = w > 0 ? w / nx_ : 1;
    ch_ = h > 0 ? h / ny_ : 1;
    int64_t total = 0;
    for (size_t k = 0; k < usados.size(); ++k) {
      const tlimitTri& b = boxes[static_cast<size_t>(usados[k])];
      const Extended px = Margem(b.esq, b.dir), py = Margem(b.inf, b.sup);
      c0[k] = Celula(b.esq - px, x0_, cw_, nx_);
      c1[k] = Celula(b.dir + px, x0_, cw_, nx_);
      l0[k] = Celula(b.inf - py, y0_, ch_, ny_);
      l1[k] = Celula(b.sup + py, y0_, ch_, ny_);
      total += static_cast<int64_t>(c1[k] - c0[k] + 1) * (l1[k] - l0[k] + 1);
    }
    if (total <= limite || (nx_ == 1 && ny_ == 1)) break;
    nx_ = std::max(1, nx_ / 2);
    ny_ = std::max(1, ny_ / 2);
  }

  const size_t celulas = static_cast<size_t>(nx_) * static_cast<size_t>(ny_);
  inicio_.assign(celulas + 1, 0);
  for (size_t k = 0; k < usados.size(); ++k)
    for (int32_t j = l0[k]; j <= l1[k]; ++j)
      for (int32_t i = c0[k]; i <= c1[k]; ++i) ++inicio_[static_cast<size_t>(j) * nx_ + i + 1];
  for (size_t c = 0; c < celulas; ++c) inicio_[c + 1] += inicio_[c];
  itens_.resize(static_cast<size_t>(inicio_[celulas]));
  std::vector<int32_t> pos(inicio_.begin(), inicio_.end() - 1);
  // Triangles go in ascending, so every cell's list is ascending.
  for (size_t k = 0; k < usados.size(); ++k)
    for (int32_t j = l0[k]; j <= l1[k]; ++j)
      for (int32_t i = c0[k]; i <= c1[k]; ++i) itens_[static_cast<size_t>(pos[static_cast<size_t>(j) * nx_ + i]++)] = usados[k];
  pronto_ = true;
}

bool TIndiceCaixas::Serve(const TDelaunay& model, const tlimitsTri& boxes) const {
  return pronto_ && model_ == &model && boxes_ == boxes.data() && nBoxes_ == boxes.size() &&
         howMany_ == model.HowMany;
}

std::span<const int32_t> TIndiceCaixas::Candidatos(Extended x, Extended y) const {
  const size_t c = static_cast<size_t>(Celula(y, y0_, ch_, ny_)) * nx_ + Celula(x, x0_, cw_, nx_);
  return {itens_.data() + inicio_[c], static_cast<size_t>(inicio_[c + 1] - inicio_[c])};
}

}  // namespace UVolume

namespace UVolume {

int32_t TIndiceJanelas::Faixa(Extended v) const {
  const Extended f = std::floor((v - x0_) / largura_);
  if (!(f >= 0)) return 0;
  if (f >= static_cast<Extended>(n_ - 1)) return n_ - 1;
  return static_cast<int32_t>(f);
}

TIndiceJanelas::TIndiceJanelas(const TDelaunay& model) {
  model_ = &model;
  howMany_ = model.HowMany;
  triangulos_ = model.Triangle.Count();
  vertices_ = model.Vertex.Count();

  struct Janela {
    int32_t t;
    Extended lo, hi;
  };
  std::vector<Janela> janelas;
  const int32_t last = std::min<int32_t>(model.HowMany, model.Triangle.Count() - 1);
  Extended xmin = 0, xmax = 0, soma = 0;
  for (int32_t t = 1; t <= last; ++t) {
    if (model.Triangle[t].Invalido) continue;
    Extended a, b;
    if (!ExtensaoX(model, t, a, b)) continue;
    if (std::isnan(a) || std::isnan(b)) continue;  // the window test never passes
    if (!std::isfinite(a) || !std::isfinite(b)) return;
    // One unit each side, plus room for the rounding of x +- 1.
    const Extended pad = 1 + 1e-6L * std::max<Extended>(1, std::max(std::fabs(a), std::fabs(b)));
    const Janela j{t, a - pad, b + pad};
    xmin = janelas.empty() ? j.lo : std::min(xmin, j.lo);
    xmax = janelas.empty() ? j.hi : std::max(xmax, j.hi);
    soma += j.hi - j.lo;
    janelas.push_back(j);
  }

  // Buckets about as wide as an average window keep each triangle in two or three of them.
  n_ = 1;
  const Extended extensao = xmax - xmin;
  if (!janelas.empty() && extensao > 0) {
    const Extended media = soma / static_cast<Extended>(janelas.size());
    const Extended maximo = std::min<Extended>(static_cast<Extended>(janelas.size()), 1 << 20);
    n_ = static_cast<int32_t>(std::clamp<Extended>(std::ceil(extensao / media), 1, maximo));
  }
  x0_ = xmin;
  largura_ = extensao > 0 ? extensao / n_ : 1;

  inicio_.assign(static_cast<size_t>(n_) + 1, 0);
  std::vector<int32_t> f0(janelas.size()), f1(janelas.size());
  for (size_t k = 0; k < janelas.size(); ++k) {
    f0[k] = Faixa(janelas[k].lo);
    f1[k] = Faixa(janelas[k].hi);
    for (int32_t f = f0[k]; f <= f1[k]; ++f) ++inicio_[static_cast<size_t>(f) + 1];
  }
  for (int32_t f = 0; f < n_; ++f) inicio_[static_cast<size_t>(f) + 1] += inicio_[static_cast<size_t>(f)];
  itens_.resize(static_cast<size_t>(inicio_[static_cast<size_t>(n_)]));
  std::vector<int32_t> pos(inicio_.begin(), inicio_.end() - 1);
  for (size_t k = 0; k < janelas.size(); ++k)
    for (int32_t f = f0[k]; f <= f1[k]; ++f) itens_[static_cast<size_t>(pos[static_cast<size_t>(f)]++)] = janelas[k].t;
  pronto_ = true;
}

bool TIndiceJanelas::Serve(const TDelaunay& model) const {
  return pronto_ && model_ == &model && howMany_ == model.HowMany && triangulos_ == model.Triangle.Count() &&
         vertices_ == model.Vertex.Count();
}

std::span<const int32_t> TIndiceJanelas::Candidatos(Extended x) const {
  const size_t f = static_cast<size_t>(Faixa(x));
  return {itens_.data() + inicio_[f], static_cast<size_t>(inicio_[f + 1] - inicio_[f])};
}

// ---- box grid ----

TGradeCaixas::TGradeCaixas(const std::vector<TCaixa>& caixas) : caixas_(caixas) {
  if (caixas.empty()) return;
  TCaixa t = caixas[0];
  for (const TCaixa& c : caixas) {
    if (!std::isfinite(c.xmin) || !std::isfinite(c.xmax) || !std::isfinite(c.ymin) || !std::isfinite(c.ymax))
      return;
    t = {std::min(t.xmin, c.xmin), std::max(t.xmax, c.xmax), std::min(t.ymin, c.ymin), std::max(t.ymax, c.ymax)};
  }
  // About one cell per box, in the proportions of the whole.
  const Extended w = std::max<Extended>(t.xmax - t.xmin, 1e-9L), h = std::max<Extended>(t.ymax - t.ymin, 1e-9L);
  const Extended n = static_cast<Extended>(caixas.size());
  nx_ = static_cast<int32_t>(std::clamp<Extended>(std::sqrt(n * w / h), 1, 4096));
  ny_ = static_cast<int32_t>(std::clamp<Extended>(std::sqrt(n * h / w), 1, 4096));
  x0_ = t.xmin;
  y0_ = t.ymin;
  cw_ = w / nx_;
  ch_ = h / ny_;
  const size_t nc = static_cast<size_t>(nx_) * static_cast<size_t>(ny_);
  inicio_.assign(nc + 1, 0);
  const auto cobre = [&](auto visita) {
    for (size_t k = 0; k < caixas_.size(); ++k) {
      const TCaixa& c = caixas_[k];
      for (int32_t j = Linha(c.ymin); j <= Linha(c.ymax); ++j)
        for (int32_t i = Coluna(c.xmin); i <= Coluna(c.xmax); ++i)
          visita(static_cast<size_t>(j) * static_cast<size_t>(nx_) + static_cast<size_t>(i), static_cast<int32_t>(k));
    }
  };
  cobre([&](size_t cel, int32_t) { ++inicio_[cel + 1]; });
  for (size_t c = 1; c <= nc; ++c) inicio_[c] += inicio_[c - 1];
  itens_.resize(static_cast<size_t>(inicio_.back()));
  std::vector<int32_t> pos(inicio_.begin(), inicio_.end() - 1);
  cobre([&](size_t cel, int32_t k) { itens_[static_cast<size_t>(pos[cel]++)] = k; });
  marca_.assign(caixas_.size(), 0);
  pronto_ = true;
}

// Monotone in the coordinate, so a box between two values lies in the cells between theirs.
int32_t TGradeCaixas::Coluna(Extended x) const {
  const Extended f = std::floor((x - x0_) / cw_);
  if (!(f >= 0)) return 0;
  return f >= nx_ - 1 ? nx_ - 1 : static_cast<int32_t>(f);
}

int32_t TGradeCaixas::Linha(Extended y) const {
  const Extended f = std::floor((y - y0_) / ch_);
  if (!(f >= 0)) return 0;
  return f >= ny_ - 1 ? ny_ - 1 : static_cast<int32_t>(f);
}

const std::vector<int32_t>& TGradeCaixas::Candidatos(const TCaixa& q) {
  saida_.clear();
  if (!pronto_ || !(q.xmin <= q.xmax) || !(q.ymin <= q.ymax)) return saida_;
  if (++rodada_ == 0) {
    std::fill(marca_.begin(), marca_.end(), 0);
    rodada_ = 1;
  }
  for (int32_t j = Linha(q.ymin); j <= Linha(q.ymax); ++j)
    for (int32_t i = Coluna(q.xmin); i <= Coluna(q.xmax); ++i) {
      const size_t cel = static_cast<size_t>(j) * static_cast<size_t>(nx_) + static_cast<size_t>(i);
      for (int32_t k = inicio_[cel]; k < inicio_[cel + 1]; ++k) {
        const int32_t b = itens_[static_cast<size_t>(k)];
        if (marca_[static_cast<size_t>(b)] == rodada_) continue;
        marca_[static_cast<size_t>(b)] = rodada_;
        const TCaixa& c = caixas_[static_cast<size_t>(b)];
        if (c.xmin <= q.xmax && q.xmin <= c.xmax && c.ymin <= q.ymax && q.ymin <= c.ymax) saida_.push_back(b);
      }
    }
  std::sort(saida_.begin(), saida_.end());
  return saida_;
}

}  // namespace UVolume
