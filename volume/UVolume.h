#pragma once
// The volume unit: polygon and point-list records, the polygons of a pair of surfaces, the
// sentinels and the plane geometry, point-list helpers and surface elevation routines that the
// border, the clipping, the prism volumes, the slopes and the CAD link build on. No Qt.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Formatacao.h"
#include "platform/Progress.h"
#include "triangulation/Delaunay.h"

namespace UVolume {

using Extended = long double;

// ---- sentinels (each defined once; compare against these names, never a second literal) ----
// No elevation was found for a point.
inline constexpr double kSemCota = -1e99;
// A polygon vertex without elevation.
inline constexpr double kCotaPoligonoAusente = -1000;
// Both coordinates of a missing crossing.
inline constexpr double kSemIntersecao = 1e-37;
// An interpolated elevation below this counts as not found (volume calculation only).
inline constexpr double kLimiteCotaValida = -100000;

// One polygon or point-list element.
struct TPonto {
  Extended x = 0, y = 0, z = 0;
  std::string desc;
  bool fora = false;   // crossing found / point to drop / break line starts here
  bool fora2 = false;  // second drop mark
  int32_t tri = 0;
  int32_t lado = 0;
  Extended dist = 0, off = 0, vert = 0;
};

// A list of points numbered from 0 with the sharing rules of a dynamic array:
// copying a Tpontos shares the points (an element written through one name is seen through
// the other); any change of length leaves this name with a private array first, so the other
// names keep their points; Clear() rebinds to a new empty array. copiaArea makes a deep copy.
class Tpontos {
 public:
  Tpontos() = default;
  Tpontos(std::initializer_list<TPonto> pts);

  int32_t Length() const { return p_ ? static_cast<int32_t>(p_->size()) : 0; }
  bool empty() const { return Length() == 0; }
  // Element access does not detach: writes are seen by every name that shares the array.
  TPonto& operator[](int32_t i) const { return (*p_)[static_cast<size_t>(i)]; }
  TPonto& back() const { return p_->back(); }

  void SetLength(int32_t n);
  void Append(const TPonto& pt);
  void Clear() { p_.reset(); }

  // True when both names see one array.
  bool Shares(const Tpontos& o) const { return p_ && p_ == o.p_; }

  TPonto* begin() const { return p_ ? p_->data() : nullptr; }
  TPonto* end() const { return p_ ? p_->data() + p_->size() : nullptr; }

 private:
  void MakeUnique();
  std::shared_ptr<std::vector<TPonto>> p_;
};

// The volume unit's line point (the surface model has its own record of the same name).
struct tptLinha {
  Extended e = 0, n = 0, c = 0;
  bool t = false;
  int32_t i = 0;
  Extended dt = 0, dl = 0;
  bool foi = false, u = false;
  int32_t est = 0;  // 0 crossing, 3 none; -1 skipped by IndicePontos
  Extended dist = 0;
  std::string nome, desc;
};
using tptLinhas = std::vector<tptLinha>;

// A list of triangle numbers; `count` is authoritative (`via` may hold spare slots).
struct tVia {
  std::vector<int32_t> via;
  int32_t count = 0;
  tptLinha p1, p2;
};

// Bounding box of one triangle.
struct tlimitTri {
  double sup = 0, inf = 0, esq = 0, dir = 0;
};
using tlimitsTri = std::vector<tlimitTri>;  // indexed by triangle number

// ---- the polygons of one pair of surfaces (local coordinates of their common translation) ----
// The main window's document holds one; the calculations read and write the ones they name.
struct TPoligonos {
  Tpontos Area;  // the calculation area
  Tpontos areaMaterial;
  Tpontos areaPlanoRef;
  Tpontos BordaMaterial;
  Tpontos BordaRef;
  Tpontos areaTalude;
  Tpontos AreaMaterialInicial;
  Tpontos AreaPlanoRefInicial;
  Tpontos AreaPlanoRefAux;
  tVia listaMat;
  tVia ListaRef;
};

// ---- plane geometry ----
Extended Calcula_Area(const Tpontos& P);
// Angle 0 <= a < 360 from the axis of the first coordinate toward the second; given (y, x)
// pairs it is the azimuth clockwise from north.
Extended azimute(Extended a1, Extended b1, Extended a2, Extended b2);
TPonto polar(const TPonto& P, Extended az, Extended d);
Extended distance(Extended x1, Extended y1, Extended x2, Extended y2);
Extended dist2pt(const TPonto& A, const TPonto& B);
Extended dist2pt3(const TPonto& A, const TPonto& B);
// Signed distance of P from the line A-B, positive to the right of A->B.
Extended retapt(const tptLinha& A, const tptLinha& B, const tptLinha& P);
Extended Retapt3(const TPonto& A, const TPonto& B, const TPonto& P);
// Even-odd test over the edges P[i]->P[i+1], i = 0 .. n-1 (half-open in y).
bool pontointerno(const Tpontos& P, const TPonto& pt, int32_t n);
// pontointerno(P, pt, n) for many points against one polygon, through rows across y. The
// polygon must stay as it is while the index is used.
class TIndicePoligono {
 public:
  TIndicePoligono(const Tpontos& P, int32_t n);
  bool Interno(const TPonto& pt) const;

 private:
  int32_t Linha(Extended y) const;
  Tpontos P_;
  int32_t n_ = 0, linhas_ = 1;
  bool pronto_ = false;
  Extended y0_ = 0, altura_ = 1;
  std::vector<int32_t> inicio_, itens_;  // per row: edges i >= 0, corners as -1 - i
};
bool PontoDentroTriangulo(const dTriangle& tri, const TDVertex& V, const TPonto& pt);
// The same test on the triangle's corners.
bool PontoDentroTriangulo(const TPonto (&tri)[3], const TPonto& pt);
// A point of the plane alone, for tests run many times over: the same tests on it give the
// same answers as on a TPonto of the same x and y.
struct TPontoXY {
  Extended x = 0, y = 0;
};
bool PontoDentroTriangulo(const TPontoXY (&tri)[3], const TPontoXY& pt);
// The crossing inters finds, in c when there is one.
bool CruzaLados(const TPontoXY& A, const TPontoXY& B, const TPontoXY& C, const TPontoXY& D, TPontoXY& c);
tptLinha inters(const tptLinha& A, const tptLinha& B, const tptLinha& C, const tptLinha& D);
TPonto inters(const TPonto& A, const TPonto& B, const TPonto& C, const TPonto& D);
TPonto inters2(const TPonto& A, const TPonto& B, const TPonto& C, const TPonto& D);
// Distance from p to the closed segment a-b.
Extended DistanciaAoSegmento(const TPonto& p, const TPonto& a, const TPonto& b);
Extended DistanciaAoSegmento(const TPontoXY& p, const TPontoXY& a, const TPontoXY& b);
// A margin far above the rounding of the crossing tests and below any survey detail:
// 1e-6 plus 1e-10 of the largest coordinate (of the four points).
Extended MargemDe(Extended maior);
Extended MargemLados(const TPonto& a, const TPonto& b, const TPonto& c, const TPonto& d);
Extended MargemLados(const TPontoXY& a, const TPontoXY& b, const TPontoXY& c, const TPontoXY& d);
// Whether the boxes of a-b and c-d lie more than g apart along x or y.
bool CaixasLonge(const TPonto& a, const TPonto& b, const TPonto& c, const TPonto& d, Extended g);
// The crossing of A-B with C-D as inters finds it, kept only when it lies within MargemLados of
// both sides: for nearly collinear sides the line equations can place it far off both.
TPonto intersNosLados(const TPonto& A, const TPonto& B, const TPonto& C, const TPonto& D);
TPonto Incenter(Extended x1, Extended y1, Extended x2, Extended y2, Extended x3, Extended y3);
TPonto Centroid(Extended x1, Extended y1, Extended x2, Extended y2, Extended x3, Extended y3);
using ::SetBit;
Tpontos copiaArea(const Tpontos& P);

// ---- point lists and feeding work models ----
Tpontos ReOrdenaPontos(const Tpontos& P, int32_t n);
Tpontos AdicionaPonto(const Tpontos& P, const TPonto& pt);
Tpontos AdicionaPonto3D(const Tpontos& P, const TPonto& pt);
Tpontos AdicionaPontos(const Tpontos& P, const Tpontos& R);
Tpontos InverterSentido(const Tpontos& P);
int32_t pontoaonorte(const Tpontos& P);
bool sentidohorario(const Tpontos& P);
Tpontos retirapontostriangulo(const Tpontos& P, const TDelaunay& model, int32_t t);
Tpontos retirapontosduplicados(const Tpontos& P);
Tpontos retirapontosduplicados2(const Tpontos& P);
Tpontos retirabolhas(const Tpontos& P);
void ValidaTriangulo(TDelaunay& model, int32_t t);
int32_t IndicePontos(const tptLinhas& P, int32_t t);
Tpontos IntersLinha(const TDelaunay& model, int32_t t, const TPonto& A, const TPonto& B);
void AdicionarMaterial(TDelaunay& model, Tpontos& P);
// The unit's own formatting: numbers written with an exponent are first rewritten in the
// general format with `decimals` significant digits.
std::string arruma(const std::string& text, int32_t width, int32_t mode, int32_t decimals);

// ---- elevation on a surface ----
Extended InterpolaTriangulo(const TDelaunay& model, int32_t t, Extended x, Extended y);
Extended InterpolaCota(const TDelaunay& model, int32_t t, Extended x, Extended y);
Extended Interpola(const TDelaunay& model, int32_t& hint, Extended x, Extended y);
Extended Interpola2(const TDelaunay& model, int32_t& hint, Extended x, Extended y, const tlimitsTri& boxes);
Extended InterpolaTrianguloNaVia(const TDelaunay& model, const tVia& list, Extended x, Extended y);
void InterpolaCotaLinha(const TDelaunay& model, Tpontos& polygon);
tlimitTri CalculaLimitesTri(const TDelaunay& model, int32_t t);
int32_t IndiceTriangulo(const tptLinha& pt, const TDelaunay& model, int32_t lo, int32_t hi);
int32_t ContaTriangulos(const TDelaunay& model);

// ---- border of a triangulation ----
// The model is re-sorted, its isolated triangles switched off, and its break-line list left
// holding the border sides.
void DeterminarBordaTriangulacao(TDelaunay& model, Tpontos& border);
// pararSemProgresso ends the chaining after a pass that adds nothing; false runs every pass
// of the straightforward form (same polygon, kept for comparison).
void OrdenarLinhas(TDelaunay& model, Tpontos& border, bool pararSemProgresso = true);

// ---- prism cut and fill volumes ----
struct ResultadoPrismas {
  Extended corte = 0;   // sum of the negative prisms (<= 0)
  Extended aterro = 0;  // sum of the non-negative prisms
  int32_t k = 0;        // surface vertices without a reference elevation
};

// Signed prism volume of three points: surface elevation in z, reference elevation in vert.
Extended VolumePrisma(const TPonto& p1, const TPonto& p2, const TPonto& p3);
// Adds one triangle to the sums, split into three prisms when it crosses the reference.
void SomaTriangulo(const TPonto& v1, const TPonto& v2, const TPonto& v3, Extended& corte, Extended& aterro);
// The sums over the valid triangles of a compacted, sorted Material; sets bit 4 on vertices
// without a reference elevation. Progress advances about 30 times over nProgresso triangles
// (the count before compaction; -1 takes HowMany).
ResultadoPrismas CalculaPrismas(TDelaunay& Material, const TDelaunay& PlanoRef, bool VolPlano, Extended CotaPlano,
                                platform::IProgressBar* pb = nullptr, int32_t nProgresso = -1);
// The prism sums' threads: at most `linhas` (0: the cores, up to 8), each only when it gets at
// least `minimoPorLinha` surface or reference triangles (0: some thousands). Lets tests run the
// threads on small surfaces.
void LinhasDosPrismas(int32_t linhas, int32_t minimoPorLinha);

// What the volume calculation takes from the window besides the models.
struct ParametrosVolume {
  Extended fator = 1;                 // swell factor of the fill
  std::optional<Extended> densidade;  // none: no weight
  bool referenciaMaisBaixa = false;   // the lowest border point is the reference: a cut under 0.01 is none
};
// A finished volume calculation.
struct ResultadoVolume {
  int32_t semReferencia = 0;  // surface points without a reference elevation; any leaves no volumes
  Extended corte = 0;         // >= 0
  Extended aterro = 0;
  Extended aterroEmpolado = 0;  // the fill times the swell factor
  std::optional<Extended> peso;  // the fill times the density
  int32_t nTriRef = 0, nTriSuperf = 0;  // valid triangles of the reference and of the surface
  bool operator==(const ResultadoVolume&) const = default;
};
// The texts shown for a result.
struct TextosVolume {
  bool erro = false;  // no volumes: the difference and its percentage are emptied too
  std::string corte, aterro, aterroEmpolado;
  std::optional<std::string> peso;  // none: the weight shown stays as it is
  std::string mensagem, tituloMensagem;  // the interpolation error to show, "" when there is none
  std::string nTriRef, nTriSuperf, nTriTotal;
  bool operator==(const TextosVolume&) const = default;
};
TextosVolume Textos(const ResultadoVolume& r);
// Compacts and sorts both models, then sums the prisms, with the window's bars. Nothing when
// the calculation failed.
std::optional<ResultadoVolume> CalcularVolume(platform::IProgressBar& pb1, platform::IStatusBar& st1,
                                              TDelaunay& Material, TDelaunay& PlanoRef, bool VolPlano,
                                              Extended CotaPlano, const ParametrosVolume& p);

// ---- clipping to the calculation area and the volume pipeline ----
// Switches off every valid triangle whose box is disjoint from the polygon's (vertices 0..n-2).
void RetiraPontosForadaArea(TDelaunay& model, const Tpontos& polygon);
// Bounding-box cull, then every valid triangle whose incentre lies outside the polygon.
void RetiraPontosExcessoArea(TDelaunay& model, const Tpontos& polygon);
// Every valid triangle whose incentre lies inside the polygon.
void RetiraPontosDentroArea(TDelaunay& model, const Tpontos& polygon);
void AplicarCorPontos(TDelaunay& model, uint8_t r, uint8_t g, uint8_t b);
bool ValorNaLista(const tVia& list, int32_t value);
bool EstaNaLista(int32_t value, const tVia& list);
Extended dist2pt(const tptLinha& A, const tptLinha& B);
// The neighbour across the edge through which a-b leaves triangle t, or -1.
int32_t interTriangulo(const tptLinha& a, const tptLinha& b, const TDelaunay& model, int32_t t, int32_t evitar,
                       bool ignorarA, bool aceitarInvalido = false);
tVia TriangulosNoMesmoPonto(const tptLinha& a, const tptLinha& b, int32_t inicio, const TDelaunay& model);
// Triangles crossed by a-b, reported from a to b. Needs the model compacted, sorted by x and
// its neighbour table built.
tVia AchaCaminho(const TDelaunay& model, int32_t& hint, const tptLinha& a, const tptLinha& b, const tptLinha& m);
tVia AchaCaminhoArea(const TDelaunay& model, const Tpontos& polygon);
// The polygon densified with its crossings of the listed triangles' edges (open); writes each
// vertex's elevation on the model into the caller's polygon.
Tpontos calcinters(const TDelaunay& model, const tVia& list, const Tpontos& polygon);
// True when the segment a1-a2 lies on an edge of the polygon (ends included).
bool linhasobrearea2(const TPonto& a1, const TPonto& a2, const Tpontos& polygon);
// Re-triangulates every listed triangle with the polygon's pieces inside it as break lines.
void ApararBorda2(TDelaunay& model, const tVia& list, const Tpontos& polygon, const Tpontos& densificado);
// Cuts a model to the polygon in place: cull, compaction, sorts, crossed triangles,
// densified border, re-triangulation and the incentre cut. Returns the densified border.
Tpontos RecortarModelo(TDelaunay& model, const Tpontos& polygon, tVia& lista, platform::IStatusBar* st,
                       bool referencia, const std::function<void()>& passo = nullptr);

// What the pipeline takes from the window, read there before it starts.
struct EntradaPipeline {
  bool simples = true;                // the simple volume tab is active (else the platform tab)
  int32_t referencia = 0;             // the kind of reference chosen on the simple tab
  bool temSuperficie = false;         // a measured surface file is named on the active tab
  bool temReferencia = false;         // a reference surface file is named
  std::optional<Extended> cota;       // the typed reference elevation, when it is a number
  bool quebrar = false;               // split the measured triangles along the reference
  Extended fator = 1;                 // swell factor of the fill
  std::optional<Extended> densidade;  // none: no weight
};
// Where the pipeline reports to as it goes.
class IPipelineHost {
 public:
  virtual ~IPipelineHost() = default;
  virtual platform::IProgressBar& pb1() = 0;
  virtual platform::IStatusBar& st1() = 0;
  // The lowest border point became the reference elevation.
  virtual void CotaReferencia(Extended cota) = 0;
  // The volumes, as soon as they are known; a failure while showing them keeps what was shown.
  virtual void Volumes(const ResultadoVolume& r) = 0;
  // Makes the results page the active one.
  virtual void MostrarResultados() = 0;
};
enum class TResultadoPipeline { NaoExecutado, Executado, CotaInvalida };
// The whole "Calcular Volume" pipeline on Material and PlanoRef with the calculation area
// `pol.Area`; MaterialAux receives the cut measured surface, pol the borders and lists.
// QuebrarSemIndice goes to QuebrarTriangulos.
TResultadoPipeline ImportarDados(IPipelineHost& host, const EntradaPipeline& e, TDelaunay& Material,
                                 TDelaunay& PlanoRef, TDelaunay& MaterialAux, TPoligonos& pol,
                                 bool QuebrarSemIndice = false);
// Cuts `pol.Area` out of PlanoRef (the terrain around a platform).
void CriaModeloResidual(platform::IStatusBar* st, TDelaunay& PlanoRef, TPoligonos& pol);
// The level of a picked platform: the mean elevation of its outline's points, the closing
// point (a repeat of the first) included.
Extended CotaMediaContorno(const Tpontos& contorno);
// Builds the platform in Material: flat at `cota` over the closed outline (local coordinates
// of PlanoRef), meshed in the terrain's frame, cut to the outline, red, sorted.
void CriaModeloPlato(TDelaunay& Material, const TDelaunay& PlanoRef, const Tpontos& contorno, double cota,
                     platform::IStatusBar* st, platform::IProgressBar* pb);
void ClearPendingExceptions();
// ---- end clipping and pipeline ----

// ---- common area of two borders ----
// One side of a border: first end, second end; interp1/interp2 mark an end made by splitting
// at a crossing; valida says whether the side takes part.
struct tLinhaSimples {
  Extended x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool interp1 = false, interp2 = false;
  bool valida = true;
};
using tLinhasSimples = std::vector<tLinhaSimples>;
struct tListaId {
  int32_t id = 0;
  Extended dist = 0;
};
// The region inside both closed borders, closed and counterclockwise with z = 0, or empty.
// AreaComumSemIndice: the straightforward crossing search (every pair of sides), kept for comparison.
Tpontos areacomum(const Tpontos& mat, const Tpontos& ref, bool AreaComumSemIndice = false);
// A border vertex moved 1.0 in +x that lies inside both borders; x = -9e99 when none does.
TPonto PontoComum(const Tpontos& mat, const Tpontos& ref);
// The open outline of the region of the sides' arrangement around the seed, or empty.
Tpontos CriaAreaEmVoltaPonto(const TPonto& seed, tLinhasSimples sides, bool AreaComumSemIndice = false);
// The next side of the walk (sharpest left turn) or -1; every candidate is used up.
int32_t ProximoLadoPoligono(int32_t atual, tLinhasSimples& sides);
// Counterclockwise angle from the way back along s1 to the way ahead along s2, in degrees.
Extended AnguloEntreLinhas(const tLinhaSimples& s1, const tLinhaSimples& s2);
// The crossing of two sides, or (kSemIntersecao, kSemIntersecao); sides sharing an end never cross.
TPonto interslinha(const tLinhaSimples& s1, const tLinhaSimples& s2);
tLinhaSimples InverteLadoLinha(const tLinhaSimples& s);
// The valid, distinct sides; clears `valida` of the dropped ones in the array passed in.
tLinhasSimples ApagaLinhasInvalidaseDuplicadas(tLinhasSimples& sides, bool semIndice = false);
Tpontos RetiraPontosDuplicadosDaLinha(const Tpontos& pts);
// ---- end common area ----

// ---- merging of triangulations ----
// Splits every measured triangle along the reference triangles it overlaps; the pieces keep
// the measured elevations. Skipped when the measured surface has more than 500 times as many
// valid triangles as the reference. QuebrarSemIndice: the straightforward candidate search (every
// reference triangle), kept for comparison. Returns the plan area of the split triangles that
// no reference triangle covers, which the merge leaves out.
Extended QuebrarTriangulos(TDelaunay& Material, TDelaunay& PlanoRef, platform::IProgressBar* pb = nullptr,
                           platform::IStatusBar* st = nullptr, bool QuebrarSemIndice = false);
// The merge's threads: at most `linhas` (0: the cores, up to 8), each only when it gets at
// least `minimoPorLinha` measured triangles (0: a few thousand). Lets tests run the join on
// small surfaces.
void LinhasDaMescla(int32_t linhas, int32_t minimoPorLinha);
// The overlap points of measured triangle t and reference triangle r.
void interslado2(const TDelaunay& Material, const TDelaunay& PlanoRef, int32_t r, int32_t t, Tpontos& L);
bool AdicionaTrianguloVert(TDelaunay& model, double x0, double y0, double z0, double x1, double y1, double z1,
                           double x2, double y2, double z2);
void AdicionaTrianguloTriTri(TDelaunay& origem, TDelaunay& destino);
// ---- end merging ----

// ---- platform slopes ----
// Turn at V from A->V to V->B in degrees, (-180, 180], positive clockwise.
Extended deflexao2(const TPonto& A, const TPonto& V, const TPonto& B);
// Azimuth of the bisector of the angle at V between V->A and V->B, [0, 360).
Extended Mediatriz(const TPonto& A, const TPonto& V, const TPonto& B);
// True when the point 1 unit from V along the azimuth lies inside the (closed) polygon.
bool Azimutedentroarea(const Tpontos& polygon, const TPonto& V, Extended az);
bool IntersecaoSegmentoTriangulo(const TPonto& P, const TPonto& Q, const TPonto& T1, const TPonto& T2,
                                 const TPonto& T3, TPonto& out);
// Every crossing of P-Q with the model's valid triangles, in triangle order; [P] when there
// is none and usarP is set.
Tpontos EncontrarIntersecaoSegmentoTriangulacao(const TDelaunay& model, const TPonto& P, const TPonto& Q,
                                                bool usarP);
// Every crossing of the model's valid triangle edges with the triangle T1 T2 T3.
Tpontos EncontrarIntersecaoTriangulacaoTriangulo(const TDelaunay& model, const TPonto& T1, const TPonto& T2,
                                                 const TPonto& T3);
// The list with the new points appended that lie outside (lado 0) or inside (lado 1) the polygon.
Tpontos AdicionaPontosInternos(int32_t lado, const Tpontos& polygon, const Tpontos& lista, const Tpontos& novos);
// Position of P's foot along the line from A towards B (negative behind A).
Extended distretapt(const TPonto& A, const TPonto& B, const TPonto& P);
// The points without repetitions within 0.001, ordered from A towards B.
Tpontos OrdenaPontosLado(const Tpontos& pontos, const TPonto& A, const TPonto& B);
// The first valid vertex within 0.001 of the point in x, y and z, or -1.
int32_t IndicePontoDelaunay(const TDelaunay& model, Extended x, Extended y, Extended z);
// Meshes one slope face (edge C-N, slope-line points L, crossings E of the edge) in the work
// model W and appends its triangles to alvo.
void AdicionaTriangulosTalude(TDelaunay& alvo, TDelaunay& W, const TPonto& C, const TPonto& N, const Tpontos& L,
                              const Tpontos& E);
// Appends the slopes of the platform outline `pol.areaMaterial` to Material, down or up at the
// ratio talx : taly until they meet PlanoRef; `pol.areaTalude` and `pol.Area` become the slope
// line. A ratio that is not a number throws platform::EConvertError before any change; a
// horizontal ratio that is not positive is refused with a message (false).
bool CalcularAreaTalude(TDelaunay& Material, const TDelaunay& PlanoRef, TPoligonos& pol, const std::string& talx,
                        const std::string& taly, const std::function<void()>& calculaNormais = nullptr);
// ---- end platform slopes ----

}  // namespace UVolume
