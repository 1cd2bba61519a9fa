// Least bodies that let the program run until the units they stand for are built.
#include "platform/StandIns.h"

// ---- process scheduler: no process runs, so code is outside one
// unless a test says otherwise.
ProcessRecord* StandInRunningProcess;
int StandInSleepTicks;
ProcessRecord* CurrentProcess() { return StandInRunningProcess; }
void ProcessSleep(ProcessRecord*, int ticks) { StandInSleepTicks = ticks; }

// ---- display
void RestorePaletteForMessage() {}
void ReleaseDirectDraw(int) {}

// ---- sound
void CloseSampleFile() {}
void OpenSampleFile() {}
