// The sdl backend's windows, for the pieces of the sdl backend that draw into them.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "host/testing.h"
#include "host/wintypes.h"

namespace host::sdl {

// The SDL window and renderer that show a top-level window; null when it has none.
SDL_Window* WindowFor(HWND top);
SDL_Renderer* RendererFor(HWND top);
// The window system's id of the window (X11's), 0 when it has none to give (SdlNative.cpp).
unsigned long NativeWindowId(SDL_Window* window);

// ---- the window side of the sdl backend (SdlWindows.cpp), called through its Backend
void WindowChanged(HWND top);
void WindowDestroyed(HWND top);
void Redraw(HWND top);
void ShowPresented(HWND top);
void PumpInput();
// ---- joysticks (SdlJoysticks.cpp)
int OpenJoysticks();
void OnJoystickEvent(const SDL_Event& e);
// Waits for input, a wake or `untilUs`, for at most `longestMs`.
void WaitInput(uint64_t untilUs, uint64_t nowUs, int longestMs = 10);
void WakeInput();
void SetCursorVisible(bool visible);
void SetCursorShape(int systemId);
void WarpCursor(HWND top, int clientX, int clientY);
void SetMouseGrab(bool grab);
void SetScreenSaver(bool enabled);
bool SavePicture(HWND top, const std::string& path);
void CloseAll();
test::ShownPictures ShownPictureCounts();
void InitEvents();

}  // namespace host::sdl
