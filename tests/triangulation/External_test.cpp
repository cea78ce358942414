// The external triangulator library: its triangulation, the silent fall-back when it is
// missing, and the message when it lacks its entry point.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "platform/Dialogs.h"
#include "tests/triangulation/MeshTestUtil.h"
#include "triangulation/UCoreTriAPI.h"

using namespace meshtest;

namespace {

class External : public ::testing::Test {
 protected:
  void SetUp() override { DefinirBibliotecaTriangulacao(BRAMOLT_TRIANGULAR_PATH); }
  // Later tests of this program expect the library to be absent.
  void TearDown() override { DefinirBibliotecaTriangulacao(kTriangularLibrary); }
};

std::set<std::pair<Integer, Integer>> Arestas(const TDelaunay& m) {
  std::set<std::pair<Integer, Integer>> r;
  for (Integer t = 1; t <= m.HowMany; ++t) {
    const dTriangle& tr = m.Triangle[t];
    if (tr.Invalido) continue;
    for (auto [a, b] : {std::pair{tr.vv0, tr.vv1}, std::pair{tr.vv1, tr.vv2}, std::pair{tr.vv2, tr.vv0}})
      r.insert({std::min(a, b), std::max(a, b)});
  }
  return r;
}

void ComparaTriangulos(const TDelaunay& a, const TDelaunay& b) {
  ASSERT_EQ(a.HowMany, b.HowMany);
  for (Integer t = 1; t <= a.HowMany; ++t) {
    EXPECT_EQ(a.Triangle[t].vv0, b.Triangle[t].vv0);
    EXPECT_EQ(a.Triangle[t].vv1, b.Triangle[t].vv1);
    EXPECT_EQ(a.Triangle[t].vv2, b.Triangle[t].vv2);
    EXPECT_EQ(a.Triangle[t].Invalido, b.Triangle[t].Invalido);
  }
}

}  // namespace

TEST_F(External, RandomCloudIsDelaunayOverTheWholeHull) {
  platform::ScopedScriptedDialogs dialogs;
  for (unsigned seed : {1u, 2u, 3u}) {
    const auto pts = Aleatorios(800, seed);
    auto m = Modelo(pts);
    m->UsarDll = true;
    m->Mesh();
    EXPECT_TRUE(m->UsarDll);
    EXPECT_EQ(m->tPoints, 801);
    const Resumo r = VerificaTriangulacao(*m);
    // Every point takes part and the triangles tile the convex hull exactly.
    EXPECT_NEAR(static_cast<double>(r.area), static_cast<double>(r.fecho), 1e-6 * r.fecho);
    std::set<Integer> usados;
    for (Integer t = 1; t <= m->HowMany; ++t)
      usados.insert({m->Triangle[t].vv0, m->Triangle[t].vv1, m->Triangle[t].vv2});
    EXPECT_EQ(usados.size(), pts.size());
    EXPECT_EQ(r.validos, m->HowMany);
  }
  EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(External, BreakLinesBecomeEdges) {
  platform::ScopedScriptedDialogs dialogs;
  const auto pts = Aleatorios(600, 7);
  auto m = Modelo(pts);
  ASSERT_TRUE(m->InicializaMemoriaLinhas(16));
  const std::pair<int, int> segs[] = {{0, 1}, {2, 3}, {4, 5}};
  for (auto [a, b] : segs) m->AddLine(pts[a].x, pts[a].y, pts[b].x, pts[b].y);
  m->CalculaObrig = true;
  m->UsarDll = true;
  m->Mesh();
  EXPECT_TRUE(m->UsarDll);
  const auto arestas = Arestas(*m);
  const double tx = static_cast<double>(m->TranslacaoX), ty = static_cast<double>(m->TranslacaoY);
  const auto num = [&](const Pt& p) {
    for (Integer k = 1; k < m->tPoints; ++k)
      if (m->Vertex[k].x + tx == p.x && m->Vertex[k].y + ty == p.y) return k;
    return Integer(0);
  };
  for (auto [a, b] : segs) {
    const Integer va = num(pts[a]), vb = num(pts[b]);
    ASSERT_GT(va, 0);
    ASSERT_GT(vb, 0);
    EXPECT_TRUE(arestas.count({std::min(va, vb), std::max(va, vb)})) << a << "-" << b;
  }
  EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(External, SwitchedOffPointsAreRemovedFirst) {
  platform::ScopedScriptedDialogs dialogs;
  // Three valid points among five: one triangle on vertices 1, 2 and 3.
  auto m = Modelo({{0, 0, 1}, {5, 5, 9}, {10, 0, 2}, {7, 7, 9}, {5, 10, 3}});
  m->Vertex[2].invalido = true;
  m->Vertex[4].invalido = true;
  ASSERT_TRUE(TriangulateLoadDLL());
  m->MeshTriangleDll();
  EXPECT_EQ(m->tPoints, 4);
  ASSERT_EQ(m->HowMany, 1);
  const dTriangle& t = m->Triangle[1];
  EXPECT_EQ(std::set<Integer>({t.vv0, t.vv1, t.vv2}), std::set<Integer>({1, 2, 3}));
  EXPECT_FALSE(t.Invalido);
  std::set<double> zs;
  for (Integer k = 1; k <= 3; ++k) zs.insert(m->Vertex[k].z);
  EXPECT_EQ(zs, std::set<double>({1, 2, 3}));
  EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(External, UnavailableLibraryFallsBackToTheOwnPath) {
  struct Caso {
    const char* nome;
    std::vector<std::string> mensagens;
  };
  const Caso casos[] = {
      {"libTriangularAusente.so", {}},
      // A library that loads but has no triangulation entry point.
      {"libm.so.6", {"Não foi possível abrir a dll de triangulação!"}},
  };
  const auto pts = Aleatorios(300, 13);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    DefinirBibliotecaTriangulacao(c.nome);
    platform::ScopedScriptedDialogs dialogs;
    auto a = Modelo(pts);
    auto b = Modelo(pts);
    b->UsarDll = true;
    a->Mesh();
    b->Mesh();
    EXPECT_FALSE(b->UsarDll);
    EXPECT_EQ(dialogs.texts(), c.mensagens);
    ComparaTriangulos(*a, *b);
    // The next use tries again and, for a foreign library, says so again.
    b->UsarDll = true;
    b->Mesh();
    EXPECT_FALSE(b->UsarDll);
    EXPECT_EQ(dialogs.texts().size(), 2 * c.mensagens.size());
    EXPECT_EQ(dllHandle, nullptr);
  }
}

namespace {

// The recording library's own accessors.
struct Registro {
  void* h = dlopen(BRAMOLT_TRIANGULAR_REGISTRO_PATH, RTLD_NOW | RTLD_LOCAL);
  ~Registro() {
    if (h) dlclose(h);
  }
  template <class F>
  F Fn(const char* n) const {
    return reinterpret_cast<F>(dlsym(h, n));
  }
  int Chamadas() const { return Fn<int (*)()>("registro_chamadas")(); }
  void Modo(int m) const { Fn<void (*)(int)>("registro_modo")(m); }
  int Liberacoes() const { return Fn<int (*)()>("registro_liberacoes")(); }
  std::string Switches() const { return Fn<const char* (*)()>("registro_switches")(); }
  std::vector<double> Pontos() const {
    int n = 0;
    const double* p = Fn<const double* (*)(int*)>("registro_pontos")(&n);
    return std::vector<double>(p, p + n);
  }
};

}  // namespace

TEST_F(External, WhatTheLibraryReceivesAndWhatIsKept) {
  platform::ScopedScriptedDialogs dialogs;
  DefinirBibliotecaTriangulacao(BRAMOLT_TRIANGULAR_REGISTRO_PATH);
  ASSERT_TRUE(TriangulateLoadDLL());
  Registro r;
  ASSERT_NE(r.h, nullptr);

  auto m = Modelo({{0, 0, 1}, {5, 5, 9}, {10, 0, 2}, {7, 7, 9}, {5, 10, 3}});
  m->Vertex[2].invalido = true;
  m->Vertex[4].invalido = true;
  // The slot held a hidden, selected triangle of an earlier triangulation.
  m->Triangle[1].id = 7;
  m->Triangle[1].Diversos = 3;
  m->MeshTriangleDll();
  EXPECT_EQ(r.Chamadas(), 1);
  EXPECT_EQ(r.Switches(), "pczBPNIOQY");
  // Packed first: position k of the list is vertex k+1.
  const std::vector<double> esperado{m->Vertex[1].x, m->Vertex[1].y, m->Vertex[2].x,
                                     m->Vertex[2].y, m->Vertex[3].x, m->Vertex[3].y};
  EXPECT_EQ(r.Pontos(), esperado);
  EXPECT_EQ(m->tPoints, 4);
  // The triangle naming a point past the last is dropped; corners become vertex numbers.
  ASSERT_EQ(m->HowMany, 1);
  EXPECT_EQ(m->Triangle[1].vv0, 3);
  EXPECT_EQ(m->Triangle[1].vv1, 2);
  EXPECT_EQ(m->Triangle[1].vv2, 1);
  EXPECT_EQ(m->Triangle[1].id, 0);
  EXPECT_EQ(m->Triangle[1].Diversos, 0);
  EXPECT_EQ(r.Liberacoes(), 1);

  // Fewer than three points left: the library is not called and no triangle remains.
  auto p = Modelo({{0, 0, 1}, {5, 5, 9}, {10, 0, 2}});
  p->HowMany = 1;
  p->Vertex[2].invalido = true;
  p->MeshTriangleDll();
  EXPECT_EQ(r.Chamadas(), 1);
  EXPECT_EQ(p->HowMany, 0);
  EXPECT_EQ(p->tPoints, 3);
  EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(External, OnlyACallThatRaisesIsReported) {
  DefinirBibliotecaTriangulacao(BRAMOLT_TRIANGULAR_REGISTRO_PATH);
  ASSERT_TRUE(TriangulateLoadDLL());
  Registro r;
  ASSERT_NE(r.h, nullptr);
  struct Caso {
    int modo;
    Integer triangulos;
    std::vector<std::string> mensagens;
  };
  // A non-zero result is not looked at: the answer is kept, silently.
  const Caso casos[] = {{0, 1, {}}, {1, 1, {}}, {2, 0, {"Erro na triangulação."}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modo);
    platform::ScopedScriptedDialogs dialogs;
    r.Modo(c.modo);
    auto m = Modelo({{0, 0, 1}, {10, 0, 2}, {5, 10, 3}});
    m->MeshTriangleDll();
    EXPECT_EQ(m->HowMany, c.triangulos);
    EXPECT_EQ(dialogs.texts(), c.mensagens);
  }
  r.Modo(0);
}
