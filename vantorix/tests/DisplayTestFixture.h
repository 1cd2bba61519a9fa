// Shared by the display's in-process tests: a fresh headless host and display, and
// a plain game window for the display to come up on.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/DDSurface.h"
#include "graphics/Display.h"
#include "graphics/Presentation.h"
#include "host/ddraw.h"
#include "host/screen.h"
#include "host/testing.h"
#include "ShellTestFixture.h"

inline LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

inline HWND StartDisplayTest(const std::string& programDir = DX_PROGRAM_DIR) {
  host::test::Start(programDir, "vantorix");
  SetDataFolders(host::ProgramInstance());  // the heads-up display's bitmaps
  host::test::ResetDisplay();
  ResetSwitches();
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainWindowProc;
  wc.hInstance = host::ProgramInstance();
  wc.lpszClassName = "DisplayTest";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "DisplayTest", "Vantorix", WS_BORDER, 0, 0, 640, 480, nullptr, nullptr,
                               host::ProgramInstance(), nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  mainWindow = window;
  gameOwnsScreen = false;
  return window;
}

// One pixel of a surface, read through a lock.
inline uint8_t SurfacePixelAt(IDirectDrawSurface* surface, int x, int y) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
  uint8_t v = static_cast<uint8_t*>(d.lpSurface)[y * d.lPitch + x];
  surface->Unlock(nullptr);
  return v;
}

// The display's heads-up display objects deleted and their slots cleared, the display
// kept: for tests of a bare display, and of the heads-up display's creation.
inline void DeleteHudSurfaces() {
  HudSurfaces& h = DisplayState.hud;
  CDDSurface** slots[] = {&h.ScoreTextA,   &h.ScoreTextB,    &h.ClockText,       &h.MultiplierText, &h.SpeedMeter,
                          &h.NetworkIcon,  &h.MessageBorder, &h.MessageText,     &h.LogoBorderA,    &h.LogoBorderB,
                          &h.LogoA,        &h.LogoB,         &h.ShotCameraFrame, &h.Reticle,        &h.PassMeter,
                          &h.ShotPowerMeter, &h.Radar,       &h.PeriodBorder,    &h.PeriodLight,    &DisplayState.fpsText,
                          &DisplayState.pauseText};
  for (CDDSurface** slot : slots) {
    delete *slot;
    *slot = nullptr;
  }
  for (CDDSurface*& bar : h.DamageBars) {
    delete bar;
    bar = nullptr;
  }
  for (CDDSurface*& indicator : DisplayState.rokIndicators) {
    delete indicator;
    indicator = nullptr;
  }
}
