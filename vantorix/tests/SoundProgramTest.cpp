// The program run whole, headless, with its mix captured: scripted sounds are heard
// at their times, a stream to its last byte; -s and a failing DirectSound are silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

// A machine whose SDL opens no sound device, in a real window under Xvfb: the program
// plays into a silent output as with a sound card (no alert), the host log says so
// once, and the capture still hears the scripted sounds.
TEST_F(SoundProgram, WithNoSoundDeviceItPlaysIntoASilentOutputWithoutAnAlert) {
  const char* xvfb = "/usr/bin/xvfb-run";
  if (!std::filesystem::exists(xvfb)) GTEST_SKIP() << "xvfb-run is not installed";
  dir_ = host::test::TempDir("sound-program-silent");
  std::ofstream(dir_ + "/script.txt") << "9000 sound 1\n13500 close\n";
  auto r = host::test::RunProgram(xvfb, {"-a", "-s", "-screen 0 1024x768x24", DX_PROGRAM_EXE, "-w"},
                                  {{"HOST_BACKEND", "sdl"},
                                   {"SDL_AUDIODRIVER", "nosuch"},
                                   {"HOST_SCRIPT", dir_ + "/script.txt"},
                                   {"HOST_EXIT_AFTER_MS", "60000"},
                                   {"HOST_AUDIO_CAPTURE", dir_ + "/mix.wav"}},
                                  120);
  if (r.stderrText.find("xvfb-run: error") != std::string::npos)
    GTEST_SKIP() << "Xvfb cannot start here: " << r.stderrText;
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "Direct Sound Creation Failed"), 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "playing into a silent output"), 1) << r.stderrText;
  EXPECT_EQ(Count(r.log, "exit after"), 0);
  // The output's timeline starts when the program opens its sound, some time before
  // the whistle is blown.
  std::vector<int16_t> left = host::test::CapturedLeft(dir_ + "/mix.wav");
  ASSERT_GT(left.size(), size_t(kRate));
  EXPECT_EQ(host::test::PeakLevel(left, 0, 100), 0);
  EXPECT_GT(host::test::PeakLevel(left, 0, static_cast<uint32_t>(left.size() * 1000 / kRate)), 1000);
}

}  // namespace
