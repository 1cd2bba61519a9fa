// The game on a real display. Full screen, its default, it takes the screen: the window
// fills the X screen and shows the picture scaled with its shape kept, real clicks on
// the scaled slides reach the game, and the developer's pause gives the screen back
// to a window with the menu bar, whose menus work by real clicks. With -w its window
// is sized for the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "host/screentest.h"
#include "host/testing.h"
#include "PictureSupport.h"
#include "TestSupport.h"

namespace {

std::string LogText(const std::vector<std::string>& log) {
  std::string all;
  for (const std::string& l : log) all += l + "\n";
  return all;
}

// Pictures until one shows the sample's bitmap over the whole screen.
bool AwaitSlide(host::test::VirtualDisplaySession& session, const std::string& name) {
  const Picture slide = SampleBitmap(name);
  return !session.AwaitScreenshot([&](const std::string& p) { return Mismatches(ReadPicture(p), slide, 0, 0) == 0; })
              .empty();
}

// What the screen shows in a rectangle of it that is the menu grey of the host's bar.
int MenuGrey(const host::test::ScreenImage& screen, int left, int top, int width, int height) {
  int n = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) n += screen.At(x, y) == 0xC0C0C0;
  return n;
}

// Grabs of the X screen until one passes the test (the window system draws a little
// after the program asks); false when none did within the limit.
bool AwaitScreen(host::test::VirtualDisplaySession& session, const std::function<bool(const host::test::ScreenImage&)>& test,
                 int timeoutSeconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    if (test(host::test::GrabScreen(session))) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
}

}  // namespace

// On both screens: the window covers the screen and shows the intro slides scaled
// into the middle with black bars; each real click on the scaled picture shows the
// next slide, and the sixth starts the match. Q (with -k) pauses it: the window goes
// back to the desktop with its menu bar, a click on File opens its menu there, Q
// resumes it full screen, and after a second pause File's Exit ends the game.
TEST(FullScreenProgram, TheGameFillsTheScreenAndThePauseGivesItBackToAWindowWithMenus) {
  for (const host::test::FullScreenCase& c : host::test::kFullScreenCases) {
    SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
    host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {"-k"}, host::test::OnScreen(c.screen, {}));
    if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
    const std::string window = session.MainWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(session.AwaitLog("view " + window + " full screen")) << LogText(session.Log());
    const host::test::WindowPlace whole{0, 0, c.screen.width, c.screen.height};
    EXPECT_EQ(host::test::AwaitPlace(session, window, whole), whole);
    ASSERT_TRUE(AwaitSlide(session, "DemoInt1"));
    EXPECT_EQ(host::test::ScreenShowsPicture(session, c.picture), "");
    for (int slide = 2; slide <= 6; ++slide) {
      SCOPED_TRACE(slide);
      const auto [x, y] = host::test::ScreenPointOf(c.picture, 100 * slide, 300);
      ASSERT_TRUE(host::test::MovePointerOnScreen(session, x, y));
      ASSERT_TRUE(session.Click());
      ASSERT_TRUE(AwaitSlide(session, "DemoInt" + std::to_string(slide)));
    }
    ASSERT_TRUE(session.Click());
    ASSERT_TRUE(session.AwaitLog("cursor none")) << LogText(session.Log());

    // The pause: a window of the picture's size with the menu bar above it.
    ASSERT_TRUE(session.Key("q"));
    ASSERT_TRUE(session.AwaitLog("view " + window + " window")) << LogText(session.Log());
    std::optional<host::test::ViewLayout> layout = host::test::LayoutOf(session, window);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->pictureWidth, 640);
    EXPECT_EQ(layout->pictureHeight, 480 + 19);
    std::optional<host::test::WindowPlace> place = host::test::PlaceOf(session, window);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->width, 640);
    EXPECT_EQ(place->height, 499);
    host::test::ScreenImage screen = host::test::GrabScreen(session);
    ASSERT_GT(screen.width, 0);
    EXPECT_GT(MenuGrey(screen, place->x + 200, place->y, 400, 19), 400 * 15);
    // File, the bar's first item, opens its menu below it, over the paused picture:
    // the strip left of its items' text turns menu grey.
    EXPECT_LT(MenuGrey(screen, place->x + 3, place->y + 22, 16, 32), 100);
    ASSERT_TRUE(session.MovePointer(10, 9));
    ASSERT_TRUE(session.Click());
    EXPECT_TRUE(AwaitScreen(session, [&](const host::test::ScreenImage& s) {
      return MenuGrey(s, place->x + 3, place->y + 22, 16, 32) > 400;
    }));
    ASSERT_TRUE(session.Key("Escape"));

    // Resumed, the game fills the screen again.
    ASSERT_TRUE(session.Key("q"));
    ASSERT_TRUE(session.AwaitLog("view " + window + " full screen")) << LogText(session.Log());
    EXPECT_EQ(host::test::AwaitPlace(session, window, whole), whole);

    // Paused again, File and then its second item, Exit, end the game.
    ASSERT_TRUE(session.Key("q"));
    ASSERT_TRUE(session.AwaitLog("view " + window + " window"));
    ASSERT_TRUE(host::test::AwaitPlace(session, window, *place).has_value());
    ASSERT_TRUE(session.MovePointer(10, 9));
    ASSERT_TRUE(session.Click());
    ASSERT_TRUE(session.MovePointer(30, 19 + 2 + 17 + 8));
    ASSERT_TRUE(session.Click());
    auto r = session.End(false);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText << LogText(r.log);
    EXPECT_EQ(Count(r.log, "screen given back"), 1) << LogText(r.log);
  }
}

// -w: a window in the middle of the screen at the largest whole scale that keeps it
// within 90% of the screen, showing the picture at that scale.
TEST(FullScreenProgram, WindowedTheWindowIsSizedForTheScreen) {
  const struct {
    host::test::ScreenSize screen;
    host::test::WindowPlace window;
  } cases[] = {
      {{1024, 768}, {192, 144, 640, 480}},
      {{1920, 1080}, {320, 60, 1280, 960}},
      {{3840, 2160}, {640, 120, 2560, 1920}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
    host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {"-w"}, host::test::OnScreen(c.screen, {}));
    if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
    const std::string window = session.MainWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(AwaitSlide(session, "DemoInt1"));
    EXPECT_EQ(host::test::AwaitPlace(session, window, c.window), c.window);
    EXPECT_EQ(host::test::ScreenShowsPicture(session, c.window), "");
    for (const std::string& line : session.Log()) EXPECT_EQ(line.find("full screen"), std::string::npos) << line;
    auto r = session.End();
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  }
}
