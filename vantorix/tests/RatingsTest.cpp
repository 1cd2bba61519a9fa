// A dromer's ratings and statistics on the world's clock, and the match score.
#include <gtest/gtest.h>

#include <cmath>

#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "WorldTestFixture.h"

namespace {

// Checks how a dromer's ratings scale with energy, how energy and the burst reserve move with the
// world's frame time, how statistics count and stamp the world's clock, and how goals change the
// score. Energy tests set world->frameTime or run a motion step, then read the dromer's ratings
// back. The energy switches and the score are globals rather than dromer fields, so one test's
// changes would reach the next unless they are put back.
class Ratings : public WorldFolderTest {
 protected:
  void SetUp() override {
    WorldFolderTest::SetUp();
    PrepareForObjects();
    energyOn = energyDraining = 1;
  }
  void TearDown() override {
    energyOn = energyDraining = 1;
    WorldFolderTest::TearDown();
  }
  // The slot is also the index DromerEnergy reads by. The cast gives null when the created object
  // is no CDromer, so callers assert the result before using it.
  CDromer* MakeDromer(int slot) {
    CObjectDef d = NullDefinition("skater", kTypeDromer);
    return dynamic_cast<CDromer*>(world->CreateObject(d, slot));
  }
};

TEST_F(Ratings, DefaultsAndScaledRatingFollowTheEnergy) {
  CRatings r;
  EXPECT_EQ(r.energy, 100.0f);
  EXPECT_EQ(r.GetRating(0), 5.0f);
  EXPECT_EQ(r.GetRating(kSpeedRating), 7.0f);
  EXPECT_EQ(r.GetRating(kDamageRating), 100.0f);
  EXPECT_EQ(r.GetRating(kBurstReserveRating), 1.0f);
  r.SetRating(3, 6.0f);
  r.energy = 40.0f;
  // A quarter of the rating is kept at no energy and the rest grows with it: 6 x (0.25 + 0.75 x
  // 0.4) = 3.3, and 6 x 0.25 = 1.5 at energy 0.
  EXPECT_NEAR(r.GetScaledRating(3), 3.3f, 1e-5);
  r.energy = 0.0f;
  EXPECT_NEAR(r.GetScaledRating(3), 1.5f, 1e-6);
  // Numbers outside the table read 0 and change nothing.
  for (int n : {-1, 60, 1000}) {
    SCOPED_TRACE(n);
    r.SetRating(n, 9.0f);
    EXPECT_EQ(r.GetRating(n), 0.0f);
    EXPECT_EQ(r.GetScaledRating(n), 0.0f);
  }
  EXPECT_EQ(r.GetRating(59), 1.0f);
}

TEST_F(Ratings, EnergyDrainsRecoversAndTheSwitchIsShared) {
  world->frameTime = 0.5f;
  CDromer* a = MakeDromer(0);
  CDromer* b = MakeDromer(1);
  ASSERT_TRUE(a && b);
  // Stamina 5: a step of (2 - 0.75) x 0.5 = 0.625 while draining.
  a->ratings.UpdateEnergy();
  EXPECT_NEAR(a->ratings.energy, 99.375f, 1e-4);
  // The first dromer below 30 turns every dromer to recovering.
  a->ratings.energy = 29.9f;
  b->ratings.energy = 60.0f;
  // The switch turns before the step is applied, so this same update already adds 0.625 to 29.9.
  a->ratings.UpdateEnergy();
  EXPECT_EQ(energyDraining, 0);
  EXPECT_NEAR(a->ratings.energy, 30.525f, 1e-4);
  // At 60 this dromer is not below 30 itself; it gains only because the other one turned the
  // shared switch.
  b->ratings.UpdateEnergy();
  EXPECT_NEAR(b->ratings.energy, 60.625f, 1e-4);
  // Recovered to the full 100 it drains again.
  b->ratings.energy = 100.0f;
  b->ratings.UpdateEnergy();
  EXPECT_EQ(energyDraining, 1);
  EXPECT_NEAR(b->ratings.energy, 99.375f, 1e-4);
  // With energy off the energy stays while the burst reserve still recovers.
  energyOn = 0;
  a->ratings.energy = 50.0f;
  a->ratings.ratings[kBurstReserveRating] = 0.5f;
  a->ratings.UpdateEnergy();
  EXPECT_EQ(a->ratings.energy, 50.0f);
  // The reserve grows by a factor of 1.25 in this step, from 0.5 to 0.625; from 0.99 the same
  // factor would give 1.2375, hence the cap checked below.
  EXPECT_NEAR(a->ratings.ratings[kBurstReserveRating], 0.5f * (1 + 0.5f * 0.5f), 1e-6);
  // The reserve never passes 1; the energy stays within 0-100.
  energyOn = 1;
  a->ratings.ratings[kBurstReserveRating] = 0.99f;
  a->ratings.energy = 0.1f;
  energyDraining = 1;
  a->ratings.UpdateEnergy();
  EXPECT_EQ(a->ratings.ratings[kBurstReserveRating], 1.0f);
  EXPECT_GE(a->ratings.energy, 0.0f);
}

TEST_F(Ratings, MotionStepUpdatesADromersEnergyAndNewGameRestoresIt) {
  CDromer* a = MakeDromer(0);
  ASSERT_TRUE(a);
  a->GetMotion()->Update();
  EXPECT_LT(a->ratings.energy, 100.0f);
  EXPECT_EQ(DromerEnergy(0), a->ratings.energy);
  // No dromer was made in slot 1, and an empty slot reads 0.
  EXPECT_EQ(DromerEnergy(1), 0.0f);
  a->ratings.ratings[kDamageRating] = 20.0f;
  world->ResetForNewGame();
  EXPECT_EQ(a->ratings.energy, 100.0f);
  EXPECT_EQ(a->ratings.GetRating(kDamageRating), 100.0f);
}

TEST_F(Ratings, StatisticsCountRatiosAndStampDurations) {
  CPlayerStats s;
  // A ratio over a zero count is 0.
  EXPECT_EQ(s.Count(0), 1.0f);
  EXPECT_EQ(s.Get(3), 0.0f);
  s.Count(1);
  s.Count(1);
  s.Count(0);
  // Entry 3 is entry 0 as a percentage of entry 1, here 2 of 2; entry 4 likewise sets entry 6
  // against entry 5, 1 of 4.
  EXPECT_EQ(s.Get(3), 100.0f);
  s.Count(5);
  s.Count(5);
  s.Count(5);
  s.Count(5);
  s.Count(6);
  EXPECT_EQ(s.Get(4), 25.0f);
  s.Count(2);
  EXPECT_EQ(s.Get(30), 1.0f);
  world->currentTime = 5000;
  EXPECT_EQ(s.Stamp(8), 5000.0f);
  world->currentTime = 7000;
  s.Stamp(9);
  // Stamping 9 closes the span opened by stamp 8: 7000 - 5000 = 2000 goes to entry 7, and entry 8
  // is cleared.
  EXPECT_EQ(s.Get(7), 2000.0f);
  EXPECT_EQ(s.Get(8), 0.0f);
  EXPECT_EQ(s.Get(9), 7000.0f);
  EXPECT_EQ(s.StampOnce(20), 7000.0f);
  world->currentTime = 9000;
  // A second StampOnce keeps the first time although the clock has moved on.
  EXPECT_EQ(s.StampOnce(20), 7000.0f);
  for (int n : {-1, 35}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(s.Count(n), 0.0f);
    EXPECT_EQ(s.Stamp(n), 0.0f);
    EXPECT_EQ(s.StampOnce(n), 0.0f);
    EXPECT_EQ(s.Get(n), 0.0f);
  }
}

TEST_F(Ratings, ScoreGoalAndReset) {
  ResetScore();
  EXPECT_EQ(redScore, 0);
  EXPECT_EQ(blueScore, 0);
  EXPECT_STREQ(redScoreText, "0");
  EXPECT_STREQ(blueScoreText, "0");
  EXPECT_EQ(lastScorer, 1);
  // Cleared by hand so that a flag set below can only come from a goal.
  redScoreChanged = blueScoreChanged = 0;
  for (int i = 0; i < 3; ++i) ScoreGoal(4);
  EXPECT_STREQ(redScoreText, "3");
  EXPECT_EQ(lastScorer, 1);
  EXPECT_EQ(redScoreChanged, 1);
  EXPECT_EQ(blueScoreChanged, 0);
  ScoreGoal(5);
  EXPECT_STREQ(blueScoreText, "1");
  EXPECT_EQ(lastScorer, 0);
  // Only 4 (red) and 5 (blue) score here; 6 and 0 leave both totals alone.
  ScoreGoal(6);
  ScoreGoal(0);
  EXPECT_EQ(redScore, 3);
  EXPECT_EQ(blueScore, 1);
  ResetScore();
}

}  // namespace
