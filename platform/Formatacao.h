#pragma once
// Formatting of every shown number, the hook for status and message texts, and the bit
// operations on a flag byte.
#include <cstdint>
#include <string>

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
