/*
 * Turns window messages into a key queue, a table of key states and the mouse state, and polls
 * joysticks into bit masks. PumpMessages feeds each waiting message to RecordInputMessage, and the
 * key and mouse readers pump before they look, so the state advances while the program keeps
 * asking. Keys leave the queue through KeyFilter, which can change or swallow them. Joysticks read
 * as 0 until InitJoysticks has found them.
 */
#include "lib/Input.h"

#include <algorithm>

#include "host/joystick.h"
#include "host/windows.h"
#include "lib/Display.h"
#include "lib/Timer.h"

uint8_t KeyStates[kKeyCodes] = {};
KeyQueueRing KeyQueue = {};
int (*KeyFilter)(int key) = nullptr;
void (*IdleHook)() = nullptr;
int MouseX = 0, MouseY = 0;
uint32_t MouseButtons = 0, MouseClicked = 0;
uint32_t WaitMark = 0;
int JoystickCount = 0;
Joystick Joysticks[kMaxJoysticks] = {};

namespace {

// Set while messages are dispatched, so a handler that asks for input does not start a second pump
// inside the first.
bool g_pumping = false;

bool QueueEmpty() { return KeyQueue.read == KeyQueue.write; }

// The caller must have checked that the queue is not empty.
int TakeKey() {
  int key = KeyQueue.keys[KeyQueue.read];
  KeyQueue.read = (KeyQueue.read + 1) % kKeyQueueSize;
  return key;
}

int FilterKey(int key) { return KeyFilter ? KeyFilter(key) : key; }

void MarkKey(LPARAM lParam, bool down) {
  uint32_t bits = static_cast<uint32_t>(lParam);
  // In a key message's lParam the scan code starts at bit 16, bit 24 marks an extended key and bit
  // 30 tells whether the key was already down.
  int code = KeyCodeFromScan((bits >> 16) & 0x7F, (bits >> 24) & 1);
  bool repeat = (bits >> 30) & 1;  // the key was already down: an auto-repeat is no new press
  if (down)
    KeyStates[code] |= repeat ? kKeyHeld : kKeyHeld | kKeyPressed;
  else
    KeyStates[code] &= static_cast<uint8_t>(~kKeyHeld);
}

void TrackMouse(LPARAM lParam) {
  // The signed casts keep positions left of or above the window negative: 0xFFFF is -1.
  MouseX = static_cast<int16_t>(LOWORD(lParam));
  MouseY = static_cast<int16_t>(HIWORD(lParam));
}

}  // namespace

// The extended flag separates keys that share a scan code: 72 stays 72 for the keypad, but becomes
// 97 for the arrow. An extended key not listed gives 0.
int KeyCodeFromScan(uint32_t scan, bool extended) {
  if (!extended) return scan == 69 ? 110 : static_cast<int>(scan & 0x7F);
  switch (scan) {
    case 28: return 106;  // keypad Enter
    case 29: return 107;  // right Ctrl
    case 53: return 108;  // keypad /
    case 56: return 111;  // right Alt
    case 69: return 69;
    case 71: return 96;   // Home
    case 72: return 97;   // Up
    case 73: return 98;   // Page Up
    case 75: return 99;   // Left
    case 77: return 100;  // Right
    case 79: return 101;  // End
    case 80: return 102;  // Down
    case 81: return 103;  // Page Down
    case 82: return 104;  // Insert
    case 83: return 105;  // Delete
    default: return 0;
  }
}

// Covers keys that produce no character. The rest return 0 and reach the queue through WM_CHAR, so
// a key is not queued twice.
int TranslateVirtualKey(uint32_t vk) {
  if (vk >= VK_F1 && vk <= VK_F12) return kKeyF1 + static_cast<int>(vk - VK_F1);
  switch (vk) {
    case VK_PAUSE: return kKeyPause;
    case VK_SCROLL: return kKeyScrollLock;
    case VK_SNAPSHOT: return kKeyPrint;
    case VK_HOME: return kKeyHome;
    case VK_PRIOR: return kKeyPageUp;
    case VK_END: return kKeyEnd;
    case VK_NEXT: return kKeyPageDown;
    case VK_INSERT: return kKeyInsert;
    case VK_LEFT: return kKeyLeft;
    case VK_DELETE: return kKeyDelete;
    case VK_UP: return kKeyUp;
    case VK_RIGHT: return kKeyRight;
    case VK_DOWN: return kKeyDown;
    default: return 0;
  }
}

bool QueueKey(uint8_t key) {
  uint32_t next = (KeyQueue.write + 1) % kKeyQueueSize;
  // One slot stays unused, because equal indexes mean an empty queue. When the ring is full, the
  // new key is dropped and the older ones stay.
  if (next == KeyQueue.read) return false;
  KeyQueue.keys[KeyQueue.write] = key;
  KeyQueue.write = next;
  return true;
}

void RecordInputMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (int key = TranslateVirtualKey(static_cast<uint32_t>(wParam))) QueueKey(static_cast<uint8_t>(key));
      MarkKey(lParam, true);
      break;
    case WM_SYSKEYDOWN:
      MarkKey(lParam, true);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      MarkKey(lParam, false);
      break;
    case WM_CHAR:
      // A zero is not queued, since the readers return 0 for no key.
      if (uint8_t c = static_cast<uint8_t>(wParam)) QueueKey(c);
      break;
    case WM_MOUSEMOVE:
      TrackMouse(lParam);
      break;
    case WM_LBUTTONDOWN:
      TrackMouse(lParam);
      MouseButtons |= 1;
      // MouseButtons follows the button as it is now, while MouseClicked keeps the press after the
      // release, until it is cleared as in FlushInput.
      MouseClicked |= 1;
      break;
    case WM_LBUTTONUP:
      TrackMouse(lParam);
      MouseButtons &= ~1u;
      break;
    case WM_RBUTTONDOWN:
      TrackMouse(lParam);
      MouseButtons |= 2;
      MouseClicked |= 2;
      break;
    case WM_RBUTTONUP:
      TrackMouse(lParam);
      MouseButtons &= ~2u;
      break;
    default:
      break;
  }
}

void PumpMessages() {
  // While the back buffer is locked, messages stay in the system's queue and no window code runs.
  if (g_pumping || BackBufferLocked) return;
  g_pumping = true;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    RecordInputMessage(msg.message, msg.wParam, msg.lParam);
    // Posts the WM_CHAR for a key press, which this same loop then picks up.
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  g_pumping = false;
}

// Gives the next key unfiltered and leaves it in the queue.
int PeekKey() {
  PumpMessages();
  if (IdleHook) IdleHook();
  return QueueEmpty() ? 0 : KeyQueue.keys[KeyQueue.read];
}

// Waits until the filter lets a key through; a swallowed key restarts the wait. Call it with the
// back buffer unlocked, since no new key can arrive under the lock.
int GetKey() {
  for (;;) {
    PumpMessages();
    if (QueueEmpty()) continue;
    if (int key = FilterKey(TakeKey())) return key;
  }
}

int PollKey() { return PeekKey() ? GetKey() : 0; }

void FlushInput() {
  // Keys still pass the filter, but a swallowed last key does not wait for another.
  PumpMessages();
  while (!QueueEmpty()) FilterKey(TakeKey());
  // Forgets held keys as well as presses; a key still down shows again with its next auto-repeat.
  // MouseButtons is kept.
  std::fill(std::begin(KeyStates), std::end(KeyStates), 0);
  MouseClicked = 0;
}

uint32_t GetMouseButtons() {
  PumpMessages();
  return MouseButtons;
}

void GetMousePosition(int* x, int* y) {
  PumpMessages();
  if (x) *x = MouseX;
  if (y) *y = MouseY;
}

bool PointInRect(const RECT* rect, int x, int y) {
  // The right and bottom edges lie outside: a rectangle from 0 to 10 holds 9 but not 10.
  return rect->left <= x && x < rect->right && rect->top <= y && y < rect->bottom;
}

// Counts from WaitMark, not from the call, so work done since the last wait is included: after 3
// ticks of work, WaitTicks(4) waits 1 more. The unsigned difference stays right when the tick
// counter wraps. PeekKey keeps messages and the idle hook running meanwhile.
void WaitTicks(uint32_t n) {
  while (GetTicks() - WaitMark < n) PeekKey();
  WaitMark = GetTicks();
}

// Returns a key code, 1 for a mouse or joystick button, or 0 once limit ticks have passed; a limit
// of 0 sets no end.
int WaitForInput(uint32_t limit) {
  WaitMark = GetTicks();
  uint32_t start = WaitMark;
  uint32_t buttons = MouseButtons;
  uint32_t joystick = ReadJoystick(0);
  for (;;) {
    uint32_t j = ReadJoystick(0);
    // Only newly set bits count: going from 1 to 3 leaves 2 and ends the wait, while a button held
    // from the start does not. Storing the mask each round lets a release and a new press count.
    if (j & ~joystick & 0x3F) return 1;
    joystick = j;
    if (MouseButtons & ~buttons) return 1;
    buttons = MouseButtons;
    if (int key = PollKey()) return key;
    WaitTicks(1);
    if (limit && GetTicks() - start >= limit) return 0;
  }
}

void InitJoysticks() {
  JoystickCount = 0;
  UINT devices = joyGetNumDevs();
  for (UINT n = 0; n < std::min<UINT>(devices, kMaxJoysticks); ++n) {
    JOYCAPS caps;
    JOYINFO info;
    // Stops at the first device that fails, so the joysticks in use are numbered from 0 without
    // gaps.
    if (joyGetDevCaps(n, &caps, sizeof caps) != JOYERR_NOERROR || joyGetPos(n, &info) != JOYERR_NOERROR) break;
    Joystick& j = Joysticks[n];
    const UINT range[4][2] = {{caps.wXmin, caps.wXmax}, {caps.wYmin, caps.wYmax}, {caps.wZmin, caps.wZmax}, {caps.wRmin, caps.wRmax}};
    for (int a = 0; a < 4; ++a) {
      j.axes[a].minimum = range[a][0];
      j.axes[a].maximum = range[a][1];
      j.axes[a].half = (range[a][1] - range[a][0]) >> 1;
    }
    j.lastMask = 0;
    // Must be raised before the dead zones are set, because SetJoystickDeadZone ignores a number
    // not below the count.
    JoystickCount = static_cast<int>(n) + 1;
    for (int a = 0; a < 4; ++a) SetJoystickDeadZone(a, 20, static_cast<int>(n));
  }
}

void SetJoystickDeadZone(int axis, int percent, int joystick) {
  if (joystick < 0 || joystick >= JoystickCount || axis < 0 || axis >= 4) return;
  JoystickAxis& a = Joysticks[joystick].axes[axis];
  // Signed 64-bit values keep the differences and products from wrapping. For an axis from 0 to
  // 65535, half is 32767, and 20 percent gives low 26214 and high 39320.
  int64_t half = a.half, minimum = a.minimum, maximum = a.maximum;
  a.low = static_cast<uint32_t>(half - (half - minimum) * percent / 100);
  a.high = static_cast<uint32_t>(half + (maximum - half) * percent / 100);
}

uint32_t ReadJoystick(int n) {
  if (n < 0 || n >= JoystickCount) return 0;
  JOYINFOEX info = {};
  info.dwSize = sizeof info;
  info.dwFlags = JOY_RETURNX | JOY_RETURNY | JOY_RETURNZ | JOY_RETURNR | JOY_RETURNPOV | JOY_RETURNBUTTONS | JOY_RETURNCENTERED;
  uint32_t mask = 0;
  // When the read fails the mask stays 0, as if nothing were pressed, and is stored as lastMask
  // all the same.
  if (joyGetPosEx(static_cast<UINT>(n), &info) == JOYERR_NOERROR) {
    static const uint32_t kButtons[8] = {0x1, 0x2, 0x4, 0x8, 0x400, 0x800, 0x2000, 0x1000};
    for (int b = 0; b < 8; ++b)
      if (info.dwButtons & (1u << b)) mask |= kButtons[b];
    // The hat's angle is in hundredths of a degree. Only the four exact directions set a bit; a
    // diagonal such as 4500 sets none.
    switch (info.dwPOV) {
      case 0: mask |= 0x10000; break;
      case 9000: mask |= 0x8000; break;
      case 18000: mask |= 0x20000; break;
      case 27000: mask |= 0x4000; break;
      default: break;
    }
    const Joystick& j = Joysticks[n];
    const DWORD position[4] = {info.dwXpos, info.dwYpos, info.dwZpos, info.dwRpos};
    const uint32_t bits[4][2] = {{0x40, 0x80}, {0x100, 0x200}, {0x40000, 0x80000}, {0x100000, 0x200000}};
    for (int a = 0; a < 4; ++a) {
      if (position[a] < j.axes[a].low) mask |= bits[a][0];
      else if (position[a] >= j.axes[a].high) mask |= bits[a][1];
    }
  }
  Joysticks[n].lastMask = mask;
  return mask;
}
