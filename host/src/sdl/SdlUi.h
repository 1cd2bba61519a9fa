// The host's own drawing of menus and dialogs over a window on the sdl backend.
#pragma once

#include <SDL2/SDL.h>

#include "host/wintypes.h"

namespace host::sdl {

// Height of the menu bar strip drawn above the picture, in program pixels; 0 for none.
int MenuBarHeight(HWND top);
// Draws the menu bar, an open menu and the dialogs shown over `top`, in program pixels
// (into the window's canvas, which is scaled into the window after); the picture
// starts `strip` pixels down and its top-left pixel is the screen point `origin`.
void DrawUi(HWND top, SDL_Renderer* renderer, int strip, POINT origin);
// Whether DrawUi draws anything over `top`: without, the picture alone is the canvas.
bool DrawsUi(HWND top, int strip);
// A person's mouse or key event at `top`, in program pixels: true when the menu took it.
bool UiMouse(HWND top, int x, int y, int button, bool down, bool motion);
bool UiKey(HWND top, SDL_Keycode key, bool down);
// The keyboard opens the menu bar or the system menu of `top`.
void OpenMenu(HWND top, bool system, int key);
// The window that shows `top` (a dialog is drawn over the window it belongs to).
HWND ViewHostOf(HWND top);

}  // namespace host::sdl
