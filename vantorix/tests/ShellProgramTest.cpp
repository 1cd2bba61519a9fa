// The program run whole, headless: one instance at a time, and a scripted session
// that ends from the menu or with a confirmed quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <csignal>

#include "host/stoptest.h"
#include "host/testing.h"
#include "host/winbase.h"
#include "shell/Startup.h"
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
