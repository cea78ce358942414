/*
 * Draws the cut/fill summary table at a point the user picks. The volumes are checked first, then
 * the pick and the CAD attachment. Only then is anything drawn, inside one undo mark, on the layer
 * TABELA_VOLUME with the ARIAL style. The table is a title, a band of column titles and one band
 * of values, each band two units high, with five columns, or seven when there is a plateau.
 */
#include "cadlink/CadCommands.h"
#include "platform/Dialogs.h"

namespace {
// A two-point polyline in drawing coordinates, with no translation added.
void Linha(double xa, double ya, double xb, double yb) {
  UVolume::Tpontos p;
  UVolume::TPonto a, b;
  a.x = xa;
  a.y = ya;
  b.x = xb;
  b.y = yb;
  p.Append(a);
  p.Append(b);
  Cad_DesenhaPolilinha(p, 0, 0);
}
}  // namespace

bool CAD_DesenhaTabelaVolumes(const ValoresTabela& v) {
  constexpr double esc = 1;
  constexpr int tm = 1;
  // An empty volume field (nothing calculated, or the result emptied by a new level, slope or
  // factor) formats as asterisks: such a table is no summary of a calculation.
  const auto semVolume = [](const std::string& t) { return t.empty() || t[0] == '*'; };
  if (semVolume(v.corte) || semVolume(v.aterro)) {
    platform::ShowMessage("Não há volumes calculados para o quadro. Desenho abortado!!!");
    return false;
  }
  MostraJanela(acad.hwnd);
  // A cancelled pick leaves nothing to place the table at: stop before anything is drawn.
  const std::optional<cad::Pt> pt = Cad_SelecionaCoordenadaManual("Selecione o local do Início da Tabela:");
  if (!pt) return false;
  if (!abrecad()) return false;
  cad::Document& d = acad.ole->ActiveDocument();
  d.StartUndoMark();
  try {
    d.Groups().Add("TABELA");
  } catch (const cad::CadError&) {
    d.Groups().Item("TABELA");
  }
  const double x0 = (*pt)[0], y0 = (*pt)[1];
  std::array<double, 8> bordas{};
  const double desloc[8] = {0, 18, 36, 60, 80, 100, 120, 140};
  // Column edges at fixed offsets from the picked x: at x0 = 100 they are 100, 118, 136, 160, 180,
  // 200, 220 and 240.
  for (int i = 0; i < 8; ++i) bordas[static_cast<size_t>(i)] = x0 + esc * desloc[i];
  // Without a plateau the last two titles and values, plateau level and slope, are left out.
  const int ncol = v.comPlato ? 7 : 5;
  if (!v.comPlato) bordas[7] = bordas[5];
  const auto borda = [&](int i) { return bordas[static_cast<size_t>(i)]; };

  Cad_CriaEstiloTexto("ARIAL");
  Cad_CriaLayerAtivo("TABELA_VOLUME", 7);
  // Rotation 90 gives horizontal text (0 rad) in Cad_InsereTexto.
  Cad_InsereTexto(AcPoint(x0, y0 + 2 * esc, 0), "Resumo de Corte/Aterro", "ARIAL", 1.5 * esc, 90, 9, 256);
  Linha(borda(0), y0, borda(ncol), y0);
  static const char* const titulos[7] = {"VOLUME DE CORTE",      "VOLUME DE ATERRO", "DIFERENÇA",
                                         "FATOR DE EMPOLAMENTO", "ÁREA COMUM (M2)",  "COTA DO PLATÔ",
                                         "RAMPA DO TALUDE"};
  for (int i = 0; i <= ncol; ++i) {
    Linha(borda(i), y0, borda(i), y0 - 4 * esc);
    if (i < ncol)
      Cad_InsereTexto(AcPoint((borda(i) + borda(i + 1)) / 2, y0 - esc, 0), titulos[i], "ARIAL", esc, 90, 10, 256);
  }
  Linha(borda(0), y0 - 2 * esc, borda(ncol), y0 - 2 * esc);
  // In the order of titles, so column i pairs titles[i] with valores[i].
  const std::string valores[7] = {v.corte, v.aterro, v.diferenca, v.fator, v.area, v.cota, v.rampa};
  double y = y0 - 2 * esc;
  for (int r = 0; r < tm; ++r) {
    for (int i = 0; i < ncol; ++i)
      Cad_InsereTexto(AcPoint((borda(i) + borda(i + 1)) / 2, y - esc, 0), valores[i], "ARIAL", esc, 90, 10, 256);
    Linha(borda(0), y, borda(ncol), y);
    y -= 2 * esc;
  }
  Linha(borda(0), y0 - 4 * esc, borda(ncol), y0 - 4 * esc);
  d.EndUndoMark();
  return true;
}
