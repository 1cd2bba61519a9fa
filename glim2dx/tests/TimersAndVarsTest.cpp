// Script timers stepped tick by tick, and the system variables.
#include "glim2dx/tests/GlimFatal.h"
#include "glim2dx/tests/GlimTest.h"
#include "platform/Settings.h"
#include "runtime/SystemVars.h"
#include "runtime/Timers.h"

namespace {

// Timers outlive a single test, so they are cleared both before and after each one.
class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    glimtest::StartEmpty("timers");
    ResetTimers();
  }
  void TearDown() override { ResetTimers(); }
};

}  // namespace

// A second is 24 ticks, but the two directions count it differently. Upwards, the value rises at
// ticks 24 and 48. Downwards, the first tick already takes one off and each further step needs 25
// more: from 3, the value is 2 at tick 1, still 2 at tick 25, 1 at tick 26 and 0 at tick 51, where
// it stays.
TEST_F(Timers, CountTicksAndSecondsUpAndDown) {
  struct Case {
    int32_t number, value, up, inTicks;
    int ticks;
    int32_t want;
  } cases[] = {
      {5, 3, 0, 0, 0, 3},    {5, 3, 0, 0, 1, 2},    {5, 3, 0, 0, 25, 2},  {5, 3, 0, 0, 26, 1},
      {5, 3, 0, 0, 50, 1},   {5, 3, 0, 0, 51, 0},   {5, 3, 0, 0, 200, 0}, {5, 0, 1, 0, 23, 0},
      {5, 0, 1, 0, 24, 1},   {5, 0, 1, 0, 48, 2},   {6, 10, 0, 1, 9, 1},  {6, 10, 0, 1, 10, 0},
      {6, 10, 0, 1, 40, 0},  {-4, 0, 1, 1, 30, 30}, {7, 2, 5, 3, 1, 1},  // any up but 1 counts down, any mode but 1 seconds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << "," << c.value << "," << c.up << "," << c.inTicks << " after "
                                    << c.ticks);
    ResetTimers();
    StartTimer(c.number, c.value, c.up, c.inTicks);
    for (int t = 0; t < c.ticks; ++t) UpdateTimers();
    EXPECT_EQ(TimerValue(c.number), c.want);
  }
}

TEST_F(Timers, NeverStartedRestartedAndTooMany) {
  EXPECT_EQ(TimerValue(3), -1);
  StartTimer(3, 10, 0, 1);
  UpdateTimers();
  // The first run stood at 9 after its tick; the new one counts up from 2, so one tick gives 3.
  StartTimer(3, 2, 1, 1);  // restarts with the new values
  UpdateTimers();
  EXPECT_EQ(TimerValue(3), 3);
  // These 15 and timer 3 fill the 16 places, so the next new number is one too many.
  for (int32_t n = 100; n < 115; ++n) StartTimer(n, 0, 1, 1);
  auto e = glimtest::Catch([] { StartTimer(200, 0, 1, 1); });
  EXPECT_EQ(e.code, 28u);
  EXPECT_NE(e.box.find("Too many timers"), std::string::npos) << e.box;
  // With the table still full, zero is refused for its number and not for want of a place.
  e = glimtest::Catch([] { StartTimer(0, 1, 1, 1); });
  EXPECT_EQ(e.code, 27u);
  EXPECT_NE(e.box.find("zero is not allowed as a timer number"), std::string::npos) << e.box;
  // StartTimer restarts a number in use, while AllocateTimer refuses it.
  e = glimtest::Catch([] { AllocateTimer(3); });
  EXPECT_NE(e.box.find("Allocating already existant timer"), std::string::npos) << e.box;
}

TEST_F(Timers, TheBlockGoesFieldByFieldInto320Bytes) {
  StartTimer(-9, 4, 0, 0);
  UpdateTimers();
  uint8_t block[kTimersBlockSize + 1];
  // A guard byte just past the block shows whether the write runs over its end.
  block[kTimersBlockSize] = 0xAB;
  WriteTimersBlock(block);
  EXPECT_EQ(block[kTimersBlockSize], 0xAB);
  // Five little-endian 32-bit fields: the number -9, 24 ticks left in the second, the value 3 (4
  // less the one tick's step), then -1 and 0.
  const uint8_t first[] = {0xF7, 0xFF, 0xFF, 0xFF, 24, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(first, first + 20, block));
  ResetTimers();
  // The timer must be gone first, or the value read below need not come from the block.
  EXPECT_EQ(TimerValue(-9), -1);
  ReadTimersBlock(block);
  EXPECT_EQ(TimerValue(-9), 3);
}

TEST(SystemVars, StartValuesRangeAndWhatIsSaved) {
  glimtest::StartEmpty("system-vars");
  InitSystemVars();
  const int32_t start[kSystemVars] = {1, 10, 320, 15, 10, 115, 10, 0, 0, 1, 1, 1,
                                      1, 100, 320, 16, 40, 40, 216, 16, 2, 2, 0, 0};
  // Variable 8 answers this setting, so it must be 0 to match the table.
  Settings.subtitles = 0;
  for (int i = 0; i < kSystemVars; ++i) EXPECT_EQ(SystemVar(i), start[i]) << i;
  EXPECT_EQ(PointedPolygon(), -1);
  EXPECT_EQ(PointedActor(), 0);
  // 7 and 8 answer the configuration box and the subtitles setting, whatever is stored.
  Settings.subtitles = 1;
  SetSystemVar(8, 0);
  EXPECT_EQ(SystemVar(8), 1);
  Settings.subtitles = 0;
  // 23 is the last valid identifier; 24 and -1 below lie just outside on either side.
  SetSystemVar(23, 4);
  EXPECT_EQ(SystemVar(23), 4);
  for (int bad : {24, -1}) {
    auto e = glimtest::Catch([bad] { SetSystemVar(bad, 1); });
    EXPECT_EQ(e.code, 27u);
    EXPECT_NE(e.box.find("SetSystemVar(): out of range identifier"), std::string::npos) << e.box;
    e = glimtest::Catch([bad] { SystemVar(bad); });
    EXPECT_NE(e.box.find("SystemVar(): out of range identifier"), std::string::npos) << e.box;
  }
  // A saved scene keeps variables 0-5 only: a scroll parameter changed later stays.
  uint8_t saved[kSavedSystemVarBytes + 4] = {};
  SetSystemVar(2, 77);
  SaveSystemVars(saved);
  EXPECT_EQ(saved[kSavedSystemVarBytes], 0);
  SetSystemVar(2, 5);
  SetSystemVar(13, 55);
  RestoreSystemVars(saved);
  EXPECT_EQ(SystemVar(2), 77);
  EXPECT_EQ(SystemVar(13), 55);
  // Puts back the start values, so that the 77 and 55 set here do not reach later tests.
  InitSystemVars();
}
