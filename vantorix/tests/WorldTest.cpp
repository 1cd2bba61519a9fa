// The world object: the sample set read and stepped, the slot table and update order,
// frame timing and the period clock on the virtual clock, pause and run, broadcasts,
// collision interactors and the view octant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graphics/RenderState.h"
#include "host/mmsystem.h"
#include "host/winbase.h"
#include "host/winuser.h"
#include "frontend/ScreenManager.h"
#include "graphics/ModelLibrary.h"
#include "plans/IDTable.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "net/NetSession.h"
#include "net/NetSetup.h"
#include "world/Sceneman.h"
#include "WorldTestFixture.h"

namespace {

BOOL ScreenSaverActive() {
  BOOL active = FALSE;
  SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
  return active;
}

CObjectDef Definition(int typeKeyword, const char* name = "thing") {
  CObjectDef d;
  d.typeKeyword = typeKeyword;
  d.typeId = kSlotRanges[typeKeyword].typeId;
  d.name = name;
  d.modelFile = "null";
  return d;
}

// A process that counts the frames its chain is run.
class FrameCounter : public CProcess {
 public:
  void Process(int32_t value) override {
    ++frames;
    if (next) next->Process(value);
  }
  void Release() override {}
  int frames = 0;
};

// An object that records the messages posted to it, has some components and counts
// the frames it is moved.
class RecordingObject : public CGameObject {
 public:
  RecordingObject(int slot, int typeKeyword, int16_t components = 0)
      : RecordingObject(slot, Definition(typeKeyword), components) {}
  RecordingObject(int slot, CObjectDef&& definition, int16_t components)
      : CGameObject(slot, definition), components(components) {
    counter.owner = this;
    counter.Attach();
  }
  ~RecordingObject() override { counter.Detach(); }
  void PostMessage2(int message, int value, int sender) override { posted.push_back({message, value, sender}); }
  int16_t GetComponentCount() const override { return components; }
  int Steps() const { return counter.frames; }

  struct Post {
    int message, value, sender;
  };
  std::vector<Post> posted;
  int16_t components;
  FrameCounter counter;
};


// The factory takes the definition it may change.
CGameObject* Create(Sceneman& world, CObjectDef definition, int slot) { return world.CreateObject(definition, slot); }

class World : public WorldFolderTest {
 protected:
  RecordingObject* Add(int slot, int typeKeyword, int16_t components = 0) {
    auto* o = new RecordingObject(slot, typeKeyword, components);
    world->AddObject(slot, o);
    world->Activate(slot);
    return o;
  }

  // Running frames 100 ms apart until the intermission is asked for; the clock
  // readings of the last frame before it and of the frame that asked.
  std::pair<uint32_t, uint32_t> RunToPeriodEnd(int frames = 4000) {
    uint32_t before = world->clockNow;
    for (int i = 0; i < frames && theApp.RequestedScreen != 18; ++i) {
      before = world->clockNow;
      host::test::AdvanceMs(100);
      world->Update();
    }
    return {before, world->clockNow};
  }
};

TEST(WorldSample, InitReadsTheSampleSetAndStepsFrameByFrame) {
  host::test::Start(DX_PROGRAM_DIR, "vantorix");
  SetDataFolders(host::ProgramInstance());
  CModelLibrary library;
  theModelLibrary = &library;
  CGPalette palette;
  ASSERT_NE(palette.Install(3), nullptr);
  thePalette = &palette;
  Sceneman world;
  theSceneman = &world;
  ASSERT_TRUE(world.Init("game.cfg"));
  EXPECT_EQ(WorldFolderTest::BoxTexts(), std::vector<std::string>{});
  // The slots the game relies on.
  for (int slot : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 23, 24, 25, 27, 72, 80, 81, 86}) {
    SCOPED_TRACE(slot);
    ASSERT_NE(world.ObjectAt(slot), nullptr);
    EXPECT_EQ(world.ObjectAt(slot)->GetIndex(), slot);
    EXPECT_FALSE(world.ObjectAt(slot)->planNames.empty());
    for (const PlanWords& words : world.ObjectAt(slot)->planWords) EXPECT_FALSE(words.empty());
  }
  EXPECT_EQ(world.objectCount, 30);
  EXPECT_EQ(world.activeCount, 29);  // all but the drome
  EXPECT_EQ(world.activeList[0]->GetIndex(), 86);  // the keyboard first
  EXPECT_EQ(world.cameraCount, 2);
  EXPECT_EQ(world.cameras[0], world.ObjectAt(9));
  EXPECT_EQ(world.cameras[1], world.ObjectAt(25));
  EXPECT_EQ(world.inputDevices[0], world.ObjectAt(86));
  EXPECT_EQ(world.humanPlayer1, world.ObjectAt(0));
  EXPECT_EQ(world.ObjectAt(6)->name, "Rok");
  EXPECT_EQ(world.ObjectAt(23)->name, "God");
  EXPECT_EQ(NetSessionState, -1);
  EXPECT_FLOAT_EQ(world.gravityStep, 32.0f / 324.0f);

  world.StartMatch();
  EXPECT_EQ(WorldFolderTest::BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(world.runState, 1);
  ASSERT_NE(world.ObjectAt(0)->GetPlan(), nullptr);
  EXPECT_EQ(world.ObjectAt(0)->GetPlan()->index, world.ObjectAt(0)->FindPlan("Human"));
  EXPECT_EQ(world.ObjectAt(1)->GetPlan()->index, world.ObjectAt(1)->FindPlan("Defense"));

  world.SetRunning(1);
  EXPECT_EQ(world.clockState, 1);
  const uint32_t start = world.clockNow;
  for (int frame = 1; frame <= 10; ++frame) {
    host::test::AdvanceMs(20);
    world.Update();
    // The keyboard's start fired at the first frame's end: its count started again
    // from 12 there and goes on a step a frame.
    EXPECT_EQ(PlanSteps(world.ObjectAt(86)), frame - 3);
  }
  // So did the start of their first behaviour.
  for (int slot : {0, 5, 6, 9, 23, 24, 25}) EXPECT_EQ(PlanSteps(world.ObjectAt(slot)), 7);
  EXPECT_EQ(world.ObjectAt(10)->GetPlan(), nullptr);  // the drome is never active
  EXPECT_EQ(world.ObjectAt(0)->planAtFrameStart, world.ObjectAt(0)->FindPlan("Human"));
  EXPECT_NEAR(world.frameTime, 0.02f, 0.0005f);
  EXPECT_GE(world.clockNow - start, 200u);
  theSceneman = nullptr;
  thePalette = nullptr;
  theModelLibrary = nullptr;
}

TEST_F(World, TimingStartsAt18FramesAndAveragesFive) {
  host::test::AdvanceMs(1000);
  world->InitTiming();
  EXPECT_FLOAT_EQ(world->frameRate, 18.0f);
  EXPECT_FLOAT_EQ(world->frameRateSquared, 324.0f);
  EXPECT_FLOAT_EQ(world->frameTime, 1.0f / 18.0f);
  EXPECT_EQ(world->clockState, -1);
  EXPECT_EQ(world->periodNumber, 1);
  EXPECT_GE(world->periodStart, 1000u);
  float sum = 0;
  for (float s : world->frameSamples) sum += s;
  EXPECT_NEAR(sum, world->frameTime, 1e-6);

  // Frames 40 ms apart replace the start samples one by one.
  world->currentTime = timeGetTime();
  for (int i = 0; i < 5; ++i) {
    uint32_t last = world->currentTime;
    const float rate = world->frameRate, rateSquared = world->frameRateSquared;
    host::test::AdvanceMs(40);
    world->UpdateFrameTiming();
    // The rates the frame began with become the previous ones.
    EXPECT_FLOAT_EQ(world->previousFrameRate, i == 0 ? 18.0f : rate);
    EXPECT_FLOAT_EQ(world->previousFrameRateSquared, rateSquared);
    EXPECT_GT(world->frameRate, rate);  // each 40 ms sample replaces a longer one
    EXPECT_EQ(world->previousTime, last);
    EXPECT_EQ(world->currentTime, last + 40);
  }
  EXPECT_NEAR(world->frameTime, 0.040f, 0.0002f);
  EXPECT_NEAR(world->frameRate, 25.0f, 0.15f);
  EXPECT_NEAR(world->frameRateSquared, world->frameRate * world->frameRate, 0.01f);
  EXPECT_EQ(world->sampleIndex, 0);

  // A frame above 200 ms, and one whose reading went backwards (a wrapped clock),
  // stay out of the average; the next good frame counts.
  const float mean = world->frameTime;
  host::test::AdvanceMs(250);
  world->UpdateFrameTiming();
  EXPECT_FLOAT_EQ(world->frameTime, mean);
  EXPECT_EQ(world->sampleIndex, 0);
  world->currentTime = 0xFFFFFF00u;
  world->UpdateFrameTiming();
  EXPECT_FLOAT_EQ(world->frameTime, mean);
  host::test::AdvanceMs(10);
  world->UpdateFrameTiming();
  EXPECT_EQ(world->sampleIndex, 1);
  EXPECT_LT(world->frameTime, mean);
}

TEST_F(World, PeriodEndsAfterThreeHundredSeconds) {
  world->InitTiming();
  world->runState = 1;
  theApp.RequestedScreen = 17;
  LastScreenId = 0;
  IntermissionSlide = 0;
  world->Broadcast(0, 0, Sceneman::kGodSlot);  // the clock starts
  EXPECT_EQ(world->clockState, 1);
  auto [before, after] = RunToPeriodEnd();
  ASSERT_EQ(theApp.RequestedScreen, 18);
  EXPECT_LE(before - world->periodStart, Sceneman::kPeriodMs);
  EXPECT_GT(after - world->periodStart, Sceneman::kPeriodMs);
  EXPECT_EQ(LastScreenId, 17);
  EXPECT_EQ(IntermissionSlide, 10);
  EXPECT_EQ(world->clockState, 1);  // the clock runs on
  EXPECT_EQ(world->periodNumber, 1);
}

TEST_F(World, PauseMovesThePeriodEnd) {
  world->InitTiming();
  world->runState = 1;
  theApp.RequestedScreen = 17;
  world->Broadcast(0, 0, Sceneman::kGodSlot);
  const uint32_t start = world->periodStart;
  for (int i = 0; i < 2900; ++i) {  // 4:50 into the period
    host::test::AdvanceMs(100);
    world->Update();
  }
  world->SetRunning(0);
  EXPECT_EQ(world->runState, 2);
  EXPECT_EQ(world->clockState, -1);
  const uint32_t frozen = world->clockNow;
  host::test::AdvanceMs(10000);
  world->Update();  // paused: the clock does not move
  EXPECT_EQ(world->clockNow, frozen);
  world->SetRunning(1);
  EXPECT_EQ(world->clockState, 1);
  EXPECT_GE(world->periodStart - start, 10000u);
  EXPECT_LT(world->periodStart - start, 10100u);
  auto [before, after] = RunToPeriodEnd();
  ASSERT_EQ(theApp.RequestedScreen, 18);
  EXPECT_GT(after - start, Sceneman::kPeriodMs + 10000);
  EXPECT_LE(before - world->periodStart, Sceneman::kPeriodMs);
}

TEST_F(World, BroadcastsAndTheClock) {
  world->InitTiming();
  RecordingObject* god = Add(23, 15);
  RecordingObject* rok = Add(6, 2);
  world->Broadcast(91, 4, 23);
  EXPECT_TRUE(god->posted.empty());  // not to the sender
  ASSERT_EQ(rok->posted.size(), 1u);
  EXPECT_EQ(rok->posted[0].message, 91);
  EXPECT_EQ(rok->posted[0].value, 4);
  EXPECT_EQ(rok->posted[0].sender, 23);
  EXPECT_EQ(world->clockState, 0);  // a new period, not yet running
  EXPECT_EQ(world->periodStart, world->clockNow);

  host::test::AdvanceMs(500);
  world->Broadcast(0, 0, 23);
  EXPECT_EQ(world->clockState, 1);
  const uint32_t running = world->periodStart;
  EXPECT_GE(running - world->clockNow + 600, 100u);  // moved by the stopped half second
  host::test::AdvanceMs(1000);
  world->Broadcast(0, 0, 23);  // already running: the period keeps its start
  EXPECT_EQ(world->periodStart, running);

  world->Broadcast(7, 0, 102);  // stop
  EXPECT_EQ(world->clockState, 0);
  EXPECT_EQ(god->posted.size(), 1u);  // the stop came from no object
  host::test::AdvanceMs(3000);
  world->Broadcast(0, 0, 23);
  EXPECT_GE(world->periodStart - running, 3000u);
  EXPECT_LT(world->periodStart - running, 3010u);

  // While the drag-off switch is set, message 91 reaches nobody but still stops the clock.
  dragOffToggle = 1;
  size_t posts = rok->posted.size();
  world->Broadcast(91, 0, 23);
  dragOffToggle = 0;
  EXPECT_EQ(rok->posted.size(), posts);
  EXPECT_EQ(world->clockState, 0);
}

TEST_F(World, RunAndPauseSetPrioritiesAndTheScreenSaver) {
  world->InitTiming();
  world->SetRunning(1);
  EXPECT_EQ(world->runState, 1);
  EXPECT_EQ(world->clockState, 1);
  EXPECT_EQ(host::test::LastPriorityClass(), HIGH_PRIORITY_CLASS);
  EXPECT_EQ(host::test::LastThreadPriority(), THREAD_PRIORITY_ABOVE_NORMAL);
  EXPECT_EQ(ScreenSaverActive(), FALSE);
  world->SetRunning(0);
  EXPECT_EQ(world->runState, 2);
  EXPECT_EQ(world->clockState, -1);
  EXPECT_EQ(host::test::LastPriorityClass(), NORMAL_PRIORITY_CLASS);
  EXPECT_EQ(host::test::LastThreadPriority(), THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(ScreenSaverActive(), TRUE);
  world->SetRunning(5);
  EXPECT_EQ(world->runState, 2);
  // A stopped clock is not restarted by running again.
  world->Broadcast(7, 0, 23);
  world->SetRunning(1);
  EXPECT_EQ(world->clockState, 0);
}

TEST_F(World, PausedFrameRendersTheMainCameraOnly) {
  world->InitTiming();
  CGameObject* camera = Create(*world, Definition(7, "MainCamera"), 9);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(world->cameraCount, 1);
  world->runState = 2;
  camera->flags |= 0x20;
  FrameCounter counter;
  counter.owner = camera;
  counter.Attach();
  const uint32_t clock = world->clockNow, time = world->currentTime;
  static_cast<CCamera*>(camera)->target = camera;
  RenderState.currentCamera = nullptr;
  world->Update();
  world->Update();
  EXPECT_EQ(RenderState.currentCamera, camera);
  EXPECT_EQ(counter.frames, 0);  // nothing moved
  EXPECT_EQ(world->clockNow, clock);
  EXPECT_EQ(world->currentTime, time);
  EXPECT_EQ(camera->flags & 0x20, 0);
  world->runState = 0;
  RenderState.currentCamera = nullptr;
  world->Update();
  EXPECT_EQ(RenderState.currentCamera, nullptr);
  counter.Detach();
  RenderState = RenderStateRecord{};
}

TEST_F(World, UpdateOrderOfTheActiveList) {
  struct Step {
    int slot;
    int typeKeyword;
    std::vector<int> order;  // the active slots after it
  } steps[] = {
      {6, 2, {6}},
      {0, 1, {6, 0}},  // five or fewer active: a dromer goes last
      {9, 7, {6, 0, 9}},
      {86, 22, {86, 6, 0, 9}},  // an input device goes first
      {1, 1, {86, 6, 0, 9, 1}},
      {23, 15, {86, 6, 0, 9, 1, 23}},
      {2, 1, {86, 6, 0, 2, 9, 1, 23}},  // six active: a dromer goes to position slot + 1
      {5, 1, {86, 6, 0, 2, 9, 1, 5, 23}},
      {90, 24, {90, 86, 6, 0, 2, 9, 1, 5, 23}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.slot);
    Add(s.slot, s.typeKeyword);
    std::vector<int> order;
    for (int i = 0; i < world->activeCount; ++i) order.push_back(world->activeList[i]->GetIndex());
    EXPECT_EQ(order, s.order);
  }
  EXPECT_FALSE(world->Activate(6));  // already active
  EXPECT_FALSE(world->Activate(40));  // nothing in the slot
  EXPECT_TRUE(world->Deactivate(0));
  EXPECT_FALSE(world->Deactivate(0));
  EXPECT_EQ(world->activeCount, 8);
  EXPECT_EQ(world->activeList[3]->GetIndex(), 2);
  EXPECT_EQ(world->activeList[8], nullptr);
}

TEST_F(World, ObjectTableCountsAndComponentStacks) {
  Create(*world, Definition(7, "MainCamera"), 9);
  Create(*world, Definition(8, "HeadCam"), 25);
  EXPECT_TRUE(world->ResizeComponentStacks() == false);  // nothing to size yet
  auto* drome = new RecordingObject(10, 3, 40);
  world->AddObject(10, drome);
  RecordingObject* rok = Add(6, 2, 2);
  EXPECT_EQ(world->objectCount, 4);
  EXPECT_EQ(world->componentTotal, 42);
  EXPECT_TRUE(world->ResizeComponentStacks());
  EXPECT_EQ(modCompStackCapacity, 43);  // the total and the scratch entry
  EXPECT_NE(modCompStack, nullptr);
  EXPECT_FALSE(world->ResizeComponentStacks());
  world->RemoveObject(6);
  EXPECT_EQ(world->objectCount, 3);
  EXPECT_EQ(world->componentTotal, 40);
  EXPECT_EQ(world->ObjectAt(6), nullptr);
  EXPECT_TRUE(world->Deactivate(6));  // removing left it active
  delete rok;
  // A second object for a slot is refused; cameras are counted up to four.
  EXPECT_EQ(Create(*world, Definition(3), 10), nullptr);
  EXPECT_NE(Create(*world, Definition(7), 30), nullptr);
  EXPECT_NE(Create(*world, Definition(7), 31), nullptr);
  EXPECT_EQ(Create(*world, Definition(7), 32), nullptr);
  EXPECT_EQ(FirstBox(), "Too many cameras!");
  EXPECT_NE(Create(*world, Definition(22), 86), nullptr);
  EXPECT_NE(Create(*world, Definition(23), 87), nullptr);
  EXPECT_EQ(Create(*world, Definition(24), 89), nullptr);
  EXPECT_EQ(BoxTexts().back(), "Too many input devices!");
}

// The interactors whose handlers ran, in order.
std::vector<Interactor*> firings;
uint32_t RecordFiring(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  firings.push_back(source.interactor);
  return 0;
}
constexpr int kRecordingAction = 127;

// A collision interactor of two bubbles whose handler records its firing, armed.
struct RecordingInteractor {
  RecordingInteractor(CGameObject* owner, int first, int second, int scope = 0) {
    Plan decoder;
    declaration = decoder.DecodeWords({PLAN_INSTRUCTION, SET_COLLISION_INTERACTOR, 3, static_cast<uint32_t>(first),
                                       static_cast<uint32_t>(second), PLAN_INSTRUCTION, PLAN_ENABLE, 1,
                                       PLAN_INSTRUCTION, DO_ACTION, 1, kRecordingAction, PLAN_INSTRUCTION, END_PLAN});
    it.Setup(owner, *(*declaration)[0]);
    it.SetScope(scope);
    it.SetState(1);
  }
  int Fired() const { return static_cast<int>(std::count(firings.begin(), firings.end(), &it)); }
  std::unique_ptr<InstructionArray> declaration;
  CollInteractor it;
};

TEST_F(World, CollisionInteractorsFireOncePerList) {
  IDTable.SetAction(kRecordingAction, RecordFiring);
  firings.clear();
  RecordingObject* a = Add(0, 1);
  RecordingObject* b = Add(6, 2);
  CBoundBubble bubbles[4];
  for (int i = 0; i < 4; ++i) {
    PlaceBubble(bubbles[i], i % 2 ? static_cast<CGameObject*>(b) : a, {static_cast<float>(i / 2) * 10.0f, 0.0f, 0.0f});
    world->bubbleTable[i] = &bubbles[i];
  }
  bubbles[1].sphere->x = 1.99f;  // 0 and 1 meet
  bubbles[3].sphere->x = 11.0f;  // 2 and 3 meet
  RecordingInteractor disarmed(a, 0, 1), first(a, 0, 1), second(a, 2, 3);
  disarmed.it.SetState(0);
  disarmed.it.next = &first.it;
  first.it.next = &second.it;
  world->TestCollisionInteractors(&disarmed.it);
  EXPECT_EQ(disarmed.Fired(), 0);
  EXPECT_EQ(first.Fired(), 1);
  EXPECT_EQ(first.it.GetState(), 0);  // a firing disarms
  EXPECT_EQ(second.Fired(), 0);  // at most one of a list a frame

  // Scopes: local-only interactors on a network-driven owner, and network-only ones
  // on a local owner, are skipped; touching spheres do not meet.
  struct Case {
    int scope;
    int ownerMode;
    float gap;
    bool fires;
  } cases[] = {
      {0, 1, 1.99f, true}, {1, 1, 1.99f, true}, {1, 3, 1.99f, false}, {2, 3, 1.99f, true},
      {2, 1, 1.99f, false}, {3, 1, 1.99f, false}, {0, 1, 2.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope * 10 + c.ownerMode);
    firings.clear();
    RecordingInteractor it(a, 0, 1, c.scope);
    a->controlMode = c.ownerMode;
    bubbles[1].sphere->x = c.gap;
    world->TestCollisionInteractors(&it.it);
    EXPECT_EQ(it.Fired(), c.fires ? 1 : 0);
  }
  a->controlMode = 1;
  // Both owners driven elsewhere: no meeting.
  a->controlMode = b->controlMode = 3;
  bubbles[1].sphere->x = 1.0f;
  firings.clear();
  RecordingInteractor remote(a, 0, 1);
  world->TestCollisionInteractors(&remote.it);
  EXPECT_EQ(remote.Fired(), 0);

  // Through the current plan's lists; a negative id is skipped and a missing bubble
  // is a configuration error.
  a->controlMode = 1;
  RecordingInteractor negative(a, -1, 1), missing(a, 0, 50);
  negative.it.next = &missing.it;
  Plan plan;
  plan.globalCollisionInteractors = &negative.it;
  a->currentPlan = &plan;
  world->CheckCollisions();
  a->currentPlan = nullptr;
  plan.globalCollisionInteractors = nullptr;
  EXPECT_EQ(negative.Fired(), 0);
  EXPECT_EQ(missing.Fired(), 0);
  EXPECT_EQ(FirstBox(), "ERROR: GetColObjPtr: NULL Pointer\\n");
  for (CBoundBubble*& bubble : world->bubbleTable) bubble = nullptr;
  IDTable.SetAction(kRecordingAction, nullptr);
}

TEST_F(World, SessionWithoutRemotePlayersIsEnded) {
  world->InitTiming();
  world->runState = 1;
  RecordingObject* rok = Add(6, 2);
  world->Update();  // no session: the network step is skipped
  EXPECT_EQ(rok->Steps(), 1);
  NetSetupState.session = new CDirectPlay(nullptr, nullptr);  // no remote id is known
  NetSetupState.started = 1;
  world->Update();
  EXPECT_EQ(NetSetupState.started, 0);
  EXPECT_EQ(NetSetupState.session, nullptr);  // shut down and forgotten
  EXPECT_EQ(rok->Steps(), 2);  // and the frame goes on
}

TEST_F(World, NewGameRestartsPlansAndThePeriod) {
  world->InitTiming();
  RecordingObject* rok = Add(6, 2);
  world->clockState = 1;
  host::test::AdvanceMs(5000);
  world->NewGame();
  EXPECT_EQ(world->clockState, 0);
  ASSERT_EQ(rok->posted.size(), 1u);
  EXPECT_EQ(rok->posted[0].message, 91);
  EXPECT_EQ(rok->posted[0].sender, 23);
  world->currentTime = 1234;
  world->ResetForNewGame();
  EXPECT_EQ(world->periodStart, 1234u);
}

TEST_F(World, ViewOctantAroundTheCameraHeading) {
  RecordingObject* player = Add(0, 1);
  RecordingObject* camera = Add(9, 7);
  camera->GetMotion()->heading = {0.0f, 1.0f, 0.0f};
  player->GetMotion()->position = {10.0f, 10.0f, 0.0f};
  struct Case {
    float angle;  // degrees from the heading, counter-clockwise (towards -x)
    int octant;
  } cases[] = {{0, 0}, {20, 0}, {30, 7}, {-30, 1}, {90, 6}, {-90, 2}, {120, 5}, {-120, 3}, {180, 4}, {-170, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    float r = c.angle * 3.14159265f / 180.0f;
    CVector point{10.0f - 5.0f * std::sin(r), 10.0f + 5.0f * std::cos(r), 0.0f};
    EXPECT_EQ(world->ViewOctant(point), c.octant);
  }
  world->controlledSlot = 40;  // no object there: straight ahead
  EXPECT_EQ(world->ViewOctant({0, 0, 0}), 0);
}

}  // namespace
