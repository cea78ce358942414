// The model's sorts and the edge-neighbour table.
//
// Every sort but the divide-and-conquer order uses one quicksort whose order of equal keys
// is part of the model's contract (which duplicate survives, the triangle numbering, the
// diagonal chosen on cocircular grids): middle pivot, Hoare partition, strict comparisons.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "triangulation/Delaunay.h"
#include "triangulation/QuickSortBy.h"

namespace {

// Puts the corners of each triangle of the range in x order (strict exchanges: ties keep
// their order), then deals with a clockwise one as asked, and gives the triangles' sort
// keys: the x of each first corner. One pass, so each corner is looked up once.
// `numeros`, when given, tells whether every corner was a vertex with a number for x: then
// the sorted triangles have their leftmost corners in ascending order, and a second pass
// would leave the corners as they are.
std::vector<double> OrdenaVertices(TDTriangle& t, const TDVertex& v, Integer Low, Integer High, Giro giro,
                                   bool* numeros = nullptr, std::vector<uint8_t>* horario = nullptr) {
  const size_t n = static_cast<size_t>(std::max(High - Low + 1, 0));
  if (horario) horario->assign(n, 0);
  std::vector<double> chave(n);
  std::atomic<bool> foraDoModelo{false}, semX{false};
  EmBlocos(n, [&](size_t b, size_t e) {
    bool todos = true, dentro = true;
    const Integer fim = Low + static_cast<Integer>(e) - 1;
    for (Integer k = Low + static_cast<Integer>(b); k <= fim; ++k) {
      PedeCantos(t, v, k + kAdiante, fim);
      dTriangle& tr = t[k];
      if (numeros && dentro &&
          (tr.vv0 < 0 || tr.vv0 >= v.Count() || tr.vv1 < 0 || tr.vv1 >= v.Count() || tr.vv2 < 0 ||
           tr.vv2 >= v.Count()))
        dentro = false;
      const dVertex *p0 = &v[tr.vv0], *p1 = &v[tr.vv1], *p2 = &v[tr.vv2];
      todos = todos && !std::isnan(p0->x) && !std::isnan(p1->x) && !std::isnan(p2->x);
      if (p1->x < p0->x) std::swap(tr.vv0, tr.vv1), std::swap(p0, p1);
      if (p2->x < p0->x) std::swap(tr.vv0, tr.vv2), std::swap(p0, p2);
      if (p2->x < p1->x) std::swap(tr.vv1, tr.vv2), std::swap(p1, p2);
      if (giro != Giro::Nenhum) {
        const double d = (p1->x - p0->x) * (p2->y - p0->y) - (p2->x - p0->x) * (p1->y - p0->y);
        const double dx = p1->x - p0->x, dy = p1->y - p0->y;
        const double L = std::sqrt(dx * dx + dy * dy);
        const double dist = (d == 0 || L == 0) ? 0.0 : -d / L;
        if (dist > 0 && giro == Giro::Vira) std::swap(tr.vv1, tr.vv2);
        if (dist > 0 && giro == Giro::Anota) (*horario)[static_cast<size_t>(k - Low)] = 1;
      }
      chave[static_cast<size_t>(k - Low)] = p0->x;
    }
    if (!dentro) foraDoModelo = true;
    if (!todos) semX = true;
  });
  if (numeros) *numeros = !foraDoModelo && !semX;
  return chave;
}

// One partition of QuickSortBy over keys that are already in order. An exchange there only
// ever meets two equal keys, so the keys stay in place, and the partition exchanges the ends
// of the pivot's run of equal keys inside the range towards its middle and splits the range
// there: the same exchanges and parts, found without comparing the rest of the range.
// A range of equal keys is put straight into its final order.
template <class Key, class Swap>
bool ParticaoEmOrdem(Integer lo, Integer hi, Key& key, Swap& swap, std::vector<Integer>& destino, Integer& i,
                     Integer& j) {
  if (key(lo) == key(hi)) {
    OrdemEntreIguais(lo, hi, swap, destino);
    return false;
  }
  const Integer mid = lo + (hi - lo) / 2;
  const double pivot = key(mid);
  Integer s = mid, e = mid;
  while (s > lo && key(s - 1) == pivot) --s;
  while (e < hi && key(e + 1) == pivot) ++e;
  const Integer metade = (e - s + 2) / 2;  // exchanges made, the middle one of an odd run included
  for (Integer k = 0; s + k < e - k; ++k) swap(s + k, e - k);
  i = s + metade;
  j = e - metade;
  return true;
}

// The same comparisons and exchanges as sorting the triangles by the x of their first
// corner, on keys found once.
// `flags`, when given, holds one flag a triangle of the range, moved with it.
void SortTriangulosPorX(TDTriangle& t, std::vector<double>& chave, Integer Low, Integer High,
                        uint8_t* flags) {
  if (High <= Low) return;
  bool emOrdem = true;
  for (size_t k = 0; k < chave.size() && emOrdem; ++k)
    emOrdem = !std::isnan(chave[k]) && (k == 0 || !(chave[k] < chave[k - 1]));
  const auto key = [&](Integer k) { return chave[static_cast<size_t>(k - Low)]; };
  if (emOrdem) {
    const auto swap = [&](Integer a, Integer b) {  // equal keys: they stay
      std::swap(t[a], t[b]);
      if (flags) std::swap(flags[a - Low], flags[b - Low]);
    };
    OrdenaEmLinhas(Low, High, [&](Integer l, Integer h, std::vector<Integer>& d, Integer& i, Integer& j) {
      return ParticaoEmOrdem(l, h, key, swap, d, i, j);
    });
  } else {
    // The triangles move with their keys: no copy of them, nor of their places, is needed.
    dTriangle* tr = t.data() + Low;
    double* c = chave.data();
    if (flags)
      QuickSortEmLinhas(Low, High, key, [&](Integer a, Integer b) {
        const Integer x = a - Low, y = b - Low;
        std::swap(tr[x], tr[y]);
        std::swap(c[x], c[y]);
        std::swap(flags[x], flags[y]);
      });
    else
      QuickSortEmLinhas(Low, High, key, [&](Integer a, Integer b) {
        const Integer x = a - Low, y = b - Low;
        std::swap(tr[x], tr[y]);
        std::swap(c[x], c[y]);
      });
  }
}

bool Completo(const dVizinhos& n) {
  return n.Vizinho_0_1 != -1 && n.Vizinho_1_2 != -1 && n.Vizinho_2_0 != -1;
}

// ---- the divide-and-conquer order ----

struct Dwyer {
  TDVertex& v;
  std::mt19937_64 rng;

  // (axis coordinate, other coordinate) ordering.
  bool Less(const dVertex& a, const dVertex& b, int axis) const {
    const double a1 = axis ? a.y : a.x, a2 = axis ? a.x : a.y;
    const double b1 = axis ? b.y : b.x, b2 = axis ? b.x : b.y;
    return a1 < b1 || (a1 == b1 && a2 < b2);
  }

  // Reorders start .. start+S-1 so that its first m points are the m smallest.
  void vertexmedian(Integer start, Integer S, Integer m, int axis) {
    if (S == 2) {
      if (Less(v[start + 1], v[start], axis)) std::swap(v[start], v[start + 1]);
      return;
    }
    Integer lo = start, hi = start + S - 1;
    const Integer boundary = start + m;  // first position of the larger part
    while (lo < hi) {
      std::uniform_int_distribution<Integer> pick(lo, hi);
      const dVertex pivot = v[pick(rng)];
      Integer i = lo, j = hi;
      do {
        while (Less(v[i], pivot, axis)) ++i;
        while (Less(pivot, v[j], axis)) --j;
        if (i <= j) {
          if (i != j) std::swap(v[i], v[j]);
          ++i;
          --j;
        }
      } while (i <= j);
      if (boundary <= j) {
        hi = j;
      } else if (boundary - 1 >= i) {
        lo = i;
      } else {
        break;
      }
    }
  }

  void AlternateAxes(Integer start, Integer S, int axis) {
    if (S <= 3) axis = 0;
    const Integer D = S / 2;
    vertexmedian(start, S, D, axis);
    if (S - D >= 2) {
      if (D >= 2) AlternateAxes(start, D, 1 - axis);
      AlternateAxes(start + D, S - D, 1 - axis);
    }
  }
};

}  // namespace

namespace {
int32_t gLinhasDaOrdenacao = 0;
Integer gMinimoPorLinha = 0;
constexpr int32_t kMaxLinhas = 8;
constexpr Integer kMinimoPorLinha = 1 << 15;
}  // namespace

void LinhasDaOrdenacao(int32_t linhas, Integer minimoPorLinha) {
  gLinhasDaOrdenacao = linhas;
  gMinimoPorLinha = minimoPorLinha;
}

int32_t LinhasDaOrdenacaoEmUso() {
  static const int32_t nucleos =
      std::clamp<int32_t>(static_cast<int32_t>(std::thread::hardware_concurrency()), 1, kMaxLinhas);
  return gLinhasDaOrdenacao > 0 ? gLinhasDaOrdenacao : nucleos;
}

Integer MinimoPorLinhaDaOrdenacao() { return gMinimoPorLinha > 0 ? gMinimoPorLinha : kMinimoPorLinha; }

LinhasDeOrdenacao::LinhasDeOrdenacao()
    : maximo_(LinhasDaOrdenacaoEmUso()), livres_(maximo_ - 1), minimo_(MinimoPorLinhaDaOrdenacao()) {}

LinhasDeOrdenacao::~LinhasDeOrdenacao() {
  try {
    Junta();
  } catch (...) {  // already leaving by another exception
  }
}

bool LinhasDeOrdenacao::Inicia(std::function<void()> f) {
  std::lock_guard<std::mutex> trava(mtx_);
  if (livres_ <= 0) return false;
  try {
    threads_.emplace_back();
    threads_.back() = std::thread([this, f = std::move(f)] {
      try {
        f();
      } catch (...) {
        std::lock_guard<std::mutex> t(mtx_);
        if (!erro_) erro_ = std::current_exception();
      }
      std::lock_guard<std::mutex> t(mtx_);
      ++livres_;
    });
  } catch (...) {  // no thread: the caller does the work
    if (!threads_.empty() && !threads_.back().joinable()) threads_.pop_back();
    return false;
  }
  --livres_;
  return true;
}

void LinhasDeOrdenacao::Junta() {
  // A thread starts others only while it runs, so once the list is empty after joining, no
  // thread is left.
  for (;;) {
    std::thread th;
    {
      std::lock_guard<std::mutex> trava(mtx_);
      if (threads_.empty()) break;
      th = std::move(threads_.back());
      threads_.pop_back();
    }
    th.join();
  }
  std::lock_guard<std::mutex> trava(mtx_);
  if (erro_) std::rethrow_exception(std::exchange(erro_, nullptr));
}

void TDelaunay::QuickSortPontos(TDVertex& v, Integer Low, Integer High) {
  QuickSortEmLinhas(
      Low, High, [&](Integer k) { return v[k].x; },
      [&](Integer a, Integer b) { std::swap(v[a], v[b]); });
}

void TDelaunay::QuickSortPontoseCorrelacao(TDVertex& v, TDCorrelacao& c, Integer Low,
                                           Integer High) {
  if (High >= Low && !c.EnsureCount(High + 1, " Correlacao - ")) return;
  QuickSortEmLinhas(
      Low, High, [&](Integer k) { return v[k].x; },
      [&](Integer a, Integer b) {
        std::swap(v[a], v[b]);
        std::swap(c[a], c[b]);
      });
}

void TDelaunay::QuickSortPontoseTriangulos() {
  const Integer n = tPoints - 1;
  if (n < 1) return;
  // Small models are renumbered too: otherwise their triangles would name other points.
  if (HowMany < 1) {
    QuickSortPontos(Vertex, 1, n);
    return;
  }
  // The sort carries each point's former number in cod for the renumbering; the point's own
  // code (a feature code read from a survey file and written back by the point writers) is
  // kept aside and given back afterwards.
  std::vector<Integer> codigo(static_cast<size_t>(n) + 1);
  for (Integer i = 1; i <= n; ++i) {
    codigo[static_cast<size_t>(i)] = Vertex[i].cod;
    Vertex[i].cod = i;
  }
  QuickSortPontos(Vertex, 1, n);
  // Slots after the points (enclosing vertices of a switched-off triangle) keep their number.
  std::vector<Integer> novo(static_cast<size_t>(Vertex.Count()));
  for (Integer i = 0; i < Vertex.Count(); ++i) novo[static_cast<size_t>(i)] = i;
  for (Integer i = 1; i <= n; ++i) {
    const Integer antigo = Vertex[i].cod;
    novo[static_cast<size_t>(antigo)] = i;
    Vertex[i].cod = codigo[static_cast<size_t>(antigo)];
  }
  const auto map = [&](Integer k) {
    return (k >= 0 && k < Vertex.Count()) ? novo[static_cast<size_t>(k)] : k;
  };
  const Integer last = UltimoTriangulo();
  for (Integer t = 1; t <= last; ++t) {
    Triangle[t].vv0 = map(Triangle[t].vv0);
    Triangle[t].vv1 = map(Triangle[t].vv1);
    Triangle[t].vv2 = map(Triangle[t].vv2);
  }
}

void TDelaunay::QuickSortPontosDwyer(TDVertex& v, Integer Low, Integer High) {
  QuickSortPontos(v, Low, High);
  const Integer N = High - Low + 1;
  if (N < 2) return;
  const uint64_t seed =
      sementeDwyer_ != 0
          ? sementeDwyer_
          : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  Dwyer d{v, std::mt19937_64(seed)};
  const Integer D = N / 2;
  if (N - D >= 2) {
    if (D >= 2) d.AlternateAxes(Low, D, 1);
    d.AlternateAxes(Low + D, N - D, 1);
  }
}

void TDelaunay::QuickSortTriangulo(TDTriangle& t, TDVizinhos&, TDVertex& v, Integer Low,
                                   Integer High) {
  if (High - Low < 2) return;
  std::vector<double> chave = OrdenaVertices(t, v, Low, High, Giro::Nenhum);
  SortTriangulosPorX(t, chave, Low, High, nullptr);
}

void TDelaunay::QuickSortTrianguloeComplete2(TDTriangle& t, TDVertex& v, Integer Low,
                                             Integer High, TDComplete& flags) {
  if (High - Low < 2) return;
  if (!flags.EnsureCount(High + 1, " Complete - ")) return;
  std::vector<double> chave = OrdenaVertices(t, v, Low, High, Giro::Nenhum);
  SortTriangulosPorX(t, chave, Low, High, flags.data() + Low);
}

void TDelaunay::QuickSortTrianguloNormal(TDTriangle& t, TDVertex& v, Integer Low, Integer High) {
  std::vector<double> chave = OrdenaVertices(t, v, Low, High, Giro::Vira);
  SortTriangulosPorX(t, chave, Low, High, nullptr);
}

void TDelaunay::ZeraVizinhos(TDVizinhos& viz, Integer Low, Integer High) {
  if (High < Low) return;
  // A model loaded without a table, or re-sized since, gets one as large as needed.
  if (!viz.EnsureCount(High + 1, " Vizinhos - ")) return;
  if (&viz == &Vizinhos) MemoriaVizinhosAlocada = true;
  dVizinhos* z = viz.data() + Low;
  EmBlocos(static_cast<size_t>(High - Low + 1), [z](size_t b, size_t e) {
    std::fill(z + b, z + e, dVizinhos{-1, -1, -1, false});
  });
}

namespace {

// One step of the neighbour scan: triangle a (not yet complete) meets a later triangle i.
// The first edge of a still unknown that i has too takes i, and i's matching edge takes a,
// whatever it held. False when a is complete and its scan ends.
bool Emparelha(const TDTriangle& t, TDVizinhos& viz, Integer a, Integer i) {
  const dTriangle& ta = t[a];
  const dTriangle& ti = t[i];
  dVizinhos& na = viz[a];
  dVizinhos& ni = viz[i];
  Integer* entA[3] = {&na.Vizinho_0_1, &na.Vizinho_1_2, &na.Vizinho_2_0};
  Integer* entI[3] = {&ni.Vizinho_0_1, &ni.Vizinho_1_2, &ni.Vizinho_2_0};
  const Integer ea[3][2] = {{ta.vv0, ta.vv1}, {ta.vv1, ta.vv2}, {ta.vv2, ta.vv0}};
  const Integer ei[3][2] = {{ti.vv0, ti.vv1}, {ti.vv1, ti.vv2}, {ti.vv2, ti.vv0}};
  for (int e = 0; e < 3; ++e) {
    if (*entA[e] != -1) continue;
    for (int f = 0; f < 3; ++f) {
      if ((ea[e][0] == ei[f][0] && ea[e][1] == ei[f][1]) ||
          (ea[e][0] == ei[f][1] && ea[e][1] == ei[f][0])) {
        *entA[e] = i;
        *entI[f] = a;
        if (Completo(na)) {
          na.Vizinhos = true;
          return false;
        }
        if (Completo(ni)) ni.Vizinhos = true;
        return true;
      }
    }
  }
  return true;
}

// The first position after `from` whose value exceeds x, over a fixed array (NaN never
// does): where the scan of a triangle whose rightmost corner is at x stops when the
// triangles are not in x order.
class PrimeiroAcima {
 public:
  explicit PrimeiroAcima(const std::vector<double>& vals) : n_(vals.size()) {
    size_ = 1;
    while (size_ < n_) size_ *= 2;
    max_.assign(2 * size_, -std::numeric_limits<double>::infinity());
    for (size_t k = 0; k < n_; ++k)
      if (!std::isnan(vals[k])) max_[size_ + k] = vals[k];
    for (size_t k = size_ - 1; k >= 1; --k) max_[k] = std::max(max_[2 * k], max_[2 * k + 1]);
  }
  // n when there is none.
  size_t Apos(size_t from, double x) const { return Desce(1, 0, size_ - 1, from + 1, x); }

 private:
  size_t Desce(size_t node, size_t lo, size_t hi, size_t from, double x) const {
    if (hi < from || !(max_[node] > x)) return n_;
    if (lo == hi) return lo;
    const size_t mid = lo + (hi - lo) / 2;
    const size_t r = Desce(2 * node, lo, mid, from, x);
    return r != n_ ? r : Desce(2 * node + 1, mid + 1, hi, from, x);
  }
  size_t n_, size_ = 1;
  std::vector<double> max_;
};

// The table when every edge of the used triangles lies on at most two of them and no two
// triangles share more than one edge (no repeated corners, no two triangles on the same
// three points). Then the scan meets each pair across an edge exactly once, inside the
// window of the earlier one or not at all, and fills the matching entries; a triangle is
// marked complete at its last match unless that match also completed the earlier
// triangle of the pair. False when the triangles are not of that kind; the table may then
// hold part of the entries.
template <class Usado, class Janela>
bool VizinhosPorArestas(const TDTriangle& t, TDVizinhos& viz, Integer Low, Integer High, Integer nv,
                        Usado usado, Janela fimJanela) {
  const size_t n = static_cast<size_t>(High - Low + 1);
  if (n > (std::numeric_limits<uint32_t>::max() - 1) / 3) return false;  // numbers stay below the marks
  constexpr uint32_t kSem = std::numeric_limits<uint32_t>::max();
  // The corners renumbered in the order the slots first use them: the passes below then
  // work near the triangles they read or write, whatever the order of the points. A block
  // of slots numbers the corners it meets first from three times its first slot on, so the
  // blocks number at once, and a corner another block numbered keeps that number: the
  // numbers only tell the corners apart. Each used triangle keeps its renumbered corners,
  // so the passes read them in slot order; they are kept in its own entry of the table until
  // every pair is known, and the table is filled after.
  // One buffer holds the new numbers, then the edges.
  //
  // With more vertex slots than triangles (pieces on corners of their own, or a cloud barely
  // triangulated) most corners are on one used triangle alone, and an edge with such an end
  // pairs with nothing. Then only the corners of two or more used triangles are numbered, by
  // their rank among them (a bit each), and only the edges between two of them are kept:
  // neither the new numbers nor most edges take a buffer.
  constexpr uint32_t kSolto = kSem - 1;  // a corner of one used triangle alone
  const size_t blocos = BlocosPara(n);
  const bool esparso = static_cast<size_t>(nv) > n;
  std::atomic<bool> falha{false};
  std::unique_ptr<uint32_t[]> memoria;
  uint32_t* rotulo = nullptr;
  std::vector<uint64_t> repetido;  // bit c: corner c is on two or more used triangles
  std::vector<uint32_t> ranque;    // such corners in the words before
  size_t usados = 3 * n;           // the numbers are below it
  if (esparso) {
    const size_t palavras = (static_cast<size_t>(nv) + 63) / 64;
    std::vector<uint64_t> visto(palavras, 0);
    repetido.assign(palavras, 0);
    EmParalelo(blocos, [&](size_t bloco) {
      const size_t b = InicioDoBloco(n, blocos, bloco), e = InicioDoBloco(n, blocos, bloco + 1);
      for (size_t k = b; k < e; ++k) {
        const dTriangle& tr = t[Low + static_cast<Integer>(k)];
        if (!usado(tr)) continue;
        for (Integer c : {tr.vv0, tr.vv1, tr.vv2}) {
          const size_t w = static_cast<size_t>(c) >> 6;
          const uint64_t bit = uint64_t{1} << (c & 63);
          if (std::atomic_ref<uint64_t>(visto[w]).fetch_or(bit, std::memory_order_relaxed) & bit)
            std::atomic_ref<uint64_t>(repetido[w]).fetch_or(bit, std::memory_order_relaxed);
        }
      }
    });
    ranque.resize(palavras);
    uint32_t soma = 0;
    for (size_t w = 0; w < palavras; ++w) {
      ranque[w] = soma;
      soma += static_cast<uint32_t>(std::popcount(repetido[w]));
    }
    usados = soma;
  } else {
    memoria.reset(new uint32_t[std::max(static_cast<size_t>(nv), 3 * n)]);
    rotulo = memoria.get();
    EmBlocos(static_cast<size_t>(nv), [&](size_t b, size_t e) { std::fill(rotulo + b, rotulo + e, kSem); });
  }
  const auto ordem = [&](Integer c) -> uint32_t {
    const size_t w = static_cast<size_t>(c) >> 6;
    const uint64_t bit = uint64_t{1} << (c & 63);
    return repetido[w] & bit ? ranque[w] + static_cast<uint32_t>(std::popcount(repetido[w] & (bit - 1))) : kSolto;
  };
  dVizinhos* const tabela = viz.data() + Low;
  const auto guarda = [tabela](size_t k, const std::array<uint32_t, 3>& r) {
    tabela[k].Vizinho_0_1 = std::bit_cast<Integer>(r[0]);
    tabela[k].Vizinho_1_2 = std::bit_cast<Integer>(r[1]);
    tabela[k].Vizinho_2_0 = std::bit_cast<Integer>(r[2]);
  };
  const auto cantosDe = [tabela](size_t k) {
    const dVizinhos& z = tabela[k];
    return std::array<uint32_t, 3>{std::bit_cast<uint32_t>(z.Vizinho_0_1), std::bit_cast<uint32_t>(z.Vizinho_1_2),
                                   std::bit_cast<uint32_t>(z.Vizinho_2_0)};
  };
  // The edges go to parts of 2^bits lower ends each (a few parts a block, up to what stays in
  // cache), every block of slots writing its own stretch of each part; then each part is
  // bucketed by the lower end on its own. The blocks count their edges of each part as they
  // number the corners.
  const unsigned bits = std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(usados / (4 * blocos))), 6, 14);
  const uint32_t mascara = (1u << bits) - 1;
  const size_t partes = (usados >> bits) + 1;
  std::vector<uint32_t> onde(blocos * partes, 0);
  // One thread alone numbers with plain loads and stores.
  const auto numera = [&](size_t bloco, auto atomico) {
    const size_t b = InicioDoBloco(n, blocos, bloco), e = InicioDoBloco(n, blocos, bloco + 1);
    uint32_t* conta = onde.data() + bloco * partes;
    uint32_t proximo = static_cast<uint32_t>(3 * b);
    for (size_t k = b; k < e; ++k) {
      if (rotulo && k + kAdiante < e) {
        const dTriangle& f = t[Low + static_cast<Integer>(k + kAdiante)];
        for (Integer c : {f.vv0, f.vv1, f.vv2})
          if (c >= 0 && c < nv) __builtin_prefetch(rotulo + c);
      }
      const dTriangle& tr = t[Low + static_cast<Integer>(k)];
      std::array<uint32_t, 3> r{kSem, kSem, kSem};
      if (!usado(tr)) {
        guarda(k, r);
        continue;
      }
      if (tr.vv0 == tr.vv1 || tr.vv1 == tr.vv2 || tr.vv2 == tr.vv0) {
        falha = true;
        return;
      }
      size_t i = 0;
      for (Integer c : {tr.vv0, tr.vv1, tr.vv2}) {
        if (!rotulo) {
          r[i++] = ordem(c);
          continue;
        }
        uint32_t& l = rotulo[static_cast<size_t>(c)];
        if constexpr (decltype(atomico)::value) {
          std::atomic_ref<uint32_t> a(l);
          uint32_t x = a.load(std::memory_order_relaxed);
          if (x == kSem && a.compare_exchange_strong(x, proximo, std::memory_order_relaxed)) x = proximo++;
          r[i++] = x;
        } else {
          if (l == kSem) l = proximo++;
          r[i++] = l;
        }
      }
      guarda(k, r);
      for (size_t a = 0; a < 3; ++a)
        if (r[a] != kSolto && r[(a + 1) % 3] != kSolto) ++conta[std::min(r[a], r[(a + 1) % 3]) >> bits];
    }
  };
  if (blocos == 1)
    numera(0, std::false_type{});
  else if (rotulo)
    EmParalelo(blocos, [&](size_t bloco) { numera(bloco, std::true_type{}); });
  else
    EmParalelo(blocos, [&](size_t bloco) { numera(bloco, std::false_type{}); });
  if (falha) return false;
  // Each edge between two numbered corners (its two ends renumbered, the lower first) of each
  // used triangle of slots b..e-1.
  const auto arestasDe = [&](size_t b, size_t e, auto&& fazer) {
    for (size_t k = b; k < e; ++k) {
      const std::array<uint32_t, 3> r = cantosDe(k);
      if (r[0] == kSem) continue;
      for (uint32_t a = 0; a < 3; ++a) {
        const uint32_t p = r[a], q = r[(a + 1) % 3];
        if (p != kSolto && q != kSolto) fazer(std::min(p, q), std::max(p, q), 3 * static_cast<uint32_t>(k) + a);
      }
    }
  };
  // An edge is kept as 3 x (slot - Low) + its place in the triangle; its ends are read back.
  const auto pontas = [&](uint32_t codigo) {
    const std::array<uint32_t, 3> r = cantosDe(codigo / 3);
    const uint32_t p = r[codigo % 3], q = r[(codigo % 3 + 1) % 3];
    return std::pair(std::min(p, q), std::max(p, q));
  };
  std::vector<uint32_t> inicioParte(partes + 1);
  uint32_t soma = 0;
  for (size_t p = 0; p < partes; ++p) {
    inicioParte[p] = soma;
    for (size_t k = 0; k < blocos; ++k) soma += std::exchange(onde[k * partes + p], soma);
  }
  inicioParte[partes] = soma;
  if (!memoria) memoria.reset(new uint32_t[std::max<size_t>(soma, 1)]);
  uint32_t* const arestas = memoria.get();
  EmParalelo(blocos, [&](size_t k) {
    uint32_t* c = onde.data() + k * partes;
    arestasDe(InicioDoBloco(n, blocos, k), InicioDoBloco(n, blocos, k + 1),
              [&](uint32_t lo, uint32_t, uint32_t codigo) { arestas[c[lo >> bits]++] = codigo; });
  });
  // The two sides of an edge meet in the bucket of its lower end. A part's pairs take the
  // place of its edges, which are copied out first, and go into the table once every part
  // is done with the corners kept there; each entry is written by the part of its edge alone.
  std::vector<uint32_t> pares(partes, 0);
  const size_t grupos = std::min(blocos, partes);
  EmParalelo(grupos, [&](size_t grupo) {
    const size_t p0 = InicioDoBloco(partes, grupos, grupo), p1 = InicioDoBloco(partes, grupos, grupo + 1);
    struct Lado {
      uint32_t outro, codigo;
    };
    std::vector<uint32_t> fim(size_t{1} << bits);
    std::vector<Lado> lados;
    const auto antes = [](const Lado& x, const Lado& y) {
      return x.outro < y.outro || (x.outro == y.outro && x.codigo < y.codigo);
    };
    for (size_t p = p0; p < p1 && !falha; ++p) {
      uint32_t* a = arestas + inicioParte[p];
      const size_t m = inicioParte[p + 1] - inicioParte[p];
      if (m < 2) continue;
      const size_t baldes = std::min<size_t>(size_t{1} << bits, usados - (p << bits));
      std::fill(fim.begin(), fim.begin() + static_cast<std::ptrdiff_t>(baldes), 0);
      for (size_t k = 0; k < m; ++k) ++fim[pontas(a[k]).first & mascara];
      uint32_t s = 0;
      for (size_t c = 0; c < baldes; ++c) s = fim[c] += s;
      lados.resize(m);
      for (size_t k = m; k-- > 0;) {
        const auto [lo, hi] = pontas(a[k]);
        lados[--fim[lo & mascara]] = {hi, a[k]};
      }
      uint32_t* par = a;
      for (size_t c = 0; c < baldes; ++c) {  // fim[c] now starts bucket c
        const auto b = lados.begin() + fim[c];
        const auto e = c + 1 < baldes ? lados.begin() + fim[c + 1] : lados.begin() + static_cast<std::ptrdiff_t>(m);
        if (e - b < 2) continue;
        if (e - b > 16) {
          std::sort(b, e, antes);
        } else {
          for (auto q = b + 1; q < e; ++q)
            for (auto r = q; r > b && antes(r[0], r[-1]); --r) std::swap(r[0], r[-1]);
        }
        for (auto q = b; q + 1 < e; ++q) {
          if (q[1].outro != q->outro) continue;
          if (q + 2 < e && q[2].outro == q->outro) {  // an edge of three triangles
            falha = true;
            return;
          }
          const Integer k1 = Low + static_cast<Integer>(q->codigo / 3), k2 = Low + static_cast<Integer>(q[1].codigo / 3);
          if (k2 < fimJanela(k1)) {
            *par++ = q->codigo;
            *par++ = q[1].codigo;
          }
          ++q;
        }
      }
      pares[p] = static_cast<uint32_t>(par - a) / 2;
    }
  });
  if (falha) return false;
  EmBlocos(n, [tabela](size_t b, size_t e) { std::fill(tabela + b, tabela + e, dVizinhos{-1, -1, -1, false}); });
  const auto entrada = [tabela](uint32_t codigo) -> Integer& {
    dVizinhos& z = tabela[codigo / 3];
    const uint32_t e = codigo % 3;
    return e == 0 ? z.Vizinho_0_1 : e == 1 ? z.Vizinho_1_2 : z.Vizinho_2_0;
  };
  EmParalelo(grupos, [&](size_t grupo) {
    const size_t p0 = InicioDoBloco(partes, grupos, grupo), p1 = InicioDoBloco(partes, grupos, grupo + 1);
    for (size_t p = p0; p < p1; ++p) {
      const uint32_t* a = arestas + inicioParte[p];
      for (uint32_t k = 0; k < pares[p]; ++k, a += 2) {
        entrada(a[0]) = Low + static_cast<Integer>(a[1] / 3);
        entrada(a[1]) = Low + static_cast<Integer>(a[0] / 3);
      }
    }
  });
  memoria.reset();
  // A triangle naming another across two edges lies on the same three points. The scan meets
  // a triangle's neighbours in the order of the earlier triangle of each pair, then by slot:
  // its last match is with its highest neighbour.
  const auto maiorVizinho = [](const dVizinhos& z) { return std::max({z.Vizinho_0_1, z.Vizinho_1_2, z.Vizinho_2_0}); };
  EmBlocos(n, [&](size_t b, size_t e) {
    for (Integer k = Low + static_cast<Integer>(b); k < Low + static_cast<Integer>(e); ++k) {
      dVizinhos& z = viz[k];
      const Integer a = z.Vizinho_0_1, c = z.Vizinho_1_2, d = z.Vizinho_2_0;
      if ((a != -1 && (a == c || a == d)) || (c != -1 && c == d)) {
        falha = true;
        return;
      }
      if (!Completo(z)) continue;
      const Integer j = maiorVizinho(z);
      z.Vizinhos = j > k || !(Completo(viz[j]) && maiorVizinho(viz[j]) == k);
    }
  });
  return !falha;
}

}  // namespace

// Each valid triangle, in slot order, meets the later triangles up to the first whose
// leftmost corner lies right of its own rightmost one, until its three neighbours are known.
// Only the later triangles that share an edge with it can change anything, so they are
// found through the triangles around each corner instead of being scanned for.
namespace {

// The neighbour table; `emOrdemSabido` when the caller has just sorted the range by x over
// corners that are all numbers, so that the order need not be checked.
void MontaVizinhos(TDelaunay& m, TDTriangle& t, TDVizinhos& viz, const TDVertex& v, Integer Low, Integer High,
                   bool emOrdemSabido) {
  if (High < Low) return;
  // Sized only: the table by edges fills every entry, and any other way clears it first.
  if (!viz.EnsureCount(High + 1, " Vizinhos - ")) return;
  if (&viz == &m.Vizinhos) m.MemoriaVizinhosAlocada = true;
  const Integer nv = v.Count();
  const auto existe = [&](const dTriangle& tr) {
    return tr.vv0 >= 0 && tr.vv0 < nv && tr.vv1 >= 0 && tr.vv1 < nv && tr.vv2 >= 0 &&
           tr.vv2 < nv;
  };
  const size_t n = static_cast<size_t>(High - Low + 1);

  // Where each triangle's scan would stop. With the leftmost corners in ascending order it
  // never stops before a triangle that shares a corner, so no stop needs to be looked for.
  const auto extremos = [&](const dTriangle& tr, double& lo, double& hi) {
    if (!existe(tr)) {
      lo = hi = std::numeric_limits<double>::quiet_NaN();  // stops nothing
      return false;
    }
    const double x0 = v[tr.vv0].x, x1 = v[tr.vv1].x, x2 = v[tr.vv2].x;
    lo = std::min({x0, x1, x2});
    hi = std::max({x0, x1, x2});
    return !std::isnan(x0) && !std::isnan(x1) && !std::isnan(x2);
  };
  // Checked in blocks on threads; each block starts from the triangle before it.
  std::atomic<bool> foraDeOrdem{false};
  if (!emOrdemSabido)
    EmBlocos(n, [&](size_t b, size_t e) {
      const Integer fim = Low + static_cast<Integer>(e) - 1;
      double anterior = -std::numeric_limits<double>::infinity(), hi;
      if (b > 0) extremos(t[Low + static_cast<Integer>(b) - 1], anterior, hi);
      for (Integer k = Low + static_cast<Integer>(b); k <= fim; ++k) {
        if ((k & 4095) == 0 && foraDeOrdem.load(std::memory_order_relaxed)) return;
        PedeCantos(t, v, k + kAdiante, fim);
        double lo;
        if (!(extremos(t[k], lo, hi) && lo >= anterior)) {
          foraDeOrdem = true;
          return;
        }
        anterior = lo;
      }
    });
  const bool emOrdem = !foraDeOrdem;
  std::vector<double> xmax;
  std::unique_ptr<PrimeiroAcima> parada;
  if (!emOrdem) {
    std::vector<double> xmin(n);
    xmax.resize(n);
    for (size_t k = 0; k < n; ++k) extremos(t[Low + static_cast<Integer>(k)], xmin[k], xmax[k]);
    parada = std::make_unique<PrimeiroAcima>(xmin);
  }

  const auto usado = [&](const dTriangle& tr) { return !tr.Invalido && existe(tr); };
  const auto fimJanela = [&](Integer a) {
    const size_t k = static_cast<size_t>(a - Low);
    return parada ? Low + static_cast<Integer>(parada->Apos(k, xmax[k])) : High + 1;
  };
  if (VizinhosPorArestas(t, viz, Low, High, nv, usado, fimJanela)) return;
  m.ZeraVizinhos(viz, Low, High);

  // The valid triangles around each vertex, in slot order.
  std::vector<Integer> inicio(static_cast<size_t>(nv) + 1, 0);
  for (Integer k = Low; k <= High; ++k)
    if (usado(t[k]))
      for (Integer c : {t[k].vv0, t[k].vv1, t[k].vv2}) ++inicio[static_cast<size_t>(c) + 1];
  for (size_t c = 1; c < inicio.size(); ++c) inicio[c] += inicio[c - 1];
  std::vector<Integer> ao(static_cast<size_t>(inicio.back()));
  {
    std::vector<Integer> pos(inicio.begin(), inicio.end() - 1);
    for (Integer k = Low; k <= High; ++k)
      if (usado(t[k]))
        for (Integer c : {t[k].vv0, t[k].vv1, t[k].vv2})
          ao[static_cast<size_t>(pos[static_cast<size_t>(c)]++)] = k;
  }
  const auto lista = [&](Integer c) {
    return std::pair(ao.begin() + inicio[static_cast<size_t>(c)],
                     ao.begin() + inicio[static_cast<size_t>(c) + 1]);
  };

  // One ascending stream per edge of a: the later triangles that hold both of its ends, read
  // from the shorter corner list. The streams are merged lazily, so a triangle that completes
  // early (a fan of repeated triangles, say) stops after a few candidates, as the scan does.
  struct Fluxo {
    std::vector<Integer>::const_iterator b, fim;
    Integer outro;
  };
  const auto avanca = [&](Fluxo& f) {
    while (f.b != f.fim) {
      const dTriangle& ti = t[*f.b];
      if (ti.vv0 == f.outro || ti.vv1 == f.outro || ti.vv2 == f.outro) return;
      ++f.b;
    }
  };
  for (Integer a = Low; a <= High; ++a) {
    const dTriangle& ta = t[a];
    if (!usado(ta) || viz[a].Vizinhos || Completo(viz[a])) continue;
    const Integer ea[3][2] = {{ta.vv0, ta.vv1}, {ta.vv1, ta.vv2}, {ta.vv2, ta.vv0}};
    Fluxo fluxos[3];
    for (int e = 0; e < 3; ++e) {
      auto [b0, e0] = lista(ea[e][0]);
      auto [b1, e1] = lista(ea[e][1]);
      const bool primeira = e1 - b1 >= e0 - b0;
      const auto fim = primeira ? e0 : e1;
      fluxos[e] = {std::upper_bound(primeira ? b0 : b1, fim, a), fim, primeira ? ea[e][1] : ea[e][0]};
      avanca(fluxos[e]);
    }
    const Integer fim = fimJanela(a);
    for (;;) {
      Integer i = fim;
      for (const Fluxo& f : fluxos)
        if (f.b != f.fim) i = std::min(i, *f.b);
      if (i >= fim) break;
      for (Fluxo& f : fluxos)  // a triangle with a repeated corner is listed twice there
        while (f.b != f.fim && *f.b == i) {
          ++f.b;
          avanca(f);
        }
      if (viz[i].Vizinhos) continue;
      if (!Emparelha(t, viz, a, i)) break;
    }
  }
}

}  // namespace

void TDelaunay::QuickSortVizinhos(TDTriangle& t, TDVizinhos& viz, TDVertex& v, Integer Low,
                                  Integer High) {
  MontaVizinhos(*this, t, viz, v, Low, High, false);
}

void TDelaunay::OrdenarTrianguloseVizinhos(TDelaunay& M, Integer Low, Integer High) {
  // QuickSortTriangulo, which tells whether the order it leaves needs no check.
  bool emOrdem = false;
  if (High - Low >= 2) {
    std::vector<double> chave = OrdenaVertices(M.Triangle, M.Vertex, Low, High, Giro::Nenhum, &emOrdem);
    SortTriangulosPorX(M.Triangle, chave, Low, High, nullptr);
  }
  MontaVizinhos(M, M.Triangle, M.Vizinhos, M.Vertex, Low, High, emOrdem);
}

void TDelaunay::OrdenarTrianguloseVizinhosNormal(Integer Low, Integer High) {
  bool numeros = false;
  std::vector<uint8_t> horario;
  std::vector<double> chave;
  if (High - Low >= 2) {
    chave = OrdenaVertices(Triangle, Vertex, Low, High, Giro::Anota, &numeros, &horario);
    SortTriangulosPorX(Triangle, chave, Low, High, horario.data());
  }
  MontaVizinhos(*this, Triangle, Vizinhos, Vertex, Low, High, numeros);
  if (!numeros) {
    QuickSortTrianguloNormal(Triangle, Vertex, Low, High);
    return;
  }
  // Corners already in x order stay so: only the clockwise triangles turn, and the keys,
  // which travelled with the triangles, are those the sort reads.
  for (Integer k = Low; k <= High; ++k)
    if (horario[static_cast<size_t>(k - Low)]) std::swap(Triangle[k].vv1, Triangle[k].vv2);
  SortTriangulosPorX(Triangle, chave, Low, High, nullptr);
}

void TDelaunay::QuickSortLinhas(TDLinha& l, Integer Low, Integer High) {
  for (Integer k = Low; k <= High; ++k) {
    dLinha& s = l[k];
    if (s.x2 < s.x1) {
      std::swap(s.x1, s.x2);
      std::swap(s.y1, s.y2);
    }
  }
  QuickSortBy(
      Low, High, [&](Integer k) { return l[k].x1; },
      [&](Integer a, Integer b) { std::swap(l[a], l[b]); });
}
