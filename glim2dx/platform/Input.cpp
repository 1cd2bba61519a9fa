#include "platform/Input.h"

#include <cctype>

#include "platform/Shell.h"
#include "runtime/Cursor.h"
#include "runtime/Scheduler.h"
#include "runtime/Tags.h"
#include "runtime/UserEvents.h"

InputState Input;
int SwapButtons;

namespace {

POINT CursorPoint() {
  int x = 0, y = 0;
  GetCursorPosition(&x, &y, 1);
  return POINT{x, y};
}

void Event(int code) { PlayerEvent(code, CursorPoint()); }
// The drag events carry no position.
void DragEvent(int code) { PlayerEvent(code, POINT{0, 0}); }

void StartClickWait(uint32_t id, ProcessBody body, POINT at) {
  uint8_t params[8];
  for (int i = 0; i < 4; ++i) {
    params[i] = static_cast<uint8_t>(static_cast<uint32_t>(at.x) >> (8 * i));
    params[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(at.y) >> (8 * i));
  }
  ProcessCreate(id, body, params, sizeof params);
  Input.pendingClick = 1;
}

void Capture() {
  if (!(Input.leftDown && Input.rightDown)) SetCapture(MainWindow);
}

void Release() {
  if (!Input.leftDown && !Input.rightDown) ReleaseCapture();
}

// The wait of a single click: when no double click has taken the token by the time
// the double-click time has passed, the click counts as a single one.
void ClickWait(int token, int event) {
  ProcessRecord* self = CurrentProcess();
  const uint8_t* p = ProcessParameters(self);
  POINT at{static_cast<LONG>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24),
           static_cast<LONG>(p[4] | p[5] << 8 | p[6] << 16 | static_cast<uint32_t>(p[7]) << 24)};
  DWORD start = GetTickCount();
  DWORD wait = GetDoubleClickTime();
  GetControlToken(token, 0);
  while (GetTickCount() - start < wait) ProcessSleep(self, 1);
  FreeControlToken(token);
  if (Input.pendingClick) PlayerEvent(event, at);
  ProcessKill(self);
}

}  // namespace

void ResetInput() {
  Input = InputState{};
  SwapButtons = 0;
}

void MouseButton(UINT message) {
  // The last tick placed the pointer where the mouse was then; a press right after a
  // move must act at the new place.
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
      message == WM_RBUTTONDBLCLK) {
    PollMousePosition();
    CursorFollowPress();
  }
  POINT at = CursorPoint();
  switch (message) {
    case WM_LBUTTONDOWN:
      if (!Input.leftDown) {
        Input.leftDown = 1;
        Capture();
        DragEvent(SwapButtons ? 13 : 11);
      }
      if (SwapButtons) {
        PlayerEvent(2, at);
        return;
      }
      if (ControlIsOn()) StartClickWait(kClickWaitProcessId, LeftClickProcess, at);
      PlayerEvent(0, at);
      return;
    case WM_LBUTTONUP:
      if (Input.leftDown) {
        Input.leftDown = 0;
        Release();
        DragEvent(SwapButtons ? 14 : 12);
      }
      return;
    case WM_RBUTTONDOWN:
      if (!Input.rightDown) {
        Input.rightDown = 1;
        Capture();
        DragEvent(SwapButtons ? 11 : 13);
      }
      if (!SwapButtons) {
        PlayerEvent(2, at);
        return;
      }
      if (ControlIsOn()) StartClickWait(kClickWaitProcessId, RightClickProcess, at);
      PlayerEvent(0, at);
      return;
    case WM_RBUTTONUP:
      if (Input.rightDown) {
        Input.rightDown = 0;
        Release();
        DragEvent(SwapButtons ? 12 : 14);
      }
      return;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      // Taking the token ends a wait process that holds it: no single click follows.
      int token = message == WM_LBUTTONDBLCLK ? 1 : 2;
      GetControlToken(token, 0);
      FreeControlToken(token);
      PlayerEvent(SwapButtons ? 16 : 3, at);
      return;
    }
    default:
      return;
  }
}

void KeyInput(UINT message, WPARAM key) {
  bool down = message == WM_KEYDOWN;
  int bits = 0, event = -1;
  switch (key) {
    case VK_PRIOR: bits = SCROLL_RIGHT | SCROLL_UP; event = 7; break;
    case VK_NEXT: bits = SCROLL_RIGHT | SCROLL_DOWN; event = 8; break;
    case VK_END: bits = SCROLL_LEFT | SCROLL_DOWN; event = 10; break;
    case VK_HOME: bits = SCROLL_LEFT | SCROLL_UP; event = 9; break;
    case VK_LEFT: bits = SCROLL_LEFT; break;
    case VK_UP: bits = SCROLL_UP; break;
    case VK_RIGHT: bits = SCROLL_RIGHT; break;
    case VK_DOWN: bits = SCROLL_DOWN; break;
    case VK_F1: event = 5; break;
    case VK_CONTROL: event = 16; break;
    default: return;
  }
  if (down) {
    Input.scrollKeys |= bits;
    if (event >= 0) Event(event);
  } else {
    Input.scrollKeys &= ~bits;
  }
}

void CharInput(WPARAM character) {
  if (Input.textInputHandler && Input.textInputHandler(static_cast<int>(character)) == 0) return;
  switch (character) {
    case 13: Event(3); break;
    case 27: Event(4); break;
    case 32: Event(1); break;
    default: Event(16); break;
  }
}

void AltKey(WPARAM character) {
  int& word = Input.quitWord;
  switch (std::toupper(static_cast<int>(character & 0xFF))) {
    case 'X': Event(6); break;
    case 'Q': word = (word == 0 || word == 1) ? 1 : 0; break;
    case 'U': word = (word == 1 || word == 2) ? 2 : 0; break;
    case 'I': word = (word == 2 || word == 3) ? 3 : 0; break;
    case 'T':
      if (word == 3)
        Loop.quitRequest = 1;
      else
        word = 0;
      break;
    default: Event(16); break;
  }
}

int GetScrollKeys() { return Input.scrollKeys; }

int GetMousePos(POINT* point) {
  if (point) *point = Input.mouse;
  return 1;
}

int SetMousePos(int x, int y) {
  Input.requestedMouse = POINT{x, y};
  Input.skipNextPoll = 1;
  // Read back at once, and kept by the skipped poll: the pointer must not jump back for
  // a tick while the system pointer catches up.
  Input.mouse = Input.requestedMouse;
  // The pointer goes there too, or the next poll would bring the old position back.
  POINT screen{x, y};
  if (MainWindow && ClientToScreen(MainWindow, &screen)) SetCursorPos(screen.x, screen.y);
  return 1;
}

void PollMousePosition() {
  if (Input.skipNextPoll) {
    Input.skipNextPoll = 0;
    return;
  }
  POINT p;
  if (GetCursorPos(&p) && ScreenToClient(MainWindow, &p)) Input.mouse = p;
}

void SetTextInputHandler(int (*handler)(int character)) { Input.textInputHandler = handler; }

void CancelPendingClick() { Input.pendingClick = 0; }

void LeftClickProcess() { ClickWait(1, SwapButtons ? 2 : 1); }
void RightClickProcess() { ClickWait(2, SwapButtons ? 1 : 2); }
