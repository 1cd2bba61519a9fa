// The plan engine through the world's frame: plans compiled by the game's compiler,
// loaded by objects, instantiated into behaviours and interactors, stepped and fired
// each frame; the behaviour classes, pools and setters; the animation lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "plans/Behavior.h"
#include "plans/BehaviorClasses.h"
#include "plans/IDTable.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "plans/PlanCompiler.h"
#include "plans/Primitives.h"
#include "shell/JoystickManager.h"
#include "shell/KeyboardController.h"
#include "world/MotionProcesses.h"
#include "world/ControlProcesses.h"
#include "world/Sceneman.h"
#include "world/Surface.h"
#include "WorldTestFixture.h"

namespace {

// What the test primitives saw, in order.
struct Call {
  int value;             // argument 1 of the DO_ACTION
  uint32_t firing;       // the firing argument
  int16_t number;        // the firing interactor's number, -1 at set-up
};
// Kept outside the fixture because the primitives are plain functions with no access to it; SetUp
// empties the record for each test.
std::vector<Call> calls;
int deciderCalls = 0;

constexpr int kRecordingAction = 2;     // a number no primitive has
constexpr int kRecordingDecider = 120;  // likewise

// Argument 0 is the action's own number, so the value of interest is argument 1: DO_ACTION _2_ 2
// _7_ records 7. Without a second argument it records -1. During a behaviour's set-up there is no
// interactor, which is why the source is tested before its number is read.
uint32_t RecordAction(ActionSource source, const Instruction& in, int16_t*, uint32_t firing) {
  calls.push_back({in.ArgumentCells() > 1 ? static_cast<int>(in.arguments[1].value) : -1, firing,
                   source.interactor ? source.interactor->number : static_cast<int16_t>(-1)});
  return 0;
}

// Chooses the branch the firing argument names.
void ChooseByFiring(Interactor*, const Instruction&, int16_t* choice, uint32_t firing) {
  // Counted so that a test can tell a branch taken from a received choice from one the decider
  // picked. The cast below makes a firing argument of 0xFFFFFFFD the choice -3.
  ++deciderCalls;
  *choice = static_cast<int16_t>(firing);
}

class Plans : public WorldFolderTest {
 protected:
  void SetUp() override {
    WorldFolderTest::SetUp();
    PrepareForObjects();
    // The four identifier files have to be in the data folder before a test compiles a plan, since
    // the names in the text get their numbers from them.
    WriteData("enumIDs.h", vxdata::EnumIDsText());
    WriteData("AnimData/AnimAssm.txt", vxdata::AnimAssemblyText());
    WriteData("SndFiles.lst", vxdata::SoundListText());
    WriteData("infobtxt.lst", vxdata::InfoBarListText());
    // IDTable outlives a single test, so TearDown takes both entries out again.
    IDTable.SetAction(kRecordingAction, RecordAction);
    IDTable.SetDecider(kRecordingDecider, ChooseByFiring);
    calls.clear();
    deciderCalls = 0;
  }
  void TearDown() override {
    // The table may still point at bubbles that are members of this fixture and do not belong to
    // the world, so the pointers go before the world is torn down.
    for (CBoundBubble*& bubble : world->bubbleTable) bubble = nullptr;
    IDTable.SetAction(kRecordingAction, nullptr);
    IDTable.SetDecider(kRecordingDecider, nullptr);
    WorldFolderTest::TearDown();
  }

  // Writes words straight to a binary plan, past the compiler, so that a test can load sequences
  // that are malformed on purpose.
  void WritePlanWords(const std::string& name, const PlanWords& words) {
    ASSERT_TRUE(WritePlanWordsFile("C:\\Data\\Plans\\" + name + ".pbn", words.data(), words.size()));
  }

  // An object of the world that loads its plans from the plans folder, with its
  // start plan set as a match start sets it.
  CGameObject* Start(int slot, const std::vector<std::string>& plans, int controlMode = 1) {
    CObjectDef d("null");
    d.name = "trial";
    d.planNames = plans;
    CGameObject* o = world->CreateObject(d, slot);
    // The control mode has to be set before the start plan is chosen, because the first agenda
    // uses it to decide which of the LOC and NET interactors to register.
    o->controlMode = controlMode;
    o->CompilePlans();
    o->ChooseStartPlan();
    world->runState = 1;
    return o;
  }

  void Frame() {
    // The clock moves before the update, so each frame sees 50 ms gone by.
    host::test::AdvanceMs(50);
    world->Update();
  }

  // Two touching bubbles 0 and 1, owned by `owner`.
  void TouchingBubbles(CGameObject* owner) {
    // The table index is the id that plans use, so SET_COLLISION_INTERACTOR _2_ _0_ _1_ refers to
    // exactly this pair.
    for (int i = 0; i < 2; ++i) {
      PlaceBubble(bubbles[i], owner, {static_cast<float>(i), 0.0f, 0.0f});
      world->bubbleTable[i] = &bubbles[i];
    }
  }

  // Gives the type numbers in chain order. The chain is kept in rising order of type, so expected
  // lists must be written that way too.
  static std::vector<int> Chain(CGameObject* o) {
    std::vector<int> types;
    for (CProcess* p = o->GetProcessChain(); p; p = p->next) types.push_back(p->typeId);
    return types;
  }

  std::vector<std::string> NewBoxes(size_t before) {
    std::vector<std::string> boxes = BoxTexts();
    // Boxes pile up over a test, so a caller notes the count first and gets back what was added
    // since. The minimum keeps the erase within the list if it has become shorter.
    boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(std::min(before, boxes.size())));
    return boxes;
  }

  CBoundBubble bubbles[4];
};

// ---- the main road

TEST_F(Plans, ACompiledPlanRunsEveryFrameArmsOnThe11thStepAndAgainOnThe13thAfterAFiring) {
  // The interactor's four arguments are the two bubble ids, the Enable block and the change of
  // behaviour, so one firing both records 7 and leads to "Second". Each behaviour has a message
  // interactor of its own because a change passes over behaviours without interactors.
  CompilePlan("Trial", {
                           "GLOBAL_INTERACTORS _1_",
                           "  SET_COLLISION_INTERACTOR _4_ _0_ _1_",
                           "    Enable _1_ { DO_ACTION _2_ 2 _7_ }",
                           "    CHANGE_TO_BEHAVIOR _1_ \"Second\"",
                           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"First\"",
                           "  SET_MESSAGE_INTERACTOR _1_ id_MSG_40",
                           "DECLARE_BEHAVIOR _3_ id_BEH_DoNothing \"Second\"",
                           "  SET_MESSAGE_INTERACTOR _1_ id_MSG_41",
                           "END_PLAN",
                       });
  CGameObject* o = Start(40, {"Trial"});
  TouchingBubbles(o);
  Plan* plan = o->GetPlan();
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(plan->BehaviorCount(), 2);
  EXPECT_STREQ(plan->currentBehavior->name, "First");
  // Lookup by name at run time ignores case, unlike the compiler's lookup of the names in a plan
  // text.
  EXPECT_EQ(o->FindBehavior(plan, "second"), 1);
  ASSERT_NE(plan->GetInteractor(0), nullptr);
  EXPECT_EQ(plan->GetInteractor(0)->GetFirstId(), 0);
  EXPECT_EQ(plan->GetInteractor(0)->GetSecondId(), 1);
  EXPECT_EQ(plan->GetInteractor(1), nullptr);

  // Noting the frames on which the record grew gives the rhythm of the firings and not just their
  // number.
  std::vector<int> firedOn;
  for (int frame = 1; frame <= 40; ++frame) {
    size_t before = calls.size();
    Frame();
    if (calls.size() > before) firedOn.push_back(frame);
  }
  // The bubbles touch throughout, so the gaps come from the arming alone: 11 steps to the first
  // firing, then 13 from one to the next, 11 + 13 = 24 and 24 + 13 = 37. The next would be on
  // frame 50, after the loop has ended.
  EXPECT_EQ(firedOn, (std::vector<int>{11, 24, 37}));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].value, 7);
  EXPECT_EQ(calls[0].firing, 0u);
  EXPECT_EQ(calls[0].number, 0);
  EXPECT_EQ(plan->currentIndex, 1);
  EXPECT_STREQ(plan->currentBehavior->name, "Second");
  EXPECT_EQ(plan->previousIndex, 1);  // the second firing changed to it again
  EXPECT_EQ(o->planAtFrameStart, 0);
  EXPECT_EQ(o->behaviorAtFrameStart, 1);
}

TEST_F(Plans, TheSampleSetsPlansInstantiateForEveryObjectOfAMatch) {
  host::test::Start(DX_PROGRAM_DIR, "vantorix");
  SetDataFolders(host::ProgramInstance());
  Sceneman sample;
  // The plan code reaches the world through this global, so it must point at the new scene before
  // Init and StartMatch create objects.
  theSceneman = &sample;
  ASSERT_TRUE(sample.Init("game.cfg"));
  sample.StartMatch();
  for (int frame = 0; frame < 30; ++frame) {
    host::test::AdvanceMs(50);
    sample.Update();
  }
  // Only the two texts about plans that could not be loaded or instantiated count as failures
  // here; other boxes are let through.
  for (const std::string& box : BoxTexts()) {
    EXPECT_EQ(box.find("Failed to compile"), std::string::npos) << box;
    EXPECT_EQ(box.find("Plan instantiation failed"), std::string::npos) << box;
  }
  Plan* human = sample.ObjectAt(0)->GetPlan();
  ASSERT_NE(human, nullptr);
  ASSERT_NE(human->currentBehavior, nullptr);
  EXPECT_STREQ(human->currentBehavior->name, "Skate");
  EXPECT_EQ(human->currentBehavior->behaviorClass, 4);
  EXPECT_EQ(sample.controlledSlot, 0);  // MonitorKeyboard took the keys
  // The keyboard's process, and the glide, animation step and turn to the surface its
  // start added; no pull: the rival who took the rok meanwhile leaves the player at the
  // keys to his keys.
  EXPECT_EQ(Chain(sample.ObjectAt(0)), (std::vector<int>{9, 11, 14, 16}));
  Plan* defense = sample.ObjectAt(1)->GetPlan();
  ASSERT_NE(defense, nullptr);
  EXPECT_STREQ(defense->currentBehavior->name, "Chase");
  // The behaviour's own components, and the pull, the avoidance and the rated burst its
  // start added.
  EXPECT_EQ(Chain(sample.ObjectAt(1)), (std::vector<int>{1, 4, 7, 8, 10, 11, 14, 16}));
  // The local scene is destroyed when the test returns, so the global goes back to the fixture's
  // world, which TearDown still has to work with.
  theSceneman = world.get();
}

// ---- behaviour classes

TEST_F(Plans, EveryClassBringsItsComponentsMaskNameAndMotionMode) {
  // The components are listed in the order of the behaviour's process array, which need not be the
  // chain's order: class 20 has 25 before 23. The flag named first tells whether component 0 takes
  // a target object, and inAir whether running the behaviour tilts the heading.
  struct Case {
    int cls;
    const char* name;
    std::vector<int> components;
    bool first;
    std::vector<int> mask;  // empty: all
    bool inAir;
  } cases[] = {
      {0, "GlideToObject", {1, 4, 11, 14, 16}, true, {3, 5, 6, 12, 13}, false},
      {1, "Glide", {11, 14, 16}, false, {0, 1, 3, 4, 5, 6, 12, 13}, false},
      {2, "RailSlide", {12, 14, 16}, false, {0, 1, 4, 6, 11, 13}, false},
      {3, "Fly", {13, 14}, false, {0, 1, 4, 6, 10, 11, 12, 16}, true},
      {4, "MonitorKeyboard", {9}, true, {}, false},
      {5, "UpdateAttached", {0}, false, {1, 3, 4, 6, 11, 13, 14, 16}, true},
      {6, "SetInPlace", {}, false, {}, false},
      {7, "OpenAndClose", {}, false, {}, false},
      {8, "Tracking", {19, 23}, false, {20, 21, 22}, true},
      {9, "Watch", {21, 23}, false, {19, 20, 22}, true},
      {10, "TrackTrajectory", {20, 23}, true, {19, 21, 22}, true},
      {11, "GlideToPosition", {4, 5, 11, 14, 16}, true, {1, 3, 6, 12, 13}, false},
      {12, "FlyToward", {3, 14}, false, {0, 1, 4, 6, 10, 11, 12, 16}, true},
      {13, "TrackPassPrep", {22, 23}, false, {5, 19, 20, 21}, true},
      {14, "Avoidance", {8}, true, {}, false},
      {15, "UpdateRelativePos", {2}, true, {}, false},
      {16, "SetFlatInPlace", {}, false, {}, false},
      {17, "DoNothing", {}, false, {}, false},
      {18, "SetMovingInPlace", {14, 16}, true, {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13}, false},
      {19, "GlideBetweenFacing", {4, 6, 11, 14, 16}, true, {1, 3, 12, 13}, false},
      {20, "Tracking", {25, 23}, false, {20, 21, 22}, true},
      {21, "CoachTheTeam", {}, false, {}, false},
  };
  // Each case gets a slot of its own, so objects from earlier cases stay in the world without
  // getting in the way.
  int slot = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(c.cls);
    // A temporary behaviour keeps the unheld processes its mask does not name, so the
    // chain it starts with shows the mask; a setter that needs component 0 shows
    // whether the components came before the set-up.
    const std::string plan = "Class" + std::to_string(c.cls);
    // The declaration counts four arguments: the class, the name and the two parameters. The class
    // identifier is built from the same list that the identifier file comes from, so cls is both
    // the index of the name and its value.
    CompilePlan(plan, {std::string("DECLARE_BEHAVIOR _4_ id_BEH_") + vxdata::PlanIdentifierLists()[0].names[c.cls] + " \"B\"",
                       "  SET_BEHAVIOR_PARAM _2_ id_BPS_Temporary _1_",
                       "  SET_BEHAVIOR_PARAM _2_ id_BPS_TargetObject _5_", "END_PLAN"});
    const size_t before = BoxTexts().size();
    CGameObject* o = Start(slot++, {plan});
    Behavior* b = o->GetPlan()->currentBehavior;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->behaviorClass, c.cls);
    EXPECT_STREQ(b->name, "B");
    std::vector<int> components;
    for (int k = 0; k < b->ComponentCount(); ++k) {
      components.push_back(b->processes[k]->typeId);
      // A component is marked held, which sets it apart from the loose processes added below.
      EXPECT_EQ(b->processes[k]->held, 1);
    }
    EXPECT_EQ(components, c.components);
    std::vector<std::string> expectBoxes;
    // The target setter works through component 0. With no components, or with a first one that
    // takes no target, it changes nothing and reports parameter 8. Glide is such a case, since its
    // first component is type 11.
    if (!c.first || c.components.empty())
      expectBoxes.push_back(std::string("Behavior parameter 8 does not fit behavior ") + c.name + ".\\n");
    // The expected text ends in a backslash followed by an n, two characters and not a line break.
    EXPECT_EQ(NewBoxes(before), expectBoxes);

    // Puts one loose process of every type on the object, so that whatever is gone after the
    // change was removed by the mask.
    for (int type = 0; type < kProcessTypes; ++type) {
      CProcess* p = IDTable.ProcessPool(type)->Acquire();
      p->Init(o, nullptr);
      p->held = 0;
      p->Attach();
    }
    // Changing to the behaviour that is already current still builds its agenda anew, and that is
    // when the loose processes are sorted out.
    o->GetPlan()->ChangeToBehavior(0);
    std::vector<int> expected;
    for (int type = 0; type < kProcessTypes; ++type) {
      bool masked = c.mask.empty() || std::count(c.mask.begin(), c.mask.end(), type);
      // A type survives if it is a component or if the mask leaves it alone. MonitorKeyboard has
      // an empty list, which stands for all types, so only its own type 9 remains; RailSlide loses
      // the six types listed and keeps the others.
      bool own = std::count(c.components.begin(), c.components.end(), type);
      if (own || !masked) expected.push_back(type);
    }
    EXPECT_EQ(Chain(o), expected);
    // Type numbers cannot tell a component from the loose process of the same type, so the
    // pointers are compared to prove that the behaviour's own one is in the chain.
    for (int k = 0; k < b->ComponentCount(); ++k) {
      bool inChain = false;
      for (CProcess* p = o->GetProcessChain(); p; p = p->next) inChain = inChain || p == b->processes[k];
      EXPECT_TRUE(inChain) << "component " << k;
    }
    // Starts from a level heading, so a vertical part near 0.707 after the run can only come from
    // it. The test asks for that result in exactly the classes marked inAir.
    o->GetMotion()->heading = {1, 0, 0};
    b->Run();
    EXPECT_EQ(std::fabs(o->GetMotion()->heading.z - 0.707f) < 0.001f, c.inAir);
  }
}

TEST_F(Plans, AKeyboardBehaviourMakesItsOwnerTheHumanPlayerOfItsSideWithTwoPlayers) {
  CompilePlan("Keys", {"DECLARE_BEHAVIOR _2_ id_BEH_MonitorKeyboard \"Skate\"", "END_PLAN"});
  // With two players the slot's parity picks the entry that the binding gives it. In the fourth
  // row slot 42 is even and the even entry is 1, so the owner becomes the second human player;
  // with one player both entries get the owner.
  struct Case {
    int twoPlayers, even, odd, slot;
    bool first, second;  // which human players become the owner
  } cases[] = {
      {0, 0, 1, 43, true, true},   // one player: both
      {1, 0, 1, 42, true, false},  // even slot, player entry 0
      {1, 0, 1, 43, false, true},  // odd slot, player entry 1
      {1, 1, 0, 42, false, true},  // the binding swapped the entries
      {1, 1, 0, 43, true, false},
  };
  // These bindings are globals that outlive the test, so they are put back at the end.
  const int savedEven = evenSlotPlayer, savedOdd = oddSlotPlayer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    SCOPED_TRACE(c.twoPlayers);
    twoPlayerMode = c.twoPlayers;
    evenSlotPlayer = c.even;
    oddSlotPlayer = c.odd;
    // Cleared for each row, otherwise an owner left by the row before could pass for a result of
    // this one.
    world->humanPlayer1 = world->humanPlayer2 = nullptr;
    world->controlledSlot = -1;
    CGameObject* o = Start(c.slot, {"Keys"});
    EXPECT_EQ(world->controlledSlot, c.slot);
    EXPECT_EQ(world->humanPlayer1 == o, c.first);
    EXPECT_EQ(world->humanPlayer2 == o, c.second);
    // Slots 42 and 43 are used again by later rows, so the object has to leave first.
    world->RemoveObject(c.slot);
  }
  twoPlayerMode = 0;
  evenSlotPlayer = savedEven;
  oddSlotPlayer = savedOdd;
}

TEST_F(Plans, PoolsHandOutTheirPreFillAndNeverRunDry) {
  struct Case {
    int cls, preFill;
  } cases[] = {{0, 10}, {2, 4}, {3, 5}, {4, 2}, {15, 7}, {21, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    BehaviorPool* pool = BehaviorPools[c.cls];
    ASSERT_EQ(pool->FreeCount(), c.preFill);
    std::vector<Behavior*> taken;
    for (int i = 0; i < c.preFill; ++i) taken.push_back(pool->Acquire());
    // Taking the last free behaviour makes the pool create another at once. For class 0, ten are
    // taken from ten and one is still free; once the ten come back there are 11.
    EXPECT_EQ(pool->FreeCount(), 1);  // the last one taken made a new one
    // A behaviour handed out must no longer be linked to the free list, or a later release could
    // tie the two together.
    for (Behavior* b : taken) EXPECT_EQ(b->next, nullptr);
    for (Behavior* b : taken) pool->Release(b);
    EXPECT_EQ(pool->FreeCount(), c.preFill + 1);
    pool->PreFill();
    EXPECT_EQ(pool->FreeCount(), 1);
  }
  // The table has one entry more than there are classes, and that entry is null.
  EXPECT_EQ(BehaviorPools[kBehaviorClasses], nullptr);

  struct PoolCase {
    InteractorPool* pool;
    int count;
  } pools[] = {{IDTable.CollisionPool(), 101}, {IDTable.MessagePool(), 351}};
  for (const PoolCase& c : pools) {
    ASSERT_EQ(c.pool->FreeCount(), c.count);
    std::vector<Interactor*> taken;
    // The bound is inclusive, so one more is taken than the pool started with. For the collision
    // pool the 101st leaves a newly made one, the 102nd takes that, and again one is free.
    for (int i = 0; i <= c.count; ++i) taken.push_back(c.pool->Acquire());
    EXPECT_NE(taken.back(), nullptr);  // the 102nd (352nd) still comes
    EXPECT_EQ(c.pool->FreeCount(), 1);
    Interactor* last = taken.back();
    last->Release();
    // The pool gives back the interactor released last. Taking it again also means that the loop
    // below releases each one exactly once.
    EXPECT_EQ(c.pool->Acquire(), last);
    for (Interactor* i : taken) i->Release();
  }
  // Either kind can be asked for bubble ids or for a message id, and answers -1 to the question
  // that does not apply to it. Code that matches events can therefore ask any interactor without
  // knowing its class.
  CollInteractor fresh;
  EXPECT_EQ(fresh.GetFirstId(), -1);
  EXPECT_EQ(fresh.GetMessageId(), -1);
  MsgInteractor message;
  EXPECT_EQ(message.GetMessageId(), 122);
  EXPECT_EQ(message.GetFirstId(), -1);
  EXPECT_EQ(message.number, -1);
}

// ---- agenda and behaviour changes

TEST_F(Plans, AgendaBuildsKeepOnlyWhatTheBehaviourAllows) {
  // Tracking brings types 19 and 23 and masks 20, 21 and 22. Type 1 is the agenda item from the
  // plan, so it shows what being temporary changes, while 21 shows that the mask has the last word
  // in both kinds of behaviour.
  struct Case {
    const char* what;
    const char* temporary;
    std::vector<int> seeded;  // unheld processes in the chain before the change
    std::vector<int> chain;
  } cases[] = {
      {"a temporary one keeps an added steering process", "_1_", {}, {1, 19, 23}},
      {"a normal one releases it", "_0_", {}, {19, 23}},
      {"its own process replaces one of the same type", "_1_", {19}, {1, 19, 23}},
      {"a masked type leaves even a temporary one", "_1_", {21}, {1, 19, 23}},
  };
  int slot = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompilePlan("Agenda", {"DECLARE_BEHAVIOR _5_ id_BEH_Tracking \"Track\"",
                           std::string("  SET_BEHAVIOR_PARAM _2_ id_BPS_Temporary ") + c.temporary,
                           "  ADD_AGENDA_ITEM _1_ id_PRC_SteerToObject",
                           "  SET_MESSAGE_INTERACTOR _1_ id_MSG_40", "END_PLAN"});
    CObjectDef d("null");
    d.planNames = {"Agenda"};
    CGameObject* o = world->CreateObject(d, slot++);
    o->CompilePlans();
    // The plan is set but no behaviour is started yet, which leaves room to put the seeded
    // processes into the chain before the first agenda is built.
    o->SetPlan(0);
    for (int type : c.seeded) {
      CProcess* p = IDTable.ProcessPool(type)->Acquire();
      p->Init(o, nullptr);
      p->Attach();
    }
    // The plan already holds its steering process at this point. If the behaviour keeps it the
    // count stays the same, and if the behaviour releases it the count rises by one.
    const int freeSteer = IDTable.ProcessPool(1)->FreeCount();
    o->GetPlan()->ChangeToBehavior(0);
    EXPECT_EQ(Chain(o), c.chain);
    Behavior* b = o->GetPlan()->currentBehavior;
    bool own = false;
    // In the row seeded with type 19 the chain looks the same whichever process stayed, so only
    // the pointer shows that the behaviour's own replaced the loose one.
    for (CProcess* p = o->GetProcessChain(); p; p = p->next) own = own || p == b->processes[0];
    EXPECT_TRUE(own);
    // What leaves goes back to its pool.
    EXPECT_EQ(IDTable.ProcessPool(1)->FreeCount(), freeSteer + (c.chain.front() == 1 ? 0 : 1));
  }
}

TEST_F(Plans, MessageInteractorsRegisterByScopeOnEveryAgendaBuild) {
  CompilePlan("Scopes", {"GLOBAL_INTERACTORS _1_", "  SET_MESSAGE_INTERACTOR _1_ id_MSG_30",
                         "DECLARE_BEHAVIOR _5_ id_BEH_SetInPlace \"Here\"",
                         "  SET_MESSAGE_INTERACTOR _1_ id_MSG_31", "  SET_LOC_MESSAGE_INTERACTOR _1_ id_MSG_32",
                         "  SET_NET_MESSAGE_INTERACTOR _1_ id_MSG_33", "END_PLAN"});
  // Mode 1 registers the LOC interactor, mode 3 the NET one and mode 2 neither. The global
  // interactor and the plain one are registered in all three, the global first.
  struct Case {
    int mode;
    std::vector<int> messages;
  } cases[] = {{1, {30, 31, 32}}, {3, {30, 31, 33}}, {2, {30, 31}}};
  int slot = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CGameObject* o = Start(slot++, {"Scopes"}, c.mode);
    std::vector<int> messages;
    // Entry 0 is passed over because it is not one of the plan's interactors.
    for (int k = 1; k < o->messageInteractorCount; ++k) messages.push_back(o->messageInteractors[k]->GetMessageId());
    EXPECT_EQ(messages, c.messages);
  }
}

TEST_F(Plans, BehaviourChangesWalkPassOnAndRememberThePrevious) {
  CompilePlan("Walk", {"DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"A\"", "  SET_MESSAGE_INTERACTOR _1_ id_MSG_40",
                       "DECLARE_BEHAVIOR _2_ id_BEH_DoNothing \"Pass1\"",
                       "DECLARE_BEHAVIOR _2_ id_BEH_DoNothing \"Pass2\"",
                       "DECLARE_BEHAVIOR _4_ id_BEH_SetInPlace \"Temp\"",
                       "  SET_BEHAVIOR_PARAM _2_ id_BPS_Temporary _1_", "  SET_MESSAGE_INTERACTOR _1_ id_MSG_41",
                       "DECLARE_BEHAVIOR _2_ id_BEH_DoNothing \"Last\"", "END_PLAN"});
  CGameObject* o = Start(40, {"Walk"});
  Plan* plan = o->GetPlan();
  // Each step starts from the state the one before left. Step 1 asks for behaviour 1, passes both
  // Pass behaviours and lands on index 3. Index 5 shows behaviour 0 but is remembered as 5, which
  // is why the later steps have 5 as the previous index and PREVIOUS_BEH leads from there to "A"
  // again.
  struct Step {
    uint32_t to;
    const char* lands;
    int previous;
  } steps[] = {
      {1, "Temp", 0},               // two without interactors pass on to the next
      {0, "A", 0},                  // a temporary one does not become the previous
      {5, "A", 0},                  // the count of behaviours is behaviour 0
      {3, "Temp", 5},
      {PREVIOUS_BEH, "A", 5},       // back past the temporary one
      {4, "Last", 5},               // the last one stops the walk
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.lands);
    plan->ChangeToBehavior(s.to);
    EXPECT_STREQ(plan->currentBehavior->name, s.lands);
    EXPECT_EQ(plan->previousIndex, s.previous);
  }
  EXPECT_EQ(plan->GetBehavior(4), plan->currentBehavior);
  // GetBehavior does not wrap: the index that ChangeToBehavior takes as behaviour 0 gives null
  // here.
  EXPECT_EQ(plan->GetBehavior(5), nullptr);

  // A plan of global interactors only has no behaviour to change to.
  CompilePlan("Bare", {"GLOBAL_INTERACTORS _1_", "  SET_MESSAGE_INTERACTOR _1_ id_MSG_40", "END_PLAN"});
  CGameObject* bare = Start(41, {"Bare"});
  ASSERT_NE(bare->GetPlan(), nullptr);
  // Neither the change nor the frame that follows may count on a current behaviour, because this
  // plan leaves it null.
  bare->GetPlan()->ChangeToBehavior(2);
  EXPECT_EQ(bare->GetPlan()->currentBehavior, nullptr);
  Frame();
}

// ---- firing

TEST_F(Plans, ADecisionReceivedWithItsChoiceRunsThatBranchWithoutTheDecider) {
  // Two DECIDE instructions stand in one Enable block, so the second one shows whether the choice
  // made by the first is kept for the rest of the firing. The tens digit of a recorded value names
  // the DECIDE, the units digit the branch.
  CompilePlan("Decide", {"GLOBAL_INTERACTORS _1_", "  SET_COLLISION_INTERACTOR _3_ _0_ _1_",
                         "    Enable _2_",
                         "      DECIDE_BY_AMONG _4_ 120 { DO_ACTION _2_ 2 _10_ } { DO_ACTION _2_ 2 _11_ }",
                         "        { DO_ACTION _2_ 2 _12_ }",
                         "      DECIDE_BY_WITH_AMONG _4_ 120 { DO_ACTION _2_ 2 _20_ } { DO_ACTION _2_ 2 _21_ }",
                         "        { DO_ACTION _2_ 2 _22_ }",
                         "DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"x\"", "END_PLAN"});
  CGameObject* o = Start(40, {"Decide"});
  Interactor* it = o->GetPlan()->GetInteractor(0);
  ASSERT_NE(it, nullptr);
  // A choice that is not negative counts as made. With firing argument 3 the decider picks 3, no
  // branch has that index, and the second DECIDE still does not ask again. With 0xFFFFFFFD the
  // choice is -3, so the second one asks once more and the count is 2.
  struct Case {
    uint32_t firing;
    int16_t choice;
    int deciderCalls;
    std::vector<int> ran;
  } cases[] = {
      {0, 2, 0, {12, 22}},         // as received: the decider is not asked
      {1, -1, 1, {11, 21}},        // asked once; the second DECIDE takes the same branch
      {0xFFFFFFFDu, -1, 2, {}},    // a negative choice runs no branch and chooses nothing
      {3, -1, 1, {}},              // nor does one past the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice * 10 + static_cast<int>(c.firing));
    calls.clear();
    deciderCalls = 0;
    // Fires directly, without touching bubbles or waiting for the interactor to arm.
    it->Fire(c.firing, c.choice);
    std::vector<int> ran;
    for (const Call& call : calls) ran.push_back(call.value);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(deciderCalls, c.deciderCalls);
    EXPECT_EQ(it->GetState(), 0);
    // Even a firing that ran no branch disarms the interactor and starts the countdown at 12.
    EXPECT_EQ(o->GetPlan()->rearmCountdown, 12);
  }
}

TEST_F(Plans, EventWordsKeepEachFieldInItsBits) {
  // The un fields are what has to come out after unpacking. A choice of -1 survives the trip, but
  // a second id of -1 comes back as 255, because an id is kept as a plain byte.
  struct Case {
    int number, first, second, choice;
    int unNumber, unFirst, unSecond, unChoice;
  } cases[] = {
      {0, 0, 1, -1, 0, 0, 1, -1}, {3, 27, 4, 2, 3, 27, 4, 2}, {127, 255, 255, 254, 127, 255, 255, 254},
      {1, 6, -1, 0, 1, 6, 255, 0},  // a negative id fills only its own byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    uint32_t word = PackNetEvent(c.number, c.first, c.second, c.choice);
    EXPECT_NE(word & 0x80000000u, 0u);
    int n, f, s, ch;
    UnpackNetEvent(word, &n, &f, &s, &ch);
    EXPECT_EQ(n, c.unNumber);
    EXPECT_EQ(f, c.unFirst);
    EXPECT_EQ(s, c.unSecond);
    EXPECT_EQ(ch, c.unChoice);
  }
  uint32_t data = PackMessageData(-2, 7, -1);
  // The top bit is set in an event word and clear in message data, so one look at it tells the two
  // apart.
  EXPECT_EQ(data & 0x80000000u, 0u);
  int u, v, w;
  UnpackMessageData(data, &u, &v, &w);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(w, -1);
  // The first field has 15 bits and comes back without a sign, so -2, or 0xFFFE in 16 bits,
  // returns as 0x7FFE. The last field keeps its sign.
  EXPECT_EQ(u, 0x7FFE);
}

TEST_F(Plans, AFiringThatChangesThePlanLeavesTheOldOneBehind) {
  // This plan is made first because the compiler looks up "Rest" in it while compiling the plan
  // that changes to it.
  CompilePlan("Other", {"DECLARE_BEHAVIOR _2_ id_BEH_DoNothing \"Idle\"",
                        "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Rest\"", "  SET_MESSAGE_INTERACTOR _1_ id_MSG_40",
                        "END_PLAN"});
  CompilePlan("Leave", {"GLOBAL_INTERACTORS _1_", "  SET_COLLISION_INTERACTOR _3_ _0_ _1_",
                        "    Enable _1_ { CHANGE_OF_PLAN _2_ \"Other\" \"Rest\" }",
                        "DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"x\"", "END_PLAN"});
  // The order of the names gives the plan indexes, so "Other" is plan 1.
  CGameObject* o = Start(40, {"Leave", "Other"});
  TouchingBubbles(o);
  // Counted after the first plan has taken its collision interactor, so the return of that one
  // shows as one more.
  const int freeCollision = IDTable.CollisionPool()->FreeCount();
  // The firing comes on the 11th step, so 12 frames cover the change and one frame under the new
  // plan.
  for (int frame = 0; frame < 12; ++frame) Frame();
  ASSERT_NE(o->GetPlan(), nullptr);
  EXPECT_EQ(o->GetPlan()->index, 1);
  EXPECT_STREQ(o->GetPlan()->currentBehavior->name, "Rest");
  EXPECT_EQ(IDTable.CollisionPool()->FreeCount(), freeCollision + 1);  // the old plan's went back
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(Plans, AHandlerFaultIsShownAndTheFrameGoesOn) {
  // An Enable block inside a handler is not an instruction a block may run.
  WritePlanWords("Faulty", {PLAN_INSTRUCTION, GLOBAL_INTERACTORS, 1, PLAN_INSTRUCTION, SET_COLLISION_INTERACTOR, 3, 0,
                            1, PLAN_INSTRUCTION, PLAN_ENABLE, 1, PLAN_INSTRUCTION, PLAN_ENABLE, 0, PLAN_INSTRUCTION,
                            DECLARE_BEHAVIOR, 2, 6, PLAN_STRING, 'x', 0, PLAN_INSTRUCTION, END_PLAN});
  CGameObject* o = Start(40, {"Faulty"});
  TouchingBubbles(o);
  // The handler fires on frame 11, which leaves three more frames to show that the world keeps
  // updating after the fault.
  for (int frame = 0; frame < 14; ++frame) Frame();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalid Instruction object in Interactor Process\\n"});
  EXPECT_EQ(PlanSteps(o), 14);  // the failed firing left the countdown alone
}

// ---- failures

TEST_F(Plans, BadPlansFallBackToTheDefaultMinimalPlanWithTheirTexts) {
  const uint32_t I = PLAN_INSTRUCTION, S = PLAN_STRING;
  // Ends a row with END_PLAN, so that what is refused is the row's own content. Two rows go
  // without it because running out of words is their subject.
  auto with = [&](PlanWords words) {
    words.push_back(I);
    words.push_back(END_PLAN);
    return words;
  };
  // Each block holds the next as its single argument, so reading the words means going 100 levels
  // down.
  PlanWords deep;
  for (int i = 0; i < 100; ++i) deep.insert(deep.end(), {I, PLAN_BLOCK, 1});
  PlanWords nested = {I, GLOBAL_INTERACTORS, 1, I, SET_MESSAGE_INTERACTOR, 2, 40};
  nested.insert(nested.end(), deep.begin(), deep.end());
  // The first four rows cannot be read into a plan and give the compile text. The others can be
  // read, and are refused by the part of the set-up that meets an instruction, literal or class
  // number it does not take; 22 is one past the last class, 21.
  struct Case {
    const char* what;
    PlanWords words;
    std::vector<std::string> boxes;
  } cases[] = {
      {"a literal at the top", with({7}), {"Failed to compile Bad. in trial\\n"}},
      {"words that end first", {I, DECLARE_BEHAVIOR, 2, 6, S, 'b'}, {"Failed to compile Bad. in trial\\n"}},
      {"more arguments than words", {I, DECLARE_BEHAVIOR, 0x7FFF, 6}, {"Failed to compile Bad. in trial\\n"}},
      {"nesting without end", with(nested), {"Failed to compile Bad. in trial\\n"}},
      {"an action among the global interactors", with({I, GLOBAL_INTERACTORS, 1, I, DO_ACTION, 1, 5}),
       {"Invalid Instruction object in global interactor setup\\n"}},
      {"a behaviour change at the top", with({I, CHANGE_TO_BEHAVIOR, 1, 0}), {"Expected a Behavior Declaration\\n"}},
      {"an action at the top", with({I, DO_ACTION, 1, 5}), {"Invalid Instruction in Plan Instantiation\\n\\n"}},
      {"an action in a collision interactor",
       with({I, GLOBAL_INTERACTORS, 1, I, SET_COLLISION_INTERACTOR, 3, 0, 1, I, DO_ACTION, 1, 5}),
       {"Invalid Instruction object in CollInteractor setup\\n"}},
      {"a behaviour in a message interactor",
       with({I, GLOBAL_INTERACTORS, 1, I, SET_MESSAGE_INTERACTOR, 2, 40, I, DECLARE_BEHAVIOR, 0}),
       {"Invalid Instruction object in MsgInteractor setup\\n"}},
      {"a handler in a behaviour", with({I, DECLARE_BEHAVIOR, 3, 6, S, 'b', 0, I, PLAN_ENABLE, 0}),
       {"Invalid Instruction object in Behavior setup."}},
      {"a class past the last", with({I, DECLARE_BEHAVIOR, 2, 22, S, 'b', 0}),
       {"Invalid Behavior class in Plan Instantiation\\n"}},
      {"a literal in a behaviour", with({I, DECLARE_BEHAVIOR, 3, 6, S, 'b', 0, 9}),
       {"Invalid Instruction object in Behavior setup."}},
  };
  int slot = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePlanWords("Bad", c.words);
    const size_t before = BoxTexts().size();
    CGameObject* o = Start(slot++, {"Bad"});
    std::vector<std::string> expected = c.boxes;
    // Each failure shows its own text first and then this one, in that order.
    expected.push_back("Plan instantiation failed. Setting trial plan to default minimal.");
    EXPECT_EQ(NewBoxes(before), expected);
    ASSERT_NE(o->GetPlan(), nullptr);
    ASSERT_NE(o->GetPlan()->currentBehavior, nullptr);
    // The object is left with the minimal plan, whose single behaviour is named "x", and not
    // without a plan.
    EXPECT_STREQ(o->GetPlan()->currentBehavior->name, "x");
    EXPECT_EQ(o->GetPlan()->BehaviorCount(), 1);
    Frame();  // and it runs on
  }
}

// ---- parameter setters

TEST_F(Plans, TheTimeoutSetterCountsHundredthsAtTheFrameRateAndReArmsTheBehaviour) {
  CompilePlan("Timed", {"DECLARE_BEHAVIOR _4_ id_BEH_SetInPlace \"Wait\"", "  SET_BEHAVIOR_PARAM _2_ id_BPS_Timeout 150",
                        "  SET_COLLISION_INTERACTOR _2_ _2_ _3_", "END_PLAN"});
  CGameObject* o = Start(40, {"Timed"});
  Behavior* b = o->GetPlan()->currentBehavior;
  // The setter converts when it runs: 150 * 18 / 100 = 27 frames.
  EXPECT_EQ(b->timeout, 27);  // 150 hundredths at 18 frames a second
  Interactor* it = o->GetPlan()->GetInteractor(0);
  ASSERT_NE(it, nullptr);
  int armedOn = -1;
  // The loop stops at the first frame that finds the interactor armed, with 30 frames as the
  // bound. Bubbles 2 and 3 are not in the table, so no touch can fire it and reset its state.
  for (int frame = 1; frame <= 30 && armedOn < 0; ++frame) {
    Frame();
    if (it->GetState() == 1) armedOn = frame;
  }
  // One frame after the 27 that the timeout counts, in place of the 11th step that an interactor
  // without a timeout arms on.
  EXPECT_EQ(armedOn, 28);
}

TEST_F(Plans, TheTargetObjectSetterClearsTwoComponentsForNoObject) {
  // The first setter gives a real target and the second gives 102, which stands for no object. The
  // test therefore shows a target being cleared and not one that was never set.
  CompilePlan("Target", {"DECLARE_BEHAVIOR _4_ id_BEH_GlideToObject \"Go\"",
                         "  SET_BEHAVIOR_PARAM _2_ id_BPS_TargetObject _5_",
                         "  SET_BEHAVIOR_PARAM _2_ id_BPS_TargetObject 102", "END_PLAN"});
  // Object 5 to the owner's left, both on the floor.
  CObjectDef mark("null");
  mark.name = "mark";
  mark.y = 20;
  mark.z = fieldEllipsoid.HeightAt(0, 20);
  world->CreateObject(mark, 5);
  CObjectDef d("null");
  d.name = "trial";
  d.planNames = {"Target"};
  d.z = fieldEllipsoid.HeightAt(0, 0);
  CGameObject* o = world->CreateObject(d, 40);
  o->controlMode = 1;
  o->CompilePlans();
  o->ChooseStartPlan();
  Behavior* b = o->GetPlan()->currentBehavior;
  // The cast relies on GlideToObject having the steering process, type 1, as its first component.
  EXPECT_EQ(static_cast<CSteerToObject*>(b->processes[0])->target, nullptr);
  // The orientation was turned toward the first only (on the floor, so without a box);
  // the behaviour's start then seats the owner afresh.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(Plans, SettersOutsideTheirRangeOrClassWriteNothingAndReport) {
  // The first two rows use mask indexes on either side of the valid range. The others ask for a
  // component that the class does not have: Glide has nothing to steer, Avoidance has only type 8
  // and SetInPlace has none at all.
  struct Case {
    const char* cls;
    const char* setter;
    const char* box;
  } cases[] = {
      {"id_BEH_SetInPlace", "SET_BEHAVIOR_PARAM _3_ id_BPS_RemovalMask 34 _0_",
       "Behavior parameter 16 does not fit behavior SetInPlace.\\n"},
      {"id_BEH_SetInPlace", "SET_BEHAVIOR_PARAM _3_ id_BPS_RemovalMask -1 _0_",
       "Behavior parameter 16 does not fit behavior SetInPlace.\\n"},
      {"id_BEH_Glide", "SET_BEHAVIOR_PARAM _2_ id_BPS_SteerTarget _3_",
       "Behavior parameter 3 does not fit behavior Glide.\\n"},
      {"id_BEH_Avoidance", "SET_BEHAVIOR_PARAM _2_ id_BPS_RelativeReference _3_",
       "Behavior parameter 6 does not fit behavior Avoidance.\\n"},
      {"id_BEH_SetInPlace", "SET_BEHAVIOR_PARAM _5_ id_BPS_GlideBetween _1_ _2_ _3_ _4_",
       "Behavior parameter 0 does not fit behavior SetInPlace.\\n"},
  };
  int slot = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setter);
    CompilePlan("Misfit", {std::string("DECLARE_BEHAVIOR _3_ ") + c.cls + " \"M\"", std::string("  ") + c.setter,
                           "END_PLAN"});
    const size_t before = BoxTexts().size();
    CGameObject* o = Start(slot++, {"Misfit"});
    EXPECT_EQ(NewBoxes(before), std::vector<std::string>{c.box});
    Behavior* b = o->GetPlan()->currentBehavior;
    // The last entry of the mask is still 0, so a refused index did not write to the end of the
    // array either.
    EXPECT_EQ(b->removalMask[kRemovalMaskEntries - 1], 0);
  }
}

TEST_F(Plans, UpdateAttachedNeverArmsAnInteractorOnWhatItRides) {
  // The first interactor watches two bubbles of the rider itself; the second pairs one of them
  // with bubble 2, which belongs to the carrier in slot 41.
  CompilePlan("Ride", {"DECLARE_BEHAVIOR _4_ id_BEH_UpdateAttached \"Carried\"",
                       "  SET_COLLISION_INTERACTOR _2_ _0_ _1_", "  SET_COLLISION_INTERACTOR _2_ _2_ _1_",
                       "END_PLAN"});
  CGameObject* o = Start(40, {"Ride"});
  CObjectDef d("null");
  CGameObject* carrier = world->CreateObject(d, 41);
  for (int i = 0; i < 3; ++i) {
    PlaceBubble(bubbles[i], i == 2 ? carrier : o, {});
    world->bubbleTable[i] = &bubbles[i];
  }
  // The record lives on the stack, so the pointer to it is taken out of the object's motion before
  // the test ends.
  CAttachRecord ride;
  ride.slot = 41;
  o->GetMotion()->attachment = &ride;
  // Asks for both interactors to be armed, so the one that stays at 0 was held back because of the
  // attachment.
  o->GetPlan()->currentBehavior->SetInteractorState(1);
  EXPECT_EQ(o->GetPlan()->GetInteractor(0)->GetState(), 1);
  EXPECT_EQ(o->GetPlan()->GetInteractor(1)->GetState(), 0);  // bubble 2 is the carrier's
  o->GetMotion()->attachment = nullptr;
}

// ---- animation lists

TEST_F(Plans, AnimationListsMustAllBeThereInFiveLinesOfSevenNames) {
  // A name may have up to 31 characters: the last row uses 31 and is accepted, while this one has
  // 32 and is refused.
  const std::string name32(32, 'A');
  // Seven names, as a line should have, but 114 characters in all.
  const std::string longLine = "AA_Skate\t" + std::string(95, 'B') + "\tc\td\te\tf\tg";
  struct Case {
    const char* what;
    int list;                   // which list to change, -1 none
    std::string text;           // its new text; empty: remove it
    std::string box;            // empty: none
  } cases[] = {
      {"the sample lists", -1, "", ""},
      {"no ThrAnims.lst", 3, "", "Error opening Animation List files.\\n"},
      {"six names in HitAnims.lst", 0, vxdata::Lines({"a\tb\tc\td\te\tf", "a b c d e f g", "a b c d e f g", "a b c d e f g", "a b c d e f g"}),
       "Error reading Animation List file.\\n"},
      {"a bad line in ThrAnims.lst", 3, vxdata::Lines({"a b c d e f g", "a b c", "a b c d e f g", "a b c d e f g", "a b c d e f g"}),
       "Error reading Animation List file.\\n"},
      {"four lines", 1, vxdata::Lines({"a b c d e f g", "a b c d e f g", "a b c d e f g", "a b c d e f g"}),
       "Error reading Animation List file.\\n"},
      {"a name of 32 characters", 2, vxdata::Lines({name32 + " b c d e f g", "a b c d e f g", "a b c d e f g", "a b c d e f g", "a b c d e f g"}),
       "Error reading Animation List file.\\n"},
      {"a line of 100 characters or more", 0, vxdata::Lines({longLine, "a b c d e f g", "a b c d e f g", "a b c d e f g", "a b c d e f g"}),
       "Error reading Animation List file.\\n"},
      {"names of 31 characters and more lines", 0,
       vxdata::Lines({std::string(31, 'N') + " b c d e f g", "a b c d e f g", "a b c d e f g", "a b c d e f g", "a b c d e f g", "x"}),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All lists are written afresh for each case, so a file removed or changed by the case before
    // does not count against this one.
    for (size_t i = 0; i < vxdata::AnimListNames().size(); ++i)
      WriteData(vxdata::AnimListNames()[i], vxdata::AnimListText(static_cast<int>(i)));
    if (c.list >= 0) {
      std::string file = dir + "/Data/" + vxdata::AnimListNames()[static_cast<size_t>(c.list)];
      if (c.text.empty())
        std::filesystem::remove(file);
      else
        WriteData(vxdata::AnimListNames()[static_cast<size_t>(c.list)], c.text);
    }
    // Fills the table with a value that the sample lists do not give, to tell an untouched table
    // from one that was read.
    for (auto& row : HitAnimTable)
      for (int16_t& cell : row) cell = 5;
    const size_t before = BoxTexts().size();
    // Reads the lists and fills the tables. A bad ThrAnims.lst must leave the hit table alone as
    // well, although HitAnims.lst is sound in that case, so nothing may be stored until all the
    // lists have been read.
    RegisterPrimitives();
    EXPECT_EQ(NewBoxes(before), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    // Names the animation list does not know are -1; a failed read leaves the table.
    EXPECT_EQ(HitAnimTable[4][6], c.box.empty() ? -1 : 5);
  }
  // The tables have gaps: 44 is a number with no action behind it, and interactor actions end at
  // 1. Code that looks up an entry has to expect null.
  EXPECT_NE(IDTable.Action(0), nullptr);
  EXPECT_EQ(IDTable.Action(44), nullptr);
  EXPECT_NE(IDTable.Decider(99), nullptr);
  EXPECT_NE(IDTable.InteractorActionAt(1), nullptr);
  EXPECT_EQ(IDTable.InteractorActionAt(2), nullptr);
}

}  // namespace
