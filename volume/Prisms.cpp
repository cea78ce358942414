// Cut and fill: the signed volume of the vertical prism between each measured triangle and the
// reference, with triangles that cross the reference split along the meeting line.
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "platform/DelphiNum.h"
#include "platform/Runtime.h"
#include "triangulation/Flags.h"
#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

namespace UVolume {

namespace {

// x, y, surface elevation in z, reference elevation in vert.
TPonto Vertice(double x, double y, Extended z, Extended r) {
  TPonto p;
  p.x = x;
  p.y = y;
  p.z = z;
  p.vert = r;
  return p;
}

void Soma(Extended v, Extended& corte, Extended& aterro) {
  if (v < 0) corte += v;
  else aterro += v;
}

bool Concordam(Extended a, Extended b) { return (a >= 0 && b >= 0) || (a <= 0 && b <= 0); }

// Where the surface meets the reference along the side P1->Q, in the vertical section.
TPonto Encontro(const TPonto& p1, const TPonto& q) {
  const Extended s0 = dist2pt(p1, q);
  TPonto a, b, c, d;
  a.x = 0;
  a.y = p1.z;
  b.x = s0;
  b.y = q.z;
  c.x = 0;
  c.y = p1.vert;
  d.x = s0;
  d.y = q.vert;
  const TPonto s = inters2(a, b, c, d);
  TPonto r;
  if (!s.fora) return r;  // r.fora false: no crossing
  r = polar(p1, azimute(p1.y, p1.x, q.y, q.x), s.x);
  r.z = s.y;
  r.vert = s.y;
  r.fora = true;
  return r;
}

}  // namespace

Extended VolumePrisma(const TPonto& p1, const TPonto& p2, const TPonto& p3) {
  const Extended a = std::fabs((p2.x - p1.x) * (p3.y - p1.y) - (p3.x - p1.x) * (p2.y - p1.y));
  return a * ((p1.z + p2.z + p3.z) - (p1.vert + p2.vert + p3.vert)) / 6;
}

void SomaTriangulo(const TPonto& v1, const TPonto& v2, const TPonto& v3, Extended& corte, Extended& aterro) {
  const Extended d[3] = {v1.z - v1.vert, v2.z - v2.vert, v3.z - v3.vert};
  const bool algumAcima = d[0] > 0 || d[1] > 0 || d[2] > 0;
  const bool algumAbaixo = d[0] < 0 || d[1] < 0 || d[2] < 0;
  if (!(algumAcima && algumAbaixo)) {
    Soma(VolumePrisma(v1, v2, v3), corte, aterro);
    return;
  }
  const TPonto* v[3] = {&v1, &v2, &v3};
  // The last agreeing pair decides the pivot.
  int piv = 0;
  if (Concordam(d[0], d[1])) piv = 2;
  if (Concordam(d[0], d[2])) piv = 1;
  if (Concordam(d[1], d[2])) piv = 0;
  const TPonto& P1 = *v[piv];
  const TPonto& P2 = *v[piv == 0 ? 1 : 0];
  const TPonto& P3 = *v[piv == 2 ? 1 : 2];
  const TPonto I1 = Encontro(P1, P2);
  const TPonto I2 = Encontro(P1, P3);
  if (!I1.fora || !I2.fora) {
    Soma(VolumePrisma(v1, v2, v3), corte, aterro);
    return;
  }
  Soma(VolumePrisma(P1, I1, I2), corte, aterro);
  Soma(VolumePrisma(P2, P3, I1), corte, aterro);
  Soma(VolumePrisma(P3, I2, I1), corte, aterro);
}

ResultadoPrismas CalculaPrismas(TDelaunay& Material, const TDelaunay& PlanoRef, bool VolPlano, Extended CotaPlano,
                                platform::IProgressBar* pb, int32_t nProgresso) {
  ResultadoPrismas res;
  const int32_t nm = std::min<int32_t>(Material.HowMany, Material.Triangle.Count() - 1);
  if (nProgresso < 0) nProgresso = Material.HowMany;
  const Extended passo30 = static_cast<Extended>(nProgresso) / 30;
  const int64_t passo = passo30 > 1 ? platform::Round(passo30) : 0;

  tlimitsTri caixas(static_cast<size_t>(2 * PlanoRef.HowMany + 1));
  for (int32_t t = 1; t <= PlanoRef.HowMany; ++t) caixas[static_cast<size_t>(t)] = CalculaLimitesTri(PlanoRef, t);
  // PlanoRef and its boxes stay as they are until the end of this call.
  TIndiceCaixas indice;
  if (!VolPlano && IndiceCaixasEmUso()) indice = TIndiceCaixas(PlanoRef, caixas);
  int32_t hint = 1;
  std::vector<bool> contado(static_cast<size_t>(Material.Vertex.Count()), false);
  int64_t contador = 0;

  // The triangles run in x order and their corners lie anywhere in the vertex array: the
  // corners of a triangle a little ahead are fetched early.
  constexpr int32_t kAdiante = 16;
  const int32_t nVert = Material.Vertex.Count();
  for (int32_t t = 1; t <= nm; ++t) {
    if (t + kAdiante <= nm) {
      const dTriangle& f = Material.Triangle[t + kAdiante];
      for (const int32_t v : {f.vv0, f.vv1, f.vv2})
        if (v >= 0 && v < nVert) __builtin_prefetch(&Material.Vertex[v]);
    }
    const dTriangle& tri = Material.Triangle[t];
    if (tri.Invalido) continue;
    if (++contador >= passo) {
      contador = 0;
      if (pb) pb->SetPosition(pb->Position() + 1);
      platform::ProcessMessages();
    }
    const int32_t idx[3] = {tri.vv0, tri.vv1, tri.vv2};
    Extended r[3];
    bool falta[3] = {false, false, false};
    for (int j = 0; j < 3; ++j) {
      const dVertex& v = Material.Vertex[idx[j]];
      if (VolPlano) {
        r[j] = CotaPlano;
      } else {
        r[j] = InterpolaTriangulo(PlanoRef, hint, v.x, v.y);
        if (r[j] < kLimiteCotaValida) r[j] = Interpola2(PlanoRef, hint, v.x, v.y, caixas, indice);
      }
      // A constant reference that is itself "not found" counts as missing too, so that it
      // never enters a sum.
      falta[j] = r[j] < kLimiteCotaValida;
    }
    if (falta[0] || falta[1] || falta[2]) {
      for (int j = 0; j < 3; ++j) {
        if (!falta[j]) continue;
        Material.Vertex[idx[j]].Diversos |= kDiversosSemReferencia;
        if (!contado[static_cast<size_t>(idx[j])]) {
          contado[static_cast<size_t>(idx[j])] = true;
          ++res.k;
        }
      }
      continue;
    }
    const dVertex& a = Material.Vertex[idx[0]];
    const dVertex& b = Material.Vertex[idx[1]];
    const dVertex& c = Material.Vertex[idx[2]];
    SomaTriangulo(Vertice(a.x, a.y, a.z, r[0]), Vertice(b.x, b.y, b.z, r[1]), Vertice(c.x, c.y, c.z, r[2]), res.corte,
                  res.aterro);
  }
  return res;
}

std::optional<ResultadoVolume> CalcularVolume(platform::IProgressBar& pb, platform::IStatusBar& st,
                                              TDelaunay& Material, TDelaunay& PlanoRef, bool VolPlano,
                                              Extended CotaPlano, const ParametrosVolume& p) {
  try {
    // The progress step follows the triangle count before compaction.
    const int32_t nEntrada = Material.HowMany;
    pb.SetMin(0);
    pb.SetMax(30);
    st.SetPanelText(0, "Calculando Volume . . .");

    PlanoRef.ReduzTriangulosEVertices();
    PlanoRef.OrdenarTrianguloseVizinhos(PlanoRef, 1, PlanoRef.HowMany);
    Material.ReduzTriangulosEVertices();
    Material.OrdenarTrianguloseVizinhos(Material, 1, Material.HowMany);

    const ResultadoPrismas res = CalculaPrismas(Material, PlanoRef, VolPlano, CotaPlano, &pb, nEntrada);

    ResultadoVolume r;
    r.semReferencia = res.k;
    if (res.k == 0) {
      r.corte = p.referenciaMaisBaixa && std::fabs(res.corte) < 0.01 ? 0 : std::fabs(res.corte);
      r.aterro = res.aterro;
      r.aterroEmpolado = res.aterro * p.fator;
      if (p.densidade) r.peso = res.aterro * *p.densidade;
    }
    r.nTriRef = ContaTriangulos(PlanoRef);
    r.nTriSuperf = ContaTriangulos(Material);
    return r;
  } catch (const std::exception&) {
    // Any failure ends the calculation silently.
    return std::nullopt;
  }
}

TextosVolume Textos(const ResultadoVolume& r) {
  const auto numero = [](Extended v, int32_t decimais) { return arruma(platform::FloatToStr(v), 15, 0, decimais); };
  TextosVolume t;
  if (r.semReferencia > 0) {
    t.erro = true;
    t.corte = t.aterro = "ERRO";
    // Nothing of an earlier calculation may stay beside "ERRO" as if it were new.
    t.peso = "";
    t.mensagem = "Não foi possível encontrar a altitude de " + std::to_string(r.semReferencia) +
                 " pontos da superfície sobre a referência.";
    t.tituloMensagem = "Erro na Interpolação";
  } else {
    t.corte = numero(r.corte, 3);
    t.aterro = numero(r.aterro, 3);
    t.aterroEmpolado = numero(r.aterroEmpolado, 3);
    if (r.peso) t.peso = numero(*r.peso, 2);
  }
  t.nTriRef = "NTriRef:" + std::to_string(r.nTriRef);
  t.nTriSuperf = "NTriSuperf:" + std::to_string(r.nTriSuperf);
  t.nTriTotal = "NTriTotal:" + std::to_string(r.nTriRef + r.nTriSuperf);
  return t;
}

}  // namespace UVolume
