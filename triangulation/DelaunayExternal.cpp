// The external triangulator path: the model's valid points go to the library, its
// triangles come back numbered from the packed vertex array.
#include <algorithm>
#include <cstdlib>

#include "triangulation/Delaunay.h"
#include "triangulation/UCoreTriAPI.h"

bool TDelaunay::CarregarTriangulador() { return TriangulateLoadDLL(); }

void TDelaunay::MeshTriangleDll() {
  if (!TriangulateLoadDLL()) return;

  // Switched-off points are packed away, so vertex k is position k-1 of the list.
  RetiraPontosInvalidos(Vertex, tPoints);
  const Integer m = tPoints - 1;
  // Fewer than three points make no triangle, and a library may abort on them.
  if (m < 3) {
    HowMany = 0;
    return;
  }

  TTriangulateIO in{};
  TTriangulateIO vorout{};
  if (!NewRealArray(in, 2 * m)) {
    MostraFaltaDeMemoria(2 * static_cast<int64_t>(m), " PointList - ");
    return;
  }
  PRealArray pontos = in.PointList;
  for (Integer k = 0; k < m; ++k) {
    SetRealArray(pontos, 2 * k, Vertex[k + 1].x);
    SetRealArray(pontos, 2 * k + 1, Vertex[k + 1].y);
  }
  in.NumberOfPoints = m;

  // The same record receives the output, as the library allows.
  ExecTriangulate("pczBPNIOQY", &in, &in, &vorout);

  HowMany = 0;
  const Integer nt = in.TriangleList ? in.NumberOfTriangles : 0;
  if (nt > 0 && !Triangle.EnsureCount(nt + 1, " Triangle - ")) {
    // Without room for the result the model keeps no triangles.
  } else {
    for (Integer k = 0; k < nt; ++k) {
      const Integer c0 = in.TriangleList[3 * k], c1 = in.TriangleList[3 * k + 1],
                    c2 = in.TriangleList[3 * k + 2];
      if (c0 < 0 || c0 >= m || c1 < 0 || c1 >= m || c2 < 0 || c2 >= m) continue;
      ++HowMany;
      dTriangle& t = Triangle[HowMany];
      t.vv0 = c0 + 1;
      t.vv1 = c1 + 1;
      t.vv2 = c2 + 1;
      t.Invalido = false;
      // A new triangle is neither hidden nor selected, whatever the slot held before.
      t.id = 0;
      t.Diversos = 0;
    }
  }
  iMaxTriangles = std::max(iMaxTriangles, Triangle.Count());

  if (in.TriangleList && _trifree) _trifree(in.TriangleList);
  std::free(pontos);
}
