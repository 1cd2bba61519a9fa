// Pickups walked into by the player, row by row of what each sprite gives and the
// sound it plays, with the refusals of full ammunition and the height rule.
#include "CombatFixture.h"
#include "PlayerFixture.h"
#include "tools/quelldemo/SoundArt.h"

// The player walks into real pickups on the level, so that touching, giving, removing and sound
// are tested together. Only the height test calls TouchPickup directly.
class PickupsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The base class has already played the level with its short list of sounds. Play writes just
    // the sounds listed here into the resource file, so the list has to be set before the second
    // call.
    soundIds_ = sample::SampleSoundIds();
    Play(kPlayerRooms);
  }

  static uint32_t KindOf(uint32_t mapNumber) { return KindByMapNumber(mapNumber); }

  // The body's first step forward: controls of one frame move it the next.
  void StepForward() {
    Frame(kInputForward);
    // The second frame carries out the movement that the first one's controls set up.
    Frame(0);
  }

  // A fresh record at health 50, the pickup just ahead, one step forward.
  Thing* WalkInto(uint32_t mapNumber) {
    // The body is kept across ResetPlayer and put back into the fresh record afterwards.
    Thing* body = Player.thing;
    ResetPlayer();
    Player.thing = body;
    Player.pendingWeapon = kNoWeapon;
    // Health is held both in the player record and in the body, and the two have to agree.
    Player.health = 50;
    body->health = 50;
    Place(64, 128, 0);
    // Silence beforehand means that a sound found later came from this pickup.
    StopAllSounds();
    Thing* p = SpawnThing(F(100), F(128), kOnFloor, KindOf(mapNumber));
    StepForward();
    return p;
  }
};

TEST_F(PickupsTest, EachSpriteGivesItsDueAndPlaysItsSound) {
  // In ammoType, weapon, power and item, -1 stands for nothing given. The ammo column is the total
  // afterwards, not the gain: a fresh record has 6 of type 0, so the row for 2007 expects 6 + 10 =
  // 16, while the other types start from 0.
  struct Row {
    uint32_t mapNumber, sprite;
    int ammoType;
    uint32_t ammo;
    int weapon;  // newly owned
    uint32_t pending;
    uint32_t health;
    int power, item;
    uint32_t sound;
  } rows[] = {
      {2005, 148, -1, 0, 0, 0, 50, -1, -1, 18},
      {82, 149, 0, 12, -1, kNoWeapon, 50, -1, -1, 83},
      {2007, 150, 0, 16, -1, kNoWeapon, 50, -1, -1, 86},
      {2048, 151, 0, 26, -1, kNoWeapon, 50, -1, -1, 86},
      {2001, 152, 1, 4, 2, 2, 50, -1, -1, 96},
      {2008, 153, 1, 6, -1, kNoWeapon, 50, -1, -1, 95},
      {2049, 154, 1, 12, -1, kNoWeapon, 50, -1, -1, 95},
      {2002, 155, 0, 26, 3, 3, 50, -1, -1, 120},
      {2004, 156, 2, 10, 5, 5, 50, -1, -1, 37},
      {2047, 157, 2, 6, -1, kNoWeapon, 50, -1, -1, 37},
      {17, 158, 2, 10, -1, kNoWeapon, 50, -1, -1, 37},
      {2006, 159, 4, 1, 7, 7, 50, -1, -1, 1},
      {2010, 160, 3, 1, 6, 6, 50, -1, -1, 36},
      {2046, 161, 3, 4, 6, 6, 50, -1, -1, 36},
      {83, 162, -1, 0, -1, kNoWeapon, 50, 0, -1, 1},
      {2013, 163, -1, 0, -1, kNoWeapon, 50, 1, -1, 91},
      {2022, 164, -1, 0, -1, kNoWeapon, 50, 2, -1, 79},
      {2024, 165, -1, 0, -1, kNoWeapon, 50, 3, -1, 78},
      {2025, 166, -1, 0, -1, kNoWeapon, 200, -1, -1, 20},
      {2026, 167, -1, 0, -1, kNoWeapon, 50, 4, -1, 132},
      {2011, 173, -1, 0, -1, kNoWeapon, 70, -1, -1, 62},
      {2012, 174, -1, 0, -1, kNoWeapon, 30, -1, -1, 63},
      {2023, 175, -1, 0, -1, kNoWeapon, 100, -1, -1, 62},
      {2301, 176, -1, 0, -1, kNoWeapon, 50, -1, 0, 74},
      {36, 183, -1, 0, -1, kNoWeapon, 50, -1, 7, 72},
      {2311, 186, -1, 0, -1, kNoWeapon, 50, -1, 10, 74},
      {2401, 187, -1, 0, -1, kNoWeapon, 50, -1, 11, 74},
      {2411, 197, -1, 0, -1, kNoWeapon, 50, -1, 21, 74},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mapNumber);
    // Makes sure the map number leads to the sprite the row is about before anything is judged by
    // it.
    ASSERT_EQ(StateSprite(ThingTypes[KindOf(r.mapNumber)].spawnState), r.sprite);
    Thing* p = WalkInto(r.mapNumber);
    // The one thing left is the player's body.
    EXPECT_EQ(ThingCount(), 1u) << "the pickup is taken";
    for (uint32_t type = 0; type < 5; ++type) {
      uint32_t expected = static_cast<int>(type) == r.ammoType ? r.ammo : type == 0 ? 6 : 0;
      EXPECT_EQ(Player.ammo[type], expected) << type;
    }
    // Weapon 1 is owned from the start, so it is expected in each row.
    for (uint32_t w = 0; w < kWeaponCount; ++w) EXPECT_EQ(Player.ownedWeapons[w] != 0, w == 1 || static_cast<int>(w) == r.weapon) << w;
    EXPECT_EQ(Player.pendingWeapon, r.pending);
    EXPECT_EQ(Player.health, r.health);
    EXPECT_EQ(Player.thing->health, static_cast<int32_t>(r.health));
    // Sprite 166 also raises the maximum, which is why its row can reach 200 health.
    EXPECT_EQ(Player.maxHealth, r.sprite == 166 ? 200u : 100u);
    // Power 2 runs down from the frame it is taken.
    for (uint32_t k = 0; k < kPowerCount; ++k)
      EXPECT_EQ(Player.powers[k], static_cast<int>(k) == r.power ? (k == 2 ? 3599u : 3600u) : 0u) << k;
    for (uint32_t k = 0; k < kCollectibleCount; ++k) EXPECT_EQ(Player.items[k], static_cast<int>(k) == r.item ? 1 : 0) << k;
    EXPECT_TRUE(Playing(r.sound)) << r.sound;
    (void)p;
  }
  // A sprite the table gives nothing for: taken, with sound 92.
  ThingState odd = {170u << 16, kForever, nullptr, nullptr, nullptr};
  Thing* body = Player.thing;
  ResetPlayer();
  Player.thing = body;
  Place(64, 128, 0);
  StopAllSounds();
  Thing* p = SpawnThing(F(100), F(128), kOnFloor, KindOf(2007));
  // Only the state is swapped; the thing still has the type that gives ammunition in the table.
  // That the count stays at 6 shows that the sprite decides what is given.
  p->state = &odd;
  StepForward();
  EXPECT_EQ(ThingCount(), 1u);
  EXPECT_EQ(Player.ammo[0], 6u);
  EXPECT_TRUE(Playing(92));
}

TEST_F(PickupsTest, AmmoAtItsMaximumStaysLyingAndHealthIsTakenAtFullHealth) {
  Thing* body = Player.thing;
  // The 200 is the most that type 0 can hold, so the pickup has nothing to add.
  Player.ammo[0] = 200;
  StopAllSounds();
  Thing* ammo = SpawnThing(F(100), F(128), kOnFloor, KindOf(2007));
  StepForward();
  // The refused pickup is still the newest thing in the list, and no sound is played for it.
  EXPECT_EQ(ThingList.newest, ammo);
  EXPECT_EQ(Player.ammo[0], 200u);
  EXPECT_FALSE(Playing(86));
  RemoveThing(ammo);
  // A weapon already owned with its ammunition full stays too; a new one is taken.
  Place(64, 128, 0);
  // This is the pickup for weapon 1, which the player already owns and whose ammunition is still
  // at 200.
  Thing* gun = SpawnThing(F(100), F(128), kOnFloor, KindOf(82));
  StepForward();
  EXPECT_EQ(ThingList.newest, gun);
  RemoveThing(gun);
  Place(64, 128, 0);
  Player.health = body->health = 100;
  // Health behaves differently from ammunition: it is used up and heard even though the player
  // stays at 100.
  Thing* health = SpawnThing(F(100), F(128), kOnFloor, KindOf(2011));
  StepForward();
  EXPECT_EQ(ThingCount(), 1u);
  EXPECT_EQ(Player.health, 100u);
  EXPECT_TRUE(Playing(62));
  (void)health;
}

TEST_F(PickupsTest, APickupOutOfReachInHeightIsLeft) {
  // The reach runs from 8 below the body to 56 above it, both ends included, so each limit is
  // tested with the first value beyond it.
  struct Case {
    double above;
    bool taken;
  } cases[] = {{0, true}, {56, true}, {57, false}, {-8, true}, {-9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.above);
    // The item count grows over the rows, so each row compares with the count just before it.
    uint32_t before = Player.items[11];
    Thing* p = SpawnThing(F(200), F(128), F(c.above), KindOf(2401));
    TouchPickup(p, Player.thing);
    EXPECT_EQ(Player.items[11], before + (c.taken ? 1 : 0));
    // A taken pickup has already been removed, so only one left lying is cleared away here.
    if (!c.taken) RemoveThing(p);
  }
  // Nor does a dead player take anything.
  Thing* p = SpawnThing(F(200), F(128), kOnFloor, KindOf(2401));
  // Only the body's health is set to 0, and that alone is enough for the refusal.
  Player.thing->health = 0;
  TouchPickup(p, Player.thing);
  EXPECT_EQ(ThingList.newest, p);
}
