/*
 * Implements the fixed-pipeline OpenGL view. The constructor asks for a single-sampled 2.1
 * compatibility context with a 24-bit depth buffer. paintGL optionally binds a multisample
 * framebuffer, then loads the camera matrices, lights and state flags, and hands onRender a
 * TGLSink that forwards every drawing call to immediate-mode GL. Afterwards the multisample frame
 * is resolved into the widget's own framebuffer. The retained buffers and the multisample
 * framebuffer belong to the context and are freed through LiberaBuffers when it goes. DepthAt and
 * PontoNaProfundidade read that depth back and unproject it for picking.
 */
#include "workspace/view/SceneViewer.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <GL/gl.h>
#include <map>
#include <string>

#include "platform/Runtime.h"

namespace view {

namespace {

// RGBA colours: front diffuse, back diffuse and back ambient.
struct TMaterial {
  float frenteDifusa[4];
  float versoDifusa[4];
  float versoAmbiente[4];
};

// Built once, on the first call. A material name not in the table is ignored by ApplyMaterial.
const std::map<std::string, TMaterial>& Materiais() {
  static const std::map<std::string, TMaterial> m = {
      {"MatPilha",
       {{136 / 255.f, 234 / 255.f, 234 / 255.f, 1}, {134 / 255.f, 176 / 255.f, 1, 1}, {26 / 255.f, 26 / 255.f, 26 / 255.f, 1}}},
      {"MatRef", {{1.0f, 0.5f, 0.0f, 1}, {0.89f, 0.47f, 0.2f, 1}, {0.1f, 0.1f, 0.1f, 1}}},
      {"Linhas", {{0.8f, 0.8f, 0.8f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.2f, 0.2f, 0.2f, 1}}},
  };
  return m;
}

GLenum Cap(TEstadoGL s) {
  switch (s) {
    case TEstadoGL::ColorMaterial: return GL_COLOR_MATERIAL;
    case TEstadoGL::Texture2D: return GL_TEXTURE_2D;
    case TEstadoGL::CullFace: return GL_CULL_FACE;
  }
  // Reached only by a value outside the three listed ones.
  return GL_COLOR_MATERIAL;
}

// Every call goes straight to OpenGL.
class TGLSink final : public TDrawSink {
 public:
  // retidos is null when drawing is immediate, and Retidos hands that to the drawing code.
  explicit TGLSink(TBuffersCena* retidos) : retidos_(retidos) {}
  TBuffersCena* Retidos() override { return retidos_; }
  void ApplyMaterial(const std::string& name) override {
    // Front ambient and the black specular are the same for every material; only the diffuse
    // colours and the back ambient vary.
    static const float ambiente[4] = {0.2f, 0.2f, 0.2f, 1}, preto[4] = {0, 0, 0, 1};
    auto it = Materiais().find(name);
    if (it == Materiais().end()) return;
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambiente);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, it->second.frenteDifusa);
    glMaterialfv(GL_BACK, GL_AMBIENT, it->second.versoAmbiente);
    glMaterialfv(GL_BACK, GL_DIFFUSE, it->second.versoDifusa);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, preto);
  }
  void UnApplyMaterial() override { glDisable(GL_TEXTURE_2D); }
  void Enable(TEstadoGL s) override { glEnable(Cap(s)); }
  void Disable(TEstadoGL s) override { glDisable(Cap(s)); }
  void PointSize(float s) override { glPointSize(s); }
  void LineWidth(float w) override { glLineWidth(w); }
  void Begin(TPrimitiva p) override {
    switch (p) {
      case TPrimitiva::Points: glBegin(GL_POINTS); break;
      case TPrimitiva::Lines: glBegin(GL_LINES); break;
      case TPrimitiva::LineLoop: glBegin(GL_LINE_LOOP); break;
      case TPrimitiva::Triangles: glBegin(GL_TRIANGLES); break;
    }
  }
  void End() override { glEnd(); }
  void Vertex(float x, float y, float z) override { glVertex3f(x, y, z); }
  void Normal(float x, float y, float z) override { glNormal3f(x, y, z); }
  void Color3ub(uint8_t r, uint8_t g, uint8_t b) override { glColor3ub(r, g, b); }
  void Color3f(float r, float g, float b) override { glColor3f(r, g, b); }
  void TexCoord(float u, float v) override { glTexCoord2f(u, v); }
  void BindTexture(uint32_t h) override { glBindTexture(GL_TEXTURE_2D, h); }
  void LoadName(uint32_t n) override { glLoadName(n); }

 private:
  TBuffersCena* retidos_;
};

// Both lights have w = 1, so they are positional, and a cutoff of 180 gives them no spot cone.
// Light 0 is white and far above the scene; light 1 is blue and far down the z axis. Their ambient
// and specular are black, so ambient light comes only from the light model.
void Luzes() {
  const float branco[4] = {1, 1, 1, 1}, preto[4] = {0, 0, 0, 1}, azul[4] = {0, 0, 1, 1};
  const float p0[4] = {100000, 100000, 100000, 1}, p1[4] = {0, 0, -100000, 1};
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_POSITION, p0);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, branco);
  glLightfv(GL_LIGHT0, GL_AMBIENT, preto);
  glLightfv(GL_LIGHT0, GL_SPECULAR, preto);
  glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1);
  glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 4e-10f);
  glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180);
  glEnable(GL_LIGHT1);
  glLightfv(GL_LIGHT1, GL_POSITION, p1);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, azul);
  glLightfv(GL_LIGHT1, GL_AMBIENT, preto);
  glLightfv(GL_LIGHT1, GL_SPECULAR, preto);
  glLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 1);
  glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 180);
}

}  // namespace

namespace {
bool PlataformaComOpenGL() {
  const QString p = QGuiApplication::platformName();
  // These platforms are turned down by name before any context is tried.
  if (p == QLatin1String("offscreen") || p == QLatin1String("minimal")) return false;
  QOpenGLContext teste;
  // The test context is destroyed on return; only the result is kept.
  return teste.create();
}
}  // namespace

QWidget* CriaVisualizador(QWidget* parent) {
  if (PlataformaComOpenGL()) return new TSceneViewer(parent);
  return new QWidget(parent);
}

TSceneViewer::TSceneViewer(QWidget* parent) : QOpenGLWidget(parent) {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setVersion(2, 1);
  f.setDepthBufferSize(24);
  // The widget stays single-sampled; antialiasing comes only from the framebuffer in paintGL.
  f.setSamples(0);
  setFormat(f);
  setCursor(Qt::CrossCursor);
  // Mouse tracking delivers move events with no button held.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

TSceneViewer::~TSceneViewer() {
  // Frees the buffers while the context still exists. The disconnect that follows stops the
  // context's destruction signal from calling back into this object.
  LiberaBuffers();
  // The base class destroys the context after this object is gone.
  if (context()) disconnect(context(), nullptr, this, nullptr);
}

void TSceneViewer::SetAmostras(int amostras) {
  // Values below 2, including 1 and negatives, become 0. An unchanged value does not repaint.
  amostras = amostras >= 2 ? amostras : 0;
  if (amostras == amostras_) return;
  amostras_ = amostras;
  update();
}

void TSceneViewer::initializeGL() {
  // The buffers belong to the context: freed before it goes (also when the widget is moved to
  // another window and gets a new one).
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TSceneViewer::LiberaBuffers,
          Qt::UniqueConnection);
}

void TSceneViewer::LiberaBuffers() {
  if (!context()) return;
  // The context must be current for its GL objects to be deleted.
  makeCurrent();
  buffers.Libera();
  multiamostra_.reset();  // the multisample framebuffer belongs to the context as well
  doneCurrent();
}

TFrustum TSceneViewer::FrustumAtual() const {
  // Uses the same matrices paintGL loads, so the frustum handed to onRender matches the frame
  // drawn.
  return TFrustum::DeMatriz(camera.Projecao(width(), height()) * camera.Vista());
}

void TSceneViewer::paintGL() {
  const qreal dpr = devicePixelRatioF();
  // The viewport and framebuffer use device pixels, while the projection uses the logical size
  // with the same aspect ratio. For example, 800 x 600 at a ratio of 1.5 gives 1200 x 900.
  const QSize pixels(static_cast<int>(width() * dpr), static_cast<int>(height() * dpr));
  if (amostras_ >= 2) {
    // Recreated when the choice of samples or the size of the view changes.
    if (!multiamostra_ || multiamostra_->size() != pixels || multiamostraPedidas_ != amostras_) {
      QOpenGLFramebufferObjectFormat f;
      f.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
      f.setSamples(amostras_);
      multiamostra_ = std::make_unique<QOpenGLFramebufferObject>(pixels, f);
      multiamostraPedidas_ = amostras_;
    }
    // A driver that cannot give it leaves the frame drawn without antialiasing.
    if (!multiamostra_->isValid() || !multiamostra_->bind()) multiamostra_.reset();
  } else {
    multiamostra_.reset();
  }
  glViewport(0, 0, pixels.width(), pixels.height());
  glClearColor(fundo.redF(), fundo.greenF(), fundo.blueF(), 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // A fragment at the same depth as one already drawn passes, so geometry drawn twice at one depth
  // still shows.
  glDepthFunc(GL_LEQUAL);

  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(camera.Projecao(width(), height()).constData());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(camera.Vista().constData());

  const float ambiente[4] = {0.25f, 0.25f, 0.25f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambiente);
  // Two-sided lighting is used only when back faces are drawn.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, faceCulling ? GL_FALSE : GL_TRUE);
  // Called after the view matrix is loaded, so GL transforms the light positions by it and the
  // lights stay fixed in the world.
  Luzes();
  if (iluminacao) glEnable(GL_LIGHTING);
  else glDisable(GL_LIGHTING);
  // Renormalises normals after the view transform, so scaling in the view matrix does not change
  // the shading.
  glEnable(GL_NORMALIZE);
  // While the sink enables colour material, each glColor sets the ambient and diffuse of both
  // faces.
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glShadeModel(sombreamentoSuave ? GL_SMOOTH : GL_FLAT);
  glPolygonMode(GL_FRONT_AND_BACK, arame ? GL_LINE : GL_FILL);
  if (faceCulling) glEnable(GL_CULL_FACE);
  else glDisable(GL_CULL_FACE);

  if (onRender) {
    TGLSink sink(desenhoImediato ? nullptr : &buffers);
    // An exception must not leave through the paint event.
    platform::Guard("PilhasRender", [&] { onRender(sink, FrustumAtual()); });
  }
  // The wireframe choice applies only to onRender's drawing.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (multiamostra_) {
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, multiamostra_->handle());
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    // Depth is resolved with colour so DepthAt reads the depth of the frame shown, and depth blits
    // allow only GL_NEAREST.
    f->glBlitFramebuffer(0, 0, pixels.width(), pixels.height(), 0, 0, pixels.width(), pixels.height(),
                         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    // The widget's own framebuffer is bound again for the rest of the frame.
    f->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
  }
}

float TSceneViewer::DepthAt(int x, int y) {
  // Returns 1 outside the widget or before the GL surface is valid.
  if (!isValid() || x < 0 || y < 0 || x >= width() || y >= height()) return 1.0f;
  makeCurrent();
  const qreal dpr = devicePixelRatioF();
  const int px = static_cast<int>(x * dpr);
  // GL counts rows from the bottom, so the row is flipped before scaling. For example, y = 0 at a
  // height of 600 gives logical row 599.
  const int py = static_cast<int>((height() - 1 - y) * dpr);
  float d = 1.0f;
  glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
  // A failed read gives 1 rather than an undefined value.
  if (glGetError() != GL_NO_ERROR) d = 1.0f;
  doneCurrent();
  return d;
}

QVector3D TSceneViewer::PontoNaProfundidade(int x, int y, float depth) const {
  // Takes the pixel's centre and flips it to a bottom-up y.
  return camera.ScreenToWorld(x + 0.5f, height() - y - 0.5f, depth, width(), height());
}

void TSceneViewer::mousePressEvent(QMouseEvent* e) {
  if (onMousePress) onMousePress(e);
}
void TSceneViewer::mouseMoveEvent(QMouseEvent* e) {
  if (onMouseMove) onMouseMove(e);
}
void TSceneViewer::mouseReleaseEvent(QMouseEvent* e) {
  if (onMouseRelease) onMouseRelease(e);
}
void TSceneViewer::enterEvent(QEnterEvent* e) {
  QOpenGLWidget::enterEvent(e);
  if (onEnter) onEnter();
}
void TSceneViewer::leaveEvent(QEvent* e) {
  QOpenGLWidget::leaveEvent(e);
  if (onLeave) onLeave();
}
void TSceneViewer::wheelEvent(QWheelEvent* e) {
  if (onWheel) onWheel(e);
  else e->ignore();
}

}  // namespace view
