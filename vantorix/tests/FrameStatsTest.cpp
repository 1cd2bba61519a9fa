// The frame statistics on the virtual clock: the five-second intervals, the shown
// rate and text, the intervals with no rate, and the energy text drawn with GDI.
#include <gtest/gtest.h>

#include <string>

#include "graphics/Display.h"
#include "graphics/FrameStats.h"
#include "graphics/RenderState.h"
#include "host/mmsystem.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "ShellTestFixture.h"

namespace {

// Checks how frame counts and clock time become the shown frame rate, by setting the counters
// directly and by running whole idle frames, and then where the energy text lands in a bitmap.
// Time moves only through AdvanceMs, so interval ends are exact. SetUp restores the statistics,
// the application's rate and the text, which are all global.
class FrameStats : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Start(DX_PROGRAM_DIR, "vantorix");
    ResetSwitches();
    theFrameStats = CFrameStats();
    theApp.framesPerSecond = 0;
    std::snprintf(frameRateText, sizeof frameRateText, "FPS --");
    theFrameStats.Reset();
  }
  void TearDown() override {
    theApp.active = 0;
    theApp.RequestedScreen = 3;
  }
};

// The rate is (frames - 1) over the time left once clockReadCost x clockReads milliseconds are
// taken off. In "costs taken off", 0.5 x 10000 removes 5 of 10 seconds, and 50 / 5 gives 10. In
// "no time left", 6000 ms of cost exceeds the 5000 elapsed, so no rate is shown, yet the interval
// restarts.
TEST_F(FrameStats, IntervalsShowTheRateOfAllButOneFrameOrNothing) {
  struct Case {
    const char* name;
    BYTE enabled;
    int frames;
    DWORD elapsedMs;
    double clockReadCost;
    int clockReads;
    double fps;  // 0: nothing shown
    const char* text;
    bool restarted;
  } cases[] = {
      {"within the interval", 1, 100, 4999, 0, 0, 0, "FPS --", false},
      {"100 frames in 5 s", 1, 100, 5000, 0, 0, 99 / 5.0, "FPS 20", true},
      {"costs taken off", 1, 51, 10000, 0.5, 10000, 50 / 5.0, "FPS 10", true},
      {"one frame", 1, 1, 6000, 0, 0, 0, "FPS --", true},
      {"no frame", 1, 0, 6000, 0, 0, 0, "FPS --", true},
      {"no time left", 1, 40, 5000, 1.0, 6000, 0, "FPS --", true},
      {"measuring off", 0, 100, 9000, 0, 0, 0, "FPS --", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Run again for each row, as CountFrame changes the globals the next row starts from.
    SetUp();
    theFrameStats.enabled = c.enabled;
    theFrameStats.frames = c.frames;
    theFrameStats.clockReadCost = c.clockReadCost;
    theFrameStats.clockReads = c.clockReads;
    DWORD start = theFrameStats.startTime;
    host::test::AdvanceMs(c.elapsedMs);
    double fps = theFrameStats.CountFrame();
    EXPECT_NEAR(fps, c.fps, 1e-9);
    EXPECT_STREQ(frameRateText, c.text);
    // Skips the four characters of "FPS ", so the stored rate must equal the rounded one in the
    // text: 19.8 is kept as 20.
    EXPECT_EQ(theApp.framesPerSecond, c.fps > 0 ? std::stoi(c.text + 4) : 0);
    if (c.restarted) {
      EXPECT_EQ(theFrameStats.startTime, start + c.elapsedMs);
      EXPECT_EQ(theFrameStats.frames, 0);
      EXPECT_EQ(theFrameStats.clockReads, 0);
      EXPECT_EQ(theFrameStats.counts, 0);
    } else {
      EXPECT_EQ(theFrameStats.startTime, start);
      EXPECT_EQ(theFrameStats.frames, c.frames);
      // An unfinished interval, or measuring switched off, still counts the call but leaves frames
      // and start time alone.
      EXPECT_EQ(theFrameStats.counts, 1);
    }
  }
}

TEST_F(FrameStats, TheIdleFrameReportsEveryFiveSecondsOfTheClock) {
  theApp.active = 1;
  theApp.RequestedScreen = kScreenRunning;
  int reportedAt = -1;
  double fps = 0;
  for (int frame = 0; frame < 150 && reportedAt < 0; ++frame) {
    IdleFrame(nullptr);
    // Both counters at zero mean that this frame has just closed an interval.
    if (theFrameStats.frames == 0 && theFrameStats.counts == 0) {
      reportedAt = frame;
      fps = theApp.framesPerSecond;
    }
    host::test::AdvanceMs(50);
  }
  // Twenty frames a second: the hundred-and-first frame ends the first interval.
  EXPECT_EQ(reportedAt, 100);
  EXPECT_EQ(fps, 20);
  EXPECT_STREQ(frameRateText, "FPS 20");
  // The next report needs another five seconds.
  for (int frame = 0; frame < 99; ++frame) {
    IdleFrame(nullptr);
    host::test::AdvanceMs(50);
  }
  EXPECT_EQ(theFrameStats.frames, 99);
}

TEST_F(FrameStats, EnergyTextSitsTwentyPixelsAboveTheFrameBottomAtBothSides) {
  RenderState.width = 640;
  RenderState.height = 480;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 640, 480);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DrawEnergyText(dc);
  // Takes any pixel that is not black as text; right and bottom are exclusive.
  auto inked = [&](int left, int right, int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (GetPixel(dc, x, y) != RGB(0, 0, 0)) return true;
    return false;
  };
  // "Dr1 E: 0.0, Dr3 E: 0.0" is 22 characters: 640 - 8 x 22 - 10 = 454.
  EXPECT_TRUE(inked(10, 20, 460, 470));
  EXPECT_TRUE(inked(454, 464, 460, 470));
  EXPECT_FALSE(inked(0, 10, 0, 480));
  EXPECT_FALSE(inked(0, 640, 0, 460));
  EXPECT_FALSE(inked(444, 454, 460, 480));
  // GDI will not delete a bitmap still selected into a device context, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
