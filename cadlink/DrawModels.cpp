/*
 * Draws the measured and reference triangulations and the calculation area into the CAD drawing,
 * each on its own layer, while a 30-step progress bar and the first status panel follow the work.
 */
#include <cmath>

#include "cadlink/CadCommands.h"
#include "platform/DelphiNum.h"
#include "platform/Dialogs.h"
#include "platform/Formatacao.h"

// Triangles per progress step, so about 30 steps cover the model: 3000 gives 100, 45 gives 2; at
// 30 or fewer it is 0, and then every triangle advances the bar.
Integer PassoProgresso(Integer howMany) {
  const double a = static_cast<double>(howMany) / 30;
  return a > 1 ? static_cast<Integer>(std::nearbyint(a)) : 0;
}

void DesenhaAreaNoCad(const TDelaunay& material, const TDelaunay& planoRef, const UVolume::Tpontos& area) {
  Cad_CriaLayerAtivo("Área de Cálculo de Volume", 2);
  UVolume::Extended tx = material.TranslacaoX, ty = material.TranslacaoY;
  // The measured model's translation is used unless both of its components are zero; then the
  // reference model's.
  if (tx == 0 && ty == 0) {
    tx = planoRef.TranslacaoX;
    ty = planoRef.TranslacaoY;
  }
  // No area yet (nothing opened or picked): nothing to draw.
  if (area.Length() >= 2) Cad_DesenhaPolilinha(area, tx, ty);
}

bool DesenhaModelosNoCad(TDelaunay& material, TDelaunay& planoRef, const UVolume::Tpontos& area,
                         platform::IProgressBar& pb1, platform::IStatusBar& st1,
                         const std::function<void()>& repintaStatus) {
  const auto estado = [&](const std::string& t) {
    st1.SetPanelText(0, Traduz(t));
    if (repintaStatus) repintaStatus();
  };
  pb1.SetMin(0);
  pb1.SetMax(30);
  pb1.SetPosition(0);
  pb1.SetVisible(true);
  Integer qt = PassoProgresso(material.HowMany);
  Integer cont = 0, pos = 0;
  // Moves the bar one step each time cont reaches qt.
  const auto avanca = [&] {
    if (++cont >= qt) {
      cont = 0;
      pb1.SetPosition(++pos);
    }
  };
  estado("Desenhando Triangulação: Medição ...");
  // Without an answer every drawing call would fail; stop with the program's message alone.
  if (!abrecad()) {
    estado("");
    pb1.SetVisible(false);
    return false;
  }
  Cad_CriaLayerAtivo("Triangulação_Medicão", 1);
  // Models with two or fewer triangle slots are skipped; deleted triangles still advance the bar
  // but are not drawn.
  if (material.HowMany > 2) {
    for (Integer i = 1; i <= material.HowMany; ++i) {
      avanca();
      if (!material.Triangle[i].Invalido) Cad_DesenhaTriangulo(material, i);
    }
  }
  Cad_CriaLayerAtivo("Triangulação_Referencia", 3);
  estado("Desenhando Triangulação: Referência ...");
  if (planoRef.HowMany > 2) {
    qt = PassoProgresso(planoRef.HowMany);
    // The counters restart so the bar runs again from zero for the reference model.
    cont = pos = 0;
    pb1.SetPosition(0);
    for (Integer i = 1; i <= planoRef.HowMany; ++i) {
      avanca();
      if (!planoRef.Triangle[i].Invalido) {
        Cad_DesenhaTriangulo(planoRef, i);
        pb1.SetPosition(++pos);
      }
    }
  }
  // The area and the closing steps also when the reference has no triangles to draw.
  DesenhaAreaNoCad(material, planoRef, area);
  estado("");
  pb1.SetVisible(false);
  platform::ShowMessage("Triangulação desenhada com sucesso!!");
  return true;
}
