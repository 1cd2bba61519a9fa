// The sample game on a real display: it takes the screen, so its window fills the X
// screen and shows the picture scaled with its shape kept; the real pointer over the
// scaled picture points at the game's own pixels.
#include <cctype>
#include <functional>
#include <string>

#include "glim2dx/tests/GlimTest.h"
#include "platform/DDraw.h"
#include "tools/glim2dx/Art.h"

namespace {

using Shot = host::test::Bmp8;

int GlyphPixels(const std::string& text) {
  int n = 0;
  for (char c : text)
    if (c != ' ')
      for (uint8_t p : glimdata::GlyphPicture(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))).pixels)
        n += p != 0;
  return n;
}

// The game's own pointer (either frame of the cursor film) with its tip at (x, y) of
// the play area.
bool PointerAt(const Shot& shot, int x, int y) {
  for (int frame : {0, 1}) {
    const glimdata::IndexedPicture p = glimdata::PointerPicture(frame);
    bool all = true;
    for (int py = 0; py < p.height && all; ++py)
      for (int px = 0; px < p.width && all; ++px)
        if (const uint8_t c = p.At(px, py)) all = shot.Index(x + px, y + py + kPlayAreaTop) == c;
    if (all) return true;
  }
  return false;
}

int TextPixels(const Shot& shot) {
  int n = 0;
  for (int y = 0; y < kPlayAreaRows; ++y)
    for (int x = 0; x < 640; ++x) n += shot.Index(x, y + kPlayAreaTop) == glimdata::kGlyphColour;
  return n;
}

bool Await(host::test::VirtualDisplaySession& session, const std::function<bool(const Shot&)>& shows) {
  Shot shot;
  return !session.AwaitScreenshot([&](const std::string& p) { return host::test::LoadBmp8(p, shot) && shows(shot); })
              .empty();
}

std::string LogText(const std::vector<std::string>& log) {
  std::string all;
  for (const std::string& l : log) all += l + "\n";
  return all;
}

}  // namespace

// On both screens: the window covers the screen, the screen shows the game's picture
// scaled into the middle with black bars, and the real pointer on the door's pixels
// of the scaled picture (not a little left of it) shows the door's tag.
TEST(FullScreen, TheWindowFillsTheScreenWithThePictureScaledAndThePointerFindsTheDoor) {
  for (const host::test::FullScreenCase& c : host::test::kFullScreenCases) {
    SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
    const std::string dir = host::test::TempDir("full-screen-" + std::to_string(c.screen.width));
    glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
    host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {}, {{"HOST_PROGRAM_DIR", dir}}, c.screen);
    if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
    const std::string window = session.MainWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(session.AwaitLog("view " + window + " full screen")) << LogText(session.Log());
    const host::test::WindowPlace whole{0, 0, c.screen.width, c.screen.height};
    EXPECT_EQ(session.AwaitPlace(window, whole), whole);

    // Once he has arrived and spoken the player has control; the screen shows the
    // picture with the game's pointer on it.
    const auto [awayX, awayY] = host::test::ScreenPointOf(c.picture, 200, 150);
    ASSERT_TRUE(session.MovePointerOnScreen(awayX, awayY));
    ASSERT_TRUE(Await(session, [](const Shot& s) { return TextPixels(s) == GlyphPixels("The tide is out."); }));
    ASSERT_TRUE(Await(session, [](const Shot& s) { return TextPixels(s) == 0; }));
    EXPECT_EQ(session.ScreenShowsPicture(c.picture), "");

    // The door spans columns 50-75 of the play area: at column 45 no tag shows, at its
    // middle "The harbour door" does.
    const int doorY = (glimdata::kDoorTop + glimdata::kDoorBottom) / 2;
    const auto [besideX, besideY] = host::test::ScreenPointOf(c.picture, 45, doorY + kPlayAreaTop);
    ASSERT_TRUE(session.MovePointerOnScreen(besideX, besideY));
    // The game's pointer stands there: no tag.
    ASSERT_TRUE(Await(session, [&](const Shot& s) { return PointerAt(s, 45, doorY); }));
    Shot beside;
    ASSERT_TRUE(host::test::LoadBmp8(session.Screenshot(), beside));
    EXPECT_EQ(TextPixels(beside), 0);
    const auto [doorX, doorScreenY] =
        host::test::ScreenPointOf(c.picture, (glimdata::kDoorLeft + glimdata::kDoorRight) / 2, doorY + kPlayAreaTop);
    ASSERT_TRUE(session.MovePointerOnScreen(doorX, doorScreenY));
    EXPECT_TRUE(Await(session, [](const Shot& s) { return TextPixels(s) == GlyphPixels("The harbour door"); }))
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
  EXPECT_EQ(session.AwaitPlace(window, middle), middle);
  EXPECT_EQ(session.ScreenShowsPicture(middle), "");
  for (const std::string& line : session.Log()) EXPECT_EQ(line.find("full screen"), std::string::npos) << line;
  auto r = session.End();
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
}
