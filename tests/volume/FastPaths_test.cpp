// The box tests ahead of the inside and crossing tests, and the rows over a polygon's edges,
// against the straightforward tests (the grid switch off), on random and degenerate inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "tests/volume/VolumeModels.h"
#include "triangulation/Flags.h"
#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

using namespace UVolume;
using volumetest::P;

namespace {

struct SemGrade : TUsoIndiceCaixas {
  SemGrade() : TUsoIndiceCaixas(false) {}
};

// Polygon corners on a coarse lattice (horizontal edges, repeated corners, collinear runs)
// or anywhere; the query points include the corners, points on edges and lattice points.
Tpontos PoligonoAleatorio(std::mt19937& rng, int n, bool reticulado) {
  std::uniform_real_distribution<double> u(0, 1);
  Tpontos r;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * std::acos(-1.0) * (k + u(rng) * 0.5) / n;
    double raio = 5 + 4 * u(rng);
    double x = 10 + raio * std::cos(a), y = 10 + raio * std::sin(a);
    if (reticulado) x = std::round(x), y = std::round(y);
    r.Append(P(x, y));
  }
  r.Append(r[0]);
  return r;
}

// The corners of the overlap of measured triangle t and reference triangle r written plainly
// on list elements: the reference corners inside the measured triangle, the measured corners
// inside the reference one, then the crossings that lie on both sides.
Tpontos CantosSimples(const TDelaunay& M, const TDelaunay& R, int32_t r, int32_t t) {
  Tpontos L;
  const dTriangle &tm = M.Triangle[t], &tr = R.Triangle[r];
  if (tm.Invalido || tr.Invalido) return L;
  const auto xy = [](const dVertex& v) { return P(v.x, v.y); };
  const TPonto A[3] = {xy(M.Vertex[tm.vv0]), xy(M.Vertex[tm.vv1]), xy(M.Vertex[tm.vv2])};
  const TPonto B[3] = {xy(R.Vertex[tr.vv0]), xy(R.Vertex[tr.vv1]), xy(R.Vertex[tr.vv2])};
  for (const TPonto& p : B)
    if (PontoDentroTriangulo(A, p)) L.Append(P(p.x, p.y));
  for (const TPonto& p : A)
    if (PontoDentroTriangulo(B, p)) L.Append(P(p.x, p.y));
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      const TPonto &a = A[i], &b = A[(i + 1) % 3], &c = B[k], &d = B[(k + 1) % 3];
      const TPonto x = inters(a, b, c, d);
      const Extended tol = 1e-7L + 1e-12L * (std::fabs(x.x) + std::fabs(x.y));
      if (x.fora && DistanciaAoSegmento(x, a, b) <= tol && DistanciaAoSegmento(x, c, d) <= tol) L.Append(P(x.x, x.y));
    }
  return L;
}

}  // namespace

TEST(FastPaths, PolygonRowsGiveThePlainPointInPolygon) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 21);
  for (int caso = 0; caso < 40; ++caso) {
    const bool reticulado = caso % 2 == 0;
    const Tpontos pol = PoligonoAleatorio(rng, 3 + caso * 7, reticulado);
    std::vector<TPonto> pts;
    for (int32_t i = 0; i + 1 < pol.Length(); ++i) {
      pts.push_back(pol[i]);
      const TPonto &a = pol[i], &b = pol[i + 1];
      pts.push_back(P((a.x + b.x) / 2, (a.y + b.y) / 2));
      pts.push_back(P(a.x + 1, a.y));
    }
    for (int k = 0; k < 300; ++k) {
      TPonto p = P(u(rng), u(rng));
      if (k % 2) p = P(std::round(p.x), std::round(p.y));
      pts.push_back(p);
    }
    pts.push_back(P(std::nan(""), 3));
    for (const int32_t n : {pol.Length() - 1, pol.Length() / 2, 0}) {
      const TIndicePoligono indice(pol, n);
      for (const TPonto& p : pts)
        ASSERT_EQ(indice.Interno(p), pontointerno(pol, p, n))
            << "case " << caso << " n " << n << " at " << double(p.x) << " " << double(p.y);
    }
  }
}

TEST(FastPaths, OverlapCornersAreThoseOfThePlainTests) {
  // Triangle pairs that touch at corners, share edges, overlap along collinear edges, nest,
  // lie apart by less and by more than the tolerances, on lattices and at random.
  // The corners found are those without the box tests and those of the plain tests on list
  // elements, in the same order.
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> u(0, 4);
  const double desvios[] = {0, 1e-11, 5e-8, 2e-7, 1e-3};
  auto modelo = [](const std::vector<std::array<double, 3>>& pts) {
    return volumetest::Modelo(pts, {{1, 2, 3}}, false);
  };
  int comPontos = 0;
  for (int caso = 0; caso < 1500; ++caso) {
    const bool reticulado = caso % 3 != 0;
    std::vector<std::array<double, 3>> a, b;
    for (int k = 0; k < 3; ++k) {
      double x = u(rng), y = u(rng);
      if (reticulado) x = std::round(x), y = std::round(y);
      a.push_back({x, y, 0});
    }
    for (int k = 0; k < 3; ++k) {
      std::array<double, 3> q;
      if (rng() % 2) {
        q = a[rng() % 3];  // a corner of the other triangle, moved a little
        const double d = desvios[rng() % 5];
        q[0] += d * (int(rng() % 3) - 1);
        q[1] += d * (int(rng() % 3) - 1);
      } else {
        q = {u(rng), u(rng), 0};
        if (reticulado) q = {std::round(q[0] * 2) / 2, std::round(q[1] * 2) / 2, 0};
      }
      b.push_back(q);
    }
    auto M = modelo(a), R = modelo(b);
    Tpontos rapido, simples;
    interslado2(*M, *R, 1, 1, rapido);
    {
      SemGrade sem;
      interslado2(*M, *R, 1, 1, simples);
    }
    Tpontos plano = CantosSimples(*M, *R, 1, 1);
    for (const Tpontos* outro : {&simples, &plano}) {
      ASSERT_EQ(rapido.Length(), outro->Length()) << "case " << caso;
      for (int32_t i = 0; i < rapido.Length(); ++i) {
        ASSERT_EQ(rapido[i].x, (*outro)[i].x) << "case " << caso;
        ASSERT_EQ(rapido[i].y, (*outro)[i].y) << "case " << caso;
      }
    }
    comPontos += rapido.Length() > 0;
  }
  EXPECT_GT(comPontos, 400);
}

namespace {

// A random cloud triangulated, sorted and with its neighbours, as the window leaves a
// surface it opened; centimetre coordinates when asked.
std::unique_ptr<TDelaunay> Nuvem(unsigned seed, int n, double lado, bool centimetro, double fase) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, lado);
  auto m = std::make_unique<TDelaunay>();
  m->InicializaMemoriaTodos(n + 8);
  m->DistMaxima = 50000;
  const double cantos[4][2] = {{0, 0}, {lado, 0}, {lado, lado}, {0, lado}};
  for (int i = 0; i < n; ++i) {
    double x = i < 4 ? cantos[i][0] : u(rng), y = i < 4 ? cantos[i][1] : u(rng);
    if (centimetro) x = std::round(x * 100) / 100, y = std::round(y * 100) / 100;
    m->AddPoint(x, y, 100 + 2 * std::sin(x / 7 + fase) * std::cos(y / 5 - fase));
  }
  m->Mesh();
  m->OrdenarTrianguloseVizinhos(*m, 1, m->HowMany);
  return m;
}

}  // namespace

TEST(FastPaths, VolumeOfRandomSurfacesIsTheSameWithoutThem) {
  for (const bool centimetro : {false, true})
    for (const bool borda : {false, true}) {
      SCOPED_TRACE(std::string(centimetro ? "centimetre" : "random") + (borda ? ", border as area" : ", picked area"));
      std::optional<ResultadoVolume> volumes[2];
      for (const bool rapido : {true, false}) {
        platform::ScopedScriptedDialogs dialogs;
        auto mat = Nuvem(21, 700, 30, centimetro, 0);
        auto ref = Nuvem(22, 600, 30, centimetro, 0.8);
        auto aux = std::make_unique<TDelaunay>();
        Tpontos area;
        if (borda) {
          DeterminarBordaTriangulacao(*mat, area);
        } else {
          for (int k = 0; k < 11; ++k)
            area.Append(P(15 + 11 * std::cos(2 * std::acos(-1.0) * k / 11), 15 + 10 * std::sin(2 * std::acos(-1.0) * k / 11)));
          area.Append(area[0]);
        }
        TPoligonos poligonos;
        poligonos.Area = copiaArea(area);
        volumetest::PipelineHost host;
        const TUsoIndiceCaixas uso(rapido);
        host.Importar(*mat, *ref, *aux, poligonos, !rapido);
        volumes[rapido] = host.volume;
      }
      ASSERT_TRUE(volumes[1]);
      EXPECT_EQ(volumes[1], volumes[0]);
      EXPECT_EQ(volumes[1]->semReferencia, 0);
    }
}

TEST(FastPaths, CrossingsOffBothSidesAreNotTaken) {
  // Two sides along one line: the line equations put their "crossing" 6.6 mm off both, and
  // it used to be taken as a cut point of the area.
  struct Caso {
    const char* nome;
    TPonto a, b, c, d;
    bool cruza;
  } casos[] = {
      {"nearly collinear, overlapping", P(295.46915301290773, 835.87605239398431), P(260.18383883774658, 516.3572462887596),
       P(282.35325073600887, 717.10773377553801), P(293.93374022460887, 821.97244199786951), false},
      {"a proper crossing", P(0, 0), P(2, 2), P(0, 2), P(2, 0), true},
      {"ends 5e-8 apart", P(0, 0), P(1, 1), P(1 + 5e-8, 1), P(3, 0), true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const TPonto plano = inters(c.a, c.b, c.c, c.d);
    EXPECT_TRUE(plano.fora);
    for (const bool grade : {true, false}) {
      const TUsoIndiceCaixas uso(grade);
      const TPonto r = intersNosLados(c.a, c.b, c.c, c.d);
      EXPECT_EQ(r.fora, c.cruza);
      if (c.cruza) {
        EXPECT_EQ(r.x, plano.x);
        EXPECT_EQ(r.y, plano.y);
      }
    }
  }
}

namespace {

// The prism sums as one straightforward pass: the hint carried from corner to corner, the
// box scan over every reference triangle, each triangle added as it is met.
ResultadoPrismas PrismasDiretos(TDelaunay& mat, const TDelaunay& ref, bool plano, Extended cota,
                                platform::IProgressBar* pb) {
  ResultadoPrismas res;
  const int32_t nm = std::min<int32_t>(mat.HowMany, mat.Triangle.Count() - 1);
  const Extended passo30 = static_cast<Extended>(mat.HowMany) / 30;
  const int64_t passo = passo30 > 1 ? platform::Round(passo30) : 0;
  tlimitsTri caixas(static_cast<size_t>(2 * ref.HowMany + 1));
  for (int32_t t = 1; t <= ref.HowMany; ++t) caixas[static_cast<size_t>(t)] = CalculaLimitesTri(ref, t);
  int32_t hint = 1;
  std::vector<bool> contado(static_cast<size_t>(mat.Vertex.Count()), false);
  int64_t contador = 0;
  for (int32_t t = 1; t <= nm; ++t) {
    const dTriangle& tri = mat.Triangle[t];
    if (tri.Invalido) continue;
    if (++contador >= passo) {
      contador = 0;
      if (pb) pb->SetPosition(pb->Position() + 1);
    }
    const int32_t idx[3] = {tri.vv0, tri.vv1, tri.vv2};
    TPonto v[3];
    bool falta = false;
    for (int j = 0; j < 3; ++j) {
      const dVertex& d = mat.Vertex[idx[j]];
      Extended r = cota;
      if (!plano) {
        r = InterpolaTriangulo(ref, hint, d.x, d.y);
        if (r < kLimiteCotaValida) r = Interpola2(ref, hint, d.x, d.y, caixas);
      }
      v[j].x = d.x, v[j].y = d.y, v[j].z = d.z, v[j].vert = r;
      if (r < kLimiteCotaValida) {
        falta = true;
        mat.Vertex[idx[j]].Diversos |= kDiversosSemReferencia;
        if (!contado[static_cast<size_t>(idx[j])]) {
          contado[static_cast<size_t>(idx[j])] = true;
          ++res.k;
        }
      }
    }
    if (!falta) SomaTriangulo(v[0], v[1], v[2], res.corte, res.aterro);
  }
  return res;
}

bool MesmosBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

}  // namespace

TEST(FastPaths, PrismSumsOnThreadsAreThoseOfOnePass) {
  // Vertices on the reference's edges and corners take their elevation from whichever
  // triangle the hint names, so each run's first corners are where threads could differ.
  const auto onda = [](double x, double y) { return 3 * std::sin(x / 3) * std::cos(y / 4); };
  struct Caso {
    const char* nome;
    std::function<std::unique_ptr<TDelaunay>()> mat, ref;
    bool plano;
    Extended cota;
  } casos[] = {
      {"random over random", [] { return Nuvem(31, 900, 30, false, 0); }, [] { return Nuvem(32, 500, 30, false, 0.8); },
       false, 0},
      {"centimetre over centimetre", [] { return Nuvem(33, 900, 30, true, 0); },
       [] { return Nuvem(34, 700, 30, true, 0.5); }, false, 0},
      {"grid over the same grid shifted half a cell",
       [&] { return volumetest::Grade(30, 30, 1, onda); },
       [&] { return volumetest::Grade(15, 15, 2, [&](double x, double y) { return onda(x + 1, y); }, 0.5, 0, 0.2); },
       false, 0},
      {"grid over a coarser grid with holes",
       [&] { return volumetest::Grade(40, 20, 0.5, onda); },
       [&] {
         return volumetest::Grade(10, 5, 2, onda, 0, 0, -0.3, [](int i, int j) { return (i * 7 + j * 3) % 11 == 0; });
       },
       false, 0},
      {"random over a smaller reference", [] { return Nuvem(35, 800, 30, false, 0); },
       [&] { return volumetest::Grade(12, 9, 2, onda, 3, 4, 0.1); }, false, 0},
      {"constant reference", [] { return Nuvem(36, 800, 30, true, 0); }, [] { return std::make_unique<TDelaunay>(); },
       true, 100.25},
      {"constant reference not found", [] { return Nuvem(37, 300, 30, false, 0); },
       [] { return std::make_unique<TDelaunay>(); }, true, kSemCota},
  };
  struct Linhas {
    int32_t linhas, minimo;
  } linhas[] = {{1, 0}, {2, 1}, {3, 5}, {8, 64}, {0, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto ref = c.ref();
    auto base = c.mat();
    // Switched-off and repeated triangles.
    for (int32_t t = 3; t <= base->HowMany; t += 17) base->Triangle[t].Invalido = true;
    for (int32_t t = 5; t <= base->HowMany; t += 23) base->Triangle[t] = base->Triangle[t - 1];
    auto esperado = std::make_unique<TDelaunay>();
    base->CopiaConteudoDelaunayPara(*esperado);
    platform::MemoryProgressBar pbEsperado;
    const ResultadoPrismas e = PrismasDiretos(*esperado, *ref, c.plano, c.cota, &pbEsperado);
    for (const bool grade : {true, false})
      for (const Linhas& l : linhas) {
        SCOPED_TRACE(std::to_string(l.linhas) + " threads, grid " + (grade ? "on" : "off"));
        const TUsoIndiceCaixas uso(grade);
        LinhasDosPrismas(l.linhas, l.minimo);
        auto mat = std::make_unique<TDelaunay>();
        base->CopiaConteudoDelaunayPara(*mat);
        platform::MemoryProgressBar pb;
        const ResultadoPrismas r = CalculaPrismas(*mat, *ref, c.plano, c.cota, &pb);
        LinhasDosPrismas(0, 0);
        EXPECT_TRUE(MesmosBits(r.corte, e.corte)) << double(r.corte) << " " << double(e.corte);
        EXPECT_TRUE(MesmosBits(r.aterro, e.aterro)) << double(r.aterro) << " " << double(e.aterro);
        EXPECT_EQ(r.k, e.k);
        EXPECT_EQ(pb.history, pbEsperado.history);
        for (int32_t v = 0; v < mat->Vertex.Count(); ++v)
          ASSERT_EQ(mat->Vertex[v].Diversos, esperado->Vertex[v].Diversos) << v;
      }
  }
}

TEST(FastPaths, CrossedTrianglesOfAnAreaAreThoseOfTheFullScan) {
  // The triangles the area's edges run through, looked for through a grid over the edges,
  // against every valid triangle looked at for every edge: the same list in the same order.
  // Edges along mesh lines and through vertices, switched-off triangles, a corner that is no
  // number, long edges, an area inside one triangle, one point.
  const auto plano = [](double x, double y) { return 0.1 * x + 0.2 * y; };
  const auto preparada = [](std::unique_ptr<TDelaunay> m) {
    m->QuickSortTriangulo(m->Triangle, m->Vizinhos, m->Vertex, 1, m->HowMany);
    m->QuickSortVizinhos(m->Triangle, m->Vizinhos, m->Vertex, 1, m->HowMany);
    return m;
  };
  std::mt19937 rng(41);
  Tpontos aleatorio = PoligonoAleatorio(rng, 23, false), reticulado = PoligonoAleatorio(rng, 17, true);
  Tpontos semNumero = copiaArea(aleatorio);
  semNumero[5].x = std::nan("");
  // Long edges across the whole surface: their lists are filled a few edges at a time.
  Tpontos estrela;
  for (int k = 0; k < 60; ++k) {
    const double a = 2 * std::acos(-1.0) * k / 60, raio = k % 2 ? 1 : 9.5;
    estrela.Append(P(10 + raio * std::cos(a), 10 + raio * std::sin(a)));
  }
  estrela.Append(estrela[0]);
  struct Caso {
    const char* nome;
    std::function<std::unique_ptr<TDelaunay>()> modelo;
    std::function<Tpontos(TDelaunay&)> area;
  } casos[] = {
      {"random cloud, random area", [] { return Nuvem(51, 500, 20, false, 0); }, [&](TDelaunay&) { return aleatorio; }},
      {"random cloud, its border", [] { return Nuvem(52, 400, 20, true, 0); },
       [](TDelaunay& m) {
         Tpontos b;
         DeterminarBordaTriangulacao(m, b);
         return b;
       }},
      {"grid, area on the lattice", [&] { return preparada(volumetest::Grade(20, 20, 1, plano)); },
       [&](TDelaunay&) { return reticulado; }},
      {"grid with holes, area along mesh lines",
       [&] { return preparada(volumetest::Grade(20, 20, 1, plano, 0, 0, 0, [](int i, int j) { return (i + 2 * j) % 7 == 0; })); },
       [](TDelaunay&) { return volumetest::Poligono({{2, 2}, {15, 2}, {15, 15}, {8, 8}, {2, 15}}); }},
      {"random cloud, a star of long edges", [] { return Nuvem(54, 400, 20, false, 0); },
       [&](TDelaunay&) { return estrela; }},
      {"random cloud, a corner no number", [] { return Nuvem(53, 300, 20, false, 0); },
       [&](TDelaunay&) { return semNumero; }},
      {"grid, area inside one triangle", [&] { return preparada(volumetest::Grade(6, 6, 1, plano)); },
       [](TDelaunay&) { return volumetest::Poligono({{2.6, 2.1}, {2.9, 2.1}, {2.9, 2.4}}); }},
      {"grid, one point", [&] { return preparada(volumetest::Grade(6, 6, 1, plano)); },
       [](TDelaunay&) { return Tpontos{P(2.5, 2.25)}; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto m = c.modelo();
    for (int32_t t = 7; t <= m->HowMany; t += 29) m->Triangle[t].Invalido = true;
    const Tpontos area = c.area(*m);
    const tVia rapido = AchaCaminhoArea(*m, area);
    tVia simples;
    {
      SemGrade sem;
      simples = AchaCaminhoArea(*m, area);
    }
    ASSERT_EQ(rapido.count, simples.count);
    EXPECT_GT(rapido.count, 0);
    EXPECT_EQ(rapido.via, simples.via);
  }
}
