// The display object: one thing shown in the play area (a background, a film's reel,
// the cursor, a character of text, a window's rectangle). Objects of a playfield are
// linked into its display list, ascending by depth.
#pragma once

#include <cstdint>

#include "platform/ClipRects.h"
#include "platform/DataHandles.h"
#include "platform/Palettes.h"

// Flag bits beyond the draw mode (the low byte, see Sprites.h).
constexpr uint32_t OBJECT_FLIPPED_Y = 0x20;
constexpr uint32_t OBJECT_FIXED = 0x100;  // screen position, not scrolled with the playfield
constexpr uint32_t OBJECT_CHANGED = 0x200;  // still to be redrawn

struct DisplayObject {
  DisplayObject* link;  // next in the display list
  DisplayObject* nextPart;
  int32_t x;  // 16.16 playfield position of the image's left edge
  int32_t y;
  int32_t depth;
  ClipRect drawn;  // where it was last drawn, within its playfield's window; all 0: nowhere
  uint32_t flags;
  PaletteSlot* paletteSlot;
  uint32_t colour;  // solid rectangles: colour number counted from 1
  int32_t width;
  int32_t height;
  DataHandle imageData;
  DataHandle image;
  DataHandle frame;
  DataHandle frameApplied;
};
