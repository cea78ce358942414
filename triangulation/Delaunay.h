#pragma once
// The surface model: vertices, triangles, edge neighbours and break-line segments in local
// coordinates, the translation to world coordinates, and the operations that triangulate,
// sort, clean and rotate them. No Qt: long operations report through platform sinks.
//
// Every array is addressed by the model's own numbers: an array of n records has the slots
// 0 .. n-1, the model uses them from 1, and slot 0 is scratch space.
#include <cassert>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Progress.h"
#include "triangulation/TextoPonto.h"

using Integer = int32_t;
using Extended = long double;
static_assert(std::numeric_limits<long double>::digits == 64,
              "translations and circle maths need the 80-bit extended type");

// ---- records ----

struct dVertex {
  double x = 0, y = 0, z = 0;
  double alt = 0;
  TextoPonto nome;
  TextoPonto desc;
  Integer cod = 0;
  Integer region = 0;
  uint8_t r = 0, g = 0, b = 0;
  bool invalido = false;
  uint8_t Diversos = 0;
};
// The vertex array is most of a large model's memory, and every pass over the points reads it:
// with its texts as 4-byte handles a vertex takes 56 bytes, so records are packed rather than
// one to a cache line, and some straddle two.
static_assert(sizeof(dVertex) == 56, "a vertex record must stay 56 bytes");

struct dTriangle {
  Integer vv0 = 0, vv1 = 0, vv2 = 0;
  Integer id = 0;
  bool Invalido = false;
  uint8_t Diversos = 0;
};

struct dVizinhos {
  Integer Vizinho_0_1 = 0, Vizinho_1_2 = 0, Vizinho_2_0 = 0;
  bool Vizinhos = false;
};

struct dLinha {
  double x1 = 0, y1 = 0;
  Integer i1 = 0;
  double x2 = 0, y2 = 0;
  Integer i2 = 0;
  bool Usada = false;
};

struct dCompTri {
  double xc = 0, yc = 0, lim = 0, r2 = 0, limup = 0, limdown = 0;
};

struct dCorRGB {
  uint8_t R = 0, G = 0, B = 0;
};

struct dCorrelacaoIDs {
  Integer ID = 0;
};

// Work records of the break-line refill.
struct tptLinha {
  double e = 0, n = 0;
  bool t = false;
  Integer i = 0;
  double dt = 0, dl = 0;
  bool foi = false, u = false;
};

struct ttri {
  tptLinha p1, p2, p3;
};

// ---- storage ----

// Bytes asked by the latest array allocation, and by all of them since the latest model was
// created. Shared by every model.
extern int64_t locmem;
extern int64_t totmem;

// Makes `count` array allocations fail as if memory were exhausted, once `after` more have
// succeeded (for tests: with overcommit a real failure is practically never seen).
void FailNextAllocations(int count, int after = 0);
// Consumes one pending injected failure; true when this allocation must fail.
bool ConsumeInjectedAllocationFailure();

// "\nUltimo Erro Win = <system text>\n"
std::string MostraUltimoErroWindows();
// "Espaço Local=<n>MB - Espaço Total=<n>MB"
std::string MostraEspaco(int64_t local, int64_t total);
// Shows "Falta de Memória. " + n + kind + the system's out-of-memory text + the space figures.
void MostraFaltaDeMemoria(int64_t n, const char* kind);

// Records whose initial value is all zero bytes.
template <class T>
inline constexpr bool kZeroBytesAreInitial =
    std::is_arithmetic_v<T> || std::is_same_v<T, dVertex> || std::is_same_v<T, dTriangle> ||
    std::is_same_v<T, dVizinhos> || std::is_same_v<T, dLinha> || std::is_same_v<T, dCompTri> || std::is_same_v<T, dCorRGB>;

// Storage of the model arrays. Records of all zero bytes come from calloc and are not written
// again: a large block is fresh pages that the system zeroes when first touched, so an array
// sized but never filled (the triangles of a cloud not yet triangulated) costs neither time
// nor memory.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(size_t n) {
    void* p = kZeroBytesAreInitial<T> ? std::calloc(n, sizeof(T)) : std::malloc(n * sizeof(T));
    if (!p && n > 0) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    if constexpr (sizeof...(A) > 0 || !kZeroBytesAreInitial<U>) ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const { return true; }
};

// A model array of zero-initialised records, addressed from 0 like the original blocks.
template <class T>
class TDArray {
 public:
  T& operator[](Integer i) {
    assert(i >= 0 && static_cast<size_t>(i) < v_.size());
    return v_[static_cast<size_t>(i)];
  }
  const T& operator[](Integer i) const {
    assert(i >= 0 && static_cast<size_t>(i) < v_.size());
    return v_[static_cast<size_t>(i)];
  }
  Integer Count() const { return static_cast<Integer>(v_.size()); }
  bool Assigned() const { return assigned_; }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }

  // A fresh zero-filled array of n records, replacing any earlier one. On failure shows the
  // out-of-memory message (kind as in " Vertex - ") and returns false.
  bool Allocate(Integer n, const char* kind) {
    return Obtain(n, kind, [this](size_t k) {
      Storage fresh(k);
      v_.swap(fresh);
    });
  }
  // As Allocate, with the first records appended by fill(add): add(record) stores the next one
  // (at most n). Each record is written once, not zeroed first. An exception from fill leaves
  // the array as it was.
  template <class Fill>
  bool AllocateFilled(Integer n, const char* kind, Fill&& fill) {
    return Obtain(n, kind, [this, &fill](size_t k) {
      Storage fresh;
      fresh.reserve(k);
      fill([&fresh, k](T&& r) {
        if (fresh.size() < k) fresh.push_back(std::move(r));
      });
      fresh.resize(k);
      v_.swap(fresh);
    });
  }
  // Resizes keeping the records already stored, zero-filling what is added.
  bool ResizeKeep(Integer n, const char* kind) {
    return Obtain(n, kind, [this](size_t k) {
      const size_t before = v_.size();
      const size_t room = v_.capacity();
      v_.resize(k);
      // Records added within the old block's room are not fresh from calloc; a new block is,
      // and is left untouched so that growth ahead of use costs no memory until used.
      if constexpr (kZeroBytesAreInitial<T>)
        if (k > before && k <= room) std::memset(static_cast<void*>(v_.data() + before), 0, (k - before) * sizeof(T));
    });
  }
  // Grows to at least n records, keeping the contents; never shrinks.
  bool EnsureCount(Integer n, const char* kind) {
    if (assigned_ && Count() >= n) return true;
    return ResizeKeep(n, kind);
  }
  void Free() {
    Storage().swap(v_);
    assigned_ = false;
  }
  void swap(TDArray& o) noexcept {
    v_.swap(o.v_);
    std::swap(assigned_, o.assigned_);
  }

 private:
  // On failure the earlier array stays as it was, so a caller that stops leaves the model
  // unchanged.
  template <class Make>
  bool Obtain(Integer n, const char* kind, Make make) {
    if (n < 0) n = 0;
    locmem = static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(T));
    totmem += locmem;
    if (!ConsumeInjectedAllocationFailure()) {
      try {
        make(static_cast<size_t>(n));
        assigned_ = true;
        return true;
      } catch (const std::bad_alloc&) {
      } catch (const std::length_error&) {
      }
    }
    MostraFaltaDeMemoria(n, kind);
    return false;
  }

  using Storage = std::vector<T, ZeroedAllocator<T>>;
  Storage v_;
  bool assigned_ = false;
};

using TDVertex = TDArray<dVertex>;
using TDTriangle = TDArray<dTriangle>;
using TDLinha = TDArray<dLinha>;
using TDVizinhos = TDArray<dVizinhos>;
using TDCompTri = TDArray<dCompTri>;
using TDEdges = TDArray<Integer>;
using TDCorrelacao = TDArray<Integer>;
using TDCorRGB = TDArray<dCorRGB>;
using TDComplete = TDArray<uint8_t>;
using PVertex = TDVertex*;
using PTriangle = TDTriangle*;
using PLinha = TDLinha*;
using PVizinhos = TDVizinhos*;
using PCompTri = TDCompTri*;
using PEdges = TDEdges*;
using PCorrelacao = TDCorrelacao*;
using PCorRGB = TDCorRGB*;
using PComplete = TDComplete*;

// The storage routines: a fresh zero-filled array of n records (the line routine keeps what
// it holds). False, after the out-of-memory message, when it cannot be obtained.
bool DefineDynArrayPLinha(TDLinha& a, Integer n);
bool DefineDynArrayPVertex(TDVertex& a, Integer n);
bool DefineDynArrayPTriangle(TDTriangle& a, Integer n);
bool DefineDynArrayPVizinhos(TDVizinhos& a, Integer n);
bool DefineDynArrayPComplete(TDComplete& a, Integer n);
bool DefineDynArrayPCompTri(TDCompTri& a, Integer n);
bool DefineDynArrayPEdges(TDEdges& a, Integer n);
bool DefineDynArrayPCorrelacao(TDCorrelacao& a, Integer n);
bool DefineDynArrayPCorExtra(TDCorRGB& a, Integer n);
template <class T>
void FreeDynArray(TDArray<T>& a) {
  a.Free();
}

// ---- plane geometry (northing first, azimuths clockwise from north, degrees) ----

Extended azimute(Extended n1, Extended e1, Extended n2, Extended e2);
// Angle between two azimuths, 0 .. 180.
Extended angulo(Extended a1, Extended a2);
// The point at distance d and azimuth az from (bx, by).
void polar(Extended d, Extended az, double bx, double by, double& x, double& y);
Extended distance(Extended x1, Extended y1, Extended x2, Extended y2);

// ---- triangulation helpers ----

// Circumcircle of triangle k of t into c[k].
void CalcCircle(TDTriangle& t, TDCompTri& c, Integer k, const TDVertex& v);
// Switches off, in an x-sorted range, every point that coincides within 1e-6 in x and y with
// another and is the higher of the two.
void RetiraPontosDuplicados(TDVertex& v, Integer Low, Integer High);

class TDelaunay {
 public:
  TDelaunay();   // Create
  ~TDelaunay();  // Destroy
  TDelaunay(const TDelaunay&) = delete;
  TDelaunay& operator=(const TDelaunay&) = delete;

  // What Destroy does to the arrays and flags, with the model kept alive.
  void LiberarMemoria();

  // Arrays. Growth may move them: keep no reference across calls that size or triangulate.
  TDVertex Vertex;
  TDTriangle Triangle;
  TDLinha Linha;
  TDCorrelacao Correlacao;
  TDVizinhos Vizinhos;
  TDCorRGB CorExtra;
  TDCompTri CompTri;
  TDEdges Edges1, Edges2;

  // Counts: tPoints and tLinhas are the next free numbers; HowMany the triangle count.
  Integer tPoints = 1, tLinhas = 1, HowMany = 0;
  Integer iMaxVertex = 0, iMaxTriangles = 0;
  Integer Trianguloinicial = 0;

  double ptdx = 0, ptdy = 0, ptdz = 0, ptxmin = 0, ptymin = 0, ptzmin = 0;
  double trixmin = 0, triymin = 0, trizmin = 0, trixmax = 0, triymax = 0, trizmax = 0;
  Extended TranslacaoX = 0, TranslacaoY = 0, TranslacaoZ = 0;

  // Options.
  bool UsarDll = false;
  bool CalculaObrig = false;
  bool UsarVizinhos = false;
  bool Parar = false;
  bool ModeloSobreCurvasdeNivel = false;
  bool CriarMemoriaCorrelacao = false;
  bool PrepararMemoriaparaCalcularVolume = false;
  bool EliminarBordas = false;
  bool CriarMemoriaCorExtra = false;
  bool AnteciparAlocacaoMemoriaEdges = false;
  bool UsarMemoriaSomenteparaPontos = false;
  double AngMin = 0;
  double DistMaxima = 0;

  // Progress sinks, not owned; either may be null.
  platform::IProgressBar* PBar = nullptr;
  platform::IStatusBar* SBar = nullptr;

  bool MemoriaVerticesAlocada = false;
  bool MemoriaTriangulosAlocada = false;
  bool MemoriaLinhasAlocada = false;
  bool MemoriaVizinhosAlocada = false;
  bool MemoriaCorExtraAlocada = false;

  // ---- sizing, resetting, filling ----
  // Each returns false (after the out-of-memory message) when an array could not be had.
  bool InicializaMemoriaVertices(Integer n);
  bool InicializaMemoriaTriangulos(Integer n);
  bool InicializaMemoriaVizinhos(Integer n);
  bool InicializaMemoriaLinhas(Integer n);
  bool InicializaMemoriaCorExtra(Integer n);
  bool InicializaMemoriaTodos(Integer n);
  // The same, taking `vertices` as the vertex array, its records as they are, when it has the
  // n + 3 records the sizing gives (a reader's points already in place); otherwise as above.
  // `triangles` likewise, when it has TriangulosPara(n) records.
  bool InicializaMemoriaTodos(Integer n, TDVertex&& vertices, TDTriangle&& triangles = TDTriangle());
  // The triangle records InicializaMemoriaTodos(n) gives.
  static Integer TriangulosPara(Integer n) { return 2 * (n + 3) + 10; }
  Integer CalcNumTri() const;
  // The last vertex slot (`tPoints`) and the last triangle (`HowMany`) a loop over the model may
  // touch: never past the arrays, 0 or less when they are absent.
  Integer UltimoVertice() const { return std::min(tPoints, Vertex.Count() - 1); }
  Integer UltimoTriangulo() const { return std::min(HowMany, Triangle.Count() - 1); }
  // The last slot holding a point, for loops over the points. Slot tPoints is the next free
  // one, except after a compaction, which leaves the last vertex there: it is a point when a
  // triangle that is not deleted uses it. Never past the array, 0 or less when it is absent.
  Integer UltimoPonto() const {
    const Integer k = tPoints;
    if (k >= 1 && k < Vertex.Count()) {
      // From the end: a compaction numbers the vertices in the order the triangles first use
      // them, so the last one is met soon.
      const dTriangle* tri = Triangle.data();
      for (Integer i = UltimoTriangulo(); i >= 1; --i) {
        const dTriangle& t = tri[i];
        if (!t.Invalido && (t.vv0 == k || t.vv1 == k || t.vv2 == k)) return k;
      }
    }
    return std::min(tPoints - 1, Vertex.Count() - 1);
  }
  // Counts a point a compaction left in slot tPoints in, so that the slot after it is the free
  // one again: a triangulation writes its enclosing vertices from there, the slopes and the
  // merge their new vertices.
  void ContaUltimoPonto() {
    if (UltimoPonto() == tPoints) ++tPoints;
  }
  void InicializarTriangulos();
  void ValidarTriangulos();
  void InicializarPontos();
  void AddPoint(double x, double y, double z);
  void AddLine(double x1, double y1, double x2, double y2);

  // ---- translation and extents ----
  void CalcularValoresdeTranslacao(Extended x, Extended y, Extended z);
  void TransladaX(double d);
  void TransladaY(double d);
  void TransladaZ(double d);
  void EqualizaX(Integer n, double m);
  void EqualizaY(Integer n, double m);
  void EqualizaTudo();
  void CalculaBoundingBoxPontos();
  void CalculaBoundingBoxTriang();
  void ColorirTriangulacao(uint8_t r, uint8_t g, uint8_t b);

  // ---- triangulation ----
  void Mesh();
  Integer Triangulate(Integer n);
  void AplicarDistanciaMaximaeEliminarBordas(Integer ntri);
  // The insertion step of the sweep: inserts point i, returns the new triangle count.
  Integer InserePonto(Integer i, Integer ntri);
  // Moves finished triangle j to the front of the active range.
  void TrocaTriangulo(Integer j);

  // ---- external triangulator ----
  // Loads the external triangulator; false when it is not available.
  bool CarregarTriangulador();
  void MeshTriangleDll();

  // ---- sorts and neighbour table ----
  void QuickSortPontos(TDVertex& v, Integer Low, Integer High);
  void QuickSortPontoseCorrelacao(TDVertex& v, TDCorrelacao& c, Integer Low, Integer High);
  void QuickSortPontoseTriangulos();
  void QuickSortPontosDwyer(TDVertex& v, Integer Low, Integer High);
  void QuickSortTriangulo(TDTriangle& t, TDVizinhos& viz, TDVertex& v, Integer Low, Integer High);
  void QuickSortTrianguloeComplete2(TDTriangle& t, TDVertex& v, Integer Low, Integer High,
                                    TDComplete& flags);
  void QuickSortTrianguloNormal(TDTriangle& t, TDVertex& v, Integer Low, Integer High);
  void QuickSortVizinhos(TDTriangle& t, TDVizinhos& viz, TDVertex& v, Integer Low, Integer High);
  void OrdenarTrianguloseVizinhos(TDelaunay& M, Integer Low, Integer High);
  // OrdenarTrianguloseVizinhos of this model, then QuickSortTrianguloNormal, with each
  // triangle's corners read once.
  void OrdenarTrianguloseVizinhosNormal(Integer Low, Integer High);
  void QuickSortLinhas(TDLinha& l, Integer Low, Integer High);
  void ZeraVizinhos(TDVizinhos& viz, Integer Low, Integer High);
  // Seed for the random pivot of the Dwyer order; 0 seeds from the clock on every call.
  void SemearDwyer(uint64_t seed) { sementeDwyer_ = seed; }

  // ---- cleanup, compaction, copying, rotation ----
  void ReduzirTriangulacao();
  void ReduzirVertices();
  void ReduzTriangulosEVertices();
  void RetiraTriangulosDuplicados(TDTriangle& t, TDVertex& v, Integer Low, Integer High);
  void RetiraTriangulosSobreTriangulo(TDTriangle& t, TDVertex& v, Integer Low, Integer High);
  void CopiaConteudoDelaunayPara(TDelaunay& D);
  void RotacionaPontos(double px, double py, Extended a);
  void RotacionaPontosInicio(double& px, double& py, Extended& a);
  // ---- end cleanup ----

  // ---- break lines ----
  void CalcularLinhaObrigatoria();
  Integer ProcessaLinhaObrigatoria(TDComplete& c2, TDTriangle& t, TDVertex& v, Integer i,
                                   Integer& count);
  Integer CriaNovosTriangulos(TDComplete& c2, TDTriangle& t, TDVertex& v, Integer seg,
                              std::vector<Integer>& Lista, Integer count);
  void ReduzLinhasAoPontoMaisProximo(TDLinha& l, Integer nLinhas);
  Integer PontoMaisProximoTotal(TDVertex& v, Integer nPoints, double x, double y);
  bool TriangleIntersectLados(double X, double Y, double X1, double Y1, double XV0, double YV0,
                              double XV1, double YV1, double XV2, double YV2) const;
  // Refill work areas; they keep their contents between calls.
  std::vector<tptLinha> pd, pe, pp;  // 5001 each
  std::vector<ttri> tt;              // 2001
  TDComplete complete2;
  // ---- end break lines ----

 private:
  void ReportStatus(const char* text);
  uint64_t sementeDwyer_ = 0;
};

// Break-line helpers shared by the enforcement and its tests.
bool DoLinesIntersect(double XA, double YA, double XB, double YB, double XC, double YC, double XD,
                      double YD);
void SortLadosTriangulo(TDTriangle& t, const TDVertex& v, Integer tri);
// Packs the valid points 1 .. count-1 into 1 .. m; count becomes m+1.
void RetiraPontosInvalidos(TDVertex& v, Integer& count);
// The duplicate triangle search's threads: at most `linhas` (0: the cores, up to 8), each only
// when it gets at least `minimoPorLinha` triangles (0: tens of thousands). Lets tests run the
// parts on small models.
void LinhasDosRepetidos(int32_t linhas, int32_t minimoPorLinha);
// Even-odd containment of Q in P1 P2 P3, false within 1e-4 of a corner.
bool pontointernotriangulo(const dVertex& P1, const dVertex& P2, const dVertex& P3,
                           const dVertex& Q);
