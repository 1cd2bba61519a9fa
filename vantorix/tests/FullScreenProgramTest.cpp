// The game on a real display. Full screen, its default, it takes the screen: the window
// fills the X screen and shows the picture scaled with its shape kept, and real clicks
// on the scaled slides reach the game. The developer's pause keeps the screen: the menu
// bar comes back above the picture, still filling the screen, and its menus work by
// real clicks. With -w its window is sized for the screen, and the pause's menus work
// there at that scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "host/screentest.h"
#include "host/testing.h"
#include "host/windows.h"
#include "PictureSupport.h"
#include "TestSupport.h"

namespace {

using host::test::LogText;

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

// Menu grey in a rectangle of the window's canvas (program pixels, the menu bar's 19
// rows above the picture), as the screen shows it with the window's top left corner
// at `window`: the share of the screen pixels under it, in percent.
int MenuGreyShare(const host::test::ScreenImage& screen, const host::test::WindowPlace& window,
                  const host::test::ViewLayout& l, int left, int top, int width, int height) {
  const host::test::WindowPlace shown{window.x + l.x, window.y + l.y, l.width, l.height};
  const auto [x0, y0] = host::test::ScreenPointOf(shown, left, top, l.pictureWidth, l.pictureHeight);
  const auto [x1, y1] = host::test::ScreenPointOf(shown, left + width, top + height, l.pictureWidth, l.pictureHeight);
  return x1 > x0 && y1 > y0 ? 100 * MenuGrey(screen, x0, y0, x1 - x0, y1 - y0) / ((x1 - x0) * (y1 - y0)) : 0;
}

// The log's line for the window's layout while the match is paused: `kind` "full
// screen" or "window", and the canvas, menu bar included.
std::string PausedView(const std::string& window, const std::string& kind, int width, int height) {
  return "view " + window + " " + kind + ": " + std::to_string(width) + "x" + std::to_string(height) + " ";
}

// The match paused with Q: the menu bar shows above the picture, and a real click on
// File, the bar's first item, opens its menu below it over the paused picture (the
// strip left of its items' text turns menu grey); Esc closes it. `pausedView` is the
// layout's line while paused; the layout then in `paused`.
void PauseShowsTheMenusAndFileOpens(host::test::VirtualDisplaySession& session, const std::string& window,
                                    const std::string& pausedView, host::test::ViewLayout* paused) {
  ASSERT_TRUE(session.Key("q"));
  ASSERT_TRUE(session.AwaitLog(pausedView)) << LogText(session.Log());
  std::optional<host::test::ViewLayout> layout = host::test::LayoutOf(session, window);
  ASSERT_TRUE(layout.has_value());
  *paused = *layout;
  std::optional<host::test::WindowPlace> place = host::test::PlaceOf(session, window);
  ASSERT_TRUE(place.has_value());
  EXPECT_TRUE(AwaitScreen(session, [&](const host::test::ScreenImage& s) {
    return s.width > 0 && MenuGreyShare(s, *place, *layout, 200, 0, 400, 19) > 80;
  }));
  EXPECT_LT(MenuGreyShare(host::test::GrabScreen(session), *place, *layout, 3, 22, 16, 32), 20);
  ASSERT_TRUE(session.MovePointer(window, 10, 9));
  ASSERT_TRUE(session.Click());
  EXPECT_TRUE(AwaitScreen(session, [&](const host::test::ScreenImage& s) {
    return s.width > 0 && MenuGreyShare(s, *place, *layout, 3, 22, 16, 32) > 80;
  }));
  ASSERT_TRUE(session.Key("Escape"));
}

// Paused again, File and then its second item, Exit, end the game.
void ExitThroughTheMenu(host::test::VirtualDisplaySession& session, const std::string& window,
                        const std::string& pausedView) {
  ASSERT_TRUE(session.Key("q"));
  ASSERT_TRUE(session.AwaitLog(pausedView)) << LogText(session.Log());
  ASSERT_TRUE(session.MovePointer(window, 10, 9));
  ASSERT_TRUE(session.Click());
  ASSERT_TRUE(session.MovePointer(window, 30, 19 + 2 + 17 + 8));
  ASSERT_TRUE(session.Click());
}

// A slide takes no click in the first tenth of a second of the program's clock after
// it showed. The log's line for each second of that clock that ends: the second such
// line after the slide's picture comes a whole second after it.
void AwaitTheSlidesFirstTenth(host::test::VirtualDisplaySession& session) {
  for (int line = 0; line < 2; ++line) ASSERT_TRUE(session.AwaitLog("fps ")) << LogText(session.Log());
}

// The intro's six slides clicked through by real clicks at points of the picture as
// the screen shows it at `picture`.
void ClickThroughTheSlides(host::test::VirtualDisplaySession& session, const host::test::WindowPlace& picture) {
  ASSERT_TRUE(AwaitSlide(session, "DemoInt1"));
  for (int slide = 2; slide <= 6; ++slide) {
    SCOPED_TRACE(slide);
    AwaitTheSlidesFirstTenth(session);
    if (testing::Test::HasFatalFailure()) return;
    const auto [x, y] = host::test::ScreenPointOf(picture, 100 * slide, 300);
    ASSERT_TRUE(host::test::MovePointerOnScreen(session, x, y));
    ASSERT_TRUE(session.Click());
    ASSERT_TRUE(AwaitSlide(session, "DemoInt" + std::to_string(slide)));
  }
}

// The environment of a session that clicks through to the match: the match log on, so
// that its frame lines tell when the match runs.
std::map<std::string, std::string> WithTheMatchLog(const host::test::ScreenSize& screen) {
  return host::test::OnScreen(screen, {{"HOST_MATCH_LOG", "1"}});
}

// A click on the last slide starts the match; it runs once the match log writes its
// first frame line.
void StartTheMatch(host::test::VirtualDisplaySession& session) {
  AwaitTheSlidesFirstTenth(session);
  if (testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(session.Click());
  ASSERT_TRUE(session.AwaitLog("match t=")) << LogText(session.Log());
}

}  // namespace

// On both screens: the window covers the screen and shows the intro slides scaled
// into the middle with black bars; each real click on the scaled picture shows the
// next slide.
TEST(FullScreenProgram, TheGameFillsTheScreenAndRealClicksOnTheScaledSlidesReachIt) {
  for (const host::test::FullScreenCase& c : host::test::kFullScreenCases) {
    SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
    host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {"-k"}, host::test::OnScreen(c.screen, {}));
    if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
    ASSERT_EQ(host::test::AwaitScreenFilled(session, c.screen), "");
    ASSERT_TRUE(AwaitSlide(session, "DemoInt1"));
    EXPECT_EQ(host::test::ScreenShowsPicture(session, c.picture), "");
    ClickThroughTheSlides(session, c.picture);
    if (HasFatalFailure()) return;
    auto r = session.End();
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  }
}

// Q (with -k) pauses the match and the game keeps the screen: the window still covers
// it, now with the menu bar above the picture, scaled and centred the same way, and a
// click on File opens its menu there. Q resumes it, and after a second pause File's
// Exit ends the game, which gives the screen back once, as it ends.
TEST(FullScreenProgram, ThePauseKeepsTheScreenAndShowsTheMenusThere) {
  for (const host::test::FullScreenCase& c : host::test::kFullScreenCases) {
    SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
    host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {"-k"}, WithTheMatchLog(c.screen));
    if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
    const std::string window = session.MainWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(session.AwaitLog("view " + window + " full screen")) << LogText(session.Log());
    const host::test::WindowPlace whole{0, 0, c.screen.width, c.screen.height};
    ClickThroughTheSlides(session, c.picture);
    if (HasFatalFailure()) return;
    StartTheMatch(session);
    if (HasFatalFailure()) return;

    // Paused, the screen shows the menu bar's 19 rows above the picture's 480.
    const std::string pausedView = PausedView(window, "full screen", 640, 499);
    host::test::ViewLayout paused;
    PauseShowsTheMenusAndFileOpens(session, window, pausedView, &paused);
    if (HasFatalFailure()) return;
    EXPECT_EQ(host::test::PlaceOf(session, window), whole);
    // Centred, by the same rule: 499 rows stretched to the screen's 768, or twice their
    // size; the bars on either side differ by a pixel at most.
    const int rightBarOver = c.screen.width - paused.width - 2 * paused.x;
    const int lowerBarOver = c.screen.height - paused.height - 2 * paused.y;
    EXPECT_TRUE(rightBarOver == 0 || rightBarOver == 1) << rightBarOver;
    EXPECT_TRUE(lowerBarOver == 0 || lowerBarOver == 1) << lowerBarOver;
    EXPECT_EQ(paused.height, c.screen.height == 768 ? 768 : 998);

    // Resumed, the picture fills the screen as before.
    ASSERT_TRUE(session.Key("q"));
    ASSERT_TRUE(session.AwaitLog("view " + window + " full screen: 640x480 ")) << LogText(session.Log());
    EXPECT_EQ(host::test::PlaceOf(session, window), whole);

    ExitThroughTheMenu(session, window, pausedView);
    auto r = session.End(false);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText << LogText(r.log);
    EXPECT_EQ(Count(r.log, "screen given back"), 1) << LogText(r.log);
    // From the time it held the screen the window never showed as a window.
    const auto held = std::find_if(r.log.begin(), r.log.end(),
                                   [](const std::string& l) { return l.rfind("screen held by", 0) == 0; });
    EXPECT_EQ(Count(std::vector<std::string>(held, r.log.end()), "view " + window + " window"), 0) << LogText(r.log);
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

// -w -k on 1920 x 1080: the window at twice the picture's size; real clicks on the
// scaled slides start the match. The pause gives the window its caption and menu bar
// in the size it had, so they take their share of it; it stays where it was at the
// same scale, the menu bar shows above the picture, and File and Exit, clicked there,
// end the game.
TEST(FullScreenProgram, WindowedAtTwiceItsSizeThePausesMenusWorkByRealClicks) {
  const host::test::ScreenSize screen{1920, 1080};
  host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {"-w", "-k"}, WithTheMatchLog(screen));
  if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
  const std::string window = session.MainWindow();
  ASSERT_FALSE(window.empty());
  const host::test::WindowPlace place{320, 60, 1280, 960};
  ASSERT_EQ(host::test::AwaitPlace(session, window, place), place);
  ClickThroughTheSlides(session, place);
  if (HasFatalFailure()) return;
  StartTheMatch(session);
  if (HasFatalFailure()) return;
  // The 640 x 480 the window had, less the frame and caption around the client area
  // and the menu bar above it.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRect(&frame, WS_CAPTION, FALSE);
  const int canvasWidth = 640 - (frame.right - frame.left), canvasHeight = 480 - (frame.bottom - frame.top);
  const std::string pausedView = PausedView(window, "window", canvasWidth, canvasHeight);
  host::test::ViewLayout paused;
  PauseShowsTheMenusAndFileOpens(session, window, pausedView, &paused);
  if (HasFatalFailure()) return;
  EXPECT_EQ(paused.width, 2 * canvasWidth);
  EXPECT_EQ(paused.height, 2 * canvasHeight);
  const host::test::WindowPlace pausedPlace{320, 60, 2 * canvasWidth, 2 * canvasHeight};
  EXPECT_EQ(host::test::AwaitPlace(session, window, pausedPlace), pausedPlace);
  ASSERT_TRUE(session.Key("q"));
  ASSERT_TRUE(session.AwaitLog("view " + window + " window: 640x480 ")) << LogText(session.Log());
  EXPECT_EQ(host::test::AwaitPlace(session, window, place), place);
  ExitThroughTheMenu(session, window, pausedView);
  auto r = session.End(false);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText << LogText(r.log);
}
