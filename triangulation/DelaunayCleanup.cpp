// Cleanup, compaction, copying and rotation of the surface model.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "triangulation/Delaunay.h"
#include "triangulation/QuickSortBy.h"

namespace {

constexpr Extended kPi = 3.141592653589793238462643383279502884L;

// Slots 0 .. n-1 exist in an array of n records.
template <class A>
Integer Slots(const A& arr) {
  return static_cast<Integer>(arr.Count());
}

// Asks for the cache line of p ahead of its use. Written as the instruction itself where there
// is one: the compiler drops its built-in prefetch when it stands behind a test.
inline void Buscar(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}


// Fills slots 1 .. keep from origem along chains and cycles: a slot whose contents nobody
// takes (destino outside 1 .. keep) heads a chain: fill it from its source, that one from its
// own, and so on; what is left are closed cycles, opened with one saved vertex. Chains share
// no slot, so several are walked side by side: each step's far reads (the source's number,
// then the source) are fetched a round ahead and overlap. A slot whose source is 0 is emptied.
template <class Destino>
void MoverEmCadeias(TDVertex& Vertex, TDCorrelacao& origem, Integer keep, Destino destino) {
  const auto livre = [&](Integer k) { const Integer d = destino(k); return d < 1 || d > keep; };
  struct Cadeia {
    Integer k;       // the slot to fill next
    Integer o = -1;  // its source, once read
  };
  constexpr size_t kLado = 64;
  std::vector<Cadeia> ativas;
  ativas.reserve(kLado);
  // One step of a chain; false when it has ended.
  const auto passo = [&](Cadeia& c) {
    if (c.o < 0) {
      c.o = origem[c.k];
      if (c.o < 0) return false;  // filled already
      if (c.o > 0) Buscar(&Vertex[c.o]);
      return true;
    }
    const Integer o = c.o;
    origem[c.k] = -1;
    if (o == 0) {
      Vertex[c.k] = dVertex{};
      return false;
    }
    Vertex[c.k] = std::move(Vertex[o]);
    if (o > keep) return false;
    c = Cadeia{o};
    Buscar(&origem[o]);
    return true;
  };
  const auto rodada = [&] {
    for (size_t i = 0; i < ativas.size();) {
      if (passo(ativas[i])) {
        ++i;
      } else {
        ativas[i] = ativas.back();
        ativas.pop_back();
      }
    }
  };
  for (Integer k = 1; k <= keep; ++k) {
    if (origem[k] < 0 || !livre(k)) continue;
    ativas.push_back(Cadeia{k});
    while (ativas.size() >= kLado) rodada();
  }
  while (!ativas.empty()) rodada();
  for (Integer k = 1; k <= keep; ++k) {
    if (origem[k] < 0) continue;
    dVertex guardado = std::move(Vertex[k]);
    Integer j = k;
    while (origem[j] != k) {
      const Integer o = origem[j];
      origem[j] = -1;
      Vertex[j] = std::move(Vertex[o]);
      j = o;
    }
    origem[j] = -1;
    Vertex[j] = std::move(guardado);
  }
}

// The same moves when every slot 1 .. keep has a source, made in the order of the slots
// filled: the sources are then read much as a copy in the new order would read them, which
// the chains' long jumps through the array do not. Slot k takes its vertex from wherever it
// lies now, and what k held, when still wanted later, goes to the place just emptied. para[x]
// is the slot that wants what slot x (1 .. last) holds now, 0 for none; it starts as the new
// numbers and is left spent. Where each slot's vertex lies is found for a stretch of slots at
// a time, by one pass over para, so that no second array as long as the model's is needed.
// A source past keep keeps its fields without its texts, as a vertex moved out does.
void MoverEmOrdem(TDVertex& Vertex, TDCorrelacao& para, Integer keep, Integer last) {
  constexpr Integer kAdiante = 16;
  const Integer trecho = std::max<Integer>(64, keep / 8 + 1);
  std::vector<Integer> onde(static_cast<size_t>(std::min(trecho, std::max<Integer>(keep, 1))));
  std::vector<uint64_t> tomado(static_cast<size_t>(std::max<Integer>(last - keep, 0)) / 64 + 1, 0);
  std::vector<std::pair<Integer, Integer>> sobras;  // (source past keep, slot its vertex went to)
  for (Integer k0 = 1; k0 <= keep; k0 += trecho) {
    const Integer k1 = std::min(keep, k0 + trecho - 1);
    // Slots before k0 hold their own vertices. Each vertex is wanted by one slot alone.
    EmBlocos(static_cast<size_t>(last - k0 + 1), [&](size_t b, size_t e) {
      for (Integer x = k0 + static_cast<Integer>(b); x < k0 + static_cast<Integer>(e); ++x) {
        const Integer d = para[x];
        if (d >= k0 && d <= k1) onde[static_cast<size_t>(d - k0)] = x;
      }
    });
    for (Integer k = k0; k <= k1; ++k) {
      if (k + kAdiante <= k1) {
        const Integer a = onde[static_cast<size_t>(k + kAdiante - k0)];
        Buscar(&Vertex[a]);  // a record may straddle two lines
        Buscar(reinterpret_cast<const char*>(&Vertex[a]) + sizeof(dVertex) - 1);
        Buscar(&para[a]);
        Buscar(&Vertex[k + kAdiante]);
      }
      const Integer s = onde[static_cast<size_t>(k - k0)];
      if (s == k) continue;
      const Integer d = para[k];
      if (d > k && d <= keep) {
        std::swap(Vertex[k], Vertex[s]);
        para[s] = d;
        if (d <= k1) onde[static_cast<size_t>(d - k0)] = s;
        if (s > keep) {
          uint64_t& w = tomado[static_cast<size_t>(s - keep - 1) >> 6];
          const uint64_t bit = uint64_t{1} << ((s - keep - 1) & 63);
          if (!(w & bit)) sobras.emplace_back(s, k);  // its own vertex, taken first
          w |= bit;
        }
      } else {
        Vertex[k] = std::move(Vertex[s]);
        para[s] = 0;
      }
      para[k] = k;
    }
  }
  for (const auto& [s, k] : sobras) {
    dVertex guardado = std::move(Vertex[k]);  // leaves the fields, without the texts
    Vertex[s] = Vertex[k];
    Vertex[k] = std::move(guardado);
  }
}

}  // namespace

// ---- measuring helpers ----

Extended azimute(Extended n1, Extended e1, Extended n2, Extended e2) {
  const Extended ve = e2 - e1;
  const Extended vn = n2 - n1;
  Extended a = 0;
  if (ve != 0 && vn != 0) a = std::fabs(std::atan(ve / vn)) * 180.0L / kPi;
  if (ve == 0 && vn == 0) return 0;
  if (ve == 0) return vn < 0 ? 180 : 0;
  if (vn == 0) return ve > 0 ? 90 : 270;
  if (ve < 0 && vn > 0) return 360 - a;
  if (ve < 0 && vn < 0) return 180 + a;
  if (ve > 0 && vn < 0) return 180 - a;
  return a;
}

Extended angulo(Extended a1, Extended a2) {
  Extended g = std::fabs(a1 - a2);
  if (g >= 180) g = 360 - g;
  return g;
}

void polar(Extended dist, Extended az, double bx, double by, double& x, double& y) {
  const Extended r = az * kPi / 180.0L;
  x = static_cast<double>(bx + dist * std::sin(r));
  y = static_cast<double>(by + dist * std::cos(r));
}

Extended distance(Extended x1, Extended y1, Extended x2, Extended y2) {
  const Extended dx = x2 - x1;
  const Extended dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

// ---- compaction ----

void TDelaunay::ReduzirTriangulacao() {
  // Holes are filled from the end; the order is not kept and neighbours are left behind.
  const Integer n = std::min(HowMany, Slots(Triangle) - 1);
  Integer last = n;
  Integer m = 0;
  for (Integer i = 1; i <= n; ++i) {
    if (!Triangle[i].Invalido) {
      ++m;
      continue;
    }
    Integer d = last;
    while (d > i && Triangle[d].Invalido) --d;
    if (d <= i) break;  // nothing valid behind i
    Triangle[i] = Triangle[d];
    Triangle[d].Invalido = true;
    last = d - 1;
    ++m;
  }
  HowMany = m;
}

void TDelaunay::ReduzirVertices() {
  const Integer nv = Slots(Vertex);
  const Integer nt = std::min(HowMany, Slots(Triangle) - 1);
  const Integer last = std::min(tPoints, nv - 1);
  // New numbers in the order the valid triangles first use the vertices, given to the
  // corners below `mapa`; valid triangles take their numbers at once.
  const Integer mapa = std::max(tPoints + 10, 1);
  const auto inMap = [&](Integer v) { return v >= 0 && v < mapa; };
  // When every vertex numbered is one of the slots 1 .. last, the new numbers alone say where
  // each vertex goes; otherwise slot k takes the vertex of slot origem[k]. Either way the
  // work arrays hold numbers rather than vertices, and one that cannot be had leaves the
  // model as it was.
  std::atomic<bool> semFonte{false};
  EmBlocos(static_cast<size_t>(std::max(nt, 0)), [&](size_t b, size_t e) {
    for (Integer t = static_cast<Integer>(b) + 1; t <= static_cast<Integer>(e); ++t) {
      const dTriangle& tri = Triangle[t];
      if (tri.Invalido) continue;
      for (Integer v : {tri.vv0, tri.vv1, tri.vv2})
        if (inMap(v) && (v < 1 || v > last)) {
          semFonte = true;
          return;
        }
    }
  });
  const bool todasComFonte = !semFonte;
  TDCorrelacao novo, origem;
  if (!novo.Allocate(tPoints + 100, " Vertex - ")) return;
  if (!todasComFonte && !origem.Allocate(tPoints + 100, " Vertex - ")) return;
  Integer m = 0;
  bool invalidos = false;
  for (Integer t = 1; t <= nt; ++t) {
    dTriangle& tri = Triangle[t];
    if (tri.Invalido) {
      invalidos = true;
      continue;
    }
    for (Integer* pv : {&tri.vv0, &tri.vv1, &tri.vv2}) {
      const Integer v = *pv;
      if (!inMap(v)) continue;
      Integer& n = novo[v];
      if (n == 0) {
        n = ++m;
        if (!todasComFonte && v >= 1 && v <= last && m < origem.Count()) origem[m] = v;
      }
      *pv = n;
    }
  }
  if (invalidos)
    for (Integer t = 1; t <= nt; ++t) {
      dTriangle& tri = Triangle[t];
      if (!tri.Invalido) continue;
      for (Integer* v : {&tri.vv0, &tri.vv1, &tri.vv2})
        if (inMap(*v)) *v = novo[*v];
    }
  if (todasComFonte) {
    // Then m <= last: every vertex kept fits in a slot already present.
    MoverEmOrdem(Vertex, novo, m, last);
    tPoints = m;
    return;
  }
  // Every new number is at most the count of distinct vertices named, so the kept ones
  // fit in slots already present unless the model names slots it does not have. A slot
  // named by no source slot (vertex 0, or a number past the array) is emptied.
  const Integer keep = std::min(m, std::min(nv - 1, origem.Count() - 1));
  const auto destino = [&](Integer v) { return v >= 1 && v <= last ? novo[v] : 0; };
  for (Integer k = keep + 1; k <= m && k < origem.Count(); ++k) {
    if (origem[k] >= 1) dVertex descartado = std::move(Vertex[origem[k]]);  // not kept
    origem[k] = 0;
  }
  MoverEmCadeias(Vertex, origem, keep, destino);
  FreeDynArray(origem);
  tPoints = m;
}

void TDelaunay::ReduzTriangulosEVertices() {
  ReduzirTriangulacao();
  ReduzirVertices();
}

void RetiraPontosInvalidos(TDVertex& v, Integer& count) {
  Integer lo = 1;
  Integer hi = std::min(count - 1, v.Count() - 1);
  Integer m = 0;
  for (Integer i = 1; i <= hi; ++i)
    if (!v[i].invalido) ++m;
  while (true) {
    while (lo <= hi && !v[lo].invalido) ++lo;
    while (hi > lo && v[hi].invalido) --hi;
    if (lo >= hi) break;
    v[lo] = v[hi];
    v[hi].invalido = true;
    ++lo;
    --hi;
  }
  count = m + 1;
}

// ---- repeated and overlapping triangles ----

bool pontointernotriangulo(const dVertex& P1, const dVertex& P2, const dVertex& P3,
                           const dVertex& Q) {
  const dVertex* p[4] = {&P1, &P2, &P3, &P1};
  bool dentro = false;
  for (int k = 0; k < 3; ++k) {
    const double xk = p[k]->x, yk = p[k]->y;
    const double xn = p[k + 1]->x, yn = p[k + 1]->y;
    if (std::fabs(Q.y - yk) < 1e-4 && std::fabs(Q.x - xk) < 1e-4) return false;
    if ((yk > Q.y && Q.y >= yn) || (yk <= Q.y && Q.y < yn)) {
      const double xi = xk + (Q.y - yk) / (yn - yk) * (xn - xk);
      if (xi < Q.x) dentro = !dentro;
    }
  }
  return dentro;
}

namespace {

// The triangles named in Low .. High that exist and whose corners exist.
bool Usable(const TDTriangle& t, const TDVertex& v, Integer i) {
  if (i < 0 || i >= t.Count()) return false;
  const dTriangle& tri = t[i];
  const Integer n = v.Count();
  return tri.vv0 >= 0 && tri.vv0 < n && tri.vv1 >= 0 && tri.vv1 < n && tri.vv2 >= 0 &&
         tri.vv2 < n;
}

bool SameCorner(const dVertex& a, const dVertex& b) {
  return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6;
}

// Each valid triangle a (valid when its turn comes) with the later valid ones, up to the
// first whose first corner lies more than 1 m right of a's.
template <class F>
void ParesNaJanela(const TDTriangle& t, const TDVertex& v, Integer lo, Integer High, F f) {
  for (Integer a = lo; a < High; ++a) {
    if (t[a].Invalido || !Usable(t, v, a)) continue;
    for (Integer i = a + 1; i <= High; ++i) {
      if (t[i].Invalido || !Usable(t, v, i)) continue;
      if (v[t[i].vv0].x - 1.0 > v[t[a].vv0].x) break;
      f(a, i);
    }
  }
}

bool MesmosCantos(const TDVertex& v, const dTriangle& A, const dTriangle& I) {
  return SameCorner(v[I.vv0], v[A.vv0]) && SameCorner(v[I.vv1], v[A.vv1]) &&
         SameCorner(v[I.vv2], v[A.vv2]);
}

}  // namespace

namespace {

int32_t gLinhasRepetidos = 0, gMinimoRepetidos = 0;

// The most threads the duplicate search uses, and the fewest triangles worth a thread.
constexpr int32_t kMaxLinhasRepetidos = 8;
constexpr int32_t kMinimoRepetidos = 1 << 16;

// In x order of the first corners (as sorted triangles are) a repeat always lies before the
// 1 m limit, so a triangle is switched off exactly when an earlier survivor has its corners.
// A repeat's first corner is within 1e-6 in x, so it lies in the same run of triangles whose
// first corners follow each other by less than 1e-6: only the survivors of the current run are
// candidates. A short run is searched through; a long one (a column of a grid) through cells
// of 1/1024 m of its survivors' first corners. Runs are independent, so the slots can be
// searched in parts that begin with a run, each by its own search.
class BuscaRepetidos {
 public:
  BuscaRepetidos(TDTriangle& t, const TDVertex& v) : t_(t), v_(v) {}

  // Switches off the repeats in slots a .. b, noting them in desligados; false, at the first
  // triangle out of x order or too far out for the cells.
  bool Faixa(Integer a, Integer b) {
    // The first corners are fetched some triangles ahead, so that their reads overlap.
    constexpr Integer kAdiante = 16;
    const dVertex* const vertices = v_.data();
    const Integer nv = v_.Count();
    const auto buscar = [&](int64_t i) {
      if (i > b) return;
      const dTriangle& tri = t_[static_cast<Integer>(i)];
      if (tri.vv0 >= 0 && tri.vv0 < nv) Buscar(vertices + tri.vv0);
      if (tri.vv1 >= 0 && tri.vv1 < nv) Buscar(vertices + tri.vv1);
    };
    for (Integer i = a; i < a + kAdiante && i <= b; ++i) buscar(i);
    double anterior = -std::numeric_limits<double>::infinity();
    for (Integer i = a; i <= b; ++i) {
      buscar(int64_t{i} + kAdiante);
      if (t_[i].Invalido || !Usable(t_, v_, i)) continue;
      const dTriangle& I = t_[i];
      const dVertex& p = v_[I.vv0];
      if (!(p.x >= anterior) || !(std::fabs(p.x) < kMaior) || !(std::fabs(p.y) < kMaior)) return false;
      if (!(p.x - anterior < 1e-6)) Encerrar();
      anterior = p.x;
      if (Repetido(I, p.x, p.y)) {
        t_[i].Invalido = true;
        desligados.push_back(i);
        continue;
      }
      corrida_.push_back({p.x, p.y, i});
      if (comCelulas_ && 2 * corrida_.size() <= mascara_ + 1 && corrida_.size() <= seguinte_.size()) {
        Guardar(corrida_.size() - 1);
      } else if (comCelulas_ || corrida_.size() > kCurta) {
        comCelulas_ = true;
        Reconstruir();
      }
    }
    Encerrar();
    return true;
  }

  std::vector<Integer> desligados;  // switched off here, undone when out of order

 private:
  static constexpr double kCelulas = 1024;
  static constexpr double kMaior = 1e12;  // beyond this neither the cells nor the 1 m limit are exact
  static constexpr size_t kCurta = 24;    // survivors searched through before cells are used
  struct Sobrevivente {
    double x, y;
    Integer i;
  };

  size_t Slot(int64_t x, int64_t y) const {
    // Cell numbers step by powers of two on grids: every bit is mixed into the low ones.
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 32;
    size_t k = static_cast<size_t>(h) & mascara_;
    while (cabeca_[k] != -1 && (celX_[k] != x || celY_[k] != y)) k = (k + 1) & mascara_;
    return k;
  }
  static void Celula(double c, int64_t& k, int& de, int& ate) {
    const double s = c * kCelulas, f = std::floor(s);
    k = static_cast<int64_t>(f);
    de = s - f < 0.01 ? -1 : 0;
    ate = s - f > 0.99 ? 1 : 0;
  }
  void Guardar(size_t q) {
    int64_t cx, cy;
    int d;
    Celula(corrida_[q].x, cx, d, d);
    Celula(corrida_[q].y, cy, d, d);
    const size_t k = Slot(cx, cy);
    if (cabeca_[k] == -1) uso_.push_back(k);
    seguinte_[q] = cabeca_[k];
    cabeca_[k] = static_cast<Integer>(q);
    celX_[k] = cx;
    celY_[k] = cy;
  }
  // All the run's survivors into the table, with room for twice as many.
  void Reconstruir() {
    if (4 * corrida_.size() > mascara_ + 1) {
      size_t capacidade = 64;
      while (capacidade < 8 * corrida_.size()) capacidade *= 2;
      celX_.assign(capacidade, 0);
      celY_.assign(capacidade, 0);
      cabeca_.assign(capacidade, -1);
      mascara_ = capacidade - 1;
    } else {
      for (size_t k : uso_) cabeca_[k] = -1;
    }
    uso_.clear();
    seguinte_.resize(std::max(seguinte_.size(), 2 * corrida_.size()));
    for (size_t q = 0; q < corrida_.size(); ++q) Guardar(q);
  }
  void Encerrar() {
    for (size_t k : uso_) cabeca_[k] = -1;
    uso_.clear();
    corrida_.clear();
    comCelulas_ = false;
  }
  bool Repetido(const dTriangle& I, double x, double y) const {
    if (!comCelulas_) {
      for (const Sobrevivente& a : corrida_)
        if (std::fabs(a.x - x) < 1e-6 && std::fabs(a.y - y) < 1e-6 && MesmosCantos(v_, t_[a.i], I)) return true;
      return false;
    }
    int64_t cx, cy;
    int x0, x1, y0, y1;
    Celula(x, cx, x0, x1);
    Celula(y, cy, y0, y1);
    for (int dx = x0; dx <= x1; ++dx)
      for (int dy = y0; dy <= y1; ++dy)
        for (Integer q = cabeca_[Slot(cx + dx, cy + dy)]; q != -1; q = seguinte_[static_cast<size_t>(q)])
          if (MesmosCantos(v_, t_[corrida_[static_cast<size_t>(q)].i], I)) return true;
    return false;
  }

  TDTriangle& t_;
  const TDVertex& v_;
  std::vector<Sobrevivente> corrida_;  // the survivors of the current run
  // An open-addressing table from cell to the latest survivor in it, chained through
  // seguinte_ (by place in corrida_); only the slots in uso_ are cleared when a run ends.
  std::vector<int64_t> celX_, celY_;
  std::vector<Integer> cabeca_, seguinte_;
  std::vector<size_t> uso_;
  size_t mascara_ = 0;
  bool comCelulas_ = false;
};

// The first slot at or after p, up to b, whose triangle begins a run: a valid one whose first
// corner is not within 1e-6 in x right of the previous valid one's; b + 1 when none does.
Integer InicioDeCorrida(const TDTriangle& t, const TDVertex& v, Integer lo, Integer p, Integer b) {
  const auto valido = [&](Integer i) { return !t[i].Invalido && Usable(t, v, i); };
  double anterior = std::numeric_limits<double>::quiet_NaN();
  for (Integer i = p - 1; i >= lo; --i)
    if (valido(i)) {
      anterior = v[t[i].vv0].x;
      break;
    }
  for (Integer i = p; i <= b; ++i) {
    if (!valido(i)) continue;
    const double x = v[t[i].vv0].x;
    if (!(x - anterior < 1e-6)) return i;
    anterior = x;
  }
  return b + 1;
}

}  // namespace

void LinhasDosRepetidos(int32_t linhas, int32_t minimoPorLinha) {
  gLinhasRepetidos = linhas;
  gMinimoRepetidos = minimoPorLinha;
}

// Each valid triangle switches off the later ones whose corners, slot by slot, lie within
// 1e-6 of its own, looking no further than the first valid one whose first corner lies
// more than 1 m to the right.
void TDelaunay::RetiraTriangulosDuplicados(TDTriangle& t, TDVertex& v, Integer Low,
                                           Integer High) {
  High = std::min(High, t.Count() - 1);
  const Integer lo = std::max(Low, 0);
  if (High <= lo) return;
  const int64_t n = int64_t{High} - lo + 1;
  const int32_t minimo = gMinimoRepetidos > 0 ? gMinimoRepetidos : kMinimoRepetidos;
  int32_t linhas = gLinhasRepetidos > 0
                       ? gLinhasRepetidos
                       : std::clamp<int32_t>(static_cast<int32_t>(std::thread::hardware_concurrency()), 1, kMaxLinhasRepetidos);
  linhas = static_cast<int32_t>(std::clamp<int64_t>(n / minimo, 1, linhas));
  // The parts, each from the start of a run.
  std::vector<Integer> inicio{lo};
  for (int32_t k = 1; k < linhas; ++k) {
    const Integer p = static_cast<Integer>(lo + n * k / linhas);
    if (p <= inicio.back()) continue;
    const Integer i = InicioDeCorrida(t, v, lo, p, High);
    if (i > inicio.back() && i <= High) inicio.push_back(i);
  }
  inicio.push_back(High + 1);
  const size_t partes = inicio.size() - 1;
  std::vector<BuscaRepetidos> buscas(partes, BuscaRepetidos(t, v));
  std::vector<char> emOrdem(partes, 0);
  std::vector<std::exception_ptr> erros(partes);
  const auto fazer = [&](size_t k) {
    try {
      emOrdem[k] = buscas[k].Faixa(inicio[k], inicio[k + 1] - 1);
    } catch (...) {
      erros[k] = std::current_exception();
    }
  };
  {
    std::vector<std::thread> threads;
    for (size_t k = 1; k < partes; ++k) {
      try {
        threads.emplace_back(fazer, k);
      } catch (const std::system_error&) {
        fazer(k);  // a thread that cannot be started: its part is searched here
      }
    }
    fazer(0);
    for (std::thread& th : threads) th.join();
  }
  for (const std::exception_ptr& e : erros)
    if (e) std::rethrow_exception(e);
  if (std::all_of(emOrdem.begin(), emOrdem.end(), [](char c) { return c != 0; })) return;
  // Out of order the limit decides which repeats are seen: the scan itself.
  for (const BuscaRepetidos& b : buscas)
    for (Integer d : b.desligados) t[d].Invalido = false;
  ParesNaJanela(t, v, lo, High, [&](Integer a, Integer i) {
    if (MesmosCantos(v, t[a], t[i])) t[i].Invalido = true;
  });
}

void TDelaunay::RetiraTriangulosSobreTriangulo(TDTriangle& t, TDVertex& v, Integer Low,
                                               Integer High) {
  High = std::min(High, t.Count() - 1);
  ParesNaJanela(t, v, std::max(Low, 0), High, [&](Integer a, Integer i) {
    const dTriangle& A = t[a];
    // The earlier triangle goes, and the scan for it goes on.
    for (Integer q : {t[i].vv0, t[i].vv1, t[i].vv2})
      if (pontointernotriangulo(v[A.vv0], v[A.vv1], v[A.vv2], v[q])) t[a].Invalido = true;
  });
}

// ---- copying ----

void TDelaunay::CopiaConteudoDelaunayPara(TDelaunay& D) {
  if (&D == this) return;
  // A destination that cannot be sized is left as it was, after the one message.
  if (!D.Vertex.Assigned() && !D.InicializaMemoriaTodos(iMaxVertex)) return;

  // What the source really holds: slots 0 .. count+3 as far as its arrays reach.
  const Integer nVert = std::clamp(tPoints + 4, 0, Vertex.Count());
  const Integer nTri = std::clamp(HowMany + 4, 0, Triangle.Count());
  const Integer nViz = std::clamp(HowMany + 4, 0, Vizinhos.Count());

  // A destination smaller than that grows to the source's size first.
  if (D.Vertex.Count() < nVert && D.Vertex.EnsureCount(Vertex.Count(), " Vertex - ")) {
    D.MemoriaVerticesAlocada = true;
    if (D.CorExtra.Assigned()) D.CorExtra.EnsureCount(D.Vertex.Count(), " Cor Extra - ");
    if (D.Correlacao.Assigned()) D.Correlacao.EnsureCount(D.Vertex.Count(), " Correlacao - ");
  }
  if (D.Triangle.Count() < nTri && D.Triangle.EnsureCount(Triangle.Count(), " Triangle - ")) {
    D.MemoriaTriangulosAlocada = true;
    D.iMaxTriangles = std::max(D.iMaxTriangles, D.Triangle.Count());
  }
  if (nViz > 0 && D.Vizinhos.Count() < nViz &&
      D.Vizinhos.EnsureCount(std::max(Vizinhos.Count(), D.Triangle.Count()), " Vizinhos - "))
    D.MemoriaVizinhosAlocada = true;

  // Never more capacity than the destination really has, so AddPoint stays inside it.
  D.iMaxVertex = std::min(iMaxVertex - 3, D.Vertex.Count());
  D.trizmax = trizmax;
  D.trizmin = trizmin;

  const Integer cv = std::min(nVert, D.Vertex.Count());
  for (Integer i = 0; i < cv; ++i) D.Vertex[i] = Vertex[i];
  D.tPoints = std::min(tPoints, D.Vertex.Count());

  const Integer ct = std::min(nTri, D.Triangle.Count());
  for (Integer i = 0; i < ct; ++i) D.Triangle[i] = Triangle[i];
  const Integer cn = std::min(nViz, D.Vizinhos.Count());
  for (Integer i = 0; i < cn; ++i) D.Vizinhos[i] = Vizinhos[i];
  D.HowMany = std::clamp(HowMany, 0, std::max(ct - 1, 0));  // no more than were copied
}

// ---- rotation ----

void TDelaunay::RotacionaPontos(double px, double py, Extended a) {
  const Integer last = std::min(tPoints + 1, Vertex.Count() - 1);
  for (Integer i = 1; i <= last; ++i) {
    dVertex& p = Vertex[i];
    const Extended az = azimute(py, px, p.y, p.x);
    const Extended d = distance(px, py, p.x, p.y);
    Extended g = az + a;
    if (g < 0) g += 360;
    if (g > 360) g -= 360;
    polar(d, g, px, py, p.x, p.y);
  }
}

void TDelaunay::RotacionaPontosInicio(double& px, double& py, Extended& a) {
  double xmin = 9e99, ymin = 9e99, xmax = -9e99, ymax = -9e99;
  const Integer last = std::min(tPoints - 1, Vertex.Count() - 1);
  for (Integer i = 1; i <= last; ++i) {
    const dVertex& p = Vertex[i];
    if (p.invalido) continue;
    if (p.x < xmin) xmin = p.x;
    if (p.x > xmax) xmax = p.x;
    if (p.y < ymin) ymin = p.y;
    if (p.y > ymax) ymax = p.y;
  }
  if (xmin > xmax) {
    // No valid point: a pivot at the seeds would wreck the switched-off ones.
    px = 0;
    py = 0;
    a = 0;
    return;
  }
  a = azimute(ymax, xmin, ymin, xmax) - 90;
  if (a > 360) a -= 360;
  if (a < 0) a += 360;
  px = xmin;
  py = ymax;
  RotacionaPontos(px, py, -a);
}
