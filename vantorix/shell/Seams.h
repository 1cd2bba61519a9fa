// What the shell calls in the subsystems that are not built yet: the display and
// renderer, the world, the front end and network play.
// Each section is replaced by its subsystem's own header when that work lands; the
// bodies in Seams.cpp are the least that lets the program start, run and end.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/ModelLibrary.h"
#include "graphics/Vector.h"
#include "host/windows.h"
#include "world/Sceneman.h"

// When a test points this at a list, every seam call appends one line naming itself.
extern std::vector<std::string>* seamTrace;
// When set, each traced line ends with " @<ms>", the clock at the call.
extern bool seamTraceClock;
void SeamTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));


// ---- network play

class CDirectPlay;
struct IDirectPlay;
struct NetSetup {
  std::atomic<int32_t> peers{0};  // remote ids are known; the receive thread keeps it
  int32_t started = 0;            // the network game has started
  CDirectPlay* session = nullptr;
  int32_t state = 0;
  IDirectPlay* directPlay = nullptr;
};
extern NetSetup NetSetupState;
void CheckGodsInventory();
// The set-up dialog (602) answers 1 when a game started; the period dialog (603) 0
// when the player quits.
INT_PTR CALLBACK NetSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK NetPeriodDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
