#pragma once
// The insertion step of the sweep, driven by an index of the unfinished circles instead of a
// scan of every one of them. It makes exactly the moves the scan makes: the same triangles
// finish and fall into the cavity, are moved in the same slot order, and the cavity's edges
// cancel in the same order, so the arrays end as the scan leaves them.
//
// Finishing: each triangle waits in a bucket of x that holds its circle's `lim`. Cavity: a
// walk from a triangle near the point finds one of its cavity (or the triangle holding it),
// and the cavity grows from there across edges, to the neighbours whose circles hold the
// point and through those whose circles pass within rounding of it (cocircular points).
// Every candidate gets the scan's own test, so the search can only miss, never add; a circle
// that does not pass through its triangle's corners (collinear corners, near-equal y) cannot
// be reached this way and is tried at every point instead. Where the search cannot vouch for
// its result (a cavity that is not a star around the point, a border that is not one ring, a
// walk that does not arrive), the index is given up before the point changes anything, and
// the scan does the rest of the run. The differential tests against the scan hold it to this.
#include <cstdint>
#include <vector>

#include "triangulation/Delaunay.h"

struct PontoXY {
  double x, y;
};

// The circle through three corners as the sweep caches it: centre, squared radius (to the
// second corner) and the bounds, worked out in extended precision.
void CirculoPor(const PontoXY& p1, const PontoXY& p2, const PontoXY& p3, dCompTri& K);

// Writes a new triangle's corners and clears what the slot's earlier triangle left.
void NovoTriangulo(dTriangle& t, Integer a, Integer b, Integer c);

// Why the latest triangulation on this thread left the index for the scan; empty when the
// index did the whole run.
const char* UltimaDesistenciaDaVarredura();

// The index's work arrays. A triangulation borrows them from a store kept per thread and
// gives them back when it ends, so the many small triangulations of one run (the pieces of
// a merge, an overlap at a time) allocate nothing after the first.
struct MemoriaVarredura {
  // Triangles have stable ids while slots move. Per id, in one record for the cache: the
  // neighbour ids across vv0-vv1, vv1-vv2, vv2-vv0, the slot, the bucket links (ant < 0:
  // first of bucket -(ant+2)), where its edges start among the cavity's, and a stamp
  // (4 * point stamp + what this point made of it).
  struct No {
    Integer viz[3] = {-1, -1, -1};
    Integer slot = -1, prox = -1, ant = -1, ordem = 0;
    uint32_t marca = 0;
  };
  std::vector<No> no_;
  std::vector<Integer> idEm_, livres_;
  std::vector<Integer> balde_;
  std::vector<Integer> especiais_;           // ids whose circles cannot be reached by walking
  // Where walks start: per horizontal band of the points, the latest point inserted there,
  // and per point a triangle at it (every cavity corner is on the new triangles).
  std::vector<Integer> dica_, trianguloDe_;
  // Work of one insertion.
  std::vector<Integer> fila_, cavidade_, fim_, eventos_;
  std::vector<uint64_t> mapa_;  // events by slot, all zero between uses
  std::vector<Integer> e1_, e2_, fora_;  // cavity edges and the neighbour outside each
  std::vector<Integer> novos_;            // ids of the new triangles, by edge
  std::vector<size_t> baldes_;            // and their buckets
  std::vector<uint8_t> fieis_;            // and whether their circles pass through their corners
  // Per cavity edge: the entry at a position, an entry's position, an entry's partner.
  std::vector<Integer> ent_, pos_, par_;
  // Per vertex, stamped: the next corner along the cavity's ring, or the new triangle at it.
  std::vector<Integer> proxV_;
  std::vector<uint32_t> marcaV_;
  // The points' plane coordinates, packed: the sweep reads nothing else of a vertex.
  std::vector<PontoXY> xy_;
};

class VarreduraIndexada : private MemoriaVarredura {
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
  bool Insere(Integer i, Integer& ntri);

 private:
  static constexpr Integer kNenhum = -1;

  // What this point made of a triangle, kept in its stamp: 4 * point stamp + which.
  struct Selos {
    explicit Selos(uint32_t selo) : fora(4 * selo), cavidade(fora + 1), fim(fora + 2), fimVisto(fora + 3) {}
    uint32_t fora, cavidade, fim, fimVisto;
  };

  bool Desiste(const char* motivo);
  void DeixaSlotZero();                     // slot 0 as the model's own swaps leave it
  bool Passo(Integer i, Integer& ntri);
  // The steps of one insertion, in order. Those that can give the index up return false.
  void ReuneTerminados(const Selos& s);     // triangles whose circles the point has passed
  size_t Faixa() const;                     // the point's band of walk starts
  void Visita(Integer id, const Selos& s);
  void ReuneCavidade(Integer t, const Selos& s);
  bool TentaEspeciais(const Selos& s);
  bool Discorda(Integer slot, bool naCavidade) const;
  bool ConfereBorda(const Selos& s, Integer& bordas);
  void Reserva(size_t novos, Integer ntri);
  void RetiraCavidade(const Selos& s, Integer& ntri);
  void ListaArestas(Integer id, Integer slot, const Selos& s);
  Integer CriaTriangulos(Integer i, Integer& ntri);  // returns how many had room
  bool LigaNovos();
  void EncaixaNovos();
  uint32_t NovoSeloV();
  Integer NovoId();
  size_t Balde(double x) const;
  static constexpr size_t kSemBalde = ~size_t{0};
  size_t BaldeDe(double lim) const;         // the bucket of a circle's lim, or none
  void Encaixa(Integer id, size_t balde);
  void Solta(Integer id);                   // takes id out of its bucket
  bool CirculoFiel(Integer slot) const;
  double Folga(Integer slot) const;         // how much a circle's rounding may hide at the point
  bool Contem(Integer slot) const;          // the scan's cavity test at the current point
  int Classifica(Integer slot, bool ativo) const;
  // Walks to a triangle holding the point or to one of its cavity.
  Integer Localiza(Integer inicio, const Selos& s);
  void Move(Integer para, Integer de);      // one slot's record over another
  void Troca(Integer j);                    // the scan's move of a finished triangle
  void CancelaArestas();
  void OrdenaEventos(Integer ntri);

  TDelaunay& m_;
  Integer n_;
  bool ativa_ = false;
  // Buckets split the points' x range evenly; atual_ is the bucket of the latest point.
  double x0_ = 0, xMax_ = 0, escalaX_ = 0;
  size_t atual_ = 0;
  uint32_t selo_ = 0;
  double yBase_ = 0, yEscala_ = 0;
  // Work of one insertion.
  double px_ = 0, py_ = 0;
  Integer t0_ = 0;  // Trianguloinicial before the point
  Integer trocado_ = 0;  // the slot of the latest finished triangle, for slot 0
  Integer nedge_ = 0;
  uint32_t seloV_ = 0;
};
