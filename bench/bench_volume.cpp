// The "Calcular Volume" pipeline on two rolling surfaces of 10^4 to 10^6 triangles each, merging
// on, against an exact overlay of the same two surfaces run in the same process (a grid over
// the reference triangles, each measured triangle clipped against the reference triangles it
// overlaps, closed-form prism integrals). Each stage's time is printed to stderr, on the calling
// thread and on all threads (the merge runs on several); the peak resident size is only
// meaningful when one size is run per process (--benchmark_filter).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/CpuClock.h"
#include "bench/ExactOverlay.h"
#include "platform/DelphiNum.h"
#include "platform/Progress.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"

namespace {

using Clock = CpuClock;

// Processor time of the whole process, all threads.
double TodasAsLinhas() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// A line of /proc/self/status ("VmHWM", "VmRSS"), in MB.
double StatusMB(const char* campo) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char linha[256];
  const std::string formato = std::string(campo) + ": %lf kB";
  double kb = 0;
  while (std::fgets(linha, sizeof linha, f))
    if (std::sscanf(linha, formato.c_str(), &kb) == 1) break;
  std::fclose(f);
  return kb / 1024;
}

// Starts a new peak: VmHWM then tells the peak since this call (Linux 4.0 and later).
void NovoPico() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Panel texts with the time spent under each, and the memory each took.
class StatusComRelogio : public platform::MemoryStatusBar {
 public:
  struct Etapa {
    std::string texto;
    double linha, todas;     // s on the calling thread, s on all threads
    double pico, residente;  // MB: the peak resident size during the stage, and at its end
  };
  void SetPanelText(int panel, const std::string& text) override {
    if (panel == 0) Marca(text);
    MemoryStatusBar::SetPanelText(panel, text);
  }
  void Marca(const std::string& text) {
    const auto agora = Clock::now();
    const double todas = TodasAsLinhas();
    if (!atual_.empty())
      etapas.push_back({atual_, std::chrono::duration<double>(agora - desde_).count(), todas - desdeTodas_,
                        StatusMB("VmHWM"), StatusMB("VmRSS")});
    NovoPico();
    atual_ = text;
    desde_ = agora;
    desdeTodas_ = todas;
  }
  double Pico() const {
    double p = 0;
    for (const Etapa& e : etapas) p = std::max(p, e.pico);
    return p;
  }
  std::vector<Etapa> etapas;

 private:
  std::string atual_;
  Clock::time_point desde_;
  double desdeTodas_ = 0;
};

// The arrays of a model, in MB of address space (what was ever written of them is resident).
void Arrays(const char* nome, const TDelaunay& m) {
  const double mb = 1024.0 * 1024.0;
  std::fprintf(stderr, "  %-10s vertex %9d slots %6.0f MB, triangle %9d %5.0f MB, neighbour %9d %5.0f MB\n", nome,
               m.Vertex.Count(), m.Vertex.Count() * double(sizeof(dVertex)) / mb, m.Triangle.Count(),
               m.Triangle.Count() * double(sizeof(dTriangle)) / mb, m.Vizinhos.Count(),
               m.Vizinhos.Count() * double(sizeof(dVizinhos)) / mb);
}

class Host : public UVolume::IPipelineHost {
 public:
  platform::IProgressBar& pb1() override { return pb; }
  platform::IStatusBar& st1() override { return st; }
  void CotaReferencia(UVolume::Extended) override {}
  void Volumes(const UVolume::ResultadoVolume& r) override { volume = r; }
  void MostrarResultados() override {}

  platform::MemoryProgressBar pb;
  StatusComRelogio st;
  UVolume::EntradaPipeline entrada = [] {
    UVolume::EntradaPipeline e;
    e.referencia = 3;
    e.temSuperficie = e.temReferencia = e.quebrar = true;
    e.densidade = 1.08;
    return e;
  }();
  UVolume::ResultadoVolume volume;
};

double Relevo(double x, double y, double fase) { return 100 + 3 * std::sin(x / 40 + fase) * std::cos(y / 55 - fase); }

// An n x n grid of cells of side h, split along one diagonal, with a rolling surface; sorted
// and with its neighbour table, as the window leaves a surface it opened.
std::unique_ptr<TDelaunay> Superficie(int n, double h, double fase) {
  auto m = std::make_unique<TDelaunay>();
  m->InicializaMemoriaTodos((n + 1) * (n + 1) + 8);
  m->DistMaxima = 50000;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) m->AddPoint(i * h, j * h, Relevo(i * h, j * h, fase));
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

using sobreposicao::Sobreposicao;
using sobreposicao::Volumes;

UVolume::Tpontos Poligono(int n) {
  // A dozen-vertex outline as a CAD pick would give, well inside both surfaces.
  const double c = n * 2.0 / 2, r = n * 2.0 * 0.4;
  UVolume::Tpontos p;
  for (int k = 0; k < 12; ++k) {
    const double a = 2 * std::acos(-1.0) * k / 12;
    UVolume::TPonto q;
    q.x = c + r * std::cos(a) + r / 25 * (k % 3);
    q.y = c + r * 0.95 * std::sin(a);
    p.Append(q);
  }
  p.Append(p[0]);
  return p;
}

// The two surfaces of a run. Measured: n x n cells of 2 m. Reference: n-1 x n-1 cells of a
// slightly larger side over the same ground, so that vertices never coincide.
struct Superficies {
  std::unique_ptr<TDelaunay> medido, referencia;
  explicit Superficies(int n)
      : medido(Superficie(n, 2.0, 0.0)), referencia(Superficie(n - 1, 2.0 * n / (n - 1) + 1e-3, 0.7)) {}

  // Fresh copies of both, as the window hands them to the pipeline, with `area` to work in.
  void Copiar(TDelaunay& mat, TDelaunay& ref, UVolume::TPoligonos& poligonos, const UVolume::Tpontos& area) const {
    medido->CopiaConteudoDelaunayPara(mat);
    referencia->CopiaConteudoDelaunayPara(ref);
    mat.DistMaxima = ref.DistMaxima = 50000;
    poligonos.Area = UVolume::copiaArea(area);
  }
};

// referencia: the kind of reference (3 the second surface, 2 a level plane at 100 m).
void Pipeline(benchmark::State& state, bool bordaComoArea, int referencia) {
  const int n = static_cast<int>(state.range(0));
  const Superficies sup(n);
  const auto& medido = sup.medido;
  UVolume::Tpontos area;
  if (bordaComoArea) {
    UVolume::DeterminarBordaTriangulacao(*medido, area);
  } else {
    area = Poligono(n);
  }
  auto mat = std::make_unique<TDelaunay>();
  auto ref = std::make_unique<TDelaunay>();
  auto aux = std::make_unique<TDelaunay>();
  double tempo = 0;
  UVolume::ResultadoVolume volume;
  double tempoMescla = 0;  // the merge stage, "Mesclando triangulações . . ."
  double picoMB = 0;      // the run's peak resident size
  // The pipeline hands work to other threads, so the calling thread's processor time alone
  // understates it: the ratio is taken on the wall clock, which a busy machine only stretches.
  double tempoParede = 0;
  for (auto _ : state) {
    state.PauseTiming();
    UVolume::TPoligonos poligonos;
    sup.Copiar(*mat, *ref, poligonos, area);
    Host host;
    host.entrada.referencia = referencia;
    if (referencia == 2) host.entrada.cota = 100;
    state.ResumeTiming();
    const auto t0 = Clock::now();
    const auto p0 = std::chrono::steady_clock::now();
    host.st.Marca("(start)");
    UVolume::ImportarDados(host, host.entrada, *mat, *ref, *aux, poligonos);
    host.st.Marca("");
    tempo = std::chrono::duration<double>(Clock::now() - t0).count();
    tempoParede = std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count();
    state.PauseTiming();
    std::fprintf(stderr, "%s, %s, %d triangles:\n", bordaComoArea ? "border as area" : "picked 12-gon",
                 referencia == 3 ? "second surface" : "level plane", medido->HowMany);
    // The stages in the order they ran, each with its own peak; bytes per measured triangle.
    const double porTri = 1024.0 * 1024.0 / std::max(1, medido->HowMany);
    std::fprintf(stderr, "  %-50s %9s %9s %8s %8s %7s %7s\n", "stage", "thread s", "all thr s", "peak MB", "end MB",
                 "peak/t", "end/t");
    for (const auto& e : host.st.etapas) {
      if (e.texto == "Mesclando triangulações . . .") tempoMescla += e.linha;
      std::fprintf(stderr, "  %-50s %9.3f %9.3f %8.0f %8.0f %7.0f %7.0f\n", e.texto.c_str(), e.linha, e.todas, e.pico,
                   e.residente, e.pico * porTri, e.residente * porTri);
    }
    const double residente = StatusMB("VmRSS"), pico = host.st.Pico();
    picoMB = pico;
    std::fprintf(stderr, "  peak of the run %.0f MB (%.0f bytes per measured triangle), %+.0f MB over the resident at the end\n",
                 pico, pico * porTri, pico - residente);
    std::fprintf(stderr, "  resident at the end %.0f MB, of which:\n", residente);
    Arrays("measured", *mat);
    Arrays("reference", *ref);
    Arrays("copy", *aux);
    Arrays("opened (2)", *medido);
    // Every digit of the results, to compare runs of different builds.
    std::fprintf(stderr, "  NTriRef:%d NTriSuperf:%d, points without reference %d, cut %.21Lg, fill %.21Lg\n",
                 host.volume.nTriRef, host.volume.nTriSuperf, host.volume.semReferencia, host.volume.corte,
                 host.volume.aterro);
    volume = host.volume;
    state.ResumeTiming();
  }
  mat.reset();
  ref.reset();
  aux.reset();
  state.counters["triangulos"] = medido->HowMany;
  state.counters["pico_MB"] = picoMB;
  state.counters["pico_B_por_triangulo"] = picoMB * 1024 * 1024 / std::max(1, medido->HowMany);
  state.counters["corte"] = static_cast<double>(volume.corte);
  state.counters["aterro"] = static_cast<double>(volume.aterro);
  if (referencia != 3) return;
  const auto t0 = Clock::now();
  const Volumes exato = Sobreposicao(*medido, *sup.referencia);
  const double tExato = std::chrono::duration<double>(Clock::now() - t0).count();
  state.counters["overlay_s"] = tExato;
  state.counters["parede_s"] = tempoParede;
  state.counters["razao"] = tempoParede / tExato;
  state.counters["razao_linha"] = tempo / tExato;  // the calling thread's processor time
  state.counters["mescla_razao"] = tempoMescla / tExato;
  if (bordaComoArea) {
    state.counters["exato_acima"] = static_cast<double>(exato.acima);
    state.counters["exato_abaixo"] = static_cast<double>(exato.abaixo);
  }
}

// The prism sums alone, on the two models as the pipeline leaves them (cut, merged, compacted
// and sorted): the best of five runs, against the exact overlay.
void Prismas(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Superficies sup(n);
  UVolume::Tpontos area;
  UVolume::DeterminarBordaTriangulacao(*sup.medido, area);
  auto mat = std::make_unique<TDelaunay>();
  auto ref = std::make_unique<TDelaunay>();
  auto aux = std::make_unique<TDelaunay>();
  UVolume::TPoligonos poligonos;
  sup.Copiar(*mat, *ref, poligonos, area);
  Host host;
  UVolume::ImportarDados(host, host.entrada, *mat, *ref, *aux, poligonos);
  aux.reset();
  double melhor = 1e300;
  NovoPico();
  const double antes = StatusMB("VmRSS");
  for (auto _ : state) {
    for (int k = 0; k < 5; ++k) {
      const auto t0 = Clock::now();
      const UVolume::ResultadoPrismas r = UVolume::CalculaPrismas(*mat, *ref, false, 0, nullptr, -1);
      melhor = std::min(melhor, std::chrono::duration<double>(Clock::now() - t0).count());
      benchmark::DoNotOptimize(r);
    }
  }
  const auto t0 = Clock::now();
  Sobreposicao(*sup.medido, *sup.referencia);
  const double tExato = std::chrono::duration<double>(Clock::now() - t0).count();
  // The sums' own memory, over what the two models hold.
  state.counters["prismas_pico_MB"] = StatusMB("VmHWM") - antes;
  state.counters["prismas_s"] = melhor;
  state.counters["overlay_s"] = tExato;
  state.counters["razao"] = melhor / tExato;
  state.counters["triangulos_medidos"] = mat->HowMany;
}

// The side slopes of a square platform in the middle of a rolling terrain of n x n cells.
void Taludes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto terreno = Superficie(n, 2.0, 0.7);
  const double c = n * 2.0 / 2, r = n * 2.0 / 8;
  auto plato = std::make_unique<TDelaunay>();
  UVolume::TPoligonos poligonos;
  double tempo = 0;
  for (auto _ : state) {
    state.PauseTiming();
    plato = std::make_unique<TDelaunay>();
    plato->InicializaMemoriaTodos(64);
    plato->DistMaxima = 50000;
    UVolume::Tpontos contorno;
    for (auto [dx, dy] : {std::pair{-1, 1}, std::pair{1, 1}, std::pair{1, -1}, std::pair{-1, -1}}) {
      plato->AddPoint(c + dx * r, c + dy * r, 101);
      UVolume::TPonto q;
      q.x = c + dx * r;
      q.y = c + dy * r;
      q.z = 101;
      contorno.Append(q);
    }
    contorno.Append(contorno[0]);
    for (auto [a, b, d] : {std::array<int, 3>{1, 2, 3}, std::array<int, 3>{1, 3, 4}}) {
      ++plato->HowMany;
      plato->Triangle[plato->HowMany].vv0 = a;
      plato->Triangle[plato->HowMany].vv1 = b;
      plato->Triangle[plato->HowMany].vv2 = d;
    }
    plato->OrdenarTrianguloseVizinhos(*plato, 1, plato->HowMany);
    poligonos = UVolume::TPoligonos();
    poligonos.areaMaterial = contorno;
    poligonos.Area = UVolume::copiaArea(contorno);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    UVolume::CalcularAreaTalude(*plato, *terreno, poligonos, "1.5", "1");
    tempo = std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["taludes_s"] = tempo;
  state.counters["triangulos_terreno"] = terreno->HowMany;
  state.counters["pontos_talude"] = poligonos.Area.Length();
}

// The common area of two borders over the same ground, as two surveys of one site give: the
// outlines of a 1000 m square with k points a side, each point moved across its side by up to
// 5 cm, so that the two cross along much of their length.
void AreaComum(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const auto borda = [k](unsigned semente) {
    std::mt19937 rng(semente);
    std::uniform_real_distribution<double> u(-0.05, 0.05);
    UVolume::Tpontos p;
    const double cantos[5][2] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
    for (int lado = 0; lado < 4; ++lado)
      for (int i = 0; i < k; ++i) {
        const double f = double(i) / k, dx = cantos[lado + 1][0] - cantos[lado][0], dy = cantos[lado + 1][1] - cantos[lado][1];
        const double j = i == 0 ? 0 : u(rng);
        UVolume::TPonto q;
        q.x = cantos[lado][0] + f * dx - j * dy / 1000;
        q.y = cantos[lado][1] + f * dy + j * dx / 1000;
        p.Append(q);
      }
    p.Append(p[0]);
    return p;
  };
  const UVolume::Tpontos a = borda(1), b = borda(2);
  double tempo = 0;
  UVolume::Tpontos r;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    r = UVolume::areacomum(a, b);
    tempo = std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["area_comum_s"] = tempo;
  state.counters["lados"] = 2.0 * (a.Length() - 1);
  state.counters["pontos_resultado"] = r.Length();
}

}  // namespace

BENCHMARK(AreaComum)->Arg(100)->Arg(300)->Arg(700)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Taludes)->Arg(71)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Prismas)->Arg(224)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

// 71, 224, 500 and 707 cells a side: about 10^4, 10^5, 5x10^5 and 10^6 measured triangles.
BENCHMARK_CAPTURE(Pipeline, area_picked, false, 3)
    ->Arg(71)->Arg(224)->Arg(500)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Pipeline, area_whole_border, true, 3)
    ->Arg(71)->Arg(224)->Arg(500)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);
// A level plane as the reference: no second surface, so no merge.
BENCHMARK_CAPTURE(Pipeline, plane_whole_border, true, 2)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
