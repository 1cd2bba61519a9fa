/*
 * Draws the bar's images, the owned items, the health and the ammunition count over the frame.
 * LoadStatusBar must run before DrawStatusBar, because it saves the font and colours in
 * StatusBarText that each draw restores.
 */
#include "game/StatusBar.h"

#include <cstdio>

#include "game/Settings.h"
#include "game/Player.h"
#include "lib/Display.h"
#include "lib/ResourceFile.h"

bool StatusBarVisible = false;
TextState StatusBarText;

namespace {

// Indexed by weapon number. DrawStatusBar shows no count for a type of kAmmoTypeCount or more.
constexpr uint32_t kAmmoTypes[8] = {6, 0, 1, 0, 0, 2, 3, 4};

// Entries are drawn unclipped: only one that fits its resource and the screen.
void DrawEntry(const uint8_t* list, uint32_t size, uint32_t n, int x, int y) {
  // The 4 asks for the bytes before the shape as well: two signed 16-bit offsets, x then y, which
  // are added to the given position.
  const uint8_t* placed = ShapeListEntryChecked(list, size, n, 4);
  if (!placed) return;
  int left = x + static_cast<int16_t>(placed[0] | placed[1] << 8), top = y + static_cast<int16_t>(placed[2] | placed[3] << 8);
  int w = static_cast<int>(ShapeWidth(placed + 4)), h = static_cast<int>(ShapeHeight(placed + 4));
  if (left < 0 || top < 0 || left + w > ScreenWidth || top + h > ScreenHeight) return;
  DrawPlacedShape(x, y, placed);
}

void DrawCentred(const char* text, int centreX, int y) {
  SetPen(centreX - StringWidth(text) / 2, y);
  DrawString(text);
}

}  // namespace

uint32_t WeaponAmmoType(uint32_t weapon) { return weapon < 8 ? kAmmoTypes[weapon] : 8; }

void LoadStatusBar() {
  LoadResourceHandle(kStatusBarImages, kTypeGraphics);
  SelectFont(kStatusBarFont);
  ResetFontColours();
  SaveTextState(&StatusBarText);
  ReleaseFont();
}

void ReleaseStatusBar() { ReleaseResource(kStatusBarImages, kTypeGraphics); }

void UpdateStatusBarVisibility() { StatusBarVisible = ViewSize != 0; }

void DrawStatusBar() {
  if (!StatusBarVisible) return;
  RestoreTextState(&StatusBarText);
  uint32_t size = 0;
  const uint8_t* list = LockShapeResource(kStatusBarImages, &size);
  if (list) {
    DrawEntry(list, size, 0, 0, 0);
    DrawEntry(list, size, 1, 320, 0);
    // Entries 0 and 1 are the bar's two halves, so item i is drawn from entry i + 2.
    for (uint32_t i = 0; i < kItemCount; ++i)
      if (Player.items[kFirstShownItem + i]) DrawEntry(list, size, i + 2, 421, 347);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%u%%", Player.health);
  DrawCentred(text, 98, 405);
  uint32_t ammo = WeaponAmmoType(Player.currentWeapon);
  if (ammo < kAmmoTypeCount) {
    std::snprintf(text, sizeof text, "%u", Player.ammo[ammo]);
    DrawCentred(text, 542, 405);
  }
  // Skipped when the lock failed, as there is then nothing to give back; the numbers are drawn
  // either way.
  if (list) ReleaseResource(kStatusBarImages, kTypeGraphics);
  ReleaseFont();
}
