#include "workspace/core/TriangularRotacionado.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>

namespace {

using Mundo = std::array<Extended, 3>;

// World coordinates of every point, keyed by the number carried in alt (Mesh sorts them).
std::map<int, Mundo> PontosNoMundo(const TDelaunay& m, Integer n) {
  std::map<int, Mundo> r;
  for (Integer i = 1; i <= n; ++i) {
    const dVertex& v = m.Vertex[i];
    r[static_cast<int>(v.alt)] = {v.x + m.TranslacaoX, v.y + m.TranslacaoY, v.z + m.TranslacaoZ};
  }
  return r;
}

TEST(TriangularRotacionado, WorldCoordinatesStayPut) {
  struct Case {
    const char* name;
    bool rotacionar;
    bool pontoApagado;  // a switched-off point above the cloud's top-left corner
    bool rebase;        // the triangulation then moves the local origin
  };
  const std::vector<Case> cases{
      {"turned, local origin moved", true, true, true},
      {"turned", true, false, false},
      {"not turned", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDelaunay m;
    const Integer n = 300;
    m.InicializaMemoriaTodos(n + 10);
    m.DistMaxima = 1000;
    m.TranslacaoX = 500000;
    m.TranslacaoY = 7450000;
    m.TranslacaoZ = 0;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 100);
    for (Integer i = 1; i <= n; ++i) {
      m.AddPoint(u(rng), u(rng), u(rng) / 10);
      m.Vertex[i].alt = i;
    }
    // The cloud's box is about 0..100; this point turns to a negative local x, because
    // switched-off points do not count for the box but do for the triangulation's extents.
    m.AddPoint(0, 130, 0);
    m.Vertex[n + 1].alt = n + 1;
    m.Vertex[n + 1].invalido = c.pontoApagado;
    const Integer total = n + 1;
    const auto antes = PontosNoMundo(m, total);

    TriangularRotacionado(m, c.rotacionar);

    EXPECT_GT(m.HowMany, 0);
    EXPECT_EQ(m.TranslacaoX != 500000, c.rebase) << "the case must show what it claims";
    const auto depois = PontosNoMundo(m, total);
    ASSERT_EQ(depois.size(), antes.size());
    for (const auto& [k, w] : antes) {
      const Mundo& d = depois.at(k);
      ASSERT_NEAR(double(d[0] - w[0]), 0, 1e-9) << "point " << k;
      ASSERT_NEAR(double(d[1] - w[1]), 0, 1e-9) << "point " << k;
      ASSERT_NEAR(double(d[2] - w[2]), 0, 1e-9) << "point " << k;
    }
  }
}

}  // namespace
