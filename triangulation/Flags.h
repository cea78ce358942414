#pragma once
// The flag bits of `Diversos`, kept by vertices and triangles alike, as masks.
#include <bit>
#include <cstdint>

// Selected (bit 1): drawn red, taken by the edit and filter commands.
inline constexpr uint8_t kDiversosSelecionado = 1u << 1;
// Hidden (bit 2): neither drawn, picked nor filtered.
inline constexpr uint8_t kDiversosEscondido = 1u << 2;
// No reference elevation found under the vertex by the volume (bit 4): drawn blue.
inline constexpr uint8_t kDiversosSemReferencia = 1u << 4;

// Bit numbers of the `Diversos` masks, for GetBit and friends (platform/Formatacao.h).
constexpr uint8_t kBitSelecionado = static_cast<uint8_t>(std::countr_zero(kDiversosSelecionado));
constexpr uint8_t kBitEscondido = static_cast<uint8_t>(std::countr_zero(kDiversosEscondido));
constexpr uint8_t kBitSemReferencia = static_cast<uint8_t>(std::countr_zero(kDiversosSemReferencia));
static_assert(kBitSelecionado == 1 && kBitEscondido == 2 && kBitSemReferencia == 4);
