// The cone and isolated-point filters against the walk through each window's whole x band
// (the tests' oracle), on the same cloud in the same run: a terrain 2 km wide, centimetre
// quantised, with a few spikes. Prints the best processor time of each and ours / walk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/CpuClock.h"
#include "tests/workspace/fixtures/BandWalkFilters.h"
#include "triangulation/Delaunay.h"
#include "workspace/filters/PointFilters.h"

namespace {

std::unique_ptr<TDelaunay> Nuvem(int n) {
  std::mt19937 rng(20261214);
  std::uniform_real_distribution<double> u(0, 1);
  auto m = std::make_unique<TDelaunay>();
  m->InicializaMemoriaTodos(n + 10);
  for (int i = 0; i < n; ++i) {
    const double x = std::round(u(rng) * 2000 * 100) / 100, y = std::round(u(rng) * 1000 * 100) / 100;
    const double z = 100 + 0.05 * x + std::sin(y / 7) + (u(rng) < 0.05 ? 1 + 4 * u(rng) : 0.1 * u(rng));
    m->AddPoint(500000 + x, 7400000 + y, std::round(z * 100) / 100);
  }
  return m;
}

double Segundos(CpuClock::time_point t0) { return std::chrono::duration<double>(CpuClock::now() - t0).count(); }

// kind 0: cone (radius 1.5 m, 60 %); 1: isolated (1.5 m, 0.3 m).
void Filtro(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool cone = state.range(1) == 0;
  const std::unique_ptr<TDelaunay> original = Nuvem(n);
  double nosso = 1e300, walk = 1e300;
  for (auto _ : state) {
    for (int lado = 0; lado < 2; ++lado) {
      TDelaunay m;
      original->CopiaConteudoDelaunayPara(m);
      const auto t0 = CpuClock::now();
      if (lado == 0) {
        if (cone) filtros::filtrardtm(m, 1.5, 60);
        else filtros::FiltrarPtIsolado(m, 1.5, 0.3);
        nosso = std::min(nosso, Segundos(t0));
      } else {
        if (cone) oraculo::Cone(m, 1.5, 60);
        else oraculo::Isolado(m, 1.5, 0.3);
        walk = std::min(walk, Segundos(t0));
      }
    }
  }
  state.counters["ours_s"] = nosso;
  state.counters["walk_s"] = walk;
  state.counters["ratio"] = nosso / walk;
  state.SetLabel(cone ? "cone" : "isolated");
}

}  // namespace

BENCHMARK(Filtro)->Args({200000, 0})->Args({200000, 1})->Args({1000000, 0})->Args({1000000, 1})->Iterations(2)
    ->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
