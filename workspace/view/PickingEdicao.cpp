/*
 * Keeps the selection, deletion and hidden marks of a triangulation's vertices (1 .. UltimoPonto)
 * and triangles (1 .. UltimoTriangulo). The bulk operations go through ParaCada, which hands each
 * item's Diversos byte to a small lambda. Deleting and recovering also turn the items'
 * Invalido/invalido flags off and on. For a set of vertices, ParaTriangulosDosVertices finds their
 * triangles in a single pass. A triangle is switched back on only when all three of its corners
 * are real points below tPoints.
 */
#include "workspace/view/PickingEdicao.h"

#include <algorithm>
#include <vector>

#include "platform/Formatacao.h"
#include "triangulation/Flags.h"

namespace view {

namespace {

// Visits vertices first, then triangles, and passes each item's flag byte by reference so the
// lambda changes it in place.
template <class F>
void ParaCada(TDelaunay& m, bool vertices, bool triangulos, F f) {
  if (vertices)
    for (Integer i = 1, n = m.UltimoPonto(); i <= n; ++i) f(m.Vertex[i].Diversos);
  if (triangulos)
    for (Integer i = 1, n = m.UltimoTriangulo(); i <= n; ++i) f(m.Triangle[i].Diversos);
}

// True when k is any of the triangle's three corners.
bool Usa(const dTriangle& t, Integer k) { return t.vv0 == k || t.vv1 == k || t.vv2 == k; }

// True only when every corner lies in 0 .. tPoints - 1. For example, with tPoints = 100, a
// triangle on vertex 100 fails.
bool SobrePontos(const TDelaunay& m, const dTriangle& t) {
  return t.vv0 < m.tPoints && t.vv1 < m.tPoints && t.vv2 < m.tPoints && t.vv0 >= 0 && t.vv1 >= 0 && t.vv2 >= 0;
}

// One pass over the triangles for a set of vertices: the result of calling the per-vertex
// routine for each of them, without a pass per vertex.
template <class F>
void ParaTriangulosDosVertices(TDelaunay& m, const std::vector<char>& marca, F f) {
  // Indices that are negative or past the mark array read as unmarked, so a triangle with a bad
  // corner is never passed to f through that corner.
  const Integer nv = static_cast<Integer>(marca.size());
  auto marcado = [&](Integer k) { return k >= 0 && k < nv && marca[size_t(k)]; };
  // Each triangle is handed to f at most once, even when two or three of its corners are marked.
  for (Integer i = 1, n = m.UltimoTriangulo(); i <= n; ++i) {
    dTriangle& t = m.Triangle[i];
    if (marcado(t.vv0) || marcado(t.vv1) || marcado(t.vv2)) f(t);
  }
}

}  // namespace

void LimparSelecao(TDelaunay& m, bool v, bool t) {
  ParaCada(m, v, t, [](uint8_t& d) { ClearBit(d, kBitSelecionado); });
}

void SelecionarTudo(TDelaunay& m, bool v, bool t) {
  ParaCada(m, v, t, [](uint8_t& d) { SetBit(d, kBitSelecionado); });
}

// Flips every item in the chosen groups, so calling it twice restores the selection.
void InverterSelecao(TDelaunay& m, bool v, bool t) {
  ParaCada(m, v, t, [](uint8_t& d) { InvertBit(d, kBitSelecionado); });
}

// Stops at the first selected item, checking vertices before triangles. Only the selected bit is
// read, so hidden items count.
bool ExisteSelecionado(const TDelaunay& m, bool v, bool t) {
  if (v)
    for (Integer i = 1, n = m.UltimoPonto(); i <= n; ++i)
      if (GetBit(m.Vertex[i].Diversos, kBitSelecionado)) return true;
  if (t)
    for (Integer i = 1, n = m.UltimoTriangulo(); i <= n; ++i)
      if (GetBit(m.Triangle[i].Diversos, kBitSelecionado)) return true;
  return false;
}

// Switches off every live triangle on vertex k and clears its mark. The vertex itself is left
// alone, and triangles that are already off keep their bits.
void ApagaTrianguloPontoIndice(TDelaunay& m, Integer k) {
  for (Integer i = 1, n = m.UltimoTriangulo(); i <= n; ++i) {
    dTriangle& t = m.Triangle[i];
    if (!t.Invalido && Usa(t, k)) {
      ClearBit(t.Diversos, kBitSelecionado);
      t.Invalido = true;
    }
  }
}

// Switches on every triangle on k whose corners are all real points, however it was switched off.
// Its mark is cleared, including on triangles that were already on.
void RecuperaTrianguloApagadoPontoIndice(TDelaunay& m, Integer k) {
  for (Integer i = 1, n = m.UltimoTriangulo(); i <= n; ++i) {
    dTriangle& t = m.Triangle[i];
    if (Usa(t, k) && SobrePontos(m, t)) {
      ClearBit(t.Diversos, kBitSelecionado);
      t.Invalido = false;
    }
  }
}

void ApagarSelecionados(TDelaunay& m, bool v, bool t, bool apagaTriangulos) {
  if (v) {
    const Integer n = m.UltimoPonto();
    // Sized n + 1 so vertex n has a slot; slot 0 is never set.
    std::vector<char> apagados(size_t(n) + 1, 0);
    bool algum = false;
    for (Integer i = 1; i <= n; ++i) {
      dVertex& p = m.Vertex[i];
      if (!GetBit(p.Diversos, kBitSelecionado)) continue;
      ClearBit(p.Diversos, kBitSelecionado);
      p.invalido = true;
      // algum lets the triangle pass be skipped when no vertex was deleted.
      apagados[size_t(i)] = algum = true;
    }
    // Without apagaTriangulos, the triangles of a deleted vertex stay on.
    if (apagaTriangulos && algum)
      ParaTriangulosDosVertices(m, apagados, [](dTriangle& tr) {
        // Triangles already off are left untouched, so their bits keep their state.
        if (tr.Invalido) return;
        ClearBit(tr.Diversos, kBitSelecionado);
        tr.Invalido = true;
      });
  }
  // Runs after the vertex pass, so a triangle switched off through its vertex already has its mark
  // cleared and does not match here.
  if (t)
    for (Integer i = 1, n = m.UltimoTriangulo(); i <= n; ++i) {
      dTriangle& tr = m.Triangle[i];
      if (!GetBit(tr.Diversos, kBitSelecionado)) continue;
      ClearBit(tr.Diversos, kBitSelecionado);
      tr.Invalido = true;
    }
}

void RecuperarApagados(TDelaunay& m, bool v, bool t) {
  // Vertices first: their triangles come back unselected, triangles deleted on their own
  // come back selected.
  if (v) {
    // Takes every switched-off vertex, not only those that ApagarSelecionados deleted.
    const Integer n = m.UltimoPonto();
    std::vector<char> revividos(size_t(n) + 1, 0);
    bool algum = false;
    for (Integer i = 1; i <= n; ++i) {
      dVertex& p = m.Vertex[i];
      if (!p.invalido) continue;
      SetBit(p.Diversos, kBitSelecionado);
      p.invalido = false;
      revividos[size_t(i)] = algum = true;
    }
    if (algum)
      ParaTriangulosDosVertices(m, revividos, [&m](dTriangle& tr) {
        if (!SobrePontos(m, tr)) return;
        ClearBit(tr.Diversos, kBitSelecionado);
        tr.Invalido = false;
      });
  }
  if (t)
    for (Integer i = 1, n = m.UltimoTriangulo(); i <= n; ++i) {
      dTriangle& tr = m.Triangle[i];
      // Triangles with a corner outside the points stay off.
      if (!tr.Invalido || !SobrePontos(m, tr)) continue;
      SetBit(tr.Diversos, kBitSelecionado);
      tr.Invalido = false;
    }
}

// Only selected items are hidden, and they keep their selection.
void EsconderSelecionados(TDelaunay& m, bool v, bool t) {
  ParaCada(m, v, t, [](uint8_t& d) {
    if (GetBit(d, kBitSelecionado)) SetBit(d, kBitEscondido);
  });
}

// Shows every item in the chosen groups, selected or not.
void RecuperarEscondidos(TDelaunay& m, bool v, bool t) {
  ParaCada(m, v, t, [](uint8_t& d) { ClearBit(d, kBitEscondido); });
}

}  // namespace view
