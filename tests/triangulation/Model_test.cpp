/*
 * Checks TDelaunay's storage and coordinate bookkeeping without triangulating. It covers the
 * initial state, how the arrays for points, triangles, neighbours and lines are sized and kept,
 * and that records come zeroed. It also covers the TextoPonto texts inside dVertex (deep copies,
 * moves, shared pooled entries, use from many threads), releasing memory, and reporting allocation
 * failure through dialogs and the totmem and locmem counters. The rest covers rebasing world
 * coordinates into local ones and bounding boxes. Dialogs are captured by ScopedScriptedDialogs,
 * and FailNextAllocations makes chosen allocations fail.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Dialogs.h"
#include "triangulation/Delaunay.h"

// Point and line counters start at 1 because slot 0 is unused. totmem is read without a model, so
// it is shared, and it is expected at zero while nothing is allocated.
TEST(Model, NewModel) {
  TDelaunay m;
  EXPECT_EQ(m.tPoints, 1);
  EXPECT_EQ(m.tLinhas, 1);
  EXPECT_EQ(m.HowMany, 0);
  EXPECT_EQ(m.DistMaxima, 0);
  EXPECT_EQ(m.AngMin, 0);
  EXPECT_FALSE(m.Vertex.Assigned());
  EXPECT_FALSE(m.Triangle.Assigned());
  EXPECT_FALSE(m.UsarDll);
  EXPECT_EQ(totmem, 0);
}

TEST(Model, SizingAndFilling) {
  {
    SCOPED_TRACE("all arrays for 100 points");
    TDelaunay m;
    ASSERT_TRUE(m.InicializaMemoriaTodos(100));
    // n + 3 vertex slots. The triangle, and later neighbour and CompTri, counts fit 2 * iMaxVertex
    // + 10: here 2 * 103 + 10 = 216.
    EXPECT_EQ(m.iMaxVertex, 103);
    EXPECT_EQ(m.iMaxTriangles, 216);
    EXPECT_EQ(m.Vertex.Count(), 103);
    EXPECT_EQ(m.Triangle.Count(), 216);
    EXPECT_EQ(m.Vizinhos.Count(), 216);
    EXPECT_EQ(m.Linha.Count(), 103);
    EXPECT_FALSE(m.CompTri.Assigned());
  }
  {
    SCOPED_TRACE("volume models get 10% more, rounded half to even");
    TDelaunay m;
    m.PrepararMemoriaparaCalcularVolume = true;
    m.CriarMemoriaCorExtra = true;
    ASSERT_TRUE(m.InicializaMemoriaVertices(100));
    // The 10% is applied to n + 3: 103 * 1.1 = 113.3 gives 113, 5 * 1.1 = 5.5 gives 6, and 15 *
    // 1.1 = 16.5 gives 16, rounding half to even.
    EXPECT_EQ(m.iMaxVertex, 113);
    EXPECT_EQ(m.CorExtra.Count(), 113);
    ASSERT_TRUE(m.InicializaMemoriaVertices(2));  // 5.5 -> 6
    EXPECT_EQ(m.iMaxVertex, 6);
    ASSERT_TRUE(m.InicializaMemoriaVertices(12));  // 16.5 -> 16
    EXPECT_EQ(m.iMaxVertex, 16);
  }
  {
    SCOPED_TRACE("points only, edges up front");
    TDelaunay m;
    m.UsarMemoriaSomenteparaPontos = true;
    m.AnteciparAlocacaoMemoriaEdges = true;
    ASSERT_TRUE(m.InicializaMemoriaTodos(10));
    EXPECT_FALSE(m.Vizinhos.Assigned());
    EXPECT_FALSE(m.Linha.Assigned());
    // For 10 points, 13 vertex slots give 2 * 13 + 10 = 36.
    EXPECT_EQ(m.CompTri.Count(), 36);
    EXPECT_EQ(m.Edges1.Count(), 13);
  }
  {
    SCOPED_TRACE("a full model refuses the fifth point");
    platform::ScopedScriptedDialogs dialogs;
    TDelaunay m;
    // Five slots (0 to 4): four points fill 1 to 4. The fifth is refused with a dialog, and
    // tPoints and the stored points stay as they were.
    ASSERT_TRUE(m.InicializaMemoriaTodos(2));
    for (int i = 0; i < 4; ++i) m.AddPoint(i, i, i);
    EXPECT_TRUE(dialogs.texts().empty());
    m.AddPoint(9, 9, 9);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Falta espaço para incluir ponto!!!"});
    EXPECT_EQ(m.tPoints, 5);
    EXPECT_EQ(m.Vertex[4].x, 3);
  }
  {
    SCOPED_TRACE("a point keeps the slot's name and flags");
    TDelaunay m;
    ASSERT_TRUE(m.InicializaMemoriaTodos(3));
    m.Vertex[1].nome = "P7";
    m.Vertex[1].Diversos = 2;
    m.Vertex[1].invalido = true;
    // AddPoint writes the coordinates and clears invalido, but keeps the slot's nome and Diversos.
    m.AddPoint(1, 2, 3);
    EXPECT_EQ(m.Vertex[1].nome, "P7");
    EXPECT_EQ(m.Vertex[1].Diversos, 2);
    EXPECT_FALSE(m.Vertex[1].invalido);
  }
  {
    SCOPED_TRACE("lines grow past their array and keep what they hold");
    TDelaunay m;
    ASSERT_TRUE(m.InicializaMemoriaTodos(1));  // 4 line slots
    // Ten lines go past the four slots, and AddLine grows the array. A later
    // InicializaMemoriaLinhas keeps what it holds.
    for (int i = 1; i <= 10; ++i) m.AddLine(i, 0, i, 1);
    EXPECT_EQ(m.tLinhas, 11);
    for (Integer i = 1; i <= 10; ++i) EXPECT_EQ(m.Linha[i].x1, i);
    ASSERT_TRUE(m.InicializaMemoriaLinhas(20));
    EXPECT_EQ(m.Linha[10].x2, 10);
  }
  {
    SCOPED_TRACE("resets keep the arrays");
    TDelaunay m;
    ASSERT_TRUE(m.InicializaMemoriaTodos(4));
    m.AddPoint(1, 1, 1);
    m.Triangle[1].Invalido = true;
    m.HowMany = 1;
    // Resets the point and triangle counters and the triangles' flags, but leaves the vertex data
    // in place.
    m.InicializarTriangulos();
    EXPECT_FALSE(m.Triangle[1].Invalido);
    EXPECT_EQ(m.tPoints, 1);
    EXPECT_EQ(m.HowMany, 0);
    EXPECT_EQ(m.Vertex[1].x, 1);
  }
}

TEST(Model, ArraysComeZeroedAlsoAfterShrinkingAndRefilling) {
  // Zero records are taken zeroed from the system and not written again: a record that comes
  // back into use after the array shrank must be zero all the same.
  TDTriangle t;
  ASSERT_TRUE(t.Allocate(6, " Triangle - "));
  for (Integer i = 0; i < 6; ++i) t[i] = dTriangle{i + 1, i + 2, i + 3, 7, true, 2};
  // Shrinking to 2 and growing to 5 keeps index 1. Indexes 2 to 4 held data before and must read
  // as zero now.
  ASSERT_TRUE(t.ResizeKeep(2, " Triangle - "));
  ASSERT_TRUE(t.EnsureCount(5, " Triangle - "));
  EXPECT_EQ(t[1].vv0, 2);
  for (Integer i = 2; i < 5; ++i) {
    EXPECT_EQ(t[i].vv0, 0) << i;
    EXPECT_EQ(t[i].id, 0) << i;
    EXPECT_FALSE(t[i].Invalido) << i;
  }
  // Filled in one pass: the records given, then empty ones.
  TDVertex v;
  // Records are added from index 0 in order; slots after the last one given stay empty.
  ASSERT_TRUE(v.AllocateFilled(4, " Vertex - ", [](const auto& add) {
    for (int i = 0; i < 2; ++i) {
      dVertex r;
      r.x = i + 0.5;
      r.nome = "P" + std::to_string(i);
      add(std::move(r));
    }
  }));
  ASSERT_EQ(v.Count(), 4);
  EXPECT_EQ(v[1].x, 1.5);
  EXPECT_EQ(v[1].nome, "P1");
  EXPECT_EQ(v[3].x, 0);
  EXPECT_TRUE(v[3].nome.empty());

  // A block large enough to come as fresh pages from the system: the same records, and the
  // empty ones after them.
  constexpr Integer kLarge = 400000, kGiven = 300000;
  TDVertex big;
  ASSERT_TRUE(big.AllocateFilled(kLarge, " Vertex - ", [](const auto& add) {
    for (Integer i = 0; i < kGiven; ++i) {
      dVertex r;
      r.x = i + 0.25;
      r.r = static_cast<uint8_t>(i);
      if (i % 1000 == 0) r.nome = "long enough to be held apart from the record " + std::to_string(i);
      add(std::move(r));
    }
  }));
  ASSERT_EQ(big.Count(), kLarge);
  Integer wrong = 0;
  for (Integer i = 0; i < kLarge; ++i) {
    const dVertex& r = big[i];
    const bool given = i < kGiven;
    const std::string nome =
        given && i % 1000 == 0 ? "long enough to be held apart from the record " + std::to_string(i) : "";
    // Every field of every record is checked. Given records carry x, r (i truncated to a byte)
    // and, every thousandth, a long name; the rest must be all zero.
    if (r.x != (given ? i + 0.25 : 0) || r.y != 0 || r.z != 0 || r.alt != 0 || r.nome != nome || !r.desc.empty() ||
        r.cod != 0 || r.region != 0 || r.r != (given ? static_cast<uint8_t>(i) : 0) || r.g != 0 || r.b != 0 ||
        r.invalido || r.Diversos != 0)
      ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Model, PointTextsAreDeepAndEmptyIsNull) {
  // EmUso counts the text entries in use. It is compared again after the scope closes, to show
  // that every entry was given back.
  const size_t emUso = TextoPonto::EmUso();
  {
    dVertex a;
    EXPECT_TRUE(a.nome.empty());
    EXPECT_EQ(a.nome, "");
    EXPECT_EQ(a.nome.c_str(), std::string());
    // An empty vertex is all zero bytes: arrays of them come zeroed from the system.
    unsigned char zero[sizeof(dVertex)] = {};
    // An empty dVertex is all zero bytes, which zeroed arrays rely on.
    EXPECT_EQ(std::memcmp(&a, zero, sizeof a), 0);

    a.nome = std::string("P1");
    a.desc = "poste";
    dVertex b = a;  // a copy owns its own texts
    b.nome = "P2";
    EXPECT_EQ(a.nome, "P1");
    EXPECT_EQ(b.nome, "P2");
    EXPECT_EQ(b.desc, a.desc);
    // Distinct entry addresses show that the copy owns its own text.
    EXPECT_NE(&b.desc.str(), &a.desc.str());
    EXPECT_FALSE(a.nome == b.nome);
    EXPECT_EQ(a.nome + "," + b.nome, "P1,P2");
    EXPECT_EQ(a.nome.size(), 2u);

    b = a;
    EXPECT_EQ(b.nome, a.nome);
    dVertex c = std::move(b);  // moves leave the source empty
    EXPECT_EQ(c.nome, "P1");
    EXPECT_TRUE(b.nome.empty());
    EXPECT_TRUE(b.desc.empty());
    b.nome = "substituido";  // a text moved or assigned over another releases the one it replaces
    b = std::move(c);
    EXPECT_EQ(b.nome, "P1");
    EXPECT_EQ(b.desc, "poste");
    EXPECT_TRUE(c.desc.empty());
    c = b;
    c = dVertex{};
    EXPECT_TRUE(c.nome.empty());
    c = b;
    c.nome = "";  // an empty text holds nothing
    EXPECT_TRUE(c.nome.empty());
    EXPECT_EQ(c.nome, std::string());
    c.desc.clear();
    // A cleared text is zero bytes again, like a fresh one.
    EXPECT_EQ(std::memcmp(&c.desc, zero, sizeof c.desc), 0);
    std::string s = a.desc;
    s += a.nome;
    EXPECT_EQ(s, "posteP1");

    // Records swapped, or relocated as a growing array moves them, keep their texts.
    std::swap(a, c);
    EXPECT_TRUE(a.desc.empty());
    EXPECT_EQ(c.nome, "P1");
    std::vector<dVertex> v(3, c);
    // Pushing copies of the first three records makes the vector reallocate many times; the last
    // copy must still hold both texts.
    for (int i = 0; i < 1000; ++i) v.push_back(v[static_cast<size_t>(i % 3)]);
    EXPECT_EQ(v.back().nome + v.back().desc.str(), "P1poste");

    // Self-assignment, a view of the text itself, a string moved in.
    c = c;
    c.nome = c.nome.view().substr(1);
    EXPECT_EQ(c.nome, "1");
    std::string longo(100, 'x');
    c.nome = std::move(longo);
    EXPECT_EQ(c.nome.size(), 100u);
    EXPECT_EQ(TextoPonto(std::string_view("a")) + "b", "ab");

    // A released entry is the next one given out.
    const std::string* entrada = &c.nome.str();
    c.nome = std::string();
    TextoPonto d("Q9");
    // The entry released by c is the one d is given.
    EXPECT_EQ(&d.str(), entrada);
    EXPECT_GT(TextoPonto::EmUso(), emUso);
  }
  // Every entry taken inside the scope has come back.
  EXPECT_EQ(TextoPonto::EmUso(), emUso);
}

TEST(Model, PointTextsOnManyThreads) {
  // Workers create, copy, move and destroy texts at once, as the sorts and the merge do; each
  // text must stay its own and every entry must come back.
  const size_t emUso = TextoPonto::EmUso();
  constexpr int kLinhas = 8, kPontos = 4000;
  std::vector<std::vector<dVertex>> feitos(kLinhas);
  std::vector<int> errados(kLinhas, 0);
  {
    std::vector<std::thread> linhas;
    for (int t = 0; t < kLinhas; ++t)
      linhas.emplace_back([t, &feitos, &errados] {
        // Names differ by thread, by index and in length (0 to 39 dots), so entries of many sizes
        // are in use at once.
        const auto nome = [t](int i) { return std::to_string(t) + "/" + std::to_string(i) + std::string(i % 40, '.'); };
        std::vector<dVertex>& v = feitos[static_cast<size_t>(t)];
        for (int volta = 0; volta < 3; ++volta) {
          v.clear();
          for (int i = 0; i < kPontos; ++i) {
            dVertex r;
            r.x = i;
            if (i % 3) r.nome = nome(i);
            if (i % 5 == 0) r.desc = r.nome;
            v.push_back(r);  // a copy, the original destroyed
          }
          std::vector<dVertex> copia = v;
          // Pairs are swapped, so position i holds record i ^ 1. Names are then cleared by
          // position (every seventh), while the content of a text depends on the record k = x.
          for (int i = 0; i + 1 < kPontos; i += 2) std::swap(copia[static_cast<size_t>(i)], copia[static_cast<size_t>(i) + 1]);
          for (int i = 0; i < kPontos; i += 7) copia[static_cast<size_t>(i)].nome.clear();
          v = std::move(copia);
        }
        for (int i = 0; i < kPontos; ++i) {
          const dVertex& r = v[static_cast<size_t>(i)];
          const int k = static_cast<int>(r.x);
          // A name is expected when record k had one (k not a multiple of 3) and position i was
          // not cleared. desc copied the name for multiples of 5, so it is empty whenever k is a
          // multiple of 3.
          const std::string n = (k % 3) && (i % 7) ? nome(k) : "";
          const std::string d = (k % 3) && k % 5 == 0 ? nome(k) : "";
          if (r.nome != n || r.desc != d) ++errados[static_cast<size_t>(t)];
        }
      });
    for (std::thread& l : linhas) l.join();
  }
  for (int t = 0; t < kLinhas; ++t) EXPECT_EQ(errados[static_cast<size_t>(t)], 0) << t;
  // The records are destroyed here, so the count must return to where it started.
  feitos.clear();
  EXPECT_EQ(TextoPonto::EmUso(), emUso);
}

TEST(Model, ReleaseKeepsTheObjectUsable) {
  platform::ScopedScriptedDialogs dialogs;
  TDelaunay m;
  ASSERT_TRUE(m.InicializaMemoriaTodos(10));
  m.LiberarMemoria();
  EXPECT_FALSE(m.Vertex.Assigned());
  EXPECT_FALSE(m.Vizinhos.Assigned());
  EXPECT_FALSE(m.MemoriaVerticesAlocada);
  // With the arrays released, AddPoint is refused with a dialog. Reallocating and resetting make
  // the object usable again.
  m.AddPoint(1, 1, 1);  // refused, not written past a released array
  EXPECT_EQ(dialogs.texts().size(), 1u);
  ASSERT_TRUE(m.InicializaMemoriaTodos(10));
  m.InicializarTriangulos();
  m.AddPoint(1, 1, 1);
  EXPECT_EQ(m.tPoints, 2);
}

TEST(Model, AllocationFailureMessageAndNoChange) {
  platform::ScopedScriptedDialogs dialogs;
  TDelaunay m;
  ASSERT_TRUE(m.InicializaMemoriaTodos(4));
  m.AddPoint(5, 6, 7);
  const int64_t antes = totmem;
  FailNextAllocations(1);
  // 20000000 points ask for 20000003 vertices. locmem holds the size of the failed request, and
  // totmem counts it on top of what was already allocated.
  EXPECT_FALSE(m.InicializaMemoriaVertices(20000000));
  const int64_t local = int64_t(20000003) * int64_t(sizeof(dVertex));
  EXPECT_EQ(locmem, local);
  EXPECT_EQ(totmem, antes + local);
  // Megabytes in the message are bytes / 1048576 rounded to the nearest whole.
  const auto mb = [](int64_t b) { return std::to_string(std::llrint(b / 1048576.0L)); };
  ASSERT_EQ(dialogs.texts().size(), 1u);
  EXPECT_EQ(dialogs.texts()[0], "Falta de Memória. 20000003 Vertex - \nUltimo Erro Win = " +
                                    std::string(std::strerror(ENOMEM)) + "\nEspaço Local=" +
                                    mb(local) + "MB - Espaço Total=" + mb(totmem) + "MB");
  // The earlier array and its limit stay.
  EXPECT_EQ(m.iMaxVertex, 7);
  EXPECT_EQ(m.Vertex[1].x, 5);

  // A failure in the middle of sizing everything leaves every array as it was.
  FailNextAllocations(1, 2);  // the vertex and triangle arrays succeed, the neighbours fail
  EXPECT_FALSE(m.InicializaMemoriaTodos(50));
  EXPECT_EQ(m.iMaxVertex, 7);
  // The earlier sizing for 4 points, 2 * 7 + 10 = 24 triangles, stays in place.
  EXPECT_EQ(m.iMaxTriangles, 24);
  EXPECT_EQ(m.Triangle.Count(), 24);
  EXPECT_EQ(m.Vertex[1].z, 7);
  EXPECT_EQ(dialogs.texts().size(), 2u);
  // 50 points ask for 2 * 53 + 10 = 116 neighbour records.
  EXPECT_EQ(dialogs.texts()[1].rfind("Falta de Memória. 116 Vizinhos - ", 0), 0u);
}

TEST(Model, Translation) {
  struct Caso {
    Extended x, y, z;
    Extended tx, ty, tz;
  };
  // Each world coordinate is cut toward zero to a multiple of 10000: 512345.6 gives 510000 and
  // -12345 gives -10000, while 9999.9 and -9999.9 give 0.
  const std::vector<Caso> casos = {
      {512345.6L, 7456789.1L, 812.3L, 510000, 7450000, 0},
      {-12345, 0, 0, -10000, 0, 0},
      {9999.9L, -9999.9L, 10000, 0, 0, 10000},
  };
  for (const auto& c : casos) {
    TDelaunay m;
    m.CalcularValoresdeTranslacao(c.x, c.y, c.z);
    EXPECT_EQ(m.TranslacaoX, c.tx);
    EXPECT_EQ(m.TranslacaoY, c.ty);
    EXPECT_EQ(m.TranslacaoZ, c.tz);
  }
}

TEST(Model, ReBasingLocalCoordinates) {
  struct Caso {
    const char* nome;
    Extended translacao;
    double minimo;
    Extended novaTranslacao;
    double deslocamento;
  };
  // A negative local minimum lowers the translation by as many whole 10000 steps as needed to make
  // it non-negative. -2500 needs 1 step, -12345 needs 2, and -10000 needs exactly 1. Points and
  // lines are shifted by the same amount.
  const std::vector<Caso> casos = {
      {"world 497500", 500000, -2500, 490000, 10000},
      {"world -12345", 0, -12345, -20000, 20000},
      {"already a whole step below", 500000, -10000, 490000, 10000},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    for (bool eixoY : {false, true}) {
      TDelaunay m;
      ASSERT_TRUE(m.InicializaMemoriaTodos(3));
      m.AddPoint(c.minimo, c.minimo, 0);
      m.AddPoint(c.minimo + 50, c.minimo + 50, 0);
      m.AddLine(c.minimo, c.minimo, 0, 0);
      if (eixoY) {
        m.TranslacaoY = c.translacao;
        m.EqualizaY(m.tPoints - 1, c.minimo);
        EXPECT_EQ(m.TranslacaoY, c.novaTranslacao);
        EXPECT_EQ(m.Vertex[1].y, c.minimo + c.deslocamento);
        // Line endpoints move with the points: y2 was 0 and becomes the shift.
        EXPECT_EQ(m.Linha[1].y2, c.deslocamento);
        EXPECT_EQ(m.Vertex[1].x, c.minimo);
      } else {
        m.TranslacaoX = c.translacao;
        m.EqualizaX(m.tPoints - 1, c.minimo);
        EXPECT_EQ(m.TranslacaoX, c.novaTranslacao);
        EXPECT_EQ(m.Vertex[1].x, c.minimo + c.deslocamento);
        EXPECT_EQ(m.Vertex[2].x, c.minimo + 50 + c.deslocamento);
        EXPECT_EQ(m.Linha[1].x1, c.minimo + c.deslocamento);
        EXPECT_EQ(m.Vertex[1].y, c.minimo);
      }
    }
  }
  {
    SCOPED_TRACE("nothing negative: no change");
    TDelaunay m;
    ASSERT_TRUE(m.InicializaMemoriaTodos(3));
    m.TranslacaoX = 500000;
    m.AddPoint(0, 3, 0);
    m.AddPoint(7, 0, 0);
    m.EqualizaTudo();
    EXPECT_EQ(m.TranslacaoX, 500000.0L);
    EXPECT_EQ(m.Vertex[1].x, 0);
    EXPECT_EQ(m.Vertex[2].y, 0);
  }
  {
    SCOPED_TRACE("moving z keeps world elevations; a full model is not overrun");
    TDelaunay m;
    // Five slots hold four points, so the model is full, as the next line checks.
    ASSERT_TRUE(m.InicializaMemoriaTodos(2));
    for (int i = 0; i < 4; ++i) m.AddPoint(i, i, 100 + i);
    ASSERT_EQ(m.tPoints, m.iMaxVertex);
    // TransladaZ(5) raises every local z by 5 and lowers TranslacaoZ by 5, so world elevations
    // stay unchanged: 103 becomes 108.
    m.TransladaZ(5);
    for (Integer i = 1; i <= 4; ++i)
      EXPECT_EQ(m.Vertex[i].z + m.TranslacaoZ, 100 + (i - 1));
    EXPECT_EQ(m.Vertex[4].z, 108);
    // Called on a full model; the test only requires that they run.
    m.ColorirTriangulacao(1, 2, 3);
    m.EqualizaTudo();
  }
}

TEST(Model, Extents) {
  TDelaunay m;
  ASSERT_TRUE(m.InicializaMemoriaTodos(5));
  m.CalculaBoundingBoxPontos();
  // With no points the box keeps its sentinels, 1e99 and -1e99.
  EXPECT_EQ(m.trixmin, 1e99);
  EXPECT_EQ(m.trixmax, -1e99);
  // CalculaBoundingBoxPontos skips points at exactly the local origin and points marked invalido.
  m.AddPoint(0, 0, 0);  // at the local origin: ignored
  m.AddPoint(2, 3, 4);
  m.AddPoint(5, -1, 6);
  m.AddPoint(-9, -9, -9);
  m.Vertex[4].invalido = true;
  m.CalculaBoundingBoxPontos();
  EXPECT_EQ(m.trixmin, 2);
  EXPECT_EQ(m.triymin, -1);
  EXPECT_EQ(m.trizmin, 4);
  EXPECT_EQ(m.trixmax, 5);
  EXPECT_EQ(m.triymax, 3);
  EXPECT_EQ(m.trizmax, 6);
  // Triangles count the origin point.
  m.Triangle[1] = {1, 2, 3, 0, false, 0};
  m.Triangle[2] = {4, 2, 3, 0, true, 0};
  m.HowMany = 2;
  // The triangle box includes vertex 1 at the origin, giving xmin 0. Triangle 2 is switched off,
  // so vertex 4 at -9 is left out.
  m.CalculaBoundingBoxTriang();
  EXPECT_EQ(m.trixmin, 0);
  EXPECT_EQ(m.triymin, -1);
  EXPECT_EQ(m.trizmax, 6);

  // Many triangles, the work shared out: the same box as one pass in triangle order, down to
  // which of 0 and -0 it meets first, with NaN corners, switched-off triangles and corner
  // numbers out of range passed over.
  TDelaunay g;
  constexpr int32_t kN = 120000;
  ASSERT_TRUE(g.InicializaMemoriaTodos(kN + 8));
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(0, 50);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int32_t i = 1; i <= kN; ++i) g.AddPoint(u(rng) + 1, u(rng) + 1, -u(rng) - 1);
  // Every 97th triangle is switched off. All z values are negative, so trizmax can only come from
  // the zero corners added next.
  for (int32_t t = 1; t <= kN; ++t) g.Triangle[t] = {t, t % kN + 1, (t * 7) % kN + 1, 0, t % 97 == 0, 0};
  // Corners no other triangle uses, met in three different spans of the work.
  g.AddPoint(0.0, -0.0, -0.0);
  g.AddPoint(-0.0, 0.0, 0.0);
  g.AddPoint(nan, nan, nan);
  g.Triangle[40000] = {kN + 1, 1, 2, 0, false, 0};
  g.Triangle[100000] = {kN + 2, 3, 4, 0, false, 0};
  g.Triangle[70000] = {kN + 3, 5, 6, 0, false, 0};
  // Corners kN + 50 and -1 are outside the vertex array and must be skipped.
  g.Triangle[5] = {5, kN + 50, -1, 0, false, 0};
  g.HowMany = kN;
  // Reference box using plain < and >, in triangle order: NaN never updates it, and of 0 and -0
  // the first one met stays.
  double lo[3] = {1e99, 1e99, 1e99}, hi[3] = {-1e99, -1e99, -1e99};
  for (int32_t t = 1; t <= kN; ++t) {
    const dTriangle& tri = g.Triangle[t];
    if (tri.Invalido) continue;
    for (Integer k : {tri.vv0, tri.vv1, tri.vv2}) {
      if (k < 0 || k >= g.Vertex.Count()) continue;
      const double c[3] = {g.Vertex[k].x, g.Vertex[k].y, g.Vertex[k].z};
      for (int d = 0; d < 3; ++d) {
        if (c[d] < lo[d]) lo[d] = c[d];
        if (c[d] > hi[d]) hi[d] = c[d];
      }
    }
  }
  g.CalculaBoundingBoxTriang();
  const double got[6] = {g.trixmin, g.triymin, g.trizmin, g.trixmax, g.triymax, g.trizmax};
  const double want[6] = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
  for (int d = 0; d < 6; ++d) {
    EXPECT_EQ(got[d], want[d]) << d;
    EXPECT_EQ(std::signbit(got[d]), std::signbit(want[d])) << d;
  }
  // Triangle 40000 comes before 100000, so its +0 x and -0 y and z are the ones kept.
  EXPECT_FALSE(std::signbit(g.trixmin)) << "the 0 met first";
  EXPECT_TRUE(std::signbit(g.triymin)) << "the -0 met first";
  EXPECT_TRUE(std::signbit(g.trizmax)) << "the -0 met first";
}
