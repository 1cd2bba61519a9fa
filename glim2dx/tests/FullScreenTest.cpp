// The sample game on a real display: it takes the screen, so its window fills the X
// screen and shows the picture scaled with its shape kept; the real pointer over the
// scaled picture points at the game's own pixels.
#include <cctype>
#include <functional>
#include <string>

#include "glim2dx/tests/GlimTest.h"
#include "glim2dx/tests/ShotSupport.h"
#include "glim2dx/tests/TextContrast.h"
#include "host/screentest.h"
#include "platform/DDraw.h"
#include "tools/glim2dx/Art.h"

namespace {

using Shot = host::test::Bmp8;
using glimtest::GlyphPixels;

// Pixels of the play area in a text colour: the talk font's or the tag font's.
int TextPixels(const Shot& shot, uint8_t colour) {
  int n = 0;
  for (int y = 0; y < kPlayAreaRows; ++y)
    for (int x = 0; x < 640; ++x) n += shot.Index(x, y + kPlayAreaTop) == colour;
  return n;
}

bool Await(host::test::VirtualDisplaySession& session, const std::function<bool(const Shot&)>& shows) {
  Shot shot;
  return !session.AwaitScreenshot([&](const std::string& p) { return host::test::LoadBmp8(p, shot) && shows(shot); })
              .empty();
}

using host::test::LogText;

// The window covers the screen; once he has arrived and spoken the player has control,
// and the screen shows the picture scaled, with the game's pointer on it.
void AwaitControlOnTheFullScreen(host::test::VirtualDisplaySession& session, const host::test::FullScreenCase& c) {
  ASSERT_EQ(host::test::AwaitScreenFilled(session, c.screen), "");
  const auto [awayX, awayY] = host::test::ScreenPointOf(c.picture, 200, 150);
  ASSERT_TRUE(host::test::MovePointerOnScreen(session, awayX, awayY));
  ASSERT_TRUE(Await(session, [](const Shot& s) { return TextPixels(s, glimdata::kGlyphColour) == GlyphPixels("The tide is out."); }));
  ASSERT_TRUE(Await(session, [](const Shot& s) { return TextPixels(s, glimdata::kGlyphColour) == 0; }));
  EXPECT_EQ(host::test::ScreenShowsPicture(session, c.picture), "");
}

}  // namespace

// On both screens: the window covers the screen, and the screen shows the game's
// picture scaled into the middle with black bars.
TEST(FullScreen, TheWindowFillsTheScreenWithThePictureScaled) {
  for (const host::test::FullScreenCase& c : host::test::kFullScreenCases) {
    SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
    const std::string dir = host::test::TempDir("full-screen-" + std::to_string(c.screen.width));
    glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
    host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {}, host::test::OnScreen(c.screen, {{"HOST_PROGRAM_DIR", dir}}));
    if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
    AwaitControlOnTheFullScreen(session, c);
    if (HasFatalFailure()) return;

    auto r = session.End();
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  }
}

// On both screens: the real pointer moved over the scaled picture puts the game's
// pointer on the door's pixels, and that shows the door's tag.
TEST(FullScreen, ThePointerOnTheScaledPictureFindsTheDoor) {
  for (const host::test::FullScreenCase& c : host::test::kFullScreenCases) {
    SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
    const std::string dir = host::test::TempDir("full-screen-" + std::to_string(c.screen.width));
    glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
    host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {}, host::test::OnScreen(c.screen, {{"HOST_PROGRAM_DIR", dir}}));
    if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
    AwaitControlOnTheFullScreen(session, c);
    if (HasFatalFailure()) return;

    // The game reads the mouse as a point of the play area, which starts 24 rows down
    // the screen, and draws its pointer there: the real pointer at the screen point of
    // program pixel (x, y) puts the game's at (x, y) of the play area. Here that is the
    // door's middle (columns 50-75 of the play area).
    const int doorX = (glimdata::kDoorLeft + glimdata::kDoorRight) / 2;
    const int doorY = (glimdata::kDoorTop + glimdata::kDoorBottom) / 2;
    const auto [screenX, screenY] = host::test::ScreenPointOf(c.picture, doorX, doorY);
    ASSERT_TRUE(host::test::MovePointerOnScreen(session, screenX, screenY));
    EXPECT_TRUE(Await(session, [&](const Shot& s) { return glimtest::PointerAt(s, doorX, doorY); }))
        << LogText(session.Log());
    // Counted where the text stands (the door's tag point is 62, 200), so that the
    // pointer over the door does not count.
    EXPECT_TRUE(Await(session, [](const Shot& s) {
      int n = 0;
      for (int y = 200; y <= 206; ++y)
        for (int x = 16; x <= 108; ++x) n += s.Index(x, y + kPlayAreaTop) == glimdata::kTagGlyphColour;
      return n == GlyphPixels("THEHARBOURDOOR");
    }))
        << LogText(session.Log());
    auto r = session.End();
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  }
}

// HOST_FULLSCREEN=0 keeps the game in a window of its own size in the middle of the screen.
TEST(FullScreen, HostFullscreenOffKeepsTheGameInAWindow) {
  const std::string dir = host::test::TempDir("full-screen-off");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {}, {{"HOST_PROGRAM_DIR", dir}, {"HOST_FULLSCREEN", "0"}});
  if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
  const std::string window = session.MainWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(session.AwaitLog("screen held by"));
  const host::test::WindowPlace middle{192, 144, 640, 480};
  EXPECT_EQ(host::test::AwaitPlace(session, window, middle), middle);
  EXPECT_EQ(host::test::ScreenShowsPicture(session, middle), "");
  for (const std::string& line : session.Log()) EXPECT_EQ(line.find("full screen"), std::string::npos) << line;
  auto r = session.End();
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
}
