// Point-list helpers: rotating, reversing and appending lists, dropping repeated points and
// loops, orientation, crossings with a triangle, and feeding a list into a work model.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/DelphiNum.h"
#include "volume/UVolume.h"

namespace UVolume {

// Rotates the list so it starts at P[n], keeping the cyclic order. The double modulo also accepts
// a negative n: with len 5 and n = -1, i = 0 reads P[((-1 % 5) + 5) % 5] = P[4].
Tpontos ReOrdenaPontos(const Tpontos& P, int32_t n) {
  const int32_t len = P.Length();
  Tpontos r;
  r.SetLength(len);
  for (int32_t i = 0; i < len; ++i) r[i] = P[((n + i) % len + len) % len];
  return r;
}

// Only x, y and fora are carried into the new point; z and the other fields keep TPonto's
// defaults.
Tpontos AdicionaPonto(const Tpontos& P, const TPonto& pt) {
  TPonto p;
  p.x = pt.x;
  p.y = pt.y;
  p.fora = pt.fora;
  Tpontos r = P;
  r.Append(p);
  return r;
}

// Carries x, y and z but not fora, unlike AdicionaPonto.
Tpontos AdicionaPonto3D(const Tpontos& P, const TPonto& pt) {
  TPonto p;
  p.x = pt.x;
  p.y = pt.y;
  p.z = pt.z;
  Tpontos r = P;
  r.Append(p);
  return r;
}

// The result starts as copiaArea(P), and R's points follow in order.
Tpontos AdicionaPontos(const Tpontos& P, const Tpontos& R) {
  Tpontos r = copiaArea(P);
  for (int32_t i = 0; i < R.Length(); ++i) r.Append(R[i]);
  return r;
}

Tpontos InverterSentido(const Tpontos& P) {
  const int32_t len = P.Length();
  Tpontos r;
  r.SetLength(len);
  for (int32_t i = 0; i < len; ++i) r[i] = P[len - 1 - i];
  return r;
}

// Gives the index of the largest y, taking the first one on a tie because of the strict
// comparison. It gives -1 for an empty list or when no y exceeds -9999999.
int32_t pontoaonorte(const Tpontos& P) {
  Extended melhor = -9999999;
  int32_t k = -1;
  for (int32_t i = 0; i < P.Length(); ++i) {
    if (P[i].y > melhor) {
      melhor = P[i].y;
      k = i;
    }
  }
  return k;
}

// Compares the azimuths from the northernmost point to its previous and next points. The
// neighbours wrap to `last` and to 1, so index 0 is never taken as a neighbour.
bool sentidohorario(const Tpontos& P) {
  const int32_t n = pontoaonorte(P);
  if (n < 0) return false;
  const int32_t last = P.Length() - 1;
  int32_t ant = n - 1;
  if (ant < 1) ant = last;
  int32_t prox = n + 1;
  if (prox > last) prox = 1;
  if (prox > last) prox = last;  // a one-point list has no next point
  const TPonto& N = P[n];
  const Extended a1 = azimute(N.y, N.x, P[ant].y, P[ant].x);
  const Extended a2 = azimute(N.y, N.x, P[prox].y, P[prox].x);
  return a1 > a2;
}

namespace {

// Keeps the points whose mark is clear.
Tpontos SemMarcados(const Tpontos& P, bool TPonto::*mark) {
  // Counts first, then fills an array of exactly that size, keeping the original order.
  Tpontos r;
  int32_t k = 0;
  for (int32_t i = 0; i < P.Length(); ++i)
    if (!(P[i].*mark)) ++k;
  r.SetLength(k);
  k = 0;
  for (int32_t i = 0; i < P.Length(); ++i)
    if (!(P[i].*mark)) r[k++] = P[i];
  return r;
}

// Checks a square box on x and y separately, not a circle, with strict bounds.
bool Perto(const TPonto& a, Extended x, Extended y, Extended tol) {
  return std::fabs(a.x - x) < tol && std::fabs(a.y - y) < tol;
}

// The marks are written into the caller's points, which share this list.
Tpontos RetiraDuplicados(const Tpontos& P, Extended tol, bool TPonto::*mark) {
  // The first point of each cluster is kept. Points already marked never act as anchors, so a
  // point near only a dropped point survives.
  const int32_t n = P.Length();
  for (int32_t i = 0; i < n; ++i) P[i].*mark = false;
  for (int32_t i = 0; i < n; ++i) {
    if (P[i].*mark) continue;
    for (int32_t j = i + 1; j < n; ++j)
      if (Perto(P[j], P[i].x, P[i].y, tol)) P[j].*mark = true;
  }
  return SemMarcados(P, mark);
}

}  // namespace

Tpontos retirapontosduplicados(const Tpontos& P) { return RetiraDuplicados(P, 1e-7, &TPonto::fora); }

Tpontos retirapontosduplicados2(const Tpontos& P) { return RetiraDuplicados(P, 0.001, &TPonto::fora2); }

// Drops loops. When a later point j comes back within 0.001 of point i, points i+1..j are all
// marked. For example, A B C A' D becomes A D. P[n-1] is never tested as j, so a closing point
// equal to the first one stays.
Tpontos retirabolhas(const Tpontos& P) {
  const int32_t n = P.Length();
  for (int32_t i = 0; i < n; ++i) P[i].fora2 = false;
  for (int32_t i = 0; i < n; ++i) {
    if (P[i].fora2) continue;
    for (int32_t j = n - 2; j >= i + 1; --j) {
      if (Perto(P[j], P[i].x, P[i].y, 0.001)) {
        for (int32_t k = i + 1; k <= j; ++k) P[k].fora2 = true;
      }
    }
  }
  return SemMarcados(P, &TPonto::fora2);
}

// Drops the points within a 1e-7 box of any corner of triangle t, using the fora mark.
Tpontos retirapontostriangulo(const Tpontos& P, const TDelaunay& model, int32_t t) {
  const dTriangle& tri = model.Triangle[t];
  const int32_t idx[3] = {tri.vv0, tri.vv1, tri.vv2};
  for (int32_t i = 0; i < P.Length(); ++i) {
    P[i].fora = false;
    for (int32_t v : idx)
      if (Perto(P[i], model.Vertex[v].x, model.Vertex[v].y, 1e-7)) P[i].fora = true;
  }
  return SemMarcados(P, &TPonto::fora);
}

// Only ever sets Invalido, when two corners coincide in plan within 1e-9. It never clears the
// flag.
void ValidaTriangulo(TDelaunay& model, int32_t t) {
  dTriangle& tri = model.Triangle[t];
  auto igual = [&](int32_t a, int32_t b) {
    return std::fabs(model.Vertex[a].x - model.Vertex[b].x) < 1e-9 &&
           std::fabs(model.Vertex[a].y - model.Vertex[b].y) < 1e-9;
  };
  if (igual(tri.vv0, tri.vv1) || igual(tri.vv0, tri.vv2) || igual(tri.vv1, tri.vv2)) tri.Invalido = true;
}

// Looks for the earliest index from 1 to t with the same e, n and c within 1e-6, skipping entries
// whose est is -1. Index 0 is never checked. If no earlier match exists, it gives t.
int32_t IndicePontos(const tptLinhas& P, int32_t t) {
  const tptLinha& q = P[static_cast<size_t>(t)];
  for (int32_t i = 1; i <= t; ++i) {
    const tptLinha& p = P[static_cast<size_t>(i)];
    if (p.est != -1 && std::fabs(p.e - q.e) < 1e-6 && std::fabs(p.n - q.n) < 1e-6 && std::fabs(p.c - q.c) < 1e-6)
      return i;
  }
  return t;
}

// Tests sides vv0-vv1, vv1-vv2 and vv2-vv0 in that order, keeping only results whose fora is set,
// so it returns at most three points. An Invalido triangle gives an empty list.
Tpontos IntersLinha(const TDelaunay& model, int32_t t, const TPonto& A, const TPonto& B) {
  Tpontos r;
  const dTriangle& tri = model.Triangle[t];
  if (tri.Invalido) return r;
  const int32_t idx[3] = {tri.vv0, tri.vv1, tri.vv2};
  for (int k = 0; k < 3; ++k) {
    TPonto a, b;
    a.x = model.Vertex[idx[k]].x;
    a.y = model.Vertex[idx[k]].y;
    b.x = model.Vertex[idx[(k + 1) % 3]].x;
    b.y = model.Vertex[idx[(k + 1) % 3]].y;
    const TPonto c = intersNosLados(a, b, B, A);
    if (c.fora) r = AdicionaPonto(r, c);
  }
  return r;
}

// Correlacao gets p.tri only when AddPoint actually raised tPoints and the slot is inside the
// table. A point with fora set starts a line to the next point, unless the two coincide within
// 1e-6.
void AdicionarMaterial(TDelaunay& model, Tpontos& P) {
  const int32_t n = P.Length();
  for (int32_t i = 0; i < n; ++i) {
    const TPonto& p = P[i];
    const int32_t slot = model.tPoints;
    model.AddPoint(static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
    if (model.CriarMemoriaCorrelacao && model.tPoints > slot && slot < model.Correlacao.Count())
      model.Correlacao[slot] = p.tri;
    if (i < n - 1 && p.fora) {
      const TPonto& q = P[i + 1];
      if (!Perto(q, p.x, p.y, 1e-6))
        model.AddLine(static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(q.x),
                      static_cast<double>(q.y));
    }
  }
  // Rebind, never clear: other names that share the list keep their points.
  P = Tpontos();
}

namespace {

// General format with `precision` significant digits: "1.5", "1E20", "1.23E-5".
std::string FormatoGeral(Extended v, int precision) {
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  if (!std::isfinite(v)) return platform::FloatToStr(v);
  if (v == 0) return "0";
  char buf[64];
  // The %Le form gives one leading digit, precision-1 decimals and the exponent, which is parsed
  // below.
  std::snprintf(buf, sizeof buf, "%.*Le", precision - 1, v);
  std::string s(buf);
  const size_t e = s.find('e');
  const int exp10 = std::atoi(s.c_str() + e + 1);
  std::string mant = s.substr(0, e);
  const bool neg = mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char ch : mant)
    if (ch != '.') digits += ch;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  // Uses scientific form when the exponent is at least the precision or below -4. For example,
  // 1.23e-5 gives "1.23E-5".
  if (exp10 >= precision || exp10 < -4) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exp10);
  } else if (exp10 < 0) {
    out = "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + digits;
  } else if (static_cast<int>(digits.size()) <= exp10 + 1) {
    out = digits + std::string(static_cast<size_t>(exp10 + 1) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<size_t>(exp10 + 1)) + "." + digits.substr(static_cast<size_t>(exp10 + 1));
  }
  return neg ? "-" + out : out;
}

}  // namespace

// Only text containing 'E' that parses as a number is rewritten, with `decimals` used as the count
// of significant digits: "1.23456E2" with 3 becomes "123". Other text goes to the global arruma
// unchanged.
std::string arruma(const std::string& text, int32_t width, int32_t mode, int32_t decimals) {
  std::string s = text;
  if (s.find('E') != std::string::npos) {
    Extended v;
    if (platform::TryStrToFloat(s, v)) s = FormatoGeral(v, decimals);
  }
  return ::arruma(s, width, mode, decimals);
}

}  // namespace UVolume
