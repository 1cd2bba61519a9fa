#include "platform/SampleDecoders.h"

#include <cmath>
#include <cstring>

namespace {

struct FilterPair {
  double k0, k1;
};
constexpr FilterPair kFilters[4] = {{0.0, 0.0}, {0.9375, 0.0}, {1.796875, -0.8125}, {1.53125, -0.859375}};

constexpr double kMultiplier8 = 1.007843258;
constexpr double kMultiplier6 = 1.032226562;

// A signed 6-bit exponent e gives the scale 2^-e.
double BlockScale(uint8_t header) {
  const int e = (header & 0x3F) >= 32 ? (header & 0x3F) - 64 : (header & 0x3F);
  return std::ldexp(1.0, -e);
}

// One block's samples from its coded values (already as 16-bit words).
void DecodeBlock(int16_t* out, const int16_t* coded, uint8_t header, double multiplier, DecoderState* state) {
  const double scale = BlockScale(header);
  const FilterPair& f = kFilters[header >> 6];
  double s1 = state->s1, s2 = state->s2;
  for (int i = 0; i < kBlockSamples; ++i) {
    const double y = coded[i] * multiplier * scale + f.k0 * s1 + f.k1 * s2;
    s2 = s1;
    s1 = y;
    // The default rounding mode rounds ties to even; the unclamped value goes on.
    const double r = std::nearbyint(y);
    out[i] = static_cast<int16_t>(r > 32767.0 ? 32767 : r < -32768.0 ? -32768 : static_cast<int>(r));
  }
  state->s1 = s1;
  state->s2 = s2;
}

}  // namespace

void DecodeBlocks8(int16_t* destination, const uint8_t* source, int blocks, DecoderState* state) {
  for (int b = 0; b < blocks; ++b) {
    uint8_t block[kBlock8Bytes];
    std::memcpy(block, source + static_cast<size_t>(b) * kBlock8Bytes, sizeof block);
    int16_t coded[kBlockSamples];
    for (int i = 0; i < kBlockSamples; ++i) coded[i] = static_cast<int16_t>(static_cast<int8_t>(block[1 + i]) * 256);
    DecodeBlock(destination + static_cast<size_t>(b) * kBlockSamples, coded, block[0], kMultiplier8, state);
  }
}

void DecodeBlocks6(int16_t* destination, const uint8_t* source, int blocks, DecoderState* state) {
  for (int b = 0; b < blocks; ++b) {
    uint8_t block[kBlock6Bytes];
    std::memcpy(block, source + static_cast<size_t>(b) * kBlock6Bytes, sizeof block);
    int16_t coded[kBlockSamples];
    // Four 6-bit codes in each three bytes, most significant bits first; a code is
    // the top six bits of a 16-bit word.
    for (int g = 0; g < 8; ++g) {
      const uint32_t bits = static_cast<uint32_t>(block[1 + 3 * g]) << 16 | block[2 + 3 * g] << 8 | block[3 + 3 * g];
      for (int k = 0; k < 4; ++k)
        coded[4 * g + k] = static_cast<int16_t>(static_cast<uint16_t>(((bits >> (18 - 6 * k)) & 0x3F) << 10));
    }
    DecodeBlock(destination + static_cast<size_t>(b) * kBlockSamples, coded, block[0], kMultiplier6, state);
  }
}
