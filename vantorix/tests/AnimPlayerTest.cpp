// The animation player on a skater, stepped once a frame at a set frame time of 1/20 s:
// the frames it poses, its loops, backward segments, triggers, blends, queue and sync
// hand-over, and the finish message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimationTestFixture.h"
#include "plans/BehaviorClasses.h"

namespace {

class AnimPlayer : public AnimationFolderTest {
 protected:
  void SetUp() override {
    AnimationFolderTest::SetUp();
    WriteAnimation(Counter("Count", 16));
    WriteAnimation(Counter("Wide", 25, 25));
  }
  // Steps the player n times; the frames its root showed after each step.
  std::vector<int> Steps(int n) {
    std::vector<int> frames;
    for (int i = 0; i < n; ++i) {
      Skater().Step();
      frames.push_back(PosedFrame());
    }
    return frames;
  }
  static std::string Posted(int message) { return "slot 0 broadcast " + std::to_string(message) + " 0 0"; }
  static std::string Finished() { return "slot 0 message 40 0"; }
};

TEST_F(AnimPlayer, SegmentsPlayForwardBackwardAndBySeconds) {
  ASSERT_TRUE(LoadAssemblies({"h",
                              "\tAA_Forward\t\t", "\t\t\tCount\t\t2\t6\t20\t20\t0\t-1",
                              "\tAA_Backward\t\t", "\t\t\tCount\t\t10\t5\t20\t20\t0\t-1",
                              "\tAA_Fast\t\t", "\t\t\tCount\t\t0\t12\t40\t40\t0\t-1",
                              "\tAA_Timed\t\t", "\t\t\tCount\t\t0\t12\t0.3\t20\t0\t-2",  // 12 frames in 0.3 s
                              "\tAA_Held\t\t", "\t\t\tCount\t\t13\t40\t20\t20\t0\t-1"}));  // end held to 16
  struct Case {
    const char* assembly;
    std::vector<int> frames;
  } cases[] = {
      {"AA_Forward", {2, 3, 4, 5, 6}},
      {"AA_Backward", {10, 9, 8, 7, 6, 5}},
      {"AA_Fast", {0, 2, 4, 6, 8, 10, 12}},
      {"AA_Timed", {0, 2, 4, 6, 8, 10, 12}},
      {"AA_Held", {13, 14, 15, 15}},  // frame 16 poses the last stored frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assembly);
    sent.clear();
    ASSERT_TRUE(Skater().Play(Assembly(c.assembly), 0.0f));
    std::vector<int> frames = Steps(static_cast<int>(c.frames.size()));
    EXPECT_EQ(frames, c.frames);
    // The last step posed the last frame and ended the assembly.
    EXPECT_EQ(Skater().GetState(), CAnimPlayer::kIdle);
    EXPECT_EQ(sent, std::vector<std::string>{Finished()});
    EXPECT_TRUE(Skater().Step());  // idle with an assembly: nothing happens
    EXPECT_EQ(sent.size(), 1u);
  }
  EXPECT_EQ(Skater().segmentDurations[0], 0.3f);  // the timed segment's seconds
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(AnimPlayer, LoopsRepeatAndTheirTriggersFireByTheLoopCount) {
  ASSERT_TRUE(LoadAssemblies({"h",
                              "\tAA_Thrice\t\t", "\t\t\tCount\t\t0\t3\t20\t20\t0\t3", "\t\t\t\t0\t1\tid_MSG_64",
                              "\tAA_Forever\t\t", "\t\t\tCount\t\t0\t3\t20\t20\t0\t0", "\t\t\t\t0\t1\tid_MSG_64",
                              "\tAA_Once\t\t", "\t\t\tCount\t\t0\t3\t20\t20\t0\t-1", "\t\t\t\t0\t1\tid_MSG_64",
                              "\tAA_Chain\t\t", "\t\t\tCount\t\t0\t1\t20\t20\t0\t-1", "\t\t\tCount\t\t8\t9\t20\t20\t0\t2",
                              "\t\t\t\t1\t9\tid_MSG_65"}));
  struct Case {
    const char* assembly;
    int steps;
    std::vector<int> frames;
    int triggers;
    bool finished;
  } cases[] = {
      {"AA_Thrice", 12, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}, 1, true},
      {"AA_Forever", 12, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}, 3, false},
      {"AA_Once", 4, {0, 1, 2, 3}, 1, true},
      {"AA_Chain", 6, {0, 1, 8, 9, 8, 9}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assembly);
    sent.clear();
    ASSERT_TRUE(Skater().Play(Assembly(c.assembly), 0.0f));
    EXPECT_EQ(Steps(c.steps), c.frames);
    const int message = std::string(c.assembly) == "AA_Chain" ? 65 : 64;
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Posted(message)), c.triggers);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Finished()), c.finished ? 1 : 0);
    EXPECT_EQ(Skater().GetState(), c.finished ? CAnimPlayer::kIdle : CAnimPlayer::kPlaying);
  }
}

TEST_F(AnimPlayer, AFastSegmentSnapsToItsTriggerFrameAndPostsItOnce) {
  // 50 frames a second at 20 game frames: 2.5 frames a step from frame 8.
  ASSERT_TRUE(LoadAssemblies({"h", "\tAA_Snap\t\t", "\t\t\tCount\t\t8\t15\t50\t50\t0\t-1", "\t\t\t\t0\t12\tid_MSG_64",
                              "\t\t\t\t0\t14\tid_MSG_65"}));
  ASSERT_TRUE(Skater().Play(Assembly("AA_Snap"), 0.0f));
  std::vector<int> frames;
  std::vector<size_t> postedAt;
  for (int i = 0; i < 5; ++i) {
    Skater().Step();
    frames.push_back(PosedFrame());
    postedAt.push_back(sent.size());
  }
  EXPECT_EQ(frames, (std::vector<int>{8, 10, 12, 14, 15}));
  EXPECT_EQ(postedAt, (std::vector<size_t>{0, 0, 1, 2, 3}));
  EXPECT_EQ(sent, (std::vector<std::string>{Posted(64), Posted(65), Finished()}));
}

TEST_F(AnimPlayer, BlendsLeadIntoTheFirstFrameAndLastAtMostAThirdOfASecond) {
  ASSERT_TRUE(LoadAssemblies({"h", "\tAA_Turn\t\t", "\t\t\tCount\t\t9\t12\t20\t20\t0.5\t-1",
                              "\tAA_Soft\t\t", "\t\t\tCount\t\t1\t4\t20\t20\t0\t-1"}));
  CAnimPlayer& player = Skater();
  // No blend: the first frame is posed by the first step.
  ASSERT_TRUE(player.Play(Assembly("AA_Turn"), 0.0f));
  EXPECT_FALSE(player.blending);
  EXPECT_EQ(player.phase, -1);  // the loop count of a play-once segment
  EXPECT_EQ(Steps(1), std::vector<int>{9});
  EXPECT_NEAR(skater->components[1].local.M(0, 0), std::cos(90.0f * 0.017453292f), 0.001f);
  // From that pose into AA_Soft's frame 1 (10 degrees about z and the root at 1):
  // 80 degrees at 10 s a radian asks for 14 s, held to 0.35.
  ASSERT_TRUE(player.Play(Assembly("AA_Soft"), 10.0f));
  EXPECT_TRUE(player.blending);
  EXPECT_FLOAT_EQ(player.blendDuration, 0.35f);
  EXPECT_EQ(player.previous, Assembly("AA_Turn"));
  int blendSteps = 0;
  float lastAngle = 90;
  while (player.blending && blendSteps < 20) {
    player.Step();
    ++blendSteps;
    const float angle = std::atan2(skater->components[1].local.M(1, 0), skater->components[1].local.M(0, 0)) / 0.017453292f;
    EXPECT_LT(angle, lastAngle);  // turning back towards 10 degrees
    lastAngle = angle;
  }
  EXPECT_NEAR(blendSteps * 0.05f, 0.35f, 0.051f);  // 0.35 s at 0.05 s a step
  EXPECT_NEAR(lastAngle, 10.0f, 0.2f);
  EXPECT_NEAR(skater->components[0].local.M(1, 3), 0.0f, 0.001f);  // the root at track 0's first place
  EXPECT_EQ(Steps(4), (std::vector<int>{1, 2, 3, 4}));
  // The fast FPS field is the blend time of -1; 0 there means no blend.
  ASSERT_TRUE(player.Play(Assembly("AA_Turn"), -1.0f));
  EXPECT_TRUE(player.blending);
  EXPECT_GT(player.blendDuration, 0.0f);
  ASSERT_TRUE(player.Play(Assembly("AA_Soft"), -1.0f));
  EXPECT_FALSE(player.blending);  // AA_Soft's own fast FPS is 0
}

TEST_F(AnimPlayer, ABehavioursStartBlendsIntoItsAnimationForTheFractionItGives) {
  ASSERT_TRUE(LoadAssemblies({"h", "\tAA_Turn\t\t", "\t\t\tCount\t\t9\t12\t20\t20\t0.5\t-1",
                              "\tAA_Soft\t\t", "\t\t\tCount\t\t1\t4\t20\t20\t0\t-1"}));
  CAnimPlayer& player = Skater();
  ASSERT_TRUE(player.Play(Assembly("AA_Turn"), 0.0f));
  Steps(1);
  // A blend time of 0.2 s a radian blends; truncated to a whole number it would be none.
  DoNothing behaviour;
  behaviour.owner = skater.get();
  behaviour.animation = theAnimList->FindAssembly("AA_Soft");
  behaviour.animationFloat = 0.2f;
  behaviour.Start();
  EXPECT_EQ(player.current, Assembly("AA_Soft"));
  EXPECT_TRUE(player.blending);
  EXPECT_GT(player.blendDuration, 0.0f);
}

TEST_F(AnimPlayer, AQueuedAssemblyWaitsForTheEndOrTakesOverAtItsSyncPoint) {
  ASSERT_TRUE(LoadAssemblies({"h",
                              "\tAA_Run\t\t", "\t\t\tCount\t\t0\t5\t20\t20\t0\t-1",
                              "\t\t\t\t0\t3\tid_MSG_97\tAA_Shot\t0\t10",
                              "\tAA_Shot\t\t", "\t\t\tCount\t\t8\t12\t20\t20\t0\t-1", "\t\t\t\t0\t11\tid_MSG_64",
                              "\tAA_Other\t\t", "\t\t\tCount\t\t1\t2\t20\t20\t0\t-1"}));
  CAnimPlayer& player = Skater();
  // Queued while idle: it starts at once.
  ASSERT_TRUE(player.Play(Assembly("AA_Other"), 0.0f, 1));
  EXPECT_EQ(player.current, Assembly("AA_Other"));
  EXPECT_EQ(player.GetState(), CAnimPlayer::kPlaying);
  // Queued behind a different assembly: the sync point names another, so AA_Run plays
  // to its end (its sync trigger posts nothing) and AA_Other follows.
  ASSERT_TRUE(player.Play(Assembly("AA_Run"), 0.0f));
  ASSERT_TRUE(player.Play(Assembly("AA_Other"), 0.0f, 1));
  EXPECT_EQ(player.current, Assembly("AA_Run"));
  sent.clear();
  EXPECT_EQ(Steps(8), (std::vector<int>{0, 1, 2, 3, 4, 5, 1, 2}));
  EXPECT_EQ(sent, (std::vector<std::string>{Finished(), Finished()}));
  // Queued behind the assembly whose sync point names it: hand-over at frame 3 into
  // AA_Shot's frame 10, whose trigger and end follow.
  ASSERT_TRUE(player.Play(Assembly("AA_Run"), 0.0f));
  ASSERT_TRUE(player.Play(Assembly("AA_Shot"), 0.0f, 1));
  sent.clear();
  EXPECT_EQ(Steps(7), (std::vector<int>{0, 1, 2, 3, 10, 11, 12}));
  EXPECT_EQ(player.previous, Assembly("AA_Run"));
  EXPECT_EQ(sent, (std::vector<std::string>{Posted(64), Finished()}));
}

TEST_F(AnimPlayer, SettingsOutsideTheirRangeChangeNothing) {
  ASSERT_TRUE(LoadAssemblies({"h", "\tAA_Run\t\t", "\t\t\tCount\t\t0\t15\t20\t20\t0\t0", "\t\t\t\t0\t2\tid_MSG_64",
                              "\tAA_Missing\t\t", "\t\t\tNoFile\t\t0\t5\t20\t20\t0\t0"}));
  CAnimPlayer& player = Skater();
  // Before any assembly: trigger messages are not taken and Stop has nothing to stop.
  player.SetTriggerMessage(0, 1, 2, 3);
  EXPECT_EQ(player.triggerMessage[0], 0);
  EXPECT_FALSE(player.Step());
  EXPECT_FALSE(player.SetState(CAnimPlayer::kPlaying));  // nothing to start again
  EXPECT_FALSE(player.Play(Assembly("AA_Missing"), 0.0f));  // its animation never loaded
  EXPECT_EQ(player.GetState(), CAnimPlayer::kIdle);
  ASSERT_TRUE(player.Play(Assembly("AA_Run"), 0.0f));
  const float increment = player.increment;
  struct Case {
    const char* name;
    int index;
    float seconds;
  } durations[] = {{"below", -1, 1.0f}, {"past", 6, 1.0f}, {"zero", 0, 0.0f}, {"negative", 0, -2.0f}};
  for (const Case& c : durations) {
    player.SetSegmentDuration(c.index, c.seconds);
    EXPECT_EQ(player.increment, increment) << c.name;
  }
  EXPECT_EQ(player.segmentDurations[0], 0.0f);
  player.SetSegmentDuration(0, 1.5f);  // 15 frames in 1.5 s: half a frame a step
  EXPECT_FLOAT_EQ(player.increment, 0.5f);
  for (int index : {-1, 10, 11}) player.SetTriggerMessage(index, 5, 6, 7);
  for (int i = 0; i < CAnimAssembly::kMaxTriggers; ++i) EXPECT_NE(player.triggerMessage[i], 6) << i;
  // A message of its own for trigger 0, through the object's channel call.
  skater->SetAnimChannel(0, 0, 66, 4);
  sent.clear();
  Steps(6);
  EXPECT_EQ(sent, std::vector<std::string>{"slot 0 broadcast 66 4 0"});
  // Speed, pause, single step and stop.
  player.SetSpeed(4.0f);
  EXPECT_FLOAT_EQ(player.increment, 4.0f);
  EXPECT_EQ(player.GetSpeed(), 4.0f);
  EXPECT_TRUE(player.SetState(CAnimPlayer::kPaused));
  const int at = PosedFrame();
  EXPECT_EQ(Steps(3), (std::vector<int>{at, at, at}));
  const int before = player.frame;
  EXPECT_TRUE(player.SetState(CAnimPlayer::kSingleStep));
  EXPECT_EQ(Steps(1), std::vector<int>{before});
  EXPECT_EQ(player.GetState(), CAnimPlayer::kPaused);
  EXPECT_EQ(player.frame, before + 1);  // one frame, whatever the speed
  EXPECT_EQ(player.SetMode(CAnimPlayer::kBackward), CAnimPlayer::kForward);
  player.SetMode(CAnimPlayer::kForward);
  EXPECT_TRUE(player.Stop());
  EXPECT_EQ(player.current, nullptr);
  EXPECT_FALSE(player.Step());
}

TEST_F(AnimPlayer, TracksBeyondTheSkatersComponentsPoseNothing) {
  ASSERT_TRUE(LoadAssemblies({"h", "\tAA_Wide\t\t", "\t\t\tWide\t\t0\t24\t20\t20\t0.3\t-1"}));
  CAnimPlayer& player = Skater();
  ASSERT_EQ(skater->GetComponentCount(), 16);
  ASSERT_EQ(theAnimList->animations[0]->tracks.size(), 25u);
  ASSERT_TRUE(player.Play(Assembly("AA_Wide"), -1.0f));  // a blend over every joint the skater has
  std::vector<int> frames = Steps(40);
  EXPECT_EQ(frames.back(), 24);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), Finished()), 1);
}

}  // namespace
