// The "Calcular Volume" pipeline on a measured surface of about 10^5 triangles against a
// reference surface of about 10^5 triangles: both cut to the area, then the prism volumes.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/DelphiNum.h"
#include "platform/Progress.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"

namespace {

class Host : public UVolume::IPipelineHost {
 public:
  platform::IProgressBar& pb1() override { return pb; }
  platform::IStatusBar& st1() override { return st; }
  std::string Texto(const std::string& c) override { return texts[c]; }
  void DefinirTexto(const std::string& c, const std::string& t) override { texts[c] = t; }
  int32_t rgRefItemIndex() override { return 3; }
  bool AbaVolumeSimplesAtiva() override { return true; }
  bool cbQuebrarChecked() override { return true; }
  void MostrarResultados() override {}

  platform::MemoryProgressBar pb;
  platform::MemoryStatusBar st;
  std::map<std::string, std::string> texts{
      {"Edit1", "m.mdt"}, {"Edit3", "r.mdt"}, {"edFator", "1.00"}, {"edDen", "1.08"}};
};

// An n x n grid of cells of side h over [0, n h]^2, split along one diagonal, with a rolling
// surface; sorted and with its neighbour table, as the window leaves a surface it opened.
std::unique_ptr<TDelaunay> Superficie(int n, double h, double fase) {
  auto m = std::make_unique<TDelaunay>();
  m->InicializaMemoriaTodos((n + 1) * (n + 1) + 8);
  m->DistMaxima = 50000;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const double x = i * h, y = j * h;
      m->AddPoint(x, y, 100 + 3 * std::sin(x / 40 + fase) * std::cos(y / 55 - fase));
    }
  auto id = [&](int i, int j) { return j * (n + 1) + i + 1; };
  int32_t t = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      for (auto [a, b, c] : {std::array<int, 3>{id(i, j), id(i + 1, j), id(i + 1, j + 1)},
                             std::array<int, 3>{id(i, j), id(i + 1, j + 1), id(i, j + 1)}}) {
        ++t;
        m->Triangle[t].vv0 = a;
        m->Triangle[t].vv1 = b;
        m->Triangle[t].vv2 = c;
        m->Triangle[t].Invalido = false;
      }
    }
  m->HowMany = t;
  m->OrdenarTrianguloseVizinhos(*m, 1, m->HowMany);
  m->QuickSortTrianguloNormal(m->Triangle, m->Vertex, 1, m->HowMany);
  return m;
}

UVolume::Tpontos Poligono(const std::vector<std::pair<double, double>>& cs) {
  UVolume::Tpontos r;
  for (auto [x, y] : cs) {
    UVolume::TPonto p;
    p.x = x;
    p.y = y;
    r.Append(p);
  }
  r.Append(r[0]);
  return r;
}

// Measured: 224 x 224 cells of 2 m (100352 triangles). Reference: 223 x 223 cells of a
// slightly larger side over the same ground (99458 triangles), so vertices never coincide.
void Pipeline(benchmark::State& state, bool bordaComoArea) {
  auto medido = Superficie(224, 2.0, 0.0);
  auto referencia = Superficie(223, 448.0 / 223 + 1e-3, 0.7);
  UVolume::Tpontos area;
  if (bordaComoArea) {
    UVolume::DeterminarBordaTriangulacao(*medido, area);
  } else {
    // A dozen-vertex outline as a CAD pick would give, well inside both surfaces.
    std::vector<std::pair<double, double>> cs;
    for (int k = 0; k < 12; ++k) {
      const double a = 2 * std::acos(-1.0) * k / 12;
      cs.emplace_back(224 + 180 * std::cos(a) + 7 * (k % 3), 224 + 170 * std::sin(a));
    }
    area = Poligono(cs);
  }
  auto mat = std::make_unique<TDelaunay>();
  auto ref = std::make_unique<TDelaunay>();
  auto aux = std::make_unique<TDelaunay>();
  for (auto _ : state) {
    state.PauseTiming();
    medido->CopiaConteudoDelaunayPara(*mat);
    referencia->CopiaConteudoDelaunayPara(*ref);
    mat->DistMaxima = ref->DistMaxima = 50000;
    UVolume::Area = UVolume::copiaArea(area);
    Host host;
    state.ResumeTiming();
    UVolume::ImportarDados(host, *mat, *ref, *aux);
    state.PauseTiming();
    state.counters["aterro"] = static_cast<double>(platform::StrToFloat(host.texts["edVAterro"]));
    state.counters["corte"] = static_cast<double>(platform::StrToFloat(host.texts["edVCorte"]));
    state.ResumeTiming();
  }
  state.counters["triangulos_medido"] = medido->HowMany;
  state.counters["triangulos_referencia"] = referencia->HowMany;
}

}  // namespace

BENCHMARK_CAPTURE(Pipeline, area_picked, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Pipeline, area_whole_border, true)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
