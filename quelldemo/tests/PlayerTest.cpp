// The player through the game tick: turning by the tick step, thrust, strafing and
// the weapon step with use, falls and steps, the use of lines, sliding along walls,
// death and the restart, the look keys and the power timer.
#include <cmath>

#include "PlayerFixture.h"
#include "game/Settings.h"

namespace {

constexpr uint32_t kTurn = 65536;  // the turn tables' unit

}  // namespace

TEST_F(PlayerTest, TurningScalesByTheTickStepAndTheHeldCount) {
  const uint32_t normal[10] = {600, 600, 1000, 1000, 1200, 1400, 1600, 1800, 1800, 2000};
  const uint32_t standingRun[10] = {400, 400, 450, 500, 500, 600, 600, 650, 650, 700};
  for (uint32_t step = 1; step <= 8; ++step) {
    for (bool run : {false, true}) {
      SCOPED_TRACE(testing::Message() << "step " << step << (run ? " running" : ""));
      Place(64, 128, 0);
      Frame(0, step);
      uint32_t mask = kInputTurnLeft | (run ? kInputRun : 0);
      uint32_t held = std::min<uint32_t>(step, 9);  // the second frame's count
      auto expected = [&](uint32_t count) -> Angle {
        if (run) return standingRun[count] * kTurn * step;
        Angle a = normal[count] * kTurn;
        return step == 1 ? a / 4 : step <= 3 ? a / 2 : a;  // 4 and more: the table itself
      };
      Frame(mask, step);
      EXPECT_EQ(Player.thing->angle, expected(0));  // a fresh press starts from the first entry
      Frame(mask, step);
      EXPECT_EQ(Player.thing->angle, expected(0) + expected(held));
      Frame(0, step);
      Frame(kInputTurnRight | (run ? kInputRun : 0), step);  // a fresh press of the other key
      EXPECT_EQ(Player.thing->angle, expected(held));
    }
  }
}

TEST_F(PlayerTest, ThrustFollowsTheControlsAndUseTurnsStrafeIntoTheWeaponStep) {
  Player.ownedWeapons[3] = 1;
  struct Case {
    uint32_t mask, step;
    double forward, side;  // units per frame after one frame: east, north
    uint32_t pending;
  } cases[] = {
      {kInputForward, 1, 0.75, 0, kNoWeapon},
      {kInputForward | kInputRun, 2, 2.5, 0, kNoWeapon},
      {kInputBackward, 4, -3.0, 0, kNoWeapon},
      {kInputStrafeRight, 1, 0, -0.625, kNoWeapon},  // facing east, right is south
      {kInputStrafeLeft | kInputRun, 3, 0, 3.375, kNoWeapon},
      {kInputUse | kInputStrafeRight, 1, 0, 0, 3},  // the next owned weapon after 1
      {kInputUse | kInputStrafeLeft, 1, 0, 0, 3},   // down from 1: 0 and 7-4 not owned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mask << std::dec << " step " << c.step);
    Place(128, 128, 0);
    Player.pendingWeapon = kNoWeapon;
    Player.thing->state = Named.playerStand;
    Frame(0, c.step);
    Frame(c.mask, c.step);
    EXPECT_NEAR(Player.thing->momentumX / 65536.0, c.forward, 0.005);  // the tables' sine of 0 is not quite 0
    EXPECT_NEAR(Player.thing->momentumY / 65536.0, c.side, 0.005);
    EXPECT_EQ(Player.pendingWeapon, c.pending);
    bool moving = c.forward != 0 || c.side != 0;
    EXPECT_EQ(Player.thing->state == Named.playerRun, moving);  // a walk starts the run states
  }
  // With only the current weapon owned, the step finds nothing to change to.
  Player.ownedWeapons[3] = 0;
  Player.pendingWeapon = kNoWeapon;
  Frame(0);
  Frame(kInputUse | kInputStrafeRight);
  EXPECT_EQ(Player.pendingWeapon, kNoWeapon);
  // Let go: the body slows to a stop and stands again.
  Frame(kInputForward);
  for (int i = 0; i < 60; ++i) Frame(0);
  EXPECT_EQ(Player.thing->momentumX, 0);
  EXPECT_EQ(Player.thing->momentumY, 0);
  EXPECT_EQ(Player.thing->state, Named.playerStand);
}

TEST_F(PlayerTest, UseActsOncePerPressAndNotForAKeyHeldFromTheStart) {
  Place(64, 128, 180);  // the west wall 64 units ahead
  Frame(kInputUse);
  EXPECT_FALSE(Playing(kPlainWallSound)) << "use held since the level began";
  Frame(0);
  Frame(kInputUse);
  EXPECT_TRUE(Playing(kPlainWallSound));
  StopAllSounds();
  for (int i = 0; i < 5; ++i) Frame(kInputUse | (i % 2 ? kInputStrafeRight : 0));
  EXPECT_FALSE(Playing(kPlainWallSound)) << "still the same press";
  Frame(0);
  Frame(kInputUse | kInputStrafeLeft);
  EXPECT_TRUE(Playing(kPlainWallSound));
}

TEST_F(PlayerTest, UseAnswersAPlainWallInReachAndNothingElse) {
  struct Case {
    double x, y, degrees;
    bool wall;
  } cases[] = {
      {64, 128, 180, true},   // the west wall at 64
      {64, 200, 90, true},    // the north wall at 56
      {64, 128, 90, false},   // the north wall at 128: out of reach
      {200, 128, 0, false},   // the open line to the east room, 56 away: looked through
      {128, 128, 0, false},   // open space
  };
  Frame(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " facing " << c.degrees);
    StopAllSounds();
    Place(c.x, c.y, c.degrees);
    Frame(kInputUse);
    EXPECT_EQ(Playing(kPlainWallSound), c.wall);
    Frame(0);
  }
}

TEST_F(PlayerTest, AFallFasterThan16AFrameSquatsTheViewAndSounds) {
  struct Case {
    double height;
    bool hard;
  } cases[] = {{24, false}, {36, false}, {37, true}, {200, true}};  // landing at 16, 16, 20 and 36 a frame
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    StopAllSounds();
    Place(128, 128, 0);
    Player.thing->z = F(c.height);
    Frame(0);
    int frames = 0;
    while (Player.thing->z > 0 && frames < 100) {
      EXPECT_FALSE(Playing(kPlainWallSound));
      Frame(0);
      ++frames;
    }
    EXPECT_EQ(Playing(kPlainWallSound), c.hard);
    Frame(0);
    EXPECT_EQ(Player.viewHeight < kPlayerViewHeight, c.hard);
    for (int i = 0; i < 40; ++i) Frame(0);
    EXPECT_EQ(Player.viewHeight, kPlayerViewHeight);  // and it has come back up
    EXPECT_EQ(Player.viewZ, kPlayerViewHeight);
  }
}

TEST_F(PlayerTest, WalkingUpTheStepByTheKeysSquatsTheViewAndItRecovers) {
  Place(200, 128, 0);
  Frame(0);
  KeyFrame("0 keydown UP\n");
  Fixed lowest = Player.viewHeight;
  for (int i = 0; i < 30 && Player.thing->x < F(300); ++i) {
    KeyFrame();
    lowest = std::min(lowest, Player.viewHeight);
  }
  KeyFrame("0 keyup UP\n");
  EXPECT_GT(Player.thing->x, F(256 + 16));
  EXPECT_EQ(Player.thing->z, F(24));
  EXPECT_LT(lowest, kPlayerViewHeight - F(8));
  for (int i = 0; i < 40; ++i) KeyFrame();
  EXPECT_EQ(Player.viewHeight, kPlayerViewHeight);
  EXPECT_EQ(Player.viewZ, F(24) + kPlayerViewHeight);
  // A jump by "A": once for one press.
  KeyFrame("0 key A\n");
  KeyFrame();
  EXPECT_GT(Player.thing->z, F(24));
  for (int i = 0; i < 40; ++i) KeyFrame();
  EXPECT_EQ(Player.thing->z, F(24));
  EXPECT_EQ(Player.thing->momentumZ, 0);
}

TEST_F(PlayerTest, WalkingIntoAWallAtAnAngleSlidesAlongIt) {
  Place(200, 200, 135);  // north-west, toward the north wall
  for (int i = 0; i < 60; ++i) Frame(kInputForward);
  EXPECT_LE(Player.thing->y, F(256 - 16));
  EXPECT_GE(Player.thing->y, F(256 - 26));
  EXPECT_LT(Player.thing->x, F(170));  // it went on west along the wall
  EXPECT_GE(Player.thing->x, F(16));
}

TEST_F(PlayerTest, TheDeadTurnToTheirAttackerAndRestartOnlyOnceTheViewHasSunk) {
  Place(128, 128, 0);
  Thing* attacker = Spawn(4, 128, 200);  // due north
  Player.attacker = attacker;
  Player.state = kPlayerDead;
  Player.health = 0;
  Player.thing->health = 0;
  const Angle kFive = 59652323;
  for (uint32_t frame = 1; frame < 80; ++frame) {  // 1.0 a tick from 88 down to 8
    Frame(kInputUse);
    ASSERT_EQ(Player.state, kPlayerDead) << "frame " << frame;
    ASSERT_EQ(result_, kExitNone);
    if (frame <= 18) EXPECT_EQ(Player.thing->angle, frame * kFive) << frame;
  }
  EXPECT_EQ(Player.thing->angle, PointToAngle(0, F(72)));  // snapped once within five degrees
  EXPECT_EQ(Player.weaponY, kWeaponLoweredY);
  Frame(kInputUse);
  EXPECT_EQ(Player.viewHeight, kDeadViewHeight);
  EXPECT_EQ(Player.state, kPlayerReborn);
  Frame(0);
  EXPECT_EQ(result_, kExitRestart);
  RemoveThing(attacker);
  EXPECT_EQ(Player.attacker, nullptr);  // no turning toward a freed thing
}

TEST_F(PlayerTest, TheLookKeysTiltAndRecentreTheView) {
  struct Case {
    uint32_t mask, step;
    double from, to;
  } cases[] = {
      {kInputLookUp, 2, 0, 2},       {kInputLookUp, 4, 31, 32},   {kInputLookDown, 4, -30, -32},
      {kInputLookDown, 1, 5, 4},     {kInputLookUp | kInputLookDown, 2, 5, 3},
      {kInputLookUp | kInputLookDown, 4, -1, 0}, {0, 8, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mask << std::dec << " from " << c.from);
    Player.lookOffset = F(c.from);
    Frame(c.mask, c.step);
    EXPECT_EQ(Player.lookOffset, F(c.to));
  }
}

TEST_F(PlayerTest, PowerTwoRunsDownByTheTickStepToZeroAndTheOthersKeep) {
  struct Case {
    uint32_t start, step, left;
  } cases[] = {{40000, 4, 39996}, {36000, 8, 35992}, {5, 4, 1}, {4, 4, 0}, {3, 4, 0}, {0, 8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Player.powers[2] = c.start;
    Player.powers[1] = 1234;
    Frame(0, c.step);
    EXPECT_EQ(Player.powers[2], c.left);
    EXPECT_EQ(Player.powers[1], 1234u);
  }
}

TEST_F(PlayerTest, CrouchingLowersTheEyeByThirtyTwo) {
  Place(128, 128, 0);
  KeyFrame("0 keydown Z\n");
  KeyFrame();
  EXPECT_TRUE(CrouchHeld);
  EXPECT_EQ(Player.viewZ, kPlayerViewHeight - F(32));
  KeyFrame("0 keyup Z\n");
  EXPECT_EQ(Player.viewZ, kPlayerViewHeight);
}

TEST_F(PlayerTest, TheSlideFindsTheSpecialLineItsPathCrosses) {
  Line& between = Level.lines[2];  // the open line to the east room, x = 256
  struct Case {
    uint32_t special;
    double x, speed;
    bool crossed;
  } cases[] = {{0, 240, 20, false}, {7, 240, 20, true}, {7, 240, 10, false}, {7, 270, -20, true}, {7, 200, 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.special << " from " << c.x << " by " << c.speed);
    between.special = c.special;
    Place(c.x, 128, 0);
    Player.thing->momentumX = F(c.speed);
    Fixed x, y;
    Line* crossed = nullptr;
    SlideMove(Player.thing, &x, &y, &crossed);
    EXPECT_EQ(x, F(c.x + c.speed));  // nothing in the way
    EXPECT_EQ(y, F(128));
    EXPECT_EQ(crossed, c.crossed ? &between : nullptr);
  }
  between.special = 0;
}
