#pragma once
// A structural check of a triangulated model, for tests and debug builds.
#include <string>

#include "triangulation/Delaunay.h"

// Checks the valid triangles of 1 .. HowMany: every corner is a vertex number of the model
// (1 .. tPoints-1, within the array), no two of them overlap (interiors that meet beyond
// rounding), and, with `vizinhos`, the neighbour table: each listed neighbour is a valid
// triangle that shares that side and lists this one back on it, and -1 stands only where no
// other valid triangle has the side. Returns a description of the first fault found, empty
// when there is none. O(n log n) for the usual models; a uniform grid finds the candidate
// pairs for the overlap test.
std::string VerificaModelo(const TDelaunay& m, bool vizinhos);
