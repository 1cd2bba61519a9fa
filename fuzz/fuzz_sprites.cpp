// The sprite renderer on arbitrary image bytes and requests: no read past the pixel
// data, no pixel written outside the object's visible rectangle, and the same bytes
// when the request is drawn again (from the image kept decoded).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/testing.h"
#include "platform/Sprites.h"

namespace {

// The live draw modes; a choice beyond them takes the mode byte as it is.
const uint8_t kModes[] = {0x01, 0x41, 0x04, 0x44, 0x08, 0x48, 0x84, 0xC4, 0x11, 0x51, 0x81, 0xC1};
constexpr size_t kHeader = 15;
constexpr uint8_t kSentinel = 0xA5;
constexpr int kGuard = 64;  // bytes the renderer keeps round its draw buffer

int16_t S16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    host::test::Start(host::test::TempDir("fuzz-sprites"), "glim2dx");
    InitDrawBuffers();
    for (int i = 0; i < 256; ++i) {
      TranslucentTable[i] = static_cast<uint8_t>(i ^ 0x5A);
      GhostTable[i] = static_cast<uint8_t>(i + 1);
    }
    return true;
  }();
  (void)started;
  if (size < kHeader) return 0;

  DrawRequest r{};
  r.flags = data[0] % 16 < 12 ? kModes[data[0] % 16] : data[1];
  r.width = S16(data + 2);
  r.height = S16(data + 4);
  r.clipLeft = static_cast<int8_t>(data[6]);
  r.clipRight = static_cast<int8_t>(data[7]);
  r.clipTop = static_cast<int8_t>(data[8]);
  r.clipBottom = static_cast<int8_t>(data[9]);
  r.screenX = S16(data + 10);
  r.screenY = S16(data + 12);
  GhostKeyColour = data[14];
  PaletteSlot slot{};
  slot.start = data[1];
  r.paletteSlot = &slot;
  r.colour = data[0];

  // The pixel data in a block of exactly its size.
  size_t n = size - kHeader;
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[n ? n : 1]);
  if (n) std::memcpy(pixels.get(), data + kHeader, n);

  static uint8_t first[kDrawBufferSize + 2 * kGuard];
  for (int pass = 0; pass < 3; ++pass) {
    std::memset(DrawBuffer - kGuard, kSentinel, kDrawBufferSize + 2 * kGuard);
    try {
      DrawObjectPixels(r, pixels.get(), static_cast<uint32_t>(n));
    } catch (const host::test::ProcessExit&) {
    }
    if (pass == 0)
      std::memcpy(first, DrawBuffer - kGuard, sizeof first);
    else if (std::memcmp(first, DrawBuffer - kGuard, sizeof first))
      std::abort();
  }

  // What the request may cover, when the renderer accepts it at all.
  bool clipped = r.flags & DRAW_CLIPPED;
  int64_t left = r.screenX, top = r.screenY;
  int64_t right = left + r.width - (clipped ? int64_t{r.clipLeft} + r.clipRight : 0);
  int64_t bottom = top + r.height - (clipped ? int64_t{r.clipTop} + r.clipBottom : 0);
  static uint8_t kept[kDrawWidth];
  std::memset(kept, kSentinel, sizeof kept);
  if (std::memcmp(DrawBuffer - kGuard, kept, kGuard) || std::memcmp(DrawBuffer + kDrawBufferSize, kept, kGuard))
    std::abort();
  for (int64_t y = 0; y < kDrawHeight; ++y) {
    const uint8_t* row = DrawBuffer + y * kDrawWidth;
    if (y < top || y >= bottom || left >= right) {
      if (std::memcmp(row, kept, kDrawWidth)) std::abort();
      continue;
    }
    int64_t a = std::clamp<int64_t>(left, 0, kDrawWidth), b = std::clamp<int64_t>(right, 0, kDrawWidth);
    if (std::memcmp(row, kept, static_cast<size_t>(a)) || std::memcmp(row + b, kept, static_cast<size_t>(kDrawWidth - b)))
      std::abort();
  }
  return 0;
}
