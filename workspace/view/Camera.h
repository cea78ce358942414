#pragma once
// The view's camera: eye, target and up vector in the models' local coordinates, a lens
// given as a focal length, a depth of view and a scene scale, and the moves the navigation
// makes with it. Pure: the matrices are computed on the CPU.
#include <QMatrix4x4>
#include <QVector3D>
#include <QVector4D>
#include <array>

namespace view {

// Six normalised planes (left, top, right, bottom, near, far), normals pointing inward.
struct TFrustum {
  std::array<QVector4D, 6> planos{};
  // True when a sphere lies wholly outside.
  bool EsferaFora(const QVector3D& c, float r) const;
  static TFrustum DeMatriz(const QMatrix4x4& projecaoVista);
};

class TViewCamera {
 public:
  QVector3D posicao{0, 0, 20};
  QVector3D alvo{0, 0, 0};      // the target object's position
  QVector3D alvoUp{0, 1, 0};    // the target object's up vector, kept for the view history
  bool ortogonal = false;
  float focal = 100;
  float profundidade = 5;  // depth of view: far distance beyond the near plane
  float escala = 1;        // scene scale; 0 counts as 1

  // The up vector as set; Up() is the one the view uses, perpendicular to the line of sight.
  void SetUp(const QVector3D& u) { up_ = u; }
  QVector3D UpBruto() const { return up_; }
  QVector3D Up() const;
  QVector3D Direcao() const;  // unit line of sight; keeps the last one while eye = target
  float DistanciaAlvo() const { return (posicao - alvo).length(); }
  QVector3D DireitaAlvo() const;  // unit((T - C) x U)
  QVector3D CimaAlvo() const;     // unit(right x (T - C))

  float EscalaEfetiva() const { return escala == 0 ? 1.0f : escala; }
  float Near(int w, int h) const;
  float Far(int w, int h) const { return Near(w, h) + profundidade; }
  QMatrix4x4 Projecao(int w, int h) const;
  QMatrix4x4 Vista() const;
  float RaioViewport(int w, int h) const;

  // Window point (y from the bottom) at depth 0 .. 1 to scene coordinates, and back.
  QVector3D ScreenToWorld(float x, float y, float depth, int w, int h) const;
  QVector3D WorldToScreen(const QVector3D& p, int w, int h) const;

  // The moves. Angles in degrees, right-hand rule.
  void AjustaDistanciaAlvo(double d);
  void MoveAroundPivotPoint(const QVector3D& p, float pitch, float turn);
  void RotateCamera(const QVector3D& p, float angle);
  void Pan(float forward, float right, float up, int w, int h);
  // False when the window has no extent (nothing moves then).
  bool ZoomJanela(int x1, int y1, int x2, int y2, const QVector3D& p, int w, int h);

 private:
  QVector3D up_{0, 1, 0};
  mutable QVector3D ultimaDirecao_{0, 0, -1};
};

// Rotates v by angle degrees about axis (right-hand rule).
QVector3D Rotaciona(const QVector3D& v, const QVector3D& axis, float angle);

// The box the reset fits: min and max corners.
struct TCaixa {
  QVector3D min, max;
};

}  // namespace view
