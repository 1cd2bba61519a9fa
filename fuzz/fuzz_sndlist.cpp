// A "SndFiles.lst" of any bytes: every line read is an entry numbered in order, the
// groups point inside the list, and every group call answers one of its sounds.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/testing.h"
#include "shell/Application.h"
#include "shell/SoundManager.h"
#include "shell/Startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root;
  static int runs = 0;
  if (root.empty()) {
    root = host::test::TempDir("fuzz-sndlist");
    std::filesystem::create_directories(root + "/Data");
  }
  if (runs++ % 256 == 0) {  // keeps the host log small
    host::test::Start(root, "vantorix");
    SetDataFolders(host::ProgramInstance());
  }
  std::ofstream(root + "/Data/SndFiles.lst", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CSoundList list;
  int16_t read = list.Load("SndFiles.lst");
  if (read != list.soundCount || static_cast<size_t>(list.soundCount) != list.entries.size()) std::abort();
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const SoundEntry* e = list.entries[i];
    if (e->index != static_cast<int>(i) || e->name.empty() || e->name.size() > 255) std::abort();
  }
  for (int g = 0; g < kSoundGroups; ++g) {
    int first = list.groupFirst[g];
    if (first == kNoGroupSounds) {
      if (list.NextInGroup(g)) std::abort();
      continue;
    }
    if (first < 0 || first >= list.soundCount || list.entries[static_cast<size_t>(first)]->group != g) std::abort();
    for (int k = 0; k < 3; ++k) {
      const SoundEntry* e = list.NextInGroup(g);
      if (!e || e->index < first || e->index > first + 1) std::abort();
    }
  }
  return 0;
}
