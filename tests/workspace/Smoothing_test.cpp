// "Suavizar" on small hand-built models, and the two buttons of the tab "Ferramentas" through
// the main window (the cloth filter behind a recording stand-in).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "support/CellGrid.h"
#include "triangulation/Delaunay.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/filters/Cloth.h"
#include "workspace/filters/Smoothing.h"

namespace {

struct P3 {
  double x, y, z;
};
struct Tri {
  int a, b, c;
  bool off = false;
};

// Vertices 1..n, triangles 1..m as given, room for the four enclosing vertices.
void Montar(TDelaunay& m, const std::vector<P3>& pts, const std::vector<Tri>& tris) {
  const int n = static_cast<int>(pts.size());
  ASSERT_TRUE(m.InicializaMemoriaTodos(n + 8));
  ASSERT_TRUE(m.Triangle.EnsureCount(static_cast<Integer>(tris.size()) + 2, " Triangle - "));
  for (int i = 0; i < n; ++i) {
    m.Vertex[i + 1].x = pts[static_cast<size_t>(i)].x;
    m.Vertex[i + 1].y = pts[static_cast<size_t>(i)].y;
    m.Vertex[i + 1].z = pts[static_cast<size_t>(i)].z;
  }
  m.tPoints = n + 1;
  for (size_t k = 0; k < tris.size(); ++k) {
    dTriangle& t = m.Triangle[static_cast<Integer>(k) + 1];
    t.vv0 = tris[k].a;
    t.vv1 = tris[k].b;
    t.vv2 = tris[k].c;
    t.Invalido = tris[k].off;
  }
  m.HowMany = static_cast<Integer>(tris.size());
}

// A regular n x n grid of unit cells at elevation z, each cell split along one diagonal.
void Grade(TDelaunay& m, int n, double z, std::vector<Tri>* trisOut = nullptr) {
  const testsupport::CellGrid g{n, n};
  std::vector<P3> pts;
  std::vector<Tri> tris;
  for (const auto& c : g.Corners()) pts.push_back({c.x, c.y, z});
  for (const auto& t : g.Triangles(true)) tris.push_back({t[0], t[1], t[2]});
  if (trisOut) *trisOut = tris;
  Montar(m, pts, tris);
}

std::vector<P3> Vertices(const TDelaunay& m) {
  std::vector<P3> r;
  for (Integer i = 1; i < m.tPoints; ++i) r.push_back({m.Vertex[i].x, m.Vertex[i].y, m.Vertex[i].z});
  return r;
}

}  // namespace

// The moved vertex is the leftmost one, so it is handled first and sees its neighbours as
// built. With flat neighbours the weights sum to one and a raised vertex comes down by exactly
// 1/n of its height, n being the number of points found around it. The last case weighs by
// 3D distance: d = 5 to (3, 0, 4) and 10 to (6, 8, 0), so z = (5 * 4 / 15) / 2.
TEST(Smoothing, VertexMovesByTheDistanceWeightedShare) {
  const double h = 6;
  struct Caso {
    const char* nome;
    std::vector<P3> pts;
    std::vector<Tri> tris;
    double esperado;
    bool vizinhosPlanos = true;
  };
  const Caso casos[] = {
      {"one triangle", {{0, 0, h}, {2, -1, 0}, {3, 2, 0}}, {{1, 2, 3}}, h / 2},
      {"fan of two", {{0, 0, h}, {1, -2, 0}, {2, 0.5, 0}, {3, 3, 0}}, {{1, 2, 3}, {1, 3, 4}}, h * 2 / 3},
      {"uneven neighbours", {{0, 0, 0}, {3, 0, 4}, {6, 8, 0}}, {{1, 2, 3}}, 2.0 / 3.0, false},
  };
  for (const Caso& k : casos) {
    TDelaunay m;
    Montar(m, k.pts, k.tris);
    filters::SuavizarVertices(m, nullptr);
    EXPECT_DOUBLE_EQ(m.Vertex[1].z, k.esperado) << k.nome;
    for (Integer i = 2; i < m.tPoints && k.vizinhosPlanos; ++i) {
      EXPECT_GT(m.Vertex[i].z, 0) << k.nome << " vertex " << i;
      EXPECT_LT(m.Vertex[i].z, k.esperado) << k.nome << " vertex " << i;
    }
    for (size_t i = 0; i < k.pts.size(); ++i) {
      EXPECT_EQ(m.Vertex[static_cast<Integer>(i) + 1].x, k.pts[i].x);
      EXPECT_EQ(m.Vertex[static_cast<Integer>(i) + 1].y, k.pts[i].y);
    }
  }
}

TEST(Smoothing, SpikeInAGridGoesDownAndNothingMovesInPlan) {
  TDelaunay m;
  Grade(m, 4, 10);
  const Integer pico = 2 * 5 + 2 + 1;  // (2, 2)
  m.Vertex[pico].z = 15;
  const std::vector<P3> antes = Vertices(m);
  filters::SuavizarVertices(m, nullptr);
  const std::vector<P3> depois = Vertices(m);
  EXPECT_LT(m.Vertex[pico].z, 15);
  EXPECT_GT(m.Vertex[pico].z, 10);
  for (size_t i = 0; i < antes.size(); ++i) {
    EXPECT_EQ(depois[i].x, antes[i].x);
    EXPECT_EQ(depois[i].y, antes[i].y);
    EXPECT_GE(depois[i].z, 10) << i;  // only the spike pulls anything
    EXPECT_TRUE(std::isfinite(depois[i].z));
  }
}

TEST(Smoothing, FlatAndDegenerateModelsStay) {
  struct Caso {
    const char* nome;
    std::vector<P3> pts;
    std::vector<Tri> tris;
  };
  std::vector<Tri> grade;
  {
    TDelaunay tmp;
    Grade(tmp, 3, 0, &grade);
  }
  std::vector<P3> plano;
  for (int j = 0; j <= 3; ++j)
    for (int i = 0; i <= 3; ++i) plano.push_back({double(i), double(j), 123.25});
  std::vector<Tri> gradeComDesligado = grade;
  gradeComDesligado[4].off = true;
  const Caso casos[] = {
      {"flat grid", plano, grade},
      {"flat grid with a switched-off triangle", plano, gradeComDesligado},
      {"all three corners in one spot", {{1, 1, 7}, {1, 1, 7}, {1, 1, 7}}, {{1, 2, 3}}},
  };
  for (const Caso& k : casos) {
    TDelaunay m;
    Montar(m, k.pts, k.tris);
    filters::SuavizarVertices(m, nullptr);
    for (size_t i = 0; i < k.pts.size(); ++i)
      EXPECT_EQ(m.Vertex[static_cast<Integer>(i) + 1].z, k.pts[i].z) << k.nome << " vertex " << i + 1;
  }
  TDelaunay vazio;  // no arrays yet, as before any file is opened
  filters::SuavizarVertices(vazio, nullptr);
  EXPECT_EQ(vazio.HowMany, 0);
}

// Vertices that only switched-off triangles hold are left alone, even when raised.
TEST(Smoothing, SwitchedOffTrianglesKeepTheirOwnVertices) {
  TDelaunay m;
  Montar(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 9}, {2, 2, 4}},
         {{1, 2, 3}, {2, 4, 3, true}, {4, 5, 2, true}});
  filters::SuavizarVertices(m, nullptr);
  EXPECT_EQ(m.Vertex[4].z, 9);
  EXPECT_EQ(m.Vertex[5].z, 4);
  for (Integer i = 1; i <= 3; ++i) EXPECT_EQ(m.Vertex[i].z, 0) << i;
}

TEST(Smoothing, WalkListsEachVertexOnceAndStaysInside) {
  TDelaunay m;
  Grade(m, 3, 0);
  m.OrdenarTrianguloseVizinhos(m, 1, m.HowMany);
  for (Integer t = 1; t <= m.HowMany; ++t) {
    for (Integer a : {m.Triangle[t].vv0, m.Triangle[t].vv1, m.Triangle[t].vv2}) {
      const UVolume::tVia L = filters::PontosAoRedor(a, t, m);
      ASSERT_GE(L.count, 3);
      EXPECT_EQ(L.via[0], a);
      for (int32_t i = 0; i < L.count; ++i) {
        for (int32_t j = i + 1; j < L.count; ++j) EXPECT_NE(L.via[size_t(i)], L.via[size_t(j)]);
        // Every vertex found shares a cell with a: the grid is one unit wide.
        EXPECT_LE(std::fabs(m.Vertex[L.via[size_t(i)]].x - m.Vertex[a].x), 1);
        EXPECT_LE(std::fabs(m.Vertex[L.via[size_t(i)]].y - m.Vertex[a].y), 1);
      }
    }
  }
}

// ---- through the main window ----

namespace {

class Gravador final : public cloth::ICsfLibrary {
 public:
  TCarga carga = TCarga::Ok;
  std::vector<std::string> chamadas;
  cloth::tcsfpointcloud recebidos;
  bool exportou = true;

  TCarga Carregar() override {
    chamadas.push_back("Carregar");
    return carga;
  }
  void CSF(const int32_t* index) override { chamadas.push_back("CSF " + std::to_string(*index)); }
  void setPointCloud(const cloth::tcsfpointcloud& p) override {
    chamadas.push_back("setPointCloud");
    recebidos = p;
  }
  void do_filtering(cloth::tvetorint& g, cloth::tvetorint& o, bool exportCloth) override {
    chamadas.push_back("do_filtering");
    exportou = exportCloth;
    g = {0, 1};
    o = {2};
  }
};

struct Troca {
  explicit Troca(cloth::ICsfLibrary* l) : anterior(cloth::SetCsfLibrary(l)) {}
  ~Troca() { cloth::SetCsfLibrary(anterior); }
  cloth::ICsfLibrary* anterior;
};

struct Estado {
  std::vector<P3> v;
  std::vector<uint8_t> diversos;
  std::vector<bool> invalido;
  bool operator==(const Estado&) const = default;
};
bool operator==(const P3& a, const P3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

Estado Foto(const TDelaunay& m) {
  Estado e;
  e.v = Vertices(m);
  for (Integer i = 1; i < m.tPoints; ++i) {
    e.diversos.push_back(m.Vertex[i].Diversos);
    e.invalido.push_back(m.Vertex[i].invalido);
  }
  return e;
}

class SmoothingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<TfrmVisualizaGL>();
    QApplication::processEvents();
  }
  void TearDown() override {
    EXPECT_TRUE(dialogs.unhandled().empty());
    w.reset();
  }
  platform::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmVisualizaGL> w;
};

}  // namespace

TEST_F(SmoothingWindow, SuavizarSmoothsMaterialAndRestoresTheWindow) {
  Grade(*w->doc.Material, 4, 10);
  w->doc.Material->Vertex[13].z = 15;
  w->Button43->click();
  EXPECT_LT(w->doc.Material->Vertex[13].z, 15);
  EXPECT_TRUE(w->Button2->isEnabled());
  EXPECT_FALSE(w->doc.calculandoVolume);
  EXPECT_FALSE(w->doc.elevando);
  EXPECT_EQ(w->pb1->Position(), 0);
  EXPECT_TRUE(dialogs.texts().empty());
}

// Fewer triangles than progress steps: the progress still advances without a zero step.
TEST_F(SmoothingWindow, SuavizarOnASingleTriangle) {
  Montar(*w->doc.Material, {{0, 0, 6}, {2, -1, 0}, {3, 2, 0}}, {{1, 2, 3}});
  w->Button43->click();
  EXPECT_DOUBLE_EQ(w->doc.Material->Vertex[1].z, 3);
  EXPECT_TRUE(w->Button2->isEnabled());
}

TEST_F(SmoothingWindow, SuavizarWithoutAModelDoesNothing) {
  const Estado antes = Foto(*w->doc.Material);
  w->Button43->click();
  EXPECT_TRUE(Foto(*w->doc.Material) == antes);
  EXPECT_TRUE(w->Button2->isEnabled());
}

// The filter receives exactly the model's points, the last one included and nothing at the
// origin, so the cloth spans the survey alone; its classification leaves the model and its
// selection as they were.
// A compacted model (a volume calculation's) has its last point in slot tPoints.
TEST_F(SmoothingWindow, ClothFilterCallsInOrderAndLeavesTheModel) {
  for (const bool compactado : {false, true}) {
    SCOPED_TRACE(compactado);
    Grade(*w->doc.Material, 2, 3);
    if (compactado) --w->doc.Material->tPoints;  // the last corner is used by a triangle
    const Integer ultimo = w->doc.Material->UltimoPonto();
    ASSERT_EQ(ultimo, 9);
    for (Integer i = 1; i <= ultimo; ++i) {
      w->doc.Material->Vertex[i].x += 5000;
      w->doc.Material->Vertex[i].y += 7000;
    }
    w->doc.Material->Vertex[5].Diversos = 1;
    w->doc.Material->Vertex[4].invalido = true;  // deleted: no longer a point of the model
    const Estado antes = Foto(*w->doc.Material);
    Gravador g;
    Troca t(&g);
    w->Button44->click();
    EXPECT_EQ(g.chamadas, (std::vector<std::string>{"Carregar", "CSF 0", "setPointCloud", "do_filtering"}));
    std::vector<std::array<double, 3>> pontos, recebidos;
    for (Integer i = 1; i <= ultimo; ++i)
      if (i != 4) pontos.push_back({w->doc.Material->Vertex[i].x, w->doc.Material->Vertex[i].y, w->doc.Material->Vertex[i].z});
    for (const cloth::tcsfpoint& p : g.recebidos) recebidos.push_back({p.x, p.y, p.z});
    EXPECT_EQ(recebidos, pontos);
    EXPECT_FALSE(g.exportou);
    EXPECT_TRUE(Foto(*w->doc.Material) == antes);
    EXPECT_TRUE(dialogs.texts().empty());
  }
}

TEST_F(SmoothingWindow, ClothFilterThatCannotLoadStopsAfterItsMessage) {
  struct Caso {
    cloth::ICsfLibrary::TCarga carga;
    const char* texto;
  };
  const std::string semBiblioteca =
      "Erro ao carregar arquivo DLL. É necessário o arquivo DLL " + platform::FixedFolder() + "/CSF.dll";
  for (const Caso& k : {Caso{cloth::ICsfLibrary::TCarga::SemBiblioteca, semBiblioteca.c_str()},
                        Caso{cloth::ICsfLibrary::TCarga::SemFuncoes, "Erro ao carregar funções do arquivo DLL"}}) {
    dialogs.clear();
    Gravador g;
    g.carga = k.carga;
    Troca t(&g);
    w->Button44->click();
    EXPECT_EQ(g.chamadas, std::vector<std::string>{"Carregar"});
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{k.texto});
  }
}

// The built-in filter on the models the window can hold: none, a single point, a flat grid.
TEST_F(SmoothingWindow, BuiltInClothFilterOnSmallModels) {
  w->Button44->click();
  Montar(*w->doc.Material, {{5, 5, 1}}, {});
  w->Button44->click();
  Grade(*w->doc.Material, 3, 2);
  const Estado antes = Foto(*w->doc.Material);
  w->Button44->click();
  EXPECT_TRUE(Foto(*w->doc.Material) == antes);
  EXPECT_TRUE(dialogs.texts().empty());
}
