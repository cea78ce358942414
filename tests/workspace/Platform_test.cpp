// The tab "Volume de Platô com Talude" end to end: a terrain and a platform opened from model
// files through the window's buttons, level changes, "Calcular Volume", "Elevar e recalcular"
// and the combined view, against volumes known in closed form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "support/CellGrid.h"
#include "support/TestFiles.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/io/MdtFile.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Grid of n x n cells of side h from (x0, y0), each cell split from its lower-left corner.
std::string Grade(int n, double h, double x0, double y0, const std::function<double(double, double)>& z) {
  const testsupport::CellGrid g{n, n, h, x0, y0};
  std::vector<io::WorldPoint> pts;
  std::vector<io::LoadedTriangle> tris;
  for (const auto& c : g.Corners()) pts.push_back({c.x, c.y, static_cast<long double>(z(c.x, c.y))});
  for (const auto& t : g.Triangles()) {
    io::LoadedTriangle a;
    a.vv = t;
    tris.push_back(a);
  }
  return io::buildMdtV2(pts, tris);
}

// Flat terrain at 1 over [0,200]^2 and the square platform [90,110]^2 at 3.
std::string TerrenoPlano() {
  return Grade(20, 10, 0, 0, [](double, double) { return 1.0; });
}
std::string PlatoEm3() {
  return Grade(2, 10, 90, 90, [](double, double) { return 3.0; });
}

std::string Txt(QLineEdit* e) { return e->text().toStdString(); }

// The square platform [90,110]^2 at 3 as a PLY file from elsewhere: its corners and its
// middle, the last vertex, which all four faces use; no unused record follows it.
std::string PlatoPlyEm3() {
  std::string s =
      "ply\nformat binary_little_endian 1.0\nelement vertex 5\nproperty float x\nproperty float y\n"
      "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\nelement face 4\n"
      "property list uchar int vertex_indices\nend_header\n";
  const auto bytes = [&s](const auto& v) { s.append(reinterpret_cast<const char*>(&v), sizeof v); };
  for (auto [x, y] : {std::pair{90.f, 90.f}, {110.f, 90.f}, {110.f, 110.f}, {90.f, 110.f}, {100.f, 100.f}}) {
    for (float f : {x, y, 3.f}) bytes(f);
    s.append(3, '\x80');
  }
  for (int32_t i = 0; i < 4; ++i) {
    s += '\x03';
    for (int32_t v : {i, (i + 1) % 4, 4}) bytes(v);
  }
  return s;
}

// A lidar survey in feet of a flat beach at 3 with a steep rock (40 ft high, 20 ft across its
// foot) at (130, 90): points on a jittered 4 ft grid over 160 x 160 ft, to the centimetre, far
// from the origin.
constexpr double kPraiaX = 612340, kPraiaY = 2134560;
double Rocha(double x, double y) {
  const double t = std::hypot(x - 130, y - 90) / 20;
  return t >= 1 ? 0 : 40 * (1 - t * t * t * t);
}
std::string Praia() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.6, 1.6);
  std::string s;
  char linha[96];
  for (int j = 0; j <= 40; ++j)
    for (int i = 0; i <= 40; ++i) {
      const double x = i * 4 + u(rng), y = j * 4 + u(rng);
      std::snprintf(linha, sizeof linha, "%.2f %.2f %.2f\r\n", kPraiaX + x, kPraiaY + y, 3 + Rocha(x, y));
      s += linha;
    }
  return s;
}

// A picked polyline as the CAD program gives it: the points moved by (x0, y0).
UVolume::Tpontos Polilinha(const std::vector<std::pair<double, double>>& cs, double x0 = 0, double y0 = 0) {
  UVolume::Tpontos p;
  for (auto [x, y] : cs) {
    UVolume::TPonto q;
    q.x = x0 + x;
    q.y = y0 + y;
    p.Append(q);
  }
  return p;
}

// The square outline of side a from (x, y) on the beach.
UVolume::Tpontos QuadradoNaPraia(double x, double y, double a) {
  return Polilinha({{x, y}, {x + a, y}, {x + a, y + a}, {x, y + a}, {x, y}}, kPraiaX, kPraiaY);
}

// Area in plan of the model's valid triangles.
double AreaDosTriangulos(const TDelaunay& m) {
  long double s = 0;
  for (int32_t t = 1; t <= m.HowMany; ++t) {
    const dTriangle& tri = m.Triangle[t];
    if (tri.Invalido) continue;
    const dVertex &a = m.Vertex[tri.vv0], &b = m.Vertex[tri.vv1], &c = m.Vertex[tri.vv2];
    const long double ux = b.x - static_cast<long double>(a.x), uy = b.y - static_cast<long double>(a.y);
    const long double vx = c.x - static_cast<long double>(a.x), vy = c.y - static_cast<long double>(a.y);
    s += std::fabs(ux * vy - vx * uy);
  }
  return static_cast<double>(s / 2);
}

class Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<TfrmVisualizaGL>();
    w->PageControl1->setCurrentWidget(w->tbVolTal);
    w->tbVolTalEnter();
    QApplication::processEvents();
  }
  void TearDown() override {
    EXPECT_TRUE(dialogs.unhandled().empty());
    w.reset();
  }

  void AbrirTerreno(const std::string& conteudo) {
    WriteFile(dir.file("terreno.mdt"), conteudo);
    dialogs.QueueOpen({dir.file("terreno.mdt")});
    ASSERT_TRUE(w->Button10->isEnabled());
    w->Button10->click();
  }
  // The platform from a file: its row of "Definição do Plano do Platô" first.
  void AbrirPlato(const std::string& conteudo) {
    WriteFile(dir.file("plato.mdt"), conteudo);
    w->rgRef2->SetItemIndex(3);
    ASSERT_TRUE(w->Button20->isEnabled());
    dialogs.QueueOpen({dir.file("plato.mdt")});
    w->Button20->click();
  }
  void Calcular() {
    ASSERT_TRUE(w->Button12->isEnabled());
    w->Button12->click();
  }
  void Nivel(const std::string& texto) {
    w->edCotaPlano2->setText(QString::fromStdString(texto));
    w->AtualizaCotaMaterial();
  }

  platform::ScopedScriptedDialogs dialogs;
  TempDir dir;
  std::unique_ptr<TfrmVisualizaGL> w;
};

}  // namespace

TEST_F(Platform, LevelsAndRatiosGiveTheFrustumAndRestoreTheModels) {
  AbrirTerreno(TerrenoPlano());
  AbrirPlato(PlatoEm3());
  EXPECT_EQ(Txt(w->edCotaPlano2), "3.000");
  const int32_t triangulos = w->doc.Material->HowMany, vertices = w->doc.Material->tPoints;
  Calcular();
  EXPECT_EQ(Txt(w->edVCorte), "0.000");
  EXPECT_EQ(Txt(w->edVAterro), "970.667");
  EXPECT_EQ(w->lbArea2->text().toStdString(), "576.00");
  EXPECT_EQ(Txt(w->edUltCota), "3.000");

  // Side a = 20, height h, run r per unit of height: a^2 h + 2 a r h^2 + 4 r^2 h^3 / 3.
  struct Passo {
    const char *nivel, *talx, *taly;
    const char *corte, *aterro, *area;
  } passos[] = {
      {"4", "1", "1", "0.000", "1596.000", "676.00"},
      {"3.000", "1", "1", "0.000", "970.667", "576.00"},  // back to the first level: the same numbers
      {"3.000", "2", "1", "0.000", "1162.667", "784.00"},
      {"3.000", "1", "1", "0.000", "970.667", "576.00"},
      {"0", "1", "1", "441.333", "0.000", "484.00"},      // below the terrain: cut
      {"4", "1", "1", "0.000", "1596.000", "676.00"},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(std::string(p.nivel) + " " + p.talx + ":" + p.taly);
    w->edTalx->setText(p.talx);
    w->edTaly->setText(p.taly);
    Nivel(p.nivel);
    EXPECT_EQ(Txt(w->edUltCota), p.nivel);
    EXPECT_FALSE(w->doc.calculandoVolume);
    if (std::string(p.nivel) == "3.000" && std::string(p.talx) == "1") {
      // No slopes stacked on the earlier ones.
      EXPECT_EQ(w->doc.Material->HowMany, triangulos);
      EXPECT_EQ(w->doc.Material->tPoints, vertices);
    }
    Calcular();
    EXPECT_EQ(Txt(w->edVCorte), p.corte);
    EXPECT_EQ(Txt(w->edVAterro), p.aterro);
    EXPECT_EQ(w->lbArea2->text().toStdString(), p.area);
  }
  EXPECT_TRUE(dialogs.messages().empty());

  // A level that is not a number (a decimal comma, thousands separators, blanks) is refused:
  // the platform stays at 4 and there is nothing to calculate until a number is typed.
  const auto alturas = [&] {
    std::vector<double> z;
    for (int32_t v = 1; v < w->doc.Material->tPoints; ++v) z.push_back(w->doc.Material->Vertex[v].z);
    return z;
  };
  const std::vector<double> em4 = alturas();
  for (const char* texto : {"4,5", "1.234,56", "   ", "abc"}) {
    SCOPED_TRACE(texto);
    dialogs.clear();
    Nivel(texto);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, "Cota do platô inválida: informe um número com ponto decimal (ex.: 512.30).");
    EXPECT_EQ(alturas(), em4);
    EXPECT_EQ(Txt(w->edUltCota), "4");  // the last level used
    EXPECT_FALSE(w->Button12->isEnabled());
    EXPECT_FALSE(w->doc.calculandoVolume);
  }
  Nivel("4");
  Calcular();
  EXPECT_EQ(Txt(w->edVAterro), "1596.000");

  // An empty box changes nothing but the last level shown.
  const int32_t antes = w->doc.Material->HowMany;
  Nivel("");
  EXPECT_EQ(Txt(w->edUltCota), "");
  EXPECT_EQ(w->doc.Material->HowMany, antes);
}

// A new level or slope makes another platform: the volumes of the old one leave the window
// rather than stand beside the new level and slope in the drawing's volume table.
// A platform from a PLY file whose faces use its last vertex (slot tPoints): a level change
// moves that corner too, and the slopes added keep it; the volumes are those of the same
// platform from a model file.
TEST_F(Platform, PlatformFromAPlyWithItsLastVertexInUse) {
  AbrirTerreno(TerrenoPlano());
  WriteFile(dir.file("plato.ply"), PlatoPlyEm3());
  w->rgRef2->SetItemIndex(3);
  dialogs.QueueOpen({dir.file("plato.ply")});
  w->Button20->click();
  const struct {
    const char *nivel, *aterro, *area;
  } passos[] = {{"4", "1596.000", "676.00"}, {"3.000", "970.667", "576.00"}};
  for (const auto& p : passos) {
    SCOPED_TRACE(p.nivel);
    Nivel(p.nivel);
    Calcular();
    EXPECT_EQ(Txt(w->edVCorte), "0.000");
    EXPECT_EQ(Txt(w->edVAterro), p.aterro);
    EXPECT_EQ(w->lbArea2->text().toStdString(), p.area);
  }
}

TEST_F(Platform, NewLevelOrSlopeEmptiesTheResults) {
  AbrirTerreno(TerrenoPlano());
  AbrirPlato(PlatoEm3());
  struct Case {
    QLineEdit* campo;
    const char* texto;
  } cases[] = {{w->edCotaPlano2, "4"}, {w->edTalx, "2"}, {w->edTaly, "2"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.campo->objectName().toStdString());
    const QString antes = k.campo->text();
    Calcular();
    ASSERT_EQ(Txt(w->edVAterro), "970.667");
    k.campo->setText(k.texto);
    for (QLineEdit* e : {w->edVCorte, w->edVAterro, w->edVAterroEmp, w->edTon, w->edDifCorteAterro})
      EXPECT_EQ(Txt(e), "") << e->objectName().toStdString();
    k.campo->setText(antes);
    w->AtualizaCotaMaterial();  // as leaving the box does
  }
}

TEST_F(Platform, PlatformFileBeforeATerrainInAFrameFurtherWest) {
  // The terrain's first point lies west of the platform's frame: opening it moves the
  // platform, and a level change restores the platform in that same frame.
  AbrirPlato(Grade(2, 10, 510090, 90, [](double, double) { return 3.0; }));
  AbrirTerreno(Grade(20, 10, 509999, 0, [](double, double) { return 1.0; }));
  Nivel("3");
  Calcular();
  EXPECT_EQ(Txt(w->edVAterro), "970.667");
  Nivel("4");
  Calcular();
  EXPECT_EQ(Txt(w->edVCorte), "0.000");
  EXPECT_EQ(Txt(w->edVAterro), "1596.000");
}

TEST_F(Platform, EscPressedBeforeThePickLeavesAWholePlatform) {
  // Esc in the window (an entry box undoing its typing, say) before the outline is picked.
  AbrirTerreno(TerrenoPlano());
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &esc);
  w->AreaSelecionada(Polilinha({{90, 90}, {110, 90}, {110, 110}, {90, 110}, {90, 90}}));
  w->edCotaPlano2->setText("3");
  w->edCotaPlano2Exit();
  Calcular();
  EXPECT_EQ(Txt(w->edVCorte), "0.000");
  EXPECT_EQ(Txt(w->edVAterro), "970.667");
}

TEST_F(Platform, ElevarERecalcular) {
  AbrirTerreno(TerrenoPlano());
  AbrirPlato(PlatoEm3());
  Calcular();
  ASSERT_TRUE(w->cbCombinado->isChecked());

  struct Passo {
    const char *cota, *elevar;
    const char *cotaDepois, *corte, *aterro;
    bool recusado;
  } passos[] = {
      {"3.000", "0.10", "3.100", "0.000", "1028.748", false},
      {"3.100", "-0.10", "3.000", "0.000", "970.667", false},
      // A step that cannot be made (a decimal comma, say) changes nothing and says so.
      {"3.000", "0,10", "3.000", "0.000", "970.667", true},
      {"3.000", "abc", "3.000", "0.000", "970.667", true},
      // The volumes of level 3 do not stand beside a level that is not one.
      {"abc", "0.10", "abc", "", "", true},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(std::string(p.cota) + " + " + p.elevar);
    w->edCotaPlano2->setText(p.cota);
    w->edElevar->setText(p.elevar);
    dialogs.clear();
    w->Button8->click();
    EXPECT_EQ(dialogs.texts(),
              p.recusado ? std::vector<std::string>{"Cota do platô ou valor a elevar inválido: informe números com ponto "
                                                    "decimal (ex.: 0.10)."}
                         : std::vector<std::string>{});
    EXPECT_EQ(Txt(w->edCotaPlano2), p.cotaDepois);
    EXPECT_EQ(Txt(w->edVCorte), p.corte);
    EXPECT_EQ(Txt(w->edVAterro), p.aterro);
    EXPECT_FALSE(w->doc.elevando);
    EXPECT_TRUE(w->Button8->isEnabled());
    EXPECT_FALSE(w->pb1->Visible());
  }
}

TEST_F(Platform, CombinedViewTogglesBackToTheSameTerrain) {
  AbrirTerreno(TerrenoPlano());
  AbrirPlato(PlatoEm3());
  Calcular();
  ASSERT_TRUE(w->cbCombinado->isChecked());
  auto foto = [this] {
    std::vector<double> r{static_cast<double>(w->doc.PlanoRef->HowMany), static_cast<double>(w->doc.PlanoRef->tPoints)};
    for (int32_t t = 1; t <= w->doc.PlanoRef->HowMany; ++t) {
      const dTriangle& tri = w->doc.PlanoRef->Triangle[t];
      if (tri.Invalido) continue;
      for (int32_t v : {tri.vv0, tri.vv1, tri.vv2})
        for (double c : {w->doc.PlanoRef->Vertex[v].x, w->doc.PlanoRef->Vertex[v].y, w->doc.PlanoRef->Vertex[v].z}) r.push_back(c);
    }
    return r;
  };
  const auto combinado = foto();
  // The combined terrain has the hole of the slope line: none of its triangles lies inside.
  w->cbCombinado->setChecked(false);
  const auto calculo = foto();
  EXPECT_NE(calculo, combinado);
  w->cbCombinado->setChecked(true);
  EXPECT_EQ(foto(), combinado);
  w->cbCombinado->setChecked(false);
  EXPECT_EQ(foto(), calculo);
}

TEST_F(Platform, EmptyRowsOfThePlatformChoice) {
  struct Caso {
    int linha, item;
    bool arquivo;
  } casos[] = {{1, 0, false}, {3, 2, true}, {0, 0, false}, {2, 2, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.linha);
    w->rgRef2->SetItemIndex(c.linha);
    EXPECT_EQ(w->rgRef2->ItemIndex(), c.item);
    EXPECT_EQ(w->Edit6->isEnabled(), c.arquivo);
    EXPECT_EQ(w->Button20->isEnabled(), c.arquivo);
    EXPECT_EQ(w->Button21->isEnabled(), !c.arquivo);
    EXPECT_EQ(w->rgRef->ItemIndex(), 3);
    EXPECT_TRUE(w->doc.editandoDesenho);
  }
}

TEST_F(Platform, PickedOutlineBuildsAFlatPlatform) {
  // Corners of [100,110]^2 on the terrain at 10, 11, 12 and 13; the closing point counts twice.
  const auto z = [](double x, double y) {
    const double u = x - 100, v = y - 100;
    return 10 + 0.1 * u + 0.3 * v - 0.02 * u * v;
  };
  AbrirTerreno(Grade(3, 10, 90, 90, z));
  auto contorno = [](std::vector<std::pair<double, double>> cs) {
    UVolume::Tpontos p;
    for (auto [x, y] : cs) {
      UVolume::TPonto q;
      q.x = x;
      q.y = y;
      p.Append(q);
    }
    p.Append(p[0]);
    return p;
  };
  w->AreaSelecionada(contorno({{100, 100}, {110, 100}, {110, 110}, {100, 110}}));
  EXPECT_EQ(Txt(w->edCotaPlano2), "11.200");
  // Flat at the level in the box, ready to calculate, and the outline can be picked again.
  EXPECT_EQ(w->rgRef2->ItemIndex(), 0);
  EXPECT_TRUE(w->Button12->isEnabled());
  EXPECT_TRUE(w->Button21->isEnabled());
  EXPECT_FALSE(w->Button20->isEnabled());
  EXPECT_EQ(w->lbArea2->text().toStdString(), "100.00");
  EXPECT_EQ(w->doc.Material->tPoints, 5);
  int32_t validos = 0;
  for (int32_t t = 1; t <= w->doc.Material->HowMany; ++t) validos += !w->doc.Material->Triangle[t].Invalido;
  EXPECT_EQ(validos, 2);
  for (int32_t v = 1; v < w->doc.Material->tPoints; ++v) EXPECT_EQ(w->doc.Material->Vertex[v].z, 11.2);
  EXPECT_EQ(w->doc.MaterialInicial->HowMany, w->doc.Material->HowMany);
  EXPECT_FALSE(w->doc.calculandoVolume);

  // A level change moves the platform to the typed level.
  w->edCotaPlano2->setText("12.5");
  w->AtualizaCotaMaterial();
  for (int32_t v = 1; v <= 4; ++v) EXPECT_NEAR(w->doc.Material->Vertex[v].z, 12.5, 1e-9);

  // Leaving the box levels the platform and builds the slopes.
  w->edCotaPlano2->setText("12");
  w->edCotaPlano2Exit();
  EXPECT_EQ(w->rgRef2->ItemIndex(), 0);
  EXPECT_GT(w->doc.Material->HowMany, validos);
  EXPECT_EQ(Txt(w->edUltCota), "12");

  // Fewer than three distinct points is no pick at all.
  const UVolume::Tpontos area = w->doc.Area;
  w->AreaSelecionada(contorno({{100, 100}, {110, 100}, {100, 100}}));
  EXPECT_TRUE(w->doc.Area.Shares(area));
  EXPECT_TRUE(w->btAreaComum->isChecked());
}

TEST_F(Platform, PickReachingWestOfTheTerrainKeepsItsPlace) {
  // The platform's triangulation re-bases coordinates west of the frame; the platform must
  // stay where it was picked. Its triangles are longer than the side limit of the surfaces,
  // which must not switch them off.
  AbrirTerreno(Grade(3, 10, 0, 0, [](double, double) { return 5.0; }));
  w->doc.Material->DistMaxima = 20;
  w->AreaSelecionada(Polilinha({{-5, 10}, {20, 10}, {20, 20}, {-5, 20}, {-5, 10}}));
  // The three closing-side points off the terrain count at -1000.
  EXPECT_EQ(Txt(w->edCotaPlano2), "-598.000");
  EXPECT_EQ(w->doc.Material->TranslacaoX, w->doc.PlanoRef->TranslacaoX);
  EXPECT_EQ(w->doc.Material->TranslacaoY, w->doc.PlanoRef->TranslacaoY);
  ASSERT_EQ(w->doc.Material->tPoints, 5);
  for (int32_t v = 1; v < w->doc.Material->tPoints; ++v) {
    EXPECT_GE(w->doc.Material->Vertex[v].x, -5);
    EXPECT_LE(w->doc.Material->Vertex[v].x, 20);
  }
  int32_t validos = 0;
  for (int32_t t = 1; t <= w->doc.Material->HowMany; ++t) validos += !w->doc.Material->Triangle[t].Invalido;
  EXPECT_EQ(validos, 2);
  EXPECT_EQ(w->doc.Material->DistMaxima, 20);
}

TEST_F(Platform, RatioNotANumberStopsAfterTheLevelChange) {
  AbrirTerreno(TerrenoPlano());
  AbrirPlato(PlatoEm3());
  w->edTalx->setText("x");
  w->edCotaPlano2->setText("4");
  EXPECT_THROW(w->AtualizaCotaMaterial(), platform::EConvertError);
  // The platform is re-levelled without slopes; the area is the outline as first opened.
  EXPECT_EQ(w->doc.Material->HowMany, w->doc.MaterialInicial->HowMany);
  for (int32_t v = 1; v < w->doc.Material->tPoints; ++v) EXPECT_EQ(w->doc.Material->Vertex[v].z, 4);
  EXPECT_EQ(w->doc.Area.Length(), w->doc.AreaMaterialInicial.Length());
  EXPECT_EQ(Txt(w->edUltCota), "4");
  EXPECT_FALSE(w->doc.calculandoVolume);
}

TEST_F(Platform, LeavingTheLevelBoxCountsOnlyWithinTheWindow) {
  QLineEdit outraJanela;
  struct Caso {
    const char* nome;
    QWidget* destino;
    bool saida;
  } casos[] = {{"another program", nullptr, false}, {"another window", &outraJanela, false}, {"edTalx", w->edTalx, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    w->edUltCota->setText("");
    w->edCotaPlano2->setText("7");
    emit qApp->focusChanged(w->edCotaPlano2, c.destino);
    EXPECT_EQ(Txt(w->edUltCota), c.saida ? "7" : "");
  }
}

TEST_F(Platform, LevelsBesideASteepRockOnAFlatBeachAllGiveVolumes) {
  // The slope line's points are crossings of the terrain's edges; the terrain cut to it must
  // still cover the whole area, or levels end in "ERRO" or lose measured area. Every platform
  // stands above the beach, so its slopes fall to the beach or to the rock's flank: all fill,
  // though the faces pierce the rock behind.
  struct Caso {
    double x, y;  // outline corner, side 40
    const char* nivel;
    const char* aterro;  // empty: any volume
  } casos[] = {
      // Away from the rock: a 40 ft square 2 ft above the beach with 1/1 slopes,
      // a^2 h + 2 a h^2 + 4 h^3 / 3.
      {20, 20, "5", "3530.667"},
      // Its east edge 10 ft from the rock's foot.
      {60, 70, "5", ""},
      {60, 70, "9", ""},
      {60, 70, "10.1", ""},
      {60, 70, "12", ""},
      {60, 70, "20", ""},
  };
  double x = -1, y = -1;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string("level ") + c.nivel + " at " + std::to_string(c.x));
    if (c.x != x || c.y != y) {
      // A new outline on the terrain as opened.
      w.reset();
      w = std::make_unique<TfrmVisualizaGL>();
      w->PageControl1->setCurrentWidget(w->tbVolTal);
      w->tbVolTalEnter();
      WriteFile(dir.file("praia.txt"), Praia());
      dialogs.QueueOpen({dir.file("praia.txt")}, 2);
      w->Button10->click();
      ASSERT_GT(w->doc.PlanoRef->HowMany, 3000);
      w->AreaSelecionada(QuadradoNaPraia(c.x, c.y, 40));
      x = c.x;
      y = c.y;
    }
    w->edCotaPlano2->setText(c.nivel);
    w->edCotaPlano2Exit();
    dialogs.clear();
    Calcular();
    EXPECT_TRUE(dialogs.texts().empty()) << dialogs.texts().front();
    EXPECT_EQ(Txt(w->edVCorte), "0.000");
    Extended aterro;
    EXPECT_TRUE(platform::TryStrToFloat(Txt(w->edVAterro), aterro)) << Txt(w->edVAterro);
    if (*c.aterro) EXPECT_EQ(Txt(w->edVAterro), c.aterro);
    // The platform with its slopes, cut to the slope line and split along the terrain cut to
    // it, still covers all of it: no piece fell into a hole of the terrain.
    EXPECT_NEAR(AreaDosTriangulos(*w->doc.Material), static_cast<double>(UVolume::Calcula_Area(w->doc.Area)), 1e-6);
  }
  // "Elevar e recalcular" from the last level.
  dialogs.clear();
  w->edElevar->setText("0.10");
  w->Button8->click();
  EXPECT_EQ(Txt(w->edCotaPlano2), "20.100");
  EXPECT_TRUE(dialogs.texts().empty());
  EXPECT_EQ(Txt(w->edVCorte), "0.000");
  EXPECT_NEAR(AreaDosTriangulos(*w->doc.Material), static_cast<double>(UVolume::Calcula_Area(w->doc.Area)), 1e-6);
}

TEST_F(Platform, CalculationUsesTheBoxStillBeingTypedIn) {
  // The exit of a box has not run when "Calcular Volume" is pressed: the volume and the area
  // still come from what the boxes hold.
  struct Caso {
    const char* caixa;
    const char* texto;
    const char *aterro, *area;
  } casos[] = {
      {"edTalx", "2", "1162.667", "784.00"},
      {"edTaly", "2", "882.667", "484.00"},
      {"edCotaPlano2", "4", "1596.000", "676.00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caixa);
    w.reset();
    w = std::make_unique<TfrmVisualizaGL>();
    w->PageControl1->setCurrentWidget(w->tbVolTal);
    w->tbVolTalEnter();
    AbrirTerreno(TerrenoPlano());
    // The outline of the square [90,110]^2 on the terrain at 1, then the level 3 and 1/1 slopes.
    w->AreaSelecionada(Polilinha({{90, 90}, {110, 90}, {110, 110}, {90, 110}, {90, 90}}));
    EXPECT_EQ(Txt(w->edCotaPlano2), "1.000");
    w->edCotaPlano2->setText("3");
    w->edCotaPlano2Exit();
    w->findChild<QLineEdit*>(c.caixa)->setText(c.texto);
    Calcular();
    EXPECT_EQ(Txt(w->edVCorte), "0.000");
    EXPECT_EQ(Txt(w->edVAterro), c.aterro);
    EXPECT_EQ(w->lbArea2->text().toStdString(), c.area);
    EXPECT_EQ(w->rgRef2->ItemIndex(), 0);
  }
}
