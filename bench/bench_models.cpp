// Loading a model file ("Modelo Digital V-2") of a rolling grid surface against reading its
// values: the parse bound runs over the same bytes, converting every value line to a number.
// The load is the parser and the commit (dedup, sorts, neighbour table) as opening a file runs them.
// The sorts and the neighbour table run parts on other threads: the load is timed by the
// calling thread's processor time and by the wall clock (which a busy machine stretches).
// Saving the model is timed against writing its values with to_chars.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "bench/CpuClock.h"
#include "triangulation/Delaunay.h"
#include "triangulation/QuickSortBy.h"
#include "workspace/io/MdtFile.h"
#include "workspace/io/ModelCommit.h"

namespace {

using Clock = CpuClock;

std::string Arquivo(int n) {
  std::vector<io::WorldPoint> pts;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      pts.push_back({500000.0L + 2 * i, 7400000.0L + 2 * j, 100 + 3 * std::sin(i / 20.0) * std::cos(j / 27.0)});
  std::vector<io::LoadedTriangle> tris;
  const auto id = [&](int i, int j) { return j * (n + 1) + i + 1; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Neighbour numbers as a file written elsewhere may hold them; the reader rebuilds them.
      tris.push_back({{id(i, j), id(i + 1, j), id(i + 1, j + 1)}, {-1, -1, -1}});
      tris.push_back({{id(i, j), id(i + 1, j + 1), id(i, j + 1)}, {-1, -1, -1}});
    }
  return io::buildMdtV2(pts, tris);
}

// Every line after the first converted as a number: the least any reader of the file does.
double Valores(std::string_view s) {
  double soma = 0;
  size_t p = s.find('\n') + 1;
  while (p < s.size()) {
    size_t e = s.find('\n', p);
    if (e == std::string_view::npos) e = s.size();
    size_t b = p;
    while (b < e && s[b] == ' ') ++b;
    double v = 0;
    std::from_chars(s.data() + b, s.data() + e, v);
    soma += v;
    p = e + 1;
  }
  return soma;
}

// The same surface as the program saves it once opened: its triangles in the model's order.
std::string Salvo(const std::string& bytes) {
  TDelaunay m;
  io::CommitMdtV2(m, bytes, 1.0);
  return io::ModeloParaMdtV2(m);
}

// Seconds of one call, on the processor clock of this thread (or on the wall clock).
template <class C = Clock, class F>
double Tempo(F&& f) {
  const auto t0 = C::now();
  f();
  return std::chrono::duration<double>(C::now() - t0).count();
}

// The load and the bound run alternately, seven times each, and each side keeps its fastest
// run: the machine is shared, and a single run of either drifts by a third. The load's wall
// time is kept too, since work it hands to other threads is not on this thread's clock.
void Carregar(benchmark::State& state) {
  std::string bytes = Arquivo(static_cast<int>(state.range(0)));
  if (state.range(1)) bytes = Salvo(bytes);
  LinhasDaOrdenacao(static_cast<int32_t>(state.range(2)), 0);
  constexpr int kVezes = 7;
  double tCarga = 1e30, tValores = 1e30, tLeitura = 1e30, tParede = 1e30;
  Integer triangulos = 0;
  for (auto _ : state) {
    for (int vez = 0; vez < kVezes; ++vez) {
      tValores = std::min(tValores, Tempo([&] { benchmark::DoNotOptimize(Valores(bytes)); }));
      tLeitura = std::min(tLeitura, Tempo([&] {
                            io::LeituraMdtV2 leitura(bytes);
                            leitura.LePontos([](double x, double, double) { benchmark::DoNotOptimize(x); });
                            leitura.LeTriangulos([](const io::LoadedTriangle& t) { benchmark::DoNotOptimize(t); });
                          }));
      TDelaunay m;
      double carga = 0;
      tParede = std::min(tParede, Tempo<std::chrono::steady_clock>([&] {
                           carga = Tempo([&] { io::CommitMdtV2(m, bytes, 1.0); });
                         }));
      tCarga = std::min(tCarga, carga);
      triangulos = m.HowMany;
    }
  }
  LinhasDaOrdenacao(0, 0);
  state.counters["triangulos"] = triangulos;
  state.counters["valores_s"] = tValores;
  state.counters["carga_s"] = tCarga;
  state.counters["leitura_s"] = tLeitura;  // reading and checking the values alone
  state.counters["razao"] = tCarga / tValores;
  state.counters["carga_parede_s"] = tParede;
  state.counters["razao_parede"] = tParede / tValores;  // the bound is one thread either way
}

// The same model saved: its file's bytes as the program makes them, against to_chars writing
// the same reals (fifteen digits) and whole numbers, one a line. Fastest of seven each.
void Salvar(benchmark::State& state) {
  TDelaunay m;
  io::CommitMdtV2(m, Arquivo(static_cast<int>(state.range(0))), 1.0);
  std::vector<double> reais;
  std::vector<int32_t> inteiros;
  const std::string salvo = io::ModeloParaMdtV2(m);
  io::LeituraMdtV2 leitura(salvo);
  leitura.LePontos([&](double x, double y, double z) { reais.insert(reais.end(), {x, y, z}); });
  leitura.LeTriangulos([&](const io::LoadedTriangle& t) {
    inteiros.insert(inteiros.end(), t.vv.begin(), t.vv.end());
    inteiros.insert(inteiros.end(), t.viz.begin(), t.viz.end());
  });
  double tSalvar = 1e30, tLimite = 1e30;
  for (auto _ : state) {
    for (int vez = 0; vez < 7; ++vez) {
      tSalvar = std::min(tSalvar, Tempo([&] { benchmark::DoNotOptimize(io::ModeloParaMdtV2(m).size()); }));
      tLimite = std::min(tLimite, Tempo([&] {
                           std::string out;
                           char linha[64];
                           for (double v : reais) {
                             char* q = std::to_chars(linha, linha + 60, v, std::chars_format::scientific, 14).ptr;
                             *q++ = '\r';
                             *q++ = '\n';
                             out.append(linha, q);
                           }
                           for (int32_t v : inteiros) {
                             char* q = std::to_chars(linha, linha + 60, v).ptr;
                             *q++ = '\r';
                             *q++ = '\n';
                             out.append(linha, q);
                           }
                           benchmark::DoNotOptimize(out.size());
                         }));
    }
  }
  state.counters["salvar_s"] = tSalvar;
  state.counters["limite_s"] = tLimite;
  state.counters["razao"] = tSalvar / tLimite;
}

}  // namespace

// 316 and 1000 cells a side: 2x10^5 and 2x10^6 triangles; written elsewhere (0) or saved here
// (1); the sorts on one thread (1) or on as many as the cores (0).
BENCHMARK(Carregar)
    ->ArgsProduct({{316, 1000}, {0, 1}, {1, 0}})
    ->ArgNames({"lado", "salvo", "linhas"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(Salvar)->Arg(316)->Arg(1000)->ArgName("lado")->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
