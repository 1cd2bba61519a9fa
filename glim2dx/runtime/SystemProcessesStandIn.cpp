// Least bodies that let the engine start and tick until the units they stand for exist.
#include "runtime/SystemProcessesStandIn.h"

#include <string>

#include "platform/StandIns.h"
#include "runtime/Scheduler.h"

namespace {
int g_runs[3];

// Counts before it sleeps, so a process's first run shows at once. A negative slot would sleep
// without being counted, and the loop never returns to the caller.
[[noreturn]] void SleepForever(int slot) {
  ProcessRecord* self = CurrentProcess();
  for (;;) {
    if (slot >= 0) ++g_runs[slot];
    ProcessSleep(self, 1);
  }
}

void Logged(const char* name) {
  if (StandInRecording) StandInCalls.push_back(name);
}
}  // namespace

void CursorProcess() { SleepForever(1); }

// Only the cursor process has a counter here; any other identifier gives 0, the same answer as a
// process that has not yet run.
int StandInRuns(int32_t identifier) {
  switch (identifier) {
    case PID_CURSOR: return g_runs[1];
  }
  return 0;
}

int StandInControlResets;
void ResetControl() { ++StandInControlResets; }
void ResetCursor() {}

int32_t ConfigurationBox() { return 0; }
void CursorSceneEnd() { Logged("CursorSceneEnd"); }
void ResetCursorSceneFlags() { Logged("ResetCursorSceneFlags"); }
// The count and table go unused; only the choice of start events shows in the logged name.
void RegisterTaggedActors(int32_t, uint32_t, int startEvents) {
  Logged(startEvents ? "RegisterTaggedActors" : "RegisterTaggedActors quiet");
}

