// The triangulator library: the constrained Delaunay triangulation of the points of an
// input record, with its segments as constraints, written back as a triangle list.
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>
#include <CGAL/Triangulation_face_base_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "triangulation/UCoreTriAPI.h"

namespace {
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int32_t, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

bool Tem(const char* switches, char c) { return switches && std::strchr(switches, c) != nullptr; }

// 0 on success; -1 when the input cannot be triangulated (nothing is written then).
int32_t Executa(const char* switches, PTriangulateIO in, PTriangulateIO out) {
  if (!in || !out || in->NumberOfPoints < 0) return -1;
  const int32_t n = in->NumberOfPoints;
  if (n > 0 && !in->PointList) return -1;
  const int32_t base = Tem(switches, 'z') ? 0 : 1;

  std::vector<K::Point_2> pts;
  pts.reserve(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    const double x = in->PointList[2 * k], y = in->PointList[2 * k + 1];
    if (!std::isfinite(x) || !std::isfinite(y)) return -1;
    pts.emplace_back(x, y);
  }
  // Inserted along a space-filling curve, each point is found next to the previous one;
  // in the x order the caller gives, every search would cross the whole width.
  std::vector<size_t> ordem(static_cast<size_t>(n));
  std::iota(ordem.begin(), ordem.end(), size_t{0});
  using Mapa = CGAL::Pointer_property_map<K::Point_2>::type;
  CGAL::spatial_sort(ordem.begin(), ordem.end(),
                     CGAL::Spatial_sort_traits_adapter_2<K, Mapa>(CGAL::make_property_map(pts.data())));

  CDT cdt;
  std::vector<CDT::Vertex_handle> porIndice(static_cast<size_t>(n));
  CDT::Face_handle dica;
  for (const size_t k : ordem) {
    CDT::Vertex_handle v = cdt.insert(pts[k], dica);
    dica = v->face();
    porIndice[k] = v;
  }
  // Indices are assigned after all insertions: the vertex of a coincident group answers to
  // the lowest index that landed on it.
  for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v) v->info() = -1;
  for (int32_t k = 0; k < n; ++k) {
    CDT::Vertex_handle v = porIndice[static_cast<size_t>(k)];
    if (v->info() < 0) v->info() = k;
  }

  if (Tem(switches, 'p') && in->NumberOfSegments > 0) {
    if (!in->SegmentList) return -1;
    for (int32_t s = 0; s < in->NumberOfSegments; ++s) {
      const int32_t a = in->SegmentList[2 * s] - base, b = in->SegmentList[2 * s + 1] - base;
      if (a < 0 || a >= n || b < 0 || b >= n) return -1;
      CDT::Vertex_handle va = porIndice[static_cast<size_t>(a)], vb = porIndice[static_cast<size_t>(b)];
      if (va != vb) cdt.insert_constraint(va, vb);
    }
  }

  const size_t nt = cdt.number_of_faces();
  auto* lista = static_cast<int32_t*>(std::malloc(3 * (nt > 0 ? nt : 1) * sizeof(int32_t)));
  if (!lista) return -1;
  size_t k = 0;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    // Clockwise, as the surface model keeps its triangles.
    lista[3 * k] = f->vertex(0)->info() + base;
    lista[3 * k + 1] = f->vertex(2)->info() + base;
    lista[3 * k + 2] = f->vertex(1)->info() + base;
    ++k;
  }
  out->TriangleList = lista;
  out->NumberOfTriangles = static_cast<int32_t>(k);
  out->NumberOfCorners = 3;
  out->NumberOfTriangleAttributes = 0;
  return 0;
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t triangulate(const char* switches, PTriangulateIO in,
                                                           PTriangulateIO out, PTriangulateIO vorout) {
  try {
    return Executa(switches, in, out);
  } catch (...) {
    return -1;
  }
}

__attribute__((visibility("default"))) void trifree(void* memptr) { std::free(memptr); }

}  // extern "C"
