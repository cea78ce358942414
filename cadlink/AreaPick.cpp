#include <algorithm>
#include <cmath>
#include <numeric>

#include "cadlink/CadCommands.h"

namespace {
std::function<void()>& Restaura() {
  static std::function<void()> f;
  return f;
}
}  // namespace

void DefinirRestauraAplicacao(std::function<void()> f) { Restaura() = std::move(f); }

UVolume::Tpontos SelecionaLinhanoAutoCAD() {
  UVolume::Tpontos pts;
  try {
    if (!abrecad()) return {};
    cad::Document& d = acad.ole->ActiveDocument();
    cad::SelectionSets& sets = d.SelectionSetsCol();
    try {
      bool existe = false;
      for (int i = 0; i < sets.Count() && !existe; ++i) existe = sets.Item(i).Name() == "TEMP";
      if (!existe) sets.Add("TEMP");
    } catch (...) {
    }
    cad::SelectionSet& obj = sets.Item("TEMP");
    obj.Clear();
    MostraJanela(acad.hwnd);
    obj.SelectOnScreen();
    if (Restaura()) Restaura()();
    MostraJanela(JanelaAplicacao());
    const cad::Entity& e = obj.Item(0);
    // Every value is read: a long polyline is not cut at a fixed count.
    std::vector<double> v;
    for (int i = 0;; ++i) {
      try {
        v.push_back(e.Coordinate(i));
      } catch (const cad::CadError&) {
        break;
      }
    }
    // A lightweight polyline gives x, y per vertex; a 3D polyline (or a face) x, y, z, whose
    // values read as pairs would make a polygon of elevations and coordinates mixed.
    const size_t k = e.type == "POLYLINE" || e.type == "3DFACE" ? 3 : 2;
    const int n = static_cast<int>(std::nearbyint(static_cast<double>(v.size()) / static_cast<double>(k)));
    const auto valor = [&](size_t i) { return i < v.size() ? v[i] : 0.0; };
    for (int j = 0; j < n; ++j) {
      UVolume::TPonto p;
      p.x = valor(k * static_cast<size_t>(j));
      p.y = valor(k * static_cast<size_t>(j) + 1);
      pts.Append(p);
    }
    if (pts.Length() > 0) {
      const UVolume::TPonto& a = pts[0];
      const UVolume::TPonto& b = pts[pts.Length() - 1];
      if (std::fabs(b.x - a.x) > 0.001 || std::fabs(b.y - a.y) > 0.001) {
        UVolume::TPonto c;
        c.x = a.x;
        c.y = a.y;
        pts.Append(c);
      }
    }
    return pts;
  } catch (...) {
    return {};
  }
}

void ReduzTranslacao(const TDelaunay& TheMesh, UVolume::Tpontos& area) {
  for (UVolume::TPonto& p : area) {
    p.x -= TheMesh.TranslacaoX;
    p.y -= TheMesh.TranslacaoY;
    p.z -= TheMesh.TranslacaoZ;
  }
}

bool AdicionaPts(UVolume::Tpontos& pts, const UVolume::TPonto& pt) {
  UVolume::TPonto p;
  p.x = pt.x;
  p.y = pt.y;
  pts.Append(p);
  return true;
}

UVolume::Tpontos ContornoNuvem(const TDelaunay& m, UVolume::Extended st) {
  // An index sorted by x: sorting the vertices themselves would leave the triangles naming
  // other vertices.
  const Integer ultimo = m.UltimoPonto();
  std::vector<Integer> idx;
  for (Integer i = 1; i <= ultimo; ++i) idx.push_back(i);
  std::stable_sort(idx.begin(), idx.end(), [&](Integer a, Integer b) { return m.Vertex[a].x < m.Vertex[b].x; });
  UVolume::Tpontos out;
  if (idx.empty()) return out;

  std::vector<Integer> listaMax{idx[0]}, listamin;
  UVolume::Extended fim = m.Vertex[idx[0]].x + st;
  UVolume::Extended maior = -9e99L, menor = 9e99L;
  Integer iMaior = -1, iMenor = -1;
  // A slice where no point was recorded adds nothing.
  const auto fecha = [&] {
    if (iMaior >= 0) listaMax.push_back(iMaior);
    if (iMenor >= 0) listamin.push_back(iMenor);
  };
  for (size_t k = 1; k < idx.size(); ++k) {
    const dVertex& v = m.Vertex[idx[k]];
    if (v.x > fim) {
      fim = v.x + st;
      fecha();
      maior = -9e99L;
      menor = 9e99L;
      iMaior = iMenor = -1;
    }
    if (v.y > maior) {
      maior = v.y;
      iMaior = idx[k];
    }
    if (v.y < menor) {
      menor = v.y;
      iMenor = idx[k];
    }
  }
  // The last slice too, or the eastern end of the cloud would be cut off.
  fecha();

  Integer anterior = -1;
  const auto adiciona = [&](Integer i) {
    if (i == anterior) return;  // one vertex both highest and lowest of the turning slice
    anterior = i;
    UVolume::TPonto p;
    p.x = m.Vertex[i].x;
    p.y = m.Vertex[i].y;
    AdicionaPts(out, p);
  };
  for (Integer i : listaMax) adiciona(i);
  for (auto it = listamin.rbegin(); it != listamin.rend(); ++it) adiciona(*it);
  return out;
}
