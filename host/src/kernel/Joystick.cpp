// The joysticks the backend found, their positions and buttons, and the captures that
// turn their changes into MM_JOYn messages. The backend (or the script) reports
// changes through JoystickMoved and JoystickButton.
#include "host/joystick.h"

#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/winuser.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"
#include "kernel/Window.h"

namespace host {
namespace {

constexpr DWORD kAxisMax = 65535;
constexpr DWORD kCentre = 32767;
// This matches the 32 bits of Stick::buttons. A higher limit would let JoystickButton shift past
// the width of its mask.
constexpr int kMaxButtons = 32;

// One stick's latest state, plus what its capture needs. reportedX and reportedY keep the position
// of the last posted move, or of the moment the capture began, so the threshold is measured from
// there and not from the previous change.
struct Stick {
  DWORD x = kCentre, y = kCentre;
  DWORD buttons = 0;
  HWND capture = nullptr;
  UINT threshold = 0;
  DWORD reportedX = kCentre, reportedY = kCentre;
};

bool g_counted = false;
std::vector<Stick> g_sticks;

// Opens the sticks on first use and keeps that count until ResetJoysticks. The backend's answer is
// held within 0 to 16: -1 gives no sticks, 20 gives 16.
std::vector<Stick>& Sticks() {
  if (!g_counted) {
    // Set before the backend is asked, so a nested call would get the list as it stands and not
    // open the sticks again.
    g_counted = true;
    int n = TheBackend().OpenJoysticks();
    g_sticks.assign(static_cast<size_t>(std::max(0, std::min(n, 16))), Stick{});
  }
  return g_sticks;
}

// The pointer goes into g_sticks, so it must not be kept across ResetJoysticks. An id past the end
// gives null, which the joy calls answer as JOYERR_UNPLUGGED.
Stick* StickAt(UINT id) {
  std::vector<Stick>& sticks = Sticks();
  return id < sticks.size() ? &sticks[id] : nullptr;
}

// x | y << 16 as the 32-bit LONG the messages carry.
LPARAM Position(const Stick& s) { return static_cast<LPARAM>(static_cast<int32_t>(s.x | (s.y << 16))); }

// DWORD subtraction would wrap below zero, so the smaller is taken from the larger: 100 and 300
// give 200 in either order.
DWORD Distance(DWORD a, DWORD b) { return a > b ? a - b : b - a; }

void ScriptProblem(const char* kind, const std::string& what) {
  std::fprintf(stderr, "host: script: %s: %s\n", kind, what.c_str());
}

// Base 0 takes decimal, 0x hex and leading-zero octal, so "010" is 8. The whole string must be a
// number within the range; otherwise `out` keeps its old value.
bool ParseNumber(const std::string& s, long low, long high, long& out) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  if (s.empty() || !end || *end || v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace

void JoystickMoved(UINT id, DWORD x, DWORD y) {
  Stick* s = StickAt(id);
  if (!s) return;
  // The limit keeps each axis within 16 bits, as Position packs both into one 32-bit value: 70000
  // becomes 65535.
  s->x = std::min(x, kAxisMax);
  s->y = std::min(y, kAxisMax);
  // The new position is already stored, so joyGetPos sees it even with no capture. Only the first
  // two sticks have messages of their own.
  if (!s->capture || id > JOYSTICKID2) return;
  // Silent while both axes stay within the threshold. With threshold 100 and 32767 last reported,
  // 32867 posts nothing and 32868 posts a move.
  if (Distance(s->x, s->reportedX) <= s->threshold && Distance(s->y, s->reportedY) <= s->threshold) return;
  // Updated only when a move is posted, so a slow drift adds up until it passes the threshold.
  s->reportedX = s->x;
  s->reportedY = s->y;
  PostMessageA(s->capture, MM_JOY1MOVE + id, s->buttons & 0xF, Position(*s));
}

void JoystickButton(UINT id, int button, bool down) {
  Stick* s = StickAt(id);
  if (!s || button < 1 || button > kMaxButtons) return;
  DWORD bit = 1u << (button - 1);
  // A repeated press or release changes nothing and posts nothing.
  if (((s->buttons & bit) != 0) == down) return;
  s->buttons = down ? (s->buttons | bit) : (s->buttons & ~bit);
  // The messages know buttons 1 to 4 only.
  if (!s->capture || id > JOYSTICKID2 || button > 4) return;
  // The changed button goes in bits 8 to 11, the buttons held after the change in the low four.
  // Pressing button 2 while 1 is held gives 0x203; releasing it gives 0x201.
  WPARAM wParam = (bit << 8) | (s->buttons & 0xF);
  UINT message = (down ? MM_JOY1BUTTONDOWN : MM_JOY1BUTTONUP) + id;
  PostMessageA(s->capture, message, wParam, Position(*s));
}

// Captures and thresholds go with the sticks; the next use asks the backend again.
void ResetJoysticks() {
  g_counted = false;
  g_sticks.clear();
}

// joymove <id> <x> <y>; joybutton <id> <n> down|up: what a person does with a stick.
void RegisterJoystickScriptKinds() {
  RegisterLoopScriptKind("joymove", [](const std::vector<std::string>& args) {
    long id, x, y;
    if (args.size() != 3 || !ParseNumber(args[0], 0, 15, id) || !ParseNumber(args[1], 0, kAxisMax, x) ||
        !ParseNumber(args[2], 0, kAxisMax, y)) {
      ScriptProblem("joymove", "expected <id> <x> <y>, positions 0 to 65535");
      return;
    }
    // JoystickMoved ignores an unknown stick silently, so the check is made here to report the
    // script's mistake.
    if (!StickAt(static_cast<UINT>(id))) return ScriptProblem("joymove", "no joystick " + args[0]);
    JoystickMoved(static_cast<UINT>(id), static_cast<DWORD>(x), static_cast<DWORD>(y));
  });
  RegisterLoopScriptKind("joybutton", [](const std::vector<std::string>& args) {
    long id, button;
    if (args.size() != 3 || !ParseNumber(args[0], 0, 15, id) || !ParseNumber(args[1], 1, kMaxButtons, button) ||
        (args[2] != "down" && args[2] != "up")) {
      ScriptProblem("joybutton", "expected <id> <button 1-32> down|up");
      return;
    }
    if (!StickAt(static_cast<UINT>(id))) return ScriptProblem("joybutton", "no joystick " + args[0]);
    JoystickButton(static_cast<UINT>(id), static_cast<int>(button), args[2] == "down");
  });
}

}  // namespace host

UINT joyGetNumDevs() { return static_cast<UINT>(host::Sticks().size()); }

MMRESULT joyGetDevCapsA(UINT_PTR id, LPJOYCAPS caps, UINT size) {
  if (!caps || size < sizeof(JOYCAPS)) return JOYERR_PARMS;
  // The wide id is checked before the cast, which could otherwise cut a large value down to a
  // valid stick number.
  if (id > 0xFFFF || !host::StickAt(static_cast<UINT>(id))) return JOYERR_UNPLUGGED;
  *caps = JOYCAPS{};
  std::snprintf(caps->szPname, sizeof caps->szPname, "Joystick %u", static_cast<unsigned>(id + 1));
  caps->wXmax = caps->wYmax = caps->wZmax = host::kAxisMax;
  caps->wNumButtons = caps->wMaxButtons = 4;
  caps->wPeriodMin = 10;
  caps->wPeriodMax = 1000;
  caps->wMaxAxes = caps->wNumAxes = 2;
  return JOYERR_NOERROR;
}

MMRESULT joyGetPos(UINT id, LPJOYINFO info) {
  if (!info) return JOYERR_PARMS;
  const host::Stick* s = host::StickAt(id);
  if (!s) return JOYERR_UNPLUGGED;
  *info = JOYINFO{s->x, s->y, 0, s->buttons & 0xF};
  return JOYERR_NOERROR;
}

MMRESULT joyGetPosEx(UINT id, LPJOYINFOEX info) {
  if (!info) return JOYERR_PARMS;
  const host::Stick* s = host::StickAt(id);
  if (!s) return JOYERR_UNPLUGGED;
  // Saved first, because the next statement clears the caller's whole structure.
  DWORD size = info->dwSize, flags = info->dwFlags;
  *info = JOYINFOEX{};
  info->dwSize = size;
  info->dwFlags = flags;
  info->dwXpos = s->x;
  info->dwYpos = s->y;
  info->dwButtons = s->buttons;
  // The number of buttons held, not the index of one: a mask of 0x5 gives 2.
  info->dwButtonNumber = static_cast<DWORD>(std::bitset<32>(s->buttons).count());
  info->dwPOV = 0xFFFF;  // centred
  return JOYERR_NOERROR;
}

MMRESULT joySetCapture(HWND window, UINT id, UINT, BOOL) {
  host::Stick* s = host::StickAt(id);
  if (!s) return JOYERR_UNPLUGGED;
  if (id > JOYSTICKID2 || !IsWindow(window)) return JOYERR_PARMS;
  // One capture per stick: a second request is refused, even for the same window, until
  // joyReleaseCapture.
  if (s->capture) return JOYERR_NOCANDO;
  s->capture = window;
  // Movement counts from the position at capture, so an old report cannot set off a move message
  // at once.
  s->reportedX = s->x;
  s->reportedY = s->y;
  char title[128] = "";
  GetWindowTextA(window, title, sizeof title);
  host::Log("joySetCapture joystick %u window \"%s\"", id, title);
  return JOYERR_NOERROR;
}

MMRESULT joyReleaseCapture(UINT id) {
  host::Stick* s = host::StickAt(id);
  if (!s) return JOYERR_UNPLUGGED;
  if (s->capture) host::Log("joyReleaseCapture joystick %u", id);
  s->capture = nullptr;
  return JOYERR_NOERROR;
}

MMRESULT joyGetThreshold(UINT id, LPUINT threshold) {
  if (!threshold) return JOYERR_PARMS;
  const host::Stick* s = host::StickAt(id);
  if (!s) return JOYERR_UNPLUGGED;
  *threshold = s->threshold;
  return JOYERR_NOERROR;
}

MMRESULT joySetThreshold(UINT id, UINT threshold) {
  host::Stick* s = host::StickAt(id);
  if (!s) return JOYERR_UNPLUGGED;
  s->threshold = threshold;
  return JOYERR_NOERROR;
}
