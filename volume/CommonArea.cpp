// The region that lies inside two borders: their sides split at every crossing, loose pieces
// pruned, and the region around a seed point walked by the sharpest left turn.
#include <algorithm>
#include <cmath>
#include <memory>

#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

namespace UVolume {

namespace {

constexpr Extended kTol = 0.0001L;
constexpr Extended kSemSemente = -9e99L;
constexpr Extended kRaio = 100000;
// How far above the seed the region it picks is probed.
constexpr Extended kSondaAcima = 1e-9L;

bool Perto(Extended ax, Extended ay, Extended bx, Extended by) {
  return std::fabs(ax - bx) < kTol && std::fabs(ay - by) < kTol;
}

// Any end of a near any end of b.
bool ExtremoComum(const tLinhaSimples& a, const tLinhaSimples& b) {
  return Perto(a.x1, a.y1, b.x1, b.y1) || Perto(a.x1, a.y1, b.x2, b.y2) || Perto(a.x2, a.y2, b.x1, b.y1) ||
         Perto(a.x2, a.y2, b.x2, b.y2);
}

TPonto SemCruzamento() {
  TPonto p;
  p.x = kSemIntersecao;
  p.y = kSemIntersecao;
  return p;
}

bool Cruzou(const TPonto& p) { return p.x != static_cast<Extended>(kSemIntersecao); }

tLinhaSimples Lado(const TPonto& a, const TPonto& b) {
  tLinhaSimples s;
  s.x1 = a.x;
  s.y1 = a.y;
  s.x2 = b.x;
  s.y2 = b.y;
  return s;
}

struct CaixaLado {
  Extended xmin, xmax, ymin, ymax;
};

CaixaLado CaixaDe(const tLinhaSimples& s) {
  // A crossing lies on both sides; the margin only absorbs rounding.
  const Extended m = 1e-9L * (1 + std::fabs(s.x1) + std::fabs(s.y1) + std::fabs(s.x2) + std::fabs(s.y2));
  return {std::min(s.x1, s.x2) - m, std::max(s.x1, s.x2) + m, std::min(s.y1, s.y2) - m, std::max(s.y1, s.y2) + m};
}

// The sides' boxes in a box grid. Splitting only shortens a side or adds a piece inside it,
// so a side's box stays filed in every cell it can reach.
TCaixa CaixaDoLado(const tLinhaSimples& s) {
  const CaixaLado c = CaixaDe(s);
  return {c.xmin, c.xmax, c.ymin, c.ymax};
}

// Splits the sides at their crossings. A new pass starts at the side just split; sides
// before it are not compared again. Each pass finds the first crossing pair (t, k) in the
// order of the sides; the grid only skips pairs whose boxes are apart.
void Dividir(tLinhasSimples& sides, bool AreaComumSemIndice) {
  std::unique_ptr<TGradeCaixas> grade;
  if (!AreaComumSemIndice && !sides.empty()) {
    std::vector<TCaixa> caixas;
    for (const tLinhaSimples& s : sides) caixas.push_back(CaixaDoLado(s));
    grade = std::make_unique<TGradeCaixas>(std::move(caixas));
    if (!grade->Serve()) grade.reset();
  }
  std::vector<size_t> todos;
  size_t inicio = 0;
  // A safety net only: every split shortens two sides, so the passes end long before this.
  const size_t limite = 10 * (sides.size() + 1) * (sides.size() + 1) + 100;
  for (size_t passes = 0; passes < limite; ++passes) {
    bool achou = false;
    const size_t n = sides.size();
    for (size_t t = inicio; t < n && !achou; ++t) {
      if (!sides[t].valida) continue;
      // The sides after t whose boxes meet its box, in increasing order.
      todos.clear();
      if (grade && grade->Serve()) {
        for (const int32_t k : grade->Candidatos(CaixaDoLado(sides[t])))
          if (static_cast<size_t>(k) > t) todos.push_back(static_cast<size_t>(k));
      } else {
        for (size_t k = t + 1; k < n; ++k) todos.push_back(k);
      }
      for (size_t k : todos) {
        if (k >= n || !sides[k].valida) continue;
        const TPonto P = interslinha(sides[t], sides[k]);
        if (!Cruzou(P)) continue;
        tLinhaSimples ct = sides[t];
        ct.x1 = P.x;
        ct.y1 = P.y;
        ct.interp1 = true;
        tLinhaSimples ck = sides[k];
        ck.x1 = P.x;
        ck.y1 = P.y;
        ck.interp1 = true;
        sides[t].x2 = P.x;
        sides[t].y2 = P.y;
        sides[k].x2 = P.x;
        sides[k].y2 = P.y;
        sides.push_back(ct);
        sides.push_back(ck);
        if (grade) {
          grade->Inserir(CaixaDoLado(ct));
          grade->Inserir(CaixaDoLado(ck));
        }
        inicio = t;
        achou = true;
        break;
      }
    }
    if (!achou) return;
  }
}

// The sides filed in a box grid under both their ends: every side with an end near a point
// (within kTol in x and in y) is among those found around it. The ends are taken as they are
// when it is built; a side whose ends change afterwards must no longer be valid.
class PontasDosLados {
 public:
  // semIndice: nothing filed, every side is looked at (the straightforward way, for tests).
  explicit PontasDosLados(const tLinhasSimples& sides, bool semIndice = false) {
    if (semIndice) return;
    std::vector<TCaixa> caixas;
    caixas.reserve(2 * sides.size());
    for (const tLinhaSimples& s : sides) {
      caixas.push_back({s.x1, s.x1, s.y1, s.y1});
      caixas.push_back({s.x2, s.x2, s.y2, s.y2});
    }
    grade_ = std::make_unique<TGradeCaixas>(std::move(caixas));
    if (!grade_->Serve()) grade_.reset();
  }
  // False when some end is not finite: the caller then looks at every side.
  bool Serve() const { return grade_ != nullptr; }
  // The sides with an end in a box twice the tolerance around (x, y), ascending, each once.
  const std::vector<size_t>& Perto(Extended x, Extended y) {
    lados_.clear();
    for (const int32_t k : grade_->Candidatos({x - 2 * kTol, x + 2 * kTol, y - 2 * kTol, y + 2 * kTol})) {
      const size_t lado = static_cast<size_t>(k) / 2;
      if (lados_.empty() || lados_.back() != lado) lados_.push_back(lado);
    }
    return lados_;
  }

 private:
  std::unique_ptr<TGradeCaixas> grade_;
  std::vector<size_t> lados_;
};

// Runs f(k) for the sides that may have an end near (x, y): those the index finds, or all.
template <class F>
void ParaOsPerto(const tLinhasSimples& sides, PontasDosLados& pontas, Extended x, Extended y, F f) {
  if (pontas.Serve()) {
    for (const size_t k : pontas.Perto(x, y)) f(k);
  } else {
    for (size_t k = 0; k < sides.size(); ++k) f(k);
  }
}

bool Ligado(const tLinhasSimples& sides, PontasDosLados& pontas, size_t t, Extended x, Extended y) {
  bool ligado = false;
  ParaOsPerto(sides, pontas, x, y, [&](size_t k) {
    if (ligado || k == t || !sides[k].valida) return;
    if (Perto(x, y, sides[k].x1, sides[k].y1) || Perto(x, y, sides[k].x2, sides[k].y2)) ligado = true;
  });
  return ligado;
}

// Removes pieces with a free end, one at a time, rescanning from the start after each.
void RemoverSoltos(tLinhasSimples& sides, bool semIndice) {
  PontasDosLados pontas(sides, semIndice);
  bool removeu = true;
  while (removeu) {
    removeu = false;
    for (size_t t = 0; t < sides.size(); ++t) {
      tLinhaSimples& s = sides[t];
      if (!s.valida) continue;
      if (!Ligado(sides, pontas, t, s.x1, s.y1) || !Ligado(sides, pontas, t, s.x2, s.y2)) {
        s.valida = false;
        removeu = true;
        break;
      }
    }
  }
}

// The side that goes on from the end of side `atual`: every valid side that starts or ends
// there is switched off (turned to start there) and the one at the largest angle is taken.
int32_t ProximoLado(int32_t atual, tLinhasSimples& sides, PontasDosLados& pontas) {
  const tLinhaSimples cur = sides[static_cast<size_t>(atual)];
  std::vector<tListaId> candidatos;
  ParaOsPerto(sides, pontas, cur.x2, cur.y2, [&](size_t t) {
    if (static_cast<int32_t>(t) == atual || !sides[t].valida) return;
    if (Perto(sides[t].x1, sides[t].y1, cur.x2, cur.y2)) {
      candidatos.push_back({static_cast<int32_t>(t), 0});
      sides[t].valida = false;
    }
    if (Perto(sides[t].x2, sides[t].y2, cur.x2, cur.y2)) {
      sides[t] = InverteLadoLinha(sides[t]);
      candidatos.push_back({static_cast<int32_t>(t), 0});
      sides[t].valida = false;
    }
  });
  int32_t melhor = -1;
  Extended maior = 0;
  for (tListaId& c : candidatos) {
    c.dist = AnguloEntreLinhas(cur, sides[static_cast<size_t>(c.id)]);
    if (c.dist > maior) {
      maior = c.dist;
      melhor = c.id;
    }
  }
  return melhor;
}

}  // namespace

TPonto interslinha(const tLinhaSimples& s1, const tLinhaSimples& s2) {
  const Extended v = (s2.x2 - s2.x1) * (s1.y2 - s1.y1) - (s2.y2 - s2.y1) * (s1.x2 - s1.x1);
  const Extended ns = (s2.x2 - s2.x1) * (s2.y1 - s1.y1) - (s2.y2 - s2.y1) * (s2.x1 - s1.x1);
  const Extended nt = (s1.x2 - s1.x1) * (s2.y1 - s1.y1) - (s1.y2 - s1.y1) * (s2.x1 - s1.x1);
  const Extended s = (ns == 0 || v == 0) ? 0 : ns / v;
  const Extended t = (nt == 0 || v == 0) ? 0 : nt / v;
  TPonto P = SemCruzamento();
  if (s >= 0 && s <= 1 && t >= 0 && t <= 1 && !(s == 0 && t == 0)) {
    P.x = s1.x1 + s * (s1.x2 - s1.x1);
    P.y = s1.y1 + s * (s1.y2 - s1.y1);
  }
  if (ExtremoComum(s1, s2)) P = SemCruzamento();
  return P;
}

tLinhaSimples InverteLadoLinha(const tLinhaSimples& s) {
  tLinhaSimples r = s;
  r.x1 = s.x2;
  r.y1 = s.y2;
  r.x2 = s.x1;
  r.y2 = s.y1;
  r.interp1 = s.interp2;
  r.interp2 = s.interp1;
  return r;
}

Extended AnguloEntreLinhas(const tLinhaSimples& s1, const tLinhaSimples& s2) {
  // With (x, y) pairs the unit's azimuth measures counterclockwise from +x.
  const Extended a1 = azimute(s1.x2, s1.y2, s1.x1, s1.y1);
  const Extended a2 = azimute(s2.x1, s2.y1, s2.x2, s2.y2);
  Extended g = a2 - a1;
  if (g >= 360) g -= 360;
  if (g < 0) g += 360;
  return g;
}

tLinhasSimples ApagaLinhasInvalidaseDuplicadas(tLinhasSimples& sides, bool semIndice) {
  for (tLinhaSimples& s : sides)
    if (s.valida && Perto(s.x1, s.y1, s.x2, s.y2)) s.valida = false;
  // A repeat has an end near the side's first end.
  PontasDosLados pontas(sides, semIndice);
  for (size_t t = 0; t < sides.size(); ++t) {
    if (!sides[t].valida) continue;
    const tLinhaSimples& a = sides[t];
    ParaOsPerto(sides, pontas, a.x1, a.y1, [&](size_t k) {
      if (k == t || !sides[k].valida) return;
      const tLinhaSimples& b = sides[k];
      const bool mesmo = Perto(a.x1, a.y1, b.x1, b.y1) && Perto(a.x2, a.y2, b.x2, b.y2);
      const bool inverso = Perto(a.x1, a.y1, b.x2, b.y2) && Perto(a.x2, a.y2, b.x1, b.y1);
      if (mesmo || inverso) sides[k].valida = false;
    });
  }
  tLinhasSimples r;
  for (const tLinhaSimples& s : sides)
    if (s.valida) r.push_back(s);
  return r;
}

Tpontos RetiraPontosDuplicadosDaLinha(const Tpontos& pts) {
  Tpontos r;
  const int32_t n = pts.Length();
  for (int32_t i = 0; i < n; ++i)
    if (dist2pt(pts[i], pts[(i + 1) % n]) > kTol) r.Append(pts[i]);
  return r;
}

int32_t ProximoLadoPoligono(int32_t atual, tLinhasSimples& sides) {
  PontasDosLados todos({});  // no index: every side is looked at
  return ProximoLado(atual, sides, todos);
}

Tpontos CriaAreaEmVoltaPonto(const TPonto& seed, tLinhasSimples sides, bool AreaComumSemIndice) {
  sides = ApagaLinhasInvalidaseDuplicadas(sides, AreaComumSemIndice);
  Dividir(sides, AreaComumSemIndice);
  RemoverSoltos(sides, AreaComumSemIndice);
  sides = ApagaLinhasInvalidaseDuplicadas(sides, AreaComumSemIndice);

  // The ray counts a side only when one end lies strictly above it and the other at or below,
  // as if cast an infinitesimal step higher: a ray through a vertex of the arrangement then
  // meets the side that bounds the region just above it, whatever the borders' orientation.
  tLinhaSimples raio;
  raio.x1 = seed.x;
  raio.y1 = seed.y;
  raio.x2 = seed.x + kRaio;
  raio.y2 = seed.y;
  int32_t primeiro = -1;
  Extended melhor = 9e99L;
  Extended inclinacao = 0;  // dx/dy of the chosen side above the ray
  for (size_t t = 0; t < sides.size(); ++t) {
    const tLinhaSimples& s = sides[t];
    if ((s.y1 > seed.y) == (s.y2 > seed.y)) continue;
    const TPonto P = interslinha(raio, s);
    if (!Cruzou(P)) continue;
    const Extended d = P.x - seed.x;
    const Extended incl = s.y1 > s.y2 ? (s.x1 - s.x2) / (s.y1 - s.y2) : (s.x2 - s.x1) / (s.y2 - s.y1);
    // Sides through one point of the ray: the one leaning most to the west bounds the region.
    const bool empate = primeiro >= 0 && std::fabs(d - melhor) <= 1e-9L * (1 + std::fabs(d));
    if (empate ? incl < inclinacao : d < melhor) {
      melhor = d;
      inclinacao = incl;
      primeiro = static_cast<int32_t>(t);
    }
  }
  if (primeiro < 0) return {};
  if (sides[static_cast<size_t>(primeiro)].y1 > sides[static_cast<size_t>(primeiro)].y2)
    sides[static_cast<size_t>(primeiro)] = InverteLadoLinha(sides[static_cast<size_t>(primeiro)]);

  std::vector<int32_t> lista{primeiro};
  PontasDosLados pontas(sides, AreaComumSemIndice);
  for (int32_t atual = primeiro;;) {
    atual = ProximoLado(atual, sides, pontas);
    if (atual == -1) break;
    lista.push_back(atual);
  }
  const tLinhaSimples& s0 = sides[static_cast<size_t>(lista.front())];
  if (lista.size() < 3 || !ExtremoComum(s0, sides[static_cast<size_t>(lista.back())])) return {};

  Tpontos contorno;
  TPonto p0;
  p0.x = s0.x1;
  p0.y = s0.y1;
  contorno.Append(p0);
  for (size_t i = 0; i < lista.size(); ++i) {
    const tLinhaSimples& s = sides[static_cast<size_t>(lista[i])];
    if (i + 1 < lista.size()) {
      const tLinhaSimples& prox = sides[static_cast<size_t>(lista[i + 1])];
      // A straight pass through a crossing point adds no corner.
      if (s.interp2 && prox.interp1 && std::fabs(AnguloEntreLinhas(s, prox) - 180) < 1e-6L) continue;
    }
    TPonto p;
    p.x = s.x2;
    p.y = s.y2;
    contorno.Append(p);
    if (Perto(p.x, p.y, p0.x, p0.y)) break;
  }
  return RetiraPontosDuplicadosDaLinha(contorno);
}

TPonto PontoComum(const Tpontos& mat, const Tpontos& ref) {
  TPonto seed;
  seed.x = kSemSemente;
  // The walk takes the region just above the seed (see the ray above). A moved vertex can
  // land on a border, for instance on another vertex of a 1 m grid's top side, where that
  // region lies outside; such a seed is taken only when no other qualifies.
  const TIndicePoligono emMat(mat, mat.Length() - 1), emRef(ref, ref.Length() - 1);
  auto dentro = [&](const Tpontos& a, const Tpontos&, const TPonto& p) {
    const bool aMat = &a == &mat;
    return (aMat ? emMat : emRef).Interno(p) && (aMat ? emRef : emMat).Interno(p);
  };
  auto procura = [&](const Tpontos& a, const Tpontos& b, bool acimaDentro) {
    for (int32_t i = 0; i < a.Length(); ++i) {
      TPonto p = a[i];
      p.x = p.x + 1.0L;
      if (!dentro(a, b, p)) continue;
      if (acimaDentro) {
        TPonto q = p;
        q.y = q.y + kSondaAcima * (1 + std::fabs(q.y));
        if (!dentro(a, b, q)) continue;
      }
      seed = p;
      return true;
    }
    return false;
  };
  for (const bool acima : {true, false})
    if (procura(mat, ref, acima) || procura(ref, mat, acima)) break;
  return seed;
}

Tpontos areacomum(const Tpontos& mat, const Tpontos& ref, bool AreaComumSemIndice) {
  tLinhasSimples sides;
  for (int32_t i = 0; i + 1 < mat.Length(); ++i) sides.push_back(Lado(mat[i], mat[i + 1]));
  for (int32_t i = 0; i + 1 < ref.Length(); ++i) sides.push_back(Lado(ref[i], ref[i + 1]));
  Tpontos r;
  const TPonto seed = PontoComum(mat, ref);
  if (seed.x == kSemSemente) return r;
  r = CriaAreaEmVoltaPonto(seed, sides, AreaComumSemIndice);
  if (!r.empty()) {
    const TPonto& a = r[0];
    const TPonto& b = r.back();
    if (std::fabs(b.x - a.x) > 0.001L || std::fabs(b.y - a.y) > 0.001L) r.Append(a);
  }
  // Only the plane outline is meant; the caller fills the elevations.
  for (TPonto& p : r) {
    TPonto q;
    q.x = p.x;
    q.y = p.y;
    p = q;
  }
  return r;
}

}  // namespace UVolume
