/*
 * Releases a document's six surface models, nulling each pointer so a repeated release deletes
 * nothing.
 */
#include "workspace/Documento.h"

#include "triangulation/Delaunay.h"

TDocumento::~TDocumento() { LiberarModelos(); }

void TDocumento::LiberarModelos() {
  for (TDelaunay** m : {&PlanoRef, &Material, &MaterialInicial, &MaterialAux, &PlanoRefInicial, &PlanoRefAux}) {
    delete *m;
    *m = nullptr;
  }
}
