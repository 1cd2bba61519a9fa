// The player's mouse, keys and characters as the window procedure hands them over:
// player events, the scroll keys, the typed quit word and the click-wait processes.
#pragma once

#include "host/windows.h"

// Scroll-key bits.
constexpr int SCROLL_LEFT = 1;
constexpr int SCROLL_RIGHT = 2;
constexpr int SCROLL_UP = 4;
constexpr int SCROLL_DOWN = 8;

// Both single-click wait processes run under the event-code identifier.
constexpr uint32_t kClickWaitProcessId = 32944;

struct InputState {
  int leftDown;
  int rightDown;
  int pendingClick;
  int scrollKeys;
  int quitWord;  // 0-3: how much of Alt+Q, U, I, T has been typed
  int (*textInputHandler)(int character);
  POINT mouse;  // last polled, client coordinates
  int skipNextPoll;
  POINT requestedMouse;
};
extern InputState Input;

// Nonzero: the two mouse buttons exchange roles.
extern int SwapButtons;

void ResetInput();

// The button messages (down, up and double click of either button).
void MouseButton(UINT message);
// Key downs and ups.
void KeyInput(UINT message, WPARAM key);
// Characters, with the text-input handler first.
void CharInput(WPARAM character);
// Alt characters.
void AltKey(WPARAM character);

int GetScrollKeys();
int GetMousePos(POINT* point);
int SetMousePos(int x, int y);
void PollMousePosition();
void SetTextInputHandler(int (*handler)(int character));
void CancelPendingClick();

// Bodies of the single-click wait processes.
void LeftClickProcess();
void RightClickProcess();
