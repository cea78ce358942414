// Merging of the measured surface with the reference surface: every measured triangle is
// replaced by the pieces in which it overlaps the reference triangles, so that the reference
// under each piece is one plane and its prism volume is exact.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>

#include "platform/DelphiNum.h"
#include "platform/Formatacao.h"
#include "platform/Runtime.h"
#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

namespace UVolume {

namespace {

int32_t Ultimo(const TDelaunay& m) { return std::min<int32_t>(m.HowMany, m.Triangle.Count() - 1); }

bool Existe(const TDelaunay& m, const dTriangle& t) {
  const int32_t n = m.Vertex.Count();
  return t.vv0 >= 0 && t.vv0 < n && t.vv1 >= 0 && t.vv1 < n && t.vv2 >= 0 && t.vv2 < n;
}

int32_t ContaValidos(const TDelaunay& m) {
  int32_t n = 0;
  for (int32_t t = 1; t <= Ultimo(m); ++t)
    if (!m.Triangle[t].Invalido) ++n;
  return n;
}

// Room for `pontos` more vertices and `tris` more triangles; the arrays grow rather than
// refusing points while triangles still point at them.
bool Garantir(TDelaunay& m, int32_t pontos, int32_t tris) {
  const int32_t fimV = m.tPoints + pontos;
  if (fimV > m.iMaxVertex || fimV + 3 > m.Vertex.Count()) {
    if (fimV + 3 > m.Vertex.Count() && !m.Vertex.EnsureCount(std::max(fimV + 8, m.Vertex.Count() * 2), " Vertex - "))
      return false;
    if (m.CorExtra.Assigned()) m.CorExtra.EnsureCount(m.Vertex.Count(), " Cor Extra - ");
    if (m.Correlacao.Assigned()) m.Correlacao.EnsureCount(m.Vertex.Count(), " Correlacao - ");
    m.iMaxVertex = std::max(m.iMaxVertex, m.Vertex.Count() - 3);
  }
  const int32_t fimT = m.HowMany + tris;
  if (fimT + 1 >= m.Triangle.Count() &&
      !m.Triangle.EnsureCount(std::max(fimT + 8, m.Triangle.Count() * 2), " Triangle - "))
    return false;
  if (m.Vizinhos.Assigned() && m.Vizinhos.Count() < m.Triangle.Count())
    m.Vizinhos.EnsureCount(m.Triangle.Count(), " Vizinhos - ");
  m.iMaxTriangles = std::max(m.iMaxTriangles, m.Triangle.Count());
  return true;
}

// One vertex slot is left unused between groups of pieces; it is marked so that nothing
// takes it for a point.
void SaltarVertice(TDelaunay& m) {
  m.Vertex[m.tPoints].invalido = true;
  ++m.tPoints;
}

void NovoTriangulo(TDelaunay& m, int32_t a, int32_t b, int32_t c) {
  ++m.HowMany;
  dTriangle& t = m.Triangle[m.HowMany];
  t = dTriangle{};
  t.vv0 = a;
  t.vv1 = b;
  t.vv2 = c;
  t.Invalido = false;
}

// The measured triangle's plane at (x, y), without the inside test: the pieces lie in the
// triangle by construction, so a corner just outside it by rounding keeps its elevation.
Extended PlanoDoTriangulo(const TDelaunay& m, int32_t t, Extended x, Extended y) {
  const dTriangle& tri = m.Triangle[t];
  const dVertex& a = m.Vertex[tri.vv0];
  const dVertex& b = m.Vertex[tri.vv1];
  const dVertex& c = m.Vertex[tri.vv2];
  const Extended det = (Extended(b.y) - c.y) * (Extended(a.x) - c.x) + (Extended(c.x) - b.x) * (Extended(a.y) - c.y);
  const Extended l1 = ((Extended(b.y) - c.y) * (x - c.x) + (Extended(c.x) - b.x) * (y - c.y)) / det;
  const Extended l2 = ((Extended(c.y) - a.y) * (x - c.x) + (Extended(a.x) - c.x) * (y - c.y)) / det;
  return l1 * a.z + l2 * b.z + (1 - l1 - l2) * c.z;
}

Extended CotaNoMedido(const TDelaunay& m, int32_t t, Extended x, Extended y) {
  Extended z = InterpolaTriangulo(m, t, x, y);
  if (z == kSemCota) z = PlanoDoTriangulo(m, t, x, y);
  return std::isfinite(z) ? z : 0;
}

struct Caixa {
  double xmin, xmax, ymin, ymax;
};

Caixa CaixaDe(const TDelaunay& m, int32_t t) {
  const dTriangle& tri = m.Triangle[t];
  const double xs[3] = {m.Vertex[tri.vv0].x, m.Vertex[tri.vv1].x, m.Vertex[tri.vv2].x};
  const double ys[3] = {m.Vertex[tri.vv0].y, m.Vertex[tri.vv1].y, m.Vertex[tri.vv2].y};
  return {*std::min_element(xs, xs + 3), *std::max_element(xs, xs + 3), *std::min_element(ys, ys + 3),
          *std::max_element(ys, ys + 3)};
}

// A box widened beyond every tolerance of the overlap's tests: a reference triangle whose
// widened box misses the measured triangle's shares no point with it, so leaving it out
// changes no piece.
TCaixa Folga(const Caixa& c) {
  auto m = [](Extended v) { return 1e-6L * (1 + std::fabs(v)); };
  return {c.xmin - m(c.xmin), c.xmax + m(c.xmax), c.ymin - m(c.ymin), c.ymax + m(c.ymax)};
}

// The valid reference triangles with their boxes, and a grid over them. The candidates for a
// measured triangle come back in triangle order, as the full scan visits them.
class IndiceReferencia {
 public:
  explicit IndiceReferencia(const TDelaunay& R) {
    std::vector<TCaixa> folgadas;
    const auto n = static_cast<size_t>(std::max(0, Ultimo(R)));
    numeros_.reserve(n);
    caixas_.reserve(n);
    folgadas.reserve(n);
    for (int32_t r = 1; r <= Ultimo(R); ++r) {
      if (R.Triangle[r].Invalido || !Existe(R, R.Triangle[r])) continue;
      numeros_.push_back(r);
      caixas_.push_back(CaixaDe(R, r));
      folgadas.push_back(Folga(caixas_.back()));
    }
    grade_ = std::make_unique<TGradeCaixas>(std::move(folgadas));
  }

  // Positions into Numero/CaixaNa of the reference triangles that may overlap the box, in
  // increasing order; every valid triangle when the grid cannot serve (a box not finite).
  // Each thread passes its own scratch.
  template <class F>
  void Candidatos(const Caixa& c, TConsultaCaixas& consulta, F visita) const {
    if (!grade_->Serve()) {
      for (size_t k = 0; k < numeros_.size(); ++k) visita(k);
      return;
    }
    for (int32_t k : grade_->Candidatos(Folga(c), consulta)) visita(static_cast<size_t>(k));
  }
  int32_t Numero(size_t k) const { return numeros_[k]; }
  const Caixa& CaixaNa(size_t k) const { return caixas_[k]; }

 private:
  std::vector<int32_t> numeros_;
  std::vector<Caixa> caixas_;
  std::unique_ptr<TGradeCaixas> grade_;
};

// The triangulator of one overlap polygon. A polygon has at most 15 corners, so the model is
// sized for a few dozen points: every triangulation then works on arrays that stay in cache.
void PrepararTrabalho(TDelaunay& W, int32_t tamanho, const TDelaunay& M) {
  W.CriarMemoriaCorrelacao = true;
  W.AnteciparAlocacaoMemoriaEdges = true;
  W.InicializaMemoriaTodos(tamanho);
  W.AngMin = 0;
  W.DistMaxima = M.DistMaxima * 10000;
  W.EliminarBordas = false;
  W.CalculaObrig = true;
  W.ModeloSobreCurvasdeNivel = true;
  W.InicializarTriangulos();
  W.UsarVizinhos = true;
}

TPontoXY XY(const dVertex& v) { return {v.x, v.y}; }

// Two edges that run along one line (both surfaces cut along one border side) meet at a
// point the line equations cannot place: it may land off both edges and drag a piece outside
// the reference. A crossing counts only when it lies on both edges; the ends of such a shared
// stretch are already in the list as corners of one triangle inside the other.
bool NosDoisLados(const TPontoXY& c, const TPontoXY& a, const TPontoXY& b, const TPontoXY& d, const TPontoXY& e) {
  const Extended tol = 1e-7L + 1e-12L * (std::fabs(c.x) + std::fabs(c.y));
  return DistanciaAoSegmento(c, a, b) <= tol && DistanciaAoSegmento(c, d, e) <= tol;
}

// Beyond every tolerance of the inside test (1e-10) and of the crossings kept (1e-7 plus a
// relative part): a point farther than MargemLados from a triangle's box is not in the
// triangle, and two edges whose boxes are farther apart give no crossing.
bool Longe(Extended amin, Extended amax, Extended bmin, Extended bmax, Extended g) {
  return amin - g > bmax || bmin - g > amax;
}

// The x and y extents of a triangle, or of each of its sides (side i from corner i to i + 1),
// taken once for all the tests of one overlap.
struct Extensao {
  double x0, x1, y0, y1;  // of corners of double coordinates, so held exactly
};

bool LongeDoTriangulo(const TPontoXY& p, const Extensao& T, Extended g) {
  return Longe(p.x, p.x, T.x0, T.x1, g) || Longe(p.y, p.y, T.y0, T.y1, g);
}

// CaixasLonge on two sides whose extents are known.
bool LadosLonge(const Extensao& a, const Extensao& b, Extended g) {
  return Longe(a.x0, a.x1, b.x0, b.x1, g) || Longe(a.y0, a.y1, b.y0, b.y1, g);
}

// The x and y of a triangle's three corners, as the doubles they are.
using Tri2 = std::array<double, 6>;

Tri2 CantosDe(const TDelaunay& m, int32_t t) {
  const dTriangle& tri = m.Triangle[t];
  const dVertex &a = m.Vertex[tri.vv0], &b = m.Vertex[tri.vv1], &c = m.Vertex[tri.vv2];
  return {a.x, a.y, b.x, b.y, c.x, c.y};
}

// Whether a side of A leaves all of B beyond it by more than g.
bool LadoSepara(const Tri2& Ad, const Tri2& Bd, Extended g) {
  const std::array<Extended, 6> A = {Ad[0], Ad[1], Ad[2], Ad[3], Ad[4], Ad[5]};
  const std::array<Extended, 6> B = {Bd[0], Bd[1], Bd[2], Bd[3], Bd[4], Bd[5]};
  const Extended area = (A[2] - A[0]) * (A[5] - A[1]) - (A[4] - A[0]) * (A[3] - A[1]);
  if (!(area != 0) || !std::isfinite(area)) return false;
  const Extended s = area > 0 ? 1 : -1;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const Extended px = A[static_cast<size_t>(2 * i)], py = A[static_cast<size_t>(2 * i + 1)];
    const Extended ex = A[static_cast<size_t>(2 * j)] - px, ey = A[static_cast<size_t>(2 * j + 1)] - py;
    Extended lado[3];
    bool fora = true;
    for (int k = 0; k < 3 && fora; ++k) {
      lado[k] = s * (ex * (B[static_cast<size_t>(2 * k + 1)] - py) - ey * (B[static_cast<size_t>(2 * k)] - px));
      // The bound below is never positive: a corner not behind the side's line is not beyond it.
      fora = lado[k] < 0;
    }
    if (!fora) continue;
    const Extended limite = -g * std::sqrt(ex * ex + ey * ey);
    for (int k = 0; k < 3 && fora; ++k) fora = lado[k] < limite;
    if (fora) return true;
  }
  return false;
}

// Two triangles that a line keeps more than g apart, g beyond twice every tolerance of the
// overlap's tests (inside 1e-10, crossings 1e-7 plus a relative part): no corner of either
// lies in the other, and no crossing lies near sides of both, so their overlap has no corner.
bool Separados(const Tri2& A, const Tri2& B, Extended g) { return LadoSepara(A, B, g) || LadoSepara(B, A, g); }

// The same, g taken from the largest coordinate of both.
bool Separados(const Tri2& A, const Tri2& B) {
  Extended maior = 0;
  for (const Tri2* T : {&A, &B})
    for (const double v : *T) maior = std::max(maior, Extended{std::fabs(v)});
  return Separados(A, B, 3 * MargemDe(maior));
}

// The corners of one overlap: three of each triangle and nine crossings at most.
struct Cantos {
  std::array<std::array<Extended, 2>, 15> p;
  int n = 0;
  void Poe(Extended x, Extended y) { p[static_cast<size_t>(n++)] = {x, y}; }
};

// A triangle's corners with the extents of the triangle and of its sides.
struct Triangulo {
  TPontoXY P[3];
  Extensao e;
  std::array<Extensao, 3> lados;
};

Triangulo TrianguloDe(const TDelaunay& m, const dTriangle& t) {
  const dVertex* v[3] = {&m.Vertex[t.vv0], &m.Vertex[t.vv1], &m.Vertex[t.vv2]};
  Triangulo r{{XY(*v[0]), XY(*v[1]), XY(*v[2])}, {}, {}};
  const auto [x0, x1] = std::minmax({v[0]->x, v[1]->x, v[2]->x});
  const auto [y0, y1] = std::minmax({v[0]->y, v[1]->y, v[2]->y});
  r.e = {x0, x1, y0, y1};
  for (int i = 0; i < 3; ++i) {
    const dVertex &a = *v[i], &b = *v[(i + 1) % 3];
    r.lados[static_cast<size_t>(i)] = {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
  }
  return r;
}

// The corners of the overlap of two triangles, in the order of the list interslado2 gives;
// with `caixas`, the tests that the boxes, g apart, show cannot succeed are skipped.
void CantosEntre(const Triangulo& Mt, const Triangulo& Rt, bool caixas, Extended g, Cantos& L) {
  L.n = 0;
  const auto& M = Mt.P;
  const auto& R = Rt.P;
  for (const TPontoXY& p : R)
    if (!(caixas && LongeDoTriangulo(p, Mt.e, g)) && PontoDentroTriangulo(M, p)) L.Poe(p.x, p.y);
  for (const TPontoXY& p : M)
    if (!(caixas && LongeDoTriangulo(p, Rt.e, g)) && PontoDentroTriangulo(R, p)) L.Poe(p.x, p.y);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      if (caixas && LadosLonge(Mt.lados[static_cast<size_t>(i)], Rt.lados[static_cast<size_t>(k)], g)) continue;
      // The crossing as inters finds it, also at equal fractions of both edges, so no
      // corner of the overlap is lost.
      TPontoXY c;
      if (CruzaLados(M[i], M[(i + 1) % 3], R[k], R[(k + 1) % 3], c) &&
          NosDoisLados(c, M[i], M[(i + 1) % 3], R[k], R[(k + 1) % 3]))
        L.Poe(c.x, c.y);
    }
}

// The corners of the overlap of measured triangle t and reference triangle r.
void CantosDaSobreposicao(const TDelaunay& Material, const TDelaunay& PlanoRef, int32_t r, int32_t t, Cantos& L) {
  L.n = 0;
  const dTriangle& tm = Material.Triangle[t];
  const dTriangle& tr = PlanoRef.Triangle[r];
  if (tm.Invalido || tr.Invalido) return;
  const Triangulo M = TrianguloDe(Material, tm), R = TrianguloDe(PlanoRef, tr);
  // The box tests only skip tests that cannot succeed; one margin, from all six corners, is
  // at least that of any four of them.
  const bool caixas = IndiceCaixasEmUso();
  const Extended g =
      caixas ? std::max(MargemLados(M.P[0], M.P[1], M.P[2], R.P[0]), MargemLados(R.P[0], R.P[1], R.P[2], M.P[0])) : 0;
  CantosEntre(M, R, caixas, g, L);
}

// The largest magnitude of a triangle's coordinates; false when one is not finite.
bool MaiorCoordenada(const Tri2& T, Extended& maior) {
  maior = 0;
  for (const double v : T) {
    if (!std::isfinite(v)) return false;
    maior = std::max(maior, Extended{std::fabs(v)});
  }
  return true;
}

// Drops, as retirapontosduplicados does, every later corner within 1e-7 in x and y of a kept one.
void SemRepetidos(Cantos& L) {
  bool repetido[15] = {};
  int k = 0;
  for (int i = 0; i < L.n; ++i) {
    if (repetido[i]) continue;
    for (int j = i + 1; j < L.n; ++j)
      if (std::fabs(L.p[static_cast<size_t>(j)][0] - L.p[static_cast<size_t>(i)][0]) < 1e-7L &&
          std::fabs(L.p[static_cast<size_t>(j)][1] - L.p[static_cast<size_t>(i)][1]) < 1e-7L)
        repetido[j] = true;
  }
  for (int i = 0; i < L.n; ++i)
    if (!repetido[i]) L.p[static_cast<size_t>(k++)] = L.p[static_cast<size_t>(i)];
  L.n = k;
}

// A piece: the x and y of its three corners.
struct Peca {
  std::array<double, 6> xy;
};

// The coincidence test of ValidaTriangulo, on a piece's corners.
bool PecaValida(const Peca& p) {
  const auto igual = [&](int a, int b) {
    return std::fabs(p.xy[static_cast<size_t>(2 * a)] - p.xy[static_cast<size_t>(2 * b)]) < 1e-9 &&
           std::fabs(p.xy[static_cast<size_t>(2 * a + 1)] - p.xy[static_cast<size_t>(2 * b + 1)]) < 1e-9;
  };
  return !(igual(0, 1) || igual(0, 2) || igual(1, 2));
}

// The plan area of a triangle given by the x and y of its corners.
Extended AreaPlana(const std::array<double, 6>& c) {
  return std::fabs((Extended(c[2]) - c[0]) * (Extended(c[5]) - c[1]) - (Extended(c[4]) - c[0]) * (Extended(c[3]) - c[1])) / 2;
}

// The pieces of one overlap of more than three corners: the corners triangulated by W, each
// valid triangle in W's order.
void TriangularCantos(TDelaunay& W, const Cantos& L, std::vector<Peca>& pecas) {
  W.InicializarTriangulos();
  if (!Garantir(W, L.n, 0)) return;
  for (int i = 0; i < L.n; ++i)
    W.AddPoint(static_cast<double>(L.p[static_cast<size_t>(i)][0]), static_cast<double>(L.p[static_cast<size_t>(i)][1]),
               0);
  const Extended tx0 = W.TranslacaoX, ty0 = W.TranslacaoY;
  W.Mesh();
  // A triangulation that re-bases its coordinates is moved back to the measured frame.
  const Extended dtx = W.TranslacaoX - tx0, dty = W.TranslacaoY - ty0;
  if (dtx != 0 || dty != 0) {
    for (int32_t v = 1; v < std::min(W.tPoints + 4, W.Vertex.Count()); ++v) {
      W.Vertex[v].x = static_cast<double>(W.Vertex[v].x + dtx);
      W.Vertex[v].y = static_cast<double>(W.Vertex[v].y + dty);
    }
    W.TranslacaoX = tx0;
    W.TranslacaoY = ty0;
  }
  for (int32_t w = 1; w <= Ultimo(W); ++w) {
    dTriangle& tri = W.Triangle[w];
    if (!Existe(W, tri)) {
      tri.Invalido = true;
      continue;
    }
    ValidaTriangulo(W, w);
    if (tri.Invalido) continue;
    const dVertex &a = W.Vertex[tri.vv0], &b = W.Vertex[tri.vv1], &c = W.Vertex[tri.vv2];
    pecas.push_back({{a.x, a.y, b.x, b.y, c.x, c.y}});
  }
}

// Storage for the pieces found, given back to the system the moment it is let go: the pieces
// of a large merge outweigh the measured model, and the merged arrays are filled while they
// are let go, so freed memory kept for later use would add to the peak.
template <class T>
struct Paginas {
  using value_type = T;
  Paginas() = default;
  template <class U>
  Paginas(const Paginas<U>&) {}
  T* allocate(size_t n) {
    if (n == 0) return nullptr;
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_alloc();
    void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    if (p) munmap(p, n * sizeof(T));
  }
  template <class U>
  bool operator==(const Paginas<U>&) const {
    return true;
  }
};

// The address checker watches only its own heap, so its builds keep the pieces there.
#if defined(__SANITIZE_ADDRESS__)
template <class T>
using MemoriaPecas = std::allocator<T>;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
template <class T>
using MemoriaPecas = std::allocator<T>;
#else
template <class T>
using MemoriaPecas = Paginas<T>;
#endif
#else
template <class T>
using MemoriaPecas = Paginas<T>;
#endif

// A measured triangle replaced by `pecas` pieces.
struct Grupo {
  int32_t t, pecas;
};

// The colour every vertex takes after the merge, that of the first corner of triangle 1, when
// it can be known before the pieces are written: triangle 1 names slots of an array of
// `vertices` slots, its first corner one of the old points.
struct Cor {
  bool conhecida = false;
  uint8_t r = 0, g = 0, b = 0;
};

}  // namespace

bool AdicionaTrianguloVert(TDelaunay& model, double x0, double y0, double z0, double x1, double y1, double z1,
                           double x2, double y2, double z2) {
  if (!Garantir(model, 3, 1)) return false;
  const int32_t n = model.tPoints;
  model.AddPoint(x0, y0, z0);
  model.AddPoint(x1, y1, z1);
  model.AddPoint(x2, y2, z2);
  NovoTriangulo(model, n, n + 1, n + 2);
  return true;
}

void AdicionaTrianguloTriTri(TDelaunay& origem, TDelaunay& destino) {
  int32_t validos = 0;
  for (int32_t t = 1; t <= Ultimo(origem); ++t) {
    if (!Existe(origem, origem.Triangle[t])) {
      origem.Triangle[t].Invalido = true;
      continue;
    }
    ValidaTriangulo(origem, t);
    if (!origem.Triangle[t].Invalido) ++validos;
  }
  if (validos == 0 || !Garantir(destino, 3 * validos + 1, validos)) return;
  SaltarVertice(destino);
  for (int32_t t = 1; t <= Ultimo(origem); ++t) {
    const dTriangle tri = origem.Triangle[t];
    if (tri.Invalido) continue;
    const int32_t n = destino.tPoints;
    for (int32_t v : {tri.vv0, tri.vv1, tri.vv2})
      destino.AddPoint(origem.Vertex[v].x, origem.Vertex[v].y, origem.Vertex[v].z);
    NovoTriangulo(destino, n, n + 1, n + 2);
  }
}

void interslado2(const TDelaunay& Material, const TDelaunay& PlanoRef, int32_t r, int32_t t, Tpontos& L) {
  L = Tpontos();
  Cantos c;
  CantosDaSobreposicao(Material, PlanoRef, r, t, c);
  for (int i = 0; i < c.n; ++i) {
    TPonto p;
    p.x = c.p[static_cast<size_t>(i)][0];
    p.y = c.p[static_cast<size_t>(i)][1];
    L.Append(p);
  }
}

namespace {

int32_t gLinhasDaMescla = 0, gMinimoPorLinha = 0;

// The most threads the merge uses, and the fewest measured triangles worth a thread of their own.
constexpr int32_t kMaxLinhas = 8;
constexpr int32_t kMinimoPorLinha = 4096;

// What one thread of the merge works with: nothing in it is shared.
struct Trabalho {
  std::unique_ptr<TDelaunay> W;  // triangulates the overlaps of more than three corners
  TConsultaCaixas consulta;
  Cantos L;
  std::vector<Peca> pecas;  // of the current measured triangle
};

// The pieces of a run of consecutive measured triangles, in triangle order: the groups, and
// the x and y of their pieces' corners (their elevations come from the measured triangle when
// written).
struct Bloco {
  int32_t t0 = 0, t1 = 0;  // first and last measured triangle
  std::vector<Grupo, MemoriaPecas<Grupo>> grupos;
  std::vector<std::array<double, 2>, MemoriaPecas<std::array<double, 2>>> xy;
  int64_t pecas = 0;
  // The plan area of its replaced triangles that no piece covers: no reference lies under it.
  Extended semReferencia = 0;
  // Where its pieces go in the merged model: its first vertex slot, and the triangle count
  // before its first piece.
  int64_t v0 = 0, tri0 = 0;
};

// Runs fazer(i, linha) for i = 0 .. n-1 on `linhas` threads (linha the thread's number), and
// pronto(i) on the calling thread for each i in order once it is done; with one thread, all on
// the calling thread. An exception from a task, or a thread that cannot be started, stops the
// others and is raised once they have ended.
template <class Fazer, class Pronto>
void EmLinhas(size_t n, size_t linhas, Fazer fazer, Pronto pronto) {
  if (linhas <= 1) {
    for (size_t i = 0; i < n; ++i) {
      fazer(i, size_t{0});
      pronto(i);
    }
    return;
  }
  std::mutex mtx;
  std::condition_variable cv;
  std::vector<char> feito(n, 0);  // under mtx
  std::atomic<size_t> proximo{0};
  std::atomic<bool> parar{false};
  std::exception_ptr erro;
  const auto falhou = [&] {
    std::lock_guard<std::mutex> trava(mtx);
    if (!erro) erro = std::current_exception();
    parar = true;
  };
  const auto linha = [&](size_t l) {
    for (size_t i; !parar && (i = proximo++) < n;) {
      try {
        fazer(i, l);
      } catch (...) {
        falhou();
      }
      {
        std::lock_guard<std::mutex> trava(mtx);
        feito[i] = 1;
      }
      cv.notify_all();
    }
    cv.notify_all();
  };
  std::vector<std::thread> threads;
  try {
    // A thread that cannot be started stops the others, which are joined below.
    for (size_t l = 0; l < linhas; ++l) threads.emplace_back(linha, l);
    for (size_t i = 0; i < n; ++i) {
      {
        std::unique_lock<std::mutex> trava(mtx);
        cv.wait(trava, [&] { return feito[i] || parar; });
      }
      if (parar) break;
      pronto(i);
    }
  } catch (...) {
    falhou();
  }
  for (std::thread& th : threads) th.join();
  if (erro) std::rethrow_exception(erro);
}

// The corners of a measured triangle t's overlaps with the reference. Writes only t's own
// flag in M; reads R and the index.
void PecasDe(TDelaunay& M, const TDelaunay& R, const IndiceReferencia* indice, int32_t t, Trabalho& w, Bloco& bloco) {
  if (!Existe(M, M.Triangle[t])) return;
  ValidaTriangulo(M, t);
  if (M.Triangle[t].Invalido) return;

  const bool caixas = IndiceCaixasEmUso();
  std::vector<Peca>& pecas = w.pecas;
  Cantos& L = w.L;
  pecas.clear();
  const Caixa cm = CaixaDe(M, t);
  const Tri2 tm = CantosDe(M, t);
  const Triangulo medido = TrianguloDe(M, M.Triangle[t]);
  Extended maiorM = 0;
  const bool finitoM = MaiorCoordenada(tm, maiorM);
  const auto compara = [&](int32_t r, const Caixa& cr) {
    if (R.Triangle[r].Invalido) return;
    if (cr.xmin > cm.xmax || cr.xmax < cm.xmin) return;
    const Tri2 tr = CantosDe(R, r);
    Extended maiorR = 0;
    if (caixas && finitoM && MaiorCoordenada(tr, maiorR)) {
      // On finite corners the margins of the three tests below are all that of the largest
      // coordinate of both triangles, found once.
      const Extended g = MargemDe(std::max(maiorM, maiorR));
      if (Longe(cr.ymin, cr.ymax, cm.ymin, cm.ymax, g)) return;
      if (Separados(tm, tr, 3 * g)) return;
      CantosEntre(medido, TrianguloDe(R, R.Triangle[r]), true, g, L);
    } else {
      // Boxes apart in y by more than the margin of the overlap's tests give no point.
      if (caixas && Longe(cr.ymin, cr.ymax, cm.ymin, cm.ymax,
                          MargemDe(std::max({std::fabs(cm.xmin), std::fabs(cm.xmax), std::fabs(cm.ymin),
                                             std::fabs(cm.ymax), std::fabs(cr.xmin), std::fabs(cr.xmax),
                                             std::fabs(cr.ymin), std::fabs(cr.ymax)}))))
        return;
      if (caixas && Separados(tm, tr)) return;
      CantosDaSobreposicao(M, R, r, t, L);
    }
    SemRepetidos(L);
    if (L.n == 3) {
      const auto d = [&](int i, int k) { return static_cast<double>(L.p[static_cast<size_t>(i)][static_cast<size_t>(k)]); };
      pecas.push_back({{d(0, 0), d(0, 1), d(1, 0), d(1, 1), d(2, 0), d(2, 1)}});
    } else if (L.n > 3) {
      TriangularCantos(*w.W, L, pecas);
    }
  };
  if (indice) {
    indice->Candidatos(cm, w.consulta, [&](size_t k) { compara(indice->Numero(k), indice->CaixaNa(k)); });
  } else {
    for (int32_t r = 1; r <= Ultimo(R); ++r)
      if (!R.Triangle[r].Invalido) compara(r, CaixaDe(R, r));
  }

  int32_t k = 0;
  Extended coberta = 0;
  for (const Peca& p : pecas) {
    if (!PecaValida(p)) continue;
    ++k;
    coberta += AreaPlana(p.xy);
    for (int c = 0; c < 3; ++c) bloco.xy.push_back({p.xy[static_cast<size_t>(2 * c)], p.xy[static_cast<size_t>(2 * c + 1)]});
  }
  if (k > 0) {
    bloco.grupos.push_back({t, k});
    bloco.pecas += k;
    const Extended resto = AreaPlana(tm) - coberta;
    if (resto > 0) bloco.semReferencia += resto;
  }
}

// Whether every overlap corner stays within the coordinates the work model triangulates
// without a message: corners lie within the two models' extents, up to the tolerances.
bool CoordenadasDoTrabalho(const TDelaunay& m) {
  const int32_t fim = std::min(m.tPoints, m.Vertex.Count());
  for (int32_t v = 1; v < fim; ++v)
    if (!(m.Vertex[v].x < 1.9e5) || !(m.Vertex[v].y < 1.9e5) || !std::isfinite(m.Vertex[v].x) ||
        !std::isfinite(m.Vertex[v].y))
      return false;
  return true;
}

// The pieces of one measured triangle share most of their corners: the elevation of each
// corner is found once, for corners of the same bits.
struct CotasDoGrupo {
  static constexpr int kMax = 32;
  std::array<std::array<uint64_t, 2>, kMax> chave;
  std::array<double, kMax> z;
  int n = 0;
  template <class Calcula>
  double De(const std::array<double, 2>& p, Calcula calcula) {
    const std::array<uint64_t, 2> k = {std::bit_cast<uint64_t>(p[0]), std::bit_cast<uint64_t>(p[1])};
    for (int i = 0; i < n; ++i)
      if (chave[static_cast<size_t>(i)] == k) return z[static_cast<size_t>(i)];
    const double v = calcula();
    if (n < kMax) {
      chave[static_cast<size_t>(n)] = k;
      z[static_cast<size_t>(n++)] = v;
    }
    return v;
  }
};

// Writes the pieces into M: per group one skipped vertex slot, then three new vertices and a
// triangle per piece, the measured triangle switched off. The arrays are sized once, with a
// few spare slots; the blocks are written side by side, each into its own slots, and each
// block's corners are let go as soon as it is written. The new slots take the colour `cor`
// when it is known. False, after the out-of-memory message, when the arrays cannot be had;
// M is then as before.
bool Gravar(TDelaunay& M, std::vector<Bloco>& blocos, size_t linhas, int64_t grupos, int64_t pecas, const Cor& cor) {
  const int64_t inicio = M.tPoints;
  const int64_t fimV = inicio + grupos + 3 * pecas;
  const int64_t fimT = static_cast<int64_t>(M.HowMany) + pecas;
  constexpr int64_t kLimite = std::numeric_limits<int32_t>::max() - 16;
  if (fimV > kLimite || fimT > kLimite) {
    MostraFaltaDeMemoria(std::max(fimV, fimT), " Vertex - ");
    return false;
  }
  if (fimT + 1 >= M.Triangle.Count() && !M.Triangle.EnsureCount(static_cast<int32_t>(fimT + 8), " Triangle - "))
    return false;
  if (M.Vizinhos.Assigned() && M.Vizinhos.Count() < M.Triangle.Count())
    M.Vizinhos.EnsureCount(M.Triangle.Count(), " Vizinhos - ");
  M.iMaxTriangles = std::max(M.iMaxTriangles, M.Triangle.Count());

  // A larger array is a fresh one holding the old records, the rest zero pages that are
  // touched only as the pieces are written into them.
  const bool cresce = fimV > M.iMaxVertex || fimV + 3 > M.Vertex.Count();
  const bool novoArray = fimV + 3 > M.Vertex.Count();
  TDVertex novo;
  if (novoArray) {
    const int32_t velhos = M.Vertex.Count();
    const TDelaunay& antigo = M;
    if (!novo.AllocateFilled(static_cast<int32_t>(fimV + 8), " Vertex - ", [&](auto&& add) {
          for (int32_t v = 0; v < velhos; ++v) add(dVertex(antigo.Vertex[v]));
        }))
      return false;
  }
  TDVertex& destino = novoArray ? novo : M.Vertex;

  int64_t v = inicio, tri = M.HowMany;
  for (Bloco& b : blocos) {
    b.v0 = v;
    b.tri0 = tri;
    v += static_cast<int64_t>(b.grupos.size()) + 3 * b.pecas;
    tri += b.pecas;
  }
  const auto pinta = [&](dVertex& d) {
    if (!cor.conhecida) return;
    d.r = cor.r;
    d.g = cor.g;
    d.b = cor.b;
  };
  // A block's slots in order: the skipped one of each group keeps its record, switched off; a
  // corner's takes the x and y found and the measured triangle's elevation there, read from
  // M's own arrays, which only the slots past the old points and the triangles past the old
  // count change until all are written.
  const auto escreve = [&](size_t i, size_t) {
    Bloco& b = blocos[i];
    auto o = static_cast<int32_t>(b.v0);
    size_t c = 0;
    CotasDoGrupo cotas;
    for (const Grupo& g : b.grupos) {
      dVertex& salto = destino[o++];
      salto.invalido = true;
      pinta(salto);
      cotas.n = 0;
      for (int32_t k = 0; k < 3 * g.pecas; ++k) {
        dVertex& d = destino[o++];
        const std::array<double, 2>& p = b.xy[c++];
        d.x = p[0];
        d.y = p[1];
        d.z = cotas.De(p, [&] { return static_cast<double>(CotaNoMedido(M, g.t, p[0], p[1])); });
        d.invalido = false;
        pinta(d);
      }
    }
    decltype(b.xy)().swap(b.xy);
    o = static_cast<int32_t>(b.v0);
    auto t = static_cast<int32_t>(b.tri0);
    for (const Grupo& g : b.grupos) {
      ++o;  // the skipped slot
      for (int32_t k = 0; k < g.pecas; ++k, o += 3) {
        dTriangle& d = M.Triangle[++t];
        d = dTriangle{};
        d.vv0 = o;
        d.vv1 = o + 1;
        d.vv2 = o + 2;
        d.Invalido = false;
      }
    }
  };
  EmLinhas(blocos.size(), linhas, escreve, [](size_t) {});

  for (const Bloco& b : blocos)
    for (const Grupo& g : b.grupos) M.Triangle[g.t].Invalido = true;
  if (novoArray) M.Vertex.swap(novo);
  if (cresce) {
    if (M.CorExtra.Assigned()) M.CorExtra.EnsureCount(M.Vertex.Count(), " Cor Extra - ");
    if (M.Correlacao.Assigned()) M.Correlacao.EnsureCount(M.Vertex.Count(), " Correlacao - ");
    M.iMaxVertex = std::max(M.iMaxVertex, M.Vertex.Count() - 3);
  }
  M.HowMany = static_cast<int32_t>(fimT);
  M.tPoints = static_cast<int32_t>(fimV);
  return true;
}

}  // namespace

void LinhasDaMescla(int32_t linhas, int32_t minimoPorLinha) {
  gLinhasDaMescla = linhas;
  gMinimoPorLinha = minimoPorLinha;
}

Extended QuebrarTriangulos(TDelaunay& M, TDelaunay& R, platform::IProgressBar* pb, platform::IStatusBar* st,
                           bool QuebrarSemIndice) {
  const double nm = ContaValidos(M);
  const double nr = ContaValidos(R);
  if (nm / nr > 500) return 0;

  if (st) st->SetPanelText(0, Traduz("Mesclando Triangulações ..."));
  std::vector<Trabalho> trabalhos(1);
  trabalhos[0].W = std::make_unique<TDelaunay>();
  PrepararTrabalho(*trabalhos[0].W, 125, M);

  const int32_t n = Ultimo(M);
  const int32_t tick = n / 30.0 > 1 ? static_cast<int32_t>(platform::Round(n / 30.0L)) : 0;
  int32_t count = 0;
  if (pb) {
    pb->SetMin(0);
    pb->SetMax(30);
  }
  if (st) st->SetPanelText(0, "Mesclando triangulações . . .");
  // The bar moves on as the triangles up to `ate` are done, in order, by the calling thread
  // only; at each step the window runs its pending messages (the threads only read the window's
  // models, and the view draws none of them during a calculation).
  int32_t avisado = 0;
  const auto avancar = [&](int32_t ate) {
    bool passou = false;
    for (; avisado < ate; ++avisado)
      if (++count >= tick) {
        count = 0;
        passou = true;
        if (pb) pb->SetPosition(pb->Position() + 1);
      }
    if (passou) platform::ProcessMessages();
  };

  // The triangles before the first valid one; every reference triangle is then checked before
  // the first comparison. The check depends on the reference alone, which the merge does not
  // change, so the threads only read the reference.
  int32_t t0 = 1;
  while (t0 <= n) {
    if (Existe(M, M.Triangle[t0])) {
      ValidaTriangulo(M, t0);
      if (!M.Triangle[t0].Invalido) break;
    }
    ++t0;
  }
  avancar(t0 - 1);
  std::unique_ptr<IndiceReferencia> indice;
  if (t0 <= n) {
    for (int32_t r = 1; r <= Ultimo(R); ++r) {
      if (!Existe(R, R.Triangle[r])) {
        R.Triangle[r].Invalido = true;
        continue;
      }
      ValidaTriangulo(R, r);
    }
    if (!QuebrarSemIndice) indice = std::make_unique<IndiceReferencia>(R);
  }

  // Each measured triangle's pieces depend on it and the reference alone: runs of consecutive
  // triangles go to the threads, each with its own work model, and their pieces are joined in
  // triangle order, as one thread would have found them.
  const int32_t resto = std::max(0, n - t0 + 1);
  const int32_t minimo = gMinimoPorLinha > 0 ? gMinimoPorLinha : kMinimoPorLinha;
  int32_t linhas = gLinhasDaMescla > 0 ? gLinhasDaMescla
                                         : std::clamp<int32_t>(static_cast<int32_t>(std::thread::hardware_concurrency()), 1, kMaxLinhas);
  linhas = std::clamp(resto / minimo, 1, linhas);
  if (linhas > 1 && !(CoordenadasDoTrabalho(M) && CoordenadasDoTrabalho(R))) linhas = 1;
  // A few blocks per thread keep the threads busy to the end; enough blocks keep the bar moving.
  const int32_t tamanho = linhas > 1 ? std::max(minimo / 4, (resto + 16 * linhas - 1) / (16 * linhas))
                                     : std::max(1, (resto + 63) / 64);
  std::vector<Bloco> blocos;
  for (int32_t a = t0; a <= n; a += tamanho) {
    blocos.emplace_back();
    blocos.back().t0 = a;
    blocos.back().t1 = std::min(n, a + tamanho - 1);
  }
  for (int32_t i = 1; i < linhas; ++i) {
    trabalhos.emplace_back();
    trabalhos.back().W = std::make_unique<TDelaunay>();
    PrepararTrabalho(*trabalhos.back().W, 125, M);
  }
  // A work model gets the rest of its arrays at its first triangulation; that is done here, as
  // the allocator's bookkeeping is shared.
  if (linhas > 1)
    for (Trabalho& w : trabalhos) {
      Cantos quadrado;
      for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) quadrado.Poe(x, y);
      std::vector<Peca> descartadas;
      TriangularCantos(*w.W, quadrado, descartadas);
    }

  // A block's storage is had at once for more pieces than it is likely to hold: pages are only
  // touched as pieces are written, while a store that grows moves its pieces and hands its old
  // pages back, which every thread of the merge has to wait for.
  const double porTriangulo = 3 + 9 * std::sqrt(nr / std::max(nm, 1.0));
  // The pieces are counted as the blocks are done, in order.
  int64_t grupos = 0, pecas = 0;
  Extended semReferencia = 0;
  const auto fazer = [&](size_t i, size_t l) {
    const double n = blocos[i].t1 - blocos[i].t0 + 1;
    // Without the address space for it the store grows as before.
    try {
      blocos[i].grupos.reserve(static_cast<size_t>(n));
      blocos[i].xy.reserve(static_cast<size_t>(std::min(3 * porTriangulo * n, double{1 << 20})));
    } catch (const std::bad_alloc&) {
    }
    for (int32_t t = blocos[i].t0; t <= blocos[i].t1; ++t) PecasDe(M, R, indice.get(), t, trabalhos[l], blocos[i]);
  };
  EmLinhas(blocos.size(), static_cast<size_t>(linhas), fazer, [&](size_t i) {
    avancar(blocos[i].t1);
    grupos += static_cast<int64_t>(blocos[i].grupos.size());
    pecas += blocos[i].pecas;
    semReferencia += blocos[i].semReferencia;
  });
  avancar(n);
  trabalhos.clear();
  indice.reset();
  // What the work models and the index let go goes back to the system before the merged
  // arrays, the largest of the whole calculation, are taken; and the arrays they replace, once
  // they are let go.
  malloc_trim(0);
  // Without room for the pieces the measured surface stays whole.
  // A compacted surface holds its last point in slot tPoints, where the first group's skipped
  // slot would go: switched off there, it would leave a triangle that stays (one with no
  // reference under it) on a deleted point. The pieces start after it.
  if (grupos > 0) M.ContaUltimoPonto();
  const int32_t inicio = M.tPoints;
  Cor cor;
  if (grupos > 0 && M.HowMany >= 1) {
    const int64_t fimV = inicio + grupos + 3 * pecas;
    const dTriangle& t1 = M.Triangle[1];
    const int64_t vertices = fimV + 3 > M.Vertex.Count() ? fimV + 8 : M.Vertex.Count();
    if (t1.vv0 >= 1 && t1.vv0 < inicio && t1.vv1 >= 0 && t1.vv1 < vertices && t1.vv2 >= 0 && t1.vv2 < vertices) {
      const dVertex& c = M.Vertex[t1.vv0];
      cor = {true, c.r, c.g, c.b};
    }
  }
  const bool gravado = grupos > 0 && Gravar(M, blocos, static_cast<size_t>(linhas), grupos, pecas, cor);
  blocos.clear();
  malloc_trim(0);

  if (gravado && cor.conhecida) {
    // The new slots have it already; the old ones and the first free slot take it here.
    const auto pinta = [&](int32_t v) {
      M.Vertex[v].r = cor.r;
      M.Vertex[v].g = cor.g;
      M.Vertex[v].b = cor.b;
    };
    for (int32_t v = 1; v < inicio; ++v) pinta(v);
    if (M.tPoints < M.Vertex.Count()) pinta(M.tPoints);
  } else if (M.HowMany >= 1 && Existe(M, M.Triangle[1])) {
    const dVertex& c = M.Vertex[M.Triangle[1].vv0];
    AplicarCorPontos(M, c.r, c.g, c.b);
  }
  if (M.Vizinhos.Count() <= M.HowMany) M.Vizinhos.EnsureCount(M.Triangle.Count(), " Vizinhos - ");
  M.QuickSortTriangulo(M.Triangle, M.Vizinhos, M.Vertex, 1, M.HowMany);
  M.RetiraTriangulosDuplicados(M.Triangle, M.Vertex, 1, M.HowMany);
  if (pb) pb->SetPosition(0);
  return gravado ? semReferencia : 0;
}

}  // namespace UVolume
