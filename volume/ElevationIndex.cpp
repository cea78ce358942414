// Grid over the reference triangle boxes for the elevation search.
#include "volume/ElevationIndex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <thread>

namespace UVolume {

namespace {

// Process-wide switch, on by default, set by UsarIndiceCaixas and read by IndiceCaixasEmUso.
bool gUsarIndice = true;

bool Finita(const tlimitTri& b) {
  return std::isfinite(b.esq) && std::isfinite(b.dir) && std::isfinite(b.inf) && std::isfinite(b.sup);
}

// A box with a NaN side is skipped by the constructor instead of sending the whole search to the
// full scan, because it could never match anyway.
bool Vazia(const tlimitTri& b) {
  // A box with a NaN side never passes the search's test.
  return std::isnan(b.esq) || std::isnan(b.dir) || std::isnan(b.inf) || std::isnan(b.sup);
}

// The search widens each box by 1e-6 * max(1, |coordinate|) of the point; a point that passes
// lies within about max(1, |side|) of the box, so this pad covers that margin with room for
// rounding.
Extended Margem(double a, double b) {
  // Example: a = -3, b = 5 gives 4e-6 * 5 = 2e-5. That is four times the search margin at that
  // magnitude, so a point the search accepts still lands inside the padded box.
  return 4e-6L * std::max<Extended>(1, std::max(std::fabs(static_cast<Extended>(a)), std::fabs(static_cast<Extended>(b))));
}

}  // namespace

void UsarIndiceCaixas(bool usar) { gUsarIndice = usar; }
bool IndiceCaixasEmUso() { return gUsarIndice; }

// Picks fx and fy so that fx * fy ≈ n and fx / fy ≈ w / h. Example: n = 100, w = 400, h = 100
// gives fx = 20, fy = 5, i.e. 20 by 5 cells of 20 by 20 each. A zero width puts all n cells along
// y, and the reverse for a zero height.
void TCelulas::Dimensionar(const TCaixa& total, size_t n) {
  w = total.xmax - total.xmin;
  h = total.ymax - total.ymin;
  const Extended m = static_cast<Extended>(std::max<size_t>(n, 1));
  Extended fx = 1, fy = 1;
  if (w > 0 && h > 0) {
    fx = std::sqrt(m * w / h);
    fy = std::sqrt(m * h / w);
  } else if (w > 0) {
    fx = m;
  } else if (h > 0) {
    fy = m;
  }
  // Each axis is capped at 16384 cells, so very elongated ground cannot request an unbounded
  // column or row count.
  const Extended teto = 1 << 14;
  nx = static_cast<int32_t>(std::clamp<Extended>(std::ceil(fx), 1, teto));
  ny = static_cast<int32_t>(std::clamp<Extended>(std::ceil(fy), 1, teto));
  x0 = total.xmin;
  y0 = total.ymin;
  // With a zero extent the cell size falls back to 1, so it is never zero and one column (or row)
  // covers the whole range.
  cw = w > 0 ? w / nx : 1;
  ch = h > 0 ? h / ny : 1;
}

// Halves both axes, each staying at least 1, and recomputes cell sizes from the stored w and h;
// the origin is unchanged. Returning false at 1 by 1 ends the callers' coarsening loops.
bool TCelulas::Engrossar() {
  if (nx == 1 && ny == 1) return false;
  nx = std::max(1, nx / 2);
  ny = std::max(1, ny / 2);
  cw = w > 0 ? w / nx : 1;
  ch = h > 0 ? h / ny : 1;
  return true;
}

namespace {

// A triangle's box widened beyond the search's margin.
TCaixa Acolchoada(const tlimitTri& b) {
  const Extended px = Margem(b.esq, b.dir), py = Margem(b.inf, b.sup);
  return {b.esq - px, b.dir + px, b.inf - py, b.sup + py};
}

TCaixa Junta(const TCaixa& a, const TCaixa& c) {
  return {std::min(a.xmin, c.xmin), std::max(a.xmax, c.xmax), std::min(a.ymin, c.ymin), std::max(a.ymax, c.ymax)};
}

}  // namespace

// Splits [0, n) into p consecutive ranges starting at n*k/p, with the product taken in 128 bits so
// it cannot overflow. Example: n = 10, p = 3 gives 0..3, 3..6, 6..10. Part 0 runs on the calling
// thread. With n = 0, f is called once as f(0, 0, 0).
void EmPartes(int32_t partes, size_t n, const std::function<void(size_t, size_t, size_t)>& f) {
  const size_t p = static_cast<size_t>(std::clamp<int64_t>(partes, 1, static_cast<int64_t>(std::max<size_t>(n, 1))));
  const auto inicio = [&](size_t k) { return static_cast<size_t>(static_cast<unsigned __int128>(n) * k / p); };
  if (p == 1) {
    f(0, 0, n);
    return;
  }
  // One slot per part. After all threads join, the failure of the lowest-numbered failing part is
  // rethrown.
  std::vector<std::exception_ptr> erros(p);
  const auto parte = [&](size_t k) {
    try {
      f(k, inicio(k), inicio(k + 1));
    } catch (...) {
      erros[k] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  try {
    // If starting a thread throws, the started ones are joined before rethrowing, since destroying
    // a joinable std::thread would call std::terminate.
    for (size_t k = 1; k < p; ++k) threads.emplace_back(parte, k);
  } catch (...) {
    // A thread that cannot be started: the others end their part, then the failure is passed on.
    for (std::thread& th : threads) th.join();
    throw;
  }
  parte(0);
  for (std::thread& th : threads) th.join();
  for (const std::exception_ptr& e : erros)
    if (e) std::rethrow_exception(e);
}

// Records which model and box vector were indexed so Serve can refuse any other. pronto_ stays
// false until the whole build succeeds.
TIndiceCaixas::TIndiceCaixas(const TDelaunay& model, const tlimitsTri& boxes, int32_t partes) {
  model_ = &model;
  boxes_ = boxes.data();
  nBoxes_ = boxes.size();
  howMany_ = model.HowMany;

  // Boxes are indexed by triangle number, so the last usable triangle is also bounded by
  // boxes.size() - 1.
  const int32_t last = std::min<int32_t>({model.HowMany, model.Triangle.Count() - 1,
                                          static_cast<int32_t>(std::min<size_t>(boxes.size(), INT32_MAX)) - 1});
  const size_t n = static_cast<size_t>(std::max(last, 0));
  // The triangles in use and the ground they cover, found in consecutive parts and joined in
  // triangle order.
  struct Parte {
    std::vector<int32_t> usados;
    TCaixa total{0, 0, 0, 0};
    bool infinita = false;
  };
  partes = static_cast<int32_t>(std::clamp<int64_t>(partes, 1, static_cast<int64_t>(std::max<size_t>(n, 1))));
  std::vector<Parte> parte(static_cast<size_t>(partes));
  EmPartes(partes, n, [&](size_t k, size_t a, size_t b) {
    Parte& p = parte[k];
    // A part's range a..b maps to triangles a+1..b because triangle numbers start at 1.
    for (int32_t t = static_cast<int32_t>(a) + 1; t <= static_cast<int32_t>(b); ++t) {
      if (model.Triangle[t].Invalido) continue;
      const tlimitTri& caixa = boxes[static_cast<size_t>(t)];
      if (Vazia(caixa)) continue;
      if (!Finita(caixa)) {
        p.infinita = true;
        // Ends this part early. The flag then makes the constructor return with pronto_ unset, so
        // callers take the full scan.
        return;
      }
      const TCaixa c = Acolchoada(caixa);
      p.total = p.usados.empty() ? c : Junta(p.total, c);
      p.usados.push_back(t);
    }
  });
  std::vector<int32_t> usados;
  TCaixa total{0, 0, 0, 0};
  size_t nUsados = 0;
  for (const Parte& p : parte) {
    // Any part that met a non-finite box abandons the whole index.
    if (p.infinita) return;  // an unbounded box: leave the search to the full scan
    nUsados += p.usados.size();
  }
  usados.reserve(nUsados);
  // Parts are joined in part order, so usados stays in ascending triangle order.
  for (Parte& p : parte) {
    if (p.usados.empty()) continue;
    total = usados.empty() ? p.total : Junta(total, p.total);
    usados.insert(usados.end(), p.usados.begin(), p.usados.end());
    // Swapping with an empty vector releases the part's memory, not just its size.
    std::vector<int32_t>().swap(p.usados);
  }

  // About one cell per triangle, shaped like the covered ground; long thin triangles can
  // reach many cells, so coarsen until the lists stay a small multiple of the triangle count.
  // Each box's cells are found once for the grid that is kept, and read again by both passes
  // of the filing.
  celulas_.Dimensionar(total, usados.size());
  // Example: 1000 triangles allow 16 * 1000 + 4096 = 20096 cell entries before coarsening.
  const int64_t limite = 16 * static_cast<int64_t>(usados.size()) + 4096;
  std::vector<std::array<int32_t, 4>> faixas(usados.size());
  std::vector<int64_t> itensDaParte(static_cast<size_t>(partes));
  do {
    EmPartes(partes, usados.size(), [&](size_t k, size_t a, size_t b) {
      int64_t itens = 0;
      for (size_t i = a; i < b; ++i) {
        const TCaixa c = Acolchoada(boxes[static_cast<size_t>(usados[i])]);
        // Column and row ranges are kept per triangle, so the filing reads them instead of
        // recomputing. Each coarsening round overwrites them.
        faixas[i] = {celulas_.Coluna(c.xmin), celulas_.Coluna(c.xmax), celulas_.Linha(c.ymin), celulas_.Linha(c.ymax)};
        itens += static_cast<int64_t>(faixas[i][1] - faixas[i][0] + 1) * (faixas[i][3] - faixas[i][2] + 1);
      }
      itensDaParte[k] = itens;
    });
    int64_t itens = 0;
    for (const int64_t i : itensDaParte) itens += i;
    if (itens <= limite) break;
  } while (celulas_.Engrossar());

  // Triangles go in ascending, so every cell's list is ascending.
  celulas_.Preencher(
      faixas.size(),
      [&](size_t k, int32_t& c0, int32_t& c1, int32_t& l0, int32_t& l1) {
        c0 = faixas[k][0];
        c1 = faixas[k][1];
        l0 = faixas[k][2];
        l1 = faixas[k][3];
      },
      [&](size_t k) { return usados[k]; }, inicio_, itens_);
  // Set only here, after the filing, so Serve is false for any early return above.
  pronto_ = true;
}

// Compares the model's address, the box buffer's address and size, and HowMany against the values
// recorded at build time.
bool TIndiceCaixas::Serve(const TDelaunay& model, const tlimitsTri& boxes) const {
  return pronto_ && model_ == &model && boxes_ == boxes.data() && nBoxes_ == boxes.size() &&
         howMany_ == model.HowMany;
}

// A point maps to exactly one cell. The span points into itens_ and holds that cell's triangle
// numbers in ascending order.
std::span<const int32_t> TIndiceCaixas::Candidatos(Extended x, Extended y) const {
  const size_t c = celulas_.Celula(celulas_.Coluna(x), celulas_.Linha(y));
  return {itens_.data() + inicio_[c], static_cast<size_t>(inicio_[c + 1] - inicio_[c])};
}

}  // namespace UVolume

namespace UVolume {

// A NaN or negative position fails f >= 0 and goes to bucket 0; positions past the end go to the
// last bucket. Example: x0_ = 0, largura_ = 10, n_ = 5: v = 37 gives 3, v = 60 gives 4, v = -5
// gives 0.
int32_t TIndiceJanelas::Faixa(Extended v) const {
  const Extended f = std::floor((v - x0_) / largura_);
  if (!(f >= 0)) return 0;
  if (f >= static_cast<Extended>(n_ - 1)) return n_ - 1;
  return static_cast<int32_t>(f);
}

// Records the model's address and counts so Serve can tell whether the model was resized after the
// build.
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
    // An infinite extent returns with pronto_ false, so Serve fails and callers scan.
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
    // Bucket count is the total span divided by the mean window width, at most one per window and
    // at most 2^20. Example: span 100 and mean width 10 give 10 buckets.
    n_ = static_cast<int32_t>(std::clamp<Extended>(std::ceil(extensao / media), 1, maximo));
  }
  x0_ = xmin;
  largura_ = extensao > 0 ? extensao / n_ : 1;

  inicio_.assign(static_cast<size_t>(n_) + 1, 0);
  std::vector<int32_t> f0(janelas.size()), f1(janelas.size());
  for (size_t k = 0; k < janelas.size(); ++k) {
    f0[k] = Faixa(janelas[k].lo);
    f1[k] = Faixa(janelas[k].hi);
    // Counting pass: each bucket's count is stored one slot ahead, so the prefix sum below turns
    // inicio_ into start offsets, with inicio_[n_] holding the total.
    for (int32_t f = f0[k]; f <= f1[k]; ++f) ++inicio_[static_cast<size_t>(f) + 1];
  }
  for (int32_t f = 0; f < n_; ++f) inicio_[static_cast<size_t>(f) + 1] += inicio_[static_cast<size_t>(f)];
  itens_.resize(static_cast<size_t>(inicio_[static_cast<size_t>(n_)]));
  // pos holds each bucket's next free slot. Windows are visited in ascending t, so every bucket's
  // list comes out ascending.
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

namespace {

bool Finita(const TCaixa& c) {
  return std::isfinite(c.xmin) && std::isfinite(c.xmax) && std::isfinite(c.ymin) && std::isfinite(c.ymax);
}

}  // namespace

void TGradeCaixas::Faixas(const TCaixa& c, int32_t& c0, int32_t& c1, int32_t& l0, int32_t& l1) const {
  c0 = celulas_.Coluna(c.xmin);
  c1 = celulas_.Coluna(c.xmax);
  l0 = celulas_.Linha(c.ymin);
  l1 = celulas_.Linha(c.ymax);
}

// Candidates here are positions in caixas_. A single non-finite box returns early with pronto_
// false.
TGradeCaixas::TGradeCaixas(std::vector<TCaixa> caixas) : caixas_(std::move(caixas)) {
  if (caixas_.empty()) return;
  TCaixa t = caixas_[0];
  for (const TCaixa& c : caixas_) {
    if (!Finita(c)) return;
    t = {std::min(t.xmin, c.xmin), std::max(t.xmax, c.xmax), std::min(t.ymin, c.ymin), std::max(t.ymax, c.ymax)};
  }
  // About one cell per box, in the proportions of the whole, coarser where long boxes would
  // fill too many cells.
  celulas_.Dimensionar(t, caixas_.size());
  const int64_t limite = 16 * static_cast<int64_t>(caixas_.size()) + 4096;
  do {
    int64_t itens = 0;
    for (const TCaixa& c : caixas_) {
      int32_t c0, c1, l0, l1;
      Faixas(c, c0, c1, l0, l1);
      itens += static_cast<int64_t>(c1 - c0 + 1) * (l1 - l0 + 1);
    }
    if (itens <= limite) break;
  } while (celulas_.Engrossar());
  celulas_.Preencher(
      caixas_.size(), [&](size_t k, int32_t& c0, int32_t& c1, int32_t& l0, int32_t& l1) { Faixas(caixas_[k], c0, c1, l0, l1); },
      [](size_t k) { return static_cast<int32_t>(k); }, inicio_, itens_);
  pronto_ = true;
}

// Boxes added after the build go into per-cell extras_ lists, allocated on first use. A non-finite
// box switches the grid off, after which Candidatos returns nothing.
void TGradeCaixas::Inserir(const TCaixa& c) {
  const int32_t k = static_cast<int32_t>(caixas_.size());
  caixas_.push_back(c);
  if (!pronto_) return;
  if (!Finita(c)) {
    pronto_ = false;
    return;
  }
  if (extras_.empty()) extras_.resize(celulas_.Quantas());
  int32_t c0, c1, l0, l1;
  Faixas(c, c0, c1, l0, l1);
  for (int32_t j = l0; j <= l1; ++j)
    for (int32_t i = c0; i <= c1; ++i) extras_[celulas_.Celula(i, j)].push_back(k);
}

// Each query advances a stamp, so a box filed in several cells is tested only once. When the stamp
// wraps to 0, all marks are cleared. The returned reference is consulta.saida and is overwritten
// by the next call.
const std::vector<int32_t>& TGradeCaixas::Candidatos(const TCaixa& q, TConsultaCaixas& consulta) const {
  std::vector<uint32_t>& marca = consulta.marca;
  std::vector<int32_t>& saida = consulta.saida;
  saida.clear();
  // NaN or inverted query bounds fail these comparisons and give an empty result.
  if (!pronto_ || !(q.xmin <= q.xmax) || !(q.ymin <= q.ymax)) return saida;
  if (marca.size() < caixas_.size()) marca.resize(caixas_.size(), 0);
  if (++consulta.rodada == 0) {
    std::fill(marca.begin(), marca.end(), 0);
    consulta.rodada = 1;
  }
  const uint32_t rodada = consulta.rodada;
  const auto visita = [&](int32_t b) {
    if (marca[static_cast<size_t>(b)] == rodada) return;
    marca[static_cast<size_t>(b)] = rodada;
    const TCaixa& c = caixas_[static_cast<size_t>(b)];
    // Closed-interval overlap on both axes, so boxes that only touch the query are included.
    if (c.xmin <= q.xmax && q.xmin <= c.xmax && c.ymin <= q.ymax && q.ymin <= c.ymax) saida.push_back(b);
  };
  int32_t c0, c1, l0, l1;
  Faixas(q, c0, c1, l0, l1);
  for (int32_t j = l0; j <= l1; ++j)
    for (int32_t i = c0; i <= c1; ++i) {
      const size_t cel = celulas_.Celula(i, j);
      for (int32_t k = inicio_[cel]; k < inicio_[cel + 1]; ++k) visita(itens_[static_cast<size_t>(k)]);
      if (!extras_.empty())
        for (const int32_t b : extras_[cel]) visita(b);
    }
  // Sorted so results come out in ascending box order whatever order the cells were visited in.
  std::sort(saida.begin(), saida.end());
  return saida;
}

}  // namespace UVolume
