/*
 * Toggles, zooms and draws the map. MapScreenInput keeps its state: the map flag in the player's
 * flags, the centre in mapX and mapY, and MapScale. DrawMapScreen reads that state, turns level
 * coordinates into pixels from the window's centre through ToMap, and passes them to DrawMapLine,
 * which clips them. InitMapScreen resets the flag, the scale and the remembered input.
 */
#include "game/MapScreen.h"

#include <cstdlib>

#include "game/GameFlow.h"
#include "game/Level.h"
#include "game/Player.h"
#include "game/Settings.h"
#include "game/Shell.h"
#include "game/StatusBar.h"
#include "game/Things.h"
#include "lib/Display.h"
#include "lib/Input.h"
#include "lib/Numbers.h"
#include "lib/Palette.h"
#include "lib/ResourceFile.h"
#include "lib/Text.h"

Fixed MapScale = kFixedOne;

namespace {

// 16.16 factors applied once per step, about 0.98 and 1.02. From scale 1 it takes about 35 steps
// to reach the lower limit and 72 to reach the upper.
constexpr Fixed kZoomOut = 64222, kZoomIn = 0x10500;
constexpr int kZoomInKey = 12, kZoomOutKey = 13;  // key codes of '-' and '='
constexpr Fixed kArrowLength = 32 * kFixedOne;
constexpr uint32_t kPanelWeapons[6] = {1, 2, 3, 5, 6, 7};
constexpr int kPanelX[6] = {12, 114, 218, 326, 432, 536};
constexpr int kPanelY = 430;

uint32_t g_previousMapInput = 0;
bool g_follow = true;

// The blank frame is shown before the palette changes; in the other order the old picture would
// appear in the new colours.
void SwitchTo(uint32_t palette) {
  ClearScreenTo(0);
  ShowFrame();
  ShowPaletteResource(palette);
}

bool KeyDown(int code) { return (KeyStates[code] & kKeyHeld) != 0; }

struct MapPoint {
  int x, y;
};

// Drops the fraction of the distance, then scales in 64 bits: 100 units at scale 0x18000 give 150
// pixels. In 32 bits the product would overflow from 8192 units at scale 4.
MapPoint ToMap(Fixed x, Fixed y) {
  return MapPoint{static_cast<int>((static_cast<int64_t>((x - Player.mapX) >> 16) * MapScale) >> 16),
                  static_cast<int>((static_cast<int64_t>((y - Player.mapY) >> 16) * MapScale) >> 16)};
}

// The images are drawn unclipped: only one that fits its resource and the screen.
const uint8_t* FittingShape(const uint8_t* list, uint32_t size, uint32_t n, uint32_t shapeAt, int x, int y) {
  const uint8_t* entry = ShapeListEntryChecked(list, size, n, shapeAt);
  if (!entry) return nullptr;
  // A nonzero shapeAt means the entry opens with two signed 16-bit offsets, low byte first, that
  // shift the image. The bytes FE FF are -2, which at x 0 falls off the screen, so the image is
  // refused.
  if (shapeAt) {
    x += static_cast<int16_t>(entry[0] | entry[1] << 8);
    y += static_cast<int16_t>(entry[2] | entry[3] << 8);
  }
  const uint8_t* shape = entry + shapeAt;
  int w = static_cast<int>(ShapeWidth(shape)), h = static_cast<int>(ShapeHeight(shape));
  if (x < 0 || y < 0 || x + w > ScreenWidth || y + h > ScreenHeight) return nullptr;
  return entry;
}

void DrawLines() {
  for (uint32_t i = 0; i < Level.lineCount; ++i) {
    const Line& line = Level.lines[i];
    if (!(line.flags & kLineSeen) || (line.flags & kLineNotOnMap)) continue;
    MapPoint a = ToMap(line.x1, line.y1), b = ToMap(line.x2, line.y2);
    // Skips a line only when both ends lie beyond the same edge. One that passes outside a corner
    // still goes on, and DrawMapLine plots none of its pixels.
    if ((a.y > kMapCentreY && b.y > kMapCentreY) || (a.y < -kMapCentreY && b.y < -kMapCentreY) ||
        (a.x > kMapCentreX && b.x > kMapCentreX) || (a.x < -kMapCentreX && b.x < -kMapCentreX))
      continue;
    DrawMapLine(a.x, a.y, b.x, b.y, kMapLineColour);
  }
}

void DrawArrow(const Thing* body) {
  MapPoint at = ToMap(body->x, body->y);
  Fixed r = FixedMultiply(kArrowLength, MapScale);
  uint32_t a = body->angle >> kFineAngleShift;
  auto corner = [&](uint32_t fine) {
    fine %= kFineAngles;
    return MapPoint{at.x + (FixedMultiply(FineCosine[fine], r) >> 16), at.y + (FixedMultiply(FineSine[fine], r) >> 16)};
  };
  // The tip points along the player's angle and the other two corners lie behind it. Adding
  // kFineAngles before subtracting keeps a small angle from going below zero; corner then wraps it
  // back into the tables.
  MapPoint tip = corner(a), b = corner(a + kFineAngles - 3072), c = corner(a + kFineAngles - 5120);
  DrawMapLine(c.x, c.y, b.x, b.y, kMapArrowColour);
  DrawMapLine(b.x, b.y, tip.x, tip.y, kMapArrowColour);
  DrawMapLine(tip.x, tip.y, c.x, c.y, kMapArrowColour);
}

void DrawPanel(const uint8_t* list, uint32_t size) {
  SelectFont(kMapFont);
  for (int i = 0; i < 6; ++i) {
    uint32_t weapon = kPanelWeapons[i];
    if (!Player.ownedWeapons[weapon]) continue;
    if (list && FittingShape(list, size, static_cast<uint32_t>(i) + 2, 4, kPanelX[i], kPanelY))
      DrawPlacedShape(kPanelX[i], kPanelY, ShapeListEntry(list, static_cast<uint32_t>(i) + 2));
    uint32_t type = WeaponAmmoType(weapon);
    // A weapon without a valid ammunition type keeps its icon but gets no count. A missing icon
    // does not hold back the count.
    if (type >= kAmmoTypeCount) continue;
    char text[16];
    FormatDecimal(Player.ammo[type], text, 0);
    SetPen(kPanelX[i] + 60, 460);
    DrawString(text);
  }
  ReleaseFont();
}

}  // namespace

void InitMapScreen() {
  Player.flags &= ~kPlayerFlagMap;
  MapScale = kFixedOne;
  // A map button already held at this point does not count as a new press.
  g_previousMapInput = InputMask;
  g_follow = true;
}

void MapScreenInput(PlayerState* p) {
  uint32_t newly = InputMask & ~g_previousMapInput;
  // Updated before any return, so a button held while the map is closed or the player is dead is
  // not taken for a new press later.
  g_previousMapInput = InputMask;
  if (p->state != kPlayerAlive) {
    if (p->flags & kPlayerFlagMap) {
      p->flags &= ~kPlayerFlagMap;
      SwitchTo(kViewPalette);
    }
  } else if (newly & kInputMap) {
    p->flags ^= kPlayerFlagMap;
    SwitchTo((p->flags & kPlayerFlagMap) ? kMapPalette : kViewPalette);
  }
  if (!(p->flags & kPlayerFlagMap)) return;
  if (g_follow && p->thing) {
    p->mapX = p->thing->x;
    p->mapY = p->thing->y;
  }
  if ((InputMask & kInputStrafeRight) || KeyDown(kZoomOutKey)) {
    for (uint32_t i = 0; i < TickStep; ++i) {
      MapScale = FixedMultiply(MapScale, kZoomOut);
      if (MapScale < kMinMapScale) {
        MapScale = kMinMapScale;
        break;
      }
    }
  }
  if ((InputMask & kInputStrafeLeft) || KeyDown(kZoomInKey)) {
    for (uint32_t i = 0; i < TickStep; ++i) {
      MapScale = FixedMultiply(MapScale, kZoomIn);
      if (MapScale >= kMaxMapScale) {
        MapScale = kMaxMapScale;
        break;
      }
    }
  }
}

void DrawMapScreen() {
  TextState saved;
  SaveTextState(&saved);
  uint32_t size = 0;
  const uint8_t* list = LockShapeResource(kMapImages, &size);
  if (list && FittingShape(list, size, 0, 4, 0, 0)) DrawPlacedShapeOpaque(0, 0, ShapeListEntry(list, 0));
  DrawLines();
  if (Player.thing) DrawArrow(Player.thing);
  // Drawn after the lines and the arrow so that it lies over them. Its shape starts at the entry
  // itself, hence the 0 where the other images have 4.
  if (list && FittingShape(list, size, 1, 0, 0, 0)) DrawShapeTransparent(0, 0, ShapeListEntry(list, 1));
  DrawPanel(list, size);
  if (list) ReleaseResource(kMapImages, kTypeGraphics);
  RestoreTextState(&saved);
}

void DrawMapLine(int x1, int y1, int x2, int y2, uint8_t colour) {
  // Window coordinates, y downward; 64-bit, so a line far outside cannot wrap.
  int64_t x = static_cast<int64_t>(x1) + kMapCentreX, y = kMapCentreY - static_cast<int64_t>(y1);
  const int64_t endX = static_cast<int64_t>(x2) + kMapCentreX, endY = kMapCentreY - static_cast<int64_t>(y2);
  auto plot = [&] {
    if (x >= 0 && y >= 0 && x < kMapWindowWidth && y < kMapWindowHeight)
      PlotPixel(static_cast<int>(x) + kMapWindowLeft, static_cast<int>(y) + kMapWindowTop, colour);
  };
  plot();
  const int64_t dx = std::llabs(endX - x), dy = std::llabs(endY - y);
  const int stepX = endX < x ? -1 : 1, stepY = endY < y ? -1 : 1;
  // Along the longer axis, a step across the shorter one each time the error reaches
  // the longer delta.
  const bool alongX = dx >= dy;
  const int64_t longer = alongX ? dx : dy, shorter = alongX ? dy : dx;
  int64_t error = 0;
  // For deltas 5 and 2 the error runs 2, 4, 6, 3, 5, so the shorter axis steps at the third and
  // fifth pixels and the line ends exactly on its end point. A line of no length gets just the
  // pixel plotted above.
  for (int64_t i = 0; i < longer; ++i) {
    (alongX ? x : y) += alongX ? stepX : stepY;
    error += shorter;
    if (error >= longer) {
      error -= longer;
      (alongX ? y : x) += alongX ? stepY : stepX;
    }
    plot();
  }
}
