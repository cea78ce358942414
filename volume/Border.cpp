// Outer border of a triangulated surface as one closed polygon with elevations.
#include <algorithm>
#include <cmath>

#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

namespace UVolume {

namespace {

bool Junto(double ax, double ay, const TPonto& c) {
  return std::fabs(ax - c.x) < 1e-6 && std::fabs(ay - c.y) < 1e-6;
}

void Acrescenta(Tpontos& border, double x, double y) {
  TPonto p;
  p.x = x;
  p.y = y;
  border.Append(p);
}

}  // namespace

void OrdenarLinhas(TDelaunay& model, Tpontos& border, bool pararSemProgresso) {
  border = Tpontos();
  const int32_t L = model.tLinhas - 1;
  if (L <= 0) return;
  model.QuickSortLinhas(model.Linha, 1, L);
  Acrescenta(border, model.Linha[1].x1, model.Linha[1].y1);
  Acrescenta(border, model.Linha[1].x2, model.Linha[1].y2);
  model.Linha[1].Usada = true;

  int32_t k = 0;
  for (;;) {
    // One pass: at step i only lines numbered above i are candidates.
    const int32_t antes = border.Length();
    for (int32_t i = 1; i <= L; ++i) {
      const TPonto c = border.back();
      for (int32_t j = i + 1; j <= L; ++j) {
        dLinha& l = model.Linha[j];
        if (l.Usada) continue;
        if (Junto(l.x1, l.y1, c)) {
          Acrescenta(border, l.x2, l.y2);
          l.Usada = true;
          break;
        }
        if (Junto(l.x2, l.y2, c)) {
          Acrescenta(border, l.x1, l.y1);
          l.Usada = true;
          break;
        }
      }
    }
    // A pass that adds nothing leaves the state as it was, so every later pass would add
    // nothing too: the remaining passes can be skipped (a border with a hole would otherwise
    // cost L passes of L^2 comparisons).
    if (pararSemProgresso && border.Length() == antes) break;
    bool livre = false;
    for (int32_t j = 1; j <= L && !livre; ++j) livre = !model.Linha[j].Usada;
    if (k < L + 1 && livre) {
      ++k;
    } else {
      break;
    }
  }

  const TPonto first = border[0];
  Acrescenta(border, static_cast<double>(first.x), static_cast<double>(first.y));
  // The x buckets give the same triangle as the full scan, without a scan per border point.
  TIndiceJanelas indice;
  if (border.Length() >= 4 && IndiceCaixasEmUso()) indice = TIndiceJanelas(model);
  for (int32_t i = 0; i < border.Length(); ++i) {
    int32_t hint = -1;
    border[i].z = Interpola(model, hint, border[i].x, border[i].y, indice);
  }
}

void DeterminarBordaTriangulacao(TDelaunay& model, Tpontos& border) {
  // Rebind, never clear: `Area` may share the previous border.
  border = Tpontos();
  model.tLinhas = 1;
  model.OrdenarTrianguloseVizinhos(model, 1, model.UltimoTriangulo());
  const int32_t ultimo = std::min(model.UltimoTriangulo(), model.Vizinhos.Count() - 1);
  for (int32_t i = 1; i <= ultimo; ++i) {
    dTriangle& t = model.Triangle[i];
    const dVizinhos& v = model.Vizinhos[i];
    if (v.Vizinho_0_1 == -1 && v.Vizinho_1_2 == -1 && v.Vizinho_2_0 == -1) t.Invalido = true;
    if (t.Invalido) continue;
    const dVertex& a = model.Vertex[t.vv0];
    const dVertex& b = model.Vertex[t.vv1];
    const dVertex& c = model.Vertex[t.vv2];
    if (v.Vizinho_0_1 == -1) model.AddLine(a.x, a.y, b.x, b.y);
    if (v.Vizinho_1_2 == -1) model.AddLine(b.x, b.y, c.x, c.y);
    if (v.Vizinho_2_0 == -1) model.AddLine(c.x, c.y, a.x, a.y);
  }
  OrdenarLinhas(model, border);
}

}  // namespace UVolume
