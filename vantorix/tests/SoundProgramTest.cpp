// The program run whole, headless, with its mix captured: scripted sounds are heard
// at their times, a stream to its last byte; -s and a failing DirectSound are silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/testing.h"

namespace {

constexpr int kRate = 22050;

int Count(const std::vector<std::string>& log, const std::string& part) {
  return static_cast<int>(std::count_if(log.begin(), log.end(),
                                        [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

class SoundProgram : public ::testing::Test {
 protected:
  host::test::RunResult Run(std::vector<std::string> args, std::map<std::string, std::string> env) {
    dir_ = host::test::TempDir(std::string("sound-program-") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::ofstream(dir_ + "/script.txt") << "9000 sound 1\n"     // "Whistle": 600 ms, one buffer
                                           "10000 sound 5\n"    // "GoalHorn": 2,500 ms, streamed
                                           "13500 close\n";
    env["HOST_SCRIPT"] = dir_ + "/script.txt";
    env["HOST_EXIT_AFTER_MS"] = "60000";
    env["HOST_AUDIO_CAPTURE"] = dir_ + "/mix.wav";
    return host::test::RunProgram(DX_PROGRAM_EXE, args, env);
  }
  std::string dir_;
};

TEST_F(SoundProgram, ScriptedSoundsAreHeardAtTheirTimes) {
  auto r = Run({"-w"}, {});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0);
  std::vector<int16_t> left = host::test::CapturedLeft(dir_ + "/mix.wav");
  ASSERT_GT(left.size(), size_t(13000) * kRate / 1000);
  EXPECT_EQ(host::test::PeakLevel(left, 0, 8990), 0);
  EXPECT_GT(host::test::PeakLevel(left, 9020, 9580), 1000);
  EXPECT_EQ(host::test::PeakLevel(left, 9650, 9990), 0);
  EXPECT_GT(host::test::PeakLevel(left, 10020, 10500), 1000);
  EXPECT_GT(host::test::PeakLevel(left, 12400, 12480), 1000);  // the stream's last part is heard
  EXPECT_EQ(host::test::PeakLevel(left, 12560, 13400), 0);
}

TEST_F(SoundProgram, NoSoundSwitchOrAFailingDirectSoundIsSilent) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int boxes;
  } cases[] = {
      {"-s", {"-w", "-s"}, {}, 0},
      {"DirectSound fails", {"-w"}, {{"HOST_DSOUND_FAIL", "DirectSoundCreate"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Run(c.args, c.env);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(Count(r.log, "MessageBox"), c.boxes);
    EXPECT_EQ(Count(r.log, "text=\"Direct Sound Creation Failed.  Sound will be turned off\""), c.boxes);
    std::vector<int16_t> left = host::test::CapturedLeft(dir_ + "/mix.wav");
    EXPECT_GT(left.size(), size_t(13000) * kRate / 1000);
    EXPECT_EQ(host::test::PeakLevel(left, 0, 14000), 0);
  }
}

}  // namespace
