// Stands in for the sdl window system until it is built.
#include "sdl/SdlWindows.h"

namespace host::sdl {
SDL_Window* WindowFor(HWND) { return nullptr; }
SDL_Renderer* RendererFor(HWND) { return nullptr; }
}  // namespace host::sdl
