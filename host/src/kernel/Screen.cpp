#include "kernel/Screen.h"

namespace host {

void ConvertFrame(const ScreenFrame& frame, uint32_t* out, int outPitch) {
  uint32_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = 0xFF000000u | (frame.palette ? frame.palette[i] : 0);
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* src = frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch;
    uint32_t* dst = out + static_cast<ptrdiff_t>(y) * outPitch;
    for (int x = 0; x < frame.width; ++x) dst[x] = lut[src[x]];
  }
}

}  // namespace host
