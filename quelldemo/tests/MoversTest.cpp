// Doors, floors, ceilings, platforms, stairs and donuts: a door closing on a thing,
// the kind-1 door's wait, platforms started twice, stopped and resumed, a crusher on
// the player, floors arriving, stairs, and the movers that must not act on a sector
// they have no business with.
#include "CombatFixture.h"
#include "game/Movers.h"
#include "game/Specials.h"

namespace {

// A room west of x = 128 and a tagged sector (tag 1) east of it with the given
// floor, ceiling and floor texture; the room's west wall carries the given special
// and tag 1. A third, dim room north of the tagged one.
std::string TaggedRoom(int floor, int ceiling, const char* texture = "floor") {
  return R"(
vertex a 0 0
vertex b 0 128
vertex c 128 128
vertex d 128 0
vertex e 256 128
vertex f 256 0
vertex g 128 256
vertex h 256 256
sector room 0 128 floor ceiling 160
sector tagged )" + std::to_string(floor) + " " + std::to_string(ceiling) + " " + texture + R"( ceiling 160 tag 1
sector north 0 200 ceiling ceiling 160
line a b tag 1 front room middle wall
line b c front room middle wall
line c d front room lower wall upper wall back tagged
line d a front room middle wall
line c e front tagged lower wall upper wall back north
line e f front tagged middle wall
line f d front tagged middle wall
line c g front north middle wall
line g h front north middle wall
line h e front north middle wall
thing 1 40 64 angle 180 difficulty 7
)";
}

}  // namespace

// The tests start a mover through the tagged line, step it frame by frame and compare the sector's
// heights with worked-out values. Tagged and Switch read fixed indices, so a map has to put its
// tagged line first, and the sector meant by Tagged second.
class MoversTest : public CombatTest {
 protected:
  static Sector& Tagged() { return Level.sectors[1]; }
  static Line* Switch() { return &Level.lines[0]; }

  template <typename T>
  static T* MoverOf(Sector& s, TickCallback task) {
    // The task function tells which kind of mover the sector holds, so it is compared before the
    // cast. An idle sector and a mover of another kind both give null, which is why the tests
    // assert the result before using it.
    return s.activeMover && TickTaskFunction(s.activeMover) == task ? static_cast<T*>(s.activeMover) : nullptr;
  }

  static void Frames(int n) {
    // Runs the tick tasks alone, without the rest of GameTick, and leaves TickStep as the test set
    // it.
    for (int i = 0; i < n; ++i) RunTickTasks();
  }

  // Moves the body into the tagged sector.
  static void IntoTagged() { MoveBody(192, 64, 0); }
};

TEST_F(MoversTest, ADoorClosingOnAThingGoesBackUpAndAKindOneDoorWaitsItsTimeClosed) {
  Start(TaggedRoom(0, 100));
  ASSERT_TRUE(StartDoors(Switch(), 2));  // close
  Thing* m = Spawn(kShooter, 192, 64);
  Door* d = MoverOf<Door>(Tagged(), DoorTask);
  ASSERT_TRUE(d);
  int frames = 0;
  // From 100 at 6 a frame an unhindered door needs 17 frames to reach the floor, so the limit of
  // 20 only ends the loop if the door fails to turn.
  while (d->direction == kDoorClosing && frames < 20) {
    RunTickTasks();
    ++frames;
  }
  EXPECT_EQ(d->direction, kDoorOpening);
  EXPECT_GE(Tagged().ceilingHeight, m->height);
  RemoveThing(m);

  Start(TaggedRoom(0, 100));
  ASSERT_TRUE(StartDoors(Switch(), 1));
  d = MoverOf<Door>(Tagged(), DoorTask);
  ASSERT_TRUE(d);
  // The door keeps the ceiling's starting height as the height to return to.
  EXPECT_EQ(d->top, F(100));
  // Sixteen frames take off 96 and the seventeenth only the last 4, so the ceiling ends exactly on
  // the floor.
  Frames(17);  // 100 down at 6 a frame
  EXPECT_EQ(Tagged().ceilingHeight, 0);
  EXPECT_EQ(d->direction, kDoorWaiting);
  TickStep = 8;
  Frames(224);  // 1,792 of the 1,800 ticks
  EXPECT_EQ(d->direction, kDoorWaiting);
  // The 225th frame of 8 ticks completes the 1,800 and turns the door.
  Frames(1);
  EXPECT_EQ(d->direction, kDoorOpening);
  TickStep = 1;
  // The rise takes 17 frames again. After it the finished door has left its sector, so the test
  // looks at the sector and no longer at d.
  Frames(17);
  EXPECT_EQ(Tagged().ceilingHeight, F(100));
  EXPECT_EQ(Tagged().activeMover, nullptr);
}

TEST_F(MoversTest, APerpetualPlatformStartsOnceStopsAndResumesWithItsStatus) {
  Start(TaggedRoom(64, 160));
  ASSERT_TRUE(StartPlatforms(Switch(), 0, 0));
  EXPECT_FALSE(StartPlatforms(Switch(), 0, 0));  // the sector is busy
  Platform* p = MoverOf<Platform>(Tagged(), PlatformTask);
  ASSERT_TRUE(p);
  // The platform is alone in the list, which shows that the refused second start added nothing.
  EXPECT_EQ(ActivePlatforms, p);
  EXPECT_EQ(p->next, nullptr);
  // Both neighbours have their floor at 0, which gives the low end; the high end is the sector's
  // own floor of 64.
  EXPECT_EQ(p->low, 0);
  EXPECT_EQ(p->high, F(64));
  Frames(3);
  // The status is saved instead of being spelled out, because a resumed platform must get back
  // whichever one it had when it was stopped.
  const uint32_t status = p->status;
  const Fixed floor = Tagged().floorHeight;
  StopPlatforms(Switch());
  EXPECT_EQ(p->status, kPlatformStopped);
  Frames(10);
  EXPECT_EQ(Tagged().floorHeight, floor);
  // The result tells whether a new platform was made, so it is false here although the call set
  // the stopped one going again.
  EXPECT_FALSE(StartPlatforms(Switch(), 0, 0));  // resumed, no new one
  EXPECT_EQ(p->status, status);
  Frames(200);
  EXPECT_NE(Tagged().floorHeight, floor);
  // A perpetual platform does not end by itself, so it still holds the sector after 200 frames.
  EXPECT_EQ(Tagged().activeMover, p);
}

TEST_F(MoversTest, ALiftGoesDownWaitsAndComesBackUpThenEnds) {
  Start(TaggedRoom(64, 160));
  ASSERT_TRUE(StartPlatforms(Switch(), 1, 0));
  Frames(8);  // 64 down at 8 a frame
  EXPECT_EQ(Tagged().floorHeight, 0);
  Frames(kPlatformWait);
  EXPECT_EQ(Tagged().floorHeight, 0);
  // The rise needs 8 frames at 8 a frame; the other two are slack.
  Frames(10);
  EXPECT_EQ(Tagged().floorHeight, F(64));
  EXPECT_EQ(Tagged().activeMover, nullptr);
  // The finished lift has also taken itself off the list of active platforms.
  EXPECT_EQ(ActivePlatforms, nullptr);
}

TEST_F(MoversTest, ACrusherSlowsOnThePlayerAndHurtsOnEachFifteenthTick) {
  Start(TaggedRoom(0, 100));
  IntoTagged();
  ASSERT_TRUE(StartCeilings(Switch(), 3));
  Ceiling* c = MoverOf<Ceiling>(Tagged(), CeilingTask);
  ASSERT_TRUE(c);
  EXPECT_EQ(ActiveCeilings, c);
  int frames = 0;
  // Contact with the body shows as a drop from the normal speed to the crushed one. The limit of
  // 60 frames keeps the loop finite if that never happens.
  while (c->speed == kCeilingSpeed && frames < 60) {
    GameTick();
    ++frames;
  }
  ASSERT_EQ(c->speed, kCrushedSpeed);
  // Health is read after the first contact, so that damage done earlier does not count. Any 60
  // ticks in a row hold exactly four multiples of 15, wherever they begin, and four hits of 10
  // make the 40 expected below.
  const int32_t health = Body()->health;
  for (int t = 0; t < 60; ++t) GameTick();
  EXPECT_EQ(health - Body()->health, 40);
  EXPECT_LT(Tagged().ceilingHeight, F(56));
  // Stopped it stays; a new start of the same tag resumes it.
  EXPECT_TRUE(StopCrushers(Switch()));
  const Fixed ceiling = Tagged().ceilingHeight;
  Frames(5);
  EXPECT_EQ(Tagged().ceilingHeight, ceiling);
  // As with platforms, resuming is not reported as a start; the direction of -1 shows the crusher
  // going down again.
  EXPECT_FALSE(StartCeilings(Switch(), 3));
  EXPECT_EQ(c->direction, -1);
}

TEST_F(MoversTest, AFloorStopsOnItsDestinationOrStaysWhenAThingWouldNotFit) {
  // The room keeps floor 0 and ceiling 128 in each case, so the tagged sector and the north one
  // decide the destination. In the second case the lowest neighbouring ceiling is 2, and the floor
  // rises to 2. In the third the same rise would leave 57 - 2 = 55 units of headroom, too little
  // for the body, so the floor stays at 0.
  struct Case {
    const char* name;
    int floor, ceiling, northFloor, northCeiling;
    uint32_t kind;
    bool bodyInside;
    double after;
  } cases[] = {
      {"down to the highest neighbour", 10, 128, 0, 200, 0, false, 0},
      {"up to the lowest neighbouring ceiling", 0, 57, 0, 2, 3, false, 2},
      {"the body would not fit there", 0, 57, 0, 2, 3, true, 0},
      {"up 24", 0, 128, 0, 200, 7, false, 24},
      {"up to the next higher floor", 0, 128, 40, 200, 4, false, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = Replaced(TaggedRoom(c.floor, c.ceiling), "sector north 0 200",
                                "sector north " + std::to_string(c.northFloor) + " " + std::to_string(c.northCeiling));
    Start(text);
    if (c.bodyInside) IntoTagged();
    ASSERT_TRUE(StartFloors(Switch(), c.kind));
    // The longest way is 40 units, and 20 frames have to be enough for it.
    Frames(20);
    EXPECT_EQ(Tagged().floorHeight, F(c.after));
    // The mover is gone in the blocked case too: the floor gives up instead of trying again.
    EXPECT_EQ(Tagged().activeMover, nullptr);
  }
}

TEST_F(MoversTest, StairsRiseStepByStepAndStopAtATextureChange) {
  // Four steps east of the room; the fourth has another floor texture.
  const char* stairs = R"(
vertex a 0 0
vertex b 0 64
vertex c 64 64
vertex d 64 0
vertex e 128 64
vertex f 128 0
vertex g 192 64
vertex h 192 0
vertex i 256 64
vertex j 256 0
sector one 0 200 floor ceiling 160 tag 1
sector two 0 200 floor ceiling 160
sector three 0 200 floor ceiling 160
sector four 0 200 ceiling ceiling 160
line a b tag 1 front one middle wall
line b c front one middle wall
line c d front one back two
line d a front one middle wall
line c e front two middle wall
line e f front two back three
line f d front two middle wall
line e g front three middle wall
line g h front three back four
line h f front three middle wall
line g i front four middle wall
line i j front four middle wall
line j h front four middle wall
thing 1 220 32 difficulty 7
)";
  Start(stairs);
  // Only the first step carries the tag. The others are reached through lines with the current
  // step in front and the next one behind.
  ASSERT_TRUE(BuildStairs(Switch()));
  Frames(30);
  // Each step ends 8 above the one before it, giving 8, 16 and 24, while the fourth keeps its
  // floor.
  EXPECT_EQ(Level.sectors[0].floorHeight, F(8));
  EXPECT_EQ(Level.sectors[1].floorHeight, F(16));
  EXPECT_EQ(Level.sectors[2].floorHeight, F(24));
  EXPECT_EQ(Level.sectors[3].floorHeight, 0);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Level.sectors[s].activeMover, nullptr);
}

TEST_F(MoversTest, ABusyStepIsCountedAndPassedAndTheStairsEndWhenNoFreeStepIsLeft) {
  // The first step has two next steps: the north one busy, the south one free.
  const char* stairs = R"(
vertex a 0 0
vertex b 0 128
vertex c 64 128
vertex m 64 64
vertex d 64 0
vertex e 128 128
vertex n 128 64
vertex f 128 0
sector one 0 200 floor ceiling 160 tag 1
sector busy 0 200 floor ceiling 160
sector free 0 200 floor ceiling 160
line a b tag 1 front one middle wall
line b c front one middle wall
line c m front one back busy
line m d front one back free
line d a front one middle wall
line c e front busy middle wall
line e n front busy middle wall
line n m front busy back free
line n f front free middle wall
line f d front free middle wall
thing 1 100 32 difficulty 7
)";
  Start(stairs);
  // Only the address of this door matters: it makes a sector look busy, and the test never starts
  // it as a task.
  Door other{};
  Level.sectors[1].activeMover = &other;
  ASSERT_TRUE(BuildStairs(Switch()));
  Frames(30);
  EXPECT_EQ(Level.sectors[0].floorHeight, F(8));
  EXPECT_EQ(Level.sectors[1].floorHeight, 0);
  // The busy step stays at 0 but uses up its height of 16, so the free one beside it rises to 24.
  EXPECT_EQ(Level.sectors[2].floorHeight, F(24));
  // With both busy the search ends after the first step.
  Start(stairs);
  Level.sectors[1].activeMover = Level.sectors[2].activeMover = &other;
  ASSERT_TRUE(BuildStairs(Switch()));
  Frames(30);
  EXPECT_EQ(Level.sectors[0].floorHeight, F(8));
  // The sectors must not keep pointing at the local door once the test returns.
  Level.sectors[1].activeMover = Level.sectors[2].activeMover = nullptr;
}

TEST_F(MoversTest, AManualDoorLeavesAnotherMoverOfItsSectorAlone) {
  // With specials 1, 26 and 107 the floor mover stays the sector's active one; with 31 and 99 a
  // new door takes that place. In neither group may the floor's own fields change.
  struct Case {
    uint32_t special;
    bool newDoor;
  } cases[] = {{1, false}, {26, false}, {107, false}, {31, true}, {99, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.special);
    std::string text = Replaced(TaggedRoom(64, 160), "line c d front room", "line c d special " + std::to_string(c.special) + " front room");
    Start(text);
    ASSERT_TRUE(StartFloors(Switch(), 1));
    Floor* f = MoverOf<Floor>(Tagged(), FloorTask);
    ASSERT_TRUE(f);
    // A copy by value, since the mover itself is what might be altered.
    const Floor before = *f;
    // The use counts as done even when no door is started.
    EXPECT_TRUE(UseLineSpecial(Body(), &Level.lines[2]));
    EXPECT_EQ(f->direction, before.direction);
    EXPECT_EQ(f->destination, before.destination);
    EXPECT_EQ(f->speed, before.speed);
    if (c.newDoor) {
      ASSERT_TRUE(MoverOf<Door>(Tagged(), DoorTask));
      // The floor is no longer reachable through the sector here, so the checks above read it
      // through f.
      EXPECT_EQ(MoverOf<Door>(Tagged(), DoorTask)->kind, c.special == 31 ? 3u : 0u);
    } else {
      EXPECT_EQ(Tagged().activeMover, f);
    }
  }
}

TEST_F(MoversTest, ADonutOrAFloorTakingItsNeighboursLookSkipsASectorWithNothingAcross) {
  // The tagged sector stands alone: one-sided lines all round.
  const char* alone = R"(
vertex a 0 0
vertex b 0 128
vertex c 128 128
vertex d 128 0
vertex e 256 128
vertex f 256 0
sector room 0 128 floor ceiling 160
sector alone 16 128 ceiling ceiling 160 special 5 tag 1
line a b tag 1 front room middle wall
line b c front room middle wall
line c d front room middle wall
line d a front room middle wall
line d c front alone middle wall
line c e front alone middle wall
line e f front alone middle wall
line f d front alone middle wall
thing 1 40 64 angle 180 difficulty 7
)";
  Start(alone);
  // The special is set after loading so that UseLines can run the same donut from the wall. The
  // player stands 40 units from it, facing west.
  Level.lines[0].special = 9;
  EXPECT_FALSE(StartDonut(Switch()));
  UseLines(&Player);
  EXPECT_EQ(Level.lines[0].special, 9u);  // nothing started, so it stays
  // The start succeeds although there is no neighbour to take a height or a look from; height,
  // special and texture must then all stay as they were.
  ASSERT_TRUE(StartFloors(Switch(), 6));
  Frames(10);
  EXPECT_EQ(Tagged().floorHeight, F(16));
  EXPECT_EQ(Tagged().special, 5u);
  EXPECT_EQ(Tagged().floorTexture, Level.sectors[0].floorTexture + 1);  // its own "ceiling" flat
}

TEST_F(MoversTest, ADonutRaisesTheRingToTheOutsideAndLowersTheCentre) {
  // centre (tag 1) inside ring inside the room (outside).
  const char* donut = R"(
vertex a 0 0
vertex b 0 384
vertex c 384 384
vertex d 384 0
vertex e 128 128
vertex f 128 256
vertex g 256 256
vertex h 256 128
vertex i 160 160
vertex j 160 224
vertex k 224 224
vertex l 224 160
sector outside 0 200 floor ceiling 160
sector ring 32 200 ceiling ceiling 160 special 7
sector centre 32 200 ceiling ceiling 160 tag 1
line a b tag 1 front outside middle wall
line b c front outside middle wall
line c d front outside middle wall
line d a front outside middle wall
line e f front ring back outside
line f g front ring back outside
line g h front ring back outside
line h e front ring back outside
line j i front ring back centre
line k j front ring back centre
line l k front ring back centre
line i l front ring back centre
thing 1 40 64 angle 180 difficulty 7
)";
  Start(donut);
  // The tag names only the centre. The ring is found across the centre's lines, and the outside
  // across the ring's.
  ASSERT_TRUE(StartDonut(Switch()));
  Frames(30);
  // The outside floor is at 0 and the other two start at 32, so in this map the ring goes down as
  // well.
  EXPECT_EQ(Level.sectors[1].floorHeight, 0);
  EXPECT_EQ(Level.sectors[2].floorHeight, 0);
  // The ring takes over the outside's floor texture and loses its special of 7; the centre has no
  // such check.
  EXPECT_EQ(Level.sectors[1].floorTexture, Level.sectors[0].floorTexture);
  EXPECT_EQ(Level.sectors[1].special, 0u);
}
