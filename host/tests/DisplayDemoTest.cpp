#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/screentest.h"
#include "host/testing.h"

namespace {

using Bmp = host::test::Bmp8;
const auto Load = host::test::LoadBmp8;

TEST(DisplayDemo, ScreenshotsShowGdiThenTheFlipThenTheAnimatedPalette) {
  std::string dir = host::test::TempDir("demo");
  host::test::RunResult r =
      host::test::RunProgram(DX_DISPLAY_DEMO, {}, {{"HOST_SCREENSHOT", dir + "/shot.bmp,1000,3000,5000"}});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  Bmp gdi, flip, anim;
  ASSERT_TRUE(Load(dir + "/shot-1000.bmp", gdi));
  ASSERT_TRUE(Load(dir + "/shot-3000.bmp", flip));
  ASSERT_TRUE(Load(dir + "/shot-5000.bmp", anim));
  ASSERT_EQ(gdi.width, 640);
  ASSERT_EQ(gdi.height, 480);

  // GDI: bands 10.. top to bottom at (100, 100), the ramp colours, yellow text above.
  EXPECT_EQ(gdi.Index(100, 100), 10);
  EXPECT_EQ(gdi.Index(163, 163), 73);
  EXPECT_EQ(gdi.Colour(120, 110), 0x140AEBu);  // entry 20: (20, 10, 235)
  EXPECT_EQ(gdi.Index(99, 100), 0);
  int yellow = 0;
  for (int y = 70; y < 88; ++y)
    for (int x = 100; x < 200; ++x) yellow += gdi.Colour(x, y) == 0xFFFF00u;
  EXPECT_GT(yellow, 20);
  EXPECT_EQ(gdi.Index(320, 120), 0);

  // The flip: the same picture with the bar in entry 200.
  EXPECT_EQ(flip.Index(100, 100), 10);
  EXPECT_EQ(flip.Index(300, 100), 200);
  EXPECT_EQ(flip.Index(399, 163), 200);
  EXPECT_EQ(flip.Index(400, 163), 0);
  EXPECT_EQ(flip.Colour(300, 100), 0xC86437u);  // (200, 100, 55)

  // The animation: same pixels, entry 200 now white.
  EXPECT_EQ(anim.Index(300, 100), 200);
  EXPECT_EQ(anim.Colour(300, 100), 0xFFFFFFu);
  EXPECT_EQ(anim.Colour(120, 110), 0x140AEBu);

  // Without times the picture is written as the program ends.
  r = host::test::RunProgram(DX_DISPLAY_DEMO, {}, {{"HOST_SCREENSHOT", dir + "/end.bmp"}});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  Bmp end;
  ASSERT_TRUE(Load(dir + "/end.bmp", end));
  EXPECT_EQ(end.Colour(300, 100), 0xFFFFFFu);
}

TEST(DisplayDemo, SixteenBitRunDrawsATexturedQuadThroughAnExecuteBuffer) {
  std::string dir = host::test::TempDir("demo16");
  host::test::RunResult r = host::test::RunProgram(DX_DISPLAY_DEMO, {"-16"}, {{"HOST_SCREENSHOT", dir + "/d3d.bmp"}});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp24 shot;
  ASSERT_TRUE(host::test::LoadBmp24(dir + "/d3d.bmp", shot));
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  // The background (0, 0.6, 0.6) at 5:6:5, the checker's 40 x 30-pixel texels, red first.
  EXPECT_EQ(shot.Colour(10, 10), 0x009A9Cu);
  EXPECT_EQ(shot.Colour(159, 200), 0x009A9Cu);
  EXPECT_EQ(shot.Colour(160, 120), 0xFF0000u);
  EXPECT_EQ(shot.Colour(199, 149), 0xFF0000u);
  EXPECT_EQ(shot.Colour(200, 130), 0xFFFFFFu);
  EXPECT_EQ(shot.Colour(170, 160), 0xFFFFFFu);
  EXPECT_EQ(shot.Colour(479, 359), 0xFF0000u);
  EXPECT_EQ(shot.Colour(480, 359), 0x009A9Cu);
  EXPECT_EQ(shot.Colour(479, 360), 0x009A9Cu);
}

// The same run in a real window: what the sdl window shows at each step, written by
// the program once the step is on the screen, so the answer does not hang on timing.
TEST(DisplayDemo, ShowsTheSameStepsInARealWindowUnderXvfb) {
  const char* xvfb = "/usr/bin/xvfb-run";
  if (!std::filesystem::exists(xvfb)) GTEST_SKIP() << "xvfb-run is not installed";
  std::string dir = host::test::TempDir("demo-sdl");
  host::test::RunResult r = host::test::RunProgram(
      xvfb, {"-a", "-s", "-screen 0 1024x768x24", DX_DISPLAY_DEMO, dir + "/win"},
      {{"HOST_BACKEND", "sdl"}, {"HOST_SCREENSHOT", dir + "/shot.bmp"}, {"SDL_AUDIODRIVER", "dummy"}}, 90);
  if (r.stderrText.find("xvfb-run: error") != std::string::npos ||
      r.stderrText.find("could not start") != std::string::npos)
    GTEST_SKIP() << "Xvfb cannot start here: " << r.stderrText;
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  auto colourAt = [](const std::string& path, int x, int y) -> int64_t {
    SDL_Surface* s = SDL_LoadBMP(path.c_str());
    if (!s) return -1;
    SDL_Surface* p = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!p) return -1;
    int64_t c = static_cast<Uint32*>(p->pixels)[y * p->pitch / 4 + x] & 0xFFFFFF;
    SDL_FreeSurface(p);
    return c;
  };
  // GDI draws in a window of the program's size; once DirectDraw takes the screen the
  // window fills the 1024 x 768 screen, a program pixel 1.6 window pixels a side.
  const host::test::WindowPlace full = host::test::kFullScreenCases[0].picture;
  auto shownAt = [&](const std::string& path, int x, int y) {
    const auto [wx, wy] = host::test::ScreenPointOf(full, x, y);
    return colourAt(path, wx, wy);
  };
  EXPECT_EQ(colourAt(dir + "/win-gdi.bmp", 120, 110), 0x140AEB) << r.stderrText;
  EXPECT_EQ(colourAt(dir + "/win-gdi.bmp", 320, 120), 0x000000);
  EXPECT_EQ(shownAt(dir + "/win-flip.bmp", 120, 110), 0x140AEB);
  EXPECT_EQ(shownAt(dir + "/win-flip.bmp", 300, 100), 0xC86437);
  EXPECT_EQ(shownAt(dir + "/win-anim.bmp", 300, 100), 0xFFFFFF);
  Bmp shot;
  ASSERT_TRUE(Load(dir + "/shot.bmp", shot));  // written as the program ends
  EXPECT_EQ(shot.Index(300, 100), 200);
}

}  // namespace
