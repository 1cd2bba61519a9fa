// Plan words of any bytes decoded, instantiated and fired on an object of a world:
// the engine never crashes, and the object always ends on a plan of its own or the
// default minimal one.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/VantorixFuzz.h"
#include "host/host.h"
#include "host/testing.h"
#include "plans/Behavior.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "shell/Startup.h"
#include "tools/vantorix/PlanFormat.h"
#include "world/GameObject.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

namespace {
// Turns the input into plan words, gives them to a fresh object as two identical plans, and over
// three rounds fires interactors and message interactors, changes behaviour and ticks time-outs.
// The host is started before the world, which is built once and shared by later inputs, while the
// object is deleted at the end of each. A thrown string counts as a refusal and the round goes on;
// a missing plan aborts.
const std::string& Root() {
  static const std::string root = host::test::TempDir("fuzz-planengine");
  return root;
}

void StartHost() {
  host::test::Start(Root(), "vantorix");
  SetDataFolders(host::ProgramInstance());
}

Sceneman* StartWorld() {
  StartHost();
  const std::string& root = Root();
  for (size_t i = 0; i < vxdata::AnimListNames().size(); ++i)
    std::ofstream(root + "/Data/" + vxdata::AnimListNames()[i], std::ios::binary)
        << vxdata::AnimListText(static_cast<int>(i));
  auto* world = new Sceneman;
  StartEmptyWorld(*world);
  return world;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Sceneman* world = StartWorld();
  static int runs = 0;
  if (++runs % 512 == 0) StartHost();  // keeps the host log small
  // The division drops up to three trailing bytes: 11 bytes give two words, and fewer than four
  // give two empty plans.
  PlanWords words(size / 4);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<uint32_t>(data[4 * i]) | static_cast<uint32_t>(data[4 * i + 1]) << 8 |
               static_cast<uint32_t>(data[4 * i + 2]) << 16 | static_cast<uint32_t>(data[4 * i + 3]) << 24;
  CObjectDef definition("null");
  definition.name = "fuzz";
  auto* object = new CGameObject(40, definition);
  object->planWords = {words, words};
  object->planNames = {"F", "G"};
  object->planCount = 2;
  object->CompilePlans();
  object->ChooseStartPlan();
  if (!object->GetPlan()) std::abort();
  for (int round = 0; round < 3; ++round) {
    for (int n = 0; n < 8; ++n) {
      // Fetched anew for each interactor, so that a plan changed by the last Fire is not used
      // through an old pointer.
      Plan* plan = object->GetPlan();
      if (!plan) std::abort();
      Interactor* it = plan->GetInteractor(n);
      if (!it) continue;
      try {
        // The second argument cycles through -1, 0 and 1: n = 5 gives 5 % 3 - 1 = 1.
        it->Fire(static_cast<uint32_t>(round), static_cast<int16_t>(n % 3 - 1));
      } catch (const std::string&) {
      }
    }
    for (int k = 1; k < object->messageInteractorCount; ++k) {
      try {
        object->messageInteractors[k]->FireLocalAs(static_cast<uint32_t>(k), -1, round);
      } catch (const std::string&) {
      }
    }
    try {
      object->GetPlan()->ChangeToBehavior(static_cast<uint32_t>(round));
    } catch (const std::string&) {
    }
    // These ticks stand outside the try blocks, so a string thrown here would end the run.
    for (int step = 0; step < 14; ++step) object->GetPlan()->TickTimeout();
  }
  delete object;
  (void)world;
  return 0;
}
