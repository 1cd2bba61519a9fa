// Configuration and team texts of any bytes: the same text is the game file, an
// object definition file, a team file and the team catalogue, and the world reads it
// as each. Nothing crashes, and the object table and the active list stay consistent.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/testing.h"
#include "shell/Startup.h"
#include "world/Sceneman.h"

namespace {
void Check(const Sceneman& world) {
  int present = 0;
  for (int slot = 0; slot < Sceneman::kSlots; ++slot) {
    const CGameObject* o = world.objectTable[static_cast<size_t>(slot)];
    if (!o) continue;
    ++present;
    if (o->GetIndex() != slot) std::abort();
  }
  if (present != world.objectCount) std::abort();
  if (world.activeCount < 0 || world.activeCount > Sceneman::kSlots) std::abort();
  for (int i = 0; i < world.activeCount; ++i) {
    const CGameObject* o = world.activeList[static_cast<size_t>(i)];
    if (!o || world.ObjectAt(o->GetIndex()) != o) std::abort();
    for (int j = 0; j < i; ++j)
      if (world.activeList[static_cast<size_t>(j)] == o) std::abort();
  }
  if (world.cameraCount < 0 || world.cameraCount > Sceneman::kCameras) std::abort();
  if (world.inputDeviceCount < 0 || world.inputDeviceCount > Sceneman::kInputDevices) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root;
  static int runs = 0;
  if (root.empty()) root = host::test::TempDir("fuzz-gamecfg");
  if (runs++ % 256 == 0) {  // keeps the host log small
    host::test::Start(root, "vantorix");
    SetDataFolders(host::ProgramInstance());
  }
  std::string folder = root + "/Data";
  static bool made = std::filesystem::create_directories(folder + "/Plans");
  (void)made;
  for (const char* name : {"game.cfg", "F.obj", "T.tea", "teams.cat"}) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Sceneman world;
  theSceneman = &world;
  world.Init("game.cfg");
  Check(world);
  world.ReadConfig("F.obj");
  Check(world);
  world.LoadHomeTeam("T.tea");
  world.LoadAwayTeam("T.tea");
  Check(world);
  world.SelectTeams(0, 0);
  Check(world);
  world.StartMatch();
  world.Update();
  world.UnloadEnvironment();
  world.UnloadHomeTeam();
  Check(world);
  theSceneman = nullptr;
  return 0;
}
