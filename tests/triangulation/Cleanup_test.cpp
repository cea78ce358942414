#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "tests/triangulation/Oraculos.h"
#include "triangulation/Delaunay.h"

namespace {

struct P {
  double x, y, z;
};

// Vertex slots 1 .. n hold the points (alt carries the point's original number, nome a
// text), plus `spare` empty slots; tPoints is the next free number.
void Pontos(TDelaunay& m, const std::vector<P>& pts, Integer spare = 4) {
  const Integer n = static_cast<Integer>(pts.size());
  ASSERT_TRUE(m.Vertex.Allocate(n + 1 + spare, " Vertex - "));
  for (Integer i = 1; i <= n; ++i) {
    dVertex& v = m.Vertex[i];
    v.x = pts[i - 1].x;
    v.y = pts[i - 1].y;
    v.z = pts[i - 1].z;
    v.alt = i;
    v.nome = "P" + std::to_string(i);
  }
  m.tPoints = n + 1;
  m.iMaxVertex = m.Vertex.Count();
}

struct T {
  Integer a, b, c;
  bool valido = true;
};

// Triangle slots 1 .. n; id carries the original slot number.
void Triangulos(TDelaunay& m, const std::vector<T>& tris, Integer spare = 4) {
  const Integer n = static_cast<Integer>(tris.size());
  ASSERT_TRUE(m.Triangle.Allocate(n + 1 + spare, " Triangle - "));
  for (Integer i = 1; i <= n; ++i) {
    dTriangle& t = m.Triangle[i];
    t.vv0 = tris[i - 1].a;
    t.vv1 = tris[i - 1].b;
    t.vv2 = tris[i - 1].c;
    t.Invalido = !tris[i - 1].valido;
    t.id = i;
    t.Diversos = static_cast<uint8_t>(i);
  }
  m.HowMany = n;
  m.iMaxTriangles = m.Triangle.Count();
}

// "V" valid, "I" switched off; all on vertices 1, 2, 3.
void Padrao(TDelaunay& m, const std::string& p) {
  std::vector<T> tris;
  for (char c : p) tris.push_back({1, 2, 3, c == 'V'});
  Triangulos(m, tris);
}

TEST(ReduzirTriangulacao, FillsHolesFromTheEnd) {
  struct Case {
    std::string padrao;
    std::vector<Integer> ids;  // original slots of triangles 1 .. HowMany afterwards
  };
  const std::vector<Case> cases{
      {"", {}},          {"VVV", {1, 2, 3}},      {"VIVV", {1, 4, 3}},
      {"IIV", {3}},      {"III", {}},             {"IVIV", {4, 2}},
      {"VIIVIV", {1, 6, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.padrao);
    TDelaunay m;
    Pontos(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    Padrao(m, c.padrao);
    m.ReduzirTriangulacao();
    ASSERT_EQ(m.HowMany, static_cast<Integer>(c.ids.size()));
    for (Integer i = 1; i <= m.HowMany; ++i) {
      EXPECT_FALSE(m.Triangle[i].Invalido) << i;
      EXPECT_EQ(m.Triangle[i].id, c.ids[i - 1]) << i;
      EXPECT_EQ(m.Triangle[i].Diversos, c.ids[i - 1]) << "the whole record moves";
    }
  }
}

TEST(ReduzirVertices, RenumbersInOrderOfFirstUse) {
  TDelaunay m;
  std::vector<P> pts;
  for (int i = 1; i <= 10; ++i) pts.push_back({double(i), double(i * i), double(-i)});
  Pontos(m, pts);
  m.Vertex[3].invalido = true;  // switched off but still used: stays, flag and all
  m.Vertex[5].invalido = true;  // switched off and unused: goes
  Triangulos(m, {{1, 2, 4, false}, {7, 3, 9}, {2, 5, 6, false}});
  m.ReduzTriangulosEVertices();

  ASSERT_EQ(m.HowMany, 1);
  ASSERT_EQ(m.tPoints, 3);
  EXPECT_EQ(m.Triangle[1].vv0, 1);
  EXPECT_EQ(m.Triangle[1].vv1, 2);
  EXPECT_EQ(m.Triangle[1].vv2, 3);
  const std::array<int, 3> antigos{7, 3, 9};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    const int o = antigos[k - 1];
    EXPECT_EQ(m.Vertex[k].alt, o);
    EXPECT_EQ(m.Vertex[k].x, o);
    EXPECT_EQ(m.Vertex[k].y, o * o);
    EXPECT_EQ(m.Vertex[k].nome, "P" + std::to_string(o));
    EXPECT_EQ(m.Vertex[k].invalido, o == 3);
  }
}

TEST(ReduzirVertices, MovesVerticesAlongCyclesAndChains) {
  // Each case: the triangles, then the old slot each new slot holds (0: an empty record).
  struct Case {
    const char* nome;
    std::vector<T> tris;
    std::vector<int> antigos;
  };
  const std::vector<Case> cases{
      {"cycle of three", {{2, 3, 1}}, {2, 3, 1}},
      {"fixed points around a chain", {{1, 8, 3}}, {1, 8, 3}},
      {"chain into a cycle", {{6, 1, 2}, {3, 5, 4}}, {6, 1, 2, 3, 5, 4}},
      {"two swaps", {{2, 1, 4}, {3, 7, 6}}, {2, 1, 4, 3, 7, 6}},
      {"vertex 0 named", {{0, 5, 2}}, {0, 5, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nome);
    TDelaunay m;
    std::vector<P> pts;
    for (int i = 1; i <= 8; ++i) pts.push_back({double(i), double(i * i), double(-i)});
    Pontos(m, pts);
    Triangulos(m, c.tris);
    m.ReduzirVertices();
    ASSERT_EQ(m.tPoints, static_cast<Integer>(c.antigos.size()));
    for (size_t k = 1; k <= c.antigos.size(); ++k) {
      SCOPED_TRACE(k);
      const int o = c.antigos[k - 1];
      EXPECT_EQ(m.Vertex[k].alt, o);
      EXPECT_EQ(m.Vertex[k].y, o * o);
      EXPECT_EQ(m.Vertex[k].nome, o == 0 ? "" : "P" + std::to_string(o));
    }
  }
}

// The vertex moves one chain at a time, as first written: slot k takes the vertex of slot
// origem[k], chains from their free heads, then the cycles.
void MoverUmaCadeiaPorVez(std::vector<dVertex>& v, std::vector<Integer> origem, Integer keep,
                          const std::vector<bool>& livre) {
  const auto puxar = [&](Integer k) {
    while (true) {
      const Integer o = origem[k];
      origem[k] = -1;
      if (o == 0) {
        v[k] = dVertex{};
        return;
      }
      v[k] = std::move(v[o]);
      if (o > keep || origem[o] < 0) return;
      k = o;
    }
  };
  for (Integer k = 1; k <= keep; ++k)
    if (origem[k] >= 0 && livre[k]) puxar(k);
  for (Integer k = 1; k <= keep; ++k) {
    if (origem[k] < 0) continue;
    dVertex guardado = std::move(v[k]);
    Integer j = k;
    while (origem[j] != k) {
      const Integer o = origem[j];
      origem[j] = -1;
      v[j] = std::move(v[o]);
      j = o;
    }
    origem[j] = -1;
    v[j] = std::move(guardado);
  }
}

TEST(ReduzirVertices, ManyChainsAtOnceMoveAsOneAtATime) {
  // Random surfaces where many chains and cycles interleave: some vertices unused, some
  // triangles off, long texts that live on the heap, a corner named past the last point.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const int n = 3000;
    std::vector<P> pts;
    for (int i = 1; i <= n; ++i) pts.push_back({double(i), double(rng() % 1000), double(-i)});
    TDelaunay m;
    Pontos(m, pts, 20);
    for (int i = 1; i <= n; i += 7) m.Vertex[i].desc = std::string(40, char('a' + i % 26));
    std::vector<T> tris;
    const int usados = seed % 2 ? n / 2 : n;  // with or without unused slots in between
    for (int k = 0; k < 1500; ++k)
      tris.push_back({Integer(1 + rng() % usados), Integer(1 + rng() % n), Integer(1 + rng() % usados), rng() % 5 != 0});
    if (seed == 3) tris.push_back({n + 2, 1, 2});
    Triangulos(m, tris);

    // The expected result: renumbering as the model does it, moves by the oracle.
    std::vector<Integer> novo(static_cast<size_t>(m.tPoints + 10), 0);
    Integer cont = 0;
    for (const T& t : tris)
      if (t.valido)
        for (Integer v : {t.a, t.b, t.c})
          if (novo[static_cast<size_t>(v)] == 0) novo[static_cast<size_t>(v)] = ++cont;
    const Integer last = std::min(m.tPoints, m.Vertex.Count() - 1);
    const Integer keep = std::min(cont, m.Vertex.Count() - 1);
    std::vector<Integer> origem(static_cast<size_t>(m.tPoints + 100), 0);
    std::vector<bool> livre(origem.size(), true);
    for (Integer v = 1; v <= last; ++v) {
      const Integer k = novo[static_cast<size_t>(v)];
      if (k >= 1 && k <= keep) {
        origem[static_cast<size_t>(k)] = v;
        livre[static_cast<size_t>(v)] = false;
      }
    }
    std::vector<dVertex> esperado(m.Vertex.data(), m.Vertex.data() + m.Vertex.Count());
    MoverUmaCadeiaPorVez(esperado, origem, keep, livre);

    m.ReduzirVertices();
    ASSERT_EQ(m.tPoints, cont);
    for (Integer k = 0; k < m.Vertex.Count(); ++k) {
      const dVertex &a = m.Vertex[k], &b = esperado[static_cast<size_t>(k)];
      ASSERT_TRUE(a.x == b.x && a.y == b.y && a.alt == b.alt && a.nome == b.nome && a.desc == b.desc)
          << "slot " << k << ": " << a.alt << " " << a.nome << " / " << b.alt << " " << b.nome;
    }
  }
}

// Vertex compaction as first written: each kept vertex moved into a work array at its new
// number, then the kept ones moved back to slots 1 .. m.
void VerticesPorCopia(TDelaunay& m) {
  const Integer nv = m.Vertex.Count();
  const Integer nt = std::min(m.HowMany, m.Triangle.Count() - 1);
  std::vector<Integer> mapa(static_cast<size_t>(m.tPoints + 10), 0);
  const auto noMapa = [&](Integer v) { return v >= 0 && static_cast<size_t>(v) < mapa.size(); };
  Integer cont = 0;
  for (Integer t = 1; t <= nt; ++t)
    if (!m.Triangle[t].Invalido)
      for (Integer v : {m.Triangle[t].vv0, m.Triangle[t].vv1, m.Triangle[t].vv2})
        if (noMapa(v) && mapa[static_cast<size_t>(v)] == 0) mapa[static_cast<size_t>(v)] = ++cont;
  std::vector<dVertex> copia(static_cast<size_t>(m.tPoints + 100));
  for (Integer v = 1; v <= std::min(m.tPoints, nv - 1); ++v) {
    const Integer k = mapa[static_cast<size_t>(v)];
    if (k >= 1 && static_cast<size_t>(k) < copia.size()) copia[static_cast<size_t>(k)] = std::move(m.Vertex[v]);
  }
  const Integer keep = std::min({cont, nv - 1, static_cast<Integer>(copia.size()) - 1});
  for (Integer k = 1; k <= keep; ++k) m.Vertex[k] = std::move(copia[static_cast<size_t>(k)]);
  m.tPoints = cont;
  for (Integer t = 1; t <= nt; ++t)
    for (Integer* v : {&m.Triangle[t].vv0, &m.Triangle[t].vv1, &m.Triangle[t].vv2})
      if (noMapa(*v)) *v = mapa[static_cast<size_t>(*v)];
}

TEST(ReduzirVertices, EqualsTheCopyThroughAWorkArray) {
  // Each case builds the same model from its seed: points, then triangles (T: 1-based slots).
  struct Caso {
    const char* nome;
    std::function<void(std::mt19937&, std::vector<P>&, std::vector<T>&)> montar;
    Integer spare = 6;     // empty slots past the points; negative: tPoints past the array
    bool ordenar = false;  // x order of the triangles, as a merged surface is left
  };
  const auto aleatorio = [](std::mt19937& r) { return P{double(r() % 5000) / 7, double(r() % 5000) / 9, double(r() % 100)}; };
  // A measured surface whose triangles were all replaced by pieces on their own slots, one
  // slot skipped before each measured triangle's pieces.
  const auto pecas = [=](std::mt19937& r, std::vector<P>& pts, std::vector<T>& tris) {
    for (int i = 0; i < 300; ++i) pts.push_back(aleatorio(r));
    for (int i = 0; i < 200; ++i) tris.push_back({Integer(1 + r() % 300), Integer(1 + r() % 300), Integer(1 + r() % 300), false});
    for (int g = 0; g < 250; ++g) {
      pts.push_back({0, 0, 0});
      for (int k = 0, n = 1 + int(r() % 4); k < n; ++k) {
        const Integer o = static_cast<Integer>(pts.size()) + 1;
        for (int c = 0; c < 3; ++c) pts.push_back(aleatorio(r));
        tris.push_back({o, o + 1, o + 2, r() % 13 != 0});
      }
    }
  };
  const auto malha = [=](std::mt19937& r, std::vector<P>& pts, std::vector<T>& tris) {
    for (int i = 0; i < 400; ++i) pts.push_back(aleatorio(r));
    for (int k = 0; k < 700; ++k)
      tris.push_back({Integer(1 + r() % 400), Integer(1 + r() % 400), Integer(1 + r() % 400), r() % 6 != 0});
  };
  const std::vector<Caso> casos{
      {"merged pieces in x order", pecas, 6, true},
      {"merged pieces as made", pecas},
      {"a mesh with holes", malha},
      {"already compact",
       [](std::mt19937&, std::vector<P>& pts, std::vector<T>& tris) {
         for (Integer i = 1; i <= 300; ++i) pts.push_back({double(i), 0, 0});
         for (Integer i = 1; i + 2 <= 300; i += 3) tris.push_back({i, i + 1, i + 2});
       }},
      {"reversed",
       [](std::mt19937&, std::vector<P>& pts, std::vector<T>& tris) {
         for (Integer i = 1; i <= 300; ++i) pts.push_back({double(i), 0, 0});
         for (Integer i = 300; i >= 3; i -= 3) tris.push_back({i, i - 1, i - 2});
       }},
      {"vertex 0 named",
       [=](std::mt19937& r, std::vector<P>& pts, std::vector<T>& tris) {
         malha(r, pts, tris);
         tris[5] = {0, 9, 8};
       }},
      {"a corner past the points",
       [=](std::mt19937& r, std::vector<P>& pts, std::vector<T>& tris) {
         malha(r, pts, tris);
         tris[30] = {Integer(pts.size()) + 3, 7, 12};
       }},
      // The count claims slots past the array, and the triangles name them: more new numbers
      // than slots.
      {"more corners named than slots",
       [=](std::mt19937& r, std::vector<P>& pts, std::vector<T>& tris) {
         malha(r, pts, tris);
         for (Integer v = 401; v <= 404; ++v) tris.push_back({v, Integer(1 + r() % 400), Integer(1 + r() % 400)});
       },
       -4},
  };
  for (const Caso& c : casos)
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(c.nome) + ", seed " + std::to_string(seed));
      const auto fazer = [&](TDelaunay& m) {
        std::mt19937 rng(seed);
        std::vector<P> pts;
        std::vector<T> tris;
        c.montar(rng, pts, tris);
        Pontos(m, pts, std::max(c.spare, 0));
        if (c.spare < 0) m.tPoints = m.Vertex.Count() - c.spare;  // slots the array does not have
        for (Integer i = 1; i < m.Vertex.Count(); ++i) {
          dVertex& v = m.Vertex[i];
          if (i % 5 == 0) v.desc = std::string(30, char('a' + i % 26));
          v.cod = i * 3;
          v.region = -i;
          v.r = uint8_t(i);
          v.g = uint8_t(i >> 8);
          v.b = uint8_t(i * 7);
          v.invalido = i % 11 == 0;
          v.Diversos = uint8_t(i % 4);
        }
        Triangulos(m, tris);
        if (c.ordenar) m.QuickSortTriangulo(m.Triangle, m.Vizinhos, m.Vertex, 1, m.HowMany);
        m.ReduzirTriangulacao();
      };
      TDelaunay esperado, obtido;
      fazer(esperado);
      fazer(obtido);
      VerticesPorCopia(esperado);
      obtido.ReduzirVertices();
      ASSERT_EQ(obtido.tPoints, esperado.tPoints);
      ASSERT_EQ(obtido.Vertex.Count(), esperado.Vertex.Count());
      for (Integer k = 0; k < esperado.Vertex.Count(); ++k) {
        const dVertex &a = obtido.Vertex[k], &b = esperado.Vertex[k];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.alt == b.alt && a.nome == b.nome &&
                    a.nome.empty() == b.nome.empty() && a.desc == b.desc && a.desc.empty() == b.desc.empty() &&
                    a.cod == b.cod && a.region == b.region && a.r == b.r && a.g == b.g && a.b == b.b &&
                    a.invalido == b.invalido && a.Diversos == b.Diversos)
            << "slot " << k << ": " << a.alt << " " << a.nome << " instead of " << b.alt << " " << b.nome;
      }
      for (Integer t = 0; t < esperado.Triangle.Count(); ++t) {
        const dTriangle &a = obtido.Triangle[t], &b = esperado.Triangle[t];
        ASSERT_TRUE(a.vv0 == b.vv0 && a.vv1 == b.vv1 && a.vv2 == b.vv2 && a.Invalido == b.Invalido) << "triangle " << t;
      }
    }
}

TEST(ReduzirVertices, FullModelStaysInsideItsArrays) {
  // tPoints = array size: the copy of slot tPoints would be past the end.
  TDelaunay m;
  Pontos(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0);
  m.tPoints = m.Vertex.Count();
  Triangulos(m, {{3, 2, 1}});
  m.ReduzTriangulosEVertices();
  EXPECT_EQ(m.tPoints, 3);
  EXPECT_EQ(m.Vertex[1].alt, 3);
  EXPECT_EQ(m.Vertex[3].alt, 1);
}

TEST(ReduzirVertices, FailedWorkArrayLeavesTheModel) {
  platform::ScopedScriptedDialogs dialogs;
  TDelaunay m;
  Pontos(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}});
  Triangulos(m, {{4, 2, 3}});
  FailNextAllocations(1);
  m.ReduzirVertices();
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].text.rfind("Falta de Memória. 105 Vertex - ", 0), 0u)
      << dialogs.messages()[0].text;
  EXPECT_EQ(m.tPoints, 5);
  EXPECT_EQ(m.Triangle[1].vv0, 4);
  EXPECT_EQ(m.Vertex[4].alt, 4);
}

// Compacts m and checks that every kept triangle names the same three world points, that
// every vertex left is used, and that texts travel with their points. Triangles are
// told apart by id, which compaction carries along.
void VoltaCompleta(TDelaunay& m) {
  auto world = [&](Integer v) {
    return std::array<Extended, 3>{m.Vertex[v].x + m.TranslacaoX, m.Vertex[v].y + m.TranslacaoY,
                                   m.Vertex[v].z + m.TranslacaoZ};
  };
  std::vector<std::array<std::array<Extended, 3>, 3>> before(m.HowMany + 1);
  Integer validos = 0;
  for (Integer t = 1; t <= m.HowMany; ++t) {
    m.Triangle[t].id = t;
    before[t] = {world(m.Triangle[t].vv0), world(m.Triangle[t].vv1), world(m.Triangle[t].vv2)};
    if (!m.Triangle[t].Invalido) ++validos;
  }

  m.ReduzTriangulosEVertices();

  ASSERT_EQ(m.HowMany, validos);
  std::vector<int> uso(m.tPoints + 1, 0);
  for (Integer t = 1; t <= m.HowMany; ++t) {
    const dTriangle& tri = m.Triangle[t];
    EXPECT_FALSE(tri.Invalido);
    const auto& w = before[tri.id];
    EXPECT_EQ(world(tri.vv0), w[0]) << "triangle " << tri.id;
    EXPECT_EQ(world(tri.vv1), w[1]) << "triangle " << tri.id;
    EXPECT_EQ(world(tri.vv2), w[2]) << "triangle " << tri.id;
    for (Integer v : {tri.vv0, tri.vv1, tri.vv2}) {
      ASSERT_GE(v, 1);
      ASSERT_LE(v, m.tPoints);
      ++uso[v];
    }
  }
  for (Integer v = 1; v <= m.tPoints; ++v) {
    EXPECT_GT(uso[v], 0) << v;
    EXPECT_EQ(m.Vertex[v].nome, "P" + std::to_string(int(m.Vertex[v].alt)));
  }
}

TEST(ReduzTriangulosEVertices, KeepsEveryTriangleOnItsWorldPoints) {
  {
    SCOPED_TRACE("grid with holes");
    const int N = 7;
    std::vector<P> pts;
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < N; ++i) pts.push_back({i * 2.5, j * 1.5, double((i * 7 + j * 3) % 11)});
    pts.push_back({100, 100, 0});  // a point no triangle uses
    std::vector<T> tris;
    auto at = [&](int i, int j) { return j * N + i + 1; };
    for (int j = 0; j + 1 < N; ++j)
      for (int i = 0; i + 1 < N; ++i) {
        tris.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
        tris.push_back({at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
      }
    for (size_t k = 0; k < tris.size(); ++k)
      if (k % 3 == 1 || k < 6) tris[k].valido = false;  // holes, and a whole run at the start
    TDelaunay m;
    Pontos(m, pts);
    Triangulos(m, tris);
    m.TranslacaoX = 510000;
    m.TranslacaoY = 7450000;
    VoltaCompleta(m);
  }
  {
    // A triangulated cloud: triangle 1 stays switched off on the enclosing vertices, which
    // sit past the points.
    SCOPED_TRACE("triangulated cloud");
    TDelaunay m;
    m.InicializaMemoriaTodos(400);
    m.DistMaxima = 1000;
    m.TranslacaoX = 510000;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 500);
    for (Integer i = 1; i <= 400; ++i) {
      m.AddPoint(u(rng), u(rng), u(rng) / 10);
      m.Vertex[i].alt = i;
      m.Vertex[i].nome = "P" + std::to_string(i);
    }
    m.Mesh();
    ASSERT_GT(m.HowMany, 400);
    for (Integer t = 1; t <= m.HowMany; t += 5) m.Triangle[t].Invalido = true;
    VoltaCompleta(m);
  }
}

TEST(RetiraPontosInvalidos, MovesTheLastValidIntoTheLowestHole) {
  struct Case {
    std::string padrao;
    std::vector<int> alts;  // points in slots 1 .. m afterwards
  };
  const std::vector<Case> cases{
      {"VVV", {1, 2, 3}}, {"III", {}},           {"IIVV", {4, 3}},
      {"VIVIV", {1, 5, 3}}, {"VVI", {1, 2}}, {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.padrao);
    TDelaunay m;
    std::vector<P> pts(c.padrao.size(), P{0, 0, 0});
    Pontos(m, pts);
    for (size_t i = 0; i < c.padrao.size(); ++i) m.Vertex[i + 1].invalido = c.padrao[i] == 'I';
    Integer count = m.tPoints;
    RetiraPontosInvalidos(m.Vertex, count);
    ASSERT_EQ(count, static_cast<Integer>(c.alts.size()) + 1);
    for (Integer i = 1; i < count; ++i) {
      EXPECT_EQ(m.Vertex[i].alt, c.alts[i - 1]) << i;
      EXPECT_FALSE(m.Vertex[i].invalido) << i;
    }
  }
}

TEST(PontoInternoTriangulo, EvenOddWithCornerTolerance) {
  auto V = [](double x, double y) {
    dVertex v;
    v.x = x;
    v.y = y;
    return v;
  };
  const dVertex a = V(0, 0), b = V(10, 0), c = V(0, 10);
  struct Case {
    const char* name;
    double x, y;
    bool dentro;
  };
  const std::vector<Case> cases{
      {"corner", 10, 0, false},           {"near corner", 0.00005, 0.00005, false},
      {"centroid", 10.0 / 3, 10.0 / 3, true}, {"outside", 6, 6, false},
      {"just off the corner tolerance", 0.0002, 0.0002, true}, {"below", 3, -1, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(pontointernotriangulo(a, b, c, V(k.x, k.y)), k.dentro);
    EXPECT_EQ(pontointernotriangulo(c, b, a, V(k.x, k.y)), k.dentro) << "either orientation";
  }
}

TEST(RetiraTriangulosDuplicados, SwitchesOffLaterCopies) {
  // Vertices: 1..3 a triangle, 4..6 the same positions (z differs), 7 beside 1 within
  // 1e-6, 8 beside 1 by 2e-6, 9 far to the right; 10..12 a triangle whose first corner is
  // exactly 1 right of 1, 13 beside 10 by 5e-7, so just past that window; 14 and 15 beside
  // 9 by 8e-7 on either side, so each is a repeat of 9 but not of the other.
  const std::vector<P> pts{{0, 0, 0},   {1, 0, 0},    {0, 1, 0},         {0, 0, 9},
                           {1, 0, 9},   {0, 1, 9},    {5e-7, 0, 0},      {2e-6, 0, 0},
                           {5, 0, 0},   {1, 5, 0},    {2, 5, 0},         {1, 6, 0},
                           {1 + 5e-7, 5, 0}, {5 + 8e-7, 0, 0}, {5 - 8e-7, 0, 0}, {6, 0, 0},
                           {5, 1, 0}};
  struct Case {
    const char* name;
    std::vector<T> tris;
    std::string esperado;  // V/I per triangle afterwards
    int partes = 1;        // searched in this many parts
  };
  const std::vector<Case> cases{
      {"copy at the end of the range", {{1, 2, 3}, {2, 3, 1}, {4, 5, 6}}, "VVI"},
      {"other corner order not recognised", {{1, 2, 3}, {4, 6, 5}}, "VV"},
      {"within 1e-6", {{1, 2, 3}, {7, 2, 3}}, "VI"},
      {"beyond 1e-6", {{1, 2, 3}, {8, 2, 3}}, "VV"},
      // Unsorted on purpose: the scan from 1 ends at slot 2 (x 5), so the copy of 1 in slot 3
      // survives, while the copy of 2 in slot 4 goes.
      {"scan stops past the x window", {{1, 2, 3}, {9, 2, 3}, {4, 5, 6}, {9, 2, 3}}, "VVVI"},
      {"switched-off first compares nothing", {{1, 2, 3, false}, {4, 5, 6}}, "IV"},
      {"three copies", {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}}, "VII"},
      // The copy in slot 3 ends the window of slot 1 while it is valid, so the copy of slot
      // 1 out of order in slot 4 is never compared with it.
      {"a copy ends a window before it goes", {{1, 2, 3}, {10, 11, 12}, {13, 11, 12}, {4, 5, 6}}, "VVIV"},
      // The first part is out of order; in the scan its second triangle takes the fourth off,
      // so the fifth, a repeat of the fourth only, stays.
      {"a later part when an earlier one is out of order",
       {{1, 2, 3}, {15, 16, 17}, {10, 11, 12}, {9, 16, 17}, {14, 16, 17}}, "VVVIV", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDelaunay m;
    Pontos(m, pts);
    Triangulos(m, c.tris);
    LinhasDosRepetidos(c.partes, 1);
    m.RetiraTriangulosDuplicados(m.Triangle, m.Vertex, 1, m.HowMany);
    LinhasDosRepetidos(0, 0);
    std::string got;
    for (Integer i = 1; i <= m.HowMany; ++i) got += m.Triangle[i].Invalido ? 'I' : 'V';
    EXPECT_EQ(got, c.esperado);
  }
}

// Triangles on their own three vertex slots each, as merged pieces are: corners drawn by
// `canto`, a share of them repeated later (moved by up to `desvio` in x and y, some with
// their corners in another order), some switched off; then put in x order.
struct Pecas {
  std::function<P(std::mt19937&)> canto;
  double repetidas = 0.3;
  double desvio = 0;
};

void Montar(TDelaunay& m, const Pecas& f, int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1), d(-f.desvio, f.desvio);
  std::vector<P> pts;
  std::vector<T> tris;
  for (int k = 0; k < n; ++k) {
    const Integer o = static_cast<Integer>(pts.size()) + 1;
    if (k > 0 && u(rng) < f.repetidas) {
      const T& a = tris[rng() % tris.size()];
      for (Integer c : {a.a, a.b, a.c}) pts.push_back({pts[c - 1].x + d(rng), pts[c - 1].y + d(rng), u(rng)});
      if (rng() % 6 == 0) std::swap(pts[o], pts[o + 1]);
    } else {
      for (int c = 0; c < 3; ++c) pts.push_back(f.canto(rng));
    }
    tris.push_back({o, o + 1, o + 2, rng() % 9 != 0});
  }
  Pontos(m, pts);
  Triangulos(m, tris);
  m.QuickSortTriangulo(m.Triangle, m.Vizinhos, m.Vertex, 1, m.HowMany);
}

TEST(RetiraTriangulosDuplicados, EqualsTheScan) {
  const auto grade = [](double passo, int lado) {
    return [=](std::mt19937& r) { return P{100 + passo * double(r() % lado), 200 + passo * double(r() % lado), 0}; };
  };
  // Corners beside the borders of 1/1024 cells, in x and in y.
  const auto bordas = [](std::mt19937& r) {
    const double lado[3] = {-4e-7, 0, 4e-7};
    return P{5 + double(r() % 4) / 1024 + lado[r() % 3], 7 + double(r() % 40) / 1024 + lado[r() % 3], 0};
  };
  struct Caso {
    const char* nome;
    Pecas pecas;
    int n;
    // Applied after sorting: breaks the order, puts in NaN, names missing slots.
    std::function<void(TDelaunay&)> depois;
  };
  const std::vector<Caso> casos{
      {"centimetre grid, many equal x", {grade(0.01, 30)}, 1500, nullptr},
      {"a column longer than a short run", {grade(1, 1), 0.2}, 600, nullptr},
      {"one column, many rows", {[](std::mt19937& r) { return P{3, double(r() % 400), 0}; }, 0.4}, 1500, nullptr},
      {"copies moved within and beyond 1e-6", {grade(0.5, 12), 0.5, 1.2e-6}, 1500, nullptr},
      {"cell borders", {bordas, 0.5, 9e-7}, 1500, nullptr},
      {"a run chained by steps under 1e-6",
       {[](std::mt19937& r) { return P{2 + double(r() % 300) * 7e-7, double(r() % 3) * 5e-7, 0}; }, 0.4, 5e-7}, 1500, nullptr},
      {"random", {[](std::mt19937& r) { return P{double(r() % 100000) / 997, double(r() % 100000) / 991, 0}; }, 0.2}, 3000, nullptr},
      {"out of order after repeats",
       {grade(0.01, 20)}, 1200,
       [](TDelaunay& m) { std::swap(m.Triangle[m.HowMany - 3], m.Triangle[m.HowMany - 40]); }},
      {"a NaN late", {grade(0.25, 10)}, 1500,
       [](TDelaunay& m) { m.Vertex[m.Triangle[m.HowMany - 5].vv0].y = std::numeric_limits<double>::quiet_NaN(); }},
      {"coordinates too far for cells", {grade(0.5, 10)}, 1500,
       [](TDelaunay& m) { m.Vertex[m.Triangle[m.HowMany].vv0].x = 3e12; }},
      {"corners named past the array", {grade(0.5, 10)}, 1500,
       [](TDelaunay& m) {
         for (Integer t = 7; t <= m.HowMany; t += 50) m.Triangle[t].vv1 = m.Vertex.Count() + t;
         m.Triangle[m.HowMany / 2].vv0 = -3;
       }},
  };
  for (const Caso& c : casos)
    for (unsigned seed = 1; seed <= 2; ++seed) {
      TDelaunay base;
      Montar(base, c.pecas, c.n, seed);
      if (c.depois) c.depois(base);
      const Integer n = base.HowMany;
      for (auto [lo, hi] : {std::pair{1, n}, std::pair{0, n + 3}, std::pair{n / 3, n - n / 4}, std::pair{5, 3}}) {
        SCOPED_TRACE(std::string(c.nome) + ", seed " + std::to_string(seed) + ", " + std::to_string(lo) + ".." + std::to_string(hi));
        TDelaunay esperado, obtido;
        base.CopiaConteudoDelaunayPara(esperado);
        base.CopiaConteudoDelaunayPara(obtido);
        oraculo::TriangulosDuplicados(esperado, lo, hi);
        // In one part, or in parts of a few dozen triangles searched by threads side by side.
        LinhasDosRepetidos(seed == 1 ? 1 : 6, 40);
        obtido.RetiraTriangulosDuplicados(obtido.Triangle, obtido.Vertex, lo, hi);
        LinhasDosRepetidos(0, 0);
        int desligados = 0;
        for (Integer t = 0; t < esperado.Triangle.Count(); ++t) {
          ASSERT_EQ(obtido.Triangle[t].Invalido, esperado.Triangle[t].Invalido) << "slot " << t;
          desligados += esperado.Triangle[t].Invalido && !base.Triangle[t].Invalido;
        }
        if (lo == 1 && c.pecas.repetidas >= 0.3) {
          EXPECT_GT(desligados, n / 20) << "repeats found";
        }
      }
    }
}

TEST(RetiraTriangulosSobreTriangulo, SwitchesOffTheTriangleThatHoldsAVertex) {
  // 1..3 a wide triangle; 4 inside it; 5, 6 beside it; 7 inside it but far right of 1.
  const std::vector<P> pts{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0.6, 0.3, 0},
                           {0.5, 12, 0}, {0.8, 11, 0}, {3, 1, 0}};
  struct Case {
    const char* name;
    std::vector<T> tris;
    std::string esperado;
  };
  const std::vector<Case> cases{
      {"later triangle with a corner inside", {{1, 2, 3}, {4, 5, 6}}, "IV"},
      {"neighbours sharing corners", {{1, 2, 3}, {3, 2, 6}}, "VV"},
      {"outside the x window of vv0", {{1, 2, 3}, {7, 5, 6}}, "VV"},
      // a goes on after it was switched off, and the inner triangle is not touched.
      {"two inside", {{1, 2, 3}, {4, 5, 6}, {4, 6, 5}}, "IVV"},
      {"switched-off later triangle ignored", {{1, 2, 3}, {4, 5, 6, false}}, "VI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDelaunay m;
    Pontos(m, pts);
    Triangulos(m, c.tris);
    m.RetiraTriangulosSobreTriangulo(m.Triangle, m.Vertex, 1, m.HowMany);
    std::string got;
    for (Integer i = 1; i <= m.HowMany; ++i) got += m.Triangle[i].Invalido ? 'I' : 'V';
    EXPECT_EQ(got, c.esperado);
  }
}

// A small source model: 6 points, 4 triangles, neighbours, texts, extents, translation.
void Fonte(TDelaunay& s) {
  s.InicializaMemoriaTodos(20);
  const std::vector<P> pts{{0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {10, 10, 4}, {20, 0, 5}, {20, 10, 6}};
  for (const P& p : pts) s.AddPoint(p.x, p.y, p.z);
  for (Integer i = 1; i < s.tPoints; ++i) s.Vertex[i].nome = "V" + std::to_string(i);
  // Enclosure slots as a triangulation leaves them.
  for (Integer k = 0; k < 4; ++k) s.Vertex[s.tPoints + k].x = -100000 - k;
  const std::vector<std::array<Integer, 3>> tris{{1, 3, 2}, {2, 3, 4}, {2, 4, 5}, {5, 4, 6}};
  for (size_t k = 0; k < tris.size(); ++k) {
    dTriangle& t = s.Triangle[static_cast<Integer>(k + 1)];
    t.vv0 = tris[k][0];
    t.vv1 = tris[k][1];
    t.vv2 = tris[k][2];
    t.Diversos = 4;
    s.Vizinhos[static_cast<Integer>(k + 1)].Vizinho_0_1 = static_cast<Integer>(k + 10);
  }
  s.HowMany = 4;
  s.trizmin = 1;
  s.trizmax = 6;
  s.trixmin = 0;
  s.TranslacaoX = 500000;
  s.TranslacaoY = 7000000;
}

void MesmoConteudo(const TDelaunay& s, const TDelaunay& d) {
  ASSERT_EQ(d.tPoints, s.tPoints);
  ASSERT_EQ(d.HowMany, s.HowMany);
  for (Integer i = 0; i <= s.tPoints + 3; ++i) {
    EXPECT_EQ(d.Vertex[i].x, s.Vertex[i].x) << i;
    EXPECT_EQ(d.Vertex[i].z, s.Vertex[i].z) << i;
    EXPECT_EQ(d.Vertex[i].nome, s.Vertex[i].nome) << i;
  }
  for (Integer i = 1; i <= s.HowMany; ++i) {
    EXPECT_EQ(d.Triangle[i].vv0, s.Triangle[i].vv0) << i;
    EXPECT_EQ(d.Triangle[i].vv2, s.Triangle[i].vv2) << i;
    EXPECT_EQ(d.Triangle[i].Diversos, s.Triangle[i].Diversos) << i;
    EXPECT_EQ(d.Vizinhos[i].Vizinho_0_1, s.Vizinhos[i].Vizinho_0_1) << i;
  }
  EXPECT_EQ(d.trizmin, 1);
  EXPECT_EQ(d.trizmax, 6);
}

TEST(CopiaConteudoDelaunayPara, IntoAnEmptyModel) {
  TDelaunay s, d;
  Fonte(s);
  d.TranslacaoX = 123;
  s.CopiaConteudoDelaunayPara(d);
  MesmoConteudo(s, d);
  EXPECT_EQ(d.Vertex.Count(), s.iMaxVertex + 3);
  EXPECT_EQ(d.iMaxVertex, s.iMaxVertex - 3);
  EXPECT_EQ(d.TranslacaoX, 123) << "translation is not copied";
  EXPECT_EQ(d.trixmin, 0) << "only the z extents are copied";
}

TEST(CopiaConteudoDelaunayPara, DestinationThatCannotBeSizedStaysEmpty) {
  platform::ScopedScriptedDialogs dialogs;
  TDelaunay s, d;
  Fonte(s);
  FailNextAllocations(1);
  s.CopiaConteudoDelaunayPara(d);
  EXPECT_EQ(dialogs.texts().size(), 1u);
  EXPECT_FALSE(d.Vertex.Assigned());
  EXPECT_EQ(d.tPoints, 1);
  EXPECT_EQ(d.HowMany, 0);
}

TEST(CopiaConteudoDelaunayPara, IntoSmallerAndLargerModels) {
  struct Case {
    const char* name;
    Integer capacidade;
    bool vizinhos;  // destination has a neighbour array
  };
  const std::vector<Case> cases{
      {"smaller", 2, true}, {"smaller without neighbours", 2, false}, {"larger", 500, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDelaunay s, d;
    Fonte(s);
    d.UsarMemoriaSomenteparaPontos = !c.vizinhos;
    d.InicializaMemoriaTodos(c.capacidade);
    s.CopiaConteudoDelaunayPara(d);
    MesmoConteudo(s, d);
    EXPECT_LE(d.iMaxVertex, d.Vertex.Count());
    // Filling the copy up to its stated capacity stays inside its array.
    platform::ScopedScriptedDialogs dialogs;
    while (d.tPoints + 1 <= d.iMaxVertex) d.AddPoint(1, 1, 1);
    d.AddPoint(1, 1, 1);
    EXPECT_EQ(dialogs.texts().size(), 1u);
  }
}

TEST(CopiaConteudoDelaunayPara, SourceCountsPastItsArrays) {
  // A full source (tPoints = slot count) has no slots tPoints .. tPoints+3 to read, and a
  // source without a neighbour array has none to give.
  TDelaunay s, d;
  Pontos(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0);
  s.tPoints = s.Vertex.Count();
  Triangulos(s, {{1, 2, 3}}, 0);
  s.CopiaConteudoDelaunayPara(d);
  EXPECT_EQ(d.tPoints, s.tPoints);
  EXPECT_EQ(d.HowMany, 1);
  EXPECT_EQ(d.Triangle[1].vv2, 3);
  for (Integer i = 1; i < s.Vertex.Count(); ++i) EXPECT_EQ(d.Vertex[i].nome, s.Vertex[i].nome);
}

TEST(PlaneHelpers, AzimuthAngleAndPolar) {
  struct Az {
    double n1, e1, n2, e2, az;
  };
  const std::vector<Az> az{
      {0, 0, 1, 0, 0},     {0, 0, 0, 1, 90},     {0, 0, -1, 0, 180},   {0, 0, 0, -1, 270},
      {0, 0, 1, 1, 45},    {0, 0, -1, 1, 135},   {0, 0, -1, -1, 225},  {0, 0, 1, -1, 315},
      {5, 5, 5, 5, 0},     {100, 0, 0, 100, 135},
  };
  for (const auto& k : az) {
    SCOPED_TRACE(testing::Message() << k.n2 << "," << k.e2);
    EXPECT_NEAR(double(azimute(k.n1, k.e1, k.n2, k.e2)), k.az, 1e-12);
  }
  EXPECT_EQ(angulo(10, 350), 20);
  EXPECT_EQ(angulo(0, 180), 180);
  EXPECT_EQ(angulo(90, 0), 90);
  EXPECT_EQ(distance(1, 1, 4, 5), 5);
  double x = 0, y = 0;
  polar(10, 90, 1, 2, x, y);
  EXPECT_NEAR(x, 11, 1e-12);
  EXPECT_NEAR(y, 2, 1e-12);
}

TEST(RotacionaPontos, TurnsClockwiseAboutThePivot) {
  TDelaunay m;
  Pontos(m, {{0, 1, 7}, {0, 0, 8}, {1, 0, 9}, {3, 4, 0}}, 1);
  m.Vertex[3].invalido = true;  // switched-off points turn too
  m.RotacionaPontos(0, 0, 90);
  const std::vector<P> esperado{{1, 0, 7}, {0, 0, 8}, {0, -1, 9}, {4, -3, 0}};
  for (Integer i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(m.Vertex[i].x, esperado[i - 1].x, 1e-12);
    EXPECT_NEAR(m.Vertex[i].y, esperado[i - 1].y, 1e-12);
    EXPECT_EQ(m.Vertex[i].z, esperado[i - 1].z);
  }
  // A full model: slot tPoints+1 does not exist and is not touched.
  m.tPoints = m.Vertex.Count();
  m.RotacionaPontos(0, 0, -90);
  EXPECT_NEAR(m.Vertex[1].y, 1, 1e-12);
}

TEST(RotacionaPontosInicio, DiagonalRunsEastAndTurnsBack) {
  {
    TDelaunay m;
    Pontos(m, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}, {50, 50, 0}});
    double px = 0, py = 0;
    Extended a = 0;
    m.RotacionaPontosInicio(px, py, a);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 100);
    EXPECT_NEAR(double(a), 45, 1e-12);
    EXPECT_NEAR(m.Vertex[2].y, 100, 1e-9) << "the former lower-right corner lies due east";
    EXPECT_NEAR(m.Vertex[2].x, 100 * std::sqrt(2.0), 1e-9);
  }
  // Round trip on a cloud with local coordinates of survey size.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 9999);
  std::vector<P> pts;
  for (int i = 0; i < 2000; ++i) pts.push_back({u(rng), u(rng) * 0.3, u(rng) / 100});
  TDelaunay m;
  Pontos(m, pts);
  m.Vertex[17].invalido = true;
  double px = 0, py = 0;
  Extended a = 0;
  m.RotacionaPontosInicio(px, py, a);
  EXPECT_GT(std::fabs(m.Vertex[1].x - pts[0].x), 1.0) << "the cloud was turned";
  m.RotacionaPontos(px, py, a);
  for (Integer i = 1; i <= 2000; ++i) {
    ASSERT_NEAR(m.Vertex[i].x, pts[i - 1].x, 1e-9) << i;
    ASSERT_NEAR(m.Vertex[i].y, pts[i - 1].y, 1e-9) << i;
    ASSERT_EQ(m.Vertex[i].z, pts[i - 1].z) << i;
  }
}

TEST(RotacionaPontosInicio, NoValidPointTurnsNothing) {
  TDelaunay m;
  Pontos(m, {{3, 4, 0}, {5, 6, 0}});
  m.Vertex[1].invalido = m.Vertex[2].invalido = true;
  double px = 1, py = 1;
  Extended a = 1;
  m.RotacionaPontosInicio(px, py, a);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(m.Vertex[1].x, 3);
  EXPECT_EQ(m.Vertex[2].y, 6);
}

}  // namespace
