// The heads-up display of a match: its surfaces made once at display start-up into
// the display state, placed from the render size, and drawn over each match frame.
// Main thread only.
#pragma once

#include <cstdint>
#include <new>

#include "graphics/DDBar.h"
#include "graphics/Display.h"
#include "host/windows.h"

class CDDText;

// A damage bar: a segmented bar of its own kind.
class CDamageBar : public CDDBar {
 public:
  using CDDBar::CDDBar;
  ~CDamageBar() override;
};

// Heads-up display surfaces made into the display state; answers their bytes.
int CreateHUDSurfaces();
int CreateHUDText();
int CreateRadarIndicators();
int CreateSpeedMeters();
int CreateDamageBars();
void LayoutHudSurfaces();

// The frame-rate text, every frame; the rest only while the display is shown.
void DrawFrameRate(BYTE visible);
void DrawHud();
void DrawRadar();
void DrawMultiplier();
void DrawClock();

extern char HudFontFace[64];
extern const char* HudFontFile;  // the full path that was added
extern POINT HudClockPosition;
extern POINT HudFrameRatePosition;
extern const POINT HudMargin;
extern const POINT HudFrameRateOffset;
constexpr int kHudClockTextSize = 64;
extern char HudClockText[kHudClockTextSize];
extern const POINT RokIndicatorPositions[8];

// What the overlay keeps between frames, back to its start values.
void ResetHudFrameState();

// The heads-up display's allocations, one per object; a test sets the number of
// the one that fails (0 the first), -1 for none.
extern int hudFailingAllocation;
extern int hudAllocations;
template <typename T, typename... Args>
T* NewHudObject(Args&&... args) {
  if (hudAllocations++ == hudFailingAllocation) return nullptr;
  return new (std::nothrow) T(static_cast<Args&&>(args)...);
}
