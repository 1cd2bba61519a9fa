// The program's entry and its message loop with the idle frame.
#include "frontend/ScreenManager.h"
#include "graphics/FrameStats.h"
#include "host/mmsystem.h"
#include "host/winmain.h"
#include "shell/Application.h"
#include "shell/Startup.h"

BYTE windowCreated = 0;
BYTE windowDestroyed = 0;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int cmdShow) {
  if (SingleInstanceCheck()) return 0;
  HWND window = AppStartup(instance, previous, cmdShow, GetCommandLine());
  windowCreated = window != nullptr;
  if (window) {
    if (theFrameStats.enabled) {
      ++theFrameStats.clockReads;
      theFrameStats.startTime = timeGetTime();
    }
    MSG msg;
    for (;;) {
      // Peeking returns at once when the queue is empty, which is when a frame runs; waiting
      // messages go first.
      if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      } else if (IdleFrame(theApp.mainWindow)) {
        // While the application is inactive this sleeps until a message arrives instead of
        // spinning.
        WaitMessage();
      }
    }
  }
  // The second call releases the atom taken by the first, also when no window was made.
  SingleInstanceCheck();
  return 0;
}

int IdleFrame(HWND window) {
  if (theApp.active) {
    ValidateRgn(window, nullptr);
    if (theApp.RequestedScreen == kScreenRunning) {
      GameFrame();
      LastScreenId = kScreenRunning;
    } else {
      UpdateScreens();
    }
    theFrameStats.CountFrame();
  }
  // Read after the frame, so a deactivation during it takes effect at once.
  return theApp.active ? 0 : 1;
}
