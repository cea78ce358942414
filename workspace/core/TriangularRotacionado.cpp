#include "workspace/core/TriangularRotacionado.h"

void TriangularRotacionado(TDelaunay& modelo, bool rotacionar) {
  // Once the external triangulator is in use, later runs are not turned.
  if (modelo.UsarDll) rotacionar = false;

  double px = 0, py = 0;
  Extended a = 0;
  if (rotacionar) modelo.RotacionaPontosInicio(px, py, a);

  const Extended tx = modelo.TranslacaoX;
  const Extended ty = modelo.TranslacaoY;
  modelo.Mesh();

  if (rotacionar) {
    // Mesh shifts every local x, y by what it takes off the translation; the pivot is a
    // local point too and must be shifted alike, or the model moves when turned back.
    const Extended qx = static_cast<Extended>(px) + (tx - modelo.TranslacaoX);
    const Extended qy = static_cast<Extended>(py) + (ty - modelo.TranslacaoY);
    modelo.RotacionaPontos(static_cast<double>(qx), static_cast<double>(qy), a);
  }
}
