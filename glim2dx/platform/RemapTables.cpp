/*
 * Each table is made by passing Build a rule that turns a colour's brightness into a palette
 * index; when the palette data cannot be read, the table stays as it was.
 */
#include "platform/RemapTables.h"

#include <algorithm>

#include "platform/Palettes.h"
#include "platform/Sprites.h"
#include "runtime/Background.h"

namespace {

int Brightness(uint32_t c) { return std::max({static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                              static_cast<int>((c >> 16) & 0xFF)}); }

template <class Shade>
void Build(uint8_t* table, DataHandle palette, Shade shade) {
  int32_t count = 0;
  uint32_t colours[256];
  if (!ReadPaletteData(palette, count, colours)) return;
  table[0] = 0;
  for (int i = 0; i < count; ++i) table[i + 1] = static_cast<uint8_t>(shade(Brightness(colours[i])));
}

}  // namespace

void CreateTranslucentTable(DataHandle palette) {
  const int32_t index = GetTranslucentIndex();
  Build(TranslucentTable, palette, [index](int m) {
    // Brightness 63 gives s = 1 and 252 to 255 give 4, so 200 gives 3 and maps to index + 2.
    int s = m / 63;
    return s == 0 ? 0 : (index + s - 1) & 0xFF;
  });
}

void CreateGhostTable(DataHandle palette) {
  const int32_t base = GetGhostColour();
  Build(GhostTable, palette, [base](int m) { return (base + m / 64) & 0xFF; });
}
