#pragma once
// Formatting of every shown number, the hook for status and message texts, and the bit
// numbers of the `Diversos` flags (their masks are in triangulation/Flags.h).
#include <bit>
#include <cstdint>
#include <string>

#include "triangulation/Flags.h"

// Fixed-width text of a number or a text field.
// mode 0: no fill; 1: blanks on the right; 2: no fill, "********" shown as "0.0000  ";
// 3: blanks on the left, "********" shown as a zero with the given decimals.
// decimals 0 formats a text field; otherwise the text is read as a number (not a number: 0).
std::string arruma(const std::string& text, int32_t width, int32_t mode, int32_t decimals);

// The one place where status and message texts would be translated.
std::string Traduz(const std::string& text);

// Bit n means the mask 1 shl n, shifted in 32 bits (the shift count taken modulo 32, as the
// processor does); the byte operations drop the bits above 7.
bool GetBit(uint8_t value, uint8_t n);
void ClearBit(uint8_t& value, uint8_t n);
void SetBit(uint8_t& value, uint8_t n);
void InvertBit(uint8_t& value, uint8_t n);

// Bit numbers of the `Diversos` masks, for GetBit and friends.
constexpr uint8_t kBitSelecionado = static_cast<uint8_t>(std::countr_zero(kDiversosSelecionado));
constexpr uint8_t kBitEscondido = static_cast<uint8_t>(std::countr_zero(kDiversosEscondido));
constexpr uint8_t kBitSemReferencia = static_cast<uint8_t>(std::countr_zero(kDiversosSemReferencia));
static_assert(kBitSelecionado == 1 && kBitEscondido == 2 && kBitSemReferencia == 4);
