#pragma once
// The insertion step of the sweep, driven by an index of the unfinished circles instead of a
// scan of every one of them. It makes exactly the moves the scan makes: the same triangles
// finish and fall into the cavity, are moved in the same slot order, and the cavity's edges
// cancel in the same order, so the arrays end as the scan leaves them.
//
// Finishing: each triangle waits in a bucket of x that holds its circle's `lim`. Cavity: a
// walk from a triangle near the point finds one of its cavity (or the triangle holding it),
// and the cavity grows from there across edges, to the neighbours whose circles hold the
// point and through those whose circles pass within rounding of it, or within 1e-6 of the
// corners' distance from it (cocircular points, and ties the scan broke earlier that leave a
// cavity in pieces).
// Every candidate gets the scan's own test, so the search can only miss, never add; a circle
// that does not pass through its triangle's corners (collinear corners, near-equal y), or
// that a nearly flat triangle may have turned over, cannot be reached this way and is tried
// at every point instead, for as long as its corners' true circle may hold a point. Where
// the search cannot vouch for its result (a cavity that is not a star around the point even
// without the triangles the point lies beyond, which the scan keeps out too, a
// border that is not one ring, a walk that does not arrive), the index is given up before
// the point changes anything, and the scan does the rest of the run. The differential tests
// against the scan hold it to this.
//
// The index has three parts. The geometry decides, on triangle ids, which triangles fall into
// the cavity and which are made, with their circles. The replay makes the scan's moves of
// the model's slots, cancels the cavity's edges in the scan's order and writes the new
// triangles. The geometry hands the replay a record per point through a ring; in large runs
// it runs on a thread of its own, a few points ahead. Between them the check lists the
// triangles that finish at each point. The circles stay
// with the geometry: the replay writes them into the model only where the model keeps them
// after the sweep, and for the unfinished triangles when the scan takes over.
//
// In large runs the check runs on a third thread. The geometry then gives most
// new triangles a circle in double, which answers wherever a point lies clearly inside or
// outside it, and works out the scan's circle only where it does not; the check works out the
// scan's circles for the replay and holds each circle in double to the scan's, near enough
// that both give every answer taken from it; one that strays stops the index after the point
// that made it, so no point it answered for is replayed.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "triangulation/Delaunay.h"

struct PontoXY {
  double x, y;
};

// Which side of u -> w the point lies on: 1 left, -1 right, 0 on its line. In double where
// the sign is clear, otherwise in extended precision. Only the sign is returned: an extended
// result would cost a conversion on every side the border check looks at.
inline int Orienta(const PontoXY& u, const PontoXY& w, double px, double py) {
  const double a = (w.x - u.x) * (py - u.y), b = (px - u.x) * (w.y - u.y);
  if (std::fabs(a - b) > 1e-12 * (std::fabs(a) + std::fabs(b))) return a > b ? 1 : -1;
  using L = long double;
  const L o = (L(w.x) - u.x) * (L(py) - u.y) - (L(px) - u.x) * (L(w.y) - u.y);
  return (o > 0) - (o < 0);
}

// Where the point lies against the side u -> w of a clockwise triangle: 1 beyond it, or on
// its line but not between u and w (the triangle's circle does not hold such a point,
// whatever its rounding says, and a fan over that side would fold or have no area); 0 on the
// side between its ends; -1 on the triangle's side of it.
inline int LadoDaBorda(const PontoXY& u, const PontoXY& w, double px, double py) {
  const int o = Orienta(u, w, px, py);
  if (o != 0) return o;
  using L = long double;
  const L dx = L(w.x) - u.x, dy = L(w.y) - u.y;
  const L t = (L(px) - u.x) * dx + (L(py) - u.y) * dy;
  return t > 0 && t < dx * dx + dy * dy ? 0 : 1;
}

// The scan's test of a point against a cached circle: its squared distance from the centre,
// in extended precision, below the squared radius. A point on the circle is outside; a
// circle that is not a number contains nothing. Both distances are within a few units in
// the last place of a double of the true one, so away from the circle the double one
// answers alike.
inline bool DentroDoCirculo(const dCompTri& K, double px, double py) {
  const double ex = px - K.xc, ey = py - K.yc, dd = ex * ex + ey * ey;
  if (K.r2 > 1e-250) {
    if (dd > K.r2 * (1 + 1e-12)) return false;
    if (dd < K.r2 * (1 - 1e-12)) return true;
  }
  const Extended dx = px - K.xc, dy = py - K.yc;
  const Extended d2 = dx * dx + dy * dy;
  return d2 < K.r2;
}

// The circle through the corners in double, as the geometry takes it where a point lies
// clearly inside or clearly outside: far cheaper than the scan's, which is worked out later,
// off the geometry's path, and checks every such answer. False, with K unset, where the two
// may differ by more than the margins of those answers allow: corners nearly in line, a
// side nearly but not quite level (the scan's circle then takes a different branch), a
// circle small against its distance from the origin or out of range.
inline bool CirculoEmDouble(const PontoXY& a, const PontoXY& b, const PontoXY& c, dCompTri& K) {
  const auto nivelado = [](const PontoXY& u, const PontoXY& w) {
    const double dy = std::fabs(w.y - u.y);
    return dy == 0 || dy >= std::max(2e-6, 1e-3 * std::fabs(w.x - u.x));
  };
  if (!nivelado(a, b) || !nivelado(b, c)) return false;
  const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
  const double t1 = bx * cy, t2 = by * cx;
  if (!(std::fabs(t1 - t2) > 1e-4 * (std::fabs(t1) + std::fabs(t2)))) return false;
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const double d = 2 * (t1 - t2);
  const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
  const double r2 = ux * ux + uy * uy;
  const double xc = a.x + ux, yc = a.y + uy;
  if (!(r2 > 1e-200 && r2 < 1e200)) return false;
  const double longe = std::fabs(xc) + std::fabs(yc);
  if (!(longe * longe < 1e10 * r2)) return false;
  K.xc = xc;
  K.yc = yc;
  K.r2 = r2;
  return true;
}

// Two circles through corners a[k], b[k] and c, each as CirculoEmDouble works it out: the
// same operations in the same order in each lane, so each lane's circle, and whether it is
// refused, are that function's to the bit. Its divisions, the costly part, go two at a time.
// Bit k of the result: circle k was had, and written to *K[k].
inline unsigned DoisCirculosEmDouble(const PontoXY* const a[2], const PontoXY* const b[2], const PontoXY& c,
                                     dCompTri* const K[2]) {
  using V = double __attribute__((vector_size(16)));
  using M = long __attribute__((vector_size(16)));
  const auto abs = [](V v) {
    const M sinal = {std::numeric_limits<long>::max(), std::numeric_limits<long>::max()};
    return reinterpret_cast<V>(reinterpret_cast<M>(v) & sinal);
  };
  const V ax = {a[0]->x, a[1]->x}, ay = {a[0]->y, a[1]->y}, bxv = {b[0]->x, b[1]->x}, byv = {b[0]->y, b[1]->y};
  const V pcx = {c.x, c.x}, pcy = {c.y, c.y};
  const V piso = {2e-6, 2e-6}, um = {1e-3, 1e-3}, zero = {0, 0};
  const auto nivelado = [&](V ux, V uy, V wx, V wy) {
    const V dy = abs(wy - uy), t = um * abs(wx - ux);
    const V limiar = piso < t ? t : piso;  // std::max(2e-6, t), NaN giving 2e-6
    return (dy == zero) | (dy >= limiar);
  };
  M ok = nivelado(ax, ay, bxv, byv) & nivelado(bxv, byv, pcx, pcy);
  const V bx = bxv - ax, by = byv - ay, cx = pcx - ax, cy = pcy - ay;
  const V t1 = bx * cy, t2 = by * cx;
  const V margem = {1e-4, 1e-4};
  ok &= abs(t1 - t2) > margem * (abs(t1) + abs(t2));
  const V b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const V dois = {2, 2};
  const V d = dois * (t1 - t2);
  const V ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
  const V r2 = ux * ux + uy * uy;
  const V xc = ax + ux, yc = ay + uy;
  const V minimo = {1e-200, 1e-200}, maximo = {1e200, 1e200}, distante = {1e10, 1e10};
  ok &= (r2 > minimo) & (r2 < maximo);
  const V longe = abs(xc) + abs(yc);
  ok &= longe * longe < distante * r2;
  unsigned tidos = 0;
  for (int k = 0; k < 2; ++k) {
    if (ok[k] == 0) continue;
    K[k]->xc = xc[k];
    K[k]->yc = yc[k];
    K[k]->r2 = r2[k];
    tidos |= 1u << k;
  }
  return tidos;
}

// The circle through three corners as the sweep caches it: centre, squared radius (to the
// second corner) and the bounds, worked out in extended precision.
void CirculoPor(const PontoXY& p1, const PontoXY& p2, const PontoXY& p3, dCompTri& K);

// The scan's cancellation of the edges two cavity triangles share (they appear in opposite
// directions): from the first edge on, an edge whose reverse comes later takes the last edge
// into its place and the last but one into its partner's, and is looked at again. Takes the
// edges in 1 .. nedge; returns the count of the border's edges, left in 1 .. count.
Integer CancelaArestasCompartilhadas(TDEdges& e1, TDEdges& e2, Integer nedge);

// That cancellation, move for move, where each edge knows beforehand its partner (the same
// edge the other way round; 0: none), and where each edge stands is kept up to date instead
// of searched for. Entries 1 .. nedge: the corners in e1, e2; ent, the edge at a position;
// pos, an edge's position (pos[0] stays 0); par, an edge's partner. Returns the border's count.
template <class Arestas, class Indices>
Integer CancelaComParceiros(Arestas& e1, Arestas& e2, Indices& ent, Indices& pos, const Indices& par, Integer nedge) {
  const auto copia = [&](Integer para, Integer de) {
    if (para == de) return;
    e1[para] = e1[de];
    e2[para] = e2[de];
    const Integer q = ent[static_cast<size_t>(de)];
    ent[static_cast<size_t>(para)] = q;
    pos[static_cast<size_t>(q)] = para;
  };
  Integer e = 1;
  while (e < nedge) {
    const Integer q = ent[static_cast<size_t>(e)];
    const Integer r = par[static_cast<size_t>(q)];
    // A partner gone, or standing before this edge, is one the search would not meet.
    const Integer f = pos[static_cast<size_t>(r)];
    if (f <= e || f > nedge) {
      ++e;
      continue;
    }
    pos[static_cast<size_t>(q)] = pos[static_cast<size_t>(r)] = 0;
    if (e >= nedge - 1) {
    } else if (f == nedge) {
      copia(e, nedge - 1);
    } else {
      copia(e, nedge);
      copia(f, nedge - 1);
    }
    nedge -= 2;
  }
  return nedge;
}

// Writes a new triangle's corners and clears what the slot's earlier triangle left.
void NovoTriangulo(dTriangle& t, Integer a, Integer b, Integer c);

// Why the latest triangulation on this thread left the index for the scan; empty when the
// index did the whole run.
const char* UltimaDesistenciaDaVarredura();

// Below this many points a triangulation runs every part of the index on the calling thread;
// from it on, the geometry runs a few points ahead on a thread of its own, and the check on
// another. 0: the default.
void VarreduraEmLinhas(Integer minimoDePontos);

// A list that keeps its memory when cleared, whose push is a store and a compare: growing,
// the rare case, is left out of line. Grows, and throws, as a vector does.
template <class T>
class Pilha {
 public:
  void push_back(T x) {
    if (n_ == v_.size()) [[unlikely]]
      Cresce(n_ + 1);
    v_[n_++] = x;
  }
  void pop_back() { --n_; }
  void clear() { n_ = 0; }
  // Only ever shrinks, or grows into fresh values.
  void resize(size_t n) {
    reserve(n);
    if (n > n_) std::fill(v_.begin() + static_cast<std::ptrdiff_t>(n_), v_.begin() + static_cast<std::ptrdiff_t>(n), T{});
    n_ = n;
  }
  void reserve(size_t n) {
    if (v_.size() < n) Cresce(n);
  }
  size_t size() const { return n_; }
  size_t capacity() const { return v_.size(); }
  bool empty() const { return n_ == 0; }
  T& operator[](size_t k) { return v_[k]; }
  const T& operator[](size_t k) const { return v_[k]; }
  T& back() { return v_[n_ - 1]; }
  const T& back() const { return v_[n_ - 1]; }
  T* begin() { return v_.data(); }
  T* end() { return v_.data() + n_; }
  const T* begin() const { return v_.data(); }
  const T* end() const { return v_.data() + n_; }

 private:
  [[gnu::noinline]] void Cresce(size_t n) { v_.resize(std::max({n, 2 * v_.size(), size_t{16}})); }
  std::vector<T> v_;
  size_t n_ = 0;
};

// The index's work arrays. A triangulation borrows them from a store kept per thread and
// gives them back when it ends, so the many small triangulations of one run (the pieces of
// a merge, an overlap at a time) allocate nothing after the first.
struct MemoriaVarredura {
  // The geometry: which triangles fall into the cavity and are made at each point. Triangles
  // have ids; per id, in one record for the cache: the neighbour ids across vv0-vv1, vv1-vv2,
  // vv2-vv0, a stamp (2 * point stamp + what this point made of it), whether it is in the
  // model, its corners and its circle.
  struct No {
    Integer viz[3] = {-1, -1, -1};
    uint32_t marca = 0;
    uint8_t vivo = 0;
    uint8_t exato = 0;  // K is the scan's circle; otherwise one in double, near enough for clear answers
    Integer v[3] = {0, 0, 0};
    dCompTri K;
  };
  struct alignas(64) Geometria {
    std::vector<No> no_;
    Pilha<Integer> livres_;
    Pilha<Integer> especiais_;           // ids whose circles cannot be reached by walking
    // Where walks start: per horizontal band of the points, the latest point inserted there,
    // and per point a triangle at it (every cavity corner is on the new triangles).
    std::vector<Integer> dica_, trianguloDe_;
    // Work of one insertion.
    Pilha<Integer> fila_, cavidade_;
    // Per id, where it stands in this point's cavity; per cavity triangle, where its
    // neighbours across vv0-vv1, vv1-vv2, vv2-vv0 stand in it (21 bits each, + 1; 0: outside).
    std::vector<Integer> ordemCav_;
    Pilha<uint64_t> vizCav_;
    Pilha<Integer> b1_, b2_, bFora_;  // the cavity's border, and the neighbour outside each side
    Pilha<Integer> foraDaEstrela_;    // held the point, but it lies beyond a side of theirs
    Pilha<Integer> novos_;            // ids of the new triangles, by side
    // Per vertex, stamped: the next corner along the cavity's ring, and which border side
    // starts there (the new triangle over it has the same place).
    struct ProxV {
      Integer canto = 0, lado = 0;
    };
    std::vector<ProxV> proxV_;
    std::vector<uint32_t> marcaV_;
    // The points' plane coordinates, packed: the sweep reads nothing else of a vertex.
    std::vector<PontoXY> xy_;
    std::vector<uint8_t> invalido_;
  } g;
  // The check: which triangles finish at each point. Each waits in a bucket of x that holds
  // its circle's lim.
  struct alignas(64) Terminos {
    std::vector<double> lim_;          // per id
    std::vector<Integer> prox_, ant_;  // per id, the bucket links (ant < 0: first of bucket -(ant+2))
    std::vector<Integer> balde_;
    std::vector<Integer> terminados_;  // the ids that finished, point after point
  } t;
  // The replay: the scan's moves of the model's slots, point by point, as the geometry says.
  struct alignas(64) Reproducao {
    std::vector<Integer> idEm_, slotDe_;  // slot -> id and id -> slot
    std::vector<uint32_t> marcaId_;       // 2 * point stamp, + 1 in the cavity
    std::vector<Integer> eventos_;
    std::vector<uint64_t> mapa_;          // events by slot, all zero between uses
    std::vector<Integer> e1_, e2_;        // cavity edges
    // Per cavity edge: the entry at a position, an entry's position, an entry's partner.
    std::vector<Integer> ent_, pos_, par_;
    std::vector<Integer> posCav_;         // per id, where it stands in the point's cavity
    std::vector<Integer> ordemQ_;         // per cavity triangle, where its edges start when listed
    // Per vertex, stamped: which of the point's new triangles starts there.
    std::vector<Integer> novoV_;
    std::vector<uint32_t> marcaV_;
  } r;
  // What the geometry hands the replay, a point at a time, in a ring of words.
  std::vector<uint64_t> palavras;
};

class VarreduraIndexada : private MemoriaVarredura::Reproducao {
 public:
  // After the two starting triangles are in slots 1 and 2, with the points 1 .. n x-sorted.
  VarreduraIndexada(TDelaunay& m, Integer n);
  ~VarreduraIndexada();
  VarreduraIndexada(const VarreduraIndexada&) = delete;
  VarreduraIndexada& operator=(const VarreduraIndexada&) = delete;
  // False when the index could not be had or was given up: the scan inserts from here on.
  bool Ativa() const { return ativa_; }
  // Inserts point i; false, with nothing changed and the index given up, when the result
  // cannot be vouched for. After an insertion the index may still be given up (Ativa).
  // Points come in order, skipping exactly the invalid ones.
  bool Insere(Integer i, Integer& ntri);

  class Geometrica;
  class Conferente;
  class Anel;

 private:
  bool Desiste(const char* motivo, Integer ntri);
  void Para();                              // stops the geometry, and its thread if it has one
  void DeixaSlotZero();                     // slot 0 as the model's own swaps leave it
  bool Reproduz(Integer i, const uint64_t* registro, Integer& ntri);
  void OrdenaEventos(Integer ntri, Integer t0);
  static constexpr Integer kNenhum = -1;
  void Move(Integer para, Integer de);      // one slot's record over another
  void Troca(Integer j);                    // the scan's move of a finished triangle
  void ListaArestas(Integer s, const uint64_t* cavidade);
  void CancelaArestas();

  TDelaunay& m_;
  Integer n_;
  bool ativa_ = false;
  bool emLinha_ = false;  // the geometry runs on a thread of its own
  bool circulos_ = false;  // the model keeps its circles after the sweep
  Integer trocado_ = 0;   // the slot of the latest finished triangle, for slot 0
  Integer nedge_ = 0;
  const Integer* terminados_ = nullptr;  // the check's list of finished ids, read up to lidos_
  size_t lidos_ = 0;
  uint32_t selo_ = 0, seloV_ = 0;
  std::vector<uint64_t> palavras_;  // the ring's words
  std::unique_ptr<Geometrica> geo_;
  std::unique_ptr<Conferente> conf_;
  std::unique_ptr<Anel> anel_;
  std::thread linha_, conferencia_;
  std::thread paginas_;  // has the pages of the arrays the run grows into made ready
};
