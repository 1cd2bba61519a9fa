// The game's own pointer as the program's screenshots show it, at a point of the play area.
#pragma once

#include <cstdint>

#include "host/testing.h"
#include "platform/DDraw.h"
#include "tools/glim2dx/Art.h"

namespace glimtest {

// The game's own pointer (either frame of the cursor film) with its tip at (x, y) of
// the play area.
inline bool PointerAt(const host::test::Bmp8& shot, int x, int y) {
  for (int frame : {0, 1}) {
    const glimdata::IndexedPicture p = glimdata::PointerPicture(frame);
    bool all = true;
    for (int py = 0; py < p.height && all; ++py)
      for (int px = 0; px < p.width && all; ++px)
        if (const uint8_t c = p.At(px, py)) all = shot.Index(x + px, y + py + kPlayAreaTop) == c;
    if (all) return true;
  }
  return false;
}

}  // namespace glimtest
