// Mesh against the literal sweep kept in fixtures/LiteralSweep: after both, every array of
// the model must be the same, bit for bit, on random, gridded and degenerate clouds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <algorithm>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "tests/triangulation/MeshTestUtil.h"
#include "tests/triangulation/Oraculos.h"
#include "tests/triangulation/fixtures/LiteralSweep.h"
#include "triangulation/DelaunaySweep.h"
#include "triangulation/DelaunayValid.h"
#include "triangulation/QuickSortBy.h"
#include "workspace/core/TriangularRotacionado.h"

using namespace meshtest;

namespace {

struct Seg {
  double x1, y1, x2, y2;
};

struct Opcoes {
  bool bordas = false;      // EliminarBordas with AngMin 10
  bool vizinhos = false;    // UsarVizinhos
  bool antecipar = false;   // keeps CompTri and the edge arrays
  double distMax = 1e9;
};

std::unique_ptr<TDelaunay> Prepara(const std::vector<Pt>& pts, const std::vector<Seg>& segs,
                                   const Opcoes& o) {
  auto m = Modelo(pts, o.distMax);
  m->EliminarBordas = o.bordas;
  m->AngMin = o.bordas ? 10 : 0;
  m->UsarVizinhos = o.vizinhos;
  m->AnteciparAlocacaoMemoriaEdges = o.antecipar;
  for (const Seg& s : segs) m->AddLine(s.x1, s.y1, s.x2, s.y2);
  m->CalculaObrig = !segs.empty();
  return m;
}

template <class T>
bool MesmosBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// An extended value is its first ten bytes; the rest is padding, with whatever the store left.
static_assert(std::numeric_limits<Extended>::digits == 64);
bool MesmoExtended(const Extended& a, const Extended& b) { return std::memcmp(&a, &b, 10) == 0; }

bool MesmoVertice(const dVertex& a, const dVertex& b) {
  return MesmosBytes(a.x, b.x) && MesmosBytes(a.y, b.y) && MesmosBytes(a.z, b.z) &&
         MesmosBytes(a.alt, b.alt) && a.nome == b.nome && a.desc == b.desc && a.cod == b.cod &&
         a.region == b.region && a.r == b.r && a.g == b.g && a.b == b.b &&
         a.invalido == b.invalido && a.Diversos == b.Diversos;
}

bool MesmoTriangulo(const dTriangle& a, const dTriangle& b) {
  return a.vv0 == b.vv0 && a.vv1 == b.vv1 && a.vv2 == b.vv2 && a.id == b.id &&
         a.Invalido == b.Invalido && a.Diversos == b.Diversos;
}

bool MesmoCirculo(const dCompTri& a, const dCompTri& b) { return MesmosBytes(a, b); }

bool MesmoVizinho(const dVizinhos& a, const dVizinhos& b) {
  return a.Vizinho_0_1 == b.Vizinho_0_1 && a.Vizinho_1_2 == b.Vizinho_1_2 &&
         a.Vizinho_2_0 == b.Vizinho_2_0 && a.Vizinhos == b.Vizinhos;
}

template <class A, class Igual>
void ComparaArray(const char* nome, const A& a, const A& b, Igual igual) {
  ASSERT_EQ(a.Assigned(), b.Assigned()) << nome;
  ASSERT_EQ(a.Count(), b.Count()) << nome;
  for (Integer k = 0; k < a.Count(); ++k)
    if (!igual(a[k], b[k])) {
      ADD_FAILURE() << nome << " differs first at slot " << k;
      return;
    }
}

void ComparaModelos(const TDelaunay& a, const TDelaunay& b) {
  EXPECT_EQ(a.HowMany, b.HowMany);
  EXPECT_EQ(a.tPoints, b.tPoints);
  EXPECT_EQ(a.tLinhas, b.tLinhas);
  EXPECT_EQ(a.iMaxTriangles, b.iMaxTriangles);
  EXPECT_EQ(a.Trianguloinicial, b.Trianguloinicial);
  EXPECT_TRUE(MesmoExtended(a.TranslacaoX, b.TranslacaoX) && MesmoExtended(a.TranslacaoY, b.TranslacaoY));
  EXPECT_TRUE(MesmosBytes(a.ptxmin, b.ptxmin) && MesmosBytes(a.ptymin, b.ptymin) &&
              MesmosBytes(a.ptdx, b.ptdx) && MesmosBytes(a.ptdy, b.ptdy));
  ComparaArray("Vertex", a.Vertex, b.Vertex, MesmoVertice);
  ComparaArray("Triangle", a.Triangle, b.Triangle, MesmoTriangulo);
  ComparaArray("CompTri", a.CompTri, b.CompTri, MesmoCirculo);
  ComparaArray("Vizinhos", a.Vizinhos, b.Vizinhos, MesmoVizinho);
  ComparaArray("Linha", a.Linha, b.Linha, [](const dLinha& p, const dLinha& q) {
    return MesmosBytes(p.x1, q.x1) && MesmosBytes(p.y1, q.y1) && MesmosBytes(p.x2, q.x2) &&
           MesmosBytes(p.y2, q.y2) && p.i1 == q.i1 && p.i2 == q.i2 && p.Usada == q.Usada;
  });
}

// Returns why the indexed sweep handed over to the scan ("" when it did the whole run).
// Every cloud is also run as large runs are, the geometry and the check on threads of their
// own and the geometry on circles in double, the sorts, the duplicate points and the triangle
// filter in blocks on threads: the same arrays, handed over at the same point.
std::string Diferencial(const std::string& nome, const std::vector<Pt>& pts,
                        const std::vector<Seg>& segs = {}, const Opcoes& o = {}) {
  SCOPED_TRACE(nome + " (" + std::to_string(pts.size()) + " points)");
  auto rapido = Prepara(pts, segs, o);
  auto emLinhas = Prepara(pts, segs, o);
  auto oraculo = Prepara(pts, segs, o);
  rapido->Mesh();
  const std::string motivo = UltimaDesistenciaDaVarredura();
  VarreduraEmLinhas(1);
  LinhasDaOrdenacao(3, 5);
  emLinhas->Mesh();
  LinhasDaOrdenacao(0, 0);
  VarreduraEmLinhas(0);
  EXPECT_EQ(UltimaDesistenciaDaVarredura(), motivo) << "on threads of their own";
  literal::Mesh(*oraculo);
  ComparaModelos(*rapido, *oraculo);
  ComparaModelos(*emLinhas, *oraculo);
  EXPECT_EQ(VerificaModelo(*rapido, false), "");
  return motivo;
}

// Coordinates on a centimetre lattice, as lidar files store them.
std::vector<Pt> Centimetro(std::vector<Pt> pts) {
  for (Pt& p : pts) {
    p.x = std::nearbyint(p.x * 100) / 100;
    p.y = std::nearbyint(p.y * 100) / 100;
  }
  return pts;
}

std::vector<Pt> Aglomerados(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1000);
  std::normal_distribution<double> g(0, 3);
  std::vector<Pt> centros;
  for (int c = 0; c < 8; ++c) centros.push_back({u(rng), u(rng), 0});
  std::vector<Pt> pts;
  for (int i = 0; i < n; ++i) {
    const Pt& c = centros[static_cast<size_t>(i) % centros.size()];
    pts.push_back({c.x + g(rng), c.y + g(rng), u(rng) / 10});
  }
  return pts;
}

// Random points with many exact copies and near copies (within 1e-6).
std::vector<Pt> Duplicados(int n, unsigned seed) {
  std::vector<Pt> pts = Centimetro(Aleatorios(n, seed, 50, 50));
  const size_t k = pts.size();
  for (size_t i = 0; i < k; i += 3) {
    pts.push_back({pts[i].x, pts[i].y, pts[i].z + 1});
    pts.push_back({pts[i].x + 4e-7, pts[i].y - 4e-7, pts[i].z - 1});
  }
  return pts;
}

// Collinear runs in every direction, with a few points off them.
std::vector<Pt> Colineares(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 200);
  std::vector<Pt> pts;
  for (int j = 0; j < 80; ++j) {
    pts.push_back({100, 1.5 * j, 0});           // vertical
    pts.push_back({0.5 * j, 50, 0});            // horizontal
    pts.push_back({20 + j, 20 + j, 0});         // diagonal
    pts.push_back({150 + 0.25 * j, 130 - 0.75 * j, 0});
  }
  for (int j = 0; j < 40; ++j) pts.push_back({u(rng), u(rng), 1});
  return pts;
}

// Points on concentric circles: cocircular by the hundred.
std::vector<Pt> Circulos() {
  std::vector<Pt> pts;
  for (int r = 1; r <= 6; ++r)
    for (int k = 0; k < 24 * r; ++k) {
      const double a = 2 * std::numbers::pi * k / (24 * r);
      pts.push_back({500 + 10 * r * std::cos(a), 500 + 10 * r * std::sin(a), double(r)});
    }
  pts.push_back({500, 500, 0});
  return pts;
}

// A grid whose columns hold each point three times (a copy and a near copy, higher and
// lower), in shuffled order: long runs of equal x for the duplicate search.
std::vector<Pt> GradeDuplicada(unsigned seed) {
  std::vector<Pt> pts = Grade(30, 70, 0.5, 0);
  const size_t k = pts.size();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-3, 3);
  for (size_t i = 0; i < k; ++i) {
    pts.push_back({pts[i].x, pts[i].y, pts[i].z + u(rng)});
    pts.push_back({pts[i].x, pts[i].y + 5e-7, pts[i].z + u(rng)});
  }
  std::shuffle(pts.begin(), pts.end(), rng);
  return pts;
}

// Points on rows whose y differ by less than 1e-6, or a little more: the circles of triangles
// with a side that is nearly but not quite level.
std::vector<Pt> LinhasQuaseNiveladas(int n, int linhas, double desvio, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> j(-desvio, desvio), u(0, 100);
  std::vector<Pt> pts;
  for (int k = 0; k < n; ++k) {
    const double y = std::floor(u(rng) * linhas / 100) * (100.0 / linhas);
    pts.push_back({u(rng), y + j(rng), 0});
  }
  return pts;
}

// Tight clusters on a micrometre lattice: tiny triangles, many with nearly level sides.
std::vector<Pt> AglomeradosMicrometricos(int n, int grupos, double sigma, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 100);
  std::normal_distribution<double> g(0, sigma);
  std::vector<Pt> centros;
  for (int k = 0; k < grupos; ++k) centros.push_back({u(rng), u(rng), 0});
  std::vector<Pt> pts;
  for (int k = 0; k < n; ++k) {
    const Pt& c = centros[static_cast<size_t>(k % grupos)];
    pts.push_back({std::nearbyint((c.x + g(rng)) * 1e6) / 1e6, std::nearbyint((c.y + g(rng)) * 1e6) / 1e6, 0});
  }
  return pts;
}

// Points on a micrometre lattice in a square a few tenths of a millimetre wide: collinear
// and cocircular corners everywhere, and circles too large against the spacing to hold a
// point lying on their triangle's side.
std::vector<Pt> QuadradoMicrometrico(int n, double lado, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, lado);
  std::vector<Pt> pts;
  for (int k = 0; k < n; ++k)
    pts.push_back({std::nearbyint((50 + u(rng)) * 1e6) / 1e6, std::nearbyint((50 + u(rng)) * 1e6) / 1e6, 0});
  return pts;
}

// Rings of 12, 24, ... points, each moved by up to half the tremor: ties at every point.
std::vector<Pt> AneisTremidos(int aneis, double tremor, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<Pt> pts;
  for (int r = 1; r <= aneis; ++r)
    for (int k = 0; k < 12 * r; ++k) {
      const double a = 2 * std::numbers::pi * k / (12 * r);
      pts.push_back({500 + 10 * r * std::cos(a) + tremor * u(rng), 500 + 10 * r * std::sin(a) + tremor * u(rng), 0});
    }
  return pts;
}

// Points along a few lines at any angle, from computed sines and cosines: corners nearly in
// line, and pairs a few micrometres apart where lines cross.
std::vector<Pt> LinhasGiradas(uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  const int n = 300 + int(u(rng) * 2500), linhas = 2 + int(u(rng) * 10);
  std::vector<double> angulo(linhas), ox(linhas), oy(linhas);
  for (int l = 0; l < linhas; ++l) {
    angulo[l] = u(rng) * std::numbers::pi;
    ox[l] = u(rng) * 100;
    oy[l] = u(rng) * 100;
  }
  std::vector<Pt> pts;
  for (int k = 0; k < n; ++k) {
    const int l = k % linhas;
    const double t = (u(rng) - 0.5) * 100;
    pts.push_back({ox[l] + t * std::cos(angulo[l]), oy[l] + t * std::sin(angulo[l]), 0});
  }
  return pts;
}

std::vector<Pt> Negativos(int n, unsigned seed) {
  std::vector<Pt> pts = Aleatorios(n, seed, 300, 300);
  for (Pt& p : pts) {
    p.x -= 150;
    p.y -= 200;
  }
  return pts;
}

}  // namespace

TEST(MeshDifferential, RandomCloudsOfManySizesAndShapes) {
  std::mt19937 rng(4711);
  const int tamanhos[] = {3, 4, 5, 7, 10, 17, 33, 64, 100, 250, 1000, 3000, 12000};
  for (int n : tamanhos) {
    const unsigned s = rng();
    // The index does these runs alone, without the scan.
    EXPECT_EQ(Diferencial("square", Aleatorios(n, s)), "");
    EXPECT_EQ(Diferencial("wide strip", Aleatorios(n, s + 1, 5000, 20)), "");
    EXPECT_EQ(Diferencial("tall strip", Aleatorios(n, s + 2, 20, 5000)), "");
    EXPECT_EQ(Diferencial("centimetre", Centimetro(Aleatorios(n, s + 3, 30, 30))), "");
    EXPECT_EQ(Diferencial("clusters", Aglomerados(n, s + 4)), "");
  }
}

TEST(MeshDifferential, GridsAndTurnedGrids) {
  struct Caso {
    int nx, ny;
    double passo, angulo;
  };
  const Caso casos[] = {{3, 3, 1, 0},    {30, 30, 1, 0},    {3, 600, 1, 0},   {600, 3, 1, 0},
                        {120, 120, 2, 0}, {40, 70, 0.01, 0}, {30, 30, 1, std::numbers::pi / 4},
                        {90, 90, 1, std::numbers::pi / 4},   {60, 40, 1.5, 0.3},
                        {50, 50, 1, std::numbers::pi / 2}};
  for (const Caso& c : casos)
    EXPECT_EQ(Diferencial("grid " + std::to_string(c.nx) + "x" + std::to_string(c.ny) + " at " +
                    std::to_string(c.angulo),
                Grade(c.nx, c.ny, c.passo, c.angulo)),
              "");
  EXPECT_EQ(Diferencial("centimetre grid turned", Centimetro(Grade(80, 80, 1, 0.7))), "");
  // Cocircular up to a few units in the last place: the search must still cross every circle
  // whose rounding may hide the point.
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> passos(-3, 3);
  const auto tremida = [&](std::vector<Pt> pts) {
    for (Pt& p : pts)
      for (double* c : {&p.x, &p.y})
        for (int k = passos(rng); k != 0; k += k > 0 ? -1 : 1) *c = std::nextafter(*c, k > 0 ? 1e9 : -1e9);
    return pts;
  };
  EXPECT_EQ(Diferencial("grid nudged by units in the last place", tremida(Grade(70, 70, 3, 0))), "");
  // Centimetre steps far from the origin: the circles are so small against the coordinates
  // that their rounding decides points against their corners' true circles; from the first
  // such point the scan's triangles are no longer those the walk can follow, so it does the rest.
  std::vector<Pt> longe = Grade(60, 60, 0.01, 0);
  for (Pt& p : longe) p = {std::nearbyint((p.x + 150000) * 100) / 100, std::nearbyint((p.y + 90000) * 100) / 100, p.z};
  EXPECT_EQ(Diferencial("centimetre grid far out, nudged", tremida(longe)), "a circle decides the point against its corners");
  // Turned by a tiny angle, as a change of datum leaves a grid: rows within a few micrometres
  // of level make circles that decide points against their corners' true circles, and the
  // scan takes over, with cavities of hundreds of edges.
  for (const Caso& c : {Caso{70, 70, 1, 1e-7}, Caso{90, 60, 0.5, 1e-9}})
    EXPECT_EQ(Diferencial("grid turned by " + std::to_string(c.angulo), Grade(c.nx, c.ny, c.passo, c.angulo)),
              "a circle decides the point against its corners");
}

TEST(MeshDifferential, DegenerateClouds) {
  for (unsigned s : {1u, 2u, 3u}) {
    Diferencial("duplicates", Duplicados(2000, s));
    Diferencial("grid of duplicates", GradeDuplicada(s));
    Diferencial("collinear runs", Colineares(s));
    Diferencial("negative coordinates", Negativos(1500, s));
  }
  // A nearly level side's circle is off along the circle at the corners; on a flat triangle it
  // may hold points the exact circle does not, far from the triangle.
  struct Linhas {
    int n, linhas;
    double desvio;
    unsigned seed;
  };
  for (const Linhas& l : {Linhas{759, 12, 9e-7, 7}, Linhas{796, 13, 1.9e-6, 8}, Linhas{1388, 29, 5e-6, 24},
                          Linhas{940, 5, 2e-8, 120}})
    Diferencial("rows nearly level, seed " + std::to_string(l.seed),
                LinhasQuaseNiveladas(l.n, l.linhas, l.desvio, l.seed));
  // Rows jittered by about 1e-8: three corners nearly in line along a row make a triangle
  // whose cached circle passes through them but is turned over, and holds points of the next
  // row that the corners' true circle does not, out of the walk's reach: the scan takes over.
  for (const Linhas& l : {Linhas{458, 3, 1.11e-8, 2879081212u}, Linhas{614, 6, 1.03e-8, 2726523908u},
                          Linhas{2989, 23, 1.3e-8, 3655541593u}})
    EXPECT_EQ(Diferencial("rows, nearly flat triangles, seed " + std::to_string(l.seed),
                          LinhasQuaseNiveladas(l.n, l.linhas, l.desvio, l.seed)),
              "a circle out of the walk's reach holds the point");
  // Rings moved by less than a micrometre: a tie broken against the corners' circles leaves
  // a later cavity in pieces. Crossing the circles that pass within 1e-6 of the point finds
  // them all; they make no star until the triangles the point lies beyond stay out.
  struct Anel {
    int aneis;
    double tremor;
    unsigned seed;
  };
  for (const Anel& a : {Anel{1, 1e-9, 18}, Anel{2, 1e-8, 19}, Anel{1, 1e-11, 93}})
    EXPECT_EQ(Diferencial("rings moved by " + std::to_string(a.tremor) + ", seed " + std::to_string(a.seed),
                          AneisTremidos(a.aneis, a.tremor, a.seed)),
              "");
  // A circle that does not pass through its corners finishes before a point that the
  // corners' true circle holds: the scan keeps the triangle, and a later cavity lies beyond
  // it, where the walk does not go. The scan takes over at that point.
  struct Micro {
    int n, grupos;
    unsigned seed;
  };
  for (const Micro& m : {Micro{158, 3, 34}, Micro{292, 3, 666}, Micro{378, 1, 1844}})
    EXPECT_EQ(Diferencial("micrometre clusters, seed " + std::to_string(m.seed),
                          AglomeradosMicrometricos(m.n, m.grupos, 1e-4, m.seed)),
              "a circle decides the point against its corners");
  // Where two lines cross, such a circle keeps a triangle whose corners' circle holds the
  // point; the scan's triangles are then not those of the points' circles, and a later cavity
  // lies in two pieces the walk cannot join.
  Diferencial("lines at any angle", LinhasGiradas(393 * 7919));
  // Around the centre of the rings, ties put into the cavity triangles the point lies beyond;
  // they stay out, and the index goes on.
  EXPECT_EQ(Diferencial("concentric circles", Circulos()), "");
  // Micrometre squares: where the cavity would fold, or keep whole a side the point lies on,
  // or be empty, the triangles the point lies beyond (or on the line of a side of theirs, past
  // its ends) stay out and those it lies in or on join. The scan's own results used to
  // overlap on every one of these.
  struct Quadrado {
    int n;
    double lado;
    unsigned seed;
  };
  for (const Quadrado& q : {Quadrado{60, 1e-4, 300}, Quadrado{62, 2e-4, 146}, Quadrado{69, 3e-4, 57},
                            Quadrado{342, 2e-4, 186}, Quadrado{495, 1e-4, 1235}, Quadrado{540, 1e-4, 1220},
                            Quadrado{612, 2e-4, 1376}})
    Diferencial("micrometre square, seed " + std::to_string(q.seed), QuadradoMicrometrico(q.n, q.lado, q.seed));
  // Points along one arc, as drawings place them: every circle through three of them holds
  // the next point or not by its own rounding, and a cavity may take in a triangle the point
  // lies beyond. That triangle stays out, and the fan does not fold.
  std::vector<Pt> arco;
  for (int k = 0; k < 300; ++k) {
    const double a = 0.001 + 1.5 * k / 300;
    arco.push_back({2000 + 1000 * std::cos(a), 2000 + 1000 * std::sin(a), 0});
  }
  EXPECT_EQ(Diferencial("points along one arc", arco), "");
  std::vector<Pt> linha;
  for (int j = 0; j < 200; ++j) linha.push_back({7, 3.0 * j, 0});
  Diferencial("one vertical line", linha);
  linha.push_back({8, 100, 0});
  Diferencial("vertical line and one point", linha);
  std::vector<Pt> iguais(50, Pt{5, 5, 1});
  iguais.push_back({6, 5, 0});
  iguais.push_back({5, 6, 0});
  Diferencial("one spot", iguais);
  // The last of five points lies a hair above the top, or below the bottom, of the first
  // three's circle as rounded to double, yet inside its squared radius: the scan leaves that
  // triangle out on its band alone, and so must the index. The triangle across the side
  // facing the point (the fourth point's) holds the point as well, so no star around the
  // point would leave the first one out. Five points far off come after it.
  struct Faixa {
    const char* nome;
    std::array<Pt, 5> pts;
  };
  const Faixa faixas[] = {
      {"a hair above a circle's top",
       {{{0x1.65d4f43b989ccp+8, 0x1.09cab34736f6p+2, 0},
         {0x1.68775539f2a0cp+8, 0x1.31b7fab6339fp+2, 0},
         {0x1.74cb1f1fcf573p+8, 0x1.b1c198656a89p+2, 0},
         {0x1.7ae338abce4b7p+8, 0x1.e3c0088bae76bp+2, 0},
         {0x1.7f9869a310416p+8, 0x1.d50ad8702fb53p+2, 0}}}},
      {"a hair below a circle's bottom",
       {{{0x1.145ff9fc67012p+11, 0x1.23daa6b9a9a1p+9, 0},
         {0x1.2984e580a1472p+11, 0x1.009abc9bbd396p+8, 0},
         {0x1.4ff158aef5b84p+11, 0x1.72ef76a84176p+5, 0},
         {0x1.58e30e85bcd21p+11, 0x1.8106d0603646p+3, 0},
         {0x1.7091ac4a4fea1p+11, 0x1.ec9c7d675882bp-26, 0}}}},
  };
  for (const Faixa& f : faixas) {
    std::vector<Pt> pts(f.pts.begin(), f.pts.end());
    for (int k = 1; k <= 5; ++k) pts.push_back({f.pts[4].x + 1000.0 * k, f.pts[4].y + 3000 + k, 0});
    EXPECT_EQ(Diferencial(f.nome, pts), "");
  }
}

// The geometry a few points ahead of the replay, on a thread of its own: the same arrays, and
// the same hand-overs to the scan, as on one thread.
TEST(MeshDifferential, GeometryOnAThreadOfItsOwn) {
  struct EmLinhas {
    EmLinhas() { VarreduraEmLinhas(1); }
    ~EmLinhas() { VarreduraEmLinhas(0); }
  };
  const std::pair<std::string, std::vector<Pt>> nuvens[] = {
      {"square", Aleatorios(12000, 3)},
      {"centimetre grid turned", Centimetro(Grade(80, 80, 1, 0.7))},
      {"clusters", Aglomerados(5000, 4)},
      {"duplicates", Duplicados(2000, 1)},
      {"rows nearly level", LinhasQuaseNiveladas(759, 12, 9e-7, 7)},
      {"rows nearly level, handed over", LinhasQuaseNiveladas(1388, 29, 5e-6, 24)},
      {"concentric circles", Circulos()},
  };
  for (const auto& [nome, pts] : nuvens) {
    const std::string umaLinha = Diferencial(nome, pts);
    EmLinhas emLinhas;
    EXPECT_EQ(Diferencial(nome + " on threads", pts), umaLinha);
  }
  // The model keeps its circles: the geometry hands them over with each new triangle.
  EmLinhas emLinhas;
  Opcoes circulos;
  circulos.antecipar = true;
  EXPECT_EQ(Diferencial("circles kept, on threads", Aleatorios(3000, 5), {}, circulos), "");
}

TEST(MeshDifferential, OptionsAndBreakLines) {
  const std::vector<Pt> pts = Aleatorios(3000, 99);
  Opcoes bordas;
  bordas.bordas = true;
  Opcoes viz;
  viz.vizinhos = true;
  viz.antecipar = true;
  Opcoes curto;
  curto.distMax = 30;
  Diferencial("border filter", pts, {}, bordas);
  Diferencial("neighbours, circles kept", pts, {}, viz);
  Diferencial("short sides", Grade(40, 40, 1, 0.2), {}, curto);
  // The diagonals of a unit grid at the maximum: one a hair under the extended root goes,
  // the double root and one a hair over it keep them.
  const double raiz = std::sqrt(2.0);
  for (const double maximo : {raiz, std::nextafter(raiz, 0.0), raiz + 1e-12}) {
    Opcoes o;
    o.distMax = maximo;
    Diferencial("sides at the maximum " + std::to_string(maximo), Grade(25, 25, 1, 0), {}, o);
  }
  const std::vector<Seg> segs = {{100, 100, 300, 250}, {50, 600, 250, 480}, {700, 10, 720, 190}};
  Diferencial("break lines", Aleatorios(600, 98), segs, bordas);
  Diferencial("break lines on a grid", Grade(20, 20, 20, 0), {{90, 90, 300, 310}, {100, 350, 350, 100}});
}

TEST(MeshDifferential, RotationOfTheMainWindow) {
  const auto roda = [](const std::vector<Pt>& pts, const std::function<void(TDelaunay&)>& mesh) {
    auto m = Modelo(pts);
    double px = 0, py = 0;
    Extended a = 0;
    m->RotacionaPontosInicio(px, py, a);
    mesh(*m);
    return m;
  };
  for (const auto& pts : {Aleatorios(4000, 5, 2000, 300), Grade(60, 20, 1, 0.1),
                          Centimetro(Aglomerados(3000, 8))}) {
    // The main window's own path turns, meshes and turns back.
    auto janela = Modelo(pts);
    TriangularRotacionado(*janela, true);
    auto oraculo = Modelo(pts);
    {
      double px = 0, py = 0;
      Extended a = 0;
      oraculo->RotacionaPontosInicio(px, py, a);
      const Extended tx = oraculo->TranslacaoX, ty = oraculo->TranslacaoY;
      literal::Mesh(*oraculo);
      oraculo->RotacionaPontos(static_cast<double>(px + (tx - oraculo->TranslacaoX)),
                               static_cast<double>(py + (ty - oraculo->TranslacaoY)), a);
    }
    ComparaModelos(*janela, *oraculo);
    // And on the turned points alone.
    auto r1 = roda(pts, [](TDelaunay& m) { m.Mesh(); });
    auto r2 = roda(pts, [](TDelaunay& m) { literal::Mesh(m); });
    ComparaModelos(*r1, *r2);
  }
}

// One work model meshes tiny sets one after another, as the merge does with each overlap:
// whatever the sweep keeps from one run to the next must not leak into the following one.
TEST(MeshDifferential, TinySetsOneAfterAnotherInOneModel) {
  const auto trabalho = [] {
    auto m = std::make_unique<TDelaunay>();
    m->CriarMemoriaCorrelacao = true;
    m->AnteciparAlocacaoMemoriaEdges = true;
    EXPECT_TRUE(m->InicializaMemoriaTodos(125));
    m->DistMaxima = 1e9;
    m->CalculaObrig = true;
    m->InicializarTriangulos();
    m->UsarVizinhos = true;
    return m;
  };
  auto rapido = trabalho();
  auto oraculo = trabalho();
  std::mt19937 rng(321);
  std::uniform_real_distribution<double> u(0, 1);
  // Convex polygons, collinear runs (alone and with one point off), repeated corners and
  // loose points, at sizes that shrink and grow from one run to the next.
  const int tamanhos[] = {15, 3, 8, 4, 12, 5, 15, 3, 6, 14, 4, 9, 3, 11, 7, 15, 4, 10, 3, 13};
  int rodada = 0;
  for (int repeticao = 0; repeticao < 3; ++repeticao)
    for (int n : tamanhos) {
      const double cx = 1000 + 500 * u(rng), cy = 2000 + 500 * u(rng), r = 0.5 + 20 * u(rng);
      const double giro = 2 * std::numbers::pi * u(rng);
      std::vector<Pt> pts;
      const int forma = rodada++ % 5;
      switch (forma) {
        case 0:  // convex polygon
          for (int k = 0; k < n; ++k) {
            const double a = giro + 2 * std::numbers::pi * k / n;
            pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0});
          }
          break;
        case 1:  // collinear run
          for (int k = 0; k < n; ++k) pts.push_back({cx + k * r * std::cos(giro) / n, cy + k * r * std::sin(giro) / n, 0});
          break;
        case 2:  // collinear run and one point off it
          for (int k = 0; k + 1 < n; ++k) pts.push_back({cx + k * r / n, cy, 0});
          pts.push_back({cx + r / 3, cy + r / 5, 0});
          break;
        case 3:  // polygon with its corners repeated, exactly and within 1e-7
          for (int k = 0; k < n; ++k) {
            const double a = giro + 2 * std::numbers::pi * (k / 2) / ((n + 1) / 2);
            pts.push_back({cx + r * std::cos(a) + (k % 2) * 1e-7, cy + r * std::sin(a), double(k)});
          }
          break;
        default:  // loose points, centimetre-quantised
          for (int k = 0; k < n; ++k) pts.push_back({cx + r * u(rng), cy + r * u(rng), 0});
          pts = Centimetro(pts);
      }
      SCOPED_TRACE("run " + std::to_string(rodada) + ", " + std::to_string(n) + " points");
      for (auto* m : {rapido.get(), oraculo.get()}) {
        m->InicializarTriangulos();
        for (const Pt& p : pts) m->AddPoint(p.x, p.y, p.z);
      }
      rapido->Mesh();
      // Stale state shows as a needless hand-over to the scan too (cocircular corners and
      // collinear runs may hand over of their own).
      if (forma == 4) EXPECT_STREQ(UltimaDesistenciaDaVarredura(), "");
      literal::Mesh(*oraculo);
      ComparaModelos(*rapido, *oraculo);
      // Now and then a larger run elsewhere grows the sweep's arrays in between.
      if (rodada % 17 == 0) Diferencial("larger run in between", Aleatorios(400, rodada));
    }
}

// The cancellation of a cavity's shared edges against the plain search, edge for edge, on the
// edges of cells of a grid taken in any order and from any corner (large cavities find their
// partners in a hash), and on edges drawn from a few vertices, which repeat, run both ways
// more than once and have both ends alike.
TEST(MeshDifferential, SharedEdgesOfCavities) {
  std::mt19937 rng(5);
  TDelaunay rapido, oraculo;
  const auto compara = [&](const std::vector<std::pair<Integer, Integer>>& arestas, const std::string& nome) {
    SCOPED_TRACE(nome + ", " + std::to_string(arestas.size()) + " edges");
    const Integer n = static_cast<Integer>(arestas.size());
    for (TDelaunay* m : {&rapido, &oraculo}) {
      ASSERT_TRUE(m->Edges1.EnsureCount(n + 1, "") && m->Edges2.EnsureCount(n + 1, ""));
      for (Integer k = 1; k <= n; ++k) {
        m->Edges1[k] = arestas[static_cast<size_t>(k - 1)].first;
        m->Edges2[k] = arestas[static_cast<size_t>(k - 1)].second;
      }
    }
    const Integer borda = CancelaArestasCompartilhadas(rapido.Edges1, rapido.Edges2, n);
    ASSERT_EQ(borda, literal::CancelSharedEdges(oraculo, n));
    for (Integer k = 1; k <= borda; ++k) {
      ASSERT_EQ(rapido.Edges1[k], oraculo.Edges1[k]) << k;
      ASSERT_EQ(rapido.Edges2[k], oraculo.Edges2[k]) << k;
    }
  };
  for (int rodada = 0; rodada < 200; ++rodada) {
    // Cells of a 20 x 20 grid, two clockwise triangles each, a random share of them.
    const int lado = 20;
    const auto v = [&](int i, int j) { return static_cast<Integer>(1 + i * (lado + 1) + j); };
    std::vector<std::array<Integer, 3>> tri;
    const double parte = std::uniform_real_distribution<double>(0.01, 1)(rng);
    for (int i = 0; i < lado; ++i)
      for (int j = 0; j < lado; ++j) {
        if (std::uniform_real_distribution<double>(0, 1)(rng) < parte) tri.push_back({v(i, j), v(i, j + 1), v(i + 1, j)});
        if (std::uniform_real_distribution<double>(0, 1)(rng) < parte)
          tri.push_back({v(i + 1, j), v(i, j + 1), v(i + 1, j + 1)});
      }
    std::shuffle(tri.begin(), tri.end(), rng);
    std::vector<std::pair<Integer, Integer>> arestas;
    for (const auto& t : tri) {
      const int c = std::uniform_int_distribution<int>(0, 2)(rng);
      for (int k = 0; k < 3; ++k) arestas.push_back({t[(c + k) % 3], t[(c + k + 1) % 3]});
    }
    compara(arestas, "grid cells, round " + std::to_string(rodada));
    // Edges among a few vertices.
    const Integer vertices = std::uniform_int_distribution<Integer>(2, 60)(rng);
    std::uniform_int_distribution<Integer> qual(1, vertices);
    arestas.resize(std::uniform_int_distribution<size_t>(0, 400)(rng));
    for (auto& a : arestas) a = {qual(rng), qual(rng)};
    compara(arestas, "few vertices, round " + std::to_string(rodada));
  }
}

// The cached circle against the one written out plainly, bit for bit, on triples drawn from
// clouds that reach each of its branches: sides level or within a few units in the last place
// of the level threshold, parallel sides, repeated corners, far and tiny triangles. On the
// same triples, the circles in double worked out two at a time against the same worked out
// one by one: the same circles, and the same ones refused.
TEST(MeshDifferential, CircleThroughThreeCorners) {
  std::mt19937 rng(2718);
  std::uniform_real_distribution<double> u(0, 1);
  const auto ulps = [&](double v, int k) {
    for (; k != 0; k += k > 0 ? -1 : 1) v = std::nextafter(v, k > 0 ? 1e300 : -1e300);
    return v;
  };
  struct Familia {
    const char* nome;
    std::function<PontoXY()> ponto;
  };
  double y0 = 0;  // the y the level families share
  const Familia familias[] = {
      {"random", [&] { return PontoXY{5000 * u(rng), 5000 * u(rng)}; }},
      {"centimetres", [&] { return PontoXY{std::nearbyint(300 * u(rng)) / 100, std::nearbyint(300 * u(rng)) / 100}; }},
      {"near the level threshold",
       [&] {
         // Also about 0, where the threshold's extended value and its double differ by units.
         y0 = u(rng) < 0.5 ? y0 : u(rng) < 0.3 ? 0 : 100 * u(rng);
         const double k = u(rng), d = k < 0.3 ? 0 : k < 0.65 ? 1e-6 : -1e-6;
         return PontoXY{100 * u(rng), ulps(y0 + d, static_cast<int>(u(rng) * 9) - 4)};
       }},
      {"level and upright sides",
       [&] { return PontoXY{std::floor(4 * u(rng)), std::floor(4 * u(rng))}; }},
      {"on one line", [&] { const double t = std::floor(20 * u(rng)); return PontoXY{3 + t, 7 + 2 * t}; }},
      {"grid nudged by units in the last place",
       [&] {
         return PontoXY{ulps(2 * std::floor(30 * u(rng)), static_cast<int>(u(rng) * 7) - 3),
                        ulps(2 * std::floor(30 * u(rng)), static_cast<int>(u(rng) * 7) - 3)};
       }},
      {"on the thresholds of the circles in double",
       [&] {
         // Sides exactly as steep as the level thresholds allow (2e-6, and 1e-3 of the run),
         // level ones, corners in line, and triangles too tiny or too far for a circle.
         static const PontoXY cantos[] = {{0, 0},      {1, 0.001}, {0.002, 2e-6}, {0, 2e-6},   {1, 0},
                                          {2, 0.002}, {5, 3},     {1e-101, 0},  {0, 1e-101}, {3e5, 1e-3}};
         return cantos[static_cast<size_t>(u(rng) * 10) % 10];
       }},
      {"far corners and tiny triangles",
       [&] {
         const double k = u(rng);
         if (k < 0.2) return PontoXY{-1e5 + 1e5 * std::floor(3 * u(rng)), -1e5 + 3e5 * std::floor(2 * u(rng))};
         return PontoXY{2e5 + 1e-4 * u(rng), 1.5e5 + 1e-4 * u(rng)};
       }},
  };
  for (const Familia& f : familias) {
    SCOPED_TRACE(f.nome);
    std::vector<PontoXY> pts;
    for (int k = 0; k < 64; ++k) pts.push_back(f.ponto());
    std::uniform_int_distribution<size_t> qual(0, pts.size() - 1);
    for (int k = 0; k < 20000; ++k) {
      const PontoXY &a = pts[qual(rng)], &b = pts[qual(rng)], &c = pts[qual(rng)];
      dCompTri rapido, oraculo;
      CirculoPor(a, b, c, rapido);
      oraculo::Circulo(a.x, a.y, b.x, b.y, c.x, c.y, oraculo);
      if (!MesmosBytes(rapido, oraculo)) {
        ADD_FAILURE() << std::hexfloat << "(" << a.x << "," << a.y << ") (" << b.x << "," << b.y << ") (" << c.x
                      << "," << c.y << ")";
        break;
      }
      const PontoXY *a2 = &pts[qual(rng)], *b2 = &pts[qual(rng)];
      const PontoXY* const as[2] = {&a, a2};
      const PontoXY* const bs[2] = {&b, b2};
      dCompTri dois[2], um[2];
      dCompTri* const destino[2] = {&dois[0], &dois[1]};
      const unsigned tidos = DoisCirculosEmDouble(as, bs, c, destino);
      bool iguais = true;
      for (int lado = 0; lado < 2 && iguais; ++lado) {
        const bool tido = CirculoEmDouble(*as[lado], *bs[lado], c, um[lado]);
        iguais = tido == (((tidos >> lado) & 1u) != 0) && (!tido || MesmosBytes(um[lado], dois[lado]));
        if (!iguais)
          ADD_FAILURE() << std::hexfloat << "two at a time, lane " << lado << ": (" << as[lado]->x << ","
                        << as[lado]->y << ") (" << bs[lado]->x << "," << bs[lado]->y << ") (" << c.x << "," << c.y
                        << ")";
      }
      if (!iguais) break;
    }
  }
}

// The scan's test of a point against a cached circle, which answers in double away from the
// circle, against the test in extended precision alone: on the corners themselves, on points
// within units in the last place of the circle, on random points, and on circles that are
// huge, below the double test's range, infinite or not a number.
TEST(MeshDifferential, PointAgainstACachedCircle) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> u(0, 1);
  const auto plano = [](const dCompTri& K, double px, double py) {
    const Extended dx = px - K.xc, dy = py - K.yc;
    return dx * dx + dy * dy < K.r2;
  };
  const auto confere = [&](const dCompTri& K, double px, double py) {
    if (DentroDoCirculo(K, px, py) != plano(K, px, py))
      ADD_FAILURE() << std::hexfloat << "circle (" << K.xc << "," << K.yc << ") r2 " << K.r2 << ", point (" << px
                    << "," << py << ")";
  };
  for (int k = 0; k < 20000; ++k) {
    const double escala = std::pow(10.0, std::floor(12 * u(rng)) - 4);
    const double ox = k % 2 ? 512000 : 0, oy = k % 2 ? 7450000 : 0;
    const auto ponto = [&] {
      const double x = ox + escala * u(rng), y = oy + escala * u(rng);
      return k % 3 ? PontoXY{std::nearbyint(x * 100) / 100, std::nearbyint(y * 100) / 100} : PontoXY{x, y};
    };
    const PontoXY a = ponto(), b = ponto(), c = ponto();
    dCompTri K;
    CirculoPor(a, b, c, K);
    for (const PontoXY& p : {a, b, c}) confere(K, p.x, p.y);
    const double r = std::sqrt(K.r2), t = 2 * std::numbers::pi * u(rng);
    const double qx = K.xc + r * std::cos(t), qy = K.yc + r * std::sin(t);
    for (int d = -3; d <= 3; ++d) {
      double x = qx;
      for (int s = 0; s < std::abs(d); ++s) x = std::nextafter(x, d > 0 ? 1e300 : -1e300);
      confere(K, x, qy);
    }
    confere(K, K.xc + r * (1 + 1e-12), K.yc);
    confere(K, K.xc + r * (1 - 1e-12), K.yc);
    const PontoXY p = ponto();
    confere(K, p.x, p.y);
  }
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const double r2 : {1e-260, 1e-250, 1e-240, inf, nan})
    for (const double px : {0.0, 1e-131, 1e-125, 1e-120, 1.0, 1e200, inf}) {
      dCompTri K{};
      K.r2 = r2;
      confere(K, px, 0);
    }
  dCompTri semCentro{};
  semCentro.xc = nan;
  semCentro.r2 = 1;
  confere(semCentro, 0, 0);
}
