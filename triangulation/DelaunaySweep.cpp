#include "triangulation/DelaunaySweep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>


namespace {

// Which side of u -> w the point lies on (> 0: left). In double where the sign is clear,
// otherwise in extended precision.
long double Orienta(const PontoXY& u, const PontoXY& w, double px, double py) {
  const double a = (w.x - u.x) * (py - u.y), b = (px - u.x) * (w.y - u.y);
  if (std::fabs(a - b) > 1e-12 * (std::fabs(a) + std::fabs(b))) return a - b;
  using L = long double;
  return (L(w.x) - u.x) * (L(py) - u.y) - (L(px) - u.x) * (L(w.y) - u.y);
}

Integer Vertice(const dTriangle& t, Integer k) { return k == 0 ? t.vv0 : k == 1 ? t.vv1 : t.vv2; }

// True when the cached circle passes through the three corners up to rounding: only then
// does the walk across neighbours find every circle that holds a later point.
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
  const double tol = 1e-9 * K.r2;
  const auto erro = [&](const PontoXY& p) {
    const double dx = p.x - K.xc, dy = p.y - K.yc;
    return std::fabs(dx * dx + dy * dy - K.r2);
  };
  return !(erro(a) > tol) && !(erro(b) > tol) && !(erro(c) > tol);
}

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

VarreduraIndexada::VarreduraIndexada(TDelaunay& m, Integer n) : m_(m), n_(n) {
  g_desistencia = "";
  if (n < 1) return;
  std::swap(static_cast<MemoriaVarredura&>(*this), Guardada());
  try {
    const size_t ids = 2 * static_cast<size_t>(n) + 8;
    no_.clear();
    no_.reserve(ids);
    livres_.clear();
    livres_.reserve(64);
    especiais_.clear();
    // Slots 1 .. 2n+2 are all the sweep fills; more are added if the model's arrays grow.
    idEm_.assign(std::min(static_cast<size_t>(m.Triangle.Count()), ids), kNenhum);
    // A bucket for about four points: small enough to stay in cache.
    balde_.assign(static_cast<size_t>(n) / 4 + 2, kNenhum);
    const size_t faixas = std::max<size_t>(1, static_cast<size_t>(std::sqrt(double(n))));
    dica_.assign(faixas, n + 1);
    trianguloDe_.assign(static_cast<size_t>(n) + 5, 0);
    proxV_.assign(static_cast<size_t>(n) + 5, 0);
    marcaV_.assign(static_cast<size_t>(n) + 5, 0);
    xy_.resize(static_cast<size_t>(n) + 5);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (Integer v = 1; v <= n + 4; ++v) xy_[static_cast<size_t>(v)] = {m.Vertex[v].x, m.Vertex[v].y};
  x0_ = m.Vertex[1].x;
  xMax_ = m.Vertex[n].x;
  escalaX_ = xMax_ > x0_ ? static_cast<double>(balde_.size() - 1) / (xMax_ - x0_) : 0;
  yBase_ = m.ptymin;
  yEscala_ = m.ptdy > 0 ? static_cast<double>(dica_.size()) / m.ptdy : 0;

  // The two starting triangles share the edge n+2 - n+3.
  for (Integer s = 1; s <= 2; ++s) {
    const Integer id = NovoId();
    no_[static_cast<size_t>(id)].slot = s;
    idEm_[static_cast<size_t>(s)] = id;
  }
  no_[0].viz[1] = 1;  // triangle 1 across vv1-vv2
  no_[1].viz[2] = 0;  // triangle 2 across vv2-vv0
  for (Integer id = 0; id < 2; ++id) {
    Encaixa(id, BaldeDe(m.CompTri[no_[static_cast<size_t>(id)].slot].lim));
    if (!CirculoFiel(no_[static_cast<size_t>(id)].slot)) especiais_.push_back(id);
  }
  ativa_ = true;
}

VarreduraIndexada::~VarreduraIndexada() {
  DeixaSlotZero();
  if (n_ >= 1 && n_ <= kMaxPontosGuardados) std::swap(static_cast<MemoriaVarredura&>(*this), Guardada());
}

const char* UltimaDesistenciaDaVarredura() { return g_desistencia; }

// Finished slots are never touched again, so the latest one still holds what the model's
// swap would have left in slot 0.
void VarreduraIndexada::DeixaSlotZero() {
  if (trocado_ <= 0) return;
  m_.Triangle[0] = m_.Triangle[trocado_];
  m_.CompTri[0] = m_.CompTri[trocado_];
  trocado_ = 0;
}

bool VarreduraIndexada::Desiste(const char* motivo) {
  ativa_ = false;
  DeixaSlotZero();
  g_desistencia = motivo;
  // The scan needs none of it; a small run's arrays go back to the store for the next one.
  if (n_ <= kMaxPontosGuardados) return false;
  std::vector<No>().swap(no_);
  std::vector<Integer>().swap(idEm_);
  std::vector<Integer>().swap(balde_);
  std::vector<Integer>().swap(trianguloDe_);
  std::vector<Integer>().swap(proxV_);
  std::vector<uint32_t>().swap(marcaV_);
  std::vector<PontoXY>().swap(xy_);
  return false;
}

Integer VarreduraIndexada::NovoId() {
  if (!livres_.empty()) {
    const Integer id = livres_.back();
    livres_.pop_back();
    return id;
  }
  const Integer id = static_cast<Integer>(no_.size());
  no_.push_back(No{});
  return id;
}

size_t VarreduraIndexada::Balde(double x) const {
  const double f = (x - x0_) * escalaX_;
  if (!(f > 0)) return 0;
  return f < static_cast<double>(balde_.size() - 1) ? static_cast<size_t>(f) : balde_.size() - 1;
}

size_t VarreduraIndexada::BaldeDe(double lim) const {
  // Circles reaching past every point (or not numbers) never finish.
  if (!(lim < xMax_)) return kSemBalde;
  // The bucket index grows with lim (rounding is monotonic), so every bucket before the
  // point's own holds only circles the point has passed; one the point passed already
  // goes to the point's bucket and finishes at the next point.
  return std::max(Balde(lim), atual_);
}

void VarreduraIndexada::Encaixa(Integer id, size_t k) {
  const size_t u = static_cast<size_t>(id);
  no_[u].ant = kNenhum;
  if (k == kSemBalde) return;
  const Integer cab = balde_[k];
  no_[u].prox = cab;
  no_[u].ant = -static_cast<Integer>(k + 2);
  if (cab != kNenhum) no_[static_cast<size_t>(cab)].ant = id;
  balde_[k] = id;
}

void VarreduraIndexada::Solta(Integer id) {
  const size_t u = static_cast<size_t>(id);
  const Integer a = no_[u].ant, p = no_[u].prox;
  if (a == kNenhum) return;
  if (a >= 0)
    no_[static_cast<size_t>(a)].prox = p;
  else
    balde_[static_cast<size_t>(-(a + 2))] = p;
  if (p != kNenhum) no_[static_cast<size_t>(p)].ant = a;
  no_[u].ant = kNenhum;
}

bool VarreduraIndexada::CirculoFiel(Integer slot) const {
  const dTriangle& t = m_.Triangle[slot];
  return Fiel(m_.CompTri[slot], xy_[static_cast<size_t>(t.vv0)], xy_[static_cast<size_t>(t.vv1)],
              xy_[static_cast<size_t>(t.vv2)]);
}

bool VarreduraIndexada::Contem(Integer slot) const {
  const dCompTri& K = m_.CompTri[slot];
  if (K.lim < px_) return false;
  if (K.limup < py_ || K.limdown > py_) return false;
  const Extended dx = px_ - K.xc, dy = py_ - K.yc;
  const Extended d2 = dx * dx + dy * dy;
  return d2 < K.r2;
}

// 2: an unfinished triangle the scan puts into the cavity; 1: a circle that may hold the
// point or pass through it once its rounding is allowed for, which the search must cross;
// 0: neither. A quick test in double rules out the circles far from the point before the
// scan's own arithmetic.
int VarreduraIndexada::Classifica(Integer slot, bool ativo) const {
  const dCompTri& K = m_.CompTri[slot];
  const double ddx = px_ - K.xc, ddy = py_ - K.yc;
  const double dd = ddx * ddx + ddy * ddy;
  if (dd > K.r2 * (1 + 1e-5)) return 0;
  // The double distance is within a few units in the last place of the extended one: away
  // from the circle and from the tie band, its answer is the scan's.
  if (K.r2 > 1e-250 && dd < K.r2 * (1 - 1e-12))
    return ativo && !(K.lim < px_) && !(K.limup < py_ || K.limdown > py_) ? 2 : 1;
  if (dd > K.r2 * (1 + 1e-12)) {
    // Outside the cached circle for the scan. The search crosses it only where the exact
    // circle through the corners may still hold the point.
    const double folga = Folga(slot);
    if (folga < 0.999e-6) return dd <= K.r2 * (1 + folga) ? 1 : 0;
    // A wider rounding (or one not known) is allowed for up to 1e-6 at least.
    if (dd < K.r2 * (1 + 0.999e-6) || dd <= K.r2 * (1 + folga)) return 1;
  }
  const Extended dx = px_ - K.xc, dy = py_ - K.yc;
  const Extended d2 = dx * dx + dy * dy;
  if (ativo && !(K.lim < px_) && !(K.limup < py_ || K.limdown > py_) && d2 < K.r2) return 2;
  return d2 <= K.r2 * (1 + 1e-6L) ? 1 : 0;
}

// How far, relative to its squared radius, the cached circle's power at the point may be
// from that of the exact circle through the corners. The difference of the two powers is
// affine in the point, so it is the circle's misses at the corners weighted by the point's
// barycentric coordinates: ten times that, with the misses never taken under the rounding of
// their own sums, and 1e-12 for the double arithmetic of the test. Not a number where it
// cannot be weighed (a triangle too flat for its area in double, a circle that is not one).
double VarreduraIndexada::Folga(Integer slot) const {
  const dCompTri& K = m_.CompTri[slot];
  const dTriangle& t = m_.Triangle[slot];
  const PontoXY &a = xy_[static_cast<size_t>(t.vv0)], &b = xy_[static_cast<size_t>(t.vv1)],
                &c = xy_[static_cast<size_t>(t.vv2)];
  double erro = 1e-15 * K.r2;
  for (const PontoXY* p : {&a, &b, &c}) {
    const double dx = p->x - K.xc, dy = p->y - K.yc;
    erro = std::max(erro, std::fabs(dx * dx + dy * dy - K.r2));
  }
  const auto area = [](const PontoXY& u, const PontoXY& v, double wx, double wy) {
    return std::fabs((v.x - u.x) * (wy - u.y) - (wx - u.x) * (v.y - u.y));
  };
  const double t1 = (b.x - a.x) * (c.y - a.y), t2 = (c.x - a.x) * (b.y - a.y);
  const double abc = std::fabs(t1 - t2);
  if (!(abc > 1e-10 * (std::fabs(t1) + std::fabs(t2)))) return std::numeric_limits<double>::quiet_NaN();
  const double soma = area(b, c, px_, py_) + area(c, a, px_, py_) + area(a, b, px_, py_);
  return 10 * erro / K.r2 * (soma / abc) + 1e-12;
}

Integer VarreduraIndexada::Localiza(Integer inicio, const Selos& s) {
  Integer t = inicio;
  if (no_[static_cast<size_t>(t)].slot == kNenhum) return kNenhum;
  const Integer limite = 4 * n_ + 100;
  Integer inicial = 0;  // the edge tried first turns with each step, so no walk cycles
  for (Integer passo = 0; passo < limite; ++passo, inicial = inicial == 2 ? 0 : inicial + 1) {
    // A cavity triangle is as good a start for the search as the one holding the point: a
    // cavity that passes the border check holds the point, so it is the same cavity.
    const No& no = no_[static_cast<size_t>(t)];
    if (no.slot > t0_ && no.marca != s.fim && no.marca != s.fimVisto && Classifica(no.slot, true) == 2) return t;
    const dTriangle& tr = m_.Triangle[no.slot];
    const PontoXY* q[3] = {&xy_[static_cast<size_t>(tr.vv0)], &xy_[static_cast<size_t>(tr.vv1)],
                           &xy_[static_cast<size_t>(tr.vv2)]};
    bool andou = false;
    for (Integer r = 0, e = inicial; r < 3; ++r, e = e == 2 ? 0 : e + 1) {
      if (Orienta(*q[e], *q[e == 2 ? 0 : e + 1], px_, py_) > 0) {
        const Integer nb = no_[static_cast<size_t>(t)].viz[static_cast<size_t>(e)];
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

void VarreduraIndexada::Move(Integer para, Integer de) {
  m_.Triangle[para] = m_.Triangle[de];
  m_.CompTri[para] = m_.CompTri[de];
  const Integer id = idEm_[static_cast<size_t>(de)];
  idEm_[static_cast<size_t>(para)] = id;
  no_[static_cast<size_t>(id)].slot = para;
}

void VarreduraIndexada::Troca(Integer j) {
  // The model's own swap, with the copies it needs and no more. Slot 0, which the model
  // swaps through, gets the latest finished triangle once, when the index stops.
  const Integer k = m_.Trianguloinicial + 1;
  const dTriangle t = m_.Triangle[j];
  const dCompTri c = m_.CompTri[j];
  m_.Triangle[j] = m_.Triangle[k];
  m_.CompTri[j] = m_.CompTri[k];
  m_.Triangle[k] = t;
  m_.CompTri[k] = c;
  trocado_ = k;
  ++m_.Trianguloinicial;
  std::swap(idEm_[static_cast<size_t>(j)], idEm_[static_cast<size_t>(k)]);
  no_[static_cast<size_t>(idEm_[static_cast<size_t>(j)])].slot = j;
  no_[static_cast<size_t>(idEm_[static_cast<size_t>(k)])].slot = k;
}

// Slot order of the events. They are distinct slots: a few are placed by counting those
// below each, without a branch to mispredict; more, among the unfinished slots, a window
// mostly small enough for a bit map to order them faster than a sort.
void VarreduraIndexada::OrdenaEventos(Integer ntri) {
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
  const size_t palavras = static_cast<size_t>(ntri - t0_) / 64 + 1;
  if (palavras > 4 * m + 16) {
    std::sort(eventos_.begin(), eventos_.end());
    return;
  }
  if (mapa_.size() < palavras) mapa_.resize(palavras, 0);
  for (Integer s : eventos_) {
    const size_t b = static_cast<size_t>(s - t0_ - 1);
    mapa_[b / 64] |= uint64_t{1} << (b % 64);
  }
  size_t k = 0;
  for (size_t w = 0; w < palavras; ++w) {
    for (uint64_t bits = mapa_[w]; bits != 0; bits &= bits - 1)
      eventos_[k++] = t0_ + 1 + static_cast<Integer>(64 * w + static_cast<size_t>(__builtin_ctzll(bits)));
    mapa_[w] = 0;
  }
}

// The scan's cancellation of shared edges, move for move. Each entry knows its partner (the
// same edge from the neighbouring cavity triangle) and where it stands, instead of the scan's
// search for it.
void VarreduraIndexada::CancelaArestas() {
  const auto copia = [&](Integer para, Integer de) {
    if (para == de) return;
    const size_t d = static_cast<size_t>(para), s = static_cast<size_t>(de);
    e1_[d] = e1_[s];
    e2_[d] = e2_[s];
    fora_[d] = fora_[s];
    ent_[d] = ent_[s];
    pos_[static_cast<size_t>(ent_[d])] = para;
  };
  Integer e = 1;
  while (e < nedge_) {
    const Integer q = ent_[static_cast<size_t>(e)];
    const Integer r = par_[static_cast<size_t>(q)];
    const Integer f = pos_[static_cast<size_t>(r)];  // entry 0 stays 0: no partner
    if (f <= e || f > nedge_) {
      ++e;
      continue;
    }
    pos_[static_cast<size_t>(q)] = pos_[static_cast<size_t>(r)] = 0;
    if (e >= nedge_ - 1) {
    } else if (f == nedge_) {
      copia(e, nedge_ - 1);
    } else {
      copia(e, nedge_);
      copia(f, nedge_ - 1);
    }
    nedge_ -= 2;
  }
}

bool VarreduraIndexada::Insere(Integer i, Integer& ntri) {
  if (!ativa_) return false;
  try {
    return Passo(i, ntri);
  } catch (const std::bad_alloc&) {
    return Desiste("out of memory for the index");
  }
}

inline void VarreduraIndexada::ReuneTerminados(const Selos& s) {
  fim_.clear();
  const size_t atual = Balde(px_);
  for (; atual_ < atual; ++atual_) {
    Integer id = balde_[atual_];
    balde_[atual_] = kNenhum;
    while (id != kNenhum) {
      const size_t u = static_cast<size_t>(id);
      fim_.push_back(id);
      no_[u].marca = s.fim;
      no_[u].ant = kNenhum;
      id = no_[u].prox;
    }
  }
  for (Integer id = balde_[atual_]; id != kNenhum;) {
    const size_t u = static_cast<size_t>(id);
    const Integer seguinte = no_[u].prox;
    if (m_.CompTri[no_[u].slot].lim < px_) {
      Solta(id);
      fim_.push_back(id);
      no_[u].marca = s.fim;
    }
    id = seguinte;
  }
}

inline size_t VarreduraIndexada::Faixa() const {
  if (!(yEscala_ > 0)) return 0;
  const double f = (py_ - yBase_) * yEscala_;
  return f > 0 ? std::min(dica_.size() - 1, static_cast<size_t>(f)) : 0;
}

inline void VarreduraIndexada::Visita(Integer id, const Selos& s) {
  const size_t u = static_cast<size_t>(id);
  const uint32_t mk = no_[u].marca;
  if (mk >= s.fora && mk != s.fim) return;  // met already at this point
  const Integer slot = no_[u].slot;
  const int c = Classifica(slot, mk != s.fim && slot > t0_);
  if (c == 2) {
    no_[u].marca = s.cavidade;
    cavidade_.push_back(id);
    fila_.push_back(id);
    return;
  }
  no_[u].marca = mk == s.fim ? s.fimVisto : s.fora;
  if (c == 1) fila_.push_back(id);
}

// The search also crosses triangles whose circles pass within rounding of the point
// (cocircular points: the scan's answer there is down to the last bit), so that cavity
// triangles beyond such a tie are met too.
inline void VarreduraIndexada::ReuneCavidade(Integer t, const Selos& s) {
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
bool VarreduraIndexada::Discorda(Integer slot, bool naCavidade) const {
  const dTriangle& t = m_.Triangle[slot];
  const PontoXY &a = xy_[static_cast<size_t>(t.vv0)], &b = xy_[static_cast<size_t>(t.vv1)],
                &c = xy_[static_cast<size_t>(t.vv2)];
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

inline bool VarreduraIndexada::TentaEspeciais(const Selos& s) {
  size_t vivos = 0;
  for (size_t q = 0; q < especiais_.size(); ++q) {
    const Integer id = especiais_[q];
    const size_t u = static_cast<size_t>(id);
    const Integer slot = no_[u].slot;
    if (slot == kNenhum || slot <= t0_ || no_[u].marca == s.fim || no_[u].marca == s.fimVisto) continue;
    if (no_[u].marca < s.fora && Contem(slot)) return Desiste("a circle out of the walk's reach holds the point");
    if (Discorda(slot, no_[u].marca == s.cavidade)) return Desiste("a circle decides the point against its corners");
    especiais_[vivos++] = id;
  }
  especiais_.resize(vivos);
  return true;
}

inline uint32_t VarreduraIndexada::NovoSeloV() {
  return ++seloV_ == 0 ? (std::fill(marcaV_.begin(), marcaV_.end(), 0), seloV_ = 1) : seloV_;
}

inline bool VarreduraIndexada::ConfereBorda(const Selos& s, Integer& bordas) {
  const uint32_t anel = NovoSeloV();
  Integer primeiro = kNenhum;
  for (Integer c : cavidade_) {
    const No& nc = no_[static_cast<size_t>(c)];
    // The sides on the border as bits, without a branch per side: each is as likely as not.
    unsigned borda = 0;
    for (unsigned e = 0; e < 3; ++e) {
      const Integer nb = nc.viz[e];
      const unsigned fora = static_cast<unsigned>(nb == kNenhum) |
                            static_cast<unsigned>(no_[static_cast<size_t>(std::max(nb, 0))].marca != s.cavidade);
      borda |= fora << e;
    }
    if (borda == 0) continue;
    const dTriangle& tr = m_.Triangle[nc.slot];
    const Integer v[4] = {tr.vv0, tr.vv1, tr.vv2, tr.vv0};
    for (; borda != 0; borda &= borda - 1) {
      const unsigned e = static_cast<unsigned>(__builtin_ctz(borda));
      const Integer a = v[e], b = v[e + 1];
      if (!(Orienta(xy_[static_cast<size_t>(a)], xy_[static_cast<size_t>(b)], px_, py_) < 0))
        return Desiste("the cavity is not a star around the point");
      if (marcaV_[static_cast<size_t>(a)] == anel) return Desiste("the cavity's border touches itself");
      marcaV_[static_cast<size_t>(a)] = anel;
      proxV_[static_cast<size_t>(a)] = b;
      primeiro = a;
      ++bordas;
    }
  }
  for (Integer k = 0, v = primeiro; k < bordas; ++k) {
    if (marcaV_[static_cast<size_t>(v)] != anel) return Desiste("the cavity's border is not closed");
    v = proxV_[static_cast<size_t>(v)];
    if ((v == primeiro) != (k == bordas - 1)) return Desiste("the cavity's border is not one ring");
  }
  return true;
}

[[gnu::always_inline]] inline void VarreduraIndexada::Reserva(size_t novos, Integer ntri) {
  const size_t arestas = 3 * cavidade_.size() + 1;
  for (auto* v : {&e1_, &e2_, &fora_, &ent_, &pos_, &par_})
    if (v->size() < arestas) v->resize(arestas);
  // Growth by doubling: reserving the exact size would copy on every call.
  const auto garante = [](auto& v, size_t n) {
    if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
  };
  garante(novos_, novos + 1);
  garante(baldes_, novos + 1);
  garante(fieis_, novos + 1);
  garante(eventos_, fim_.size() + cavidade_.size());
  const size_t reusados = livres_.size() + cavidade_.size();
  garante(livres_, reusados);
  garante(especiais_, especiais_.size() + novos);
  garante(no_, no_.size() + (novos > reusados ? novos - reusados : 0));
  const size_t slots = static_cast<size_t>(ntri) + arestas;
  if (idEm_.size() < slots) idEm_.resize(std::max(slots, 2 * idEm_.size()), kNenhum);
}

inline void VarreduraIndexada::ListaArestas(Integer id, Integer s, const Selos& selos) {
  const size_t u = static_cast<size_t>(id);
  const dTriangle& tr = m_.Triangle[s];
  const Integer v[4] = {tr.vv0, tr.vv1, tr.vv2, tr.vv0};
  no_[u].ordem = nedge_;
  for (size_t e = 0; e < 3; ++e) {
    const size_t k = static_cast<size_t>(++nedge_);
    e1_[k] = v[e];
    e2_[k] = v[e + 1];
    const Integer nb = no_[u].viz[e];
    fora_[k] = nb;
    ent_[k] = pos_[k] = nedge_;
    // Partners: the same edge seen from a cavity neighbour listed earlier, reversed. Whether
    // there is one is as likely as not, so it is chosen without a branch: without one, the
    // entry is 0 and the write lands on the unused entry 0.
    const No& o = no_[static_cast<size_t>(std::max(nb, 0))];
    const Integer listado = static_cast<Integer>(nb != kNenhum) & static_cast<Integer>(o.marca == selos.cavidade) &
                            static_cast<Integer>(o.ordem >= 0);
    const Integer lado = static_cast<Integer>(o.viz[0] != id) << static_cast<Integer>(o.viz[1] != id);  // first side at id
    const Integer r = (o.ordem + 1 + lado) & -listado;
    par_[k] = r;
    par_[static_cast<size_t>(r)] = nedge_;
  }
}

// Replays the scan: it meets these triangles in slot order; a finished one swaps with the
// first unfinished slot, a cavity triangle takes the last triangle into its slot, which is
// then looked at again.
inline void VarreduraIndexada::RetiraCavidade(const Selos& selos, Integer& ntri) {
  eventos_.clear();
  for (Integer id : fim_) eventos_.push_back(no_[static_cast<size_t>(id)].slot);
  for (Integer id : cavidade_) {
    eventos_.push_back(no_[static_cast<size_t>(id)].slot);
    no_[static_cast<size_t>(id)].ordem = -1;  // its edges are not listed yet
  }
  OrdenaEventos(ntri);
  nedge_ = 0;
  size_t a = 0, b = eventos_.size();
  Integer nt = ntri;
  while (a < b) {
    const Integer s = eventos_[a];
    const Integer id = idEm_[static_cast<size_t>(s)];
    const size_t u = static_cast<size_t>(id);
    if (no_[u].marca == selos.fim || no_[u].marca == selos.fimVisto) {
      Troca(s);
      ++a;
      continue;
    }
    ListaArestas(id, s, selos);
    Solta(id);
    no_[u].slot = kNenhum;
    livres_.push_back(id);
    const bool ultimoEvento = b - 1 > a && eventos_[b - 1] == nt;
    Move(s, nt);
    if (ultimoEvento)
      --b;  // the triangle now in slot s is looked at next
    else
      ++a;
    --nt;
  }
  ntri = nt;
}

[[gnu::always_inline]] inline Integer VarreduraIndexada::CriaTriangulos(Integer i, Integer& ntri) {
  if (m_.Triangle.Count() <= ntri + nedge_ || m_.CompTri.Count() <= ntri + nedge_) {
    const Integer want = std::max(2 * (ntri + nedge_) + 1, ntri + nedge_ + 1);
    m_.Triangle.EnsureCount(want, " Triangle - ");
    m_.CompTri.EnsureCount(want, " CompTri - ");
  }
  novos_.resize(static_cast<size_t>(nedge_) + 1);
  baldes_.resize(static_cast<size_t>(nedge_) + 1);
  fieis_.resize(static_cast<size_t>(nedge_) + 1);
  // The circles first, in a loop of their own: they do not depend on one another, so their
  // long divisions overlap. Nothing in it waits for a circle: a branch on one (its bucket is
  // as likely none as some) would, mispredicted, throw away the circles begun after it.
  const Integer antes = ntri;
  Integer feitos = 0;
  const PontoXY& p = xy_[static_cast<size_t>(i)];
  for (Integer k = 1; k <= nedge_; ++k) {
    if (ntri + 1 >= m_.Triangle.Count() || ntri + 1 >= m_.CompTri.Count()) break;
    ++ntri;
    const size_t ks = static_cast<size_t>(k);
    NovoTriangulo(m_.Triangle[ntri], e1_[ks], e2_[ks], i);
    const PontoXY &a = xy_[static_cast<size_t>(e1_[ks])], &b = xy_[static_cast<size_t>(e2_[ks])];
    CirculoPor(a, b, p, m_.CompTri[ntri]);
    ++feitos;
  }
  for (Integer k = 1; k <= feitos; ++k) {
    const size_t ks = static_cast<size_t>(k);
    const Integer slot = antes + k;
    const dCompTri& K = m_.CompTri[slot];
    fieis_[ks] = Fiel(K, xy_[static_cast<size_t>(e1_[ks])], xy_[static_cast<size_t>(e2_[ks])], p);
    // The bucket's head is fetched now and met after the links below.
    const size_t balde = BaldeDe(K.lim);
    baldes_[ks] = balde;
    if (balde != kSemBalde) __builtin_prefetch(&balde_[balde]);
    const Integer id = NovoId();
    const size_t u = static_cast<size_t>(id);
    novos_[ks] = id;
    no_[u].slot = slot;
    idEm_[static_cast<size_t>(slot)] = id;
    no_[u].marca = 0;
    no_[u].viz[0] = fora_[ks];
    no_[u].viz[1] = no_[u].viz[2] = kNenhum;
    trianguloDe_[static_cast<size_t>(e1_[ks])] = trianguloDe_[static_cast<size_t>(e2_[ks])] = id;
    if (!fieis_[ks]) especiais_.push_back(id);
  }
  return feitos;
}

// Into the buckets, with the heads they displace fetched ahead: those are the misses.
inline void VarreduraIndexada::EncaixaNovos() {
  for (Integer k = 1; k <= nedge_; ++k) {
    // Without a branch: about half the new circles never finish and have no bucket.
    const size_t b = baldes_[static_cast<size_t>(k)];
    const Integer cabeca = balde_[b & (static_cast<size_t>(b == kSemBalde) - 1)];  // kSemBalde reads 0
    __builtin_prefetch(&no_[static_cast<size_t>(std::max(cabeca, 0))]);
  }
  for (Integer k = 1; k <= nedge_; ++k)
    Encaixa(novos_[static_cast<size_t>(k)], baldes_[static_cast<size_t>(k)]);
}

// Each new triangle to the one outside its edge and to its two new neighbours.
inline bool VarreduraIndexada::LigaNovos() {
  const uint32_t leque = NovoSeloV();
  for (Integer k = 1; k <= nedge_; ++k) {
    marcaV_[static_cast<size_t>(e1_[static_cast<size_t>(k)])] = leque;
    proxV_[static_cast<size_t>(e1_[static_cast<size_t>(k)])] = k;
  }
  for (Integer k = 1; k <= nedge_; ++k) {
    const size_t ks = static_cast<size_t>(k);
    const Integer id = novos_[ks];
    const Integer o = fora_[ks];
    if (o != kNenhum) {
      const dTriangle& tr = m_.Triangle[no_[static_cast<size_t>(o)].slot];
      // Its side b-a, the first if more than one, as a bit per side, without a branch per side.
      const Integer a = e1_[ks], b = e2_[ks];
      const unsigned lados = static_cast<unsigned>((tr.vv0 == b) & (tr.vv1 == a)) |
                             static_cast<unsigned>((tr.vv1 == b) & (tr.vv2 == a)) << 1 |
                             static_cast<unsigned>((tr.vv2 == b) & (tr.vv0 == a)) << 2;
      if (lados == 0) return Desiste("a neighbour outside the cavity lost its edge");
      no_[static_cast<size_t>(o)].viz[static_cast<size_t>(__builtin_ctz(lados))] = id;
    }
    const size_t v = static_cast<size_t>(e2_[ks]);
    if (marcaV_[v] != leque) return Desiste("the new triangles do not close around the point");
    const Integer outro = novos_[static_cast<size_t>(proxV_[v])];
    no_[static_cast<size_t>(id)].viz[1] = outro;
    no_[static_cast<size_t>(outro)].viz[2] = id;
  }
  return true;
}

bool VarreduraIndexada::Passo(Integer i, Integer& ntri) {
  px_ = xy_[static_cast<size_t>(i)].x;
  py_ = xy_[static_cast<size_t>(i)].y;
  t0_ = m_.Trianguloinicial;
  if (++selo_ >= 0x3FFFFFFFu) return Desiste("stamps used up");
  const Selos selos(selo_);

  ReuneTerminados(selos);
  // The cavity: from the triangle holding the point, across edges while circles hold it.
  const size_t faixa = Faixa();
  const Integer t = Localiza(trianguloDe_[static_cast<size_t>(dica_[faixa])], selos);
  if (t == kNenhum) return Desiste("the walk did not reach the point");
  ReuneCavidade(t, selos);
  if (cavidade_.empty()) return Desiste("no circle around the point holds it");
  // Circles the walk cannot vouch for are tried one by one.
  if (!TentaEspeciais(selos)) return false;
  // The cavity must be a star around the point, bounded by one closed ring of edges.
  Integer bordas = 0;
  if (!ConfereBorda(selos, bordas)) return false;
  // Everything the rest needs is had now: running short of memory up to here (Insere catches
  // it) leaves the model as it was.
  Reserva(static_cast<size_t>(bordas), ntri);

  // From here on the model changes.
  RetiraCavidade(selos, ntri);
  CancelaArestas();
  if (CriaTriangulos(i, ntri) < nedge_) return Desiste("no room for the new triangles"), true;
  if (!LigaNovos()) return true;
  EncaixaNovos();
  if (especiais_.size() > kMaxEspeciais) return Desiste("too many circles to try one by one"), true;
  trianguloDe_[static_cast<size_t>(i)] = novos_[1];
  dica_[faixa] = i;
  return true;
}
