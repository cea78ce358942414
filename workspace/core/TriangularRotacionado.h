#pragma once
// The triangulation step of the main window's triangulation command: optionally turn the
// points so that their bounding-box diagonal runs east, triangulate, and turn them back.
#include "triangulation/Delaunay.h"

// Triangulates `modelo` with Mesh. When `rotacionar` is set and the model does not use the
// external triangulator, the points are turned before and turned back after. Mesh may
// re-base the local coordinates (a new TranslacaoX/TranslacaoY); the pivot follows that
// change, so the world coordinates of the points are the same afterwards.
void TriangularRotacionado(TDelaunay& modelo, bool rotacionar);
