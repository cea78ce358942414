// Re-triangulation of the triangles one break-line segment crosses: the crossed triangles are
// switched off and replaced by triangles built from their corners, so that the segment becomes
// a side of the mesh. Greedy: seeds, an apex loop by smallest circumradius, a closing pass over
// all point triples, then checks that switch off repeated-corner and crossing triangles.
// A fill that does not cover the crossed triangles exactly (a gap, an overlap, a corner
// dropped from the surface) is replaced by a fill of the polygons on either side of the
// segment, or, failing that, the crossed triangles are left as they were.
#include "triangulation/Delaunay.h"
#include "triangulation/QuickSortBy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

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

// ---- tiling check of a refill ----

struct XY {
  Ext x, y;
};

Ext Orient(XY a, XY b, XY c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Corners relative to o, so that the clipping's rounding scales with the triangles and not
// with their distance from the model's origin.
std::array<XY, 3> Corners(const TDTriangle& t, const TDVertex& v, Integer k, XY o) {
  const dTriangle& d = t[k];
  auto at = [&](Integer c) { return XY{Ext(v[c].x) - o.x, Ext(v[c].y) - o.y}; };
  return {at(d.vv0), at(d.vv1), at(d.vv2)};
}

Ext Area(const std::array<XY, 3>& c) { return std::fabs(Orient(c[0], c[1], c[2])) / 2; }

// Area shared by two triangles: one clipped by the other's three half-planes.
Ext Shared(std::array<XY, 3> a, std::array<XY, 3> b) {
  if (Orient(a[0], a[1], a[2]) < 0) std::swap(a[1], a[2]);
  if (Orient(b[0], b[1], b[2]) < 0) std::swap(b[1], b[2]);
  std::vector<XY> poly(a.begin(), a.end());
  for (int e = 0; e < 3 && !poly.empty(); ++e) {
    const XY c = b[static_cast<size_t>(e)], d = b[static_cast<size_t>((e + 1) % 3)];
    std::vector<XY> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const XY p = poly[i], q = poly[(i + 1) % poly.size()];
      const Ext sp = Orient(c, d, p), sq = Orient(c, d, q);
      if (sp >= 0) out.push_back(p);
      if ((sp >= 0) != (sq >= 0)) {
        const Ext r = sp / (sp - sq);
        out.push_back(XY{p.x + r * (q.x - p.x), p.y + r * (q.y - p.y)});
      }
    }
    poly.swap(out);
  }
  Ext s = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const XY p = poly[i], q = poly[(i + 1) % poly.size()];
    s += p.x * q.y - p.y * q.x;
  }
  return std::fabs(s) / 2;
}

// True when the valid triangles first .. last cover exactly the crossed triangles cav: same
// total area, no two overlapping, each lying inside the cavity, every corner still used.
bool Ladrilha(const TDTriangle& t, const TDVertex& v, const std::vector<Integer>& cav,
              Integer first, Integer last) {
  if (cav.empty()) {
    for (Integer k = first; k <= last; ++k)
      if (!t[k].Invalido) return false;
    return true;
  }
  const XY o{v[t[cav[0]].vv0].x, v[t[cav[0]].vv0].y};
  std::vector<std::array<XY, 3>> novos, velhos;
  for (Integer k = first; k <= last; ++k)
    if (!t[k].Invalido) novos.push_back(Corners(t, v, k, o));
  Ext ac = 0, an = 0;
  for (Integer j : cav) {
    velhos.push_back(Corners(t, v, j, o));
    ac += Area(velhos.back());
  }
  for (const auto& n : novos) an += Area(n);
  const Ext tol = ac * 1e-9L + 1e-12L;
  if (std::fabs(an - ac) > tol) return false;
  // No corner of the crossed triangles may drop out of the surface.
  std::vector<Integer> usados;
  for (Integer k = first; k <= last; ++k)
    if (!t[k].Invalido) usados.insert(usados.end(), {t[k].vv0, t[k].vv1, t[k].vv2});
  for (Integer j : cav)
    for (Integer c : {t[j].vv0, t[j].vv1, t[j].vv2})
      if (std::find(usados.begin(), usados.end(), c) == usados.end()) return false;
  for (size_t i = 0; i < novos.size(); ++i) {
    for (size_t j = i + 1; j < novos.size(); ++j)
      if (Shared(novos[i], novos[j]) > tol) return false;
    Ext dentro = 0;
    for (const auto& o : velhos) dentro += Shared(novos[i], o);
    if (dentro < Area(novos[i]) - tol) return false;
  }
  return true;
}

// Triangulates the polygon chain[0], chain[1] .. chain.back() closed by the segment from its
// last point back to its first: the corner whose circle with the two ends holds no other
// point of the chain splits it in two, recursively.
void Pseudopoligono(const TDVertex& v, const std::vector<Integer>& chain, size_t lo, size_t hi,
                    std::vector<std::array<Integer, 3>>& out) {
  if (hi <= lo + 1) return;
  auto xy = [&](size_t k) { return XY{v[chain[k]].x, v[chain[k]].y}; };
  const XY a = xy(lo), b = xy(hi);
  size_t c = lo + 1;
  for (size_t i = lo + 2; i < hi; ++i) {
    const XY p = xy(c), d = xy(i);
    const Ext o = Orient(a, b, p);
    const Ext adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y,
              pdx = p.x - d.x, pdy = p.y - d.y;
    const Ext det = (adx * adx + ady * ady) * (bdx * pdy - pdx * bdy) -
                    (bdx * bdx + bdy * bdy) * (adx * pdy - pdx * ady) +
                    (pdx * pdx + pdy * pdy) * (adx * bdy - bdx * ady);
    if ((o > 0 && det > 0) || (o < 0 && det < 0)) c = i;
  }
  Pseudopoligono(v, chain, lo, c, out);
  Pseudopoligono(v, chain, c, hi, out);
  out.push_back({chain[lo], chain[hi], chain[c]});
}

// Walks the crossed triangles from a to b in the order the segment passes through them and
// collects the corners left and right of it: each side's chain runs from a to b. A corner
// enclosed by the crossed triangles shows up as a spike (a, .., u, w, u, .., b). False when
// the crossed triangles are not such a channel.
bool Canal(const TDTriangle& t, const TDVertex& v, const std::vector<Integer>& cav, Integer a,
           Integer b, std::vector<Integer>& esq, std::vector<Integer>& dir) {
  const XY pa{v[a].x, v[a].y}, pb{v[b].x, v[b].y};
  auto lado = [&](Integer c) {
    const Ext o = Orient(pa, pb, XY{v[c].x, v[c].y});
    return o > 0 ? 1 : (o < 0 ? -1 : 0);
  };
  auto tem = [&](Integer j, Integer c) {
    return t[j].vv0 == c || t[j].vv1 == c || t[j].vv2 == c;
  };
  auto terceiro = [&](Integer j, Integer p, Integer q) {
    for (Integer c : {t[j].vv0, t[j].vv1, t[j].vv2})
      if (c != p && c != q) return c;
    return Integer{0};
  };
  // The triangle at a whose opposite side the segment crosses.
  Integer cur = 0, l = 0, r = 0;
  for (Integer j : cav) {
    if (!tem(j, a)) continue;
    Integer o[2], n = 0;
    for (Integer c : {t[j].vv0, t[j].vv1, t[j].vv2})
      if (c != a && n < 2) o[n++] = c;
    if (n != 2) continue;
    if (lado(o[0]) > 0 && lado(o[1]) < 0) {
      cur = j, l = o[0], r = o[1];
    } else if (lado(o[0]) < 0 && lado(o[1]) > 0) {
      cur = j, l = o[1], r = o[0];
    }
    if (cur) break;
  }
  if (!cur) return false;
  esq.assign({a, l});
  dir.assign({a, r});
  for (size_t passos = 0; passos <= cav.size(); ++passos) {
    Integer next = 0;
    for (Integer j : cav)
      if (j != cur && tem(j, l) && tem(j, r)) next = j;
    if (!next) return false;
    const Integer z = terceiro(next, l, r);
    if (z == b) {
      esq.push_back(b);
      dir.push_back(b);
      return true;
    }
    const int sz = lado(z);
    if (sz > 0) {
      esq.push_back(z);
      l = z;
    } else if (sz < 0) {
      dir.push_back(z);
      r = z;
    } else {
      return false;
    }
    cur = next;
  }
  return false;
}

// Ear clipping of the polygon chain[0] .. chain.back() closed by the segment back to its
// start; a corner repeated by a spike is a separate position. False when no ear is left.
bool Orelhas(const TDVertex& v, std::vector<Integer> poly,
             std::vector<std::array<Integer, 3>>& out) {
  auto xy = [&](Integer c) { return XY{v[c].x, v[c].y}; };
  Ext area = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const XY p = xy(poly[i]), q = xy(poly[(i + 1) % poly.size()]);
    area += p.x * q.y - p.y * q.x;
  }
  if (area < 0) std::reverse(poly.begin(), poly.end());
  while (poly.size() > 3) {
    const size_t n = poly.size();
    bool cortou = false;
    for (size_t i = 0; i < n && !cortou; ++i) {
      const Integer pi = poly[(i + n - 1) % n], ci = poly[i], ni = poly[(i + 1) % n];
      const XY p = xy(pi), c = xy(ci), q = xy(ni);
      if (Orient(p, c, q) <= 0) continue;
      bool vazio = true;
      for (size_t k = 0; k < n && vazio; ++k) {
        const Integer w = poly[k];
        if (w == pi || w == ci || w == ni) continue;
        const XY pw = xy(w);
        if (Orient(p, c, pw) >= 0 && Orient(c, q, pw) >= 0 && Orient(q, p, pw) >= 0) vazio = false;
      }
      if (!vazio) continue;
      out.push_back({pi, ci, ni});
      poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
      cortou = true;
    }
    if (!cortou) return false;
  }
  if (Orient(xy(poly[0]), xy(poly[1]), xy(poly[2])) <= 0) return false;
  out.push_back({poly[0], poly[1], poly[2]});
  return true;
}

// Fills one side: the Delaunay choice of corner when the chain repeats no corner, ear
// clipping otherwise.
bool Lado(const TDVertex& v, const std::vector<Integer>& chain,
          std::vector<std::array<Integer, 3>>& out) {
  std::vector<Integer> s = chain;
  std::sort(s.begin(), s.end());
  if (std::adjacent_find(s.begin(), s.end()) == s.end()) {
    Pseudopoligono(v, chain, 0, chain.size() - 1, out);
    return true;
  }
  return Orelhas(v, chain, out);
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
    QuickSortBy(
        1, q, [this](Integer k) { return m_.tt[static_cast<size_t>(k)].p1.e; },
        [this](Integer a, Integer b) {
          std::swap(m_.tt[static_cast<size_t>(a)], m_.tt[static_cast<size_t>(b)]);
        });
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

  // Appends the triangle with corners a, b, c (vertex numbers) without entering it in tt.
  bool Anexa(Integer a, Integer b, Integer c) {
    const Integer k = ntri + 1;
    if (!Room(k)) return false;
    ntri = k;
    dTriangle& d = t_[k];
    d.vv0 = a;
    d.vv1 = b;
    d.vv2 = c;
    d.id = 0;
    d.Diversos = 0;
    SortLadosTriangulo(t_, v_, k);
    d.Invalido = false;
    c2_[k] = 0;
    return true;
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

  // ---- the steps of one refill ----

  // Gathers into pp the segment's ends (0 and 1) and every distinct corner of the crossed
  // triangles after them; returns the last position used.
  Integer ReuneCantos(const dLinha& s, const std::vector<Integer>& Lista);
  // The greedy fill of the crossed area whose corners are pp[0 .. h].
  void PreencheGuloso(Integer h, const tptLinha& p1, const tptLinha& p2);
  // Switches off the appended triangles after base with a repeated corner or crossing a live
  // triangle.
  void DesligaSobrepostos(Integer base);
  // Replaces the greedy fill after base by the polygons on either side of the segment p1-p2,
  // piece by piece between the points lying on it. False when the segment's ends are not
  // corners of the cavity or the single piece cannot be filled.
  bool PreenchePorLados(const std::vector<Integer>& cav, Integer base, const tptLinha& p1,
                        const tptLinha& p2);
  // Puts the crossed triangles back as they were and switches off everything appended.
  void Restaura(Integer base, const std::vector<Integer>& Lista,
                const std::vector<std::pair<bool, uint8_t>>& antes);

  void Desliga(const std::vector<Integer>& js);
  void Religa(const std::vector<Integer>& js);
  // Switches off the appended triangles first .. ntri.
  void DesligaDesde(Integer first);

 private:
  struct Lados {
    Integer le = 1, ld = 1;  // last positions used in pe and pd
    tptLinha seedE, seedD;   // the corner nearest the segment on each side
  };
  // Enters the live triangles touching the cavity's corners pp[0 .. h] in the reference list.
  void ReferenciaEntorno(Integer h);
  Lados SeparaLados(Integer h, const tptLinha& p1, const tptLinha& p2);
  // From the farthest corner of side L[0 .. m] in, the triangles of smallest circumradius.
  void ApicesPorRaio(std::vector<tptLinha>& L, Integer m, const tptLinha& p1, const tptLinha& p2);
  // Every triple of side L[0 .. m] that overlaps nothing yet.
  void FechaTrios(std::vector<tptLinha>& L, Integer m);
  // Fills the switched-off crossed triangles sub along P-Q with the two polygons on either
  // side; on failure what it appended is switched off again.
  bool PreencheCanal(Integer P, Integer Q, const std::vector<Integer>& sub);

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
    return c2_.EnsureCount(std::max(k + 1, c2_.Count() + c2_.Count() / 2 + 16), " Complete - ");
  }

  TDelaunay& m_;
  TDComplete& c2_;
  TDTriangle& t_;
  TDVertex& v_;
};

Integer Refill::ReuneCantos(const dLinha& s, const std::vector<Integer>& Lista) {
  std::vector<tptLinha>& pp = m_.pp;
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
    const dTriangle& d = t_[j];
    insere(Ponto(v_, d.vv0));
    insere(Ponto(v_, d.vv1));
    insere(Ponto(v_, d.vv2));
  }
  return h;
}

void Refill::PreencheGuloso(Integer h, const tptLinha& p1, const tptLinha& p2) {
  std::vector<tptLinha>& pe = m_.pe;
  std::vector<tptLinha>& pd = m_.pd;
  std::vector<tptLinha>& pp = m_.pp;
  Slot(pe, 1);
  Slot(pd, 1);
  pe[0] = p1;
  pe[1] = p2;
  pd[0] = p1;
  pd[1] = p2;
  ReferenciaEntorno(h);
  const Lados l = SeparaLados(h, p1, p2);
  if (!existetr(pp[0], pp[1], l.seedD)) ADD(pp[0], pp[1], l.seedD);
  if (!existetr(pp[0], pp[1], l.seedE)) ADD(pp[0], pp[1], l.seedE);
  for (int lado = 0; lado < 2; ++lado) {
    std::vector<tptLinha>& L = lado == 0 ? pe : pd;
    const Integer m = lado == 0 ? l.le : l.ld;
    ApicesPorRaio(L, m, p1, p2);
    FechaTrios(L, m);
  }
}

void Refill::ReferenciaEntorno(Integer h) {
  const std::vector<tptLinha>& pp = m_.pp;
  double maxx = -1e99;
  for (Integer k = 0; k <= h; ++k) maxx = std::max(maxx, pp[static_cast<size_t>(k)].e);
  auto toca = [&](const dTriangle& d) {
    for (Integer k = 0; k <= h; ++k) {
      const tptLinha& p = pp[static_cast<size_t>(k)];
      for (Integer c : {d.vv0, d.vv1, d.vv2})
        if (p.e == v_[c].x && p.n == v_[c].y) {
          Referencia(d);
          break;
        }
    }
  };
  for (Integer j = 1; j <= m_.HowMany; ++j) {
    const dTriangle& d = t_[j];
    if (c2_[j] || d.Invalido) continue;
    const double x100 = m_.ModeloSobreCurvasdeNivel ? v_[d.vv2].x - v_[d.vv0].x : 0.0;
    if (maxx < v_[d.vv0].x - x100) break;
    toca(d);
  }
  for (Integer j = m_.HowMany; j <= ntri; ++j)
    if (j >= 1 && !t_[j].Invalido) toca(t_[j]);
}

// Right of the segment (dt >= 0) into pd, left (dt <= 0) into pe; a corner on the segment
// goes to both.
Refill::Lados Refill::SeparaLados(Integer h, const tptLinha& p1, const tptLinha& p2) {
  std::vector<tptLinha>& pe = m_.pe;
  std::vector<tptLinha>& pd = m_.pd;
  std::vector<tptLinha>& pp = m_.pp;
  for (Integer k = 0; k <= h; ++k) {
    tptLinha& p = pp[static_cast<size_t>(k)];
    p.dt = static_cast<double>(retapt(p1, p2, p));
    p.u = true;
  }
  Lados l;
  double bestD = kNone, bestE = kNone;
  for (Integer k = 0; k <= h; ++k) {
    const tptLinha& p = pp[static_cast<size_t>(k)];
    if (p.dt >= 0) {
      if (std::fabs(p.dt) <= bestD) {
        bestD = std::fabs(p.dt);
        l.seedD = p;
      }
      ++l.ld;
      Slot(pd, l.ld) = p;
    }
    if (p.dt <= 0) {
      if (std::fabs(p.dt) <= bestE) {
        bestE = std::fabs(p.dt);
        l.seedE = p;
      }
      ++l.le;
      Slot(pe, l.le) = p;
    }
  }
  pd[0].dt = pd[1].dt = pe[0].dt = pe[1].dt = 0;
  return l;
}

void Refill::ApicesPorRaio(std::vector<tptLinha>& L, Integer m, const tptLinha& p1,
                           const tptLinha& p2) {
  auto at = [&L](Integer k) -> tptLinha& { return L[static_cast<size_t>(k)]; };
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
          if (rad <= bestRad && rad != prevRad && !intertudo(apex, at(U), at(V)) &&
              !existetr(apex, at(U), at(V))) {
            ba = apex;
            bb = at(U);
            bc = at(V);
            bestRad = rad;
          }
        }
        if (bestRad != 0 && bestRad != Ext(kNone) && ba.i != 0 && bb.i != 0 && bc.i != 0 &&
            !existetr(ba, bb, bc) && !casa(p1, p2, ba, bb, bc))
          ADD(ba, bb, bc);
        prevRad = bestRad;
      }
    }
  }
}

void Refill::FechaTrios(std::vector<tptLinha>& L, Integer m) {
  auto at = [&L](Integer k) -> tptLinha& { return L[static_cast<size_t>(k)]; };
  for (Integer a = 0; a <= m - 2; ++a)
    for (Integer b = a + 1; b <= m - 1; ++b)
      for (Integer c = b + 1; c <= m; ++c)
        if (!intertudo(at(a), at(b), at(c)) && !existetr(at(a), at(b), at(c)))
          ADD(at(a), at(b), at(c));
}

void Refill::DesligaSobrepostos(Integer base) {
  for (Integer k = base + 1; k <= ntri; ++k) {
    dTriangle& d = t_[k];
    if (!d.Invalido && (d.vv0 == d.vv1 || d.vv1 == d.vv2 || d.vv0 == d.vv2)) {
      d.Invalido = true;
      c2_[k] = 1;
    }
  }
  for (Integer k = base + 1; k <= ntri; ++k) {
    if (t_[k].Invalido) continue;
    const Integer c[3] = {t_[k].vv0, t_[k].vv1, t_[k].vv2};
    bool cruza = false;
    for (Integer j = 1; j <= ntri && !cruza; ++j) {
      const dTriangle& o = t_[j];
      if (o.Invalido) continue;
      for (int e = 0; e < 3 && !cruza; ++e) {
        const dVertex& a = v_[c[e]];
        const dVertex& b = v_[c[(e + 1) % 3]];
        cruza = m_.TriangleIntersectLados(a.x, a.y, b.x, b.y, v_[o.vv0].x, v_[o.vv0].y,
                                          v_[o.vv1].x, v_[o.vv1].y, v_[o.vv2].x, v_[o.vv2].y);
      }
    }
    if (cruza) {
      t_[k].Invalido = true;
      c2_[k] = 1;
    }
  }
}

bool Refill::PreencheCanal(Integer P, Integer Q, const std::vector<Integer>& sub) {
  std::vector<Integer> esq, dir;
  if (!Canal(t_, v_, sub, P, Q, esq, dir)) return false;
  std::vector<std::array<Integer, 3>> tris;
  if (!Lado(v_, esq, tris) || !Lado(v_, dir, tris)) return false;
  const Integer first = ntri + 1;
  bool ok = true;
  for (const auto& tr : tris) ok = ok && Anexa(tr[0], tr[1], tr[2]);
  if (ok && Ladrilha(t_, v_, sub, first, ntri)) return true;
  DesligaDesde(first);
  return false;
}

bool Refill::PreenchePorLados(const std::vector<Integer>& cav, Integer base, const tptLinha& p1,
                              const tptLinha& p2) {
  DesligaDesde(base + 1);
  Integer a = 0, b = 0;
  std::vector<Integer> cantos;
  for (Integer j : cav)
    for (Integer c : {t_[j].vv0, t_[j].vv1, t_[j].vv2}) {
      if (v_[c].x == p1.e && v_[c].y == p1.n) a = c;
      if (v_[c].x == p2.e && v_[c].y == p2.n) b = c;
      if (std::find(cantos.begin(), cantos.end(), c) == cantos.end()) cantos.push_back(c);
    }
  if (a == 0 || b == 0) return false;
  // Points lying on the segment split it: each piece is filled on its own.
  const XY pa{v_[a].x, v_[a].y}, pb{v_[b].x, v_[b].y};
  std::vector<std::pair<Ext, Integer>> sobre;
  for (Integer c : cantos) {
    const XY pc{v_[c].x, v_[c].y};
    const Ext r = ((pc.x - pa.x) * (pb.x - pa.x) + (pc.y - pa.y) * (pb.y - pa.y)) /
                  ((pb.x - pa.x) * (pb.x - pa.x) + (pb.y - pa.y) * (pb.y - pa.y));
    if (c != a && c != b && Orient(pa, pb, pc) == 0 && r > 0 && r < 1) sobre.push_back({r, c});
  }
  if (sobre.empty()) return PreencheCanal(a, b, cav);
  std::sort(sobre.begin(), sobre.end());
  std::vector<Integer> marcos{a};
  for (const auto& [r, c] : sobre) marcos.push_back(c);
  marcos.push_back(b);
  Religa(cav);
  for (size_t k = 0; k + 1 < marcos.size(); ++k) {
    const Integer P = marcos[k], Q = marcos[k + 1];
    std::vector<Integer> sub;
    for (Integer j : cav) {
      const dTriangle& d = t_[j];
      if (!d.Invalido &&
          m_.TriangleIntersectLados(v_[P].x, v_[P].y, v_[Q].x, v_[Q].y, v_[d.vv0].x, v_[d.vv0].y,
                                    v_[d.vv1].x, v_[d.vv1].y, v_[d.vv2].x, v_[d.vv2].y))
        sub.push_back(j);
    }
    if (sub.empty()) continue;  // already a side
    Desliga(sub);
    if (!PreencheCanal(P, Q, sub)) Religa(sub);
  }
  return true;
}

void Refill::Restaura(Integer base, const std::vector<Integer>& Lista,
                      const std::vector<std::pair<bool, uint8_t>>& antes) {
  DesligaDesde(base + 1);
  for (size_t k = 0; k < Lista.size(); ++k) {
    t_[Lista[k]].Invalido = antes[k].first;
    c2_[Lista[k]] = antes[k].second;
  }
}

void Refill::Desliga(const std::vector<Integer>& js) {
  for (Integer j : js) {
    t_[j].Invalido = true;
    c2_[j] = 1;
  }
}

void Refill::Religa(const std::vector<Integer>& js) {
  for (Integer j : js) {
    t_[j].Invalido = false;
    c2_[j] = 0;
  }
}

void Refill::DesligaDesde(Integer first) {
  for (Integer k = first; k <= ntri; ++k) {
    t_[k].Invalido = true;
    c2_[k] = 1;
  }
}

}  // namespace

Integer TDelaunay::CriaNovosTriangulos(TDComplete& c2, TDTriangle& t, TDVertex& v, Integer seg,
                                       std::vector<Integer>& Lista, Integer count) {
  Refill f(*this, c2, t, v);
  const Integer h = f.ReuneCantos(Linha[seg], Lista);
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
  const bool refaz = !semPontas && !semArea;
  if (refaz) {
    f.Desliga(Lista);
    if (h == 3) {
      // One edge between two triangles: the flip.
      if (!f.existetr(pp[0], pp[1], pp[2])) f.ADD(pp[0], pp[1], pp[2]);
      if (!f.existetr(pp[0], pp[1], pp[3])) f.ADD(pp[0], pp[1], pp[3]);
    } else {
      f.PreencheGuloso(h, p1, p2);
    }
  }
  f.DesligaSobrepostos(base);

  bool desfaz = f.failed;
  if (refaz && !desfaz) {
    // The crossed triangles that were live: the area the replacement must cover.
    std::vector<Integer> cav;
    for (size_t k = 0; k < Lista.size(); ++k)
      if (!antes[k].first && std::find(cav.begin(), cav.end(), Lista[k]) == cav.end())
        cav.push_back(Lista[k]);
    // The greedy fill left a gap or an overlap, or dropped a point: fill the polygons on
    // either side of the segment instead.
    if (!Ladrilha(t, v, cav, base + 1, f.ntri)) desfaz = !f.PreenchePorLados(cav, base, p1, p2);
  }
  // No sound replacement: leave the crossed triangles as they were.
  if (desfaz) f.Restaura(base, Lista, antes);
  return f.ntri - HowMany - count;
}
