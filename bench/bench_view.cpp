// The 3D view at survey scale, under a real display (xvfb-run): a full-detail frame of 10^6
// points and 2x10^6 triangles beside a minimal widget that draws the same picture from one
// vertex buffer, point view of 10^7 points moving and at rest, and the selection pass of a
// click and of a rectangle over 10^6 points. Each figure is printed beside its bound at the end.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/QtBenchMain.h"
#include "tests/workspace/ViewFixture.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/view/Cena.h"
#include "workspace/view/Contornos.h"
#include "workspace/view/Cores.h"
#include "workspace/view/Navegacao.h"
#include "workspace/view/PickIndex.h"
#include "workspace/view/Picking.h"
#include "workspace/view/SceneViewer.h"

namespace {

constexpr int kLargura = 1200, kAltura = 830;

struct Cena {
  std::unique_ptr<TDelaunay> mat, ref = std::make_unique<TDelaunay>();
  std::vector<view::TNormal> normal, rnormal;
  UVolume::Tpontos area;
  view::TCenaEntrada e;
  view::TCenaContagem contagem;

  Cena(int n, bool triangulos) : mat(viewtest::Terreno(n, 1, 100, 12345, triangulos)) {
    view::CalculaNormais(*mat, normal, 5);
    view::DefinirCoresModelo(*mat, *ref, true, false);
    e.material = mat.get();
    e.planoRef = ref.get();
    e.normal = &normal;
    e.rnormal = &rnormal;
    e.area = &area;
    e.arquivoaberto = true;
    e.curvas = [this](view::TDrawSink& s, const view::TFrustum& f) {
      view::desenhacurvasdenivel(s, f, mat.get(), ref.get(), false);
    };
  }
  void Desenha(view::TDrawSink& s, const view::TFrustum& f) {
    e.frustum = f;
    contagem = view::PilhasRender(s, e);
  }
};

// The bound: the same widget and GL state, drawing one vertex buffer that holds the picture's
// triangles (or points) with no scene logic at all.
class Minimo {
 public:
  struct V {
    float p[3], n[3], c[3];
  };
  void Prepara(const Cena& c, bool pontos) {
    const TDelaunay& m = *c.mat;
    dados_.clear();
    pontos_ = pontos;
    if (pontos) {
      for (int32_t i = 1; i <= m.tPoints; ++i) Poe(m, i, {0, 0, 1});
    } else {
      for (int32_t i = 1; i <= m.HowMany; ++i) {
        const dTriangle& t = m.Triangle[i];
        for (int32_t v : {t.vv0, t.vv1, t.vv2}) Poe(m, v, c.normal[size_t(i)]);
      }
    }
    enviado_ = false;
  }
  void Desenha(view::TDrawSink& s) {
    QOpenGLFunctions& gl = *QOpenGLContext::currentContext()->functions();
    if (!enviado_) {
      if (!vbo_) gl.glGenBuffers(1, &vbo_);
      gl.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
      gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(dados_.size() * sizeof(V)), dados_.data(), GL_STATIC_DRAW);
      enviado_ = true;
    }
    s.ApplyMaterial("MatPilha");
    s.Enable(view::TEstadoGL::ColorMaterial);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(V), reinterpret_cast<void*>(offsetof(V, p)));
    glColorPointer(3, GL_FLOAT, sizeof(V), reinterpret_cast<void*>(offsetof(V, c)));
    if (!pontos_) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, sizeof(V), reinterpret_cast<void*>(offsetof(V, n)));
    }
    glDrawArrays(pontos_ ? GL_POINTS : GL_TRIANGLES, 0, GLsizei(dados_.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    s.UnApplyMaterial();
  }
  void Libera() {
    if (vbo_) QOpenGLContext::currentContext()->functions()->glDeleteBuffers(1, &vbo_);
    vbo_ = 0;
    dados_ = {};
  }

 private:
  void Poe(const TDelaunay& m, int32_t v, const view::TNormal& n) {
    const dVertex& d = m.Vertex[v];
    const view::TCor k = view::CorExibida(m, v);
    dados_.push_back({{float(d.x), float(d.y), float(d.z)},
                      {n[0], n[1], n[2]},
                      {k.r / 255.0f, k.g / 255.0f, k.b / 255.0f}});
  }
  std::vector<V> dados_;
  bool pontos_ = false, enviado_ = false;
  GLuint vbo_ = 0;
};

std::map<std::string, double> g_ms;  // figure -> milliseconds (median of the runs)
std::map<std::string, std::string> g_nota;

double Mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

QImage Quadro(view::TSceneViewer& v) { return v.grabFramebuffer(); }

double TempoQuadro(view::TSceneViewer& v, int vezes) {
  std::vector<double> t;
  for (int i = 0; i < vezes; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    Quadro(v);
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return Mediana(t);
}

int Diferentes(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// Frames of ours and of the bound in turn, so that a change in the machine's load falls on
// both; the medians go to the two figures.
void Alternados(view::TSceneViewer& v, bool& desenhaMinimo, int vezes, const std::string& nosso,
                const std::string& limite) {
  std::vector<double> a, b;
  for (int i = 0; i < vezes; ++i) {
    desenhaMinimo = false;
    a.push_back(TempoQuadro(v, 1));
    desenhaMinimo = true;
    b.push_back(TempoQuadro(v, 1));
  }
  desenhaMinimo = false;
  g_ms[nosso] = Mediana(a);
  g_ms[limite] = Mediana(b);
}

std::unique_ptr<view::TSceneViewer> Visualizador() {
  auto v = std::make_unique<view::TSceneViewer>();
  v->resize(kLargura, kAltura);
  v->show();
  QElapsedTimer t;
  t.start();
  while (!v->isValid() && t.elapsed() < 5000) QApplication::processEvents();
  return v;
}

// Full detail, lit, 10^6 points and 2x10^6 triangles.
void QuadroCompleto(benchmark::State& state) {
  Cena c(1000, true);
  auto v = Visualizador();
  view::ResetCamera(v->camera, *c.mat, *c.ref);
  v->camera.MoveAroundPivotPoint(v->camera.alvo, 20, 30);
  Minimo minimo;
  minimo.Prepara(c, false);
  bool desenhaMinimo = false;
  v->onRender = [&](view::TDrawSink& s, const view::TFrustum& f) {
    if (desenhaMinimo) minimo.Desenha(s);
    else c.Desenha(s, f);
  };
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const QImage nosso = Quadro(*v);  // the first frame fills the buffers
    g_ms["full detail: first frame"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    desenhaMinimo = true;
    const QImage limite = Quadro(*v);
    Alternados(*v, desenhaMinimo, 7, "full detail: ours", "full detail: bound");
    // The first frame again and again, the buffers dropped before each, beside the bound's
    // first frame: its vertex array made from the model, then sent and drawn.
    {
      std::vector<double> a, b;
      for (int i = 0; i < 5; ++i) {
        v->makeCurrent();
        v->buffers.Libera();
        v->doneCurrent();
        desenhaMinimo = false;
        a.push_back(TempoQuadro(*v, 1));
        desenhaMinimo = true;
        const auto t0 = std::chrono::steady_clock::now();
        minimo.Prepara(c, false);
        const double prepara = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        b.push_back(prepara + TempoQuadro(*v, 1));
      }
      desenhaMinimo = false;
      g_ms["full detail: first frame, again"] = Mediana(a);
      g_ms["full detail: first frame, bound"] = Mediana(b);
    }
    c.e.desenhaCurvas = true;
    g_ms["full detail with contour lines"] = TempoQuadro(*v, 3);
    c.e.desenhaCurvas = false;
    v->desenhoImediato = true;
    g_ms["full detail: one primitive at a time"] = TempoQuadro(*v, 3);
    // What every full-detail frame reads to see whether its buffers still hold the model, on
    // the threads the view uses and on one.
    for (const unsigned hilos : {0u, 1u}) {
      std::vector<double> t;
      for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        view::THash h;
        view::SomaVertices(h, *c.mat, 0, c.mat->Vertex.Count() - 1, true, hilos);
        view::SomaTriangulos(h, *c.mat, c.mat->UltimoTriangulo(), 0xFF, hilos);
        benchmark::DoNotOptimize(h.Valor());
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      }
      g_ms[hilos ? "full detail: fingerprint, one thread" : "full detail: fingerprint of vertices and triangles"] =
          Mediana(t);
    }
    v->desenhoImediato = false;
    g_nota["full detail: ours"] = std::to_string(c.contagem.triangulosMaterial) + " triangles drawn, " +
                                  std::to_string(Diferentes(nosso, limite)) + " pixels differ from the bound";
    state.SetIterationTime(g_ms["full detail: ours"] / 1000);
  }
  v->makeCurrent();
  minimo.Libera();
  v->doneCurrent();
}

// Point view of 10^7 points: the moving frame (thinned as the view thins it while moving)
// and the frame at rest.
void PontosDezMilhoes(benchmark::State& state) {
  Cena c(3163, false);
  auto v = Visualizador();
  v->iluminacao = false;  // point view switches lighting off
  c.e.pointView = true;
  view::ResetCamera(v->camera, *c.mat, *c.ref);
  Minimo minimo;
  minimo.Prepara(c, true);
  bool desenhaMinimo = false;
  v->onRender = [&](view::TDrawSink& s, const view::TFrustum& f) {
    if (desenhaMinimo) minimo.Desenha(s);
    else c.Desenha(s, f);
  };
  for (auto _ : state) {
    c.e.arquivoaberto = false;
    g_ms["empty frame (clear and read back)"] = TempoQuadro(*v, 5);
    c.e.arquivoaberto = true;
    c.e.stepview = view::ValStepViewDe(c.mat->tPoints);
    g_ms["10^7 points: moving"] = TempoQuadro(*v, 15);
    g_nota["10^7 points: moving"] = "step " + std::to_string(c.e.stepview) + ", " +
                                     std::to_string(c.contagem.pontosMaterial) + " points drawn";
    c.e.stepview = 1;
    Quadro(*v);
    desenhaMinimo = true;
    Quadro(*v);
    Alternados(*v, desenhaMinimo, 3, "10^7 points: at rest", "10^7 points: bound");
    state.SetIterationTime(g_ms["10^7 points: moving"] / 1000);
  }
  v->makeCurrent();
  minimo.Libera();
  v->doneCurrent();
}

// The selection pass over 10^6 points with their triangles: a click and a rectangle.
void Selecao(benchmark::State& state) {
  Cena c(1000, true);
  view::TViewCamera cam;
  view::ResetCamera(cam, *c.mat, *c.ref);
  c.e.selecionando = true;
  auto render = [&](view::TDrawSink& s, const view::TFrustum& f) { c.Desenha(s, f); };
  for (auto _ : state) {
    for (auto [nome, r] : {std::pair{"pick: click", view::TRetanguloJanela{600, 415, 600, 415}},
                           std::pair{"pick: rectangle 300x200", view::TRetanguloJanela{450, 315, 750, 515}}}) {
      // Through the index, and testing every item as the straightforward pass does.
      for (const bool comIndice : {true, false}) {
        std::vector<double> t;
        int32_t hits = 0;
        for (int i = 0; i < 3; ++i) {
          const auto t0 = std::chrono::steady_clock::now();
          view::GetPickedDelaunay(cam, kLargura, kAltura, r, false, render, hits, comIndice);
          t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        const std::string figura = std::string(nome) + (comIndice ? "" : ", every item tested");
        g_ms[figura] = Mediana(t);
        g_nota[figura] = std::to_string(hits) + " hits";
      }
    }
    state.SetIterationTime(g_ms["pick: click"] / 1000);
  }
}

}  // namespace

BENCHMARK(QuadroCompleto)->Name("full detail frame")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PontosDezMilhoes)->Name("point view 1e7")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Selecao)->Name("selection pass 1e6")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (!RodarComQt(argc, argv)) return 1;
  std::printf("\n%-40s %10s\n", "figure", "ms");
  for (const auto& [nome, ms] : g_ms) {
    const auto n = g_nota.find(nome);
    std::printf("%-40s %10.1f   %s\n", nome.c_str(), ms, n == g_nota.end() ? "" : n->second.c_str());
  }
  auto razao = [](const char* a, const char* b) {
    if (g_ms.count(a) && g_ms.count(b))
      std::printf("%-40s %10.2f   (%s / %s)\n", "ratio", g_ms[a] / g_ms[b], a, b);
  };
  razao("full detail: ours", "full detail: bound");
  razao("full detail: first frame, again", "full detail: first frame, bound");
  razao("full detail: one primitive at a time", "full detail: bound");
  razao("full detail: fingerprint of vertices and triangles", "full detail: fingerprint, one thread");
  razao("10^7 points: at rest", "10^7 points: bound");
  return 0;
}
