// A window program that takes the screen on a real display and gives it back: while it
// holds the screen its window fills the X screen with the picture scaled, real clicks
// land on the program's own pixels and the pointer stays on the picture; restoring the
// display mode, the normal level and the program's end each give the screen back, and
// the window comes back at its size and place.
#include <gtest/gtest.h>

#include <string>

#include "host/screentest.h"
#include "host/testing.h"

namespace {

using host::test::LogText;

int Count(const std::vector<std::string>& log, const std::string& line) {
  int n = 0;
  for (const std::string& l : log) n += l == line;
  return n;
}

// Where the smoke window's picture shows on each screen. Its window: a 320x240 client
// area under a 19-pixel menu bar, at the largest whole scale within 90% of the screen
// (no larger than the desktop's). Full screen: the 640x480 screen under the menu bar,
// stretched to the screen's height on 1024x768, twice its size on 1920x1080; the point
// on a black bar left of the picture.
struct Case {
  host::test::ScreenSize screen;
  int windowWidth, windowHeight;
  host::test::WindowPlace shown;  // menu bar and picture
  int barX, barY;
};
const Case kCases[] = {
    {{1024, 768}, 320, 259, {19, 0, 985, 768}, 5, 384},
    {{1920, 1080}, 640, 518, {320, 41, 1280, 998}, 100, 540},
};

}  // namespace

TEST(FullScreen, AProgramThatTakesTheScreenFillsItAndEachWayOfGivingItBackBringsTheWindowBack) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
    host::test::VirtualDisplaySession session(HOST_SMOKE_EXE, {}, host::test::OnScreen(c.screen, {}));
    if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
    ASSERT_TRUE(session.AwaitLog("smoke: created"));
    const std::string window = session.MainWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(host::test::AwaitLayout(session, window, false));
    std::optional<host::test::WindowPlace> before = host::test::PlaceOf(session, window);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->width, c.windowWidth);
    EXPECT_EQ(before->height, c.windowHeight);
    const host::test::WindowPlace whole{0, 0, c.screen.width, c.screen.height};
    // The picture below the menu bar, 480 of the 499 rows shown.
    const int strip = c.shown.height * 19 / 499;
    const host::test::WindowPlace picture{c.shown.x, c.shown.y + strip, c.shown.width, c.shown.height - strip};

    // Each way of giving the screen back, in turn, after the screen is taken again.
    for (const char* giveBack : {"r", "n", "q"}) {
      SCOPED_TRACE(giveBack);
      ASSERT_TRUE(session.Key("f"));
      ASSERT_TRUE(session.AwaitLog("smoke: screen taken"));
      ASSERT_TRUE(host::test::AwaitLayout(session, window, true)) << LogText(session.Log());
      EXPECT_EQ(host::test::AwaitPlace(session, window, whole), whole);
      std::optional<host::test::ViewLayout> layout = host::test::LayoutOf(session, window);
      ASSERT_TRUE(layout.has_value());
      EXPECT_EQ((host::test::WindowPlace{layout->x, layout->y, layout->width, layout->height}), c.shown);
      EXPECT_EQ(layout->pictureWidth, 640);
      EXPECT_EQ(layout->pictureHeight, 480 + 19);

      if (std::string(giveBack) == "r") {
        // The screen: the white picture, the menu bar's grey above it, black bars around.
        host::test::ScreenImage screen = host::test::GrabScreen(session);
        ASSERT_EQ(screen.width, c.screen.width);
        EXPECT_EQ(screen.At(picture.x + picture.width / 2, picture.y + picture.height / 2), 0xFFFFFFu);
        EXPECT_EQ(screen.At(c.shown.x + c.shown.width - 4, c.shown.y + strip / 2), 0xC0C0C0u);
        EXPECT_EQ(screen.At(c.barX, c.barY), 0u);
        // A real click at the picture's middle reaches the middle of the 640x480 screen.
        const auto [x, y] = host::test::ScreenPointOf(picture, 320, 240);
        ASSERT_TRUE(host::test::MovePointerOnScreen(session, x, y));
        ASSERT_TRUE(session.Click());
        EXPECT_TRUE(session.AwaitLog("smoke: click on the screen 320,240", 30)) << LogText(session.Log());
        // The pointer moved over the black bar stays on the picture's left edge.
        ASSERT_TRUE(session.Xdo({"mousemove_relative", "--sync", "--", std::to_string(c.barX - x), "0"}).has_value());
        auto where = session.Xdo({"getmouselocation"});
        ASSERT_TRUE(where.has_value());
        int px = -1;
        ASSERT_EQ(std::sscanf(where->c_str(), "x:%d", &px), 1) << *where;
        EXPECT_EQ(px, picture.x) << *where;
        ASSERT_TRUE(session.Click());
        EXPECT_TRUE(session.AwaitLog("smoke: click on the screen 0,240", 30)) << LogText(session.Log());
      }

      const int given = Count(session.Log(), "screen given back");
      ASSERT_TRUE(session.Key(giveBack));
      if (std::string(giveBack) == "q") break;
      ASSERT_TRUE(host::test::AwaitLayout(session, window, false)) << LogText(session.Log());
      EXPECT_EQ(Count(session.Log(), "screen given back"), given + 1);
      EXPECT_EQ(host::test::AwaitPlace(session, window, *before), *before);
    }
    ASSERT_TRUE(session.AwaitLog("smoke: destroyed"));
    auto r = session.End(false);
    EXPECT_EQ(r.exitCode, 3) << r.stderrText;
    EXPECT_EQ(Count(r.log, "screen given back"), 3) << LogText(r.log);
  }
}

// HOST_FULLSCREEN=0: the program takes the screen and its window stays a window.
TEST(FullScreen, HostFullscreenOffKeepsAProgramThatTakesTheScreenInAWindow) {
  host::test::VirtualDisplaySession session(HOST_SMOKE_EXE, {}, {{"HOST_FULLSCREEN", "0"}});
  if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
  ASSERT_TRUE(session.AwaitLog("smoke: created"));
  const std::string window = session.MainWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(host::test::AwaitLayout(session, window, false));
  std::optional<host::test::WindowPlace> before = host::test::PlaceOf(session, window);
  ASSERT_TRUE(before.has_value());
  ASSERT_TRUE(session.Key("f"));
  ASSERT_TRUE(session.AwaitLog("screen held by \"Smoke\""));
  // The 640x480 screen under the menu bar, in a window of that size where it stood.
  const host::test::WindowPlace grown{before->x, before->y, 640, 499};
  EXPECT_EQ(host::test::AwaitPlace(session, window, grown), grown);
  for (const std::string& line : session.Log()) EXPECT_EQ(line.find("full screen"), std::string::npos) << line;
  ASSERT_TRUE(session.Key("q"));
  auto r = session.End(false);
  EXPECT_EQ(r.exitCode, 3) << r.stderrText;
}
