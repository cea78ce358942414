#pragma once
// The flag bits of `Diversos`, kept by vertices and triangles alike, as masks.
#include <cstdint>

// Selected (bit 1): drawn red, taken by the edit and filter commands.
inline constexpr uint8_t kDiversosSelecionado = 1u << 1;
// Hidden (bit 2): neither drawn, picked nor filtered.
inline constexpr uint8_t kDiversosEscondido = 1u << 2;
// No reference elevation found under the vertex by the volume (bit 4): drawn blue.
inline constexpr uint8_t kDiversosSemReferencia = 1u << 4;
