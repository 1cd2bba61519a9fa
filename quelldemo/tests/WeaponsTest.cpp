// The weapon beside the player through the game tick: the raise, six shots through
// the attack key and the fist after them, the ammunition check's choice, the refire
// and its spread, the choice by digits, the flash light, and the noise of a shot.
#include "PlayerFixture.h"
#include "game/Settings.h"
#include "lib/Numbers.h"

namespace {

// How many numbers the generator has given since it was reset.
int DrawsSinceReset() {
  uint32_t next = Random(65535);
  ResetRandom();
  for (int n = 0; n < 1000; ++n)
    if (Random(65535) == next) return n;
  return -1;
}

// Four rooms in a row, west to east: A | B, then B and C, C and D across lines that
// block sound.
const char* const kFourRooms = R"(
vertex a0 0 0
vertex a1 0 128
vertex b0 128 0
vertex b1 128 128
vertex c0 256 0
vertex c1 256 128
vertex d0 384 0
vertex d1 384 128
vertex e0 512 0
vertex e1 512 128
sector A 0 128 floor ceiling 160
sector B 0 128 floor ceiling 160
sector C 0 128 floor ceiling 160
sector D 0 128 floor ceiling 160
line a0 a1 front A middle wall
line a1 b1 front A middle wall
line b1 c1 front B middle wall
line c1 d1 front C middle wall
line d1 e1 front D middle wall
line e1 e0 front D middle wall
line e0 d0 front D middle wall
line d0 c0 front C middle wall
line c0 b0 front B middle wall
line b0 a0 front A middle wall
line b1 b0 front A back B
line c1 c0 front B back C flags 64
line d1 d0 front C back D flags 64
thing 1 64 64 angle 0 difficulty 7
)";

}  // namespace

TEST_F(PlayerTest, TheRaiseTakesSixActionCallsFrom200) {
  // The player start brought the weapon up: the first call is behind it.
  EXPECT_EQ(Player.currentWeapon, 1u);
  EXPECT_EQ(Player.pendingWeapon, kNoWeapon);
  EXPECT_EQ(Player.weaponState, &ThingStates[kStatePistolRaise]);
  EXPECT_EQ(Player.weaponY, 168);
  for (int32_t y : {136, 104, 72, 40}) {
    Frame(0, 4);
    EXPECT_EQ(Player.weaponY, y);
    EXPECT_EQ(Player.weaponState, &ThingStates[kStatePistolRaise]);
  }
  Frame(0, 4);
  EXPECT_EQ(Player.weaponY, kWeaponRaisedY);
  EXPECT_EQ(Player.weaponState, &ThingStates[kStatePistolReady]);
}

TEST_F(PlayerTest, SixShotsByTheFireKeyEmptyTheGunAndTheFistComesUp) {
  for (int i = 0; i < 6; ++i) KeyFrame("", 4);  // raised
  KeyFrame("0 keydown CONTROL\n", 4);
  std::vector<uint32_t> counts = {Player.ammo[0]};
  int shotsHeard = 0;
  for (int i = 0; i < 200 && Player.currentWeapon == 1; ++i) {
    KeyFrame("", 2);
    if (Player.ammo[0] != counts.back()) counts.push_back(Player.ammo[0]);
    if (Playing(82)) {
      ++shotsHeard;
      StopAllSounds();
    }
  }
  EXPECT_EQ(counts, (std::vector<uint32_t>{6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(shotsHeard, 6);
  EXPECT_EQ(Player.currentWeapon, 0u);
  EXPECT_GE(WeaponAmmoType(Player.currentWeapon), kAmmoTypeCount);  // the status bar shows no number
  KeyFrame("0 keyup CONTROL\n", 4);
  for (int i = 0; i < 8; ++i) KeyFrame("", 4);
  EXPECT_EQ(Player.weaponState, &ThingStates[kStateFistReady]);
  EXPECT_EQ(Player.weaponY, kWeaponRaisedY);
  // The fist swings without ammunition: a miss sounds 17.
  KeyFrame("0 keydown CONTROL\n", 4);
  bool missed = false;
  for (int i = 0; i < 10 && !missed; ++i) {
    KeyFrame("", 2);
    missed = Playing(17);
  }
  EXPECT_TRUE(missed);
  EXPECT_EQ(Player.ammo[0], 0u);
}

TEST_F(PlayerTest, AnEmptyWeaponIsSwappedInTheAmmunitionChecksOrder) {
  struct Case {
    std::vector<uint32_t> owned;
    uint32_t ammo[5];
    uint32_t chosen;
  } cases[] = {
      {{1, 2}, {5, 0, 0, 0, 0}, 1},         {{1, 2}, {0, 0, 0, 0, 0}, 0},
      {{2}, {5, 0, 0, 0, 0}, 1},            {{2, 3}, {5, 0, 0, 0, 0}, 3},
      {{2, 3, 5}, {5, 0, 1, 0, 0}, 5},      {{2, 5}, {5, 0, 0, 0, 0}, 1},
      {{2, 6, 7}, {0, 0, 0, 1, 1}, 6},      {{2, 7}, {0, 0, 0, 1, 1}, 7},
      {{2, 3, 6}, {0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "owned " << c.owned.size() << " ammo " << c.ammo[0] << c.ammo[2] << c.ammo[3] << c.ammo[4]);
    std::fill(std::begin(Player.ownedWeapons), std::end(Player.ownedWeapons), uint8_t{0});
    for (uint32_t w : c.owned) Player.ownedWeapons[w] = 1;
    std::copy(std::begin(c.ammo), std::end(c.ammo), Player.ammo);
    Player.currentWeapon = 2;
    Player.pendingWeapon = kNoWeapon;
    Player.weaponY = kWeaponRaisedY;
    EXPECT_FALSE(CheckAmmo(&Player));
    EXPECT_EQ(Player.pendingWeapon, c.chosen);
    EXPECT_EQ(Player.weaponState, &ThingStates[kStateSpreadLower]);
  }
  Player.ammo[1] = 1;
  Player.pendingWeapon = kNoWeapon;
  EXPECT_TRUE(CheckAmmo(&Player));
  EXPECT_EQ(Player.pendingWeapon, kNoWeapon);
  Player.currentWeapon = 0;  // the fist needs none
  Player.ammo[1] = 0;
  EXPECT_TRUE(CheckAmmo(&Player));
}

TEST_F(PlayerTest, HoldingFireThroughTheLastStateRefiresWithoutTheSwayAndStrays) {
  for (int i = 0; i < 6; ++i) Frame(0, 4);
  ResetRandom();
  for (int i = 0; i < 100 && Player.ammo[0] == 6; ++i) Frame(kInputAttack);
  EXPECT_EQ(Player.ammo[0], 5u);
  EXPECT_EQ(Player.refire, 0);
  EXPECT_EQ(DrawsSinceReset(), 3);  // the first shot: the damage, then the puff's height and tics on the far wall
  ResetRandom();
  std::vector<uint32_t> states;
  while (Player.ammo[0] == 5) {
    Frame(kInputAttack);
    states.push_back(StateNumber(Player.weaponState));
    ASSERT_LT(states.size(), 100u);
  }
  EXPECT_EQ(Player.refire, 1);
  EXPECT_EQ(DrawsSinceReset(), 4);  // the damage and the stray of the refired shot, and its puff
  EXPECT_EQ(std::count(states.begin(), states.end(), kStatePistolReady), 0);  // never back to ready
  EXPECT_EQ(states.back(), 16u);
  EXPECT_EQ(Player.weaponX, 0);
  // Let go at the last state: refire ends and the weapon is ready again.
  while (StateNumber(Player.weaponState) != kStatePistolReady) Frame(0);
  EXPECT_EQ(Player.refire, 0);
}

TEST_F(PlayerTest, DigitsChooseOwnedWeaponsOnly) {
  Player.ownedWeapons[3] = 1;
  Player.ownedWeapons[2] = 0;
  struct Case {
    const char* key;
    uint32_t pending;
  } cases[] = {{"3", kNoWeapon}, {"2", kNoWeapon}, {"8", kNoWeapon}, {"4", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Player.pendingWeapon = kNoWeapon;
    KeyFrame(std::string("0 key ") + c.key + "\n");
    EXPECT_EQ(Player.pendingWeapon, c.pending);
    EXPECT_EQ(WeaponRequest, 0u);
  }
  // The pending weapon comes up once the current one is down.
  for (int i = 0; i < 20; ++i) KeyFrame("", 4);
  EXPECT_EQ(Player.currentWeapon, 3u);
  EXPECT_EQ(Player.pendingWeapon, kNoWeapon);
  EXPECT_EQ(Player.weaponState, &ThingStates[kStateRapidReady]);
  // Its shots light the view: 64 on the third state, 0 again on the fourth.
  Player.ammo[0] = 1;
  std::vector<uint32_t> lights;
  for (int i = 0; i < 6; ++i) {
    Frame(kInputAttack, 5);
    lights.push_back(Player.flashLight);
  }
  EXPECT_EQ(lights[0], 0u);
  EXPECT_EQ(lights[1], 0u);
  EXPECT_EQ(lights[2], 64u);
  EXPECT_EQ(lights[3], 0u);
}

TEST_F(PlayerTest, AShotsNoiseFloodsOncePerSectorAndThroughOneSoundBlockingLine) {
  Play(kFourRooms);
  for (int i = 0; i < 6; ++i) Frame(0, 4);
  Sector* rooms = Level.sectors;
  for (int i = 0; i < 100 && Player.ammo[0] == 6; ++i) Frame(kInputAttack);
  Frame(0);
  const bool heard[4] = {true, true, true, false};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(rooms[s].noiseSource == Player.thing, heard[s]) << s;
  EXPECT_EQ(rooms[0].noiseDepth, 1u);
  EXPECT_EQ(rooms[2].noiseDepth, 2u);
  EXPECT_EQ(Player.noiseSector, &rooms[0]);
  // Again from the same room: no new flood.
  for (int s = 0; s < 4; ++s) rooms[s].noiseSource = nullptr;
  for (int i = 0; i < 100 && Player.ammo[0] == 5; ++i) Frame(kInputAttack);
  ASSERT_EQ(Player.ammo[0], 4u);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(rooms[s].noiseSource, nullptr) << s;
  // From room C it floods again: one blocking line to each side.
  while (StateNumber(Player.weaponState) != kStatePistolReady) Frame(0);
  Place(320, 64, 0);
  for (int i = 0; i < 100 && Player.ammo[0] == 4; ++i) Frame(kInputAttack);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(rooms[s].noiseSource, Player.thing) << s;
  const uint32_t depths[4] = {2, 2, 1, 2};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(rooms[s].noiseDepth, depths[s]) << s;
}
