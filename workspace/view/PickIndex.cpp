/*
 * Fingerprints models with THash and builds TIndiceEspacial, the per-block boxes that let the
 * frustum test skip whole blocks of items. Work over large arrays is shared out by EmParalelo,
 * with spans taken from an atomic counter. SomaEmBlocos hashes each fixed block on its own and
 * then adds the block values in order, so the result is the same for any number of threads.
 * TIndicesCena keeps up to four indexes keyed by model, kind and fingerprint, and rebuilds an
 * index only when its fingerprint changes.
 */
#include "workspace/view/PickIndex.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

#include "triangulation/Delaunay.h"
#include "triangulation/Flags.h"
#include "workspace/view/Cena.h"

namespace view {

namespace {

// Raw bit pattern of the double, so the hash sees every bit: 0.0 and -0.0 hash apart.
uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

}  // namespace

void EmParalelo(size_t n, size_t passo, const std::function<void(size_t, size_t)>& faz, unsigned hilos) {
  constexpr size_t kPassosPorHilo = 4;  // fewer, and a thread costs more than it saves
  passo = std::max<size_t>(passo, 1);
  // Span count rounded up: n = 10000 and passo = 1000 give 10 spans.
  const size_t passos = (n + passo - 1) / passo;
  std::atomic<size_t> proximo{0};
  auto trabalha = [&] {
    for (size_t b; (b = proximo.fetch_add(1, std::memory_order_relaxed)) < passos;)
      faz(b * passo, std::min(n, (b + 1) * passo));
  };
  if (hilos == 0) hilos = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  // Helper threads are capped at one per four spans: 10 spans allow at most 2 helpers whatever
  // hilos is. With 3 spans or fewer, only the calling thread works.
  const size_t extras = std::min<size_t>(hilos - 1, passos / kPassosPorHilo);
  std::vector<std::thread> ajudantes;
  ajudantes.reserve(extras);
  try {
    for (size_t t = 0; t < extras; ++t) ajudantes.emplace_back(trabalha);
  } catch (const std::system_error&) {
    // No more threads to be had: those started and this one share the spans.
  }
  // The calling thread takes spans too, and it is the only worker when no helper could be started.
  trabalha();
  for (std::thread& t : ajudantes) t.join();
}

void SomaEmBlocos(THash& h, size_t n, const std::function<void(THash&, size_t, size_t)>& soma, unsigned hilos) {
  constexpr size_t kItens = size_t(1) << 14;  // per block
  const size_t blocos = (n + kItens - 1) / kItens;
  std::vector<uint64_t> valores(blocos);
  EmParalelo(
      n, kItens,
      [&](size_t a, size_t b) {
        THash x;
        soma(x, a, b);
        // Each block writes only its own slot, so no lock is needed.
        valores[a / kItens] = x.Valor();
      },
      hilos);
  // Item and block counts go in first, so inputs of different lengths differ even when their block
  // values agree.
  h.Soma(uint64_t(n), uint64_t(blocos), 0, 0);
  for (size_t b = 0; b < blocos; ++b) h.Soma(valores[b]);
}

void SomaVertices(THash& h, const TDelaunay& m, int32_t primeiro, int32_t last, bool cores, unsigned hilos) {
  const bool extra = m.MemoriaCorExtraAlocada;
  const int32_t nExtra = m.CorExtra.Count();
  // This header holds the sizes and whether extra colours exist, so resizing an array changes the
  // fingerprint even when the hashed slots stay the same.
  h.Soma(uint64_t(last), uint64_t(extra), uint64_t(nExtra), uint64_t(m.Vertex.Count()));
  if (last < primeiro) return;
  const dVertex* vertices = &m.Vertex[primeiro];
  // Extra colours are indexed by absolute vertex number i, not by the offset k, and only slots
  // below their count are mixed in.
  const dCorRGB* corExtra = extra && nExtra > 0 ? m.CorExtra.data() : nullptr;
  SomaEmBlocos(
      h, size_t(last - primeiro) + 1,
      [&](THash& x, size_t a, size_t b) {
        if (!cores) {
          for (size_t k = a; k < b; ++k) {
            const dVertex& v = vertices[k];
            // Without colours, only the deleted flag and the hidden bit are taken, so recolouring
            // or selecting does not force a rebuild.
            x.Soma(Bits(v.x), Bits(v.y), Bits(v.z), uint64_t(v.invalido) | uint64_t(v.Diversos & kDiversosEscondido) << 8);
          }
          return;
        }
        for (size_t k = a; k < b; ++k) {
          const dVertex& v = vertices[k];
          const int32_t i = primeiro + int32_t(k);
          uint64_t f = uint64_t(v.r) | uint64_t(v.g) << 8 | uint64_t(v.b) << 16 | uint64_t(v.invalido) << 24 |
                       uint64_t(v.Diversos) << 32;
          if (corExtra && i < nExtra) {
            const dCorRGB& c = corExtra[i];
            f |= uint64_t(c.R) << 40 | uint64_t(c.G) << 48 | uint64_t(c.B) << 56;
          }
          x.Soma(Bits(v.x), Bits(v.y), Bits(v.z), f);
        }
      },
      hilos);
}

void SomaTriangulos(THash& h, const TDelaunay& m, int32_t last, uint8_t mascara, unsigned hilos) {
  h.Soma(uint64_t(last), uint64_t(m.Triangle.Count()), mascara, 0);
  if (last < 1) return;
  const dTriangle* triangulos = &m.Triangle[1];
  SomaEmBlocos(
      h, size_t(last),
      [&](THash& x, size_t a, size_t b) {
        for (size_t k = a; k < b; ++k) {
          const dTriangle& t = triangulos[k];
          // Corners are narrowed to 32 bits first, so a negative corner fills only the low half of
          // the word.
          x.Soma(uint64_t(uint32_t(t.vv0)), uint64_t(uint32_t(t.vv1)), uint64_t(uint32_t(t.vv2)),
                 uint64_t(t.Invalido) | uint64_t(t.Diversos & mascara) << 8);
        }
      },
      hilos);
}

// Lists only the ids and sizes the sphere and block arrays. They stay unfilled until
// EsferasTriangulos has run over every item.
void TIndiceEspacial::EscolheTriangulos(const TDelaunay& m) {
  esferas_.clear();
  ids_.clear();
  blocos_.clear();
  const int32_t last = m.UltimoTriangulo();
  ids_.reserve(size_t(std::max(last, 0)));
  for (int32_t i = 1; i <= last; ++i) {
    const dTriangle& t = m.Triangle[i];
    if (!TrianguloValido(m, t) || t.Invalido || (t.Diversos & kDiversosEscondido)) continue;
    ids_.push_back(i);
  }
  esferas_.resize(ids_.size());
  blocos_.resize((ids_.size() + kBloco - 1) / kBloco);
}

void TIndiceEspacial::EsferasTriangulos(const TDelaunay& m, size_t a, size_t b) {
  for (size_t k = a; k < b; ++k) EsferaTriangulo(m, m.Triangle[ids_[k]], esferas_[k].c, esferas_[k].r);
  // Closes every block that starts in a .. b-1. That is why a must be a multiple of kBloco:
  // threads then never close the same block.
  for (size_t q = a / kBloco; q * kBloco < b; ++q) FechaBloco(q);
}

void TIndiceEspacial::MontaTriangulos(const TDelaunay& m) {
  EscolheTriangulos(m);
  // Spans of 16 blocks (4096 items) are multiples of kBloco, as EsferasTriangulos requires.
  EmParalelo(Tamanho(), 16 * kBloco, [&](size_t a, size_t b) { EsferasTriangulos(m, a, b); });
}

void TIndiceEspacial::MontaPontos(const TDelaunay& m) {
  esferas_.clear();
  ids_.clear();
  const int32_t last = m.UltimoPonto();
  for (int32_t i = 1; i <= last; ++i) {
    const dVertex& v = m.Vertex[i];
    if (v.invalido || (v.Diversos & kDiversosEscondido)) continue;
    // Points get a unit radius for the frustum test.
    esferas_.push_back({QVector3D(float(v.x), float(v.y), float(v.z)), 1.0f});
    ids_.push_back(i);
  }
  FechaBlocos();
}

void TIndiceEspacial::FechaBlocos() {
  blocos_.resize((esferas_.size() + kBloco - 1) / kBloco);
  for (size_t b = 0; b < blocos_.size(); ++b) FechaBloco(b);
}

void TIndiceEspacial::FechaBloco(size_t q) {
  // The box starts inverted, so the first item sets it. Any coordinate or radius that is not
  // finite marks the block for per-item testing.
  TBloco b{{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}, HUGE_VAL, -HUGE_VAL, true};
  const size_t a = q * kBloco;
  for (size_t k = a; k < std::min(a + kBloco, esferas_.size()); ++k) {
    const TEsfera& s = esferas_[k];
    const double c[3] = {s.c.x(), s.c.y(), s.c.z()};
    for (int d = 0; d < 3; ++d) {
      b.finito = b.finito && std::isfinite(c[d]);
      b.min[d] = std::min(b.min[d], c[d]);
      b.max[d] = std::max(b.max[d], c[d]);
    }
    b.finito = b.finito && std::isfinite(s.r);
    b.rmin = std::min(b.rmin, double(s.r));
    b.rmax = std::max(b.rmax, double(s.r));
  }
  blocos_[q] = b;
}

int TIndiceEspacial::Classifica(const TBloco& b, const TFrustum& f) {
  if (!b.finito) return 0;
  bool dentro = true;
  for (const QVector4D& p : f.planos) {
    const double n[3] = {p.x(), p.y(), p.z()};
    // For each plane, dmin and dmax bound n·x + w over the box corners, and soma bounds the size
    // of the terms, which sets the rounding margin.
    double dmin = p.w(), dmax = p.w(), soma = std::fabs(p.w());
    for (int d = 0; d < 3; ++d) {
      const double a = n[d] * b.min[d], z = n[d] * b.max[d];
      dmin += std::min(a, z);
      dmax += std::max(a, z);
      soma += std::max(std::fabs(a), std::fabs(z));
    }
    // Far wider than the rounding of the single-precision test of one item.
    const double folga = 1e-5 * soma + 1e-6;
    if (!std::isfinite(dmin) || !std::isfinite(dmax)) return 0;
    // Even the farthest centre plus the largest radius is behind this plane, so every sphere in
    // the block is outside.
    if (dmax + b.rmax < -folga) return -1;
    // Some sphere could reach past this plane, so the block is not wholly inside, but it may still
    // be partly visible.
    if (dmin < -b.rmin + folga) dentro = false;
  }
  return dentro ? 1 : 0;
}

TIndicesCena::TEntrada& TIndicesCena::Entrada(const TDelaunay& m, bool pontos, uint64_t impressao) {
  // The same model has separate entries for its triangle index and its point index.
  for (auto& e : entradas_)
    if (e && e->modelo == &m && e->pontos == pontos) {
      if (e->impressao != impressao) {
        e->impressao = impressao;
        if (pontos) e->indice.MontaPontos(m);
        else e->indice.MontaTriangulos(m);
      }
      return *e;
    }
  // No entry matches, so the slots are reused in turn. The slot filled longest ago is evicted even
  // if it was used recently.
  auto& e = entradas_[proxima_];
  proxima_ = (proxima_ + 1) % entradas_.size();
  e = std::make_unique<TEntrada>();
  e->modelo = &m;
  e->pontos = pontos;
  e->impressao = impressao;
  if (pontos) e->indice.MontaPontos(m);
  else e->indice.MontaTriangulos(m);
  return *e;
}

uint64_t TIndicesCena::ImpressaoVertices(const TDelaunay& m) {
  for (const auto& [modelo, impressao] : vertices_)
    if (modelo == &m) return impressao;
  THash h;
  h.Soma(uint64_t(m.tPoints));
  // Covers every slot, 0 through Count-1, without colours, and the result is cached for the rest
  // of the pass.
  SomaVertices(h, m, 0, m.Vertex.Count() - 1, false);
  vertices_.emplace_back(&m, h.Valor());
  return vertices_.back().second;
}

const TIndiceEspacial& TIndicesCena::Triangulos(const TDelaunay& m) {
  THash h;
  h.Soma(ImpressaoVertices(m));
  // Only the hidden bit of the triangle flags counts, matching the rule EscolheTriangulos uses.
  SomaTriangulos(h, m, m.UltimoTriangulo(), kDiversosEscondido);
  return Entrada(m, false, h.Valor()).indice;
}

const TIndiceEspacial& TIndicesCena::Pontos(const TDelaunay& m) {
  // Whether the slot after the points holds one follows the triangles, not the vertices.
  THash h;
  h.Soma(ImpressaoVertices(m), uint64_t(m.UltimoPonto()), 0, 0);
  return Entrada(m, true, h.Valor()).indice;
}

}  // namespace view
