#pragma once
// Display colours of the two displayed models and the per-triangle unit normals that light
// them. Pure: no Qt, no GL.
#include <array>
#include <cstdint>
#include <vector>

class TDelaunay;

namespace view {

struct TCor {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const TCor&) const = default;
};

using TNormal = std::array<float, 3>;

// One colour channel: 0 for a zero component, else trunc(255 * (component * factor)^0.8);
// any arithmetic failure gives 0.
uint8_t Adjust(double component, double factor);
// Visible-spectrum colour of a wavelength in nanometres (bands chosen by the rounded value).
TCor WavelengthToRGB(double wavelength);
// Colour of a fraction along the ramp, violet (0) to red (1). A fraction that is not a
// number counts as 0; beyond the ends it stays at the nearer end.
TCor RainbowColor(double t);
// Colour of a triangle by its slope: 0 degrees violet, 90 degrees and more red.
TCor CorInclinacao(const TNormal& n);

// Rainbow colour of vertex i of a on the elevation range of a and b.
TCor InterpolaCor(const TDelaunay& a, const TDelaunay& b, int32_t i, bool adicionaVermelho);

// Display colours of one model: red when selected, else its file colour or (spectrum) the
// rainbow over the range shared with the other model. A model without extra colours or with
// 3 or fewer vertex slots is left as it is.
void DefinirCoresModelo(TDelaunay& m, const TDelaunay& outro, bool spectrum, bool adicionaVermelho);

// Unit normals of the model's triangles into normals (from entry 1; HowMany + extra entries).
// A model with one triangle or none keeps the array it had. A zero-area triangle gets (0,0,0).
void CalculaNormais(const TDelaunay& m, std::vector<TNormal>& normals, int32_t extra);

}  // namespace view
