#pragma once
// Uniform grids over boxes: the one grid of the volume routines, and its uses for the elevation
// searches, so that a search looks at a handful of triangles instead of all of them.
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "volume/UVolume.h"

namespace UVolume {

struct TCaixa {
  Extended xmin, xmax, ymin, ymax;
};

// The cells of a uniform grid: about n cells in the proportions of the covered box, at most
// 16384 a side. Cell numbers are monotone in the coordinate and clamped to the grid, so a
// value between two others falls in a cell between theirs.
struct TCelulas {
  int32_t nx = 1, ny = 1;
  Extended x0 = 0, y0 = 0, cw = 1, ch = 1;
  Extended w = 0, h = 0;  // the covered box's sides

  void Dimensionar(const TCaixa& total, size_t n);
  // Half the cells a side, for boxes that reach too many; false when already one cell.
  bool Engrossar();
  int32_t Coluna(Extended x) const { return Faixa(x, x0, cw, nx); }
  int32_t Linha(Extended y) const { return Faixa(y, y0, ch, ny); }
  size_t Celula(int32_t i, int32_t j) const {
    return static_cast<size_t>(j) * static_cast<size_t>(nx) + static_cast<size_t>(i);
  }
  size_t Quantas() const { return static_cast<size_t>(nx) * static_cast<size_t>(ny); }

  // Cell lists of n items, each filed in the cells c0..c1 x l0..l1 that faixas(k, ...) gives
  // it, under the number numero(k), in item order: inicio holds Quantas() + 1 offsets into
  // itens.
  template <class Faixas, class Numero>
  void Preencher(size_t n, Faixas faixas, Numero numero, std::vector<int32_t>& inicio,
                 std::vector<int32_t>& itens) const {
    inicio.assign(Quantas() + 1, 0);
    const auto cobre = [&](auto visita) {
      for (size_t k = 0; k < n; ++k) {
        int32_t c0, c1, l0, l1;
        faixas(k, c0, c1, l0, l1);
        for (int32_t j = l0; j <= l1; ++j)
          for (int32_t i = c0; i <= c1; ++i) visita(Celula(i, j), k);
      }
    };
    cobre([&](size_t cel, size_t) { ++inicio[cel + 1]; });
    for (size_t c = 1; c < inicio.size(); ++c) inicio[c] += inicio[c - 1];
    itens.resize(static_cast<size_t>(inicio.back()));
    std::vector<int32_t> pos(inicio.begin(), inicio.end() - 1);
    cobre([&](size_t cel, size_t k) { itens[static_cast<size_t>(pos[cel]++)] = numero(k); });
  }

 private:
  // In double: every step rounds monotonically, which is all the filing needs, and it is
  // much cheaper than the long double division and floor.
  static int32_t Faixa(Extended v, Extended origem, Extended largura, int32_t n) {
    const double f = std::floor((static_cast<double>(v) - static_cast<double>(origem)) / static_cast<double>(largura));
    if (!(f >= 0)) return 0;
    if (f >= static_cast<double>(n - 1)) return n - 1;
    return static_cast<int32_t>(f);
  }
};

// The scratch of one query: a grid can serve several threads at once, each with its own.
struct TConsultaCaixas {
  std::vector<uint32_t> marca;
  uint32_t rodada = 0;
  std::vector<int32_t> saida;
};

// A uniform grid over a list of boxes (numbered by their position in the list): every box
// that reaches a query box, in ascending number. Boxes and queries are taken as given; callers
// pad them beyond their own tolerances. Boxes may be added after the grid is built; they are
// filed in the cells the grid already has.
class TGradeCaixas {
 public:
  TGradeCaixas() = default;
  // The grid keeps the boxes: a caller done with its list hands it over with std::move.
  explicit TGradeCaixas(std::vector<TCaixa> caixas);
  // False when some box is not finite: the caller then visits every box.
  bool Serve() const { return pronto_; }
  const std::vector<int32_t>& Candidatos(const TCaixa& q) { return Candidatos(q, consulta_); }
  const std::vector<int32_t>& Candidatos(const TCaixa& q, TConsultaCaixas& consulta) const;
  // Adds a box numbered after the last; one that is not finite stops the grid serving.
  void Inserir(const TCaixa& c);

 private:
  void Faixas(const TCaixa& c, int32_t& c0, int32_t& c1, int32_t& l0, int32_t& l1) const;

  bool pronto_ = false;
  TCelulas celulas_;
  std::vector<TCaixa> caixas_;
  std::vector<int32_t> inicio_, itens_;
  std::vector<std::vector<int32_t>> extras_;  // per cell, the boxes added after the build
  TConsultaCaixas consulta_;
};

// Each cell lists, in ascending triangle number, every valid triangle whose box (padded beyond
// the search's own rounding margin) reaches the cell. A point's cell therefore holds every
// triangle the full box scan would try for it, in the scan's order, and the first triangle
// found is the same. The grid describes the model as it was when built: build it where the
// model stops changing and drop it before the model changes again.
class TIndiceCaixas {
 public:
  TIndiceCaixas() = default;
  // The triangles are looked at in `partes` runs, each on a thread of its own; the grid is the
  // same for any number.
  TIndiceCaixas(const TDelaunay& model, const tlimitsTri& boxes, int32_t partes = 1);

  // False when the grid was not built for this model and these boxes (or could not be built);
  // the caller then scans every triangle.
  bool Serve(const TDelaunay& model, const tlimitsTri& boxes) const;
  // Candidates for a finite point, ascending.
  std::span<const int32_t> Candidatos(Extended x, Extended y) const;

  int32_t Colunas() const { return pronto_ ? celulas_.nx : 0; }
  int32_t Linhas() const { return pronto_ ? celulas_.ny : 0; }

 private:
  const TDelaunay* model_ = nullptr;
  const tlimitTri* boxes_ = nullptr;
  size_t nBoxes_ = 0;
  int32_t howMany_ = 0;
  bool pronto_ = false;
  TCelulas celulas_;
  std::vector<int32_t> inicio_;  // nx*ny + 1 offsets into itens_
  std::vector<int32_t> itens_;
};

// Runs f(parte, a, b) over [0, n) cut into `partes` consecutive ranges [a, b), each on a thread
// of its own (the calling thread takes the first); a failure in any part is passed on once all
// have ended.
void EmPartes(int32_t partes, size_t n, const std::function<void(size_t, size_t, size_t)>& f);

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

// Whether the volume calculation, the polygon elevations and the triangle search take the
// faster paths (grids, a box test ahead of the point-in-triangle test; on by default); off
// runs the straightforward scans, for comparison.
void UsarIndiceCaixas(bool usar);
bool IndiceCaixasEmUso();

// Takes the paths `usar` says for its lifetime, then puts back those in use before.
class TUsoIndiceCaixas {
 public:
  explicit TUsoIndiceCaixas(bool usar) : antes_(IndiceCaixasEmUso()) { UsarIndiceCaixas(usar); }
  ~TUsoIndiceCaixas() { UsarIndiceCaixas(antes_); }
  TUsoIndiceCaixas(const TUsoIndiceCaixas&) = delete;
  TUsoIndiceCaixas& operator=(const TUsoIndiceCaixas&) = delete;

 private:
  bool antes_;
};

}  // namespace UVolume
