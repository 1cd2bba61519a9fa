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

std::vector<int16_t> CapturedLeft(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> left;
  for (size_t at = 44; at + 4 <= d.size(); at += 4)
    left.push_back(static_cast<int16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8));
  return left;
}

int Peak(const std::vector<int16_t>& left, int fromMs, int toMs) {
  int peak = 0;
  for (size_t f = size_t(fromMs) * kRate / 1000; f < size_t(toMs) * kRate / 1000 && f < left.size(); ++f)
    peak = std::max(peak, std::abs(int(left[f])));
  return peak;
}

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
  std::vector<int16_t> left = CapturedLeft(dir_ + "/mix.wav");
  ASSERT_GT(left.size(), size_t(13000) * kRate / 1000);
  EXPECT_EQ(Peak(left, 0, 8990), 0);
  EXPECT_GT(Peak(left, 9020, 9580), 1000);
  EXPECT_EQ(Peak(left, 9650, 9990), 0);
  EXPECT_GT(Peak(left, 10020, 10500), 1000);
  EXPECT_GT(Peak(left, 12400, 12480), 1000);  // the stream's last part is heard
  EXPECT_EQ(Peak(left, 12560, 13400), 0);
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
    std::vector<int16_t> left = CapturedLeft(dir_ + "/mix.wav");
    EXPECT_GT(left.size(), size_t(13000) * kRate / 1000);
    EXPECT_EQ(Peak(left, 0, 14000), 0);
  }
}

}  // namespace
