// The neighbour table, the duplicate removal and the quicksort against the plain versions they
// replaced, on meshes, on triangle soups with shared, repeated and degenerate edges, and in and
// out of x order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/triangulation/MeshTestUtil.h"
#include "tests/triangulation/Oraculos.h"
#include "triangulation/QuickSortBy.h"

using namespace meshtest;

namespace {

// A model holding the given corners and triangles (slots from 1), without any triangulation.
std::unique_ptr<TDelaunay> Sopa(const std::vector<Pt>& pts,
                                const std::vector<std::array<Integer, 3>>& tris,
                                const std::vector<bool>& invalidos) {
  // Builds the points first, then grows the triangle array to at least tris.size()+2 slots, so
  // slots 1..tris.size() exist for the soup while slot 0 stays outside it.
  auto m = Modelo(pts);
  EXPECT_TRUE(m->Triangle.EnsureCount(static_cast<Integer>(tris.size()) + 2, " Triangle - "));
  for (size_t k = 0; k < tris.size(); ++k) {
    dTriangle& t = m->Triangle[static_cast<Integer>(k) + 1];
    // Each slot is reset to a value-initialized record before its corners are set, so fields the
    // soup does not set start from the same defaults in every case.
    t = dTriangle{};
    t.vv0 = tris[k][0];
    t.vv1 = tris[k][1];
    t.vv2 = tris[k][2];
    // The id is the 0-based position in tris, one less than the slot; the tests that need slots
    // told apart renumber ids to slots before sorting.
    t.id = static_cast<Integer>(k);
    t.Invalido = invalidos[k];
  }
  // HowMany becomes the soup's count, so methods run over 1..HowMany see exactly these triangles
  // and nothing past them.
  m->HowMany = static_cast<Integer>(tris.size());
  return m;
}

// Random triangles over few corners: edges shared by many triangles, repeated corners.
std::unique_ptr<TDelaunay> SopaAleatoria(unsigned seed, int corners, int triangles,
                                         double quantum) {
  // Corners fall on a 20 by 20 square rounded to multiples of quantum; with quantum 1.0 there are
  // at most 21 x 21 distinct positions, so many corners coincide.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 20);
  std::vector<Pt> pts;
  for (int i = 0; i < corners; ++i)
    pts.push_back({std::round(u(rng) / quantum) * quantum, std::round(u(rng) / quantum) * quantum, 0});
  // Vertex slots start at 1, so corners are drawn from 1..corners; the three draws are
  // independent, so a triangle can repeat a corner and have a degenerate edge.
  std::uniform_int_distribution<Integer> c(1, corners);
  std::vector<std::array<Integer, 3>> tris;
  std::vector<bool> inv;
  for (int k = 0; k < triangles; ++k) {
    tris.push_back({c(rng), c(rng), c(rng)});
    // About one triangle in nine starts switched off.
    inv.push_back(rng() % 9 == 0);
  }
  return Sopa(pts, tris, inv);
}

// Every triangle of a mesh given its own three corners, as the volume merge leaves its
// pieces; some pieces repeated with the same corners, some with copies of them.
std::unique_ptr<TDelaunay> Pecas(const TDelaunay& base, unsigned seed, double jitter) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> j(-jitter, jitter);
  std::vector<Pt> pts;
  std::vector<std::array<Integer, 3>> tris;
  std::vector<bool> inv;
  for (Integer t = 1; t <= base.HowMany; ++t) {
    const dTriangle& b = base.Triangle[t];
    if (b.Invalido) continue;
    // About one base triangle in four gets 2 or 3 copies, the rest one.
    const int copias = rng() % 4 == 0 ? 2 + int(rng() % 2) : 1;
    for (int k = 0; k < copias; ++k) {
      // Slot of the first of the three corners about to be pushed, since pts fills vertex slots
      // from 1.
      const Integer o = static_cast<Integer>(pts.size()) + 1;
      for (Integer v : {b.vv0, b.vv1, b.vv2})
        pts.push_back({base.Vertex[v].x + (k ? j(rng) : 0), base.Vertex[v].y + (k ? j(rng) : 0), 0});
      tris.push_back({o, o + 1, o + 2});
      // About one copy in eleven starts switched off.
      inv.push_back(rng() % 11 == 0);
      if (rng() % 5 == 0) {  // the same corners once more
        // The same corners rotated: the oracle compares corners in slot order, so this repeat only
        // matches once a sort has put both triangles' corners in x order.
        tris.push_back({o + 2, o, o + 1});
        inv.push_back(false);
      }
    }
  }
  return Sopa(pts, tris, inv);
}

// A mesh with about one triangle in two given corners of its own, as the volume merge leaves
// a surface where only some triangles were cut: more vertex slots than triangles, and corners
// on one triangle alone beside corners shared.
std::unique_ptr<TDelaunay> MeioCortada(const TDelaunay& base, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Pt> pts;
  // Vertices 1..tPoints-1 keep their slots, so the base triangles' corner numbers stay valid for
  // the triangles kept whole.
  for (Integer v = 1; v < base.tPoints; ++v) pts.push_back({base.Vertex[v].x, base.Vertex[v].y, 0});
  std::vector<std::array<Integer, 3>> tris;
  std::vector<bool> inv;
  for (Integer t = 1; t <= base.HowMany; ++t) {
    const dTriangle& b = base.Triangle[t];
    if (b.Invalido) continue;
    if (rng() % 2) {
      tris.push_back({b.vv0, b.vv1, b.vv2});
    } else {
      // A cut triangle gets three fresh slots after every vertex pushed so far.
      const Integer o = static_cast<Integer>(pts.size()) + 1;
      for (Integer v : {b.vv0, b.vv1, b.vv2}) pts.push_back({base.Vertex[v].x, base.Vertex[v].y, 0});
      tris.push_back({o, o + 1, o + 2});
    }
    // About one triangle in thirteen starts switched off, whether cut or kept whole.
    inv.push_back(rng() % 13 == 0);
  }
  return Sopa(pts, tris, inv);
}

// The sorts' threads for one scope: (1, 0) one thread; otherwise parts down to a few records
// go to threads of their own, so that small arrays take the paths of large ones.
struct Linhas {
  int32_t linhas;
  Integer minimo;
};
// One setting per pass: a single thread, four threads for parts down to 40 records, three threads
// for parts down to 5.
const Linhas kLinhas[] = {{1, 0}, {4, 40}, {3, 5}};
struct ComLinhas {
  // The setting holds for this object's scope; the destructor sets (0, 0) again, which also runs
  // when a failed ASSERT returns early from a test.
  explicit ComLinhas(const Linhas& l) { LinhasDaOrdenacao(l.linhas, l.minimo); }
  ~ComLinhas() { LinhasDaOrdenacao(0, 0); }
};
std::string Nome(const Linhas& l) {
  return std::to_string(l.linhas) + " threads from " + std::to_string(l.minimo) + " records";
}

std::unique_ptr<TDelaunay> Copia(const TDelaunay& m) {
  auto c = std::make_unique<TDelaunay>();
  // The copy method is called through a non-const reference, so the const source is cast.
  const_cast<TDelaunay&>(m).CopiaConteudoDelaunayPara(*c);
  return c;
}

void Embaralha(TDelaunay& m, unsigned seed) {
  std::mt19937 rng(seed);
  // Fisher-Yates over slots 1..HowMany: rng() % t + 1 picks a slot in 1..t, so slot 0 is never
  // touched.
  for (Integer t = m.HowMany; t > 1; --t) std::swap(m.Triangle[t], m.Triangle[Integer(rng() % t) + 1]);
}

struct Caso {
  std::string nome;
  std::function<std::unique_ptr<TDelaunay>()> fazer;
};

std::vector<Caso> Casos() {
  std::vector<Caso> c;
  // ordenar picks whether a case is sorted by x or left as Mesh leaves it; desligar switches off
  // about one triangle in six with a fixed seed, so each case builds the same model on every call.
  const auto malha = [](std::vector<Pt> pts, bool ordenar, bool desligar) {
    auto m = Modelo(pts);
    m->Mesh();
    if (desligar) {
      std::mt19937 rng(3);
      for (Integer t = 1; t <= m->HowMany; ++t)
        if (rng() % 6 == 0) m->Triangle[t].Invalido = true;
    }
    if (ordenar) m->QuickSortTriangulo(m->Triangle, m->Vizinhos, m->Vertex, 1, m->HowMany);
    return m;
  };
  for (unsigned s = 0; s < 3; ++s) {
    // Sizes 200, 1100 and 2000.
    const int n = 200 + 900 * int(s);
    // Switched-off triangles appear in the sorted case for s == 1 and in the unsorted one for s ==
    // 2.
    c.push_back({"random " + std::to_string(n), [=] { return malha(Aleatorios(n, 70 + s), true, s == 1); }});
    c.push_back({"random as meshed " + std::to_string(n), [=] { return malha(Aleatorios(n, 80 + s), false, s == 2); }});
  }
  c.push_back({"grid", [=] { return malha(Grade(30, 30), true, false); }});
  c.push_back({"grid as meshed", [=] { return malha(Grade(30, 30), false, true); }});
  // atan(1) is a quarter of pi, so the grid's rows and columns run diagonally.
  c.push_back({"grid turned 45 degrees", [=] { return malha(Grade(25, 25, 1, std::atan(1.0)), true, false); }});
  c.push_back({"centimetre lidar", [=] {
                 auto p = Aleatorios(1500, 91, 15, 15);
                 // Rounding to hundredths makes many equal x keys among 1500 points.
                 for (auto& q : p) q.x = std::round(q.x * 100) / 100, q.y = std::round(q.y * 100) / 100;
                 return malha(p, true, false);
               }});
  c.push_back({"repeated points and collinear runs", [=] {
                 auto p = Aleatorios(400, 95, 50, 50);
                 // Eighty repeats of points 0, 3, ..., 237, then forty points on y = 20 from x =
                 // 0.5 in steps of 1.25.
                 for (int k = 0; k < 80; ++k) p.push_back(p[size_t(k * 3)]);
                 for (int k = 0; k < 40; ++k) p.push_back({0.5 + k * 1.25, 20.0, 0});
                 return malha(p, true, false);
               }});
  c.push_back({"pieces sharing no corners", [=] {
                 auto b = malha(Aleatorios(700, 92), true, false);
                 // Jitter 0: every extra copy is an exact duplicate at new vertex slots.
                 auto m = Pecas(*b, 5, 0);
                 m->QuickSortTriangulo(m->Triangle, m->Vizinhos, m->Vertex, 1, m->HowMany);
                 return m;
               }});
  c.push_back({"pieces with jittered copies", [=] {
                 auto b = malha(Grade(20, 20, 0.5), true, false);
                 auto m = Pecas(*b, 6, 8e-7);
                 m->QuickSortTriangulo(m->Triangle, m->Vizinhos, m->Vertex, 1, m->HowMany);
                 return m;
               }});
  c.push_back({"mesh half cut into pieces", [=] {
                 auto b = malha(Aleatorios(800, 96), true, false);
                 auto m = MeioCortada(*b, 8);
                 m->QuickSortTriangulo(m->Triangle, m->Vizinhos, m->Vertex, 1, m->HowMany);
                 return m;
               }});
  c.push_back({"mesh among many unused vertex slots", [=] {
                 auto m = malha(Aleatorios(600, 97), true, true);
                 // The vertex array grows by 5000 slots past the points in use.
                 EXPECT_TRUE(m->Vertex.EnsureCount(m->Vertex.Count() + 5000, " Vertex - "));
                 return m;
               }});
  for (unsigned s = 0; s < 10; ++s)
    c.push_back({"soup " + std::to_string(s), [=] {
                   // Soups 0..3 use 5 corners, later ones 6*s; s = 9 gives 54 corners and 570
                   // triangles; odd s use whole-unit corners, even s thousandths.
                   auto m = SopaAleatoria(100 + s, s < 4 ? 5 : 6 * int(s), 30 + 60 * int(s), s % 2 ? 1.0 : 1e-3);
                   // Soups 0 and 1 stay unsorted.
                   if (s >= 2) m->QuickSortTriangulo(m->Triangle, m->Vizinhos, m->Vertex, 1, m->HowMany);
                   return m;
                 }});
  c.push_back({"mesh shuffled", [=] {
                 auto m = malha(Aleatorios(900, 93), true, true);
                 Embaralha(*m, 7);
                 return m;
               }});
  c.push_back({"a corner at NaN", [=] {
                 auto m = malha(Aleatorios(300, 94), true, false);
                 // Only the x of one corner, the second of the middle slot's triangle, becomes
                 // NaN, so comparisons against that key are false.
                 m->Vertex[m->Triangle[m->HowMany / 2].vv1].x = std::numeric_limits<double>::quiet_NaN();
                 return m;
               }});
  return c;
}

}  // namespace

TEST(SortDifferential, NeighbourTableEqualsTheScan) {
  // vez runs on across every case, so the three thread settings each meet many cases and ways.
  size_t vez = 0;  // each case and way in turn with each setting of the threads
  for (const Caso& c : Casos()) {
    SCOPED_TRACE(c.nome);
    auto m = c.fazer();
    const Integer n = m->HowMany;
    // Ids become slots, so a triangle moved to the wrong slot shows even when its corners equal
    // another's.
    for (Integer t = 1; t <= n; ++t) m->Triangle[t].id = t;
    // 0: the table alone; 1: sorted first; 2: sorted first, then turned and sorted again.
    for (int modo = 0; modo < 3; ++modo) {
      // The whole range and an inner one, for n = 300 slots 101..225, so slots outside the range
      // must come out unchanged.
      for (auto [lo, hi] : {std::pair{1, n}, std::pair{n / 3 + 1, n - n / 4}}) {
        // A fresh copy per range and way keeps each expectation from the unchanged model.
        auto esperado = Copia(*m);
        // Ways 1 and 2 put triangles in x order before the table; way 2 then orients corners and
        // sorts once more after the table is built.
        if (modo > 0) oraculo::TriangulosPorX(esperado->Triangle, esperado->Vertex, lo, hi, false);
        oraculo::Vizinhos(*esperado, lo, hi);
        if (modo == 2) oraculo::TriangulosPorX(esperado->Triangle, esperado->Vertex, lo, hi, true);
        {
          const Linhas& l = kLinhas[vez++ % std::size(kLinhas)];
          ComLinhas com(l);
          SCOPED_TRACE("slots " + std::to_string(lo) + ".." + std::to_string(hi) + ", way " + std::to_string(modo) +
                       ", " + Nome(l));
          auto obtido = Copia(*m);
          if (modo == 0) obtido->QuickSortVizinhos(obtido->Triangle, obtido->Vizinhos, obtido->Vertex, lo, hi);
          if (modo == 1) obtido->OrdenarTrianguloseVizinhos(*obtido, lo, hi);
          if (modo == 2) obtido->OrdenarTrianguloseVizinhosNormal(lo, hi);
          // Slot 0 and every slot past the range are compared too.
          for (Integer t = 0; t <= n; ++t) {
            const dTriangle &a = obtido->Triangle[t], &b = esperado->Triangle[t];
            ASSERT_TRUE(a.id == b.id && a.vv0 == b.vv0 && a.vv1 == b.vv1 && a.vv2 == b.vv2)
                << "slot " << t << ": triangle " << a.id << " instead of " << b.id;
          }
          // The table may be resized while it is built, so its size must match the oracle's as
          // well.
          ASSERT_EQ(obtido->Vizinhos.Count(), esperado->Vizinhos.Count());
          for (Integer t = 0; t < esperado->Vizinhos.Count(); ++t) {
            const dVizinhos &a = obtido->Vizinhos[t], &b = esperado->Vizinhos[t];
            ASSERT_TRUE(a.Vizinho_0_1 == b.Vizinho_0_1 && a.Vizinho_1_2 == b.Vizinho_1_2 &&
                        a.Vizinho_2_0 == b.Vizinho_2_0 && a.Vizinhos == b.Vizinhos)
                << "slot " << t << ": " << a.Vizinho_0_1 << " " << a.Vizinho_1_2 << " "
                << a.Vizinho_2_0 << " " << a.Vizinhos << " instead of " << b.Vizinho_0_1 << " "
                << b.Vizinho_1_2 << " " << b.Vizinho_2_0 << " " << b.Vizinhos;
          }
        }
      }
    }
  }
}

TEST(SortDifferential, DuplicateRemovalEqualsTheScan) {
  for (const Caso& c : Casos()) {
    SCOPED_TRACE(c.nome);
    auto m = c.fazer();
    const Integer n = m->HowMany;
    for (auto [lo, hi] : {std::pair{1, n}, std::pair{n / 3 + 1, n - n / 4}}) {
      auto esperado = Copia(*m);
      auto obtido = Copia(*m);
      oraculo::TriangulosDuplicados(*esperado, lo, hi);
      // Each copy starts from the same model, so both removals see the same flags.
      obtido->RetiraTriangulosDuplicados(obtido->Triangle, obtido->Vertex, lo, hi);
      int desligados = 0;
      for (Integer t = 0; t < esperado->Triangle.Count(); ++t) {
        ASSERT_EQ(obtido->Triangle[t].Invalido, esperado->Triangle[t].Invalido) << "slot " << t;
        desligados += esperado->Triangle[t].Invalido;
      }
      // rfind at 0 tests for the prefix: both piece cases hold exact repeats, so more than a tenth
      // of their triangles must end switched off.
      if (c.nome.rfind("pieces", 0) == 0) {
        EXPECT_GT(desligados, n / 10);
      }
    }
  }
}

// Equal keys end where the partitions put them: the loop on the larger part must leave every
// record, ties included, where the plain recursion does.
TEST(SortDifferential, QuickSortEqualsThePlainRecursion) {
  struct Caso {
    const char* nome;
    int n;
    std::function<double(std::mt19937&)> chave;
  };
  const Caso casos[] = {
      {"random", 3000, [](std::mt19937& r) { return std::uniform_real_distribution<double>(-1e3, 1e3)(r); }},
      {"few distinct keys", 3000, [](std::mt19937& r) { return double(r() % 7); }},
      {"centimetres", 3000, [](std::mt19937& r) { return std::round(std::uniform_real_distribution<double>(0, 2)(r) * 100) / 100; }},
      {"all equal", 2000, [](std::mt19937&) { return 5.0; }},
      {"some keys not numbers", 3000,
       [](std::mt19937& r) {
         // One key in forty is NaN; every comparison with NaN is false, so where such a key ends
         // depends only on the partition steps.
         return r() % 40 == 0 ? std::numeric_limits<double>::quiet_NaN() : double(r() % 50);
       }},
      {"one record", 1, [](std::mt19937&) { return 1.0; }},
      {"two equal", 2, [](std::mt19937&) { return 1.0; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    for (unsigned s = 0; s < 4; ++s) {
      std::mt19937 rng(s);
      // Slot 0 unused, as in the model's arrays; each record carries its first position.
      std::vector<std::pair<double, int>> base(static_cast<size_t>(c.n) + 1);
      for (int k = 1; k <= c.n; ++k) base[static_cast<size_t>(k)] = {c.chave(rng), k};
      // Pre-sorting is done only without NaN, since std::sort needs a strict weak order.
      const bool numeros = std::none_of(base.begin(), base.end(), [](const auto& p) { return std::isnan(p.first); });
      // Start 1 ascending, start 2 descending, starts 0 and 3 in drawn order.
      if (s == 1 && numeros) std::sort(base.begin() + 1, base.end());
      if (s == 2 && numeros) std::sort(base.begin() + 1, base.end(), std::greater<>());
      auto esperado = base, obtido = base;
      // Both sorts run on slots 1..size-1 with the key and swap of the same vector.
      const auto ordena = [](auto& v, auto sort) {
        sort(
            1, static_cast<Integer>(v.size()) - 1, [&](Integer k) { return v[static_cast<size_t>(k)].first; },
            [&](Integer a, Integer b) { std::swap(v[static_cast<size_t>(a)], v[static_cast<size_t>(b)]); });
      };
      // The variadic lambdas forward to the template sorts, which cannot be passed as values.
      ordena(esperado, [](auto... a) { oraculo::QuickSort(a...); });
      ordena(obtido, [](auto... a) { QuickSortBy(a...); });
      // Records compared by their first positions: a key that is not a number equals nothing.
      const auto lugares = [](const auto& v) {
        std::vector<int> l;
        for (const auto& p : v) l.push_back(p.second);
        return l;
      };
      ASSERT_EQ(lugares(obtido), lugares(esperado)) << "start " << s;
      // Each thread setting restarts from base and must reach the single-thread result.
      for (const Linhas& l : kLinhas) {
        ComLinhas com(l);
        obtido = base;
        ordena(obtido, [](auto... a) { QuickSortEmLinhas(a...); });
        ASSERT_EQ(lugares(obtido), lugares(esperado)) << "start " << s << ", " << Nome(l);
      }
    }
  }
}

TEST(SortDifferential, TriangleSortsEqualTheQuicksort) {
  // Each case sorted as it comes and again once in order (the loader sorts twice), and a
  // vertical line where every key is equal.
  std::vector<Caso> casos = Casos();
  casos.push_back({"one x for every corner", [] {
                     std::vector<Pt> pts;
                     // Six hundred corners at x = 5 and y from 0 to 299.5: every corner and every
                     // triangle key is equal.
                     for (int i = 0; i < 600; ++i) pts.push_back({5.0, i * 0.5, 0});
                     std::vector<std::array<Integer, 3>> tris;
                     // i runs to 598, so the last triangle uses corner 600.
                     for (Integer i = 1; i + 2 <= 600; ++i) tris.push_back({i, i + 2, i + 1});
                     return Sopa(pts, tris, std::vector<bool>(tris.size(), false));
                   }});
  size_t vez = 0;  // each case and sort in turn with each setting of the threads
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto m = c.fazer();
    for (Integer t = 1; t <= m->HowMany; ++t) m->Triangle[t].id = t;  // tells equal triangles apart
    const Integer n = m->HowMany;
    for (int passo = 0; passo < 2; ++passo) {
      // The range 2..3 holds only two triangles.
      for (auto [lo, hi] : {std::pair{1, n}, std::pair{n / 3 + 1, n - n / 4}, std::pair{2, 3}}) {
        for (int qual = 0; qual < 3; ++qual) {
          const Linhas& l = kLinhas[vez++ % std::size(kLinhas)];
          ComLinhas com(l);
          SCOPED_TRACE("sort " + std::to_string(qual) + " of slots " + std::to_string(lo) + ".." + std::to_string(hi) +
                       ", " + Nome(l));
          auto esperado = Copia(*m);
          auto obtido = Copia(*m);
          TDComplete fe, fo;
          ASSERT_TRUE(fe.Allocate(n + 1, " Complete - ") && fo.Allocate(n + 1, " Complete - "));
          // Flags 0..6 repeat every seven slots, so a flag left behind when its triangle moves
          // shows.
          for (Integer t = 0; t <= n; ++t) fe[t] = fo[t] = static_cast<uint8_t>(t % 7);
          if (qual == 0) {
            oraculo::TriangulosPorX(esperado->Triangle, esperado->Vertex, lo, hi, false);
            obtido->QuickSortTriangulo(obtido->Triangle, obtido->Vizinhos, obtido->Vertex, lo, hi);
          } else if (qual == 1) {
            oraculo::TriangulosPorX(esperado->Triangle, esperado->Vertex, lo, hi, true);
            obtido->QuickSortTrianguloNormal(obtido->Triangle, obtido->Vertex, lo, hi);
          } else {
            oraculo::TriangulosPorX(esperado->Triangle, esperado->Vertex, lo, hi, false, &fe);
            obtido->QuickSortTrianguloeComplete2(obtido->Triangle, obtido->Vertex, lo, hi, fo);
          }
          for (Integer t = 0; t <= n; ++t) {
            const dTriangle &a = obtido->Triangle[t], &b = esperado->Triangle[t];
            ASSERT_TRUE(a.vv0 == b.vv0 && a.vv1 == b.vv1 && a.vv2 == b.vv2 && a.id == b.id &&
                        a.Invalido == b.Invalido && fo[t] == fe[t])
                << "slot " << t << ": triangle " << a.id << " instead of " << b.id;
          }
        }
      }
      // The second pass starts from the model already in x order.
      m->QuickSortTriangulo(m->Triangle, m->Vizinhos, m->Vertex, 1, n);
    }
  }
}
