#pragma once
// Square-cell grids, the layout of most hand-made surface models in the tests: corner (i, j)
// of nx x ny cells of side h from (x0, y0) is vertex j * (nx + 1) + i + 1, and each cell is
// split along its diagonal from the lower-left to the upper-right corner.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

struct CellGrid {
  int nx = 1, ny = 1;
  double h = 1, x0 = 0, y0 = 0;

  struct Corner {
    double x, y;    // in the model
    double dx, dy;  // from the grid's origin
  };

  int32_t Vertex(int i, int j) const { return j * (nx + 1) + i + 1; }

  // The corners in vertex order, row by row.
  std::vector<Corner> Corners() const {
    std::vector<Corner> c;
    c.reserve(static_cast<size_t>((nx + 1) * (ny + 1)));
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) c.push_back({x0 + i * h, y0 + j * h, i * h, j * h});
    return c;
  }

  // Two triangles a cell, (i, j) (i+1, j) (i+1, j+1) then (i, j) (i+1, j+1) (i, j+1); cells
  // column by column, or row by row when byRows. skip(i, j) leaves a cell out.
  std::vector<std::array<int32_t, 3>> Triangles(bool byRows = false,
                                                const std::function<bool(int, int)>& skip = nullptr) const {
    std::vector<std::array<int32_t, 3>> t;
    const auto cell = [&](int i, int j) {
      if (skip && skip(i, j)) return;
      t.push_back({Vertex(i, j), Vertex(i + 1, j), Vertex(i + 1, j + 1)});
      t.push_back({Vertex(i, j), Vertex(i + 1, j + 1), Vertex(i, j + 1)});
    };
    if (byRows) {
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) cell(i, j);
    } else {
      for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) cell(i, j);
    }
    return t;
  }
};

}  // namespace testsupport
