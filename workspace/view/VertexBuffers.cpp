#include "workspace/view/VertexBuffers.h"

#include <GL/gl.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QVector3D>
#include <cstring>

#include "triangulation/Delaunay.h"
#include "triangulation/Flags.h"
#include "workspace/Documento.h"
#include "workspace/view/Cena.h"
#include "workspace/view/Contornos.h"
#include "workspace/view/PickIndex.h"

namespace view {

namespace {

// Colours are held as the floats glColor3ub gives: GL's conversion of a byte array may round
// the last bit differently, and a smooth-shaded pixel would then change.
float Canal(uint8_t c) { return float(c) / 255.0f; }

// One corner as the buffer holds it. Texture coordinates go to a buffer of their own, used
// only while textures are on, so that the common case reads no more than it draws.
struct TCanto {
  float p[3];
  float n[3];
  float c[3];
};
static_assert(sizeof(TCanto) == 36);

struct TCoordenada {
  float t[2];
};

struct TCantoCompleto {
  TCanto v;
  TCoordenada t;
};

struct TPonto {
  float p[3];
  float c[3];
};
static_assert(sizeof(TPonto) == 24);

uint64_t Bits(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return (uint64_t(x) << 32) | y;
}

uint64_t Bits(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The corners of measured (medido) or reference triangle i, with the attributes they are
// drawn with one primitive at a time.
void Cantos(const TDelaunay& m, int32_t i, const std::vector<TNormal>* normais, const TCenaEntrada& e, bool medido,
            TCantoCompleto out[3]) {
  const dTriangle& t = m.Triangle[i];
  const TNormal n = NormalDoTriangulo(normais, i);
  const bool vermelho = medido && (t.Diversos & kDiversosSelecionado);
  const bool inclinacao = medido && e.corPelaNormal;
  const bool textura = medido && e.textura;
  const TCor corInclinacao = inclinacao ? CorInclinacao(n) : TCor{};
  float tu = 0, tv = 0;  // a first corner on no image starts from (0, 0)
  int k = 0;
  for (int32_t v : {t.vv0, t.vv1, t.vv2}) {
    TCantoCompleto& o = out[k++];
    const dVertex& d = m.Vertex[v];
    o.v.p[0] = float(d.x);
    o.v.p[1] = float(d.y);
    o.v.p[2] = float(d.z);
    o.v.n[0] = n[0];
    o.v.n[1] = n[1];
    o.v.n[2] = n[2];
    const TCor c = vermelho ? TCor{255, 0, 0} : inclinacao ? corInclinacao : CorExibida(m, v);
    o.v.c[0] = Canal(c.r);
    o.v.c[1] = Canal(c.g);
    o.v.c[2] = Canal(c.b);
    if (textura) {
      const TTextura* x = TexturaDoVertice(e, v);
      if (x && x->img != -1) {
        tu = x->u;
        tv = x->v;
      }
    }
    o.t.t[0] = tu;
    o.t.t[1] = tv;
  }
}

TPonto PontoDe(const TDelaunay& m, int32_t i, bool medido) {
  const dVertex& d = m.Vertex[i];
  const TCor c = (medido && (d.Diversos & kDiversosSemReferencia)) ? TCor{0, 0, 255} : CorExibida(m, i);
  return {{float(d.x), float(d.y), float(d.z)}, {Canal(c.r), Canal(c.g), Canal(c.b)}};
}

// Items per span of a buffer's filling: a multiple of the spatial index's block.
constexpr size_t kPassoEnvio = size_t(1) << 12;

// Buffer mapping, looked up in the current context: the range form (GL 3.0), which can be told
// that a buffer just made needs no wait and no fresh storage, else the whole-buffer form (GL
// 1.5); none where the context has neither.
struct TMapa {
  void*(QOPENGLF_APIENTRYP mapeiaFaixa)(GLenum, GLintptr, GLsizeiptr, GLbitfield) = nullptr;
  void*(QOPENGLF_APIENTRYP mapeiaTudo)(GLenum, GLenum) = nullptr;
  GLboolean(QOPENGLF_APIENTRYP desmapeia)(GLenum) = nullptr;

  void* Mapeia(size_t bytes) const {
    if (mapeiaFaixa) return mapeiaFaixa(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (mapeiaTudo) return mapeiaTudo(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
    return nullptr;
  }
};

TMapa MapaDoContexto() {
  TMapa r;
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  if (!ctx) return r;
  r.desmapeia = reinterpret_cast<decltype(r.desmapeia)>(ctx->getProcAddress("glUnmapBuffer"));
  if (!r.desmapeia) return r;
  r.mapeiaFaixa = reinterpret_cast<decltype(r.mapeiaFaixa)>(ctx->getProcAddress("glMapBufferRange"));
  r.mapeiaTudo = reinterpret_cast<decltype(r.mapeiaTudo)>(ctx->getProcAddress("glMapBuffer"));
  return r;
}

// A run of consecutive visible items, with the texture to bind before it (when liga).
struct TCorrida {
  int32_t primeiro, quantos;
  uint32_t textura;
  bool liga;
};

// What the triangles' buffers depend on: the model, its vertices and triangles, the normals
// and the texture coordinates drawn with them.
uint64_t ImpressaoTriangulos(const TDelaunay& m, const std::vector<TNormal>* normais, const TCenaEntrada& e,
                             bool medido, bool textura) {
  const int32_t last = m.UltimoTriangulo();
  THash h;
  h.Soma(Bits(&m), uint64_t(medido) | uint64_t(medido && e.corPelaNormal) << 1 | uint64_t(textura) << 2,
         uint64_t(last), uint64_t(m.Triangle.Count()));
  SomaVertices(h, m, 0, m.Vertex.Count() - 1);
  SomaTriangulos(h, m, last);
  if (normais) {
    h.Soma(normais->size());
    const TNormal* n = normais->data();
    SomaEmBlocos(h, std::min(normais->size(), size_t(last) + 1), [n](THash& x, size_t a, size_t b) {
      for (size_t i = a; i < b; ++i) x.Soma(Bits(n[i][0], n[i][1]), Bits(n[i][2], 0.0f), 0, 0);
    });
  }
  if (textura && e.texturas) {
    h.Soma(e.texturas->size());
    const TTextura* t = e.texturas->data();
    SomaEmBlocos(h, e.texturas->size(), [t](THash& x, size_t a, size_t b) {
      for (size_t i = a; i < b; ++i) x.Soma(Bits(t[i].u, t[i].v), uint64_t(uint32_t(t[i].img)), 0, 0);
    });
  }
  return h.Valor();
}

}  // namespace

struct TBuffersCena::TLote {
  bool feito = false;
  bool falhou = false;  // GL could not hold these contents: drawn one primitive at a time
  uint64_t impressao = 0;
  GLuint vbo[2] = {0, 0};  // the items; texture coordinates of textured triangles
  TIndiceEspacial indice;
  std::vector<int32_t> img;      // textured triangles: image of the first corner, -1 none
  std::vector<uint8_t> grande;   // measured points: no reference elevation
  bool temGrande = false;
  std::vector<TCorrida> corridas;  // of the current frame
  std::vector<uint32_t> inicioSegmentos;  // contour lines: first segment of each item, then the total
  std::vector<uint8_t> mestra;            // contour lines: segment on a master level

  // Replaces the contents of the GL buffer with itens items of porItem records, written by
  // fill(first, count, out) for spans of items. The spans go straight into the mapped buffer,
  // several threads at once, so fill must only write to out; where GL cannot map the buffer
  // they go through a staging block, one after another.
  template <class TItem, class F>
  bool Envia(QOpenGLFunctions& gl, int qual, size_t itens, size_t porItem, F fill) {
    if (!vbo[qual]) gl.glGenBuffers(1, &vbo[qual]);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vbo[qual]);
    // Errors left by earlier calls are not this buffer's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    const size_t total = itens * porItem * sizeof(TItem);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(total), nullptr, GL_STATIC_DRAW);
    bool ok = glGetError() == GL_NO_ERROR;
    bool enviado = false;
    if (ok && total > 0) {
      const TMapa mapa = MapaDoContexto();
      void* destino = mapa.Mapeia(total);
      if (destino) {
        TItem* out = static_cast<TItem*>(destino);
        EmParalelo(itens, kPassoEnvio, [&](size_t a, size_t b) { fill(a, b - a, out + a * porItem); });
        // False when the storage was lost while mapped: it is then written again below.
        enviado = mapa.desmapeia(GL_ARRAY_BUFFER) == GL_TRUE;
        ok = glGetError() == GL_NO_ERROR;
      } else {
        for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
        }
      }
    }
    std::vector<TItem> tmp;
    for (size_t i = 0; ok && !enviado && i < itens; i += kPassoEnvio) {
      const size_t n = std::min(kPassoEnvio, itens - i);
      tmp.resize(n * porItem);
      fill(i, n, tmp.data());
      gl.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(i * porItem * sizeof(TItem)),
                         GLsizeiptr(n * porItem * sizeof(TItem)), tmp.data());
      ok = glGetError() == GL_NO_ERROR;
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    feito = ok;
    falhou = !ok;
    return ok;
  }

  // The triangles' corners, and for a textured model their texture coordinates, in the order
  // of the spatial index. The index's spheres are made in the same pass as the corners, while
  // the triangle's vertices are at hand.
  bool EnviaTriangulos(QOpenGLFunctions& gl, const TDelaunay& m, const std::vector<TNormal>* normais,
                       const TCenaEntrada& e, bool medido, bool textura) {
    indice.EscolheTriangulos(m);
    img.clear();
    for (size_t k = 0; textura && k < indice.Tamanho(); ++k) {
      const TTextura* x = TexturaDoVertice(e, m.Triangle[indice.Id(k)].vv0);
      img.push_back(x ? x->img : -1);
    }
    static_assert(kPassoEnvio % TIndiceEspacial::kBloco == 0);
    const bool ok = Envia<TCanto>(gl, 0, indice.Tamanho(), 3, [&](size_t first, size_t n, TCanto* out) {
      indice.EsferasTriangulos(m, first, first + n);
      TCantoCompleto cs[3];
      for (size_t k = 0; k < n; ++k) {
        Cantos(m, indice.Id(first + k), normais, e, medido, cs);
        for (int j = 0; j < 3; ++j) out[3 * k + size_t(j)] = cs[j].v;
      }
    });
    if (!ok) {
      indice.MontaTriangulos(m);  // whole, whatever part of the filling ran
      return false;
    }
    return !textura || Envia<TCoordenada>(gl, 1, indice.Tamanho(), 3, [&](size_t first, size_t n, TCoordenada* out) {
      TCantoCompleto cs[3];
      for (size_t k = 0; k < n; ++k) {
        Cantos(m, indice.Id(first + k), normais, e, medido, cs);
        for (int j = 0; j < 3; ++j) out[3 * k + size_t(j)] = cs[j].t;
      }
    });
  }

  // The visible triangles into corridas, in runs; a texture is bound where the drawing one
  // triangle at a time would bind it. Returns how many are visible; ultimo is the last one.
  int32_t CorridasDeTriangulos(const TCenaEntrada& e, bool textura, size_t& ultimo) {
    std::vector<std::pair<int32_t, uint32_t>> handles;  // image -> texture, for this frame
    auto handle = [&](int32_t i) {
      for (const auto& [k, t] : handles)
        if (k == i) return t;
      const uint32_t t = e.texturaDaImagem ? e.texturaDaImagem(i) : 0;
      handles.emplace_back(i, t);
      return t;
    };
    corridas.clear();
    uint32_t ligada = 0;
    int32_t desenhados = 0;
    indice.Visiveis(e.frustum, [&](size_t first, size_t n) {
      desenhados += int32_t(n);
      ultimo = first + n - 1;
      if (!textura) {
        corridas.push_back({int32_t(first), int32_t(n), 0, false});
        return;
      }
      for (size_t k = first; k < first + n; ++k) {
        bool liga = false;
        uint32_t tex = 0;
        if (img[k] != -1) {
          tex = handle(img[k]);
          if (tex != ligada) {
            liga = true;
            ligada = tex;
          }
        }
        if (!liga && k > first) ++corridas.back().quantos;
        else corridas.push_back({int32_t(k), 1, tex, liga});
      }
    });
    return desenhados;
  }

  void DesenhaTriangulos(QOpenGLFunctions& gl, bool textura) const {
    if (textura) {
      gl.glBindBuffer(GL_ARRAY_BUFFER, vbo[1]);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, sizeof(TCoordenada), nullptr);
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, vbo[0]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(TCanto), reinterpret_cast<void*>(offsetof(TCanto, p)));
    glNormalPointer(GL_FLOAT, sizeof(TCanto), reinterpret_cast<void*>(offsetof(TCanto, n)));
    glColorPointer(3, GL_FLOAT, sizeof(TCanto), reinterpret_cast<void*>(offsetof(TCanto, c)));
    for (const TCorrida& c : corridas) {
      if (c.liga) glBindTexture(GL_TEXTURE_2D, c.textura);
      glDrawArrays(GL_TRIANGLES, 3 * c.primeiro, 3 * c.quantos);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    if (textura) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

  void Libera(QOpenGLFunctions* gl) {
    for (GLuint& b : vbo) {
      if (b && gl) gl->glDeleteBuffers(1, &b);
      b = 0;
    }
    feito = falhou = false;
    indice = {};
    img = {};
    grande = {};
    temGrande = false;
    inicioSegmentos = {};
    mestra = {};
  }
};

TBuffersCena::TBuffersCena() = default;
TBuffersCena::~TBuffersCena() = default;

void TBuffersCena::Libera() {
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  for (auto& l : lotes_)
    if (l) l->Libera(ctx ? ctx->functions() : nullptr);
}

int32_t TBuffersCena::Triangulos(const TDelaunay& m, const std::vector<TNormal>* normais, const TCenaEntrada& e,
                                 bool medido) {
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  if (!ctx) return -1;
  QOpenGLFunctions& gl = *ctx->functions();
  auto& slot = lotes_[medido ? 0 : 2];
  if (!slot) slot = std::make_unique<TLote>();
  TLote& l = *slot;
  const bool textura = medido && e.textura;

  const uint64_t impressao = ImpressaoTriangulos(m, normais, e, medido, textura);
  if (l.falhou && l.impressao == impressao) return -1;
  if (!l.feito || l.impressao != impressao) {
    ++construcoes;
    l.impressao = impressao;
    if (!l.EnviaTriangulos(gl, m, normais, e, medido, textura)) return -1;
  }

  GLint inicial = 0;
  if (textura) glGetIntegerv(GL_TEXTURE_BINDING_2D, &inicial);
  size_t ultimo = 0;
  const int32_t desenhados = l.CorridasDeTriangulos(e, textura, ultimo);
  if (l.corridas.empty()) return 0;
  // An image sent to GL for the first time while the runs were made left its texture bound.
  if (textura) glBindTexture(GL_TEXTURE_2D, GLuint(inicial));
  l.DesenhaTriangulos(gl, textura);

  // The current attributes are those of the last corner drawn, as one call at a time leaves them.
  TCantoCompleto fim[3];
  Cantos(m, l.indice.Id(ultimo), normais, e, medido, fim);
  glColor3f(fim[2].v.c[0], fim[2].v.c[1], fim[2].v.c[2]);
  glNormal3f(fim[2].v.n[0], fim[2].v.n[1], fim[2].v.n[2]);
  if (textura) glTexCoord2f(fim[2].t.t[0], fim[2].t.t[1]);
  return desenhados;
}

int32_t TBuffersCena::Pontos(const TDelaunay& m, const TCenaEntrada& e, bool medido) {
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  if (!ctx) return -1;
  QOpenGLFunctions& gl = *ctx->functions();
  auto& slot = lotes_[medido ? 1 : 3];
  if (!slot) slot = std::make_unique<TLote>();
  TLote& l = *slot;

  const int32_t last = m.UltimoPonto();
  THash h;
  h.Soma(Bits(&m), uint64_t(medido), uint64_t(last), 0);
  SomaVertices(h, m, 1, last);
  const uint64_t impressao = h.Valor();

  if (l.falhou && l.impressao == impressao) return -1;
  if (!l.feito || l.impressao != impressao) {
    l.indice.MontaPontos(m);
    l.grande.clear();
    l.temGrande = false;
    for (size_t k = 0; medido && k < l.indice.Tamanho(); ++k) {
      l.grande.push_back((m.Vertex[l.indice.Id(k)].Diversos & kDiversosSemReferencia) != 0);
      l.temGrande = l.temGrande || l.grande.back();
    }
    ++construcoes;
    l.impressao = impressao;
    if (!l.Envia<TPonto>(gl, 0, l.indice.Tamanho(), 1, [&](size_t first, size_t n, TPonto* out) {
          for (size_t k = 0; k < n; ++k) out[k] = PontoDe(m, l.indice.Id(first + k), medido);
        }))
      return -1;
  }

  // Runs of visible points of one size; the measured model gives every point its size.
  l.corridas.clear();
  int32_t desenhados = 0;
  size_t ultimo = 0;
  l.indice.Visiveis(e.frustum, [&](size_t first, size_t n) {
    desenhados += int32_t(n);
    ultimo = first + n - 1;
    if (!l.temGrande) {
      l.corridas.push_back({int32_t(first), int32_t(n), 0, medido});
      return;
    }
    for (size_t k = first; k < first + n; ++k) {
      const uint32_t tamanho = l.grande[k];
      if (k > first && l.corridas.back().textura == tamanho) ++l.corridas.back().quantos;
      else l.corridas.push_back({int32_t(k), 1, tamanho, true});
    }
  });
  if (l.corridas.empty()) return 0;

  gl.glBindBuffer(GL_ARRAY_BUFFER, l.vbo[0]);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(TPonto), reinterpret_cast<void*>(offsetof(TPonto, p)));
  glColorPointer(3, GL_FLOAT, sizeof(TPonto), reinterpret_cast<void*>(offsetof(TPonto, c)));
  for (const TCorrida& c : l.corridas) {
    if (c.liga) glPointSize(float(c.textura ? 5 * e.pointSize : e.pointSize));
    glDrawArrays(GL_POINTS, c.primeiro, c.quantos);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);

  const TPonto fim = PontoDe(m, l.indice.Id(ultimo), medido);
  glColor3f(fim.c[0], fim.c[1], fim.c[2]);
  return desenhados;
}

}  // namespace view

namespace view {

int32_t TBuffersCena::PontosRaleados(const TDelaunay& m, const TCenaEntrada& e, int32_t last) {
  if (!QOpenGLContext::currentContext()) return -1;
  // Every step-th slot, counted over all slots as the moving view counts them.
  const int32_t passo = std::max(e.stepview, 1);
  raleados_.clear();
  int32_t ultimo = 0;
  // The slots lie far apart in memory: ask for those a few steps ahead while this one is used.
  constexpr int32_t kAdiante = 48;
  const dVertex* vertices = m.Vertex.data();
  const dCorRGB* cores = m.CorExtra.data();
  const int32_t nv = m.Vertex.Count(), nc = m.CorExtra.Count();
  for (int32_t i = passo; i <= last; i += passo) {
    const int64_t j = int64_t(i) + int64_t(kAdiante) * passo;
    if (j < nv) {
      __builtin_prefetch(&vertices[j]);
      __builtin_prefetch(&vertices[j].Diversos);
    }
    if (cores && j < nc) __builtin_prefetch(&cores[j]);
    const dVertex& v = m.Vertex[i];
    if (PontoInvisivel(m, i, e.frustum) || v.invalido || (v.Diversos & kDiversosEscondido)) continue;
    {
      const TPonto p = PontoDe(m, i, false);
      raleados_.insert(raleados_.end(), {p.p[0], p.p[1], p.p[2], p.c[0], p.c[1], p.c[2]});
    }
    ultimo = i;
  }
  if (raleados_.empty()) return 0;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), raleados_.data());
  glColorPointer(3, GL_FLOAT, 6 * sizeof(float), raleados_.data() + 3);
  glDrawArrays(GL_POINTS, 0, GLsizei(raleados_.size() / 6));
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  const TPonto fim = PontoDe(m, ultimo, false);
  glColor3f(fim.c[0], fim.c[1], fim.c[2]);
  return int32_t(raleados_.size() / 6);
}

}  // namespace view

namespace view {

bool TBuffersCena::Curvas(const TDelaunay& m, const TFrustum& f, bool segundo) {
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  if (!ctx) return false;
  QOpenGLFunctions& gl = *ctx->functions();
  auto& slot = lotes_[segundo ? 5 : 4];
  if (!slot) slot = std::make_unique<TLote>();
  TLote& l = *slot;

  // The lines follow the positions and the shown triangles alone.
  const int32_t last = m.UltimoTriangulo();
  THash h;
  h.Soma(Bits(&m), uint64_t(last), 0, 0);
  SomaVertices(h, m, 0, m.Vertex.Count() - 1, false);
  SomaTriangulos(h, m, last, kDiversosEscondido);
  const uint64_t impressao = h.Valor();
  if (l.falhou && l.impressao == impressao) return false;
  if (!l.feito || l.impressao != impressao) {
    l.indice.MontaTriangulos(m);
    l.inicioSegmentos.assign(1, 0);
    l.mestra.clear();
    std::vector<float> pontas;
    TLinhasCurva linhas;
    for (size_t k = 0; k < l.indice.Tamanho(); ++k) {
      const dTriangle& t = m.Triangle[l.indice.Id(k)];
      const dVertex& p = m.Vertex[t.vv0];
      const dVertex& q = m.Vertex[t.vv1];
      const dVertex& r = m.Vertex[t.vv2];
      interpolacurvas(linhas, float(p.x), float(p.y), float(p.z), float(q.x), float(q.y), float(q.z), float(r.x),
                      float(r.y), float(r.z), kIntervaloCurvas);
      for (const TLinhaCurva& c : linhas) {
        pontas.insert(pontas.end(), {c.x0, c.y0, c.z0, c.x1, c.y1, c.z1});
        l.mestra.push_back(ehcurvamestra(c.z0));
      }
      l.inicioSegmentos.push_back(uint32_t(l.mestra.size()));
    }
    ++construcoes;
    l.impressao = impressao;
    if (!l.Envia<float>(gl, 0, l.mestra.size(), 6, [&](size_t first, size_t n, float* out) {
          std::copy(pontas.begin() + ptrdiff_t(6 * first), pontas.begin() + ptrdiff_t(6 * (first + n)), out);
        }))
      return false;
  }

  // Runs of visible segments of one kind of level: each kind has its own width and colour.
  l.corridas.clear();
  l.indice.Visiveis(f, [&](size_t first, size_t n) {
    const uint32_t a = l.inicioSegmentos[first], b = l.inicioSegmentos[first + n];
    for (uint32_t k = a; k < b; ++k) {
      if (k > a && l.corridas.back().textura == l.mestra[k]) ++l.corridas.back().quantos;
      else l.corridas.push_back({int32_t(k), 1, l.mestra[k], true});
    }
  });
  if (l.corridas.empty()) return true;
  gl.glBindBuffer(GL_ARRAY_BUFFER, l.vbo[0]);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 3 * sizeof(float), nullptr);
  for (const TCorrida& c : l.corridas) {
    glLineWidth(c.textura ? 4 : 2);
    glColor3ub(c.textura ? 128 : 209, 105, 0);
    glDrawArrays(GL_LINES, 2 * c.primeiro, 2 * c.quantos);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  glLineWidth(1);
  return true;
}

}  // namespace view
