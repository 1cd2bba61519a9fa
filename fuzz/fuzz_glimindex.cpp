// glim2dx's "index" reader and LockMem on arbitrary bytes: a bad index ends the
// program with one of its fatal codes, never with a crash or a wild read.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/GlimFuzz.h"
#include "host/testing.h"
#include "platform/DataHandles.h"
#include "platform/Memory.h"
#include "platform/Settings.h"

namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void Expect(unsigned code) {
  switch (code) {
    case 4: case 5: case 7: case 15: case 19: case 20: case 27: case 28: return;
    default: std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root = [] {
    std::string r = StartDevelopGame("fuzz-glimindex");
    Write(r + "/game/CD1/a.dat", std::string(64, 'a'));
    Write(r + "/game/CD1/b", std::string(8, 0));
    return r;
  }();
  // The first four bytes pick a handle to lock; the rest is "index".
  uint32_t handle = 0;
  size_t skip = size < 4 ? size : 4;
  for (size_t i = 0; i < skip; ++i) handle |= static_cast<uint32_t>(data[i]) << (8 * i);
  Write(root + "/game/CD1/index", std::string(reinterpret_cast<const char*>(data) + skip, size - skip));
  try {
    SetupDrives();
    Settings = GameSettings{};
    Settings.memoryMaximumKb = 1;
    InitMemory();
    ReadIndexFile();
    LockMem(handle);
    LockMem(handle & 0xFF80001F);
    IsValidHandle(handle);
    LockedLength(handle);
    CdNumber(handle);
  } catch (const host::test::ProcessExit& e) {
    Expect(e.code);
  }
  return 0;
}
