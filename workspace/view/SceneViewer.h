#pragma once
// The 3D view of the main window: an OpenGL widget (compatibility profile, fixed pipeline)
// with the camera, the two lights and the three materials of the scene. The window hands it
// the drawing of a frame, keeps the vertex buffers the models are drawn from and receives its
// mouse events.
#include <QColor>
#include <QImage>
#include <QOpenGLWidget>
#include <functional>
#include <memory>

#include "workspace/view/Camera.h"
#include "workspace/view/Cena.h"
#include "workspace/view/VertexBuffers.h"

class QMouseEvent;
class QOpenGLFramebufferObject;
class QWheelEvent;

namespace view {

class TSceneViewer : public QOpenGLWidget {
  Q_OBJECT
 public:
  explicit TSceneViewer(QWidget* parent = nullptr);
  ~TSceneViewer() override;

  TViewCamera camera;
  QColor fundo = Qt::black;
  bool iluminacao = true;
  bool faceCulling = false;
  bool sombreamentoSuave = true;
  bool arame = false;  // polygons as lines
  // The models from their retained vertex buffers; set, every primitive goes to GL one call
  // at a time (the pictures are the same).
  bool desenhoImediato = false;
  TBuffersCena buffers;

  std::function<void(TDrawSink&, const TFrustum&)> onRender;
  std::function<void(QMouseEvent*)> onMousePress, onMouseMove, onMouseRelease;
  std::function<void()> onEnter, onLeave;
  std::function<void(QWheelEvent*)> onWheel;

  // Depth 0 .. 1 of the last frame under a widget pixel (y from the top); 1 (the far end of
  // the view) when there is no frame to read.
  float DepthAt(int x, int y);
  // A widget pixel (y from the top) at a depth, unprojected.
  QVector3D PontoNaProfundidade(int x, int y, float depth) const;

  TFrustum FrustumAtual() const;

  // Antialiasing: with 2 or more samples a frame is drawn into a multisample framebuffer of
  // that many samples and resolved, colour and depth, into the widget's own; 0 draws straight
  // into the widget. The widget itself stays single-sampled, so the depth of the last frame
  // can always be read back for picking.
  void SetAmostras(int amostras);

 protected:
  void initializeGL() override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  int amostras_ = 0;
  int multiamostraPedidas_ = 0;
  std::unique_ptr<QOpenGLFramebufferObject> multiamostra_;
  void LiberaBuffers();
};

}  // namespace view

namespace view {
// The view for the main window's layout: the OpenGL view where the platform can give an
// OpenGL context, otherwise (the offscreen platform of the widget tests) a plain widget.
QWidget* CriaVisualizador(QWidget* parent);
}  // namespace view
