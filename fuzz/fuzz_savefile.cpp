// glim2dx's saved-game read on arbitrary bytes: the sample game starts and enters the
// harbour, the input is the hard-drive folder's "SAVE\SG.1", the player restores it, and
// the engine runs the restore's ticks with its processes and frame redraw. A file that is
// not a save of this game is fatal 16; what a well-formed save holds may end the program
// with one of its fatal codes; never a crash, a wild access or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/GlimFuzz.h"
#include "host/testing.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Shell.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/Interpret.h"
#include "runtime/SaveFiles.h"
#include "runtime/SavedScenes.h"
#include "runtime/Scene.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"
#include "tools/glim2dx/GlimData.h"

namespace {

void Expect(unsigned code) {
  switch (code) {
    case 4: case 5: case 7: case 15: case 16: case 19: case 27: case 28: return;
    default: std::abort();
  }
}

void Ticks(int n) {
  for (int i = 0; i < n; ++i) {
    EngineTick();
    CheckFatalError();
    ServiceSaveRestore();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<glimdata::SampleFile> files;
  static std::string root = [] {
    std::string r = StartSampleGame("fuzz-savefile", files);
    glimdata::WriteDisc(r + "/game/CD1", files, 1);
    return r;
  }();
  if (size > 0x40000) return 0;
  glimdata::WriteBytes(root + "/game/SAVE/SG.1", std::vector<uint8_t>(data, data + size));
  glimtest::ForgetEarlierRun();  // each input starts as the program does
  try {
    StartPlatform();
    ReadIndexFile();
    ReadMasterChunks();
    CheckSceneChange(1);
    SetSceneHandle(0);
    SceneEndingEvent = 0;
    SceneSaving = 0;
    ForgetBackground();
    InitPlayfields();
    SetInterpretStepLimit(100000);
    StartSystemProcesses();
    Ticks(4);
    MarkSaveListStale();
    RequestRestore(0);
    Ticks(12);
  } catch (const host::test::ProcessExit& e) {
    Expect(e.code);
  }
  return 0;
}
