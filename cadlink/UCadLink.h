#pragma once
// The connection to the running CAD program and the drawing primitives the CAD commands
// are built from.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cadlink/CadApi.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"

// The CAD connection record; one instance, `acad`, for the whole run.
struct tAcadParams {
  std::shared_ptr<cad::Application> ole;  // empty until the first attachment
  int32_t versao = 0;
  cad::HWND hwnd = 0;
  cad::Var viewsize, viewctr, vsmax, vsmin;
  std::string NomeSelecao;
  std::string TextoVersaoCad;
  std::string ExecutavelCad;
  bool ehBricsCad = false;
  bool ehGstarCad = false;
};

extern tAcadParams acad;

// The class names tried, in order.
const std::vector<std::string>& NomesClasseCad();

// Attaches to the running CAD program; false (after its message) when none answers.
bool abrecad();
std::string CriaNomeSelecao(const std::string& nomeatual);
cad::SelectionSet& CAD_InicializaSelecao(const std::string& sel);
void Cad_CriaLayerAtivo(const std::string& NomeLayer, int corlayer);
cad::Entity& Cad_DesenhaTriangulo(TDelaunay& TheMesh, Integer id);
cad::Entity& Cad_DesenhaPolilinha(const UVolume::Tpontos& pts, UVolume::Extended TranslacaoX,
                                  UVolume::Extended TranslacaoY);
cad::SelectionSet& Cad_SelecionaCurvas();
bool Cad_SendCommand(const std::string& cmd);
// The picked point; nullopt when the user cancelled.
std::optional<cad::Pt> Cad_SelecionaCoordenadaManual(const std::string& texto);
cad::Pt AcPoint(double X, double Y, double Z);
UVolume::Extended eang(UVolume::Extended a);
cad::Entity& Cad_InsereTexto(const cad::Pt& points, const std::string& txt, const std::string& estilo,
                             double alt, double rot, int alin, int cor);
std::string GetWinDir();
void Cad_CriaEstiloTexto(const std::string& estilo);
bool ForceForegroundWindow(cad::HWND hwnd);
bool MostraJanela(cad::HWND h);
UVolume::TPonto PontoDelaunay(const TDelaunay& TheMesh, Integer i);
Integer IndicePontoDelaunay(const TDelaunay& TheMesh, double x, double y);

// The desktop side, set by the main window: its own handle and how a window is brought to
// the front (true when it is the foreground window afterwards).
void DefinirJanelaAplicacao(cad::HWND h);
cad::HWND JanelaAplicacao();
void DefinirTrazerParaFrente(std::function<bool(cad::HWND)> f);
