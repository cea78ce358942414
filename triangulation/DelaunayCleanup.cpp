// Cleanup, compaction, copying and rotation of the surface model.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "triangulation/Delaunay.h"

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
// lies now, and what k held, when still wanted later, goes to the place just emptied: origem[d]
// is the source of slot d, or -(place) - 2 once its vertex was moved there; para[s] is the slot
// that wants what s holds now. A source past keep keeps its fields without its texts, as a
// vertex moved out does.
void MoverEmOrdem(TDVertex& Vertex, TDCorrelacao& origem, Integer keep, Integer* para) {
  constexpr Integer kAdiante = 16;
  const auto onde = [&](Integer k) {
    const Integer e = origem[k];
    return e >= 0 ? e : -e - 2;
  };
  std::vector<std::pair<Integer, Integer>> sobras;  // (source past keep, slot its vertex went to)
  for (Integer k = 1; k <= keep; ++k) {
    if (k + kAdiante <= keep) {
      const Integer a = onde(k + kAdiante);
      Buscar(&Vertex[a]);  // a record may straddle two lines
      Buscar(reinterpret_cast<const char*>(&Vertex[a]) + sizeof(dVertex) - 1);
      Buscar(&para[a]);
      Buscar(&Vertex[k + kAdiante]);
    }
    const Integer e = origem[k];
    const Integer s = e >= 0 ? e : -e - 2;
    if (s == k) continue;
    const Integer d = para[k];
    if (d > k && d <= keep) {
      std::swap(Vertex[k], Vertex[s]);
      para[s] = d;
      origem[d] = -s - 2;
      if (e >= 0 && s > keep) sobras.emplace_back(s, k);
    } else {
      Vertex[k] = std::move(Vertex[s]);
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
  // Slot k takes the vertex of slot origem[k], moved within the array, so that the work
  // array holds numbers rather than vertices. A slot named by no source slot (vertex 0, or a
  // number past the array) is emptied.
  TDCorrelacao origem;
  if (!origem.Allocate(tPoints + 100, " Vertex - ")) return;  // model left as it was
  const Integer last = std::min(tPoints, nv - 1);
  // New numbers in the order the valid triangles first use the vertices; each source is
  // noted as its number is given, and valid triangles take their numbers at once.
  std::vector<Integer> novo(static_cast<size_t>(std::max(tPoints + 10, 1)), 0);
  const auto inMap = [&](Integer v) { return v >= 0 && static_cast<size_t>(v) < novo.size(); };
  Integer m = 0;
  bool todasComFonte = true;  // every number given to a slot 1 .. last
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
      Integer& n = novo[static_cast<size_t>(v)];
      if (n == 0) {
        n = ++m;
        if (v < 1 || v > last) {
          todasComFonte = false;
        } else if (m < origem.Count()) {
          origem[m] = v;
        }
      }
      *pv = n;
    }
  }
  if (invalidos)
    for (Integer t = 1; t <= nt; ++t) {
      dTriangle& tri = Triangle[t];
      if (!tri.Invalido) continue;
      for (Integer* v : {&tri.vv0, &tri.vv1, &tri.vv2})
        if (inMap(*v)) *v = novo[static_cast<size_t>(*v)];
    }
  // Every new number is at most the count of distinct vertices named, so the kept ones
  // fit in slots already present unless the model names slots it does not have.
  const Integer keep = std::min(m, std::min(nv - 1, origem.Count() - 1));
  const auto destino = [&](Integer v) { return v >= 1 && v <= last ? novo[static_cast<size_t>(v)] : 0; };
  for (Integer k = keep + 1; k <= m && k < origem.Count(); ++k) {
    if (origem[k] >= 1) dVertex descartado = std::move(Vertex[origem[k]]);  // not kept
    origem[k] = 0;
  }
  if (todasComFonte && keep == m) {
    // The map is not needed any more: it becomes the slots' destinations.
    MoverEmOrdem(Vertex, origem, keep, novo.data());
  } else {
    MoverEmCadeias(Vertex, origem, keep, destino);
  }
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

// Each valid triangle switches off the later ones whose corners, slot by slot, lie within
// 1e-6 of its own, looking no further than the first valid one whose first corner lies
// more than 1 m to the right.
void TDelaunay::RetiraTriangulosDuplicados(TDTriangle& t, TDVertex& v, Integer Low,
                                           Integer High) {
  High = std::min(High, t.Count() - 1);
  const Integer lo = std::max(Low, 0);
  if (High <= lo) return;
  // In x order of the first corners (as sorted triangles are) a repeat always lies before
  // that limit, so a triangle is switched off exactly when an earlier survivor has its
  // corners. A repeat's first corner is within 1e-6 in x, so it lies in the same run of
  // triangles whose first corners follow each other by less than 1e-6: only the survivors
  // of the current run are candidates. A short run is searched through; a long one (a
  // column of a grid) through cells of 1/1024 m of its survivors' first corners.
  constexpr double kCelulas = 1024;
  constexpr double kMaior = 1e12;  // beyond this neither the cells nor the 1 m limit are exact
  constexpr size_t kCurta = 24;    // survivors searched through before cells are used
  struct Sobrevivente {
    double x, y;
    Integer i;
  };
  std::vector<Sobrevivente> corrida;  // the survivors of the current run
  std::vector<Integer> desligados;    // switched off here, undone when out of order
  // An open-addressing table from cell to the latest survivor in it, chained through
  // seguinte (by place in corrida); only the slots in uso are cleared when a run ends.
  std::vector<int64_t> celX, celY;
  std::vector<Integer> cabeca, seguinte;
  std::vector<size_t> uso;
  size_t mascara = 0;
  bool comCelulas = false;
  const auto slot = [&](int64_t x, int64_t y) {
    // Cell numbers step by powers of two on grids: every bit is mixed into the low ones.
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 32;
    size_t k = static_cast<size_t>(h) & mascara;
    while (cabeca[k] != -1 && (celX[k] != x || celY[k] != y)) k = (k + 1) & mascara;
    return k;
  };
  const auto celula = [](double c, int64_t& k, int& de, int& ate) {
    const double s = c * kCelulas, f = std::floor(s);
    k = static_cast<int64_t>(f);
    de = s - f < 0.01 ? -1 : 0;
    ate = s - f > 0.99 ? 1 : 0;
  };
  const auto guardar = [&](size_t q) {
    int64_t cx, cy;
    int d;
    celula(corrida[q].x, cx, d, d);
    celula(corrida[q].y, cy, d, d);
    const size_t k = slot(cx, cy);
    if (cabeca[k] == -1) uso.push_back(k);
    seguinte[q] = cabeca[k];
    cabeca[k] = static_cast<Integer>(q);
    celX[k] = cx;
    celY[k] = cy;
  };
  // All the run's survivors into the table, with room for twice as many.
  const auto reconstruir = [&] {
    if (4 * corrida.size() > mascara + 1) {
      size_t capacidade = 64;
      while (capacidade < 8 * corrida.size()) capacidade *= 2;
      celX.assign(capacidade, 0);
      celY.assign(capacidade, 0);
      cabeca.assign(capacidade, -1);
      mascara = capacidade - 1;
    } else {
      for (size_t k : uso) cabeca[k] = -1;
    }
    uso.clear();
    seguinte.resize(std::max(seguinte.size(), 2 * corrida.size()));
    for (size_t q = 0; q < corrida.size(); ++q) guardar(q);
  };
  const auto encerrar = [&] {
    for (size_t k : uso) cabeca[k] = -1;
    uso.clear();
    corrida.clear();
    comCelulas = false;
  };
  const auto repetido = [&](const dTriangle& I, double x, double y) {
    if (!comCelulas) {
      for (const Sobrevivente& a : corrida)
        if (std::fabs(a.x - x) < 1e-6 && std::fabs(a.y - y) < 1e-6 && MesmosCantos(v, t[a.i], I)) return true;
      return false;
    }
    int64_t cx, cy;
    int x0, x1, y0, y1;
    celula(x, cx, x0, x1);
    celula(y, cy, y0, y1);
    for (int dx = x0; dx <= x1; ++dx)
      for (int dy = y0; dy <= y1; ++dy)
        for (Integer q = cabeca[slot(cx + dx, cy + dy)]; q != -1; q = seguinte[static_cast<size_t>(q)])
          if (MesmosCantos(v, t[corrida[static_cast<size_t>(q)].i], I)) return true;
    return false;
  };

  // The first corners are fetched some triangles ahead, so that their reads overlap.
  constexpr Integer kAdiante = 16;
  const dVertex* const vertices = v.data();
  const Integer nv = v.Count();
  const auto buscar = [&](int64_t i) {
    if (i > High) return;
    const dTriangle& tri = t[static_cast<Integer>(i)];
    if (tri.vv0 >= 0 && tri.vv0 < nv) Buscar(vertices + tri.vv0);
    if (tri.vv1 >= 0 && tri.vv1 < nv) Buscar(vertices + tri.vv1);
  };
  for (Integer i = lo; i < lo + kAdiante; ++i) buscar(i);
  double anterior = -std::numeric_limits<double>::infinity();
  for (Integer i = lo; i <= High; ++i) {
    buscar(int64_t{i} + kAdiante);
    if (t[i].Invalido || !Usable(t, v, i)) continue;
    const dTriangle& I = t[i];
    const dVertex& p = v[I.vv0];
    if (!(p.x >= anterior) || !(std::fabs(p.x) < kMaior) || !(std::fabs(p.y) < kMaior)) {
      // Out of order the limit decides which repeats are seen: the scan itself.
      for (Integer d : desligados) t[d].Invalido = false;
      ParesNaJanela(t, v, lo, High, [&](Integer a, Integer i) {
        if (MesmosCantos(v, t[a], t[i])) t[i].Invalido = true;
      });
      return;
    }
    if (!(p.x - anterior < 1e-6)) encerrar();
    anterior = p.x;
    if (repetido(I, p.x, p.y)) {
      t[i].Invalido = true;
      desligados.push_back(i);
      continue;
    }
    corrida.push_back({p.x, p.y, i});
    if (comCelulas && 2 * corrida.size() <= mascara + 1 && corrida.size() <= seguinte.size()) {
      guardar(corrida.size() - 1);
    } else if (comCelulas || corrida.size() > kCurta) {
      comCelulas = true;
      reconstruir();
    }
  }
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
