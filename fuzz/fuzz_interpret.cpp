// glim2dx's interpreter on arbitrary byte code: a block runs in a context of its own,
// inside a process, for a few ticks; it must end normally or in one of the engine's
// fatal errors, never in a crash or a wild access. With the first byte odd, the next
// 576 bytes are a saved context to resume instead, as a saved game would hold one.
// Library calls reach the whole dispatcher with whatever arguments the code pushes; the
// units behind it that are not built yet are stand-ins that only record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/testing.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Settings.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/Cursor.h"
#include "runtime/Interpret.h"
#include "platform/Shell.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"
#include "fuzz/GlimFuzz.h"
#include "tools/glim2dx/GlimData.h"

namespace {

constexpr int kGlobals = 8;

// 4: a script may change to a language whose text file this folder lacks.
// 19: a script may load a CD play while the last one's time has not run out.
void Expect(unsigned code) {
  switch (code) {
    case 4: case 5: case 16: case 19: case 27: case 28: return;
    default: std::abort();
  }
}

std::vector<uint8_t> g_saved;
DataHandle g_code;

// The block: a context of its own in a process, run to its end.
void Block() {
  ProcessRecord* self = CurrentProcess();
  if (InterpretContext* c = InitInterpretContext(CONTEXT_SCENE, g_code, 1, -1, 0, 0, 0)) {
    AttachInterpretContext(c, self);
    Interpret(c, 0);
  }
  ProcessKill(self);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root = [] {
    std::string r = StartDevelopGame("fuzz-interpret");
    WriteGoodObjectFile(r);
    glimdata::WriteBytes(r + "/game/CD1/gdata", glimdata::GdataBytes(std::vector<int32_t>(kGlobals, 3)));
    glimdata::WriteBytes(r + "/game/CD1/cdplay.dat", std::vector<uint8_t>(16, 0));
    return r;
  }();
  bool restore = size > 0 && (data[0] & 1);
  size_t skip = restore ? 1 + kInterpretContextBytes : (size > 0 ? 1 : 0);
  if (restore && size < skip) return 0;
  g_saved.assign(data + (restore ? 1 : 0), data + skip);
  // File 0: the master chain, whose last chunk holds the code at offset 80; the master
  // code is the same block.
  constexpr uint32_t kCodeAt = 6 * 12 + 8;
  std::vector<uint8_t> chain = glimdata::ChainBytes({{CHUNK_TOTAL_ACTORS, glimdata::I32(1)},
                                                     {CHUNK_TOTAL_GLOBALS, glimdata::I32(kGlobals)},
                                                     {CHUNK_TOTAL_POLY, glimdata::I32(1)},
                                                     {CHUNK_NUM_PROCESSES, glimdata::I32(0)},
                                                     {CHUNK_GLOBAL_CODE, glimdata::I32(kCodeAt)},
                                                     {CHUNK_CDPLAY_HANDLE, glimdata::I32(2)},
                                                     {0x333400FF, std::vector<uint8_t>(data + skip, data + size)}});
  glimdata::WriteBytes(root + "/game/CD1/master.dat", chain);
  std::vector<uint8_t> index;
  glimdata::AppendIndexRecord(index, "master.dat", static_cast<uint32_t>(chain.size()), 0x01, 1);
  glimdata::AppendIndexRecord(index, "objects.dat", 36, 0x01, 1);
  glimdata::AppendIndexRecord(index, "cdplay.dat", 16, 0x00, 1);
  glimdata::WriteBytes(root + "/game/CD1/index", index);
  g_code = MakeHandle(0, kCodeAt);
  glimtest::ForgetEarlierRun();  // each input starts as the program does
  try {
    SetupDrives();
    Settings = GameSettings{};
    // A block still waiting from the last input (a long Print) would run on in freed
    // memory, and its text, the pointer and their lists lie in the pool freed here.
    InitScheduler();
    InitMemory();
    InitPlayfields();
    ResetCursor();
    InitEngineTables();
    ReadIndexFile();
    ReadMasterChunks();
    // As a scene's start names it, for CDload.
    SetCdPlayFile(2, "cdplay.dat");
    SetInterpretStepLimit(20000);
    if (restore) {
      // The saved context runs whatever code its handle names; point it at the input's.
      for (int i = 0; i < 4; ++i) g_saved[8 + i] = static_cast<uint8_t>(g_code >> (8 * i));
      RestartSavedContext(g_saved.data());
    } else {
      ProcessCreate(PID_EVENT_CODE, Block, nullptr, 0);
    }
    for (int tick = 0; tick < 4; ++tick) {
      Scheduler();
      CheckFatalError();
    }
  } catch (const host::test::ProcessExit& e) {
    Expect(e.code);
  }
  SetInterpretStepLimit(0);
  return 0;
}
