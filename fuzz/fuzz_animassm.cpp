// An assembly file of any bytes read and resolved beside the sample animations: the
// limits hold (250 assemblies, 6 segments and 10 triggers each, names and keywords
// cut), a sync point that stays names a segment of its target long enough for its
// frame, and every assembly plays to its end or for a while on a skater without
// crashing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "graphics/AnimPlayer.h"
#include "host/host.h"
#include "host/testing.h"
#include "shell/Startup.h"
#include "tools/vantorix/AnimFormat.h"
#include "tools/vantorix/PlanFormat.h"
#include "world/GameObject.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"

namespace {
void Write(const std::string& root, const std::string& name, const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::path(root) / "Data" / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool Holds(const CAnimList& list) {
  if (list.assemblyCount < 0 || list.assemblyCount > CAnimList::kMaxAssemblies) return false;
  for (int i = 0; i < list.assemblyCount; ++i) {
    const CAnimAssembly& a = *list.assemblies[i];
    if (std::strlen(a.name) > 19 || a.segmentCount > 6 || a.triggerCount > 10) return false;
    for (int t = 0; t < a.triggerCount; ++t) {
      const AnimTrigger& trigger = *a.triggers[t];
      if (std::strlen(trigger.keyword) > 23 || trigger.frame == -1) return false;
      if (!trigger.sync) continue;
      const AnimSync& s = *trigger.sync;
      if (trigger.id != kSyncTriggerId || !s.target || s.segment < 0 || s.segment >= s.target->segmentCount ||
          s.target->segments[s.segment]->end < s.frame)
        return false;
    }
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = host::test::TempDir("fuzz-animassm");
  static int runs = 0;
  static Sceneman world;
  if (runs++ % 512 == 0) {
    host::test::Start(root, "vantorix");  // keeps the host log small
    SetDataFolders(host::ProgramInstance());
    Write(root, "enumIDs.h", vxdata::EnumIDsText());
    for (const vxdata::AnimSpec& a : vxdata::SampleAnimations())
      Write(root, "AnimData/" + a.name + ".vka", vxdata::EncodeAnimation(a));
    theSceneman = &world;
    world.InitTiming();
  }
  Write(root, "AnimData/AnimAssm.txt", std::string(reinterpret_cast<const char*>(data), size));
  CAnimList list;
  theAnimList = &list;
  list.LoadAssembly("animdata\\AnimAssm.txt");
  if (!Holds(list)) std::abort();
  CObjectDef definition("null");
  CGameObject skater(0, definition);
  world.objectTable[0] = &skater;
  CAnimPlayer& player = *skater.animPlayer;
  for (int i = 0; i < list.assemblyCount; ++i) {
    player.Play(list.assemblies[i].get(), -1.0f, i % 3 == 2 ? 1 : -1);
    for (int step = 0; step < 30 && player.GetState() != CAnimPlayer::kIdle; ++step) player.Step();
  }
  world.objectTable[0] = nullptr;
  world.MessagesToProcess.count = 0;
  theAnimList = nullptr;
  return 0;
}
