// Two machines of a network game as two processes on 127.0.0.1: one makes the match,
// the other finds and joins it; each receives the other's hundred frames in order,
// and when the host is killed the joiner hears of it and takes its position over.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "host/testing.h"
#include "host/winbase.h"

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

}  // namespace
