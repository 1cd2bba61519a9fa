#include "platform/Shell.h"

#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Settings.h"
#include "platform/StandIns.h"
#include "runtime/Chunks.h"
#include "runtime/SystemProcessesStandIn.h"
#include "host/winmain.h"

HWND MainWindow;
HINSTANCE MainInstance;
MainLoopState Loop;

uint32_t CurrentTick() { return Loop.tickCounter; }

bool KeepWindowAlive() {
  Sleep(100);
  return !Loop.quitRequest;
}

int StartEngine() {
  ReadIndexFile();
  ReadMasterChunks();
  StartSystemProcesses();
  CheckLargestFileFits();
  return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  MainInstance = instance;
  SetupDrives();
  ReadSettings();
  InitMemory();
  InitEngineTables();
  int code = StartEngine();
  WriteSettings();
  return code;
}
