// The program on a real display: it takes the screen, so its window fills the X screen
// and shows the picture scaled with its shape kept, and real clicks on the scaled
// options screen act on the buttons under them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "host/screentest.h"
#include "host/testing.h"
#include "tools/quelldemo/SampleArt.h"

namespace {

// Entries 1-254 of a picture's palette against a palette resource.
bool Shows(const host::test::Bmp8& b, const rez::Bytes& palette) {
  for (int i = 1; i < 255; ++i)
    if (b.Entry(i) != std::vector<uint8_t>(palette.begin() + 3 * i, palette.begin() + 3 * i + 3)) return false;
  return true;
}

// Pictures of the presented frame until one passes the test; the last one in `last`.
bool AwaitPicture(host::test::VirtualDisplaySession& s, const std::function<bool(const host::test::Bmp8&)>& test,
                  host::test::Bmp8* last = nullptr) {
  host::test::Bmp8 b;
  const bool seen =
      !s.AwaitScreenshot([&](const std::string& p) { return host::test::LoadBmp8(p, b) && test(b); }).empty();
  if (last) *last = b;
  return seen;
}

bool Click(host::test::VirtualDisplaySession& s, const host::test::WindowPlace& picture, int x, int y) {
  const auto [sx, sy] = host::test::ScreenPointOf(picture, x, y);
  return host::test::MovePointerOnScreen(s, sx, sy) && s.Click();
}

}  // namespace

// On both screens: the window covers the screen and the screen shows the options
// screen scaled into the middle with black bars; a click on the second control
// device's button chooses it, and a click on the back button goes back to the game.
TEST(FullScreen, TheWindowFillsTheScreenAndClicksOnTheScaledOptionsHitTheirButtons) {
  for (const host::test::FullScreenCase& c : host::test::kFullScreenCases) {
    SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
    std::string dir = host::test::TempDir("full-screen-" + std::to_string(c.screen.width));
    std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/QuelDemo.Rez", dir + "/QuelDemo.Rez");
    host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {}, host::test::OnScreen(c.screen, {{"HOST_PROGRAM_DIR", dir}}));
    if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
    ASSERT_EQ(host::test::AwaitScreenFilled(session, c.screen), "");

    // Esc skips the intro, Return leaves the title for level 1, F1 opens the options.
    ASSERT_TRUE(session.Key("Escape"));
    ASSERT_TRUE(AwaitPicture(session, [&](const host::test::Bmp8& b) {
      if (Shows(b, sample::TitlePalette10())) session.Key("Return");
      return Shows(b, sample::GamePalette());
    })) << "level 1 never came";
    ASSERT_TRUE(session.Key("F1"));
    // The pointer aside, on no button.
    const auto [asideX, asideY] = host::test::ScreenPointOf(c.picture, 600, 100);
    ASSERT_TRUE(host::test::MovePointerOnScreen(session, asideX, asideY));
    host::test::Bmp8 options;
    ASSERT_TRUE(AwaitPicture(session, [](const host::test::Bmp8& b) { return Shows(b, sample::OptionsPalette()); },
                             &options));
    EXPECT_EQ(host::test::ScreenShowsPicture(session, c.picture), "");

    // The second control device's button is 367-491 by 247-297: a click in it, the
    // pointer back aside, and the screen shows the choice.
    ASSERT_TRUE(Click(session, c.picture, 430, 272));
    ASSERT_TRUE(host::test::MovePointerOnScreen(session, asideX, asideY));
    EXPECT_TRUE(AwaitPicture(session, [&](const host::test::Bmp8& b) {
      return Shows(b, sample::OptionsPalette()) && b.bytes != options.bytes;
    }));
    // A click on the back button (273-367 by 439-471) and the game comes back.
    ASSERT_TRUE(Click(session, c.picture, 320, 455));
    EXPECT_TRUE(AwaitPicture(session, [](const host::test::Bmp8& b) { return Shows(b, sample::GamePalette()); }));
    auto r = session.End();
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  }
}
