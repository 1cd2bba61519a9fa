// Effect polygons: movers walking in and out raise their polygons' code, through the
// watcher each scene starts.
#include <functional>
#include <map>
#include <string>

#include "glim2dx/tests/MoverTest.h"
#include "runtime/EffectPolygons.h"
#include "runtime/UserEvents.h"

using movertest::MoverFixture;

namespace {

// Each effect polygon's code adds a digit pair to global 0: its ID and the event (15,
// 16, 25, 26), and the actor that walked to global 1.
std::string EffectCode(int id) {
  return "label effect_" + std::to_string(id) + R"(
code
  LOAD_GLOBAL 0
  PUSH_LIT 100
  MUL
  PUSH_LIT )" + std::to_string(10 * id) + R"(
  ADD
  PUSH_ZERO
  CALL_LIBRARY Event
  ADD
  STORE_GLOBAL 0
  PUSH_ZERO
  CALL_LIBRARY EffectActor
  STORE_GLOBAL 1
  HALT
end
)";
}

// One path over the floor; effect polygons 1 (x 100-150) and 2 (x 140-190) overlap.
const std::string kPolygons =
    "polygon path id=1 scale=1,0 bright=10,10 corners=0,100,299,100,299,199,0,199\n"
    "polygon effect id=1 corners=100,100,150,100,150,199,100,199 code=@effect_1\n"
    "polygon effect id=2 corners=140,100,190,100,190,199,140,199 code=@effect_2\n";

class Effects : public MoverFixture {
 protected:
  MoverRecord* Start() {
    Build(kPolygons + EffectCode(1) + EffectCode(2));
    MoverRecord* m = StandAt(3, 20, 150);
    GlobalsBlock().address[0] = GlobalsBlock().address[1] = 0;
    ProcessCreate(PID_EFFECT_WATCHER, EffectWatcher, nullptr, 0);
    return m;
  }
  int EffectProcesses() {
    int n = 0;
    for (ProcessRecord* p = FirstProcess(); p; p = p->next) n += GetProcessId(p) == PID_EFFECT;
    return n;
  }
};

}  // namespace

TEST_F(Effects, FromOnePolygonIntoAnOverlappingOneTheWalkOutComesFirstAndTheWalkInATickLater) {
  MoverRecord* m = Start();
  Tick();
  EXPECT_EQ(Global(0), 0);
  PositionMover(m, 120, 150);
  Tick();
  EXPECT_EQ(Global(0), 15);
  EXPECT_EQ(Global(1), 3);  // the mover's actor
  // Inside both: the one effect process of the mover waits in polygon 1.
  PositionMover(m, 145, 150);
  Ticks(3);
  EXPECT_EQ(Global(0), 15);
  EXPECT_EQ(EffectProcesses(), 1);
  PositionMover(m, 170, 150);
  Tick();
  EXPECT_EQ(Global(0), 1516);
  Tick();
  EXPECT_EQ(Global(0), 151625);
  EXPECT_EQ(EffectProcesses(), 1);
  PositionMover(m, 250, 150);
  Ticks(2);
  EXPECT_EQ(Global(0), 15162526);
  EXPECT_EQ(EffectProcesses(), 0);
  EXPECT_EQ(MoverInEffect(1), 0);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Effects, ASwitchedOffPolygonLetsTheMoverOutAndAHiddenMoverStillCounts) {
  struct Case {
    const char* what;
    std::function<void(MoverRecord*)> inside;  // done while the mover stands in polygon 1
    int32_t after;
  } cases[] = {
      {"switched off", [](MoverRecord*) { DisablePolygon(POLY_EFFECT, 1); }, 1516},
      {"the mover hidden and moved on into polygon 2",
       [](MoverRecord* m) {
         HideMover(m);
         PositionMover(m, 170, 150);
       },
       1516},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    MoverRecord* m = Start();
    PositionMover(m, 120, 150);
    Tick();
    EXPECT_EQ(Global(0), 15);
    c.inside(m);
    Tick();
    EXPECT_EQ(Global(0), c.after);
    Tick();
    // Hidden, it walks into polygon 2 all the same; switched off, polygon 1 raises no more.
    EXPECT_EQ(Global(0), c.after == 1516 && MoverHidden(m) ? 151625 : 1516);
    EXPECT_EQ(TakeFatal(), "");
  }
}
