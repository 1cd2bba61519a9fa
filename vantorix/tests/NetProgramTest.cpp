// Two machines of a network game as two processes on 127.0.0.1: one makes the match,
// the other finds and joins it; each receives the other's hundred frames in order,
// and when the host is killed the joiner hears of it and takes its position over.
// Then the game itself twice, each copy set up through the Lounge's network dialog.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "host/testing.h"
#include "host/winbase.h"
#include "TestSupport.h"

namespace {

TEST(NetProgram, TwoProcessesJoinKeepEachOthersStatesAndOneTakesOverWhenTheOtherIsKilled) {
  // This test process's own 16 ports, apart from those of the in-process game.
  const std::map<std::string, std::string> env = {
      {"HOST_DPLAY_PORT", std::to_string(40000 + GetCurrentProcessId() % 1500 * 16)},
      {"HOST_PROGRAM_DIR", host::test::TempDir("net-program")}};
  host::test::StartedProgram hostMachine(DX_NET_PEER_EXE, {"create"}, env);
  host::test::StartedProgram joiner(DX_NET_PEER_EXE, {"join"}, env);
  const bool hostHeld = hostMachine.AwaitLine("held", 120);
  const bool joinerHeld = joiner.AwaitLine("held", 120);
  if (!hostHeld || !joinerHeld) {
    hostMachine.Kill();
    joiner.Kill();
    const host::test::RunResult h = hostMachine.Wait(), j = joiner.Wait();
    FAIL() << "host:\n" << h.stdoutText << h.stderrText << "joiner:\n" << j.stdoutText << j.stderrText;
  }

  // Both have their hundred frames: the host's process ends for good, unannounced.
  hostMachine.Kill();
  const host::test::RunResult h = hostMachine.Wait();
  EXPECT_EQ(h.exitCode, 128 + SIGKILL) << h.stdoutText << h.stderrText;
  const host::test::RunResult j = joiner.Wait(120);
  EXPECT_EQ(j.exitCode, 0) << j.stdoutText << j.stderrText;
  EXPECT_EQ(j.stdoutText, "held\ntook over\n") << j.stderrText;
}

// The Lounge's "Multi" then "Netwrk": the set-up dialog, on its provider.
std::string ToNetworkDialog() {
  return "9000 screen 4\n10000 click 120 242\n11000 click 120 215\n12000 dlgselect 1069 0\n";
}

// Past the set-up, both machines play; the arena room's click opens the period dialog,
// which both leave; then each quits with Esc and Yes, the joiner first.
std::string PlayAPeriodAndQuit(int from, int quitAt) {
  const std::string at = std::to_string(from), quit = std::to_string(quitAt);
  return at + " screen 19\n" + std::to_string(from + 500) + " click 20 20 right\n" + quit + " msgbox yes\n" + quit +
         " key ESC\n";
}

TEST(NetProgram, TwoCopiesOfTheGameSetUpAMatchThroughTheDialogPlayAPeriodAndQuit) {
  const std::string atoms = host::test::TempDir("net-match-atoms");
  const std::string port = std::to_string(42000 + GetCurrentProcessId() % 1000 * 16);
  const std::string hostScript = ToNetworkDialog() +
                                 "12020 dlgtext 1224 \"Match\"\n12040 dlgpress 3\n"
                                 "12060 dlgtext 1217 \"Ann\"\n12080 dlgpress 3\n"
                                 "12100 waittext 1218 \"Bob\"\n12120 dlgpress 1\n" +
                                 PlayAPeriodAndQuit(16000, 24000);
  const std::string joinerScript = ToNetworkDialog() +
                                   "12020 waitcount 1068 1\n12040 dlgselect 1068 0\n"
                                   "12060 dlgtext 1218 \"Bob\"\n12080 dlgpress 3\n"
                                   "12100 waittext 1233 \"Waiting for you to press the [Start] button\"\n"
                                   "12120 dlgpress 1\n" +
                                   PlayAPeriodAndQuit(16000, 20000);
  auto env = [&](const char* name, const std::string& script) {
    return std::map<std::string, std::string>{{"HOST_DPLAY_PORT", port},
                                              {"HOST_ATOM_DIR", atoms + "/" + name},
                                              {"HOST_SCRIPT", WriteScript(std::string("net-match-") + name, script)},
                                              {"HOST_SCRIPT_WAIT_S", "60"},
                                              {"HOST_EXIT_AFTER_MS", "60000"}};
  };
  host::test::StartedProgram hostMachine(DX_PROGRAM_EXE, {"-w"}, env("host", hostScript));
  host::test::StartedProgram joiner(DX_PROGRAM_EXE, {"-w"}, env("joiner", joinerScript));
  const host::test::RunResult j = joiner.Wait(240), h = hostMachine.Wait(240);
  for (const auto& [who, r] : {std::pair<const char*, const host::test::RunResult*>{"host", &h}, {"joiner", &j}}) {
    SCOPED_TRACE(who);
    EXPECT_EQ(r->exitCode, 0) << r->stderrText;
    EXPECT_EQ(Count(r->log, "script wait gave up"), 0) << r->stderrText;
    EXPECT_EQ(Count(r->log, "exit after"), 0) << r->stderrText;
    EXPECT_EQ(Count(r->log, "text=\"Are You Sure You Want to Quit the Game?\""), 1) << r->stderrText;
  }
}

}  // namespace
