// The one road for everything that cannot go on.
#pragma once

// Formats string resource `code` with `text` (none fills "%s" with nothing) and ends
// the program with `code` (inside a process: between ticks). Callers still return
// safely after it.
void FatalError(int code, const char* text);
