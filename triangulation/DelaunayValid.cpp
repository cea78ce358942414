/*
 * Checks a triangulated model for structural faults and describes the first one found.
 * VerificaModelo first checks the triangle count. FalhaDosCantos then collects the valid triangles
 * whose corners are in range and distinct, and the overlap and neighbour checks both work on that
 * list. Each later check runs only when the earlier ones found nothing. The overlap check puts
 * triangles of positive area into a uniform grid and tests candidate pairs with a separating-side
 * test on long double coordinates, allowing for rounding. The neighbour check compares the table
 * against a sorted list of the valid triangles' sides.
 */
#include "triangulation/DelaunayValid.h"

#include <array>
#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using L = long double;

struct Canto {
  L x, y;
};

// Twice the signed area of a, b, c, and a bound of its rounding error.
struct Orientacao {
  L valor, erro;
};

// The cross product (b - a) x (c - a): positive when a, b, c turn counterclockwise. The error
// bound scales with the two products, so l = r = 3 gives valor 0 within erro 6e-12 and counts as
// collinear.
Orientacao Orienta(const Canto& a, const Canto& b, const Canto& c) {
  const L l = (b.x - a.x) * (c.y - a.y), r = (c.x - a.x) * (b.y - a.y);
  return {l - r, (std::fabs(l) + std::fabs(r)) * 1e-12L};
}

// Side of c relative to a -> b: +1, -1, or 0 within rounding.
int Lado(const Canto& a, const Canto& b, const Canto& c) {
  const Orientacao o = Orienta(a, b, c);
  if (o.valor > o.erro) return 1;
  if (o.valor < -o.erro) return -1;
  return 0;
}

using Tri = std::array<Canto, 3>;

// True when a side of `a` leaves all of `b` on its outer side or on the line.
bool LadoSepara(const Tri& a, const Tri& b) {
  for (int e = 0; e < 3; ++e) {
    const Canto &p = a[e], &q = a[(e + 1) % 3], &r = a[(e + 2) % 3];
    // dentro is the side the third corner lies on. A corner of b on the line (0) does not match
    // it, so triangles that share only a side or a corner count as separated.
    const int dentro = Lado(p, q, r);
    bool separa = true;
    for (const Canto& w : b)
      if (Lado(p, q, w) == dentro) {
        separa = false;
        break;
      }
    if (separa) return true;
  }
  return false;
}

// Two triangles of positive area overlap when no side of either separates them.
bool Sobrepoem(const Tri& a, const Tri& b) { return !LadoSepara(a, b) && !LadoSepara(b, a); }

// The valid triangles of 1 .. HowMany into validos; a failure when one has a corner outside
// the points or repeats one.
std::string FalhaDosCantos(const TDelaunay& m, std::vector<Integer>& validos) {
  std::ostringstream falha;
  // The last vertex number is capped by both tPoints and the array size, so every corner kept here
  // indexes Vertex safely later. Vertex numbers start at 1.
  const Integer ultimoVertice = std::min(m.tPoints - 1, m.Vertex.Count() - 1);
  for (Integer t = 1; t <= m.HowMany; ++t) {
    const dTriangle& tr = m.Triangle[t];
    // Invalid triangles are skipped rather than reported.
    if (tr.Invalido) continue;
    for (Integer v : {tr.vv0, tr.vv1, tr.vv2})
      if (v < 1 || v > ultimoVertice) {
        falha << "triangle " << t << " has corner " << v << " outside 1 .. " << ultimoVertice;
        return falha.str();
      }
    if (tr.vv0 == tr.vv1 || tr.vv1 == tr.vv2 || tr.vv2 == tr.vv0) {
      falha << "triangle " << t << " repeats a corner";
      return falha.str();
    }
    validos.push_back(t);
  }
  return {};
}

// Overlap: triangles of positive area, each entered in the grid cells its box covers; a
// pair is tested only in the first cell both boxes cover.
std::string FalhaDeSobreposicao(const TDelaunay& m, const std::vector<Integer>& validos) {
  std::ostringstream falha;
  struct Caixa {
    Integer t;
    Tri c;
    int x0, y0, x1, y1;
  };
  std::vector<Caixa> caixas;
  caixas.reserve(validos.size());
  L xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  for (Integer t : validos) {
    const dTriangle& tr = m.Triangle[t];
    Tri c;
    const Integer v[3] = {tr.vv0, tr.vv1, tr.vv2};
    for (int k = 0; k < 3; ++k) c[k] = {m.Vertex[v[k]].x, m.Vertex[v[k]].y};
    // Collinear triangles are left out: with dentro 0 they would make the separating-side test
    // unreliable.
    if (Lado(c[0], c[1], c[2]) == 0) continue;
    for (const Canto& p : c) {
      // The first corner of the first kept triangle seeds the bounds; otherwise the zero starting
      // values would stretch the box to the origin.
      if (caixas.empty() && &p == &c[0]) {
        xmin = xmax = p.x;
        ymin = ymax = p.y;
      }
      xmin = std::min(xmin, p.x);
      xmax = std::max(xmax, p.x);
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
    caixas.push_back({t, c, 0, 0, 0, 0});
  }
  if (caixas.size() < 2) return {};
  // The floor keeps the divisions below finite when every point shares an x or a y.
  const L w = std::max(xmax - xmin, L(1e-300)), h = std::max(ymax - ymin, L(1e-300));
  // A cell is about twice the side of a square holding one triangle's share of the box. For
  // example, w = h = 100 with 400 triangles gives sqrt(10000 / 400) * 2 = 10, so nx = ny = 10.
  const L lado = std::sqrt(w * h / static_cast<L>(caixas.size())) * 2;
  const int nx = static_cast<int>(std::clamp<L>(std::ceil(w / lado), 1, 4096));
  const int ny = static_cast<int>(std::clamp<L>(std::ceil(h / lado), 1, 4096));
  const auto celula = [](L v, L v0, L ext, int n) {
    // The clamp puts the maximum coordinate, which maps to n, into the last cell n - 1.
    return static_cast<int>(std::clamp<L>(std::floor((v - v0) / ext * n), 0, n - 1));
  };
  std::vector<std::vector<Integer>> grade(static_cast<size_t>(nx) * static_cast<size_t>(ny));
  for (size_t i = 0; i < caixas.size(); ++i) {
    Caixa& b = caixas[i];
    L bx0 = b.c[0].x, bx1 = bx0, by0 = b.c[0].y, by1 = by0;
    for (const Canto& p : b.c) {
      bx0 = std::min(bx0, p.x);
      bx1 = std::max(bx1, p.x);
      by0 = std::min(by0, p.y);
      by1 = std::max(by1, p.y);
    }
    b.x0 = celula(bx0, xmin, w, nx);
    b.x1 = celula(bx1, xmin, w, nx);
    b.y0 = celula(by0, ymin, h, ny);
    b.y1 = celula(by1, ymin, h, ny);
    for (int gy = b.y0; gy <= b.y1; ++gy)
      for (int gx = b.x0; gx <= b.x1; ++gx)
        grade[static_cast<size_t>(gy) * nx + gx].push_back(static_cast<Integer>(i));
  }
  for (int gy = 0; gy < ny; ++gy)
    for (int gx = 0; gx < nx; ++gx) {
      const auto& cel = grade[static_cast<size_t>(gy) * nx + gx];
      for (size_t i = 0; i < cel.size(); ++i)
        for (size_t j = i + 1; j < cel.size(); ++j) {
          const Caixa &a = caixas[static_cast<size_t>(cel[i])], &b = caixas[static_cast<size_t>(cel[j])];
          if (a.x0 > b.x1 || b.x0 > a.x1 || a.y0 > b.y1 || b.y0 > a.y1) continue;
          // Each pair is tested only in the lowest cell where both cell ranges meet, so a pair
          // that shares many cells is tested once.
          if (std::max(a.x0, b.x0) != gx || std::max(a.y0, b.y0) != gy) continue;
          if (Sobrepoem(a.c, b.c)) {
            falha << "triangles " << std::min(a.t, b.t) << " and " << std::max(a.t, b.t)
                  << " overlap";
            return falha.str();
          }
        }
    }
  return {};
}

// The neighbour table against the sides of the valid triangles.
std::string FalhaDosVizinhos(const TDelaunay& m, const std::vector<Integer>& validos) {
  std::ostringstream falha;
  // Records are indexed 1 .. HowMany, so the table needs more than HowMany of them.
  if (m.Vizinhos.Count() <= m.HowMany) {
    falha << "neighbour table of " << m.Vizinhos.Count() << " records for " << m.HowMany
          << " triangles";
    return falha.str();
  }
  // The key ignores direction, so the two triangles on a side produce the same key whichever way
  // each runs around it.
  const auto chave = [](Integer a, Integer b) {
    return std::pair{std::min(a, b), std::max(a, b)};
  };
  std::vector<std::pair<std::pair<Integer, Integer>, Integer>> lados;
  lados.reserve(validos.size() * 3);
  for (Integer t : validos) {
    const dTriangle& tr = m.Triangle[t];
    lados.push_back({chave(tr.vv0, tr.vv1), t});
    lados.push_back({chave(tr.vv1, tr.vv2), t});
    lados.push_back({chave(tr.vv2, tr.vv0), t});
  }
  std::sort(lados.begin(), lados.end());
  const auto outro = [&](std::pair<Integer, Integer> k, Integer t) {
    // Triangle numbers start at 1, so pairing k with 0 finds the first entry for side k.
    auto it = std::lower_bound(lados.begin(), lados.end(), std::pair{k, Integer(0)});
    for (; it != lados.end() && it->first == k; ++it)
      if (it->second != t) return it->second;
    return Integer(-1);
  };
  const auto entradas = [](const dVizinhos& n) {
    // Entry e goes with side c[e] - c[e + 1], in the same order as the corners.
    return std::array<Integer, 3>{n.Vizinho_0_1, n.Vizinho_1_2, n.Vizinho_2_0};
  };
  for (Integer t : validos) {
    const dTriangle& tr = m.Triangle[t];
    const std::array<Integer, 3> c = {tr.vv0, tr.vv1, tr.vv2};
    const auto nb = entradas(m.Vizinhos[t]);
    for (int e = 0; e < 3; ++e) {
      const auto k = chave(c[e], c[(e + 1) % 3]);
      const Integer n = nb[e];
      if (n == -1) {
        const Integer o = outro(k, t);
        if (o != -1) {
          falha << "triangle " << t << " lists no neighbour on side " << e << ", triangle " << o
                << " has it";
          return falha.str();
        }
        continue;
      }
      // These tests come before m.Triangle[n] is read, so an out-of-range number is reported
      // instead of indexed.
      if (n < 1 || n > m.HowMany || n == t || m.Triangle[n].Invalido) {
        falha << "triangle " << t << " lists " << n << " on side " << e
              << ", not another valid triangle";
        return falha.str();
      }
      const dTriangle& o = m.Triangle[n];
      const std::array<Integer, 3> oc = {o.vv0, o.vv1, o.vv2};
      int lado = -1;
      for (int f = 0; f < 3; ++f)
        if (chave(oc[f], oc[(f + 1) % 3]) == k) lado = f;
      if (lado < 0) {
        falha << "triangle " << t << " lists " << n << " on side " << e
              << ", which does not have that side";
        return falha.str();
      }
      if (entradas(m.Vizinhos[n])[lado] != t) {
        falha << "triangle " << t << " lists " << n << " on side " << e
              << ", which does not list it back";
        return falha.str();
      }
    }
  }
  return {};
}

}  // namespace

std::string VerificaModelo(const TDelaunay& m, bool vizinhos) {
  if (m.HowMany < 0) return "negative triangle count";
  // HowMany must index Triangle; a count of zero passes even when the array is empty.
  if (m.HowMany >= m.Triangle.Count() && m.HowMany > 0) {
    std::ostringstream falha;
    falha << "triangle count " << m.HowMany << " beyond the array of " << m.Triangle.Count();
    return falha.str();
  }
  std::vector<Integer> validos;
  std::string falha = FalhaDosCantos(m, validos);
  if (falha.empty()) falha = FalhaDeSobreposicao(m, validos);
  // The neighbour check is optional and relies on validos holding only triangles with good
  // corners.
  if (falha.empty() && vizinhos) falha = FalhaDosVizinhos(m, validos);
  return falha;
}
