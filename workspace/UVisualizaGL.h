#pragma once
// The main window. Its own fields are its controls; the models and the state its handlers
// share with the view live in its document (Documento.h).
#include <QImage>
#include <QMainWindow>
#include <QVector3D>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/frmVisualizaGLLayout.h"
#include "workspace/Documento.h"

class QAction;
class QKeyEvent;
class QMouseEvent;
class TDelaunay;
namespace UVolume {
class Tpontos;
}
namespace view {
class TSceneViewer;
class TDrawSink;
struct TFrustum;
}  // namespace view
namespace cad {
class CadSession;
}

// ---- Unit variables ---------------------------------------------------------------------

class TfrmVisualizaGL;
inline TfrmVisualizaGL* frmVisualizaGL = nullptr;

// Red from characters 1-2, green from 3-4, blue from 5-6 of a six-digit hexadecimal text;
// red + 256 * green + 65536 * blue. Not hexadecimal: platform::EConvertError.
int32_t HexToTColorCor(const std::string& text);

// ---- The main window --------------------------------------------------------------------

class TfrmVisualizaGL : public QMainWindow, public TfrmVisualizaGLLayout {
  Q_OBJECT
 public:
  explicit TfrmVisualizaGL(QWidget* parent = nullptr);
  ~TfrmVisualizaGL() override;

  // The models and the state of this window; a new window starts with a fresh one.
  TDocumento doc;

  // Colour held by the background colour dialog (red + 256 * green + 65536 * blue); the
  // settings file keeps it.
  int32_t ColorDialogColor = 0;

  void AbreIni();
  void SalvaIni();

 public slots:
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormDestroy();
  // True when the key is swallowed (the window previews every key of its controls).
  bool FormKeyPress(QKeyEvent* e);
  void Label46DblClick();
  void Sobre2Click();
  void Histrico1Click();

  // ---- display ----
 public:
  void ConectarExibicao();
  // Shade model and polygon mode from the view-mode actions; point view leaves them as they are.
  void ApplyShadeModeToMaterial(bool& suave, bool& arame) const;
  void ApplyShadeMode();
  void ApplyFaceCull();
  void ApplyFPS();
  void ApplyFSAA();
  // color: red + 256 * green + 65536 * blue, or a system colour constant.
  void ApplyBgColor(int32_t color);
  int32_t AmostrasFSAA = 0;  // multisampling chosen in "Antialiasing" (0: the platform default)
  int32_t QuadrosDesdeReinicio = 0;  // frames drawn since the frame rate was last read
  int64_t ReinicioQuadrosMs = 0;     // when it was last read (milliseconds since the epoch)
 public slots:
  void ACShadeSmoothExecute();
  void ACFlatShadingExecute();
  void ACWireframeExecute();
  void AcPointViewExecute();
  void ACCullFaceExecute();
  void ACTexturingExecute();
  void ACFPSExecute();
  void ACLightingExecute();
  void ActionBackgroundExecute();
  void MIAADefaultClick(QAction* item);
  void btOrthoClick();
  void ACVerPilhaExecute();
  void ACVerRefExecute();
  // ---- end display ----

  // ---- view history ----
 public:
  // Camera states of the finished movements; entry 0 is never recorded.
  struct THistoricoVista {
    static constexpr int32_t MaxUndo = 20;
    std::array<TVetor3f, MaxUndo + 1> UltimoLocalCamera{}, UltimoUpCamera{}, UltimoLocalTarget{}, UltimoUpTarget{};
    int32_t Undo = 0;
    int32_t QuantUndo = 0;
    bool redoHabilitado = false;  // the state of ViewRedo
    // False when the camera stands where entry Undo has it (nothing recorded).
    bool Registra(const TVetor3f& c, const TVetor3f& cu, const TVetor3f& t, const TVetor3f& tu);
    // The entry to move the camera to, or -1 when there is none.
    int32_t Desfaz();
    int32_t Refaz();
  };
  THistoricoVista Historico;
  void ConectarHistorico();
  void SomaUndo();
  void PosicionaCamera(const TVetor3f& c, const TVetor3f& cu, const TVetor3f& t, const TVetor3f& tu);
  // The view rendered on white; a null image without an OpenGL view.
  QImage ScreenShot();
  void GLSceneViewerBeforeRender();
  // Without multisampling (fewer than 2 samples) only "Default" can be chosen.
  void AplicaSuporteMultiamostragem(int32_t amostrasMax);
  void GLSceneViewerPostRender();
  void GLSceneViewerAfterRender();
 public slots:
  void ViewUndoExecute();
  void ViewRedoExecute();
  void Image1Click();
  void Image2Click();
  void Image3Click();
  void Image4Click();
  void TimerTimer();
  // ---- end view history ----

  // ---- Selection editing ----
  void FormKeyUp(QKeyEvent* e);
  // ---- end selection editing ----
  // ---- selection ----
 public:
  void ConectarSelecao();
  // The mouse handlers' share: Ctrl with the left button, the press, the band, the release.
  void LigaSelecao();
  void IniciaSelecaoRetangulo();
  void MedicaoNaPressao();
  bool GestoComFaixa() const;
  bool AguardaSegundoPontoDistancia() const { return medindo_distancia_p2; }
  // True when the release ends there (the selection tool released at the press point).
  bool ConcluiSelecaoRetangulo();
  void MedicaoNaSoltura(int x, int y);
  void Calcula_perfil();
  // The selection operations on a model, each ending with the colours recomputed.
  void LimparSelecao(TDelaunay& m, bool vertices, bool triangulos);
  void SelecionarTudo(TDelaunay& m, bool vertices, bool triangulos);
  void InverterSelecao(TDelaunay& m, bool vertices, bool triangulos);
  void ApagarSelecionados(TDelaunay& m, bool vertices, bool triangulos);
  void RecuperarApagados(TDelaunay& m, bool vertices, bool triangulos);
  void EsconderSelecionados(TDelaunay& m, bool vertices, bool triangulos);
  void RecuperarEscondidos(TDelaunay& m, bool vertices, bool triangulos);
  bool selecionando = false;         // a selection rectangle is being dragged
  bool Medir_Distancia = false;      // the distance tool is armed
  bool Medindo_Distancia = false;    // a measurement is under way
  bool medindo_distancia_p2 = false; // the second point is awaited
  QVector3D p1_dist;
  bool Medir_Perfil = false, Medir_Perfil2 = false;  // the profile's first / second point awaited
  std::array<float, 4> pt_perfil_1{}, pt_perfil_2{};
  QPoint mp;  // window start of the profile line
  class TfrmDados* frmDados = nullptr;
 public slots:
  void sbSelClick();
  void sbDistClick();
  void Button3Click();
  void Button4Click();
  void Button14Click();
  void Button16Click();
  void Button19Click();
  // ---- end selection ----
  // ---- opening files ----
 public:
  // What became of an open command: the dialog cancelled, the file read (or no reader for
  // it), or a reader that refused the file (its message shown, the model unchanged).
  enum class TResultadoAbertura { Cancelado, Carregado, Falhou };
  // Asks for a file and reads it into the model; False only when the dialog was cancelled.
  bool Abrir_Arquivo(TDelaunay& model, double factor);
  TResultadoAbertura AbrirArquivo(TDelaunay& model, double factor);
  void Abrir_Txt(TDelaunay& model, const std::string& name, const std::string& key, double factor,
                 const std::string& label);
  void Abrir_Mdt(TDelaunay& model, const std::string& name, double factor, const std::string& label);
  void EqualizarTriangulacoes();
  void IgualaTranslacao();
  // normais false: the caller re-sorts the model and computes the normals itself afterwards,
  // and nothing is drawn in between.
  void TriangularModelo(TDelaunay& model, bool rotate, bool normais = true);
  // The measured model while the main window triangulates it: the one thing Esc stops.
  TDelaunay* triangulando = nullptr;
  // False (after its message) when the file could not be written.
  bool SalvarModeloDigital(TDelaunay& model, const std::string& name);
  bool GravarTXTVertex(TDelaunay& model, const std::string& name);
  bool GravarPLSVertex(TDelaunay& model, const std::string& name);
  // The save dialog of the writers: asks before replacing a file and never proposes a file
  // a model was opened from. The name to write, or "" when cancelled.
  std::string NomeParaSalvar(platform::FileDialogRequest req);
  void LerFeaCor();
  void ColorirPorCodigos();
  void ConectarAberturaArquivos();
 public slots:
  void Button2Click();
  void edTamTriChange();
  void edTamTriDblClick();
  void Button35Click();
  void Button37Click();
  void Button11Click();
  void Button13Click();
  void Button40Click();
  void Button41Click();
  void Button42Click();
  void Button34Click();
  void BitBtn3Click();
  void Button17Click();
  void Button18Click();
  void edFeaAfterDialog();
  void Button24Click();
  void Button38Click();
  void Button39Click();
  // ---- end opening files ----

  // ---- PLY, scan and LAS files ----
 public:
  // The readers of the binary point and model files; each leaves the model as it was, after
  // its message, when the file is refused (io::IoError, platform::EConvertError).
  void Abrir_Ply(TDelaunay& model, const std::string& name, double factor, const std::string& label);
  void Abrir_Pif(TDelaunay& model, const std::string& name, double factor, const std::string& label);
  void Abrir_IXF(TDelaunay& model, const std::string& name, double factor, const std::string& label);
  // Shows the import options first; a box that does not hold a number stops before the file.
  void Abrir_LAS(TDelaunay& model, const std::string& name, double factor, const std::string& label);
  // False (after its message) when the file could not be written; the old file stays.
  bool Salvar_Ply(TDelaunay& model, const std::string& name);
  // ---- end PLY, scan and LAS files ----

  // ---- simple volume ----
 public:
  void ConectarVolumeSimples();
  void AlternaAtivacaoTela();
  void HabilitarBotaoCalcularVolume();
  // Empties the figures of the last calculation once what it measured has changed.
  void LimparResultados();
 public slots:
  void Button6Click();
  void Button7Click();
  void Button5Click();
  void rgRefClick();
  void Edit3Change();
  void edCotaPlanoChange();
  void btAreaComumClick();
  void edFatorChange();
  void edDenChange();
  void edVAterroEmpChange();
  void btnInvClick();
  void Button1Click();
 private:
  // A calculation cut these models in place; the next one starts from the surfaces as they
  // were before the cut (MaterialInicial, PlanoRefInicial).
  bool materialRecortado_ = false;
  bool planoRefRecortado_ = false;
  // The measured surface as the last calculation left it, to tell whether the user has changed
  // it since; none while a calculation runs (one stopped by an error leaves it to be restored).
  std::optional<uint64_t> assinaturaRecorte_;
  // ---- end simple volume ----

  // ---- view ----
 public:
  // The rubber band of a gesture: press point and current point.
  struct TMouseRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  };
  view::TSceneViewer* Viewer() const;
  void ConectarVista();
  void CalculaNormaisTriangulos();
  void DefinirCores();
  void InicializaDesenho(bool resetCamera);
  void DoResetCamera();
  void PilhasRender(view::TDrawSink& sink, const view::TFrustum& frustum);
  // The 3D point under a viewer pixel: depth pick, elevation window, nearest vertex.
  QVector3D PontoSobMouse(int x, int y);
  // The depth pick under a viewer pixel when it shows a model inside the elevation window.
  std::optional<QVector3D> PickProfundidade(int x, int y);
  // True when the wheel turned over the viewer and was handled.
  bool FormMouseWheel(int delta, const QPoint& screenPos);
  QVector3D LocalInicial, tamanho, PivotPointVector;
  int32_t mx = 0, my = 0;
  TMouseRect MouseRect;
  bool ZoomJanela = false;  // a zoom window is being drawn
 public slots:
  void GLSceneViewerMouseEnter();
  void GLSceneViewerMouseLeave();
  void GLSceneViewerMouseDown(QMouseEvent* e);
  void GLSceneViewerMouseMove(QMouseEvent* e);
  void GLSceneViewerMouseUp(QMouseEvent* e);
  void Timer1Timer();
  void ACResetViewExecute();
  void ACZoomInExecute();
  void ACZoomOutExecute();
  void cbStepviewClick();
  void spPointSizeChange();
  void cbAlturasClick();
  void Button28Click();
  void Button30Click();
  void ACSpectrumExecute();
  void adCorClick();
  void cbCorSpectrumNormalClick();
  // ---- end view ----

  // ---- textures ----
 public:
  void ConectarTexturas();
  // Reads image i with its world file into imags[i] and the view's texture i; false (after
  // its message, imags[i] and the texture unchanged) when it was not imported.
  bool ImportarImagemTextura(int32_t i, const std::string& arquivo);
  // Texture coordinates of the model's vertices (ImTextura), then the lighting and the
  // colours of a grey model.
  void CalculaLocalDasTexturas(TDelaunay& model);
 public slots:
  void Button26Click();
  // ---- end textures ----

  // ---- platform ----
 public:
  void ConectarPlato();
  // Re-levels the platform from its initial copy at the number in edCotaPlano2 and rebuilds
  // its slopes.
  void AtualizaCotaMaterial();
  void InverteLadoPlanoRef();
  // The slopes of the platform at the ratio in edTalx : edTaly.
  void CalcularTaludes();
  // An outline picked in the CAD program (world coordinates): the calculation area, and on the
  // platform tab a flat platform over it.
  void AreaSelecionada(UVolume::Tpontos P);
 public slots:
  void btSelecionaAutoCADClick();
  void rgRef2Click();
  void tbVolTalEnter();
  void edCotaPlano2Change();
  void edCotaPlano2Exit();
  void edTalxExit();
  void edTalyExit();
  void Button12Click();
  void Button8Click();
  void cbCombinadoClick();
 private:
  void FocoPlato(QWidget* antes, QWidget* agora);
  // The boxes the platform's slopes were last built from; none before the first build.
  struct TaludesFeitos {
    QString cota, talx, taly;
    int32_t item = -1;
  };
  std::optional<TaludesFeitos> taludesFeitos_;
  bool TaludesEmDia() const;
  // ---- end platform ----

  // ---- report ----
 public:
  void ConectarCurvas();
 public slots:
  void GerarRelatorio();  // "Gerar Relatório": the report preview
  void cbCurvasClick();
  void CheckBox1Click();
  // ---- end report ----

  // ---- point filters ----
 public:
  void ConectarFiltros();
  // The filters on Material with their progress, status texts and colours.
  void filtrardtm(double raio, double rampa);
  void FiltrarPtIsolado(double horizontal, double vertical);
  void FiltraPontosAnguloLado(double angulo, double quant, double lado, double desnivel);
  void FiltraPontosAnguloLado2(double angulo, double quant, double lado, double desnivel);
  void filtrarmalharegular(double tamanho);
 public slots:
  void Button23Click();
  void Button29Click();
  void Button27Click();
  void Button33Click();
  void Button31Click();
  void Button25Click();
  void Button32Click();
  // ---- end point filters ----
  // ---- CAD ----
 public:
  void ConectarCad();
  // The drawing the CAD commands draw into, made on first use; the menu opens or creates it.
  cad::CadSession& SessaoCad();
  // Asks the drawing scale ("Escala 1/"); nullopt when cancelled. Tests replace it.
  std::function<std::optional<std::string>()> PerguntaEscala;
 public slots:
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn4Click();
  void Button15Click();
  void Button36Click();
  void AbrirDesenhoCad();
  void NovoDesenhoCad();
 private:
  // Stores the drawing after a command; a failed write is shown.
  void GravaDesenhoCad();
  // Before a command: the drawing's file as another program left it; false, shown, when
  // that file cannot be read.
  bool RecarregaDesenhoCad();
  // On closing: stores the drawing; when that fails, asks before its changes are lost.
  bool PodeFecharDesenhoCad();
  std::shared_ptr<cad::CadSession> sessaoCad_;
  // ---- end CAD ----

  // ---- smoothing and cloth filter ----
 public:
  void ConectarSuavizacao();
  void SuavizarModelo(TDelaunay& model);
  // 0 when the cloth filter can be called, 1 after its message.
  int32_t CarregaCSF();
 public slots:
  void Button43Click();
  void Button44Click();
  // ---- end smoothing and cloth filter ----

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool shown_ = false;
  std::vector<std::string> arquivosAbertos_;  // every file a model was read from
};
