/*
 * Writes 32-bit numbers as decimal or hexadecimal text and draws repeatable pseudo-random numbers.
 * Both formatters run through FormatDigits and differ only in base and digit limit. The random
 * draws share g_random, so each one moves the sequence for every caller.
 */
#include "lib/Numbers.h"

namespace {

char* FormatDigits(uint32_t value, char* buffer, uint32_t flags, uint32_t base, uint32_t maxDigits) {
  uint32_t d = flags & 0xFF;
  if (d == 0 || d > maxDigits) d = maxDigits;
  char digits[10];
  for (uint32_t i = d; i-- > 0;) {
    uint32_t v = value % base;
    digits[i] = static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10);
    value /= base;
  }
  uint32_t first = 0;
  // The last digit is never skipped, so 0 still prints as 0.
  if (!(flags & kFormatLeadingZeros))
    while (first + 1 < d && digits[first] == '0') ++first;
  char* out = buffer;
  for (uint32_t i = first; i < d; ++i) *out++ = digits[i];
  if (!(flags & kFormatNoTerminator)) *out = 0;
  return out;
}

const uint32_t kResetTable[17] = {1, 1, 2, 3, 5, 8, 13, 21, 54, 75, 129, 204, 323, 527, 850, 1377, 2227};

struct RandomState {
  uint32_t table[17];
  int i, j;
  uint32_t sum;
};

RandomState MakeReset() {
  RandomState s{};
  for (int k = 0; k < 17; ++k) s.table[k] = kResetTable[k];
  s.i = 16;
  s.j = 4;
  s.sum = 0;
  return s;
}

RandomState g_random = MakeReset();

}  // namespace

// Taking the last d digits is reducing modulo base^d, which is what digit extraction does.
char* FormatDecimal(uint32_t value, char* buffer, uint32_t flags) { return FormatDigits(value, buffer, flags, 10, 10); }
char* FormatHex(uint32_t value, char* buffer, uint32_t flags) { return FormatDigits(value, buffer, flags, 16, 8); }

uint32_t Random(uint32_t n) {
  RandomState& s = g_random;
  s.table[s.i] += s.table[s.j];
  s.sum += s.table[s.i];
  s.i = s.i == 0 ? 16 : s.i - 1;
  s.j = s.j == 0 ? 16 : s.j - 1;
  uint32_t r = s.sum & 0xFFFF;
  // Scales 16 bits to n + 1 values: for n = 9, r = 0x8000 gives 5. n = 65535 makes range 0, and r
  // is returned whole.
  uint32_t range = (n + 1) & 0xFFFF;
  if (range == 0) return r;
  return (r * range) >> 16;
}

void ResetRandom() {
  // With the extra draw the sequence begins one number later than it does at program start.
  g_random = MakeReset();
  Random(0);
}

int32_t RandomSigned(uint32_t n) { return static_cast<int32_t>(Random(2 * n)) - static_cast<int32_t>(n); }
