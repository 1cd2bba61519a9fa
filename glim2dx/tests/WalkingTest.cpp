// Walking: steps, slides, detours, node paths and the route search, with movers stood
// and walked by the script library's Stand and Walk on the engine's ticks.
#include <string>
#include <vector>

#include "glim2dx/tests/MoverTest.h"
#include "glim2dx/tests/SampleFonts.h"

using movertest::MoverFixture;

namespace {

// Three paths side by side, each overlapping the next: the outer two meet only through
// the middle one, where a blocking polygon stands.
const std::string kRow =
    "polygon path id=1 scale=1,0 bright=10,10 corners=0,100,99,100,99,199,0,199\n"
    "polygon path id=2 scale=1,0 bright=10,10 corners=90,100,199,100,199,199,90,199\n"
    "polygon path id=3 scale=1,0 bright=10,10 corners=190,100,299,100,299,199,190,199\n";
// It covers rows 130 to 170 of a band that runs from 100 to 199, so there is room above and below
// it, but a straight walk along row 150 runs into it.
const std::string kCrate = "polygon blocking id=1 corners=130,130,160,130,160,170,130,170\n";

class Walking : public MoverFixture {
 protected:
  // Walks `actor` to (x, y) by the library's Walk, checking every tick; the ticks taken.
  int WalkTo(int32_t actor, int32_t x, int32_t y, const std::function<void(const MoverRecord*)>& each = {}) {
    ProcessRecord* p = Begin("walk_code", {actor, x, y, 0, 0});
    Tick();  // the block takes its context and asks for the walk
    // Starts at 1 because the tick above already counts; `each` is not called for that one.
    int ticks = 1;
    // The walk is over once the process has no context left. The bound stops a walk that never
    // ends, so a result of 400 means it did not finish in time.
    for (; ticks < 400 && ContextOf(p); ++ticks) {
      Tick();
      if (each) each(GetMover(actor));
    }
    return ticks;
  }
};

struct Point {
  int32_t x, y;
};

}  // namespace

TEST_F(Walking, StepsTowardsATargetAreSixAcrossAndThreeDownAtMost) {
  Build(kRow);
  MoverRecord* m = MoverSlot(1);
  InitMoverRecord(m);
  m->path = 0;
  struct Row {
    const char* what;
    Point from, target;
    // With `via` a step may run past its target and takes the target along: from 20 towards 24 it
    // still goes six across to 26, and the target becomes (26, 151). `slow` lets a slope too
    // shallow for a whole row move one row anyway.
    int via, slow;
    Point to, left;  // the new point, the target after the step
    // In these rows 1 goes with x reached, 4 with y reached, 2 with a slide that moves y alone, 8
    // with one that moves x alone, and 16 with no move at all, which also resets the target to
    // (-1, -1). Starting without a target gives 5, as if both were reached.
    int flags;
  } rows[] = {
      {"30 across, 10 down", {20, 150}, {50, 160}, 0, 0, {26, 152}, {50, 160}, 0},
      {"straight down", {20, 150}, {20, 180}, 0, 0, {20, 153}, {-1, 180}, 1},
      {"steeply down", {20, 150}, {22, 180}, 0, 0, {21, 153}, {22, 180}, 0},
      {"a shallow slope does not climb", {20, 150}, {80, 151}, 0, 0, {26, 150}, {80, 151}, 0},
      {"unless slow", {20, 150}, {80, 151}, 0, 1, {26, 151}, {80, 151}, 4},
      {"reaching it", {20, 150}, {26, 153}, 0, 0, {26, 153}, {26, 153}, 5},
      {"passing it stops at it", {20, 150}, {24, 151}, 0, 0, {24, 151}, {24, 151}, 5},
      {"passing it via goes on", {20, 150}, {24, 151}, 1, 0, {26, 151}, {26, 151}, 5},
      {"no target", {20, 150}, {-1, -1}, 0, 0, {20, 150}, {-1, -1}, 5},
      {"slides along the foot", {50, 198}, {80, 260}, 0, 0, {51, 198}, {80, 260}, 8},
      {"slides down the right side", {297, 150}, {320, 160}, 0, 0, {297, 152}, {320, 160}, 2},
      {"blocked in the corner", {298, 198}, {320, 230}, 0, 0, {298, 198}, {-1, -1}, 16},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Copies, because the step writes the target back through these pointers.
    int32_t tx = r.target.x, ty = r.target.y;
    // The smaller part of a step follows the slope in whole numbers: 30 across and 10 down gives 6
    // * 10 / 30 = 2 rows. At 2 across and 30 down the share across would be 0, yet the step still
    // goes one across.
    const StepResult s = StepTowards(m, r.from.x, r.from.y, &tx, &ty, r.via, r.slow);
    EXPECT_EQ(s.x, r.to.x);
    EXPECT_EQ(s.y, r.to.y);
    EXPECT_EQ(tx, r.left.x);
    EXPECT_EQ(ty, r.left.y);
    EXPECT_EQ(s.flags, r.flags);
  }
  // A blocking polygon is an obstacle of its own kind, with its handle.
  Build(kRow + kCrate);
  int32_t tx = 200, ty = 150;
  // Six across from 126 is 132, inside the crate's 130 to 160. The target is on the same row, so
  // there is no movement down or up to slide with.
  const StepResult s = StepTowards(m, 126, 150, &tx, &ty, 0, 0);
  EXPECT_EQ(s.obstacle, OBSTACLE_BLOCKING);
  // Handles count from 0 through the polygons as built: the paths take 0 to 2, the crate 3.
  EXPECT_EQ(s.what, 3);
  EXPECT_EQ(s.flags, STEP_BLOCKED | STEP_Y_REACHED);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Walking, AWalkAcrossThreePathsGoesRoundTheCrateAndAsksTheWayOnce) {
  Build(kRow + kCrate);
  MoverRecord* m = StandAt(1, 40, 150);
  ASSERT_TRUE(MoverIsLive(m));
  const int searches = RouteSearches();
  int inCrate = 0, offPaths = 0;
  const int ticks = WalkTo(1, 260, 150, [&](const MoverRecord* w) {
    // Handle 0 is a real polygon, so only a negative result means that none was hit.
    inCrate += InPolygonOfType(w->x, w->y, POLY_BLOCKING) >= 0;
    offPaths += InPolygonOfType(w->x, w->y, POLY_PATH) < 0;
  });
  EXPECT_EQ(TakeFatal(), "");
  EXPECT_LT(ticks, 400);
  EXPECT_EQ(m->x, 260);
  EXPECT_EQ(m->y, 150);
  EXPECT_FALSE(MoverIsWalking(m));
  EXPECT_EQ(inCrate, 0);
  EXPECT_EQ(offPaths, 0);
  // The walk crosses two borders between paths, yet one search serves for both.
  EXPECT_EQ(RouteSearches(), searches + 1);
  EXPECT_EQ(m->path, 2);
  // Stood back on the first path, a walk to the same target takes the recorded route.
  Run("stand_code", {1, 40, 150, 0});
  EXPECT_EQ(m->x, 40);
  WalkTo(1, 260, 150);
  EXPECT_EQ(m->x, 260);
  EXPECT_EQ(RouteSearches(), searches + 1);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Walking, AClickWithinAStepOnlyTurnsTheMoverTowardsThePointer) {
  ASSERT_NE(glimtest::OpenGameWindow(DefWindowProcA), nullptr);
  Build(kRow);
  MoverRecord* m = StandAt(1, 40, 150);
  ASSERT_EQ(MoverDirection(m), DIR_DOWN);
  glimtest::SetSampleBackgroundPalette();
  ASSERT_TRUE(glimtest::StartPointer());
  // The pointer is left of the mover and the target right of it, so DIR_LEFT below can only come
  // from the pointer.
  glimtest::MovePointer(10, 150);
  const int32_t count = MoverWalkCount(m);
  WalkTo(1, 45, 152);
  EXPECT_EQ(m->x, 40);
  EXPECT_EQ(m->y, 150);
  EXPECT_EQ(MoverDirection(m), DIR_LEFT);
  // The request counts as a walk even though the mover did not leave its place.
  EXPECT_EQ(MoverWalkCount(m), count + 1);
  // Six across is a step: that walks.
  WalkTo(1, 46, 150);
  EXPECT_EQ(m->x, 46);
  EXPECT_EQ(MoverDirection(m), DIR_RIGHT);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Walking, MoversWalkRoundEachOtherUnlessTheSwitchIsOn) {
  for (int ignore : {0, 1}) {
    SCOPED_TRACE(ignore);
    // gtest calls SetUp once for the whole test, so each round calls it again before building its
    // own scene.
    SetUp();
    Build(kRow);
    MoverRecord* a = StandAt(1, 40, 150);
    MoverRecord* b = StandAt(2, 80, 150);
    // A nonzero value turns avoidance off, the reverse of what the name suggests.
    SetMoverAvoidance(ignore);
    int touching = 0;
    WalkTo(1, 130, 150, [&](const MoverRecord* w) {
      // Sharing columns counts only on the same row; passing above or below the other mover is
      // allowed.
      touching += ObjectLeft(b->object) <= ObjectRight(w->object) && ObjectLeft(w->object) <= ObjectRight(b->object) &&
                  w->y == b->y;
    });
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(a->x, 130);
    EXPECT_EQ(a->y, 150);
    EXPECT_EQ(b->x, 80);
    if (ignore)
      EXPECT_GT(touching, 0);
    else
      EXPECT_EQ(touching, 0);
  }
}

TEST_F(Walking, ADestinationOnANodePathIsSnappedOntoItsLineAndWalkedBothWays) {
  Build("polygon nodepath scale=1,0 bright=10,10 nodes=20,150,150,150,280,150 "
        "corners=0,100,299,100,299,199,0,199\n");
  MoverRecord* m = StandAt(1, 22, 140);
  EXPECT_EQ(m->x, 20);  // stood on its nearest node
  EXPECT_EQ(m->y, 150);
  struct Row {
    Point click, end;
  } rows[] = {{{200, 170}, {200, 150}}, {{60, 130}, {60, 150}}, {{280, 199}, {280, 150}}};
  // Each walk starts where the last one ended: 20 to 200, back to 60, then on to 280. Every one
  // passes the middle node at 150.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.click.x);
    int offLine = 0;
    WalkTo(1, r.click.x, r.click.y, [&](const MoverRecord* w) { offLine += w->y != 150; });
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(m->x, r.end.x);
    EXPECT_EQ(m->y, r.end.y);
    EXPECT_EQ(offLine, 0);
    EXPECT_FALSE(MoverIsWalking(m));
  }
}

TEST_F(Walking, TheDirectionFollowsTheMotionWithinThePathsLimit) {
  Build("polygon path direction=1 corners=0,0,99,0,99,99,0,99\n"
        "polygon path direction=2 corners=100,0,199,0,199,99,100,99\n"
        "polygon path direction=3 corners=200,0,299,0,299,99,200,99\n");
  struct Row {
    int32_t path;
    Point target;
    // Path 0 allows all four directions, path 1 only left and right, path 2 only up and down.
    // Without motion along an allowed axis, a current direction on that axis stays, otherwise
    // right or down is taken. On path 0, 25 across and 10 down faces right, but 20 across and 10
    // down faces down.
    int32_t current, direction;
  } rows[] = {
      {0, {60, 50}, DIR_UP, DIR_RIGHT},   {0, {40, 50}, DIR_UP, DIR_LEFT},   {0, {50, 60}, DIR_LEFT, DIR_DOWN},
      {0, {50, 40}, DIR_LEFT, DIR_UP},    {0, {50, 50}, DIR_UP, DIR_UP},     {0, {-1, -1}, DIR_LEFT, DIR_LEFT},
      {0, {75, 60}, DIR_UP, DIR_RIGHT},   {0, {70, 60}, DIR_UP, DIR_DOWN},   {0, {60, 60}, DIR_UP, DIR_DOWN},   {0, {53, 52}, DIR_RIGHT, DIR_RIGHT}, {0, {53, 52}, DIR_DOWN, DIR_DOWN},
      {0, {53, 52}, DIR_LEFT, DIR_DOWN},  {1, {50, 90}, DIR_UP, DIR_RIGHT},  {1, {40, 90}, DIR_UP, DIR_LEFT},
      {1, {50, 90}, DIR_LEFT, DIR_LEFT},  {1, {50, 90}, DIR_DOWN, DIR_RIGHT}, {2, {90, 50}, DIR_LEFT, DIR_DOWN},
      {2, {90, 40}, DIR_LEFT, DIR_UP},    {2, {90, 50}, DIR_UP, DIR_UP},     {2, {90, 50}, DIR_RIGHT, DIR_DOWN},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.path) + " " + std::to_string(r.target.x) + "," + std::to_string(r.target.y));
    EXPECT_EQ(ChooseDirection(50, 50, r.target.x, r.target.y, r.current, r.path), r.direction);
  }
}

TEST_F(Walking, TheRouteSearchRunsInTheTickForTheWaitingProcess) {
  Build(kRow);
  struct Asked {
    int32_t from, to, next;
    // A neighbouring path or the same one is answered at once, with 0 ticks; a path further off
    // needs the search in a tick.
    int ticks;  // the engine ticks the answer took
  } rows[] = {{0, 1, 1, 0}, {0, 0, 0, 0}, {0, 2, 1, 1}, {2, 0, 1, 1}};
  for (const Asked& a : rows) {
    SCOPED_TRACE(std::to_string(a.from) + " to " + std::to_string(a.to));
    // Static because the process body is a lambda without captures, which can't reach ordinary
    // locals.
    static int32_t from, to, next;
    static int done;
    from = a.from;
    to = a.to;
    done = 0;
    ProcessCreate(1, [] {
      next = NextPathOnRoute(from, to);
      done = 1;
      ProcessKill(CurrentProcess());
    }, nullptr, 0);
    Scheduler();  // it asks
    int ticks = 0;
    while (!done && ticks < 5) {
      Tick();
      ++ticks;
    }
    EXPECT_EQ(next, a.next);
    EXPECT_EQ(ticks, a.ticks);
  }
  // Paths that no way joins.
  Build("polygon path corners=0,0,9,0,9,9,0,9\npolygon path corners=20,0,29,0,29,9,20,9\n");
  // Columns 10 to 19 separate the two paths, and -1 is the answer when no route exists.
  EXPECT_EQ(NextPathOnRoute(0, 1), -1);
}
