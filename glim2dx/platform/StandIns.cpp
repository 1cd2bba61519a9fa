// Least bodies that let the program run until the units they stand for are built.
#include "platform/StandIns.h"

#include <cstring>

#include "platform/Input.h"

bool StandInRecording;
std::vector<std::string> StandInCalls;
std::vector<StandInEvent> StandInEvents;

namespace {
void Called(const char* name) {
  if (StandInRecording) StandInCalls.push_back(name);
}
}  // namespace

// ---- process scheduler: no process runs, so code is outside one unless a test
// says otherwise; a created process is only noted.
ProcessRecord* StandInRunningProcess;
int StandInSleepTicks;
namespace {
uint8_t g_parameters[32];
}
void InitScheduler() { Called("InitScheduler"); }
void Scheduler() { Called("Scheduler"); }
ProcessRecord* ProcessCreate(uint32_t identifier, ProcessBody, const void* parameters, int length) {
  if (length > 0 && length <= static_cast<int>(sizeof g_parameters)) std::memcpy(g_parameters, parameters, length);
  if (StandInRecording) StandInCalls.push_back("ProcessCreate " + std::to_string(identifier));
  return nullptr;
}
void ProcessKill(ProcessRecord*) { Called("ProcessKill"); }
ProcessRecord* CurrentProcess() { return StandInRunningProcess; }
void ProcessSleep(ProcessRecord*, int ticks) { StandInSleepTicks = ticks; }
const uint8_t* ProcessParameters(ProcessRecord*) { return g_parameters; }

// ---- display
void InitDirectDraw() { Called("InitDirectDraw"); }
void SetupDisplay(int width, int height, int bits) {
  if (StandInRecording)
    StandInCalls.push_back("SetupDisplay " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                           std::to_string(bits));
}
void ClearSurfaces() { Called("ClearSurfaces"); }
void RestorePaletteForMessage() {}
void ReleaseDirectDraw(int) { Called("ReleaseDirectDraw"); }

// ---- palettes
void ResetPalettes() { Called("ResetPalettes"); }

// ---- display objects
void InitObjectPool() { Called("InitObjectPool"); }

// ---- sound: silent
void InitSound() { Called("InitSound"); }
int SoundIsOn() { return 0; }
void ReadSampleIndex() { Called("ReadSampleIndex"); }
void ServiceSound() {}
void CloseSampleFile() {}
void OpenSampleFile() {}

// ---- language texts
void ChangeLanguage(int) { Called("ChangeLanguage"); }

// ---- chunks and master data
void ReadMasterChunks() { Called("ReadMasterChunks"); }
void StartSystemProcesses() { Called("StartSystemProcesses"); }
void RestartGame() { Called("RestartGame"); }

// ---- saved scenes
void ServiceSaveRestore() {}

// ---- scene change
void CheckSceneChange() { Called("CheckSceneChange"); }

// ---- route finding
void ServiceRouteRequest() { Called("ServiceRouteRequest"); }

// ---- user events
void PlayerEvent(int code, POINT position) {
  if (StandInRecording) StandInEvents.push_back({code, static_cast<int>(position.x), static_cast<int>(position.y)});
}
void ResetEventCount() { Called("ResetEventCount"); }

// ---- frame redraw
void RedrawFrame() { Called("RedrawFrame"); }
void ForceFullRedraw() { Called("ForceFullRedraw"); }

// ---- script timers
void UpdateTimers() { Called("UpdateTimers"); }

// ---- cursor: the mouse position stands for the cursor, and the player has control.
int StandInControlOn = 1;
void GetCursorPosition(int* x, int* y, int) {
  POINT p{};
  GetMousePos(&p);
  *x = p.x;
  *y = p.y;
}
int ControlIsOn() { return StandInControlOn; }

// ---- control tokens
void GetControlToken(int token, int keep) {
  if (StandInRecording) StandInCalls.push_back("GetControlToken " + std::to_string(token) + " " + std::to_string(keep));
}
void FreeControlToken(int token) {
  if (StandInRecording) StandInCalls.push_back("FreeControlToken " + std::to_string(token));
}

// ---- GDI: without a brush the window erases no background, as with the null one.
HBRUSH NullBrush() { return nullptr; }
