// The two remap tables the translucent and ghost draw modes read (TranslucentTable and
// GhostTable, Sprites.h): built from a palette by brightness, the largest of a colour's
// red, green and blue. Palette colour i fills entry i + 1; entry 0 stays 0, and entries
// beyond the palette keep what they held.
#pragma once

#include "platform/DataHandles.h"

// Four shades from the translucent index; colours darker than 63 map to 0.
void CreateTranslucentTable(DataHandle palette);
// Four shades from the ghost base colour.
void CreateGhostTable(DataHandle palette);
