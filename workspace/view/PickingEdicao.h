#pragma once
// What is done with the selection marks of a model: clear, select all, invert, delete,
// recover, hide and show. Each works on the points (1 .. UltimoPonto) and the triangles
// 1 .. HowMany, as the two flags ask, and leaves a model without arrays alone. The caller
// recomputes the display colours.
#include "triangulation/Delaunay.h"

namespace view {

void LimparSelecao(TDelaunay& m, bool vertices, bool triangulos);
void SelecionarTudo(TDelaunay& m, bool vertices, bool triangulos);
void InverterSelecao(TDelaunay& m, bool vertices, bool triangulos);
bool ExisteSelecionado(const TDelaunay& m, bool vertices, bool triangulos);
// A selected vertex is switched off (with every triangle using it when apagaTriangulos), a
// selected triangle too; their marks are cleared.
void ApagarSelecionados(TDelaunay& m, bool vertices, bool triangulos, bool apagaTriangulos);
// Switched-off vertices come back selected with their triangles unselected; switched-off
// triangles come back selected. Triangles on a vertex past the model's points (the enclosing
// vertices of a triangulation) stay off.
void RecuperarApagados(TDelaunay& m, bool vertices, bool triangulos);
void EsconderSelecionados(TDelaunay& m, bool vertices, bool triangulos);
void RecuperarEscondidos(TDelaunay& m, bool vertices, bool triangulos);

void ApagaTrianguloPontoIndice(TDelaunay& m, Integer k);
void RecuperaTrianguloApagadoPontoIndice(TDelaunay& m, Integer k);

}  // namespace view
