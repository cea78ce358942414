// The differential check of Mesh against the literal sweep at sizes too large for the test
// run: every triangle slot and every vertex must be the same. Prints one line per cloud and
// exits 1 on the first difference.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "tests/triangulation/fixtures/LiteralSweep.h"
#include "triangulation/DelaunaySweep.h"

namespace {

struct XY {
  double x, y;
};

bool Iguais(const TDelaunay& a, const TDelaunay& b) {
  if (a.HowMany != b.HowMany || a.Triangle.Count() != b.Triangle.Count() ||
      a.Vertex.Count() != b.Vertex.Count())
    return false;
  for (Integer k = 0; k < a.Triangle.Count(); ++k) {
    const dTriangle &p = a.Triangle[k], &q = b.Triangle[k];
    if (p.vv0 != q.vv0 || p.vv1 != q.vv1 || p.vv2 != q.vv2 || p.Invalido != q.Invalido ||
        p.id != q.id || p.Diversos != q.Diversos)
      return false;
  }
  for (Integer k = 0; k < a.Vertex.Count(); ++k) {
    const dVertex &p = a.Vertex[k], &q = b.Vertex[k];
    if (std::memcmp(&p.x, &q.x, sizeof p.x) || std::memcmp(&p.y, &q.y, sizeof p.y) ||
        p.invalido != q.invalido)
      return false;
  }
  return true;
}

bool Confere(const char* nome, const std::vector<XY>& pts) {
  TDelaunay a, b;
  for (TDelaunay* m : {&a, &b}) {
    m->InicializaMemoriaTodos(static_cast<Integer>(pts.size()) + 2);
    m->DistMaxima = 1e9;
    for (const XY& p : pts) m->AddPoint(p.x, p.y, 0);
  }
  a.Mesh();
  const char* motivo = UltimaDesistenciaDaVarredura();
  literal::Mesh(b);
  const bool ok = Iguais(a, b);
  std::printf("%-30s %9zu points  %s  %s\n", nome, pts.size(), ok ? "same" : "DIFFERENT",
              *motivo ? motivo : "indexed throughout");
  return ok;
}

std::vector<XY> Quantiza(std::vector<XY> p, double passo) {
  for (XY& q : p) q = {std::nearbyint(q.x / passo) * passo, std::nearbyint(q.y / passo) * passo};
  return p;
}

}  // namespace

int main() {
  std::mt19937_64 rng(20261212);
  std::uniform_real_distribution<double> u(0, 5000);
  std::vector<XY> aleatorios(1000000);
  for (XY& p : aleatorios) p = {u(rng), u(rng)};
  std::vector<XY> grade, girada;
  const double a = std::numbers::pi / 4;
  for (int i = 0; i < 1000; ++i)
    for (int j = 0; j < 1000; ++j) {
      grade.push_back({i * 2.0, j * 2.0});
      girada.push_back({3000 + i * std::cos(a) - j * std::sin(a), 3000 + i * std::sin(a) + j * std::cos(a)});
    }
  // Clusters of a few metres, and a grid whose coordinates are nudged by units in the last
  // place: near-ties that only the circles' rounding decides.
  std::normal_distribution<double> g(0, 4);
  std::vector<XY> aglomerados(1000000), tremida;
  for (size_t k = 0; k < aglomerados.size(); ++k) {
    const double cx = 100 + 37 * double(k % 97), cy = 200 + 53 * double(k % 89);
    aglomerados[k] = {cx + g(rng), cy + g(rng)};
  }
  std::uniform_int_distribution<int> passos(-3, 3);
  for (const XY& p : grade) {
    XY q = p;
    for (double* c : {&q.x, &q.y})
      for (int k = passos(rng); k != 0; k += k > 0 ? -1 : 1) *c = std::nextafter(*c, k > 0 ? 1e9 : -1e9);
    tremida.push_back(q);
  }
  // A survey as the readers leave it: centimetre world coordinates far from the origin, made
  // local by subtracting the translation, so each carries the rounding of both steps.
  std::vector<XY> levantamento(1000000);
  std::uniform_real_distribution<double> w(0, 1500);
  for (XY& p : levantamento) {
    const double x = std::nearbyint((497000 + w(rng)) * 100) / 100, y = std::nearbyint((7391000 + w(rng)) * 100) / 100;
    p = {x - 490000, y - 7390000};
  }
  // A dense survey: a hundred points a square metre, stored to the centimetre. Cocircular
  // points by the thousand, ties that each circle's rounding decides.
  std::vector<XY> denso(1000000);
  std::uniform_real_distribution<double> d(0, 100);
  for (XY& p : denso) p = {std::nearbyint(d(rng) * 100) / 100, std::nearbyint(d(rng) * 100) / 100};
  bool ok = Confere("survey, centimetres made local", levantamento);
  ok = Confere("dense survey, centimetres", denso) && ok;
  ok = Confere("random", aleatorios) && ok;
  ok = Confere("clusters", aglomerados) && ok;
  ok = Confere("grid nudged by units in the last place", tremida) && ok;
  ok = Confere("random, centimetres", Quantiza(aleatorios, 0.01)) && ok;
  ok = Confere("random, decimetres (duplicates)", Quantiza(aleatorios, 0.1)) && ok;
  ok = Confere("grid 1000x1000", grade) && ok;
  ok = Confere("grid turned 45 degrees", girada) && ok;
  ok = Confere("turned grid, centimetres", Quantiza(girada, 0.01)) && ok;
  // The grid at four times the points: the cavities of a column's points grow with its length.
  std::vector<XY> grande;
  grande.reserve(4000000);
  for (int i = 0; i < 2000; ++i)
    for (int j = 0; j < 2000; ++j) grande.push_back({i * 2.0, j * 2.0});
  ok = Confere("grid 2000x2000", grande) && ok;
  return ok ? 0 : 1;
}
