// Decimal and hexadecimal number formatting and the library's random numbers.
#pragma once

#include <cstdint>

// Flags of the formatters: the low 8 bits are the digit count.
constexpr uint32_t kFormatLeadingZeros = 0x8000;
constexpr uint32_t kFormatNoTerminator = 0x4000;

// Writes the value's last d digits (d = flags & 0xFF, 1-10; 0 or more mean 10) and
// returns the position after the last digit written.
char* FormatDecimal(uint32_t value, char* buffer, uint32_t flags);
// The same with 1-8 upper-case hexadecimal digits (0 or more mean 8).
char* FormatHex(uint32_t value, char* buffer, uint32_t flags);

uint32_t Random(uint32_t n);  // 0..n
void ResetRandom();
int32_t RandomSigned(uint32_t n);  // -n..n
