// The block index of the view against testing every item in turn: the same items inside each
// frustum, and the same hit records from the selection pass, on random, gridded and degenerate
// models under random cameras and rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/workspace/ViewFixture.h"
#include "triangulation/Flags.h"
#include "triangulation/Delaunay.h"
#include "workspace/view/Camera.h"
#include "workspace/view/Cena.h"
#include "workspace/view/Navegacao.h"
#include "workspace/view/Picking.h"
#include "workspace/view/PickIndex.h"

namespace {

constexpr int kW = 640, kH = 480;

using Pontos = std::vector<std::array<double, 3>>;

// The points triangulated, some items hidden, deleted or selected.
std::unique_ptr<TDelaunay> Modelo(const Pontos& p, std::mt19937& g) {
  auto m = std::make_unique<TDelaunay>();
  m->InicializaMemoriaTodos(static_cast<Integer>(p.size()) + 10);
  m->DistMaxima = 1e9;
  for (const auto& q : p) m->AddPoint(q[0], q[1], q[2]);
  m->Mesh();
  std::uniform_int_distribution<int> d(0, 19);
  for (int i = 1; i <= m->HowMany; ++i) {
    const int k = d(g);
    if (k == 0) m->Triangle[i].Diversos |= 4;
    if (k == 1) m->Triangle[i].Invalido = true;
    if (k == 2) m->Triangle[i].Diversos |= 2;
  }
  for (int i = 1; i <= m->tPoints; ++i) {
    const int k = d(g);
    if (k == 0) m->Vertex[i].Diversos |= 4;
    if (k == 1) m->Vertex[i].invalido = true;
  }
  return m;
}

struct Caso {
  std::string nome;
  std::function<Pontos(std::mt19937&)> pontos;
};

std::vector<Caso> Casos() {
  return {
      {"random",
       [](std::mt19937& g) {
         std::uniform_real_distribution<double> u(0, 100);
         Pontos p;
         for (int i = 0; i < 3000; ++i) p.push_back({u(g), u(g), 50 + u(g) / 10});
         return p;
       }},
      {"grid",
       [](std::mt19937&) {
         Pontos p;
         for (int i = 0; i < 50; ++i)
           for (int j = 0; j < 50; ++j) p.push_back({2.0 * i, 2.0 * j, 10});
         return p;
       }},
      {"cocircular and collinear",
       [](std::mt19937&) {
         Pontos p;
         for (int i = 0; i < 720; ++i) {
           const double a = i * M_PI / 360;
           p.push_back({50 + 40 * std::cos(a), 50 + 40 * std::sin(a), 5 + (i % 3)});
         }
         for (int i = 0; i < 200; ++i) p.push_back({10 + 0.4 * i, 50, 7});
         return p;
       }},
      {"duplicates, centimetre steps, far from the origin",
       [](std::mt19937& g) {
         std::uniform_int_distribution<int> u(0, 4000);
         Pontos p;
         for (int i = 0; i < 2500; ++i) {
           const double x = 9000 + u(g) / 100.0, y = 9000 + u(g) / 100.0, z = 800 + u(g) / 1000.0;
           p.push_back({x, y, z});
           if (i % 10 == 0) p.push_back({x, y, z});
         }
         return p;
       }},
  };
}

// A camera near the model looking at it from a random side, at a random distance.
view::TViewCamera Camera(TDelaunay& m, std::mt19937& g) {
  view::TViewCamera c;
  TDelaunay vazio;
  view::ResetCamera(c, m, vazio);
  std::uniform_real_distribution<float> a(-80, 80), z(-600, 900);
  c.MoveAroundPivotPoint(c.alvo, a(g), a(g));
  c.AjustaDistanciaAlvo(z(g));
  return c;
}

TEST(PickIndex, FindsTheItemsThatTestingEachFinds) {
  std::mt19937 g(17);
  for (const Caso& k : Casos()) {
    SCOPED_TRACE(k.nome);
    auto m = Modelo(k.pontos(g), g);
    view::TIndiceEspacial tri, pts;
    tri.MontaTriangulos(*m);
    pts.MontaPontos(*m);
    for (int vez = 0; vez < 20; ++vez) {
      const view::TViewCamera c = Camera(*m, g);
      const view::TFrustum f = view::TFrustum::DeMatriz(c.Projecao(kW, kH) * c.Vista());
      // The items the index finds against those that testing each in turn finds.
      auto compara = [&](const view::TIndiceEspacial& x, int32_t ultimo, auto mostrado, const char* nome) {
        std::vector<int32_t> a, b;
        x.Visiveis(f, [&](size_t first, size_t n) {
          for (size_t i = first; i < first + n; ++i) a.push_back(x.Id(i));
        });
        for (int32_t i = 1; i <= ultimo; ++i)
          if (mostrado(i)) b.push_back(i);
        EXPECT_EQ(a, b) << nome << ", camera " << vez;
      };
      compara(tri, m->HowMany, [&](int32_t i) {
        const dTriangle& t = m->Triangle[i];
        return !t.Invalido && !(t.Diversos & kDiversosEscondido) && !view::TrianguloInvisivel(*m, i, f);
      }, "triangles");
      compara(pts, m->UltimoPonto(), [&](int32_t i) {
        const dVertex& v = m->Vertex[i];
        return !v.invalido && !(v.Diversos & kDiversosEscondido) && !view::PontoInvisivel(*m, i, f);
      }, "points");
    }
  }
}

TEST(PickIndex, SelectionPassGivesTheHitsOfTheLinearPass) {
  std::mt19937 g(4);
  std::uniform_int_distribution<int> px(-20, kW + 20), py(-20, kH + 20), lado(0, 250), moeda(0, 1);
  for (const Caso& k : Casos()) {
    SCOPED_TRACE(k.nome);
    auto m = Modelo(k.pontos(g), g);
    for (int vez = 0; vez < 25; ++vez) {
      const view::TViewCamera c = Camera(*m, g);
      const int x = px(g), y = py(g);
      // A click (no size) now and then; otherwise a rectangle, drawn either way.
      const int w = vez % 4 == 0 ? 0 : lado(g), h = vez % 4 == 0 ? 0 : lado(g);
      const view::TRetanguloJanela r = moeda(g) ? view::TRetanguloJanela{x, y, x + w, y + h}
                                                : view::TRetanguloJanela{x + w, y + h, x, y};
      const bool pointView = moeda(g), cull = moeda(g);
      int32_t hits = 0;
      EXPECT_EQ(viewtest::Seleciona(*m, c, kW, kH, r, pointView, cull, hits, true),
                viewtest::Seleciona(*m, c, kW, kH, r, pointView, cull, hits, false))
          << "pass " << vez;
      // A moved vertex and a newly hidden triangle are seen by the next pass.
      if (vez == 10) {
        m->Vertex[5].z += 40;
        m->Triangle[3].Diversos |= 4;
      }
    }
  }
}

}  // namespace

namespace {

// The fingerprint of a model larger than many hashing blocks: the same value on one thread as
// on several, and a different one after any change of a field the buffers draw from, wherever
// in the model it falls (first item, either side of a block boundary, last item).
TEST(PickIndex, FingerprintIsTheSameOnAnyThreadsAndSeesEveryChange) {
  constexpr Integer kPontos = 70000;
  TDelaunay m;
  m.CriarMemoriaCorExtra = true;
  ASSERT_TRUE(m.InicializaMemoriaTodos(kPontos));
  std::mt19937 g(9);
  std::uniform_real_distribution<double> u(0, 1000);
  m.tPoints = kPontos;
  for (Integer i = 1; i <= kPontos; ++i) m.Vertex[i] = dVertex{u(g), u(g), u(g)};
  m.HowMany = 2 * kPontos - 10;
  for (Integer i = 1; i <= m.HowMany; ++i) m.Triangle[i] = dTriangle{1 + i % kPontos, 2 + i % (kPontos - 1), 3};
  auto impressao = [&](unsigned hilos) {
    view::THash h;
    view::SomaVertices(h, m, 0, m.Vertex.Count() - 1, true, hilos);
    view::SomaTriangulos(h, m, m.UltimoTriangulo(), 0xFF, hilos);
    return h.Valor();
  };
  const uint64_t original = impressao(1);
  for (unsigned hilos : {2u, 3u, 8u}) EXPECT_EQ(impressao(hilos), original) << hilos << " threads";

  const std::function<void(Integer)> mudancas[] = {
      [&](Integer i) { m.Vertex[i].x = std::nextafter(m.Vertex[i].x, 2000.0); },
      [&](Integer i) { m.Vertex[i].z = -m.Vertex[i].z; },
      [&](Integer i) { m.Vertex[i].g ^= 1; },
      [&](Integer i) { m.Vertex[i].invalido = !m.Vertex[i].invalido; },
      [&](Integer i) { m.Vertex[i].Diversos ^= 4; },
      [&](Integer i) { m.CorExtra[i].B ^= 128; },
      [&](Integer i) { m.Triangle[i].vv1 += 1; },
      [&](Integer i) { m.Triangle[i].Invalido = !m.Triangle[i].Invalido; },
      [&](Integer i) { m.Triangle[i].Diversos ^= 2; },
  };
  for (const Integer i : {1, 16384, 16385, 49152, kPontos - 1}) {
    for (size_t k = 0; k < std::size(mudancas); ++k) {
      const dVertex v = m.Vertex[i];
      const dTriangle t = m.Triangle[i];
      const dCorRGB c = m.CorExtra[i];
      mudancas[k](i);
      EXPECT_NE(impressao(0), original) << "change " << k << " at " << i;
      m.Vertex[i] = v;
      m.Triangle[i] = t;
      m.CorExtra[i] = c;
    }
  }
  EXPECT_EQ(impressao(0), original);
}

// Whether slot tPoints holds a point follows the triangles: the points index kept between
// passes sees a triangle on that slot come and go.
TEST(PickIndex, PointsIndexFollowsTheTrianglesOnTheLastSlot) {
  auto m = viewtest::Quadrado();  // tPoints 5, the triangles on 1 .. 4
  view::TIndicesCena indices;
  auto ids = [&] {
    indices.NovaPassagem();
    const view::TIndiceEspacial& x = indices.Pontos(*m);
    std::vector<int32_t> r;
    for (size_t k = 0; k < x.Tamanho(); ++k) r.push_back(x.Id(k));
    return r;
  };
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 3, 4}));
  m->Triangle[2] = dTriangle{1, 3, 5};
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  m->Triangle[2].Invalido = true;
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 3, 4}));
}

}  // namespace
