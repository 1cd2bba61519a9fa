// The start-up and shut-down callbacks of the application object, and the handler of
// failed allocations.
#include <new>

#include "graphics/Display.h"
#include "graphics/GPalette.h"
#include "graphics/Presentation.h"
#include "graphics/SoftRenderer.h"
#include "net/NetSession.h"
#include "net/NetSetup.h"
#include "shell/Application.h"
#include "shell/JoystickManager.h"
#include "shell/GdiHelpers.h"
#include "shell/Startup.h"

void InitApp() {
  if (theApp.mainWindow)
    InitLights();
  else
    AppErrorf(&theApp, "InitApp - Null window handle.");
}

void OutOfMemoryHandler() {
  // A box that cannot be built for want of memory must not bring us back here.
  static bool reporting = false;
  if (!reporting) {
    reporting = true;
    AppErrorf(&theApp, "operator new: the memory pool is empty.");
  }
  // Before the main window exists the fatal path returns; the program must still end
  // rather than have the allocation retried.
  ExitProcess(kFatalExitCode);
}

void AppShutdown(HWND) {
  if (theJoystickManager) {
    theJoystickManager->ReleaseAll();
    delete theJoystickManager;
    theJoystickManager = nullptr;
  }
  if (NetSetupState.started) EndNetSession(0);
  ShutdownWorld();
  if (thePalette) {
    DeleteGdiObject(thePalette->hpalette);
    delete thePalette;
    thePalette = nullptr;
  }
  DDReleaseAll();
  FreeSpanBuffers();
  ClipCursorToWindow(nullptr);
  while (ShowCursor(TRUE) < 0) {
  }
  PostQuitMessage(0);
}

void AppExit() {
  SingleInstanceCheck();
  // A fatal end reports failure; a quit the player confirmed ends as a normal exit.
  UINT code = theApp.FatalEnd() ? kFatalExitCode : 0;
  if (theApp.mainWindow && !DestroyWindow(theApp.mainWindow)) {
    DWORD error = GetLastError();
    ExitProcess(error ? error : kFatalExitCode);
  }
  ExitProcess(code);
}
