// Line and sector specials: teleport lines crossed from either side, one-shot use
// specials on busy sectors, who may use a door and what it does then, the damage of
// a special floor, the sector specials started at load, animated textures and
// scrolling lines, and a level teleport.
#include <cstdlib>
#include <set>

#include "CombatFixture.h"
#include "game/Movers.h"
#include "game/Specials.h"
#include "host/sound.h"
#include "lib/Sound.h"
#include "tools/quelldemo/SoundArt.h"

namespace {

// West and east rooms joined at x = 128 by a line whose front is the west room, and
// a closed room to the north holding a teleport destination (tag 2).
std::string TeleportRooms(uint32_t special) {
  return R"(
vertex a 0 0
vertex b 0 128
vertex c 128 128
vertex d 128 0
vertex e 256 128
vertex f 256 0
vertex g 0 256
vertex h 256 256
sector west 0 128 floor ceiling 160
sector east 0 128 floor ceiling 160
sector north 0 128 floor ceiling 160 tag 2
line a b front west middle wall
line c d special )" + std::to_string(special) + R"( tag 2 front west back east
line d a front west middle wall
line e f front east middle wall
line f d front east middle wall
line b g front north middle wall
line g h front north middle wall
line h e front north middle wall
line e c front north back east
line c b front north back west middle wall
thing 1 100 64 angle 0 difficulty 7
thing 14 200 200 angle 90 difficulty 7
)";
}

// A room with a door sector in its east wall (floor and ceiling 0) and a room
// beyond; the door's west line has the given special and flags, the player faces it.
std::string DoorRooms(uint32_t special, uint32_t flags = 0) {
  return R"(
vertex a 0 0
vertex b 0 256
vertex c 256 256
vertex d 256 0
vertex e 272 256
vertex f 272 0
vertex g 528 256
vertex h 528 0
sector room 0 128 floor ceiling 160
sector door 0 0 floor ceiling 160
sector beyond 0 128 floor ceiling 160
line a b front room middle wall
line b c front room middle wall
line c d flags )" + std::to_string(flags) + " special " + std::to_string(special) + R"( front room upper wall back door
line d a front room middle wall
line c e front door middle wall
line f d front door middle wall
line f e special 1 front beyond upper wall back door
line e g front beyond middle wall
line g h front beyond middle wall
line h f front beyond middle wall
thing 1 220 128 angle 0 difficulty 7
)";
}

}  // namespace

// Builds on the combat fixture, adding ways to reach a map's parts by number, to walk the body
// over a line and to see the door at work in a sector.
class SpecialsTest : public CombatTest {
 protected:
  static Sector& SectorNamed(uint32_t index) { return Level.sectors[index]; }
  static Line& LineAt(uint32_t index) { return Level.lines[index]; }

  // The body walks by its momentum as the player's move does, over any line between.
  static void Walk(double dx) {
    // The whole distance is given as momentum for a single move, so a walk of 40 from x = 100
    // crosses the line at 128 in one go and ends at 140.
    Body()->momentumX = F(dx);
    Body()->momentumY = 0;
    MovePlayerXY(&Player);
  }

  static Door* DoorOf(Sector& s) {
    // A sector's mover may be a door, a floor or something else. The task function is compared
    // before the cast, since reading another kind of mover as a Door would give nonsense.
    return s.activeMover && TickTaskFunction(s.activeMover) == DoorTask ? static_cast<Door*>(s.activeMover) : nullptr;
  }
};

TEST_F(SpecialsTest, ATeleportLineMovesOnlyWhatCrossedItFromTheFrontAndAOneShotGoesEitherWay) {
  struct Case {
    uint32_t special;
    double from, by;
    bool teleports;
    uint32_t specialAfter;
  } cases[] = {
      {39, 100, 40, true, 0},
      {39, 156, -40, false, 0},  // from the back: cleared, not moved
      {97, 100, 40, true, 97},
      {97, 156, -40, false, 97},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.special << " from " << c.from);
    // The level is loaded again for each case because crossing a one-shot line clears its special.
    Start(TeleportRooms(c.special));
    MoveBody(c.from, 64, 0);
    Walk(c.by);
    if (c.teleports) {
      // The destination thing stands at 200, 200 in the closed north room, a place that the body
      // cannot walk to.
      EXPECT_EQ(Body()->x, F(200));
      EXPECT_EQ(Body()->y, F(200));
      EXPECT_EQ(Body()->sector, &SectorNamed(2));
      EXPECT_EQ(Body()->angle, Degrees(0));  // a line teleport keeps the facing
    } else {
      EXPECT_EQ(Body()->x, F(c.from + c.by));
    }
    // Special 39 is used up by a crossing from either side, even one that moves nothing, while 97
    // stays on the line.
    EXPECT_EQ(LineAt(1).special, c.specialAfter);
  }
}

TEST_F(SpecialsTest, TeleportingKillsWhatStandsOnTheArrivalAndASetAngleTurnsAndStops) {
  Start(TeleportRooms(97));
  // Ten units from the destination, so the arriving body would overlap it.
  Thing* m = Spawn(kShooter, 210, 200);
  Body()->momentumX = F(3);
  ASSERT_EQ(TeleportToTag(2, Body(), true), 1);
  EXPECT_LE(m->health, 0);
  // Once it is neither solid nor shootable, the dead monster does not block the body that now
  // stands in the same place.
  EXPECT_FALSE(m->flags & (kThingShootable | kThingSolid));
  // With the last argument true the body takes the destination's angle of 90 and loses its
  // momentum, where a teleport line leaves the facing at 0.
  EXPECT_EQ(Body()->angle, Degrees(90));
  EXPECT_EQ(Body()->momentumX, 0);
  EXPECT_EQ(Body()->z, 0);
  // The flag belongs to the move itself; were it still set afterwards, later moves would be
  // treated as teleports too.
  EXPECT_FALSE(Body()->flags & kThingTeleporting);
  // A tag that no sector carries, or one without a destination: nothing moves.
  EXPECT_EQ(TeleportToTag(7, Body(), true), 0);
  EXPECT_EQ(TeleportToTag(0, Body(), true), 0);
  // Still where the first teleport put it, so the two failed ones left the body alone.
  EXPECT_EQ(Body()->x, F(200));
}

TEST_F(SpecialsTest, ALevelTeleportLineSchedulesTheArrivalAndEndsTheLevel) {
  Start(TeleportRooms(9705));
  MoveBody(100, 64, 0);
  LevelTeleportPending = false;
  Walk(40);
  EXPECT_TRUE(LevelTeleportPending);
  EXPECT_EQ(LevelTeleportTag, 2u);
  // The level to go to is the special less 9700, here 5, and the line's own tag names the sector
  // to arrive in there.
  EXPECT_EQ(CurrentLevel, 5u);
  EXPECT_EQ(LevelExitCode, kExitTeleport);
  EXPECT_EQ(LineAt(1).special, 9705u);
  // These globals outlive the level, so they are put back for the tests that follow.
  LevelTeleportPending = false;
  CurrentLevel = 1;
  LevelExitCode = kExitNone;
}

TEST_F(SpecialsTest, AOneShotUseSpecialStaysWhileItsSectorsAreBusy) {
  // Floor kind 1 on the door sector (tag 3) from a wall of the room, faced by the player.
  std::string text = DoorRooms(0);
  // The door sector serves as a floor here: it stands at 16 beside rooms at 0, so it has somewhere
  // to go down to, and tag 3 ties it to the west wall.
  text = Replaced(text, "sector door 0 0 floor ceiling 160", "sector door 16 64 floor ceiling 160 tag 3");
  text = Replaced(text, "line a b front room", "line a b special 23 tag 3 front room");
  for (bool busy : {true, false}) {
    SCOPED_TRACE(busy);
    Start(text);
    MoveBody(40, 128, 180);
    Sector& door = SectorNamed(1);
    Door other{};
    // Any mover at all makes the sector busy; its contents don't matter, as no tasks are run while
    // it is set.
    if (busy) door.activeMover = &other;
    UseLines(&Player);
    EXPECT_EQ(LineAt(0).special, busy ? 23u : 0u);
    if (busy) {
      // The mover is a local, so the sector must let go of it before the end of this round.
      door.activeMover = nullptr;
      continue;
    }
    ASSERT_TRUE(door.activeMover);
    // Twenty runs are more than the 16 units need. The mover then frees the sector, so another one
    // could start there.
    for (int i = 0; i < 20; ++i) RunTickTasks();
    EXPECT_EQ(door.floorHeight, 0);  // down to the lowest floor around
    EXPECT_EQ(door.activeMover, nullptr);
  }
}

TEST_F(SpecialsTest, WhoMayUseADoorLineAndWhatTheDoorDoesThen) {
  enum User { kPlayer, kMonster };
  struct Case {
    const char* name;
    uint32_t special, flags;
    int32_t running;  // the door's direction before the use, or 9 for no door yet
    User user;
    bool allowed;
    int32_t after;  // 9: still no door
  } cases[] = {
      {"monster opens special 1", 1, 0, 9, kMonster, true, kDoorOpening},
      {"monster and another special", 26, 0, 9, kMonster, false, 9},
      {"monster and a secret line", 1, kLineSecret, 9, kMonster, false, 9},
      {"player opens special 26", 26, 0, 9, kPlayer, true, kDoorOpening},
      {"closing reopens for a monster", 1, 0, kDoorClosing, kMonster, true, kDoorOpening},
      {"closing reopens for the player", 1, 0, kDoorClosing, kPlayer, true, kDoorOpening},
      {"opening closes for the player", 1, 0, kDoorOpening, kPlayer, true, kDoorClosing},
      {"waiting closes for the player", 1, 0, kDoorWaiting, kPlayer, true, kDoorClosing},
      {"opening goes on for a monster", 1, 0, kDoorOpening, kMonster, true, kDoorOpening},
      {"waiting waits for a monster", 1, 0, kDoorWaiting, kMonster, true, kDoorWaiting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(DoorRooms(c.special, c.flags));
    Sector& door = SectorNamed(1);
    Thing* user = c.user == kPlayer ? Body() : Spawn(kShooter, 230, 200);
    if (c.running != 9) {
      // Made the regular way by the body's use and then set to the state wanted, so the door's
      // other fields hold what a real one has.
      UseLineSpecial(Body(), &LineAt(2));
      ASSERT_TRUE(DoorOf(door));
      DoorOf(door)->direction = c.running;
    }
    // The result says whether the user may use the line, not whether anything changed: a monster
    // at an opening door gets true and the door goes on as before.
    EXPECT_EQ(UseLineSpecial(user, &LineAt(2)), c.allowed);
    if (c.after == 9) {
      EXPECT_EQ(door.activeMover, nullptr);
      continue;
    }
    ASSERT_TRUE(DoorOf(door));
    EXPECT_EQ(DoorOf(door)->direction, c.after);
    // A door stops 4 units below the lower ceiling beside it: 128 - 4 = 124.
    EXPECT_EQ(DoorOf(door)->top, F(124));
    EXPECT_EQ(LineAt(2).special, c.special);  // manual doors stay usable
  }
}

TEST_F(SpecialsTest, ABlockedMonsterOpensASpecialOneDoorAndStopsForThatStep) {
  Start(DoorRooms(1));
  // Out of the monster's way, since the body would otherwise stand at 220, 128, right beside it.
  MoveBody(40, 40, 0);
  Thing* m = Spawn(kShooter, 236, 128);
  m->moveDirection = 0;
  // The step counts as made although the monster stays where it is, because the door has been set
  // going. Its direction is cleared, so it picks a new one instead of pushing on against the door.
  EXPECT_EQ(MonsterStep(m), 1);
  EXPECT_EQ(m->moveDirection, kDirectionNone);
  EXPECT_EQ(m->x, F(236));
  Sector& door = SectorNamed(1);
  ASSERT_TRUE(DoorOf(door));
  // More than the 21 runs that the door needs for its 124 units at 6 a run.
  for (int i = 0; i < 30; ++i) RunTickTasks();
  EXPECT_EQ(door.ceilingHeight, F(124));
  // Now open, the same step goes through.
  m->moveDirection = 0;
  EXPECT_EQ(MonsterStep(m), 1);
  EXPECT_GT(m->x, F(236));
}

TEST_F(SpecialsTest, TheUseKeyOpensTheDoorTheBodyFacesWhichClosesAgainAfterItsWait) {
  Start(DoorRooms(1));
  Sector& door = SectorNamed(1);
  PlayerTick(&Player);  // the key comes up after the level's start
  InputMask = kInputUse;
  // The player's tick only creates the door's task; the ceiling moves when the tick tasks are run
  // below.
  PlayerTick(&Player);
  InputMask = 0;
  ASSERT_TRUE(DoorOf(door));
  int frames = 0;
  // The limit of 100 ends the loop if the door does not open, and the count below then fails.
  while (door.ceilingHeight < F(124) && frames < 100) {
    RunTickTasks();
    ++frames;
  }
  EXPECT_EQ(frames, 21);  // 124 at 6 a frame
  for (uint32_t t = 0; t < kDoorWait; ++t) RunTickTasks();
  EXPECT_EQ(DoorOf(door)->direction, kDoorClosing);
  // The ceiling is down before the mover goes: one more run ends the task and frees the sector for
  // the next use.
  for (int i = 0; i < 25; ++i) RunTickTasks();
  EXPECT_EQ(door.ceilingHeight, 0);
  RunTickTasks();
  EXPECT_EQ(door.activeMover, nullptr);
}

TEST_F(SpecialsTest, StandingOnADamagingFloorHurtsOnEachSixtiethTick) {
  struct Case {
    uint32_t special;
    // Health starts at 100 and 120 ticks bring two hits: 20 each for special 4, 10 for 5 and 5 for
    // 7, while 16 takes all of it. Special 0 shows that a plain floor does no harm.
    int32_t after120;
  } cases[] = {{4, 60}, {5, 80}, {7, 90}, {16, 0}, {0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.special);
    std::string text = kHall;
    text = Replaced(text, "sector hall 0 256 floor ceiling 160", "sector hall 0 256 floor ceiling 160 special " + std::to_string(c.special));
    Start(text);
    for (int t = 0; t < 120; ++t) GameTick();
    EXPECT_EQ(Body()->health, c.after120);
    // A damaging floor keeps its special, unlike a secret one, which counts once and is cleared.
    EXPECT_EQ(SectorNamed(0).special, c.special);
  }
}

TEST_F(SpecialsTest, ASecretSectorIsClearedOnceTheBodyStandsInIt) {
  std::string text = kHall;
  text = Replaced(text, "sector hall 0 256 floor ceiling 160", "sector hall 0 256 floor ceiling 160 special 9");
  Start(text);
  GameTick();
  EXPECT_EQ(SectorNamed(0).special, 0u);
}

TEST_F(SpecialsTest, SectorLightsStartAtLoadAndChangeOverTime) {
  // A lit room (the special's) beside a dim one at 64.
  auto rooms = [](uint32_t special) {
    return R"(
vertex a 0 0
vertex b 0 128
vertex c 128 128
vertex d 128 0
vertex e 256 128
vertex f 256 0
sector lit 0 128 floor ceiling 200 special )" + std::to_string(special) + R"(
sector dim 0 128 floor ceiling 64
line a b front lit middle wall
line b c front lit middle wall
line c d front lit back dim
line d a front lit middle wall
line c e front dim middle wall
line e f front dim middle wall
line f d front dim middle wall
thing 1 200 64 difficulty 7
)";
  };
  struct Case {
    uint32_t special;
    std::set<uint32_t> levels;
  } cases[] = {
      {1, {200, 64}},                               // flicker
      {2, {200, 64}},                               // strobe
      {12, {200, 64}},                              // synchronised strobe
      {8, {}},                                      // glow, 16 a frame down to 64 and up again
  };
  // The glow is clamped at both ends, so the two ways pass different levels: upwards 64, 80 and so
  // on to 192, downwards 200, 184 and so on to 72. Together they make 18.
  for (uint32_t l = 64; l < 200; l += 16) cases[3].levels.insert(l);
  for (uint32_t l = 200; l > 64; l -= 16) cases[3].levels.insert(l);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.special);
    Start(rooms(c.special));
    // Loading starts the light's task and clears the special, which would otherwise be taken for
    // one that acts on whoever stands there.
    EXPECT_EQ(SectorNamed(0).special, 0u);
    std::set<uint32_t> seen;
    for (int t = 0; t < 2000; ++t) {
      RunTickTasks();
      seen.insert(SectorNamed(0).lightLevel);
    }
    // Comparing whole sets shows two things at once: that every expected level came up within
    // 2,000 runs, and that no other did, such as one below the dim room's 64.
    EXPECT_EQ(seen, c.levels);
  }
}

TEST_F(SpecialsTest, ATimedDoorClosesAfterItsWaitAndATimedRaiseOpensAfterItsOwn) {
  std::string text = DoorRooms(0);
  text = Replaced(text, "sector door 0 0 floor ceiling 160", "sector door 0 120 floor ceiling 160 special 10");
  Start(text);
  Sector& door = SectorNamed(1);
  EXPECT_EQ(door.special, 0u);
  // Set after Start and before the first run, so that the whole wait is counted in steps of 8.
  TickStep = 8;
  for (int i = 0; i < 224; ++i) RunTickTasks();  // 1,792 ticks
  EXPECT_EQ(door.ceilingHeight, F(120));
  // This run brings the count to 1,800 ticks, where the wait ends and the ceiling may start down.
  RunTickTasks();
  for (int i = 0; i < 25; ++i) RunTickTasks();
  EXPECT_EQ(door.ceilingHeight, 0);
  EXPECT_EQ(door.activeMover, nullptr);

  text = DoorRooms(0);
  text = Replaced(text, "sector door 0 0 floor ceiling 160", "sector door 0 0 floor ceiling 160 special 14");
  Start(text);
  TickStep = 8;
  // One run short of 18,000 ticks. The 25 runs below cover the end of the wait and the 21 needed
  // to open to 124.
  for (int i = 0; i < 2249; ++i) RunTickTasks();  // 17,992 ticks
  EXPECT_EQ(SectorNamed(1).ceilingHeight, 0);
  for (int i = 0; i < 25; ++i) RunTickTasks();
  EXPECT_EQ(SectorNamed(1).ceilingHeight, F(124));
}

TEST_F(SpecialsTest, LightLinesSetTheTaggedSectors) {
  struct Case {
    uint32_t special;
    uint32_t level;
  } cases[] = {{12, 200}, {13, 255}, {35, 35}, {104, 64}, {80, 200}, {81, 255}, {79, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.special);
    std::string text = TeleportRooms(c.special);
    // The tagged sector starts at 120, which is none of the expected results, so a line that did
    // nothing would show. Its neighbours at 200 and 64 tell the brightest from the darkest.
    text = Replaced(text, "sector north 0 128 floor ceiling 160 tag 2", "sector north 0 128 floor ceiling 120 tag 2");
    text = Replaced(text, "sector west 0 128 floor ceiling 160", "sector west 0 128 floor ceiling 200");
    text = Replaced(text, "sector east 0 128 floor ceiling 160", "sector east 0 128 floor ceiling 64");
    Start(text);
    MoveBody(100, 64, 0);
    Walk(40);
    EXPECT_EQ(SectorNamed(2).lightLevel, c.level);
    // Specials 79, 80 and 81 are the repeating forms of 35, 12 and 13 and stay on the line; the
    // lower three and 104 are cleared.
    EXPECT_EQ(LineAt(1).special, c.special < 79 || c.special == 104 ? 0u : c.special);
  }
}

TEST_F(SpecialsTest, AnimatedTexturesStepByTheirFrameTimesAndScrollingLinesMoveOneUnitAFrame) {
  std::map<std::string, uint32_t> index;
  std::vector<level::TextureArt> t = {
      sample::Wall("none", 2, 128, [](uint32_t, uint32_t) { return uint8_t{1}; }),
      sample::Wall("wall", 4, 128, [](uint32_t, uint32_t) { return uint8_t{2}; }),
      sample::Flat("floor", 8, 8, [](uint32_t, uint32_t) { return uint8_t{3}; }),
      sample::Flat("ceiling", 8, 8, [](uint32_t, uint32_t) { return uint8_t{4}; }),
  };
  // Each frame is one colour over 4 by 128 = 512 pixels, so the first pixel tells which frame is
  // shown. The second number is how many ticks the frame lasts.
  std::vector<level::AnimationArt> a = {{"wall", {{rez::Bytes(512, 10), 3}, {rez::Bytes(512, 11), 0}, {rez::Bytes(512, 12), 5}}}};
  rez::Bytes list = level::BuildTextureList(t, a, &index);
  std::string text = kHall;
  text = Replaced(text, "line a b front hall middle wall", "line a b special 48 front hall middle wall");
  WriteLevel(level::BuildLevel(level::ParseLevel(text), index, list));
  LoadLevel(1);
  // Textures are numbered in the order of the list above, so 1 is "wall".
  Texture* wall = Level.textures.textures[1];
  auto frame = [&] { return wall->pixels.wall[0]; };
  // Ticks 1-2 the first frame; at 3 the second lasts 0, so the third shows until 8.
  TextureAnimation* animation = Level.textures.animations[0];
  std::string shown;
  TickStep = 1;
  for (int i = 0; i < 10; ++i) {
    AnimateTextures();
    // Adds the frame's number as a digit, which lets one string stand for all ten ticks.
    shown += static_cast<char>('0' + animation->currentFrame);
  }
  EXPECT_EQ(wall->pixels.wall, animation->frames[0].pixels.wall);
  // Frame 0 for ticks 1 and 2, frame 2 from 3 to 7, and at 8 the five ticks are over and it starts
  // again. Frame 1 never shows.
  EXPECT_EQ(shown, "0022222000");
  EXPECT_EQ(frame(), 10);
  // Ten calls, ten units; the next wall has no special and stays at 0.
  EXPECT_EQ(LineAt(0).frontSide->xOffset, F(10));
  EXPECT_EQ(LineAt(1).frontSide->xOffset, 0);
  TickStep = 8;
  AnimateTextures();
  EXPECT_EQ(LineAt(0).frontSide->xOffset, F(11));  // not scaled by the frame's ticks
}

TEST_F(SpecialsTest, CrossedLinesStartTheirMoversOnceOrEveryTime) {
  enum Effect { kMover, kExit, kNothing };
  struct Case {
    uint32_t special;
    Effect effect;
    bool kept;
  } cases[] = {
      {2, kMover, false},  {4, kMover, false},  {10, kMover, false}, {19, kMover, false}, {25, kMover, false},
      {52, kExit, false},  {86, kMover, true},  {88, kMover, true},  {73, kMover, true},  {83, kMover, true},
      {1, kNothing, true}, {46, kNothing, true}, {9799, kNothing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.special);
    // Raised to 40, the tagged floor differs from the rooms around it, so floor movers have a
    // height to go to.
    std::string text = Replaced(TeleportRooms(c.special), "sector north 0 128 floor ceiling 160 tag 2",
                                "sector north 40 128 floor ceiling 160 tag 2");
    Start(text);
    MoveBody(100, 64, 0);
    // The exit case leaves its code behind, which the next case would take for its own.
    LevelExitCode = kExitNone;
    Walk(40);
    // The last three rows are specials that crossing does not trigger: nothing starts, and the
    // line keeps its number for whatever does use it.
    EXPECT_EQ(SectorNamed(2).activeMover != nullptr, c.effect == kMover);
    EXPECT_EQ(LevelExitCode, c.effect == kExit ? kExitNormal : kExitNone);
    EXPECT_EQ(LineAt(1).special, c.kept ? c.special : 0u);
  }
  LevelExitCode = kExitNone;
}

TEST_F(SpecialsTest, OnlyThePlayersShotsTriggerAShotLineExceptSpecial46) {
  struct Case {
    uint32_t special;
    bool byPlayer;
    bool started;
    uint32_t after;
  } cases[] = {
      {46, false, true, 46}, {46, true, true, 46}, {24, false, false, 24},
      {24, true, true, 0},   {47, true, true, 0},  {47, false, false, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.special << (c.byPlayer ? " by the player" : " by a monster"));
    std::string text = Replaced(DoorRooms(c.special), "front room upper wall back door", "tag 3 front room upper wall back door");
    text = Replaced(text, "sector door 0 0 floor ceiling 160", "sector door 0 0 floor ceiling 160 tag 3");
    Start(text);
    // Moves the body out of the line of fire, so that the monster's shot goes on to the door.
    MoveBody(40, 40, 0);
    Thing* shooter = Body();
    if (!c.byPlayer) shooter = Spawn(kShooter, 200, 128);
    else MoveBody(200, 128, 0);
    LineAttack(shooter, 0, 1024 * kFixedOne, 0);
    // Checked first, so that a special left alone means it was refused and not that the shot
    // missed the line.
    EXPECT_EQ(ShotHitLine, &LineAt(2));
    EXPECT_EQ(SectorNamed(1).activeMover != nullptr, c.started);
    // Special 46 stays after a shot by either; 24 and 47 are used up, but by the player's shot
    // alone.
    EXPECT_EQ(LineAt(2).special, c.after);
  }
}

TEST_F(SpecialsTest, APositionedSoundPansToTheSideItComesFrom) {
  // The hall with one steady sound (id 27) beside it, heard through the mixer.
  Player.state = kPlayerReborn;
  // The fixture's resource file has no sound in it, so level and file are put away and a new file
  // with both kinds of resource is written in their place.
  UnloadLevel();
  CloseAllResourceFiles();
  std::map<uint32_t, rez::Resource> pictures, sounds;
  sample::AddLevel(pictures, 1, Build(kHall));
  rez::Bytes steady;
  for (int i = 0; i < 22050; ++i) steady.insert(steady.end(), {0x40, 0x1F});  // 8,000 for a second
  sounds[27] = rez::Resource{27, sample::WaveFile(22050, 16, 1, steady), 0, false};
  std::vector<rez::Group> groups = rez::GroupByIds(kTypeGraphics, pictures);
  for (const rez::Group& g : rez::GroupByIds(kTypeSound, sounds)) groups.push_back(g);
  rez::Bytes file = rez::BuildFile(groups);
  WriteFile("QuelDemo.Rez", std::string(file.begin(), file.end()));
  ASSERT_EQ(OpenDefaultResourceFile(), 0);
  // Without a driver the start then reports its error, and the check below can print it, instead
  // of ending the program.
  SetErrorsFatal(false);
  StartSoundEffects();
  SetErrorsFatal(true);
  ASSERT_TRUE(SoundState & kSoundEffectsStarted) << LastLibraryError;
  EffectsVolume = 255;
  LoadLevel(1);
  TickStep = 1;  // the body at 64, 256 facing east

  enum Side { kEven, kLeft, kRight, kSilent };
  struct Case {
    const char* name;
    double dx, dy;  // map units from the body; 0, 0 is the body itself
    Side side;
  } cases[] = {
      {"ahead", 400, 0, kEven},         {"on the left", 0, 400, kLeft},      {"on the right", 0, -400, kRight},
      {"behind on the left", -300, 300, kLeft}, {"ahead on the right", 300, -300, kRight}, {"close by on the left", 50, 100, kEven},
      {"out of hearing", 3000, 3000, kSilent},  {"the player's own", 0, 0, kEven},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t start = host::test::MixedFrames();
    if (c.dx == 0 && c.dy == 0)
      PlayPositionalSound(Body(), 27);
    else
      PlayPositionalSound(Body()->x + F(c.dx), Body()->y + F(c.dy), 27);
    host::test::AdvanceMs(20);
    std::vector<int16_t> mix = host::test::MixedAudio();
    ASSERT_GT(mix.size(), (start + 200) * 2);
    // Frame 200 is about 9 ms into the 20 ms mixed for this case, well after the sound's start.
    int left = mix[(start + 200) * 2], right = mix[(start + 200) * 2 + 1];
    switch (c.side) {
      // "Even" allows a difference below a fiftieth of the left side, such as 100 on 5,000, and
      // asks for more than 1,000 so that silence does not pass as even. Sounds close by count as
      // even wherever they are.
      case kEven: EXPECT_TRUE(left > 1000 && std::abs(left - right) * 50 < left) << left << " " << right; break;
      case kLeft: EXPECT_GT(left, 2 * right) << right; break;
      case kRight: EXPECT_GT(right, 2 * left) << left; break;
      case kSilent: EXPECT_TRUE(left == 0 && right == 0) << left << " " << right; break;
    }
    // The sound lasts a second and each case mixes 20 ms of it, so it would run on into the next
    // case and hide the side being tested.
    StopAllSounds();
  }
  // From the far edge of the widest map the distance is past 32-bit fixed point: still
  // out of hearing (the sanitizer build stops on an overflow).
  uint64_t start = host::test::MixedFrames();
  PlayPositionalSound(static_cast<Fixed>(INT32_MIN + 1), static_cast<Fixed>(INT32_MAX), 27);
  host::test::AdvanceMs(20);
  std::vector<int16_t> mix = host::test::MixedAudio();
  ASSERT_GT(mix.size(), (start + 200) * 2);
  EXPECT_EQ(mix[(start + 200) * 2], 0);
  EXPECT_EQ(mix[(start + 200) * 2 + 1], 0);
}
