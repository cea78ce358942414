// A simple volume as a surveyor runs it, in the main window on a real display (xvfb-run): two
// jittered surveys written as point text files, the first opened as the measured surface, the
// second as the reference, "Calcular Volume" over the whole border. Each step is timed beside
// its peer run in the same process: opening a file beside CGAL's Delaunay triangulation of the
// same points (and beside reading and parsing the same bytes), the calculation beside the
// exact overlay of the two surfaces as the window opened them. The volumes shown are checked
// against the overlay's to the printed digit.
#include <benchmark/benchmark.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <stdlib.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/QtBenchMain.h"
#include "bench/CpuClock.h"
#include "bench/ExactOverlay.h"
#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/view/SceneViewer.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using DT = CGAL::Delaunay_triangulation_2<K>;
using Parede = std::chrono::steady_clock;

struct Ponto {
  double x, y, z;
};

// An n x n grid of spacing h from (x0, y0), each point moved by up to a third of the spacing,
// every coordinate on the centimetre, far from the origin as a survey is.
std::vector<Ponto> Levantamento(int n, double x0, double y0, double h, double fase, unsigned semente) {
  std::mt19937 rng(semente);
  std::uniform_real_distribution<double> u(-h / 3, h / 3);
  const auto cm = [](double v) { return std::round(v * 100) / 100; };
  std::vector<Ponto> p;
  p.reserve(size_t(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = x0 + i * h + u(rng), y = y0 + j * h + u(rng);
      const double z = 800 + 4 * std::sin(x / 37 + fase) * std::cos(y / 51 - fase) + 0.002 * (x - x0);
      p.push_back({cm(512000 + x), cm(7450000 + y), cm(z)});
    }
  return p;
}

std::string Texto(const std::vector<Ponto>& p) {
  std::string s;
  char linha[96];
  for (const Ponto& q : p) {
    const int k = std::snprintf(linha, sizeof linha, "%.2f %.2f %.2f\r\n", q.x, q.y, q.z);
    s.append(linha, size_t(k));
  }
  return s;
}

// A folder of its own under the system's temporary folder, removed at the end.
struct Pasta {
  std::string path;
  Pasta() {
    std::string modelo = (std::filesystem::temp_directory_path() / "bench_window.XXXXXX").string();
    path = mkdtemp(modelo.data()) ? modelo : std::string();
  }
  ~Pasta() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& nome) const { return path + "/" + nome; }
};

void Grava(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct Tempo {
  double parede = 0, cpu = 0;  // seconds: wall clock, and processor time of this thread
};

template <class F>
Tempo Mede(F&& f) {
  const auto p0 = Parede::now();
  const auto c0 = CpuClock::now();
  f();
  return {std::chrono::duration<double>(Parede::now() - p0).count(),
          std::chrono::duration<double>(CpuClock::now() - c0).count()};
}

// The peers of opening a file: the bytes read and parsed into doubles, and CGAL's triangulation
// of the points.
Tempo LerEInterpretar(const std::string& path, size_t& lidos) {
  return Mede([&] {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string b = ss.str();
    const char* c = b.data();
    const char* fim = c + b.size();
    lidos = 0;
    double v;
    while (c < fim) {
      while (c < fim && (*c == ' ' || *c == '\r' || *c == '\n')) ++c;
      if (c >= fim) break;
      const auto r = std::from_chars(c, fim, v);
      c = r.ptr;
      ++lidos;
      benchmark::DoNotOptimize(v);
    }
  });
}

Tempo Cgal(const std::vector<Ponto>& p, size_t& faces) {
  std::vector<K::Point_2> q;
  q.reserve(p.size());
  for (const Ponto& a : p) q.emplace_back(a.x - 512000, a.y - 7450000);
  return Mede([&] {
    DT dt;
    dt.insert(q.begin(), q.end());
    faces = dt.number_of_faces();
  });
}

struct Linha {
  std::string passo;
  Tempo nosso, par;
  std::string comQue;
};
std::vector<Linha> g_linhas;
std::vector<std::string> g_notas;

void Volume(benchmark::State& state) {
  const int n = int(state.range(0));
  Pasta dir;
  const std::vector<Ponto> medido = Levantamento(n, 0, 0, 1.0, 0.0, 1);
  const double h = (n + 1.0) / (n - 1);  // the reference covers the measured ground with a margin
  const std::vector<Ponto> referencia = Levantamento(n, -1, -1, h, 0.7, 2);
  const std::string arq1 = dir.file("medido.txt"), arq2 = dir.file("referencia.txt");
  Grava(arq1, Texto(medido));
  Grava(arq2, Texto(referencia));

  // The whole sequence in a new window each time, the peers after it, so that a change in the
  // machine's load falls on both; each figure is the least of the runs.
  constexpr int kVezes = 3;
  Tempo abre1, abre2, calcula, quadro1, quadro2, quadro3, parse1, parse2, cgal1, cgal2, sobre;
  for (Tempo* t : {&abre1, &abre2, &calcula, &quadro1, &quadro2, &quadro3, &parse1, &parse2, &cgal1, &cgal2, &sobre})
    *t = {1e300, 1e300};
  const auto guarda = [](Tempo& melhor, Tempo t) {
    melhor = {std::min(melhor.parede, t.parede), std::min(melhor.cpu, t.cpu)};
  };
  int64_t lotes[3] = {};
  std::string corte, aterro, nTri, exatoCorte, exatoAterro;
  int32_t triangulos = 0;
  size_t lidos1 = 0, lidos2 = 0, faces1 = 0, faces2 = 0;
  for (auto _ : state)
    for (int vez = 0; vez < kVezes; ++vez) {
      platform::ScopedScriptedDialogs dialogs;
      std::filesystem::remove_all(platform::FixedFolder());
      auto w = std::make_unique<TfrmVisualizaGL>();
      w->showNormal();
      w->resize(1280, 900);
      QElapsedTimer espera;
      espera.start();
      while (!(w->Viewer() && w->Viewer()->isValid()) && espera.elapsed() < 5000) QApplication::processEvents();
      w->PageControl1->setCurrentWidget(w->tbVolSimples);
      QApplication::processEvents();

      // Each step is the handler and then the frame that shows its result: the user waits for both.
      const auto quadro = [] {
        return Mede([] {
          QApplication::processEvents();
          QApplication::processEvents();
        });
      };
      // Vertex buffers built by the view during each step (one per model and kind that changed).
      auto construidos = [&, antes = int64_t(0)]() mutable {
        const int64_t agora = w->Viewer() ? w->Viewer()->buffers.construcoes : 0;
        const int64_t n = agora - antes;
        antes = agora;
        return n;
      };
      construidos();
      // The user picks "Arquivos de pontos XYZ *.txt" in the dialog.
      dialogs.QueueOpen({arq1}, 2);
      guarda(abre1, Mede([&] { w->Button6->click(); }));
      guarda(quadro1, quadro());
      lotes[0] = construidos();
      w->rgRef->SetItemIndex(3);
      dialogs.QueueOpen({arq2}, 2);
      guarda(abre2, Mede([&] { w->Button7->click(); }));
      guarda(quadro2, quadro());
      lotes[1] = construidos();
      // The two surfaces as the window holds them before the calculation cuts them.
      TDelaunay med, ref;
      w->doc.Material->CopiaConteudoDelaunayPara(med);
      w->doc.PlanoRef->CopiaConteudoDelaunayPara(ref);
      triangulos = med.HowMany;
      w->HabilitarBotaoCalcularVolume();
      if (!w->Button5->isEnabled()) state.SkipWithError("\"Calcular Volume\" is not enabled");
      guarda(calcula, Mede([&] { w->Button5->click(); }));
      guarda(quadro3, quadro());
      lotes[2] = construidos();
      corte = w->edVCorte->text().toStdString();
      aterro = w->edVAterro->text().toStdString();
      nTri = w->Label11->text().toStdString();
      w.reset();

      guarda(parse1, LerEInterpretar(arq1, lidos1));
      guarda(parse2, LerEInterpretar(arq2, lidos2));
      guarda(cgal1, Cgal(medido, faces1));
      guarda(cgal2, Cgal(referencia, faces2));
      sobreposicao::Volumes exato;
      guarda(sobre, Mede([&] { exato = sobreposicao::Sobreposicao(med, ref); }));
      const auto fmt = [](long double v) { return UVolume::arruma(platform::FloatToStr(v), 15, 0, 3); };
      exatoCorte = fmt(exato.abaixo);
      exatoAterro = fmt(exato.acima);
    }

  const auto soma = [](Tempo a, Tempo b) { return Tempo{a.parede + b.parede, a.cpu + b.cpu}; };
  const Tempo passo1 = soma(abre1, quadro1), passo2 = soma(abre2, quadro2), passo3 = soma(calcula, quadro3);
  const Tempo cgal = soma(cgal1, cgal2), abertura = soma(passo1, passo2);
  g_linhas.push_back({"open measured (Button6)", passo1, cgal1, "CGAL triangulation"});
  g_linhas.push_back({"  of which the first frame", quadro1, cgal1, "CGAL triangulation"});
  g_linhas.push_back({"open reference (Button7)", passo2, cgal2, "CGAL triangulation"});
  g_linhas.push_back({"  of which the first frame", quadro2, cgal2, "CGAL triangulation"});
  g_linhas.push_back({"open both", abertura, cgal, "CGAL triangulation"});
  g_linhas.push_back({"open both", abertura, soma(parse1, parse2), "read and parse the bytes"});
  g_linhas.push_back({"Calcular Volume (Button5)", passo3, sobre, "exact overlay"});
  g_linhas.push_back({"  of which the first frame", quadro3, sobre, "exact overlay"});
  g_linhas.push_back({"open both + calculation", soma(abertura, passo3), sobre, "exact overlay"});
  char nota[768];
  std::snprintf(nota, sizeof nota,
                "%d x %d points a file (%zu, %zu numbers read), measured triangles %d, CGAL faces %zu / %zu\n"
                "window:  corte %s  aterro %s  (surface triangles %s)\n"
                "overlay: corte %s  aterro %s  -> %s\n"
                "vertex buffers built: %lld opening the measured surface, %lld the reference, %lld calculating",
                n, n, lidos1, lidos2, triangulos, faces1, faces2, corte.c_str(), aterro.c_str(), nTri.c_str(),
                exatoCorte.c_str(), exatoAterro.c_str(),
                corte == exatoCorte && aterro == exatoAterro ? "identical" : "DIFFERENT", (long long)lotes[0],
                (long long)lotes[1], (long long)lotes[2]);
  g_notas.push_back(nota);
  state.counters["open_both_vs_cgal"] = abertura.parede / cgal.parede;
  state.counters["calc_vs_overlay"] = passo3.parede / sobre.parede;
  state.counters["exact"] = corte == exatoCorte && aterro == exatoAterro;
}

}  // namespace

// 300 x 300 points a file: about 1.8x10^5 triangles a surface.
BENCHMARK(Volume)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (!RodarComQt(argc, argv)) return 1;
  std::printf("\n%-28s %9s %9s   %-26s %9s %9s %8s %8s\n", "step", "wall s", "cpu s", "peer", "wall s", "cpu s",
              "x wall", "x cpu");
  for (const Linha& l : g_linhas)
    std::printf("%-28s %9.3f %9.3f   %-26s %9.3f %9.3f %8.1f %8.1f\n", l.passo.c_str(), l.nosso.parede, l.nosso.cpu,
                l.comQue.c_str(), l.par.parede, l.par.cpu, l.nosso.parede / l.par.parede, l.nosso.cpu / l.par.cpu);
  for (const std::string& s : g_notas) std::printf("%s\n", s.c_str());
  return 0;
}
