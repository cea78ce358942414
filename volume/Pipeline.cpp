// The "Calcular Volume" pipeline: both surfaces cut to the calculation area, the reference
// built from the cut border when it is not a second file, then the prism volumes.
#include <algorithm>
#include <cfenv>
#include <cmath>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Formatacao.h"
#include "platform/Runtime.h"
#include "volume/UVolume.h"

namespace UVolume {

void ClearPendingExceptions() { std::feclearexcept(FE_ALL_EXCEPT); }

namespace {

// The smallest plan area (m2) of measured surface without reference that is reported.
constexpr Extended kAreaSemReferenciaAvisada = 0.001;

void Estado(platform::IStatusBar* st, const std::string& texto) {
  if (st) st->SetPanelText(0, Traduz(texto));
  platform::ProcessMessages();
}

struct TextosEtapas {
  const char *retirando, *reduzindo, *sortTri, *sortViz, *simpl1, *simpl2, *simpl3;
};

constexpr TextosEtapas kTextosReferencia{"Retirando Pontos do Modelo de Referência ...",
                                   "Reduzindo Modelo Digital de Referência 1 ...",
                                   "Sort Tri Referência ...",
                                   "Sort Vizinhos Referência...",
                                   "Simplificando Modelo Digital de Referência 1 ...",
                                   "Simplificando Modelo Digital de Referência 2 ...",
                                   "Simplificando Modelo Digital de Referência 3 ..."};
constexpr TextosEtapas kTextosMedido{"Retirando Pontos do Modelo ...", "Reduzindo Modelo Digital 1 ...",
                               "Sort Tri ...",
                               "Sort Vizinhos ...",
                               "Simplificando Modelo Digital 1 ...",
                               "Simplificando Modelo Digital 2 ...",
                               "Simplificando Modelo Digital 3 ..."};

// Compaction, sort by x and the neighbour table, as the walks need them.
void Preparar(TDelaunay& model, platform::IStatusBar* st, const TextosEtapas& tx, const std::function<void()>& passo) {
  Estado(st, tx.reduzindo);
  model.ReduzTriangulosEVertices();
  if (passo) passo();
  Estado(st, tx.sortTri);
  model.QuickSortTriangulo(model.Triangle, model.Vizinhos, model.Vertex, 1, model.HowMany);
  if (passo) passo();
  Estado(st, tx.sortViz);
  model.QuickSortVizinhos(model.Triangle, model.Vizinhos, model.Vertex, 1, model.HowMany);
  if (passo) passo();
}

// The walks, the densified border and the re-triangulation of the crossed triangles.
Tpontos Aparar(TDelaunay& model, const Tpontos& polygon, tVia& lista, platform::IStatusBar* st, const TextosEtapas& tx,
               const std::function<void()>& passo) {
  Estado(st, tx.simpl1);
  lista = AchaCaminhoArea(model, polygon);
  if (passo) passo();
  Estado(st, tx.simpl2);
  Tpontos borda = calcinters(model, lista, polygon);
  if (passo) passo();
  Estado(st, tx.simpl3);
  ApararBorda2(model, lista, polygon, borda);
  return borda;
}

}  // namespace

Tpontos RecortarModelo(TDelaunay& model, const Tpontos& polygon, tVia& lista, platform::IStatusBar* st,
                       bool referencia, const std::function<void()>& passo) {
  const TextosEtapas& tx = referencia ? kTextosReferencia : kTextosMedido;
  Estado(st, tx.retirando);
  RetiraPontosForadaArea(model, polygon);
  if (passo) passo();
  Preparar(model, st, tx, passo);
  Tpontos borda = Aparar(model, polygon, lista, st, tx, passo);
  RetiraPontosExcessoArea(model, polygon);
  if (passo) passo();
  return borda;
}

TResultadoPipeline ImportarDados(IPipelineHost& host, const EntradaPipeline& e, TDelaunay& Material,
                                 TDelaunay& PlanoRef, TDelaunay& MaterialAux, TPoligonos& pol,
                                 bool QuebrarSemIndice) {
  const bool simples = e.simples;
  if (!e.temSuperficie) return TResultadoPipeline::NaoExecutado;
  const int32_t tipo = simples ? e.referencia : 3;
  if (!e.temReferencia && tipo == 3) {
    platform::Dialogs().MessageBox("Não existe o arquivo de referência", "Erro", platform::MsgIcon::None,
                                   platform::MsgButtons::Ok);
    return TResultadoPipeline::NaoExecutado;
  }
  // A typed elevation that is not a number is refused before any model is cut.
  if (simples && tipo == 2 && !e.cota) return TResultadoPipeline::CotaInvalida;
  const Extended cotaDigitada = e.cota.value_or(0);

  platform::IStatusBar* st = &host.st1();
  platform::IProgressBar& pb = host.pb1();
  pb.SetMin(0);
  pb.SetMax(tipo == 3 ? 22 : 13);
  pb.SetPosition(0);
  pb.SetVisible(true);
  const std::function<void()> passo = [&pb] { pb.SetPosition(pb.Position() + 1); };

  if (tipo == 3) pol.BordaRef = RecortarModelo(PlanoRef, pol.Area, pol.ListaRef, st, true, passo);
  pol.BordaMaterial = RecortarModelo(Material, pol.Area, pol.listaMat, st, false, passo);

  Extended cota = 0;
  bool plano = false;
  if (simples && tipo != 3) {
    const int32_t n = pol.BordaMaterial.Length();
    PlanoRef.InicializaMemoriaTodos(std::max(4 * n, 8));
    PlanoRef.InicializarTriangulos();
    PlanoRef.tPoints = 1;
    // The points are in the measured model's local frame.
    PlanoRef.TranslacaoX = Material.TranslacaoX;
    PlanoRef.TranslacaoY = Material.TranslacaoY;
    PlanoRef.TranslacaoZ = Material.TranslacaoZ;
    if (tipo == 1) {
      cota = 9e38;
      for (const TPonto& p : pol.BordaMaterial) cota = std::min(cota, p.z);
      host.CotaReferencia(cota);
    } else if (tipo == 2) {
      cota = cotaDigitada;
    }
    for (const TPonto& p : pol.BordaMaterial)
      PlanoRef.AddPoint(static_cast<double>(p.x), static_cast<double>(p.y),
                        static_cast<double>(tipo == 0 ? p.z : cota));
    Estado(st, "Criando Modelo de Referência ...");
    PlanoRef.SBar = st;
    PlanoRef.PBar = &pb;
    PlanoRef.CalculaObrig = false;
    PlanoRef.Mesh();
    // The triangulation runs its own bar; the pipeline's stages go on from here.
    pb.SetMin(0);
    pb.SetMax(13);
    pb.SetPosition(11);
    RetiraPontosExcessoArea(PlanoRef, pol.Area);
    AplicarCorPontos(PlanoRef, 255, 128, 0);
    passo();
    plano = tipo != 0;
  }
  InterpolaCotaLinha(PlanoRef, pol.Area);
  Material.CopiaConteudoDelaunayPara(MaterialAux);
  // The part of the measured surface with no reference under it, which the merge leaves out.
  Extended semReferencia = 0;
  if ((tipo == 0 || tipo == 3) && e.quebrar)
    semReferencia = QuebrarTriangulos(Material, PlanoRef, &pb, st, QuebrarSemIndice);
  const ParametrosVolume parametros{e.fator, e.densidade, e.referencia == 1};
  if (const std::optional<ResultadoVolume> r = CalcularVolume(pb, *st, Material, PlanoRef, plano, cota, parametros)) {
    try {
      host.Volumes(*r);
    } catch (const std::exception&) {
      // A result that cannot be shown in full keeps what was shown of it.
    }
    // Volumes that leave out part of the surface say so. Rounding leaves far less than this
    // (1e-12 m2 on ordinary sites).
    if (r->semReferencia == 0 && semReferencia >= kAreaSemReferenciaAvisada)
      platform::Dialogs().MessageBox("A referência não cobre " + platform::FloatToStrF(semReferencia, 15, 3) +
                                         " m² da superfície medida: essa parte ficou fora do volume.",
                                     "Atenção", platform::MsgIcon::Warning, platform::MsgButtons::Ok);
  }

  pb.SetVisible(false);
  host.MostrarResultados();
  Estado(st, "");
  ClearPendingExceptions();
  return TResultadoPipeline::Executado;
}

void CriaModeloResidual(platform::IStatusBar* st, TDelaunay& PlanoRef, TPoligonos& pol) {
  Preparar(PlanoRef, st, kTextosReferencia, nullptr);
  Aparar(PlanoRef, pol.Area, pol.ListaRef, st, kTextosReferencia, nullptr);
  Estado(st, kTextosReferencia.retirando);
  RetiraPontosDentroArea(PlanoRef, pol.Area);
  AplicarCorPontos(PlanoRef, 255, 128, 0);
  Estado(st, "");
}

Extended CotaMediaContorno(const Tpontos& contorno) {
  Extended soma = 0;
  for (const TPonto& p : contorno) soma += p.z;
  return soma / contorno.Length();
}

void CriaModeloPlato(TDelaunay& Material, const TDelaunay& PlanoRef, const Tpontos& contorno, double cota,
                     platform::IStatusBar* st, platform::IProgressBar* pb) {
  const int32_t n = contorno.Length();
  Material.InicializaMemoriaTodos(std::min(std::max(4 * n, 50000) + 10 * PlanoRef.tPoints, 1200000));
  Material.InicializarTriangulos();
  Material.tPoints = 1;
  Material.HowMany = 1;

  Extended xmin = 9e99, xmax = -9e99, ymin = 9e99, ymax = -9e99;
  for (int32_t i = 0; i <= n - 2; ++i) {
    Material.AddPoint(static_cast<double>(contorno[i].x), static_cast<double>(contorno[i].y), cota);
    xmin = std::min(xmin, contorno[i].x);
    xmax = std::max(xmax, contorno[i].x);
    ymin = std::min(ymin, contorno[i].y);
    ymax = std::max(ymax, contorno[i].y);
  }

  Material.SBar = st;
  Material.PBar = pb;
  Material.CalculaObrig = false;
  // The platform's own triangles span at most its box's diagonal; the side limit of the
  // measured surfaces must not switch them off.
  const double distAnterior = Material.DistMaxima;
  Material.DistMaxima = std::max(distAnterior, static_cast<double>(std::hypot(xmax - xmin, ymax - ymin)) + 1);
  // The platform lies in the terrain's frame; a triangulation that re-bases it is undone, so
  // the outline and the platform keep their place.
  Material.TranslacaoX = PlanoRef.TranslacaoX;
  Material.TranslacaoY = PlanoRef.TranslacaoY;
  Material.TranslacaoZ = PlanoRef.TranslacaoZ;
  // An Esc pressed before this triangulation began is no abort of it: a platform cut short
  // would have no triangles and its volume would be that of the slopes alone.
  Material.Parar = false;
  Material.Mesh();
  Material.Parar = false;
  Material.DistMaxima = distAnterior;
  const Extended dx = Material.TranslacaoX - PlanoRef.TranslacaoX;
  const Extended dy = Material.TranslacaoY - PlanoRef.TranslacaoY;
  const int32_t last = std::min(Material.tPoints - 1, Material.Vertex.Count() - 1);
  for (int32_t i = 1; i <= last; ++i) {
    Material.Vertex[i].x = static_cast<double>(Material.Vertex[i].x + dx);
    Material.Vertex[i].y = static_cast<double>(Material.Vertex[i].y + dy);
  }

  RetiraPontosExcessoArea(Material, contorno);
  AplicarCorPontos(Material, 255, 0, 0);
  Material.OrdenarTrianguloseVizinhos(Material, 1, Material.UltimoTriangulo());
  Material.TranslacaoX = PlanoRef.TranslacaoX;
  Material.TranslacaoY = PlanoRef.TranslacaoY;
  Material.TranslacaoZ = PlanoRef.TranslacaoZ;
}

}  // namespace UVolume
