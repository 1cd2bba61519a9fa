// The program's entry, its window and the message loop that turns the 41 ms window
// timer into engine ticks.
#pragma once

#include <cstdint>

#include "host/windows.h"

// Program-wide handles, used by the display, the message boxes and the About box.
extern HWND MainWindow;
extern HINSTANCE MainInstance;

// The window posts this to itself while it is created: the engine may tick.
constexpr UINT WM_ENGINE_READY = WM_USER + 1000;
constexpr UINT kAboutCommand = 1000;
constexpr UINT kAboutDialog = 100;
constexpr UINT kIconResource = 999;
constexpr UINT kTickTimer = 1;
constexpr UINT kTickMs = 41;

// Main-loop state, all 0 at start.
struct MainLoopState {
  int engineReady;  // message 2024 has arrived
  int minimised;
  int pendingTicks;      // timer messages since the last tick ran
  uint32_t tickCounter;  // every timer message; never reset
  int quitRequest;
  int restartRequest;
};
extern MainLoopState Loop;

// The tick counter: the engine's clock for idle times, sample ages and block ages.
uint32_t CurrentTick();

// Start-up's platform steps before the display: the drives and the settings, the memory
// pool and the draw buffers, sound, and the engine tables.
void StartPlatform();
int StartEngine();
int MessageLoop();
void EngineTick();
void InitEngineTables();
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutBox(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void CentreWindow(HWND window, HWND over);
// The left edge CentreWindow gives a window of `width` centred on `centreX`.
int CentredLeft(int centreX, int width);

// Called between tries while the program waits for something outside it (a disc):
// keeps the window's messages flowing. Answers false once the player asked to quit.
bool KeepWindowAlive();
