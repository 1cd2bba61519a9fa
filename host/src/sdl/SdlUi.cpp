// The host's own drawing of menus and dialogs on the sdl backend.
#include "sdl/SdlUi.h"

#include "kernel/Window.h"

namespace host::sdl {

int MenuBarHeight(HWND) { return 0; }
void DrawUi(HWND, SDL_Renderer*, int, POINT) {}
bool UiMouse(HWND, int, int, int, bool, bool) { return false; }
bool UiKey(HWND, SDL_Keycode, bool) { return false; }
void OpenMenu(HWND, bool, int) {}
HWND ViewHostOf(HWND top) {
  auto w = FindWindowObject(top);
  if (!w || !w->dialog) return top;
  for (HWND o = w->owner; o;) {
    auto ow = FindWindowObject(o);
    if (!ow) break;
    if (!ow->dialog && (ow->style & WS_VISIBLE)) return o;
    o = ow->owner;
  }
  return top;
}

}  // namespace host::sdl
