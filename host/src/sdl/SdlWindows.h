// The sdl backend's windows, for the pieces of the sdl backend that draw into them.
#pragma once

#include <SDL2/SDL.h>

#include "host/wintypes.h"

namespace host::sdl {

// The SDL window and renderer that show a top-level window; null when it has none.
SDL_Window* WindowFor(HWND top);
SDL_Renderer* RendererFor(HWND top);

}  // namespace host::sdl
