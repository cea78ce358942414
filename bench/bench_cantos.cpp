// The older model format's corner merge against reading the numbers of the same bytes, with
// and without one coordinate far from the others (which once made the merge quadratic).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "platform/DelphiNum.h"
#include "workspace/io/MdtFile.h"

namespace {

std::string Arquivo(int triangulos, bool longe) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(0, 1000);
  std::string s = std::to_string(triangulos) + "\r\n";
  char b[64];
  for (int k = 0; k < 3 * triangulos; ++k) {
    std::snprintf(b, sizeof b, "%.6f\r\n%.6f\r\n%.3f\r\n", k == 0 && longe ? 1e9 : u(rng), u(rng), u(rng) / 10);
    s += b;
  }
  return s;
}

void Conversao(benchmark::State& st, bool longe) {
  const std::string bytes = Arquivo(static_cast<int>(st.range(0)), longe);
  for (auto _ : st) benchmark::DoNotOptimize(io::parseOldMdt(bytes));
}

// The peer: every line of the same bytes read as a number.
void Numeros(benchmark::State& st) {
  const std::string bytes = Arquivo(static_cast<int>(st.range(0)), true);
  for (auto _ : st) {
    long double soma = 0;
    size_t at = 0;
    while (at < bytes.size()) {
      size_t fim = bytes.find("\r\n", at);
      platform::Extended v = 0;
      if (platform::TryStrToFloat(std::string_view(bytes).substr(at, fim - at), v)) soma += v;
      at = fim + 2;
    }
    benchmark::DoNotOptimize(soma);
  }
}

}  // namespace

BENCHMARK_CAPTURE(Conversao, far_coordinate, true)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Conversao, ordinary, false)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(Numeros)->Name("read_numbers")->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
