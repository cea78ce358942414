#include "workspace/view/PickIndex.h"

#include <cmath>
#include <cstring>

#include "triangulation/Delaunay.h"
#include "workspace/view/Cena.h"

namespace view {

namespace {

constexpr uint8_t kOculto = 4;  // Diversos bit 2

uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

}  // namespace

void SomaVertices(THash& h, const TDelaunay& m, int32_t primeiro, int32_t last, bool cores) {
  const bool extra = m.MemoriaCorExtraAlocada;
  const int32_t nExtra = m.CorExtra.Count();
  h.Soma(uint64_t(last), uint64_t(extra), uint64_t(nExtra), uint64_t(m.Vertex.Count()));
  if (!cores) {
    for (int32_t i = primeiro; i <= last; ++i) {
      const dVertex& v = m.Vertex[i];
      h.Soma(Bits(v.x), Bits(v.y), Bits(v.z), uint64_t(v.invalido) | uint64_t(v.Diversos & kOculto) << 8);
    }
    return;
  }
  for (int32_t i = primeiro; i <= last; ++i) {
    const dVertex& v = m.Vertex[i];
    uint64_t f = uint64_t(v.r) | uint64_t(v.g) << 8 | uint64_t(v.b) << 16 | uint64_t(v.invalido) << 24 |
                 uint64_t(v.Diversos) << 32;
    if (extra && i < nExtra) {
      const dCorRGB& c = m.CorExtra[i];
      f |= uint64_t(c.R) << 40 | uint64_t(c.G) << 48 | uint64_t(c.B) << 56;
    }
    h.Soma(Bits(v.x), Bits(v.y), Bits(v.z), f);
  }
}

void SomaTriangulos(THash& h, const TDelaunay& m, int32_t last, uint8_t mascara) {
  h.Soma(uint64_t(last), uint64_t(m.Triangle.Count()), mascara, 0);
  for (int32_t i = 1; i <= last; ++i) {
    const dTriangle& t = m.Triangle[i];
    h.Soma(uint64_t(uint32_t(t.vv0)), uint64_t(uint32_t(t.vv1)), uint64_t(uint32_t(t.vv2)),
           uint64_t(t.Invalido) | uint64_t(t.Diversos & mascara) << 8);
  }
}

void TIndiceEspacial::MontaTriangulos(const TDelaunay& m) {
  esferas_.clear();
  ids_.clear();
  const int32_t last = m.UltimoTriangulo();
  for (int32_t i = 1; i <= last; ++i) {
    const dTriangle& t = m.Triangle[i];
    if (!TrianguloValido(m, t) || t.Invalido || (t.Diversos & kOculto)) continue;
    TEsfera s;
    EsferaTriangulo(m, t, s.c, s.r);
    esferas_.push_back(s);
    ids_.push_back(i);
  }
  FechaBlocos();
}

void TIndiceEspacial::MontaPontos(const TDelaunay& m) {
  esferas_.clear();
  ids_.clear();
  const int32_t last = m.UltimoVertice();
  for (int32_t i = 1; i <= last; ++i) {
    const dVertex& v = m.Vertex[i];
    if (v.invalido || (v.Diversos & kOculto)) continue;
    esferas_.push_back({QVector3D(float(v.x), float(v.y), float(v.z)), 1.0f});
    ids_.push_back(i);
  }
  FechaBlocos();
}

void TIndiceEspacial::FechaBlocos() {
  blocos_.clear();
  for (size_t a = 0; a < esferas_.size(); a += kBloco) {
    TBloco b{{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}, HUGE_VAL, -HUGE_VAL, true};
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
    blocos_.push_back(b);
  }
}

int TIndiceEspacial::Classifica(const TBloco& b, const TFrustum& f) {
  if (!b.finito) return 0;
  bool dentro = true;
  for (const QVector4D& p : f.planos) {
    const double n[3] = {p.x(), p.y(), p.z()};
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
    if (dmax + b.rmax < -folga) return -1;
    if (dmin < -b.rmin + folga) dentro = false;
  }
  return dentro ? 1 : 0;
}

TIndicesCena::TEntrada& TIndicesCena::Entrada(const TDelaunay& m, bool pontos, uint64_t impressao) {
  for (auto& e : entradas_)
    if (e && e->modelo == &m && e->pontos == pontos) {
      if (e->impressao != impressao) {
        e->impressao = impressao;
        if (pontos) e->indice.MontaPontos(m);
        else e->indice.MontaTriangulos(m);
      }
      return *e;
    }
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
  SomaVertices(h, m, 0, m.Vertex.Count() - 1, false);
  vertices_.emplace_back(&m, h.Valor());
  return vertices_.back().second;
}

const TIndiceEspacial& TIndicesCena::Triangulos(const TDelaunay& m) {
  THash h;
  h.Soma(ImpressaoVertices(m));
  SomaTriangulos(h, m, m.UltimoTriangulo(), kOculto);
  return Entrada(m, false, h.Valor()).indice;
}

const TIndiceEspacial& TIndicesCena::Pontos(const TDelaunay& m) {
  return Entrada(m, true, ImpressaoVertices(m)).indice;
}

}  // namespace view
