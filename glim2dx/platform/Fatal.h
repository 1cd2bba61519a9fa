// The one road for everything that cannot go on, and the small utilities beside it:
// string resources, the warning box, random numbers and the system string table.
#pragma once

#include "host/windows.h"

// Formats string resource `code` with `text` (none fills "%s" with nothing). Outside a
// process it shows the box and ends the program with `code`; inside one it keeps the
// text and puts the process to sleep, and the main loop ends the program between ticks.
// Callers still return safely after it: it does return inside a process.
void FatalError(int code, const char* text);

// Called by the main loop around each tick: ends the program with a kept fatal error.
void CheckFatalError();

// The kept fatal code and text (0 and "" when none is pending).
int PendingFatalCode();
const char* PendingFatalText();

// Resource text `id` in a buffer shared by every call; a maximum of 0 or less, or above
// 256, means 256.
char* LoadResString(UINT id, int maximum);

// Beeps and shows resource text `code` in a warning box owned by `window`; returns code.
int WarningBox(HWND window, int code);

// A clock-based number: low..high, 0..low when high is -1, the raw clock when low is -1.
int GetRandom(int low, int high, int noRepeat);

constexpr int kSystemStringSlots = 20;
// Stores a language-text id in a slot (0-19; others are fatal 27) and returns the slot.
int SetSystemString(int slot, int textId);
int SystemString(int slot);
