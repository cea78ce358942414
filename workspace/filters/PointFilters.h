#pragma once
// Point filters over a surface model: each one only marks vertices (bit 1 of Diversos), the
// caller decides what to delete. No Qt.
#include <array>
#include <cstdint>
#include <vector>

#include "triangulation/Delaunay.h"

namespace filtros {

// Per-vertex slope list of the spread filter.
struct tFiltro {
  Integer qt = 0;
  std::vector<double> angnormal;
};

// One cell of the regular grid: the vertex of its lowest point (-1 when none yet) and its
// column and row.
struct tMalha {
  Integer zmin = -1;
  Integer x = 0, y = 0;
};

using TNormalTri = std::array<float, 3>;

// Plan distance with each coordinate difference taken in single precision.
Extended distance(Extended x1, Extended y1, Extended x2, Extended y2);

// Cone filter: marks the higher point of every pair within the square window of radius
// `raio` whose rise, in percent of the plan distance, reaches `rampa`. Leaves the vertices
// sorted by x.
void filtrardtm(TDelaunay& m, double raio, double rampa, platform::IProgressBar* pb = nullptr);

// Marks every point with no other usable point within `horizontal` in x and y that is within
// `vertical` in elevation. Leaves the vertices sorted by x.
void FiltrarPtIsolado(TDelaunay& m, double horizontal, double vertical, platform::IProgressBar* pb = nullptr);

// The vertex with the highest (lowest) elevation of triangle t, ties keeping the earlier
// corner; `lado` and `desnivel` receive the longer plan side and the larger elevation
// difference of the two sides that meet there, in single precision.
Integer PontoMaisAltoTriangulo(const TDelaunay& m, Integer t, double& lado, double& desnivel);
Integer PontoMaisBaixoTriangulo(const TDelaunay& m, Integer t, double& lado, double& desnivel);

// Steep-triangle filter: every triangle steeper than `angulo` degrees, with short enough sides,
// counts once for its highest (or lowest) corner; a corner counted `quant` times is marked.
// `normais` holds the triangles' unit normals from entry 1.
void FiltraPontosAnguloLado(TDelaunay& m, const std::vector<TNormalTri>& normais, double angulo, double quant,
                            double ladoMax, double desnivelMax, bool pontoMaisBaixo);

// max / min * 100 > x over the values.
bool existeamplitude(const std::vector<double>& valores, double x);

// Spread filter: the slopes of the short-sided triangles are listed at their highest corner;
// a corner with `quant` slopes or more whose spread passes `existeamplitude` is marked.
void FiltraPontosAnguloLado2(TDelaunay& m, const std::vector<TNormalTri>& normais, double angulo, double quant,
                             double ladoMax, double desnivelMax);

// Regular-grid filter: the lowest point of each cell of side `tamanho` ends unmarked, every
// other vertex marked. Leaves the vertices sorted by x.
void filtrarmalharegular(TDelaunay& m, double tamanho, platform::IProgressBar* pb = nullptr);

// ---- counts over the points, 1 .. UltimoPonto (the selection commands are in view/PickingEdicao.h) ----
Integer contapontosselecionados(const TDelaunay& m);
Integer contapontosvalidos(const TDelaunay& m);

}  // namespace filtros
