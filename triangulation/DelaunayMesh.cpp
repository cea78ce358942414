// Delaunay triangulation of the model's points (a sweep in x order with cached
// circumcircles) and the filter of long, degenerate and thin border triangles.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "triangulation/Delaunay.h"
#include "triangulation/DelaunaySweep.h"
#include "triangulation/QuickSortBy.h"

namespace {

constexpr double kCoordenadaMaxima = 200000.0;
constexpr double kEnvoltorio = 100000.0;
constexpr Integer kEdgesIniciais = 1000;
// Up to this many points the scan of the unfinished triangles costs less than setting up
// the index (the overlaps of a merge are triangulated a few points at a time).
constexpr Integer kPoucosPontos = 8;

// Progress ticks: every `tick` steps the user interface gets to run, and an abort request
// is honoured there.
class Ticker {
 public:
  Ticker(TDelaunay& m, Integer tick) : m_(m), tick_(tick) {}
  // False when Parar was found set at this step.
  bool Step() {
    ++step_;
    if (tick_ > 0 && step_ < tick_) return true;
    step_ = 0;
    ++pos_;
    platform::ProcessMessages();
    if (m_.Parar) return false;
    if (m_.PBar) m_.PBar->SetPosition(pos_);
    return true;
  }
  // How many steps from here pass without a look at Parar, and passing them at once.
  Integer Livres() const { return tick_ > 0 ? tick_ - 1 - step_ : 0; }
  void Pula(Integer steps) { step_ += steps; }

 private:
  TDelaunay& m_;
  Integer tick_;
  Integer step_ = 0;
  Integer pos_ = 0;
};

// Below 15 steps the tick rounds to 0; the small triangulations of a merge, thousands a
// second, skip the rounding call.
Integer TickDe(Integer count) {
  if (count > -15 && count < 15) return 0;
  return static_cast<Integer>(platform::Round(count / 30.0L));
}

void ProgressRange(TDelaunay& m) {
  if (!m.PBar) return;
  m.PBar->SetMin(0);
  m.PBar->SetMax(30);
}

// Room for the working triangles (2 per point plus the two start triangles, and slot 0)
// and for the four enclosing vertices after the points.
bool GaranteCapacidade(TDelaunay& m, Integer n) {
  const Integer tri = 2 * n + 3;
  // iMaxVertex stays: the per-vertex arrays sized from it (colours, correlation) do not grow.
  if (!m.Vertex.EnsureCount(n + 5, " Vertex - ")) return false;
  if (m.Triangle.Count() < tri) {
    if (!m.Triangle.EnsureCount(tri, " Triangle - ")) return false;
    m.iMaxTriangles = std::max(m.iMaxTriangles, m.Triangle.Count());
  }
  const Integer ct = std::max(m.iMaxTriangles, tri);
  if (!m.CompTri.EnsureCount(ct, " CompTri - ")) return false;
  if (!m.Edges1.EnsureCount(kEdgesIniciais, " Edges - ")) return false;
  if (!m.Edges2.EnsureCount(kEdgesIniciais, " Edges - ")) return false;
  return true;
}

bool AlocaVizinhos(TDelaunay& m) {
  if (m.Vizinhos.Assigned()) return true;
  if (!DefineDynArrayPVizinhos(m.Vizinhos, m.iMaxTriangles)) return false;
  m.MemoriaVizinhosAlocada = true;
  return true;
}

struct Extensao {
  double xmin = 9e99, xmax = -9e99, ymin = 9e99, ymax = -9e99, zmin = 9e99, zmax = -9e99;
};

Extensao Mede(const TDelaunay& m, Integer n) {
  Extensao e;
  for (Integer i = 1; i <= n; ++i) {
    const dVertex& p = m.Vertex[i];
    e.xmin = std::min(e.xmin, p.x);
    e.xmax = std::max(e.xmax, p.x);
    e.ymin = std::min(e.ymin, p.y);
    e.ymax = std::max(e.ymax, p.y);
    e.zmin = std::min(e.zmin, p.z);
    e.zmax = std::max(e.zmax, p.z);
  }
  return e;
}

// Extents; local x and y are made non-negative first. One re-basing per axis suffices.
Extensao RebaseiaEMede(TDelaunay& m, Integer n) {
  Extensao e = Mede(m, n);
  if (e.xmin < 0 || e.ymin < 0) {
    if (e.xmin < 0) m.EqualizaX(n, e.xmin);
    if (e.ymin < 0) m.EqualizaY(n, e.ymin);
    e = Mede(m, n);
  }
  m.ptxmin = e.xmin;
  m.ptymin = e.ymin;
  m.ptzmin = e.zmin;
  m.ptdx = e.xmax - e.xmin;
  m.ptdy = e.ymax - e.ymin;
  m.ptdz = e.zmax - e.zmin;
  return e;
}

// The four enclosing vertices after the points and the two triangles over them, in slots
// 1 and 2; returns the triangle count.
Integer Envolve(TDelaunay& m, Integer n, const Extensao& e) {
  const double d = kEnvoltorio;
  m.Vertex[n + 1].x = e.xmin - d;
  m.Vertex[n + 1].y = e.ymin - d;
  m.Vertex[n + 2].x = e.xmin - d;
  m.Vertex[n + 2].y = e.ymax + d;
  m.Vertex[n + 3].x = e.xmax + d;
  m.Vertex[n + 3].y = e.ymin - d;
  m.Vertex[n + 4].x = e.xmax + d;
  m.Vertex[n + 4].y = e.ymax + d;
  NovoTriangulo(m.Triangle[1], n + 1, n + 2, n + 3);
  NovoTriangulo(m.Triangle[2], n + 2, n + 4, n + 3);
  CalcCircle(m.Triangle, m.CompTri, 1, m.Vertex);
  CalcCircle(m.Triangle, m.CompTri, 2, m.Vertex);
  return 2;
}

// The sweep proper: points in x order, by the index while it vouches for its result and by
// the scan from there on. Returns the triangle count.
Integer InserePontos(TDelaunay& m, Integer n, Integer ntri) {
  m.Trianguloinicial = 0;
  Ticker ticker(m, TickDe(m.tPoints));
  VarreduraIndexada indice(m, n > kPoucosPontos ? n : 0);
  for (Integer i = 1; i <= n; ++i) {
    if (!ticker.Step()) break;
    if (m.Vertex[i].invalido) continue;
    if (indice.Ativa() && indice.Insere(i, ntri)) continue;
    // A cavity has at most three edges per active triangle.
    const Integer room = 3 * (ntri - m.Trianguloinicial) + 4;
    if (!m.Edges1.EnsureCount(room, " Edges - ") || !m.Edges2.EnsureCount(room, " Edges - ")) {
      break;  // keeps the triangulation of the points inserted so far
    }
    ntri = m.InserePonto(i, ntri);
  }
  return ntri;
}

// Drops the triangles on the enclosing vertices, except slot 1, which stays switched off:
// from slot 2 on, each such triangle takes the last one into its slot, which is then looked
// at again. The triangles on them are found on threads; the moves, in slot order, only ever
// write to such a slot, so every other slot is still as found when the pass reaches it.
Integer DescartaEnvoltorio(TDelaunay& m, Integer n, Integer ntri) {
  const auto noEnvoltorio = [&](Integer k) {
    const dTriangle& t = m.Triangle[k];
    return t.vv0 > n || t.vv1 > n || t.vv2 > n;
  };
  // The pass over `listados`, the slots in order that may hold such a triangle: a slot that
  // does takes the last triangle and is looked at again.
  const auto retira = [&](const auto& listados) {
    for (size_t q = 0; q < listados.size() && listados[q] <= ntri;) {
      const Integer k = listados[q];
      if (!noEnvoltorio(k)) {
        ++q;
        continue;
      }
      m.Triangle[k].vv0 = m.Triangle[ntri].vv0;
      m.Triangle[k].vv1 = m.Triangle[ntri].vv1;
      m.Triangle[k].vv2 = m.Triangle[ntri].vv2;
      --ntri;
    }
  };
  const size_t slots = static_cast<size_t>(std::max<Integer>(ntri - 1, 0));
  std::vector<std::vector<Integer>> achados;
  try {
    achados.resize(BlocosPara(slots));
    EmParalelo(achados.size(), [&](size_t b) {
      const Integer de = 2 + static_cast<Integer>(InicioDoBloco(slots, achados.size(), b));
      const Integer ate = 2 + static_cast<Integer>(InicioDoBloco(slots, achados.size(), b + 1));
      for (Integer k = de; k < ate; ++k)
        if (noEnvoltorio(k)) achados[b].push_back(k);
    });
    for (const std::vector<Integer>& bloco : achados) retira(bloco);
  } catch (const std::bad_alloc&) {
    // Without memory for the list, every slot is listed; nothing has moved yet.
    struct Todos {
      Integer ate;
      size_t size() const { return static_cast<size_t>(std::max<Integer>(ate - 1, 0)); }
      Integer operator[](size_t q) const { return 2 + static_cast<Integer>(q); }
    };
    retira(Todos{ntri});
  }
  EmBlocos(static_cast<size_t>(std::max<Integer>(ntri, 0)), [&](size_t a, size_t b) {
    for (size_t k = a; k < b; ++k) m.Triangle[1 + static_cast<Integer>(k)].Invalido = false;
  });
  const dTriangle& t = m.Triangle[1];
  if (t.vv0 > n || t.vv1 > n || t.vv2 > n) m.Triangle[1].Invalido = true;
  return ntri;
}

// Orders the triangles where an option needs it and enforces the break lines; returns the
// triangle count after them.
Integer OrdenaEImpoeLinhas(TDelaunay& m, Integer n, Integer ntri) {
  // Only these options order the triangles; otherwise they stay clockwise as made.
  if (m.CalculaObrig || m.EliminarBordas || m.UsarVizinhos) {
    AlocaVizinhos(m);
    m.QuickSortTriangulo(m.Triangle, m.Vizinhos, m.Vertex, 1, ntri);
  }
  m.HowMany = ntri;
  if (m.CalculaObrig) {
    if (!m.Linha.Assigned()) m.InicializaMemoriaLinhas(n);
    m.CalcularLinhaObrigatoria();
    ntri = m.HowMany;
  }
  return ntri;
}

// The neighbour table the border filter walks.
void OrdenaParaBordas(TDelaunay& m, Integer n, Integer ntri) {
  if (!m.Linha.Assigned()) m.InicializaMemoriaLinhas(n);
  AlocaVizinhos(m);
  if (m.CalculaObrig) m.QuickSortTriangulo(m.Triangle, m.Vizinhos, m.Vertex, 1, ntri);
  m.QuickSortVizinhos(m.Triangle, m.Vizinhos, m.Vertex, 1, ntri);
}

// From this many edges on, a cavity's edges find their partners in a hash: the search of the
// edges after each one grows with the square of their count, and on grids turned by a tiny
// angle, where the index hands over to the scan, cavities have hundreds of edges.
constexpr Integer kArestasPorBusca = 64;

// The cancellation with each edge's partner found beforehand in a hash. False, with nothing
// changed, when an edge repeats or has the same vertex at both ends: there the first reverse
// met later need not be the one found beforehand.
bool CancelaPorParceiros(TDEdges& e1, TDEdges& e2, Integer& nedge) {
  thread_local std::vector<uint64_t> chaves;
  thread_local std::vector<Integer> donos, ent, pos, par;
  constexpr uint64_t kVazia = ~uint64_t{0};
  const size_t n = static_cast<size_t>(nedge);
  size_t tamanho = 16;
  while (tamanho < 2 * n) tamanho *= 2;
  const unsigned deslocamento = static_cast<unsigned>(64 - __builtin_ctzll(tamanho));
  chaves.assign(tamanho, kVazia);
  donos.resize(tamanho);
  for (auto* v : {&ent, &pos, &par}) v->resize(n + 1);
  // An edge and its reverse share a key, the lower corner first: one look finds the partner.
  const auto lugar = [&](uint64_t k) { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> deslocamento); };
  for (Integer k = 1; k <= nedge; ++k) {
    const size_t ks = static_cast<size_t>(k);
    const Integer a = e1[k], b = e2[k];
    if (a == b) return false;
    const uint64_t c = uint64_t{static_cast<uint32_t>(std::min(a, b))} << 32 | static_cast<uint32_t>(std::max(a, b));
    ent[ks] = pos[ks] = k;
    par[ks] = 0;
    size_t h = lugar(c);
    while (chaves[h] != kVazia && chaves[h] != c) h = (h + 1) & (tamanho - 1);
    if (chaves[h] == kVazia) {
      chaves[h] = c;
      donos[h] = k;
      continue;
    }
    // A key seen twice already, or an edge seen once the same way round, repeats an edge.
    const Integer m = donos[h];
    if (m < 0 || e1[m] == a) return false;
    par[ks] = m;
    par[static_cast<size_t>(m)] = k;
    donos[h] = -1;
  }
  pos[0] = 0;
  nedge = CancelaComParceiros(e1, e2, ent, pos, par, nedge);
  return true;
}

}  // namespace

Integer CancelaArestasCompartilhadas(TDEdges& e1, TDEdges& e2, Integer nedge) {
  if (nedge >= kArestasPorBusca && CancelaPorParceiros(e1, e2, nedge)) return nedge;
  Integer e = 1;
  while (e < nedge) {
    Integer f = e + 1;
    while (f <= nedge && !(e1[e] == e2[f] && e2[e] == e1[f])) ++f;
    if (f > nedge) {
      ++e;
      continue;
    }
    if (e >= nedge - 1) {
      nedge -= 2;
    } else if (f == nedge) {
      e1[e] = e1[nedge - 1];
      e2[e] = e2[nedge - 1];
      nedge -= 2;
    } else {
      e1[e] = e1[nedge];
      e2[e] = e2[nedge];
      e1[f] = e1[nedge - 1];
      e2[f] = e2[nedge - 1];
      nedge -= 2;
    }
  }
  return nedge;
}

namespace {

// Ties among cocircular points are decided by each triangle's own rounded circle, so one
// triangle can hold the point while its neighbour, on the same circle, does not. Where the
// point then lies beyond a side of the cavity's border, its fan would fold over the triangle
// outside. Such triangles are kept out of the cavity, round after round, until every side
// faces the point. Takes the cavity's triangles (three corners each, in the order they left)
// and its border in Edges1/Edges2 1 .. nedge, and leaves there the border of those that
// stay; returns the corners of those kept out: none when every side faces the point
// already, all when none would be left (the border then stays that of the whole cavity).
// `rente`: the point lies on a side of the border that stays, between its ends.
std::vector<Integer> ForaDaEstrela(TDelaunay& m, Integer i, const std::vector<Integer>& cantos, Integer& nedge,
                                   bool& rente) {
  const PontoXY p{m.Vertex[i].x, m.Vertex[i].y};
  const auto lado = [&](Integer k) {
    const dVertex &a = m.Vertex[m.Edges1[k]], &b = m.Vertex[m.Edges2[k]];
    return LadoDaBorda({a.x, a.y}, {b.x, b.y}, p.x, p.y);
  };
  const auto oposto = [&](Integer k) { return lado(k) > 0; };
  const auto confere = [&] {
    bool algum = false;
    rente = false;
    for (Integer k = 1; k <= nedge; ++k) {
      const int l = lado(k);
      algum = algum || l > 0;
      rente = rente || l == 0;
    }
    return algum;
  };
  std::vector<Integer> fora;
  if (!confere() || cantos.empty()) return fora;

  const size_t triangulos = cantos.size() / 3;
  std::vector<char> saiu(triangulos, 0);
  const auto lista = [&] {
    nedge = 0;
    for (size_t t = 0; t < triangulos; ++t) {
      if (saiu[t]) continue;
      for (size_t c = 0; c < 3; ++c) {
        ++nedge;
        m.Edges1[nedge] = cantos[3 * t + c];
        m.Edges2[nedge] = cantos[3 * t + (c == 2 ? 0 : c + 1)];
      }
    }
    nedge = CancelaArestasCompartilhadas(m.Edges1, m.Edges2, nedge);
  };
  for (bool mudou = true; mudou;) {
    mudou = false;
    for (Integer k = 1; k <= nedge; ++k) {
      if (!oposto(k)) continue;
      // The triangle that has this side, in this direction.
      for (size_t t = 0; t < triangulos; ++t) {
        if (saiu[t]) continue;
        const Integer* v = &cantos[3 * t];
        if ((v[0] == m.Edges1[k] && v[1] == m.Edges2[k]) || (v[1] == m.Edges1[k] && v[2] == m.Edges2[k]) ||
            (v[2] == m.Edges1[k] && v[0] == m.Edges2[k])) {
          saiu[t] = 1;
          mudou = true;
          break;
        }
      }
    }
    if (mudou) lista();
  }
  if (std::find(saiu.begin(), saiu.end(), 0) == saiu.end()) {
    std::fill(saiu.begin(), saiu.end(), 0);
    lista();
    return cantos;
  }
  for (size_t t = 0; t < triangulos; ++t)
    if (saiu[t]) fora.insert(fora.end(), &cantos[3 * t], &cantos[3 * t] + 3);
  confere();
  return fora;
}

// True when the point lies in the triangle or on its sides (the sweep's triangles turn
// clockwise; one of no area holds nothing).
bool Contem(const TDVertex& v, const dTriangle& t, double px, double py) {
  const PontoXY a{v[t.vv0].x, v[t.vv0].y}, b{v[t.vv1].x, v[t.vv1].y}, c{v[t.vv2].x, v[t.vv2].y};
  return Orienta(a, b, c.x, c.y) < 0 && !(Orienta(a, b, px, py) > 0) && !(Orienta(b, c, px, py) > 0) &&
         !(Orienta(c, a, px, py) > 0);
}

// True when t's corners, in its order, are among the triples.
bool Entre(const std::vector<Integer>& triplas, const dTriangle& t) {
  for (size_t k = 0; k < triplas.size(); k += 3)
    if (triplas[k] == t.vv0 && triplas[k + 1] == t.vv1 && triplas[k + 2] == t.vv2) return true;
  return false;
}

}  // namespace

void CalcCircle(TDTriangle& t, TDCompTri& c, Integer k, const TDVertex& v) {
  const dTriangle& tr = t[k];
  CirculoPor({v[tr.vv0].x, v[tr.vv0].y}, {v[tr.vv1].x, v[tr.vv1].y}, {v[tr.vv2].x, v[tr.vv2].y}, c[k]);
}

namespace {

void RetiraDuplicadosEntre(TDVertex& v, Integer Low, Integer High) {
  // Each point s is compared with the later points within 1e-6 in x, in index order. Where
  // many points share an x (a column of a grid), those are looked up by y in a list sorted
  // once for the whole column instead of being walked for every s.
  constexpr Integer kJanelaCurta = 32;
  std::vector<std::pair<double, Integer>> porY;  // (y, t) of the points in [s+1, fimLista)
  std::vector<Integer> achados;
  Integer fimLista = Low;
  Integer fim = Low;  // first t past the window of s: |x(s) - x(t)| > 1e-6
  const auto compara = [&](Integer s, Integer t) {
    const double dx = std::fabs(v[s].x - v[t].x);
    if (dx < 1e-6 && std::fabs(v[s].y - v[t].y) < 1e-6) {
      if (v[s].z > v[t].z)
        v[s].invalido = true;
      else
        v[t].invalido = true;
    }
  };
  for (Integer s = Low; s < High; ++s) {
    if (v[s].invalido) continue;
    if (!(std::fabs(v[s].x - v[s + 1].x) < 1e-6)) continue;
    fim = std::max(fim, s + 1);
    while (fim <= High && !(std::fabs(v[s].x - v[fim].x) > 1e-6)) ++fim;
    if (fim - s - 1 <= kJanelaCurta) {
      for (Integer t = s + 1; t < fim; ++t) compara(s, t);
      continue;
    }
    if (fim > fimLista) {
      porY.clear();
      for (Integer t = s + 1; t < fim; ++t) porY.emplace_back(v[t].y, t);
      std::sort(porY.begin(), porY.end());
      fimLista = fim;
    }
    // Every t that can match lies within 2e-6 in y; they are compared in index order.
    achados.clear();
    const double y = v[s].y;
    for (auto it = std::lower_bound(porY.begin(), porY.end(), std::pair{y - 2e-6, Integer{0}});
         it != porY.end() && it->first <= y + 2e-6; ++it)
      if (it->second > s && it->second < fim) achados.push_back(it->second);
    std::sort(achados.begin(), achados.end());
    for (Integer t : achados) compara(s, t);
  }
}

}  // namespace

void RetiraPontosDuplicados(TDVertex& v, Integer Low, Integer High) {
  // Points in x order (as both callers hand them) split into blocks where x steps up by more
  // than 1e-6: no point is compared across such a step, so the blocks are done apart, on
  // threads, with the same marks as one pass. Points out of order are done in one pass.
  const size_t n = High >= Low ? static_cast<size_t>(High - Low) + 1 : 0;
  const size_t blocos = BlocosPara(n);
  if (blocos < 2) return RetiraDuplicadosEntre(v, Low, High);
  std::vector<Integer> inicio(blocos + 1, High + 1);
  inicio[0] = Low;
  for (size_t k = 1; k < blocos; ++k) {
    Integer b = std::max(Low + static_cast<Integer>(InicioDoBloco(n, blocos, k)), inicio[k - 1] + 1);
    while (b <= High && !(v[b].x - v[b - 1].x > 1e-6)) ++b;
    inicio[k] = std::min(b, High + 1);
  }
  std::vector<char> emOrdem(blocos, 1);
  EmParalelo(blocos, [&](size_t k) {
    for (Integer i = inicio[k]; i + 1 < inicio[k + 1] && emOrdem[k]; ++i)
      emOrdem[k] = v[i + 1].x >= v[i].x;
  });
  if (std::find(emOrdem.begin(), emOrdem.end(), 0) != emOrdem.end()) return RetiraDuplicadosEntre(v, Low, High);
  EmParalelo(blocos, [&](size_t k) {
    if (inicio[k] < inicio[k + 1]) RetiraDuplicadosEntre(v, inicio[k], inicio[k + 1] - 1);
  });
}

void TDelaunay::Mesh() {
  const Integer n = tPoints - 1;
  if (n < 0 || Vertex.Count() < tPoints) return;
  if (tPoints > 3) {
    const dVertex& v1 = Vertex[1];
    bool refuse = v1.x > kCoordenadaMaxima || v1.y > kCoordenadaMaxima || v1.z > kCoordenadaMaxima;
    // Coordinates that are not numbers cannot be swept or re-based: refuse them the same way.
    // Looked for in blocks on threads, unless the first vertex refuses the run already.
    if (!refuse) {
      std::atomic<bool> naoFinito{false};
      EmBlocos(static_cast<size_t>(n), [&](size_t a, size_t b) {
        for (size_t k = a; k < b; ++k) {
          const dVertex& p = Vertex[1 + static_cast<Integer>(k)];
          if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            naoFinito.store(true, std::memory_order_relaxed);
            return;
          }
        }
      });
      refuse = naoFinito.load();
    }
    if (refuse) {
      platform::ShowMessage(
          "Triangulação não pode ser realizada com valores de coordenadas muito altos.");
      return;
    }
  }
  if (!Triangle.Assigned()) {
    iMaxTriangles = CalcNumTri();
    if (!InicializaMemoriaTriangulos(iMaxTriangles)) return;
  }
  if (UsarVizinhos && !InicializaMemoriaVizinhos(iMaxTriangles)) return;
  // Every array the sweep needs is had before the points move, so a failure leaves the
  // model as it was.
  if (tPoints > 3 && !GaranteCapacidade(*this, n)) return;

  if (CriarMemoriaCorrelacao)
    QuickSortPontoseCorrelacao(Vertex, Correlacao, 1, n);
  else
    QuickSortPontos(Vertex, 1, n);
  RetiraPontosDuplicados(Vertex, 1, n);

  if (tPoints > 3) {
    if (PBar) {
      PBar->SetMin(0);
      PBar->SetMax(30);
      PBar->SetPosition(1);
    }
    HowMany = Triangulate(n);
  }
}

Integer TDelaunay::Triangulate(Integer n) {
  Integer ntri = 0;
  if (UsarDll && !CarregarTriangulador()) UsarDll = false;
  if (UsarDll) {
    MeshTriangleDll();
    ntri = HowMany;
    ValidarTriangulos();
  } else {
    if (!GaranteCapacidade(*this, n)) return HowMany;
    ntri = Envolve(*this, n, RebaseiaEMede(*this, n));
    ReportStatus("Calculando Triangulação . . .");
    ProgressRange(*this);
    ntri = InserePontos(*this, n, ntri);
    ntri = DescartaEnvoltorio(*this, n, ntri);
    if (!AnteciparAlocacaoMemoriaEdges) {
      FreeDynArray(CompTri);
      FreeDynArray(Edges1);
      FreeDynArray(Edges2);
    }
  }

  // The tail, common to both paths.
  if (!Parar) ntri = OrdenaEImpoeLinhas(*this, n, ntri);
  ReportStatus("Classificando Triângulos . . .");
  if (EliminarBordas) OrdenaParaBordas(*this, n, ntri);
  AplicarDistanciaMaximaeEliminarBordas(ntri);
  HowMany = ntri;
  return ntri;
}

Integer TDelaunay::InserePonto(Integer i, Integer ntri) {
  const double px = Vertex[i].x, py = Vertex[i].y;
  // The cavity's triangles, three corners each, in the order they left their slots; the
  // moves made, to be taken back (a finished triangle's swap at j as -j, a cavity
  // triangle's removal from j as j); the triangles passed over as if their circles did not
  // hold the point, and those taken in as if they did.
  static thread_local std::vector<Integer> cavidade, passos, foraDaEstrela, dentro;
  const dTriangle slotZero = Triangle[0];
  const dCompTri circuloZero = CompTri[0];
  Integer nedge = 0;
  for (bool deNovo = false;; deNovo = true) {
    nedge = 0;
    cavidade.clear();
    passos.clear();
    Integer j = Trianguloinicial;
    while (j < ntri) {
      ++j;
      const dCompTri& K = CompTri[j];
      if (K.lim < px) {  // a NaN bound never finishes a triangle
        TrocaTriangulo(j);
        passos.push_back(-j);
        continue;
      }
      const dTriangle& t = Triangle[j];
      if (!deNovo || !Entre(dentro, t)) {
        if (K.limup < py || K.limdown > py) continue;
        if (!DentroDoCirculo(K, px, py)) continue;
        if (deNovo && Entre(foraDaEstrela, t)) continue;
      }
      Edges1[nedge + 1] = t.vv0;
      Edges2[nedge + 1] = t.vv1;
      Edges1[nedge + 2] = t.vv1;
      Edges2[nedge + 2] = t.vv2;
      Edges1[nedge + 3] = t.vv2;
      Edges2[nedge + 3] = t.vv0;
      nedge += 3;
      cavidade.push_back(t.vv0);
      cavidade.push_back(t.vv1);
      cavidade.push_back(t.vv2);
      passos.push_back(j);
      Triangle[j] = Triangle[ntri];
      CompTri[j] = CompTri[ntri];
      --j;
      --ntri;
    }
    nedge = CancelaArestasCompartilhadas(Edges1, Edges2, nedge);
    if (deNovo) break;
    bool rente = false;
    foraDaEstrela = ForaDaEstrela(*this, i, cavidade, nedge, rente);
    // Where nothing would be left (or no circle held the point: its own triangle's circle
    // rounded too far), or the point lies on the line of a side of the border, the unfinished
    // triangles the point lies in or on join the cavity; a neighbour whose huge circle misses
    // a point on its side by rounding would keep that side whole through the point. Without
    // any, nothing would be left, and the cavity stays as it was.
    const bool nada = foraDaEstrela.size() == cavidade.size();
    dentro.clear();
    if (nada || rente)
      for (Integer k = Trianguloinicial + 1; k <= ntri; ++k)
        if (Contem(Vertex, Triangle[k], px, py)) dentro.insert(dentro.end(), {Triangle[k].vv0, Triangle[k].vv1, Triangle[k].vv2});
    if (dentro.empty() && (nada || foraDaEstrela.empty())) break;
    // The scan again from where it began: its moves are taken back, last first, and a
    // removed triangle is made again from its corners.
    size_t c = cavidade.size();
    for (auto passo = passos.rbegin(); passo != passos.rend(); ++passo) {
      if (*passo < 0) {
        --Trianguloinicial;
        const Integer k = Trianguloinicial + 1;
        std::swap(Triangle[-*passo], Triangle[k]);
        std::swap(CompTri[-*passo], CompTri[k]);
        continue;
      }
      const Integer s = *passo;
      ++ntri;
      Triangle[ntri] = Triangle[s];
      CompTri[ntri] = CompTri[s];
      c -= 3;
      NovoTriangulo(Triangle[s], cavidade[c], cavidade[c + 1], cavidade[c + 2]);
      CalcCircle(Triangle, CompTri, s, Vertex);
    }
    Triangle[0] = slotZero;
    CompTri[0] = circuloZero;
  }

  if (Triangle.Count() <= ntri + nedge || CompTri.Count() <= ntri + nedge) {
    // Only reached when called on arrays sized for fewer triangles than the sweep needs.
    const Integer want = std::max(2 * (ntri + nedge) + 1, ntri + nedge + 1);
    Triangle.EnsureCount(want, " Triangle - ");
    CompTri.EnsureCount(want, " CompTri - ");
  }
  for (Integer k = 1; k <= nedge; ++k) {
    if (ntri + 1 >= Triangle.Count() || ntri + 1 >= CompTri.Count()) break;
    ++ntri;
    NovoTriangulo(Triangle[ntri], Edges1[k], Edges2[k], i);
    CalcCircle(Triangle, CompTri, ntri, Vertex);
  }
  return ntri;
}

void TDelaunay::TrocaTriangulo(Integer j) {
  const Integer k = Trianguloinicial + 1;
  Triangle[0] = Triangle[j];
  Triangle[j] = Triangle[k];
  Triangle[k] = Triangle[0];
  CompTri[0] = CompTri[j];
  CompTri[j] = CompTri[k];
  CompTri[k] = CompTri[0];
  ++Trianguloinicial;
}

void TDelaunay::AplicarDistanciaMaximaeEliminarBordas(Integer ntri) {
  ProgressRange(*this);
  Ticker ticker(*this, TickDe(ntri));
  ReportStatus("Filtrando Triangulação . . .");
  const Integer last = std::min(ntri, Triangle.Count() - 1);
  // A side is judged on its squared length in double when that is clearly off the maximum;
  // only near it does the side's length in extended precision decide.
  const double dm = DistMaxima;
  const bool rapido = dm > 1e-150 && dm < 1e150;
  const double abaixo = dm * dm * (1 - 1e-9), acima = dm * dm * (1 + 1e-9);
  // True when the side P-Q has length 0 or more than the maximum.
  const auto ruim = [&](const dVertex& P, const dVertex& Q) {
    if (P.x == Q.x && P.y == Q.y) return true;
    if (rapido) {
      const double dx = Q.x - P.x, dy = Q.y - P.y, dd = dx * dx + dy * dy;
      if (dd < abaixo) return false;
      if (dd > acima) return true;
    }
    return distance(P.x, P.y, Q.x, Q.y) > DistMaxima;
  };
  // Whether the filter switches triangle i off: each triangle decides alone.
  const auto ruimTriangulo = [&](Integer i) {
    const dTriangle& t = Triangle[i];
    if (t.Invalido) return false;
    const dVertex &A = Vertex[t.vv0], &B = Vertex[t.vv1], &C = Vertex[t.vv2];
    if (ruim(A, B) || ruim(A, C) || ruim(C, B)) return true;
    if (EliminarBordas && i < Vizinhos.Count()) {
      const dVizinhos& nb = Vizinhos[i];
      if (nb.Vizinho_0_1 == -1 || nb.Vizinho_1_2 == -1 || nb.Vizinho_2_0 == -1) {
        const Extended aA = angulo(azimute(A.y, A.x, B.y, B.x), azimute(A.y, A.x, C.y, C.x));
        const Extended aB = angulo(azimute(B.y, B.x, A.y, A.x), azimute(B.y, B.x, C.y, C.x));
        const Extended aC = angulo(azimute(C.y, C.x, B.y, B.x), azimute(C.y, C.x, A.y, A.x));
        if (aA < AngMin || aB < AngMin || aC < AngMin) return true;
      }
    }
    return false;
  };
  // Every decision is taken first, in one pass on threads (one per run between two looks at
  // Parar cost more in starting threads than in the work); the marks are then set run by
  // run, so a stop leaves the same triangles unfiltered as one pass would. Without memory
  // for the decisions, each is taken as its mark is set.
  constexpr size_t kPorLinha = 4096;
  std::vector<uint8_t> ruins;
  try {
    ruins.resize(static_cast<size_t>(std::max<Integer>(last, 0)) + 1);
    EmBlocos(static_cast<size_t>(std::max<Integer>(last, 0)), [&](size_t a, size_t b) {
      for (size_t k = a; k < b; ++k) ruins[k + 1] = ruimTriangulo(static_cast<Integer>(k) + 1) ? 1 : 0;
    }, kPorLinha);
  } catch (const std::bad_alloc&) {
    ruins.clear();
  }
  const auto filtra = [&](Integer i) {
    if (ruins.empty() ? ruimTriangulo(i) : ruins[static_cast<size_t>(i)] != 0) Triangle[i].Invalido = true;
  };
  for (Integer i = 1; i <= last;) {
    const Integer livres = std::min(ticker.Livres(), last - i + 1);
    if (livres == 0) {
      if (!ticker.Step()) break;
      filtra(i++);
      continue;
    }
    for (Integer k = i; k < i + livres; ++k) filtra(k);
    ticker.Pula(livres);
    i += livres;
  }
}
