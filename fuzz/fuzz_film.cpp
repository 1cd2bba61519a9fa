// glim2dx's films on arbitrary bytes: the input is a data file whose first bytes are
// taken as a film; its reels' descriptions, frames, images and animation scripts, and
// its sound columns' words, are wherever its handles point. The film is played for its
// actors by a process and the engine ticks 200 times; a bad file ends the program with
// one of its fatal codes, never with a crash, a wild access or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/GlimFuzz.h"
#include "host/testing.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Shell.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Films.h"
#include "runtime/Scheduler.h"
#include "tools/glim2dx/GlimData.h"

namespace {

void PlayTheFilm() {
  PlayFilmc(MakeHandle(1, 0), 100, 200, 0, 0);
  ProcessKill(CurrentProcess());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root = StartDevelopGame("fuzz-film");
  if (size < 16 || size > 0x100000) return 0;
  WriteFilmFile(root, data, size);
  glimtest::ForgetEarlierRun();  // each input starts as the program does
  try {
    StartPlatform();
    ReadIndexFile();
    InitActors(4);
    InitObjectPool();
    InitPlayfields();
    ProcessCreate(1, PlayTheFilm, nullptr, 0);
    TickEngine(200, false);
  } catch (const host::test::ProcessExit& e) {
    ExpectFilmFatal(e.code);
  }
  return 0;
}
