// Side slopes of a platform: from every edge of the platform outline a face runs outward, up
// where the terrain is higher and down where it is lower, until it meets the terrain. The
// faces are meshed into the platform model and the line where they meet the terrain becomes
// the calculation area.
//
// The crossings are computed in extended precision, so the slope line lies on the terrain to
// rounding, not to the centimetre that single precision would give at these distances.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

namespace UVolume {

namespace {

constexpr Extended kPi = 3.14159265358979323846264338327950288L;
// Length in plan of every slope face, measured across its platform edge.
constexpr Extended kComprimentoTalude = 10000;

struct V3 {
  Extended x = 0, y = 0, z = 0;
};
V3 De(const TPonto& p) { return {p.x, p.y, p.z}; }
V3 Menos(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Vetorial(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Extended Escalar(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Two-sided ray cast at a triangle; a ray pointing away from it misses.
bool RaioTriangulo(const V3& origem, const V3& dir, const V3& t1, const V3& t2, const V3& t3, V3& ponto) {
  const V3 e1 = Menos(t2, t1), e2 = Menos(t3, t1);
  const V3 p = Vetorial(dir, e2);
  const Extended det = Escalar(e1, p);
  if (det == 0) return false;
  const V3 s = Menos(origem, t1);
  const Extended u = Escalar(s, p) / det;
  if (!(u >= 0 && u <= 1)) return false;
  const V3 q = Vetorial(s, e1);
  const Extended v = Escalar(dir, q) / det;
  if (!(v >= 0 && u + v <= 1)) return false;
  const Extended t = Escalar(e2, q) / det;
  if (!(t >= 0)) return false;
  ponto = {origem.x + t * dir.x, origem.y + t * dir.y, origem.z + t * dir.z};
  return true;
}

TPonto Ponto(Extended x, Extended y, Extended z) {
  TPonto p;
  p.x = x;
  p.y = y;
  p.z = z;
  return p;
}

TPonto PontoDoModelo(const TDelaunay& m, int32_t v) { return Ponto(m.Vertex[v].x, m.Vertex[v].y, m.Vertex[v].z); }

bool TrianguloUtil(const TDelaunay& m, int32_t t) {
  if (t < 1 || t >= m.Triangle.Count()) return false;
  const dTriangle& tri = m.Triangle[t];
  const int32_t n = m.Vertex.Count();
  return !tri.Invalido && tri.vv0 > 0 && tri.vv0 < n && tri.vv1 > 0 && tri.vv1 < n && tri.vv2 > 0 && tri.vv2 < n;
}

// The polygon as a closed ring: an open list gets its first point again at the end, so the
// inside tests also see its closing side.
Tpontos Fechado(const Tpontos& P) {
  if (P.Length() < 2) return P;
  const TPonto& a = P[0];
  const TPonto& b = P[P.Length() - 1];
  if (a.x == b.x && a.y == b.y) return P;
  Tpontos r = copiaArea(P);
  r.Append(P[0]);
  return r;
}

bool Interno(const Tpontos& anel, const TPonto& p) { return pontointerno(anel, p, anel.Length() - 1); }

// Appends a vertex, growing the arrays where the sized room is used up.
bool AcrescentaVertice(TDelaunay& m, double x, double y, double z) {
  const int32_t slot = m.tPoints;
  if (slot + 4 >= m.Vertex.Count() || slot + 1 > m.iMaxVertex) {
    if (!m.Vertex.EnsureCount(std::max(slot + 8, m.Vertex.Count() * 2), " Vertex - ")) return false;
    if (m.CorExtra.Assigned()) m.CorExtra.EnsureCount(m.Vertex.Count(), " Cor Extra - ");
    if (m.Correlacao.Assigned()) m.Correlacao.EnsureCount(m.Vertex.Count(), " Correlacao - ");
    if (m.iMaxVertex < m.Vertex.Count() - 3) m.iMaxVertex = m.Vertex.Count() - 3;
  }
  m.AddPoint(x, y, z);
  if (m.tPoints == slot) return false;
  m.Vertex[slot].Diversos = 0;
  return true;
}

bool AcrescentaTriangulo(TDelaunay& m, int32_t a, int32_t b, int32_t c) {
  const int32_t nt = m.HowMany + 1;
  if (nt + 1 >= m.Triangle.Count() && !m.Triangle.EnsureCount(std::max(nt + 8, m.Triangle.Count() * 2), " Triangle - "))
    return false;
  if (m.Vizinhos.Assigned() && m.Vizinhos.Count() <= nt) m.Vizinhos.EnsureCount(m.Triangle.Count(), " Vizinhos - ");
  m.iMaxTriangles = std::max(m.iMaxTriangles, m.Triangle.Count());
  dTriangle& t = m.Triangle[nt];
  t = dTriangle{};
  t.vv0 = a;
  t.vv1 = b;
  t.vv2 = c;
  t.Invalido = false;
  m.HowMany = nt;
  return true;
}

}  // namespace

// ---- angles ----

Extended deflexao2(const TPonto& A, const TPonto& V, const TPonto& B) {
  const Extended a1 = azimute(A.y, A.x, V.y, V.x);
  Extended a2 = azimute(V.y, V.x, B.y, B.x);
  if (std::fabs(a2 - a1) > 180) a2 += 360;
  Extended d = a2 - a1;
  while (d >= 360) d -= 360;
  if (d > 180) d = -(360 - d);
  return d;
}

Extended Mediatriz(const TPonto& A, const TPonto& V, const TPonto& B) {
  const Extended a1 = azimute(V.y, V.x, A.y, A.x);
  const Extended a2 = azimute(V.y, V.x, B.y, B.x);
  Extended m = (a1 + a2) / 2;
  if (m >= 360) m -= 360;
  if (std::fabs(a1 - a2) >= 180) {
    m += 180;
    if (m >= 360) m -= 360;
  }
  return m;
}

bool Azimutedentroarea(const Tpontos& polygon, const TPonto& V, Extended az) {
  const Extended r = az * kPi / 180;
  const TPonto p = Ponto(V.x + std::sin(r), V.y + std::cos(r), 0);
  return Interno(Fechado(polygon), p);
}

// ---- crossings with a surface ----

bool IntersecaoSegmentoTriangulo(const TPonto& P, const TPonto& Q, const TPonto& T1, const TPonto& T2,
                                 const TPonto& T3, TPonto& out) {
  const V3 t1 = De(T1), t2 = De(T2), t3 = De(T3), p = De(P), q = De(Q);
  const V3 n = Vetorial(Menos(t2, t1), Menos(t3, t1));
  const Extended dp = Escalar(Menos(p, t1), n);
  const Extended dq = Escalar(Menos(q, t1), n);
  // An end on the plane gives no crossing.
  if (!(dp * dq < 0)) return false;
  V3 hit;
  if (!RaioTriangulo(p, Menos(p, q), t1, t2, t3, hit) && !RaioTriangulo(p, Menos(q, p), t1, t2, t3, hit))
    return false;
  out = Ponto(hit.x, hit.y, hit.z);
  return true;
}

namespace {

// Triangle t's crossing with the segment P-Q, appended to r; a triangle off the segment's box
// in plan cannot be crossed.
void CruzamentoComTriangulo(const TDelaunay& model, int32_t t, const TPonto& P, const TPonto& Q, Tpontos& r) {
  if (!TrianguloUtil(model, t)) return;
  const Extended xmin = std::min(P.x, Q.x), xmax = std::max(P.x, Q.x);
  const Extended ymin = std::min(P.y, Q.y), ymax = std::max(P.y, Q.y);
  const dTriangle& tri = model.Triangle[t];
  const dVertex &va = model.Vertex[tri.vv0], &vb = model.Vertex[tri.vv1], &vc = model.Vertex[tri.vv2];
  if (std::max({va.x, vb.x, vc.x}) < xmin || std::min({va.x, vb.x, vc.x}) > xmax ||
      std::max({va.y, vb.y, vc.y}) < ymin || std::min({va.y, vb.y, vc.y}) > ymax)
    return;
  TPonto c;
  if (IntersecaoSegmentoTriangulo(P, Q, PontoDoModelo(model, tri.vv0), PontoDoModelo(model, tri.vv1),
                                  PontoDoModelo(model, tri.vv2), c))
    r.Append(c);
}

bool Finito(const TPonto& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The terrain with a grid over its triangles' boxes and the x-window buckets, built once for
// the many crossings and elevations one platform asks for. The terrain must not change while
// this lives.
class TerrenoIndexado {
 public:
  explicit TerrenoIndexado(const TDelaunay& m) : m_(m) {
    if (!IndiceCaixasEmUso()) return;
    std::vector<TCaixa> caixas;
    for (int32_t t = 1; t <= m.HowMany; ++t) {
      if (!TrianguloUtil(m, t)) continue;
      const dTriangle& tri = m.Triangle[t];
      const dVertex &a = m.Vertex[tri.vv0], &b = m.Vertex[tri.vv1], &c = m.Vertex[tri.vv2];
      caixas.push_back({std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}),
                        std::max({a.y, b.y, c.y})});
      numero_.push_back(t);
    }
    grade_ = std::make_unique<TGradeCaixas>(std::move(caixas));
    if (!grade_->Serve()) grade_.reset();
    janelas_ = TIndiceJanelas(m);
  }

  // As EncontrarIntersecaoSegmentoTriangulacao: the triangles whose boxes meet the segment's,
  // in ascending number, are all the full scan can find.
  Tpontos Cruzamentos(const TPonto& P, const TPonto& Q, bool usarP) {
    if (!grade_ || !Finito(P) || !Finito(Q)) return EncontrarIntersecaoSegmentoTriangulacao(m_, P, Q, usarP);
    Tpontos r;
    const TCaixa caixa{std::min(P.x, Q.x), std::max(P.x, Q.x), std::min(P.y, Q.y), std::max(P.y, Q.y)};
    for (const int32_t k : grade_->Candidatos(caixa)) CruzamentoComTriangulo(m_, numero_[static_cast<size_t>(k)], P, Q, r);
    if (r.empty() && usarP) r.Append(Ponto(P.x, P.y, P.z));
    return r;
  }

  Extended Cota(Extended x, Extended y) const {
    int32_t hint = -1;
    return Interpola(m_, hint, x, y, janelas_);
  }

 private:
  const TDelaunay& m_;
  std::unique_ptr<TGradeCaixas> grade_;
  std::vector<int32_t> numero_;
  TIndiceJanelas janelas_;
};

}  // namespace

Tpontos EncontrarIntersecaoSegmentoTriangulacao(const TDelaunay& model, const TPonto& P, const TPonto& Q,
                                                bool usarP) {
  Tpontos r;
  for (int32_t t = 1; t <= model.HowMany; ++t) CruzamentoComTriangulo(model, t, P, Q, r);
  if (r.empty() && usarP) r.Append(Ponto(P.x, P.y, P.z));
  return r;
}

Tpontos EncontrarIntersecaoTriangulacaoTriangulo(const TDelaunay& model, const TPonto& T1, const TPonto& T2,
                                                 const TPonto& T3) {
  Tpontos r;
  // A side crosses the face only with its ends on either side of the face's plane. Each
  // vertex's side is worked out once, by the very expression the crossing test uses, so
  // the sides it would turn away are passed over unchanged.
  const V3 t1 = De(T1), t2 = De(T2), t3 = De(T3);
  const V3 normal = Vetorial(Menos(t2, t1), Menos(t3, t1));
  std::vector<Extended> lado(static_cast<size_t>(model.Vertex.Count()));
  std::vector<bool> feito(lado.size(), false);
  const auto ladoDe = [&](int32_t v) {
    if (!feito[static_cast<size_t>(v)]) {
      lado[static_cast<size_t>(v)] = Escalar(Menos(De(PontoDoModelo(model, v)), t1), normal);
      feito[static_cast<size_t>(v)] = true;
    }
    return lado[static_cast<size_t>(v)];
  };
  for (int32_t t = 1; t <= model.HowMany; ++t) {
    if (!TrianguloUtil(model, t)) continue;
    const dTriangle& tri = model.Triangle[t];
    const int32_t v[3] = {tri.vv0, tri.vv1, tri.vv2};
    for (int k = 0; k < 3; ++k) {
      const int32_t a = v[k], b = v[(k + 1) % 3];
      if (!(ladoDe(a) * ladoDe(b) < 0)) continue;
      TPonto c;
      if (IntersecaoSegmentoTriangulo(PontoDoModelo(model, a), PontoDoModelo(model, b), T1, T2, T3, c)) r.Append(c);
    }
  }
  return r;
}

Tpontos AdicionaPontosInternos(int32_t lado, const Tpontos& polygon, const Tpontos& lista, const Tpontos& novos) {
  const Tpontos anel = Fechado(polygon);
  Tpontos r = copiaArea(lista);
  for (const TPonto& p : novos) {
    const bool dentro = Interno(anel, p);
    if ((lado == 0 && !dentro) || (lado == 1 && dentro)) r.Append(p);
  }
  return r;
}

// ---- ordering along a side ----

Extended distretapt(const TPonto& A, const TPonto& B, const TPonto& P) {
  const Extended c = (B.x - A.x) * (P.y - A.y) - (P.x - A.x) * (B.y - A.y);
  const Extended ab = dist2pt(A, B);
  const Extended h = (ab == 0 || c == 0) ? 0 : -c / ab;
  const Extended f = dist2pt(A, P);
  const Extended d = f * f - h * h;
  Extended s = std::fabs(d) <= 1e-4 ? 0 : std::sqrt(d);
  // Behind A the position is negative.
  if (s != 0 && std::fabs(deflexao2(P, A, B)) < 90) s = -s;
  return s;
}

Tpontos OrdenaPontosLado(const Tpontos& pontos, const TPonto& A, const TPonto& B) {
  Tpontos r = retirapontosduplicados2(pontos);
  for (TPonto& p : r) p.dist = distretapt(A, B, p);
  std::stable_sort(r.begin(), r.end(), [](const TPonto& a, const TPonto& b) { return a.dist < b.dist; });
  return r;
}

int32_t IndicePontoDelaunay(const TDelaunay& model, Extended x, Extended y, Extended z) {
  const int32_t last = std::min(model.tPoints - 1, model.Vertex.Count() - 1);
  for (int32_t i = 1; i <= last; ++i) {
    const dVertex& v = model.Vertex[i];
    if (!v.invalido && std::fabs(v.x - x) < 0.001 && std::fabs(v.y - y) < 0.001 && std::fabs(v.z - z) < 0.001)
      return i;
  }
  return -1;
}

// ---- one slope face ----

void AdicionaTriangulosTalude(TDelaunay& alvo, TDelaunay& W, const TPonto& C, const TPonto& N, const Tpontos& L,
                              const Tpontos& E) {
  if (L.empty()) return;
  Tpontos anel = copiaArea(L);
  anel.Append(N);
  for (const TPonto& p : E) anel.Append(p);
  anel.Append(C);
  anel.Append(L[0]);

  W.InicializarPontos();
  W.InicializarTriangulos();
  auto ponto = [&W](const TPonto& p) {
    AcrescentaVertice(W, static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
  };
  auto linha = [&W](const TPonto& a, const TPonto& b) {
    W.AddLine(static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(b.x), static_cast<double>(b.y));
  };
  ponto(C);
  ponto(N);
  const int32_t ne = E.Length();
  if (ne == 0) {
    linha(C, N);
  } else {
    linha(C, E[0]);
    // C-E[0] and E[last]-N lie on the edge and cover what this range leaves out.
    for (int32_t k = 1; k < ne - 2; ++k) linha(E[k], E[k + 1]);
    linha(E[ne - 1], N);
  }
  for (int32_t i = 0; i < L.Length(); ++i) {
    ponto(L[i]);
    if (i + 1 < L.Length()) linha(L[i], L[i + 1]);
  }
  const Extended tx0 = W.TranslacaoX, ty0 = W.TranslacaoY;
  W.Mesh();
  // A triangulation that re-bases its coordinates moves them by its own translation.
  const Extended dtx = W.TranslacaoX - tx0, dty = W.TranslacaoY - ty0;

  const int32_t nAnel = anel.Length() - 1;
  for (int32_t t = 1; t <= W.HowMany; ++t) {
    if (!TrianguloUtil(W, t)) continue;
    const dTriangle tri = W.Triangle[t];
    const int32_t wv[3] = {tri.vv0, tri.vv1, tri.vv2};
    TPonto p[3];
    for (int k = 0; k < 3; ++k)
      p[k] = Ponto(W.Vertex[wv[k]].x + dtx, W.Vertex[wv[k]].y + dty, W.Vertex[wv[k]].z);
    if (!pontointerno(anel, Centroid(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y), nAnel)) continue;
    int32_t idx[3];
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
      idx[k] = IndicePontoDelaunay(alvo, p[k].x, p[k].y, p[k].z);
      if (idx[k] < 0) {
        idx[k] = alvo.tPoints;
        ok = AcrescentaVertice(alvo, static_cast<double>(p[k].x), static_cast<double>(p[k].y),
                               static_cast<double>(p[k].z));
      }
    }
    if (ok) AcrescentaTriangulo(alvo, idx[0], idx[1], idx[2]);
  }
}

// ---- the slopes of the platform ----

namespace {

// The work model the slope faces are meshed in, in the platform model's coordinates; none
// when memory ran out.
std::unique_ptr<TDelaunay> ModeloDeTrabalhoTalude(const TDelaunay& Material, const TDelaunay& PlanoRef) {
  auto W = std::make_unique<TDelaunay>();
  W->CriarMemoriaCorrelacao = true;
  W->AnteciparAlocacaoMemoriaEdges = true;
  W->AngMin = 0;
  W->DistMaxima = 10000 * Material.DistMaxima;
  W->EliminarBordas = false;
  W->CalculaObrig = true;
  W->ModeloSobreCurvasdeNivel = true;
  W->InicializarTriangulos();
  W->UsarVizinhos = true;
  W->InicializaMemoriaLinhas(std::min(3 * Material.HowMany + 3 * PlanoRef.HowMany + 500, 100000));
  if (!W->InicializaMemoriaTodos(5000)) return nullptr;
  W->TranslacaoX = Material.TranslacaoX;
  W->TranslacaoY = Material.TranslacaoY;
  return W;
}

// The outline walked clockwise from its northernmost vertex.
Tpontos ContornoHorario(const Tpontos& area) {
  Tpontos V = retirapontosduplicados(copiaArea(area));
  if (!V.empty()) V = ReOrdenaPontos(V, pontoaonorte(V));
  if (!sentidohorario(V)) V = InverterSentido(V);
  return V;
}

// Vertex i of the closed outline V, for any i.
const TPonto& VerticeCiclico(const Tpontos& V, int32_t i) {
  const int32_t n = V.Length();
  return V[((i % n) + n) % n];
}

// The far end of the slope edge from vertex i: out along the bisector of its corner, at
// kComprimentoTalude across both adjoining edges, `subida` above the vertex.
TPonto PontoLongeTalude(const Tpontos& V, int32_t i, Extended subida) {
  const TPonto& A = VerticeCiclico(V, i - 1);
  const TPonto& P = VerticeCiclico(V, i);
  const TPonto& B = VerticeCiclico(V, i + 1);
  const Extended delta = deflexao2(A, P, B);
  const Extended c = std::cos(std::fabs(delta) / 2 * kPi / 180);
  const Extended d = c != 0 ? kComprimentoTalude / c : kComprimentoTalude;
  Extended beta = Mediatriz(A, P, B);
  if (Azimutedentroarea(V, P, beta)) {
    beta += 180;
    if (beta >= 360) beta -= 360;
  }
  const Extended r = beta * kPi / 180;
  return Ponto(P.x + d * std::sin(r), P.y + d * std::cos(r), P.z + subida);
}

// A crossing P is where the slope of edge C-N meets the terrain only when it is the first
// meeting on its way out from the edge, on the face that applies there: falling where the
// terrain at the edge is lower than the platform, rising where it is higher. A face 10000 long
// also pierces terrain beyond that meeting (a rock behind the beach the slope came down to),
// and such points would make the slope line zigzag between both.
bool PrimeiroEncontro(TerrenoIndexado& terreno, const TPonto& C, const TPonto& N, const TPonto& P) {
  const Extended dx = N.x - C.x, dy = N.y - C.y, l2 = dx * dx + dy * dy;
  const Extended u = l2 > 0 ? ((P.x - C.x) * dx + (P.y - C.y) * dy) / l2 : 0;
  const Extended t = std::clamp(u, Extended{0}, Extended{1});
  const TPonto F = Ponto(C.x + t * dx, C.y + t * dy, C.z + t * (N.z - C.z));
  if (std::fabs(P.x - F.x) < 1e-9 && std::fabs(P.y - F.y) < 1e-9) return true;
  const Extended zt = terreno.Cota(F.x, F.y);
  if (zt != kSemCota && std::fabs(zt - F.z) > 1e-9 && (P.z < F.z) != (zt < F.z)) return false;
  const Extended k = 1 - 1e-9L;
  const TPonto Q = Ponto(F.x + k * (P.x - F.x), F.y + k * (P.y - F.y), F.z + k * (P.z - F.z));
  return terreno.Cruzamentos(F, Q, false).empty();
}

// The line where the rising and the falling faces of edge C-N meet the terrain, ordered from
// C to N; FC and FN are the far ends of the rising faces. E receives the terrain's crossings
// of the edge itself, ordered from N to C.
Tpontos LinhaTaludeDoLado(const TDelaunay& PlanoRef, TerrenoIndexado& terreno, const Tpontos& areaMaterial,
                          const TPonto& C, const TPonto& N, TPonto FC, TPonto FN, Extended subida, Tpontos& E) {
  Tpontos L;
  auto junta = [&](const Tpontos& achados) {
    Tpontos novos;
    for (const TPonto& p : achados)
      if (PrimeiroEncontro(terreno, C, N, p)) novos.Append(p);
    L = AdicionaPontosInternos(0, areaMaterial, L, novos);
  };
  junta(terreno.Cruzamentos(C, FC, true));
  junta(terreno.Cruzamentos(N, FN, true));
  junta(EncontrarIntersecaoTriangulacaoTriangulo(PlanoRef, C, N, FC));
  junta(EncontrarIntersecaoTriangulacaoTriangulo(PlanoRef, N, FC, FN));
  FC.z = C.z - subida;
  FN.z = N.z - subida;
  junta(terreno.Cruzamentos(C, FC, true));
  junta(EncontrarIntersecaoTriangulacaoTriangulo(PlanoRef, C, N, FC));
  junta(terreno.Cruzamentos(N, FN, true));
  junta(EncontrarIntersecaoTriangulacaoTriangulo(PlanoRef, N, FC, FN));

  E = OrdenaPontosLado(terreno.Cruzamentos(C, N, false), N, C);
  for (const TPonto& p : E) L.Append(p);
  return retirapontosduplicados2(OrdenaPontosLado(L, C, N));
}

// The platform vertices whose slope meets no terrain, neither rising nor falling along the
// corner's bisector, though the vertex does not lie on the terrain: the terrain ends before
// the slope reaches it (or lies beyond the slope's length), so the slope faces there are left
// out and the volume misses them.
int32_t VerticesSemEncontro(TerrenoIndexado& terreno, const Tpontos& V, Extended subida) {
  int32_t k = 0;
  for (int32_t i = 0; i < V.Length(); ++i) {
    const TPonto& C = V[i];
    const Extended zt = terreno.Cota(C.x, C.y);
    if (zt != kSemCota) {
      if (std::fabs(zt - C.z) <= 1e-6) continue;
      TPonto F = PontoLongeTalude(V, i, subida);
      if (!terreno.Cruzamentos(C, F, false).empty()) continue;
      F.z = C.z - subida;
      if (!terreno.Cruzamentos(C, F, false).empty()) continue;
    }
    ++k;
  }
  return k;
}

// Sorts, shades and colours the platform model once the faces are in.
void ArrumaModeloTalude(TDelaunay& Material, const std::function<void()>& calculaNormais) {
  Material.OrdenarTrianguloseVizinhos(Material, 1, Material.UltimoTriangulo());
  Material.QuickSortTrianguloNormal(Material.Triangle, Material.Vertex, 1, Material.UltimoTriangulo());
  if (calculaNormais) calculaNormais();
  Material.ColorirTriangulacao(255, 0, 0);
}

}  // namespace

bool CalcularAreaTalude(TDelaunay& Material, const TDelaunay& PlanoRef, TPoligonos& pol, const std::string& textoTalx,
                        const std::string& textoTaly, const std::function<void()>& calculaNormais) {
  const Extended talx = platform::StrToFloat(textoTalx);
  const Extended taly = platform::StrToFloat(textoTaly);
  // A horizontal ratio of zero would raise the slopes without end.
  if (!(talx > 0)) {
    platform::ShowMessage("A inclinação horizontal do talude deve ser maior que zero.");
    return false;
  }
  const Extended subida = kComprimentoTalude * taly / talx;

  auto W = ModeloDeTrabalhoTalude(Material, PlanoRef);
  if (!W) return false;

  const Tpontos V = ContornoHorario(pol.areaMaterial);
  pol.areaTalude = Tpontos();

  // The slopes append vertices from slot tPoints on. A platform read from a file whose last
  // point sits in that slot (a PLY whose faces use its last vertex) keeps it: the slot counts
  // as a point, found by the corner lookup and never written over.
  Material.ContaUltimoPonto();

  const int32_t n = V.Length();
  TerrenoIndexado terreno(PlanoRef);
  // Without a terrain yet (the platform opened first) there is nothing to tell.
  const int32_t semEncontro = n >= 3 && ContaTriangulos(PlanoRef) > 0 ? VerticesSemEncontro(terreno, V, subida) : 0;
  if (n >= 3) {
    for (int32_t i = 0; i < n; ++i) {
      const TPonto C = VerticeCiclico(V, i);
      const TPonto N = VerticeCiclico(V, i + 1);
      const TPonto FC = PontoLongeTalude(V, i, subida);
      const TPonto FN = PontoLongeTalude(V, i + 1, subida);
      Tpontos E;
      const Tpontos L = LinhaTaludeDoLado(PlanoRef, terreno, pol.areaMaterial, C, N, FC, FN, subida, E);
      AdicionaTriangulosTalude(Material, *W, C, N, L, E);
      for (const TPonto& p : L) pol.areaTalude.Append(p);
    }
  }

  pol.areaTalude = retirabolhas(pol.areaTalude);
  if (!pol.areaTalude.empty()) RetiraPontosForadaArea(Material, pol.areaTalude);
  W.reset();
  ArrumaModeloTalude(Material, calculaNormais);
  // The calculation treats its area as a closed ring.
  pol.areaTalude = Fechado(pol.areaTalude);
  pol.Area = pol.areaTalude;
  if (semEncontro > 0)
    platform::Dialogs().MessageBox("Em " + std::to_string(semEncontro) +
                                       " vértice(s) do platô o talude não encontra o terreno: o volume não "
                                       "incluirá o talude nesses trechos.",
                                   "Atenção", platform::MsgIcon::Warning, platform::MsgButtons::Ok);
  return true;
}

}  // namespace UVolume
