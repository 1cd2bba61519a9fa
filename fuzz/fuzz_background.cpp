// glim2dx's background on arbitrary bytes: the input is a data file whose first bytes
// are taken as a background film; its reel's description, frames, images, palette and
// animation script are wherever the film's handles point. The film is started with a
// fade-in and the frame redrawn for 100 ticks; a bad file ends the program with one of
// its fatal codes, never with a crash, a wild access or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/GlimFuzz.h"
#include "host/testing.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/Sprites.h"
#include "runtime/Background.h"
#include "runtime/Scheduler.h"
#include "runtime/Text.h"
#include "tools/glim2dx/GlimData.h"

namespace {

void StartHarbour() {
  SetTagFont(kFuzzFont);
  SetTalkFont(kFuzzFont);
  SetBackgroundFadeIn(1);
  StartBackground(MakeHandle(1, 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root = StartDevelopGame("fuzz-background");
  if (size < 16 || size > 0x100000) return 0;
  WriteFilmFile(root, data, size);
  glimtest::ForgetEarlierRun();  // each input starts as the program does
  try {
    StartPlatform();
    ReadIndexFile();
    ForgetBackground();
    InitPlayfields();
    ProcessCreate(1, StartHarbour, nullptr, 0);
    TickEngine(100, false);
  } catch (const host::test::ProcessExit& e) {
    ExpectFilmFatal(e.code);
  }
  return 0;
}
