// Cut and fill: the signed volume of the vertical prism between each measured triangle and the
// reference, with triangles that cross the reference split along the meeting line.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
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

namespace {

// The prisms of one triangle, in the order they are added: one, or three when the triangle
// crosses the reference.
int Prismas(const TPonto& v1, const TPonto& v2, const TPonto& v3, Extended vol[3]) {
  const Extended d[3] = {v1.z - v1.vert, v2.z - v2.vert, v3.z - v3.vert};
  const bool algumAcima = d[0] > 0 || d[1] > 0 || d[2] > 0;
  const bool algumAbaixo = d[0] < 0 || d[1] < 0 || d[2] < 0;
  if (!(algumAcima && algumAbaixo)) {
    vol[0] = VolumePrisma(v1, v2, v3);
    return 1;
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
    vol[0] = VolumePrisma(v1, v2, v3);
    return 1;
  }
  vol[0] = VolumePrisma(P1, I1, I2);
  vol[1] = VolumePrisma(P2, P3, I1);
  vol[2] = VolumePrisma(P3, I2, I1);
  return 3;
}

int32_t gLinhasDosPrismas = 0, gMinimoPrismasPorLinha = 0;
constexpr int32_t kMaxLinhas = 8;
constexpr int32_t kMinimoPorLinha = 16384;
constexpr size_t kMinimoPorParte = 65536;

// The reference elevation under a surface point: first on the hinted triangle, then by the
// box search, which moves the hint. Each thread has its own. The search's answer depends on
// the point alone, so the latest answers are kept in a small table: the triangles around a
// point lie close together in the x order, and the pieces of a merged surface repeat their
// corners without sharing vertices.
class Altitudes {
 public:
  Altitudes(const TDelaunay& ref, const tlimitsTri& caixas, const TIndiceCaixas& indice)
      : ref_(ref), caixas_(caixas), indice_(indice), memo_(kTamanho) {}

  Extended Em(int32_t& hint, double x, double y) {
    const Extended r = InterpolaTriangulo(ref_, hint, x, y);
    if (!(r < kLimiteCotaValida)) return r;
    uint64_t bx, by;
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&by, &y, sizeof by);
    Memo& m = memo_[static_cast<size_t>(((bx * 0x9E3779B97F4A7C15ull) ^ (by * 0xC2B2AE3D27D4EB4Full)) >> (64 - kBits))];
    // Compared by their bits: the same bits are the same point, and a NaN is kept too.
    if (!m.usado || std::memcmp(&m.x, &x, sizeof x) != 0 || std::memcmp(&m.y, &y, sizeof y) != 0) {
      m.usado = true;
      m.x = x;
      m.y = y;
      m.z = Interpola2(ref_, m.hint, x, y, caixas_, indice_);
    }
    hint = m.hint;
    return m.z;
  }

 private:
  static constexpr int kBits = 12;
  static constexpr size_t kTamanho = size_t{1} << kBits;
  struct Memo {
    double x = 0, y = 0;
    Extended z = 0;
    int32_t hint = -1;
    bool usado = false;
  };
  const TDelaunay& ref_;
  const tlimitsTri& caixas_;
  const TIndiceCaixas& indice_;
  std::vector<Memo> memo_;
};

// One surface triangle: the reference elevations of its corners with the hint after each,
// and its prisms.
struct Registro {
  Extended r[3];
  Extended vol[3];
  int32_t hint[3];
  uint8_t n;      // prisms; 0 when a corner has no reference or the triangle is off
  uint8_t falta;  // bit j: corner j has no reference elevation
  bool valido;
};

// A run of consecutive surface triangles.
struct Bloco {
  int32_t t0 = 0, t1 = 0;
  int32_t hintInicial = -1;  // the hint the run was computed from
  std::vector<Registro> reg;
};

struct Prismador {
  const TDelaunay& M;
  bool VolPlano;
  Extended CotaPlano;

  // The prisms from the corners' reference elevations.
  void Fechar(int32_t t, Registro& g) const {
    g.falta = 0;
    g.n = 0;
    // A constant reference that is itself "not found" counts as missing too, so that it
    // never enters a sum.
    for (int j = 0; j < 3; ++j)
      if (g.r[j] < kLimiteCotaValida) g.falta |= static_cast<uint8_t>(1u << j);
    if (g.falta) return;
    const dTriangle& tri = M.Triangle[t];
    const dVertex& a = M.Vertex[tri.vv0];
    const dVertex& b = M.Vertex[tri.vv1];
    const dVertex& c = M.Vertex[tri.vv2];
    g.n = static_cast<uint8_t>(Prismas(Vertice(a.x, a.y, a.z, g.r[0]), Vertice(b.x, b.y, b.z, g.r[1]),
                                       Vertice(c.x, c.y, c.z, g.r[2]), g.vol));
  }

  // The corners' elevations and the prisms of a run, from `hint` on. Correcting a run computed
  // from another hint stops as soon as the hint agrees with the one the run had before the
  // same corner: from there on every answer is the same.
  void Elevacoes(Bloco& b, int32_t hint, Altitudes& alt, bool corrigir) const {
    constexpr int32_t kAdiante = 16;
    const int32_t nVert = M.Vertex.Count();
    int32_t antes = b.hintInicial;
    for (int32_t t = b.t0; t <= b.t1; ++t) {
      if (!corrigir && t + kAdiante <= b.t1) {
        const dTriangle& f = M.Triangle[t + kAdiante];
        for (const int32_t v : {f.vv0, f.vv1, f.vv2})
          if (v >= 0 && v < nVert) __builtin_prefetch(&M.Vertex[v]);
      }
      Registro& g = b.reg[static_cast<size_t>(t - b.t0)];
      const dTriangle& tri = M.Triangle[t];
      if (!corrigir) g.valido = !tri.Invalido;
      if (!g.valido) {
        g.n = g.falta = 0;
        continue;
      }
      const int32_t idx[3] = {tri.vv0, tri.vv1, tri.vv2};
      bool mudou = false;
      for (int j = 0; j < 3; ++j) {
        if (corrigir) {
          if (hint == antes) {
            if (mudou) Fechar(t, g);
            return;
          }
          antes = g.hint[j];
          mudou = true;
        }
        if (VolPlano) {
          g.r[j] = CotaPlano;
        } else {
          const dVertex& v = M.Vertex[idx[j]];
          g.r[j] = alt.Em(hint, v.x, v.y);
        }
        g.hint[j] = hint;
      }
      Fechar(t, g);
    }
  }

  // The hint after a run, given the one before it.
  static int32_t Depois(const Bloco& b, int32_t antes) {
    for (size_t k = b.reg.size(); k-- > 0;)
      if (b.reg[k].valido) return b.reg[k].hint[2];
    return antes;
  }
};

}  // namespace

void SomaTriangulo(const TPonto& v1, const TPonto& v2, const TPonto& v3, Extended& corte, Extended& aterro) {
  Extended vol[3];
  const int n = Prismas(v1, v2, v3, vol);
  for (int k = 0; k < n; ++k) Soma(vol[k], corte, aterro);
}

void LinhasDosPrismas(int32_t linhas, int32_t minimoPorLinha) {
  gLinhasDosPrismas = linhas;
  gMinimoPrismasPorLinha = minimoPorLinha;
}

ResultadoPrismas CalculaPrismas(TDelaunay& Material, const TDelaunay& PlanoRef, bool VolPlano, Extended CotaPlano,
                                platform::IProgressBar* pb, int32_t nProgresso) {
  ResultadoPrismas res;
  const int32_t nm = std::min<int32_t>(Material.HowMany, Material.Triangle.Count() - 1);
  if (nProgresso < 0) nProgresso = Material.HowMany;
  const Extended passo30 = static_cast<Extended>(nProgresso) / 30;
  const int64_t passo = passo30 > 1 ? platform::Round(passo30) : 0;

  const int32_t maxLinhas = gLinhasDosPrismas > 0 ? gLinhasDosPrismas
                                                 : std::clamp<int32_t>(static_cast<int32_t>(std::thread::hardware_concurrency()), 1, kMaxLinhas);
  // Boxes beyond HowMany are never read.
  const size_t nRef = static_cast<size_t>(std::max(PlanoRef.HowMany, 0));
  tlimitsTri caixas(VolPlano ? 1 : nRef + 1);
  // The reference's boxes and grid are built on threads too, in runs of many triangles.
  const size_t minimoParte = gMinimoPrismasPorLinha > 0 ? static_cast<size_t>(gMinimoPrismasPorLinha) : kMinimoPorParte;
  const int32_t partes = static_cast<int32_t>(std::clamp<size_t>(nRef / minimoParte, 1, static_cast<size_t>(maxLinhas)));
  if (!VolPlano)
    EmPartes(partes, nRef, [&](size_t, size_t a, size_t b) {
      for (size_t t = a + 1; t <= b; ++t) caixas[t] = CalculaLimitesTri(PlanoRef, static_cast<int32_t>(t));
    });
  // PlanoRef and its boxes stay as they are until the end of this call.
  TIndiceCaixas indice;
  if (!VolPlano && IndiceCaixasEmUso()) indice = TIndiceCaixas(PlanoRef, caixas, partes);
  std::vector<bool> contado(static_cast<size_t>(Material.Vertex.Count()), false);
  int64_t contador = 0;
  const Prismador prismador{Material, VolPlano, CotaPlano};

  // The elevation under a vertex depends on the hint carried from vertex to vertex, and the
  // sums on their order. Runs of triangles are computed apart, each from a hint of its own;
  // then, in triangle order, each run's first corners are computed again from the hint the
  // run before left, until the hint agrees with the one the run was computed from, and its
  // prisms are added.
  const int32_t minimo = gMinimoPrismasPorLinha > 0 ? gMinimoPrismasPorLinha : kMinimoPorLinha;
  const int32_t linhas = std::clamp(std::max(nm, 0) / minimo, 1, maxLinhas);
  const int32_t tamanho = std::max<int32_t>(1, linhas > 1 ? std::min(minimo / 4, 4096) : 4096);
  const size_t nBlocos = nm >= 1 ? static_cast<size_t>((nm + tamanho - 1) / tamanho) : 0;
  // Runs in flight, each in its own slot, so memory stays bounded whatever the surface.
  const size_t janela = linhas > 1 ? static_cast<size_t>(4 * linhas) : 1;
  std::vector<Bloco> vagas(std::min(janela, std::max<size_t>(nBlocos, 1)));
  const auto preparar = [&](size_t i) -> Bloco& {
    Bloco& b = vagas[i % vagas.size()];
    b.t0 = 1 + static_cast<int32_t>(i) * tamanho;
    b.t1 = std::min(nm, b.t0 + tamanho - 1);
    b.hintInicial = i == 0 ? 1 : -1;
    b.reg.resize(static_cast<size_t>(b.t1 - b.t0 + 1));
    return b;
  };

  Altitudes altPrincipal(PlanoRef, caixas, indice);
  int32_t hint = 1;
  const auto somar = [&](Bloco& b) {
    if (hint != b.hintInicial && !VolPlano) prismador.Elevacoes(b, hint, altPrincipal, true);
    hint = Prismador::Depois(b, hint);
    for (int32_t t = b.t0; t <= b.t1; ++t) {
      const Registro& g = b.reg[static_cast<size_t>(t - b.t0)];
      if (!g.valido) continue;
      if (++contador >= passo) {
        contador = 0;
        if (pb) pb->SetPosition(pb->Position() + 1);
        platform::ProcessMessages();
      }
      if (g.falta) {
        const dTriangle& tri = Material.Triangle[t];
        const int32_t idx[3] = {tri.vv0, tri.vv1, tri.vv2};
        for (int j = 0; j < 3; ++j) {
          if (!(g.falta & (1u << j))) continue;
          Material.Vertex[idx[j]].Diversos |= kDiversosSemReferencia;
          if (!contado[static_cast<size_t>(idx[j])]) {
            contado[static_cast<size_t>(idx[j])] = true;
            ++res.k;
          }
        }
        continue;
      }
      for (int k = 0; k < g.n; ++k) Soma(g.vol[k], res.corte, res.aterro);
    }
  };

  if (linhas == 1) {
    for (size_t i = 0; i < nBlocos; ++i) {
      Bloco& b = preparar(i);
      b.hintInicial = hint;
      prismador.Elevacoes(b, hint, altPrincipal, false);
      somar(b);
    }
    return res;
  }

  std::mutex mtx;
  std::condition_variable cv;
  size_t proximo = 0, somados = 0;
  std::vector<uint8_t> feito(nBlocos, 0);
  bool parar = false;
  std::exception_ptr erro;
  const auto linha = [&] {
    try {
      Altitudes alt(PlanoRef, caixas, indice);
      for (;;) {
        Bloco* b;
        size_t i;
        {
          std::unique_lock<std::mutex> trava(mtx);
          cv.wait(trava, [&] { return parar || proximo >= nBlocos || proximo < somados + vagas.size(); });
          if (parar || proximo >= nBlocos) break;
          i = proximo++;
          b = &preparar(i);
        }
        prismador.Elevacoes(*b, b->hintInicial, alt, false);
        {
          std::lock_guard<std::mutex> trava(mtx);
          feito[i] = 1;
        }
        cv.notify_all();
      }
    } catch (...) {
      std::lock_guard<std::mutex> trava(mtx);
      if (!erro) erro = std::current_exception();
      parar = true;
    }
    cv.notify_all();
  };
  std::vector<std::thread> threads;
  try {
    // A thread that cannot be started stops the others, which are joined below.
    for (int32_t k = 0; k < linhas; ++k) threads.emplace_back(linha);
    for (size_t i = 0; i < nBlocos; ++i) {
      {
        std::unique_lock<std::mutex> trava(mtx);
        cv.wait(trava, [&] { return feito[i] || parar; });
        if (parar) break;
      }
      somar(vagas[i % vagas.size()]);
      {
        std::lock_guard<std::mutex> trava(mtx);
        somados = i + 1;
      }
      cv.notify_all();
    }
  } catch (...) {
    std::lock_guard<std::mutex> trava(mtx);
    if (!erro) erro = std::current_exception();
    parar = true;
  }
  {
    std::lock_guard<std::mutex> trava(mtx);
    parar = true;
  }
  cv.notify_all();
  for (std::thread& th : threads) th.join();
  if (erro) std::rethrow_exception(erro);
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
    Material.QuickSortTriangulo(Material.Triangle, Material.Vizinhos, Material.Vertex, 1, Material.HowMany);

    // The prisms do not read the surface's neighbour table, which is built after them: the
    // reference's boxes and grid are then never held beside the whole table of a merged
    // surface, nor the table's own scratch beside them. It is built on a failure too.
    ResultadoPrismas res;
    try {
      res = CalculaPrismas(Material, PlanoRef, VolPlano, CotaPlano, &pb, nEntrada);
    } catch (...) {
      Material.QuickSortVizinhos(Material.Triangle, Material.Vizinhos, Material.Vertex, 1, Material.HowMany);
      throw;
    }
    Material.QuickSortVizinhos(Material.Triangle, Material.Vizinhos, Material.Vertex, 1, Material.HowMany);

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
