// glim2dx's chunk chains and master data on arbitrary bytes as the master file: a bad
// chain ends the program with one of its fatal codes, never with a crash, a wild read
// or an endless walk.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/testing.h"
#include "platform/DataHandles.h"
#include "platform/Memory.h"
#include "platform/Settings.h"
#include "runtime/Chunks.h"
#include "runtime/Scheduler.h"
#include "platform/Shell.h"
#include "fuzz/GlimFuzz.h"
#include "tools/glim2dx/GlimData.h"

namespace {

void Expect(unsigned code) {
  switch (code) {
    case 4: case 5: case 7: case 15: case 19: case 20: case 27: case 28: return;
    default: std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root = [] {
    std::string r = StartDevelopGame("fuzz-chunks");
    WriteGoodObjectFile(r);
    glimdata::WriteBytes(r + "/game/CD1/cdplay.dat", std::vector<uint8_t>(16, 0));
    return r;
  }();
  // The master file is the input, preloaded as the engine keeps it; files 1 and 2 are
  // a good object file and a CD play entry.
  std::vector<uint8_t> master(data, data + size);
  glimdata::WriteBytes(root + "/game/CD1/master.dat", master);
  std::vector<uint8_t> index;
  glimdata::AppendIndexRecord(index, "master.dat", static_cast<uint32_t>(size), 0x01, 1);
  glimdata::AppendIndexRecord(index, "objects.dat", 36, 0x01, 1);
  glimdata::AppendIndexRecord(index, "cdplay.dat", 16, 0x00, 1);
  glimdata::WriteBytes(root + "/game/CD1/index", index);
  glimtest::ForgetEarlierRun();  // each input starts as the program does
  try {
    SetupDrives();
    Settings = GameSettings{};
    InitMemory();
    InitEngineTables();
    ReadIndexFile();
    // A chain may start anywhere in the file: the last byte picks a start.
    uint32_t start = size ? data[size - 1] : 0;
    FindChunk(MakeHandle(0, start < size ? start : 0), CHUNK_SCENE);
    ReadMasterChunks();
    StartSystemProcesses();
    Scheduler();
    Scheduler();
  } catch (const host::test::ProcessExit& e) {
    Expect(e.code);
  }
  return 0;
}
