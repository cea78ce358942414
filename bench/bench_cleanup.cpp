// Duplicate removal and compaction of a merged surface: one grid surface split along the edges
// of another, as the volume pipeline leaves it before the prisms (pieces that share no corner,
// in x order). Each is set against a bound run in the same process on the same arrays: for the
// duplicates one pass reading every triangle's first corner, for the compaction one copy of
// the model's vertices and triangles into arrays already in place. Times are wall time; "cpu_s" is the processor time of
// all threads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"

namespace {

double CpuDoProcesso() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

struct Relogio {
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  double cpu0 = CpuDoProcesso();
  double Parede() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); }
  double Cpu() const { return CpuDoProcesso() - cpu0; }
};

// n x n cells of side h over a rolling surface, each cell split along a diagonal.
std::unique_ptr<TDelaunay> Grade(int n, double h, double fase) {
  auto m = std::make_unique<TDelaunay>();
  m->InicializaMemoriaTodos((n + 1) * (n + 1) + 8);
  m->DistMaxima = 50000;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) m->AddPoint(i * h, j * h, 100 + 3 * std::sin(i * h / 40 + fase) * std::cos(j * h / 55));
  const auto id = [&](int i, int j) { return j * (n + 1) + i + 1; };
  Integer t = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Integer c[2][3] = {{id(i, j), id(i + 1, j), id(i + 1, j + 1)}, {id(i, j), id(i + 1, j + 1), id(i, j + 1)}};
      for (const auto& k : c) {
        dTriangle& tri = m->Triangle[++t];
        tri.vv0 = k[0];
        tri.vv1 = k[1];
        tri.vv2 = k[2];
        tri.Invalido = false;
      }
    }
  m->HowMany = t;
  m->QuickSortTriangulo(m->Triangle, m->Vizinhos, m->Vertex, 1, m->HowMany);
  return m;
}

// The merged surface of n x n measured cells, built once per size.
TDelaunay& Mesclado(int n) {
  static int feito = 0;
  static std::unique_ptr<TDelaunay> m;
  if (feito != n) {
    m = Grade(n, 2.0, 0);
    auto ref = Grade(n - 1, 2.0 * n / (n - 1) + 1e-3, 0.7);
    UVolume::QuebrarTriangulos(*m, *ref);
    feito = n;
  }
  return *m;
}

void Duplicados(benchmark::State& state) {
  TDelaunay& m = Mesclado(static_cast<int>(state.range(0)));
  std::vector<bool> antes(static_cast<size_t>(m.HowMany) + 1);
  for (Integer t = 1; t <= m.HowMany; ++t) antes[t] = m.Triangle[t].Invalido;
  double nosso = 0, cpu = 0, limite = 0;
  for (auto _ : state) {
    for (Integer t = 1; t <= m.HowMany; ++t) m.Triangle[t].Invalido = antes[t];
    Relogio r;
    m.RetiraTriangulosDuplicados(m.Triangle, m.Vertex, 1, m.HowMany);
    nosso = r.Parede();
    cpu = r.Cpu();
    Relogio b;
    double soma = 0;
    for (Integer t = 1; t <= m.HowMany; ++t) soma += m.Vertex[m.Triangle[t].vv0].x;
    benchmark::DoNotOptimize(soma);
    limite = b.Parede();
  }
  state.counters["triangles"] = m.HowMany;
  state.counters["ours_s"] = nosso;
  state.counters["cpu_s"] = cpu;
  state.counters["bound_s"] = limite;
  state.counters["ratio"] = nosso / limite;
}

void Compactacao(benchmark::State& state) {
  TDelaunay& m = Mesclado(static_cast<int>(state.range(0)));
  double nosso = 0, cpu = 0, limite = 0;
  Integer vertices = 0;
  for (auto _ : state) {
    auto c = std::make_unique<TDelaunay>();
    m.CopiaConteudoDelaunayPara(*c);  // sizes the copy's arrays
    Relogio b;
    m.CopiaConteudoDelaunayPara(*c);
    limite = b.Parede();
    Relogio r;
    c->ReduzTriangulosEVertices();
    nosso = r.Parede();
    cpu = r.Cpu();
    vertices = c->tPoints;
  }
  state.counters["triangles"] = m.HowMany;
  state.counters["vertices_kept"] = vertices;
  state.counters["ours_s"] = nosso;
  state.counters["cpu_s"] = cpu;
  state.counters["bound_s"] = limite;
  state.counters["ratio"] = nosso / limite;
}

}  // namespace

// 224 and 707 cells a side: about 10^5 and 10^6 measured triangles, 8 times as many pieces.
BENCHMARK(Duplicados)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Compactacao)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
