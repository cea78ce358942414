#include "workspace/view/Camera.h"

#include <QQuaternion>
#include <QVector2D>
#include <algorithm>
#include <cmath>

namespace view {

namespace {

// Screen metrics of the lens: a fixed 96 dots per inch, so the picture does not depend on
// the monitor.
constexpr float kDpi = 96.0f;

bool Paralelos(const QVector3D& a, const QVector3D& b) {
  return QVector3D::crossProduct(a, b).lengthSquared() <= 1e-12f * a.lengthSquared() * b.lengthSquared();
}

}  // namespace

bool TFrustum::EsferaFora(const QVector3D& c, float r) const {
  for (const QVector4D& p : planos) {
    if (p.x() * c.x() + p.y() * c.y() + p.z() * c.z() + p.w() < -r) return true;
  }
  return false;
}

TFrustum TFrustum::DeMatriz(const QMatrix4x4& m) {
  const QVector4D r0 = m.row(0), r1 = m.row(1), r2 = m.row(2), r3 = m.row(3);
  TFrustum f;
  f.planos = {r3 + r0, r3 - r1, r3 - r0, r3 + r1, r3 + r2, r3 - r2};
  for (QVector4D& p : f.planos) {
    const float n = QVector3D(p.x(), p.y(), p.z()).length();
    if (n > 0) p /= n;
  }
  return f;
}

QVector3D TViewCamera::Direcao() const {
  const QVector3D d = alvo - posicao;
  if (d.lengthSquared() > 0) ultimaDirecao_ = d.normalized();
  return ultimaDirecao_;
}

QVector3D TViewCamera::Up() const {
  const QVector3D d = Direcao();
  QVector3D u = up_;
  // A zero up vector, or one along the line of sight, counts as +Y, and then +Z.
  if (u.lengthSquared() == 0 || Paralelos(u, d)) u = QVector3D(0, 1, 0);
  if (Paralelos(u, d)) u = QVector3D(0, 0, 1);
  const QVector3D r = QVector3D::crossProduct(d, u).normalized();
  return QVector3D::crossProduct(r, d).normalized();
}

QVector3D TViewCamera::DireitaAlvo() const { return QVector3D::crossProduct(Direcao(), Up()).normalized(); }

QVector3D TViewCamera::CimaAlvo() const {
  return QVector3D::crossProduct(DireitaAlvo(), Direcao()).normalized();
}

float TViewCamera::Near(int w, int h) const {
  const float m = static_cast<float>(std::max({w, h, 1}));
  return focal * 2.0f * kDpi / (25.4f * m);
}

QMatrix4x4 TViewCamera::Projecao(int w, int h) const {
  w = std::max(w, 1);
  h = std::max(h, 1);
  const float m = static_cast<float>(std::max(w, h));
  const float s = EscalaEfetiva();
  const float n = Near(w, h);
  const float f = n + profundidade;
  QMatrix4x4 p;
  if (ortogonal) {
    const float hw = 50.0f * w / (focal * s * m), hh = 50.0f * h / (focal * s * m);
    // The near plane lies behind the eye: the orthogonal reset puts the eye just above the
    // middle of the box, and a plane in front of it would cut away everything higher.
    p.ortho(-hw, hw, -hh, hh, -f, f);
  } else {
    const float hw = w / (2.0f * s * m), hh = h / (2.0f * s * m);
    p.frustum(-hw, hw, -hh, hh, n, f);
  }
  return p;
}

QMatrix4x4 TViewCamera::Vista() const {
  QMatrix4x4 v;
  v.lookAt(posicao, posicao + Direcao(), Up());
  return v;
}

float TViewCamera::RaioViewport(int w, int h) const {
  w = std::max(w, 1);
  h = std::max(h, 1);
  const float m = static_cast<float>(std::max(w, h));
  const float s = EscalaEfetiva();
  return QVector2D(w / (2.0f * s * m), h / (2.0f * s * m)).length() / Near(w, h);
}

QVector3D TViewCamera::ScreenToWorld(float x, float y, float depth, int w, int h) const {
  const QMatrix4x4 inv = (Projecao(w, h) * Vista()).inverted();
  const QVector4D ndc(2.0f * x / std::max(w, 1) - 1.0f, 2.0f * y / std::max(h, 1) - 1.0f, 2.0f * depth - 1.0f, 1.0f);
  const QVector4D p = inv * ndc;
  return p.w() != 0 ? p.toVector3D() / p.w() : p.toVector3D();
}

QVector3D TViewCamera::WorldToScreen(const QVector3D& p, int w, int h) const {
  const QVector4D c = Projecao(w, h) * Vista() * QVector4D(p, 1.0f);
  const QVector3D n = c.w() != 0 ? c.toVector3D() / c.w() : c.toVector3D();
  return {(n.x() + 1) * 0.5f * w, (n.y() + 1) * 0.5f * h, (n.z() + 1) * 0.5f};
}

QVector3D Rotaciona(const QVector3D& v, const QVector3D& axis, float angle) {
  if (axis.lengthSquared() == 0) return v;
  return QQuaternion::fromAxisAndAngle(axis.normalized(), angle).rotatedVector(v);
}

void TViewCamera::AjustaDistanciaAlvo(double d) {
  const float f = static_cast<float>(std::pow(1.2, -d / 120.0));
  posicao = alvo + (posicao - alvo) * f;
  // Moving out, the far end of the view goes out with the eye: the model would otherwise
  // fall behind it after a couple of notches and vanish.
  if (f > 1) profundidade *= f;
  if (ortogonal) {
    // Far enough out the factor would reach zero or flip the picture; a tenth is the limit.
    const double k = std::max(0.1, (d + 1200.0) / 1200.0);
    escala = static_cast<float>(EscalaEfetiva() * k);
  }
}

void TViewCamera::MoveAroundPivotPoint(const QVector3D& p, float pitch, float turn) {
  const QVector3D d = p - alvo;
  alvo += d;
  posicao += d;
  QVector3D v = posicao - p;
  const float l = v.length();
  if (l == 0) return;
  v /= l;
  const QVector3D u = CimaAlvo();
  QVector3D r = QVector3D::crossProduct(u, v);
  r = r.length() < 0.001f ? QVector3D(1, 0, 0) : r.normalized();
  v = Rotaciona(v, r, pitch);
  v = Rotaciona(v, u, turn);
  posicao = p + l * v;
  up_ = u;
}

void TViewCamera::RotateCamera(const QVector3D& p, float angle) {
  const QVector3D a = posicao - p;
  alvo = p;
  up_ = Rotaciona(Up(), a, angle);
}

void TViewCamera::Pan(float forward, float right, float up, int w, int h) {
  QVector3D v;
  if (forward != 0) v += forward * Direcao();
  if (right != 0) v += right * DireitaAlvo();
  if (up != 0) v += up * CimaAlvo();
  if (ortogonal) v *= RaioViewport(w, h) / 1600.0f;
  else v *= DistanciaAlvo() * 0.1285f / focal;
  alvo += v;
  posicao += v;
}

bool TViewCamera::ZoomJanela(int x1, int y1, int x2, int y2, const QVector3D& p, int w, int h) {
  const int dx = std::abs(x1 - x2), dy = std::abs(y1 - y2);
  const float f = dx > dy ? static_cast<float>(dx) / std::max(w, 1) : static_cast<float>(dy) / std::max(h, 1);
  if (f <= 0) return false;
  const QVector3D d = p - alvo;
  alvo = p;
  posicao += d;
  QVector3D v = posicao - p;
  const float l = v.length();
  if (l == 0) return false;
  v /= l;
  posicao = p + l * f * v;
  if (ortogonal) escala = EscalaEfetiva() / f;
  return true;
}

}  // namespace view
