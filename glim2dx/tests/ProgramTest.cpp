// The real program, run headless on a copy of its sample data set.
#include <algorithm>
#include <filesystem>

#include "glim2dx/tests/GlimTest.h"
#include "host/sound.h"
#include "platform/DDraw.h"
#include "platform/SampleDecoders.h"
#include "tools/glim2dx/Art.h"

namespace fs = std::filesystem;

namespace {

bool HasLine(const std::vector<std::string>& log, const std::string& line) {
  for (const std::string& l : log)
    if (l == line) return true;
  return false;
}

host::test::RunResult RunOn(const std::string& dir, std::map<std::string, std::string> env = {}) {
  env["HOST_PROGRAM_DIR"] = dir;
  if (!env.count("HOST_EXIT_AFTER_MS")) env["HOST_EXIT_AFTER_MS"] = "3000";
  return host::test::RunProgram(DX_PROGRAM_EXE, {}, env);
}

}  // namespace

TEST(Program, StartsOnTheSampleDataAndEndsWithCodeZero) {
  std::string dir = host::test::TempDir("program-sample");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  auto r = RunOn(dir);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_FALSE(r.log.empty());
  EXPECT_EQ(r.log.back(), "ExitProcess 0");
  // The settings were read and written back.
  std::string ini = glimtest::ReadFile(fs::path(dir) / "glimmer.ini");
  EXPECT_NE(ini.find("Music Volume=100"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Memory]"), std::string::npos) << ini;
}

TEST(Program, AFatalErrorAtStartIsShownAndBecomesTheExitCode) {
  struct Case {
    const char* remove;
    int code;
    const char* box;
  } cases[] = {
      {"disc1/zq2/index", 4, "Cannot find the file index!"},
      {"disc1/zq2/master.dat", 4, "Cannot find the file master.dat!"},
      {"disc1/zq2/volume", 14, "Marrowick cannot locate the Marrowick CD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remove);
    std::string dir = host::test::TempDir("program-fatal");
    glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
    fs::remove(fs::path(dir) / c.remove);
    auto r = RunOn(dir);
    EXPECT_EQ(r.exitCode, c.code) << r.stderrText;
    EXPECT_TRUE(HasLine(r.log, std::string("MessageBox caption=\"Marrowick 2\" type=0x30 answer=ok text=\"") + c.box +
                                   "\""));
    EXPECT_EQ(r.log.back(), "ExitProcess " + std::to_string(c.code));
  }
}

namespace {

bool HasPrefix(const std::vector<std::string>& log, const std::string& start) {
  for (const std::string& l : log)
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

host::test::RunResult RunScript(const std::string& name, const std::string& script) {
  std::string dir = host::test::TempDir(name);
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  std::string file = dir + "/script.txt";
  glimdata::WriteBytes(file, std::vector<uint8_t>(script.begin(), script.end()));
  return RunOn(dir, {{"HOST_SCRIPT", file}, {"HOST_EXIT_AFTER_MS", "5000"}});
}

}  // namespace

TEST(Program, TheTypedQuitWordEndsTheProgramAtOnce) {
  auto r = RunScript("program-quit", "1000 keydown ALT\n1100 key Q U I T\n1200 keyup ALT\n");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(HasPrefix(r.log, "exit after"));  // it ended before the run control
  EXPECT_EQ(r.log.back(), "ExitProcess 0");
}

TEST(Program, AltF4AndOtherInputDoNotCloseTheWindow) {
  auto r = RunScript("program-altf4",
                     "500 keydown ALT\n600 key F4\n700 key Q I T\n800 keyup ALT\n"
                     "900 click 100 100\n1000 dblclick 200 200 right\n1100 key ESC SPACE F1 PGUP\n"
                     "1200 sysmenu 1000\n1400 dlgpress 1\n1500 minimize\n2000 restore\n");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("host: script"), std::string::npos) << r.stderrText;
  EXPECT_TRUE(HasPrefix(r.log, "exit after"));
}

TEST(Program, ClosingTheWindowEndsTheRunAndWritesTheSettings) {
  auto r = RunScript("program-close", "800 close\n");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(HasPrefix(r.log, "exit after"));
}

TEST(Program, StartsWithTheSecondDiscInTheDrive) {
  std::string dir = host::test::TempDir("program-disc2");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  auto r = RunOn(dir, {{"HOST_DRIVE_D", dir + "/disc2,cdrom,MARROWICK2"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.log.back(), "ExitProcess 0");
}

TEST(Program, TheScreenIsSetUpClearedAndGivenBackAtTheEnd) {
  std::string dir = host::test::TempDir("program-display");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  std::string script = dir + "/script.txt";
  std::string events = "400 losesurfaces\n800 close\n";
  glimdata::WriteBytes(script, std::vector<uint8_t>(events.begin(), events.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", script},
                       {"HOST_SCREENSHOT", dir + "/screen.bmp,300"},
                       {"HOST_DDRAW_PITCH_PAD", "16"},
                       {"HOST_EXIT_AFTER_MS", "5000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(HasPrefix(r.log, "MessageBox caption=\"Marrowick II\""));
  // The game's mode at the start, the desktop's when the window goes.
  EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "ddraw: display mode 640x480x8"), 2);
  auto bmp = glimdata::ReadBytes(fs::path(dir) / "screen-300.bmp");
  ASSERT_GE(bmp.size(), 54u + 1024u + 640u * 480u);
  EXPECT_EQ(bmp[18] | bmp[19] << 8, 640);
  EXPECT_EQ(bmp[22] | bmp[23] << 8, 480);
  // Above and below the play area, where the harbour fades in, the screen is cleared.
  const long bits = bmp[10] | bmp[11] << 8;
  const long band = 640L * kPlayAreaTop;
  EXPECT_EQ(std::count(bmp.begin() + bits, bmp.begin() + bits + band, 0), band);
  EXPECT_EQ(std::count(bmp.end() - band, bmp.end(), 0), band);
}

// With a real window on a display that then goes away, or sent SIGTERM: the program
// ends soundly (no crash, no spinning).
TEST(Program, ALostDisplayOrSigtermEndsTheProgram) {
  std::string dir = host::test::TempDir("program-lost-display");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  using host::test::EndFromOutside;
  for (EndFromOutside how : {EndFromOutside::kDisplayLost, EndFromOutside::kTerminate}) {
    bool skipped = false;
    host::test::RunResult r =
        host::test::RunOnVirtualDisplay(DX_PROGRAM_EXE, {}, {{"HOST_PROGRAM_DIR", dir}, {"HOST_EXIT_AFTER_MS", "120000"}},
                                        how, &skipped);
    if (skipped) GTEST_SKIP() << "no virtual display can start here";
    EXPECT_EQ(host::test::FaultInEndingFromOutside(r, how), "");
  }
}

TEST(Program, TheMasterScriptEntersTheHarbourWhichFadesIn) {
  std::string dir = host::test::TempDir("program-harbour");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  auto r = RunOn(dir, {{"HOST_SCREENSHOT", dir + "/h.bmp,200,2000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 early, late;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/h-200.bmp", early));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/h-2000.bmp", late));
  const glimdata::IndexedPicture views[2] = {glimdata::HarbourView(0), glimdata::HarbourView(1)};
  // The lead actor stands on the quay: his colours and the place's name aside, the
  // harbour shows.
  auto matches = [&](const host::test::Bmp8& shot, const glimdata::IndexedPicture& view) {
    for (int y = 0; y < kPlayAreaRows; ++y)
      for (int x = 0; x < 640; ++x)
        if (const int i = shot.Index(x, y + kPlayAreaTop);
            i != view.At(x, y) && i < glimdata::kLeadFirst && i != glimdata::kGlyphColour)
          return false;
    return true;
  };
  // At 2 s the harbour stands at its full colours, one of its two glint frames showing.
  EXPECT_TRUE(matches(late, views[0]) || matches(late, views[1]));
  const std::vector<uint32_t> palette = glimdata::HarbourPalette();
  int full = 0, fading = 0;
  for (int i = 1; i <= glimdata::kHarbourColours; ++i) {
    if (i == glimdata::kTalkEntry) continue;
    std::vector<uint8_t> a = early.Entry(i), b = late.Entry(i);
    const uint32_t at200 = a[0] | a[1] << 8 | a[2] << 16, at2000 = b[0] | b[1] << 8 | b[2] << 16;
    full += at2000 == palette[i - 1];
    // Fading in: darker than the picture's colour, each channel at most its own.
    fading += at200 != palette[i - 1] && a[0] <= (palette[i - 1] & 0xFF) && a[1] <= (palette[i - 1] >> 8 & 0xFF) &&
              a[2] <= (palette[i - 1] >> 16 & 0xFF);
  }
  EXPECT_EQ(full, glimdata::kHarbourColours - 1);
  EXPECT_GT(fading, 0);
  EXPECT_TRUE(matches(early, views[0]) || matches(early, views[1]));
}

namespace {

// The frames of a 16-bit stereo WAVE file as the host's capture writes it.
std::vector<int16_t> CapturedFrames(const std::string& path) {
  std::vector<uint8_t> bytes = glimdata::ReadBytes(path);
  std::vector<int16_t> out;
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) out.push_back(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8));
  return out;
}

}  // namespace

TEST(Program, TheCaptureHoldsTheHarboursMusicFromItsStartOrSilence) {
  struct Case {
    const char* road;
    bool noSound;
  } cases[] = {{"sound on", false}, {"No Sound=yes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    std::string dir = host::test::TempDir("program-music");
    glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
    if (c.noSound) {
      std::string ini = glimtest::ReadFile(fs::path(dir) / "glimmer.ini");
      ini.insert(ini.find('\n') + 1, "No Sound=yes\n");
      glimdata::WriteBytes(fs::path(dir) / "glimmer.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    }
    auto r = RunOn(dir, {{"HOST_AUDIO_CAPTURE", dir + "/out.wav"}});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    // Without sound nothing is mixed: the capture is empty, or silence.
    const std::vector<int16_t> frames = CapturedFrames(dir + "/out.wav");
    size_t start = 0;
    while (start < frames.size() && frames[start] == 0) ++start;
    if (c.noSound) {
      EXPECT_EQ(start, frames.size());
      continue;
    }
    ASSERT_GT(frames.size(), 2u * 22050 * 2);
    // The first second of segment 0, as the mixer plays it at its own rate (the music's).
    std::vector<uint8_t> mus = glimdata::ReadBytes(fs::path(dir) / "disc1" / "zq2" / "harbour.mus");
    std::vector<int16_t> segment(glimdata::kHarbourSegment0Bytes / 2 + kBlockSamples);
    DecoderState s{};
    DecodeBlocks8(segment.data(), mus.data(), static_cast<int>(glimdata::MusicBytes(glimdata::kHarbourSegment0Bytes) / 33), &s);
    size_t first = 0;
    while (segment[first] == 0) ++first;
    static_assert(host::kMixerRate == 22050, "the music plays at the mixer's rate");
    const size_t from = start / 2 - first;
    ASSERT_LE(2 * (from + 22050), frames.size());
    int differ = 0;
    for (size_t i = 0; i < 22050; ++i)
      differ += frames[2 * (from + i)] != segment[i] || frames[2 * (from + i) + 1] != segment[i];
    EXPECT_EQ(differ, 0);
  }
}

namespace {

// The program's screens with the pointer on the door (x, y) at 2 s, and away at 2.6 s.
void PointAtTheDoorAndAway(const std::string& name, int x, int y, host::test::Bmp8& on, host::test::Bmp8& off) {
  std::string dir = host::test::TempDir(name);
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  const std::string script = "1500 mousemove " + std::to_string(x) + " " + std::to_string(y) + "\n2000 screenshot " +
                             dir + "/on.bmp\n2100 mousemove 500 60\n" + "2600 screenshot " + dir + "/off.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/on.bmp", on));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/off.bmp", off));
}

}  // namespace

TEST(Program, PointingAtTheHarboursDoorBrightensItAndPointingAwayGivesItsColoursBack) {
  host::test::Bmp8 on, off;
  ASSERT_NO_FATAL_FAILURE(PointAtTheDoorAndAway("program-door", 62, 240, on, off));
  const std::vector<uint32_t> bright = glimdata::HarbourBrightPalette(), normal = glimdata::HarbourPalette();
  int brightOn = 0, normalOff = 0;
  for (int i = 1; i <= glimdata::kHarbourColours; ++i) {
    if (i == glimdata::kTalkEntry) continue;
    std::vector<uint8_t> a = on.Entry(i), b = off.Entry(i);
    brightOn += static_cast<uint32_t>(a[0] | a[1] << 8 | a[2] << 16) == bright[i - 1];
    normalOff += static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16) == normal[i - 1];
  }
  EXPECT_EQ(brightOn, glimdata::kHarbourColours - 1);
  EXPECT_EQ(normalOff, glimdata::kHarbourColours - 1);
}

namespace {

// Where the lead actor's colours show in the play area: left, top, right, bottom (all -1
// when nowhere).
struct Box {
  int left = -1, top = -1, right = -1, bottom = -1;
};
Box LeadActorBox(const host::test::Bmp8& shot) {
  Box b;
  for (int y = 0; y < kPlayAreaRows; ++y)
    for (int x = 0; x < 640; ++x) {
      const int i = shot.Index(x, y + kPlayAreaTop);
      if (i < glimdata::kLeadFirst || i >= glimdata::kLeadFirst + glimdata::kLeadColours) continue;
      if (b.left < 0 || x < b.left) b.left = x;
      if (b.top < 0) b.top = y;
      b.right = std::max(b.right, x);
      b.bottom = y;
    }
  return b;
}

}  // namespace

TEST(Program, TheLeadActorWalksFromTheQuaysLowerLeftRoundTheCrateToItsUpperRight) {
  std::string dir = host::test::TempDir("program-walk");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  auto r = RunOn(dir, {{"HOST_SCREENSHOT", dir + "/w.bmp,1500,3300,8000"}, {"HOST_EXIT_AFTER_MS", "9000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 start, middle, end;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/w-1500.bmp", start));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/w-3300.bmp", middle));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/w-8000.bmp", end));
  // Standing at (40, 410) at scale 1: 16 by 40 (his coat a pixel in from either side),
  // his feet on the point.
  const Box a = LeadActorBox(start);
  EXPECT_EQ(a.left, 40 - glimdata::LeadWidth(1) / 2 + 1);
  EXPECT_EQ(a.right, 40 + glimdata::LeadWidth(1) / 2 - 2);
  EXPECT_EQ(a.bottom, 410);
  EXPECT_EQ(a.bottom - a.top + 1, glimdata::LeadHeight(1));
  // On the way: between the two, clear of the crate.
  const Box b = LeadActorBox(middle);
  ASSERT_GE(b.left, 0);
  EXPECT_GT(b.left + 8, a.left);
  EXPECT_LT(b.bottom, a.bottom);
  EXPECT_GT(b.bottom, 275);
  EXPECT_FALSE(b.bottom >= glimdata::kCrateTop && b.bottom <= glimdata::kCrateBottom &&
               b.left + 6 >= glimdata::kCrateLeft && b.left + 6 <= glimdata::kCrateRight);
  // Standing past the crate at (330, 275), drawn at scale 2 up there.
  const Box c = LeadActorBox(end);
  EXPECT_EQ(c.left, 330 - glimdata::LeadWidth(2) / 2 + 1);
  EXPECT_EQ(c.right, 330 + glimdata::LeadWidth(2) / 2 - 2);
  EXPECT_EQ(c.bottom, 275);
  EXPECT_EQ(c.bottom - c.top + 1, glimdata::LeadHeight(2));
}

TEST(Program, AClickOnTheQuayWalksTheLeadActorThere) {
  std::string dir = host::test::TempDir("program-click");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // While he walks round the crate, a click on the quay's foot takes him there instead.
  const std::string script = "3900 mousemove 100 420\n4000 click 100 420\n7000 screenshot " + dir + "/there.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "7500"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 there;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/there.bmp", there));
  const Box b = LeadActorBox(there);
  EXPECT_EQ(b.left, 100 - glimdata::LeadWidth(1) / 2 + 1);
  EXPECT_EQ(b.right, 100 + glimdata::LeadWidth(1) / 2 - 2);
  EXPECT_EQ(b.bottom, 420);
}

TEST(Program, AClickOnTheDoorSwingsItOpenWithACreakAndGoesThroughToTheFen) {
  std::string dir = host::test::TempDir("program-door-click");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  const std::string script = "1400 mousemove 62 230\n1500 click 62 230\n2700 screenshot " + dir + "/opening.bmp\n6500 screenshot " + dir +
                             "/fen.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "7000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 opening, fen;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/opening.bmp", opening));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/fen.bmp", fen));
  // The harbour's door is all wood; a frame of the film shows the dark hall behind it.
  int dark = 0;
  for (int y = glimdata::kDoorTop; y <= glimdata::kDoorBottom; ++y)
    for (int x = glimdata::kDoorLeft; x <= glimdata::kDoorRight; ++x)
      dark += opening.Index(x, y + kPlayAreaTop) == glimdata::kDoorwayDark;
  EXPECT_GT(dark, 0);
  EXPECT_LT(dark, glimdata::kDoorWidth * glimdata::kDoorHeight);
  // Then the fen, the lead actor standing on it.
  const glimdata::IndexedPicture view = glimdata::FenPicture();
  int differ = 0;
  for (int y = 0; y < kPlayAreaRows; ++y)
    for (int x = 0; x < 640; ++x) {
      const int i = fen.Index(x, y + kPlayAreaTop);
      differ += i != view.At(x, y) && i < glimdata::kLeadFirst;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(LeadActorBox(fen).bottom, 380);
}

namespace {

// Whether the icon `object` (either frame of its film) shows with its top-left corner at
// (x, y) of the play area.
bool ShowsIcon(const host::test::Bmp8& shot, const std::string& object, int x, int y) {
  for (int frame : {0, 1}) {
    const glimdata::IndexedPicture icon = glimdata::IconPicture(object, frame);
    bool all = true;
    for (int py = 0; py < icon.height && all; ++py)
      for (int px = 0; px < icon.width && all; ++px)
        if (const uint8_t c = icon.At(px, py)) all = shot.Index(x + px, y + py + kPlayAreaTop) == c;
    if (all) return true;
  }
  return false;
}

int CountIndex(const host::test::Bmp8& shot, uint8_t index, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) n += shot.Index(x, y + kPlayAreaTop) == index;
  return n;
}

}  // namespace

TEST(Program, TheSatchelOpensItsInventoryWhoseKeyIsTakenAndDroppedOnTheMapsCell) {
  std::string dir = host::test::TempDir("program-satchel");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // The satchel on the quay; then the key's cell, the map's cell (the key taken, the map
  // shows in the first cell), and a click outside the window. A single click acts once
  // the time for a double click has passed.
  // The key's line on taking it holds the player's control for its time (1.2 s).
  const std::string script = "1400 mousemove 310 304\n1500 click 310 304\n2600 screenshot " + dir + "/open.bmp\n" +
                             "2700 mousemove 137 165\n2800 click 137 165\n3800 screenshot " + dir + "/held.bmp\n" +
                             "4400 click 137 165\n5400 screenshot " + dir + "/dropped.bmp\n" +
                             "5500 mousemove 500 60\n5600 click 500 60\n6500 screenshot " + dir + "/closed.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "6800"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 open, held, dropped, closed;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/open.bmp", open));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/held.bmp", held));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/dropped.bmp", dropped));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/closed.bmp", closed));
  // INV_1 at (100, 100), 3 x 2 icons: its frame's corners, its title and the key and map.
  const int right = 100 + glimdata::FrameWidthFor(3) - 1, bottom = 100 + glimdata::FrameHeightFor(2) - 1;
  EXPECT_EQ(open.Index(100, 100 + kPlayAreaTop), glimdata::kFrameColour);
  EXPECT_EQ(open.Index(right, bottom + kPlayAreaTop), glimdata::kFrameColour);
  int titlePixels = 0;
  for (char c : std::string("SATCHEL"))
    for (uint8_t p : glimdata::GlyphPicture(c).pixels) titlePixels += p != 0;
  EXPECT_EQ(CountIndex(open, glimdata::kGlyphColour, 110, 110, right - 10, 118), titlePixels);
  EXPECT_TRUE(ShowsIcon(open, "key", 112, 140));
  EXPECT_TRUE(ShowsIcon(open, "map", 164, 140));
  // Taken, the key leaves the window (the map moves up to the first cell).
  EXPECT_TRUE(ShowsIcon(held, "map", 112, 140));
  EXPECT_FALSE(ShowsIcon(held, "key", 164, 140));
  // Dropped on the map's cell: the key now follows the map.
  EXPECT_TRUE(ShowsIcon(dropped, "map", 112, 140));
  EXPECT_TRUE(ShowsIcon(dropped, "key", 164, 140));
  // Closed: the harbour again.
  EXPECT_NE(closed.Index(100, 100 + kPlayAreaTop), glimdata::kFrameColour);
  EXPECT_FALSE(ShowsIcon(closed, "map", 112, 140));
}

TEST(Program, PointingAtTheDoorShowsItsTagTextOverItAndPointingAwayTakesItOff) {
  host::test::Bmp8 on, off;
  ASSERT_NO_FATAL_FAILURE(PointAtTheDoorAndAway("program-door-tag", 62, 230, on, off));
  // "The harbour door" in the tag font, centred on the door's tag point (62, 200): 14
  // letters 5 wide and two spaces 4 wide, 1 apart, 93 wide from x 16, 7 rows high.
  int textPixels = 0;
  for (char c : std::string("THEHARBOURDOOR"))
    for (uint8_t p : glimdata::GlyphPicture(c).pixels) textPixels += p != 0;
  EXPECT_EQ(CountIndex(on, glimdata::kGlyphColour, 16, 200, 108, 206), textPixels);
  EXPECT_EQ(CountIndex(on, glimdata::kGlyphColour, 0, 190, 639, 199), 0);
  EXPECT_EQ(CountIndex(on, glimdata::kGlyphColour, 109, 200, 639, 206), 0);
  // The first letter stands at the text's left end.
  const std::vector<uint8_t> t = glimdata::GlyphPicture('T').pixels;
  for (int i = 0; i < 35; ++i)
    EXPECT_EQ(on.Index(16 + i % 5, 200 + i / 5 + kPlayAreaTop) == glimdata::kGlyphColour, t[static_cast<size_t>(i)] != 0)
        << i;
  EXPECT_EQ(CountIndex(off, glimdata::kGlyphColour, 0, 190, 639, 210), 0);
}
