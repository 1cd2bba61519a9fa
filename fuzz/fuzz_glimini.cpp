// glim2dx's settings and disc location from an arbitrary "glimmer.ini": every road
// ends in settings in range or in one of the program's fatal codes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/testing.h"
#include "platform/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root = [] {
    std::string r = host::test::TempDir("fuzz-glimini");
    host::test::Start(r, "glim2dx");
    std::filesystem::create_directories(r + "/disc1/zq2");
    std::filesystem::create_directories(r + "/game/CD1");
    std::ofstream(r + "/disc1/zq2/volume") << "1";
    std::ofstream(r + "/game/CD1/volume") << "1";
    return r;
  }();
  std::ofstream(root + "/glimmer.ini", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    SetupDrives();
    ReadSettings();
    for (int v : {Settings.musicVolume, Settings.effectsVolume, Settings.voiceVolume})
      if (v < 0 || v > 100) std::abort();
    DiscForMask(3);
    SetDataDirectory();
    WriteSettings();
  } catch (const host::test::ProcessExit& e) {
    if (e.code != 14 && e.code != 21 && e.code != 22) std::abort();
  }
  return 0;
}
