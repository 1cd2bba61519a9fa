// SDL2's joysticks as the system's: numbered from 0 in SDL's device order, axes 0 and 1
// moved from SDL's -32768..32767 to 0..65535, buttons numbered from 1.
#include <vector>

#include "kernel/Window.h"
#include "sdl/SdlWindows.h"

namespace host::sdl {
namespace {

// The position in this vector is the joystick number. A device that fails to open keeps its place
// as a null entry, so those after it keep theirs.
std::vector<SDL_Joystick*> g_opened;

int IndexOf(SDL_JoystickID instance) {
  for (size_t i = 0; i < g_opened.size(); ++i)
    if (g_opened[i] && SDL_JoystickInstanceID(g_opened[i]) == instance) return static_cast<int>(i);
  return -1;
}

// Widened to int before the shift, so -32768 gives 0, 0 gives 32768 and 32767 gives 65535 without
// overflow.
DWORD Axis(SDL_Joystick* stick, int axis) {
  return static_cast<DWORD>(static_cast<int>(SDL_JoystickGetAxis(stick, axis)) + 32768);
}

}  // namespace

int OpenJoysticks() {
  for (SDL_Joystick* stick : g_opened)
    if (stick) SDL_JoystickClose(stick);
  g_opened.clear();
  if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) g_opened.push_back(SDL_JoystickOpen(i));
  return n < 0 ? 0 : n;
}

// An event names its device by instance id, which IndexOf turns into the number. An axis event
// carries one axis, so both are read anew.
void OnJoystickEvent(const SDL_Event& e) {
  if (e.type == SDL_JOYAXISMOTION) {
    int id = IndexOf(e.jaxis.which);
    if (id < 0 || e.jaxis.axis > 1) return;
    SDL_Joystick* stick = g_opened[static_cast<size_t>(id)];
    JoystickMoved(static_cast<UINT>(id), Axis(stick, 0), Axis(stick, 1));
    return;
  }
  int id = IndexOf(e.jbutton.which);
  if (id >= 0) JoystickButton(static_cast<UINT>(id), e.jbutton.button + 1, e.type == SDL_JOYBUTTONDOWN);
}

}  // namespace host::sdl
