// The frame rate behind "&Display Frame Rate" and the heads-up display's frame-rate
// text: frames and the game's own clock reads are counted, and every 5,000 ms turned
// into frames per second less what the counting costs (calibrated once at start-up).
// Also the GDI energy text the game frame draws while no DirectDraw display exists.
// Main thread only.
#pragma once

#include <cstdint>

#include "host/windows.h"

struct CFrameStats {
  // The frames per second of a finished interval; 0 while one runs or nothing was shown.
  double CountFrame();
  void Calibrate(HWND window, HDC dc);
  void Reset();

  int32_t frames = 0;
  int32_t clockReads = 0;
  int32_t counts = 0;
  DWORD startTime = 0;
  DWORD frameStart = 0;
  double clockReadCost = 0;
  double countCost = 0;
  double textCost = 0;
  double updateTime = 0;
  double presentTime = 0;
  BYTE enabled = 1;
  BYTE clearGdiFrame = 1;
};
extern CFrameStats theFrameStats;

constexpr int kFrameRateTextSize = 100;
// "FPS %02d" of the last interval: what the frame-rate text surface shows.
extern char frameRateText[kFrameRateTextSize];

// Set at start; nothing clears it.
extern BYTE energyTextOn;
void DrawEnergyText(HDC dc);
