// The program's entry, its window and the message loop that turns the 41 ms window
// timer into engine ticks, and the input state the window procedure keeps.
#pragma once

#include <cstdint>

#include "host/windows.h"

// Program-wide handles, used by the display, the message boxes and the About box.
extern HWND MainWindow;
extern HINSTANCE MainInstance;

// Main-loop state, all 0 at start.
struct MainLoopState {
  int engineReady;     // message 2024 has arrived
  int minimised;
  int pendingTicks;    // timer messages since the last tick ran
  uint32_t tickCounter;  // every timer message; never reset
  int quitRequest;
  int restartRequest;
};
extern MainLoopState Loop;

// The tick counter: the engine's clock for idle times, sample ages and block ages.
uint32_t CurrentTick();

// Called between tries while the program waits for something outside it (a disc):
// keeps the window's messages flowing. Answers false once the player asked to quit.
bool KeepWindowAlive();
