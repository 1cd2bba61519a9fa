// Least bodies that let the engine start and tick until the units they stand for exist.
#include "runtime/SystemProcessesStandIn.h"

#include "runtime/Scheduler.h"

namespace {
int g_runs[3];

[[noreturn]] void SleepForever(int slot) {
  ProcessRecord* self = CurrentProcess();
  for (;;) {
    ++g_runs[slot];
    ProcessSleep(self, 1);
  }
}
}  // namespace

void CursorProcess() { SleepForever(1); }
void InventoryProcess() { SleepForever(2); }

int StandInRuns(int32_t identifier) {
  switch (identifier) {
    case PID_CURSOR: return g_runs[1];
    case PID_INVENTORY: return g_runs[2];
  }
  return 0;
}

void InitSavedSceneStore() {}
void SetGlobalProcessList(int, const uint8_t*) {}
void InitActors(int) {}
void SetInventoryObjects(const uint8_t*, int) {}
void SetHeldObject(int) {}
void SetMaxPolys(int) {}
uint32_t StandInFontPalette;
void SetFontPalette(uint32_t palette) { StandInFontPalette = palette; }
int StandInControlResets;
void ResetControl() { ++StandInControlResets; }
int32_t StandInSystemVars[24];
int32_t SystemVar(int number) { return number >= 0 && number < 24 ? StandInSystemVars[number] : 0; }
uint32_t StandInCurrentScene;
uint32_t CurrentSceneHandle() { return StandInCurrentScene; }
void ResetCursor() {}
void ClearMovers() {}
void ClearScalingReels() {}
void ResetTimers() {}

