// The heads-up display of the program run whole, headless: the intro's clicks start
// the match and a screenshot shows the display at its places.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/testing.h"
#include "PictureSupport.h"
#include "ProgramCopy.h"
#include "TestSupport.h"

namespace {

std::string Shot(int at, const std::string& dir, const std::string& name) {
  return std::to_string(at) + " screenshot " + dir + "/" + name + ".bmp\n";
}

// Pixels of the colour inside the rectangle.
int CountColour(const Picture& shot, uint32_t rgb, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += shot.At(x, y) == rgb;
  return n;
}

constexpr uint32_t kYellow = 0xFFFF00, kRed = 0xFF0000, kCyan = 0x00FFFF;

TEST(HudProgram, MatchShowsTheDisplayAtItsPlaces) {
  std::string dir = host::test::TempDir("hud-program");
  std::string script;
  for (int i = 0; i < 6; ++i) script += std::to_string(9000 + 600 * i) + " click 300 300\n";
  // The match starts at the last click; a quarter second on the skaters are still near
  // their own spots, apart.
  script += Shot(12250, dir, "start");
  script += Shot(15000, dir, "shown");
  // Full screen, so that the shots are the back buffer's pixels as they stand.
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {},
                                  {{"HOST_SCRIPT", WriteScript("hud-program-script", script)},
                                   {"HOST_EXIT_AFTER_MS", "16000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  Picture shown = ReadPicture(dir + "/shown.bmp");
  ASSERT_EQ(shown.width, 640);

  struct Place {
    const char* bitmap;
    int x, y;
    int bottom;  // rows of the bitmap that show; the rest lies under another element
  } places[] = {
      {"frdamgA", 0, 395, 38},  // team B's frame covers team A's last two rows
      {"frdamgB", 0, 433, 40},
      {"frradar", 500, 340, 120},
      {"frspeed", 0, 0, 24},
      {"frper", 250, 1, 56},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.bitmap);
    Picture bitmap = SampleBitmap(p.bitmap);
    ASSERT_GT(Opaque(bitmap), 0);
    EXPECT_EQ(KeyedMismatches(shown, bitmap, p.x, p.y, 0, p.bottom), 0);
  }
  // The scores "0" and the clock "5:00" in yellow, in their frames and at the top.
  struct Text {
    const char* name;
    int left, top, right, bottom;
    int least;
  } texts[] = {
      {"score A", 200, 402, 232, 418, 10},
      {"score B", 200, 453, 232, 469, 10},
      {"clock", 290, 7, 350, 26, 30},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.name);
    EXPECT_GE(CountColour(shown, kYellow, t.left, t.top, t.right, t.bottom), t.least);
  }
  // Blips of the other dromers on the radar, inside its ring, seen while they stand apart
  // near their own spots: later in play one may carry the rok, whose blip covers its
  // holder's, and the rok's line crosses the blips on its way. Dromer 1's colour is
  // matched into the team band, which the team colours repaint, so the mate (cyan) and
  // the far rival (red) are counted: each shows whole.
  Picture start = ReadPicture(dir + "/start.bmp");
  ASSERT_EQ(start.width, 640);
  EXPECT_EQ(CountColour(start, kCyan, 502, 342, 618, 458), 16);
  EXPECT_EQ(CountColour(start, kRed, 502, 342, 618, 458), 16);
}

// In a window with the developer keys, Q pauses: the menu bar comes back and the paused
// frame shows the pause text under the clock; Q again resumes, and the display stands
// where it stood before the pause, the whole client area the game's again.
TEST(HudProgram, PauseInAWindowShowsThePauseTextAndResumingPutsTheDisplayBack) {
  std::string dir = host::test::TempDir("hud-pause");
  std::string script;
  for (int i = 0; i < 6; ++i) script += std::to_string(9000 + 600 * i) + " click 300 300\n";
  script += Shot(12700, dir, "before");
  script += "12800 key Q\n";
  script += Shot(13300, dir, "paused");
  script += "14000 key Q\n";
  script += Shot(14500, dir, "resumed");
  script += "15000 close\n";
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {"-w", "-k"},
                                  {{"HOST_SCRIPT", WriteScript("hud-pause-script", script)},
                                   {"HOST_EXIT_AFTER_MS", "30000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  Picture before = ReadPicture(dir + "/before.bmp");
  Picture paused = ReadPicture(dir + "/paused.bmp");
  Picture resumed = ReadPicture(dir + "/resumed.bmp");
  ASSERT_EQ(before.width, 640);
  ASSERT_EQ(resumed.width, 640);
  // The menu bar and caption take their part of the window while paused.
  ASSERT_GT(paused.width, 0);
  EXPECT_LT(paused.height, 480);
  // The pause text reaches past the clock's frame on both sides, in yellow; nothing
  // yellow lies there while the match runs.
  EXPECT_GE(CountColour(paused, kYellow, 150, 20, 245, 50), 40);
  EXPECT_GE(CountColour(paused, kYellow, 390, 20, 480, 50), 40);
  EXPECT_EQ(CountColour(before, kYellow, 150, 20, 245, 50), 0);
  EXPECT_EQ(CountColour(resumed, kYellow, 150, 20, 245, 50), 0);
  // The clock's frame and the radar where a full-screen match has them, before the
  // pause and after it, and nothing left over along the top.
  struct Place {
    const char* bitmap;
    int x, y, bottom;
  } places[] = {{"frper", 250, 1, 56}, {"frradar", 500, 340, 120}};
  for (const Picture* shot : {&before, &resumed}) {
    SCOPED_TRACE(shot == &before ? "before" : "resumed");
    for (const Place& p : places) {
      SCOPED_TRACE(p.bitmap);
      EXPECT_EQ(KeyedMismatches(*shot, SampleBitmap(p.bitmap), p.x, p.y, 0, p.bottom), 0);
    }
    EXPECT_GE(CountColour(*shot, kYellow, 290, 7, 350, 26), 30);  // the clock "5:00"
  }
}

// A team file that puts a skater 4 x 10^12 units away: the radar keeps him at its edge,
// and the match starts and plays its frames as ever.
TEST(HudProgram, ASkaterFarAwayInTheTeamFileNeverFreezesTheMatch) {
  namespace fs = std::filesystem;
  const fs::path folder = ProgramCopy("hud-program-far");
  const fs::path exe = ProgramIn(folder);
  const fs::path team = folder / "Data" / "Vipers.tea";
  std::string text;
  {
    std::ifstream in(team, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string near = "SetMotionParams pos = 8.0 -40.0", far = "SetMotionParams pos = -4294967295999.0 -40.0";
  ASSERT_NE(text.find(near), std::string::npos);
  text.replace(text.find(near), near.size(), far);
  std::ofstream(team, std::ios::binary | std::ios::trunc) << text;
  const std::string dir = host::test::TempDir("hud-program-far-shots");
  std::string script;
  for (int i = 0; i < 6; ++i) script += std::to_string(9000 + 600 * i) + " click 300 300\n";
  script += Shot(15000, dir, "shown");
  auto r = host::test::RunProgram(exe.string(), {},
                                  {{"HOST_SCRIPT", WriteScript("hud-program-far-script", script)},
                                   {"HOST_MATCH_LOG", "1"},
                                   {"HOST_EXIT_AFTER_MS", "16000"},
                                   {"HOST_ATOM_DIR", (folder / "atoms").string()}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  EXPECT_GE(Count(r.log, "match t="), 5);
  Picture shown = ReadPicture(dir + "/shown.bmp");
  EXPECT_EQ(shown.width, 640);
  // The radar's art is drawn at its place.
  Picture radar = SampleBitmap("frradar");
  EXPECT_EQ(KeyedMismatches(shown, radar, 500, 340, 0, 120), 0);
}

}  // namespace
