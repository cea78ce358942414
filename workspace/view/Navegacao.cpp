/*
 * Navigation rules worked out without a window. ResetCamera computes the boxes of the two models,
 * joins them and places the camera above their centre looking down. The thinning steps and the
 * elevation window feed the view's drawing and its depth picks. PontoMaisProximo2D snaps a pick
 * ray to a vertex, and InterpretaColado and FormatoN read and write the coordinate text of
 * "Centralizar Vista".
 */
#include "workspace/view/Navegacao.h"

#include <algorithm>
#include <cmath>

#include "platform/DelphiNum.h"
#include "triangulation/Delaunay.h"
#include "triangulation/Flags.h"

namespace view {

namespace {

// Fills c with the box of the model's triangles when it has at least 3, else with the box of its
// points. Returns false for a model with 3 or fewer vertex slots, or when the box came out empty.
bool Caixa(TDelaunay& m, TCaixa& c) {
  if (m.tPoints <= 3) return false;
  if (m.HowMany >= 3) m.CalculaBoundingBoxTriang();
  else m.CalculaBoundingBoxPontos();
  // Every triangle or point switched off leaves the box empty.
  if (m.trixmin > m.trixmax || m.triymin > m.triymax || m.trizmin > m.trizmax) return false;
  c.min = QVector3D(float(m.trixmin), float(m.triymin), float(m.trizmin));
  c.max = QVector3D(float(m.trixmax), float(m.triymax), float(m.trizmax));
  return true;
}

// Strips spaces, tabs and line breaks from both ends; text made only of these gives "".
std::string Aparar(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

TResultadoReset ResetCamera(TViewCamera& cam, TDelaunay& material, TDelaunay& planoRef) {
  TResultadoReset r;
  TCaixa ref, mat, box;
  const bool temRef = Caixa(planoRef, ref);
  const bool temMat = Caixa(material, mat);
  // When both boxes exist, the material box is taken first and the loop below then widens it to
  // hold the reference box too.
  if (temRef) box = ref;
  if (temMat) box = mat;
  if (temRef && temMat) {
    for (int k = 0; k < 3; ++k) {
      box.min[k] = std::min(ref.min[k], mat.min[k]);
      box.max[k] = std::max(ref.max[k], mat.max[k]);
    }
  }
  if (!temRef && !temMat) return r;
  r.caixa = true;
  r.tamanho = box.max - box.min;
  r.LocalInicial = (box.min + box.max) / 2;

  cam.posicao = QVector3D(0, 0, 0);
  cam.alvo = r.LocalInicial;
  float v = r.tamanho.x();
  if (r.tamanho.y() > v) v = r.tamanho.y();
  if (r.tamanho.z() > v) v = r.tamanho.z();
  // A zero size (a single point, or all points equal) leaves the camera at the origin aimed at the
  // centre.
  if (v > 0) {
    // Small models (under 1 unit) and orthogonal views are drawn scaled by 1/(2v), so v becomes 1
    // from here on. The depth set here measures from the origin, because the position is only
    // moved further below.
    if (v < 1 || cam.ortogonal) {
      cam.escala = 1.0f / (2.0f * v);
      cam.profundidade = 1.5f * cam.DistanciaAlvo() + 10.0f * v;
      v = 1;
    } else {
      cam.escala = 1;
    }
    cam.focal = 100;
    // Height giving the box a 100-degree field of view with a 0.9 margin: for v = 1, 0.9 *
    // tan(50°) ≈ 1.07 above the centre.
    const float altura = 0.9f * std::fabs(v * std::tan(cam.focal / 2.0f * 3.14159265f / 180.0f));
    cam.posicao = r.LocalInicial + QVector3D(0, 0, altura);
    cam.SetUp(QVector3D(0, 1, 0));
    cam.Direcao();
    if (!cam.ortogonal) cam.profundidade = 1.5f * cam.DistanciaAlvo() + 2.0f * v;
  }
  return r;
}

int32_t ValStepViewDe(int32_t tPoints) {
  // nearbyint rounds halves to even under the default rounding mode: 150000 slots gives 2, 250000
  // gives 2 and 50000 gives 1.
  return std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(tPoints / 100000.0)));
}

int32_t StepViewParcial(int32_t valStepView) {
  // For example, 5 gives round(4.55) = 5 and 12 gives round(10.9) = 11. An input of 0 gives 0,
  // because there is no floor of 1 here.
  return static_cast<int32_t>(std::nearbyint(valStepView / 1.1));
}

std::optional<TJanelaCota> JanelaCota(const TDelaunay& m, bool mv, const TDelaunay& r, bool rv) {
  std::optional<TJanelaCota> j;
  // Both surfaces shown: a pick on either stands. The mean of their ranges would turn down
  // every pick when they lie apart (a reference plane some metres below the terrain).
  if (mv && m.HowMany > 1 && rv && r.HowMany > 1)
    j = TJanelaCota{std::min(m.trizmin, r.trizmin), std::max(m.trizmax, r.trizmax)};
  // Later assignments override earlier ones, so each rule below replaces the joint range when it
  // applies.
  if (mv && m.HowMany > 1 && (!rv || r.HowMany < 3)) j = TJanelaCota{m.trizmin, m.trizmax};
  if ((!mv || m.HowMany < 31) && rv && r.HowMany > 1) j = TJanelaCota{r.trizmin, r.trizmax};
  return j;
}

bool DentroJanela(const std::optional<TJanelaCota>& j, float profundidade, float z) {
  // Background lies at the far end of the view, never on a model: on a point cloud (no rule
  // applies) it would otherwise stand as a point hundreds of metres below the survey.
  if (!(profundidade < 1.0f)) return false;
  // No rule applies: the depth pick stands as it is.
  if (!j) return true;
  // The window is widened by 1 at each end, so a pick just beyond the model's extreme elevations
  // still counts.
  return z >= j->zmin - 1 && z <= j->zmax + 1;
}

QVector3D PontoMaisProximo2D(const TDelaunay& m, const TDelaunay& r, const QVector3D& perto, const QVector3D& longe) {
  const QVector3D dir = (perto - longe).normalized();
  double melhor = 9e99;
  std::optional<QVector3D> escolhido;
  auto varre = [&](const TDelaunay& d) {
    const int32_t last = d.UltimoPonto();
    for (int32_t i = 1; i <= last; ++i) {
      const dVertex& v = d.Vertex[i];
      // A point deleted or hidden is not on the screen: a pick must not land on it.
      if (v.invalido || (v.Diversos & kDiversosEscondido)) continue;
      const QVector3D p(float(v.x), float(v.y), float(v.z));
      const double dist = p.distanceToLine(perto, dir);
      if (dist < melhor) {
        melhor = dist;
        escolhido = p;
      }
    }
  };
  if (m.tPoints > 3) varre(m);
  // The reference plane is scanned only when the material model has fewer than 3 vertex slots.
  if (m.tPoints < 3) varre(r);
  return escolhido.value_or(longe);
}

// Two forms are read. "X = e Y = n Z = c" may leave out Y or Z, and its elevation falls back to
// "1000.000" unless it reads as a nonzero number. "n;e;c" is split on semicolons, the first field
// being north; with one semicolon the elevation stays empty, and text after a third semicolon is
// dropped.
std::optional<TColado> InterpretaColado(const std::string& s) {
  TColado c;
  const size_t x = s.find("X =");
  if (x != std::string::npos) {
    const size_t y = s.find("Y =", x);
    // With no "Y =", the search for "Z =" starts from "X =".
    const size_t z = s.find("Z =", y == std::string::npos ? x : y);
    const size_t fimX = y != std::string::npos ? y : (z != std::string::npos ? z : s.size());
    c.este = Aparar(s.substr(x + 3, fimX - (x + 3)));
    if (y != std::string::npos) {
      const size_t fimY = z != std::string::npos ? z : s.size();
      c.norte = Aparar(s.substr(y + 3, fimY - (y + 3)));
    }
    if (z != std::string::npos) c.cota = Aparar(s.substr(z + 3));
    double v = 0;
    if (!platform::TryStrToFloat(c.cota, v) || v == 0) c.cota = "1000.000";
    return c;
  }
  const size_t p1 = s.find(';');
  if (p1 == std::string::npos) return std::nullopt;
  const size_t p2 = s.find(';', p1 + 1);
  c.norte = Aparar(s.substr(0, p1));
  if (p2 == std::string::npos) {
    c.este = Aparar(s.substr(p1 + 1));
  } else {
    c.este = Aparar(s.substr(p1 + 1, p2 - p1 - 1));
    const size_t p3 = s.find(';', p2 + 1);
    c.cota = Aparar(s.substr(p2 + 1, p3 == std::string::npos ? std::string::npos : p3 - p2 - 1));
  }
  return c;
}

}  // namespace view

namespace view {
std::string FormatoN(double v, int largura, int decimais) {
  std::string s = platform::FloatToStrF(v, 18, decimais);
  const bool negativo = !s.empty() && s[0] == '-';
  if (negativo) s.erase(0, 1);
  size_t ponto = s.find('.');
  if (ponto == std::string::npos) ponto = s.size();
  // Commas go in every three digits left of the point. For "1234567.000": ponto = 7, a comma goes
  // at 4 and then at 1, giving "1,234,567.000". The sign is taken off first so that it is never
  // split from its digits.
  for (size_t i = ponto; i > 3; i -= 3) s.insert(i - 3, ",");
  if (negativo) s.insert(0, "-");
  // Pads with spaces on the left to largura. A longer string is returned whole, never cut.
  if (static_cast<int>(s.size()) < largura) s.insert(0, static_cast<size_t>(largura) - s.size(), ' ');
  return s;
}
}  // namespace view
