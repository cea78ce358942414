// The tab "Volume Simples" end to end: model files written here, opened through the window's
// buttons with scripted dialogs, "Calcular Volume", and the texts of the result fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <tuple>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Formatacao.h"
#include "platform/Runtime.h"
#include "platform/qt/QtRuntime.h"
#include "support/CellGrid.h"
#include "support/TestFiles.h"
#include "triangulation/Delaunay.h"
#include "triangulation/Flags.h"
#include "volume/UVolume.h"
#include "workspace/URelatorio.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/io/MdtFile.h"
#include "workspace/view/Cores.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

using Superficie = std::function<double(double, double)>;

struct Deslocamento {
  double x = 0, y = 0, z = 0;
};

// Points on a grid over [0,10]^2 at spacing 10/n, each cell split from its lower-left to its
// upper-right corner.
std::string Grade(int n, const Superficie& z, Deslocamento d) {
  const testsupport::CellGrid g{n, n, 10.0 / n, d.x, d.y};
  std::vector<io::WorldPoint> pts;
  std::vector<io::LoadedTriangle> tris;
  for (const auto& c : g.Corners()) pts.push_back({c.x, c.y, static_cast<long double>(d.z + z(c.dx, c.dy))});
  for (const auto& t : g.Triangles()) {
    io::LoadedTriangle a;
    a.vv = t;
    tris.push_back(a);
  }
  return io::buildMdtV2(pts, tris);
}

// Four faces over [0,10]^2 meeting at (5,5,3).
std::string Piramide(Deslocamento d) {
  std::vector<io::WorldPoint> pts = {{d.x, d.y, d.z},          {d.x + 10, d.y, d.z}, {d.x + 10, d.y + 10, d.z},
                                     {d.x, d.y + 10, d.z},     {d.x + 5, d.y + 5, d.z + 3}};
  std::vector<io::LoadedTriangle> tris(4);
  tris[0].vv = {1, 2, 5};
  tris[1].vv = {2, 3, 5};
  tris[2].vv = {3, 4, 5};
  tris[3].vv = {4, 1, 5};
  return io::buildMdtV2(pts, tris);
}

double Plano(double x, double y) { return 0.1 * x + 0.2 * y + 5; }

UVolume::Tpontos Poligono(const std::vector<std::pair<double, double>>& cs) {
  UVolume::Tpontos r;
  for (auto [x, y] : cs) {
    UVolume::TPonto p;
    p.x = x;
    p.y = y;
    r.Append(p);
  }
  r.Append(r[0]);
  return r;
}

std::string Txt(QLineEdit* e) { return e->text().toStdString(); }

class SimpleVolume : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<TfrmVisualizaGL>();
    QApplication::processEvents();
  }
  void TearDown() override {
    EXPECT_TRUE(dialogs.unhandled().empty());
    w.reset();
  }

  void AbrirMedido(const std::string& conteudo) {
    WriteFile(dir.file("medido.mdt"), conteudo);
    dialogs.QueueOpen({dir.file("medido.mdt")});
    w->Button6->click();
  }
  void AbrirReferencia(const std::string& conteudo) {
    WriteFile(dir.file("ref.mdt"), conteudo);
    w->rgRef->SetItemIndex(3);
    dialogs.QueueOpen({dir.file("ref.mdt")});
    w->Button7->click();
  }
  void Calcular(int rgRef, const std::string& cota) {
    w->PageControl1->setCurrentWidget(w->tbVolSimples);
    w->rgRef->SetItemIndex(rgRef);
    if (rgRef == 2) w->edCotaPlano->setText(QString::fromStdString(cota));
    w->HabilitarBotaoCalcularVolume();
    ASSERT_TRUE(w->Button5->isEnabled());
    w->Button5->click();
  }

  platform::ScopedScriptedDialogs dialogs;
  TempDir dir;
  std::unique_ptr<TfrmVisualizaGL> w;
};

}  // namespace

TEST_F(SimpleVolume, AnalyticVolumesThroughCalcularVolume) {
  struct Case {
    const char* name;
    std::function<std::string(Deslocamento)> medido, referencia;
    int rgRef;
    double cota;  // typed, before the offset
    const char *corte, *aterro;
  } cases[] = {
      {"plane above 5", [](Deslocamento d) { return Grade(10, Plano, d); }, nullptr, 2, 5, "0.000", "150.000"},
      {"plane crossing 6.5", [](Deslocamento d) { return Grade(10, Plano, d); }, nullptr, 2, 6.5, "27.083",
       "27.083"},
      {"pyramid on its base", Piramide, nullptr, 2, 0, "0.000", "100.000"},
      {"pyramid, lowest border point", Piramide, nullptr, 1, 0, "0.000", "100.000"},
      {"pyramid, border as reference", Piramide, nullptr, 0, 0, "0.000", "100.000"},
      {"pyramid cut at 1.5", Piramide, nullptr, 2, 1.5, "62.500", "12.500"},
      {"two planes crossing", [](Deslocamento d) { return Grade(10, [](double x, double) { return 5 + 0.1 * x; }, d); },
       [](Deslocamento d) { return Grade(7, [](double, double y) { return 5 + 0.1 * y; }, d); }, 3, 0, "16.667",
       "16.667"},
  };
  for (Deslocamento d : {Deslocamento{}, Deslocamento{512000, 7450000, 800}}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (d.x ? " far from the origin" : ""));
      w.reset();
      w = std::make_unique<TfrmVisualizaGL>();
      AbrirMedido(k.medido(d));
      if (k.referencia) AbrirReferencia(k.referencia(d));
      Calcular(k.rgRef, platform::FloatToStr(k.cota + d.z));
      EXPECT_EQ(Txt(w->edVCorte), k.corte);
      EXPECT_EQ(Txt(w->edVAterro), k.aterro);
      EXPECT_EQ(w->lbArea->text().toStdString(), "100.00");
      EXPECT_EQ(w->lbArea3->text().toStdString(), "100.00");
      EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet3);
      EXPECT_FALSE(w->doc.calculandoVolume);
      EXPECT_FALSE(w->Button5->isEnabled());
      EXPECT_FALSE(w->pb1->Visible());
      if (k.rgRef == 1) EXPECT_EQ(Txt(w->edCotaPlano), d.z ? "800.000" : "0.000");
      if (k.rgRef != 3) {
        // The built reference lies in the measured surface's frame.
        EXPECT_EQ(w->doc.PlanoRef->TranslacaoX, w->doc.Material->TranslacaoX);
        EXPECT_EQ(w->doc.PlanoRef->TranslacaoY, w->doc.Material->TranslacaoY);
      }
    }
  }
}

TEST_F(SimpleVolume, DerivedFieldsFollowFactorAndDensity) {
  AbrirMedido(Grade(10, Plano, {}));
  w->edFator->setText("1.00");
  w->edDen->setText("1.08");
  Calcular(2, "6.5");
  EXPECT_EQ(Txt(w->edVAterroEmp), "27.083");
  EXPECT_EQ(Txt(w->edDifCorteAterro), "0.000");
  EXPECT_EQ(Txt(w->edTon), "29.25");

  w->edFator->setText("1.25");
  EXPECT_EQ(Txt(w->edVAterroEmp), "33.854");
  EXPECT_EQ(Txt(w->edDifCorteAterro), "6.771");  // from the shown texts, not full precision
  EXPECT_EQ(w->lbperc->text().toStdString(), "ATERRO -> 11.1 %");
  EXPECT_EQ(w->edDifCorteAterro->palette().color(QPalette::Text), QColor(255, 0, 0));
  w->edDen->setText("2");
  EXPECT_EQ(Txt(w->edTon), "54.17");  // fill without swell
  w->edDen->setText("2,5");           // not a number: no weight stands beside it
  EXPECT_EQ(Txt(w->edTon), "");
  w->edDen->setText("2");

  // Swapping cut and fill twice gives everything back.
  w->edFator->setText("1");
  w->edVCorte->setText("100.000");
  w->edVAterro->setText("50.000");
  w->edFatorChange();
  EXPECT_EQ(Txt(w->edDifCorteAterro), "-50.000");
  EXPECT_EQ(w->lbperc->text().toStdString(), "CORTE -> 33.3 %");
  EXPECT_EQ(w->edDifCorteAterro->palette().color(QPalette::Text), QColor(0, 128, 0));
  w->btnInv->click();
  EXPECT_EQ(Txt(w->edVCorte), "50.000");
  EXPECT_EQ(Txt(w->edDifCorteAterro), "50.000");
  EXPECT_EQ(w->lbperc->text().toStdString(), "ATERRO -> 33.3 %");
  EXPECT_EQ(w->btnInv->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
  w->btnInv->click();
  EXPECT_EQ(Txt(w->edVCorte), "100.000");
  EXPECT_EQ(Txt(w->edVAterroEmp), "50.000");
  EXPECT_EQ(Txt(w->edDifCorteAterro), "-50.000");
  EXPECT_EQ(w->btnInv->palette().color(QPalette::ButtonText), QColor(0, 0, 0));

  // Nothing at all gives no percentage, not a division by zero.
  w->edVCorte->setText("0.000");
  w->edVAterroEmp->setText("0.000");
  EXPECT_EQ(w->lbperc->text().toStdString(), "ATERRO -> 0.0 %");
}

// What a calculation writes into the result fields: the counts, and a surface partly beyond
// its reference, which leaves no earlier result.
TEST_F(SimpleVolume, ResultFieldsOfACalculation) {
  const auto contagens = [&] {
    const int32_t r = UVolume::ContaTriangulos(*w->doc.PlanoRef), m = UVolume::ContaTriangulos(*w->doc.Material);
    EXPECT_EQ(w->Label10->text().toStdString(), "NTriRef:" + std::to_string(r));
    EXPECT_EQ(w->Label11->text().toStdString(), "NTriSuperf:" + std::to_string(m));
    EXPECT_EQ(w->Label12->text().toStdString(), "NTriTotal:" + std::to_string(r + m));
    EXPECT_GT(r, 0);
    EXPECT_GT(m, 0);
  };
  AbrirMedido(Grade(10, Plano, {}));
  w->rgRef->SetItemIndex(2);
  w->edCotaPlano->setText("6.5");
  Calcular(2, "6.5");
  EXPECT_EQ(Txt(w->edVAterro), "27.083");
  contagens();

  // The reference covers x >= 5 only: 5 columns of 11 measured points have no elevation on it.
  w->btSelecionaAutoCAD->setChecked(true);  // the area stays the measured border
  AbrirReferencia(Grade(10, Plano, {5, 0, 0}));
  w->edFator->setText("1.25");
  w->edDen->setText("1.5");
  w->edVAterroEmp->setText("2.500");
  w->edTon->setText("3.00");
  w->edDifCorteAterro->setText("1.500");
  w->lbperc->setText("ATERRO -> 60.0 %");
  Calcular(3, "");
  EXPECT_EQ(Txt(w->edVCorte), "ERRO");
  EXPECT_EQ(Txt(w->edVAterro), "ERRO");
  for (QLineEdit* e : {w->edVAterroEmp, w->edTon, w->edDifCorteAterro}) EXPECT_EQ(Txt(e), "") << Txt(e);
  EXPECT_EQ(w->lbperc->text().toStdString(), "");
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].text,
            "Não foi possível encontrar a altitude de 55 pontos da superfície sobre a referência.");
  EXPECT_EQ(dialogs.messages()[0].title, "Erro na Interpolação");
  contagens();
}

// Once what a calculation measured changes, its figures leave the window: the report and the
// drawing's volume table would print them beside the new files, reference or area.
TEST_F(SimpleVolume, ChangedInputsEmptyTheResults) {
  const std::string plano5 = Grade(5, [](double, double) { return 5.0; }, {});
  const std::string plano4 = Grade(5, [](double, double) { return 4.0; }, {});
  struct Case {
    const char* name;
    int rgRef;  // 2: typed 5, 3: the reference file at 5
    std::function<void()> mudanca;
  } cases[] = {
      {"another typed level", 2, [&] { w->edCotaPlano->setText("4"); }},
      {"another kind of reference", 2, [&] { w->rgRef->SetItemIndex(0); }},
      {"another reference file", 3,
       [&] {
         WriteFile(dir.file("ref4.mdt"), plano4);
         dialogs.QueueOpen({dir.file("ref4.mdt")});
         w->Button7Click();
       }},
      {"another measured file", 2,
       [&] {
         WriteFile(dir.file("outro.mdt"), Grade(10, [](double, double) { return 7.0; }, {}));
         dialogs.QueueOpen({dir.file("outro.mdt")});
         w->Button6Click();
       }},
      {"a picked area", 2, [&] { w->AreaSelecionada(Poligono({{2, 2}, {8, 2}, {8, 8}, {2, 8}})); }},
      {"\"Área Comum\" pressed", 2, [&] { w->btAreaComum->click(); }},
      {"a measured triangle deleted", 2,
       [&] {
         SetBit(w->doc.Material->Triangle[1].Diversos, kBitSelecionado);
         w->ApagarSelecionados(*w->doc.Material, false, true);  // as the Delete key does
       }},
      {"deleted triangles brought back", 2,
       [&] {
         w->doc.Material->Triangle[1].Invalido = true;  // deleted before, measured without it
         w->RecuperarApagados(*w->doc.Material, true, true);
       }},
      {"the surface triangulated again", 2, [&] { w->Button2->click(); }},
      {"the surface smoothed", 2, [&] { w->SuavizarModelo(*w->doc.Material); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    w.reset();
    w = std::make_unique<TfrmVisualizaGL>();
    AbrirMedido(Grade(10, Plano, {}));
    if (k.rgRef == 3) AbrirReferencia(plano5);
    Calcular(k.rgRef, "5");
    ASSERT_EQ(Txt(w->edVAterro), "150.000");  // mean height 6.5 over 100 m2, 1.5 above 5
    ASSERT_EQ(Txt(w->edTon), "162.00");
    k.mudanca();
    for (QLineEdit* e : {w->edVCorte, w->edVAterro, w->edVAterroEmp, w->edTon, w->edDifCorteAterro})
      EXPECT_EQ(Txt(e), "") << e->objectName().toStdString();
    EXPECT_EQ(w->lbperc->text().toStdString(), "");
    EXPECT_EQ(w->Label11->text().toStdString(), "NTriSuperf");
  }

  // The factor and the density are not what was measured: the derived figures follow them,
  // and a command that changes nothing leaves the figures.
  w = std::make_unique<TfrmVisualizaGL>();
  AbrirMedido(Grade(10, Plano, {}));
  Calcular(2, "4");
  EXPECT_EQ(Txt(w->edVAterro), "250.000");
  // The Delete key with nothing selected deletes nothing: the figures stay.
  w->ApagarSelecionados(*w->doc.Material, true, true);
  w->RecuperarApagados(*w->doc.Material, true, true);
  EXPECT_EQ(Txt(w->edVAterro), "250.000");
  w->edFator->setText("1.2");
  w->edDen->setText("2");
  EXPECT_EQ(Txt(w->edVAterroEmp), "300.000");
  EXPECT_EQ(Txt(w->edTon), "500.00");
}

// A new calculation writes cut and fill unswapped: "Inverter Corte/Aterro" must not stay down
// and red as if they were swapped, nor swap the new figures when pressed to undo the old swap.
TEST_F(SimpleVolume, NewCalculationRaisesTheSwap) {
  AbrirMedido(Grade(10, Plano, {}));
  for (bool mudaCota : {false, true}) {
    SCOPED_TRACE(mudaCota ? "after another level" : "the same level again");
    Calcular(2, "5");
    w->btnInv->click();
    ASSERT_TRUE(w->btnInv->isChecked());
    ASSERT_EQ(Txt(w->edVCorte), "150.000");
    if (mudaCota) w->edCotaPlano->setText("4");
    w->btAreaComum->click();
    Calcular(2, "5");
    EXPECT_FALSE(w->btnInv->isChecked());
    EXPECT_EQ(w->btnInv->palette().color(QPalette::ButtonText), QColor(0, 0, 0));
    EXPECT_EQ(Txt(w->edVCorte), "0.000");
    EXPECT_EQ(Txt(w->edVAterro), "150.000");
  }
}

TEST_F(SimpleVolume, PickedAreasAndRepeatedCalculations) {
  const Deslocamento d{512000, 7450000, 800};
  AbrirMedido(Grade(10, Plano, d));
  const double cx = 512005 - static_cast<double>(w->doc.Material->TranslacaoX);
  const double cy = 7450005 - static_cast<double>(w->doc.Material->TranslacaoY);
  const double c = std::cos(0.5), s = std::sin(0.5);
  auto rodado = [&](double u, double v) { return std::make_pair(cx + u * c - v * s, cy + u * s + v * c); };
  struct Case {
    const char* name;
    UVolume::Tpontos area;
    const char *aterro, *lbArea;
  } cases[] = {
      {"rotated square", Poligono({rodado(-3, -3), rodado(3, -3), rodado(3, 3), rodado(-3, 3)}), "54.000", "36.00"},
      {"square on cell middles",
       Poligono({{cx - 2.5, cy - 2.5}, {cx + 2.5, cy - 2.5}, {cx + 2.5, cy + 2.5}, {cx - 2.5, cy + 2.5}}), "37.500",
       "25.00"},
      {"the whole surface again", UVolume::copiaArea(w->doc.AreaMaterialInicial), "150.000", "100.00"},
  };
  // Each calculation starts from the surface as opened, not from the one the last area cut.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    w->doc.Area = k.area;  // as a pick in the CAD program sets it
    Calcular(2, "805");
    EXPECT_EQ(Txt(w->edVCorte), "0.000");
    EXPECT_EQ(Txt(w->edVAterro), k.aterro);
    EXPECT_EQ(w->lbArea->text().toStdString(), k.lbArea);
  }
}

TEST_F(SimpleVolume, RecalculationMeasuresTheSurfaceAsTheUserLeftIt) {
  // "Calcular Volume" pressed twice: each calculation measures the surfaces as the user left
  // them, whatever the calculation before cut away.
  const Deslocamento d{512000, 7450000, 800};
  // A flat reference at 800 whose first point lies west of the measured surface's frame:
  // opening it moves the measured surface into the reference's frame.
  std::vector<io::WorldPoint> pts = {{509999, 7449999, 800},
                                     {512020, 7449999, 800},
                                     {512020, 7450020, 800},
                                     {509999, 7450020, 800},
                                     {511000, 7450010, 800}};
  std::vector<io::LoadedTriangle> tris(4);
  for (int32_t i = 0; i < 4; ++i) tris[size_t(i)].vv = {i + 1, i % 4 + 2, 5};
  const std::string referenciaAOeste = io::buildMdtV2(pts, tris);
  enum Passo { ApagaMetadeOeste, AbreReferencia, PlanoEm800, ReferenciaAberta };
  struct Case {
    const char* name;
    std::vector<Passo> antes, entre;  // before the first calculation, between the two
    Passo primeira, segunda;          // the reference of each calculation
    const char *aterro1, *aterro2;
  } cases[] = {
      {"triangles deleted before the first calculation", {ApagaMetadeOeste}, {}, PlanoEm800, PlanoEm800, "337.500",
       "337.500"},
      {"triangles deleted from the cut surface", {}, {ApagaMetadeOeste}, PlanoEm800, PlanoEm800, "650.000", "337.500"},
      {"reference in a frame further west", {AbreReferencia}, {}, ReferenciaAberta, ReferenciaAberta, "650.000",
       "650.000"},
      {"reference further west opened after a calculation", {}, {AbreReferencia}, PlanoEm800, ReferenciaAberta,
       "650.000", "650.000"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    w.reset();
    w = std::make_unique<TfrmVisualizaGL>();
    AbrirMedido(Grade(10, Plano, d));
    auto passos = [&](const std::vector<Passo>& ps) {
      for (Passo p : ps) {
        if (p == AbreReferencia) AbrirReferencia(referenciaAOeste);
        if (p != ApagaMetadeOeste) continue;
        TDelaunay& m = *w->doc.Material;
        const double meio = 512005 - static_cast<double>(m.TranslacaoX);
        for (Integer t = 1; t <= m.HowMany; ++t) {
          const dTriangle& tr = m.Triangle[t];
          if (!tr.Invalido && m.Vertex[tr.vv0].x + m.Vertex[tr.vv1].x + m.Vertex[tr.vv2].x < 3 * meio)
            SetBit(m.Triangle[t].Diversos, kBitSelecionado);
        }
        w->ApagarSelecionados(m, false, true);  // as the Delete key does
      }
    };
    passos(k.antes);
    Calcular(k.primeira == PlanoEm800 ? 2 : 3, "800");
    EXPECT_EQ(Txt(w->edVCorte), "0.000");
    EXPECT_EQ(Txt(w->edVAterro), k.aterro1);
    passos(k.entre);
    Calcular(k.segunda == PlanoEm800 ? 2 : 3, "800");
    EXPECT_EQ(Txt(w->edVCorte), "0.000");
    EXPECT_EQ(Txt(w->edVAterro), k.aterro2);
  }
}

// A typed elevation that is missing, not a number, or one the calculation cannot take (below
// its mark of an elevation not found, above what it triangulates) is refused with a message,
// and no figure follows it.
TEST_F(SimpleVolume, TypedElevationMissingOrNotANumberChangesNothing) {
  AbrirMedido(Grade(10, Plano, {}));
  const int32_t triangulos = UVolume::ContaTriangulos(*w->doc.Material);
  const char* const faltando = "A cota de referência não foi informada! Cálculo do volume abortado";
  const char* const invalida =
      "Cota de referência inválida: informe um número com ponto decimal (ex.: 512.30). Cálculo do volume abortado";
  const std::pair<const char*, const char*> cases[] = {{"   ", faltando},     {"abc", invalida},
                                                       {"5,5", invalida},     {"1e20", invalida},
                                                       {"-1e20", invalida},   {"300000", invalida},
                                                       {"-100001", invalida}};
  for (const auto& [cota, mensagem] : cases) {
    SCOPED_TRACE(cota);
    dialogs.clear();
    Calcular(2, cota);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{mensagem});
    EXPECT_FALSE(w->doc.calculandoVolume);
    EXPECT_FALSE(platform::IsBusy());
    EXPECT_EQ(UVolume::ContaTriangulos(*w->doc.Material), triangulos);
    EXPECT_TRUE(w->Button5->isEnabled());
    EXPECT_EQ(Txt(w->edVAterro), "");
  }
}

// A swell factor or density that is negative or not a number (a decimal comma, nothing) makes
// no volume: refused before anything is cut. Typed after a calculation it empties the figures
// derived with the one before, with a message for a negative number, until a number is typed.
TEST_F(SimpleVolume, FactorOrDensityThatIsNoValueIsRefused) {
  AbrirMedido(Grade(10, Plano, {}));
  const int32_t triangulos = UVolume::ContaTriangulos(*w->doc.Material);
  const char* const fator =
      "Fator de Empolamento inválido: informe um número maior ou igual a zero, com ponto decimal (ex.: 1.25).";
  const char* const densidade =
      "Fator da Densidade inválido: informe um número maior ou igual a zero, com ponto decimal (ex.: 1.25).";
  struct Case {
    const char *fator, *densidade, *mensagem;
    TAlignEdit* campo;
    TAlignEdit* derivado;
    bool negativo;
  } cases[] = {
      {"-1", "1.08", fator, w->edFator, w->edVAterroEmp, true},
      {"1.00", "-0.5", densidade, w->edDen, w->edTon, true},
      {"1,15", "1.08", fator, w->edFator, w->edVAterroEmp, false},
      {"", "1.08", fator, w->edFator, w->edVAterroEmp, false},
      {"1.00", "1,8", densidade, w->edDen, w->edTon, false},
      {"1.00", "1.234,5", densidade, w->edDen, w->edTon, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mensagem);
    w->edVAterro->setText("");
    w->edFator->setText(k.fator);
    w->edDen->setText(k.densidade);
    dialogs.clear();
    Calcular(2, "6.5");
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{std::string(k.mensagem) + " Cálculo do volume abortado"});
    EXPECT_EQ(UVolume::ContaTriangulos(*w->doc.Material), triangulos);
    EXPECT_EQ(Txt(w->edVAterro), "");
    EXPECT_TRUE(w->Button5->isEnabled());

    w->edFator->setText("1.00");
    w->edDen->setText("1.08");
    Calcular(2, "6.5");
    const std::string antes = Txt(k.derivado);
    dialogs.clear();
    k.campo->setText(k.campo == w->edFator ? k.fator : k.densidade);
    EXPECT_EQ(dialogs.texts(), k.negativo ? std::vector<std::string>{k.mensagem} : std::vector<std::string>{});
    EXPECT_EQ(Txt(k.derivado), "");
    if (k.campo == w->edFator) {
      EXPECT_EQ(Txt(w->edDifCorteAterro), "");
      EXPECT_EQ(w->lbperc->text().toStdString(), "");
    }
    k.campo->setText(k.campo == w->edFator ? "1.00" : "1.08");
    EXPECT_EQ(Txt(k.derivado), antes);
  }
}

TEST_F(SimpleVolume, ReferenceKindAndEnabling) {
  // The empty fifth item stands for the reference file.
  w->rgRef->SetItemIndex(4);
  EXPECT_EQ(w->rgRef->ItemIndex(), 3);
  EXPECT_TRUE(w->Edit3->isEnabled());
  EXPECT_TRUE(w->Button7->isEnabled());
  w->rgRef->SetItemIndex(2);
  EXPECT_FALSE(w->Button7->isEnabled());

  // The report counts the captured views (its preview is not opened here).
  w->doc.im2 = w->doc.im4 = true;
  platform::EnsureFixedFolder();
  WriteFile(platform::FixedPath("c:\\tarvesso\\KELBRIN.INI"), "\r\nEmpresa\r\n");
  TfrmRelatorio::Previa() = [](TfrmRelatorio& r) { EXPECT_EQ(r.pc(), 2); };
  w->Button1->click();
  TfrmRelatorio::Previa() = nullptr;
  EXPECT_EQ(w->doc.pc, 2);

  // Nothing opened: no calculation.
  w->btAreaComum->click();
  EXPECT_FALSE(w->Button5->isEnabled());

  AbrirMedido(Grade(10, Plano, {}));
  EXPECT_EQ(Txt(w->Edit1), dir.file("medido.mdt"));
  EXPECT_FALSE(w->Button6->isEnabled());
  EXPECT_TRUE(w->btSelecionaAutoCAD->isEnabled());
  EXPECT_FALSE(w->TabVisible(w->tbVolTal));
  EXPECT_TRUE(w->doc.Area.Shares(w->doc.areaMaterial));
  struct Case {
    int rgRef;
    const char* cota;
    bool enabled;
  } cases[] = {{0, "", true}, {1, "", true}, {2, "", false}, {2, " ", true}, {2, "3", true}, {3, "", false}};
  for (const Case& k : cases) {
    w->rgRef->SetItemIndex(k.rgRef);
    w->edCotaPlano->setText(k.cota);
    w->btAreaComum->click();
    EXPECT_EQ(w->Button5->isEnabled(), k.enabled) << k.rgRef << " '" << k.cota << "'";
  }
}

// Two surveys as point text files: a grid whose triangles share many x values and a jittered,
// centimetre-quantised reference. Each step leaves the measured triangles in the order of the
// two sorts run one after the other, and normals that match the models as they stay.
TEST_F(SimpleVolume, PointFilesKeepTheSortOrderAndFreshNormals) {
  const auto linha = [](double u, double v, double z) {
    char b[96];
    std::snprintf(b, sizeof b, "%.2f %.2f %.4f\r\n", 512000 + u, 7451000 + v, z);  // one translation for both
    return std::string(b);
  };
  std::string medido, referencia;
  for (int j = 0; j <= 14; ++j)
    for (int i = 0; i <= 14; ++i) medido += linha(0.5 * i, 0.5 * j, 812 + 0.25 * i);  // 812 + u / 2
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> jitter(-20, 20);  // centimetres
  for (int j = 0; j <= 9; ++j)
    for (int i = 0; i <= 9; ++i) {
      const double u = -1 + i + jitter(rng) / 100.0, v = -1 + j + jitter(rng) / 100.0;
      referencia += linha(u, v, 800 + 0.25 * v);
    }
  WriteFile(dir.file("medido.txt"), medido);
  WriteFile(dir.file("referencia.txt"), referencia);

  const auto normaisEmDia = [&](const char* passo) {
    SCOPED_TRACE(passo);
    std::vector<view::TNormal> n = w->doc.Normal, r = w->doc.rnormal;
    view::CalculaNormais(*w->doc.Material, n, 5);
    view::CalculaNormais(*w->doc.PlanoRef, r, 1);
    EXPECT_EQ(n, w->doc.Normal);
    EXPECT_EQ(r, w->doc.rnormal);
  };
  w->PageControl1->setCurrentWidget(w->tbVolSimples);
  dialogs.QueueOpen({dir.file("medido.txt")}, 2);
  w->Button6->click();
  ASSERT_EQ(w->doc.Material->tPoints, 226);
  normaisEmDia("measured opened");

  TDelaunay oraculo;
  w->doc.Material->CopiaConteudoDelaunayPara(oraculo);
  oraculo.OrdenarTrianguloseVizinhos(oraculo, 1, oraculo.UltimoTriangulo());
  oraculo.QuickSortTrianguloNormal(oraculo.Triangle, oraculo.Vertex, 1, oraculo.UltimoTriangulo());
  w->rgRef->SetItemIndex(3);
  dialogs.QueueOpen({dir.file("referencia.txt")}, 2);
  w->Button7->click();
  normaisEmDia("reference opened");
  const TDelaunay& m = *w->doc.Material;
  ASSERT_EQ(m.HowMany, oraculo.HowMany);
  for (Integer t = 1; t <= m.HowMany; ++t) {
    SCOPED_TRACE(t);
    const dTriangle &a = m.Triangle[t], &b = oraculo.Triangle[t];
    ASSERT_EQ(std::make_tuple(a.vv0, a.vv1, a.vv2, a.Invalido), std::make_tuple(b.vv0, b.vv1, b.vv2, b.Invalido));
    const dVizinhos &x = m.Vizinhos[t], &y = oraculo.Vizinhos[t];
    ASSERT_EQ(std::make_tuple(x.Vizinho_0_1, x.Vizinho_1_2, x.Vizinho_2_0),
              std::make_tuple(y.Vizinho_0_1, y.Vizinho_1_2, y.Vizinho_2_0));
  }

  Calcular(3, "");
  normaisEmDia("volume calculated");
  // (12 + u / 2 - v / 4) over the 7 m square.
  EXPECT_EQ(Txt(w->edVCorte), "0.000");
  EXPECT_EQ(Txt(w->edVAterro), "630.875");
  EXPECT_EQ(w->lbArea->text().toStdString(), "49.00");
}

TEST_F(SimpleVolume, ReferenceOpenedFirstGivesTheArea) {
  WriteFile(dir.file("ref.mdt"), Grade(5, Plano, {}));
  w->rgRef->SetItemIndex(1);
  dialogs.QueueOpen({dir.file("ref.mdt")});
  w->Button7Click();
  EXPECT_EQ(w->rgRef->ItemIndex(), 3);
  EXPECT_EQ(Txt(w->Edit3), dir.file("ref.mdt"));
  EXPECT_FALSE(w->Button7->isEnabled());
  EXPECT_TRUE(w->doc.Area.Shares(w->doc.areaPlanoRef));
  EXPECT_EQ(w->lbArea->text().toStdString(), "100.00");
  EXPECT_FALSE(w->doc.calculandoVolume);
  EXPECT_FALSE(platform::IsBusy());
}

// "Área Comum" down: the calculation area is the region inside both borders, whichever
// surface is opened first, and the volume over it is exact.
TEST_F(SimpleVolume, CommonAreaOfBothBorders) {
  const auto plano5 = [](double, double) { return 5.0; };
  const auto plana = [&](Deslocamento d) { return Grade(5, plano5, d); };
  struct Case {
    const char* name;
    std::function<std::string(Deslocamento)> referencia;
    Deslocamento ref;
    bool referenciaPrimeiro;
    const char *area, *aterro;
  } cases[] = {
      {"overlapping, measured first", plana, {5, 5, 0}, false, "25.00", "56.250"},
      {"overlapping, reference first", plana, {5, 5, 0}, true, "25.00", "56.250"},
      {"same ground", plana, {0, 0, 0}, false, "100.00", "150.000"},
      // The measured triangles are split along the pyramid's faces: 650 - 100 exactly.
      {"pyramid reference", Piramide, {0, 0, 0}, false, "100.00", "550.000"},
      {"disjoint", plana, {20, 0, 0}, false, "0.00", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    w.reset();
    w = std::make_unique<TfrmVisualizaGL>();
    ASSERT_TRUE(w->btAreaComum->isChecked());
    w->PageControl1->setCurrentWidget(w->tbVolSimples);
    if (k.referenciaPrimeiro) {
      AbrirReferencia(k.referencia(k.ref));
      AbrirMedido(Grade(10, Plano, {}));
    } else {
      AbrirMedido(Grade(10, Plano, {}));
      AbrirReferencia(k.referencia(k.ref));
    }
    EXPECT_EQ(w->lbArea->text().toStdString(), k.area);
    if (!k.aterro) {
      EXPECT_TRUE(w->doc.Area.empty());
      w->HabilitarBotaoCalcularVolume();
      EXPECT_FALSE(w->Button5->isEnabled());
      continue;
    }
    Calcular(3, "");
    EXPECT_EQ(Txt(w->edVCorte), "0.000");
    EXPECT_EQ(Txt(w->edVAterro), k.aterro);
  }
}

// A calculation that measures nothing (memory ran out, or no survey lies inside the area) says
// so: no figure of it or of the calculation before stands in the fields, and the surfaces are
// as they were, ready for the next one.
TEST_F(SimpleVolume, CalculationThatMeasuresNothingSaysSo) {
  struct Case {
    const char* name;
    std::function<void()> antes;
    const char* mensagem;
  } cases[] = {
      {"memory runs out",
       [&] {
         platform::SetProcessMessagesHook([this] {
           if (w->st1->PanelText(0) == "Calculando Volume . . .") throw std::bad_alloc();
         });
       },
       "Memória insuficiente para calcular o volume. Cálculo do volume abortado"},
      {"memory runs out while the surface is cut",
       [&] {
         platform::SetProcessMessagesHook([this] {
           if (w->st1->PanelText(0) == "Simplificando Modelo Digital 2 ...") throw std::bad_alloc();
         });
       },
       "Memória insuficiente para calcular o volume. Cálculo do volume abortado"},
      {"an area beside the survey",
       [&] {
         w->PageControl1->setCurrentWidget(w->tbVolSimples);  // where its button is
         w->AreaSelecionada(Poligono({{20, 20}, {30, 20}, {30, 30}, {20, 30}}));
       },
       "Não há triângulos da superfície medida dentro da área de cálculo. Cálculo do volume abortado"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    w.reset();
    w = std::make_unique<TfrmVisualizaGL>();
    AbrirMedido(Grade(10, Plano, {}));
    w->PageControl1->setCurrentWidget(w->tbVolSimples);
    w->AreaSelecionada(Poligono({{2, 2}, {8, 2}, {8, 8}, {2, 8}}));
    w->edDen->setText("1.08");
    Calcular(2, "5");
    ASSERT_EQ(Txt(w->edVAterro), "54.000");  // 36 m2, 1.5 above 5 on average
    ASSERT_EQ(Txt(w->edTon), "58.32");
    k.antes();
    dialogs.clear();
    Calcular(2, "5");
    platform::InstallQtRuntime(*qApp);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{k.mensagem});
    for (QLineEdit* e : {w->edVCorte, w->edVAterro, w->edVAterroEmp, w->edTon, w->edDifCorteAterro})
      EXPECT_EQ(Txt(e), "") << e->objectName().toStdString();
    EXPECT_EQ(w->lbperc->text().toStdString(), "");
    EXPECT_EQ(w->Label11->text().toStdString(), "NTriSuperf");
    EXPECT_EQ(w->doc.Material->tPoints, 122);  // the whole survey, not the last area's cut
    EXPECT_EQ(UVolume::ContaTriangulos(*w->doc.Material), 200);
    EXPECT_FALSE(w->doc.calculandoVolume);
    EXPECT_FALSE(platform::IsBusy());
    EXPECT_EQ(w->st1->PanelText(0), "");

    // Nothing is left cut: the whole surface measures again.
    w->doc.Area = UVolume::copiaArea(w->doc.AreaMaterialInicial);
    Calcular(2, "5");
    EXPECT_EQ(Txt(w->edVAterro), "150.000");
  }
}

// The lowest border point of an area reaching beyond the survey has no elevation: no level is
// shown for it (nor printed in the report), and the calculation says what it could not find.
TEST_F(SimpleVolume, LowestBorderPointWithoutElevationShowsNoLevel) {
  AbrirMedido(Grade(10, Plano, {}));
  w->PageControl1->setCurrentWidget(w->tbVolSimples);
  w->AreaSelecionada(Poligono({{5, 2}, {15, 2}, {15, 8}, {5, 8}}));
  Calcular(1, "");
  EXPECT_EQ(Txt(w->edCotaPlano), "");
  EXPECT_EQ(Txt(w->edVCorte), "ERRO");
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].title, "Erro na Interpolação");
}
