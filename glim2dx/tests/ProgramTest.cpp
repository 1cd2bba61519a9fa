// The real program, run headless on a copy of its sample data set.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>

#include "glim2dx/tests/GlimTest.h"
#include "glim2dx/tests/TextContrast.h"
#include "host/stoptest.h"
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
  // Alt+F4 asks the quit question, whose left button (at 256-300, 155-196 on the screen)
  // answers no.
  auto r = RunScript("program-altf4",
                     "500 keydown ALT\n600 key F4\n700 key Q I T\n800 keyup ALT\n850 mousemove 278 175\n870 click 278 175\n"
                     "880 mousemove 100 100\n900 click 100 100\n950 mousemove 200 200\n1000 dblclick 200 200 right\n"
                     "1100 key ESC SPACE F1 PGUP\n"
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

// SIGTERM ends the engine as its window's closing does: the settings written, the
// desktop's display mode back, exit code 0.
TEST(Program, SigtermEndsTheEngineAsItsWindowClosingDoes) {
  std::string dir = host::test::TempDir("program-sigterm");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  auto r = host::test::RunAndSignal(DX_PROGRAM_EXE, {},
                                    {{"HOST_PROGRAM_DIR", dir},
                                     {"HOST_SCREENSHOT", dir + "/h.bmp,2000"},
                                     {"HOST_EXIT_AFTER_MS", "120000"}},
                                    "h-2000.bmp written", SIGTERM);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(HasLine(r.log, "SIGTERM: the program's shut-down"));
  ASSERT_FALSE(r.log.empty());
  EXPECT_EQ(r.log.back(), "ExitProcess 0");
  // The mode set at start, then the desktop's again on the way out.
  EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "ddraw: display mode 640x480x8"), 2);
  std::string ini = glimtest::ReadFile(fs::path(dir) / "glimmer.ini");
  EXPECT_NE(ini.find("[Memory]"), std::string::npos) << ini;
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
  // The lead actor stands on the quay: his colours, the gull's (both above the harbour's)
  // and the place's name aside, the harbour shows.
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
  // The harbour's scene process flies the gull over the sky, clear of the place's name.
  int gull = 0, outside = 0;
  for (int y = 0; y < kPlayAreaRows; ++y)
    for (int x = 0; x < 640; ++x)
      if (glimdata::IsGullColour(late.Index(x, y + kPlayAreaTop))) {
        ++gull;
        outside += x < 390 || x > 555 || y < 110 || y > 130;
      }
  EXPECT_GT(gull, 0);
  EXPECT_EQ(outside, 0);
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

// Where the heron wading along the back of the pond stands in a picture of the fen:
// its picture (either step, facing right or mirrored) shows whole at `left`, and every
// other pixel of the strip it wades in is the fen's own, but where a text lies over it. Its feet move from
// kHeronFootX to kHeronWade further on and back; the mirrored picture's anchor is
// its width less one less the anchor from the left.
struct HeronSeen {
  bool whole = false;
  bool mirrored = false;
  int left = -1;
};
const Box kHeronStrip{glimdata::kHeronFootX - (glimdata::kHeronWidth - 1 - glimdata::kHeronAnchorX),
                      glimdata::kHeronFootY - glimdata::kHeronAnchorY,
                      glimdata::kHeronFootX + glimdata::kHeronWade + glimdata::kHeronWidth - 1 - glimdata::kHeronAnchorX,
                      glimdata::kHeronFootY - glimdata::kHeronAnchorY + glimdata::kHeronHeight - 1};
HeronSeen FindHeron(const host::test::Bmp8& shot, const glimdata::IndexedPicture& fen) {
  const int top = kHeronStrip.top;
  for (bool mirrored : {false, true})
    for (int frame : {0, 1}) {
      glimdata::IndexedPicture p = glimdata::HeronPicture(frame);
      if (mirrored) p = glimdata::Mirrored(p);
      for (int left = kHeronStrip.left; left + p.width - 1 <= kHeronStrip.right; ++left) {
        bool whole = true;
        for (int y = kHeronStrip.top; y <= kHeronStrip.bottom && whole; ++y)
          for (int x = kHeronStrip.left; x <= kHeronStrip.right && whole; ++x) {
            const bool on = x >= left && x < left + p.width && p.At(x - left, y - top) != 0;
            const int i = shot.Index(x, y + kPlayAreaTop);
            whole = i == glimdata::kGlyphColour || i == glimdata::kTagGlyphColour ||
                    i == (on ? p.At(x - left, y - top) : fen.At(x, y));
          }
        if (whole) return {true, mirrored, left};
      }
    }
  return {};
}

// From `at` (ms): the satchel opened, the key taken from its first cell, the satchel
// closed by a click on the sky once the key's line has given control back, and the door
// clicked with the key held over it, at `at` + 5200 (a second after the click before it,
// which would otherwise make a double click of the two). The door is locked until then.
std::string KeyOnTheDoorScript(int at) {
  auto t = [&](int ms) { return std::to_string(at + ms); };
  return t(0) + " mousemove 310 304\n" + t(100) + " click 310 304\n" + t(1300) + " mousemove 137 165\n" + t(1400) +
         " click 137 165\n" + t(4100) + " mousemove 500 60\n" + t(4200) + " click 500 60\n" + t(5100) +
         " mousemove 62 230\n" + t(5200) + " click 62 230\n";
}

// The harbour's door pixels that show the dark hall behind it (none while it is shut).
int DarkInTheDoor(const host::test::Bmp8& shot) {
  int dark = 0;
  for (int y = glimdata::kDoorTop; y <= glimdata::kDoorBottom; ++y)
    for (int x = glimdata::kDoorLeft; x <= glimdata::kDoorRight; ++x)
      dark += shot.Index(x, y + kPlayAreaTop) == glimdata::kDoorwayDark;
  return dark;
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

TEST(Program, AClickOnTheDoorWalksTheActorToItWhichThenSwingsOpenAndGoesThroughToTheFen) {
  std::string dir = host::test::TempDir("program-door-click");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // Once he has arrived and spoken, the key taken and clicked on the door (at 11600): he
  // walks from the upper right of the quay to the door's foot, faces it, and only then
  // does it swing open.
  const std::string script = KeyOnTheDoorScript(6400) + "13100 screenshot " + dir + "/walking.bmp\n" +
                             "14350 screenshot " + dir + "/there.bmp\n15100 screenshot " + dir + "/opening.bmp\n" +
                             "17600 screenshot " + dir + "/fen.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "18100"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 walking, there, opening, fen;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/walking.bmp", walking));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/there.bmp", there));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/opening.bmp", opening));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/fen.bmp", fen));
  // The harbour's door is all wood; a frame of the film shows the dark hall behind it.
  auto darkIn = DarkInTheDoor;
  const Box w = LeadActorBox(walking), t = LeadActorBox(there);
  EXPECT_GT(w.left, 100);
  EXPECT_LT(w.left, 300);
  EXPECT_EQ(darkIn(walking), 0);
  // At the door's node (62, 290), his back to us: narrower than when walking.
  EXPECT_EQ(t.bottom, 290);
  EXPECT_LE(t.left, 62);
  EXPECT_GE(t.right, 62);
  EXPECT_LT(t.right - t.left, w.right - w.left);
  EXPECT_EQ(darkIn(there), 0);
  const int dark = darkIn(opening);
  EXPECT_GT(dark, 0);
  EXPECT_LT(dark, glimdata::kDoorWidth * glimdata::kDoorHeight);
  // Then the fen, the lead actor standing on it, the fisherman at the pond aside.
  const glimdata::IndexedPicture view = glimdata::FenPicture();
  int differ = 0;
  for (int y = 0; y < kPlayAreaRows; ++y)
    for (int x = 0; x < 640; ++x) {
      const int i = fen.Index(x, y + kPlayAreaTop);
      const bool fisher = x >= glimdata::kFisherX && x < glimdata::kFisherX + glimdata::kFisherWidth &&
                          y >= glimdata::kFisherY && y < glimdata::kFisherY + glimdata::kFisherHeight;
      const bool heron = x >= kHeronStrip.left && x <= kHeronStrip.right && y >= kHeronStrip.top && y <= kHeronStrip.bottom;
      differ += i != view.At(x, y) && i < glimdata::kLeadFirst && !fisher && !heron;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(LeadActorBox(fen).bottom, 380);
}

namespace {

bool IsPointerColour(int i) {
  return i == glimdata::kPointerEdge || i == glimdata::kPointerFace || i == glimdata::kTrailerColour;
}

// Whether the picture shows with its top-left corner at (x, y) of the play area, where
// the pointer and its trailers do not stand over it when `underPointer`.
bool ShowsPicture(const host::test::Bmp8& shot, const glimdata::IndexedPicture& p, int x, int y, bool underPointer) {
  for (int py = 0; py < p.height; ++py)
    for (int px = 0; px < p.width; ++px)
      if (const uint8_t c = p.At(px, py)) {
        const int i = shot.Index(x + px, y + py + kPlayAreaTop);
        if (i != c && !(underPointer && IsPointerColour(i))) return false;
      }
  return true;
}

// Whether the icon `object` (either frame of its film) shows with its top-left corner at
// (x, y) of the play area; the pointer may stand over it.
bool ShowsIcon(const host::test::Bmp8& shot, const std::string& object, int x, int y) {
  for (int frame : {0, 1})
    if (ShowsPicture(shot, glimdata::IconPicture(object, frame), x, y, true)) return true;
  return false;
}

int CountIndex(const host::test::Bmp8& shot, uint8_t index, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) n += shot.Index(x, y + kPlayAreaTop) == index;
  return n;
}

using glimtest::GlyphPixels;

}  // namespace

TEST(Program, TheSatchelOpensItsInventoryWhoseKeyIsTakenAndDroppedOnTheMapsCell) {
  std::string dir = host::test::TempDir("program-satchel");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // The satchel on the quay; then the key's cell, the map's cell (the key taken, the map
  // shows in the first cell), and a click outside the window. A single click acts once
  // the time for a double click has passed.
  // The key's line on taking it holds the player's control for its time (1.2 s). Held,
  // the key goes with the pointer, moved off the cells for the while.
  // All once he has arrived and spoken, as his line holds the player's control too.
  const std::string script = "6400 mousemove 310 304\n6500 click 310 304\n7600 screenshot " + dir + "/open.bmp\n" +
                             "7700 mousemove 137 165\n7800 click 137 165\n8300 mousemove 400 320\n8800 screenshot " + dir +
                             "/held.bmp\n9300 mousemove 137 165\n9400 click 137 165\n10400 screenshot " + dir + "/dropped.bmp\n" +
                             "10500 mousemove 500 60\n10600 click 500 60\n11500 screenshot " + dir + "/closed.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "11800"}});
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
  EXPECT_EQ(CountIndex(open, glimdata::kTagGlyphColour, 110, 110, right - 10, 118), titlePixels);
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
  const int textPixels = GlyphPixels("THEHARBOURDOOR");
  EXPECT_EQ(CountIndex(on, glimdata::kTagGlyphColour, 16, 200, 108, 206), textPixels);
  EXPECT_EQ(CountIndex(on, glimdata::kTagGlyphColour, 0, 190, 639, 199), 0);
  EXPECT_EQ(CountIndex(on, glimdata::kTagGlyphColour, 109, 200, 639, 206), 0);
  // The first letter stands at the text's left end.
  const std::vector<uint8_t> t = glimdata::GlyphPicture('T').pixels;
  for (int i = 0; i < 35; ++i)
    EXPECT_EQ(on.Index(16 + i % 5, 200 + i / 5 + kPlayAreaTop) == glimdata::kTagGlyphColour, t[static_cast<size_t>(i)] != 0)
        << i;
  EXPECT_EQ(CountIndex(off, glimdata::kTagGlyphColour, 0, 190, 639, 210), 0);
}

TEST(Program, TheArrivalShowsThePlaceNameThenTheLeadActorsLineAndNeitherAfterTheyEnd) {
  std::string dir = host::test::TempDir("program-arrival");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  auto r = RunOn(dir, {{"HOST_SCREENSHOT", dir + "/a.bmp,1000,3000,5000,6500"}, {"HOST_EXIT_AFTER_MS", "7000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 name, walking, line, after;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/a-1000.bmp", name));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/a-3000.bmp", walking));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/a-5000.bmp", line));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/a-6500.bmp", after));
  // "Marrowick" over the sky, centred on x 320, for its two seconds.
  EXPECT_EQ(CountIndex(name, glimdata::kGlyphColour, 0, 0, 639, 100), GlyphPixels("Marrowick"));
  EXPECT_EQ(CountIndex(name, glimdata::kGlyphColour, 0, 0, 290, 100), 0);
  EXPECT_EQ(CountIndex(name, glimdata::kGlyphColour, 350, 0, 639, 100), 0);
  EXPECT_EQ(CountIndex(walking, glimdata::kGlyphColour, 0, 0, 639, kPlayAreaRows - 1), 0);
  // At the walk's end his line stands over his head, ending 2 pixels above it.
  const Box b = LeadActorBox(line);
  ASSERT_GT(b.top, 10);
  EXPECT_EQ(CountIndex(line, glimdata::kGlyphColour, 0, 0, 639, b.top - 2), GlyphPixels("The tide is out."));
  EXPECT_EQ(CountIndex(line, glimdata::kGlyphColour, 0, b.top - 8, 639, b.top - 2), GlyphPixels("The tide is out."));
  EXPECT_EQ(CountIndex(after, glimdata::kGlyphColour, 0, 0, 639, kPlayAreaRows - 1), 0);
}

namespace {

// Where the harbour's view stands in a screenshot: the x of its left column in the
// harbour (its glints and the lead actor's colours aside), -1 when no offset fits.
int HarbourViewX(const host::test::Bmp8& shot) {
  const glimdata::IndexedPicture views[2] = {glimdata::HarbourView(0), glimdata::HarbourView(1)};
  auto fits = [&](const glimdata::IndexedPicture& view, int vx, int step) {
    for (int y = 0; y < kPlayAreaRows; y += step)
      for (int x = 0; x < 640; ++x)
        if (const int i = shot.Index(x, y + kPlayAreaTop);
            i != view.At(vx + x, y) && i < glimdata::kLeadFirst && i != glimdata::kGlyphColour)
          return false;
    return true;
  };
  for (int vx = 0; vx + 640 <= views[0].width; ++vx)
    for (const glimdata::IndexedPicture& v : views)
      if (fits(v, vx, 97) && fits(v, vx, 1)) return vx;
  return -1;
}

}  // namespace

TEST(Program, AClickAtTheRightEdgeWalksTheActorIntoTheMarginAndScrollsTheView320Pixels) {
  std::string dir = host::test::TempDir("program-scroll");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  std::string script = "6400 mousemove 639 420\n6500 click 639 420\n";
  std::vector<int> times;
  for (int t = 6500; t <= 14000; t += 250) times.push_back(t);
  for (int t : times) script += std::to_string(t) + " screenshot " + dir + "/s" + std::to_string(t) + ".bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "14500"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // The view stays put until he passes x 540 of the first screen, then glides 320
  // pixels, 16 a tick, and shows the harbour's columns 320-959.
  int lastStill = -1, firstMoved = -1, firstThere = -1;
  for (int t : times) {
    host::test::Bmp8 shot;
    ASSERT_TRUE(host::test::LoadBmp8(dir + "/s" + std::to_string(t) + ".bmp", shot));
    const int vx = HarbourViewX(shot);
    ASSERT_TRUE(vx == 0 || vx == 320 || (vx > 0 && vx < 320 && vx % 16 == 0)) << t << " " << vx;
    if (vx == 0) {
      EXPECT_EQ(firstMoved, -1) << t;
      lastStill = t;
      EXPECT_LT(LeadActorBox(shot).right, 540 + 12) << t;
    } else if (firstMoved == -1) {
      firstMoved = t;
    }
    if (vx == 320 && firstThere == -1) firstThere = t;
    if (firstThere != -1) EXPECT_EQ(vx, 320) << t;
  }
  ASSERT_NE(lastStill, -1);
  ASSERT_NE(firstThere, -1);
  EXPECT_LT(firstMoved, firstThere);  // a screenshot caught the glide itself
  // 20 ticks of 1/24 s lie within the two screenshots around the glide.
  EXPECT_LE(20 * 1000 / 24, firstThere - lastStill);
  EXPECT_GE(20 * 1000 / 24 + 2 * 250, firstThere - lastStill);
  // He stands where the click was, 320 pixels in from the view's left.
  host::test::Bmp8 end;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/s14000.bmp", end));
  const Box b = LeadActorBox(end);
  EXPECT_EQ(b.bottom, 420);
  EXPECT_LE(b.left, 639 - 320);
  EXPECT_GE(b.right, 639 - 320);
}

namespace {

// Whether the cat's picture `frame` shows at its place on the quay, pixel for pixel,
// where no tag text or pointer lies over it.
bool ShowsCat(const host::test::Bmp8& shot, int frame) {
  const glimdata::IndexedPicture cat = glimdata::CatPicture(frame);
  for (int y = 0; y < cat.height; ++y)
    for (int x = 0; x < cat.width; ++x) {
      const int i = shot.Index(glimdata::kCatX + x, glimdata::kCatY + y + kPlayAreaTop);
      if (const uint8_t c = cat.At(x, y);
          c && i != c && i != glimdata::kGlyphColour && i != glimdata::kTagGlyphColour && !IsPointerColour(i))
        return false;
    }
  return true;
}

}  // namespace

TEST(Program, PointingAtTheCatShowsItsTagTextAtItsTagPointAndAClickMakesItStretch) {
  std::string dir = host::test::TempDir("program-cat");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // The pointer onto the cat's head, in its tag area; then a click, which counts as a
  // single click once the double-click time has passed.
  const std::string script = "1500 screenshot " + dir + "/sitting.bmp\n1600 mousemove 345 405\n2100 screenshot " + dir +
                             "/pointed.bmp\n2200 click 345 405\n3300 screenshot " + dir + "/stretching.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "3800"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 sitting, pointed, stretching;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/sitting.bmp", sitting));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/pointed.bmp", pointed));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/stretching.bmp", stretching));
  // From the scene's start the cat sits swinging its tail, and shows no text.
  EXPECT_TRUE(ShowsCat(sitting, 0) || ShowsCat(sitting, 1));
  EXPECT_EQ(CountIndex(sitting, glimdata::kTagGlyphColour, 0, 380, 639, 431), 0);
  EXPECT_EQ(CountIndex(sitting, glimdata::kGlyphColour, 0, 380, 639, 431), 0);
  // "A cat on a bollard" in the tag font, centred on the cat's tag point: the middle of
  // its picture (338-353) and its top, 398. 14 letters 5 wide and 4 spaces 4 wide, 1
  // apart: 103 wide from x 294, 7 rows high.
  const int textPixels = GlyphPixels("ACATONABOLLARD");
  EXPECT_EQ(CountIndex(pointed, glimdata::kTagGlyphColour, 294, 398, 396, 404), textPixels);
  EXPECT_EQ(CountIndex(pointed, glimdata::kTagGlyphColour, 0, 380, 639, 397), 0);
  EXPECT_EQ(CountIndex(pointed, glimdata::kTagGlyphColour, 397, 398, 639, 404), 0);
  EXPECT_EQ(CountIndex(pointed, glimdata::kTagGlyphColour, 0, 398, 293, 404), 0);
  const std::vector<uint8_t> a = glimdata::GlyphPicture('A').pixels;
  for (int i = 0; i < 35; ++i)
    EXPECT_EQ(pointed.Index(294 + i % 5, 398 + i / 5 + kPlayAreaTop) == glimdata::kTagGlyphColour, a[static_cast<size_t>(i)] != 0)
        << i;
  // The click's stretch holds its longest frame.
  EXPECT_TRUE(ShowsCat(stretching, 3));
  EXPECT_FALSE(ShowsCat(stretching, 0) || ShowsCat(stretching, 1));
}

TEST(Program, F1SavesUnderATypedDescriptionAndRestoresThatSave) {
  std::string dir = host::test::TempDir("program-save");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // F1; the options menu's second button (at 144 + 33 + 145, 30 + 63 + 13) opens the save
  // window, whose slot 0 (at 40 + 56 + 161, 16 + 50 + 13) is the new save; its
  // description typed, then a double click on it saves. F1 again, the first button for
  // the restore window, and a double click on its slot 0 restores the save.
  // All once the lead actor has arrived and spoken.
  const std::string script = "6500 key F1\n6700 mousemove 322 106\n6800 click 322 106\n" +
                             std::string("7000 text \"Harbour\"\n7300 screenshot ") + dir + "/typed.bmp\n" +
                             "7400 mousemove 257 79\n7500 dblclick 257 79\n8000 screenshot " + dir + "/saved.bmp\n" +
                             "8200 key F1\n8400 mousemove 322 73\n8500 click 322 73\n8900 screenshot " + dir +
                             "/restore.bmp\n9000 mousemove 257 79\n9100 dblclick 257 79\n10000 screenshot " + dir +
                             "/restored.bmp\n" +
                             // Then the save window again, and a press of its cross
                             // (at 40 + 460, 16 + 200): its pressed reel before it acts.
                             "10100 key F1\n10300 mousemove 322 106\n10400 click 322 106\n10700 mousemove 522 236\n" +
                             "10900 screenshot " + dir + "/pointed.bmp\n11000 click 522 236\n11050 screenshot " + dir +
                             "/pressed.bmp\n11600 screenshot " + dir + "/closed.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "11800"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // The save file, its description first.
  const std::vector<uint8_t> save = glimdata::ReadBytes(fs::path(dir) / "Marrowick" / "SAVE" / "SG.1");
  ASSERT_GE(save.size(), 40u);
  EXPECT_EQ(std::string(save.begin(), save.begin() + 7), "Harbour");
  EXPECT_EQ(save[7], 0);
  host::test::Bmp8 typed, saved, restore, restored;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/typed.bmp", typed));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/saved.bmp", saved));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/restore.bmp", restore));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/restored.bmp", restored));
  // "HARBOUR" in slot 0 of the save window as typed with its cursor after it, and of the
  // restore window as listed, from x 98 at y 70.
  const int textPixels = GlyphPixels("HARBOUR");
  EXPECT_EQ(CountIndex(typed, glimdata::kTagGlyphColour, 98, 70, 98 + 8 * 6, 76), GlyphPixels("HARBOUR_"));
  EXPECT_EQ(CountIndex(typed, glimdata::kTagGlyphColour, 98 + 7 * 6, 76, 98 + 7 * 6 + 4, 76), 5);
  EXPECT_EQ(CountIndex(restore, glimdata::kTagGlyphColour, 98, 70, 98 + 7 * 6, 76), textPixels);
  // The window's frame at (40, 16) while it is open, and gone after saving and restoring.
  EXPECT_EQ(typed.Index(40, 16 + kPlayAreaTop), glimdata::kFrameColour);
  EXPECT_NE(saved.Index(40, 16 + kPlayAreaTop), glimdata::kFrameColour);
  EXPECT_EQ(restore.Index(40, 16 + kPlayAreaTop), glimdata::kFrameColour);
  EXPECT_NE(restored.Index(40, 16 + kPlayAreaTop), glimdata::kFrameColour);
  // The cross's rim: raised while pointed at, sunk while pressed, gone with the window.
  host::test::Bmp8 pointed, pressed, closed;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/pointed.bmp", pointed));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/pressed.bmp", pressed));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/closed.bmp", closed));
  EXPECT_EQ(pointed.Index(500, 216 + kPlayAreaTop), glimdata::kButtonLight);
  EXPECT_EQ(pressed.Index(500, 216 + kPlayAreaTop), glimdata::kButtonDark);
  EXPECT_EQ(pressed.Index(543, 256 + kPlayAreaTop), glimdata::kButtonLight);
  EXPECT_NE(closed.Index(500, 216 + kPlayAreaTop), glimdata::kButtonDark);
  EXPECT_NE(closed.Index(500, 216 + kPlayAreaTop), glimdata::kButtonLight);
}

TEST(Program, TheSatchelsConversationAnswersTheHarboursIcon) {
  std::string dir = host::test::TempDir("program-conversation");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // Two clicks on the satchel open the conversation window of its two permanent
  // icons, centred on x 320 and 115 above y 216: from (320 - 69, 101), the harbour's icon
  // at (263, 141). A click on it hides the window while the satchel answers for 2 s.
  const std::string script = "1400 mousemove 310 304\n1500 click 310 304\n1600 click 310 304\n2000 screenshot " + dir +
                             "/open.bmp\n2100 mousemove 288 166\n2200 click 288 166\n3200 screenshot " + dir +
                             "/answer.bmp\n5500 screenshot " + dir + "/back.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "5800"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 open, answer, back;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/open.bmp", open));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/answer.bmp", answer));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/back.bmp", back));
  EXPECT_EQ(open.Index(251, 101 + kPlayAreaTop), glimdata::kFrameColour);
  EXPECT_TRUE(ShowsIcon(open, "map", 263, 141));
  EXPECT_TRUE(ShowsIcon(open, "coin", 315, 141));
  // The answer under the window's place, the window itself off the screen meanwhile.
  EXPECT_GT(CountIndex(answer, 233, 150, 235, 490, 265), 100);
  EXPECT_NE(answer.Index(251, 101 + kPlayAreaTop), glimdata::kFrameColour);
  EXPECT_EQ(back.Index(251, 101 + kPlayAreaTop), glimdata::kFrameColour);
}

TEST(Program, TheCatAnswersAClickInTwoPartsOnceItHasStretched) {
  std::string dir = host::test::TempDir("program-cat-line");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // The pointer leaves the cat once the click has been taken as a single one.
  std::string script = "1600 mousemove 345 405\n2200 click 345 405\n3000 mousemove 500 60\n";
  std::vector<int> times;
  for (int t = 2500; t <= 9000; t += 250) times.push_back(t);
  for (int t : times) script += std::to_string(t) + " screenshot " + dir + "/s" + std::to_string(t) + ".bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "9500"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // What shows in the 7 rows that end 2 pixels above the cat's top: its line's two parts
  // in turn, each alone, then nothing.
  const int first = GlyphPixels("Mrrow?"), second = GlyphPixels("Prrr.");
  std::vector<int> seen;
  for (int t : times) {
    host::test::Bmp8 shot;
    ASSERT_TRUE(host::test::LoadBmp8(dir + "/s" + std::to_string(t) + ".bmp", shot));
    const int above = CountIndex(shot, glimdata::kGlyphColour, 0, glimdata::kCatY - 8, 639, glimdata::kCatY - 2);
    EXPECT_EQ(CountIndex(shot, glimdata::kGlyphColour, 0, glimdata::kCatY - 30, 639, glimdata::kCatY - 9), 0) << t;
    if (seen.empty() || seen.back() != above) seen.push_back(above);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, first, second, 0}));
}

namespace {

// Runs the program on `dir` with the input script `script` until `exitMs`.
host::test::RunResult RunScriptIn(const std::string& dir, const std::string& script, int exitMs,
                                  std::map<std::string, std::string> env = {}) {
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  env["HOST_SCRIPT"] = dir + "/script.txt";
  env["HOST_EXIT_AFTER_MS"] = std::to_string(exitMs);
  return RunOn(dir, env);
}

// The cat's conversation window (mode 0) is centred on the cat's middle, x 346, and 140
// wide; 115 above the cat's top (398) it would end below the play area, so it stands
// 10 above its foot, its background's bottom (146 below its top) at 422: from
// (276, 276), its icons 12 and 40 in from there, the harbour's (the map) at (288, 316)
// and the coin at (340, 316).
constexpr int kCatConversationX = 276, kCatConversationY = 276;
constexpr int kCatMapIconX = 288, kCatIconY = 316, kCatCoinIconX = 340;

// The cat's conversation opened by two clicks on it and the harbour's icon chosen
// (script lines from `at` ms on): screenshots `open` at +1 s, `answer` at +2.2 s.
std::string CatConversationScript(int at, const std::string& open, const std::string& answer) {
  auto t = [&](int ms) { return std::to_string(at + ms); };
  return t(0) + " mousemove 345 405\n" + t(100) + " click 345 405\n" + t(200) + " click 345 405\n" + t(1100) +
         " screenshot " + open + "\n" + t(1200) + " mousemove 313 348\n" + t(1300) + " click 313 348\n" + t(2300) +
         " screenshot " + answer + "\n";
}

// The window's frame at its place with the cat's title and both icons in it.
void ExpectCatConversation(const host::test::Bmp8& shot) {
  EXPECT_EQ(shot.Index(kCatConversationX, kCatConversationY + kPlayAreaTop), glimdata::kFrameColour);
  EXPECT_EQ(shot.Index(kCatConversationX + glimdata::FrameWidthFor(2) - 1, kCatConversationY + kPlayAreaTop),
            glimdata::kFrameColour);
  EXPECT_EQ(CountIndex(shot, glimdata::kTagGlyphColour, kCatConversationX, kCatConversationY, kCatConversationX + 139,
                       kCatConversationY + 20),
            GlyphPixels("A cat on a bollard"));
  EXPECT_TRUE(ShowsIcon(shot, "map", kCatMapIconX, kCatIconY));
  EXPECT_TRUE(ShowsIcon(shot, "coin", kCatCoinIconX, kCatIconY));
}

// The answer over the cat's head, the window off the screen meanwhile.
void ExpectCatsAnswer(const host::test::Bmp8& shot) {
  EXPECT_NE(shot.Index(kCatConversationX, kCatConversationY + kPlayAreaTop), glimdata::kFrameColour);
  EXPECT_EQ(CountIndex(shot, glimdata::kGlyphColour, 0, glimdata::kCatY - 8, 639, glimdata::kCatY - 2),
            GlyphPixels("Fish, at last!"));
  EXPECT_EQ(CountIndex(shot, glimdata::kGlyphColour, 0, 0, 639, glimdata::kCatY - 9), 0);
}

// The right click on the cat, then a click on its face (from `at` ms on): screenshots
// `closeUp` at +1.5 s and `back` at +4 s.
std::string CatCloseUpScript(int at, const std::string& closeUp, const std::string& back) {
  auto t = [&](int ms) { return std::to_string(at + ms); };
  return t(0) + " mousemove 345 405\n" + t(100) + " click 345 405 right\n" + t(1600) + " screenshot " + closeUp + "\n" +
         t(1900) + " mousemove 320 240\n" + t(2000) + " click 320 240\n" + t(4000) + " screenshot " + back + "\n";
}

// The close-up fills the play area (its tag text and the pointer aside), nobody standing in it.
void ExpectCatCloseUp(const host::test::Bmp8& shot) {
  const glimdata::IndexedPicture view = glimdata::CloseUpPicture();
  int differ = 0;
  for (int y = 0; y < kPlayAreaRows; ++y)
    for (int x = 0; x < 640; ++x)
      if (const int i = shot.Index(x, y + kPlayAreaTop);
          i != view.At(x, y) && i != glimdata::kGlyphColour && i != glimdata::kTagGlyphColour && !IsPointerColour(i))
        ++differ;
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(LeadActorBox(shot).left, -1);
}

// The harbour as it was before the push: the same view, the actor where he stood, the
// cat swinging its tail again.
void ExpectHarbourAsBefore(const host::test::Bmp8& shot, const Box& before) {
  EXPECT_EQ(HarbourViewX(shot), 0);
  const Box b = LeadActorBox(shot);
  EXPECT_EQ(b.left, before.left);
  EXPECT_EQ(b.top, before.top);
  EXPECT_EQ(b.right, before.right);
  EXPECT_EQ(b.bottom, before.bottom);
  EXPECT_TRUE(ShowsCat(shot, 0) || ShowsCat(shot, 1));
}

// The pixels of the pointer's colours (its outline and face) in the play area.
int PointerPixels(const host::test::Bmp8& shot) {
  return CountIndex(shot, glimdata::kPointerEdge, 0, 0, 639, kPlayAreaRows - 1) +
         CountIndex(shot, glimdata::kPointerFace, 0, 0, 639, kPlayAreaRows - 1);
}

}  // namespace

TEST(Program, TwoClicksOnTheCatOpenAConversationOverItWhoseHarbourIconItAnswers) {
  std::string dir = host::test::TempDir("program-cat-conversation");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // Once the lead actor has spoken; the window comes back when the answer has ended.
  const std::string script =
      CatConversationScript(6400, dir + "/open.bmp", dir + "/answer.bmp") + "11000 screenshot " + dir + "/back.bmp\n";
  auto r = RunScriptIn(dir, script, 11500);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 open, answer, back;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/open.bmp", open));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/answer.bmp", answer));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/back.bmp", back));
  ExpectCatConversation(open);
  ExpectCatsAnswer(answer);
  ExpectCatConversation(back);
}

TEST(Program, ARightClickOnTheCatShowsItCloseUpAndAClickOnItsFacePopsBackToTheHarbourAsItWas) {
  std::string dir = host::test::TempDir("program-cat-closeup");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  const std::string script = "6300 screenshot " + dir + "/before.bmp\n" +
                             CatCloseUpScript(6400, dir + "/closeup.bmp", dir + "/back.bmp");
  auto r = RunScriptIn(dir, script, 11000);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 before, closeUp, back;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/before.bmp", before));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/closeup.bmp", closeUp));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/back.bmp", back));
  // He stands where his walk ended, at (330, 275).
  const Box stood = LeadActorBox(before);
  ASSERT_EQ(stood.bottom, 275);
  ExpectCatCloseUp(closeUp);
  ExpectHarbourAsBefore(back, stood);
}

TEST(Program, ASaveTakenBeforeAWalkBringsTheActorAndTheMusicBackThenTheCatStillTalksAndANewRunRestoresIt) {
  std::string dir = host::test::TempDir("program-save-walk-restore");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // F1, the save window, a description and a double click on the new slot while the
  // harbour's first segment plays its second time (9-12 s); a click on the quay's foot
  // walks the actor away; F1, the restore window and a double click on the save. Then,
  // in the restored harbour, the cat's conversation and its close-up pushed and popped.
  const std::string script =
      "9000 key F1\n9200 mousemove 322 106\n9300 click 322 106\n9600 text \"Harbour\"\n9900 mousemove 257 79\n"
      "10000 dblclick 257 79\n10600 screenshot " + dir + "/saved.bmp\n10700 mousemove 100 420\n10800 click 100 420\n"
      "13500 screenshot " + dir + "/walked.bmp\n13600 key F1\n13800 mousemove 322 73\n13900 click 322 73\n"
      "14300 mousemove 257 79\n14400 dblclick 257 79\n15500 screenshot " + dir + "/restored.bmp\n" +
      CatConversationScript(15600, dir + "/open.bmp", dir + "/answer.bmp") +
      "20500 mousemove 500 60\n20600 click 500 60\n" + CatCloseUpScript(21200, dir + "/closeup.bmp", dir + "/back.bmp");
  auto r = RunScriptIn(dir, script, 25500, {{"HOST_AUDIO_CAPTURE", dir + "/out.wav"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::vector<uint8_t> save = glimdata::ReadBytes(fs::path(dir) / "Marrowick" / "SAVE" / "SG.1");
  ASSERT_GE(save.size(), 40u + 35272u + 12u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(save.data())), "Harbour");
  // The record's music state: the harbour's list (1), its next word 2, segment 1.
  auto word = [&](size_t at) { return save[at] | save[at + 1] << 8 | save[at + 2] << 16 | save[at + 3] << 24; };
  EXPECT_NE(word(40 + 35272), 0);
  EXPECT_EQ(word(40 + 35272 + 4), 1);
  EXPECT_EQ(word(40 + 35272 + 8), 2);
  host::test::Bmp8 saved, walked, restored, open, answer, closeUp, back;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/saved.bmp", saved));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/walked.bmp", walked));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/restored.bmp", restored));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/open.bmp", open));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/answer.bmp", answer));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/closeup.bmp", closeUp));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/back.bmp", back));
  const Box atSave = LeadActorBox(saved), away = LeadActorBox(walked);
  ASSERT_EQ(atSave.bottom, 275);
  EXPECT_EQ(away.bottom, 420);
  EXPECT_NE(away.left, atSave.left);
  // Restored: the window gone, the harbour as it was at the save.
  EXPECT_NE(restored.Index(40, 16 + kPlayAreaTop), glimdata::kFrameColour);
  ExpectHarbourAsBefore(restored, atSave);
  ExpectCatConversation(open);
  ExpectCatsAnswer(answer);
  ExpectCatCloseUp(closeUp);
  ExpectHarbourAsBefore(back, atSave);

  // The music: the restore stops every sound for a moment, then the saved list goes on
  // with its next segment, 1, from its start (not the list's first segment, 0).
  const std::vector<int16_t> frames = CapturedFrames(dir + "/out.wav");
  std::vector<uint8_t> mus = glimdata::ReadBytes(fs::path(dir) / "disc1" / "zq2" / "harbour.mus");
  std::vector<int16_t> segment(glimdata::kHarbourSegment1Bytes / 2 + kBlockSamples);
  DecoderState s{};
  DecodeBlocks8(segment.data(), mus.data() + glimdata::MusicBytes(glimdata::kHarbourSegment0Bytes),
                static_cast<int>(glimdata::MusicBytes(glimdata::kHarbourSegment1Bytes) / 33), &s);
  size_t first = 0;
  while (segment[first] == 0) ++first;
  size_t at = 14400 * static_cast<size_t>(host::kMixerRate) / 1000, silent = 0;
  for (; 2 * at + 1 < frames.size() && silent < 200; ++at) silent = frames[2 * at] == 0 ? silent + 1 : 0;
  while (2 * at + 1 < frames.size() && frames[2 * at] == 0) ++at;
  ASSERT_LE(2 * (at + 22050), frames.size());
  int differ = 0;
  for (size_t i = 0; i < 22050; ++i)
    differ += frames[2 * (at + i)] != segment[first + i] || frames[2 * (at + i) + 1] != segment[first + i];
  EXPECT_EQ(differ, 0);

  // A new run: the actor walked away, then the save restored from the restore window,
  // which lists it; he is back where he stood at the save.
  const std::string again = "6400 mousemove 100 420\n6500 click 100 420\n9000 screenshot " + dir +
                            "/walked2.bmp\n9100 key F1\n9300 mousemove 322 73\n9400 click 322 73\n9800 screenshot " + dir +
                            "/list2.bmp\n9900 mousemove 257 79\n10000 dblclick 257 79\n11000 screenshot " + dir +
                            "/restored2.bmp\n";
  r = RunScriptIn(dir, again, 11500);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.log.back(), "ExitProcess 0");
  host::test::Bmp8 walked2, list2, restored2;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/walked2.bmp", walked2));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/list2.bmp", list2));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/restored2.bmp", restored2));
  EXPECT_EQ(LeadActorBox(walked2).bottom, 420);
  EXPECT_EQ(CountIndex(list2, glimdata::kTagGlyphColour, 98, 70, 98 + 7 * 6, 76), GlyphPixels("HARBOUR"));
  ExpectHarbourAsBefore(restored2, atSave);
}

TEST(Program, ASaveMadeInTheCatsCloseUpHoldsThePushedHarbourWhichANewRunPopsBackTo) {
  std::string dir = host::test::TempDir("program-closeup-save");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // The close-up pushed for; saved there through F1.
  const std::string script = "6300 screenshot " + dir + "/before.bmp\n6400 mousemove 345 405\n" +
                             "6500 click 345 405 right\n8500 key F1\n8700 mousemove 322 106\n8800 click 322 106\n" +
                             "9000 text \"Close\"\n9300 mousemove 257 79\n9400 dblclick 257 79\n";
  auto r = RunScriptIn(dir, script, 10000);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // The file holds the close-up's record and, after the count 1, the harbour's: 40 +
  // 35,664 + 4 x 10 globals + 2,704 + 4 + 320 + 12 + 12, the count, a record, the trailer.
  const std::vector<uint8_t> save = glimdata::ReadBytes(fs::path(dir) / "Marrowick" / "SAVE" / "SG.1");
  constexpr size_t kCount = 40 + 35664 + 40 + 2704 + 4 + 320 + 12 + 12;
  ASSERT_EQ(save.size(), kCount + 4 + 35664 + 4);
  EXPECT_EQ(save[kCount] | save[kCount + 1] << 8 | save[kCount + 2] << 16 | save[kCount + 3] << 24, 1);
  host::test::Bmp8 before;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/before.bmp", before));
  // A new run: the actor walked away; the save restored shows the close-up, and a click
  // on the face pops to the harbour of the save, the actor where he stood then.
  const std::string again = "6400 mousemove 100 420\n6500 click 100 420\n9000 screenshot " + dir +
                            "/walked.bmp\n9100 key F1\n9300 mousemove 322 73\n9400 click 322 73\n9900 mousemove 257 79\n"
                            "10000 dblclick 257 79\n11000 screenshot " + dir + "/restored.bmp\n11400 mousemove 320 240\n"
                            "11500 click 320 240\n13500 screenshot " + dir + "/popped.bmp\n";
  r = RunScriptIn(dir, again, 14000);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 walked, restored, popped;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/walked.bmp", walked));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/restored.bmp", restored));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/popped.bmp", popped));
  EXPECT_EQ(LeadActorBox(walked).bottom, 420);
  ExpectCatCloseUp(restored);
  ExpectHarbourAsBefore(popped, LeadActorBox(before));
}

TEST(Program, ThePointerIsTheCursorFilmsAtTheMouseAndLeavesATrailerWhereItWas) {
  std::string dir = host::test::TempDir("program-pointer");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // Once he has arrived and spoken and the player has control.
  const std::string script = "6400 mousemove 200 150\n6450 mousemove 230 160\n6500 screenshot " + dir + "/moved.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "6800"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 moved;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/moved.bmp", moved));
  // The cursor film's pointer, its tip on the mouse, in one of its two frames, and only
  // there.
  EXPECT_TRUE(ShowsPicture(moved, glimdata::PointerPicture(0), 230, 160, false) ||
              ShowsPicture(moved, glimdata::PointerPicture(1), 230, 160, false));
  int drawn = 0;
  for (uint8_t p : glimdata::PointerPicture(0).pixels) drawn += p != 0;
  EXPECT_EQ(PointerPixels(moved), drawn);
  // A trailer where the pointer was before the move.
  EXPECT_GT(CountIndex(moved, glimdata::kTrailerColour, 199, 149, 201, 151), 0);
}

TEST(Program, NoPointerShowsWhileTheDoorSwingsOpenAndItComesBackOnTheFen) {
  std::string dir = host::test::TempDir("program-door-pointer");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // The door's click with the key (at 11600) takes control for his walk and its film;
  // the fen gives it back.
  const std::string script = KeyOnTheDoorScript(6400) + "15100 screenshot " + dir + "/opening.bmp\n18600 screenshot " +
                             dir + "/fen.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "19100"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 opening, fen;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/opening.bmp", opening));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/fen.bmp", fen));
  ASSERT_GT(DarkInTheDoor(opening), 0);  // the film plays
  for (int i = 0; i < 256; ++i)
    if (IsPointerColour(i)) EXPECT_EQ(CountIndex(opening, static_cast<uint8_t>(i), 0, 0, 639, kPlayAreaRows - 1), 0) << i;
  // On the fen the player has control again, and the pointer is made again there.
  EXPECT_GT(PointerPixels(fen), 0);
}

TEST(Program, TheKeyTakenFromTheSatchelGoesWithThePointerCentredOnIt) {
  std::string dir = host::test::TempDir("program-held");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // The satchel opened, the key taken; once its line has given control back, the
  // pointer moved off the window.
  const std::string script = "6400 mousemove 310 304\n6500 click 310 304\n7700 mousemove 137 165\n7800 click 137 165\n" +
                             std::string("10000 mousemove 400 320\n10400 screenshot ") + dir + "/held.bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "10700"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 held;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/held.bmp", held));
  EXPECT_TRUE(ShowsIcon(held, "key", 400 - glimdata::kIconSize / 2, 320 - glimdata::kIconSize / 2));
  EXPECT_GT(PointerPixels(held), 0);  // the pointer over it
  EXPECT_FALSE(ShowsIcon(held, "key", 112, 140));
}

TEST(Program, AClickOnTheSkyWalksTheActorOntoTheQuayOrTheLandingNeverOntoTheSea) {
  std::string dir = host::test::TempDir("program-sky-click");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // Once he has arrived and spoken: the sky over the sea between the quay and the
  // landing, then the sky over the quay. Each click is referred down to the first
  // walkable point below it, and he walks towards it.
  const std::string script = "6400 mousemove 450 60\n6500 click 450 60\n9500 screenshot " + dir + "/sea.bmp\n" +
                             "9600 mousemove 150 60\n9700 click 150 60\n12500 screenshot " + dir + "/quay.bmp\n";
  auto r = RunScriptIn(dir, script, 12800);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const glimdata::IndexedPicture harbour = glimdata::HarbourPicture();
  struct Case {
    const char* shot;
    int top;  // the walkable land's top row there
    int left, right;  // where his feet end, across
  } cases[] = {{"sea", glimdata::kLandingTop, glimdata::kQuayRight + 1, 639}, {"quay", 262, 0, glimdata::kQuayRight}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    host::test::Bmp8 shot;
    ASSERT_TRUE(host::test::LoadBmp8(dir + "/" + c.shot + ".bmp", shot));
    const Box b = LeadActorBox(shot);
    EXPECT_GE(b.bottom, c.top);
    EXPECT_GE(b.left, c.left);
    EXPECT_LE(b.right, c.right);
    // His feet stand on the stones of the drawn quay, none over the water.
    for (int x = b.left; x <= b.right; ++x) {
      const int under = harbour.At(x, b.bottom);
      EXPECT_TRUE(under >= 129 && under <= 160) << x << " " << under;
    }
  }
}

TEST(Program, TheDoorIsLockedUntilTheKeyFromTheSatchelIsHeldOverItAndClicked) {
  std::string dir = host::test::TempDir("program-door-key");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // Once he has arrived and spoken, a plain click on the door: it says it is locked and
  // stays shut. Then the key from the satchel held over it and clicked (at 14200).
  const std::string script = "6400 mousemove 62 230\n6500 click 62 230\n7500 screenshot " + dir + "/locked.bmp\n" +
                             "8800 screenshot " + dir + "/still.bmp\n" + KeyOnTheDoorScript(9000) + "14150 screenshot " +
                             dir + "/held.bmp\n17700 screenshot " + dir + "/opening.bmp\n20200 screenshot " + dir +
                             "/fen.bmp\n";
  auto r = RunScriptIn(dir, script, 20600);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 locked, still, held, opening, fen;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/locked.bmp", locked));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/still.bmp", still));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/held.bmp", held));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/opening.bmp", opening));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/fen.bmp", fen));
  // "The door is locked." over the door, the door shut and the actor where he stood.
  EXPECT_EQ(CountIndex(locked, glimdata::kGlyphColour, 0, 170, 300, 195), GlyphPixels("The door is locked."));
  EXPECT_EQ(DarkInTheDoor(locked), 0);
  EXPECT_EQ(LeadActorBox(locked).bottom, 275);
  EXPECT_EQ(DarkInTheDoor(still), 0);
  EXPECT_EQ(LeadActorBox(still).bottom, 275);
  // The key on the pointer over the door, then the door opening and the fen beyond.
  EXPECT_TRUE(ShowsIcon(held, "key", 62 - glimdata::kIconSize / 2, 230 - glimdata::kIconSize / 2));
  EXPECT_GT(DarkInTheDoor(opening), 0);
  // The key back in the satchel: none of its colour over the quay (the glints share it).
  EXPECT_EQ(CountIndex(opening, glimdata::kKeyColour, 0, 150, glimdata::kQuayRight, kPlayAreaRows - 1), 0);
  EXPECT_EQ(LeadActorBox(fen).bottom, 380);
}

TEST(Program, ARightClickOnTheSatchelOpensThePocketsWhoseCoinUsedOnTheKeyDoesNothing) {
  std::string dir = host::test::TempDir("program-pockets");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // Once he has arrived and spoken: a right click on the satchel; the coin in the
  // pockets' first cell taken; the pockets closed by a click on the sky once the coin's
  // line has given control back; the satchel opened with the coin held, and the coin
  // used on the key in the satchel's first cell.
  const std::string script = "6400 mousemove 310 304\n6500 click 310 304 right\n7500 screenshot " + dir +
                             "/pockets.bmp\n7600 mousemove 137 165\n7700 click 137 165\n9900 mousemove 500 60\n" +
                             "10000 click 500 60\n11000 mousemove 310 304\n11100 click 310 304\n12300 mousemove 137 165\n" +
                             "12400 click 137 165\n13200 screenshot " + dir + "/used.bmp\n";
  auto r = RunScriptIn(dir, script, 13500);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  host::test::Bmp8 pockets, used;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/pockets.bmp", pockets));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/used.bmp", used));
  // INV_2 at (100, 100): its title "POCKETS" and the coin in its first cell.
  const int right = 100 + glimdata::FrameWidthFor(3) - 1;
  EXPECT_EQ(pockets.Index(100, 100 + kPlayAreaTop), glimdata::kFrameColour);
  EXPECT_EQ(CountIndex(pockets, glimdata::kTagGlyphColour, 110, 110, right - 10, 118), GlyphPixels("POCKETS"));
  EXPECT_TRUE(ShowsIcon(pockets, "coin", 112, 140));
  // Used on the key: the satchel's title and "Nothing happens." show (the pointer hidden
  // while the line holds control); the key and the map stay in their cells.
  EXPECT_EQ(CountIndex(used, glimdata::kTagGlyphColour, 110, 110, right - 10, 118), GlyphPixels("SATCHEL"));
  EXPECT_GE(CountIndex(used, glimdata::kTagGlyphColour, 0, 0, 639, kPlayAreaRows - 1),
            GlyphPixels("SATCHEL") + GlyphPixels("Nothing happens."));
  EXPECT_TRUE(ShowsIcon(used, "key", 112, 140));
  EXPECT_TRUE(ShowsIcon(used, "map", 164, 140));
  EXPECT_FALSE(ShowsIcon(used, "coin", 216, 140));
}

TEST(Program, ASaveThatCannotBeWrittenIsToldOnAWindowAndKeepsTheEarlierSave) {
  std::string dir = host::test::TempDir("program-save-fails");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  // A first run saves "Harbour" as SG.1 from the options menu's save window.
  const std::string first = "6500 key F1\n6700 mousemove 322 106\n6800 click 322 106\n7000 text \"Harbour\"\n"
                            "7400 mousemove 257 79\n7500 dblclick 257 79\n";
  auto r = RunScriptIn(dir, first, 8200);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const fs::path saves = fs::path(dir) / "Marrowick" / "SAVE";
  const std::vector<uint8_t> before = glimdata::ReadBytes(saves / "SG.1");
  ASSERT_GE(before.size(), 40u);
  // Then the folder is made read-only, and a folder stands where the new file would be
  // written, which no process can open for writing (root included).
  fs::create_directory(saves / "NEW.TMP");
  fs::permissions(saves, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // A second run saves over SG.1 (slot 1, at 40 + 56 + 161, 16 + 82 + 13) under a longer
  // description; the note's tick (at 196 + 100 + 22, 53 + 78 + 20) closes it.
  const std::string second = "6500 key F1\n6700 mousemove 322 106\n6800 click 322 106\n7100 mousemove 257 111\n"
                             "7200 click 257 111\n7400 text \" again\"\n7700 dblclick 257 111\n8500 screenshot " + dir +
                             "/told.bmp\n8700 mousemove 318 151\n8800 click 318 151\n9300 screenshot " + dir +
                             "/closed.bmp\n";
  r = RunScriptIn(dir, second, 9600);
  fs::permissions(saves, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(glimdata::ReadBytes(saves / "SG.1"), before);
  host::test::Bmp8 told, closed;
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/told.bmp", told));
  ASSERT_TRUE(host::test::LoadBmp8(dir + "/closed.bmp", closed));
  // The note: a configuration window of 4 x 2 at (196, 53), its title the language text
  // on its top edge, its tick below.
  const int right = 196 + glimdata::FrameWidthFor(4) - 1;
  EXPECT_EQ(told.Index(196, 53 + kPlayAreaTop), glimdata::kFrameColour);
  EXPECT_EQ(CountIndex(told, glimdata::kTagGlyphColour, 196, 60, right, 72), GlyphPixels("The game could not be saved."));
  EXPECT_NE(closed.Index(196, 53 + kPlayAreaTop), glimdata::kFrameColour);
  EXPECT_EQ(CountIndex(closed, glimdata::kTagGlyphColour, 196, 60, right, 72), 0);
}

namespace {

// The play-area pixels below the lead actor's colours that differ from the picture at
// the view's origin, leaving out the pointer, the spoken or printed texts and the
// rectangles (left, top, right, bottom) where films stand over it.
int DiffersFrom(const host::test::Bmp8& shot, const glimdata::IndexedPicture& p, std::vector<Box> over = {}) {
  int n = 0;
  for (int y = 0; y < kPlayAreaRows; ++y)
    for (int x = 0; x < 640; ++x) {
      const int i = shot.Index(x, y + kPlayAreaTop);
      if (i >= glimdata::kLeadFirst || i == glimdata::kGlyphColour || i == p.At(x, y)) continue;
      bool covered = false;
      for (const Box& b : over) covered = covered || (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom);
      n += !covered;
    }
  return n;
}

// The loudest sample of the capture's left channel from `from` to `to` seconds.
int Loudest(const std::vector<int16_t>& frames, double from, double to) {
  int loudest = 0;
  for (size_t i = static_cast<size_t>(from * 22050); i < static_cast<size_t>(to * 22050) && 2 * i < frames.size(); ++i)
    loudest = std::max(loudest, std::abs(static_cast<int>(frames[2 * i])));
  return loudest;
}

}  // namespace

// A player's whole road through the sample adventure, one run: the key from the satchel
// opens the harbour's door; on the fen the old fisherman answers in his own voice; in
// his hut the window shows the tide out, the tin of worms is taken from the shelf, and
// he calls from outside; back on the fen the game is saved, the fisherman trades a fish
// for the worms, his tag names him happy, and the tide comes in over the mud with the
// sound of the sea; the save restored, the tide is out and the worms back, and he
// trades again; home on the quay the fish from the satchel, held over the cat, is its
// supper.
TEST(Program, APlayersRoadFromTheDoorToTheFishermanHisHutTheTideASaveAndTheCatsFish) {
  std::string dir = host::test::TempDir("program-tour");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  auto shot = [&](int ms, const std::string& name) { return std::to_string(ms) + " screenshot " + dir + "/" + name + ".bmp\n"; };
  std::string script = KeyOnTheDoorScript(6400) + shot(17600, "fen") +
                       // The fisherman pointed at and clicked: the lead actor walks up and asks, he
                       // answers in two parts.
                       "18000 mousemove 320 270\n" + shot(18150, "pointed") + "18200 click 320 270\n" + shot(20000, "asked") + shot(21600, "answered") +
                       // The hut's door; inside, the window looked out of, the tin on the shelf; out again.
                       "26000 mousemove 515 270\n26200 click 515 270\n" + shot(31000, "hut") +
                       "31300 mousemove 300 120\n31500 click 300 120\n31800 mousemove 150 250\n" + shot(33000, "window") +
                       "35500 mousemove 500 190\n35700 click 500 190\n" + shot(40500, "taken") +
                       "44500 mousemove 55 220\n44700 click 55 220\n" + shot(49500, "out") +
                       // F1 and the save window's new slot, as "Fen".
                       "50500 key F1\n50700 mousemove 322 106\n50800 click 322 106\n51000 text \"Fen\"\n"
                       "51400 mousemove 257 79\n51500 dblclick 257 79\n" +
                       // The fisherman has the worms; pointed at, he is a happy one; the tide's time runs out.
                       "52500 mousemove 320 270\n52700 click 320 270\n" + shot(55500, "traded") + "59500 mousemove 500 60\n" +
                       shot(62000, "before") + "63500 mousemove 330 270\n" + shot(64000, "happy") + "64500 mousemove 500 60\n" +
                       shot(68500, "tide") + shot(70300, "comes") +
                       // F1 and the restore window's slot 0; then the fisherman again.
                       "75000 key F1\n75200 mousemove 322 73\n75300 click 322 73\n75700 mousemove 257 79\n"
                       "75800 dblclick 257 79\n" + shot(77000, "restored") + "77500 mousemove 320 270\n77600 click 320 270\n" +
                       shot(80000, "again") +
                       // The gap back to the harbour; the satchel, its third cell, the sky, the cat.
                       "82500 mousemove 20 250\n82600 click 20 250\n86000 mousemove 310 304\n86100 click 310 304\n" +
                       shot(87500, "satchel") + "87600 mousemove 241 165\n87700 click 241 165\n89000 mousemove 500 60\n"
                       "89100 click 500 60\n90000 mousemove 345 405\n90600 click 345 405\n" + shot(93500, "fed");
  // Pictures a tenth of a second apart while the heron turns at the far end of its way,
  // as the lead actor walks to the hut.
  for (int t = 26400; t <= 28000; t += 100) script += shot(t, "turn" + std::to_string(t));
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = RunOn(dir, {{"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "94000"},
                       {"HOST_AUDIO_CAPTURE", dir + "/out.wav"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  std::map<std::string, host::test::Bmp8> s;
  for (const char* name : {"fen", "pointed", "asked", "answered", "hut", "window", "taken", "out", "traded", "before", "happy", "tide", "comes",
                           "restored", "again", "satchel", "fed"})
    ASSERT_TRUE(host::test::LoadBmp8(dir + "/" + name + ".bmp", s[name])) << name;
  auto fisher = [](const host::test::Bmp8& shot, int first) {
    for (int frame : {first, first + 1})
      if (ShowsPicture(shot, glimdata::FisherPicture(frame), glimdata::kFisherX, glimdata::kFisherY, true)) return true;
    return false;
  };
  auto texts = [](const host::test::Bmp8& shot) {
    return CountIndex(shot, glimdata::kGlyphColour, 0, 0, 639, kPlayAreaRows - 1) +
           CountIndex(shot, glimdata::kTagGlyphColour, 0, 0, 639, kPlayAreaRows - 1);
  };
  const Box fisherBox{glimdata::kFisherX, glimdata::kFisherY, glimdata::kFisherX + glimdata::kFisherWidth - 1,
                      glimdata::kFisherY + glimdata::kFisherHeight - 1};
  const Box tideBox{glimdata::kTideX, glimdata::kTideY, glimdata::kTideX + glimdata::kTideWidth - 1,
                    glimdata::kTideY + glimdata::kTideHeight - 1};
  const glimdata::IndexedPicture fen = glimdata::FenPicture();

  // Through the door: the fen with its hut, the fisherman at the pond with his rod, and
  // the lead actor standing on the grass.
  EXPECT_EQ(DiffersFrom(s["fen"], fen, {fisherBox, kHeronStrip}), 0);
  EXPECT_TRUE(fisher(s["fen"], 0));
  EXPECT_EQ(LeadActorBox(s["fen"]).bottom, 380);
  // Pointed at, his code names him; clicked, the lead actor asks, below him, and the
  // fisherman answers with his talk film, part by part.
  EXPECT_EQ(texts(s["pointed"]), GlyphPixels("AN OLD FISHERMAN"));
  EXPECT_EQ(LeadActorBox(s["asked"]).bottom, 320);
  EXPECT_EQ(texts(s["asked"]), GlyphPixels("ANY LUCK?"));
  EXPECT_TRUE(fisher(s["answered"], 2));
  EXPECT_EQ(texts(s["answered"]), GlyphPixels("NOT A BITE ALL MORNING."));
  // The hut, its tin on the shelf; taken, the shelf is bare, the lead actor stands below
  // it, and the fisherman's voice comes through the window.
  const glimdata::IndexedPicture hut = glimdata::HutPicture();
  const Box tinBox{glimdata::kTinX, glimdata::kTinY, glimdata::kTinX + glimdata::kTinWidth - 1,
                   glimdata::kTinY + glimdata::kTinHeight - 1};
  EXPECT_EQ(DiffersFrom(s["hut"], hut, {tinBox}), 0);
  EXPECT_TRUE(ShowsPicture(s["hut"], glimdata::TinPicture(), glimdata::kTinX, glimdata::kTinY, true));
  // The window clicked: the lead actor turns his back to us, to it, and what he sees is
  // printed under it.
  auto face = [](const host::test::Bmp8& shot) {
    return CountIndex(shot, glimdata::kLeadFirst + 1, 0, 0, 639, kPlayAreaRows - 1);
  };
  EXPECT_EQ(LeadActorBox(s["window"]).bottom, 360);
  EXPECT_GT(face(s["hut"]), 0);
  EXPECT_EQ(face(s["window"]), 0);
  EXPECT_EQ(texts(s["window"]), GlyphPixels("THE TIDE IS OUT."));
  EXPECT_EQ(DiffersFrom(s["taken"], hut), 0);
  EXPECT_EQ(LeadActorBox(s["taken"]).bottom, 320);
  EXPECT_EQ(texts(s["taken"]), GlyphPixels("BRING THEM HERE, LAD!"));
  // Out at the hut's door on the fen; the save is written under its description.
  EXPECT_EQ(LeadActorBox(s["out"]).bottom, 310);
  const std::vector<uint8_t> save = glimdata::ReadBytes(fs::path(dir) / "Marrowick" / "SAVE" / "SG.1");
  ASSERT_GE(save.size(), 4u);
  EXPECT_EQ(std::string(save.begin(), save.begin() + 4), std::string("Fen\0", 4));
  // The fisherman's thanks, and his new tag; the mud dry until the tide's time is out,
  // then under water, told over the sky, and the fisherman sees it come.
  EXPECT_EQ(texts(s["traded"]), GlyphPixels("WORMS! HERE, A FISH FOR YOUR TROUBLE."));
  EXPECT_EQ(DiffersFrom(s["before"], fen, {fisherBox, kHeronStrip}), 0);
  EXPECT_EQ(texts(s["before"]), 0);
  EXPECT_EQ(texts(s["happy"]), GlyphPixels("A HAPPY FISHERMAN"));
  EXPECT_TRUE(ShowsPicture(s["tide"], glimdata::TidePicture(2), glimdata::kTideX, glimdata::kTideY, true));
  EXPECT_EQ(DiffersFrom(s["tide"], fen, {fisherBox, tideBox, kHeronStrip}), 0);
  EXPECT_EQ(texts(s["tide"]), GlyphPixels("THE TIDE IS COMING IN."));
  EXPECT_EQ(texts(s["comes"]), GlyphPixels("HERE SHE COMES."));
  // Restored: the tide out again and the lead actor at the hut's door, as saved; the
  // worms are back, so the fisherman thanks him for them again.
  EXPECT_EQ(DiffersFrom(s["restored"], fen, {fisherBox, kHeronStrip}), 0);
  EXPECT_EQ(LeadActorBox(s["restored"]).bottom, 310);
  EXPECT_EQ(texts(s["again"]), GlyphPixels("WORMS! HERE, A FISH FOR YOUR TROUBLE."));
  // The heron at the back of the pond, whole in every picture of the fen: wading right
  // as the fen first shows; on the second visit, 21 s of pictures at most 6.5 s apart,
  // it wades one way and, turned, the other (a way takes it 11 s), drawn mirrored on
  // the way back, and between two pictures on one way it has moved the way it faces.
  for (const char* name : {"fen", "pointed", "asked", "answered"}) {
    SCOPED_TRACE(name);
    const HeronSeen h = FindHeron(s[name], fen);
    EXPECT_TRUE(h.whole);
    EXPECT_FALSE(h.mirrored);
  }
  int ways[2] = {0, 0};
  HeronSeen last;
  for (const char* name : {"out", "traded", "before", "happy", "tide", "comes"}) {
    SCOPED_TRACE(name);
    const HeronSeen h = FindHeron(s[name], fen);
    ASSERT_TRUE(h.whole);
    ++ways[h.mirrored];
    if (last.whole && last.mirrored == h.mirrored) EXPECT_TRUE(h.mirrored ? h.left < last.left : h.left > last.left);
    last = h;
  }
  EXPECT_GT(ways[0], 0);
  EXPECT_GT(ways[1], 0);
  for (const char* name : {"restored", "again"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(FindHeron(s[name], fen).whole);
  }
  // At the turn on the first visit: facing right at the far end, then mirrored in its
  // first two steps back (its two pictures' first showings mirrored, drawn from their
  // packets: each literal packet through the mirrored span copies), each whole and in
  // its place.
  const int farLeft = glimdata::kHeronFootX + glimdata::kHeronWade - glimdata::kHeronAnchorX;
  const int backLeft = glimdata::kHeronFootX + glimdata::kHeronWade - 2 - (glimdata::kHeronWidth - 1 - glimdata::kHeronAnchorX);
  std::set<int> mirroredAt, facingAt;
  for (int t = 26400; t <= 28000; t += 100) {
    SCOPED_TRACE(t);
    host::test::Bmp8 turn;
    ASSERT_TRUE(host::test::LoadBmp8(dir + "/turn" + std::to_string(t) + ".bmp", turn));
    const HeronSeen h = FindHeron(turn, fen);
    ASSERT_TRUE(h.whole);
    (h.mirrored ? mirroredAt : facingAt).insert(h.left);
  }
  EXPECT_EQ(facingAt.count(farLeft), 1u);
  EXPECT_EQ(mirroredAt.count(backLeft), 1u);
  EXPECT_EQ(mirroredAt.count(backLeft - 2), 1u);
  // Home: the fish in the satchel after the key and the map; held over the cat and
  // clicked, the cat has it.
  EXPECT_TRUE(ShowsIcon(s["satchel"], "key", 112, 140));
  EXPECT_TRUE(ShowsIcon(s["satchel"], "map", 164, 140));
  EXPECT_TRUE(ShowsIcon(s["satchel"], "fish", 216, 140));
  EXPECT_EQ(texts(s["fed"]), GlyphPixels("FISH, AT LAST!"));

  // What the player hears: the harbour's music; the fen's quiet until the fisherman's
  // voice; quiet again until the sea as the tide comes in; his voice after the restore;
  // the harbour's music once more.
  const std::vector<int16_t> frames = CapturedFrames(dir + "/out.wav");
  EXPECT_GT(Loudest(frames, 2, 15), 3000);
  EXPECT_EQ(Loudest(frames, 17, 20.5), 0);
  EXPECT_GT(Loudest(frames, 21.5, 23.5), 3000);
  EXPECT_EQ(Loudest(frames, 57, 65), 0);
  EXPECT_GT(Loudest(frames, 66.5, 68.5), 2000);
  EXPECT_GT(Loudest(frames, 79.5, 80.5), 3000);
  EXPECT_GT(Loudest(frames, 84, 93), 3000);
}
