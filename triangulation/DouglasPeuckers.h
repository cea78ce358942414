#pragma once
// Douglas-Peucker thinning of a 3D polyline: the ends stay, and each piece keeps its
// point farthest from the chord while that distance exceeds the tolerance.
#include <cstdint>
#include <vector>

struct TPointFloat3D {
  double X = 0, Y = 0, Z = 0;
};

// Writes the kept points, in input order, to out[0 .. result-1] and returns their count.
// out is grown to room for every input point when it is smaller; fewer than two input
// points give 0 and leave out untouched.
int32_t PolySimplifyFloat3D(double Tol, const std::vector<TPointFloat3D>& points,
                            std::vector<TPointFloat3D>& out);

// Marks in flags the points strictly between positions j and k that stay, for the squared
// tolerance Tol2. flags must have one entry per point.
void SimplifyFloat3D(double Tol2, const std::vector<TPointFloat3D>& points, int32_t j, int32_t k,
                     std::vector<bool>& flags);

void VecMinFloat3D(const TPointFloat3D& A, const TPointFloat3D& B, TPointFloat3D& C);
double DotProdFloat3D(const TPointFloat3D& A, const TPointFloat3D& B);
double NormSquaredFloat3D(const TPointFloat3D& A);
double DistSquaredFloat3D(const TPointFloat3D& A, const TPointFloat3D& B);
