#pragma once
// Navigation rules that do not need a window: the reset that fits the camera to the two
// models, the thinning steps, the elevation window of a pick, the nearest vertex to a pick
// ray and the coordinates pasted by the user.
#include <QVector3D>
#include <cstdint>
#include <optional>
#include <string>

#include "workspace/view/Camera.h"

class TDelaunay;

namespace view {

struct TResultadoReset {
  bool caixa = false;       // a model had a box; the camera moved
  QVector3D LocalInicial;   // centre of the box
  QVector3D tamanho;        // its size
};

// Fits the camera to both models (their boxes are computed on the way). With no model
// holding more than 3 vertex slots the camera stays where it is.
TResultadoReset ResetCamera(TViewCamera& cam, TDelaunay& material, TDelaunay& planoRef);

// Thinning step while moving: one per 100000 vertex slots (halves to even), at least 1.
int32_t ValStepViewDe(int32_t tPoints);
// Thinning step at rest with "show only part of the points".
int32_t StepViewParcial(int32_t valStepView);

// Elevation window of a depth pick for the shown models; empty when no rule applies.
struct TJanelaCota {
  double zmin = 0, zmax = 0;
};
std::optional<TJanelaCota> JanelaCota(const TDelaunay& material, bool materialVisivel, const TDelaunay& planoRef,
                                      bool refVisivel);
// Whether a depth pick stands: the pixel shows the scene (depth 1, the far end of the view, is
// background) and the point's elevation lies in the window.
bool DentroJanela(const std::optional<TJanelaCota>& j, float profundidade, float z);

// Vertex nearest to the line through perto and longe, deleted and hidden ones passed over;
// longe when none is chosen.
QVector3D PontoMaisProximo2D(const TDelaunay& material, const TDelaunay& planoRef, const QVector3D& perto,
                             const QVector3D& longe);

// The three boxes of "Centralizar Vista" filled from a pasted text; empty when the text
// carries neither form.
struct TColado {
  std::string este, norte, cota;
};
std::optional<TColado> InterpretaColado(const std::string& s);

}  // namespace view

namespace view {
// A number as "%10.3n" shows it: 3 decimals, thousands separated, right-aligned in 10.
std::string FormatoN(double v, int largura = 10, int decimais = 3);
}  // namespace view
