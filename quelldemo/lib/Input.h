// Keyboard, mouse and joystick input, seen whenever the main thread polls: every
// query pumps the window's messages, which records keys in the key queue and the
// key states and tracks the mouse.
//
// Key codes (the index of KeyStates): 0-127 are PC keyboard set-1 scan codes of the
// keys without the extended prefix, Pause becoming 110; the extended keys map to
// 96-108 and 111 (see KeyCodeFromScan).
#pragma once

#include <cstdint>

#include "host/wintypes.h"

constexpr int kKeyCodes = 128;
constexpr uint8_t kKeyHeld = 0x1;
constexpr uint8_t kKeyPressed = 0x2;  // since the last flush
constexpr uint32_t kKeyQueueSize = 64;

// Queued values besides characters: WM_KEYDOWN's translation of the virtual key.
constexpr uint8_t kKeyPause = 128;
constexpr uint8_t kKeyF1 = 129;  // F1-F12: 129-140
constexpr uint8_t kKeyScrollLock = 141;
constexpr uint8_t kKeyPrint = 143;
constexpr uint8_t kKeyHome = 145;
constexpr uint8_t kKeyPageUp = 146;
constexpr uint8_t kKeyEnd = 147;
constexpr uint8_t kKeyPageDown = 148;
constexpr uint8_t kKeyInsert = 149;
constexpr uint8_t kKeyLeft = 150;
constexpr uint8_t kKeyDelete = 151;
constexpr uint8_t kKeyUp = 11;
constexpr uint8_t kKeyRight = 21;
constexpr uint8_t kKeyDown = 10;

struct KeyQueueRing {
  uint8_t keys[kKeyQueueSize];
  uint32_t write, read;  // empty when equal; full when write + 1 is read
};

extern uint8_t KeyStates[kKeyCodes];
extern KeyQueueRing KeyQueue;
extern int (*KeyFilter)(int key);  // 0 swallows the key
extern void (*IdleHook)();         // run at every PeekKey
extern int MouseX, MouseY;
extern uint32_t MouseButtons;  // held: bit 0 left, bit 1 right
extern uint32_t MouseClicked;  // the same bits, set on a button going down
extern uint32_t WaitMark;      // tick count at the end of the last wait

int KeyCodeFromScan(uint32_t scan, bool extended);
int TranslateVirtualKey(uint32_t vk);  // 0: nothing queued
bool QueueKey(uint8_t key);            // false when the queue is full
// What the pump records of one message before dispatching it.
void RecordInputMessage(UINT message, WPARAM wParam, LPARAM lParam);

void PumpMessages();
int PeekKey();
int GetKey();
int PollKey();
void FlushInput();

uint32_t GetMouseButtons();
void GetMousePosition(int* x, int* y);
bool PointInRect(const RECT* rect, int x, int y);

void WaitTicks(uint32_t n);
int WaitForInput(uint32_t limit);

// Joysticks: up to 4, four axes each (X, Y, Z, R).
constexpr int kMaxJoysticks = 4;
struct JoystickAxis {
  uint32_t minimum, maximum, half, low, high;
};
struct Joystick {
  JoystickAxis axes[4];
  uint32_t lastMask;
};
extern int JoystickCount;
extern Joystick Joysticks[kMaxJoysticks];

void InitJoysticks();
void SetJoystickDeadZone(int axis, int percent, int joystick);
uint32_t ReadJoystick(int n);
