// "Suavizar" and "Cloth Simulation Filter" of the tab "Ferramentas".
#include <QPushButton>
#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/qt/QtProgress.h"
#include "platform/qt/QtGuard.h"
#include "triangulation/Delaunay.h"
#include "workspace/UVisualizaGL.h"
#include "workspace/filters/Cloth.h"
#include "workspace/filters/Smoothing.h"

void TfrmVisualizaGL::ConectarSuavizacao() {
  platform::ConnectGuarded(Button43, &QPushButton::clicked, this, "Button43Click", &TfrmVisualizaGL::Button43Click);
  platform::ConnectGuarded(Button44, &QPushButton::clicked, this, "Button44Click", &TfrmVisualizaGL::Button44Click);
}

void TfrmVisualizaGL::Button43Click() { SuavizarModelo(*doc.Material); }

void TfrmVisualizaGL::SuavizarModelo(TDelaunay& model) {
  // The view draws no model meanwhile; the remembered flag comes back even on an error.
  struct Flag {
    bool& calculandoVolume;
    bool previous = calculandoVolume;
    explicit Flag(bool& f) : calculandoVolume(f) { calculandoVolume = true; }
    ~Flag() { calculandoVolume = previous; }
  } flag{doc.calculandoVolume};
  Button2->setEnabled(false);
  model.Parar = false;
  pb1->SetVisible(true);
  platform::SetBusy(true);

  filters::SuavizarVertices(model, pb1);
  // The volumes shown were measured on the surface before it was smoothed.
  if (&model == doc.Material || &model == doc.PlanoRef) LimparResultados();

  if (model.HowMany >= 1 && model.Triangle.Count() > model.HowMany)
    model.QuickSortTrianguloNormal(model.Triangle, model.Vertex, 1, model.UltimoTriangulo());
  CalculaNormaisTriangulos();
  CalculaLocalDasTexturas(model);
  DefinirCores();

  doc.elevando = false;
  pb1->SetPosition(0);
  model.Parar = false;
  Button2->setEnabled(true);
  pb1->SetVisible(false);
  if (GLSceneViewer) GLSceneViewer->update();
  platform::SetBusy(false);
}

int32_t TfrmVisualizaGL::CarregaCSF() {
  switch (cloth::CsfLibrary().Carregar()) {
    case cloth::ICsfLibrary::TCarga::Ok:
      return 0;
    case cloth::ICsfLibrary::TCarga::SemBiblioteca:
      platform::ShowMessage("Erro ao carregar arquivo DLL. É necessário o arquivo DLL " +
                            platform::FixedPath("c:\\tarvesso\\CSF.dll"));
      return 1;
    case cloth::ICsfLibrary::TCarga::SemFuncoes:
      platform::ShowMessage("Erro ao carregar funções do arquivo DLL");
      return 1;
  }
  return 1;
}

void TfrmVisualizaGL::Button44Click() {
  if (CarregaCSF() != 0) return;
  cloth::ICsfLibrary& csf = cloth::CsfLibrary();
  const int32_t indice = 0;
  csf.CSF(&indice);

  // Exactly the model's points, in vertex order: no point of it left out and no record at the
  // origin, which would stretch the cloth over the empty land between (deleted points likewise).
  const TDelaunay& m = *doc.Material;
  cloth::tcsfpointcloud pontos;
  const int32_t ultimo = m.UltimoPonto();
  pontos.reserve(static_cast<size_t>(std::max(ultimo, 0)));
  for (int32_t i = 1; i <= ultimo; ++i)
    if (!m.Vertex[i].invalido) pontos.push_back({m.Vertex[i].x, m.Vertex[i].y, m.Vertex[i].z});
  csf.setPointCloud(pontos);

  cloth::tvetorint chao, foraDoChao;
  csf.do_filtering(chao, foraDoChao, false);
  // The classification is not applied: the model, its selection and the view stay as they are.
}
