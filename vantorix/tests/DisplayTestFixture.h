// Shared by the display's in-process tests: a fresh headless host and display, and
// a plain game window for the display to come up on.
#pragma once

#include "graphics/Presentation.h"
#include "host/screen.h"
#include "host/testing.h"
#include "ShellTestFixture.h"

inline LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

inline HWND StartDisplayTest() {
  host::test::Start(DX_PROGRAM_DIR, "vantorix");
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
