// Player events: the counters the scripts watch, the open window, and the script events
// for what the pointer points at, or a walk of the lead actor where nothing is.
#include <functional>
#include <string>
#include <vector>

#include "glim2dx/tests/MoverTest.h"
#include "glim2dx/tests/SampleFonts.h"
#include "platform/Input.h"
#include "runtime/ConfigWindows.h"
#include "runtime/Inventory.h"
#include "runtime/SystemVars.h"
#include "runtime/UserEvents.h"

using movertest::MoverFixture;

namespace {

// A path over the floor and a tag polygon on it whose code counts clicks in global 0;
// tagged actor 3, whose code notes its events in global 2.
const std::string kScene = std::string(R"(polygon path id=1 scale=1,0 bright=10,10 corners=0,100,299,100,299,199,0,199
polygon tag id=1 corners=200,100,250,100,250,150,200,150 code=@tag_code
label tag_code
code
  PUSH_ZERO
  CALL_LIBRARY Event
  PUSH_LIT 9
  CMP_EQ
  JUMP_IF_ZERO done
  LOAD_GLOBAL 0
  PUSH_ONE
  ADD
  STORE_GLOBAL 0
done:
  HALT
end
)") + interptest::EventLogCode("actor_code", 2) + interptest::TaggedActorSource("tagged", {{3, "actor_code"}});
const POINT kOnTag{220, 120};
const POINT kOnFloor{100, 180};

// INV_1 declared 3 x 2 at (100, 100), and open.
void OpenWindow() {
  const int32_t declared[] = {-1, 5, 1, 1, 3, 2, 3, 2};
  DeclareInventory(1, declared);
  OpenInvWindow(1);
}

class UserEvents : public MoverFixture {
 protected:
  void SetUp() override {
    MoverFixture::SetUp();
    InitUserEvents();
    InitSystemVars();
    glimtest::SetPlayerControl(true);
    ResetInventories();
  }
  void Scene() {
    Build(kScene);
    RegisterTaggedActors(codeLabels.at("tagged"), 1, 0);
    GlobalsBlock().address[0] = 0;
  }
  // A tick as the engine starts it: the tick's pointed event is still to come.
  void NewTick() {
    ResetEventCount();
    Tick();
  }
  int Walks() {
    int n = 0;
    for (ProcessRecord* p = FirstProcess(); p; p = p->next) n += p->body == WalkToPointProcess;
    return n;
  }
};

}  // namespace

TEST_F(UserEvents, APressAndAClickInOneTickActOnlyAsThePress) {
  Scene();
  ResetEventCount();
  PlayerEvent(0, kOnTag);
  PlayerEvent(1, kOnTag);
  Ticks(2);
  EXPECT_EQ(Global(0), 0);  // the press runs no code; the click came too late
  PlayerEvent(1, kOnTag);
  Ticks(2);
  EXPECT_EQ(Global(0), 0);  // still the same tick
  ResetEventCount();
  PlayerEvent(1, kOnTag);
  Ticks(2);
  EXPECT_EQ(Global(0), 1);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(UserEvents, APressOnTheFloorWalksTheLeadActorAndTheClickAfterItWalksAgain) {
  Scene();
  SetLeadActor(1);
  MoverRecord* m = StandAt(1, 20, 180);
  ResetEventCount();
  PlayerEvent(0, kOnFloor);
  EXPECT_EQ(Walks(), 1);
  NewTick();
  NewTick();
  EXPECT_TRUE(MoverIsWalking(m));
  const int32_t count = MoverWalkCount(m);
  PlayerEvent(1, kOnFloor);
  NewTick();
  NewTick();
  EXPECT_EQ(MoverWalkCount(m), count + 1);
  EXPECT_EQ(Walks(), 1);  // the first walk's process saw the walk taken over
  for (int i = 0; i < 200 && MoverIsWalking(m); ++i) NewTick();
  EXPECT_EQ(m->x, kOnFloor.x);
  EXPECT_EQ(m->y, kOnFloor.y);
  NewTick();
  EXPECT_EQ(Walks(), 0);
  EXPECT_EQ(TakeFatal(), "");
  // Off every path the lead actor cannot be walked.
  PositionMover(m, 500, 50);
  ResetEventCount();
  PlayerEvent(1, kOnFloor);
  NewTick();
  EXPECT_EQ(TakeFatal(), "Assert Message: Lead actor is not in a path");
}

TEST_F(UserEvents, EachCodeIsCountedAndGoesWhereItBelongs) {
  struct Case {
    const char* what;
    int code;
    std::function<void()> setup;
    int32_t clicks;
    int walks;
    const char* fatal;
    std::function<void()> after = {};
  } cases[] = {
      {"a click without control is still counted", 1, [] { glimtest::SetPlayerControl(false); }, 1, 0, ""},
      {"an escape is a click too", 4, [] {}, 1, 0, ""},
      {"F1 opens configuration window 0", 5, [] {}, 0, 0, "",
       [] {
         EXPECT_EQ(ConfigWindowNumber(), 0);
         EXPECT_EQ(CursorState().trailsOff, 1);
       }},
      {"the quit keys open window 3, the pointer between its buttons", 6, [] {}, 0, 0, "",
       [] {
         EXPECT_EQ(ConfigWindowNumber(), 3);
         EXPECT_EQ(CursorState().trailsOff, 1);
         POINT m{};
         GetMousePos(&m);
         EXPECT_EQ(m.x, 360);
         EXPECT_EQ(m.y, 153);
       }},
      {"the armed options key gives control back first", 5,
       [] {
         glimtest::SetPlayerControl(false);
         ArmOptionsKey();
       },
       0, 0, "",
       [] {
         EXPECT_EQ(ControlIsOn(), 1);
         EXPECT_EQ(ConfigWindowNumber(), 0);
         EXPECT_EQ(CursorState().trailsOff, 1);
       }},
      // Less the view's place the click is on INV_1's contents, which keeps it open; the
      // point itself is outside it, which would close it.
      {"an open window takes the event, less the view's place", 1,
       [] {
         OpenWindow();
         SetPlayfieldPosition(0, -30, -20);
       },
       1, 0, "", [] { EXPECT_EQ(InventoryIsOpen(), 1); }},
      {"without control only a window's own events go on", 12,
       [] {
         OpenWindow();
         glimtest::OpenGameWindow(DefWindowProcA);
         glimtest::SetSampleBackgroundPalette();
         ASSERT_TRUE(glimtest::StartPointer());
         glimtest::MovePointer(150, 110);  // the title bar: a move starts
         PlayerEvent(11, POINT{0, 0});
         ASSERT_EQ(InventoryDragMode(), DRAG_MOVE);
         glimtest::SetPlayerControl(false);
       },
       0, 0, "", [] { EXPECT_EQ(InventoryDragMode(), DRAG_NONE); }},
      {"a click on a pointed actor is its code's", 1, [] { SetPointedActor(3); }, 1, 0, "",
       [this] {
         Tick();
         EXPECT_EQ(Global(2), interptest::EventLog({EVENT_CLICK}));
       }},
      {"a right click on it too", 2, [] { SetPointedActor(3); }, 1, 0, "",
       [this] {
         Tick();
         EXPECT_EQ(Global(2), interptest::EventLog({EVENT_RIGHT_CLICK}));
       }},
      {"a press on it runs nothing", 0, [] { SetPointedActor(3); }, 1, 0, "",
       [this] {
         Tick();
         EXPECT_EQ(Global(2), 0);
       }},
      {"a press on the floor walks", 0, [] {}, 1, 1, ""},
      {"a double click on the floor does not", 3, [] {}, 1, 0, ""},
      {"other characters do nothing here", 16, [] {}, 0, 0, ""},
      {"event 15", 15, [] {}, 0, 0, "Sort this, then."},
      {"event 17", 17, [] {}, 0, 0, "Sort this, then."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Scene();
    c.setup();
    ResetEventCount();
    const std::string fatal = FatalOf([&] { PlayerEvent(c.code, kOnFloor); });
    EXPECT_EQ(ClickCount(), c.clicks);
    EXPECT_EQ(Walks(), c.walks);
    if (*c.fatal)
      EXPECT_NE(fatal.find(c.fatal), std::string::npos) << fatal;
    else
      EXPECT_EQ(fatal, "");
    if (c.after) c.after();
    SetPointedActor(0);
  }
}

TEST_F(UserEvents, TheEscapeCounterCountsOnAndSkipsZeroWhenItWraps) {
  InitUserEvents(1);
  PlayerEvent(4, kOnFloor);
  PlayerEvent(4, kOnFloor);
  EXPECT_EQ(EscapeCount(), 3);
  InitUserEvents(0x7FFFFFFF);
  PlayerEvent(4, kOnFloor);
  EXPECT_EQ(EscapeCount(), INT32_MIN);
  InitUserEvents(-1);
  PlayerEvent(4, kOnFloor);
  EXPECT_EQ(EscapeCount(), 1);
}

TEST_F(UserEvents, ClicksSinceANotedCountAndTheIdleClock) {
  Scene();  // the double click below looks for the polygons under it
  const int32_t noted = ClickCount();
  EXPECT_EQ(ClickSince(noted), 0);
  PlayerEvent(3, kOnFloor);
  EXPECT_EQ(ClickSince(noted), 1);
  EXPECT_EQ(PlayerEventCount(), 1);
  Loop.tickCounter += 30;
  EXPECT_EQ(IdleTicks(), 30u);
  PlayerEvent(16, kOnFloor);
  EXPECT_EQ(IdleTicks(), 0u);
}
