// Cut and fill by prisms: the split of a triangle that crosses the reference, analytic volumes
// of planes and a pyramid, missing reference elevations and the texts of a result.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/volume/VolumeModels.h"
#include "triangulation/Flags.h"
#include "volume/UVolume.h"

using namespace UVolume;
using volumetest::Grade;
using volumetest::Modelo;

namespace {

// Builds a corner with surface elevation z and reference elevation vert.
TPonto V(double x, double y, Extended z, Extended r) {
  TPonto p;
  p.x = x;
  p.y = y;
  p.z = z;
  p.vert = r;
  return p;
}

// Pyramid with apex (5, 5, h) over the square [0,10]^2 at elevation 0: four faces.
std::unique_ptr<TDelaunay> Piramide(double dx = 0, double dy = 0, double dz = 0) {
  // The pyramid has height 3 over a 10 x 10 base, so its volume is 100 · 3 / 3 = 100.
  return Modelo({{dx + 0, dy + 0, dz}, {dx + 10, dy + 0, dz}, {dx + 10, dy + 10, dz}, {dx + 0, dy + 10, dz},
                 {dx + 5, dy + 5, dz + 3}},
                {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}});
}

// One 10 x 10 cell at a constant elevation, which makes two triangles.
std::unique_ptr<TDelaunay> Quadrado(double z, double dx = 0, double dy = 0) {
  return Grade(1, 1, 10, [z](double, double) { return z; }, dx, dy);
}

}  // namespace

// The triangle's area is 0.5. For 2, -1, -1 the positive part is the corner-1 triangle scaled by
// 2/3: its area is 0.5 · 4/9 and its mean height 2/3, which gives 4/27. The signed total is 0.5 ·
// 0/3, so the cut is -4/27.
TEST(Prisms, SplitOfOneTriangleByEveryVertexOrder) {
  // The unit right triangle; differences surface - reference at its three corners.
  struct Case {
    Extended d1, d2, d3;
    Extended fill, cut;
  } cases[] = {
      {1, 1, 1, 0.5L, 0},
      {-1, -1, -1, 0, -0.5L},
      {0, 0, 1, 1.0L / 6, 0},              // one corner on the reference: one prism
      {0, 0, 0, 0, 0},
      {1, 0, -1, 1.0L / 12, -1.0L / 12},   // the crossing on side 1-2 is corner 2 itself
      {2, -1, -1, 4.0L / 27, -4.0L / 27},  // crossings at two thirds of the sides
      {-1, 1, 1, 5.0L / 24, -1.0L / 24},
  };
  const double xy[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (const Case& c : cases) {
    const Extended d[3] = {c.d1, c.d2, c.d3};
    // Each rotation feeds the corners in a different order. Each reference level adds the same
    // tilt, so only the differences should decide the result.
    for (int rot = 0; rot < 3; ++rot) {
      for (Extended ref : {0.0L, 800.25L}) {
        SCOPED_TRACE(testing::Message() << c.d1 << "," << c.d2 << "," << c.d3 << " rot " << rot << " ref " << (double)ref);
        TPonto p[3];
        for (int k = 0; k < 3; ++k) {
          const int j = (k + rot) % 3;
          // A sloping reference: the same differences over a tilted plane.
          const Extended r = ref + 0.3L * xy[j][0] - 0.7L * xy[j][1];
          p[k] = V(xy[j][0], xy[j][1], r + d[j], r);
        }
        // Both sums start at zero, so the expected values are those of this triangle alone.
        Extended cut = 0, fill = 0;
        SomaTriangulo(p[0], p[1], p[2], cut, fill);
        EXPECT_NEAR(fill, c.fill, 1e-12);
        EXPECT_NEAR(cut, c.cut, 1e-12);
      }
    }
  }
}

// 0.1x + 0.2y over [0,10]^2 integrates to 150. Against 6.5 the signed total is 150 - 1.5 · 100 =
// 0, so the fill and the cut are each 325/12. The moved offsets repeat every run at large
// coordinates.
TEST(Prisms, AnalyticVolumesAndTranslationInvariance) {
  auto plano = [](double x, double y) { return 0.1 * x + 0.2 * y; };
  struct Case {
    const char* name;
    double dx, dy, dz;
  } offsets[] = {{"local", 0, 0, 0}, {"moved", 512000, 7450000, 800}};
  for (const Case& o : offsets) {
    SCOPED_TRACE(o.name);
    struct Run {
      const char* name;
      std::unique_ptr<TDelaunay> mat, ref;
      bool constante;
      double cota;
      Extended fill, cut;
    } runs[] = {
        {"plane vs 5", Grade(10, 10, 1, plano, o.dx, o.dy, o.dz + 5), nullptr, true, o.dz + 5, 150, 0},
        {"plane vs 6.5", Grade(10, 10, 1, plano, o.dx, o.dy, o.dz + 5), nullptr, true, o.dz + 6.5, 325.0L / 12,
         -325.0L / 12},
        {"plane vs a reference model at 6.5", Grade(10, 10, 1, plano, o.dx, o.dy, o.dz + 5),
         Quadrado(o.dz + 6.5, o.dx, o.dy), false, 0, 325.0L / 12, -325.0L / 12},
        {"pyramid vs its base", Piramide(o.dx, o.dy, o.dz), nullptr, true, o.dz, 100, 0},
        {"pyramid vs 1.5", Piramide(o.dx, o.dy, o.dz), nullptr, true, o.dz + 1.5, 12.5, -62.5},
        {"pyramid vs base model", Piramide(o.dx, o.dy, o.dz), Quadrado(o.dz, o.dx, o.dy), false, 0, 100, 0},
        {"two crossing planes", Grade(10, 10, 1, [](double x, double) { return 0.1 * x; }, o.dx, o.dy, o.dz + 5),
         Grade(5, 5, 2, [](double, double y) { return 0.1 * y; }, o.dx, o.dy, o.dz + 5), false, 0, 50.0L / 3,
         -50.0L / 3},
    };
    for (Run& r : runs) {
      SCOPED_TRACE(r.name);
      TDelaunay vazio;
      // Without a reference model, an empty one is passed and the constant cota is used instead.
      const ResultadoPrismas res = CalculaPrismas(*r.mat, r.ref ? *r.ref : vazio, r.constante, r.cota, nullptr);
      EXPECT_EQ(res.k, 0);
      EXPECT_NEAR(res.aterro, r.fill, 1e-6);
      EXPECT_NEAR(res.corte, r.cut, 1e-6);
    }
  }
}

TEST(Prisms, MissingReferenceElevationsAreMarkedAndCountedOnce) {
  // Measured surface over [0,11]x[0,10], reference over [0,10]^2: the 11 vertices at x = 11
  // have no reference elevation.
  auto mat = Grade(11, 10, 1, [](double, double) { return 1; });
  auto ref = Quadrado(0);
  const ResultadoPrismas res = CalculaPrismas(*mat, *ref, false, 0, nullptr);
  // Each of the 11 vertices at x = 11 is counted once in k and carries kDiversosSemReferencia.
  EXPECT_EQ(res.k, 11);
  EXPECT_NEAR(res.aterro, 100, 1e-9);  // the last column of cells contributes nothing
  int marcados = 0;
  for (int32_t v = 1; v < mat->tPoints; ++v) {
    const bool fora = mat->Vertex[v].x > 10.5;
    EXPECT_EQ((mat->Vertex[v].Diversos & kDiversosSemReferencia) != 0, fora) << v;
    marcados += fora;
  }
  EXPECT_EQ(marcados, 11);

  // A constant reference that was itself not found never enters a sum.
  auto mat2 = Grade(2, 2, 1, [](double, double) { return 1; });
  // With kSemCota as the constant, each of the 3 x 3 vertices is counted and nothing is summed.
  const ResultadoPrismas r2 = CalculaPrismas(*mat2, *ref, true, kSemCota, nullptr);
  EXPECT_EQ(r2.k, 9);
  EXPECT_EQ(r2.aterro, 0);
  EXPECT_EQ(r2.corte, 0);

  // No reference triangles: every vertex of a valid triangle is missing.
  TDelaunay vazio;
  auto mat3 = Grade(2, 1, 1, [](double, double) { return 1; });
  // With one of the four triangles invalid, each of the 6 vertices still belongs to a valid one,
  // so all six are counted.
  mat3->Triangle[1].Invalido = true;
  EXPECT_EQ(CalculaPrismas(*mat3, vazio, false, 0, nullptr).k, 6);
}

namespace {

// The calculation with in-memory bars.
struct Calculo {
  // In-memory bars whose panel text and positions the test reads after the run.
  platform::MemoryProgressBar pb;
  platform::MemoryStatusBar st;
  std::optional<ResultadoVolume> operator()(TDelaunay& mat, TDelaunay& ref, bool plano, Extended cota,
                                            const ParametrosVolume& p = {}) {
    return CalcularVolume(pb, st, mat, ref, plano, cota, p);
  }
};

}  // namespace

TEST(Prisms, ResultTextsOfTheCalculation) {
  auto plano = [](double x, double y) { return 0.1 * x + 0.2 * y + 5; };
  struct Case {
    const char* name;
    double cota;
    ParametrosVolume p;
    const char *corte, *aterro, *aterroEmp;
    std::optional<std::string> ton;
  } cases[] = {
      {"crossing the reference", 6.5, {1.25, 1.08, false}, "27.083", "27.083", "33.854", "29.25"},
      {"no swell", 6.5, {1, 2, false}, "27.083", "27.083", "27.083", "54.17"},
      {"no density leaves the weight", 5, {1, std::nullopt, false}, "0.000", "150.000", "150.000", std::nullopt},
      {"a small cut is kept for a typed reference", 5.08, {1, 1, false}, "0.004", "142.004", "142.004", "142.00"},
      {"a small cut is dropped for the lowest border point", 5.08, {1, 1, true}, "0.000", "142.004", "142.004",
       "142.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mat = Grade(10, 10, 1, plano);
    auto ref = Quadrado(c.cota);
    Calculo calculo;
    const std::optional<ResultadoVolume> r = calculo(*mat, *ref, true, c.cota, c.p);
    ASSERT_TRUE(r);
    const TextosVolume t = Textos(*r);
    EXPECT_FALSE(t.erro);
    EXPECT_EQ(t.corte, c.corte);
    EXPECT_EQ(t.aterro, c.aterro);
    EXPECT_EQ(t.aterroEmpolado, c.aterroEmp);
    EXPECT_EQ(t.peso, c.ton);
    EXPECT_EQ(t.mensagem, "");
    EXPECT_EQ(t.nTriRef, "NTriRef:2");
    EXPECT_EQ(t.nTriSuperf, "NTriSuperf:200");
    EXPECT_EQ(t.nTriTotal, "NTriTotal:202");
    EXPECT_EQ(calculo.st.PanelText(0), "Calculando Volume . . .");
    // One tick every 7 triangles: 200 / 7 gives 28 ticks.
    EXPECT_EQ(calculo.pb.Max(), 30);
    EXPECT_EQ(calculo.pb.Position(), 28);  // 200 triangles, one tick every 7
  }
}

TEST(Prisms, FailedCalculationShowsNoEarlierResult) {
  auto mat = Grade(11, 10, 1, [](double, double) { return 1; });
  auto ref = Quadrado(0);
  const std::optional<ResultadoVolume> r = Calculo()(*mat, *ref, false, 0, {1.25, 1.5, false});
  ASSERT_TRUE(r);
  const TextosVolume t = Textos(*r);
  // When points are missing, the cut and fill read ERRO, the swelled fill and the weight are
  // empty, and the message gives the count.
  EXPECT_TRUE(t.erro);
  EXPECT_EQ(t.corte, "ERRO");
  EXPECT_EQ(t.aterro, "ERRO");
  EXPECT_EQ(t.aterroEmpolado, "");
  EXPECT_EQ(t.peso, "");
  EXPECT_EQ(t.mensagem, "Não foi possível encontrar a altitude de 11 pontos da superfície sobre a referência.");
  EXPECT_EQ(t.tituloMensagem, "Erro na Interpolação");
  EXPECT_EQ(t.nTriSuperf, "NTriSuperf:220");

  // The same with a constant reference that was not found.
  auto mat2 = Grade(2, 2, 1, [](double, double) { return 1; });
  // Each of the 9 vertices of a 2 x 2 grid lacks the constant reference.
  const std::optional<ResultadoVolume> r2 = Calculo()(*mat2, *ref, true, kSemCota);
  ASSERT_TRUE(r2);
  EXPECT_EQ(Textos(*r2).aterro, "ERRO");
  EXPECT_EQ(Textos(*r2).mensagem,
            "Não foi possível encontrar a altitude de 9 pontos da superfície sobre a referência.");
}

TEST(Prisms, SurfaceWithoutValidTriangles) {
  auto mat = Grade(1, 1, 1, [](double, double) { return 1; });
  for (int32_t t = 1; t <= mat->HowMany; ++t) mat->Triangle[t].Invalido = true;
  auto ref = Quadrado(0);
  const std::optional<ResultadoVolume> r = Calculo()(*mat, *ref, false, 0);
  ASSERT_TRUE(r);
  const TextosVolume t = Textos(*r);
  EXPECT_EQ(t.corte, "0.000");
  EXPECT_EQ(t.aterro, "0.000");
  // With no valid surface triangle, both volumes are zero. The total still counts the reference's
  // two triangles.
  EXPECT_EQ(t.nTriSuperf, "NTriSuperf:0");
  EXPECT_EQ(t.nTriTotal, "NTriTotal:2");
}
