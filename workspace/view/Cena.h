#pragma once
// The drawing of one frame: the measured model, the reference model and the calculation
// area, issued as primitives into a sink. The GL viewer hands a sink that calls OpenGL; tests
// hand one that records.
#include <QVector3D>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "workspace/view/Camera.h"
#include "workspace/view/Cores.h"

class TDelaunay;
struct dTriangle;
struct TTextura;
namespace UVolume {
class Tpontos;
}

namespace view {

enum class TPrimitiva { Points, Lines, LineLoop, Triangles };
enum class TEstadoGL { ColorMaterial, Texture2D, CullFace };

class TBuffersCena;
class TIndicesCena;

class TDrawSink {
 public:
  virtual ~TDrawSink() = default;
  virtual void ApplyMaterial(const std::string& name) = 0;
  virtual void UnApplyMaterial() = 0;
  virtual void Enable(TEstadoGL s) = 0;
  virtual void Disable(TEstadoGL s) = 0;
  virtual void PointSize(float s) = 0;
  virtual void LineWidth(float w) = 0;
  virtual void Begin(TPrimitiva p) = 0;
  virtual void End() = 0;
  virtual void Vertex(float x, float y, float z) = 0;
  virtual void Normal(float x, float y, float z) = 0;
  virtual void Color3ub(uint8_t r, uint8_t g, uint8_t b) = 0;
  virtual void Color3f(float r, float g, float b) = 0;
  virtual void TexCoord(float u, float v) = 0;
  virtual void BindTexture(uint32_t handle) = 0;
  virtual void LoadName(uint32_t name) = 0;
  // The retained buffers the models may be drawn from; none: every primitive goes through
  // the calls above.
  virtual TBuffersCena* Retidos() { return nullptr; }
  // The indexes the visible items may be found by; none: each item is tested in turn.
  virtual TIndicesCena* Indices() { return nullptr; }
};

// What one frame reads.
struct TCenaEntrada {
  TDelaunay* material = nullptr;
  TDelaunay* planoRef = nullptr;
  const std::vector<TNormal>* normal = nullptr;
  const std::vector<TNormal>* rnormal = nullptr;
  const UVolume::Tpontos* area = nullptr;
  const std::vector<TTextura>* texturas = nullptr;
  TFrustum frustum;

  bool calculandoVolume = false, elevando = false, arquivoaberto = false;
  int32_t stepview = 1;
  bool selecionando = false;  // selection pass: names are loaded, only the measured model drawn
  bool textura = false;
  bool pilhaOculta = false, refOculta = false;  // tbPilha, tbRef down
  bool pointView = false;
  int32_t pointSize = 1;
  bool corPelaNormal = false;
  bool alturas = false;
  bool cruzCod = false;
  std::string codCruz = "200";
  bool pontosRef = false;  // the active page shows the reference points ("Laser Aéreo", "Ferramentas")
  float distanciaAlvo = 0;
  // Texture handle of a loaded image (by its number); 0 when none.
  std::function<uint32_t(int32_t)> texturaDaImagem;
  // Contour lines of the measured model, drawn after its triangles at full detail.
  std::function<void(TDrawSink&, const TFrustum&)> curvas;
  bool desenhaCurvas = false;
};

struct TCenaContagem {
  int32_t pontosMaterial = 0, triangulosMaterial = 0, pontosRef = 0;
};

TCenaContagem PilhasRender(TDrawSink& s, const TCenaEntrada& e);

// The status line of a frame ("MatPt: Tot=..").
std::string LinhaContagem(const TDelaunay& material, const TDelaunay& planoRef, const TCenaContagem& c);

bool TrianguloInvisivel(const TDelaunay& m, int32_t tri, const TFrustum& f);
// Corners inside the vertex array.
bool TrianguloValido(const TDelaunay& m, const dTriangle& t);
// The colour a vertex is drawn in: its extra colour, else its file colour.
TCor CorExibida(const TDelaunay& m, int32_t i);
// Normal of triangle i; (0, 0, 1) where the normals do not reach.
TNormal NormalDoTriangulo(const std::vector<TNormal>* n, int32_t i);
// Texture record of vertex v; null where the records do not reach.
const TTextura* TexturaDoVertice(const TCenaEntrada& e, int32_t v);
// The sphere the frustum test takes for a triangle with valid corners.
void EsferaTriangulo(const TDelaunay& m, const dTriangle& t, QVector3D& centro, float& raio);
bool PontoInvisivel(const TDelaunay& m, int32_t v, const TFrustum& f);
// Half arm of the code cross at the given target distance.
float MeioBracoCruz(float distanciaAlvo);

}  // namespace view
