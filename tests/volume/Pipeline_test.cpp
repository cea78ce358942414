// The "Calcular Volume" pipeline on hand-built surfaces with volumes known in closed form,
// for every kind of reference.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "tests/volume/VolumeModels.h"
#include "volume/UVolume.h"

using namespace UVolume;
using volumetest::P;
using volumetest::Poligono;
using volumetest::Grade;
using volumetest::Modelo;

namespace {

// Defaults to no reference file and reference kind 2, the typed elevation; cases set both fields
// before running. The cases use kind 0 for the measured border, 1 for the lowest border point, 2
// for a typed elevation and 3 for a reference file.
struct Host : volumetest::PipelineHost {
  Host() {
    entrada.temReferencia = false;
    entrada.referencia = 2;
  }
};

// A typed elevation as the window reads it: nothing when the text is not a number.
std::optional<Extended> Cota(const std::string& texto) {
  // Empty text and text like "5,5" both give nullopt; the guard test expects the latter to end the
  // pipeline with CotaInvalida.
  Extended v = 0;
  if (!platform::TryStrToFloat(texto, v)) return std::nullopt;
  return v;
}

// A surface as the window leaves it after opening: sorted, neighbours built, with its border
// as the calculation area.
void Preparar(TDelaunay& m, Tpontos* area) {
  m.DistMaxima = 50000;
  // Triangles 1..HowMany are sorted and linked to their neighbours before any border is traced,
  // because the border step walks those links.
  m.OrdenarTrianguloseVizinhos(m, 1, m.HowMany);
  // A null area skips the border, as the residual test does; the surface is then only sorted.
  if (area) {
    DeterminarBordaTriangulacao(m, *area);
    InterpolaCotaLinha(m, *area);
  }
}

std::unique_ptr<TDelaunay> Piramide() {
  // A 10 by 10 base at z = 0 with its apex at height 3 gives 100 * 3 / 3 = 100, the fill expected
  // in every pyramid case.
  return Modelo({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 3}},
                {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}});
}

std::unique_ptr<TDelaunay> Vazio() {
  // HowMany stays 0, which the loop below reads as "no reference surface to prepare"; memory is
  // still allocated so the pipeline can build into it.
  auto m = std::make_unique<TDelaunay>();
  m->InicializaMemoriaTodos(16);
  m->DistMaxima = 50000;
  return m;
}

// Over the 10 by 10 square the mean is 0.5 + 1 + 5 = 6.5, so the volume above 5 is 1.5 * 100 = 150
// and the plane splits evenly about 6.5.
double Plano(double x, double y) { return 0.1 * x + 0.2 * y + 5; }

}  // namespace

TEST(Pipeline, AnalyticVolumesForEveryKindOfReference) {
  // acos(-1) is pi in long double, so the test area is rotated by pi/7 and its edges cross the
  // grid cells obliquely.
  const Extended c = std::cos(std::acos(-1.0L) / 7), s = std::sin(std::acos(-1.0L) / 7);
  // Rotates (u, v) about the centre (5, 5). A 6 by 6 square has centroid (5, 5), where the plane
  // is 6.5, giving 36 * 1.5 = 54.
  auto rodado = [&](Extended u, Extended v) { return std::make_pair(5 + u * c - v * s, 5 + u * s + v * c); };
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TDelaunay>()> medido, referencia;
    int32_t rgRef;
    const char* cota;
    Tpontos area;  // empty: the measured surface's border
    const char *corte, *aterro;
  } cases[] = {
      {"plane above a typed elevation", [] { return Grade(10, 10, 1, Plano); }, Vazio, 2, "5", {}, "0.000", "150.000"},
      {"plane crossing a typed elevation", [] { return Grade(10, 10, 1, Plano); }, Vazio, 2, "6.5", {}, "27.083",
       "27.083"},
      {"pyramid on its base, typed", Piramide, Vazio, 2, "0", {}, "0.000", "100.000"},
      {"pyramid, lowest border point", Piramide, Vazio, 1, "", {}, "0.000", "100.000"},
      {"pyramid, border as reference", Piramide, Vazio, 0, "", {}, "0.000", "100.000"},
      {"pyramid cut at 1.5", Piramide, Vazio, 2, "1.5", {}, "62.500", "12.500"},
      {"two planes crossing", [] { return Grade(10, 10, 1, [](double x, double) { return 5 + 0.1 * x; }); },
       [] { return Grade(7, 7, 10.0 / 7, [](double, double y) { return 5 + 0.1 * y; }); }, 3, "", {}, "16.667",
       "16.667"},
      {"rotated square area", [] { return Grade(10, 10, 1, Plano); }, Vazio, 2, "5",
       Poligono({rodado(-3, -3), rodado(3, -3), rodado(3, 3), rodado(-3, 3)}), "0.000", "54.000"},
      {"area on cell middles", [] { return Grade(10, 10, 1, Plano); }, Vazio, 2, "5",
       Poligono({{2.5, 2.5}, {7.5, 2.5}, {7.5, 7.5}, {2.5, 7.5}}), "0.000", "37.500"},
      // A coarse measured surface: the area lies inside one of its two triangles.
      {"area inside one measured triangle",
       [] {
         // Triangle 1-2-3 covers x > y and lies on z = 5 + 0.1x. Against 5 + 0.1y over the 2 by 2
         // area centred at (7, 2), the fill is 4 * 0.1 * (7 - 2) = 2.
         return Modelo({{0, 0, 5}, {10, 0, 6}, {10, 10, 6}, {0, 10, 5}}, {{1, 2, 3}, {1, 3, 4}});
       },
       [] { return Grade(10, 10, 1, [](double, double y) { return 5 + 0.1 * y; }); }, 3, "",
       Poligono({{6, 1}, {8, 1}, {8, 3}, {6, 3}}), "0.000", "2.000"},
  };
  // Pyramid cut at 1.5: the part above is the pyramid halved, 100 / 8 = 12.5 fill; the cut is 100
  // * 1.5 - 87.5 = 62.5. The two crossing planes give 0.1 * 1000 / 6 = 16.667 each way.
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto mat = k.medido();
    auto ref = k.referencia();
    auto aux = Vazio();
    TPoligonos poligonos;
    Preparar(*mat, &poligonos.areaMaterial);
    // An empty reference (Vazio) has no triangles, so its border cannot be traced; the pipeline
    // builds it from the reference kind instead.
    if (ref->HowMany > 0) Preparar(*ref, &poligonos.areaPlanoRef);
    // copiaArea gives the case's polygon its own copy, so the run cannot alter the table entry.
    poligonos.Area = k.area.empty() ? poligonos.areaMaterial : copiaArea(k.area);
    Host host;
    host.entrada.referencia = k.rgRef;
    host.entrada.cota = Cota(k.cota);
    // Only kind 3 reads a reference file, so only that kind reports one as present.
    host.entrada.temReferencia = k.rgRef == 3;
    EXPECT_EQ(host.Importar(*mat, *ref, *aux, poligonos), TResultadoPipeline::Executado);
    EXPECT_EQ(host.textos.corte, k.corte);
    EXPECT_EQ(host.textos.aterro, k.aterro);
    EXPECT_TRUE(host.resultados);
    EXPECT_FALSE(host.pb.Visible());
    // After a successful run the progress bar is hidden and the first status panel is cleared.
    EXPECT_EQ(host.st.PanelText(0), "");
    // Only the lowest-border kind records the elevation it found, 0 for the pyramid's base; the
    // other kinds leave it empty.
    EXPECT_EQ(host.cota, k.rgRef == 1 ? std::optional<Extended>(0) : std::nullopt);
  }
}

TEST(Pipeline, StagesReportedInOrderAndBuiltReferenceInTheMeasuredFrame) {
  auto mat = Grade(10, 10, 1, Plano);
  // Large offsets check that the reference built from the border takes the measured surface's
  // frame instead of starting at zero.
  mat->TranslacaoX = 510000;
  mat->TranslacaoY = 7450000;
  mat->TranslacaoZ = 800;
  auto ref = Vazio();
  auto aux = Vazio();
  TPoligonos poligonos;
  Preparar(*mat, &poligonos.areaMaterial);
  poligonos.Area = poligonos.areaMaterial;
  Host host;
  host.entrada.referencia = 0;
  ASSERT_EQ(host.Importar(*mat, *ref, *aux, poligonos), TResultadoPipeline::Executado);
  EXPECT_EQ(ref->TranslacaoX, 510000);
  EXPECT_EQ(ref->TranslacaoY, 7450000);
  EXPECT_EQ(ref->TranslacaoZ, 800);
  // The border of a single plane, used as reference, rebuilds the same plane, so there is no fill.
  EXPECT_EQ(host.textos.aterro, "0.000");
  // The cut measured surface is kept before the merge splits it along the built reference.
  EXPECT_EQ(ContaTriangulos(*aux), 200);
  EXPECT_GT(ContaTriangulos(*mat), 200);

  const std::vector<std::string> esperados = {
      "Retirando Pontos do Modelo ...",     "Reduzindo Modelo Digital 1 ...",     "Sort Tri ...",
      "Sort Vizinhos ...",                  "Simplificando Modelo Digital 1 ...", "Simplificando Modelo Digital 2 ...",
      "Simplificando Modelo Digital 3 ...", "Criando Modelo de Referência ...",   "Calculando Volume . . ."};
  size_t k = 0;
  // The expected texts must appear as an ordered subsequence; other texts may come between them.
  for (const std::string& t : host.st.panel0History)
    if (k < esperados.size() && t == esperados[k]) ++k;
  EXPECT_EQ(k, esperados.size());
  // The bar moves forward through the stages before the volume loop takes it over.
  int avancos = 0;
  // Counts each step where the recorded bar value rises above the one before.
  for (size_t i = 1; i < host.pb.history.size(); ++i) avancos += host.pb.history[i] > host.pb.history[i - 1];
  EXPECT_GE(avancos, 9);
}

TEST(Pipeline, GuardsChangeNothing) {
  struct Case {
    const char* name;
    bool superficie, referencia;
    std::string cota;
    int32_t rgRef;
    TResultadoPipeline r;
    size_t mensagens;
  } cases[] = {
      {"no measured file", false, false, "5", 2, TResultadoPipeline::NaoExecutado, 0},
      {"no reference file", true, false, "", 3, TResultadoPipeline::NaoExecutado, 1},
      {"elevation not a number", true, false, "5,5", 2, TResultadoPipeline::CotaInvalida, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Captures message dialogs for this case only, so the counts below see nothing from earlier
    // cases.
    platform::ScopedScriptedDialogs dialogs;
    auto mat = Grade(10, 10, 1, Plano);
    auto ref = Grade(10, 10, 1, Plano);
    auto aux = Vazio();
    TPoligonos poligonos;
    Preparar(*mat, &poligonos.areaMaterial);
    // The area lies inside both surfaces, so any cut made before a guard stopped the run would
    // change the 200-triangle counts below.
    poligonos.Area = Poligono({{2.5, 2.5}, {7.5, 2.5}, {7.5, 7.5}, {2.5, 7.5}});
    Host host;
    host.entrada.referencia = k.rgRef;
    host.entrada.temSuperficie = k.superficie;
    host.entrada.temReferencia = k.referencia;
    host.entrada.cota = Cota(k.cota);
    EXPECT_EQ(host.Importar(*mat, *ref, *aux, poligonos), k.r);
    EXPECT_EQ(ContaTriangulos(*mat), 200);
    EXPECT_EQ(ContaTriangulos(*ref), 200);
    EXPECT_FALSE(host.volume);
    ASSERT_EQ(dialogs.messages().size(), k.mensagens);
    if (k.mensagens) {
      // Only the missing reference file case shows a dialog; the other two guards return silently.
      EXPECT_EQ(dialogs.messages()[0].text, "Não existe o arquivo de referência");
      EXPECT_EQ(dialogs.messages()[0].title, "Erro");
    }
  }
}

TEST(Pipeline, AreaBeyondTheReferenceFileReportsError) {
  auto mat = Grade(10, 10, 1, Plano);
  auto ref = Grade(5, 10, 1, Plano);  // covers only x <= 5
  auto aux = Vazio();
  TPoligonos poligonos;
  Preparar(*mat, &poligonos.areaMaterial);
  Preparar(*ref, &poligonos.areaPlanoRef);
  poligonos.Area = poligonos.areaMaterial;
  Host host;
  host.entrada.referencia = 3;
  host.entrada.temReferencia = true;
  // The run still completes; the missing altitudes show up only in the result texts.
  ASSERT_EQ(host.Importar(*mat, *ref, *aux, poligonos), TResultadoPipeline::Executado);
  EXPECT_EQ(host.textos.corte, "ERRO");
  EXPECT_EQ(host.textos.aterro, "ERRO");
  // 5 columns of 11 vertices lie beyond x = 5 (plus the vertex column at x = 5 found).
  EXPECT_EQ(host.volume->semReferencia, 55);
  EXPECT_EQ(host.textos.mensagem,
            "Não foi possível encontrar a altitude de 55 pontos da superfície sobre a referência.");
}

TEST(Pipeline, ResidualReferenceIsTheSurfaceOutsideTheArea) {
  auto ref = Grade(10, 10, 1, Plano);
  // No border is traced; the residual is cut straight from the whole grid.
  Preparar(*ref, nullptr);
  TPoligonos poligonos;
  poligonos.Area = Poligono({{2.3, 2.1}, {7.9, 2.1}, {7.9, 7.7}, {5.1, 9.2}, {2.3, 7.7}});
  Host host;
  CriaModeloResidual(&host.st, *ref, poligonos);
  Extended s = 0;
  for (int32_t t = 1; t <= ref->HowMany; ++t) {
    const dTriangle& tri = ref->Triangle[t];
    if (tri.Invalido) continue;
    const dVertex &a = ref->Vertex[tri.vv0], &b = ref->Vertex[tri.vv1], &c = ref->Vertex[tri.vv2];
    // Half the absolute cross product of two edges is the triangle's area; invalid triangles were
    // removed and are skipped.
    s += std::fabs((Extended(b.x) - a.x) * (Extended(c.y) - a.y) - (Extended(c.x) - a.x) * (Extended(b.y) - a.y)) / 2;
    // Every remaining triangle's first vertex carries the colour (255, 128) given to the residual.
    EXPECT_EQ(a.r, 255);
    EXPECT_EQ(a.g, 128);
  }
  // The 10 by 10 grid covers 100, so the triangles left must cover exactly what the polygon leaves
  // uncovered.
  EXPECT_NEAR(s, 100 - Calcula_Area(poligonos.Area), 1e-9);
  EXPECT_EQ(host.st.PanelText(0), "");
}

TEST(Pipeline, BuiltReferenceWithAnAreaBeyondTheMeasuredSurfaceNeverUsesTheMissingElevation) {
  // The corner (12, 5) has no elevation: its -1e99 must never become a reference. The border
  // surface spans the measured plane wherever the cut surface lies, so it gives no volume; the
  // lowest border point is that missing elevation, so there is none to give.
  struct Caso {
    int32_t kind;
    const char* volume;
    size_t mensagens;
  } casos[] = {{0, "0.000", 0}, {1, "ERRO", 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.kind);
    auto mat = Grade(10, 10, 1, Plano);
    auto ref = Vazio();
    auto aux = Vazio();
    TPoligonos poligonos;
    Preparar(*mat, &poligonos.areaMaterial);
    // The vertex (12, 5) lies beyond the grid's edge at x = 10, so the area goes past the measured
    // surface.
    poligonos.Area = Poligono({{2, 2}, {8, 2}, {12, 5}, {8, 8}, {2, 8}});
    Host host;
    host.entrada.referencia = c.kind;
    ASSERT_EQ(host.Importar(*mat, *ref, *aux, poligonos), TResultadoPipeline::Executado);
    EXPECT_EQ(host.textos.corte, c.volume);
    EXPECT_EQ(host.textos.aterro, c.volume);
    // A message appears exactly when the case expects one, that is, only for the lowest border
    // point.
    EXPECT_EQ(host.textos.mensagem.empty(), c.mensagens == 0);
    if (c.mensagens) EXPECT_EQ(host.textos.tituloMensagem, "Erro na Interpolação");
  }
}
