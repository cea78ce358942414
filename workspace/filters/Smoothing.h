#pragma once
// Smoothing of a triangulated model's elevations: each vertex moves towards the points around
// it by a distance-weighted share of their height differences. No Qt.
#include <cstdint>

#include "volume/UVolume.h"

class TDelaunay;
namespace platform {
class IProgressBar;
}

namespace filters {

// True when value is one of list.via[0 .. count - 1].
bool EstaNaLista(int32_t value, const UVolume::tVia& list);
// Appends value unless it is in the list already.
void AdicionaVia(UVolume::tVia& list, int32_t value);

// The vertex a and the vertices of the triangles around it, reached by walking the neighbour
// table from triangle t (which holds a); at most ten triangles are visited. A border side
// (no neighbour) keeps the walk on the current triangle.
UVolume::tVia PontosAoRedor(int32_t a, int32_t t, const TDelaunay& model);

// Sorts the triangles with their neighbour table, then smooths every vertex of a valid
// triangle once, in triangle order, in place (later vertices see earlier results). Plan
// positions never change. Advances the progress bar (range 0..30) when one is given. A model
// without triangles is left alone.
void SuavizarVertices(TDelaunay& model, platform::IProgressBar* progress);

}  // namespace filters
