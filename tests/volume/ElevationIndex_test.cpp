// The grid over the reference boxes must give the bounding-box search exactly the answers of
// the full scan: the same triangle (hint) and the same elevation bits, and so the same volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/volume/VolumeModels.h"
#include "triangulation/Flags.h"
#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

using namespace UVolume;
using volumetest::Grade;
using volumetest::Modelo;

namespace {

tlimitsTri Caixas(const TDelaunay& m) {
  tlimitsTri b(static_cast<size_t>(2 * m.HowMany + 1));
  for (int32_t t = 1; t <= m.HowMany; ++t) b[static_cast<size_t>(t)] = CalculaLimitesTri(m, t);
  return b;
}

struct Ponto {
  Extended x, y;
};

bool Iguais(Extended a, Extended b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Every point answered through the grids exactly as by the full scans: the box search, the
// x-window search and the triangle search; returns how many the box search found.
int Compara(const TDelaunay& m, const std::vector<Ponto>& pts) {
  const tlimitsTri caixas = Caixas(m);
  const TIndiceCaixas indice(m, caixas);
  // Built in several runs on threads, the grid is the same.
  const TIndiceCaixas emPartes(m, caixas, 3);
  EXPECT_EQ(emPartes.Colunas(), indice.Colunas());
  EXPECT_EQ(emPartes.Linhas(), indice.Linhas());
  const TIndiceJanelas janelas(m);
  EXPECT_TRUE(indice.Serve(m, caixas));
  EXPECT_TRUE(emPartes.Serve(m, caixas));
  EXPECT_TRUE(janelas.Serve(m));
  int achados = 0;
  for (const Ponto& p : pts) {
    const double px = static_cast<double>(p.x), py = static_cast<double>(p.y);
    int32_t h1 = 7, h2 = 7;
    const Extended z1 = Interpola2(m, h1, p.x, p.y, caixas);
    const Extended z2 = Interpola2(m, h2, p.x, p.y, caixas, indice);
    EXPECT_EQ(h1, h2) << px << "," << py;
    EXPECT_TRUE(Iguais(z1, z2)) << px << "," << py;
    if (std::isfinite(p.x) && std::isfinite(p.y)) {
      const auto a = indice.Candidatos(p.x, p.y), b = emPartes.Candidatos(p.x, p.y);
      EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << px << "," << py;
    }
    if (z1 != kSemCota) ++achados;
    int32_t h3 = 7, h4 = 7;
    const Extended z3 = Interpola(m, h3, p.x, p.y);
    const Extended z4 = Interpola(m, h4, p.x, p.y, janelas);
    EXPECT_EQ(h3, h4) << px << "," << py;
    EXPECT_TRUE(Iguais(z3, z4)) << px << "," << py;
  }
  // The triangle search with and without its box test, over the whole model and from a start.
  UVolume::tptLinha q;
  for (size_t i = 0; i < pts.size(); i += 13) {
    q.e = pts[i].x;
    q.n = pts[i].y;
    for (const int32_t hi : {m.HowMany, m.HowMany / 2}) {
      const int32_t t1 = [&] {
        const TUsoIndiceCaixas semGrade(false);
        return IndiceTriangulo(q, m, 1, hi);
      }();
      EXPECT_EQ(IndiceTriangulo(q, m, 1, hi), t1) << static_cast<double>(q.e) << "," << static_cast<double>(q.n);
    }
  }
  return achados;
}

// Vertices, edge midpoints and points just beyond each vertex at the distances around the
// search's tolerances, plus scattered points over the model's box and a margin around it.
std::vector<Ponto> Pontos(const TDelaunay& m, unsigned seed, int espalhados) {
  std::vector<Ponto> r;
  Extended xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (int32_t v = 1; v < m.tPoints && v < m.Vertex.Count(); ++v) {
    const dVertex& p = m.Vertex[v];
    xmin = std::min<Extended>(xmin, p.x);
    xmax = std::max<Extended>(xmax, p.x);
    ymin = std::min<Extended>(ymin, p.y);
    ymax = std::max<Extended>(ymax, p.y);
    r.push_back({p.x, p.y});
    for (const double d : {1e-12, 1e-6, 1e-4, 1e-3})
      for (const Ponto s : {Ponto{d, 0}, Ponto{-d, 0}, Ponto{0, d}, Ponto{-d, -d}})
        r.push_back({p.x + s.x * std::max(1.0, std::fabs(p.x)), p.y + s.y * std::max(1.0, std::fabs(p.y))});
  }
  for (int32_t t = 1; t <= m.HowMany; ++t) {
    const dTriangle& tri = m.Triangle[t];
    const int32_t c[3] = {tri.vv0, tri.vv1, tri.vv2};
    for (int k = 0; k < 3; ++k) {
      const dVertex& a = m.Vertex[c[k]];
      const dVertex& b = m.Vertex[c[(k + 1) % 3]];
      r.push_back({(static_cast<Extended>(a.x) + b.x) / 2, (static_cast<Extended>(a.y) + b.y) / 2});
    }
  }
  std::mt19937 rng(seed);
  const Extended mx = (xmax - xmin) * 0.1 + 1, my = (ymax - ymin) * 0.1 + 1;
  std::uniform_real_distribution<double> ux(static_cast<double>(xmin - mx), static_cast<double>(xmax + mx));
  std::uniform_real_distribution<double> uy(static_cast<double>(ymin - my), static_cast<double>(ymax + my));
  for (int i = 0; i < espalhados; ++i) r.push_back({ux(rng), uy(rng)});
  return r;
}

std::unique_ptr<TDelaunay> Nuvem(unsigned seed, int n, double x0, double y0, double lado) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, lado);
  auto m = std::make_unique<TDelaunay>();
  EXPECT_TRUE(m->InicializaMemoriaTodos(n + 2));
  m->DistMaxima = 1e6;
  for (int i = 0; i < n; ++i) {
    const double x = u(rng), y = u(rng);
    m->AddPoint(x, y, 100 + std::sin(x / 7) * std::cos(y / 5));
  }
  m->Mesh();
  // Moved after triangulating, as survey coordinates far from the origin end up.
  for (int32_t v = 1; v < m->tPoints; ++v) {
    m->Vertex[v].x += x0;
    m->Vertex[v].y += y0;
  }
  m->OrdenarTrianguloseVizinhos(*m, 1, m->HowMany);
  return m;
}

double Ondulado(double x, double y) { return 3 * std::sin(x / 4) * std::cos(y / 6); }

void DesligaAlguns(TDelaunay& m, unsigned seed, int cada) {
  std::mt19937 rng(seed);
  for (int32_t t = 1; t <= m.HowMany; ++t)
    if (rng() % cada == 0) m.Triangle[t].Invalido = true;
}

}  // namespace

TEST(ElevationIndex, SameTriangleAndElevationAsTheFullScans) {
  struct Caso {
    const char* nome;
    std::function<std::unique_ptr<TDelaunay>()> modelo;
  };
  const std::vector<Caso> casos = {
      {"random cloud", [] { return Nuvem(1, 300, 0, 0, 40); }},
      {"random cloud far from the origin", [] { return Nuvem(2, 300, 512345.678, 7456789.012, 60); }},
      {"random cloud, some triangles off",
       [] {
         auto m = Nuvem(3, 300, 1000, 2000, 30);
         DesligaAlguns(*m, 5, 4);
         return m;
       }},
      // Many points fall exactly on shared edges and vertices: the scan order decides.
      {"grid", [] { return Grade(20, 15, 1.0, Ondulado); }},
      {"grid far from the origin", [] { return Grade(20, 20, 0.5, Ondulado, 300000.0, 9000000.0, 50); }},
      {"grid with holes and triangles off",
       [] {
         auto m = Grade(20, 20, 2.0, Ondulado, -20, -30, 0, [](int i, int j) { return (i / 4 + j / 3) % 5 == 0; });
         DesligaAlguns(*m, 9, 5);
         return m;
       }},
      {"one row of cells", [] { return Grade(150, 1, 1.0, Ondulado); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto m = c.modelo();
    ASSERT_GT(m->HowMany, 10);
    EXPECT_GT(Compara(*m, Pontos(*m, 17, 1500)), 500);
  }
}

TEST(ElevationIndex, LongThinTrianglesAndEmptyModels) {
  // A fan of slivers from a far apex: every box spans most of the ground, which forces the
  // grid to coarsen; the answers must not change.
  std::vector<std::array<double, 3>> pts;
  std::vector<volumetest::Tri> tris;
  for (int i = 0; i <= 200; ++i) pts.push_back({i * 1.0, 0, std::sin(i * 0.1)});
  pts.push_back({100, 2000, 10});
  for (int i = 1; i <= 200; ++i) tris.push_back({i, i + 1, 202});
  auto fan = Modelo(pts, tris);
  EXPECT_GT(Compara(*fan, Pontos(*fan, 4, 1500)), 500);

  auto vazio = Grade(5, 5, 1.0, Ondulado);
  DesligaAlguns(*vazio, 1, 1);  // every triangle off
  EXPECT_EQ(Compara(*vazio, Pontos(*vazio, 2, 200)), 0);

  TDelaunay nada;
  nada.InicializaMemoriaTodos(8);
  const tlimitsTri caixas = Caixas(nada);
  const TIndiceCaixas indice(nada, caixas);
  int32_t hint = 1;
  EXPECT_EQ(Interpola2(nada, hint, 0, 0, caixas, indice), kSemCota);
  EXPECT_EQ(hint, -1);
  hint = 1;
  EXPECT_EQ(Interpola(nada, hint, 0, 0, TIndiceJanelas(nada)), kSemCota);
  EXPECT_EQ(hint, -1);
}

TEST(ElevationIndex, AGridOfAnotherModelOrNonFinitePointsFallBackToTheScan) {
  auto a = Grade(10, 10, 1.0, Ondulado);
  auto b = Grade(10, 10, 1.0, Ondulado, 100, 100);
  const tlimitsTri ca = Caixas(*a), cb = Caixas(*b);
  const TIndiceCaixas ia(*a, ca);
  EXPECT_FALSE(ia.Serve(*b, cb));
  int32_t h1 = 0, h2 = 0;
  EXPECT_EQ(Interpola2(*b, h1, 105.5, 103.25, cb, ia), Interpola2(*b, h2, 105.5, 103.25, cb));
  EXPECT_EQ(h1, h2);
  EXPECT_GT(h1, 0);
  const TIndiceJanelas ja(*a);
  EXPECT_FALSE(ja.Serve(*b));
  EXPECT_EQ(Interpola(*b, h1, 105.5, 103.25, ja), Interpola(*b, h2, 105.5, 103.25));
  EXPECT_EQ(h1, h2);
  // An unbounded box leaves every search to the full scan, however many runs build the grid.
  tlimitsTri infinita = ca;
  infinita[150].dir = std::numeric_limits<double>::infinity();
  for (const int32_t partes : {1, 3}) EXPECT_FALSE(TIndiceCaixas(*a, infinita, partes).Serve(*a, infinita)) << partes;
  for (const Extended v : {std::numeric_limits<Extended>::quiet_NaN(), std::numeric_limits<Extended>::infinity()}) {
    h1 = h2 = 5;
    EXPECT_EQ(Interpola2(*a, h1, v, 2, ca, ia), kSemCota);
    EXPECT_EQ(Interpola(*a, h2, v, 2, ja), kSemCota);
    EXPECT_EQ(h1, -1);
    EXPECT_EQ(h2, -1);
  }
}

namespace {

struct Host : volumetest::PipelineHost {
  Host() { entrada.quebrar = false; }
};

std::unique_ptr<TDelaunay> Superficie(int n, double h, double x0, double fase) {
  auto m = Grade(n, n, h, [&](double x, double y) { return 3 * std::sin(x / 9 + fase) * std::cos(y / 13 - fase); },
                 x0, x0, 100);
  m->DistMaxima = 50000;
  m->OrdenarTrianguloseVizinhos(*m, 1, m->HowMany);
  return m;
}

struct Volumes {
  std::optional<ResultadoVolume> volume;
  ResultadoPrismas prismas;
  std::vector<int32_t> semCota;
};

Volumes Calcula(bool indice, bool areaDaBorda) {
  const TUsoIndiceCaixas uso(indice);
  auto mat = Superficie(36, 1.0, 0, 0);  // 2592 triangles
  auto ref = Superficie(35, 36.0 / 35 + 1e-3, -0.01, 0.7);
  auto aux = std::make_unique<TDelaunay>();
  Tpontos area;
  if (areaDaBorda) {
    DeterminarBordaTriangulacao(*mat, area);
  } else {
    for (int k = 0; k < 9; ++k) {
      TPonto p;
      p.x = 18 + 14 * std::cos(2 * std::acos(-1.0) * k / 9) + (k % 3);
      p.y = 18 + 13 * std::sin(2 * std::acos(-1.0) * k / 9);
      area.Append(p);
    }
    area.Append(area[0]);
  }
  TPoligonos poligonos;
  poligonos.Area = copiaArea(area);
  Host host;
  Volumes v;
  host.Importar(*mat, *ref, *aux, poligonos);
  v.volume = host.volume;
  // The prisms once more on the cut models, compared to the last bit, with a measured surface
  // reaching beyond the reference so that some vertices have no reference elevation.
  auto largo = Superficie(40, 1.0, -2, 0.3);
  v.prismas = CalculaPrismas(*largo, *ref, false, 0, nullptr);
  for (int32_t i = 1; i < largo->tPoints; ++i)
    if (largo->Vertex[i].Diversos & kDiversosSemReferencia) v.semCota.push_back(i);
  return v;
}

}  // namespace

TEST(ElevationIndex, VolumePipelineGivesTheSameResultsWithAndWithoutTheGrid) {
  for (const bool borda : {false, true}) {
    SCOPED_TRACE(borda ? "border as area" : "picked area");
    const Volumes com = Calcula(true, borda);
    const Volumes sem = Calcula(false, borda);
    ASSERT_TRUE(com.volume);
    EXPECT_EQ(com.volume, sem.volume);
    EXPECT_EQ(com.volume->semReferencia, 0);
    EXPECT_EQ(com.prismas.corte, sem.prismas.corte);
    EXPECT_EQ(com.prismas.aterro, sem.prismas.aterro);
    EXPECT_EQ(com.prismas.k, sem.prismas.k);
    EXPECT_GT(com.prismas.k, 0);
    EXPECT_EQ(com.semCota, sem.semCota);
  }
}
