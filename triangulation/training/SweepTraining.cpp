// The training run the sweep is built from: the compiler lays its code out by the branches
// these clouds take. Random points (on the threads, and on one thread as a small run is),
// a grid, whose cocircular corners take the ties' paths, and centimetre-rounded points.
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "triangulation/Delaunay.h"

namespace {

struct XY {
  double x, y;
};

// False when the cloud was not triangulated: its paths would then be missing from the counts.
bool Triangula(const std::vector<XY>& pontos) {
  TDelaunay m;
  if (!m.InicializaMemoriaTodos(static_cast<Integer>(pontos.size()) + 2)) return false;
  m.DistMaxima = 1e9;
  for (const XY& p : pontos) m.AddPoint(p.x, p.y, 0);
  m.Mesh();
  return m.HowMany > 0;
}

std::vector<XY> Aleatorios(int n, double passo) {
  std::mt19937_64 rng(20261214);
  std::uniform_real_distribution<double> u(0, 5000);
  std::vector<XY> p(static_cast<size_t>(n));
  for (XY& q : p) {
    q = {u(rng), u(rng)};
    if (passo > 0) q = {std::round(q.x / passo) * passo, std::round(q.y / passo) * passo};
  }
  return p;
}

std::vector<XY> Grade(int lado) {
  std::vector<XY> p;
  for (int i = 0; i < lado; ++i)
    for (int j = 0; j < lado; ++j) p.push_back({2.0 * i, 2.0 * j});
  return p;
}

}  // namespace

int main() {
  // A cloud left out would leave the build laid out for the others alone, silently.
  for (const std::vector<XY>& nuvem : {Aleatorios(200000, 0), Aleatorios(20000, 0), Grade(400), Aleatorios(100000, 0.01)}) {
    if (!Triangula(nuvem)) {
      std::fputs("the training run could not triangulate one of its clouds\n", stderr);
      return 1;
    }
  }
  std::puts("sweep trained");
  return 0;
}
