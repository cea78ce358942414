/*
 * Draws one frame into a TDrawSink and counts what it drew. PilhasRender builds a Desenho over the
 * sink and the frame input, then draws the measured model, the reference model and the calculation
 * area in that order, adding points and triangles to a TCenaContagem. Each model path first offers
 * the work to the sink's retained buffers, which return a count or a negative value to decline.
 * When they decline, the spatial index is used if the sink has one, else every slot is tested
 * against the frustum and the flags. While stepview is above 1 only a thinned set of points is
 * drawn. In a selection pass each vertex is named by its index and each triangle by tPoints plus
 * its index.
 */
#include "workspace/view/Cena.h"

#include <algorithm>
#include <cmath>

#include "platform/DelphiNum.h"
#include "triangulation/Delaunay.h"
#include "triangulation/Flags.h"
#include "volume/UVolume.h"
#include "workspace/Documento.h"
#include "workspace/view/PickIndex.h"
#include "workspace/view/VertexBuffers.h"

namespace view {

namespace {

// The last slot a thinned frame may draw. It draws every passo-th slot, so slot tPoints only
// when passo divides it: otherwise the points end before it whatever it holds, and the
// triangles need not be read on every frame of a moving view.
int32_t UltimoRaleado(const TDelaunay& m, int32_t passo) {
  // Example: tPoints 10, passo 3 gives 10 % 3 = 1, so the last slot is min(9, Count - 1); with
  // passo 5 the remainder is 0 and UltimoPonto() decides. The min keeps the slot inside the vertex
  // array.
  if (passo > 1 && m.tPoints % passo != 0) return std::min(m.tPoints - 1, m.Vertex.Count() - 1);
  return m.UltimoPonto();
}

void CorDoVertice(TDrawSink& s, const TDelaunay& m, int32_t i) {
  const TCor c = CorExibida(m, i);
  s.Color3ub(c.r, c.g, c.b);
}

void VerticeGL(TDrawSink& s, const dVertex& v) {
  s.Vertex(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

void DesenhaAltura(TDrawSink& s, const dVertex& v) {
  if (v.alt == 0) return;
  s.Begin(TPrimitiva::Lines);
  s.Vertex(float(v.x), float(v.y), float(v.z));
  s.Vertex(float(v.x), float(v.y), float(v.z + v.alt));
  s.End();
}

void DesenhaCruz(TDrawSink& s, const dVertex& v, float distanciaAlvo) {
  const float h = MeioBracoCruz(distanciaAlvo);
  const float x = float(v.x), y = float(v.y), z = float(v.z);
  s.Color3ub(255, 255, 255);
  s.Begin(TPrimitiva::Lines);
  s.Vertex(x + h, y, z);
  s.Vertex(x - h, y, z);
  s.End();
  s.Begin(TPrimitiva::Lines);
  s.Vertex(x, y + h, z);
  s.Vertex(x, y - h, z);
  s.End();
}

struct Desenho {
  TDrawSink& s;
  const TCenaEntrada& e;
  TCenaContagem c;
  bool temCruz = false;
  int32_t codCruz = 0;

  // One measured vertex as a point (full detail or thinned).
  // visivel: the index has already found the vertex shown and inside the frustum.
  void PontoMaterial(const TDelaunay& m, int32_t i, bool cheio, bool visivel = false) {
    const dVertex& v = m.Vertex[i];
    // With visivel set, none of these tests run, so the index must yield only shown, valid
    // vertices.
    if (!visivel && (PontoInvisivel(m, i, e.frustum) || v.invalido || (v.Diversos & kDiversosEscondido))) return;
    if (e.selecionando) s.LoadName(static_cast<uint32_t>(i));
    // Vertices without a reference stand out only at full detail: blue and five times the point
    // size. Thinned points keep the size Material set.
    const bool semRef = cheio && (v.Diversos & kDiversosSemReferencia);
    if (cheio) s.PointSize(float(semRef ? 5 * e.pointSize : e.pointSize));
    s.Begin(TPrimitiva::Points);
    ++c.pontosMaterial;
    if (semRef) s.Color3ub(0, 0, 255);
    else CorDoVertice(s, m, i);
    VerticeGL(s, v);
    s.End();
    // A selection pass names only the point itself, so heights and crosses are left out.
    if (e.selecionando) return;
    if (e.alturas) DesenhaAltura(s, v);
    // A cross needs codCruz to have parsed as an integer (temCruz) and the vertex's code to match
    // it.
    if (e.cruzCod && temCruz && v.cod == codCruz) DesenhaCruz(s, v, e.distanciaAlvo);
  }

  void PontoRef(const TDelaunay& m, int32_t i) {
    const dVertex& v = m.Vertex[i];
    if (PontoInvisivel(m, i, e.frustum) || v.invalido || (v.Diversos & kDiversosEscondido)) return;
    s.Begin(TPrimitiva::Points);
    CorDoVertice(s, m, i);
    VerticeGL(s, v);
    s.End();
    ++c.pontosRef;
  }

  void TriangulosMaterial(const TDelaunay& m) {
    if (e.textura) {
      s.Enable(TEstadoGL::Texture2D);
      s.Disable(TEstadoGL::CullFace);
    } else {
      s.Disable(TEstadoGL::Texture2D);
    }
    // Selection and heights force the immediate path. Otherwise the buffers return the count they
    // drew, or a negative value to fall back.
    TBuffersCena* b = e.selecionando || e.alturas ? nullptr : s.Retidos();
    const int32_t n = b ? b->Triangulos(m, e.normal, e, true) : -1;
    if (n >= 0) c.triangulosMaterial += n;
    else TriangulosMaterialImediato(m);
    if (e.desenhaCurvas && e.curvas && !e.selecionando) e.curvas(s, e.frustum);
  }

  void TriangulosMaterialImediato(const TDelaunay& m) {
    uint32_t ligada = 0;
    // ligada starts at 0, so a handle of 0 is never bound. Any other handle is bound on first use.
    auto desenha = [&](int32_t i) { TrianguloMaterial(m, i, ligada); };
    if (TIndicesCena* x = s.Indices()) {
      const TIndiceEspacial& indice = x->Triangulos(m);
      // The index hands over runs of entries. Unlike the loop below, it applies no validity,
      // frustum or flag test here.
      indice.Visiveis(e.frustum, [&](size_t first, size_t n) {
        for (size_t k = first; k < first + n; ++k) desenha(indice.Id(k));
      });
      return;
    }
    // Slot 0 is never drawn; triangles run 1 .. UltimoTriangulo().
    const int32_t last = m.UltimoTriangulo();
    for (int32_t i = 1; i <= last; ++i) {
      const dTriangle& t = m.Triangle[i];
      if (!TrianguloValido(m, t) || TrianguloInvisivel(m, i, e.frustum) || t.Invalido || (t.Diversos & kDiversosEscondido))
        continue;
      desenha(i);
    }
  }

  // One shown triangle inside the frustum; ligada: the texture bound last in this frame.
  void TrianguloMaterial(const TDelaunay& m, int32_t i, uint32_t& ligada) {
    const dTriangle& t = m.Triangle[i];
    // Example: with tPoints 100, triangle 3 is named 103, clear of the vertex names.
    if (e.selecionando) s.LoadName(static_cast<uint32_t>(m.tPoints + i));
    if (e.textura) {
      // The texture of the whole triangle comes from its first corner. A missing record or an
      // image of -1 only sets a (0, 0) coordinate.
      const TTextura* tx = TexturaDoVertice(e, t.vv0);
      if (!tx || tx->img == -1) {
        s.TexCoord(0, 0);
      } else {
        const uint32_t h = e.texturaDaImagem ? e.texturaDaImagem(tx->img) : 0;
        if (h != ligada) {
          s.BindTexture(h);
          ligada = h;
        }
      }
    }
    s.Begin(TPrimitiva::Triangles);
    ++c.triangulosMaterial;
    const TNormal n = NormalDoTriangulo(e.normal, i);
    s.Normal(n[0], n[1], n[2]);
    if (e.corPelaNormal) {
      // A horizontal triangle takes the flat end of the ramp rather than whatever colour
      // happened to be set before it.
      const TCor k = CorInclinacao(n);
      s.Color3ub(k.r, k.g, k.b);
    }
    for (int32_t v : {t.vv0, t.vv1, t.vv2}) {
      // A selected triangle is red at every corner. With corPelaNormal, the slope colour set above
      // holds for all three corners.
      if (t.Diversos & kDiversosSelecionado) s.Color3ub(255, 0, 0);
      else if (!e.corPelaNormal) CorDoVertice(s, m, v);
      if (e.textura) {
        const TTextura* tx = TexturaDoVertice(e, v);
        if (tx && tx->img != -1) s.TexCoord(tx->u, tx->v);
      }
      VerticeGL(s, m.Vertex[v]);
    }
    s.End();
    if (e.alturas && !e.selecionando)
      for (int32_t v : {t.vv0, t.vv1, t.vv2}) DesenhaAltura(s, m.Vertex[v]);
  }

  // Every stepview-th vertex slot of 1 .. last while the view moves.
  template <class F>
  void Raleados(int32_t last, F desenha) {
    // Example: stepview 3 counts k = 1, 2, 3 and draws slots 3, 6, 9 … A stepview of 1 or less
    // draws every slot.
    int32_t k = 0;
    for (int32_t i = 1; i <= last; ++i) {
      if (++k < e.stepview) continue;
      k = 0;
      desenha(i);
    }
  }

  void Material(const TDelaunay& m) {
    s.ApplyMaterial("MatPilha");
    s.Enable(TEstadoGL::ColorMaterial);
    // Thinned frames draw fewer points, each at twice the size.
    s.PointSize(float(e.stepview == 1 ? e.pointSize : 2 * e.pointSize));
    if (e.stepview == 1) {
      // Triangles are drawn only when there is more than one and point view is off.
      if (m.HowMany > 1 && !e.pointView) TriangulosMaterial(m);
      if ((e.pointView || e.selecionando) && m.tPoints > 3) {
        // Crosses are drawn per vertex in PontoMaterial, so a visible cross code also forces the
        // immediate path.
        TBuffersCena* b = e.selecionando || e.alturas || (e.cruzCod && temCruz) ? nullptr : s.Retidos();
        const int32_t n = b ? b->Pontos(m, e, true) : -1;
        if (n >= 0) {
          c.pontosMaterial += n;
        } else if (TIndicesCena* x = s.Indices()) {
          const TIndiceEspacial& indice = x->Pontos(m);
          indice.Visiveis(e.frustum, [&](size_t first, size_t n) {
            for (size_t k = first; k < first + n; ++k) PontoMaterial(m, indice.Id(k), true, true);
          });
        } else {
          const int32_t last = m.UltimoPonto();
          // Without buffers or an index, each slot is tested in PontoMaterial (visivel false).
          for (int32_t i = 1; i <= last; ++i) PontoMaterial(m, i, true);
        }
      }
    } else if (m.tPoints > 3) {
      TBuffersCena* b = e.selecionando || e.alturas || (e.cruzCod && temCruz) ? nullptr : s.Retidos();
      // The same last slot bounds the buffered and the looped thinning, so both stop at the same
      // vertex.
      const int32_t last = UltimoRaleado(m, e.stepview);
      const int32_t n = b ? b->PontosRaleados(m, e, last) : -1;
      if (n >= 0) c.pontosMaterial += n;
      else Raleados(last, [&](int32_t i) { PontoMaterial(m, i, false); });
    }
    s.UnApplyMaterial();
  }

  void Referencia(const TDelaunay& m) {
    s.ApplyMaterial("MatRef");
    s.Enable(TEstadoGL::ColorMaterial);
    s.PointSize(float(e.stepview == 1 ? e.pointSize : 2 * e.pointSize));
    if (e.stepview == 1) {
      // The reference model uses its own normals (rnormal) and vertex colours only: no texture,
      // names or slope colours. Its triangles are not counted.
      TBuffersCena* b = e.selecionando ? nullptr : s.Retidos();
      // Buffers that accept the triangles (count 0 or more) skip the loop below entirely.
      if (m.HowMany > 1 && !e.pointView && !(b && b->Triangulos(m, e.rnormal, e, false) >= 0)) {
        const int32_t last = m.UltimoTriangulo();
        for (int32_t i = 1; i <= last; ++i) {
          const dTriangle& t = m.Triangle[i];
          if (!TrianguloValido(m, t) || TrianguloInvisivel(m, i, e.frustum) || t.Invalido ||
              (t.Diversos & kDiversosEscondido))
            continue;
          s.Begin(TPrimitiva::Triangles);
          const TNormal n = NormalDoTriangulo(e.rnormal, i);
          s.Normal(n[0], n[1], n[2]);
          for (int32_t v : {t.vv0, t.vv1, t.vv2}) {
            CorDoVertice(s, m, v);
            VerticeGL(s, m.Vertex[v]);
          }
          s.End();
        }
      }
      // Reference points are also drawn when the active page asks for them (pontosRef).
      if ((e.pointView || e.selecionando || e.pontosRef) && m.tPoints > 3) {
        const int32_t n = b ? b->Pontos(m, e, false) : -1;
        if (n >= 0) {
          c.pontosRef += n;
        } else {
          const int32_t last = m.UltimoPonto();
          for (int32_t i = 1; i <= last; ++i) PontoRef(m, i);
        }
      }
    } else if (m.tPoints - 1 > 0) {
      const int32_t last = UltimoRaleado(m, e.stepview);
      TBuffersCena* b = e.selecionando ? nullptr : s.Retidos();
      const int32_t n = b ? b->PontosRaleados(m, e, last) : -1;
      if (n >= 0) c.pontosRef += n;
      else Raleados(last, [&](int32_t i) { PontoRef(m, i); });
    }
    s.UnApplyMaterial();
  }

  void AreaCalculo(const UVolume::Tpontos& a) {
    s.ApplyMaterial("Linhas");
    // Orange also in a frame that drew no model before it.
    s.Enable(TEstadoGL::ColorMaterial);
    s.Normal(1, 1, 1);
    if (!a.empty()) {
      s.Color3f(1.0f, 0.5f, 0.0f);
      s.LineWidth(2);
      s.Begin(TPrimitiva::LineLoop);
      for (const UVolume::TPonto& p : a) s.Vertex(float(p.x), float(p.y), float(p.z));
      s.End();
      s.PointSize(4);
      s.Begin(TPrimitiva::Points);
      for (const UVolume::TPonto& p : a) s.Vertex(float(p.x), float(p.y), float(p.z));
      s.End();
      // Line width and point size are put back to 1 and 2 for whatever is drawn next.
      s.LineWidth(1);
      s.PointSize(2);
    }
    s.UnApplyMaterial();
  }
};

}  // namespace

bool TrianguloValido(const TDelaunay& m, const dTriangle& t) {
  const int32_t nv = m.Vertex.Count();
  // A negative corner or one at or past Count() makes the triangle invalid.
  return t.vv0 >= 0 && t.vv1 >= 0 && t.vv2 >= 0 && t.vv0 < nv && t.vv1 < nv && t.vv2 < nv;
}

TCor CorExibida(const TDelaunay& m, int32_t i) {
  // The extra colour counts only when its memory is allocated and reaches index i; the file colour
  // is the fallback.
  if (m.MemoriaCorExtraAlocada && i < m.CorExtra.Count()) {
    const dCorRGB& c = m.CorExtra[i];
    return {c.R, c.G, c.B};
  }
  const dVertex& v = m.Vertex[i];
  return {v.r, v.g, v.b};
}

TNormal NormalDoTriangulo(const std::vector<TNormal>* n, int32_t i) {
  // The triangles may have grown since the normals were last computed.
  if (!n || i < 0 || static_cast<size_t>(i) >= n->size()) return {0, 0, 1};
  return (*n)[static_cast<size_t>(i)];
}

const TTextura* TexturaDoVertice(const TCenaEntrada& e, int32_t v) {
  if (!e.texturas || v < 0 || static_cast<size_t>(v) >= e.texturas->size()) return nullptr;
  return &(*e.texturas)[static_cast<size_t>(v)];
}

void EsferaTriangulo(const TDelaunay& m, const dTriangle& t, QVector3D& centro, float& raio) {
  const dVertex* p[3] = {&m.Vertex[t.vv0], &m.Vertex[t.vv1], &m.Vertex[t.vv2]};
  QVector3D v[3];
  for (int k = 0; k < 3; ++k) v[k] = QVector3D(float(p[k]->x), float(p[k]->y), float(p[k]->z));
  // The centre is the centroid and the radius is its distance to the farthest corner. Example:
  // (0,0,0), (3,0,0), (0,3,0) give centre (1,1,0) and radius √5 ≈ 2.24.
  const QVector3D c = (v[0] + v[1] + v[2]) / 3.0f;
  // The sphere must hold the whole triangle, or slim triangles crossing the edge of the view
  // would vanish there.
  float r = 0;
  for (const QVector3D& q : v) r = std::max(r, (q - c).length());
  centro = c;
  raio = r;
}

bool TrianguloInvisivel(const TDelaunay& m, int32_t tri, const TFrustum& f) {
  const dTriangle& t = m.Triangle[tri];
  // Invalid corners count as invisible, so EsferaTriangulo is never reached with out-of-range
  // indices from here.
  if (!TrianguloValido(m, t)) return true;
  QVector3D c;
  float r = 0;
  EsferaTriangulo(m, t, c, r);
  return f.EsferaFora(c, r);
}

bool PontoInvisivel(const TDelaunay& m, int32_t i, const TFrustum& f) {
  const dVertex& v = m.Vertex[i];
  // A point is tested as a sphere of radius 1, so one just outside a plane is still drawn.
  return f.EsferaFora(QVector3D(float(v.x), float(v.y), float(v.z)), 1.0f);
}

// Example: a target distance of 100 gives a half arm of 10; 5000 is capped at 350.
float MeioBracoCruz(float distanciaAlvo) { return std::min(0.1f * distanciaAlvo, 350.0f); }

TCenaContagem PilhasRender(TDrawSink& s, const TCenaEntrada& e) {
  Desenho d{s, e, {}};
  // If codCruz does not parse, temCruz stays false and no cross is drawn.
  d.temCruz = platform::TryStrToInt(e.codCruz, d.codCruz);
  // While a volume is calculated or elevation runs, nothing is drawn and all counts are zero.
  if (e.calculandoVolume || e.elevando) return d.c;
  if (e.arquivoaberto) {
    if (e.material && !e.pilhaOculta) d.Material(*e.material);
    // The selection pass names only measured items: reference names would collide with them.
    if (e.planoRef && !e.refOculta && !e.selecionando) d.Referencia(*e.planoRef);
  }
  // The area does not depend on an open file, but it is left out of a selection pass.
  if (e.area && !e.selecionando) d.AreaCalculo(*e.area);
  return d.c;
}

std::string LinhaContagem(const TDelaunay& m, const TDelaunay& r, const TCenaContagem& c) {
  // The point slots, not the next free one.
  const auto pontos = [](const TDelaunay& d) { return std::to_string(std::max(d.UltimoPonto(), 0)); };
  // The triangle total is HowMany, not a count of valid slots.
  return "MatPt: Tot=" + pontos(m) + " Vis=" + std::to_string(c.pontosMaterial) +
         " MatTri: Tot=" + std::to_string(m.HowMany) + " Vis=" + std::to_string(c.triangulosMaterial) +
         " RefPt: Tot=" + pontos(r) + " Vis=" + std::to_string(c.pontosRef);
}

}  // namespace view
