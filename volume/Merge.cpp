// Merging of the measured surface with the reference surface: every measured triangle is
// replaced by the pieces in which it overlaps the reference triangles, so that the reference
// under each piece is one plane and its prism volume is exact.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "platform/DelphiNum.h"
#include "platform/Formatacao.h"
#include "volume/ElevationIndex.h"
#include "volume/UVolume.h"

namespace UVolume {

namespace {

int32_t Ultimo(const TDelaunay& m) { return std::min<int32_t>(m.HowMany, m.Triangle.Count() - 1); }

bool Existe(const TDelaunay& m, const dTriangle& t) {
  const int32_t n = m.Vertex.Count();
  return t.vv0 >= 0 && t.vv0 < n && t.vv1 >= 0 && t.vv1 < n && t.vv2 >= 0 && t.vv2 < n;
}

int32_t ContaValidos(const TDelaunay& m) {
  int32_t n = 0;
  for (int32_t t = 1; t <= Ultimo(m); ++t)
    if (!m.Triangle[t].Invalido) ++n;
  return n;
}

// Room for `pontos` more vertices and `tris` more triangles; the arrays grow rather than
// refusing points while triangles still point at them.
bool GarantirTriangulos(TDelaunay& m, int32_t tris);

bool Garantir(TDelaunay& m, int32_t pontos, int32_t tris) {
  const int32_t fimV = m.tPoints + pontos;
  if (fimV > m.iMaxVertex || fimV + 3 > m.Vertex.Count()) {
    if (fimV + 3 > m.Vertex.Count() && !m.Vertex.EnsureCount(std::max(fimV + 8, m.Vertex.Count() * 2), " Vertex - "))
      return false;
    if (m.CorExtra.Assigned()) m.CorExtra.EnsureCount(m.Vertex.Count(), " Cor Extra - ");
    if (m.Correlacao.Assigned()) m.Correlacao.EnsureCount(m.Vertex.Count(), " Correlacao - ");
    m.iMaxVertex = std::max(m.iMaxVertex, m.Vertex.Count() - 3);
  }
  return GarantirTriangulos(m, tris);
}

// Garantir's triangle part.
bool GarantirTriangulos(TDelaunay& m, int32_t tris) {
  const int32_t fimT = m.HowMany + tris;
  if (fimT + 1 >= m.Triangle.Count() &&
      !m.Triangle.EnsureCount(std::max(fimT + 8, m.Triangle.Count() * 2), " Triangle - "))
    return false;
  if (m.Vizinhos.Assigned() && m.Vizinhos.Count() < m.Triangle.Count())
    m.Vizinhos.EnsureCount(m.Triangle.Count(), " Vizinhos - ");
  m.iMaxTriangles = std::max(m.iMaxTriangles, m.Triangle.Count());
  return true;
}

// One vertex slot is left unused between groups of pieces; it is marked so that nothing
// takes it for a point.
void SaltarVertice(TDelaunay& m) {
  m.Vertex[m.tPoints].invalido = true;
  ++m.tPoints;
}

void NovoTriangulo(TDelaunay& m, int32_t a, int32_t b, int32_t c) {
  ++m.HowMany;
  dTriangle& t = m.Triangle[m.HowMany];
  t = dTriangle{};
  t.vv0 = a;
  t.vv1 = b;
  t.vv2 = c;
  t.Invalido = false;
}

// The vertices of the merged pieces wait here and enter the model once, after the last
// piece, in an array of the size that growing it piece by piece would have reached: one
// block is made instead of a chain of doublings that each hold the old and the new block at
// once. The slots, the array's size and the vertex limit come out as Garantir gives them.
class VerticesPendentes {
 public:
  explicit VerticesPendentes(const TDelaunay& m)
      : inicio_(m.tPoints), tamanho_(m.Vertex.Count()), limite_(m.iMaxVertex) {}

  // Garantir's vertex part, on the sizes alone.
  void Garantir(const TDelaunay& m, int32_t pontos) {
    const int32_t fimV = m.tPoints + pontos;
    if (fimV > limite_ || fimV + 3 > tamanho_) {
      cresceu_ = true;
      if (fimV + 3 > tamanho_) tamanho_ = std::max(fimV + 8, tamanho_ * 2);
      limite_ = std::max(limite_, tamanho_ - 3);
    }
  }
  void Saltar(TDelaunay& m) {
    pulos_.push_back(m.tPoints);
    ++m.tPoints;
  }
  void Adicionar(TDelaunay& m, double x, double y, double z) {
    xyz_.push_back({x, y, z});
    ++m.tPoints;
  }
  // Sizes the arrays and writes the vertices. False, after the out-of-memory message, when
  // the array cannot be made; the model's vertices are then as before the merge.
  bool Gravar(TDelaunay& m) {
    if (tamanho_ > m.Vertex.Count() && !m.Vertex.EnsureCount(tamanho_, " Vertex - ")) return false;
    if (cresceu_) {
      if (m.CorExtra.Assigned()) m.CorExtra.EnsureCount(m.Vertex.Count(), " Cor Extra - ");
      if (m.Correlacao.Assigned()) m.Correlacao.EnsureCount(m.Vertex.Count(), " Correlacao - ");
    }
    m.iMaxVertex = limite_;
    size_t p = 0;
    for (int32_t v = inicio_; v < m.tPoints; ++v) {
      dVertex& d = m.Vertex[v];
      if (p < pulos_.size() && pulos_[p] == v) {
        d.invalido = true;
        ++p;
        continue;
      }
      const std::array<double, 3> c = xyz_.front();
      xyz_.pop_front();  // the blocks are let go as they are written
      d.x = c[0];
      d.y = c[1];
      d.z = c[2];
      d.invalido = false;
    }
    return true;
  }
  int32_t Inicio() const { return inicio_; }

 private:
  int32_t inicio_, tamanho_, limite_;
  bool cresceu_ = false;
  std::vector<int32_t> pulos_;
  std::deque<std::array<double, 3>> xyz_;
};

// The measured triangle's plane at (x, y), without the inside test: the pieces lie in the
// triangle by construction, so a corner just outside it by rounding keeps its elevation.
Extended PlanoDoTriangulo(const TDelaunay& m, int32_t t, Extended x, Extended y) {
  const dTriangle& tri = m.Triangle[t];
  const dVertex& a = m.Vertex[tri.vv0];
  const dVertex& b = m.Vertex[tri.vv1];
  const dVertex& c = m.Vertex[tri.vv2];
  const Extended det = (Extended(b.y) - c.y) * (Extended(a.x) - c.x) + (Extended(c.x) - b.x) * (Extended(a.y) - c.y);
  const Extended l1 = ((Extended(b.y) - c.y) * (x - c.x) + (Extended(c.x) - b.x) * (y - c.y)) / det;
  const Extended l2 = ((Extended(c.y) - a.y) * (x - c.x) + (Extended(a.x) - c.x) * (y - c.y)) / det;
  return l1 * a.z + l2 * b.z + (1 - l1 - l2) * c.z;
}

Extended CotaNoMedido(const TDelaunay& m, int32_t t, Extended x, Extended y) {
  Extended z = InterpolaTriangulo(m, t, x, y);
  if (z == kSemCota) z = PlanoDoTriangulo(m, t, x, y);
  return std::isfinite(z) ? z : 0;
}

struct Caixa {
  Extended xmin, xmax, ymin, ymax;
};

Caixa CaixaDe(const TDelaunay& m, int32_t t) {
  const dTriangle& tri = m.Triangle[t];
  const double xs[3] = {m.Vertex[tri.vv0].x, m.Vertex[tri.vv1].x, m.Vertex[tri.vv2].x};
  const double ys[3] = {m.Vertex[tri.vv0].y, m.Vertex[tri.vv1].y, m.Vertex[tri.vv2].y};
  return {*std::min_element(xs, xs + 3), *std::max_element(xs, xs + 3), *std::min_element(ys, ys + 3),
          *std::max_element(ys, ys + 3)};
}

// A grid over the reference triangles' boxes. A reference triangle whose box is apart from
// the measured triangle's by more than the margin shares no point with it, so leaving it out
// changes no piece; the candidates come back in triangle order, as the full scan visits them.
class IndiceReferencia {
 public:
  explicit IndiceReferencia(const TDelaunay& R) : R_(R) {
    const int32_t n = Ultimo(R);
    caixas_.resize(static_cast<size_t>(std::max(n + 1, 1)));
    marca_.assign(caixas_.size(), 0);
    bool primeiro = true;
    for (int32_t r = 1; r <= n; ++r) {
      if (R.Triangle[r].Invalido || !Existe(R, R.Triangle[r])) continue;
      const Caixa c = CaixaDe(R, r);
      caixas_[static_cast<size_t>(r)] = c;
      if (primeiro) {
        total_ = c;
        primeiro = false;
      } else {
        total_ = {std::min(total_.xmin, c.xmin), std::max(total_.xmax, c.xmax), std::min(total_.ymin, c.ymin),
                  std::max(total_.ymax, c.ymax)};
      }
      validos_.push_back(r);
    }
    lado_ = std::max<int32_t>(1, static_cast<int32_t>(std::sqrt(static_cast<double>(validos_.size()))));
    celulas_.assign(static_cast<size_t>(lado_) * static_cast<size_t>(lado_), {});
    for (int32_t r : validos_) {
      const Caixa c = Folga(caixas_[static_cast<size_t>(r)]);
      for (int32_t j = Celula(c.ymin, total_.ymin, total_.ymax); j <= Celula(c.ymax, total_.ymin, total_.ymax); ++j)
        for (int32_t i = Celula(c.xmin, total_.xmin, total_.xmax); i <= Celula(c.xmax, total_.xmin, total_.xmax); ++i)
          celulas_[static_cast<size_t>(j) * static_cast<size_t>(lado_) + static_cast<size_t>(i)].push_back(r);
    }
  }

  // The reference triangles near the box, in increasing order.
  const std::vector<int32_t>& Candidatos(const Caixa& c0) {
    saida_.clear();
    if (validos_.empty()) return saida_;
    const Caixa c = Folga(c0);
    if (c.xmax < total_.xmin || c.xmin > total_.xmax || c.ymax < total_.ymin || c.ymin > total_.ymax) return saida_;
    ++rodada_;
    for (int32_t j = Celula(c.ymin, total_.ymin, total_.ymax); j <= Celula(c.ymax, total_.ymin, total_.ymax); ++j)
      for (int32_t i = Celula(c.xmin, total_.xmin, total_.xmax); i <= Celula(c.xmax, total_.xmin, total_.xmax); ++i)
        for (int32_t r : celulas_[static_cast<size_t>(j) * static_cast<size_t>(lado_) + static_cast<size_t>(i)]) {
          if (marca_[static_cast<size_t>(r)] == rodada_) continue;
          marca_[static_cast<size_t>(r)] = rodada_;
          saida_.push_back(r);
        }
    std::sort(saida_.begin(), saida_.end());
    return saida_;
  }

 private:
  static Caixa Folga(const Caixa& c) {
    auto m = [](Extended v) { return 1e-6L * (1 + std::fabs(v)); };
    return {c.xmin - m(c.xmin), c.xmax + m(c.xmax), c.ymin - m(c.ymin), c.ymax + m(c.ymax)};
  }
  int32_t Celula(Extended v, Extended lo, Extended hi) const {
    if (!(hi > lo)) return 0;
    const Extended f = (v - lo) / (hi - lo) * lado_;
    if (!(f > 0)) return 0;
    return std::min<int32_t>(lado_ - 1, static_cast<int32_t>(f));
  }

  const TDelaunay& R_;
  std::vector<Caixa> caixas_;
  std::vector<int32_t> validos_;
  Caixa total_{0, 0, 0, 0};
  int32_t lado_ = 1;
  std::vector<std::vector<int32_t>> celulas_;
  std::vector<uint32_t> marca_;
  uint32_t rodada_ = 0;
  std::vector<int32_t> saida_;
};

void PrepararTrabalho(TDelaunay& W, int32_t tamanho, const TDelaunay& M) {
  W.CriarMemoriaCorrelacao = true;
  W.AnteciparAlocacaoMemoriaEdges = true;
  W.InicializaMemoriaTodos(tamanho);
  W.AngMin = 0;
  W.DistMaxima = M.DistMaxima * 10000;
  W.EliminarBordas = false;
  W.CalculaObrig = true;
  W.ModeloSobreCurvasdeNivel = true;
  W.InicializarTriangulos();
  W.UsarVizinhos = true;
}

TPonto XY(const dVertex& v) {
  TPonto p;
  p.x = v.x;
  p.y = v.y;
  return p;
}

// Two edges that run along one line (both surfaces cut along one border side) meet at a
// point the line equations cannot place: it may land off both edges and drag a piece outside
// the reference. A crossing counts only when it lies on both edges; the ends of such a shared
// stretch are already in the list as corners of one triangle inside the other.
bool NosDoisLados(const TPonto& c, const TPonto& a, const TPonto& b, const TPonto& d, const TPonto& e) {
  const Extended tol = 1e-7L + 1e-12L * (std::fabs(c.x) + std::fabs(c.y));
  return DistanciaAoSegmento(c, a, b) <= tol && DistanciaAoSegmento(c, d, e) <= tol;
}

}  // namespace

bool AdicionaTrianguloVert(TDelaunay& model, double x0, double y0, double z0, double x1, double y1, double z1,
                           double x2, double y2, double z2) {
  if (!Garantir(model, 3, 1)) return false;
  const int32_t n = model.tPoints;
  model.AddPoint(x0, y0, z0);
  model.AddPoint(x1, y1, z1);
  model.AddPoint(x2, y2, z2);
  NovoTriangulo(model, n, n + 1, n + 2);
  return true;
}

void AdicionaTrianguloTriTri(TDelaunay& origem, TDelaunay& destino) {
  int32_t validos = 0;
  for (int32_t t = 1; t <= Ultimo(origem); ++t) {
    if (!Existe(origem, origem.Triangle[t])) {
      origem.Triangle[t].Invalido = true;
      continue;
    }
    ValidaTriangulo(origem, t);
    if (!origem.Triangle[t].Invalido) ++validos;
  }
  if (validos == 0 || !Garantir(destino, 3 * validos + 1, validos)) return;
  SaltarVertice(destino);
  for (int32_t t = 1; t <= Ultimo(origem); ++t) {
    const dTriangle tri = origem.Triangle[t];
    if (tri.Invalido) continue;
    const int32_t n = destino.tPoints;
    for (int32_t v : {tri.vv0, tri.vv1, tri.vv2})
      destino.AddPoint(origem.Vertex[v].x, origem.Vertex[v].y, origem.Vertex[v].z);
    NovoTriangulo(destino, n, n + 1, n + 2);
  }
}

namespace {

// Beyond every tolerance of the inside test (1e-10) and of the crossings kept (1e-7 plus a
// relative part): a point farther than MargemLados from a triangle's box is not in the
// triangle, and two edges whose boxes are farther apart give no crossing.
bool Longe(Extended amin, Extended amax, Extended bmin, Extended bmax, Extended g) {
  return amin - g > bmax || bmin - g > amax;
}

bool LongeDoTriangulo(const TPonto& p, const TPonto (&T)[3], Extended g) {
  const auto [x0, x1] = std::minmax({T[0].x, T[1].x, T[2].x});
  const auto [y0, y1] = std::minmax({T[0].y, T[1].y, T[2].y});
  return Longe(p.x, p.x, x0, x1, g) || Longe(p.y, p.y, y0, y1, g);
}

}  // namespace

void interslado2(const TDelaunay& Material, const TDelaunay& PlanoRef, int32_t r, int32_t t, Tpontos& L) {
  L = Tpontos();
  const dTriangle& tm = Material.Triangle[t];
  const dTriangle& tr = PlanoRef.Triangle[r];
  if (tm.Invalido || tr.Invalido) return;
  const TPonto M[3] = {XY(Material.Vertex[tm.vv0]), XY(Material.Vertex[tm.vv1]), XY(Material.Vertex[tm.vv2])};
  const TPonto R[3] = {XY(PlanoRef.Vertex[tr.vv0]), XY(PlanoRef.Vertex[tr.vv1]), XY(PlanoRef.Vertex[tr.vv2])};
  // The box tests only skip tests that cannot succeed; one margin, from all six corners, is
  // at least that of any four of them.
  const bool caixas = IndiceCaixasEmUso();
  const Extended g = caixas ? std::max(MargemLados(M[0], M[1], M[2], R[0]), MargemLados(R[0], R[1], R[2], M[0])) : 0;
  for (const TPonto& p : R)
    if (!(caixas && LongeDoTriangulo(p, M, g)) && PontoDentroTriangulo(tm, Material.Vertex, p)) L.Append(p);
  for (const TPonto& p : M)
    if (!(caixas && LongeDoTriangulo(p, R, g)) && PontoDentroTriangulo(tr, PlanoRef.Vertex, p)) L.Append(p);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      if (caixas && CaixasLonge(M[i], M[(i + 1) % 3], R[k], R[(k + 1) % 3], g)) continue;
      // The overload that also reports crossings at equal fractions of both edges, so no
      // corner of the overlap is lost.
      const TPonto c = inters(M[i], M[(i + 1) % 3], R[k], R[(k + 1) % 3]);
      if (c.fora && NosDoisLados(c, M[i], M[(i + 1) % 3], R[k], R[(k + 1) % 3])) {
        TPonto p;
        p.x = c.x;
        p.y = c.y;
        L.Append(p);
      }
    }
}

void QuebrarTriangulos(TDelaunay& M, TDelaunay& R, platform::IProgressBar* pb, platform::IStatusBar* st,
                       bool QuebrarSemIndice) {
  const double nm = ContaValidos(M);
  const double nr = ContaValidos(R);
  if (nm / nr > 500) return;

  if (st) st->SetPanelText(0, Traduz("Mesclando Triangulações ..."));
  auto W1 = std::make_unique<TDelaunay>();
  auto W2 = std::make_unique<TDelaunay>();
  // W1 holds the pieces of one measured triangle at a time and grows when they need more room.
  PrepararTrabalho(*W1, 5000, M);
  PrepararTrabalho(*W2, 5000, M);

  const int32_t n = Ultimo(M);
  const int32_t tick = n / 30.0 > 1 ? static_cast<int32_t>(platform::Round(n / 30.0L)) : 0;
  int32_t count = 0;
  if (pb) {
    pb->SetMin(0);
    pb->SetMax(30);
  }
  if (st) st->SetPanelText(0, "Mesclando triangulações . . .");

  const bool caixas = IndiceCaixasEmUso();
  std::unique_ptr<IndiceReferencia> indice;
  std::vector<int32_t> todos;
  bool referenciaValidada = false;
  Tpontos L;
  VerticesPendentes pendentes(M);
  const int32_t triangulosAntes = M.HowMany;
  std::vector<int32_t> quebrados;  // the measured triangles replaced by their pieces
  for (int32_t t = 1; t <= n; ++t) {
    if (++count >= tick) {
      count = 0;
      if (pb) pb->SetPosition(pb->Position() + 1);
    }
    if (!Existe(M, M.Triangle[t])) continue;
    ValidaTriangulo(M, t);
    if (M.Triangle[t].Invalido) continue;

    if (!referenciaValidada) {
      // Every reference triangle is checked before the first comparison; the check depends on
      // the reference alone, which the merge does not change.
      for (int32_t r = 1; r <= Ultimo(R); ++r) {
        if (!Existe(R, R.Triangle[r])) {
          R.Triangle[r].Invalido = true;
          continue;
        }
        ValidaTriangulo(R, r);
      }
      referenciaValidada = true;
      if (QuebrarSemIndice) {
        for (int32_t r = 1; r <= Ultimo(R); ++r) todos.push_back(r);
      } else {
        indice = std::make_unique<IndiceReferencia>(R);
      }
    }

    W1->InicializarTriangulos();
    const Caixa cm = CaixaDe(M, t);
    const std::vector<int32_t>& candidatos = indice ? indice->Candidatos(cm) : todos;
    for (int32_t r : candidatos) {
      if (R.Triangle[r].Invalido) continue;
      const Caixa cr = CaixaDe(R, r);
      if (cr.xmin > cm.xmax || cr.xmax < cm.xmin) continue;
      // Boxes apart in y by more than the margin of the overlap's tests give no point.
      if (caixas && Longe(cr.ymin, cr.ymax, cm.ymin, cm.ymax,
                          MargemDe(std::max({std::fabs(cm.xmin), std::fabs(cm.xmax), std::fabs(cm.ymin),
                                             std::fabs(cm.ymax), std::fabs(cr.xmin), std::fabs(cr.xmax),
                                             std::fabs(cr.ymin), std::fabs(cr.ymax)}))))
        continue;
      interslado2(M, R, r, t, L);
      L = retirapontosduplicados(L);
      if (L.Length() == 3) {
        AdicionaTrianguloVert(*W1, static_cast<double>(L[0].x), static_cast<double>(L[0].y), 0,
                              static_cast<double>(L[1].x), static_cast<double>(L[1].y), 0,
                              static_cast<double>(L[2].x), static_cast<double>(L[2].y), 0);
      } else if (L.Length() > 3) {
        W2->InicializarTriangulos();
        if (!Garantir(*W2, L.Length(), 0)) continue;
        for (const TPonto& p : L) W2->AddPoint(static_cast<double>(p.x), static_cast<double>(p.y), 0);
        const Extended tx0 = W2->TranslacaoX, ty0 = W2->TranslacaoY;
        W2->Mesh();
        // A triangulation that re-bases its coordinates is moved back to the measured frame.
        const Extended dtx = W2->TranslacaoX - tx0, dty = W2->TranslacaoY - ty0;
        if (dtx != 0 || dty != 0) {
          for (int32_t v = 1; v < std::min(W2->tPoints + 4, W2->Vertex.Count()); ++v) {
            W2->Vertex[v].x = static_cast<double>(W2->Vertex[v].x + dtx);
            W2->Vertex[v].y = static_cast<double>(W2->Vertex[v].y + dty);
          }
          W2->TranslacaoX = tx0;
          W2->TranslacaoY = ty0;
        }
        AdicionaTrianguloTriTri(*W2, *W1);
      }
    }

    int32_t k = 0;
    for (int32_t w = 1; w <= Ultimo(*W1); ++w) {
      ValidaTriangulo(*W1, w);
      if (!W1->Triangle[w].Invalido) ++k;
    }
    if (k == 0) continue;
    if (!GarantirTriangulos(M, k)) break;  // out of memory: the message is shown once and the merge stops
    pendentes.Garantir(M, 3 * k + 1);
    pendentes.Saltar(M);
    for (int32_t w = 1; w <= Ultimo(*W1); ++w) {
      const dTriangle wt = W1->Triangle[w];
      if (wt.Invalido) continue;
      const int32_t o = M.tPoints;
      for (int32_t v : {wt.vv0, wt.vv1, wt.vv2}) {
        const double x = W1->Vertex[v].x, y = W1->Vertex[v].y;
        pendentes.Adicionar(M, x, y, static_cast<double>(CotaNoMedido(M, t, x, y)));
      }
      NovoTriangulo(M, o, o + 1, o + 2);
    }
    M.Triangle[t].Invalido = true;
    quebrados.push_back(t);
    W1->tPoints = 1;
    W1->HowMany = 1;
  }
  W1.reset();
  W2.reset();
  if (!pendentes.Gravar(M)) {
    // No room for the pieces' vertices: the measured surface stays whole.
    for (int32_t t : quebrados) M.Triangle[t].Invalido = false;
    M.HowMany = triangulosAntes;
    M.tPoints = pendentes.Inicio();
  }

  if (M.HowMany >= 1 && Existe(M, M.Triangle[1])) {
    const dVertex& c = M.Vertex[M.Triangle[1].vv0];
    AplicarCorPontos(M, c.r, c.g, c.b);
  }
  if (M.Vizinhos.Count() <= M.HowMany) M.Vizinhos.EnsureCount(M.Triangle.Count(), " Vizinhos - ");
  M.QuickSortTriangulo(M.Triangle, M.Vizinhos, M.Vertex, 1, M.HowMany);
  M.RetiraTriangulosDuplicados(M.Triangle, M.Vertex, 1, M.HowMany);
  if (pb) pb->SetPosition(0);
}

}  // namespace UVolume
