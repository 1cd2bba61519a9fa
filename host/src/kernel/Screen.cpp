#include "kernel/Screen.h"

#include <cstring>

#include "kernel/Display.h"

namespace host {

void ConvertFrame(const ScreenFrame& frame, uint32_t* out, int outPitch) {
  if (frame.depth == 16) {
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* src = frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch;
      uint32_t* dst = out + static_cast<ptrdiff_t>(y) * outPitch;
      for (int x = 0; x < frame.width; ++x)
        dst[x] = 0xFF000000u | display::Rgb565ToRgb(uint16_t(src[2 * x] | (src[2 * x + 1] << 8)));
    }
    return;
  }
  uint32_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = 0xFF000000u | (frame.palette ? frame.palette[i] : 0);
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* src = frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch;
    uint32_t* dst = out + static_cast<ptrdiff_t>(y) * outPitch;
    int x = 0;
    // Eight pixels a step from one 64-bit read: the table look-ups are the cost.
    for (; x + 8 <= frame.width; x += 8) {
      uint64_t v;
      std::memcpy(&v, src + x, 8);
      dst[x + 0] = lut[v & 0xFF];
      dst[x + 1] = lut[(v >> 8) & 0xFF];
      dst[x + 2] = lut[(v >> 16) & 0xFF];
      dst[x + 3] = lut[(v >> 24) & 0xFF];
      dst[x + 4] = lut[(v >> 32) & 0xFF];
      dst[x + 5] = lut[(v >> 40) & 0xFF];
      dst[x + 6] = lut[(v >> 48) & 0xFF];
      dst[x + 7] = lut[v >> 56];
    }
    for (; x < frame.width; ++x) dst[x] = lut[src[x]];
  }
}

}  // namespace host
