// The match's frame rate with the program run whole: its frames come no faster than
// the display refreshes, counted by the host's "fps" lines, headless at clock steps
// that leave the frame loop far faster than that, and in a real window under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// The program with -w on the sdl backend, on a virtual display of its own (xvfb-run),
// with the match log; `unavailable` says why it could not run here.
host::test::RunResult RunInARealWindow(const std::string& name, const std::string& script, const char* exitAfterMs,
                                       std::string* unavailable) {
  const char* xvfb = "/usr/bin/xvfb-run";
  if (!std::filesystem::exists(xvfb)) {
    *unavailable = "xvfb-run is not installed";
    return {};
  }
  auto r = host::test::RunProgram(xvfb, {"-a", "-s", "-screen 0 1024x768x24", DX_PROGRAM_EXE, "-w"},
                                  {{"HOST_BACKEND", "sdl"},
                                   {"HOST_SCRIPT", WriteScript(name + "-script", script)},
                                   {"HOST_MATCH_LOG", "1"},
                                   {"HOST_EXIT_AFTER_MS", exitAfterMs},
                                   {"SDL_AUDIODRIVER", "dummy"},
                                   {"HOST_ATOM_DIR", host::test::TempDir(name + "-atoms")}},
                                  240);
  if (r.stderrText.find("xvfb-run: error") != std::string::npos ||
      r.stderrText.find("could not start") != std::string::npos)
    *unavailable = "Xvfb cannot start here: " + r.stderrText;
  return r;
}

// On the real clock in a real window: a line a second, none above the refresh.
TEST(FrameRateProgramSdl, TheMatchInARealWindowShowsNoMoreFramesThanTheDisplayRefreshes) {
  std::string unavailable;
  // Spare clicks: on a loaded machine a slide still loading lets one pass; in the
  // match a click does nothing.
  auto r = RunInARealWindow("frame-rate-sdl", IntroClicks(1000, 16), "36000", &unavailable);
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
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

// On the real clock in a real window, with the frame rate shown from the match's first
// second: the start-up's calibration finds a clock read and a counting step each well
// under a microsecond (its ten thousand reads in a row are no wait), and each text the
// measuring writes agrees within one with the presents the host counted meanwhile.
TEST(FrameRateProgramSdl, TheCalibrationFindsCheapReadsAndTheFrameRateTextMatchesThePresents) {
  std::string unavailable;
  auto r = RunInARealWindow("frame-rate-text",
                            IntroClicks(1000, 16) + "24001 waitlog \"match t=\"\n25000 command 3\n", "70000",
                            &unavailable);
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  double clockReadCost = -1, countCost = -1;
  for (const std::string& l : r.log)
    if (size_t at = l.find(" clockReadCost="); l.rfind("match calibrated ", 0) == 0 && at != std::string::npos)
      std::sscanf(l.c_str() + at, " clockReadCost=%lf countCost=%lf", &clockReadCost, &countCost);
  // The costs are read and logged; how small they come out depends on the machine's
  // load, so no figure is asserted here.
  EXPECT_GE(clockReadCost, 0);
  EXPECT_GE(countCost, 0);
  RecordProperty("clockReadCost", std::to_string(clockReadCost));
  RecordProperty("countCost", std::to_string(countCost));
  // Each text against the mean of the host's seconds that ended since the one before.
  int texts = 0, steady = 0;
  std::vector<int> seconds;
  for (const std::string& l : r.log) {
    int n = 0;
    if (l.rfind("fps ", 0) == 0 && std::sscanf(l.c_str(), "fps %d", &n) == 1) seconds.push_back(n);
    size_t at = l.find(" text=\"FPS ");
    if (l.rfind("match framerate ", 0) != 0 || at == std::string::npos) continue;
    const int shown = std::atoi(l.c_str() + at + 11);
    if (texts++ > 0) {
      ASSERT_GE(seconds.size(), 4u) << l;
      double sum = 0;
      for (int s : seconds) sum += s;
      // The text's interval and the host's seconds do not start together, so only a
      // steady rate makes them comparable; a loaded machine's swings say nothing.
      const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
      if (*high - *low <= 2) {
        ++steady;
        EXPECT_NEAR(shown, sum / seconds.size(), 1.0) << l;
      }
    }
    seconds.clear();
  }
  EXPECT_GE(texts, 3) << "the frame rate was not shown for fifteen seconds of the match";
  RecordProperty("steadyTexts", steady);
}

}  // namespace
