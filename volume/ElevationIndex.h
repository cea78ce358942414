#pragma once
// A uniform grid over the triangle boxes of a reference surface, so that the bounding-box
// elevation search looks at a handful of triangles instead of all of them.
#include <cstdint>
#include <span>
#include <vector>

#include "volume/UVolume.h"

namespace UVolume {

// Each cell lists, in ascending triangle number, every valid triangle whose box (padded beyond
// the search's own rounding margin) reaches the cell. A point's cell therefore holds every
// triangle the full box scan would try for it, in the scan's order, and the first triangle
// found is the same. The grid describes the model as it was when built: build it where the
// model stops changing and drop it before the model changes again.
class TIndiceCaixas {
 public:
  TIndiceCaixas() = default;
  TIndiceCaixas(const TDelaunay& model, const tlimitsTri& boxes);

  // False when the grid was not built for this model and these boxes (or could not be built);
  // the caller then scans every triangle.
  bool Serve(const TDelaunay& model, const tlimitsTri& boxes) const;
  // Candidates for a finite point, ascending.
  std::span<const int32_t> Candidatos(Extended x, Extended y) const;

  int32_t Colunas() const { return nx_; }
  int32_t Linhas() const { return ny_; }

 private:
  int32_t Celula(Extended v, Extended origem, Extended largura, int32_t n) const;

  const TDelaunay* model_ = nullptr;
  const tlimitTri* boxes_ = nullptr;
  size_t nBoxes_ = 0;
  int32_t howMany_ = 0;
  bool pronto_ = false;
  int32_t nx_ = 0, ny_ = 0;
  Extended x0_ = 0, y0_ = 0, cw_ = 1, ch_ = 1;
  std::vector<int32_t> inicio_;  // nx*ny + 1 offsets into itens_
  std::vector<int32_t> itens_;
};

// The bounding-box search through the grid; the same result and hint as the full scan
// (Interpola2 without a grid), which it falls back to when the grid does not serve.
Extended Interpola2(const TDelaunay& model, int32_t& hint, Extended x, Extended y, const tlimitsTri& boxes,
                    const TIndiceCaixas& indice);

// Buckets along x over the triangles' x extents widened by the one-unit window of the x-window
// search. A point's bucket lists, in ascending triangle number, every valid triangle whose
// window the full scan would accept for it. Same lifetime rule as the box grid.
class TIndiceJanelas {
 public:
  TIndiceJanelas() = default;
  explicit TIndiceJanelas(const TDelaunay& model);

  bool Serve(const TDelaunay& model) const;
  // Candidates for a finite x, ascending.
  std::span<const int32_t> Candidatos(Extended x) const;
  int32_t Faixas() const { return n_; }

 private:
  int32_t Faixa(Extended v) const;

  const TDelaunay* model_ = nullptr;
  int32_t howMany_ = 0, triangulos_ = 0, vertices_ = 0;
  bool pronto_ = false;
  int32_t n_ = 0;
  Extended x0_ = 0, largura_ = 1;
  std::vector<int32_t> inicio_;
  std::vector<int32_t> itens_;
};

// The x extent of triangle t from its three corners; false when a corner number is out of range.
bool ExtensaoX(const TDelaunay& model, int32_t t, Extended& xmin, Extended& xmax);
// The x-window test of the straightforward search: the extent widened by one unit holds x.
bool NaJanela(const TDelaunay& model, int32_t t, Extended x);

// The x-window search through the buckets; the same result and hint as Interpola without them.
Extended Interpola(const TDelaunay& model, int32_t& hint, Extended x, Extended y, const TIndiceJanelas& indice);

// A uniform grid over a list of boxes (numbered by their position in the list), for the box
// queries of the clipping: every box that reaches a query box, in ascending number. Boxes and
// queries are taken as given; callers pad them beyond their own tolerances.
struct TCaixa {
  Extended xmin, xmax, ymin, ymax;
};
class TGradeCaixas {
 public:
  explicit TGradeCaixas(const std::vector<TCaixa>& caixas);
  // False when some box is not finite: the caller then visits every box.
  bool Serve() const { return pronto_; }
  const std::vector<int32_t>& Candidatos(const TCaixa& q);

 private:
  int32_t Coluna(Extended x) const;
  int32_t Linha(Extended y) const;
  bool pronto_ = false;
  int32_t nx_ = 1, ny_ = 1;
  Extended x0_ = 0, y0_ = 0, cw_ = 1, ch_ = 1;
  std::vector<TCaixa> caixas_;
  std::vector<int32_t> inicio_, itens_;
  std::vector<uint32_t> marca_;
  uint32_t rodada_ = 0;
  std::vector<int32_t> saida_;
};

// Whether the volume calculation, the polygon elevations and the triangle search take the
// faster paths (grids, a box test ahead of the point-in-triangle test; on by default); off
// runs the straightforward scans, for comparison.
void UsarIndiceCaixas(bool usar);
bool IndiceCaixasEmUso();

}  // namespace UVolume
