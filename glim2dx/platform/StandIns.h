// Calls into engine units that are not built yet. Each group is one unit; its stand-in
// body is in StandIns.cpp, and goes when the unit itself arrives.
#pragma once

// ---- process scheduler: built
#include "runtime/Scheduler.h"

// ---- display (DirectDraw)
void RestorePaletteForMessage();
void ReleaseDirectDraw(int fullRelease);

// ---- sound
void CloseSampleFile();
void OpenSampleFile();
