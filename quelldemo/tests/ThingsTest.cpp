// Things: the angle tables and geometry, spawning by difficulty, state stepping,
// movement by momentum with gravity and friction, missiles, and the move checks on
// the two-room fixture (west floor 0, east floor 24, the line between at x = 128).
#include <cmath>
#include <vector>

#include "LevelFixture.h"
#include "game/Weapons.h"
#include "lib/Numbers.h"
#include "tools/quelldemo/SampleArt.h"

namespace {

// Checks the rules things live by with exact expected numbers, mostly in raw fixed point, so an
// off-by-one in a comparison shows. The plain tests read only the tables and geometry helpers. The
// fixture tests load the level, spawn things by hand, then either run whole frames with RunThings
// or call a single check such as TryMove. Results are read from the thing and from the globals the
// move check leaves behind (MoveFits, MoveFloorZ, MoveDropFloorZ, MoveBlockingLine), so these must
// be read before the next check overwrites them. SetUp resets the action counter and the tick
// step, since both are globals that outlive a test.
int g_actions = 0;
void CountAction(Thing*) { ++g_actions; }

}  // namespace

class ThingsTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    Player.state = kPlayerReborn;
    Load(kTwoRooms);
    TickStep = 1;
    g_actions = 0;
  }
  static constexpr uint32_t kMonster = 4;       // radius 20, height 56
  static constexpr uint32_t kDecoration = 0;    // set in SetUp: a kind that does not block
  Sector& West() { return Level.sectors[0]; }
  Sector& East() { return Level.sectors[1]; }
  Line& Between() { return Level.lines[2]; }
};

TEST(ThingGeometry, AngleTablesFollowTheirFormulas) {
  const double pi = 3.14159265358979323846;
  for (uint32_t i : {0u, 1u, 1000u, 2047u, 2048u, 4095u, 6000u, 8191u, 10239u}) {
    SCOPED_TRACE(i);
    // Each entry is the sine at the middle of its step, cut towards zero, so entry 0 is not 0 but
    // 25 (sin of half a step is about 0.000383, times 65536 is 25.1). The index runs past a full
    // turn of 8192 up to 10239, a quarter turn more.
    EXPECT_EQ(FineSine[i], static_cast<Fixed>(std::trunc(std::sin((i + 0.5) * 2 * pi / 8192) * 65536.0)));
  }
  // The cosine is the sine read a quarter turn (2048 entries) further on, which is why the sine
  // table needs the extra quarter.
  EXPECT_EQ(FineCosine[0], FineSine[2048]);
  EXPECT_EQ(TangentToAngle[0], 0u);
  // The index is a slope in 2048ths: 2048 is slope 1, or 45 degrees, an eighth of the 2^32 that
  // makes a full turn. Index 1024 is slope 0.5.
  EXPECT_EQ(TangentToAngle[2048], 0x20000000u);
  EXPECT_EQ(TangentToAngle[1024], static_cast<Angle>(std::atan(0.5) / (2 * pi) * 4294967296.0));
  // Some octants subtract from one less than their axis, so north is 0x3FFFFFFF and not
  // 0x40000000, while south is exact. The south-west diagonal is 0xC0000000 - 1 - 0x20000000 =
  // 0x9FFFFFFF. A zero vector gives angle 0.
  struct {
    Fixed dx, dy;
    Angle angle;
  } cases[] = {{1, 0, 0}, {0, 1, 0x3FFFFFFF}, {-1, 0, 0x7FFFFFFF}, {0, -1, 0xC0000000}, {0, 0, 0},
               {kFixedOne, kFixedOne, 0x1FFFFFFF}, {-kFixedOne, -kFixedOne, 0x9FFFFFFF}};  // the diagonal falls to the steeper octant
  for (const auto& c : cases) EXPECT_EQ(PointToAngle(c.dx, c.dy), c.angle) << c.dx << ", " << c.dy;
  // The estimate is the longer side plus half the shorter, signs dropped: 4 + 3 / 2 = 5.5, where
  // the true distance is 5.
  EXPECT_EQ(ApproxDistance(-3 * kFixedOne, 4 * kFixedOne), 5 * kFixedOne + kFixedOne / 2);
  // A 30 by 40 offset is exactly 50 away, so this pins the limit as inclusive.
  EXPECT_TRUE(WithinDistance(30 * kFixedOne, 40 * kFixedOne, 50 * kFixedOne));
  EXPECT_FALSE(WithinDistance(30 * kFixedOne, 40 * kFixedOne, 49 * kFixedOne));
  // East along y = 0: north of it is the back, south the front.
  DivLine east{0, 0, 10 * kFixedOne, 0};
  EXPECT_EQ(PointOnSide(kFixedOne, kFixedOne, east), 1);
  EXPECT_EQ(PointOnSide(kFixedOne, -kFixedOne, east), 0);
  DivLine diagonal{0, 0, 4 * kFixedOne, 3 * kFixedOne};
  // The side follows the sign of the cross product: for (4, 0) it is 4 * 0 - 3 * 4 = -12, the
  // front; for (0, 4) it is 4 * 4 - 3 * 0 = 16, the back.
  EXPECT_EQ(PointOnSide(4 * kFixedOne, 0, diagonal), 0);
  EXPECT_EQ(PointOnSide(0, 4 * kFixedOne, diagonal), 1);
}

TEST(ThingGeometry, AFreshBoxTakesLeftAndBottomFromItsFirstPoint) {
  Fixed box[4];
  ClearBox(box);
  AddToBox(box, 5, 7);
  EXPECT_EQ(box[kBoxLeft], 5);
  EXPECT_EQ(box[kBoxBottom], 7);
  // The first point lowers left and bottom and is not tried against right and top as well, so a
  // box given a single point has no valid right or top edge yet.
  EXPECT_EQ(box[kBoxRight], kFixedMin);
  EXPECT_EQ(box[kBoxTop], kFixedMin);
  AddToBox(box, 9, 11);
  EXPECT_EQ(box[kBoxRight], 9);
  EXPECT_EQ(box[kBoxTop], 11);
}

TEST(ThingTables, FixedIndexesHoldTheirKinds) {
  EXPECT_EQ(ThingTypes[kTypePlayer].mapNumber, kNoMapNumber);
  EXPECT_EQ(ThingTypes[kTypeTeleportDestination].mapNumber, 14u);
  EXPECT_EQ(ThingTypes[kTypeTrigger].mapNumber, 2800u);
  EXPECT_EQ(ThingTypes[4].mapNumber, 10u);
  EXPECT_EQ(ThingTypes[3].mapNumber, 67u);
  EXPECT_EQ(ThingTypes[kTypeDropHealth].mapNumber, 2011u);
  EXPECT_EQ(ThingTypes[kTypeDropHealth].spawnHealth, 20);
  EXPECT_EQ(StateSprite(ThingTypes[kTypeDropHarm].spawnState), 174u);
  EXPECT_EQ(ThingTypes[kTypeBlastMissile].flags, 0x10610u);
  EXPECT_EQ(ThingTypes[kTypeClawMissile].flags, 0x10610u | kThingShadow);
  EXPECT_TRUE(ThingTypes[kTypeFlyer].flags & kThingFloats);
  EXPECT_EQ(ThingStates[kStateNull].tics, kForever);
  EXPECT_EQ(StateSprite(&ThingStates[kStateNull]), 199u);
  // Weapon sequences at their numbers.
  EXPECT_EQ(ThingStates[7].weaponAction, &FistAttack);
  EXPECT_EQ(ThingStates[11].next, &ThingStates[2]);
  // A frame value packs the sprite number in its upper 16 bits, and the frame index in its low
  // byte together with the bright flag.
  EXPECT_EQ(ThingStates[16].frame, (102u << 16) | kFrameBright | 1);
  EXPECT_EQ(ThingStates[40].tics, 0u);
  EXPECT_EQ(ThingStates[40].next, &ThingStates[33]);
  EXPECT_EQ(kWeaponStates[5].attack, &ThingStates[kStatePistolAttack]);
  // Every map number a level can place names one kind, and every sprite is one of ours.
  for (uint32_t i = 0; i < kThingTypeCount; ++i) {
    const ThingType& t = ThingTypes[i];
    // Kinds without a map number may share the placeholder, so they stay out of the uniqueness
    // check.
    if (t.mapNumber == kNoMapNumber) continue;
    for (uint32_t j = i + 1; j < kThingTypeCount; ++j) EXPECT_NE(ThingTypes[j].mapNumber, t.mapNumber) << i << " " << j;
  }
  // Every thing sprite has its sample resource with an entry for the frame, at ids
  // no level takes.
  auto resources = sample::SampleResources()[sample::kTypePicture];
  for (const ThingState& s : ThingStates) {
    uint32_t sprite = StateSprite(&s);
    EXPECT_LT(sprite, 208u);
    // Sprites 101 to 104 are not looked up among the sample pictures; weapon state 16 above, for
    // one, draws with 102.
    if (sprite >= 101 && sprite <= 104) continue;
    EXPECT_EQ(resources.count(sprite), 1u) << sprite;
    EXPECT_LT(s.frame & 0xFF, sample::kSpriteFrameEntries) << sprite;
    EXPECT_TRUE(sprite < 35 || sprite > 56) << sprite;
  }
}

TEST_F(ThingsTest, MapThingsSpawnByTheirDifficultyBit) {
  // Difficulties 2 and 3 share one bit, while 0 and 1 have one each. The bits travel in the same
  // number as the map number, so spawning has to separate them before it looks up the kind.
  struct Case {
    uint32_t difficulty, bits;
    bool spawned;
  } cases[] = {{0, kDifficulty0Bit, true}, {0, kDifficulty1Bit, false}, {1, kDifficulty1Bit, true},
               {1, kDifficulty23Bit, false}, {2, kDifficulty23Bit, true}, {3, kDifficulty23Bit, true},
               {3, kDifficulty0Bit | kDifficulty1Bit, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.difficulty) + " " + std::to_string(c.bits));
    Difficulty = c.difficulty;
    // Things from earlier cases stay in the level, so each case counts from where the last one
    // ended.
    uint32_t before = ThingCount();
    SpawnMapThing(MapThing{F(64), F(64), 0, 2101 | c.bits});
    EXPECT_EQ(ThingCount(), before + (c.spawned ? 1 : 0));
  }
  // Map numbers 0, 2, 3 and 4 and numbers no kind has spawn nothing.
  uint32_t before = ThingCount();
  for (uint32_t n : {0u, 2u, 3u, 4u, 9999u}) SpawnMapThing(MapThing{F(64), F(64), 0, n | kDifficulty23Bit});
  EXPECT_EQ(ThingCount(), before);
  // A monster's first tics are drawn so that like monsters do not move in step.
  SpawnMapThing(MapThing{F(64), F(64), 0x40000000, 10 | kDifficulty23Bit});
  Thing* monster = ThingList.newest;
  EXPECT_EQ(monster->type, &ThingTypes[kMonster]);
  EXPECT_EQ(monster->angle, 0x40000000u);
  EXPECT_GE(monster->tics, 1u);
  EXPECT_LE(monster->tics, 20u);
}

TEST_F(ThingsTest, StatesPassOnByTheirTicsAndAChainEndRemovesTheThing) {
  // The states live on the stack, so the thing must be gone before the test returns; the last step
  // sees to that.
  ThingState chain[5] = {};
  chain[0] = ThingState{0, 2, nullptr, nullptr, &chain[1]};
  chain[1] = ThingState{0, 2, CountAction, nullptr, &chain[2]};
  chain[2] = ThingState{0, 2, CountAction, nullptr, &chain[3]};
  chain[3] = ThingState{0, 10, CountAction, nullptr, &chain[4]};
  chain[4] = ThingState{0, 0, nullptr, nullptr, nullptr};
  Thing* t = Spawn(kMonster, 64, 64);
  // Setting the state by hand runs no action. Actions run as a state is entered, so the three
  // counted calls are the entries into chain[1], chain[2] and chain[3].
  t->state = &chain[0];
  t->tics = 2;
  TickStep = 8;  // 2 + 2 + 2 pass three states; the fourth keeps 10 - 2
  RunThings();
  EXPECT_EQ(t->state, &chain[3]);
  EXPECT_EQ(t->tics, 8u);
  EXPECT_EQ(g_actions, 3);
  // A state of 0 tics with no action and no next removes the thing at once.
  uint32_t before = ThingCount();
  // A result of 0 tells the caller that the thing was removed, so the pointer must not be used
  // after it.
  EXPECT_EQ(SetThingState(t, &chain[4]), 0);
  EXPECT_EQ(ThingCount(), before - 1);
}

TEST_F(ThingsTest, MomentumMovesInStepsOfAtMost16Units) {
  struct Case {
    // Positions and momentum are in map units. The momentum is halved on both axes together until
    // the larger is at most 16: 40 becomes 20, then 10, and (3, 50) becomes (0.75, 12.5).
    double x, y, mx, my, blockX, blockY, endX, endY;
  } cases[] = {
      {20, 64, 40, 0, 75, 64, 30, 64},          // steps of 10: the second meets the blocker 55 away
      {40, 25, 3, 50, 40, 80, 40.75, 37.5},     // steps of (0.75, 12.5)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mx) + ", " + std::to_string(c.my));
    Thing* mover = Spawn(kMonster, c.x, c.y);
    Thing* blocker = Spawn(kMonster, c.blockX, c.blockY);
    mover->momentumX = F(c.mx);
    mover->momentumY = F(c.my);
    RunThings();
    EXPECT_EQ(mover->x, F(c.endX));
    EXPECT_EQ(mover->y, F(c.endY));
    EXPECT_EQ(mover->momentumX, 0);  // a refused step stops it
    RemoveThing(mover);
    RemoveThing(blocker);
  }
  // A free move on the floor ends with friction.
  Thing* t = Spawn(kMonster, 30, 64);
  t->momentumX = F(10);
  RunThings();
  EXPECT_EQ(t->x, F(40));
  // Friction keeps 210/256 of the momentum, shifting before it multiplies: 655360 >> 8 is 2560,
  // times 210 is 537600, or about 8.2 units.
  EXPECT_EQ(t->momentumX, (F(10) >> 8) * 210);
  t->momentumX = 4095;
  t->momentumY = -4088;  // both below 1/16 once their low 3 bits are cleared
  RunThings();
  EXPECT_EQ(t->momentumX, 0);
  EXPECT_EQ(t->momentumY, 0);
}

TEST_F(ThingsTest, GravityPullsOnlyWhatIsAboveItsFloor) {
  Thing* standing = Spawn(kMonster, 40, 40);
  Thing* falling = Spawn(kMonster, 40, 100);
  falling->z = F(60);
  std::vector<Fixed> speeds;
  for (int frame = 0; frame < 3; ++frame) {
    RunThings();
    speeds.push_back(falling->momentumZ);
  }
  // The first pull is 8 and each later one adds 4.
  EXPECT_EQ(speeds, (std::vector<Fixed>{F(-8), F(-12), F(-16)}));
  // Within a frame the thing moves before it is pulled, so z goes 60, 52, 40 and the last speed of
  // 16 has not been applied yet.
  EXPECT_EQ(falling->z, F(60 - 8 - 12));
  EXPECT_EQ(standing->z, 0);
  EXPECT_EQ(standing->momentumZ, 0);
}

TEST_F(ThingsTest, AMissileLaunchedIntoAWallExplodesAtOnce) {
  Thing* source = Spawn(kMonster, 64, 118);
  Thing* target = Spawn(kMonster, 64, 127);
  SpawnMissile(source, target, kTypeClawMissile);
  Thing* missile = ThingList.newest;
  // A missile's target field holds whoever launched it, which is how the move check knows whom to
  // spare.
  EXPECT_EQ(missile->target, source);
  EXPECT_FALSE(missile->flags & kThingMissile);
  EXPECT_EQ(missile->state, ThingTypes[kTypeClawMissile].deathState);
  EXPECT_EQ(missile->momentumX, 0);
  // One with room flies, and explodes where it meets the wall.
  Thing* shooter = Spawn(kMonster, 20, 64);
  SpawnMissile(shooter, target, kTypeClawMissile);
  Thing* flying = ThingList.newest;
  EXPECT_TRUE(flying->flags & kThingMissile);
  // The loop stops in the very frame the missile flag drops, before further frames can carry the
  // thing past the first death state checked below.
  for (int frame = 0; frame < 10 && (flying->flags & kThingMissile); ++frame) RunThings();
  EXPECT_FALSE(flying->flags & kThingMissile);
  EXPECT_EQ(flying->state, ThingTypes[kTypeClawMissile].deathState);
}

TEST_F(ThingsTest, ARemovedThingIsNoLongerAnyonesTarget) {
  Thing* hunter = Spawn(kMonster, 40, 40);
  Thing* prey = Spawn(kMonster, 90, 90);
  hunter->target = prey;
  RemoveThing(prey);
  EXPECT_EQ(hunter->target, nullptr);
  // Only the pointer's value is compared; the removed thing is not read.
  EXPECT_EQ(Level.grid.thingLinks[0] == prey, false);
}

// Adds nothing to the fixture; it only gives the move checks a suite name of their own.
class MoveCheckTest : public ThingsTest {};

TEST_F(MoveCheckTest, AThingClimbs24UnitsAndNoMore) {
  // The second height is 24 units plus the smallest fixed-point step, 1/65536. At x = 110 a radius
  // of 20 reaches 130, over the line at 128, so the east floor counts.
  for (Fixed floor : {F(24), F(24) + 1}) {
    SCOPED_TRACE(floor);
    East().floorHeight = floor;
    Thing* t = Spawn(kMonster, 100, 64);
    EXPECT_EQ(TryMove(t, F(110), F(64)), floor == F(24) ? 1 : 0);
    // The thing fits by height in both cases; only the climb refuses the second move.
    EXPECT_EQ(MoveFits, 1);
    if (floor == F(24)) EXPECT_EQ(t->floorZ, F(24));
    RemoveThing(t);
  }
}

TEST_F(MoveCheckTest, AMonsterStopsAtADropOfMoreThan24UnitsUnlessItMayStepDown) {
  // Heights are fixed point, so -1 is 1/65536 of a unit and the drop is just over 24.
  West().floorHeight = -1;
  Thing* t = Spawn(kMonster, 160, 64);
  ASSERT_EQ(t->z, F(24));
  EXPECT_EQ(TryMove(t, F(140), F(64)), 0);
  t->flags |= kThingDropOff;  // as on its death
  EXPECT_EQ(TryMove(t, F(140), F(64)), 1);
  EXPECT_EQ(MoveDropFloorZ, -1);
  West().floorHeight = 0;
  t->flags &= ~kThingDropOff;
  // At x = 145 the box still reaches back to 125, so the west floor is part of the check.
  EXPECT_EQ(TryMove(t, F(145), F(64)), 1);  // exactly 24 is a step
}

TEST_F(MoveCheckTest, MissilesPassOverAndUnderAndSpareTheirOwnKind) {
  Thing* launcher = Spawn(kMonster, 20, 20);
  Thing* other = Spawn(kMonster, 60, 64);  // top at 56
  Thing* missile = SpawnThing(F(40), F(64), F(57), kTypeClawMissile);
  missile->target = launcher;
  struct Case {
    const char* what;
    Fixed z;
    uint32_t otherFlags;
    uint32_t launcherType;
    int moved;
  } cases[] = {
      {"over its top", F(57), kThingSolid | kThingShootable, 1, 1},
      {"at its top", F(56), kThingSolid | kThingShootable, 1, 0},
      {"under its feet", F(-9), kThingSolid | kThingShootable, 1, 1},
      {"its own kind, not solid", F(20), kThingPickup, kMonster, 0},
      {"the player's kind, not solid", F(20), kThingPickup, kTypePlayer, 1},
      {"not shootable but solid", F(20), kThingSolid, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    missile->z = c.z;
    other->flags = c.otherFlags;
    // Launcher and bystander always share a kind here. A shared kind stops the missile even when
    // the bystander is not solid, except for the player's kind, where the bystander's own flags
    // decide.
    launcher->type = other->type = &ThingTypes[c.launcherType];
    // The grid links things by position, so x may change only between unlinking and linking. A
    // case that moved left the missile at x = 45.
    UnlinkThing(missile);
    missile->x = F(40);
    LinkThing(missile);
    EXPECT_EQ(TryMove(missile, F(45), F(64)), c.moved);
  }
  // The launcher itself never stops its own missile.
  missile->z = F(20);
  launcher->type = other->type = &ThingTypes[kMonster];
  other->flags = kThingSolid | kThingShootable;
  Thing* back = SpawnThing(F(40), F(64), F(20), kTypeClawMissile);
  back->target = other;
  EXPECT_EQ(TryMove(back, F(45), F(64)), 1);
}

TEST_F(MoveCheckTest, LineFlagsBlockWalkersButNotMissiles) {
  Thing* monster = Spawn(kMonster, 100, 40);
  Thing* player = Player.thing;
  // The player is moved by hand to 50 units north of the monster, so that neither blocks the other
  // and only the line decides.
  UnlinkThing(player);
  player->x = F(100);
  player->y = F(90);
  LinkThing(player);
  Thing* missile = SpawnThing(F(110), F(64), F(30), kTypeClawMissile);
  struct Case {
    uint32_t flags;
    int monsterMoves, playerMoves, missileMoves;
  } cases[] = {{0, 1, 1, 1}, {kLineBlocks, 0, 0, 1}, {kLineBlocksMonsters, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // The two-sided flag stays set in every case; the cases differ only in the blocking flags.
    Between().flags = kLineTwoSided | c.flags;
    EXPECT_EQ(CheckThingPosition(monster, F(110), F(40)), c.monsterMoves);
    EXPECT_EQ(CheckThingPosition(player, F(115), F(90)), c.playerMoves);
    EXPECT_EQ(CheckThingPosition(missile, F(125), F(64)), c.missileMoves);
  }
  EXPECT_EQ(monster->x, F(100));  // a check never moves the thing
}

TEST_F(MoveCheckTest, AnOpenTwoSidedLineGathersFloorsAndCeilingsAndAClosedOneBlocks) {
  Thing* t = Spawn(kMonster, 100, 64);
  East().ceilingHeight = F(100);
  EXPECT_EQ(CheckThingPosition(t, F(115), F(64)), 1);
  // The box touches both rooms, so the check keeps the higher floor (24), the lower floor (0) for
  // drops, and the lower ceiling (100).
  EXPECT_EQ(MoveFloorZ, F(24));
  EXPECT_EQ(MoveDropFloorZ, 0);
  EXPECT_EQ(MoveCeilingZ, F(100));
  EXPECT_EQ(MoveBlockingLine, nullptr);
  EXPECT_EQ(TryMove(t, F(115), F(64)), 1);  // 76 units of room for a height of 56
  East().ceilingHeight = East().floorHeight;  // a shut door
  // At x = 112 the box reaches 132 and still touches the line, whose opening now has no height.
  EXPECT_EQ(CheckThingPosition(t, F(112), F(64)), 0);
  EXPECT_EQ(MoveBlockingLine, &Between());
  // Into a one-sided wall.
  EXPECT_EQ(TryMove(t, F(40), F(115)), 0);
  EXPECT_EQ(MoveBlockingLine, &Level.lines[1]);
  t->flags |= kThingPassThrough;
  EXPECT_EQ(TryMove(t, F(40), F(115)), 1);
}
