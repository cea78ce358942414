/*
 * Holds the single CAD connection in acad and the drawing primitives built on it. abrecad attaches
 * to the first CAD class that answers, then records its version, main window, view variables and a
 * fresh selection-set name. Every primitive below reaches the drawing through Doc(), which throws
 * CadError until an attachment has been made. Bringing a window to the front is left to a function
 * the desktop side installs; the foreground helpers return false while none is installed.
 */
#include "cadlink/UCadLink.h"

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"

tAcadParams acad;

namespace {
cad::HWND g_janelaAplicacao = 0;
// Function-local static, empty until DefinirTrazerParaFrente sets it.
std::function<bool(cad::HWND)>& Frente() {
  static std::function<bool(cad::HWND)> f;
  return f;
}

cad::Document& Doc() {
  if (!acad.ole) throw cad::CadError("no CAD program attached");
  return acad.ole->ActiveDocument();
}

void Mensagem(const std::string& texto, const std::string& titulo) {
  platform::Dialogs().MessageBox(texto, titulo, platform::MsgIcon::None, platform::MsgButtons::Ok);
}
}  // namespace

void DefinirJanelaAplicacao(cad::HWND h) { g_janelaAplicacao = h; }
cad::HWND JanelaAplicacao() { return g_janelaAplicacao; }
void DefinirTrazerParaFrente(std::function<bool(cad::HWND)> f) { Frente() = std::move(f); }

// Built once: the generic AutoCAD and BricsCAD names, AutoCAD 14–25, GstarCAD, then BricsCAD
// 14.0–25.0, 27 names in all.
const std::vector<std::string>& NomesClasseCad() {
  static const std::vector<std::string> nomes = [] {
    std::vector<std::string> n{"AutoCAD.Application", "BricscadApp.AcadApplication"};
    for (int v = 14; v <= 25; ++v) n.push_back("AutoCAD.Application." + std::to_string(v));
    n.push_back("GstarCad.Application");
    for (int v = 14; v <= 25; ++v) n.push_back("BricscadApp.AcadApplication." + std::to_string(v) + ".0");
    return n;
  }();
  return nomes;
}

bool abrecad() {
  acad.ehBricsCad = false;
  std::shared_ptr<cad::Application> app;
  for (const std::string& nome : NomesClasseCad()) {
    app = cad::GetActiveObject(nome);
    if (!app) continue;
    // Only the unversioned BricsCAD name sets ehBricsCad; a match through a versioned BricsCAD
    // name leaves it false.
    if (nome == "BricscadApp.AcadApplication") acad.ehBricsCad = true;
    if (nome == "GstarCad.Application") acad.ehGstarCad = true;
    break;
  }
  if (!app) {
    MostraJanela(JanelaAplicacao());
    Mensagem("O AutoCAD/BricsCad deve estar aberto para que o sistema possa funcionar.",
             "Erro: AutoCAD/BricsCad não encontrado!!!");
    return false;
  }
  // The attachment is kept even when the steps below fail.
  acad.ole = app;
  try {
    acad.TextoVersaoCad = app->Version();
    acad.ExecutavelCad = app->FullName();
    // The version number is the first two characters of the version text: "23.1s" gives 23.
    acad.versao = platform::StrToInt(acad.TextoVersaoCad.substr(0, 2));
    const std::string caption = app->Caption();
    // A CadBusy goes on to the outer handler; any other CadError is taken as no open document, so
    // one is added and its name read again.
    try {
      (void)app->ActiveDocument().Name();
    } catch (const cad::CadBusy&) {
      throw;
    } catch (const cad::CadError&) {
      app->DocumentsAdd();
      (void)app->ActiveDocument().Name();
    }
    acad.hwnd = cad::FindWindowByTitle(caption);
    // The value is discarded; only a failure matters, and it leads to the message below.
    if (acad.versao > 14) (void)app->ActiveDocument().Hwnd();
    cad::Document& d = app->ActiveDocument();
    acad.viewsize = d.GetVariable("VIEWSIZE");
    acad.viewctr = d.GetVariable("VIEWCTR");
    acad.vsmax = d.GetVariable("VSMAX");
    acad.vsmin = d.GetVariable("VSMIN");
    // CriaNomeSelecao deletes the set of the previous name before making the new one.
    acad.NomeSelecao = CriaNomeSelecao(acad.NomeSelecao);
    return true;
  } catch (...) {
    MostraJanela(JanelaAplicacao());
    Mensagem("Existe um comando ativo no Autocad.\rFinalize o comando e execute esta função novamente.",
             "Erro no AutoCAD !!!");
    return false;
  }
}

std::string CriaNomeSelecao(const std::string& nomeatual) {
  // The old set is deleted except under BricsCAD; any failure there is ignored.
  if (!nomeatual.empty() && !acad.ehBricsCad) {
    try {
      Doc().SelectionSetsCol().Item(nomeatual).Delete();
    } catch (...) {
    }
  }
  std::mt19937 rng(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> d(0, 9999);
  int n = 0;
  while (n == 0) n = d(rng);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%05d", n);
  return std::string("SELECAO") + buf;
}

cad::SelectionSet& CAD_InicializaSelecao(const std::string& sel) {
  cad::SelectionSets& sets = Doc().SelectionSetsCol();
  cad::SelectionSet* s = nullptr;
  // Outside BricsCAD the named set is deleted and recreated; when Item throws because it does not
  // exist, it is only added. Under BricsCAD the name is ignored: the first set is reused, or one
  // named 0 is added.
  if (!acad.ehBricsCad) {
    try {
      sets.Item(sel).Delete();
      s = &sets.Add(sel);
    } catch (const cad::CadError&) {
      s = &sets.Add(sel);
    }
  } else {
    try {
      s = &sets.Item(0);
    } catch (const cad::CadError&) {
      s = &sets.Add("0");
    }
  }
  // Cleared in both branches, so the caller always starts from an empty set.
  s->Clear();
  return *s;
}

void Cad_CriaLayerAtivo(const std::string& NomeLayer, int corlayer) {
  cad::Document& d = Doc();
  cad::Layer* l = nullptr;
  try {
    // Add throws when the layer exists; the existing layer is then used and its colour stays as it
    // was.
    l = &d.Layers().Add(NomeLayer);
    l->SetColor(corlayer);
  } catch (const cad::CadError&) {
    l = &d.Layers().Item(NomeLayer);
  }
  d.SetActiveLayer(*l);
  // Colour 256 is ByLayer, so new entities take the active layer's colour.
  d.SetVariable("CECOLOR", std::string("256"));
}

cad::Entity& Cad_DesenhaTriangulo(TDelaunay& TheMesh, Integer id) {
  const dTriangle& t = TheMesh.Triangle[id];
  const auto p = [&](Integer v) {
    const dVertex& q = TheMesh.Vertex[v];
    return cad::Pt{static_cast<double>(q.x + TheMesh.TranslacaoX), static_cast<double>(q.y + TheMesh.TranslacaoY),
                   static_cast<double>(q.z + TheMesh.TranslacaoZ)};
  };
  const cad::Pt p1 = p(t.vv0), p2 = p(t.vv1), p3 = p(t.vv2);
  // The fourth corner repeats the third, making a three-sided face.
  return Doc().Add3DFace(p1, p2, p3, p3);
}

cad::Entity& Cad_DesenhaPolilinha(const UVolume::Tpontos& pts, UVolume::Extended TranslacaoX,
                                  UVolume::Extended TranslacaoY) {
  // Only x and y go to the polyline; z is not used.
  std::vector<double> xy;
  xy.reserve(2 * static_cast<size_t>(pts.Length()));
  for (int32_t i = 0; i < pts.Length(); ++i) {
    xy.push_back(static_cast<double>(pts[i].x + TranslacaoX));
    xy.push_back(static_cast<double>(pts[i].y + TranslacaoY));
  }
  return Doc().AddLightweightPolyline(xy);
}

cad::SelectionSet& Cad_SelecionaCurvas() {
  cad::SelectionSet& s = CAD_InicializaSelecao("SEL_TODOS_APL");
  const cad::Pt p = AcPoint(0, 0, 0);
  // Mode 5 selects over the whole drawing every entity that is a 3DFACE or carries CURVAS xdata,
  // the same test as EhCurva; the two points play no part in that mode.
  const std::vector<int16_t> codigos{-4, 0, 1001, -4};
  const std::vector<cad::Var> valores{std::string("<or"), std::string("3DFACE"), std::string("CURVAS"),
                                      std::string("or>")};
  s.Clear();
  s.Select(5, p, p, codigos, valores);
  return s;
}

bool Cad_SendCommand(const std::string& cmd) {
  // From version 15 the command goes through the document; older versions get it as a window
  // message built below.
  if (acad.versao >= 15) {
    Doc().SendCommand(cmd + "\r");
    return true;
  }
  if (acad.hwnd == 0) return false;
  // The buffer holds 254 characters, the carriage return and the zero; a longer command
  // would arrive cut and run as something else, so it is not sent.
  if (cmd.size() > 254) return false;
  // Zero-filled, so the byte after the carriage return is already the terminator.
  std::vector<char> buf(256, 0);
  std::memcpy(buf.data(), cmd.data(), cmd.size());
  buf[cmd.size()] = 13;
  auto app = cad::ApplicationOfWindow(acad.hwnd);
  return app && app->CopyData(1, buf) != 0;
}

std::optional<cad::Pt> Cad_SelecionaCoordenadaManual(const std::string& texto) {
  try {
    return Doc().GetPoint(texto);
  } catch (const cad::CadError&) {
    return std::nullopt;
  }
}

cad::Pt AcPoint(double X, double Y, double Z) { return cad::Pt{X, Y, Z}; }

// Brings a finite angle into [0, 360): -30 gives 330, 725 gives 5; NaN passes through unchanged.
UVolume::Extended eang(UVolume::Extended a) {
  // An infinite angle would never come into range.
  if (!std::isfinite(a)) return std::numeric_limits<UVolume::Extended>::quiet_NaN();
  while (a < 0) a += 360;
  while (a >= 360) a -= 360;
  return a;
}

cad::Entity& Cad_InsereTexto(const cad::Pt& points, const std::string& txt, const std::string& estilo,
                             double alt, double rot, int alin, int cor) {
  cad::Entity& t = Doc().AddText(txt, points, alt);
  t.SetStyleName(estilo);
  UVolume::Extended r = rot;
  // Angles below 89 or above 269, except 0, are turned by 180; the result is then taken as 450 − r
  // and converted to radians. Examples: 90 gives 0 rad, 0 gives π/2, 180 gives 3π/2, and 45
  // becomes 225, giving 225°.
  if ((r < 89 || r > 269) && r != 0) r = eang(r - 180);
  t.SetRotation(static_cast<double>(eang(450 - r) * std::numbers::pi_v<UVolume::Extended> / 180));
  t.SetColor(cor);
  t.SetAlignment(alin);
  // The alignment point is set only for alignment codes above 0; a failure there is ignored.
  if (alin > 0) {
    try {
      t.SetTextAlignmentPoint(points);
    } catch (...) {
    }
  }
  return t;
}

std::string GetWinDir() { return "C:\\Windows"; }

void Cad_CriaEstiloTexto(const std::string& estilo) {
  cad::Document& d = Doc();
  try {
    // Add throws when the style exists; the existing style then keeps its own font file and is
    // made active anyway.
    cad::TextStyle& s = d.TextStyles().Add(estilo);
    s.SetFontFile(GetWinDir() + "\\fonts\\" + "arial.ttf");
  } catch (const cad::CadError&) {
  }
  d.SetActiveTextStyle(d.TextStyles().Item(estilo));
}

bool ForceForegroundWindow(cad::HWND hwnd) {
  if (hwnd == 0 || !Frente()) return false;
  return Frente()(hwnd);
}

bool MostraJanela(cad::HWND h) { return ForceForegroundWindow(h); }

UVolume::TPonto PontoDelaunay(const TDelaunay& TheMesh, Integer i) {
  UVolume::TPonto p;
  p.x = TheMesh.Vertex[i].x;
  p.y = TheMesh.Vertex[i].y;
  p.z = TheMesh.Vertex[i].z;
  return p;
}

// Scans vertex 1 through UltimoPonto, skipping invalid ones; the first within 0.01 on both axes, a
// square rather than a circle, wins, and -1 means none. With vertices at (0, 0) and (0.005,
// 0.005), the point (0.004, 0.004) gives vertex 1.
Integer IndicePontoDelaunay(const TDelaunay& TheMesh, double x, double y) {
  const Integer ultimo = TheMesh.UltimoPonto();
  for (Integer i = 1; i <= ultimo; ++i) {
    const dVertex& v = TheMesh.Vertex[i];
    if (v.invalido) continue;
    if (std::fabs(v.x - x) < 0.01 && std::fabs(v.y - y) < 0.01) return i;
  }
  return -1;
}
