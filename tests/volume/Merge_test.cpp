// Merging the measured surface along the reference triangles: the pieces, their elevations,
// the covered area, the ratio rule, and exact volumes through the pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "tests/volume/VolumeModels.h"
#include "volume/UVolume.h"

using namespace UVolume;
using volumetest::Grade;
using volumetest::Modelo;

namespace {

struct Pt {
  long double x, y;
};

long double AreaTri(const TDelaunay& m, int32_t t) {
  const dTriangle& T = m.Triangle[t];
  const dVertex &a = m.Vertex[T.vv0], &b = m.Vertex[T.vv1], &c = m.Vertex[T.vv2];
  return std::fabs((static_cast<long double>(b.x) - a.x) * (static_cast<long double>(c.y) - a.y) -
                   (static_cast<long double>(c.x) - a.x) * (static_cast<long double>(b.y) - a.y)) /
         2;
}

long double AreaValida(const TDelaunay& m) {
  long double s = 0;
  for (int32_t t = 1; t <= m.HowMany; ++t)
    if (!m.Triangle[t].Invalido) s += AreaTri(m, t);
  return s;
}

// Smallest barycentric weight of (x, y) in triangle t.
long double Peso(const TDelaunay& m, int32_t t, long double x, long double y) {
  const dTriangle& T = m.Triangle[t];
  const dVertex &a = m.Vertex[T.vv0], &b = m.Vertex[T.vv1], &c = m.Vertex[T.vv2];
  const long double det = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
  const long double l1 = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / det;
  const long double l2 = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / det;
  return std::min({l1, l2, 1 - l1 - l2});
}

// Every valid piece lies inside one valid reference triangle.
bool DentroDeUmaReferencia(const TDelaunay& M, int32_t t, const TDelaunay& R) {
  const dTriangle& T = M.Triangle[t];
  for (int32_t r = 1; r <= R.HowMany; ++r) {
    if (R.Triangle[r].Invalido) continue;
    bool todos = true;
    for (int32_t v : {T.vv0, T.vv1, T.vv2}) todos = todos && Peso(R, r, M.Vertex[v].x, M.Vertex[v].y) > -1e-9;
    if (todos) return true;
  }
  return false;
}

std::unique_ptr<TDelaunay> Preparado(std::unique_ptr<TDelaunay> m) {
  m->DistMaxima = 50000;
  m->OrdenarTrianguloseVizinhos(*m, 1, m->HowMany);
  return m;
}

double PlanoInclinado(double x, double y) { return 10 + 0.1 * x + 0.05 * y; }

}  // namespace

TEST(Merge, SingleMeasuredTriangle) {
  const std::vector<std::array<double, 3>> medido = {{2, 2, 10}, {6, 2, 11}, {2, 6, 12}};
  struct Caso {
    const char* nome;
    std::vector<std::array<double, 3>> ref;
    std::vector<volumetest::Tri> tris;
    int32_t pecas;       // valid triangles after the merge
    long double area;    // their total plan area
    bool substituido;    // the measured triangle was replaced
  } casos[] = {
      {"inside one reference triangle", {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}}, {{1, 2, 3}}, 1, 8, true},
      {"crossed by one reference edge", {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}, {4, -10, 0}}, {{1, 4, 3}, {4, 2, 3}},
       0, 8, true},
      {"no overlap", {{30, 30, 0}, {40, 30, 0}, {30, 40, 0}}, {{1, 2, 3}}, 1, 8, false},
      // Only the covered part remains: the reference ends at x = 4.
      {"half covered", {{0, 0, 0}, {4, 0, 0}, {4, 10, 0}, {0, 10, 0}}, {{1, 2, 3}, {1, 3, 4}}, 0, 6, true},
  };
  for (auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto M = Preparado(Modelo(medido, {{1, 2, 3}}));
    auto R = Preparado(Modelo(c.ref, c.tris));
    const int32_t tPoints0 = M->tPoints;
    QuebrarTriangulos(*M, *R);
    EXPECT_NEAR(AreaValida(*M), c.area, 1e-12);
    if (c.pecas > 0) EXPECT_EQ(ContaTriangulos(*M), c.pecas);
    if (!c.substituido) {
      EXPECT_EQ(M->tPoints, tPoints0);
      EXPECT_EQ(M->HowMany, 1);
      continue;
    }
    EXPECT_GE(ContaTriangulos(*M), 1);
    int32_t validos = 0;
    for (int32_t t = 1; t <= M->HowMany; ++t) {
      const dTriangle& T = M->Triangle[t];
      if (T.Invalido) continue;
      ++validos;
      // New vertices after one skipped slot, each at the measured plane's elevation.
      for (int32_t v : {T.vv0, T.vv1, T.vv2}) {
        EXPECT_GT(v, tPoints0);
        const dVertex& p = M->Vertex[v];
        EXPECT_NEAR(p.z, 10 + 0.25 * (p.x - 2) + 0.5 * (p.y - 2), 1e-12);
      }
      EXPECT_TRUE(DentroDeUmaReferencia(*M, t, *R));
    }
    EXPECT_TRUE(M->Vertex[tPoints0].invalido) << "the skipped slot is no point";
    if (std::string(c.nome) == "inside one reference triangle") EXPECT_EQ(M->tPoints, tPoints0 + 4);
    // A triangle and a quadrilateral, the latter in two triangles.
    if (std::string(c.nome) == "crossed by one reference edge") EXPECT_EQ(validos, 3);
  }
}

TEST(Merge, NoRoomForThePiecesLeavesTheMeasuredSurfaceWhole) {
  // Each allocation of the merge fails in turn; when the one that fails is the measured
  // model's vertex array, the surface stays as it was, with the message shown once.
  const std::vector<std::array<double, 3>> medido = {{2, 2, 10}, {6, 2, 11}, {2, 6, 12}};
  const std::vector<std::array<double, 3>> ref = {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}, {4, -10, 0}};
  bool visto = false;
  for (int antes = 0; antes < 200; ++antes) {
    SCOPED_TRACE(antes);
    platform::ScopedScriptedDialogs dialogs;
    auto M = Preparado(Modelo(medido, {{1, 2, 3}}));
    auto R = Preparado(Modelo(ref, {{1, 4, 3}, {4, 2, 3}}));
    const int32_t tPoints0 = M->tPoints;
    FailNextAllocations(1, antes);
    QuebrarTriangulos(*M, *R);
    FailNextAllocations(0);
    if (dialogs.messages().empty()) break;  // every allocation of the merge succeeded
    // The work models' arrays hold thousands of vertices; the measured model's a few dozen.
    const std::string& texto = dialogs.messages()[0].text;
    const std::string prefixo = "Falta de Memória. ";
    ASSERT_EQ(texto.rfind(prefixo, 0), 0u) << texto;
    const size_t fim = texto.find(' ', prefixo.size());
    if (texto.compare(fim, 10, " Vertex - ") != 0 || std::stoi(texto.substr(prefixo.size())) > 100) continue;
    visto = true;
    EXPECT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(M->tPoints, tPoints0);
    EXPECT_EQ(M->HowMany, 1);
    EXPECT_FALSE(M->Triangle[1].Invalido);
    EXPECT_NEAR(AreaValida(*M), 8, 1e-12);
  }
  EXPECT_TRUE(visto);
}

// Grids offset by half a cell (crossings at equal fractions of both edges) and a random
// reference: the pieces cover the measured area exactly, each inside one reference triangle,
// and the grid over the reference gives the same model as the full scan.
TEST(Merge, PiecesCoverTheMeasuredAreaAndMatchTheFullScan) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.5, 11.5);
  // Non-negative coordinates, so that the triangulation keeps the points where they are.
  std::vector<std::array<double, 3>> pts = {{0, 0, 0}, {12, 0, 0}, {12, 12, 0}, {0, 12, 0}};
  for (int i = 0; i < 60; ++i) pts.push_back({u(rng), u(rng), 0});
  auto aleatorio = [&] {
    auto R = std::make_unique<TDelaunay>();
    R->InicializaMemoriaTodos(100);
    for (const auto& p : pts) R->AddPoint(p[0], p[1], p[2]);
    R->DistMaxima = 50000;
    R->Mesh();
    EXPECT_EQ(R->TranslacaoX, 0);
    R->OrdenarTrianguloseVizinhos(*R, 1, R->HowMany);
    return R;
  };
  struct Caso {
    const char* nome;
    std::function<std::unique_ptr<TDelaunay>()> medido, referencia;
    double x0;  // origin of the measured grid; its elevations are taken from there
  } casos[] = {
      {"half-cell offset grids", [] { return Preparado(Grade(6, 6, 1, PlanoInclinado, 2, 2)); },
       [] { return Preparado(Grade(9, 9, 1, [](double, double) { return 0.0; }, 1.5, 1.5)); }, 2},
      {"random reference", [] { return Preparado(Grade(8, 8, 1, PlanoInclinado, 1, 1)); }, aleatorio, 1},
  };
  for (auto& c : casos) {
    SCOPED_TRACE(c.nome);
    platform::ScopedScriptedDialogs dialogs;
    auto M = c.medido();
    auto R = c.referencia();
    const long double area0 = AreaValida(*M);
    // The measured model is sized for its own points only: the pieces need the arrays to grow.
    ASSERT_LT(M->Vertex.Count(), 3 * ContaTriangulos(*M));
    auto Mfull = c.medido();
    QuebrarTriangulos(*Mfull, *R, nullptr, nullptr, true);
    QuebrarTriangulos(*M, *R);

    EXPECT_NEAR(AreaValida(*M), area0, 1e-9);
    EXPECT_TRUE(dialogs.messages().empty());
    for (int32_t t = 1; t <= M->HowMany; ++t)
      for (int32_t v : {M->Triangle[t].vv0, M->Triangle[t].vv1, M->Triangle[t].vv2}) EXPECT_LT(v, M->tPoints);
    EXPECT_GT(ContaTriangulos(*M), ContaTriangulos(*c.medido()));
    for (int32_t t = 1; t <= M->HowMany; ++t) {
      if (M->Triangle[t].Invalido) continue;
      EXPECT_TRUE(DentroDeUmaReferencia(*M, t, *R)) << t;
      for (int32_t v : {M->Triangle[t].vv0, M->Triangle[t].vv1, M->Triangle[t].vv2})
        EXPECT_NEAR(M->Vertex[v].z, PlanoInclinado(M->Vertex[v].x - c.x0, M->Vertex[v].y - c.x0), 1e-9);
    }

    ASSERT_EQ(M->tPoints, Mfull->tPoints);
    ASSERT_EQ(M->HowMany, Mfull->HowMany);
    for (int32_t v = 1; v < M->tPoints; ++v) {
      EXPECT_EQ(M->Vertex[v].x, Mfull->Vertex[v].x);
      EXPECT_EQ(M->Vertex[v].y, Mfull->Vertex[v].y);
      EXPECT_EQ(M->Vertex[v].z, Mfull->Vertex[v].z);
    }
    for (int32_t t = 1; t <= M->HowMany; ++t) {
      EXPECT_EQ(M->Triangle[t].vv0, Mfull->Triangle[t].vv0);
      EXPECT_EQ(M->Triangle[t].vv1, Mfull->Triangle[t].vv1);
      EXPECT_EQ(M->Triangle[t].vv2, Mfull->Triangle[t].vv2);
      EXPECT_EQ(M->Triangle[t].Invalido, Mfull->Triangle[t].Invalido);
    }
  }
}

namespace {

// The merge done the straightforward way: every measured triangle against every reference
// triangle, the pieces collected in a work model sized as the description gives it and
// appended to the measured model at once, the arrays grown by doubling as they fill.
bool Crescer(TDelaunay& m, int32_t pontos, int32_t tris) {
  const int32_t fimV = m.tPoints + pontos;
  if (fimV + 3 > m.Vertex.Count() && !m.Vertex.EnsureCount(std::max(fimV + 8, m.Vertex.Count() * 2), " Vertex - "))
    return false;
  m.iMaxVertex = std::max(m.iMaxVertex, m.Vertex.Count() - 3);
  const int32_t fimT = m.HowMany + tris;
  if (fimT + 1 >= m.Triangle.Count() && !m.Triangle.EnsureCount(std::max(fimT + 8, m.Triangle.Count() * 2), " Triangle - "))
    return false;
  if (m.Vizinhos.Assigned() && m.Vizinhos.Count() < m.Triangle.Count())
    m.Vizinhos.EnsureCount(m.Triangle.Count(), " Vizinhos - ");
  return true;
}

Extended CotaDireta(const TDelaunay& m, int32_t t, Extended x, Extended y) {
  Extended z = InterpolaTriangulo(m, t, x, y);
  if (z == kSemCota) {
    const dTriangle& T = m.Triangle[t];
    const dVertex &a = m.Vertex[T.vv0], &b = m.Vertex[T.vv1], &c = m.Vertex[T.vv2];
    const Extended det = (Extended(b.y) - c.y) * (Extended(a.x) - c.x) + (Extended(c.x) - b.x) * (Extended(a.y) - c.y);
    const Extended l1 = ((Extended(b.y) - c.y) * (x - c.x) + (Extended(c.x) - b.x) * (y - c.y)) / det;
    const Extended l2 = ((Extended(c.y) - a.y) * (x - c.x) + (Extended(a.x) - c.x) * (y - c.y)) / det;
    z = l1 * a.z + l2 * b.z + (1 - l1 - l2) * c.z;
  }
  return std::isfinite(z) ? z : 0;
}

void MesclaDireta(TDelaunay& M, TDelaunay& R) {
  int32_t nm = 0, nr = 0;
  for (int32_t t = 1; t <= M.HowMany; ++t) nm += !M.Triangle[t].Invalido;
  for (int32_t r = 1; r <= R.HowMany; ++r) nr += !R.Triangle[r].Invalido;
  if (double(nm) / double(nr) > 500) return;
  auto trabalho = [&] {
    auto W = std::make_unique<TDelaunay>();
    W->CriarMemoriaCorrelacao = true;
    W->AnteciparAlocacaoMemoriaEdges = true;
    W->InicializaMemoriaTodos(5000);
    W->DistMaxima = M.DistMaxima * 10000;
    W->CalculaObrig = true;
    W->ModeloSobreCurvasdeNivel = true;
    W->InicializarTriangulos();
    W->UsarVizinhos = true;
    return W;
  };
  auto W1 = trabalho(), W2 = trabalho();
  const auto existe = [](const TDelaunay& m, const dTriangle& T) {
    const int32_t n = m.Vertex.Count();
    return T.vv0 >= 0 && T.vv0 < n && T.vv1 >= 0 && T.vv1 < n && T.vv2 >= 0 && T.vv2 < n;
  };
  const int32_t n = M.HowMany;
  bool referenciaValidada = false;
  for (int32_t t = 1; t <= n; ++t) {
    if (!existe(M, M.Triangle[t])) continue;
    ValidaTriangulo(M, t);
    if (M.Triangle[t].Invalido) continue;
    if (!referenciaValidada) {
      for (int32_t r = 1; r <= R.HowMany; ++r) {
        if (!existe(R, R.Triangle[r])) R.Triangle[r].Invalido = true;
        else ValidaTriangulo(R, r);
      }
      referenciaValidada = true;
    }
    W1->InicializarTriangulos();
    const dTriangle& tm = M.Triangle[t];
    const double mx0 = std::min({M.Vertex[tm.vv0].x, M.Vertex[tm.vv1].x, M.Vertex[tm.vv2].x});
    const double mx1 = std::max({M.Vertex[tm.vv0].x, M.Vertex[tm.vv1].x, M.Vertex[tm.vv2].x});
    for (int32_t r = 1; r <= R.HowMany; ++r) {
      const dTriangle& tr = R.Triangle[r];
      if (tr.Invalido) continue;
      if (std::min({R.Vertex[tr.vv0].x, R.Vertex[tr.vv1].x, R.Vertex[tr.vv2].x}) > mx1 ||
          std::max({R.Vertex[tr.vv0].x, R.Vertex[tr.vv1].x, R.Vertex[tr.vv2].x}) < mx0)
        continue;
      Tpontos L;
      interslado2(M, R, r, t, L);
      L = retirapontosduplicados(L);
      if (L.Length() == 3) {
        AdicionaTrianguloVert(*W1, double(L[0].x), double(L[0].y), 0, double(L[1].x), double(L[1].y), 0,
                              double(L[2].x), double(L[2].y), 0);
      } else if (L.Length() > 3) {
        W2->InicializarTriangulos();
        for (const TPonto& p : L) W2->AddPoint(double(p.x), double(p.y), 0);
        const Extended tx0 = W2->TranslacaoX, ty0 = W2->TranslacaoY;
        W2->Mesh();
        const Extended dtx = W2->TranslacaoX - tx0, dty = W2->TranslacaoY - ty0;
        if (dtx != 0 || dty != 0) {
          for (int32_t v = 1; v < std::min(W2->tPoints + 4, W2->Vertex.Count()); ++v) {
            W2->Vertex[v].x = double(W2->Vertex[v].x + dtx);
            W2->Vertex[v].y = double(W2->Vertex[v].y + dty);
          }
          W2->TranslacaoX = tx0;
          W2->TranslacaoY = ty0;
        }
        AdicionaTrianguloTriTri(*W2, *W1);
      }
    }
    int32_t k = 0;
    for (int32_t w = 1; w <= W1->HowMany; ++w) {
      ValidaTriangulo(*W1, w);
      k += !W1->Triangle[w].Invalido;
    }
    if (k == 0) continue;
    ASSERT_TRUE(Crescer(M, 3 * k + 1, k));
    M.Vertex[M.tPoints++].invalido = true;
    for (int32_t w = 1; w <= W1->HowMany; ++w) {
      const dTriangle wt = W1->Triangle[w];
      if (wt.Invalido) continue;
      const int32_t o = M.tPoints;
      for (int32_t v : {wt.vv0, wt.vv1, wt.vv2}) {
        const double x = W1->Vertex[v].x, y = W1->Vertex[v].y;
        M.AddPoint(x, y, double(CotaDireta(M, t, x, y)));
      }
      ++M.HowMany;
      M.Triangle[M.HowMany] = dTriangle{};
      M.Triangle[M.HowMany].vv0 = o;
      M.Triangle[M.HowMany].vv1 = o + 1;
      M.Triangle[M.HowMany].vv2 = o + 2;
    }
    M.Triangle[t].Invalido = true;
  }
  if (M.HowMany >= 1 && existe(M, M.Triangle[1])) {
    const dVertex& c = M.Vertex[M.Triangle[1].vv0];
    AplicarCorPontos(M, c.r, c.g, c.b);
  }
  if (M.Vizinhos.Count() <= M.HowMany) M.Vizinhos.EnsureCount(M.Triangle.Count(), " Vizinhos - ");
  M.QuickSortTriangulo(M.Triangle, M.Vizinhos, M.Vertex, 1, M.HowMany);
  M.RetiraTriangulosDuplicados(M.Triangle, M.Vertex, 1, M.HowMany);
}

// A random cloud triangulated and sorted as the window leaves a surface it opened: corners
// of a square, points at random or on a centimetre lattice, some repeated.
std::unique_ptr<TDelaunay> NuvemAleatoria(unsigned semente, int n, double x0, double lado, bool centimetro) {
  std::mt19937 rng(semente);
  std::uniform_real_distribution<double> u(0, lado);
  auto m = std::make_unique<TDelaunay>();
  m->InicializaMemoriaTodos(2 * n + 8);
  m->DistMaxima = 50000;
  std::vector<std::array<double, 2>> pts = {{0, 0}, {lado, 0}, {lado, lado}, {0, lado}};
  while (int(pts.size()) < n) {
    double x = u(rng), y = u(rng);
    if (centimetro) x = std::round(x * 100) / 100, y = std::round(y * 100) / 100;
    pts.push_back({x, y});
    if (rng() % 10 == 0) pts.push_back(pts.back());
  }
  for (const auto& p : pts) m->AddPoint(x0 + p[0], x0 + p[1], 5 + std::sin(p[0] / 3) * std::cos(p[1] / 4));
  m->Mesh();
  return Preparado(std::move(m));
}

}  // namespace

// The merge against the straightforward one on random, quantised, lattice and degenerate
// surfaces: the same vertices, elevations, colours and triangles, slot by slot.
TEST(Merge, SameModelAsTheStraightforwardMerge) {
  const auto plano = [](double, double) { return 0.0; };
  struct Caso {
    const char* nome;
    std::function<std::unique_ptr<TDelaunay>()> medido, referencia;
  } casos[] = {
      {"random clouds", [] { return NuvemAleatoria(1, 160, 0, 20, false); },
       [] { return NuvemAleatoria(2, 140, 0, 20, false); }},
      {"centimetre clouds", [] { return NuvemAleatoria(3, 160, 0, 2, true); },
       [] { return NuvemAleatoria(4, 140, 0, 2, true); }},
      {"negative coordinates", [] { return NuvemAleatoria(5, 120, -30, 20, false); },
       [] { return NuvemAleatoria(6, 120, -31, 22, false); }},
      {"half-cell offset grids", [] { return Preparado(Grade(8, 8, 1, PlanoInclinado, 2, 2)); },
       [=] { return Preparado(Grade(11, 11, 1, plano, 1.5, 1.5)); }},
      {"one grid on itself", [] { return Preparado(Grade(7, 7, 1, PlanoInclinado)); },
       [=] { return Preparado(Grade(7, 7, 1, plano)); }},
      {"one grid on another moved within the tolerances",
       [] { return Preparado(Grade(7, 7, 1, PlanoInclinado)); },
       [=] { return Preparado(Grade(7, 7, 1, plano, 5e-8, -3e-8)); }},
      {"grids along shared lines, partly outside", [] { return Preparado(Grade(9, 6, 1, PlanoInclinado, -2, 0)); },
       [=] { return Preparado(Grade(4, 8, 1.5, plano, 0, -1)); }},
      {"reference with repeated and collinear corners",
       [] { return Preparado(Grade(5, 5, 1, PlanoInclinado)); },
       [] {
         return Preparado(Modelo({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0}, {3, 3, 1}, {3, 3, 1}, {1.5, 1.5, 0}},
                                 {{1, 2, 5}, {2, 3, 5}, {3, 4, 6}, {4, 1, 6}, {1, 7, 5}, {5, 6, 3}}));
       }},
  };
  // One thread, then four over runs of a few triangles: the runs' pieces joined in order and
  // the bar moved as one thread moves it; last, a measured model with room for the pieces
  // already, written in place.
  struct Linhas {
    int32_t linhas, minimo;
    bool espaco;
  } linhas[] = {{1, 0, false}, {4, 2, false}, {4, 2, true}};
  for (auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto Md = c.medido(), Rd = c.referencia();
    for (int32_t v = 1; v < Md->tPoints; ++v) Md->Vertex[v].r = static_cast<uint8_t>(v), Md->Vertex[v].g = 7;
    MesclaDireta(*Md, *Rd);
    std::vector<int> progresso;
    for (const Linhas& l : linhas) {
      SCOPED_TRACE(l.linhas);
      platform::ScopedScriptedDialogs dialogs;
      auto M = c.medido(), R = c.referencia();
      // Every vertex of its own colour, so that the one all take after the merge is seen.
      for (int32_t v = 1; v < M->tPoints; ++v) M->Vertex[v].r = static_cast<uint8_t>(v), M->Vertex[v].g = 7;
      if (l.espaco) {
        ASSERT_TRUE(M->Vertex.EnsureCount(Md->tPoints + 64, " Vertex - "));
      }
      const int32_t espaco = M->Vertex.Count();
      platform::MemoryProgressBar pb;
      LinhasDaMescla(l.linhas, l.minimo);
      QuebrarTriangulos(*M, *R, &pb);
      LinhasDaMescla(0, 0);
      EXPECT_TRUE(dialogs.messages().empty());
      if (progresso.empty()) progresso = pb.history;
      EXPECT_EQ(pb.history, progresso);
      ASSERT_EQ(M->tPoints, Md->tPoints);
      ASSERT_EQ(M->HowMany, Md->HowMany);
      EXPECT_GT(M->HowMany, c.medido()->HowMany);
      for (int32_t v = 1; v < M->tPoints; ++v) {
        const dVertex &a = M->Vertex[v], &b = Md->Vertex[v];
        ASSERT_EQ(a.invalido, b.invalido) << v;
        if (a.invalido) continue;
        ASSERT_EQ(a.x, b.x) << v;
        ASSERT_EQ(a.y, b.y) << v;
        ASSERT_EQ(a.z, b.z) << v;
        ASSERT_EQ(std::tie(a.r, a.g, a.b), std::tie(b.r, b.g, b.b)) << v;
      }
      for (int32_t t = 1; t <= M->HowMany; ++t) {
        const dTriangle &a = M->Triangle[t], &b = Md->Triangle[t];
        ASSERT_EQ(std::tie(a.vv0, a.vv1, a.vv2, a.Invalido), std::tie(b.vv0, b.vv1, b.vv2, b.Invalido)) << t;
      }
      for (int32_t r = 1; r <= R->HowMany; ++r) ASSERT_EQ(R->Triangle[r].Invalido, Rd->Triangle[r].Invalido) << r;
      // The arrays hold the pieces with a few spare slots, not a doubling's worth.
      EXPECT_LE(M->Vertex.Count(), std::max(M->tPoints + 8, espaco));
    }
  }
}

TEST(Merge, RatioRuleAndProgress) {
  // 300 cells = 600 triangles against one reference triangle: more than 500 times as many.
  struct Caso {
    int nx;
    bool mescla;
  } casos[] = {{300, false}, {250, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nx);
    auto M = Preparado(Grade(c.nx, 1, 0.01, PlanoInclinado));
    auto R = Preparado(Modelo({{-1, -1, 0}, {10, -1, 0}, {-1, 10, 0}}, {{1, 2, 3}}));
    ASSERT_EQ(ContaTriangulos(*M), 2 * c.nx);
    const int32_t tPoints0 = M->tPoints;
    platform::MemoryProgressBar pb;
    platform::MemoryStatusBar st;
    // The window runs at every step of the bar, not only once the merge is over.
    std::vector<int> bombeadas;
    platform::SetProcessMessagesHook([&] { bombeadas.push_back(pb.Position()); });
    QuebrarTriangulos(*M, *R, &pb, &st);
    platform::SetProcessMessagesHook(nullptr);
    EXPECT_EQ(M->tPoints != tPoints0, c.mescla);
    if (!c.mescla) {
      EXPECT_TRUE(st.panel0History.empty());
      continue;
    }
    EXPECT_EQ(ContaTriangulos(*M), 2 * c.nx);
    EXPECT_EQ(pb.Position(), 0);
    EXPECT_EQ(pb.Max(), 30);
    std::vector<int> passos;
    for (int p : pb.history)
      if (p > 0) passos.push_back(p);
    EXPECT_GE(passos.size(), 25u);
    EXPECT_EQ(bombeadas, passos);
    ASSERT_GE(st.panel0History.size(), 2u);
    EXPECT_EQ(st.panel0History[0], "Mesclando Triangulações ...");
    EXPECT_EQ(st.panel0History[1], "Mesclando triangulações . . .");
  }
}

namespace {

using Host = volumetest::PipelineHost;

}  // namespace

// A tilted plane over a pyramid: fill = plane volume 1075 minus pyramid volume 100. The
// prisms see the reference only at the measured vertices, so only the merge makes it exact.
TEST(Merge, VolumeOverAPyramidIsExactThroughThePipeline) {
  for (const bool quebrar : {true, false}) {
    SCOPED_TRACE(quebrar ? "merged" : "not merged");
    auto M = Preparado(Grade(3, 3, 10.0 / 3, PlanoInclinado));
    auto R = Preparado(Modelo({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 3}},
                              {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}}));
    auto aux = std::make_unique<TDelaunay>();
    TPoligonos poligonos;
    DeterminarBordaTriangulacao(*M, poligonos.areaMaterial);
    InterpolaCotaLinha(*M, poligonos.areaMaterial);
    poligonos.Area = poligonos.areaMaterial;
    Host host;
    host.entrada.quebrar = quebrar;
    ASSERT_EQ(host.Importar(*M, *R, *aux, poligonos), TResultadoPipeline::Executado);
    const Extended aterro = platform::StrToFloat(host.textos.aterro);
    EXPECT_EQ(host.textos.corte, "0.000");
    const ResultadoPrismas p = CalculaPrismas(*M, *R, false, 0);
    if (quebrar) {
      EXPECT_EQ(host.textos.aterro, "975.000");
      EXPECT_NEAR(p.aterro, 975, 1e-6);
    } else {
      EXPECT_GT(std::fabs(aterro - 975), 1);
      EXPECT_GT(std::fabs(p.aterro - 975), 1);
    }
    EXPECT_EQ(p.k, 0);
  }
}

// Both surfaces are cut along the sides of a picked area, so their border edges run along one
// line; such edges must not add a corner off the line, which would put a piece vertex outside
// the reference and turn the result into "ERRO". Planes over a polygon: fill = area x the
// plane at the polygon's centroid.
TEST(Merge, SurfacesCutAlongOneAreaSide) {
  auto M = Preparado(Grade(36, 36, 1.0, PlanoInclinado));
  auto R = Preparado(Grade(35, 35, 36.0 / 35 + 1e-3, [](double, double) { return 0.0; }));
  auto aux = std::make_unique<TDelaunay>();
  Tpontos area;
  for (int k = 0; k < 9; ++k) {
    TPonto p;
    p.x = 18 + 14 * std::cos(2 * std::acos(-1.0) * k / 9) + (k % 3);
    p.y = 18 + 13 * std::sin(2 * std::acos(-1.0) * k / 9);
    area.Append(p);
  }
  area.Append(area[0]);
  // Centroid of the polygon.
  long double a2 = 0, cx = 0, cy = 0;
  for (int32_t i = 0; i + 1 < area.Length(); ++i) {
    const long double c = area[i].x * area[i + 1].y - area[i + 1].x * area[i].y;
    a2 += c;
    cx += (area[i].x + area[i + 1].x) * c;
    cy += (area[i].y + area[i + 1].y) * c;
  }
  cx /= 3 * a2;
  cy /= 3 * a2;
  TPoligonos poligonos;
  poligonos.Area = copiaArea(area);
  Host host;
  ASSERT_EQ(host.Importar(*M, *R, *aux, poligonos), TResultadoPipeline::Executado);
  ASSERT_NE(host.textos.aterro, "ERRO");
  EXPECT_NEAR(platform::StrToFloat(host.textos.aterro), a2 / 2 * PlanoInclinado(cx, cy), 0.002);
}

// A coarse measured surface (two triangles, 10 x 10 at elevation 1) over a 1 m reference grid
// at 0 with cells left out: the merge keeps only what lies over the reference, so the fill
// over the rest is given (1 m x the covered area) and the area left out is told.
TEST(Merge, MeasuredSurfaceOverAHoleInTheReferenceIsTold) {
  struct Caso {
    const char* nome;
    std::function<bool(int, int)> buraco;
    const char* aterro;
    const char* aviso;  // nullptr: no message
  } casos[] = {
      {"no hole", [](int, int) { return false; }, "100.000", nullptr},
      {"2 x 2 hole in the middle", [](int i, int j) { return i >= 4 && i <= 5 && j >= 4 && j <= 5; }, "96.000",
       "A referência não cobre 4.000 m² da superfície medida: essa parte ficou fora do volume."},
      {"hole at a measured corner", [](int i, int j) { return i == 9 && j == 0; }, "99.000",
       "A referência não cobre 1.000 m² da superfície medida: essa parte ficou fora do volume."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    platform::ScopedScriptedDialogs dialogs;
    auto M = Preparado(Grade(1, 1, 10, [](double, double) { return 1.0; }));
    auto R = Preparado(Grade(10, 10, 1, [](double, double) { return 0.0; }, 0, 0, 0, c.buraco));
    auto aux = std::make_unique<TDelaunay>();
    TPoligonos poligonos;
    poligonos.Area = volumetest::Poligono({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Host host;
    ASSERT_EQ(host.Importar(*M, *R, *aux, poligonos), TResultadoPipeline::Executado);
    EXPECT_EQ(host.textos.aterro, c.aterro);
    if (c.aviso) {
      ASSERT_EQ(dialogs.messages().size(), 1u);
      EXPECT_EQ(dialogs.messages()[0].text, c.aviso);
    } else {
      EXPECT_TRUE(dialogs.messages().empty());
    }
  }
}

// A compacted surface (as the clipping's compaction leaves it) holds its last point in slot
// tPoints. A triangle on it with no reference under it stays through the merge, and so does
// that point: the pieces of the crossed square take the slots after it.
TEST(Merge, LastPointOfACompactedSurfaceStaysAPoint) {
  for (const bool compactado : {false, true}) {
    SCOPED_TRACE(compactado);
    auto M = Preparado(Modelo({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}, {-15, 30, 1}, {-20, 35, 1}, {-20, 30, 1}},
                              {{1, 2, 4}, {2, 3, 4}, {5, 6, 7}}));
    if (compactado) M->tPoints = 7;
    // One reference edge crosses the square; the small triangle lies off the reference.
    auto R = Preparado(Modelo({{-10, -10, 0}, {15, -10, 0}, {-10, 15, 0}, {40, 40, 0}}, {{1, 2, 3}, {2, 4, 3}}));
    QuebrarTriangulos(*M, *R);
    EXPECT_NEAR(AreaValida(*M), 112.5, 1e-9);
    int ficou = 0;
    for (int32_t t = 1; t <= M->HowMany; ++t) {
      const dTriangle& T = M->Triangle[t];
      if (T.Invalido) continue;
      for (int32_t v : {T.vv0, T.vv1, T.vv2}) EXPECT_FALSE(M->Vertex[v].invalido) << t << " " << v;
      ficou += T.vv0 == 7 || T.vv1 == 7 || T.vv2 == 7;
    }
    EXPECT_EQ(ficou, 1);
  }
}
