// Re-triangulation of the triangles one break-line segment crosses: the crossed triangles are
// switched off and replaced by triangles built from their corners, so that the segment becomes
// a side of the mesh. Greedy: seeds, an apex loop by smallest circumradius, a closing pass over
// all point triples, then checks that switch off repeated-corner and crossing triangles.
#include "triangulation/Delaunay.h"

#include <cmath>

namespace {

using Ext = long double;

constexpr double kNone = 1e37;       // start of the seed distances and the best radius
constexpr double kCollinear = 1e38;  // circumradius of three points on one line

bool SameXY(const tptLinha& a, const tptLinha& b) { return a.e == b.e && a.n == b.n; }

bool Near(const tptLinha& a, const tptLinha& b, double tol) {
  return std::fabs(a.n - b.n) < tol && std::fabs(a.e - b.e) < tol;
}

// Signed distance of w from the line p1->p2, positive on the right.
Ext retapt(const tptLinha& p1, const tptLinha& p2, const tptLinha& w) {
  const Ext dx = Ext(p2.e) - p1.e, dy = Ext(p2.n) - p1.n;
  const Ext cross = dx * (Ext(w.n) - p1.n) - (Ext(w.e) - p1.e) * dy;
  const Ext len = std::sqrt(dx * dx + dy * dy);
  if (cross == 0 || len == 0) return 0;
  return -cross / len;
}

Ext raio(const tptLinha& a, const tptLinha& b, const tptLinha& c) {
  const Ext bx = Ext(b.e) - a.e, by = Ext(b.n) - a.n;
  const Ext cx = Ext(c.e) - a.e, cy = Ext(c.n) - a.n;
  const Ext det = bx * cy - cx * by;
  if (det == 0) return kCollinear;
  const Ext A = (bx * (Ext(b.e) + a.e) + by * (Ext(b.n) + a.n)) / 2;
  const Ext B = (cx * (Ext(c.e) + a.e) + cy * (Ext(c.n) + a.n)) / 2;
  const Ext xc = (A * cy - B * by) / det;
  const Ext yc = (bx * B - cx * A) / det;
  const Ext ex = xc - a.e, ey = yc - a.n;
  return std::sqrt(ex * ex + ey * ey);
}

Ext Cross(Ext ue, Ext un, Ext ve, Ext vn) { return ue * vn - un * ve; }

// Proper crossing of p1-p2 and p3-p4 (open intervals, shared ends within 0.001 excluded).
bool inters(const tptLinha& p1, const tptLinha& p2, const tptLinha& p3, const tptLinha& p4) {
  if (Near(p1, p3, 0.001) || Near(p2, p4, 0.001) || Near(p1, p4, 0.001) || Near(p2, p3, 0.001))
    return false;
  const Ext ae = Ext(p2.e) - p1.e, an = Ext(p2.n) - p1.n;  // p2 - p1
  const Ext be = Ext(p4.e) - p3.e, bn = Ext(p4.n) - p3.n;  // p4 - p3
  const Ext ce = Ext(p3.e) - p1.e, cn = Ext(p3.n) - p1.n;  // p3 - p1
  const Ext den = Cross(be, bn, ae, an);
  const Ext numS = Cross(be, bn, ce, cn);
  const Ext numT = Cross(ae, an, ce, cn);
  const Ext s = (numS == 0 || den == 0) ? 0 : numS / den;
  const Ext t = (numT == 0 || den == 0) ? 0 : numT / den;
  return s > 0 && s < 1 && t > 0 && t < 1;
}

// Both segments come with their smaller-x end first: a cheap x-overlap test first.
bool inters3(const tptLinha& p1, const tptLinha& p2, const tptLinha& p3, const tptLinha& p4) {
  if (p2.e >= p3.e && p1.e <= p4.e) return inters(p1, p2, p3, p4);
  return false;
}

bool casa(const tptLinha& p1, const tptLinha& p2, const tptLinha& g1, const tptLinha& g2,
          const tptLinha& g3) {
  auto pair = [&](const tptLinha& u, const tptLinha& v) {
    return (SameXY(u, p1) && SameXY(v, p2)) || (SameXY(u, p2) && SameXY(v, p1));
  };
  return pair(g1, g2) || pair(g1, g3) || pair(g2, g3);
}

void Order3(tptLinha& a, tptLinha& b, tptLinha& c) {
  if (b.e < a.e) std::swap(a, b);
  if (c.e < a.e) std::swap(a, c);
  if (c.e < b.e) std::swap(b, c);
}


template <class T>
T& Slot(std::vector<T>& a, Integer k) {
  if (static_cast<size_t>(k) >= a.size()) a.resize(static_cast<size_t>(k) + a.size() / 2 + 16);
  return a[static_cast<size_t>(k)];
}

tptLinha Ponto(const TDVertex& v, Integer k) {
  tptLinha p;
  p.e = v[k].x;
  p.n = v[k].y;
  p.i = k;
  return p;
}

// One refill: the reference list tt with its count q, and the triangle count as triangles are
// appended.
class Refill {
 public:
  Refill(TDelaunay& m, TDComplete& c2, TDTriangle& t, TDVertex& v)
      : m_(m), c2_(c2), t_(t), v_(v) {}

  Integer q = 0;
  Integer ntri = 0;
  bool failed = false;  // an append could not get room

  bool existetr(const tptLinha& a, const tptLinha& b, const tptLinha& c) const {
    const double mn = std::min(a.e, std::min(b.e, c.e));
    static constexpr int kPerm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                        {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (Integer k = 1; k <= q; ++k) {
      const ttri& e = m_.tt[static_cast<size_t>(k)];
      if (e.p1.e > mn) continue;
      const tptLinha* p[3] = {&e.p1, &e.p2, &e.p3};
      for (const auto& o : kPerm)
        if (Near(*p[o[0]], a, 1e-4) && Near(*p[o[1]], b, 1e-4) && Near(*p[o[2]], c, 1e-4))
          return true;
    }
    return false;
  }

  // A corner of a reference triangle strictly inside the candidate a, b, c (ordered by x).
  bool pontointerno(const tptLinha& a, const tptLinha& b, const tptLinha& c) const {
    const tptLinha* side[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (Integer k = 1; k <= q; ++k) {
      const ttri& e = m_.tt[static_cast<size_t>(k)];
      if (!(e.p1.e <= a.e && e.p3.e >= c.e)) continue;
      for (const tptLinha* w : {&e.p1, &e.p2, &e.p3}) {
        bool inside = false, corner = false;
        for (const auto& s : side) {
          const tptLinha& pi = *s[0];
          const tptLinha& pj = *s[1];
          if (Near(*w, pi, 0.001)) {
            corner = true;
            break;
          }
          if ((pi.n > w->n && w->n >= pj.n) || (pi.n <= w->n && w->n < pj.n)) {
            const Ext xc = Ext(pi.e) + (Ext(w->n) - pi.n) / (Ext(pj.n) - pi.n) * (Ext(pj.e) - pi.e);
            if (xc < w->e) inside = !inside;
          }
        }
        if (!corner && inside) return true;
      }
    }
    return false;
  }

  bool intertudo(tptLinha a, tptLinha b, tptLinha c) const {
    Order3(a, b, c);
    if (pontointerno(a, b, c)) return true;
    const tptLinha* cs[3][2] = {{&a, &b}, {&b, &c}, {&a, &c}};
    for (Integer k = 1; k <= q; ++k) {
      const ttri& e = m_.tt[static_cast<size_t>(k)];
      const tptLinha* es[3][2] = {{&e.p1, &e.p2}, {&e.p2, &e.p3}, {&e.p1, &e.p3}};
      for (const auto& s : cs)
        for (const auto& r : es)
          if (inters3(*s[0], *s[1], *r[0], *r[1])) return true;
    }
    return false;
  }

  // Orders the points of every entry by x, then the entries by their first point's x.
  void OrdenaTT() {
    for (Integer k = 1; k <= q; ++k) {
      ttri& e = m_.tt[static_cast<size_t>(k)];
      Order3(e.p1, e.p2, e.p3);
    }
    Sort(1, q);
  }

  // Appends the triangle a, b, c (corners put in x order) and enters it in tt.
  void ADD(const tptLinha& a, const tptLinha& b, const tptLinha& c) {
    if (failed) return;
    const Integer k = ntri + 1;
    if (!Room(k)) {
      failed = true;
      return;
    }
    ntri = k;
    dTriangle& d = t_[k];
    d.vv0 = a.i;
    d.vv1 = b.i;
    d.vv2 = c.i;
    // A new triangle carries no selection or hiding left over from the slot.
    d.id = 0;
    d.Diversos = 0;
    SortLadosTriangulo(t_, v_, k);
    d.Invalido = false;
    c2_[k] = 0;
    ++q;
    ttri& e = Slot(m_.tt, q);
    e.p1 = a;
    e.p2 = b;
    e.p3 = c;
    OrdenaTT();
  }

  // Adds triangle j (corners already in x order) to the reference list, e and n only.
  void Referencia(const dTriangle& d) {
    ++q;
    ttri& e = Slot(m_.tt, q);
    e.p1.e = v_[d.vv0].x;
    e.p1.n = v_[d.vv0].y;
    e.p2.e = v_[d.vv1].x;
    e.p2.n = v_[d.vv1].y;
    e.p3.e = v_[d.vv2].x;
    e.p3.n = v_[d.vv2].y;
  }

 private:
  // Room for triangle k in the triangle array, its flag and the neighbour table.
  bool Room(Integer k) {
    if (k < t_.Count() && k < c2_.Count()) return true;
    const Integer want = std::max(k + 1, t_.Count() + t_.Count() / 2 + 16);
    if (k >= t_.Count()) {
      if (!t_.EnsureCount(want, " Triangle - ")) return false;
      if (&t_ == &m_.Triangle) {
        m_.iMaxTriangles = std::max(m_.iMaxTriangles, t_.Count());
        if (m_.Vizinhos.Assigned() && m_.Vizinhos.Count() < t_.Count() &&
            !m_.Vizinhos.EnsureCount(t_.Count(), " Vizinhos - "))
          return false;
      }
    }
    return c2_.EnsureCount(std::max(k + 1, t_.Count()), " Complete - ");
  }

  void Sort(Integer lo, Integer hi) {
    Integer i = lo, j = hi;
    const double pivot = m_.tt[static_cast<size_t>(lo + (hi - lo) / 2)].p1.e;
    do {
      while (m_.tt[static_cast<size_t>(i)].p1.e < pivot) ++i;
      while (pivot < m_.tt[static_cast<size_t>(j)].p1.e) --j;
      if (i <= j) {
        if (i != j) std::swap(m_.tt[static_cast<size_t>(i)], m_.tt[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) Sort(lo, j);
    if (i < hi) Sort(i, hi);
  }

  TDelaunay& m_;
  TDComplete& c2_;
  TDTriangle& t_;
  TDVertex& v_;
};

}  // namespace

Integer TDelaunay::CriaNovosTriangulos(TDComplete& c2, TDTriangle& t, TDVertex& v, Integer seg,
                                       std::vector<Integer>& Lista, Integer count) {
  Refill f(*this, c2, t, v);
  const dLinha& s = Linha[seg];

  // The segment's ends, then every distinct corner of the crossed triangles.
  Slot(pp, 1);
  pp[0].e = s.x1;
  pp[0].n = s.y1;
  pp[0].i = s.i1;
  pp[1].e = s.x2;
  pp[1].n = s.y2;
  pp[1].i = s.i2;
  Integer h = 1;
  auto insere = [&](const tptLinha& p) {
    Integer r = -1;
    for (Integer k = 0; k <= h; ++k)
      if (Near(pp[static_cast<size_t>(k)], p, 1e-4)) r = k;
    if (r >= 0) {
      if (r < 3) pp[static_cast<size_t>(r)].i = p.i;
    } else {
      ++h;
      Slot(pp, h) = p;
    }
  };
  for (Integer j : Lista) {
    const dTriangle& d = t[j];
    insere(Ponto(v, d.vv0));
    insere(Ponto(v, d.vv1));
    insere(Ponto(v, d.vv2));
  }
  const tptLinha p1 = pp[0];
  const tptLinha p2 = pp[1];
  const Integer base = HowMany + count;
  f.ntri = base;

  // What the crossed triangles were, to put them back when the refill cannot be completed.
  std::vector<std::pair<bool, uint8_t>> antes;
  antes.reserve(Lista.size());
  for (Integer j : Lista) antes.emplace_back(t[j].Invalido, c2[j]);

  const bool semPontas = p1.i == 0 || p2.i == 0;
  // A single corner besides the ends cannot cover the crossed area: keep those triangles.
  const bool semArea = h <= 2;
  if (!semPontas && !semArea) {
    for (Integer j : Lista) {
      t[j].Invalido = true;
      c2[j] = 1;
    }
    if (h == 3) {
      // One edge between two triangles: the flip.
      if (!f.existetr(pp[0], pp[1], pp[2])) f.ADD(pp[0], pp[1], pp[2]);
      if (!f.existetr(pp[0], pp[1], pp[3])) f.ADD(pp[0], pp[1], pp[3]);
    } else {
      Slot(pe, 1);
      Slot(pd, 1);
      pe[0] = p1;
      pe[1] = p2;
      pd[0] = p1;
      pd[1] = p2;
      Integer le = 1, ld = 1;
      double maxx = -1e99;
      for (Integer k = 0; k <= h; ++k) maxx = std::max(maxx, pp[static_cast<size_t>(k)].e);

      // The live triangles around the cavity, as reference for the overlap tests.
      auto toca = [&](const dTriangle& d) {
        for (Integer k = 0; k <= h; ++k) {
          const tptLinha& p = pp[static_cast<size_t>(k)];
          for (Integer c : {d.vv0, d.vv1, d.vv2})
            if (p.e == v[c].x && p.n == v[c].y) {
              f.Referencia(d);
              break;
            }
        }
      };
      for (Integer j = 1; j <= HowMany; ++j) {
        const dTriangle& d = t[j];
        if (c2[j] || d.Invalido) continue;
        const double x100 = ModeloSobreCurvasdeNivel ? v[d.vv2].x - v[d.vv0].x : 0.0;
        if (maxx < v[d.vv0].x - x100) break;
        toca(d);
      }
      for (Integer j = HowMany; j <= f.ntri; ++j)
        if (j >= 1 && !t[j].Invalido) toca(t[j]);

      // Sides: right of the segment (dt >= 0) into pd, left (dt <= 0) into pe.
      for (Integer k = 0; k <= h; ++k) {
        tptLinha& p = pp[static_cast<size_t>(k)];
        p.dt = static_cast<double>(retapt(p1, p2, p));
        p.u = true;
      }
      double bestD = kNone, bestE = kNone;
      tptLinha seedD, seedE;
      for (Integer k = 0; k <= h; ++k) {
        const tptLinha& p = pp[static_cast<size_t>(k)];
        if (p.dt >= 0) {
          if (std::fabs(p.dt) <= bestD) {
            bestD = std::fabs(p.dt);
            seedD = p;
          }
          ++ld;
          Slot(pd, ld) = p;
        }
        if (p.dt <= 0) {
          if (std::fabs(p.dt) <= bestE) {
            bestE = std::fabs(p.dt);
            seedE = p;
          }
          ++le;
          Slot(pe, le) = p;
        }
      }
      pd[0].dt = pd[1].dt = pe[0].dt = pe[1].dt = 0;

      if (!f.existetr(pp[0], pp[1], seedD)) f.ADD(pp[0], pp[1], seedD);
      if (!f.existetr(pp[0], pp[1], seedE)) f.ADD(pp[0], pp[1], seedE);

      for (int lado = 0; lado < 2; ++lado) {
        std::vector<tptLinha>& L = lado == 0 ? pe : pd;
        const Integer m = lado == 0 ? le : ld;
        auto at = [&L](Integer k) -> tptLinha& { return L[static_cast<size_t>(k)]; };

        // Apex loop: from the farthest point in, the candidates of smallest circumradius.
        for (Integer r = 0; r <= m - 2; ++r) {
          Integer ia = -1;
          double best = -1;
          for (Integer k = 0; k <= m; ++k)
            if (at(k).u && std::fabs(at(k).dt) >= best) {
              best = std::fabs(at(k).dt);
              ia = k;
            }
          if (ia < 0) break;
          at(ia).u = false;
          const tptLinha apex = at(ia);
          Ext bestRad = kNone, prevRad = 0;
          tptLinha ba, bb, bc;
          for (Integer U = r; U <= m - 1; ++U) {
            for (Integer V = U; V <= m; ++V) {
              if (at(V).u) {
                if (SameXY(at(U), at(V)) || SameXY(apex, at(V)) || SameXY(apex, at(U))) continue;
                const Ext rad = raio(apex, at(U), at(V));
                if (rad <= bestRad && rad != prevRad && !f.intertudo(apex, at(U), at(V)) &&
                    !f.existetr(apex, at(U), at(V))) {
                  ba = apex;
                  bb = at(U);
                  bc = at(V);
                  bestRad = rad;
                }
              }
              if (bestRad != 0 && bestRad != Ext(kNone) && ba.i != 0 && bb.i != 0 &&
                  bc.i != 0 && !f.existetr(ba, bb, bc) && !casa(p1, p2, ba, bb, bc))
                f.ADD(ba, bb, bc);
              prevRad = bestRad;
            }
          }
        }

        // Closing pass over every triple of the side.
        for (Integer a = 0; a <= m - 2; ++a)
          for (Integer b = a + 1; b <= m - 1; ++b)
            for (Integer c = b + 1; c <= m; ++c)
              if (!f.intertudo(at(a), at(b), at(c)) && !f.existetr(at(a), at(b), at(c)))
                f.ADD(at(a), at(b), at(c));
      }
    }
  }

  // Appended triangles with a repeated corner, or whose sides cross a live triangle, go.
  for (Integer k = base + 1; k <= f.ntri; ++k) {
    dTriangle& d = t[k];
    if (!d.Invalido && (d.vv0 == d.vv1 || d.vv1 == d.vv2 || d.vv0 == d.vv2)) {
      d.Invalido = true;
      c2[k] = 1;
    }
  }
  for (Integer k = base + 1; k <= f.ntri; ++k) {
    if (t[k].Invalido) continue;
    const Integer c[3] = {t[k].vv0, t[k].vv1, t[k].vv2};
    bool cruza = false;
    for (Integer j = 1; j <= f.ntri && !cruza; ++j) {
      const dTriangle& o = t[j];
      if (o.Invalido) continue;
      for (int e = 0; e < 3 && !cruza; ++e) {
        const dVertex& a = v[c[e]];
        const dVertex& b = v[c[(e + 1) % 3]];
        cruza = TriangleIntersectLados(a.x, a.y, b.x, b.y, v[o.vv0].x, v[o.vv0].y, v[o.vv1].x,
                                       v[o.vv1].y, v[o.vv2].x, v[o.vv2].y);
      }
    }
    if (cruza) {
      t[k].Invalido = true;
      c2[k] = 1;
    }
  }

  if (f.failed) {
    // No room for the replacement: leave the crossed triangles as they were.
    for (Integer k = base + 1; k <= f.ntri; ++k) {
      t[k].Invalido = true;
      c2[k] = 1;
    }
    for (size_t k = 0; k < Lista.size(); ++k) {
      t[Lista[k]].Invalido = antes[k].first;
      c2[Lista[k]] = antes[k].second;
    }
  }
  return f.ntri - HowMany - count;
}
