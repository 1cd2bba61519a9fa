// The seam between the display model (surfaces, DCs, palettes: what a program has
// presented) and the window system (which shows it in a window, or keeps it headless).
#pragma once

#include <cstdint>

#include "host/wintypes.h"

namespace host {

struct ScreenFrame {
  int width = 0;
  int height = 0;
  const uint8_t* pixels = nullptr;  // 8-bit indices or 16-bit 5:6:5 words, `pitch` bytes a row
  int pitch = 0;
  int depth = 8;                      // 8 or 16
  const uint32_t* palette = nullptr;  // 256 entries, 0x00RRGGBB
  uint64_t serial = 0;                // grows with each presentation
  // The pixels' own version, new only when they changed (colours aside); the last
  // change made version `since` into this one and touched rows [changedFrom, changedTo).
  uint64_t version = 0, since = 0;
  int changedFrom = 0, changedTo = 0;
};

// The picture of a top-level window as last presented; false when it has none yet.
// Valid until the next presentation.
bool GetPresentedFrame(HWND top, ScreenFrame& out);

// Converts a frame to 32-bit pixels (0xFFRRGGBB) through its palette (8-bit) or by
// widening its 5:6:5 words (16-bit); `outPitch` in pixels.
void ConvertFrame(const ScreenFrame& frame, uint32_t* out, int outPitch);
// An 8-bit frame converted and scaled in one pass: output pixel (x, y) is the frame's
// pixel (columns[x], rows[y]), for `width` columns and `height` rows.
void ConvertFrameScaled(const ScreenFrame& frame, const int* columns, int width, const int* rows, int height,
                        uint32_t* out, int outPitch);

// Called by the display model each time a program presents to a top-level window.
// `drawn` false when only the colours changed.
void NotifyPresented(HWND top, bool drawn = true);

// Whether `top` holds the screen: its program has DirectDraw's exclusive full-screen
// level with a display mode set. A caption and a menu put back on the window (a
// paused game's) do not give the screen back: they show on the held screen.
bool HoldsScreen(HWND top);

}  // namespace host
