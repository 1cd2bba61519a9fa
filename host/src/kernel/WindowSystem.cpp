// Start-up of the window system, and the seam the display model presents through.
#include "kernel/Backend.h"
#include "kernel/Internal.h"
#include "kernel/Screen.h"
#include "kernel/Window.h"

namespace host {

void ResetWindowSystem() {
  ResetMessageQueue();
  ResetDialogs();
  ResetWindows();
  ResetMenus();
  ResetInput();
  ResetJoysticks();
  RegisterScriptKindsOfWindows();
  RegisterMenuScriptKinds();
  RegisterJoystickScriptKinds();
}

void NotifyPresented(HWND top, bool drawn) {
  NotePresented(drawn);
  if (FindWindowObject(top)) TheBackend().ShowPresented(top);
}

namespace test {

ShownPictures ShownPictureCounts() { return TheBackend().ShownPictureCounts(); }

}  // namespace test

}  // namespace host
