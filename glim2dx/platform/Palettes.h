// Palette slots: the runs of the 256-entry display palette that game palettes hold.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

constexpr int kPaletteSlots = 3;
// Set in a slot's start while the slot was moved during the current tick.
constexpr uint32_t PALETTE_MOVED = 0x8000;

struct PaletteSlot {
  DataHandle handle;  // 0: free
  int32_t useCount;
  uint32_t start;  // first display-palette entry of the run, with PALETTE_MOVED
  int32_t count;
  int32_t fading;
  uint32_t colours[256];
};
