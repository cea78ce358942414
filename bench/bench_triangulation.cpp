// Our sweep triangulation (Mesh) and the external triangulator library against CGAL's
// Delaunay_triangulation_2 on the same points. Every run happens in a child process, so each
// one's peak memory is its own; the table at the end gives the ratios to CGAL and the growth
// exponent of the time between the random sizes. Times are wall-clock, since ours works on three
// threads; the processor time of the whole process is given beside them as cpu_s, and the
// processors the rest of the machine kept busy meanwhile as others_cpus.
#include <benchmark/benchmark.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "triangulation/Delaunay.h"
#include "triangulation/DelaunaySweep.h"
#include "triangulation/UCoreTriAPI.h"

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

std::vector<XY> Grade(int nx, int ny, double angulo = 0) {
  std::vector<XY> p;
  p.reserve(static_cast<size_t>(nx) * static_cast<size_t>(ny));
  const double c = std::cos(angulo), s = std::sin(angulo);
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) p.push_back({2.0 * (i * c - j * s), 2.0 * (i * s + j * c)});
  return p;
}

// The last case is a grid turned by a tiny angle, as a change of datum leaves one: the scan
// does most of it, and the sweep's cavities there hold hundreds of triangles.
const char* kNomes[] = {"random 1e5", "random 1e6", "random 4e6", "grid 1000x1000", "grid 2000x2000", "grid 300 at 1e-7"};
const int kPontos[] = {100000, 1000000, 4000000, 1000000, 4000000, 90000};
constexpr int kCasos = 6;

std::vector<XY> Caso(int k) {
  switch (k) {
    case 0: return Aleatorios(100000);
    case 1: return Aleatorios(1000000);
    case 2: return Aleatorios(4000000);
    case 3: return Grade(1000, 1000);
    case 4: return Grade(2000, 2000);
    default: return Grade(300, 300, 1e-7);
  }
}

struct Medida {
  double segundos = 0;  // wall-clock
  double cpu = 0;       // processor time of the process, all threads
  double mb = 0;      // peak resident memory of the run over what the points took before it
  double modelo = 0;  // MB of the model's own arrays (vertices, triangles, circles, neighbours)
  double triangulos = 0;
  double outros = 0;  // processors the rest of the machine kept busy meanwhile, on average
  std::string nota;
};

// Processor ticks the whole machine has spent busy since boot.
double TicksOcupados() {
  unsigned long long v[8] = {};
  if (FILE* f = std::fopen("/proc/stat", "r")) {
    if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &v[6], &v[7]) != 8)
      v[0] = 0;
    std::fclose(f);
  }
  // user, nice, system, irq, softirq and steal: not idle and not waiting on the disk.
  return double(v[0] + v[1] + v[2] + v[5] + v[6] + v[7]);
}

long RssKb() {
  long paginas = 0, residentes = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &paginas, &residentes) != 2) residentes = 0;
    std::fclose(f);
  }
  return residentes * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `trabalho` (which returns seconds, triangle count and a note) in a child process.
template <class F>
Medida EmFilho(F trabalho) {
  int canal[2];
  if (pipe(canal) != 0) return {};
  const double ticksAntes = TicksOcupados();
  const auto inicio = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(canal[0]);
    Medida m = trabalho();
    char buf[256];
    const int len = std::snprintf(buf, sizeof buf, "%.6f %.6f %.0f %.3f %s", m.segundos, m.cpu, m.triangulos,
                                  m.modelo, m.nota.c_str());
    if (write(canal[1], buf, static_cast<size_t>(len)) < 0) _exit(1);
    _exit(0);
  }
  close(canal[1]);
  const long antes = RssKb();
  char buf[256] = {};
  size_t lidos = 0;
  for (ssize_t r; (r = read(canal[0], buf + lidos, sizeof buf - 1 - lidos)) > 0;) lidos += static_cast<size_t>(r);
  close(canal[0]);
  int status = 0;
  rusage uso{};
  wait4(pid, &status, 0, &uso);
  const double parede = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  const double ticks = TicksOcupados() - ticksAntes;
  const double filho = double(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
                       double(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) * 1e-6;
  Medida m;
  // Our threads stall one another when the machine has no free processor for one of them,
  // CGAL's single one far less: this says how loaded the machine was.
  if (parede > 0) m.outros = std::max(0.0, (ticks / double(sysconf(_SC_CLK_TCK)) - filho) / parede);
  char nota[200] = {};
  std::sscanf(buf, "%lf %lf %lf %lf %199[^\n]", &m.segundos, &m.cpu, &m.triangulos, &m.modelo, nota);
  m.nota = nota;
  // The child starts with the parent's pages (the points); the peak over them is the run's.
  m.mb = static_cast<double>(uso.ru_maxrss - antes) / 1024.0;
  return m;
}

double CpuProcesso() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Both clocks at its making; Mede gives what passed since.
struct Relogios {
  std::chrono::steady_clock::time_point parede = std::chrono::steady_clock::now();
  double cpu = CpuProcesso();
  void Mede(Medida& m) const {
    m.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - parede).count();
    m.cpu = CpuProcesso() - cpu;
  }
};

std::map<std::string, Medida> g_medidas;  // "<case>/<impl>"

Medida Nosso(const std::vector<XY>& pts, bool dll) {
  TDelaunay m;
  m.InicializaMemoriaTodos(static_cast<Integer>(pts.size()) + 2);
  m.DistMaxima = 1e9;
  m.UsarDll = dll;
  for (const XY& p : pts) m.AddPoint(p.x, p.y, 0);
  const Relogios antes;
  m.Mesh();
  Medida r;
  antes.Mede(r);
  r.triangulos = m.HowMany;
  const double tri = m.Triangle.Count();
  r.modelo = (m.Vertex.Count() * double(sizeof(dVertex)) + tri * sizeof(dTriangle) +
              m.Vizinhos.Count() * double(sizeof(dVizinhos)) + m.Linha.Count() * double(sizeof(dLinha)) +
              (dll ? 0.0 : tri * sizeof(dCompTri))) / (1024.0 * 1024.0);
  if (dll)
    r.nota = m.UsarDll ? "library" : "library missing";
  else
    r.nota = *UltimaDesistenciaDaVarredura() ? UltimaDesistenciaDaVarredura() : "indexed";
  return r;
}

Medida Cgal(const std::vector<XY>& xy) {
  std::vector<K::Point_2> pts;
  pts.reserve(xy.size());
  for (const XY& p : xy) pts.emplace_back(p.x, p.y);
  DT dt;
  const Relogios antes;
  dt.insert(pts.begin(), pts.end());
  Medida r;
  antes.Mede(r);
  r.triangulos = static_cast<double>(dt.number_of_faces());
  return r;
}

void Roda(benchmark::State& state, const char* impl, int k) {
  const std::vector<XY> pts = Caso(k);
  const std::string qual = impl;
  Medida m;
  for (auto _ : state) {
    m = EmFilho([&] {
      return qual == "cgal" ? Cgal(pts) : Nosso(pts, qual == "library");
    });
    state.SetIterationTime(m.segundos);
  }
  state.counters["triangles"] = m.triangulos;
  state.counters["peak_MB"] = m.mb;
  state.counters["cpu_s"] = m.cpu;
  state.counters["others_cpus"] = m.outros;
  if (m.modelo > 0) state.counters["model_MB"] = m.modelo;
  state.SetLabel(m.nota);
  // With --benchmark_repetitions the table keeps each run's fastest: the machine is shared.
  const auto [it, novo] = g_medidas.try_emplace(std::string(kNomes[k]) + "/" + qual, m);
  if (!novo && m.segundos < it->second.segundos) it->second = m;
}

}  // namespace

int main(int argc, char** argv) {
  // BRAMOLT_TRIANGULAR names another build of the library to measure instead.
  const char* outra = std::getenv("BRAMOLT_TRIANGULAR");
  DefinirBibliotecaTriangulacao(outra ? outra : BRAMOLT_TRIANGULAR_PATH);
  // Each case runs ours, CGAL and the library one after the other, so that the three share
  // what the machine's load was then.
  for (int k = 0; k < kCasos; ++k)
    for (const char* impl : {"ours", "cgal", "library"})
      benchmark::RegisterBenchmark((std::string(impl) + "/" + std::to_string(k)).c_str(),
                                   [impl, k](benchmark::State& s) { Roda(s, impl, k); })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Memory: the peak of each run; "ours-model" is ours less the model's own arrays, to be set
  // against what CGAL needs.
  std::printf("\n%-16s %9s %9s %9s %7s %7s %9s %11s %9s %9s %7s\n", "case", "ours s", "lib s", "CGAL s",
              "ours/C", "lib/C", "ours MB", "ours-model", "lib MB", "CGAL MB", "others");
  const auto pega = [](int k, const char* impl) {
    const auto it = g_medidas.find(std::string(kNomes[k]) + "/" + impl);
    return it == g_medidas.end() ? Medida{} : it->second;
  };
  for (int k = 0; k < kCasos; ++k) {
    const Medida o = pega(k, "ours"), l = pega(k, "library"), c = pega(k, "cgal");
    if (c.segundos <= 0) continue;
    std::printf("%-16s %9.3f %9.3f %9.3f %7.2f %7.2f %9.0f %11.0f %9.0f %9.0f %7.1f\n", kNomes[k],
                o.segundos, l.segundos, c.segundos, o.segundos / c.segundos, l.segundos / c.segundos,
                o.mb, o.mb - o.modelo, l.mb, c.mb, o.outros);
  }
  // Growth of the time with the point count, between the random sizes: t ~ n^e.
  const auto expoente = [&](int a, int b, const char* impl) {
    const double ta = pega(a, impl).segundos, tb = pega(b, impl).segundos;
    if (ta <= 0 || tb <= 0) return 0.0;
    return std::log(tb / ta) / std::log(double(kPontos[b]) / kPontos[a]);
  };
  for (const char* impl : {"ours", "library", "cgal"})
    std::printf("growth %-8s random 1e5->1e6 n^%.2f, 1e6->4e6 n^%.2f, grids n^%.2f\n", impl,
                expoente(0, 1, impl), expoente(1, 2, impl),
                std::log(pega(4, impl).segundos / pega(3, impl).segundos) / std::log(4.0));
  return 0;
}
