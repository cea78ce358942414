#pragma once
// The drawing commands run in the CAD program: the area pick and the cloud outline, the
// models and the area as 3D faces, the triangle exchange file for the contour command, and
// the volume table.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "cadlink/UCadLink.h"
#include "platform/Progress.h"
#include "triangulation/Delaunay.h"
#include "volume/UVolume.h"

// ---- area pick and cloud outline ----

// The polyline the user picks in the CAD program, closed, world coordinates, z 0; empty when
// anything fails (no program, nothing picked, an entity without coordinates).
UVolume::Tpontos SelecionaLinhanoAutoCAD();
// Takes the model's translation off every point.
void ReduzTranslacao(const TDelaunay& TheMesh, UVolume::Tpontos& area);
bool AdicionaPts(UVolume::Tpontos& pts, const UVolume::TPonto& pt);
// Brings the program's own window back after a pick in the CAD window.
void DefinirRestauraAplicacao(std::function<void()> f);
// The outline of the model's vertices (local coordinates): highest points of the slices of
// width `st` along x from west to east, then their lowest points back. The model itself is
// left as it is.
UVolume::Tpontos ContornoNuvem(const TDelaunay& m, UVolume::Extended st);

// ---- models and area ----

// Progress step for a model: HowMany / 30 rounded when above 1, else 0.
Integer PassoProgresso(Integer howMany);
// Draws both models as 3D faces on their layers and the area as a polyline. False when the
// CAD program did not answer (its message was shown).
bool DesenhaModelosNoCad(TDelaunay& material, TDelaunay& planoRef, const UVolume::Tpontos& area,
                         platform::IProgressBar& pb1, platform::IStatusBar& st1,
                         const std::function<void()>& repintaStatus);
// The area polyline on its layer, with the measured model's translation, or the reference's
// when both of the measured one are 0.
void DesenhaAreaNoCad(const TDelaunay& material, const TDelaunay& planoRef, const UVolume::Tpontos& area);

// ---- contour lines ----

// 23 characters: sign (blank or "-"), d.dddddddddddddd, "E", exponent sign, four digits.
std::string RealTri(UVolume::Extended v);
// The exchange file's content, CR LF line ends. `translacao` is added to the measured
// corners, which snap to a reference vertex within 0.01 in x and y.
std::string ConteudoDtmTri(int32_t versao, UVolume::Extended escala, const TDelaunay& planoRef,
                           const TDelaunay& materialAux, UVolume::Extended trX, UVolume::Extended trY,
                           UVolume::Extended trZ);
// The scale typed by the user: a whole number other than 0.
bool EscalaValida(const std::string& texto, int32_t& escala);
// "_curvas V" with nothing to erase, else "_curvas S V" / "_curvas N V".
std::string ComandoCurvas(bool selecaoVazia, bool apagar);

// ---- volume table ----

struct ValoresTabela {
  std::string corte, aterro, diferenca, fator, area, cota, rampa;  // texts as drawn
  bool comPlato = true;  // the platform tab is shown: seven columns
};
// Asks for the table's corner and draws it. False when no point was picked or the program
// did not answer.
bool CAD_DesenhaTabelaVolumes(const ValoresTabela& v);
