/*
 * Smooths a triangulated surface by moving each vertex's elevation toward its neighbours.
 * SuavizarVertices visits each vertex once, from the first valid triangle that holds it. It
 * collects the vertices around it with PontosAoRedor, which walks neighbouring triangles through
 * the Vizinhos table, and shifts z by a distance-weighted mean of the neighbours' height
 * differences. Vertices are updated in place, so later vertices read heights that are already
 * smoothed.
 */
#include "workspace/filters/Smoothing.h"

#include <cmath>
#include <vector>

#include "platform/DelphiNum.h"
#include "platform/Progress.h"
#include "triangulation/Delaunay.h"

namespace filters {

namespace {

// 3D distance with each coordinate difference taken at single precision; 0 when the result
// is not a finite number.
long double Distancia(const dVertex& a, const dVertex& b) {
  const long double dx = static_cast<float>(b.x - a.x);
  const long double dy = static_cast<float>(b.y - a.y);
  const long double dz = static_cast<float>(b.z - a.z);
  const long double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  return std::isfinite(d) ? d : 0.0L;
}

bool TrianguloValido(const TDelaunay& m, int32_t t) {
  // Only triangles 1 .. HowMany that also exist in the array count, which also rejects the -1 of a
  // border side.
  return t >= 1 && t <= m.HowMany && t < m.Triangle.Count();
}

}  // namespace

bool EstaNaLista(int32_t value, const UVolume::tVia& list) {
  // Searches only the first count entries, and never past the end of the vector.
  for (int32_t i = 0; i < list.count && i < static_cast<int32_t>(list.via.size()); ++i)
    if (list.via[static_cast<size_t>(i)] == value) return true;
  return false;
}

void AdicionaVia(UVolume::tVia& list, int32_t value) {
  if (filters::EstaNaLista(value, list)) return;
  list.via.resize(static_cast<size_t>(list.count) + 1);
  list.via[static_cast<size_t>(list.count)] = value;
  ++list.count;
}

// The list starts with a itself, then adds the other corners of each triangle visited. Each of
// five rounds makes two steps: across the side at a named first, then across the one named second
// in the current triangle. A vertex that is already listed is not added again.
UVolume::tVia PontosAoRedor(int32_t a, int32_t t, const TDelaunay& model) {
  UVolume::tVia lista;
  filters::AdicionaVia(lista, a);
  // Without a neighbour entry for each triangle, every side acts as a border and only t's own
  // corners get listed.
  const bool temVizinhos = model.Vizinhos.Count() > model.HowMany;
  int32_t first = -1, second = -1;
  for (int vez = 0; vez < 5; ++vez) {
    for (int passo = 1; passo <= 2; ++passo) {
      if (TrianguloValido(model, t)) {
        const dTriangle& T = model.Triangle[t];
        dVizinhos N;
        N.Vizinho_0_1 = N.Vizinho_1_2 = N.Vizinho_2_0 = -1;
        if (temVizinhos) N = model.Vizinhos[t];
        if (T.vv0 == a) {
          first = N.Vizinho_0_1;
          second = N.Vizinho_2_0;
          filters::AdicionaVia(lista, T.vv1);
          filters::AdicionaVia(lista, T.vv2);
        } else if (T.vv1 == a) {
          first = N.Vizinho_0_1;
          second = N.Vizinho_1_2;
          filters::AdicionaVia(lista, T.vv0);
          filters::AdicionaVia(lista, T.vv2);
        } else if (T.vv2 == a) {
          first = N.Vizinho_1_2;
          second = N.Vizinho_2_0;
          filters::AdicionaVia(lista, T.vv0);
          filters::AdicionaVia(lista, T.vv1);
        }
      }
      const int32_t proximo = passo == 1 ? first : second;
      // A border side has no neighbour: the walk stays where it is.
      if (TrianguloValido(model, proximo)) t = proximo;
    }
  }
  return lista;
}

void SuavizarVertices(TDelaunay& model, platform::IProgressBar* progress) {
  if (model.HowMany < 1 || model.Triangle.Count() <= model.HowMany || !model.Vertex.Assigned()) return;
  const int32_t nVertices = model.Vertex.Count();
  // Marks vertices already smoothed, so a corner shared by many triangles moves only once.
  std::vector<bool> feito(static_cast<size_t>(std::max(nVertices, model.tPoints + 1)), false);

  model.OrdenarTrianguloseVizinhos(model, 1, model.HowMany);

  if (progress) {
    progress->SetMin(0);
    progress->SetMax(30);
  }
  // A model of fewer than 15 triangles would give a step of 0: advance at every triangle then.
  const int32_t passo = std::max<int32_t>(1, static_cast<int32_t>(platform::Round(model.HowMany / 30.0L)));

  for (int32_t t = 1; t <= model.HowMany; ++t) {
    if (progress && t % passo == 0) progress->SetPosition(progress->Position() + 1);
    if (model.Triangle[t].Invalido) continue;
    const int32_t cantos[3] = {model.Triangle[t].vv0, model.Triangle[t].vv1, model.Triangle[t].vv2};
    for (int32_t v : cantos) {
      if (v < 0 || v >= nVertices || feito[static_cast<size_t>(v)]) continue;
      const UVolume::tVia L = PontosAoRedor(v, t, model);
      feito[static_cast<size_t>(v)] = true;
      const dVertex& pv = model.Vertex[v];
      long double S = 0;
      // Entry 0 is v itself, so the loop starts at 1; S totals the 3D distances to the neighbours.
      for (int32_t l = 1; l < L.count; ++l) {
        const int32_t w = L.via[static_cast<size_t>(l)];
        if (w == v || w < 0 || w >= nVertices) continue;
        S += Distancia(pv, model.Vertex[w]);
      }
      // Everything around coincides with the vertex: nothing to weigh, so it stays.
      if (S == 0 || L.count < 2) continue;
      long double T = 0;
      for (int32_t m = 1; m < L.count; ++m) {
        const int32_t w = L.via[static_cast<size_t>(m)];
        if (w < 0 || w >= nVertices) continue;
        const dVertex& pw = model.Vertex[w];
        T += Distancia(pv, pw) * (static_cast<long double>(pw.z) - pv.z) / S;
      }
      // T is divided again by the number of neighbours. For example, neighbours at distances 1 and
      // 3 (S = 4) with z differences 2 and -2 give T = (2 - 6) / 4 = -1, so z drops by 1/2.
      model.Vertex[v].z = static_cast<double>(pv.z + T / (L.count - 1));
    }
  }
}

}  // namespace filters
