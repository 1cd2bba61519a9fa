// The real program in a real window (the sdl backend on a virtual display), played
// with the display's own pointer and keyboard as a player would, on its sample data.
#include <cctype>
#include <functional>

#include "glim2dx/tests/GlimTest.h"
#include "glim2dx/tests/ShotSupport.h"
#include "glim2dx/tests/TextContrast.h"
#include "host/screentest.h"
#include "platform/DDraw.h"
#include "tools/glim2dx/Art.h"

namespace {

using Shot = host::test::Bmp8;

int CountIndex(const Shot& shot, uint8_t index, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) n += shot.Index(x, y + kPlayAreaTop) == index;
  return n;
}

using glimtest::GlyphPixels;
using glimtest::PointerAt;

// The icon of `object` with its top-left corner at (x, y) of the play area; the
// pointer may stand over it.
bool ShowsIcon(const Shot& shot, const std::string& object, int x, int y) {
  for (int frame : {0, 1}) {
    const glimdata::IndexedPicture p = glimdata::IconPicture(object, frame);
    bool all = true;
    for (int py = 0; py < p.height && all; ++py)
      for (int px = 0; px < p.width && all; ++px)
        if (const uint8_t c = p.At(px, py)) {
          const int i = shot.Index(x + px, y + py + kPlayAreaTop);
          all = i == c || i == glimdata::kPointerEdge || i == glimdata::kPointerFace || i == glimdata::kTrailerColour;
        }
    if (all) return true;
  }
  return false;
}

// A frame corner of an inventory or configuration window at (x, y) of the play area.
bool FrameAt(const Shot& shot, int x, int y) { return shot.Index(x, y + kPlayAreaTop) == glimdata::kFrameColour; }

std::vector<std::string> ShownCursors(const std::vector<std::string>& log) {
  std::vector<std::string> shown;
  for (const std::string& l : log)
    if (l.rfind("cursor ", 0) == 0) shown.push_back(l.substr(7));
  return shown;
}

using host::test::LogText;

// Pictures until one shows what `shows` looks for; false when none did in time.
bool Await(host::test::VirtualDisplaySession& session, const std::function<bool(const Shot&)>& shows, Shot* last,
           int timeoutSeconds = 60) {
  const std::string path = session.AwaitScreenshot(
      [&](const std::string& p) { return host::test::LoadBmp8(p, *last) && shows(*last); }, timeoutSeconds);
  return !path.empty();
}

// The harbour's door pixels that show the dark hall behind it (none while it is shut).
int DarkInTheDoor(const Shot& shot) {
  int dark = 0;
  for (int y = glimdata::kDoorTop; y <= glimdata::kDoorBottom; ++y)
    for (int x = glimdata::kDoorLeft; x <= glimdata::kDoorRight; ++x)
      dark += shot.Index(x, y + kPlayAreaTop) == glimdata::kDoorwayDark;
  return dark;
}

// A whole second of the program's clock: the host logs its frame count as each ends.
bool AwaitSecond(host::test::VirtualDisplaySession& session) {
  return session.AwaitLog("fps ") && session.AwaitLog("fps ");
}

}  // namespace

// The sample game in its window, the real pointer moved over it. The window's point is
// the play area's:
// the game's pointer stands at the mouse, drawn in the play area 24 rows down the
// screen, and no system pointer shows over it.
TEST(WindowTour, OnePointerTheCatsTagTheSatchelsKeyOnTheDoorAndTheSaveWindowWithPlainClicks) {
  const std::string dir = host::test::TempDir("window-tour");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {}, {{"HOST_PROGRAM_DIR", dir}});
  if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
  ASSERT_FALSE(session.MainWindow().empty());
  // The game takes the screen: the pointer is aimed at its picture as the full screen shows it.
  ASSERT_TRUE(host::test::AwaitLayout(session, session.MainWindow(), true)) << LogText(session.Log());
  ASSERT_TRUE(session.MovePointer(200, 150));
  ASSERT_TRUE(session.AwaitLog("cursor none")) << LogText(session.Log());
  Shot shot;
  // Once he has arrived and spoken, the player has control and the pointer shows.
  ASSERT_TRUE(Await(session, [](const Shot& s) { return PointerAt(s, 200, 150); }, &shot));

  // A click while the arrival's lines show only cuts them short: the tour waits for his
  // line at the end of his walk, and for it to go.
  ASSERT_TRUE(Await(
      session, [](const Shot& s) { return CountIndex(s, glimdata::kGlyphColour, 0, 0, 639, kPlayAreaRows - 1) == GlyphPixels("The tide is out."); },
      &shot));
  ASSERT_TRUE(Await(
      session, [](const Shot& s) { return CountIndex(s, glimdata::kGlyphColour, 0, 0, 639, kPlayAreaRows - 1) == 0; }, &shot));

  // Pointing at the cat on its bollard shows its tag text over it.
  ASSERT_TRUE(session.MovePointer(345, 405));
  const int catText = GlyphPixels("ACATONABOLLARD");
  EXPECT_TRUE(Await(
      session, [&](const Shot& s) { return CountIndex(s, glimdata::kTagGlyphColour, 294, 398, 396, 404) == catText; },
      &shot));

  // A plain click on the satchel opens its inventory, INV_1 at (100, 100): the key and
  // the map.
  ASSERT_TRUE(session.MovePointer(310, 304));
  ASSERT_TRUE(session.Click());
  ASSERT_TRUE(Await(
      session, [](const Shot& s) { return FrameAt(s, 100, 100) && ShowsIcon(s, "key", 112, 140); }, &shot))
      << LogText(session.Log());
  // A second of the program's own before the next click: no double click.
  ASSERT_TRUE(AwaitSecond(session));
  // A click on the key takes it: the map moves up to the first cell and the window stays
  // (the pointer, with the key, then goes aside so as not to cover it).
  ASSERT_TRUE(session.MovePointer(137, 165));
  ASSERT_TRUE(session.Click());
  ASSERT_TRUE(session.MovePointer(400, 320));
  ASSERT_TRUE(Await(
      session, [](const Shot& s) { return ShowsIcon(s, "map", 112, 140) && !ShowsIcon(s, "key", 164, 140); }, &shot));
  EXPECT_TRUE(FrameAt(shot, 100, 100));
  // Its line given, control comes back with the key on the pointer; a click on the sky
  // closes the window.
  ASSERT_TRUE(session.MovePointer(500, 60));
  ASSERT_TRUE(Await(session, [](const Shot& s) { return PointerAt(s, 500, 60); }, &shot));
  ASSERT_TRUE(session.Click());
  ASSERT_TRUE(Await(session, [](const Shot& s) { return !FrameAt(s, 100, 100); }, &shot));
  ASSERT_TRUE(AwaitSecond(session));

  // The key held over the door and clicked opens it: the dark hall shows behind it.
  ASSERT_TRUE(session.MovePointer(62, 230));
  ASSERT_TRUE(Await(
      session, [](const Shot& s) { return ShowsIcon(s, "key", 62 - glimdata::kIconSize / 2, 230 - glimdata::kIconSize / 2); },
      &shot));
  ASSERT_TRUE(session.Click());
  ASSERT_TRUE(Await(session, [](const Shot& s) { return DarkInTheDoor(s) > 0; }, &shot));

  // On the fen the pointer comes back. F1 opens the options menu at (144, 30); a plain
  // click on its second button, SAVE A GAME, opens the save window at (40, 16) in its
  // place.
  ASSERT_TRUE(Await(session, [](const Shot& s) { return PointerAt(s, 62, 230); }, &shot));
  ASSERT_TRUE(session.Key("F1"));
  ASSERT_TRUE(Await(session, [](const Shot& s) { return FrameAt(s, 144, 30); }, &shot));
  ASSERT_TRUE(session.MovePointer(322, 106));
  ASSERT_TRUE(session.Click());
  EXPECT_TRUE(Await(session, [](const Shot& s) { return FrameAt(s, 40, 16); }, &shot));

  // No system pointer showed over the game all the while.
  const std::vector<std::string> log = session.Log();
  EXPECT_EQ(ShownCursors(log), std::vector<std::string>{"none"}) << LogText(log);
  auto r = session.End();
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
}

// The same presses headless, each click with no move before it: the program reads the
// move and the press before its next tick, and the press acts where the pointer is now.
TEST(WindowTour, AClickRightAfterAMoveActsWhereThePointerIsNowNotWhereTheLastTickLeftIt) {
  const std::string dir = host::test::TempDir("press-at-once");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // The satchel, then the key's cell in its window; later F1 and SAVE A GAME.
  const std::string script = "6400 click 310 304\n7800 click 137 165\n8300 mousemove 400 320\n9000 screenshot " + dir +
                             "/taken.bmp\n" +
                             "10000 click 500 60\n10600 key F1\n10900 click 322 106\n11400 screenshot " + dir +
                             "/save.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {},
                                  {{"HOST_PROGRAM_DIR", dir}, {"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "11600"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  Shot taken, save;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/taken.bmp", taken));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/save.bmp", save));
  EXPECT_TRUE(FrameAt(taken, 100, 100));
  EXPECT_TRUE(ShowsIcon(taken, "map", 112, 140));
  EXPECT_FALSE(ShowsIcon(taken, "key", 164, 140));
  EXPECT_TRUE(FrameAt(save, 40, 16));
}
