/*
 * Checks how colours get into CurrentPalette, by direct setting, by timed fades and from
 * resources, and how nearest-colour, brightness and remap tables are built from a palette. The
 * fixture blackens the palette and installs an idle hook that moves the clock one millisecond per
 * call, so a fade's waits come to an end. Fade steps are recorded through FadeCallback into two
 * file-level lists, which SetUp empties before each test.
 */
#include <cstring>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "host/testing.h"
#include "host/windows.h"
#include "lib/Input.h"
#include "lib/Timer.h"

namespace {

// Bytes climb by 5 and wrap at 256, so neighbours differ and a shifted copy is noticed. Ramp(1)
// starts 1, 6, 11 and byte 51 wraps to 0.
std::vector<uint8_t> Ramp(int seed) {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(i * 5 + seed);
  return p;
}

std::vector<int> g_steps;
// Grows in step with g_steps: g_seen[n] is the palette as it stood when callback n ran.
std::vector<std::vector<uint8_t>> g_seen;

void RecordStep(int step) {
  g_steps.push_back(step);
  g_seen.emplace_back(CurrentPalette, CurrentPalette + 768);
}

}  // namespace

class DisplayPaletteTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    std::memset(CurrentPalette, 0, 768);
    FadeCallback = nullptr;
    FadeStepTicks = 4;
    IdleHook = [] { host::test::AdvanceMs(1); };  // waiting lets the clock run
    g_steps.clear();
    g_seen.clear();
  }
  void TearDown() override {
    IdleHook = nullptr;
    DisplayTest::TearDown();
  }
};

TEST_F(DisplayPaletteTest, ProtectedEntriesAreNeverChanged) {
  struct Case {
    bool fullScreen;
    int first, count;
    // The end is exclusive, and 0, 0 means that nothing changes. In a window 5+10 asks for entries
    // 5 to 14, but those below 10 are protected, so 10 to 14 change. Full screen, 250+10 runs past
    // the palette and stops after 254.
    int changedFirst, changedEnd;  // entries that take new values
  } cases[] = {
      {true, 0, 256, 1, 255},   {false, 0, 256, 10, 245}, {true, 250, 10, 250, 255}, {true, 0, 3, 1, 3},
      {false, 5, 10, 10, 15},   {false, 240, 16, 240, 245}, {true, 255, 1, 0, 0},    {false, 0, 10, 0, 0},
      {true, 100, 0, 0, 0},     {true, 300, 4, 0, 0},
  };
  const std::vector<uint8_t> colours = Ramp(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.fullScreen ? "full screen " : "window ") << c.first << "+" << c.count);
    // The filler marks untouched bytes, and is renewed so that one case can't hide behind
    // another's colours.
    std::memset(CurrentPalette, 0xCC, 768);
    SetProtectedPaletteRange(c.fullScreen);
    SetPaletteEntries(c.first, c.count, colours.data());
    for (int e = 0; e < 256; ++e)
      for (int k = 0; k < 3; ++k) {
        bool changed = e >= c.changedFirst && e < c.changedEnd;
        // Skipped entries still use up their source colours: for 5+10 in a window, entry 10 takes
        // bytes 15 to 17 of the source, not its first three.
        uint8_t want = changed ? colours[3 * (e - c.first) + k] : 0xCC;
        ASSERT_EQ(CurrentPalette[3 * e + k], want) << "entry " << e;
      }
  }
}

TEST_F(DisplayPaletteTest, FadesStepSixteenTimesAndEndOnTheTarget) {
  std::vector<uint8_t> start = Ramp(3), target = Ramp(100);
  SetScreenPalette(start.data());
  // Read back instead of using start, because the protected entries 0 and 255 did not take their
  // new colours.
  std::vector<uint8_t> shown(CurrentPalette, CurrentPalette + 768);
  FadeCallback = RecordStep;
  uint32_t before = GetTicks();
  WaitMark = before;
  FadeToPalette(target.data());
  EXPECT_GE(GetTicks() - before, 16u * 4);
  // One tick of slack, since the clock moves between polls.
  EXPECT_LE(GetTicks() - before, 16u * 4 + 1);
  ASSERT_EQ(g_steps.size(), 16u);
  for (int s = 0; s < 16; ++s) EXPECT_EQ(g_steps[s], s + 1);
  EXPECT_EQ(FadeCallback, nullptr);
  // Each callback sees the step before it; step k of 15..0 is target + (d k) >> 4.
  for (int s = 1; s < 16; ++s) {
    // The first callback runs before any change, so g_seen[1] is the first blended palette, with k
    // = 15. Byte 3 goes from 18 to 115: d = -97, -1455 >> 4 = -91, giving 24. The shift rounds
    // down, also for negative differences.
    int k = 16 - s;
    for (int i = 3; i < 765; ++i) {
      int d = shown[i] - target[i];
      ASSERT_EQ(g_seen[s][i], static_cast<uint8_t>(target[i] + ((d * k) >> 4))) << "step " << s << " byte " << i;
    }
  }
  for (int i = 3; i < 765; ++i) ASSERT_EQ(CurrentPalette[i], target[i]) << i;
  for (int i : {0, 1, 2, 765, 766, 767}) EXPECT_EQ(CurrentPalette[i], shown[i]);  // protected

  // A fade to what is shown takes no time and calls nothing, and still drops the callback.
  std::vector<uint8_t> now(CurrentPalette, CurrentPalette + 768);
  FadeCallback = RecordStep;
  uint32_t ticks = GetTicks();
  FadeToPalette(now.data());
  EXPECT_EQ(GetTicks(), ticks);
  // Still the 16 records of the first fade, as the list was not cleared in between.
  EXPECT_EQ(g_steps.size(), 16u);
  EXPECT_EQ(FadeCallback, nullptr);

  FadeStepTicks = 15;
  ticks = GetTicks();
  WaitMark = ticks;
  FadeToBlack();
  EXPECT_GE(GetTicks() - ticks, 16u * 15);
  for (int i = 3; i < 765; ++i) ASSERT_EQ(CurrentPalette[i], 0) << i;
}

TEST_F(DisplayPaletteTest, PalettesFromTheResourceFile) {
  UseSampleResourceFile();
  ShowPaletteResource(5);
  uint32_t size = 0;
  const uint8_t* title = LockShapeResource(5, &size);
  ASSERT_NE(title, nullptr);
  // Skips entry 0 and stops before entry 255, both protected here: 254 entries of 3 bytes are 762.
  EXPECT_EQ(std::memcmp(CurrentPalette + 3, title + 3, 762), 0);
  ReleaseResource(5, kTypeGraphics);

  FadeToPaletteResource(4);
  const uint8_t* game = LockShapeResource(4, &size);
  EXPECT_EQ(std::memcmp(CurrentPalette + 3, game + 3, 762), 0);
  ReleaseResource(4, kTypeGraphics);

  // A resource shorter than a palette is an error and changes nothing.
  CloseAllResourceFiles();
  // This writes over QuelDemo.Rez, so the sample file had to be closed first. 700 bytes fall short
  // of the 768 a palette needs.
  UseResources({{8, rez::Resource{8, rez::Bytes(700, 9), 0, false}}});
  std::vector<uint8_t> before(CurrentPalette, CurrentPalette + 768);
  SetErrorsFatal(false);
  // Set to show that the failed fade drops the callback too.
  FadeCallback = RecordStep;
  FadeToPaletteResource(8);
  EXPECT_EQ(LastLibraryError, "Resource #8 is not a palette\n");
  EXPECT_EQ(FadeCallback, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(CurrentPalette, CurrentPalette + 768), before);
}

TEST_F(DisplayPaletteTest, NearestColoursAndTables) {
  std::vector<uint8_t> p(768, 0);
  auto set = [&](int e, int r, int g, int b) {
    p[3 * e] = static_cast<uint8_t>(r);
    p[3 * e + 1] = static_cast<uint8_t>(g);
    p[3 * e + 2] = static_cast<uint8_t>(b);
  };
  // White everywhere else, so the lowest white entry is 0, the answer expected for pure white.
  for (int e = 0; e < 256; ++e) set(e, 255, 255, 255);
  set(3, 100, 0, 0);
  set(7, 0, 100, 0);
  set(9, 100, 0, 0);  // the same as 3: the lower index wins
  set(12, 10, 10, 10);
  set(20, 200, 200, 200);
  set(30, 10, 10, 11);
  // Black goes to 12 because 30 is one further away in blue. (9, 10, 10) misses 12 by one in red,
  // but 30 in both red and blue.
  struct Case {
    int r, g, b, want;
  } cases[] = {{100, 0, 0, 3}, {90, 5, 0, 3}, {0, 100, 0, 7}, {9, 10, 10, 12}, {10, 10, 11, 30},
               {255, 255, 255, 0}, {190, 210, 200, 20}, {0, 0, 0, 12}};
  for (const Case& c : cases) EXPECT_EQ(NearestColour(p.data(), c.r, c.g, c.b), c.want) << c.r << "," << c.g << "," << c.b;

  // Brightness: the full scale is the palette itself where its colours are distinct.
  std::vector<uint8_t> grey(768);
  // Entry i is the grey i, so the nearest entry to any grey has that grey's value as its index and
  // the tables can be checked by plain arithmetic.
  for (int i = 0; i < 768; ++i) grey[i] = static_cast<uint8_t>(i / 3);
  uint8_t table[256];
  BuildBrightnessTable(table, grey.data(), 100, 100, 100);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i);
  BuildBrightnessTable(table, grey.data(), 50, 50, 50);  // x 32 / 64
  for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i * 32 / 64);
  BuildBrightnessTable(table, grey.data(), 3, 3, 3);  // 3 x 64 / 100 = 1: x 1 / 64
  for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i / 64);
  BuildBrightnessTable(table, grey.data(), 0, 0, 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], 0);
  BuildBrightnessTable(table, grey.data(), 300, 300, 300);  // capped at 255
  // 300 percent becomes 192 / 64, and 200 x 3 = 600 is held at 255.
  EXPECT_EQ(table[200], 255);

  uint8_t remap[256];
  std::vector<uint8_t> colours(768);
  for (int i = 0; i < 768; ++i) colours[i] = static_cast<uint8_t>(255 - i / 3);
  BuildRemapTable(remap, grey.data(), colours.data());
  // Colour i is the grey 255 - i, which sits in the grey palette at index 255 - i.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(remap[i], 255 - i);
}
