// The surface model: life cycle, storage, sizing, filling, translation and extents.
#include "triangulation/Delaunay.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <ostream>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"

// Streams the text through its view().
std::ostream& operator<<(std::ostream& os, const TextoPonto& t) { return os << t.view(); }

int64_t locmem = 0;
int64_t totmem = 0;

namespace {
// Injected allocation failures still to come; set by FailNextAllocations and counted down by
// ConsumeInjectedAllocationFailure.
int g_failuresPending = 0;
// Allocations allowed to succeed before the pending failures begin.
int g_successesFirst = 0;

// Bounds a slot range to the slots an array really has.
Integer LastSlot(Integer wanted, Integer count) { return std::min(wanted, count - 1); }
}  // namespace

// Replaces any earlier counts rather than adding to them.
void FailNextAllocations(int count, int after) {
  g_failuresPending = count;
  g_successesFirst = after;
}

// Successes are consumed before failures: with count 2 and after 1, the calls return false, true,
// true, then false from then on.
bool ConsumeInjectedAllocationFailure() {
  if (g_failuresPending <= 0) return false;
  if (g_successesFirst > 0) {
    --g_successesFirst;
    return false;
  }
  --g_failuresPending;
  return true;
}

std::string MostraUltimoErroWindows() {
  return "\nUltimo Erro Win = " + platform::LastSystemErrorText() + "\n";
}

// Bytes are divided by 1024 * 1024 and rounded, so 3145728 bytes shows as 3MB.
std::string MostraEspaco(int64_t local, int64_t total) {
  const long double mb = 1024.0L * 1024.0L;
  return "Espaço Local=" + std::to_string(platform::Round(local / mb)) +
         "MB - Espaço Total=" + std::to_string(platform::Round(total / mb)) + "MB";
}

// errno is set before the message is built, so the last-system-error text it appends reports
// running out of memory.
void MostraFaltaDeMemoria(int64_t n, const char* kind) {
  errno = ENOMEM;
  platform::ShowMessage("Falta de Memória. " + std::to_string(n) + kind +
                        MostraUltimoErroWindows() + MostraEspaco(locmem, totmem));
}

// Only the line routine keeps its records through ResizeKeep; every other routine takes a fresh
// zero-filled array through Allocate.
bool DefineDynArrayPLinha(TDLinha& a, Integer n) { return a.ResizeKeep(n, " Linhas - "); }
bool DefineDynArrayPVertex(TDVertex& a, Integer n) { return a.Allocate(n, " Vertex - "); }
bool DefineDynArrayPTriangle(TDTriangle& a, Integer n) { return a.Allocate(n, " Triangle - "); }
bool DefineDynArrayPVizinhos(TDVizinhos& a, Integer n) { return a.Allocate(n, " Vizinhos - "); }
bool DefineDynArrayPComplete(TDComplete& a, Integer n) { return a.Allocate(n, " Complete - "); }
bool DefineDynArrayPCompTri(TDCompTri& a, Integer n) { return a.Allocate(n, " CompTri - "); }
bool DefineDynArrayPEdges(TDEdges& a, Integer n) { return a.Allocate(n, " Edges - "); }
bool DefineDynArrayPCorrelacao(TDCorrelacao& a, Integer n) {
  return a.Allocate(n, " Correlacao - ");
}
bool DefineDynArrayPCorExtra(TDCorRGB& a, Integer n) { return a.Allocate(n, " Cor Extra - "); }

// ---- life cycle ----

TDelaunay::TDelaunay() : pd(5001), pe(5001), pp(5001), tt(2001) { totmem = 0; }

// Every array is a TDArray member, released by its own storage.
TDelaunay::~TDelaunay() = default;

// Each array whose Memoria flag is set is freed and its flag cleared; Correlacao and the edge
// arrays are freed according to the option flags, which are left as they are. tPoints becomes 0
// here, not 1 as InicializarTriangulos sets it.
void TDelaunay::LiberarMemoria() {
  if (MemoriaVerticesAlocada) {
    FreeDynArray(Vertex);
    MemoriaVerticesAlocada = false;
  }
  if (MemoriaTriangulosAlocada) {
    FreeDynArray(Triangle);
    MemoriaTriangulosAlocada = false;
  }
  if (MemoriaLinhasAlocada) {
    FreeDynArray(Linha);
    MemoriaLinhasAlocada = false;
  }
  if (MemoriaVizinhosAlocada) {
    FreeDynArray(Vizinhos);
    MemoriaVizinhosAlocada = false;
  }
  if (CriarMemoriaCorrelacao) FreeDynArray(Correlacao);
  if (MemoriaCorExtraAlocada) {
    FreeDynArray(CorExtra);
    MemoriaCorExtraAlocada = false;
  }
  if (AnteciparAlocacaoMemoriaEdges) {
    FreeDynArray(CompTri);
    FreeDynArray(Edges1);
    FreeDynArray(Edges2);
  }
  // The counts must not name slots of arrays that are gone.
  if (!Vertex.Assigned()) iMaxVertex = 0;
  if (!Triangle.Assigned()) iMaxTriangles = 0;
  tPoints = 0;
  HowMany = 0;
}

// ---- sizing ----

bool TDelaunay::InicializaMemoriaVertices(Integer n) {
  // Three records above n, plus a tenth when PrepararMemoriaparaCalcularVolume is set: n = 100
  // gives 103, or Round(113.3) = 113.
  const Integer count = PrepararMemoriaparaCalcularVolume
                            ? static_cast<Integer>(platform::Round((n + 3) * 1.1L))
                            : n + 3;
  // Both arrays are built in locals and swapped in only after both succeed, so a CorExtra failure
  // keeps the old Vertex.
  TDVertex v;
  TDCorRGB c;
  if (!DefineDynArrayPVertex(v, count)) return false;
  if (CriarMemoriaCorExtra && !DefineDynArrayPCorExtra(c, count)) return false;
  iMaxVertex = count;
  Vertex.swap(v);
  MemoriaVerticesAlocada = true;
  if (CriarMemoriaCorExtra) {
    CorExtra.swap(c);
    MemoriaCorExtraAlocada = true;
  }
  return true;
}

bool TDelaunay::InicializaMemoriaTriangulos(Integer n) {
  // On failure the old triangle array and iMaxTriangles stay as they were.
  if (!DefineDynArrayPTriangle(Triangle, n)) return false;
  iMaxTriangles = n;
  MemoriaTriangulosAlocada = true;
  return true;
}

bool TDelaunay::InicializaMemoriaVizinhos(Integer n) {
  // An array already held is kept whatever its size, and iMaxTriangles is then left unchanged.
  if (Vizinhos.Assigned()) return true;
  if (!DefineDynArrayPVizinhos(Vizinhos, n)) return false;
  iMaxTriangles = n;
  MemoriaVizinhosAlocada = true;
  return true;
}

bool TDelaunay::InicializaMemoriaLinhas(Integer n) {
  if (!DefineDynArrayPLinha(Linha, n)) return false;
  MemoriaLinhasAlocada = true;
  return true;
}

bool TDelaunay::InicializaMemoriaCorExtra(Integer n) {
  if (!DefineDynArrayPCorExtra(CorExtra, n)) return false;
  MemoriaCorExtraAlocada = true;
  return true;
}

// Two per vertex slot plus 10; after InicializaMemoriaTodos(10), iMaxVertex is 13 and this gives
// 36, the same as TriangulosPara(10).
Integer TDelaunay::CalcNumTri() const { return 2 * iMaxVertex + 10; }

bool TDelaunay::InicializaMemoriaTodos(Integer n) { return InicializaMemoriaTodos(n, TDVertex(), TDTriangle()); }

bool TDelaunay::InicializaMemoriaTodos(Integer n, TDVertex&& vertices, TDTriangle&& triangles) {
  // Every array is obtained first and swapped in only when all succeeded, so a failure
  // leaves the model as it was.
  const Integer nv = n + 3;
  const Integer nt = TriangulosPara(n);
  const bool vizinhos = !UsarMemoriaSomenteparaPontos;
  // Lines already held are kept, not reallocated.
  const bool linhas = vizinhos && !Linha.Assigned();
  // A supplied array is used only at exactly n + 3 records; otherwise a fresh one is allocated and
  // the caller's array is not taken.
  const bool given = vertices.Assigned() && vertices.Count() == nv;
  const bool givenTriangles = triangles.Assigned() && triangles.Count() == nt;
  TDVertex v;
  if (given) v.swap(vertices);
  TDTriangle t;
  if (givenTriangles) t.swap(triangles);
  TDVizinhos viz;
  TDLinha lin;
  TDCorrelacao cor;
  TDCorRGB cex;
  TDCompTri ct;
  TDEdges e1, e2;
  // Any failure returns here before a swap, so the locals are discarded and every member array
  // stays as it was.
  if ((!given && !DefineDynArrayPVertex(v, nv)) || (!givenTriangles && !DefineDynArrayPTriangle(t, nt))) return false;
  if (vizinhos && !DefineDynArrayPVizinhos(viz, nt)) return false;
  if (linhas && !DefineDynArrayPLinha(lin, nv)) return false;
  if (CriarMemoriaCorrelacao && !DefineDynArrayPCorrelacao(cor, nv)) return false;
  if (CriarMemoriaCorExtra && !DefineDynArrayPCorExtra(cex, nv)) return false;
  if (AnteciparAlocacaoMemoriaEdges &&
      (!DefineDynArrayPCompTri(ct, nt) || !DefineDynArrayPEdges(e1, nv) ||
       !DefineDynArrayPEdges(e2, nv)))
    return false;

  // From here nothing can fail: the limits and arrays change together.
  iMaxVertex = nv;
  iMaxTriangles = nt;
  Vertex.swap(v);
  MemoriaVerticesAlocada = true;
  Triangle.swap(t);
  MemoriaTriangulosAlocada = true;
  if (vizinhos) {
    Vizinhos.swap(viz);
    MemoriaVizinhosAlocada = true;
  }
  if (linhas) {
    Linha.swap(lin);
    MemoriaLinhasAlocada = true;
  }
  // Correlacao has no Memoria flag; LiberarMemoria frees it by the option flag instead.
  if (CriarMemoriaCorrelacao) Correlacao.swap(cor);
  if (CriarMemoriaCorExtra) {
    CorExtra.swap(cex);
    MemoriaCorExtraAlocada = true;
  }
  if (AnteciparAlocacaoMemoriaEdges) {
    CompTri.swap(ct);
    Edges1.swap(e1);
    Edges2.swap(e2);
  }
  if (!given) InicializarPontos();  // a given array is taken as it is
  return true;
}

// ---- resetting and filling ----

void TDelaunay::InicializarTriangulos() {
  // Runs before HowMany is reset, since it uses HowMany as its range; slot 0 is scratch, so the
  // counts restart at 1.
  ValidarTriangulos();
  tPoints = 1;
  tLinhas = 1;
  HowMany = 0;
}

void TDelaunay::ValidarTriangulos() {
  if (!Triangle.Assigned()) return;
  // With no triangle records, last is -1 and the loop does nothing.
  const Integer last = LastSlot(HowMany, Triangle.Count());
  for (Integer i = 1; i <= last; ++i) Triangle[i].Invalido = false;
}

void TDelaunay::InicializarPontos() {
  const Integer last = LastSlot(iMaxVertex - 1, Vertex.Count());
  for (Integer i = 1; i <= last; ++i) Vertex[i].invalido = false;
}

void TDelaunay::AddPoint(double x, double y, double z) {
  // The second test covers a limit raised above the real array (a failed sizing, a copy).
  if (tPoints + 1 > iMaxVertex || tPoints < 0 || tPoints >= Vertex.Count()) {
    platform::ShowMessage("Falta espaço para incluir ponto!!!");
    return;
  }
  // The point goes into slot tPoints before it advances, so after InicializarTriangulos the first
  // point lands in slot 1.
  dVertex& v = Vertex[tPoints];
  v.x = x;
  v.y = y;
  v.z = z;
  v.invalido = false;
  ++tPoints;
}

void TDelaunay::AddLine(double x1, double y1, double x2, double y2) {
  // A negative count is ignored without a message.
  if (tLinhas < 0) return;
  if (tLinhas >= Linha.Count()) {
    // Grows rather than writing past the end; doubling keeps long runs of appends linear.
    const Integer want = std::max(tLinhas + 1, Linha.Count() * 2);
    // If growth fails the line is dropped and tLinhas stays as it was.
    if (!DefineDynArrayPLinha(Linha, want)) return;
    MemoriaLinhasAlocada = true;
  }
  dLinha& l = Linha[tLinhas];
  l.x1 = x1;
  l.y1 = y1;
  l.x2 = x2;
  l.y2 = y2;
  l.Usada = false;
  ++tLinhas;
}

// ---- translation ----

void TDelaunay::CalcularValoresdeTranslacao(Extended x, Extended y, Extended z) {
  // Each origin is the coordinate cut to a multiple of 10000: x = 123456.7 gives Int(12.34567) *
  // 10000 = 120000.
  TranslacaoX = platform::Int(x / 10000) * 10000;
  TranslacaoY = platform::Int(y / 10000) * 10000;
  TranslacaoZ = platform::Int(z / 10000) * 10000;
}

// Adding d to slots 1..tPoints and subtracting it from the translation keeps local + translation
// the same: local 5, translation 10000 and d = 3 give 8 and 9997. The box is then recomputed.
void TDelaunay::TransladaX(double d) {
  const Integer last = LastSlot(tPoints, Vertex.Count());
  for (Integer i = 1; i <= last; ++i) Vertex[i].x += d;
  TranslacaoX -= d;
  CalculaBoundingBoxPontos();
}

void TDelaunay::TransladaY(double d) {
  const Integer last = LastSlot(tPoints, Vertex.Count());
  for (Integer i = 1; i <= last; ++i) Vertex[i].y += d;
  TranslacaoY -= d;
  CalculaBoundingBoxPontos();
}

void TDelaunay::TransladaZ(double d) {
  const Integer last = LastSlot(tPoints, Vertex.Count());
  for (Integer i = 1; i <= last; ++i) Vertex[i].z += d;
  TranslacaoZ -= d;
  CalculaBoundingBoxPontos();
}

namespace {
// The re-basing step shared by both axes, in double as the model has always done it.
// Returns false (and changes nothing) when the minimum is not a number we can re-base on.
bool ReBase(Extended& translacao, double m, double& shift) {
  // A NaN or infinite minimum leaves the translation and the points untouched.
  if (!std::isfinite(m)) return false;
  const double t = static_cast<double>(translacao);
  // t + m is the world minimum, cut toward zero to a multiple of 10000. For t = 10000 and m =
  // -2500, a = 0 and s = 10000, so the minimum becomes 7500.
  double a = std::trunc((t + m) / 10000.0) * 10000.0;
  double s = t - a;
  // Cutting toward zero leaves a negative world minimum still negative: t = 0 and m = -2500 give a
  // = 0 and s = 0, so one more step makes s 10000 and a -10000.
  if (m + s < 0) {
    s += 10000.0;
    a -= 10000.0;
  }
  shift = s;
  translacao = a;
  return true;
}
}  // namespace

// Shifts vertices 1..n and every line end 1..tLinhas-1 by the same amount, so world positions are
// unchanged.
void TDelaunay::EqualizaX(Integer n, double m) {
  double s = 0;
  if (!ReBase(TranslacaoX, m, s)) return;
  const Integer last = LastSlot(n, Vertex.Count());
  for (Integer i = 1; i <= last; ++i) Vertex[i].x += s;
  const Integer lastLinha = LastSlot(tLinhas - 1, Linha.Count());
  for (Integer i = 1; i <= lastLinha; ++i) {
    Linha[i].x1 += s;
    Linha[i].x2 += s;
  }
}

void TDelaunay::EqualizaY(Integer n, double m) {
  double s = 0;
  if (!ReBase(TranslacaoY, m, s)) return;
  const Integer last = LastSlot(n, Vertex.Count());
  for (Integer i = 1; i <= last; ++i) Vertex[i].y += s;
  const Integer lastLinha = LastSlot(tLinhas - 1, Linha.Count());
  for (Integer i = 1; i <= lastLinha; ++i) {
    Linha[i].y1 += s;
    Linha[i].y2 += s;
  }
}

void TDelaunay::EqualizaTudo() {
  // 9e99 is the start, so with no points neither minimum is negative and nothing is re-based.
  double mx = 9e99, my = 9e99;
  const Integer last = LastSlot(tPoints, Vertex.Count());
  for (Integer i = 1; i <= last; ++i) {
    if (Vertex[i].x < mx) mx = Vertex[i].x;
    if (Vertex[i].y < my) my = Vertex[i].y;
  }
  if (mx < 0 || my < 0) {
    if (mx < 0) EqualizaX(tPoints, mx);
    if (my < 0) EqualizaY(tPoints, my);
  }
}

// ---- extents and colour ----

namespace {
void Widen(const dVertex& v, double& xmin, double& ymin, double& zmin, double& xmax, double& ymax,
           double& zmax) {
  if (v.x < xmin) xmin = v.x;
  if (v.y < ymin) ymin = v.y;
  if (v.z < zmin) zmin = v.z;
  if (v.x > xmax) xmax = v.x;
  if (v.y > ymax) ymax = v.y;
  if (v.z > zmax) zmax = v.z;
}
}  // namespace

// Invalid points and points exactly at the origin are left out; with none left, the box stays
// inverted, each minimum 1e99 above its maximum of -1e99.
void TDelaunay::CalculaBoundingBoxPontos() {
  trixmin = triymin = trizmin = 1e99;
  trixmax = triymax = trizmax = -1e99;
  const Integer last = LastSlot(tPoints - 1, Vertex.Count());
  for (Integer i = 1; i <= last; ++i) {
    const dVertex& v = Vertex[i];
    if (v.invalido || (v.x == 0 && v.y == 0 && v.z == 0)) continue;
    Widen(v, trixmin, triymin, trizmin, trixmax, triymax, trizmax);
  }
}

void TDelaunay::CalculaBoundingBoxTriang() {
  // Spans of triangles go to several threads, each taking its own box from the empty one; the
  // boxes are then joined in triangle order by the same strict comparisons, which keep the
  // first of equal values (a 0 or a -0) just as one pass in order does.
  struct Caixa {
    double lo[3] = {1e99, 1e99, 1e99}, hi[3] = {-1e99, -1e99, -1e99};
    void Junta(double x, double y, double z, double X, double Y, double Z) {
      if (x < lo[0]) lo[0] = x;
      if (y < lo[1]) lo[1] = y;
      if (z < lo[2]) lo[2] = z;
      if (X > hi[0]) hi[0] = X;
      if (Y > hi[1]) hi[1] = Y;
      if (Z > hi[2]) hi[2] = Z;
    }
  };
  const Integer last = LastSlot(HowMany, Triangle.Count());
  const Integer nv = Vertex.Count();
  const auto span = [&](Integer a, Integer b, Caixa& c) {
    for (Integer i = a; i <= b; ++i) {
      const dTriangle& t = Triangle[i];
      if (t.Invalido) continue;
      for (Integer k : {t.vv0, t.vv1, t.vv2}) {
        // Corner numbers outside the vertex array are skipped, not read.
        if (k < 0 || k >= nv) continue;
        const dVertex& v = Vertex[k];
        c.Junta(v.x, v.y, v.z, v.x, v.y, v.z);
      }
    }
  };
  constexpr Integer kPasso = 1 << 15;
  // Spans of 32768 triangles, counted up: last = 100000 gives 4 spans, and last < 1 gives none.
  const Integer passos = last < 1 ? 0 : (last + kPasso - 1) / kPasso;
  std::vector<Caixa> caixas(static_cast<size_t>(passos));
  std::atomic<Integer> proximo{0};
  const auto trabalha = [&] {
    // Each thread takes the next span index atomically; results are read only after join, which
    // orders the writes.
    for (Integer p; (p = proximo.fetch_add(1, std::memory_order_relaxed)) < passos;)
      span(1 + p * kPasso, std::min(last, (p + 1) * kPasso), caixas[static_cast<size_t>(p)]);
  };
  const Integer hilos = std::clamp<Integer>(static_cast<Integer>(std::thread::hardware_concurrency()), 1, 8);
  std::vector<std::thread> ajudantes;
  try {
    // A helper is added only for each four spans: 4 spans start one helper, 8 spans two, and fewer
    // than 4 start none.
    for (Integer h = 1; h < hilos && h * 4 <= passos; ++h) ajudantes.emplace_back(trabalha);
  } catch (const std::system_error&) {
    // No more threads to be had: those started and this one share the spans.
  }
  // The calling thread works too, so with no helpers it covers every span.
  trabalha();
  for (std::thread& t : ajudantes) t.join();
  Caixa total;
  // Joining the boxes in span order keeps triangle order; with no spans the box stays 1e99 and
  // -1e99.
  for (const Caixa& c : caixas) total.Junta(c.lo[0], c.lo[1], c.lo[2], c.hi[0], c.hi[1], c.hi[2]);
  trixmin = total.lo[0];
  triymin = total.lo[1];
  trizmin = total.lo[2];
  trixmax = total.hi[0];
  triymax = total.hi[1];
  trizmax = total.hi[2];
}

void TDelaunay::ColorirTriangulacao(uint8_t r, uint8_t g, uint8_t b) {
  // Slots 1..tPoints are coloured, slot tPoints included.
  const Integer last = LastSlot(tPoints, Vertex.Count());
  for (Integer i = 1; i <= last; ++i) {
    Vertex[i].r = r;
    Vertex[i].g = g;
    Vertex[i].b = b;
  }
}

void TDelaunay::ReportStatus(const char* text) {
  // With no status bar the text is dropped.
  if (SBar) SBar->SetSimpleText(text);
}
