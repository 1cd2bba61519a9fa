// The match's frame rate with the program run whole: its frames come no faster than
// the display refreshes, counted by the host's "fps" lines, headless at clock steps
// that leave the frame loop far faster than that, and in a real window under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/testing.h"
#include "TestSupport.h"

namespace {

// The counts of the "fps" lines written after the first line of the match.
std::vector<int> MatchFps(const std::vector<std::string>& log) {
  std::vector<int> counts;
  bool inMatch = false;
  for (const std::string& l : log) {
    inMatch = inMatch || l.rfind("match t=", 0) == 0;
    int n = 0;
    if (inMatch && l.rfind("fps ", 0) == 0 && std::sscanf(l.c_str(), "fps %d", &n) == 1) counts.push_back(n);
  }
  return counts;
}

// The six intro slides clicked through from 9 s on; the match starts at the last.
std::string IntroClicks(int gap, int clicks) {
  std::string lines;
  for (int i = 0; i < clicks; ++i) lines += std::to_string(9000 + gap * i) + " click 300 300\n";
  return lines;
}

// "" for the default step. A frame of the match takes well under a refresh at each,
// so every whole second of the match shows the display's 60 frames, never more.
class FrameRateProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameRateProgram, TheMatchShowsAFrameABlankAtEachClockStep) {
  std::string script = IntroClicks(600, 6);
  if (*GetParam()) script += std::string("12100 pollstep ") + GetParam() + "\n";
  const std::string atoms = host::test::TempDir("frame-rate-atoms");
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {"-w"},
                                  {{"HOST_SCRIPT", WriteScript("frame-rate-script", script)},
                                   {"HOST_MATCH_LOG", "1"},
                                   {"HOST_EXIT_AFTER_MS", "24000"},
                                   {"HOST_ATOM_DIR", atoms}});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  std::vector<int> fps = MatchFps(r.log);
  ASSERT_GE(fps.size(), 10u);
  fps.erase(fps.begin());  // the second the match started in
  for (int n : fps) {
    EXPECT_LE(n, 61);
    EXPECT_GE(n, 59);
  }
}

INSTANTIATE_TEST_SUITE_P(ClockSteps, FrameRateProgram, ::testing::Values("", "1000", "1800"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return *i.param ? std::string("Step") + i.param : std::string("DefaultStep");
                         });

// On the real clock in a real window: a line a second, none above the refresh.
TEST(FrameRateProgramSdl, TheMatchInARealWindowShowsNoMoreFramesThanTheDisplayRefreshes) {
  const char* xvfb = "/usr/bin/xvfb-run";
  if (!std::filesystem::exists(xvfb)) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string atoms = host::test::TempDir("frame-rate-sdl-atoms");
  // Spare clicks: on a loaded machine a slide still loading lets one pass; in the
  // match a click does nothing.
  auto r = host::test::RunProgram(xvfb, {"-a", "-s", "-screen 0 1024x768x24", DX_PROGRAM_EXE, "-w"},
                                  {{"HOST_BACKEND", "sdl"},
                                   {"HOST_SCRIPT", WriteScript("frame-rate-sdl-script", IntroClicks(1000, 16))},
                                   {"HOST_MATCH_LOG", "1"},
                                   {"HOST_EXIT_AFTER_MS", "36000"},
                                   {"SDL_AUDIODRIVER", "dummy"},
                                   {"HOST_ATOM_DIR", atoms}},
                                  180);
  if (r.stderrText.find("xvfb-run: error") != std::string::npos ||
      r.stderrText.find("could not start") != std::string::npos)
    GTEST_SKIP() << "Xvfb cannot start here: " << r.stderrText;
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_GE(Count(r.log, "fps "), 30);
  std::vector<int> fps = MatchFps(r.log);
  ASSERT_GE(fps.size(), 5u) << "the match did not start";
  int most = 0;
  for (int n : fps) {
    EXPECT_LE(n, 61);
    most = std::max(most, n);
  }
  EXPECT_GE(most, 5);
}

}  // namespace
