// Stands in for the display model until it is built.
#include "host/wingdi.h"
#include "kernel/Handles.h"
#include "kernel/Screen.h"

namespace host {
bool GetPresentedFrame(HWND, ScreenFrame&) { return false; }
}  // namespace host

HDC GetDC(HWND window) { return host::MakeHandle<HDC>(0x40000000u | host::HandleId(window)); }
int ReleaseDC(HWND, HDC) { return 1; }
