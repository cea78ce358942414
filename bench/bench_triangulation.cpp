// Our sweep triangulation against CGAL's Delaunay_triangulation_2 on the same points.
// Each case runs once per implementation; the ratio ours / CGAL is printed at the end.
#include <benchmark/benchmark.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "triangulation/Delaunay.h"
#include "triangulation/DelaunaySweep.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using DT = CGAL::Delaunay_triangulation_2<K>;

struct XY {
  double x, y;
};

std::vector<XY> Aleatorios(int n) {
  std::mt19937_64 rng(20261212);
  std::uniform_real_distribution<double> u(0, 5000);
  std::vector<XY> p(static_cast<size_t>(n));
  for (auto& q : p) q = {u(rng), u(rng)};
  return p;
}

std::vector<XY> Grade(int nx, int ny) {
  std::vector<XY> p;
  p.reserve(static_cast<size_t>(nx) * static_cast<size_t>(ny));
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) p.push_back({i * 2.0, j * 2.0});
  return p;
}

const std::vector<XY>& Caso(int k) {
  static const std::vector<XY> a = Aleatorios(100000);
  static const std::vector<XY> b = Aleatorios(1000000);
  static const std::vector<XY> c = Grade(1000, 1000);
  return k == 0 ? a : k == 1 ? b : c;
}

const char* kNomes[] = {"random 1e5", "random 1e6", "grid 1000x1000"};

std::map<std::string, double> g_segundos;  // "<case>/<impl>" -> seconds of the last run

void Nosso(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const auto& pts = Caso(k);
  Integer triangulos = 0;
  for (auto _ : state) {
    TDelaunay m;
    m.InicializaMemoriaTodos(static_cast<Integer>(pts.size()) + 2);
    m.DistMaxima = 1e9;
    for (const XY& p : pts) m.AddPoint(p.x, p.y, 0);
    const auto t0 = std::chrono::steady_clock::now();
    m.Mesh();
    const auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(s);
    g_segundos[std::string(kNomes[k]) + "/ours"] = s;
    triangulos = m.HowMany;
    state.SetLabel(*UltimaDesistenciaDaVarredura() ? UltimaDesistenciaDaVarredura() : "indexed");
  }
  state.counters["triangles"] = triangulos;
}

void Cgal(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const auto& xy = Caso(k);
  std::vector<K::Point_2> pts;
  pts.reserve(xy.size());
  for (const XY& p : xy) pts.emplace_back(p.x, p.y);
  size_t faces = 0;
  for (auto _ : state) {
    DT dt;
    const auto t0 = std::chrono::steady_clock::now();
    dt.insert(pts.begin(), pts.end());
    const auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(s);
    g_segundos[std::string(kNomes[k]) + "/cgal"] = s;
    faces = dt.number_of_faces();
  }
  state.counters["triangles"] = static_cast<double>(faces);
}

}  // namespace

BENCHMARK(Nosso)->Name("ours")->DenseRange(0, 2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Cgal)->Name("cgal")->DenseRange(0, 2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-16s %12s %12s %10s\n", "case", "ours (s)", "CGAL (s)", "ratio");
  for (const char* nome : kNomes) {
    const auto a = g_segundos.find(std::string(nome) + "/ours");
    const auto b = g_segundos.find(std::string(nome) + "/cgal");
    if (a == g_segundos.end() || b == g_segundos.end()) continue;
    std::printf("%-16s %12.3f %12.3f %10.1f\n", nome, a->second, b->second, a->second / b->second);
  }
  return 0;
}
