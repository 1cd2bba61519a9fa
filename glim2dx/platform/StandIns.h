// Calls into engine units that are not built yet. Each group is one unit; its stand-in
// body is in StandIns.cpp, and goes when the unit itself arrives.
#pragma once

// ---- process scheduler
struct ProcessRecord;
ProcessRecord* CurrentProcess();
void ProcessSleep(ProcessRecord* process, int ticks);
// Tests play a running process through these until the scheduler exists.
extern ProcessRecord* StandInRunningProcess;
extern int StandInSleepTicks;

// ---- display (DirectDraw)
void RestorePaletteForMessage();
void ReleaseDirectDraw(int fullRelease);

// ---- sound
void CloseSampleFile();
void OpenSampleFile();
