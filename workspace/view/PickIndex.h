#pragma once
// The shown triangles or points of a model with the spheres the frustum test takes, grouped in
// blocks of consecutive items (models are kept in spatial order, so a block covers a small
// patch) with a box around each block. A frustum test passes over a block that lies wholly
// inside or wholly outside at once; inside a block that the frustum cuts every item gets the
// very test of the drawing, so the items chosen are always the same. Frames, the selection
// pass and the contour lines use it; a fingerprint of the model says when it is out of date.
#include <QVector3D>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "workspace/view/Camera.h"

class TDelaunay;

namespace view {

// Four independent lanes, so that the fingerprint of a large model costs little more than
// reading it. Each step is a bijection of the lane for a given word, so one changed word
// always changes the result.
class THash {
 public:
  void Soma(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    l_[0] = Passo(l_[0], a);
    l_[1] = Passo(l_[1], b);
    l_[2] = Passo(l_[2], c);
    l_[3] = Passo(l_[3], d);
  }
  void Soma(uint64_t a) { Soma(a, 0, 0, 0); }
  uint64_t Valor() const {
    uint64_t h = 0;
    for (uint64_t l : l_) h = Passo(h, l);
    return h;
  }

 private:
  static uint64_t Passo(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return (h << 29) | (h >> 35);
  }
  uint64_t l_[4] = {1, 2, 3, 4};
};

// Calls faz(a, b) over items 0 .. n-1 in spans of passo items (the last may be shorter),
// spread over up to hilos threads (0: as many as the machine has, up to eight); spans run in
// no fixed order, so faz must only write what belongs to its own span. Small inputs stay on
// the calling thread.
void EmParalelo(size_t n, size_t passo, const std::function<void(size_t, size_t)>& faz, unsigned hilos = 0);

// Items 0 .. n-1 taken in fixed blocks, each block hashed from fresh lanes by
// soma(block, first, end), the values of the blocks then added to h in order: the value does
// not depend on how the blocks are shared among threads. A large input is shared among up to
// hilos threads (0: as many as the machine has, up to eight), so that the fingerprint of a
// large model costs a fraction of reading it on one core.
void SomaEmBlocos(THash& h, size_t n, const std::function<void(THash&, size_t, size_t)>& soma, unsigned hilos = 0);

// Positions and flags of the vertex slots primeiro .. last, with both colour sources (cores)
// or with the hidden bit alone.
void SomaVertices(THash& h, const TDelaunay& m, int32_t primeiro, int32_t last, bool cores = true,
                  unsigned hilos = 0);
// Corners, deleted flags and the flag bits in mascara of the triangles 1 .. last.
void SomaTriangulos(THash& h, const TDelaunay& m, int32_t last, uint8_t mascara = 0xFF, unsigned hilos = 0);

class TIndiceEspacial {
 public:
  // The shown (valid, not deleted, not hidden) triangles of m, or its shown points.
  void MontaTriangulos(const TDelaunay& m);
  void MontaPontos(const TDelaunay& m);

  // MontaTriangulos in two steps, so that a caller can fill its own per-item data in the same
  // pass over the corners: EscolheTriangulos lists the shown triangles; EsferasTriangulos then
  // completes items a .. b-1 (a a multiple of kBloco, b one too or the end) and may run for
  // disjoint spans on several threads at once.
  static constexpr size_t kBloco = 256;
  void EscolheTriangulos(const TDelaunay& m);
  void EsferasTriangulos(const TDelaunay& m, size_t a, size_t b);

  size_t Tamanho() const { return ids_.size(); }
  // Triangle or vertex number of item k.
  int32_t Id(size_t k) const { return ids_[k]; }

  // Calls corrida(first, count) for each run of consecutive items not outside f, in order.
  template <class F>
  void Visiveis(const TFrustum& f, F corrida) const {
    size_t inicio = 0, fim = 0;  // the open run
    auto poe = [&](size_t a, size_t b) {
      if (a != fim) {
        if (fim > inicio) corrida(inicio, fim - inicio);
        inicio = a;
      }
      fim = b;
    };
    for (size_t b = 0; b < blocos_.size(); ++b) {
      const size_t a0 = b * kBloco, a1 = std::min(a0 + kBloco, ids_.size());
      switch (Classifica(blocos_[b], f)) {
        case 1: poe(a0, a1); break;
        case -1: break;
        default:
          for (size_t k = a0; k < a1; ++k)
            if (!f.EsferaFora(esferas_[k].c, esferas_[k].r)) poe(k, k + 1);
      }
    }
    if (fim > inicio) corrida(inicio, fim - inicio);
  }

 private:
  struct TEsfera {
    QVector3D c;
    float r;
  };
  struct TBloco {
    double min[3], max[3];
    double rmin, rmax;
    bool finito;
  };
  // 1: every item inside, -1: every item outside, 0: test each.
  static int Classifica(const TBloco& b, const TFrustum& f);
  void FechaBlocos();
  void FechaBloco(size_t b);

  std::vector<TEsfera> esferas_;
  std::vector<int32_t> ids_;
  std::vector<TBloco> blocos_;
};

// The indexes of the models the selection pass has seen, each kept while its model's
// positions, corners and flags stay the same.
class TIndicesCena {
 public:
  const TIndiceEspacial& Triangulos(const TDelaunay& m);
  const TIndiceEspacial& Pontos(const TDelaunay& m);
  // A new pass: the models may have changed since the last one. Within a pass the
  // fingerprint of a model's vertices is taken once.
  void NovaPassagem() { vertices_.clear(); }

 private:
  uint64_t ImpressaoVertices(const TDelaunay& m);
  std::vector<std::pair<const TDelaunay*, uint64_t>> vertices_;
  struct TEntrada {
    const TDelaunay* modelo = nullptr;
    bool pontos = false;
    uint64_t impressao = 0;
    TIndiceEspacial indice;
  };
  TEntrada& Entrada(const TDelaunay& m, bool pontos, uint64_t impressao);
  std::array<std::unique_ptr<TEntrada>, 4> entradas_;
  size_t proxima_ = 0;
};

}  // namespace view
