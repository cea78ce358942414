// Cutting a surface to the calculation area: the triangles crossed by the area's edges are
// re-triangulated with the edges as break lines, then every triangle whose incentre lies
// outside the area is switched off. Vertices are never moved or deleted, only appended.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Runtime.h"
#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

namespace UVolume {

namespace {

int32_t UltimoTriangulo(const TDelaunay& model) {
  return std::min<int32_t>(model.HowMany, model.Triangle.Count() - 1);
}

bool VerticesExistem(const TDelaunay& model, const dTriangle& t) {
  const int32_t n = model.Vertex.Count();
  return t.vv0 >= 0 && t.vv0 < n && t.vv1 >= 0 && t.vv1 < n && t.vv2 >= 0 && t.vv2 < n;
}

tptLinha Linha(Extended e, Extended n) {
  tptLinha p;
  p.e = e;
  p.n = n;
  return p;
}

tptLinha LinhaDoVertice(const TDelaunay& model, int32_t v) { return Linha(model.Vertex[v].x, model.Vertex[v].y); }

TPonto PontoDe(const tptLinha& p) {
  TPonto r;
  r.x = p.e;
  r.y = p.n;
  return r;
}

void Acrescenta(tVia& l, int32_t v) {
  if (static_cast<int32_t>(l.via.size()) <= l.count) l.via.resize(static_cast<size_t>(l.count) + 1);
  l.via[static_cast<size_t>(l.count++)] = v;
}

TCaixa CaixaDoPoligono(const Tpontos& P) {
  TCaixa c{1e99, -1e99, 1e99, -1e99};
  for (int32_t i = 0; i <= P.Length() - 2; ++i) {
    c.xmin = std::min(c.xmin, P[i].x);
    c.xmax = std::max(c.xmax, P[i].x);
    c.ymin = std::min(c.ymin, P[i].y);
    c.ymax = std::max(c.ymax, P[i].y);
  }
  return c;
}

bool Valido(const TDelaunay& model, int32_t t) {
  return t >= 1 && t <= UltimoTriangulo(model) && !model.Triangle[t].Invalido &&
         VerticesExistem(model, model.Triangle[t]);
}

TPonto IncentroDe(const TDelaunay& model, int32_t t) {
  const dTriangle& tri = model.Triangle[t];
  const dVertex& a = model.Vertex[tri.vv0];
  const dVertex& b = model.Vertex[tri.vv1];
  const dVertex& c = model.Vertex[tri.vv2];
  return Incenter(a.x, a.y, b.x, b.y, c.x, c.y);
}

// Three times the margin of the crossing tests for any pair of the polygon's sides and the
// listed triangles' sides, from the largest coordinate among them; infinite when one is not
// finite, and then no grid is used.
Extended FolgaLados(const TDelaunay& model, const tVia& list, const Tpontos& polygon) {
  Extended m = 0;
  const auto mais = [&m](Extended x, Extended y) {
    m = std::isfinite(x) && std::isfinite(y) ? std::max({m, std::fabs(x), std::fabs(y)})
                                              : std::numeric_limits<Extended>::infinity();
  };
  for (const TPonto& p : polygon) mais(p.x, p.y);
  const int32_t nl = std::min<int32_t>(list.count, static_cast<int32_t>(list.via.size()));
  for (int32_t k = 0; k < nl; ++k) {
    const int32_t t = list.via[static_cast<size_t>(k)];
    if (t < 1 || t > UltimoTriangulo(model) || !VerticesExistem(model, model.Triangle[t])) continue;
    const dTriangle& tri = model.Triangle[t];
    for (int32_t v : {tri.vv0, tri.vv1, tri.vv2}) mais(model.Vertex[v].x, model.Vertex[v].y);
  }
  return 3 * MargemDe(m);
}

TCaixa CaixaDoTriangulo(const TDelaunay& model, int32_t t, Extended folga) {
  const dTriangle& tri = model.Triangle[t];
  const auto [x0, x1] = std::minmax({model.Vertex[tri.vv0].x, model.Vertex[tri.vv1].x, model.Vertex[tri.vv2].x});
  const auto [y0, y1] = std::minmax({model.Vertex[tri.vv0].y, model.Vertex[tri.vv1].y, model.Vertex[tri.vv2].y});
  return {x0 - folga, x1 + folga, y0 - folga, y1 + folga};
}

TCaixa CaixaDoLado(const TPonto& a, const TPonto& b, Extended folga) {
  return {std::min(a.x, b.x) - folga, std::max(a.x, b.x) + folga, std::min(a.y, b.y) - folga,
          std::max(a.y, b.y) + folga};
}

}  // namespace

// ---- culls ----

void RetiraPontosForadaArea(TDelaunay& model, const Tpontos& polygon) {
  const TCaixa p = CaixaDoPoligono(polygon);
  for (int32_t t = 1; t <= UltimoTriangulo(model); ++t) {
    dTriangle& tri = model.Triangle[t];
    if (tri.Invalido || !VerticesExistem(model, tri)) continue;
    const tlimitTri b = CalculaLimitesTri(model, t);
    if (p.xmin > b.dir || p.xmax < b.esq || p.ymax < b.inf || p.ymin > b.sup) tri.Invalido = true;
  }
}

void RetiraPontosExcessoArea(TDelaunay& model, const Tpontos& polygon) {
  RetiraPontosForadaArea(model, polygon);
  const TIndicePoligono area(polygon, polygon.Length() - 1);
  for (int32_t t = 1; t <= UltimoTriangulo(model); ++t) {
    if (!Valido(model, t)) continue;
    if (!area.Interno(IncentroDe(model, t))) model.Triangle[t].Invalido = true;
  }
}

void RetiraPontosDentroArea(TDelaunay& model, const Tpontos& polygon) {
  const TIndicePoligono area(polygon, polygon.Length() - 1);
  for (int32_t t = 1; t <= UltimoTriangulo(model); ++t) {
    if (!Valido(model, t)) continue;
    if (area.Interno(IncentroDe(model, t))) model.Triangle[t].Invalido = true;
  }
}

void AplicarCorPontos(TDelaunay& model, uint8_t r, uint8_t g, uint8_t b) {
  const int32_t last = model.UltimoVertice();
  for (int32_t i = 1; i <= last; ++i) {
    model.Vertex[i].r = r;
    model.Vertex[i].g = g;
    model.Vertex[i].b = b;
  }
}

// ---- lists ----

bool ValorNaLista(const tVia& list, int32_t value) {
  const int32_t n = std::min<int32_t>(list.count, static_cast<int32_t>(list.via.size()));
  for (int32_t i = 0; i < n; ++i)
    if (list.via[static_cast<size_t>(i)] == value) return true;
  return false;
}

// The start triangle is let through once the walk around a vertex has gone past it.
bool EstaNaLista(int32_t value, const tVia& list) {
  if (list.count > 2 && !list.via.empty() && list.via[0] == value) return false;
  return ValorNaLista(list, value);
}

Extended dist2pt(const tptLinha& A, const tptLinha& B) { return distance(A.e, A.n, B.e, B.n); }

// ---- walks ----

int32_t interTriangulo(const tptLinha& a, const tptLinha& b, const TDelaunay& model, int32_t t, int32_t evitar,
                       bool ignorarA, bool aceitarInvalido) {
  if (t < 1 || t > UltimoTriangulo(model) || t >= model.Vizinhos.Count()) return -1;
  const dTriangle& tri = model.Triangle[t];
  if (!VerticesExistem(model, tri)) return -1;
  if (tri.Invalido && !aceitarInvalido) return -1;
  const dVizinhos& viz = model.Vizinhos[t];
  const int32_t ini[3] = {tri.vv0, tri.vv1, tri.vv2};
  const int32_t fim[3] = {tri.vv1, tri.vv2, tri.vv0};
  const int32_t nb[3] = {viz.Vizinho_0_1, viz.Vizinho_1_2, viz.Vizinho_2_0};
  for (int k = 0; k < 3; ++k) {
    if (nb[k] == evitar) continue;
    const tptLinha c = inters(a, b, LinhaDoVertice(model, ini[k]), LinhaDoVertice(model, fim[k]));
    if (!c.t) continue;
    if (ignorarA && dist2pt(c, a) < 0.0001) continue;
    if (nb[k] != -1) return nb[k];
  }
  return -1;
}

tVia TriangulosNoMesmoPonto(const tptLinha& a, const tptLinha& b, int32_t inicio, const TDelaunay& model) {
  tVia r;
  if (inicio < 1 || inicio > UltimoTriangulo(model) || inicio >= model.Vizinhos.Count()) return r;
  Acrescenta(r, inicio);
  const dTriangle& st = model.Triangle[inicio];
  if (!VerticesExistem(model, st)) return r;
  const int32_t v[3] = {st.vv0, st.vv1, st.vv2};
  tptLinha p[3];
  Extended d[3];
  for (int k = 0; k < 3; ++k) {
    p[k] = LinhaDoVertice(model, v[k]);
    d[k] = std::fabs(retapt(a, b, p[k]));
  }
  int piv = -1;
  if (d[0] < d[1] && d[0] < d[2]) piv = 0;
  if (d[1] < d[0] && d[1] < d[2]) piv = 1;
  if (d[2] < d[0] && d[2] < d[1]) piv = 2;
  for (int k = 0; k < 3; ++k) {
    const tptLinha& q = p[(k + 1) % 3];
    if (std::fabs(retapt(p[k], q, a)) < 0.001 || std::fabs(retapt(p[k], q, b)) < 0.001) piv = k;
  }
  if (piv < 0) return r;
  const dVizinhos& vz = model.Vizinhos[inicio];
  const int32_t primeiro = piv == 0 ? vz.Vizinho_0_1 : piv == 1 ? vz.Vizinho_1_2 : vz.Vizinho_2_0;
  if (primeiro == -1) return r;
  const int32_t pivo = v[piv];
  int32_t atual = primeiro;
  Acrescenta(r, atual);
  for (int passo = 0; passo < 100; ++passo) {
    if (atual < 1 || atual > UltimoTriangulo(model) || atual >= model.Vizinhos.Count()) break;
    const dTriangle& t = model.Triangle[atual];
    const dVizinhos& n = model.Vizinhos[atual];
    int32_t c1, c2;
    if (t.vv0 == pivo) {
      c1 = n.Vizinho_0_1;
      c2 = n.Vizinho_2_0;
    } else if (t.vv1 == pivo) {
      c1 = n.Vizinho_0_1;
      c2 = n.Vizinho_1_2;
    } else if (t.vv2 == pivo) {
      c1 = n.Vizinho_1_2;
      c2 = n.Vizinho_2_0;
    } else {
      break;
    }
    int32_t prox;
    if (!EstaNaLista(c1, r)) prox = c1;
    else if (!EstaNaLista(c2, r)) prox = c2;
    else break;
    if (prox == -1 || prox == inicio) break;
    Acrescenta(r, prox);
    atual = prox;
  }
  return r;
}

namespace {

// One walk from p towards q, starting at triangle `inicio`: passes continue the caller's count
// and repeat while fewer than three have been made.
void Caminhar(const TDelaunay& model, const tptLinha& p, const tptLinha& q, int32_t inicio, tVia& path,
              int& passes) {
  do {
    const tVia volta = TriangulosNoMesmoPonto(p, q, inicio, model);
    for (int32_t i = 0; i < volta.count; ++i) {
      const int32_t t = volta.via[static_cast<size_t>(i)];
      const int32_t nb = interTriangulo(p, q, model, t, 0, true);
      if (nb == -1 || ValorNaLista(path, nb)) continue;
      Acrescenta(path, t);
      Acrescenta(path, nb);
      int32_t atual = nb;
      for (int32_t guarda = 0; guarda <= model.HowMany; ++guarda) {
        const int32_t antes = path.count >= 2 ? path.via[static_cast<size_t>(path.count - 2)] : 0;
        const int32_t prox = interTriangulo(p, q, model, atual, antes, false);
        if (prox == -1 || ValorNaLista(path, prox)) break;
        Acrescenta(path, prox);
        atual = prox;
      }
      break;
    }
    ++passes;
  } while (passes < 3);
}

tVia Invertida(const tVia& l) {
  tVia r;
  for (int32_t i = l.count - 1; i >= 0; --i) Acrescenta(r, l.via[static_cast<size_t>(i)]);
  return r;
}

bool EmAlgumTriangulo(const TDelaunay& model, const tVia& path, const tptLinha& pt) {
  const TPonto p = PontoDe(pt);
  for (int32_t i = 0; i < path.count; ++i) {
    const int32_t t = path.via[static_cast<size_t>(i)];
    if (t < 1 || t > UltimoTriangulo(model) || !VerticesExistem(model, model.Triangle[t])) continue;
    if (PontoDentroTriangulo(model.Triangle[t], model.Vertex, p)) return true;
  }
  return false;
}

}  // namespace

tVia AchaCaminho(const TDelaunay& model, int32_t& hint, const tptLinha& a0, const tptLinha& b0, const tptLinha& m) {
  tVia result;
  if (hint > model.HowMany || hint < -1) hint = -1;
  if (std::fabs(a0.e - b0.e) < 1e-6 && std::fabs(a0.n - b0.n) < 1e-6) return result;
  tptLinha a = a0, b = b0;
  bool invertido = false;
  if (a.e > b.e) {
    std::swap(a, b);
    invertido = true;
  }
  for (int tentativa = 0; tentativa < 2; ++tentativa) {
    tVia path;
    int passes = 0;
    int32_t inicio = -1;
    tptLinha fimDaUltima = b;
    if (hint != -1) {
      inicio = hint;
      Caminhar(model, a, b, inicio, path, passes);
    } else if ((inicio = IndiceTriangulo(a, model, 1, model.HowMany)) != -1) {
      Caminhar(model, a, b, inicio, path, passes);
    } else if ((inicio = IndiceTriangulo(b, model, 1, model.HowMany)) != -1) {
      invertido = !invertido;
      Caminhar(model, b, a, inicio, path, passes);
      fimDaUltima = a;
    } else if ((inicio = IndiceTriangulo(m, model, 1, model.HowMany)) != -1) {
      Caminhar(model, m, b, inicio, path, passes);
      Caminhar(model, m, a, inicio, path, passes);
      fimDaUltima = m;
    }
    if (path.count == 0 && inicio != -1) Acrescenta(path, inicio);
    if (invertido) path = Invertida(path);
    for (int32_t i = 0; i < path.count; ++i) Acrescenta(result, path.via[static_cast<size_t>(i)]);
    if (tentativa == 1 || EmAlgumTriangulo(model, path, fimDaUltima)) break;
    // Once per call: try again from the other end.
    std::swap(a, b);
    hint = -1;
    invertido = false;
  }
  return result;
}

namespace {

// Whether the segment a-b runs through the inside of triangle t, farther than `folga` from
// each of its sides somewhere along its length. A segment along a side, or one that only
// touches a corner, does not.
bool AtravessaTriangulo(const TDelaunay& model, int32_t t, const tptLinha& a, const tptLinha& b, Extended folga) {
  const dTriangle& tri = model.Triangle[t];
  const Extended x[3] = {model.Vertex[tri.vv0].x, model.Vertex[tri.vv1].x, model.Vertex[tri.vv2].x};
  const Extended y[3] = {model.Vertex[tri.vv0].y, model.Vertex[tri.vv1].y, model.Vertex[tri.vv2].y};
  const Extended dobro = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (!(std::fabs(dobro) > 0)) return false;
  const Extended sinal = dobro > 0 ? 1 : -1;
  Extended t0 = 0, t1 = 1;
  for (int k = 0; k < 3; ++k) {
    const int j = (k + 1) % 3;
    const Extended dx = x[j] - x[k], dy = y[j] - y[k];
    const Extended len = std::hypot(dx, dy);
    // Distance inside the side's line, at a and at b.
    const Extended fa = sinal * (dx * (a.n - y[k]) - dy * (a.e - x[k])) / len - folga;
    const Extended fb = sinal * (dx * (b.n - y[k]) - dy * (b.e - x[k])) / len - folga;
    if (!(fa > 0) && !(fb > 0)) return false;
    if (!(fa > 0)) t0 = std::max(t0, fa / (fa - fb));
    else if (!(fb > 0)) t1 = std::min(t1, fa / (fa - fb));
  }
  return t1 > t0;
}

}  // namespace

tVia AchaCaminhoArea(const TDelaunay& model, const Tpontos& polygon) {
  tVia r;
  const int32_t n = polygon.Length();
  // The walk stops where an edge passes exactly through a vertex of the surface, so every
  // triangle an edge runs through is looked for as well; a triangle left out would be kept or
  // dropped whole. Those looked at for an edge are the valid triangles whose boxes meet the
  // edge's box widened by `folga`, in ascending number.
  const int32_t ultimo = UltimoTriangulo(model);
  Extended maior = 0;
  bool finitas = true;
  for (int32_t t = 1; t <= ultimo; ++t) {
    if (!Valido(model, t)) continue;
    const TCaixa c = CaixaDoTriangulo(model, t, 0);
    maior = std::max({maior, std::fabs(c.xmin), std::fabs(c.xmax), std::fabs(c.ymin), std::fabs(c.ymax)});
    finitas = finitas && std::isfinite(c.xmin) && std::isfinite(c.xmax) && std::isfinite(c.ymin) && std::isfinite(c.ymax);
  }
  for (int32_t t = 0; t < n; ++t) maior = std::max({maior, std::fabs(polygon[t].x), std::fabs(polygon[t].y)});
  const Extended folga = MargemDe(maior);
  const auto ponta = [&](int32_t t) { return Linha(polygon[t].x, polygon[t].y); };
  const auto caixaDoLado = [&](const tptLinha& a, const tptLinha& b) {
    return TCaixa{std::min(a.e, b.e) - folga, std::max(a.e, b.e) + folga, std::min(a.n, b.n) - folga,
                  std::max(a.n, b.n) + folga};
  };

  // With every box finite, each triangle is filed under the edges whose boxes its box meets,
  // through a grid over the edges, so the surface's boxes are never held all at once; the lists
  // of a run of edges are filled at a time, at most about one entry per valid triangle
  // (long edges across a large area can meet the whole surface many times over). Otherwise
  // every valid triangle is looked at for every edge.
  const bool porLados = IndiceCaixasEmUso() && std::isfinite(folga) && finitas;
  std::vector<int32_t> validos;  // without the grid
  std::unique_ptr<TGradeCaixas> grade;
  std::vector<int32_t> ladoDe;  // the edge of each box of the grid
  TConsultaCaixas consulta;
  // Per edge t (1 .. n-1), the number of triangles its box meets; the lists of the edges
  // loteIni .. loteFim-1, from offsets counted from loteIni's.
  std::vector<int64_t> quantos(static_cast<size_t>(std::max(n, 1)), 0), inicio;
  std::vector<int32_t> itens;
  int32_t loteIni = 1, loteFim = 1;
  int64_t limite = 0;
  const auto cadaPar = [&](auto visita) {
    for (int32_t t = 1; t <= ultimo; ++t) {
      if (!Valido(model, t)) continue;
      for (int32_t k : grade->Candidatos(CaixaDoTriangulo(model, t, 0), consulta)) visita(ladoDe[static_cast<size_t>(k)], t);
    }
  };
  // The lists of the edges from e on.
  const auto carregar = [&](int32_t e) {
    loteIni = loteFim = e;
    int64_t total = 0;
    while (loteFim < n && (loteFim == e || total + quantos[static_cast<size_t>(loteFim)] <= limite))
      total += quantos[static_cast<size_t>(loteFim++)];
    inicio.assign(static_cast<size_t>(loteFim - loteIni) + 1, 0);
    for (int32_t k = loteIni; k < loteFim; ++k)
      inicio[static_cast<size_t>(k - loteIni) + 1] = inicio[static_cast<size_t>(k - loteIni)] + quantos[static_cast<size_t>(k)];
    itens.assign(static_cast<size_t>(total), 0);
    std::vector<int64_t> pos(inicio.begin(), inicio.end() - 1);
    cadaPar([&](int32_t lado, int32_t t) {
      if (lado >= loteIni && lado < loteFim) itens[static_cast<size_t>(pos[static_cast<size_t>(lado - loteIni)]++)] = t;
    });
  };
  if (porLados) {
    // An edge whose box is not a box (a corner not a number) meets no triangle.
    std::vector<TCaixa> lados;
    int64_t nValidos = 0;
    for (int32_t t = 1; t < n; ++t) {
      const TCaixa c = caixaDoLado(ponta(t - 1), ponta(t));
      if (!(c.xmin <= c.xmax) || !(c.ymin <= c.ymax)) continue;
      lados.push_back(c);
      ladoDe.push_back(t);
    }
    if (!lados.empty()) {
      grade = std::make_unique<TGradeCaixas>(std::move(lados));
      cadaPar([&](int32_t lado, int32_t) { ++quantos[static_cast<size_t>(lado)]; });
    }
    for (int32_t t = 1; t <= ultimo; ++t) nValidos += Valido(model, t) ? 1 : 0;
    limite = std::max<int64_t>(nValidos, 1);
  } else {
    for (int32_t t = 1; t <= ultimo; ++t)
      if (Valido(model, t)) validos.push_back(t);
  }

  std::vector<char> listado(static_cast<size_t>(std::max(ultimo, 0)) + 1, 0);
  const auto acrescenta = [&](int32_t tri) {
    if (tri >= 1 && tri <= ultimo) {
      if (listado[static_cast<size_t>(tri)]) return;
      listado[static_cast<size_t>(tri)] = 1;
    } else if (ValorNaLista(r, tri)) {
      return;
    }
    Acrescenta(r, tri);
  };
  for (int32_t t = 1; t < n; ++t) {
    const tptLinha a = ponta(t - 1);
    const tptLinha b = ponta(t);
    const tptLinha m = Linha((a.e + b.e) / 2, (a.n + b.n) / 2);
    int32_t hint = -1;
    const tVia path = AchaCaminho(model, hint, a, b, m);
    // A path of one triangle counts too, and so does the triangle that holds the edge's
    // midpoint: an edge whose ends lie on the sides of the one triangle it crosses (a slope
    // line's points are crossings of the terrain's edges, so all of its edges do) is not seen
    // by the walk, and a triangle left out would be kept or dropped whole.
    for (int32_t i = 0; i < path.count; ++i) acrescenta(path.via[static_cast<size_t>(i)]);
    if (!EmAlgumTriangulo(model, path, m)) {
      const int32_t meio = IndiceTriangulo(m, model, 1, model.HowMany);
      if (meio != -1) acrescenta(meio);
    }
    const auto cruzado = [&](int32_t tri) {
      if (!listado[static_cast<size_t>(tri)] && AtravessaTriangulo(model, tri, a, b, folga)) acrescenta(tri);
    };
    if (porLados) {
      if (quantos[static_cast<size_t>(t)] == 0) continue;
      if (t >= loteFim) carregar(t);
      const size_t i = static_cast<size_t>(t - loteIni);
      for (int64_t k = inicio[i]; k < inicio[i + 1]; ++k) cruzado(itens[static_cast<size_t>(k)]);
    } else {
      for (const int32_t tri : validos) cruzado(tri);
    }
  }
  // An area lying wholly inside one triangle crosses no edge; that triangle still has to be
  // cut, or it would be kept or dropped whole.
  if (r.count == 0 && n > 0) {
    const int32_t t = IndiceTriangulo(Linha(polygon[0].x, polygon[0].y), model, 1, model.HowMany);
    if (t != -1) Acrescenta(r, t);
  }
  r.via.resize(static_cast<size_t>(r.count) + 1, 0);  // the spare slot
  return r;
}

// ---- densified border ----

Tpontos calcinters(const TDelaunay& model, const tVia& list, const Tpontos& polygon) {
  Tpontos r;
  const int32_t n = polygon.Length();
  if (n < 2) return r;
  const int32_t nl = std::min<int32_t>(list.count, static_cast<int32_t>(list.via.size()));
  const Extended folga = FolgaLados(model, list, polygon);
  std::unique_ptr<TGradeCaixas> grade;
  std::vector<int32_t> posicao;  // list position of each box
  if (IndiceCaixasEmUso() && std::isfinite(folga)) {
    std::vector<TCaixa> caixas;
    for (int32_t k = 0; k < nl; ++k) {
      const int32_t t = list.via[static_cast<size_t>(k)];
      if (t < 1 || t > UltimoTriangulo(model) || !VerticesExistem(model, model.Triangle[t])) continue;
      caixas.push_back(CaixaDoTriangulo(model, t, 0));
      posicao.push_back(k);
    }
    grade = std::make_unique<TGradeCaixas>(std::move(caixas));
    if (!grade->Serve()) grade.reset();
  }
  for (int32_t s = 1; s < n; ++s) {
    polygon[s - 1].z = InterpolaTrianguloNaVia(model, list, polygon[s - 1].x, polygon[s - 1].y);
    r.Append(polygon[s - 1]);
    const TPonto A = polygon[s - 1];
    const TPonto B = polygon[s];
    std::vector<TPonto> cruz;
    // Only the listed triangles near the side can give a crossing.
    const std::vector<int32_t>* perto = nullptr;
    if (grade) perto = &grade->Candidatos(CaixaDoLado(A, B, folga));
    const int32_t nk = perto ? static_cast<int32_t>(perto->size()) : nl;
    for (int32_t j = 0; j < nk; ++j) {
      const int32_t k = perto ? posicao[static_cast<size_t>((*perto)[static_cast<size_t>(j)])] : j;
      const int32_t t = list.via[static_cast<size_t>(k)];
      if (t < 1 || t > UltimoTriangulo(model)) continue;
      const dTriangle& tri = model.Triangle[t];
      if (!VerticesExistem(model, tri)) continue;
      const int32_t v[3] = {tri.vv0, tri.vv1, tri.vv2};
      for (int e = 0; e < 3; ++e) {
        TPonto p, q;
        p.x = model.Vertex[v[e]].x;
        p.y = model.Vertex[v[e]].y;
        q.x = model.Vertex[v[(e + 1) % 3]].x;
        q.y = model.Vertex[v[(e + 1) % 3]].y;
        TPonto c = intersNosLados(p, q, A, B);
        if (!c.fora) continue;
        bool repetido = false;
        for (const TPonto& o : cruz)
          if (std::fabs(o.x - c.x) < 1e-6 && std::fabs(o.y - c.y) < 1e-6) repetido = true;
        if (repetido) continue;
        c.z = InterpolaTriangulo(model, t, c.x, c.y);
        c.dist = dist2pt(A, c);
        c.fora = false;
        cruz.push_back(c);
      }
    }
    std::stable_sort(cruz.begin(), cruz.end(), [](const TPonto& p, const TPonto& q) { return p.dist < q.dist; });
    for (const TPonto& c : cruz) r.Append(c);
  }
  polygon[n - 1].z = InterpolaTrianguloNaVia(model, list, polygon[n - 1].x, polygon[n - 1].y);
  return r;
}

// A piece lies on the polygon when both ends lie on one closed edge. Measured by distance from
// the edge's line and position along it, so a piece that starts or ends at a polygon corner
// is recognised too.
bool linhasobrearea2(const TPonto& a1, const TPonto& a2, const Tpontos& polygon) {
  const int32_t n = polygon.Length();
  auto igual = [](const TPonto& p, const TPonto& q) {
    return std::fabs(p.x - q.x) < 1e-8 && std::fabs(p.y - q.y) < 1e-8;
  };
  for (int32_t t = 0; t + 1 < n; ++t) {
    const TPonto& s = polygon[t];
    const TPonto& e = polygon[t + 1];
    if ((igual(a1, s) && igual(a2, e)) || (igual(a1, e) && igual(a2, s))) return true;
  }
  for (int32_t t = 0; t + 1 < n; ++t) {
    const TPonto& s = polygon[t];
    const TPonto& e = polygon[t + 1];
    const Extended len = dist2pt(s, e);
    if (!(len > 1e-8)) continue;
    auto naAresta = [&](const TPonto& p) {
      const Extended dx = e.x - s.x, dy = e.y - s.y;
      const Extended perp = ((p.x - s.x) * dy - (p.y - s.y) * dx) / len;
      const Extended ao = ((p.x - s.x) * dx + (p.y - s.y) * dy) / len;
      return std::fabs(perp) < 1e-8 && ao >= -1e-8 && ao <= len + 1e-8;
    };
    if (naAresta(a1) && naAresta(a2)) return true;
  }
  return false;
}

// ---- re-triangulation of the crossed triangles ----

namespace {

// A grid over the polygon's sides, so a triangle visits only the sides near it; none when the
// index is off or a side is not finite, and then every side is visited.
std::unique_ptr<TGradeCaixas> GradeDosLados(const Tpontos& P, int32_t nPol, Extended folga) {
  std::unique_ptr<TGradeCaixas> lados;
  if (IndiceCaixasEmUso() && std::isfinite(folga)) {
    std::vector<TCaixa> caixas;
    for (int32_t i = 0; i < nPol; ++i) caixas.push_back(CaixaDoLado(P[i], P[i + 1], 0));
    lados = std::make_unique<TGradeCaixas>(std::move(caixas));
    if (!lados->Serve()) lados.reset();
  }
  return lados;
}

// Cut points of T along the closed polygon P, in polygon order; sides far from T give none.
Tpontos CortesNoTriangulo(const TDelaunay& model, int32_t T, const Tpontos& P, int32_t nPol, TGradeCaixas* lados,
                          Extended folga) {
  Tpontos cortes;
  const auto lado = [&](int32_t i) {
    if (PontoDentroTriangulo(model.Triangle[T], model.Vertex, P[i])) cortes = AdicionaPonto(cortes, P[i]);
    const Tpontos c = IntersLinha(model, T, P[i], P[i + 1]);
    if (c.Length() == 2 && std::fabs(c[0].x - c[1].x) < 1e-7 && std::fabs(c[0].y - c[1].y) < 1e-7) return;
    for (int32_t j = 0; j < c.Length(); ++j) cortes = AdicionaPonto(cortes, c[j]);
  };
  if (lados) {
    for (int32_t i : lados->Candidatos(CaixaDoTriangulo(model, T, folga))) lado(i);
  } else {
    for (int32_t i = 0; i < nPol; ++i) lado(i);
  }
  if (nPol > 0 && PontoDentroTriangulo(model.Triangle[T], model.Vertex, P[nPol])) cortes = AdicionaPonto(cortes, P[nPol]);
  return cortes;
}

// How far the work model moved its coordinates while meshing.
struct Translacao {
  Extended dx = 0, dy = 0;
};

// Meshes the corners of `tri` with the cut points, the pieces of `ordem` that lie on the
// polygon as break lines.
Translacao MalhaDosCortes(TDelaunay& W, const TDelaunay& model, const dTriangle& tri, Tpontos& pts,
                          const Tpontos& ordem, const Tpontos& polygon) {
  W.InicializarTriangulos();
  for (int32_t v : {tri.vv0, tri.vv1, tri.vv2}) W.AddPoint(model.Vertex[v].x, model.Vertex[v].y, model.Vertex[v].z);
  AdicionarMaterial(W, pts);
  W.tLinhas = 1;
  for (int32_t i = 0; i + 1 < ordem.Length(); ++i) {
    const TPonto& p = ordem[i];
    const TPonto& q = ordem[i + 1];
    if (std::fabs(p.x - q.x) < 1e-7 && std::fabs(p.y - q.y) < 1e-7) continue;
    if (linhasobrearea2(p, q, polygon))
      W.AddLine(static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(q.x),
                static_cast<double>(q.y));
  }
  const Extended tx0 = W.TranslacaoX, ty0 = W.TranslacaoY;
  W.Mesh();
  // A triangulation that re-bases its coordinates moves them by its own translation.
  return {W.TranslacaoX - tx0, W.TranslacaoY - ty0};
}

int32_t ContaTriangulosValidos(TDelaunay& W) {
  int32_t validos = 0;
  for (int32_t w = 1; w <= UltimoTriangulo(W); ++w) {
    if (!VerticesExistem(W, W.Triangle[w])) continue;
    ValidaTriangulo(W, w);
    if (!W.Triangle[w].Invalido) ++validos;
  }
  return validos;
}

// Appends a vertex at (x, y, z) that takes its other fields from vertex `molde`; false when
// memory ran out.
bool AcrescentaVerticeAparado(TDelaunay& model, int32_t molde, Extended x, Extended y, Extended z, int32_t& slot) {
  slot = model.tPoints;
  if (slot + 1 >= model.Vertex.Count() &&
      !model.Vertex.EnsureCount(std::max(slot + 8, model.Vertex.Count() * 2), " Vertex - "))
    return false;
  if (model.CorExtra.Assigned()) model.CorExtra.EnsureCount(model.Vertex.Count(), " Cor Extra - ");
  if (model.Correlacao.Assigned()) model.Correlacao.EnsureCount(model.Vertex.Count(), " Correlacao - ");
  if (model.iMaxVertex < model.Vertex.Count() - 3) model.iMaxVertex = model.Vertex.Count() - 3;
  dVertex nv = model.Vertex[molde];
  nv.x = static_cast<double>(x);
  nv.y = static_cast<double>(y);
  nv.z = static_cast<double>(z);
  nv.invalido = false;
  nv.Diversos = 0;
  model.Vertex[slot] = nv;
  model.tPoints = slot + 1;
  return true;
}

// Appends the triangle of vertices `v`; false when memory ran out.
bool AcrescentaTrianguloAparado(TDelaunay& model, const int32_t (&v)[3]) {
  const int32_t nt = model.HowMany + 1;
  if (nt + 1 >= model.Triangle.Count() &&
      !model.Triangle.EnsureCount(std::max(nt + 8, model.Triangle.Count() * 2), " Triangle - "))
    return false;
  if (model.Vizinhos.Assigned() && model.Vizinhos.Count() <= nt)
    model.Vizinhos.EnsureCount(model.Triangle.Count(), " Vizinhos - ");
  model.iMaxTriangles = std::max(model.iMaxTriangles, model.Triangle.Count());
  dTriangle& t = model.Triangle[nt];
  t = dTriangle{};
  t.vv0 = v[0];
  t.vv1 = v[1];
  t.vv2 = v[2];
  t.Invalido = false;
  model.HowMany = nt;
  return true;
}

// Copies the valid triangles of W into the model in place of T, their heights taken from T's
// plane; a corner off that plane drops its triangle. False when memory ran out.
bool CopiaMalhaNoTriangulo(TDelaunay& model, const TDelaunay& W, int32_t T, const dTriangle& tri,
                           const Translacao& d) {
  ++model.tPoints;  // one slot left unused, as the stored models expect
  for (int32_t w = 1; w <= UltimoTriangulo(W); ++w) {
    const dTriangle& wt = W.Triangle[w];
    if (wt.Invalido || !VerticesExistem(W, wt)) continue;
    const int32_t wv[3] = {wt.vv0, wt.vv1, wt.vv2};
    if (W.Vertex[wv[0]].invalido || W.Vertex[wv[1]].invalido || W.Vertex[wv[2]].invalido) continue;
    int32_t novos[3];
    int j = 0;
    for (; j < 3; ++j) {
      const Extended x = W.Vertex[wv[j]].x + d.dx;
      const Extended y = W.Vertex[wv[j]].y + d.dy;
      const Extended z = InterpolaTriangulo(model, T, x, y);
      if (z == kSemCota) break;
      if (!AcrescentaVerticeAparado(model, tri.vv0, x, y, z, novos[j])) return false;
    }
    if (j < 3) continue;
    if (!AcrescentaTrianguloAparado(model, novos)) return false;
  }
  return true;
}

// Colours, sorts and deduplicates the triangles after the border was cut.
void ArrumaModeloAparado(TDelaunay& model) {
  if (model.HowMany >= 1 && VerticesExistem(model, model.Triangle[1])) {
    const dVertex& c = model.Vertex[model.Triangle[1].vv0];
    AplicarCorPontos(model, c.r, c.g, c.b);
  }
  if (model.Vizinhos.Count() <= model.HowMany) model.Vizinhos.EnsureCount(model.Triangle.Count(), " Vizinhos - ");
  model.QuickSortTriangulo(model.Triangle, model.Vizinhos, model.Vertex, 1, model.HowMany);
  model.RetiraTriangulosDuplicados(model.Triangle, model.Vertex, 1, model.HowMany);
}

}  // namespace

void ApararBorda2(TDelaunay& model, const tVia& list, const Tpontos& polygon, const Tpontos& /*densificado*/) {
  auto W = std::make_unique<TDelaunay>();
  W->CriarMemoriaCorrelacao = true;
  W->AnteciparAlocacaoMemoriaEdges = true;
  if (!W->InicializaMemoriaTodos(50000)) return;
  W->AngMin = 0;
  W->DistMaxima = 10000 * model.DistMaxima;
  W->EliminarBordas = false;
  W->CalculaObrig = true;
  W->ModeloSobreCurvasdeNivel = false;
  W->UsarVizinhos = true;

  const int32_t nPol = polygon.Length();
  Tpontos P = copiaArea(polygon);
  if (nPol > 0) P.Append(polygon[0]);

  const int32_t nl = std::min<int32_t>(list.count, static_cast<int32_t>(list.via.size()));
  const Extended folga = FolgaLados(model, list, P);
  const std::unique_ptr<TGradeCaixas> lados = GradeDosLados(P, nPol, folga);
  for (int32_t k = 0; k < nl; ++k) {
    const int32_t T = list.via[static_cast<size_t>(k)];
    if (k % 64 == 63) platform::ProcessMessages();  // a long border keeps the window painted
    if (T < 1 || T > UltimoTriangulo(model) || !VerticesExistem(model, model.Triangle[T])) continue;
    ValidaTriangulo(model, T);
    if (model.Triangle[T].Invalido) continue;

    const Tpontos cortes = CortesNoTriangulo(model, T, P, nPol, lados.get(), folga);
    if (cortes.empty()) continue;
    // The pieces are taken from the points in polygon order before any is dropped, so a
    // piece that closes the polygon or ends at a corner of T is kept too.
    const Tpontos ordem = copiaArea(cortes);

    Tpontos pts = retirapontosduplicados(cortes);
    pts = retirapontostriangulo(pts, model, T);

    const dTriangle tri = model.Triangle[T];  // the triangle array may grow below
    const Translacao d = MalhaDosCortes(*W, model, tri, pts, ordem, polygon);
    if (ContaTriangulosValidos(*W) <= 1) continue;
    if (!CopiaMalhaNoTriangulo(model, *W, T, tri, d)) return;
    model.Triangle[T].Invalido = true;
  }
  W.reset();
  ArrumaModeloAparado(model);
}

}  // namespace UVolume
