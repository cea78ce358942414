#include "triangulation/DelaunaySweep.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/mman.h>

#include "triangulation/QuickSortBy.h"

namespace {

// The cached circle's largest miss at the three corners (its power there), never taken
// under the rounding of the sums themselves.
inline double ErroNosCantos(const dCompTri& K, const PontoXY& a, const PontoXY& b, const PontoXY& c) {
  double erro = 1e-15 * K.r2;
  for (const PontoXY* p : {&a, &b, &c}) {
    const double dx = p->x - K.xc, dy = p->y - K.yc;
    erro = std::max(erro, std::fabs(dx * dx + dy * dy - K.r2));
  }
  return erro;
}

// Twice the triangle's area in double; not a number where the double products cannot show it.
inline double DuasAreas(const PontoXY& a, const PontoXY& b, const PontoXY& c) {
  const double t1 = (b.x - a.x) * (c.y - a.y), t2 = (c.x - a.x) * (b.y - a.y);
  const double abc = std::fabs(t1 - t2);
  return abc > 1e-10 * (std::fabs(t1) + std::fabs(t2)) ? abc : std::numeric_limits<double>::quiet_NaN();
}

// True when the cached circle can stand for the circle through the three corners wherever it
// matters: only then does the walk across neighbours find every circle that holds a later
// point.
inline bool Fiel(const dCompTri& K, const PontoXY& a, const PontoXY& b, const PontoXY& c) {
  // One sum: it is not finite when any term is not (or when they are near overflow, which
  // only makes the circle be tried at every point).
  if (!std::isfinite(K.xc + K.yc + K.r2 + K.lim + K.limup + K.limdown) || !(K.r2 > 0)) return false;
  // A side within 1e-6 of level gets a vertical bisector. Where the side is steeper than
  // 1e-8, the centre is off along the circle at its corners, which they cannot show: on a
  // flat triangle the circle may then hold points far from the exact one, out of the
  // walk's reach.
  const auto quaseNivelado = [](const PontoXY& u, const PontoXY& w) {
    const double dy = std::fabs(w.y - u.y);
    return dy < 2e-6 && dy > 1e-8 * std::fabs(w.x - u.x);
  };
  if (quaseNivelado(a, b) || quaseNivelado(b, c)) return false;
  const double erro = ErroNosCantos(K, a, b, c);
  if (erro > 1e-9 * K.r2) return false;
  // The misses carry to a point by its barycentric weights (see Folga), which inside the disk
  // add up to at most 2 r (|ab| + |bc| + |ca|) / (twice the area), the perimeter being at most
  // the root of 3 (|ab|^2 + |bc|^2 + |ca|^2). Where they could reach the squared radius
  // itself, the circle may be turned over: on a nearly flat triangle a miss far below the
  // corners' rounding does that, and the circle then holds points far off that the corners'
  // true circle does not. Such circles stood above 100 on this measure; on the clouds that
  // surveys give it stays below 1e-2. Compared squared, without a root.
  const double abc = DuasAreas(a, b, c);
  if (!(abc > 0)) return false;
  const auto d2 = [](const PontoXY& u, const PontoXY& w) {
    return (w.x - u.x) * (w.x - u.x) + (w.y - u.y) * (w.y - u.y);
  };
  const double lados2 = d2(a, b) + d2(b, c) + d2(c, a);
  return 400 * erro * erro * 3 * lados2 <= abc * abc * K.r2;
}

// The fills of a run's arrays. In a large run each is a pass over fresh pages, which the
// kernel clears as they are first written: they are kept and then run side by side, on
// threads, in a fraction of the time. Elsewhere each runs at once.
class Enchimentos {
 public:
  explicit Enchimentos(bool emLinhas) : emLinhas_(emLinhas) {}
  // f touches arrays no other fill touches.
  template <class F>
  void Faz(F f) {
    if (emLinhas_)
      tarefas_.emplace_back(std::move(f));
    else
      f();
  }
  // v as n copies of valor. Its memory is had here: a helper thread would take it from a
  // heap of its own, which served the run worse. Emptied first, so that growing it copies
  // nothing the fill overwrites.
  template <class T>
  void Enche(std::vector<T>& v, size_t n, T valor) {
    v.clear();
    v.reserve(n);
    Faz([&v, n, valor] { v.assign(n, valor); });
  }
  void Termina() {
    EmParalelo(tarefas_.size(), [this](size_t k) { tarefas_[k](); });
    tarefas_.clear();
  }

 private:
  bool emLinhas_;
  std::vector<std::function<void()>> tarefas_;
};

// Beyond this many circles that must be tried at every point, the scan is as cheap.
constexpr size_t kMaxEspeciais = 256;

thread_local const char* g_desistencia = "";

// Work arrays kept between triangulations on this thread. Only those of small runs are kept:
// a large one's would hold memory the rest of the program needs.
constexpr Integer kMaxPontosGuardados = 1 << 14;
MemoriaVarredura& Guardada() {
  thread_local MemoriaVarredura memoria;
  return memoria;
}

}  // namespace

// Each branch forms only what it needs, from the corners' doubles (an extended made from a double
// is exact, so it can be formed again instead of kept): fewer extended values are held at once
// and spilled to memory. The operations, and so every rounding, are the same in every branch.
void CirculoPor(const PontoXY& p1, const PontoXY& p2, const PontoXY& p3, dCompTri& K) {
  const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
  const auto E = [](double v) { return static_cast<Extended>(v); };
  const Extended eps = 1e-6L;
  Extended xc, yc;
  if (std::fabs(E(y2) - y1) < eps) {
    const Extended m2 = -(E(x3) - x2) / (E(y3) - y2);
    xc = (E(x1) + x2) / 2;
    yc = m2 * (xc - (E(x2) + x3) / 2) + (E(y2) + y3) / 2;
  } else if (std::fabs(E(y3) - y2) < eps) {
    const Extended m1 = -(E(x2) - x1) / (E(y2) - y1);
    xc = (E(x2) + x3) / 2;
    yc = m1 * (xc - (E(x1) + x2) / 2) + (E(y1) + y2) / 2;
  } else {
    const Extended m1 = -(E(x2) - x1) / (E(y2) - y1);
    const Extended m2 = -(E(x3) - x2) / (E(y3) - y2);
    if (m1 - m2 == 0) {
      xc = (E(x1) + x2 + x3) / 3;
      yc = (E(y1) + y2 + y3) / 3;
    } else {
      const Extended mx1 = (E(x1) + x2) / 2, my1 = (E(y1) + y2) / 2;
      xc = (m1 * mx1 - m2 * ((E(x2) + x3) / 2) + (E(y2) + y3) / 2 - my1) / (m1 - m2);
      yc = m1 * (xc - mx1) + my1;
    }
  }
  const Extended dx = E(x2) - xc, dy = E(y2) - yc;
  const Extended r2 = dx * dx + dy * dy;
  const Extended r = std::sqrt(r2);
  K.xc = static_cast<double>(xc);
  K.yc = static_cast<double>(yc);
  K.r2 = static_cast<double>(r2);
  K.lim = static_cast<double>(xc + r);
  K.limup = static_cast<double>(yc + r);
  K.limdown = static_cast<double>(yc - r);
}

void NovoTriangulo(dTriangle& t, Integer a, Integer b, Integer c) {
  t.vv0 = a;
  t.vv1 = b;
  t.vv2 = c;
  // A re-used slot must not pass on an earlier triangle's selection or hidden flag.
  t.id = 0;
  t.Diversos = 0;
  t.Invalido = false;
}

// ---------------------------------------------------------------------------------------------
// The ring: the geometry writes a record a point, the replay reads them in the same order.
// On one thread the replay takes each record as soon as it is written; on three the geometry
// runs ahead while the ring has room, and the check completes each record in place before
// the replay may read it.

namespace {

std::atomic<Integer> g_minimoEmLinhas{0};
constexpr Integer kMinimoEmLinhas = 1 << 15;
constexpr size_t kPalavrasDoAnel = size_t{1} << 18;

// A record: the point and what it is; why the index stops, if it does; how many cavity
// triangles (and ids) and new triangles (and, once checked, finished ones); per cavity
// triangle its id and where its neighbours stand in the cavity; then per new triangle its
// first two corners, its id (and whether its circle is the scan's), its circle's lim and,
// where the model keeps its circles, its circle.
enum Tipo : uint64_t { kSegue = 0, kParaAntes = 1, kInsereEPara = 2 };
constexpr size_t kCabecalho = 4;
constexpr size_t kPorNovo = 3;
constexpr size_t kCirculo = sizeof(dCompTri) / sizeof(uint64_t);
size_t PorNovo(bool circulos) { return kPorNovo + (circulos ? kCirculo : 0); }
constexpr uint64_t kPulo = ~uint64_t{0};  // the rest of the ring is unused; go on from its start
// A cavity triangle's neighbours, by where they stand in the cavity: 21 bits a side.
constexpr unsigned kBitsViz = 21;
constexpr uint64_t kMascaraViz = (uint64_t{1} << kBitsViz) - 1;

// Waits for the other side to move its counter on from `visto`. It mostly does within a
// point's work, so the wait spins first; a longer one (the other thread off its core) sleeps.
void Espera(const std::atomic<size_t>& contador, size_t visto, unsigned& vezes) {
  if (++vezes < 64)
    __builtin_ia32_pause();
  else if (vezes < 96)
    std::this_thread::yield();
  else
    contador.wait(visto, std::memory_order_acquire);
}

}  // namespace

void VarreduraEmLinhas(Integer minimoDePontos) { g_minimoEmLinhas = minimoDePontos; }

namespace {

// Has the kernel give the pages of the ranges ahead of their first writes, a piece of each
// in turn, until told to stop: the parts then find them ready instead of stopping to
// have each cleared. Contents do not change, so the parts may be writing there already; a
// kernel without the request, or memory given back meanwhile, leaves the faults to the writes.
void PreparaPaginas(std::vector<std::pair<uintptr_t, uintptr_t>> faixas, const std::atomic<bool>& parar) {
  constexpr uintptr_t kPagina = 4096, kPedaco = uintptr_t{2} << 20;
  for (auto& [a, b] : faixas) {
    a = (a + kPagina - 1) & ~(kPagina - 1);
    b &= ~(kPagina - 1);
  }
  for (bool resta = true; resta && !parar.load(std::memory_order_relaxed);) {
    resta = false;
    for (auto& [a, b] : faixas) {
      if (a >= b) continue;
      const uintptr_t n = std::min(kPedaco, b - a);
      if (madvise(reinterpret_cast<void*>(a), n, MADV_POPULATE_WRITE) != 0) return;
      a += n;
      resta = true;
    }
  }
}

template <class T>
std::pair<uintptr_t, uintptr_t> Enderecos(const T* inicio, size_t n) {
  return {reinterpret_cast<uintptr_t>(inicio), reinterpret_cast<uintptr_t>(inicio + n)};
}

}  // namespace

class VarreduraIndexada::Anel {
 public:
  Anel(std::vector<uint64_t>& palavras, bool emLinhas) : p_(palavras), emLinhas_(emLinhas) {
    if (!emLinhas_) return;
    p_.assign(kPalavrasDoAnel, 0);
    dados_ = p_.data();
    tamanho_ = p_.size();
  }

  // The geometry's side. Room for n words, once the replay has freed it; nullptr when told
  // to stop, or when a record of n words could hold up the ring.
  uint64_t* Reserva(size_t n) {
    if (!emLinhas_) {
      // The replay took the latest record: the ring is empty.
      if (p_.size() < n) p_.resize(std::max(n, 2 * p_.size()));
      return p_.data();
    }
    const size_t tamanho = tamanho_;
    if (n > tamanho / 4) return nullptr;
    const size_t inicio = pendente_;  // what was published last: the counter itself is read by the check
    const size_t desvio = inicio % tamanho;
    const size_t pulo = desvio + n > tamanho ? tamanho - desvio : 0;
    for (unsigned vezes = 0; inicio + pulo + n - lidoVisto_ > tamanho;) {
      if (parar.load(std::memory_order_relaxed)) return nullptr;
      lidoVisto_ = lido_.valor.load(std::memory_order_acquire);
      if (inicio + pulo + n - lidoVisto_ <= tamanho) break;
      Espera(lido_.valor, lidoVisto_, vezes);
    }
    if (pulo != 0) dados_[desvio] = kPulo;
    pendente_ = inicio + pulo + n;
    return dados_ + (inicio + pulo) % tamanho;
  }
  void Publica() {
    if (emLinhas_) escrito_.Publica(pendente_);
  }
  // Wakes a check waiting for records; the geometry calls it whenever it stops writing.
  void Avisa() {
    if (emLinhas_) escrito_.Avisa(pendente_);
  }
  bool Parado() const { return parar.load(std::memory_order_relaxed); }
  std::atomic<bool> parar{false};

  // The check's side: the next record the geometry wrote, or nullptr once told to stop; then
  // the record handed on to the replay.
  uint64_t* Confere() { return Seguinte(escrito_, posConf_, escritoVistoConf_); }
  void Conferido(size_t n) { Avanca(conferido_, posConf_, n); }
  void AvisaConferido() {
    if (emLinhas_) conferido_.Avisa(posConf_);
  }

  // The replay's side: the next record, once it is checked.
  const uint64_t* Le() { return Seguinte(conferido_, posicao_, conferidoVisto_); }
  // A geometry waiting for room is woken by batches too: a record never needs more than a
  // quarter of the ring, so a batch frees enough; stopping wakes it as well (Para).
  void Libera(size_t n) { Avanca(lido_, posicao_, n); }
  // The replay reads no more: a geometry waiting for room wakes and stops.
  void Para() {
    parar.store(true);
    if (!emLinhas_) return;
    lido_.valor.fetch_add(1);
    lido_.valor.notify_all();
  }
  // Once the geometry has stopped: a check waiting for records wakes and stops.
  void ParaConferencia() {
    if (!emLinhas_) return;
    escrito_.valor.fetch_or(kFim);
    escrito_.valor.notify_all();
  }

 private:
  static constexpr size_t kLote = 2048;  // words
  static constexpr size_t kFim = size_t{1} << 63;
  // How far a side has gone, on a line of its own. A side asleep on it is woken once a batch
  // has come, not at every record: waking it is a system call for the side that moves on,
  // which costs more than a point's work.
  struct alignas(64) Contador {
    std::atomic<size_t> valor{0};
    size_t avisado = 0;
    void Publica(size_t v) {
      valor.store(v, std::memory_order_release);
      if (v - avisado >= kLote) Avisa(v);
    }
    void Avisa(size_t v) {
      avisado = v;
      valor.notify_one();
    }
  };
  // Waits until the counter passes pos; false when it carries the end.
  static bool Aguarda(const std::atomic<size_t>& contador, size_t pos, size_t& visto) {
    for (unsigned vezes = 0; pos >= visto;) {
      visto = contador.load(std::memory_order_acquire);
      if (visto & kFim) return false;
      if (pos < visto) break;
      Espera(contador, visto, vezes);
    }
    return true;
  }
  // A reading side's next record, at pos, once the side before it has gone past; nullptr
  // when that side's counter carries the end. On one thread, the one record there is.
  uint64_t* Seguinte(const Contador& anterior, size_t& pos, size_t& visto) {
    if (!emLinhas_) return p_.data();
    if (!Aguarda(anterior.valor, pos, visto)) return nullptr;
    if (dados_[pos % tamanho_] == kPulo) pos += tamanho_ - pos % tamanho_;
    return dados_ + pos % tamanho_;
  }
  // A reading side is done with n words: the side after it may have them.
  void Avanca(Contador& meu, size_t& pos, size_t n) {
    if (!emLinhas_) return;
    pos += n;
    meu.Publica(pos);
  }

  std::vector<uint64_t>& p_;
  const bool emLinhas_;
  // On threads, the ring's words, fixed: the vector itself sits among the replay's members.
  uint64_t* dados_ = nullptr;
  size_t tamanho_ = 0;
  // Each side's counter, then its copies of the others' on a line of their own.
  Contador escrito_;
  size_t pendente_ = 0, lidoVisto_ = 0;
  Contador conferido_;
  size_t posConf_ = 0, escritoVistoConf_ = 0;
  Contador lido_;
  size_t posicao_ = 0, conferidoVisto_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The geometry: from the circles and the neighbours, which triangles fall into the cavity and
// which are made, point by point. It keeps its own copy of every triangle's
// corners and circle, so it never reads the model's slots, which the replay moves.

class VarreduraIndexada::Geometrica : public MemoriaVarredura::Geometria {
 public:
  // The run's arrays, their fills left to `enchimentos`, which must have ended before Inicia.
  // emDouble: new triangles get circles in double, and the check the scan's (on a thread of
  // its own: on one thread that would only add work).
  void Prepara(const TDelaunay& m, Integer n, bool circulos, bool emDouble, Enchimentos& enchimentos);
  // The starting triangles from the model's slots 1 and 2.
  void Inicia(const TDelaunay& m);
  // Point i's record into the ring; false when the record stops the index, or when told to stop.
  bool Passo(Integer i, Anel& anel);
  // Every valid point in order, until a record stops the index or the replay stops it.
  void Percorre(Anel& anel);

 private:
  using No = MemoriaVarredura::No;

  // What this point made of a triangle, kept in its stamp: 2 * point stamp + which.
  struct Selos {
    explicit Selos(uint32_t selo) : fora(2 * selo), cavidade(fora + 1) {}
    uint32_t fora, cavidade;
  };
  enum class Fim { kSegue, kParaAntes, kInsereEPara };

  Fim Insere(Integer i);
  Fim Para(const char* motivo) {
    motivo_ = motivo;
    return Fim::kParaAntes;
  }
  size_t Faixa() const;                     // the point's band of walk starts
  void Visita(Integer id, const Selos& s);
  void ReuneCavidade(Integer t, const Selos& s);
  bool TentaEspeciais(const Selos& s);
  bool Discorda(Integer id, bool naCavidade) const;
  bool CirculoExatoPassou(Integer id) const;
  bool ConfereBorda(const Selos& s);
  const char* FalhaDaBorda(const Selos& s);
  bool Encolhe(const Selos& s);
  void Reserva();
  void RetiraCavidade();
  void CriaTriangulos(Integer i);
  bool LigaNovos();
  void Escreve(uint64_t* r, Integer i, Fim fim) const;
  uint32_t NovoSeloV();
  Integer NovoId();
  bool CirculoFiel(Integer id) const;
  bool QuaseEmpate(Integer id, double potencia) const;
  double Folga(Integer id) const;           // how much a circle's rounding may hide at the point
  bool Contem(Integer id) const;            // the scan's cavity test at the current point
  int Classifica(Integer id, bool ativo);
  // Walks to a triangle holding the point or to one of its cavity.
  Integer Localiza(Integer inicio, const Selos& s);
  const PontoXY& Canto(const No& no, Integer k) const { return xy_[static_cast<size_t>(no.v[k])]; }

  Integer n_ = 0;
  uint32_t selo_ = 0;
  double yBase_ = 0, yEscala_ = 0;
  // Work of one insertion.
  double px_ = 0, py_ = 0;
  uint32_t seloV_ = 0;
  const char* motivo_ = "";
  bool circulos_ = false;  // the replay keeps the model's circles
  bool emDouble_ = false;
};

void VarreduraIndexada::Geometrica::Prepara(const TDelaunay& m, Integer n, bool circulos, bool emDouble,
                                            Enchimentos& enchimentos) {
  n_ = n;
  circulos_ = circulos;
  emDouble_ = emDouble;
  const size_t ids = 2 * static_cast<size_t>(n) + 8, vertices = static_cast<size_t>(n) + 5;
  no_.clear();
  no_.reserve(ids);
  livres_.clear();
  livres_.reserve(64);
  especiais_.clear();
  const size_t faixas = std::max<size_t>(1, static_cast<size_t>(std::sqrt(double(n))));
  dica_.assign(faixas, n + 1);
  ordemCav_.reserve(ids);
  enchimentos.Faz([this, ids] { ordemCav_.resize(ids); });
  enchimentos.Enche(trianguloDe_, vertices, 0);
  enchimentos.Enche(proxV_, vertices, ProxV{});
  enchimentos.Enche(marcaV_, vertices, 0u);
  xy_.reserve(vertices);
  invalido_.reserve(vertices);
  enchimentos.Faz([this, &m, vertices, n] {
    xy_.resize(vertices);
    invalido_.resize(vertices);
    for (Integer v = 1; v <= n + 4; ++v) {
      xy_[static_cast<size_t>(v)] = {m.Vertex[v].x, m.Vertex[v].y};
      invalido_[static_cast<size_t>(v)] = m.Vertex[v].invalido ? 1 : 0;
    }
  });
  yBase_ = m.ptymin;
  yEscala_ = m.ptdy > 0 ? static_cast<double>(dica_.size()) / m.ptdy : 0;
}

void VarreduraIndexada::Geometrica::Inicia(const TDelaunay& m) {
  // The two starting triangles share the edge n+2 - n+3: ids 0 and 1, in slots 1 and 2.
  for (Integer s = 1; s <= 2; ++s) {
    const Integer id = NovoId();
    No& no = no_[static_cast<size_t>(id)];
    const dTriangle& t = m.Triangle[s];
    no.v[0] = t.vv0;
    no.v[1] = t.vv1;
    no.v[2] = t.vv2;
    no.K = m.CompTri[s];
    no.exato = 1;
    no.vivo = 1;
  }
  no_[0].viz[1] = 1;  // triangle 1 across vv1-vv2
  no_[1].viz[2] = 0;  // triangle 2 across vv2-vv0
  for (Integer id = 0; id < 2; ++id)
    if (!CirculoFiel(id)) especiais_.push_back(id);
}

Integer VarreduraIndexada::Geometrica::NovoId() {
  if (!livres_.empty()) {
    const Integer id = livres_.back();
    livres_.pop_back();
    return id;
  }
  const Integer id = static_cast<Integer>(no_.size());
  no_.push_back(No{});
  return id;
}

bool VarreduraIndexada::Geometrica::CirculoFiel(Integer id) const {
  const No& no = no_[static_cast<size_t>(id)];
  return Fiel(no.K, Canto(no, 0), Canto(no, 1), Canto(no, 2));
}

bool VarreduraIndexada::Geometrica::Contem(Integer id) const {
  const dCompTri& K = no_[static_cast<size_t>(id)].K;
  if (K.lim < px_) return false;
  if (K.limup < py_ || K.limdown > py_) return false;
  return DentroDoCirculo(K, px_, py_);
}

// 2: an unfinished triangle the scan puts into the cavity; 1: a circle that may hold the
// point or pass through it once its rounding is allowed for, which the search must cross;
// 0: neither. A quick test in double rules out the circles far from the point before the
// scan's own arithmetic.
int VarreduraIndexada::Geometrica::Classifica(Integer id, bool ativo) {
  No& no = no_[static_cast<size_t>(id)];
  const dCompTri& K = no.K;
  const double ddx = px_ - K.xc, ddy = py_ - K.yc;
  const double dd = ddx * ddx + ddy * ddy;
  if (!no.exato) {
    // A circle in double answers where the point is clearly outside, or clearly inside (and
    // so not past the circle's lim nor its top or bottom); the check holds it near enough to
    // the scan's circle for both margins. Elsewhere the scan's circle is worked out here and
    // answers.
    if (dd > K.r2 * (1 + 1.1e-5)) return 0;
    if (ativo && dd < K.r2 * (1 - 1e-7)) return 2;
    CirculoPor(Canto(no, 0), Canto(no, 1), Canto(no, 2), no.K);
    no.exato = 1;
    return Classifica(id, ativo);
  }
  if (dd > K.r2 * (1 + 1e-5)) return 0;
  // The double distance is within a few units in the last place of the extended one: away
  // from the circle and from the tie band, its answer is the scan's.
  if (K.r2 > 1e-250 && dd < K.r2 * (1 - 1e-12))
    return ativo && !(K.lim < px_) && !(K.limup < py_ || K.limdown > py_) ? 2 : 1;
  if (dd > K.r2 * (1 + 1e-12)) {
    // Outside the cached circle for the scan. The search crosses it where the point is
    // within 1e-6 of it, against the circle and against the corners' distance from the point:
    // ties the scan broke against the corners' circles earlier leave cavities in pieces that
    // such near ties join. (Against the circle alone, the huge circles of the triangles on
    // the enclosing corners would pass near every point.)
    if (dd < K.r2 * (1 + 0.999e-6) && QuaseEmpate(id, dd - K.r2)) return 1;
    // And where the exact circle through the corners may still hold the point.
    const double folga = Folga(id);
    if (folga < 0.999e-6) return dd <= K.r2 * (1 + folga) ? 1 : 0;
    // A wider rounding (or one not known) is allowed for up to 1e-6 at least.
    if (dd < K.r2 * (1 + 0.999e-6) || dd <= K.r2 * (1 + folga)) return 1;
  }
  const Extended dx = px_ - K.xc, dy = py_ - K.yc;
  const Extended d2 = dx * dx + dy * dy;
  if (ativo && !(K.lim < px_) && !(K.limup < py_ || K.limdown > py_) && d2 < K.r2) return 2;
  return d2 <= K.r2 * (1 + 1e-6L) ? 1 : 0;
}

// True when the point's distance from the circle, whose power at the point is `potencia`,
// is within 1e-6 of its distance from the nearest corner: power = (d - r) (d + r), about
// 2 r (d - r) near the circle.
bool VarreduraIndexada::Geometrica::QuaseEmpate(Integer id, double potencia) const {
  const No& no = no_[static_cast<size_t>(id)];
  double perto = std::numeric_limits<double>::infinity();
  for (Integer k = 0; k < 3; ++k) {
    const PontoXY& c = Canto(no, k);
    perto = std::min(perto, (c.x - px_) * (c.x - px_) + (c.y - py_) * (c.y - py_));
  }
  return potencia * potencia <= 4e-12 * no.K.r2 * perto;
}

// How far, relative to its squared radius, the cached circle's power at the point may be
// from that of the exact circle through the corners. The difference of the two powers is
// affine in the point, so it is the circle's misses at the corners weighted by the point's
// barycentric coordinates: ten times that, with the misses never taken under the rounding of
// their own sums, and 1e-12 for the double arithmetic of the test. Not a number where it
// cannot be weighed (a triangle too flat for its area in double, a circle that is not one).
double VarreduraIndexada::Geometrica::Folga(Integer id) const {
  const No& no = no_[static_cast<size_t>(id)];
  const dCompTri& K = no.K;
  const PontoXY &a = Canto(no, 0), &b = Canto(no, 1), &c = Canto(no, 2);
  const double abc = DuasAreas(a, b, c);
  if (!(abc > 0)) return std::numeric_limits<double>::quiet_NaN();
  const auto area = [](const PontoXY& u, const PontoXY& v, double wx, double wy) {
    return std::fabs((v.x - u.x) * (wy - u.y) - (wx - u.x) * (v.y - u.y));
  };
  const double soma = area(b, c, px_, py_) + area(c, a, px_, py_) + area(a, b, px_, py_);
  return 10 * ErroNosCantos(K, a, b, c) / K.r2 * (soma / abc) + 1e-12;
}

Integer VarreduraIndexada::Geometrica::Localiza(Integer inicio, const Selos& s) {
  Integer t = inicio;
  if (!no_[static_cast<size_t>(t)].vivo) return kNenhum;
  const Integer limite = 4 * n_ + 100;
  Integer inicial = 0;  // the edge tried first turns with each step, so no walk cycles
  for (Integer passo = 0; passo < limite; ++passo, inicial = inicial == 2 ? 0 : inicial + 1) {
    // A cavity triangle is as good a start for the search as the one holding the point: a
    // cavity that passes the border check holds the point, so it is the same cavity.
    const No& no = no_[static_cast<size_t>(t)];
    if (Classifica(t, true) == 2) return t;
    const PontoXY* q[3] = {&Canto(no, 0), &Canto(no, 1), &Canto(no, 2)};
    bool andou = false;
    for (Integer r = 0, e = inicial; r < 3; ++r, e = e == 2 ? 0 : e + 1) {
      if (Orienta(*q[e], *q[e == 2 ? 0 : e + 1], px_, py_) > 0) {
        const Integer nb = no.viz[static_cast<size_t>(e)];
        if (nb == kNenhum) return kNenhum;
        t = nb;
        andou = true;
        break;
      }
    }
    if (!andou) return t;
  }
  return kNenhum;
}

inline size_t VarreduraIndexada::Geometrica::Faixa() const {
  if (!(yEscala_ > 0)) return 0;
  const double f = (py_ - yBase_) * yEscala_;
  return f > 0 ? std::min(dica_.size() - 1, static_cast<size_t>(f)) : 0;
}

inline void VarreduraIndexada::Geometrica::Visita(Integer id, const Selos& s) {
  const size_t u = static_cast<size_t>(id);
  if (no_[u].marca >= s.fora) return;  // met already at this point
  // A finished triangle's circle lies before the point (its lim is below the point's x), so
  // the test itself keeps it out of the cavity.
  const int c = Classifica(id, true);
  if (c == 2) {
    no_[u].marca = s.cavidade;
    ordemCav_[u] = static_cast<Integer>(cavidade_.size());
    cavidade_.push_back(id);
    fila_.push_back(id);
    return;
  }
  no_[u].marca = s.fora;
  if (c == 1) fila_.push_back(id);
}

// The search also crosses triangles whose circles pass within rounding of the point
// (cocircular points: the scan's answer there is down to the last bit), so that cavity
// triangles beyond such a tie are met too.
inline void VarreduraIndexada::Geometrica::ReuneCavidade(Integer t, const Selos& s) {
  cavidade_.clear();
  fila_.clear();
  Visita(t, s);
  for (Integer e = 0; e < 3; ++e) {
    const Integer nb = no_[static_cast<size_t>(t)].viz[static_cast<size_t>(e)];
    if (nb != kNenhum) Visita(nb, s);
  }
  for (size_t q = 0; q < fila_.size(); ++q) {
    const size_t c = static_cast<size_t>(fila_[q]);
    for (size_t e = 0; e < 3; ++e)
      if (no_[c].viz[e] != kNenhum) Visita(no_[c].viz[e], s);
  }
}

// True when the scan's answer for this circle differs from, or cannot be told apart from,
// that of the circle through the triangle's corners: from then on the triangles the scan
// keeps need not be those of the points' circles, and the walk may not reach its cavities.
// Corners in one line have no such circle and are left to the tests above.
bool VarreduraIndexada::Geometrica::Discorda(Integer id, bool naCavidade) const {
  const No& no = no_[static_cast<size_t>(id)];
  const PontoXY &a = Canto(no, 0), &b = Canto(no, 1), &c = Canto(no, 2);
  using L = long double;
  const L orienta = (L(b.x) - a.x) * (L(c.y) - a.y) - (L(c.x) - a.x) * (L(b.y) - a.y);
  if (orienta == 0) return false;
  const L ax = L(a.x) - px_, ay = L(a.y) - py_, bx = L(b.x) - px_, by = L(b.y) - py_;
  const L cx = L(c.x) - px_, cy = L(c.y) - py_;
  const L la = ax * ax + ay * ay, lb = bx * bx + by * by, lc = cx * cx + cy * cy;
  const L det = ax * (by * lc - cy * lb) - ay * (bx * lc - cx * lb) + la * (bx * cy - cx * by);
  const L teto = std::fabs(ax) * (std::fabs(by) * lc + std::fabs(cy) * lb) +
                 std::fabs(ay) * (std::fabs(bx) * lc + std::fabs(cx) * lb) +
                 la * (std::fabs(bx * cy) + std::fabs(cx * by));
  if (!(std::fabs(det) > 1e-16L * teto)) return false;
  return (orienta > 0 ? det > 0 : det < 0) != naCavidade;
}

// True when the circle through the triangle's corners lies wholly before the point, or when
// the corners are in line and there is none.
bool VarreduraIndexada::Geometrica::CirculoExatoPassou(Integer id) const {
  const No& no = no_[static_cast<size_t>(id)];
  const PontoXY &a = Canto(no, 0), &b = Canto(no, 1), &c = Canto(no, 2);
  using L = long double;
  const L bx = L(b.x) - a.x, by = L(b.y) - a.y, cx = L(c.x) - a.x, cy = L(c.y) - a.y;
  const L d = 2 * (bx * cy - by * cx);
  if (d == 0) return true;
  const L b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const L ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
  const L r = std::sqrt(ux * ux + uy * uy);
  // Rounding moves the centre little against the radius, unless the corners are nearly in
  // line; the margin grows with that, and the circle is then kept, and tried, for longer.
  const L condicao = (std::fabs(bx * cy) + std::fabs(by * cx)) / std::fabs(d);
  const L folga = (std::fabs(ux) + std::fabs(uy) + r) * std::max(1e-9L, 1e-15L * condicao);
  return a.x + ux + r + folga < px_;
}

inline bool VarreduraIndexada::Geometrica::TentaEspeciais(const Selos& s) {
  size_t vivos = 0;
  for (size_t q = 0; q < especiais_.size(); ++q) {
    const Integer id = especiais_[q];
    No& no = no_[static_cast<size_t>(id)];
    if (!no.vivo) continue;  // gone
    // Its id taken again, within a point, by a triangle with a circle in double: it is tried
    // as it would be with the scan's circle.
    if (!no.exato) {
      CirculoPor(Canto(no, 0), Canto(no, 1), Canto(no, 2), no.K);
      no.exato = 1;
    }
    if (no.K.lim < px_) {
      // Finished: the scan keeps it out of every cavity from here on, though its corners'
      // true circle may reach further. A point that circle holds would leave the scan's
      // triangles other than those the walk can follow.
      if (CirculoExatoPassou(id)) continue;
      if (Discorda(id, false)) return Para("a circle decides the point against its corners"), false;
      especiais_[vivos++] = id;
      continue;
    }
    if (no.marca < s.fora && Contem(id)) return Para("a circle out of the walk's reach holds the point"), false;
    if (Discorda(id, no.marca == s.cavidade)) return Para("a circle decides the point against its corners"), false;
    especiais_[vivos++] = id;
  }
  especiais_.resize(vivos);
  return true;
}

inline uint32_t VarreduraIndexada::Geometrica::NovoSeloV() {
  return ++seloV_ == 0 ? (std::fill(marcaV_.begin(), marcaV_.end(), 0), seloV_ = 1) : seloV_;
}

// The cavity's border, checked to be one ring of sides around the point: each side a-b with
// the neighbour outside it, in b1_, b2_, bFora_. Where it is not, the triangles the point lies
// beyond stay out of the cavity, round after round, as the scan keeps them out.
inline bool VarreduraIndexada::Geometrica::ConfereBorda(const Selos& s) {
  foraDaEstrela_.clear();
  for (;;) {
    const char* falha = FalhaDaBorda(s);
    if (falha == nullptr) return true;
    if (!Encolhe(s)) return Para(falha), false;
  }
}

// One round: every cavity triangle with a border side the point lies beyond (or on the line
// of, past its ends) leaves the cavity. False when none does, or when none would be left:
// the scan then looks for the triangles that hold the point itself.
bool VarreduraIndexada::Geometrica::Encolhe(const Selos& s) {
  const size_t antes = foraDaEstrela_.size();
  for (Integer c : cavidade_) {
    const No& nc = no_[static_cast<size_t>(c)];
    for (size_t e = 0; e < 3; ++e) {
      const Integer nb = nc.viz[e];
      if (nb != kNenhum && no_[static_cast<size_t>(nb)].marca == s.cavidade) continue;
      if (LadoDaBorda(Canto(nc, static_cast<Integer>(e)), Canto(nc, e == 2 ? 0 : static_cast<Integer>(e) + 1), px_, py_) > 0) {
        foraDaEstrela_.push_back(c);
        break;
      }
    }
  }
  if (foraDaEstrela_.size() == antes || foraDaEstrela_.size() - antes == cavidade_.size()) return false;
  for (size_t k = antes; k < foraDaEstrela_.size(); ++k) no_[static_cast<size_t>(foraDaEstrela_[k])].marca = s.fora;
  size_t fica = 0;
  for (Integer c : cavidade_) {
    if (no_[static_cast<size_t>(c)].marca != s.cavidade) continue;
    ordemCav_[static_cast<size_t>(c)] = static_cast<Integer>(fica);
    cavidade_[fica++] = c;
  }
  cavidade_.resize(fica);
  return true;
}

inline const char* VarreduraIndexada::Geometrica::FalhaDaBorda(const Selos& s) {
  const uint32_t anel = NovoSeloV();
  b1_.clear();
  b2_.clear();
  bFora_.clear();
  vizCav_.clear();
  for (Integer c : cavidade_) {
    const No& nc = no_[static_cast<size_t>(c)];
    // The sides on the border as bits, without a branch per side: each is as likely as not.
    unsigned borda = 0;
    uint64_t vizinhos = 0;
    for (unsigned e = 0; e < 3; ++e) {
      const Integer nb = nc.viz[e];
      const size_t u = static_cast<size_t>(std::max(nb, 0));
      const unsigned fora = static_cast<unsigned>(nb == kNenhum) | static_cast<unsigned>(no_[u].marca != s.cavidade);
      borda |= fora << e;
      vizinhos |= (static_cast<uint64_t>(ordemCav_[u] + 1) & (uint64_t{fora} - 1)) << (kBitsViz * e);
    }
    vizCav_.push_back(vizinhos);
    const Integer v[4] = {nc.v[0], nc.v[1], nc.v[2], nc.v[0]};
    for (; borda != 0; borda &= borda - 1) {
      const unsigned e = static_cast<unsigned>(__builtin_ctz(borda));
      const Integer a = v[e], b = v[e + 1];
      if (!(Orienta(xy_[static_cast<size_t>(a)], xy_[static_cast<size_t>(b)], px_, py_) < 0))
        return "the cavity is not a star around the point";
      if (marcaV_[static_cast<size_t>(a)] == anel) return "the cavity's border touches itself";
      marcaV_[static_cast<size_t>(a)] = anel;
      proxV_[static_cast<size_t>(a)] = {b, static_cast<Integer>(b1_.size())};
      b1_.push_back(a);
      b2_.push_back(b);
      bFora_.push_back(nc.viz[e]);
    }
  }
  const Integer bordas = static_cast<Integer>(b1_.size());
  for (Integer k = 0, v = bordas > 0 ? b1_.back() : 0; k < bordas; ++k) {
    if (marcaV_[static_cast<size_t>(v)] != anel) return "the cavity's border is not closed";
    const Integer w = proxV_[static_cast<size_t>(v)].canto;
    if ((w == b1_.back()) != (k == bordas - 1)) return "the cavity's border is not one ring";
    v = w;
  }
  return nullptr;
}

// Everything the changes below need, so that running short of memory leaves the geometry
// as it was before the point.
[[gnu::always_inline]] inline void VarreduraIndexada::Geometrica::Reserva() {
  const size_t novos = b1_.size();
  // Growth by doubling: reserving the exact size would copy on every call.
  const auto garante = [](auto& v, size_t n) {
    if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
  };
  garante(novos_, novos);
  const size_t reusados = livres_.size() + cavidade_.size();
  garante(livres_, reusados);
  garante(especiais_, especiais_.size() + novos);
  garante(no_, no_.size() + (novos > reusados ? novos - reusados : 0));
  if (ordemCav_.size() < no_.capacity()) ordemCav_.resize(no_.capacity());
}

inline void VarreduraIndexada::Geometrica::RetiraCavidade() {
  for (Integer id : cavidade_) {
    no_[static_cast<size_t>(id)].vivo = 0;
    livres_.push_back(id);
  }
}

[[gnu::always_inline]] inline void VarreduraIndexada::Geometrica::CriaTriangulos(Integer i) {
  const size_t novos = b1_.size();
  novos_.resize(novos);
  for (size_t k = 0; k < novos; ++k) novos_[k] = NovoId();
  // The circles first, in a loop of their own: they do not depend on one another, so their
  // long divisions overlap. Nothing in it waits for a circle: a branch on one (its bucket is
  // as likely none as some) would, mispredicted, throw away the circles begun after it.
  // Most get a circle in double; the scan's own is worked out off this path, by the check.
  const PontoXY& p = xy_[static_cast<size_t>(i)];
  if (emDouble_) {
    size_t k = 0;
    for (; k + 1 < novos; k += 2) {
      No& n0 = no_[static_cast<size_t>(novos_[k])];
      No& n1 = no_[static_cast<size_t>(novos_[k + 1])];
      const PontoXY* const a[2] = {&xy_[static_cast<size_t>(b1_[k])], &xy_[static_cast<size_t>(b1_[k + 1])]};
      const PontoXY* const b[2] = {&xy_[static_cast<size_t>(b2_[k])], &xy_[static_cast<size_t>(b2_[k + 1])]};
      dCompTri* const K[2] = {&n0.K, &n1.K};
      const unsigned tidos = DoisCirculosEmDouble(a, b, p, K);
      n0.exato = (tidos & 1u) == 0;
      n1.exato = (tidos & 2u) == 0;
    }
    if (k < novos) {
      No& no = no_[static_cast<size_t>(novos_[k])];
      no.exato = !CirculoEmDouble(xy_[static_cast<size_t>(b1_[k])], xy_[static_cast<size_t>(b2_[k])], p, no.K);
    }
  } else {
    for (size_t k = 0; k < novos; ++k) no_[static_cast<size_t>(novos_[k])].exato = 1;
  }
  for (size_t k = 0; k < novos; ++k) {
    No& no = no_[static_cast<size_t>(novos_[k])];
    if (no.exato) CirculoPor(xy_[static_cast<size_t>(b1_[k])], xy_[static_cast<size_t>(b2_[k])], p, no.K);
  }
  for (size_t k = 0; k < novos; ++k) {
    const Integer id = novos_[k];
    No& no = no_[static_cast<size_t>(id)];
    const Integer a = b1_[k], b = b2_[k];
    no.v[0] = a;
    no.v[1] = b;
    no.v[2] = i;
    no.vivo = 1;
    no.marca = 0;
    no.viz[0] = bFora_[k];
    no.viz[1] = no.viz[2] = kNenhum;
    // A circle in double is taken as one the walk can follow; the check holds the scan's to it.
    const bool fiel = !no.exato || Fiel(no.K, xy_[static_cast<size_t>(a)], xy_[static_cast<size_t>(b)], p);
    trianguloDe_[static_cast<size_t>(a)] = trianguloDe_[static_cast<size_t>(b)] = id;
    if (!fiel) especiais_.push_back(id);
  }
}

// Each new triangle to the one outside its edge and to its two new neighbours: the next
// is the one on the border side that starts where this one's ends, as the ring check left it.
inline bool VarreduraIndexada::Geometrica::LigaNovos() {
  const uint32_t anel = seloV_;
  const Integer novos = static_cast<Integer>(novos_.size());
  for (Integer k = 0; k < novos; ++k) {
    const size_t ks = static_cast<size_t>(k);
    const Integer id = novos_[ks];
    const Integer o = bFora_[ks];
    if (o != kNenhum) {
      const No& fora = no_[static_cast<size_t>(o)];
      // Its side b-a, the first if more than one, as a bit per side, without a branch per side.
      const Integer a = b1_[ks], b = b2_[ks];
      const unsigned lados = static_cast<unsigned>((fora.v[0] == b) & (fora.v[1] == a)) |
                             static_cast<unsigned>((fora.v[1] == b) & (fora.v[2] == a)) << 1 |
                             static_cast<unsigned>((fora.v[2] == b) & (fora.v[0] == a)) << 2;
      if (lados == 0) return motivo_ = "a neighbour outside the cavity lost its edge", false;
      no_[static_cast<size_t>(o)].viz[static_cast<size_t>(__builtin_ctz(lados))] = id;
    }
    const size_t v = static_cast<size_t>(b2_[ks]);
    if (marcaV_[v] != anel) return motivo_ = "the new triangles do not close around the point", false;
    const Integer outro = novos_[static_cast<size_t>(proxV_[v].lado)];
    no_[static_cast<size_t>(id)].viz[1] = outro;
    no_[static_cast<size_t>(outro)].viz[2] = id;
  }
  return true;
}

VarreduraIndexada::Geometrica::Fim VarreduraIndexada::Geometrica::Insere(Integer i) {
  px_ = xy_[static_cast<size_t>(i)].x;
  py_ = xy_[static_cast<size_t>(i)].y;
  if (++selo_ >= 0x3FFFFFFFu) return Para("stamps used up");
  const Selos selos(selo_);

  // The cavity: from the triangle holding the point, across edges while circles hold it.
  const size_t faixa = Faixa();
  const Integer t = Localiza(trianguloDe_[static_cast<size_t>(dica_[faixa])], selos);
  if (t == kNenhum) return Para("the walk did not reach the point");
  ReuneCavidade(t, selos);
  if (cavidade_.empty()) return Para("no circle around the point holds it");
  // Circles the walk cannot vouch for are tried one by one.
  if (!TentaEspeciais(selos)) return Fim::kParaAntes;
  // The cavity must be a star around the point, bounded by one closed ring of edges.
  if (!ConfereBorda(selos)) return Fim::kParaAntes;
  Reserva();

  // From here on the geometry changes.
  RetiraCavidade();
  CriaTriangulos(i);
  if (!LigaNovos()) return Fim::kInsereEPara;
  if (especiais_.size() > kMaxEspeciais) {
    motivo_ = "too many circles to try one by one";
    return Fim::kInsereEPara;
  }
  trianguloDe_[static_cast<size_t>(i)] = novos_[0];
  dica_[faixa] = i;
  return Fim::kSegue;
}

void VarreduraIndexada::Geometrica::Escreve(uint64_t* r, Integer i, Fim fim) const {
  const Tipo tipo = fim == Fim::kSegue ? kSegue : fim == Fim::kParaAntes ? kParaAntes : kInsereEPara;
  r[0] = static_cast<uint32_t>(i) | uint64_t{tipo} << 32;
  r[1] = reinterpret_cast<uintptr_t>(motivo_);
  if (fim == Fim::kParaAntes) {
    r[2] = r[3] = 0;
    return;
  }
  r[2] = cavidade_.size() | uint64_t{no_.size()} << 32;  // and how many ids there are
  r[3] = novos_.size();
  uint64_t* w = r + kCabecalho;
  for (size_t q = 0; q < cavidade_.size(); ++q) {
    *w++ = static_cast<uint32_t>(cavidade_[q]);
    *w++ = vizCav_[q];
  }
  // Of a triangle with a circle in double, the lim (and the circle, where the model keeps
  // them) come from the check.
  const size_t porNovo = PorNovo(circulos_);
  for (size_t k = 0; k < novos_.size(); ++k, w += porNovo) {
    const No& no = no_[static_cast<size_t>(novos_[k])];
    w[0] = static_cast<uint32_t>(b1_[k]) | uint64_t{static_cast<uint32_t>(b2_[k])} << 32;
    w[1] = static_cast<uint32_t>(novos_[k]) | uint64_t{no.exato} << 32;
    if (!no.exato) continue;
    std::memcpy(w + 2, &no.K.lim, sizeof(double));
    if (circulos_) std::memcpy(w + kPorNovo, &no.K, sizeof(dCompTri));
  }
}

bool VarreduraIndexada::Geometrica::Passo(Integer i, Anel& anel) {
  Fim fim;
  uint64_t* r = nullptr;
  try {
    fim = Insere(i);
    // Where a neighbour stands in the cavity must fit its bits.
    if (fim != Fim::kParaAntes && cavidade_.size() >= kMascaraViz) fim = Para("a cavity too large to hand over");
    r = anel.Reserva(fim == Fim::kParaAntes
                         ? kCabecalho
                         : kCabecalho + 2 * cavidade_.size() + PorNovo(circulos_) * novos_.size());
  } catch (const std::bad_alloc&) {
    fim = Para("out of memory for the index");
  }
  if (r == nullptr) {
    if (anel.Parado()) return false;
    // The geometry may have changed already, but the replay has not: the scan takes the point.
    if (fim != Fim::kParaAntes) fim = Para("a cavity too large to hand over");
    r = anel.Reserva(kCabecalho);  // the ring always has room for a header
    if (r == nullptr) return false;
  }
  Escreve(r, i, fim);
  anel.Publica();
  return fim == Fim::kSegue;
}

void VarreduraIndexada::Geometrica::Percorre(Anel& anel) {
  for (Integer i = 1; i <= n_; ++i) {
    if (anel.Parado()) return;
    if (invalido_[static_cast<size_t>(i)]) continue;
    if (!Passo(i, anel)) return;
  }
  // A replay that asks for more points than the geometry saw stops at this record, not waits.
  uint64_t* r = anel.Reserva(kCabecalho);
  if (r == nullptr) return;
  motivo_ = "the geometry ran out of points";
  Escreve(r, 0, Fim::kParaAntes);
  anel.Publica();
}

// ---------------------------------------------------------------------------------------------
// The check: between the geometry and the replay, it lists the triangles that finish at each
// point, and works out the scan's circles of the point's new triangles, which say when they
// finish. It holds each circle in double to the scan's. Where one strays, or where a scan
// circle turns out to be one the walk cannot follow, the index stops after the point that
// made it: no answer of its circle has been taken before the next point.

class VarreduraIndexada::Conferente : public MemoriaVarredura::Terminos {
 public:
  // The run's arrays, their fills left to `enchimentos`, which must have ended before Prepara.
  void Reserva(Integer n, size_t ids, Enchimentos& enchimentos) {
    enchimentos.Enche(lim_, ids, 0.0);
    enchimentos.Enche(prox_, ids, kNenhum);
    enchimentos.Enche(ant_, ids, kNenhum);
    // A bucket for about four points: small enough to stay in cache.
    enchimentos.Enche(balde_, static_cast<size_t>(n) / 4 + 2, kNenhum);
    enchimentos.Enche(terminados_, ids, kNenhum);
  }
  // The starting triangles, in the model's slots 1 and 2, are ids 0 and 1.
  void Prepara(const TDelaunay& m, Integer n, const PontoXY* xy, bool circulos) {
    xy_ = xy;
    circulos_ = circulos;
    x0_ = m.Vertex[1].x;
    xMax_ = m.Vertex[n].x;
    escalaX_ = xMax_ > x0_ ? static_cast<double>(balde_.size() - 1) / (xMax_ - x0_) : 0;
    for (Integer s = 1; s <= 2; ++s) Encaixa(s - 1, m.CompTri[s].lim);
  }
  // The ids that finished at each point, one point after another: the replay reads them in
  // turn, each point's after the check has handed its record on.
  const Integer* Terminados() const { return terminados_.data(); }
  // The record's finished triangles, circles and checks; false when the record stops the index.
  bool Processa(uint64_t* r);
  // Every record in turn, until one stops the index or the replay stops it.
  void Percorre(Anel& anel) {
    for (;;) {
      uint64_t* r = anel.Confere();
      if (r == nullptr) break;
      const size_t n = Tamanho(r, circulos_);
      const bool segue = Processa(r);
      anel.Conferido(n);
      if (!segue) break;
    }
    anel.AvisaConferido();
  }
  static size_t Tamanho(const uint64_t* r, bool circulos) {
    if (static_cast<Tipo>(r[0] >> 32) == kParaAntes) return kCabecalho;
    return kCabecalho + 2 * static_cast<uint32_t>(r[2]) + PorNovo(circulos) * static_cast<uint32_t>(r[3]);
  }

 private:
  static constexpr Integer kNenhum = -1;
  static constexpr size_t kSemBalde = ~size_t{0};
  size_t Balde(double x) const;
  size_t BaldeDe(double lim) const;  // the bucket of a circle's lim, or none
  void Encaixa(Integer id, double lim);
  void Solta(Integer id);            // takes id out of its bucket
  bool ReuneTerminados(double px);   // onto the list: triangles whose circles the point has passed

  const PontoXY* xy_ = nullptr;
  bool circulos_ = false;
  // Buckets split the points' x range evenly; atual_ is the bucket of the latest point.
  double x0_ = 0, xMax_ = 0, escalaX_ = 0;
  size_t atual_ = 0;
  size_t nTerminados_ = 0;
};

// True when the circle in double answers as the scan's would wherever it answers at all.
// It answers outside where the squared distance exceeds its squared radius by 1.1e-5, and
// inside where it falls short by 1e-7: the distance is then past the radius by 5.5e-6 of it,
// or short of it by 5e-8, and a centre and a radius within 1e-8 of the radius of the scan's
// move a point's distance against the radius by no more than 2e-8 (each squared distance is
// rounded only by its last few bits, the differences in it being exact or rounded once). The
// point then lies outside the scan's circle by 1e-5 of its squared radius, the scan's own
// first test, or inside it by 3e-8 of its radius, where, with a circle not tiny and within
// 1e6 radii of the origin, the scan's lim, top and bottom (each rounded by about 1e-10 of
// the radius) cannot fall on the wrong side of it. The inside margin is kept that narrow
// because the triangles at the tip of a fan to an enclosing vertex, on grids, hold the next
// point by about that much of their huge radii: a wider one worked out their scan's circles
// here, on the sweep's path.
static bool Cerca(const dCompTri& emDouble, const dCompTri& K) {
  if (!std::isfinite(K.xc + K.yc + K.r2) || !(K.r2 > 1e-250)) return false;
  const double longe = std::fabs(K.xc) + std::fabs(K.yc);
  if (!(longe * longe < 1e12 * K.r2)) return false;
  const double r = std::sqrt(K.r2);
  const double dx = emDouble.xc - K.xc, dy = emDouble.yc - K.yc;
  const double desvio = std::sqrt(dx * dx + dy * dy) + std::fabs(std::sqrt(emDouble.r2) - r);
  return desvio <= 1e-8 * r;
}

bool VarreduraIndexada::Conferente::Processa(uint64_t* r) {
  const Tipo tipo = static_cast<Tipo>(r[0] >> 32);
  if (tipo == kParaAntes) return false;
  const uint32_t i = static_cast<uint32_t>(r[0]);
  const auto para = [&](Tipo t, const char* motivo) {
    r[0] = i | uint64_t{t} << 32;
    r[1] = reinterpret_cast<uintptr_t>(motivo);
    return false;
  };
  const size_t ncav = static_cast<uint32_t>(r[2]), ids = r[2] >> 32, nnovos = static_cast<uint32_t>(r[3]);
  const PontoXY& p = xy_[i];
  // Which triangles finish at the point, for the replay: their count beside the new ones'.
  if (lim_.size() < ids) {
    try {
      const size_t tamanho = std::max(ids, 2 * lim_.size());
      lim_.resize(tamanho, 0);
      prox_.resize(tamanho, kNenhum);
      ant_.resize(tamanho, kNenhum);
    } catch (const std::bad_alloc&) {
      return para(kParaAntes, "out of memory for the index");
    }
  }
  const size_t antes = nTerminados_;
  if (!ReuneTerminados(p.x)) return para(kParaAntes, "no room for the finished triangles");
  r[3] = nnovos | uint64_t{nTerminados_ - antes} << 32;
  const uint64_t* cavidade = r + kCabecalho;
  for (size_t k = 0; k < ncav; ++k) Solta(static_cast<Integer>(cavidade[2 * k]));
  uint64_t* novos = r + kCabecalho + 2 * ncav;
  const size_t porNovo = PorNovo(circulos_);
  bool segue = tipo == kSegue;
  for (size_t k = 0; k < nnovos; ++k) {
    uint64_t* novo = novos + porNovo * k;
    if ((novo[1] >> 32) != 0) continue;  // the geometry's circle is the scan's
    const PontoXY& a = xy_[static_cast<uint32_t>(novo[0])];
    const PontoXY& b = xy_[novo[0] >> 32];
    dCompTri K;
    CirculoPor(a, b, p, K);
    std::memcpy(novo + 2, &K.lim, sizeof(double));
    if (circulos_) std::memcpy(novo + kPorNovo, &K, sizeof(dCompTri));
    if (!segue) continue;
    // The geometry's circle again: the same arithmetic on the same corners.
    dCompTri emDouble;
    if (!CirculoEmDouble(a, b, p, emDouble) || !Cerca(emDouble, K))
      segue = para(kInsereEPara, "a circle in double strays from the scan's");
    else if (!Fiel(K, a, b, p))
      segue = para(kInsereEPara, "a circle taken in double is one the walk cannot follow");
  }
  // Into their buckets in a pass of their own: the buckets' loads, far apart, then overlap.
  for (size_t k = 0; k < nnovos; ++k) {
    const uint64_t* novo = novos + porNovo * k;
    double lim;
    std::memcpy(&lim, novo + 2, sizeof lim);
    Encaixa(static_cast<Integer>(static_cast<uint32_t>(novo[1])), lim);
  }
  return segue;
}

size_t VarreduraIndexada::Conferente::Balde(double x) const {
  const double f = (x - x0_) * escalaX_;
  if (!(f > 0)) return 0;
  return f < static_cast<double>(balde_.size() - 1) ? static_cast<size_t>(f) : balde_.size() - 1;
}

size_t VarreduraIndexada::Conferente::BaldeDe(double lim) const {
  // Circles reaching past every point (or not numbers) never finish.
  if (!(lim < xMax_)) return kSemBalde;
  // The bucket index grows with lim (rounding is monotonic), so every bucket before the
  // point's own holds only circles the point has passed; one the point passed already
  // goes to the point's bucket and finishes at the next point.
  return std::max(Balde(lim), atual_);
}

void VarreduraIndexada::Conferente::Encaixa(Integer id, double lim) {
  const size_t u = static_cast<size_t>(id);
  lim_[u] = lim;
  ant_[u] = kNenhum;
  const size_t k = BaldeDe(lim);
  if (k == kSemBalde) return;
  const Integer cab = balde_[k];
  prox_[u] = cab;
  ant_[u] = -static_cast<Integer>(k + 2);
  if (cab != kNenhum) ant_[static_cast<size_t>(cab)] = id;
  balde_[k] = id;
}

void VarreduraIndexada::Conferente::Solta(Integer id) {
  const size_t u = static_cast<size_t>(id);
  const Integer a = ant_[u], p = prox_[u];
  if (a == kNenhum) return;
  if (a >= 0)
    prox_[static_cast<size_t>(a)] = p;
  else
    balde_[static_cast<size_t>(-(a + 2))] = p;
  if (p != kNenhum) ant_[static_cast<size_t>(p)] = a;
  ant_[u] = kNenhum;
}

// Every bucket before the point's own finishes whole; in its own, those whose lim it passed.
// An id finishes once at most, its triangle staying for good, so the list, with room for as
// many as there were ids at the start, is full only if the run has more; false then.
bool VarreduraIndexada::Conferente::ReuneTerminados(double px) {
  const size_t atual = Balde(px);
  for (; atual_ < atual; ++atual_) {
    Integer id = balde_[atual_];
    balde_[atual_] = kNenhum;
    while (id != kNenhum) {
      const size_t u = static_cast<size_t>(id);
      if (nTerminados_ == terminados_.size()) return false;
      terminados_[nTerminados_++] = id;
      ant_[u] = kNenhum;
      id = prox_[u];
    }
  }
  for (Integer id = balde_[atual_]; id != kNenhum;) {
    const size_t u = static_cast<size_t>(id);
    const Integer seguinte = prox_[u];
    if (lim_[u] < px) {
      Solta(id);
      if (nTerminados_ == terminados_.size()) return false;
      terminados_[nTerminados_++] = id;
    }
    id = seguinte;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The replay: the scan's own moves of the model's slots, as the geometry's records say.

VarreduraIndexada::VarreduraIndexada(TDelaunay& m, Integer n) : m_(m), n_(n) {
  g_desistencia = "";
  if (n < 1) return;
  const Integer minimo = g_minimoEmLinhas > 0 ? g_minimoEmLinhas.load() : kMinimoEmLinhas;
  emLinha_ = n >= minimo;
  circulos_ = m.AnteciparAlocacaoMemoriaEdges;
  MemoriaVarredura& guardada = Guardada();
  try {
    geo_ = std::make_unique<Geometrica>();
    conf_ = std::make_unique<Conferente>();
    std::swap(static_cast<MemoriaVarredura::Geometria&>(*geo_), guardada.g);
    std::swap(static_cast<MemoriaVarredura::Reproducao&>(*this), guardada.r);
    std::swap(static_cast<MemoriaVarredura::Terminos&>(*conf_), guardada.t);
    std::swap(palavras_, guardada.palavras);
    anel_ = std::make_unique<Anel>(palavras_, emLinha_);
    if (palavras_.size() < 1024) palavras_.resize(1024);
    Enchimentos enchimentos(emLinha_);
    geo_->Prepara(m, n, circulos_, emLinha_, enchimentos);
    const size_t ids = 2 * static_cast<size_t>(n) + 8, vertices = static_cast<size_t>(n) + 5;
    // Slots 1 .. 2n+2 are all the sweep fills; more are added if the model's arrays grow.
    const size_t slots = std::min(static_cast<size_t>(m.Triangle.Count()), ids);
    enchimentos.Enche(idEm_, slots, kNenhum);
    enchimentos.Enche(slotDe_, ids, kNenhum);
    enchimentos.Enche(marcaId_, ids, 0u);
    enchimentos.Enche(novoV_, vertices, 0);
    enchimentos.Enche(marcaV_, vertices, 0u);
    enchimentos.Enche(posCav_, ids, 0);
    conf_->Reserva(n, ids, enchimentos);
    enchimentos.Termina();
    geo_->Inicia(m);
    conf_->Prepara(m, n, geo_->xy_.data(), circulos_);
    terminados_ = conf_->Terminados();
    for (Integer s = 1; s <= 2; ++s) {
      idEm_[static_cast<size_t>(s)] = s - 1;
      slotDe_[static_cast<size_t>(s - 1)] = s;
    }
    if (emLinha_) {
      try {
        // The geometry's records and the model's triangles are the arrays the run grows into,
        // taken before the geometry starts growing them.
        std::vector<std::pair<uintptr_t, uintptr_t>> enderecos = {
            Enderecos(geo_->no_.data() + geo_->no_.size(), geo_->no_.capacity() - geo_->no_.size()),
            Enderecos(m.Triangle.data() + 3, static_cast<size_t>(std::max<Integer>(m.Triangle.Count() - 3, 0)))};
        conferencia_ = std::thread([this] { conf_->Percorre(*anel_); });
        linha_ = std::thread([this] {
          geo_->Percorre(*anel_);
          anel_->Avisa();
        });
        try {
          paginas_ = std::thread(PreparaPaginas, std::move(enderecos), std::cref(anel_->parar));
        } catch (const std::exception&) {
          // Without it the writes have the pages made as they come.
        }
      } catch (const std::system_error&) {
        // No thread to be had: everything runs here.
        if (conferencia_.joinable()) {
          anel_->ParaConferencia();
          conferencia_.join();
        }
        emLinha_ = false;
        anel_ = std::make_unique<Anel>(palavras_, false);
      }
    }
  } catch (const std::exception&) {
    return;
  }
  ativa_ = true;
}

VarreduraIndexada::~VarreduraIndexada() {
  Para();
  DeixaSlotZero();
  if (n_ >= 1 && n_ <= kMaxPontosGuardados && geo_ && conf_) {
    MemoriaVarredura& guardada = Guardada();
    std::swap(static_cast<MemoriaVarredura::Geometria&>(*geo_), guardada.g);
    std::swap(static_cast<MemoriaVarredura::Reproducao&>(*this), guardada.r);
    std::swap(static_cast<MemoriaVarredura::Terminos&>(*conf_), guardada.t);
    std::swap(palavras_, guardada.palavras);
  }
}

const char* UltimaDesistenciaDaVarredura() { return g_desistencia; }

void VarreduraIndexada::Para() {
  if (anel_) anel_->Para();
  if (linha_.joinable()) linha_.join();
  if (anel_) anel_->ParaConferencia();
  if (conferencia_.joinable()) conferencia_.join();
  if (paginas_.joinable()) paginas_.join();
}

// Finished slots are never touched again, so the latest one still holds what the model's
// swap would have left in slot 0.
void VarreduraIndexada::DeixaSlotZero() {
  if (trocado_ <= 0) return;
  m_.Triangle[0] = m_.Triangle[trocado_];
  if (circulos_) m_.CompTri[0] = m_.CompTri[trocado_];
  trocado_ = 0;
}

bool VarreduraIndexada::Desiste(const char* motivo, Integer ntri) {
  ativa_ = false;
  Para();
  // The scan reads the circles of the unfinished triangles, which only the geometry kept.
  if (!circulos_)
    for (Integer s = m_.Trianguloinicial + 1; s <= ntri; ++s) CalcCircle(m_.Triangle, m_.CompTri, s, m_.Vertex);
  DeixaSlotZero();
  g_desistencia = motivo;
  // The scan needs none of it; a small run's arrays go back to the store for the next one.
  if (n_ <= kMaxPontosGuardados) return false;
  geo_.reset();
  conf_.reset();
  static_cast<MemoriaVarredura::Reproducao&>(*this) = {};
  std::vector<uint64_t>().swap(palavras_);
  return false;
}

void VarreduraIndexada::Move(Integer para, Integer de) {
  m_.Triangle[para] = m_.Triangle[de];
  if (circulos_) m_.CompTri[para] = m_.CompTri[de];
  const Integer id = idEm_[static_cast<size_t>(de)];
  idEm_[static_cast<size_t>(para)] = id;
  slotDe_[static_cast<size_t>(id)] = para;
}

void VarreduraIndexada::Troca(Integer j) {
  // The model's own swap, with the copies it needs and no more. Slot 0, which the model
  // swaps through, gets the latest finished triangle once, when the index stops.
  const Integer k = m_.Trianguloinicial + 1;
  std::swap(m_.Triangle[j], m_.Triangle[k]);
  if (circulos_) std::swap(m_.CompTri[j], m_.CompTri[k]);
  trocado_ = k;
  ++m_.Trianguloinicial;
  std::swap(idEm_[static_cast<size_t>(j)], idEm_[static_cast<size_t>(k)]);
  slotDe_[static_cast<size_t>(idEm_[static_cast<size_t>(j)])] = j;
  slotDe_[static_cast<size_t>(idEm_[static_cast<size_t>(k)])] = k;
}

// Slot order of the events. They are distinct slots: a few are placed by counting those
// below each, without a branch to mispredict; more, among the unfinished slots, a window
// mostly small enough for a bit map to order them faster than a sort.
void VarreduraIndexada::OrdenaEventos(Integer ntri, Integer t0) {
  constexpr size_t kPoucos = 48;
  const size_t m = eventos_.size();
  if (m <= kPoucos) {
    // Four at a time; the padding is above every slot.
    using Quatro = Integer __attribute__((vector_size(16)));
    constexpr size_t kQuatros = (kPoucos + 3) / 4;
    alignas(16) Integer c[4 * kQuatros];
    const size_t quatros = (m + 3) / 4;
    std::copy(eventos_.begin(), eventos_.end(), c);
    std::fill(c + m, c + 4 * quatros, std::numeric_limits<Integer>::max());
    for (size_t i = 0; i < m; ++i) {
      const Integer v = c[i];
      Quatro abaixo = {0, 0, 0, 0};
      for (size_t j = 0; j < quatros; ++j) {
        Quatro q;
        std::memcpy(&q, c + 4 * j, sizeof q);
        abaixo -= q < v;  // true is -1
      }
      eventos_[static_cast<size_t>(abaixo[0] + abaixo[1] + abaixo[2] + abaixo[3])] = v;
    }
    return;
  }
  const size_t palavras = static_cast<size_t>(ntri - t0) / 64 + 1;
  if (palavras > 4 * m + 16) {
    std::sort(eventos_.begin(), eventos_.end());
    return;
  }
  if (mapa_.size() < palavras) mapa_.resize(palavras, 0);
  for (Integer s : eventos_) {
    const size_t b = static_cast<size_t>(s - t0 - 1);
    mapa_[b / 64] |= uint64_t{1} << (b % 64);
  }
  size_t k = 0;
  for (size_t w = 0; w < palavras; ++w) {
    for (uint64_t bits = mapa_[w]; bits != 0; bits &= bits - 1)
      eventos_[k++] = t0 + 1 + static_cast<Integer>(64 * w + static_cast<size_t>(__builtin_ctzll(bits)));
    mapa_[w] = 0;
  }
}

// The edges of the cavity triangle in slot s, in the scan's order. An edge's partner is the
// same edge seen from the neighbouring cavity triangle, if that was listed earlier; the
// geometry says where each neighbour stands in the cavity.
inline void VarreduraIndexada::ListaArestas(Integer s, const uint64_t* cavidade) {
  const dTriangle& tr = m_.Triangle[s];
  const Integer v[4] = {tr.vv0, tr.vv1, tr.vv2, tr.vv0};
  const Integer q = posCav_[static_cast<size_t>(idEm_[static_cast<size_t>(s)])];
  ordemQ_[static_cast<size_t>(q)] = nedge_;
  const uint64_t vizinhos = cavidade[2 * static_cast<size_t>(q) + 1];
  for (unsigned e = 0; e < 3; ++e) {
    const Integer k = ++nedge_;
    const size_t ks = static_cast<size_t>(k);
    e1_[ks] = v[e];
    e2_[ks] = v[e + 1];
    ent_[ks] = pos_[ks] = k;
    // Whether there is a partner is as likely as not, so it is chosen without a branch:
    // without one, the entry is 0 and the write lands on the unused entry 0.
    const Integer o = static_cast<Integer>((vizinhos >> (kBitsViz * e)) & kMascaraViz) - 1;
    const size_t ou = static_cast<size_t>(std::max(o, 0));
    const Integer ordem = ordemQ_[ou];
    // Its side at this triangle, the first if more than one.
    const uint64_t deles = cavidade[2 * ou + 1], eu = static_cast<uint64_t>(q) + 1;
    const Integer lado = (deles & kMascaraViz) == eu ? 0 : ((deles >> kBitsViz) & kMascaraViz) == eu ? 1 : 2;
    const Integer listado = static_cast<Integer>(o >= 0) & static_cast<Integer>(ordem >= 0);
    const Integer r = (ordem + 1 + lado) & -listado;
    par_[ks] = r;
    par_[static_cast<size_t>(r)] = k;
  }
}

// The scan's cancellation of shared edges, move for move. Each entry knows its partner and
// where it stands, instead of the scan's search for it.
void VarreduraIndexada::CancelaArestas() { nedge_ = CancelaComParceiros(e1_, e2_, ent_, pos_, par_, nedge_); }

bool VarreduraIndexada::Insere(Integer i, Integer& ntri) {
  if (!ativa_) return false;
  if (!emLinha_) {
    geo_->Passo(i, *anel_);
    conf_->Processa(anel_->Confere());
  }
  const uint64_t* r = anel_->Le();
  const Tipo tipo = static_cast<Tipo>(r[0] >> 32);
  const char* motivo = reinterpret_cast<const char*>(static_cast<uintptr_t>(r[1]));
  if (static_cast<Integer>(static_cast<uint32_t>(r[0])) != i) return Desiste("the geometry lost its place", ntri);
  if (tipo == kParaAntes) return Desiste(motivo, ntri);
  bool feito;
  try {
    feito = Reproduz(i, r, ntri);
  } catch (const std::bad_alloc&) {
    return Desiste("out of memory for the index", ntri);
  }
  if (ativa_) {
    anel_->Libera(Conferente::Tamanho(r, circulos_));
    if (tipo == kInsereEPara) Desiste(motivo, ntri);
  }
  return feito;
}

// Replays the scan: it meets the finished and cavity triangles in slot order; a finished one
// swaps with the first unfinished slot, a cavity triangle takes the last triangle into its
// slot, which is then looked at again. The cavity's edges cancel, and the new triangles take
// the slots past the last, with the circles the geometry worked out.
bool VarreduraIndexada::Reproduz(Integer i, const uint64_t* r, Integer& ntri) {
  const size_t ncav = static_cast<uint32_t>(r[2]), ids = r[2] >> 32, nnovos = static_cast<uint32_t>(r[3]);
  const uint64_t* cavidade = r + kCabecalho;
  const uint64_t* novos = cavidade + 2 * ncav;
  const size_t porNovo = PorNovo(circulos_);
  const Integer t0 = m_.Trianguloinicial;

  // Everything this point needs, before the model changes.
  if (slotDe_.size() < ids) {
    const size_t tamanho = std::max(ids, 2 * slotDe_.size());
    slotDe_.resize(tamanho, kNenhum);
    marcaId_.resize(tamanho, 0);
    posCav_.resize(tamanho, 0);
  }
  const size_t arestas = 3 * ncav + 1;
  for (auto* v : {&e1_, &e2_, &ent_, &pos_, &par_})
    if (v->size() < arestas) v->resize(arestas);
  if (ordemQ_.size() < ncav) ordemQ_.resize(std::max(ncav, 2 * ordemQ_.size()));
  // The check listed the triangles that finish at the point.
  const size_t nfim = r[3] >> 32;
  const Integer* terminados = terminados_ + lidos_;
  if (eventos_.capacity() < nfim + ncav) eventos_.reserve(std::max(nfim + ncav, 2 * eventos_.capacity()));
  const size_t slots = static_cast<size_t>(ntri) + arestas;
  if (idEm_.size() < slots) idEm_.resize(std::max(slots, 2 * idEm_.size()), kNenhum);
  if (++selo_ == 0x7FFFFFFFu) {
    std::fill(marcaId_.begin(), marcaId_.end(), 0);
    selo_ = 1;
  }
  if (++seloV_ == 0) {
    std::fill(marcaV_.begin(), marcaV_.end(), 0);
    seloV_ = 1;
  }

  // From here on the model changes.
  eventos_.clear();
  const uint32_t fim = 2 * selo_, naCavidade = 2 * selo_ + 1;
  lidos_ += nfim;
  for (size_t k = 0; k < nfim; ++k) {
    const Integer id = terminados[k];
    marcaId_[static_cast<size_t>(id)] = fim;
    eventos_.push_back(slotDe_[static_cast<size_t>(id)]);
  }
  for (size_t k = 0; k < ncav; ++k) {
    const Integer id = static_cast<Integer>(cavidade[2 * k]);
    posCav_[static_cast<size_t>(id)] = static_cast<Integer>(k);
    ordemQ_[k] = -1;
    marcaId_[static_cast<size_t>(id)] = naCavidade;
    eventos_.push_back(slotDe_[static_cast<size_t>(id)]);
  }
  OrdenaEventos(ntri, t0);
  nedge_ = 0;
  size_t a = 0, b = eventos_.size();
  Integer nt = ntri;
  while (a < b) {
    const Integer s = eventos_[a];
    const Integer id = idEm_[static_cast<size_t>(s)];
    if (marcaId_[static_cast<size_t>(id)] == fim) {
      Troca(s);
      ++a;
      continue;
    }
    ListaArestas(s, cavidade);
    const bool ultimoEvento = b - 1 > a && eventos_[b - 1] == nt;
    Move(s, nt);
    if (ultimoEvento)
      --b;  // the triangle now in slot s is looked at next
    else
      ++a;
    --nt;
  }
  ntri = nt;
  CancelaArestas();

  // The new triangles, each found by its first corner among those the geometry made.
  for (size_t k = 0; k < nnovos; ++k) {
    const size_t v = static_cast<uint32_t>(novos[porNovo * k]);
    marcaV_[v] = seloV_;
    novoV_[v] = static_cast<Integer>(k);
  }
  if (m_.Triangle.Count() <= ntri + nedge_ || m_.CompTri.Count() <= ntri + nedge_) {
    const Integer want = std::max(2 * (ntri + nedge_) + 1, ntri + nedge_ + 1);
    m_.Triangle.EnsureCount(want, " Triangle - ");
    m_.CompTri.EnsureCount(want, " CompTri - ");
  }
  bool iguais = static_cast<size_t>(nedge_) == nnovos;
  const PontoXY p{m_.Vertex[i].x, m_.Vertex[i].y};
  Integer k = 1;
  for (; k <= nedge_; ++k) {
    if (ntri + 1 >= m_.Triangle.Count() || ntri + 1 >= m_.CompTri.Count()) break;
    ++ntri;
    const size_t ks = static_cast<size_t>(k);
    const Integer e1 = e1_[ks], e2 = e2_[ks];
    NovoTriangulo(m_.Triangle[ntri], e1, e2, i);
    const size_t v = static_cast<size_t>(e1);
    const uint64_t* novo = novos + porNovo * static_cast<size_t>(novoV_[v]);
    if (marcaV_[v] == seloV_ && static_cast<Integer>(novo[0] >> 32) == e2) {
      if (circulos_) std::memcpy(static_cast<void*>(&m_.CompTri[ntri]), novo + kPorNovo, sizeof(dCompTri));
      const Integer id = static_cast<Integer>(static_cast<uint32_t>(novo[1]));
      idEm_[static_cast<size_t>(ntri)] = id;
      slotDe_[static_cast<size_t>(id)] = ntri;
    } else {
      CirculoPor({m_.Vertex[e1].x, m_.Vertex[e1].y}, {m_.Vertex[e2].x, m_.Vertex[e2].y}, p, m_.CompTri[ntri]);
      idEm_[static_cast<size_t>(ntri)] = kNenhum;
      iguais = false;
    }
  }
  if (k <= nedge_) return Desiste("no room for the new triangles", ntri), true;
  if (!iguais) return Desiste("the cavity's edges are not the geometry's border", ntri), true;
  return true;
}
