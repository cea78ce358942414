#include "workspace/io/ModelCommit.h"

#include <algorithm>
#include <type_traits>

#include "platform/DelphiNum.h"
#include "platform/Formatacao.h"
#include "workspace/io/PointText.h"

namespace io {

namespace {

constexpr int64_t kMaxCapacity = std::numeric_limits<Integer>::max() / 4;

bool CapacityUsable(int64_t capacity) {
  if (capacity >= 0 && capacity <= kMaxCapacity) return true;
  MostraFaltaDeMemoria(capacity, " Vertex - ");
  return false;
}

// Fresh arrays for `capacity` points; the model's sizing swaps them in only when every one
// was obtained, so a failure leaves the model as it was. `vertices` and `triangles`, when they
// hold the records the sizing gives, become the vertex and triangle arrays.
bool SizeAside(TDelaunay& m, int64_t capacity, TDVertex&& vertices = TDVertex(), TDTriangle&& triangles = TDTriangle()) {
  if (!CapacityUsable(capacity)) return false;
  if (!m.InicializaMemoriaTodos(static_cast<Integer>(capacity), std::move(vertices), std::move(triangles))) return false;
  m.InicializarTriangulos();
  return true;
}

// A vertex from a point of either form; a named point also gives its name, code, height and text.
template <class Point>
void FillPoint(dVertex& v, const Point& p) {
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
  v.r = p.r;
  v.g = p.g;
  v.b = p.b;
  v.invalido = false;
  if constexpr (std::is_same_v<Point, LoadedPoint>) {
    v.nome = p.nome;
    v.desc = p.desc;
    v.cod = p.cod;
    v.alt = p.alt;
  }
}

// Dedup and ordering of a freshly loaded or converted model; a loaded one is also turned
// counter-clockwise and sorted again.
void OrganizarModelo(TDelaunay& m, bool normal) {
  if (m.tPoints < 40000) {
    m.RetiraTriangulosDuplicados(m.Triangle, m.Vertex, 1, m.HowMany);
    m.RetiraTriangulosSobreTriangulo(m.Triangle, m.Vertex, 1, m.HowMany);
  }
  if (normal) {
    m.OrdenarTrianguloseVizinhosNormal(1, m.HowMany);
  } else {
    m.OrdenarTrianguloseVizinhos(m, 1, m.HowMany);
  }
}

WorldPoint WorldOf(const TDelaunay& m, Integer i) {
  const dVertex& v = m.Vertex[i];
  return WorldPoint{static_cast<long double>(v.x) + m.TranslacaoX, static_cast<long double>(v.y) + m.TranslacaoY,
                    static_cast<long double>(v.z) + m.TranslacaoZ};
}

std::string MdtBytes(const TDelaunay& m, Integer n, Integer t) {
  std::vector<WorldPoint> pts;
  pts.reserve(static_cast<size_t>(std::max(n, 0)));
  for (Integer i = 1; i <= n; ++i) pts.push_back(WorldOf(m, i));
  std::vector<LoadedTriangle> tris(static_cast<size_t>(std::max(t, 0)));
  for (Integer i = 1; i <= t; ++i) {
    const dTriangle& tr = m.Triangle[i];
    const dVizinhos& vz = m.Vizinhos[i];
    tris[static_cast<size_t>(i - 1)].vv = {tr.vv0, tr.vv1, tr.vv2};
    tris[static_cast<size_t>(i - 1)].viz = {vz.Vizinho_0_1, vz.Vizinho_1_2, vz.Vizinho_2_0};
  }
  return buildMdtV2(pts, tris);
}

template <class Line>
std::string PointLines(const TDelaunay& m, const std::function<void()>& onStep, Line line) {
  std::string out;
  const Integer last = m.UltimoPonto();
  const int64_t step = platform::Round(static_cast<platform::Extended>(m.tPoints) / 30);
  int64_t since = 0;
  for (Integer i = 1; i <= last; ++i) {
    const dVertex& v = m.Vertex[i];
    if (v.invalido) continue;
    if (++since > step) {
      since = 0;
      if (onStep) onStep();
    }
    TextPointOut p;
    WorldPoint w = WorldOf(m, i);
    p.x = w.x;
    p.y = w.y;
    p.z = w.z;
    p.r = v.r;
    p.g = v.g;
    p.b = v.b;
    p.nome = v.nome;
    p.desc = v.desc;
    p.cod = v.cod;
    p.alt = v.alt;
    out += line(i, p);
  }
  return out;
}

}  // namespace

int64_t MdtCapacity(int64_t n, int64_t t, double factor) {
  // 999 asks for a large fixed capacity, but never less than the file holds: the triangle
  // arrays are sized from the vertex capacity.
  int64_t cap = factor == 999.0
                    ? std::max<int64_t>(1200000, t + 3)
                    : t + 3 + std::max<int64_t>(platform::Round(static_cast<platform::Extended>(t) * factor), 100000);
  return std::max(cap, n + 2);
}

namespace {

// A point file: the vertex array as the sizing makes it for `capacity`, with the points of the
// lists in slots 1.. written as it is allocated, then the other arrays, the translation and
// tPoints. Each point is written once.
template <class... Lists>
bool CommitPointLists(TDelaunay& m, int64_t capacity, const std::optional<Translation>& translation,
                      const Lists&... lists) {
  const int64_t count = (static_cast<int64_t>(lists.size()) + ... + 0);
  capacity = std::max<int64_t>(capacity, count + 2);
  if (!CapacityUsable(capacity)) return false;
  TDVertex vertices;
  const bool filled = vertices.AllocateFilled(static_cast<Integer>(capacity + 3), " Vertex - ", [&](const auto& add) {
    add(dVertex{});  // slot 0
    auto each = [&](const auto& list) {
      for (const auto& p : list) {
        dVertex v;
        FillPoint(v, p);
        add(std::move(v));
      }
    };
    (each(lists), ...);
  });
  if (!filled || !SizeAside(m, capacity, std::move(vertices))) return false;
  if (translation) {
    m.TranslacaoX = translation->x;
    m.TranslacaoY = translation->y;
    m.TranslacaoZ = translation->z;
  }
  m.tPoints = static_cast<Integer>(count) + 1;
  m.HowMany = 0;
  return true;
}

}  // namespace

bool CommitPoints(TDelaunay& m, const ModelLoad& load, int64_t capacity) {
  return CommitPointLists(m, capacity, load.translation, load.points);
}

bool CommitTxt(TDelaunay& m, const TxtLoad& load, int64_t capacity) {
  return CommitPointLists(m, capacity, load.translation, load.named, load.plain);
}

bool CommitMdtV2(TDelaunay& m, std::string_view bytes, double factor) {
  LeituraMdtV2 leitura(bytes);
  const int64_t n = leitura.Pontos(), t = leitura.Triangulos();
  const int64_t capacity = MdtCapacity(n, t, factor);
  if (!CapacityUsable(capacity)) return false;
  // The points go straight into the vertex array as it is allocated, each written once.
  TDVertex vertices;
  const bool filled = vertices.AllocateFilled(static_cast<Integer>(capacity + 3), " Vertex - ", [&](const auto& add) {
    add(dVertex{});  // slot 0
    leitura.LePontos([&](double x, double y, double z) {
      dVertex v;
      v.x = x;
      v.y = y;
      v.z = z;
      v.r = v.g = v.b = 255;
      add(std::move(v));
    });
  });
  // The triangles likewise; their neighbours in the file are only checked, since the table is
  // rebuilt for the sorted triangles.
  TDTriangle triangles;
  if (!filled || !triangles.AllocateFilled(TDelaunay::TriangulosPara(static_cast<Integer>(capacity)), " Triangle - ",
                                           [&](const auto& add) {
                                             add(dTriangle{});  // slot 0
                                             leitura.LeTriangulos([&](const LoadedTriangle& tri) {
                                               add(dTriangle{tri.vv[0], tri.vv[1], tri.vv[2]});
                                             });
                                           }))
    return false;

  const bool onlyPoints = m.UsarMemoriaSomenteparaPontos;
  m.UsarMemoriaSomenteparaPontos = false;  // the model reader always keeps a neighbour table
  if (!SizeAside(m, capacity, std::move(vertices), std::move(triangles))) {
    m.UsarMemoriaSomenteparaPontos = onlyPoints;
    return false;
  }
  if (const auto& tr = leitura.Translacao()) {
    m.TranslacaoX = tr->x;
    m.TranslacaoY = tr->y;
    m.TranslacaoZ = tr->z;
  }
  m.tPoints = static_cast<Integer>(n) + 1;
  m.HowMany = static_cast<Integer>(t);
  OrganizarModelo(m, true);
  return true;
}

std::string ConverteMdtAntigo(const OldMdt& old, double factor, platform::IStatusBar* st, platform::IProgressBar* pb) {
  TDelaunay work;
  const int64_t p = static_cast<int64_t>(old.points.size());
  const int64_t t = static_cast<int64_t>(old.triangles.size());
  if (!SizeAside(work, MdtCapacity(p, t, factor))) throw IoError("");  // the model showed its own message
  if (!old.points.empty()) {
    const WorldPoint& c1 = old.points.front();
    work.CalcularValoresdeTranslacao(c1.x, c1.y, c1.z);
  }
  Integer i = 0;
  for (const WorldPoint& w : old.points) {
    dVertex& v = work.Vertex[++i];
    v.x = static_cast<double>(w.x - work.TranslacaoX);
    v.y = static_cast<double>(w.y - work.TranslacaoY);
    v.z = static_cast<double>(w.z - work.TranslacaoZ);
  }
  work.tPoints = static_cast<Integer>(p) + 1;
  i = 0;
  for (const auto& tri : old.triangles) {
    dTriangle& tr = work.Triangle[++i];
    tr.vv0 = tri[0];
    tr.vv1 = tri[1];
    tr.vv2 = tri[2];
  }
  work.HowMany = static_cast<Integer>(t);

  if (st) st->SetPanelText(0, Traduz("Organizando Modelo Digital ..."));
  work.PBar = pb;
  if (pb) pb->SetVisible(true);
  OrganizarModelo(work, false);
  if (pb) pb->SetVisible(false);
  work.PBar = nullptr;
  if (st) st->SetPanelText(0, Traduz("Salvando Modelo Digital ..."));
  return MdtBytes(work, work.tPoints - 1, work.HowMany);
}

std::vector<Integer> JuntaPontosDaBorda(const TDelaunay& m, const std::vector<char>& naBorda) {
  const Integer n = std::min<Integer>(m.tPoints, m.Vertex.Count() - 1);
  std::vector<Integer> vertice;
  std::vector<WorldPoint> pontos;
  for (Integer v = 1; v <= n && static_cast<size_t>(v) < naBorda.size(); ++v) {
    if (!naBorda[static_cast<size_t>(v)]) continue;
    const dVertex& p = m.Vertex[v];
    vertice.push_back(v);
    pontos.push_back(WorldPoint{p.x, p.y, p.z});
  }
  const std::vector<int32_t> primeiro = IndiceCantosGrade(pontos);
  std::vector<Integer> para;
  for (size_t k = 0; k < primeiro.size(); ++k) {
    if (primeiro[k] == static_cast<int32_t>(k)) continue;
    if (para.empty()) {
      para.resize(static_cast<size_t>(std::max(m.tPoints, 0)) + 1);
      for (Integer v = 0; v <= m.tPoints; ++v) para[static_cast<size_t>(v)] = v;
    }
    para[static_cast<size_t>(vertice[k])] = vertice[static_cast<size_t>(primeiro[k])];
  }
  return para;
}

namespace {

void OrdenaComVizinhos(TDelaunay& m) {
  m.QuickSortTriangulo(m.Triangle, m.Vizinhos, m.Vertex, 1, m.HowMany);
  m.QuickSortVizinhos(m.Triangle, m.Vizinhos, m.Vertex, 1, m.HowMany);
}

// The corners of the sides without a neighbour in the model's table: the points a compaction
// may have left apart where their triangles meet. Expects the model compacted, sorted and with
// its neighbours; empty when it has no table to go by.
std::vector<Integer> PontosCoincidentes(const TDelaunay& m) {
  const Integer n = m.tPoints;
  if (m.HowMany < 1 || m.Vizinhos.Count() <= m.HowMany) return {};  // no table to go by
  std::vector<char> naBorda(static_cast<size_t>(std::max(n, 0)) + 1, 0);
  const auto marca = [&](Integer v) {
    if (v >= 1 && v <= n) naBorda[static_cast<size_t>(v)] = 1;
  };
  for (Integer i = 1; i <= m.HowMany; ++i) {
    const dTriangle& t = m.Triangle[i];
    const dVizinhos& z = m.Vizinhos[i];
    if (z.Vizinho_0_1 == -1) marca(t.vv0), marca(t.vv1);
    if (z.Vizinho_1_2 == -1) marca(t.vv1), marca(t.vv2);
    if (z.Vizinho_2_0 == -1) marca(t.vv2), marca(t.vv0);
  }
  return JuntaPontosDaBorda(m, naBorda);
}

// The file of a model whose points `para` joins, from a copy: the model itself stays as the
// compaction left it. A triangle two of whose corners become one is left out. Empty when
// memory for the copy was short (the model showed its message).
std::string MdtJuntando(const TDelaunay& m, const std::vector<Integer>& para) {
  const Integer n = m.tPoints, t = m.HowMany;
  TDelaunay w;
  w.UsarMemoriaSomenteparaPontos = false;
  if (!w.InicializaMemoriaTodos(std::max(n, t) + 10)) return {};
  w.InicializarTriangulos();
  w.TranslacaoX = m.TranslacaoX;
  w.TranslacaoY = m.TranslacaoY;
  w.TranslacaoZ = m.TranslacaoZ;
  for (Integer i = 1; i <= n; ++i) {
    const dVertex& v = m.Vertex[i];
    dVertex& c = w.Vertex[i];
    c.x = v.x;
    c.y = v.y;
    c.z = v.z;
  }
  const auto ponto = [&](Integer v) { return v >= 1 && v <= n ? para[static_cast<size_t>(v)] : v; };
  for (Integer i = 1; i <= t; ++i) {
    const dTriangle& o = m.Triangle[i];
    dTriangle& c = w.Triangle[i];
    c = dTriangle{ponto(o.vv0), ponto(o.vv1), ponto(o.vv2)};
    c.Invalido = c.vv0 == c.vv1 || c.vv1 == c.vv2 || c.vv2 == c.vv0;
  }
  w.tPoints = n;
  w.HowMany = t;
  w.ReduzTriangulosEVertices();
  OrdenaComVizinhos(w);
  return MdtBytes(w, w.tPoints, w.HowMany);
}

}  // namespace

std::string ModeloParaMdtV2(TDelaunay& m) {
  const Integer antes = m.UltimoVertice();
  m.ReduzTriangulosEVertices();
  OrdenaComVizinhos(m);
  const Integer n = m.tPoints, t = m.HowMany;
  std::string bytes;
  if (const std::vector<Integer> para = PontosCoincidentes(m); !para.empty()) bytes = MdtJuntando(m, para);
  if (bytes.empty()) bytes = MdtBytes(m, n, t);
  // Back to the next-free meaning, so later exports see every point. The slots the compaction
  // left behind still hold vertices it dropped or moved; loops over the model reach slot
  // tPoints, so they are emptied as a freshly read model has them.
  m.tPoints = n + 1;
  for (Integer i = n + 1; i <= antes; ++i) m.Vertex[i] = dVertex{};
  return bytes;
}

std::string ModeloParaPls(const TDelaunay& m, const std::function<void()>& onStep) {
  return PointLines(m, onStep, [](Integer i, const TextPointOut& p) { return formatPlsLine(i, p); });
}

std::string ModeloParaTxt(const TDelaunay& m, bool withColour, const std::function<void()>& onStep) {
  return PointLines(m, onStep, [withColour](Integer, const TextPointOut& p) { return formatTxtLine(p, withColour); });
}

}  // namespace io
