// The sample match with arbitrary plan argument words handed to the processes' Hooks,
// the behaviour parameter setters, the selectors, the actions (from a behaviour's
// set-up or fired by a collision or message interactor), the interactor actions and
// the deciders, then stepped a few frames: nothing crashes, and every object's process
// chain stays its own, sorted by type.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "graphics/GPalette.h"
#include "graphics/ModComp.h"
#include "graphics/ModelLibrary.h"
#include "host/host.h"
#include "host/testing.h"
#include "plans/Behavior.h"
#include "plans/IDTable.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "plans/PlanCompiler.h"
#include "plans/PlanWords.h"
#include "shell/Startup.h"
#include "tools/vantorix/GameConfigFormat.h"
#include "tools/vantorix/ModelFormat.h"
#include "tools/vantorix/PaletteFormat.h"
#include "tools/vantorix/PlanFormat.h"
#include "world/GameObject.h"
#include "world/ObjectDef.h"
#include "world/Process.h"
#include "world/Sceneman.h"

namespace {
const std::string& Root() {
  static const std::string root = host::test::TempDir("fuzz-motion");
  return root;
}

void Write(const std::string& name, const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::path(Root()) / "Data" / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The sample data set in the fuzzer's folder, its plans compiled as the builder does.
void WriteSampleSet() {
  using namespace vxdata;
  Write(GameConfigName(), GameConfigText());
  Write(EnvironmentName(), ObjectFileText("environment", EnvironmentObjects()));
  Write(ObjectFileName(), ObjectFileText("objects", ExtraObjects()));
  for (const SampleTeam& t : SampleTeams()) Write(t.file, TeamFileText(t));
  Write(TeamCatalogName(), TeamCatalogText());
  for (const ModelSpec& m : SampleModels()) Write("Models/Mdlshd/" + m.name + ".vkm", EncodeModelDatabase(m));
  for (const SampleVkp& v : SampleVkpFiles()) Write("Models/Mdlshd/" + std::string(v.model) + ".vkp", v.text);
  Write("Models/Mdlshd/" + std::string(RavensListName()) + ".mat", RavensMaterialText());
  for (size_t i = 0; i < AnimListNames().size(); ++i) Write(AnimListNames()[i], AnimListText(static_cast<int>(i)));
  Write("Custom.pal", EncodeCustomPal(kSampleGifName));
  Write(kSampleGifName, EncodeGif(SamplePalette()));
  Write("enumIDs.h", EnumIDsText());
  Write("AnimData/AnimAssm.txt", AnimAssemblyText());
  Write("SndFiles.lst", SoundListText());
  Write("infobtxt.lst", InfoBarListText());
  for (const SamplePlan& plan : SamplePlans()) Write(std::string("Plans/") + plan.name + ".txt", SamplePlanText(plan));
  host::test::Start(Root(), "vantorix");
  SetDataFolders(host::ProgramInstance());
  for (const SamplePlan& plan : SamplePlans()) {
    PlanCompiler compiler;
    compiler.LoadIDFiles();
    compiler.LoadTextPlan(0, plan.name);
    compiler.Compile();
    compiler.WriteBinaryPlan(plan.name);
  }
}

void Prepare() {
  WriteSampleSet();
  theModelLibrary = new CModelLibrary;
  auto* palette = new CGPalette;
  palette->Install(3);
  thePalette = palette;
}

// A little-endian word of the input, 0 past its end.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint32_t Word() {
    uint32_t w = 0;
    for (int k = 0; k < 4; ++k, ++at) w |= static_cast<uint32_t>(at < size ? data[at] : 0) << (8 * k);
    return w;
  }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  bool More() const { return at < size; }
};

std::unique_ptr<Instruction> Arguments(Reader& in, uint32_t first) {
  auto instruction = std::make_unique<Instruction>();
  const int count = 1 + in.Byte() % 7;
  instruction->count = static_cast<int16_t>(count);
  instruction->arguments = std::make_unique<PlanCell[]>(static_cast<size_t>(count));
  instruction->arguments[0].value = first;
  for (int k = 1; k < count; ++k) {
    uint32_t w = in.Word();
    // Often a slot, a field point or a selector word, as plans write them.
    switch (w & 3) {
      case 0: w = (w >> 2) % 104; break;
      case 1: w = 0xFEDC0000u | ((w >> 2) % 64); break;
      default: break;
    }
    instruction->arguments[k].value = w;
  }
  return instruction;
}

// A message's interactor as the effect actions see it: its owner and the sender's slot.
class MessageFrom : public Interactor {
 public:
  MessageFrom(CGameObject* who, int16_t slot) : who_(who), slot_(slot) {}
  CGameObject* GetOwner() const override { return who_; }
  int16_t GetMessageData() const override { return slot_; }

 private:
  CGameObject* who_;
  int16_t slot_;
};

// A bubble id as collision interactors name them: most often one of the table's, else
// a selector's word or any value.
int32_t BubbleField(Reader& in) {
  const uint8_t b = in.Byte();
  if (b < 2 * kBubbleIds) return b % kBubbleIds;
  if (b < 250) return static_cast<int32_t>(INDIRECT_TAG << 16 | in.Byte() % 64u);
  return static_cast<int32_t>(in.Word());
}

// A firing interactor of the owner's: a collision of two bubbles or a message with its
// data (a sender's slot, often), the behaviour it changes to or none.
Interactor* Firing(Reader& in, CGameObject* owner, CollInteractor& collision, MsgInteractor& message) {
  const uint8_t form = in.Byte();
  Interactor* firing = &collision;
  if (form & 1) {
    message.secondField = in.Byte();
    message.firstField = static_cast<int8_t>(in.Byte());
    firing = &message;
  } else {
    collision.firstField = BubbleField(in);
    collision.secondField = BubbleField(in);
  }
  firing->owner = owner;
  firing->handler = nullptr;
  firing->changeTarget = form & 2 ? static_cast<uint32_t>(in.Byte() % 8) : NO_BEH_CHANGE;
  return firing;
}

// A firing argument: small (a slot, a bubble or a count) or any word.
uint32_t FiringArgument(Reader& in) {
  const uint32_t w = in.Word();
  return w & 1 ? w : (w >> 1) % 128;
}

void CheckChains(Sceneman& world) {
  for (int slot = 0; slot < Sceneman::kSlots; ++slot) {
    CGameObject* o = world.ObjectAt(slot);
    if (!o || !o->GetMotion()) continue;
    int last = -1, length = 0;
    for (CProcess* p = o->GetProcessChain(); p; p = p->next) {
      if (p->owner != o || p->typeId < last || p->pooled || ++length > 200) std::abort();
      last = p->typeId;
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool prepared = (Prepare(), true);
  (void)prepared;
  host::test::Start(Root(), "vantorix");  // keeps the host log small
  SetDataFolders(host::ProgramInstance());
  auto world = std::make_unique<Sceneman>();
  theSceneman = world.get();
  if (!world->Init("game.cfg")) std::abort();
  world->StartMatch();
  Reader in{data, size};
  for (int frame = 0; frame < 6; ++frame) {
    for (int op = 0; op < 4 && in.More(); ++op) {
      // Mostly the players, the rok, goals and cameras; sometimes the referee, the event
      // receiver, the multiplier and the other objects after them.
      const uint8_t who = in.Byte();
      CGameObject* owner = world->ObjectAt(who < 192 ? who % 12 : who % 40);
      if (!owner || !owner->GetMotion()) continue;
      Plan* plan = owner->GetPlan();
      Behavior* behavior = plan ? plan->currentBehavior : nullptr;
      const uint8_t what = in.Byte();
      try {
        switch (what % 6) {
          case 0: {  // a process added by the plan instruction, through its Hook
            const int type = in.Byte() % kProcessTypes;
            auto instruction = Arguments(in, static_cast<uint32_t>(type));
            CProcess* process = IDTable.RequireProcessPool(type)->Acquire();
            process->Hook(owner, behavior, instruction.get(), static_cast<int32_t>(in.Word() % 104));
            process->Attach();
            break;
          }
          case 1: {  // a behaviour parameter
            const int n = in.Byte() % 17;
            auto instruction = Arguments(in, static_cast<uint32_t>(n));
            IDTable.CallParamSetter(n, owner, *instruction, behavior);
            break;
          }
          case 2: {  // a selector, either kind
            const int n = in.Byte() % 64;
            if (PlanRunEvaluator run = IDTable.RunEvaluator(n)) run(owner, nullptr);
            if (PlanDecodeEvaluator decode = IDTable.DecodeEvaluator(n)) {
              const uint32_t word = 0xFEDC0000u | static_cast<uint32_t>(n);
              PlanCell cell;
              decode(plan, &word, &cell);
            }
            break;
          }
          case 3: {  // an action in a behaviour's set-up
            const int n = in.Byte() % 113;
            auto instruction = Arguments(in, static_cast<uint32_t>(n));
            if (IDTable.Action(n)) IDTable.CallAction(n, ActionSource{nullptr, behavior}, *instruction, nullptr, 0);
            break;
          }
          case 4: {  // an action or an interactor action in a firing handler
            const uint8_t pick = in.Byte();
            const int n = in.Byte() % PlanIDTable::kActionCount;
            auto instruction = Arguments(in, static_cast<uint32_t>(n));
            if (pick & 1) {
              // The interactor is one of the owner's own, as a name given to it outlives the call.
              Interactor* own = plan ? plan->GetInteractor(in.Byte() % 8) : nullptr;
              const int k = n % PlanIDTable::kInteractorActionCount;
              if (IDTable.InteractorActionAt(k)) IDTable.CallInteractorAction(k, owner, *instruction, behavior, own);
              break;
            }
            CollInteractor collision;
            MsgInteractor message;
            Interactor* firing = Firing(in, owner, collision, message);
            int16_t choice = static_cast<int16_t>(static_cast<int8_t>(in.Byte()) % 3);
            const uint32_t argument = FiringArgument(in);
            if (IDTable.Action(n)) IDTable.CallAction(n, ActionSource{firing, nullptr}, *instruction, &choice, argument);
            break;
          }
          default: {  // a decider of a firing handler, its choice open or already made
            const int n = in.Byte() % PlanIDTable::kDeciderCount;
            auto instruction = Arguments(in, static_cast<uint32_t>(n));
            CollInteractor collision;
            MsgInteractor message;
            Interactor* firing = Firing(in, owner, collision, message);
            int16_t choice = in.Byte() & 1 ? -1 : static_cast<int16_t>(in.Byte() % 4);
            const uint32_t argument = FiringArgument(in);
            if (IDTable.Decider(n)) IDTable.CallDecider(n, firing, *instruction, &choice, argument);
            break;
          }
        }
      } catch (const std::string&) {
      }
      // The effect and sound actions as a message handler runs them, the sender any
      // slot (a collision's is -1).
      if (what & 0x80) {
        static const int kEffectActions[] = {7, 12, 13, 51, 55, 63, 94, 100, 101, 102, 105, 107};
        const int n = kEffectActions[in.Byte() % 12];
        auto instruction = Arguments(in, static_cast<uint32_t>(n));
        MessageFrom message(owner, static_cast<int16_t>(static_cast<int8_t>(in.Byte())));
        IDTable.CallAction(n, ActionSource{&message, nullptr}, *instruction, nullptr, in.Word());
      }
    }
    host::test::AdvanceMs(55);
    world->Update();
    CheckChains(*world);
  }
  theSceneman = nullptr;
  world.reset();
  FreeModCompStack();
  return 0;
}
