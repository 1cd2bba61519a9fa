// Shots, sight, damage, drops, radius damage and the crush test on small levels:
// a step, a ledge over a pit, a wall into a yard under the sky, and the hall.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "CombatFixture.h"

namespace {

// The player's room (floor 0) with a step up to `high` at x = 128.
const char* const kStep = R"(
vertex a 0 0
vertex b 0 128
vertex c 128 128
vertex d 128 0
vertex e 512 128
vertex f 512 0
sector low 0 256 floor ceiling 160
sector high 128 256 floor ceiling 160
line a b front low middle wall
line b c front low middle wall
line c d front low lower wall back high
line d a front low middle wall
line c e front high middle wall
line e f front high middle wall
line f d front high middle wall
thing 1 64 64 angle 0 difficulty 7
)";

// A ledge (floor 40) between the player's room and a pit 200 below.
const char* const kLedge = R"(
vertex a 0 0
vertex b 0 128
vertex c 128 128
vertex d 128 0
vertex e 192 128
vertex f 192 0
vertex g 1024 128
vertex h 1024 0
sector start 0 256 floor ceiling 160
sector ledge 40 256 floor ceiling 160
sector pit -200 256 floor ceiling 160
line a b front start middle wall
line b c front start middle wall
line c d front start lower wall back ledge
line d a front start middle wall
line c e front ledge middle wall
line e f front ledge lower wall back pit
line f d front ledge middle wall
line e g front pit middle wall
line g h front pit middle wall
line h f front pit middle wall
thing 1 64 64 angle 0 difficulty 7
)";

// The player's room and a yard east of it; the line between faces the yard.
std::string Yard(const char* roomCeiling, int yardFloor, int yardCeilingHeight, const char* yardCeiling) {
  char text[1024];
  std::snprintf(text, sizeof text, R"(
vertex a 0 0
vertex b 0 128
vertex c 128 128
vertex d 128 0
vertex e 512 128
vertex f 512 0
sector room 0 256 floor %s 160
sector yard %d %d floor %s 160
line a b front room middle wall
line b c front room middle wall
line d c front yard upper wall lower wall back room
line d a front room middle wall
line c e front yard middle wall
line e f front yard middle wall
line f d front yard middle wall
thing 1 64 64 angle 0 difficulty 7
)",
                roomCeiling, yardFloor, yardCeilingHeight, yardCeiling);
  return text;
}

// A tall room west and a ledge 600 high east of x = 512.
const char* const kShaft = R"(
vertex a 0 0
vertex b 0 128
vertex c 512 128
vertex d 512 0
vertex e 1024 128
vertex f 1024 0
sector well 0 2000 floor ceiling 160
sector shelf 600 2000 floor ceiling 160
line a b front well middle wall
line b c front well middle wall
line c d front well lower wall back shelf
line d a front well middle wall
line c e front shelf middle wall
line e f front shelf middle wall
line f d front shelf middle wall
thing 1 64 64 angle 0 difficulty 7
)";

// The fixture's textures and a sky.
level::BuiltLevel BuildWithSky(const std::string& text) {
  std::map<std::string, uint32_t> index;
  std::vector<level::TextureArt> t = {
      sample::Wall("none", 2, 128, [](uint32_t, uint32_t) { return uint8_t{1}; }),
      sample::Wall("sky", 512, 512, [](uint32_t, uint32_t) { return uint8_t{2}; }),
      sample::Wall("wall", 4, 128, [](uint32_t c, uint32_t) { return static_cast<uint8_t>(16 + c); }),
      sample::Flat("floor", 8, 8, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(32 + x + y); }),
      sample::Flat("ceiling", 8, 8, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(48 + x); }),
  };
  // This call fills index, which BuildLevel reads, so it has to run first.
  rez::Bytes textures = level::BuildTextureList(t, {}, &index);
  return level::BuildLevel(level::ParseLevel(text), index, textures);
}

// Twice the 1024 units of the longest level here, so the range never ends a shot before the far
// wall does.
constexpr Fixed kShot = 2048 * kFixedOne;

}  // namespace

// Level.lines is expected in the order of the line entries in the description: 2 is c to d, the
// face of the step or ledge, and 8 is g to h, the pit's east wall.
TEST_F(CombatTest, AShotIntoAStepHitsItAndAThingBelowTheWindowIsPassed) {
  // The window closes on the step: the step is hit, the monster on it is not.
  Start(kStep);
  Thing* onStep = Spawn(kShooter, 300, 64);
  LineAttack(Body(), 0, kShot, 10);
  EXPECT_EQ(ShotHitThing, nullptr);
  EXPECT_EQ(ShotHitLine, &Level.lines[2]);
  EXPECT_EQ(onStep->health, 80);
  ASSERT_EQ(CountOf(kTypePuff), 1u);
  Thing* puff = ThingList.newest;
  EXPECT_NEAR(puff->x / 65536.0, 124.0, 0.1);  // 4 units short of the wall
  // Over the ledge the monster down in the pit lies below the window: the far wall
  // is hit.
  Start(kLedge);
  Thing* inPit = Spawn(kShooter, 600, 64);
  LineAttack(Body(), 0, kShot, 10);
  EXPECT_EQ(ShotHitThing, nullptr);
  EXPECT_EQ(ShotHitLine, &Level.lines[8]);
  EXPECT_EQ(inPit->health, 80);
  // A monster on the ledge is in the window.
  Thing* onLedge = Spawn(kShooter, 160, 64);
  LineAttack(Body(), 0, kShot, 10);
  EXPECT_EQ(ShotHitThing, onLedge);
  EXPECT_EQ(ShotHitLine, nullptr);
  EXPECT_EQ(onLedge->health, 70);
}

TEST_F(CombatTest, AShotUnderTheSkyLeavesNoPuff) {
  struct Case {
    const char* what;
    std::string level;
    uint32_t puffs;
  } cases[] = {
      {"hit above the yard's sky", Yard("ceiling", 0, 40, "sky"), 0},
      {"the same under a plain ceiling", Yard("ceiling", 0, 40, "ceiling"), 1},
      {"sky on both sides", Yard("sky", 100, 256, "sky"), 0},
      {"below the sky, a plain ceiling behind", Yard("ceiling", 100, 256, "sky"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Player.state = kPlayerReborn;
    // The level is written and loaded by hand because Start takes a description, not a level
    // already built with the sky texture.
    WriteLevel(BuildWithSky(c.level));
    LoadLevel(1);
    LineAttack(Body(), 0, kShot, 10);
    EXPECT_EQ(ShotHitLine, &Level.lines[2]);
    EXPECT_EQ(CountOf(kTypePuff), c.puffs);
  }
}

TEST_F(CombatTest, ShotsBleedOrPuffAndTheAimFindsItsTarget) {
  Start(kHall);
  Thing* m = Spawn(kShooter, 400, 256);
  LineAttack(Body(), 0, kShot, 15);
  EXPECT_EQ(ShotHitThing, m);
  EXPECT_EQ(m->health, 65);
  EXPECT_EQ(CountOf(kTypeBlood), 1u);
  EXPECT_EQ(CountOf(kTypePuff), 0u);
  EXPECT_EQ(m->target, Body());  // it turns on whoever hurt it
  EXPECT_EQ(m->threshold, 105u);
  EXPECT_GT(m->momentumX, 0);   // pushed away from the shooter
  m->flags |= kThingNoBlood;
  LineAttack(Body(), 0, kShot, 15);
  EXPECT_EQ(CountOf(kTypePuff), 1u);
  // A blow of the fist pushes nothing.
  Thing* hit = Spawn(kShooter, 120, 256);
  Player.currentWeapon = 0;
  LineAttack(Body(), 0, kMeleeRange, 25);
  EXPECT_EQ(ShotHitThing, hit);
  EXPECT_EQ(hit->momentumX, 0);
  EXPECT_EQ(hit->health, 55);
  // Aiming finds the nearer monster, its slope the middle of what the window sees of
  // it; a miss gives 0 and none.
  EXPECT_NEAR(AimShot(Body(), 0, kShot) / 65536.0, (-0.625 - 4.0 / 56) / 2, 0.01);
  EXPECT_EQ(LineTarget, hit);
  EXPECT_EQ(AimShot(Body(), Degrees(90), kShot), 0);
  EXPECT_EQ(LineTarget, nullptr);
}

TEST_F(CombatTest, ThePlayerTakesHalfAtDifficulty0AndAQuarterWithPower1) {
  struct Case {
    uint32_t difficulty;
    bool power;
    uint32_t health;
  } cases[] = {{0, false, 80}, {0, true, 90}, {1, false, 60}, {1, true, 80}, {3, false, 60}};
  // Difficulty 0 and power 1 each halve the damage, and they combine: of 40 points either one
  // alone lets 20 through and both together 10, so a health of 100 falls to 80 or 90.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.difficulty) + (c.power ? " with power 1" : ""));
    // Start makes a fresh player record, so the power can only be set after it.
    Start(kHall);
    Difficulty = c.difficulty;
    Player.powers[1] = c.power ? 100 : 0;
    DamageThing(Body(), nullptr, nullptr, 40);
    EXPECT_EQ(Player.health, c.health);
    EXPECT_EQ(Body()->health, static_cast<int32_t>(c.health));
    EXPECT_EQ(Player.attacker, nullptr);
  }
}

TEST_F(CombatTest, ThePlayersDeathLowersTheWeaponAndLeavesABody) {
  Start(kHall);
  Thing* m = Spawn(kShooter, 400, 256);
  DamageThing(Body(), m, m, 150);
  // The 150 points exceed the player's 100, and health stops at 0 instead of going negative.
  EXPECT_EQ(Player.health, 0u);
  EXPECT_EQ(Player.state, kPlayerDead);
  EXPECT_EQ(Player.attacker, m);
  Thing* body = Body();
  EXPECT_FALSE(body->flags & (kThingSolid | kThingShootable));
  EXPECT_TRUE(body->flags & kThingCorpse);
  EXPECT_EQ(body->height, 14 * kFixedOne);
  EXPECT_EQ(body->state, ThingTypes[kTypePlayer].deathState);
  EXPECT_EQ(Player.weaponState, kWeaponStates[1].lower);
  // No more damage once dead.
  DamageThing(body, m, m, 10);
  EXPECT_EQ(body->health, 0);
}

TEST_F(CombatTest, A30DamageKillFrom80UnitsBelowThrowsFourfoldInHalfOfTheCases) {
  struct Case {
    double above;
    int32_t damage;
    bool throws;
  } cases[] = {{80, 30, true}, {60, 30, false}, {80, 40, false}, {80, 10, false}};
  // Each row but the first breaks one condition of the throw: 60 units are not high enough, 40
  // points are too many, and 10 points do not kill a thing with 20 health.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.above) + " " + std::to_string(c.damage));
    Start(kHall);
    Thing* attacker = Spawn(kShooter, 400, 256);
    int fourfold = 0, plain = 0;
    // For 30 points 30 * 1638400 / 100 is 491520, which gives a push of 7 after the shift, while
    // four times that gives 30. Multiplying before the shift keeps the fraction, so thrown is not
    // simply 4 * push.
    const int32_t push = c.damage * 1638400 / 100 >> 16, thrown = c.damage * 1638400 / 100 * 4 >> 16;
    for (int i = 0; i < 64; ++i) {
      Thing* t = SpawnThing(F(500), F(256), F(c.above), 14);  // health 20, mass 100
      DamageThing(t, attacker, attacker, c.damage);
      if (t->momentumX == thrown * FineCosine[kFineAngles / 2]) ++fourfold;  // toward the attacker
      if (t->momentumX == push * FineCosine[0]) ++plain;
      RemoveThing(t);
    }
    // The attacker stands west of the target, so a plain push goes east and a throw west. The sum
    // shows that each of the 64 hits gave exactly one of the two expected momenta.
    EXPECT_EQ(fourfold + plain, 64);
    if (c.throws) {
      // An even chance gives 32 throws on average with a standard deviation of 4, so the limits
      // lie three deviations out.
      EXPECT_GT(fourfold, 20);
      EXPECT_LT(fourfold, 44);
    } else {
      EXPECT_EQ(fourfold, 0);
    }
  }
}

TEST_F(CombatTest, AHugeHitPushesNoFasterThanAThingCanMove) {
  Start(kHall);
  Thing* from = Spawn(kShooter, 300, 256);
  Thing* flyer = Spawn(kTypeFlyer, 500, 256);  // mass 50
  // By the formula of the previous test this push would be 10000 * 1638400 / 50 >> 16 = 5000
  // units, and the product alone no longer fits 32 bits. The momentum has to stay below 128 and
  // still point away from the second argument, which pushes even though no third one is given.
  DamageThing(flyer, from, nullptr, 10000);
  EXPECT_GT(flyer->momentumX, 100 * kFixedOne);
  EXPECT_LT(flyer->momentumX, 128 * kFixedOne);
  EXPECT_EQ(flyer->health, 0);
  RunThings();
  EXPECT_GT(flyer->x, F(500));
}

TEST_F(CombatTest, ThreeQuartersOfDeathsDropNothingAndDropsComeFromTheKindsTables) {
  Start(kHall);
  struct Case {
    uint32_t kind;
    std::vector<uint32_t> drops;
  } cases[] = {{1, {kTypeDropHealth, kTypeDropHarm}}, {3, {70, 71, 72}}, {4, {73, 68, 69}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    int deaths = 200, dropped = 0;
    for (int i = 0; i < deaths; ++i) {
      uint32_t before = ThingCount();
      Thing* m = Spawn(c.kind, 500, 256);
      DamageThing(m, nullptr, nullptr, 1000);
      EXPECT_TRUE(m->flags & kThingCorpse);
      EXPECT_EQ(m->state->next, ThingTypes[c.kind].deathState->next);
      // The count was taken before the monster was spawned, so one more is the corpse and two more
      // mean a drop, which is then the newest thing.
      if (ThingCount() == before + 2) {
        Thing* drop = ThingList.newest;
        ++dropped;
        EXPECT_TRUE(drop->flags & kThingDropped);
        EXPECT_NE(std::find(c.drops.begin(), c.drops.end(), static_cast<uint32_t>(drop->type - ThingTypes)), c.drops.end());
        RemoveThing(drop);
      }
      RemoveThing(m);
    }
    // A quarter of 200 deaths is 50 drops, with a standard deviation of about 6, so the limits
    // leave roughly three deviations on each side.
    EXPECT_GT(dropped, 30);
    EXPECT_LT(dropped, 70);
  }
}

TEST_F(CombatTest, RadiusDamageOf128HurtsAThing100UnitsAwayBy28) {
  Start(kHall);
  struct Case {
    double edge;
    int32_t taken;
  } cases[] = {{100, 28}, {0, 128}, {-10, 128}, {127, 1}, {128, 0}, {300, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Thing* missile = Spawn(kTypeBlastMissile, 400, 256);
    missile->target = Body();
    // Adding the radius of 16 makes edge the gap between the blast's centre and the near side of
    // the thing. The damage is 128 minus that gap, so 100 leaves 28 and 127 leaves 1; at -10 the
    // thing overlaps the centre and the gap counts as 0.
    Thing* m = Spawn(kTypeFlyer, 400 + c.edge + 16, 256);  // radius 16
    m->health = 1000;
    ExplodeMissile(missile);  // its blast runs on entering the death state
    EXPECT_EQ(1000 - m->health, c.taken);
    if (c.taken) {
      // The blame goes to the missile's target, here the player who fired it, and not to the
      // missile.
      EXPECT_EQ(m->target, Body());
    }
    RemoveThing(m);
  }
}

TEST_F(CombatTest, SightIsBlockedByTheTableWallsAndLedgesAndLooksOverEdges) {
  struct Case {
    const char* what;
    const char* level;
    double lookerX, targetX;
    bool table, seen;
  } cases[] = {
      {"open floor", kHall, 900, 100, false, true},
      {"marked never visible", kHall, 900, 100, true, false},
      {"up the step, just over its edge", kStep, 20, 140, false, true},
      {"up the shaft onto the ledge's edge", kShaft, 100, 520, false, true},
      {"up the shaft, far back on the ledge", kShaft, 100, 1000, false, false},
      {"down from the ledge's edge, far out", kShaft, 520, 100, false, true},
      {"down from the ledge's edge, right below it", kShaft, 520, 500, false, false},
  };
  // In the shaft the edge at x = 512 decides. A line from the floor at x = 100 over that edge
  // climbs 600 in 412 units, so it passes about 12 above the ledge at x = 520, low enough to meet
  // the target, but about 711 above it at x = 1000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    level::BuiltLevel built = Build(c.level);
    // The bit has to be set in the built level before it is written, because LoadLevel reads what
    // WriteLevel stored. The hall has a single sector, so this one bit hides everything in it.
    if (c.table) built.resources.sight[0] |= 1;  // sector 0 from sector 0
    WriteLevel(std::move(built));
    LoadLevel(1);
    Thing* looker = Spawn(kShooter, c.lookerX, 64);
    Thing* target = Spawn(kShooter, c.targetX, 64);
    EXPECT_EQ(CheckSight(looker, target), c.seen);
  }
  // Through a wall: a pillar room's far side.
  Start(std::string(kHall) + "thing 2202 500 256 difficulty 7\n");
  Thing* a = Spawn(kShooter, 300, 256);
  Thing* b = Spawn(kShooter, 700, 256);
  EXPECT_TRUE(CheckSight(a, b));  // things do not block sight
}

TEST_F(CombatTest, TheCrushCheckSquashesCorpsesRemovesDropsAndHurtsTheLiving) {
  Start(kHall);
  Thing* living = Spawn(kShooter, 400, 256);
  Thing* corpse = Spawn(kShooter, 500, 256);
  DamageThing(corpse, nullptr, nullptr, 1000);
  Thing* dropped = Spawn(kTypeDropHealth, 600, 256);
  // The flag alone separates this thing from the one placed below: under the lowered ceiling the
  // flagged one is removed and the other stays.
  dropped->flags |= kThingDropped;
  Thing* placed = Spawn(kTypeDropHarm, 700, 256);
  Sector& hall = Level.sectors[0];
  EXPECT_EQ(CrushCheck(&hall, true), 0);  // all fit
  Player.noiseSector = &hall;
  hall.ceilingHeight = 10 * kFixedOne;
  Pulse15 = false;
  // The result is 1 because the living monster and the player do not fit under a ceiling of 10. It
  // reports this whether or not damage is done.
  EXPECT_EQ(CrushCheck(&hall, true), 1);
  EXPECT_EQ(Player.noiseSector, nullptr);  // the next shot floods through the new openings
  EXPECT_EQ(corpse->height, 0);
  EXPECT_EQ(corpse->radius, 0);
  EXPECT_EQ(corpse->type, &ThingTypes[kTypePuff]);
  EXPECT_FALSE(Exists(dropped));
  EXPECT_TRUE(Exists(placed));
  EXPECT_EQ(living->health, 80);  // no damage off the pulse
  Pulse15 = true;
  uint32_t blood = CountOf(kTypeBlood);
  // On the pulse each living thing that does not fit loses 10 points, so the monster goes from 80
  // to 70.
  EXPECT_EQ(CrushCheck(&hall, true), 1);
  EXPECT_EQ(living->health, 70);
  EXPECT_EQ(CountOf(kTypeBlood), blood + 2);  // the living and the player
  // With false the check still reports the misfit but hurts nothing, although the pulse is on.
  EXPECT_EQ(CrushCheck(&hall, false), 1);
  EXPECT_EQ(living->health, 70);
  // Pulse15 is a global, so it is put back for the tests that follow.
  Pulse15 = false;
}

TEST_F(CombatTest, GiveAmmoCapsAtTheMaximumAndChoosesAWeaponOnAFirstSupply) {
  // Types 0 to 2 switch to an owned weapon only when the count was 0 and the current weapon is a
  // lesser one: type 0 picks 3 before 1 from weapon 0, but leaves weapon 1 in hand. Types 3 and 4
  // also hand over weapons 6 and 7. A supply past the maximum is cut, 195 + 10 giving 200, and the
  // result is 0 only when nothing was taken, as with a full count or type 5.
  struct Case {
    uint32_t type, had, amount, current;
    std::vector<uint32_t> owned;
    int result;
    uint32_t count, pending;
    bool owns6, owns7;
  } cases[] = {
      {0, 0, 10, 0, {1}, 1, 10, 1, false, false},
      {0, 0, 10, 0, {1, 3}, 1, 10, 3, false, false},
      {0, 0, 10, 1, {1}, 1, 10, kNoWeapon, false, false},
      {0, 5, 10, 0, {1}, 1, 15, kNoWeapon, false, false},  // not a first supply
      {0, 195, 10, 1, {1}, 1, 200, kNoWeapon, false, false},
      {0, 200, 10, 1, {1}, 0, 200, kNoWeapon, false, false},
      {1, 0, 4, 1, {1, 2}, 1, 4, 2, false, false},
      {1, 0, 4, 3, {1, 2, 3}, 1, 4, kNoWeapon, false, false},
      {2, 0, 6, 0, {1, 5}, 1, 6, 5, false, false},
      {3, 0, 1, 1, {1}, 1, 1, 6, true, false},
      {4, 0, 1, 2, {1, 2}, 1, 1, kNoWeapon, false, true},
      {5, 0, 1, 1, {1}, 0, 0, kNoWeapon, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.had) + " " + std::to_string(c.current));
    ResetPlayer();
    Player.pendingWeapon = kNoWeapon;
    Player.currentWeapon = c.current;
    for (uint32_t w : c.owned) Player.ownedWeapons[w] = 1;
    // Type 5 is the one GiveAmmo must refuse, so neither the setup nor the check uses it as an
    // index into ammo.
    if (c.type < 5) Player.ammo[c.type] = c.had;
    EXPECT_EQ(GiveAmmo(&Player, c.type, c.amount), c.result);
    if (c.type < 5) {
      EXPECT_EQ(Player.ammo[c.type], c.count);
    }
    EXPECT_EQ(Player.pendingWeapon, c.pending);
    EXPECT_EQ(Player.ownedWeapons[6] != 0, c.owns6);
    EXPECT_EQ(Player.ownedWeapons[7] != 0, c.owns7);
  }
}
