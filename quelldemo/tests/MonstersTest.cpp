// Monsters: looking for the player, choosing to fire, walking and choosing their
// direction, blocked by a door, and dropped items counting down, in a hall with the
// player at its west end.
#include "CombatFixture.h"

namespace {

// A room with a shut door (floor and ceiling at 0) in its east wall.
const char* const kDoorRoom = R"(
vertex a 0 0
vertex b 0 256
vertex c 256 256
vertex d 256 0
vertex e 272 256
vertex f 272 0
sector room 0 128 floor ceiling 160
sector door 0 0 floor ceiling 160
line a b front room middle wall
line b c front room middle wall
line c d special 1 front room upper wall back door
line d a front room middle wall
line c e front door middle wall
line e f front door middle wall
line f d front door middle wall
thing 1 64 128 angle 0 difficulty 7
)";

constexpr uint32_t kBrawler = 1;  // melee only

}  // namespace

class MonstersTest : public CombatTest {
 protected:
  // The hall is loaded after the base set-up. A test that needs another map calls Start again,
  // which replaces it.
  void SetUp() override {
    CombatTest::SetUp();
    Start(kHall);
  }
};

TEST_F(MonstersTest, AMonsterWakesWhenThePlayerIsInFrontOrItsNoiseHasReachedIt) {
  struct Case {
    const char* what;
    double angle;
    bool noise, awake;
  } cases[] = {
      {"facing the player", 180, false, true},
      {"facing away", 0, false, false},
      {"facing away, the shot heard", 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Thing* m = Spawn(kShooter, 500, 256);
    m->angle = Degrees(c.angle);
    // The noise is kept by the sector, not the monster: it names the thing that was heard, or null
    // for silence.
    Level.sectors[0].noiseSource = c.noise ? Body() : nullptr;
    TickStep = 8;
    for (int frame = 0; frame < 6; ++frame) RunThings();  // two looks: the first finds the target
    // The target is set in all three cases, even for the monster that stays asleep, so having a
    // target does not mean being awake. Waking shows in the state, which must have reached
    // seeState.
    EXPECT_EQ(m->target, Body());
    EXPECT_EQ(m->state >= ThingTypes[kShooter].seeState, c.awake);
    RemoveThing(m);
  }
}

TEST_F(MonstersTest, ABoxedInMonsterEndsOnNoDirectionAndStandsWithoutTurning) {
  uint32_t post = KindOf(2202);  // solid, radius 16
  Thing* m = Spawn(kShooter, 500, 256);
  // The fine angle table has 8,192 steps to the circle, so d << 10 is an eighth of a turn. One
  // post stands 40 units away in each of the eight directions, which leaves no way out.
  for (uint32_t d = 0; d < 8; ++d) Spawn(post, 500 + 40 * FineCosine[d << 10] / 65536.0, 256 + 40 * FineSine[d << 10] / 65536.0);
  m->target = Body();
  m->moveDirection = 2;
  m->angle = Degrees(100);
  NewChaseDirection(m);
  EXPECT_EQ(m->moveDirection, kDirectionNone);
  Angle angle = m->angle;
  // The angle of 100 degrees is not a multiple of 45, so even the rounding done by a walking
  // monster would show here.
  for (int i = 0; i < 20; ++i) MonsterChase(m);
  EXPECT_EQ(m->moveDirection, kDirectionNone);
  EXPECT_EQ(m->angle, angle);
  EXPECT_EQ(m->x, F(500));
  EXPECT_EQ(m->y, F(256));
  EXPECT_EQ(MonsterStep(m), 0);
}

TEST_F(MonstersTest, ChasingMonstersTurnInEighthsAndWalkTowardTheirTarget) {
  Thing* m = Spawn(kShooter, 500, 256);
  m->target = Body();
  m->angle = Degrees(100);
  m->moveDirection = 4;  // west
  m->moveCount = 3;
  MonsterChase(m);  // 100 degrees rounds down to 90, then turns toward 180
  EXPECT_EQ(m->angle, Degrees(135));
  // One step west is 8 units, from 500 to 492, and uses up one of the three moves.
  EXPECT_EQ(m->x, F(492));
  EXPECT_EQ(m->moveCount, 2u);
  MonsterChase(m);
  EXPECT_EQ(m->angle, Degrees(180));
  // Toward a target to the north-east the diagonal comes first.
  Thing* n = Spawn(kShooter, 300, 100);
  Thing* goal = Spawn(kShooter, 400, 200);
  n->target = goal;
  n->moveDirection = kDirectionNone;
  // The target lies 100 units east and 100 north, which gives direction 1. Choosing a direction
  // also tries it with a real step, so the position has changed without a call to MonsterChase.
  NewChaseDirection(n);
  EXPECT_EQ(n->moveDirection, 1u);
  EXPECT_LE(n->moveCount, 15u);
  EXPECT_GT(n->x, F(300));
  EXPECT_GT(n->y, F(100));
}

TEST_F(MonstersTest, FiringDependsOnDifficultyTheMoveCountAndTheJustFiredFlag) {
  struct Case {
    uint32_t difficulty, moveCount;
    bool firstFires, secondFires;
  } cases[] = {
      {3, 5, true, true},   // fires on every call and never waits
      {3, 0, true, true},
      {1, 8, true, false},  // after a shot the next call only picks a direction
      {1, 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.difficulty) + " " + std::to_string(c.moveCount));
    Difficulty = c.difficulty;
    Thing* m = Spawn(kShooter, 200, 256);  // near: the distance rule always passes
    Sees(m, Body());
    m->reactionTime = 0;
    m->moveCount = c.moveCount;
    const ThingType& kind = ThingTypes[kShooter];
    m->state = kind.seeState;
    MonsterChase(m);
    EXPECT_EQ(m->state == kind.missileState, c.firstFires);
    EXPECT_EQ((m->flags & kThingJustFired) != 0, c.firstFires && c.difficulty != 3);
    // The state and the move count are put back, so the second call starts like the first except
    // for what the first shot left behind. At difficulty 1 that is the just-fired flag, which
    // holds back the next shot.
    m->state = kind.seeState;
    m->moveCount = c.moveCount;
    MonsterChase(m);
    EXPECT_EQ(m->state == kind.missileState, c.secondFires);
    RemoveThing(m);
  }
}

TEST_F(MonstersTest, AHurtMonsterFiresBackAtTheNextCheckWhateverTheDistance) {
  Thing* m = Spawn(kShooter, 1000, 256);
  Sees(m, Body());
  m->threshold = 0;
  m->moveCount = 0;
  // Far away and not ready: no shot.
  MonsterChase(m);
  EXPECT_NE(m->state, ThingTypes[kShooter].missileState);
  // One hit need not set the flag, so hits of 1 point are repeated until it appears, 20 at most.
  for (int i = 0; i < 20 && !(m->flags & kThingJustHurt); ++i) DamageThing(m, Body(), Body(), 1);
  ASSERT_TRUE(m->flags & kThingJustHurt);
  EXPECT_EQ(m->reactionTime, 0u);
  // The move count is 0 again, as in the check that gave no shot, so the shot comes from having
  // been hurt. Firing uses the flag up, and it serves for one check.
  m->moveCount = 0;
  MonsterChase(m);
  EXPECT_EQ(m->state, ThingTypes[kShooter].missileState);
  EXPECT_FALSE(m->flags & kThingJustHurt);
}

TEST_F(MonstersTest, AMeleeMonsterStrikesOnlyWithinReach) {
  Thing* m = Spawn(kBrawler, 130, 256);  // 66 units from the player
  Sees(m, Body());
  MonsterChase(m);
  EXPECT_EQ(m->state, ThingTypes[kBrawler].meleeState);
  // This one stands 300 - 64 = 236 units from the player, out of reach.
  Thing* far = Spawn(kBrawler, 300, 256);
  Sees(far, Body());
  MonsterChase(far);
  EXPECT_NE(far->state, ThingTypes[kBrawler].meleeState);
  // The blow itself: damage 3 to 3 + 4 at difficulty 1.
  uint32_t before = Player.health;
  MonsterMelee(m);
  EXPECT_GE(before - Player.health, 3u);
  EXPECT_LE(before - Player.health, 7u);
}

TEST_F(MonstersTest, AttacksHurtThePlayerByTheDifficultysTable) {
  struct Case {
    uint32_t difficulty, limit;
  } cases[] = {{1, 4}, {2, 7}, {3, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    Difficulty = c.difficulty;
    EXPECT_EQ(MonsterDamageLimit(), c.limit);
    Thing* m = Spawn(5, 110, 256);  // claws within 70 units
    Sees(m, Body());
    int32_t least = 1000, most = 0;
    // Damage is 5 plus a random part from 0 to the limit, so 5 to 14 at difficulty 3. Sixty blows
    // are enough here to meet both ends of each range.
    for (int i = 0; i < 60; ++i) {
      // Health is held both by the player and by its body, and both are filled up so that each
      // blow is measured from 100.
      Player.health = 100;
      Body()->health = 100;
      MonsterSpitOrClaw(m);
      int32_t taken = 100 - static_cast<int32_t>(Player.health);
      least = std::min(least, taken);
      most = std::max(most, taken);
    }
    EXPECT_EQ(least, 5);
    EXPECT_EQ(most, 5 + static_cast<int32_t>(c.limit));
    RemoveThing(m);
  }
  // From afar the claw is thrown instead.
  Difficulty = 1;
  Thing* m = Spawn(5, 600, 256);
  Sees(m, Body());
  MonsterSpitOrClaw(m);
  EXPECT_EQ(CountOf(kTypeClawMissile), 1u);
}

TEST_F(MonstersTest, ABlockedMonsterInFrontOfADoorLineUsesItAndStops) {
  Start(kDoorRoom);
  Thing* m = Spawn(kShooter, 230, 128);
  m->moveDirection = 0;
  // The step returns 1 although the monster has not moved, because using the door counts as
  // success. Its direction is cleared, so it has to choose again instead of pushing on.
  EXPECT_EQ(MonsterStep(m), 1);
  EXPECT_EQ(m->moveDirection, kDirectionNone);
  EXPECT_EQ(m->x, F(230));
  // A plain wall refuses the step.
  Thing* n = Spawn(kShooter, 128, 230);
  n->moveDirection = 2;
  // A wall with nothing to use returns 0 and leaves the direction alone, so the caller must pick
  // another.
  EXPECT_EQ(MonsterStep(n), 0);
  EXPECT_EQ(n->moveDirection, 2u);
}

TEST_F(MonstersTest, ADroppedItemGoesAfter21CountdownsWhileAPlacedOneStays) {
  Start(std::string(kHall) + "thing 2011 600 400 difficulty 7\n");
  Thing* placed = ThingList.newest;
  ASSERT_EQ(placed->type, &ThingTypes[kTypeDropHealth]);
  Thing* dropped = Spawn(kTypeDropHealth, 600, 100);
  dropped->flags |= kThingDropped;
  TickStep = 8;  // a countdown every second frame
  // 41 frames give 20 countdowns, which take health from 20 to 0, and the item is still there. The
  // 42nd frame brings the 21st countdown, which removes it.
  for (int frame = 1; frame <= 41; ++frame) RunThings();
  EXPECT_TRUE(Exists(dropped));
  EXPECT_EQ(dropped->health, 0);
  RunThings();
  EXPECT_FALSE(Exists(dropped));
  for (int frame = 0; frame < 60; ++frame) RunThings();
  EXPECT_TRUE(Exists(placed));
  EXPECT_EQ(placed->health, 20);
}

TEST_F(MonstersTest, AFlyerRushesAtItsTargetAndStopsOnContact) {
  Thing* f = Spawn(kTypeFlyer, 400, 256);
  Sees(f, Body());
  MonsterCharge(f);
  EXPECT_TRUE(f->flags & kThingCharging);
  // The speed is 40 units along the angle the flyer has after the call; the cosine is already in
  // fixed point, so a plain product is enough.
  EXPECT_EQ(f->momentumX, 40 * FineCosine[f->angle >> kFineAngleShift]);
  uint32_t before = Player.health;
  // The limit of 20 frames makes a flyer that misses fail the test instead of looping for ever.
  for (int frame = 0; frame < 20 && (f->flags & kThingCharging); ++frame) RunThings();
  EXPECT_FALSE(f->flags & kThingCharging);
  EXPECT_EQ(f->momentumX, 0);
  EXPECT_LT(Player.health, before);
  EXPECT_LE(before - Player.health, 4u);  // its damage 3: 1 to 4
}

TEST_F(MonstersTest, TheTriggerFiresWhenThePlayerComesWithin400Units) {
  Thing* trigger = Spawn(kTypeTrigger, 500, 256);
  ProximityTrigger(trigger);
  EXPECT_EQ(trigger->state, ThingTypes[kTypeTrigger].spawnState);
  // The distance falls from 500 - 64 = 436 units to 500 - 120 = 380, which crosses the limit of
  // 400.
  MoveBody(120, 256, 0);
  ProximityTrigger(trigger);
  EXPECT_EQ(trigger->state, Named.triggered);
}
