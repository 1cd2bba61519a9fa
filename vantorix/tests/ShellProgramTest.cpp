// The program run whole, headless: one instance at a time, and a scripted session
// that ends from the menu or with a confirmed quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <csignal>

#include "host/stoptest.h"
#include "host/testing.h"
#include "host/winbase.h"
#include "shell/Startup.h"
#include "PictureSupport.h"
#include "TestSupport.h"

namespace {

// Six clicks from the given time, far enough apart not to make double clicks: they
// page through the intro slides and start the match.
std::string IntroClicks(int from) {
  std::string lines;
  for (int i = 0; i < 6; ++i) lines += std::to_string(from + 600 * i) + " click 300 300\n";
  return lines;
}

TEST(ShellProgram, SecondInstanceEndsAtOnceShowingNothing) {
  host::test::Start(DX_PROGRAM_DIR, "vantorix");
  std::string atoms = host::test::TempDir("second-instance-atoms");
  host::SetSetting("ATOM_DIR", atoms);
  ATOM held = GlobalAddAtom(kAtomName);
  ASSERT_NE(held, 0);
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {"-w"}, {{"HOST_ATOM_DIR", atoms}, {"HOST_EXIT_AFTER_MS", "60000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0);
  EXPECT_EQ(Count(r.log, "exit after"), 0);  // it did not wait for the run control
  // Its log tells why it ended.
  EXPECT_EQ(Count(r.log, "GlobalFindAtom \"Vantorix Atom String\": held by another running process"), 1);
  // The running instance keeps its atom.
  EXPECT_NE(GlobalFindAtom(kAtomName), 0);
  GlobalDeleteAtom(held);
  EXPECT_EQ(GlobalFindAtom(kAtomName), 0);
  host::SetSetting("ATOM_DIR", "");
}

// Two copies of the program: the second finds the first's atom, says so in its log and
// ends at once with 0; the first plays on and ends as it would alone.
TEST(ShellProgram, ASecondCopyEndsAtOnceAndItsLogSaysAnotherCopyRuns) {
  const std::string atoms = host::test::TempDir("two-copies-atoms");
  const std::string dir = host::test::TempDir("two-copies");
  const std::string second = dir + "/second-ended";
  const std::string script = WriteScript("two-copies-first", "1000 screenshot " + dir + "/first.bmp\n"
                                                             "1100 waitfile \"" + second + "\"\n"
                                                             "1200 close\n");
  host::test::StartedProgram first(DX_PROGRAM_EXE, {"-w"},
                                   {{"HOST_ATOM_DIR", atoms}, {"HOST_SCRIPT", script}, {"HOST_EXIT_AFTER_MS", "60000"}});
  // Its script's first event runs from its message loop, well after its own check.
  ASSERT_TRUE(first.AwaitLog("screenshot " + dir + "/first.bmp", 120));
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {"-w"}, {{"HOST_ATOM_DIR", atoms}, {"HOST_EXIT_AFTER_MS", "60000"}});
  std::ofstream(second) << "";
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "GlobalFindAtom \"Vantorix Atom String\": held by another running process (pid " +
                             std::to_string(first.Pid()) + ")"),
            1);
  EXPECT_EQ(Count(r.log, "MessageBox"), 0);
  EXPECT_EQ(Count(r.log, "exit after"), 0);
  auto f = first.Wait(120);
  EXPECT_EQ(f.exitCode, 0) << f.stderrText;
  EXPECT_EQ(Count(f.log, "GlobalFindAtom"), 0);
  EXPECT_EQ(Count(f.log, "exit after"), 0);
}

// The display's full-screen window style takes the menu bar off (it comes back while
// a match is paused), so a menu choice in the lobby finds nothing to choose.
TEST(ShellProgram, ScriptedSessionFindsNoMenuBarInTheLobbyAndEndsOnClose) {
  std::string script = WriteScript("session-menu",
                                   "9000 menu 1\n"
                                   "9500 close\n");
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {"-w"}, {{"HOST_SCRIPT", script}, {"HOST_EXIT_AFTER_MS", "60000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "exit after"), 0);
  EXPECT_NE(r.stderrText.find("host: script: menu: no enabled item 1"), std::string::npos) << r.stderrText;
}

TEST(ShellProgram, ConfirmedQuitEndsAsASuccessAndNoKeepsRunning) {
  // Six clicks through the intro slides start the match; Esc then asks.
  std::string script = WriteScript("session-quit", IntroClicks(9000) +
                                                       "13000 msgbox no\n"
                                                       "13100 key ESC\n"
                                                       "13500 msgbox yes\n"
                                                       "13600 key ESC\n");
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {"-w"}, {{"HOST_SCRIPT", script}, {"HOST_EXIT_AFTER_MS", "60000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "text=\"Are You Sure You Want to Quit the Game?\""), 2);
  EXPECT_EQ(Count(r.log, "answer=no"), 1);
  EXPECT_EQ(Count(r.log, "answer=yes"), 1);
  EXPECT_EQ(Count(r.log, "exit after"), 0);
}

// SIGTERM or SIGINT in a match ends the game as a confirmed quit does, without the
// question: the world and the display released, exit code 0.
TEST(ShellProgram, SigtermOrSigintInAMatchEndsTheGameWithoutAsking) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const std::string shots = host::test::TempDir("session-signal-" + std::to_string(sig));
    std::string script = WriteScript("session-signal", IntroClicks(9000));
    auto r = host::test::RunAndSignal(DX_PROGRAM_EXE, {"-w"},
                                      {{"HOST_SCRIPT", script},
                                       {"HOST_SCREENSHOT", shots + "/match.bmp,14000"},
                                       {"HOST_EXIT_AFTER_MS", "120000"}},
                                      "match-14000.bmp written", sig);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(Count(r.log, std::string(sig == SIGTERM ? "SIGTERM" : "SIGINT") + ": the program's shut-down"), 1);
    EXPECT_EQ(Count(r.log, "Are You Sure"), 0);
    EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
    EXPECT_EQ(Count(r.log, "exit after"), 0);
    ASSERT_FALSE(r.log.empty());
    EXPECT_EQ(r.log.back(), "ExitProcess 0");
  }
}

TEST(ShellProgram, ClosingTheWindowEndsTheProgram) {
  std::string script = WriteScript("session-close", "9000 close\n");
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {}, {{"HOST_SCRIPT", script}, {"HOST_EXIT_AFTER_MS", "60000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "exit after"), 0);
}

// Pixels that differ between two shots of one size (-1 when either is missing).
int Differing(const Picture& a, const Picture& b) {
  if (a.width == 0 || a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i];
  return n;
}

// The player's road to the About box: the intro clicked through into the match, Q (a
// developer key) pauses it and brings the menu bar back, and Help's "About Vantorix..."
// opens it over the paused match, showing the version resource's texts in place of the
// keys its template holds. Play resumes the match (the menu bar goes again, play moves
// on); paused once more, Setup asks for the lobby, which the front end shows as the
// intermission: the second score slide with both scores, since the intro's slides have
// been counted; Enter there, as a click, starts a new match. Before the About box, the
// same menu's Debug Parameters dialog comes and goes, changing nothing.
TEST(ShellProgram, TheAboutBoxOfThePausedMatchShowsTheVersionAndPlayResumesItOrSetupGoesToTheScores) {
  const std::string dir = host::test::TempDir("session-about");
  auto shot = [&](int at, const std::string& name) {
    return std::to_string(at) + " screenshot " + dir + "/" + name + ".bmp\n";
  };
  std::string script = IntroClicks(9000) + "12800 key Q\n" + shot(13300, "paused") +
                       "13400 menu 132\n13500 dlgcheck 1053\n13600 dlgpress 1\n" + shot(13800, "still") +
                       "14000 menu 1\n"
                       "14100 waittext 1000 \"Vantorix arena sport game\"\n"
                       "14110 waittext 1001 \"1.0\"\n"
                       "14120 waittext 1002 \"Copyright (C) 1996 Vantorix Arena Sports\"\n"
                       "14130 waittext 1003 \"Vantorix Arena Sports\"\n"
                       "14140 waittext 1004 \"Vantorix is a trademark of Vantorix Arena Sports\"\n"
                       "15000 dlgpress 1031\n" + shot(16000, "play1") + shot(17000, "play2") +
                       "17100 menu 1\n"
                       "17500 key Q\n"
                       "18000 menu 1\n"
                       "18300 dlgpress 1032\n" + shot(19500, "scores") + "20000 key RETURN\n" + shot(21500, "again") +
                       shot(22000, "again2") + "22500 close\n";
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {"-w", "-k"},
                                  {{"HOST_SCRIPT", WriteScript("session-about-script", script)},
                                   {"HOST_SCRIPT_WAIT_S", "30"}, {"HOST_EXIT_AFTER_MS", "60000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "exit after"), 0);
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  // Each of the five texts came from the version resource.
  EXPECT_EQ(Count(r.log, "script wait gave up"), 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "dialog 314 \"\" ended with 1"), 1);
  EXPECT_EQ(Count(r.log, "dialog 314 \"\" ended with 0"), 1);
  EXPECT_EQ(Count(r.log, "dialog 321 \"Debug Parameters\" ended with 1"), 1);
  // Resumed, the match has its full-screen style again: no menu bar to choose from.
  EXPECT_NE(r.stderrText.find("host: script: menu: no enabled item 1"), std::string::npos) << r.stderrText;
  const Picture paused = ReadPicture(dir + "/paused.bmp"), still = ReadPicture(dir + "/still.bmp"),
                play1 = ReadPicture(dir + "/play1.bmp"), play2 = ReadPicture(dir + "/play2.bmp"),
                scores = ReadPicture(dir + "/scores.bmp"), again = ReadPicture(dir + "/again.bmp"),
                again2 = ReadPicture(dir + "/again2.bmp");
  // Paused, nothing moves, the Debug Parameters dialog shown or not; resumed, play moves on.
  EXPECT_EQ(Differing(paused, still), 0);
  EXPECT_GT(Differing(play1, play2), 0);
  // Setup: the score slide but for its two score labels, where the match was; after
  // Enter a match plays there again.
  const Picture jumbo = SampleBitmap("Jumbo2");
  ASSERT_GT(jumbo.width, 0);
  const int wrong = Mismatches(scores, jumbo, 0, 0);
  EXPECT_GT(wrong, 0);
  EXPECT_LT(wrong, 2000);
  EXPECT_GT(Mismatches(play2, jumbo, 0, 0), jumbo.width * jumbo.height / 2);
  EXPECT_GT(Mismatches(again, jumbo, 0, 0), jumbo.width * jumbo.height / 2);
  EXPECT_GT(Differing(again, again2), 0);
}

// On a real window under a virtual display, the About box over the paused match shows
// its grey face, its texts and its two buttons; Play closes it.
TEST(ShellProgram, TheAboutBoxIsPicturedOverThePausedMatchOnARealWindow) {
  const char* xvfb = "/usr/bin/xvfb-run";
  if (!std::filesystem::exists(xvfb)) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string dir = host::test::TempDir("session-about-sdl");
  const std::string shot = dir + "/about.bmp";
  // Steps of the real clock, long enough for a loaded machine; clicks past the intro
  // cost nothing in the match, so there are many to spare.
  std::string script;
  for (int i = 0; i < 30; ++i) script += std::to_string(9000 + 1000 * i) + " click 300 300\n";
  script += "39200 key Q\n40000 menu 1\n41000 windowshot " + shot + "\n41500 dlgpress 1031\n42500 close\n";
  auto r = host::test::RunProgram(xvfb, {"-a", "-s", "-screen 0 1024x768x24", DX_PROGRAM_EXE, "-w", "-k"},
                                  {{"HOST_BACKEND", "sdl"}, {"HOST_SCRIPT", WriteScript("session-about-sdl-script", script)},
                                   {"HOST_EXIT_AFTER_MS", "90000"}, {"SDL_AUDIODRIVER", "dummy"},
                                   {"HOST_ATOM_DIR", dir + "/atoms"}},
                                  180);
  if (r.stderrText.find("xvfb-run: error") != std::string::npos ||
      r.stderrText.find("could not start") != std::string::npos)
    GTEST_SKIP() << "Xvfb cannot start here: " << r.stderrText;
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "windowshot " + shot), 1) << r.stderrText;
  EXPECT_EQ(Count(r.log, "dialog 314 \"\" ended with 1"), 1);
  const Shot s = ReadShot(shot);
  ASSERT_GT(s.width, 0);
  // The dialog's face (some 320 x 230 pixels) and the black of its five texts and two
  // button labels.
  EXPECT_GT(std::count(s.pixels.begin(), s.pixels.end(), 0xC0C0C0u), 50000);
  EXPECT_GT(std::count(s.pixels.begin(), s.pixels.end(), 0x000000u), 1000);
}

// Distinct pixel values of an 8-bit screenshot, or 0 when it is not one.
size_t DistinctPixels(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 54 + 1024) return 0;
  uint32_t offset = static_cast<uint8_t>(d[10]) | static_cast<uint8_t>(d[11]) << 8 | static_cast<uint8_t>(d[12]) << 16;
  std::set<unsigned char> values(d.begin() + offset, d.end());
  return values.size();
}

TEST(ShellProgram, SplashPicturesShowInTurn) {
  std::string dir = host::test::TempDir("session-splash");
  std::string script = WriteScript("session-splash-script", "9000 menu 2\n");
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {"-w"},
                                  {{"HOST_SCRIPT", script},
                                   {"HOST_SCREENSHOT", dir + "/shot.bmp,1000,4000"},
                                   {"HOST_EXIT_AFTER_MS", "60000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  std::ifstream first(dir + "/shot-1000.bmp", std::ios::binary), second(dir + "/shot-4000.bmp", std::ios::binary);
  ASSERT_TRUE(first && second);
  std::string a((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
  std::string b((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>());
  EXPECT_NE(a, b);  // the second splash has replaced the first
  EXPECT_GT(DistinctPixels(dir + "/shot-1000.bmp"), 50u);
  EXPECT_GT(DistinctPixels(dir + "/shot-4000.bmp"), 50u);
}

// With a real window on a display that then goes away, or sent SIGTERM: the program
// ends soundly (no crash, no spinning).
TEST(ShellProgram, ALostDisplayOrSigtermEndsTheProgram) {
  using host::test::EndFromOutside;
  for (EndFromOutside how : {EndFromOutside::kDisplayLost, EndFromOutside::kTerminate}) {
    bool skipped = false;
    host::test::RunResult r =
        host::test::RunOnVirtualDisplay(DX_PROGRAM_EXE, {"-w"}, {{"HOST_EXIT_AFTER_MS", "120000"}}, how, &skipped);
    if (skipped) GTEST_SKIP() << "no virtual display can start here";
    EXPECT_EQ(host::test::FaultInEndingFromOutside(r, how), "");
  }
}

}  // namespace
