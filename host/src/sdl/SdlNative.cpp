// The window system's own id of an SDL window (the X window's), so that a test can find
// the window a line of the log speaks of. Apart from the rest of the backend: the X
// headers' macros stay in this file.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace host::sdl {

unsigned long NativeWindowId(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
  return 0;
}

}  // namespace host::sdl
