// The view drawn from its retained vertex buffers against the same scene drawn one primitive
// at a time (run under Xvfb): every scene kind must give the same picture, pixel for pixel,
// the same counts, and the buffers are rebuilt only when what they hold changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "support/TestFiles.h"
#include "tests/workspace/GlWindowFixture.h"
#include "tests/workspace/ViewFixture.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/view/Cena.h"
#include "workspace/view/Contornos.h"
#include "workspace/view/Cores.h"
#include "workspace/view/Navegacao.h"
#include "workspace/view/SceneViewer.h"
#include "workspace/view/Texturas.h"

namespace {

// Everything one frame draws: a measured and a reference terrain, their normals, texture slots, an
// area outline and the scene input e, which the constructor points at these members.
struct Cena {
  std::unique_ptr<TDelaunay> mat = viewtest::Terreno(30, 2, 100, 7), ref = viewtest::Terreno(24, 2, 96, 99);
  std::vector<view::TNormal> normal, rnormal;
  TTexturas texturas;
  UVolume::Tpontos area;
  view::TCenaEntrada e;
  bool combinado = false;

  // Copying is deleted because e, and the contour callback through this, hold pointers into this
  // object, so a copy would still draw the original's models.
  Cena(const Cena&) = delete;
  Cena() {
    view::CalculaNormais(*mat, normal, 5);
    view::CalculaNormais(*ref, rnormal, 1);
    // Spectrum colours, not red, are the starting scheme; cases that want others call Cores again
    // after construction.
    Cores(true, false);
    e.material = mat.get();
    e.planoRef = ref.get();
    e.normal = &normal;
    e.rnormal = &rnormal;
    e.area = &area;
    e.texturas = &texturas;
    e.arquivoaberto = true;
    e.texturaDaImagem = texturas::TexturaDaImagem;
    // The callback reads combinado when it runs, so a case that sets it after construction still
    // changes the drawing.
    e.curvas = [this](view::TDrawSink& s, const view::TFrustum& f) {
      view::desenhacurvasdenivel(s, f, mat.get(), ref.get(), combinado);
    };
  }
  // Each model is coloured with the other as its partner; as the colour tests show, elevations
  // then map over both models' range, so equal elevations get equal colours.
  void Cores(bool spectrum, bool vermelho) {
    view::DefinirCoresModelo(*mat, *ref, spectrum, vermelho);
    view::DefinirCoresModelo(*ref, *mat, spectrum, vermelho);
  }
};

class ViewBuffersGL : public ::testing::Test {
 protected:
  // The viewer is shown and events are pumped for up to five seconds until its OpenGL context is
  // valid; without one the test stops here.
  void SetUp() override {
    v = std::make_unique<view::TSceneViewer>();
    v->resize(360, 280);
    v->show();
    QElapsedTimer t;
    t.start();
    while (!v->isValid() && t.elapsed() < 5000) QApplication::processEvents();
    ASSERT_TRUE(v->isValid()) << "no OpenGL on this display";
    // Each frame copies its frustum into the scene input before drawing and keeps the counts for
    // Quadro. cena is read when the frame is drawn, so a scene replaced later is the one drawn.
    v->onRender = [this](view::TDrawSink& s, const view::TFrustum& f) {
      cena->e.frustum = f;
      contagem = view::PilhasRender(s, cena->e);
    };
    view::ResetCamera(v->camera, *cena->mat, *cena->ref);
  }
  void TearDown() override {
    // The viewer goes first, then the texture images set through texturas::DefinirImagemTextura
    // are cleared, so a later test does not start with them.
    v.reset();
    texturas::LimparImagensTextura();
  }

  // The mode must be set before the grab, which draws the frame and fills contagem; the counts are
  // read only afterwards. Both grabs are converted to RGB32 so pixels compare as equal values.
  QImage Quadro(bool imediato, view::TCenaContagem& n) {
    v->desenhoImediato = imediato;
    QImage img = v->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    n = contagem;
    return img;
  }

  // The scene both ways: the same pixels and counts; false when the frame shows nothing.
  void Compara(const std::string& nome) {
    SCOPED_TRACE(nome);
    view::TCenaContagem a, b;
    // The immediate drawing is the reference; the retained one is drawn second from the same scene
    // and camera.
    const QImage oraculo = Quadro(true, a);
    const QImage retido = Quadro(false, b);
    ASSERT_EQ(oraculo.size(), retido.size());
    int diferentes = 0, pintados = 0;
    for (int y = 0; y < oraculo.height(); ++y)
      for (int x = 0; x < oraculo.width(); ++x) {
        diferentes += oraculo.pixel(x, y) != retido.pixel(x, y);
        // The mask drops the alpha byte, so only non-black RGB counts as painted; more than 200
        // such pixels keeps two empty frames from passing as equal.
        pintados += (oraculo.pixel(x, y) & 0xFFFFFF) != 0;
      }
    EXPECT_EQ(diferentes, 0);
    EXPECT_GT(pintados, 200) << "the scene should show something";
    EXPECT_EQ(a.pontosMaterial, b.pontosMaterial);
    EXPECT_EQ(a.triangulosMaterial, b.triangulosMaterial);
    EXPECT_EQ(a.pontosRef, b.pontosRef);
  }

  // Built in its initialiser, before SetUp, whose camera reset and render callback need a scene.
  std::unique_ptr<Cena> cena = std::make_unique<Cena>();
  view::TCenaContagem contagem;
  std::unique_ptr<view::TSceneViewer> v;
};

TEST_F(ViewBuffersGL, EverySceneKindGivesThePictureOfTheImmediateDrawing) {
  struct Caso {
    const char* nome;
    std::function<void(Cena&, view::TSceneViewer&)> prepara;
  };
  const Caso casos[] = {
      {"smooth, lit, spectrum colours", [](Cena&, view::TSceneViewer&) {}},
      {"flat", [](Cena&, view::TSceneViewer& v) { v.sombreamentoSuave = false; }},
      {"wireframe", [](Cena&, view::TSceneViewer& v) { v.arame = true; }},
      {"no lighting, file colours",
       [](Cena& c, view::TSceneViewer& v) {
         v.iluminacao = false;
         c.Cores(false, false);
       }},
      {"face culling", [](Cena&, view::TSceneViewer& v) { v.faceCulling = true; }},
      {"slope colours", [](Cena& c, view::TSceneViewer&) { c.e.corPelaNormal = true; }},
      {"selected, hidden and deleted triangles and points",
       [](Cena& c, view::TSceneViewer&) {
         // The steps 7, 11 and 13 overlap on some triangles: triangle 36 gets both bit 2 and bit
         // 4.
         for (int i = 1; i <= c.mat->HowMany; i += 7) c.mat->Triangle[i].Diversos |= 2;
         for (int i = 3; i <= c.mat->HowMany; i += 11) c.mat->Triangle[i].Diversos |= 4;
         for (int i = 5; i <= c.mat->HowMany; i += 13) c.mat->Triangle[i].Invalido = true;
         // Bit 4 is added only where i is divisible by 3: i = 12 gets 2 | 4 = 6, i = 7 gets 2.
         for (int i = 2; i <= c.ref->HowMany; i += 5) c.ref->Triangle[i].Diversos |= 2 | 4 * (i % 3 == 0);
         for (int i = 1; i <= c.mat->tPoints; i += 9) c.mat->Vertex[i].Diversos |= 2;
         for (int i = 4; i <= c.ref->tPoints; i += 6) c.ref->Vertex[i].Diversos |= 4;
         c.Cores(true, true);
         c.e.corPelaNormal = true;
       }},
      {"point view with points lacking a reference elevation",
       [](Cena& c, view::TSceneViewer& v) {
         v.iluminacao = false;
         c.e.pointView = true;
         c.e.pointSize = 2;
         for (int i = 1; i <= c.mat->tPoints; i += 17) c.mat->Vertex[i].Diversos |= 16;
         for (int i = 2; i <= c.mat->tPoints; i += 23) c.mat->Vertex[i].invalido = true;
         for (int i = 3; i <= c.mat->tPoints; i += 29) c.mat->Vertex[i].Diversos |= 4;
       }},
      {"reference points over its triangles",
       [](Cena& c, view::TSceneViewer&) {
         c.e.pontosRef = true;
         c.e.pointSize = 3;
       }},
      {"contour lines, combined view, area",
       [](Cena& c, view::TSceneViewer&) {
         c.e.desenhaCurvas = true;
         c.combinado = true;
         c.area = {{5, 5, 104}, {50, 8, 104}, {40, 45, 104}, {5, 5, 104}};
       }},
      {"measured model hidden", [](Cena& c, view::TSceneViewer&) { c.e.pilhaOculta = true; }},
      {"moving: every third point of both models",
       [](Cena& c, view::TSceneViewer&) {
         c.e.stepview = 3;
         c.e.pointSize = 2;
         for (int i = 3; i <= c.mat->tPoints; i += 7) c.mat->Vertex[i].Diversos |= 4 | 16;
         for (int i = 6; i <= c.ref->tPoints; i += 5) c.ref->Vertex[i].invalido = true;
       }},
      {"textures, with corners on no image",
       [](Cena& c, view::TSceneViewer&) {
         QImage a(8, 8, QImage::Format_RGB32), b(4, 4, QImage::Format_RGB32);
         for (int y = 0; y < 8; ++y)
           for (int x = 0; x < 8; ++x) a.setPixel(x, y, qRgb(30 * x, 255 - 30 * y, 90));
         b.fill(qRgb(250, 250, 0));
         texturas::DefinirImagemTextura(0, a);
         texturas::DefinirImagemTextura(1, b);
         // One slot per vertex plus slot 0, since vertices are numbered from 1.
         c.texturas.assign(size_t(c.mat->tPoints) + 1, TTextura{});
         for (int i = 1; i <= c.mat->tPoints; ++i) {
           const dVertex& p = c.mat->Vertex[i];
           TTextura& t = c.texturas[size_t(i)];
           // Image 0 below x 20, image 1 from 20 to 40, none beyond or above y 45, so some
           // triangles mix corners with and without an image; x 30, y 30 gives image 1 at u 0.75,
           // v 0.5.
           t.img = p.x < 20 ? 0 : p.x < 40 ? 1 : -1;
           if (p.y > 45) t.img = -1;
           t.u = float(p.x / 40);
           t.v = float(p.y / 60);
         }
         c.e.textura = true;
       }},
  };
  for (const Caso& k : casos) {
    // A fresh scene each case keeps one case's flags and colours out of the next; the viewer lives
    // on, so its switches are reset by hand.
    cena = std::make_unique<Cena>();
    v->sombreamentoSuave = true;
    v->arame = v->faceCulling = false;
    v->iluminacao = true;
    view::ResetCamera(v->camera, *cena->mat, *cena->ref);
    v->camera.MoveAroundPivotPoint(v->camera.alvo, 25, 30);  // oblique: slopes catch the light
    k.prepara(*cena, *v);
    ASSERT_NO_FATAL_FAILURE(Compara(k.nome));
    // Closer in: part of each model lies outside the view and is left out.
    v->camera.AjustaDistanciaAlvo(600);
    ASSERT_NO_FATAL_FAILURE(Compara(std::string(k.nome) + ", closer"));
  }
}

TEST_F(ViewBuffersGL, BuffersAreRebuiltOnlyWhenWhatTheyHoldChanges) {
  view::TCenaContagem n;
  // The first retained frame builds the buffers; later counts are measured from this one.
  Quadro(false, n);
  const int64_t feitos = v->buffers.construcoes;
  EXPECT_GT(feitos, 0);
  v->camera.AjustaDistanciaAlvo(300);
  Quadro(false, n);
  EXPECT_EQ(v->buffers.construcoes, feitos) << "the camera moved, nothing else";

  // Each change shows in the next frame, as the immediate drawing shows it.
  const std::function<void()> mudancas[] = {
      [&] { cena->mat->Triangle[40].Diversos |= 2; },
      [&] { cena->mat->Triangle[41].Diversos |= 4; },
      [&] { cena->mat->Vertex[50].z += 3; view::CalculaNormais(*cena->mat, cena->normal, 5); },
      [&] { cena->mat->CorExtra[60] = dCorRGB{1, 2, 3}; },
      [&] { cena->mat->Vertex[70].r ^= 255; },
      [&] { cena->mat->Vertex[80].Diversos |= 4; },
      [&] { cena->normal[30] = view::TNormal{0, 0, -1}; },
      [&] { cena->ref->Triangle[9].Invalido = true; },
      [&] { cena->e.corPelaNormal = true; },
  };
  // Each change stays in place for the following ones; Compara draws immediately and then from the
  // buffers, and exactly one rebuild must follow, so the retained frame is rebuilt once and still
  // matches.
  for (size_t i = 0; i < std::size(mudancas); ++i) {
    mudancas[i]();
    const int64_t antes = v->buffers.construcoes;
    ASSERT_NO_FATAL_FAILURE(Compara("change " + std::to_string(i)));
    EXPECT_EQ(v->buffers.construcoes, antes + 1) << "change " << i;
  }
}

}  // namespace

namespace {

// The program as the user sees it: a point file opened and triangulated through the main
// window, shown as triangles and then in point view with the reference points of the tools
// tab, each frame the same from the buffers as one primitive at a time.
class ViewBuffersWindowGL : public GlWindowTest {};

TEST_F(ViewBuffersWindowGL, AnOpenedFileLooksTheSameEitherWay) {
  // The window size is fixed before any file is opened, so both grabs come from one framebuffer
  // size.
  ASSERT_NO_FATAL_FAILURE(AbreJanela(900, 700));
  std::string s;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j)
      s += std::to_string(512000 + 5 * i) + " " + std::to_string(7456000 + 5 * j + (i % 3)) + " " +
           std::to_string(800 + (i * j) % 7) + "\r\n";
  testsupport::WriteFile(dir.file("pontos.txt"), s);
  // The dialog answer must be queued before the click that opens the dialog, or that click would
  // find no path to take.
  dialogs.QueueOpen({dir.file("pontos.txt")});
  w->Button35->click();
  w->edTamTri->setText("20");
  w->Button2->click();
  w->ACSpectrum->trigger();
  // More than one triangle is required so the comparison is not made on an empty model.
  ASSERT_GT(w->doc.Material->HowMany, 1);
  // The two grabs are compared as whole images with ==, so a single differing pixel fails.
  auto compara = [&](const char* nome) {
    v->desenhoImediato = true;
    const QImage a = v->grabFramebuffer();
    v->desenhoImediato = false;
    const QImage b = v->grabFramebuffer();
    EXPECT_TRUE(a == b) << nome;
  };
  compara("triangles");
  // Switching to point view redraws the same opened model, so the second comparison covers the
  // point drawing path alone.
  w->AcPointView->trigger();
  compara("point view");
}

}  // namespace
