/*
 * Multiplies and divides 16.16 numbers through 64-bit intermediates, saturating results that don't
 * fit.
 */
#include "lib/Fixed.h"

Fixed FixedMultiply(Fixed a, Fixed b) {
  int64_t product = static_cast<int64_t>(a) * b;
  int32_t high = static_cast<int32_t>(product >> 32);
  // 200.0 x 200.0 gives a high word of 40000, beyond the largest integer part, 32767.
  if (high >= 32768) return kFixedMax;
  if (high < -32768) return kFixedMin;
  return static_cast<Fixed>(static_cast<uint32_t>(static_cast<uint64_t>(product >> 16)));
}

Fixed FixedDivide(Fixed a, Fixed b) {
  bool negative = (a ^ b) < 0;
  // Unsigned negation also handles kFixedMin, whose magnitude no Fixed can hold.
  uint32_t ua = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  uint32_t ub = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  // Must precede the division: it also catches ub = 0.
  if ((ua >> 15) >= ub) return negative ? kFixedMin : kFixedMax;
  uint32_t q = static_cast<uint32_t>((static_cast<uint64_t>(ua) << 16) / ub);
  return static_cast<Fixed>(negative ? 0u - q : q);
}
