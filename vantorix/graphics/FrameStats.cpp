/*
 * Turns counted frames into a frame rate roughly every five seconds, less the time the counting
 * itself takes. Calibrate measures those costs first, runs two game frames and then switches
 * counting off, so CountFrame returns 0 until the enabled flag is set again. Both work on the same
 * interval counters, which are cleared after each use. DrawEnergyText is separate and writes
 * straight to a GDI device context.
 */
#include "graphics/FrameStats.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/RenderState.h"
#include "host/mmsystem.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "world/MatchLog.h"
#include "world/Ratings.h"

CFrameStats theFrameStats;
char frameRateText[kFrameRateTextSize] = "";
BYTE energyTextOn = 1;

namespace {

constexpr DWORD kIntervalMs = 5000;
// timeGetTime ticks in whole milliseconds, so one call would measure as nothing; a long run is
// timed and divided.
constexpr int kCalibrationReads = 10000;
constexpr int kCalibrationTexts = 100;

// Costs and flags survive. The start time becomes 0, so a caller that begins a new interval must
// set it afterwards.
void ClearInterval(CFrameStats& s) {
  s.frames = s.clockReads = s.counts = 0;
  s.startTime = 0;
  s.updateTime = s.presentTime = 0;
}

}  // namespace

void CFrameStats::Reset() {
  ClearInterval(*this);
  startTime = timeGetTime();
}

double CFrameStats::CountFrame() {
  ++counts;
  if (!enabled) return 0;
  DWORD now = timeGetTime();
  // The unsigned difference stays right when the millisecond clock wraps past zero.
  if (now - startTime < kIntervalMs) return 0;
  // One counted frame is left out of the rate. With no costs, 151 frames in 5,000 ms give 5000 /
  // 150 = 33.3 ms a frame, shown as FPS 30.
  --frames;
  double e = frames;
  double elapsed = now - startTime;
  double usable = elapsed - clockReadCost * clockReads - countCost * counts - e * textCost;
  double fps = 0;
  // The idle frame also counts front-end frames that present nothing: an interval
  // with one game frame or none, or with no time left once the costs are taken off,
  // has no rate to show.
  if (e > 0 && usable > 0) {
    fps = 1.0 / (usable / e * 0.001);
    theApp.framesPerSecond = static_cast<int32_t>(std::floor(fps + 0.5));
    std::snprintf(frameRateText, sizeof frameRateText, "FPS %02d", theApp.framesPerSecond);
    LogMatchEventWith("framerate", "text=\"%s\"", frameRateText);
  }
  ClearInterval(*this);
  startTime = now;
  return fps;
}

void CFrameStats::Calibrate(HWND window, HDC dc) {
  if (!enabled) return;

  // What one clock read costs, at the finest timer period there is.
  TIMECAPS caps{};
  // Stays 0 when the timer's range cannot be read; then no period was begun and none must be
  // ended.
  UINT period = 0;
  if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
    period = caps.wPeriodMin < 1 ? 1 : caps.wPeriodMin;
    if (period > caps.wPeriodMax) period = caps.wPeriodMax;
    timeBeginPeriod(period);
  }
  DWORD begin = timeGetTime();
  for (int i = 0; i < kCalibrationReads; ++i) {
    ++clockReads;
    timeGetTime();
  }
  DWORD end = timeGetTime();
  clockReadCost = static_cast<double>(end - begin) / clockReads;
  if (period) timeEndPeriod(period);
  ClearInterval(*this);

  // What one counting step costs.
  begin = timeGetTime();
  for (int i = 0; i < kCalibrationReads; ++i) {
    ++counts;
    timeGetTime();
  }
  end = timeGetTime();
  countCost = static_cast<double>(end - begin) / counts;
  ClearInterval(*this);

  // What drawing the frame-rate text costs.
  std::snprintf(frameRateText, sizeof frameRateText, "FPS %02d", 30);
  UINT length = static_cast<UINT>(std::strlen(frameRateText));
  begin = timeGetTime();
  for (int i = 0; i < kCalibrationTexts; ++i) ExtTextOut(dc, 10, 0, 0, nullptr, frameRateText, length, nullptr);
  end = timeGetTime();
  textCost = (end - begin) * 0.001;
  ClearInterval(*this);

  ++clockReads;
  startTime = timeGetTime();
  for (int i = 0; i < 2; ++i) {
    ValidateRgn(window, nullptr);
    GameFrame();
  }
  // Has to come before the flag is cleared, or the two frames could not yield a rate.
  CountFrame();
  enabled = 0;
  clearGdiFrame = 0;
  LogMatchEventWith("calibrated", "clockReadCost=%.6f countCost=%.6f textCost=%.6f", clockReadCost, countCost,
                    textCost);
}

void DrawEnergyText(HDC dc) {
  if (!energyTextOn) return;
  char text[100];
  int y = RenderState.height - 20;
  int n = std::snprintf(text, sizeof text, "Dr0 E: %2.1f, Dr2 E: %2.1f", DromerEnergy(0), DromerEnergy(2));
  TextOut(dc, 10, y, text, n);
  n = std::snprintf(text, sizeof text, "Dr1 E: %2.1f, Dr3 E: %2.1f", DromerEnergy(1), DromerEnergy(3));
  // Right-aligned by reckoning 8 pixels a character: 22 characters on a width of 640 start at 640
  // - 176 - 10 = 454.
  TextOut(dc, RenderState.width - 8 * n - 10, y, text, n);
}
