// The external triangulator path. The library link is not wired yet: loading always
// fails, so Triangulate clears UsarDll and takes its own path.
#include "triangulation/Delaunay.h"

bool TDelaunay::CarregarTriangulador() { return false; }

void TDelaunay::MeshTriangleDll() {}
