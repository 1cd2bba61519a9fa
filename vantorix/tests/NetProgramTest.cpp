// Two machines of a network game as two processes on 127.0.0.1: one makes the match,
// the other finds and joins it; each receives the other's hundred frames in order,
// and when the host is killed the joiner hears of it and takes its position over.
// Then the game itself twice, each copy set up through the Lounge's network dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>

#include "host/testing.h"
#include "host/testports.h"
#include "NetPlaySteps.h"
#include "host/winbase.h"
#include "PictureSupport.h"
#include "TestSupport.h"

namespace {

// The first of 16 ports, all free, from a place of this process's own, so that
// parallel runs and other programs' listeners do not meet the copies.
std::string FreePorts(int from) {
  const uint16_t base = host::test::FreePortRange(16, static_cast<uint16_t>(from + GetCurrentProcessId() % 120 * 16));
  EXPECT_NE(base, 0);
  return std::to_string(base);
}

TEST(NetProgram, TwoProcessesJoinKeepEachOthersStatesAndOneTakesOverWhenTheOtherIsKilled) {
  // This test process's own 16 ports, apart from those of the in-process game.
  const std::map<std::string, std::string> env = {
      {"HOST_DPLAY_PORT", FreePorts(22000)},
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

// The Lounge's "Multi" then "Netwrk": the set-up dialog, on a provider (0 the one on
// this machine, 1 "TCP/IP").
std::string ToNetworkDialog(int provider = 0) {
  return "9000 screen 4\n10000 click 120 242\n11000 click 120 215\n12000 dlgselect 1069 " + std::to_string(provider) +
         "\n";
}

// Times after a wait count from its end. Once the set-up dialog ended the copy plays
// a while, goes through the arena room's click into the period dialog, and when both
// left it plays on.
std::string PlayAPeriod() {
  return "12140 waitlog \"dialog 602\"\n"
         // Each read of the clock moves it 5 ms from here: a second of the match is some
         // scores of frames, not thousands.
         "15200 pollstep 5000\n"
         "15240 screen 19\n"
         "15740 click 20 20 right\n"
         "15760 waitlog \"dialog 603\"\n";
}
std::string Quit(int at) { return std::to_string(at) + " msgbox yes\n" + std::to_string(at) + " key ESC\n"; }

// Messages the copy's session sent to and received from the other machine.
std::pair<int, int> Messages(const std::vector<std::string>& log) {
  for (const std::string& line : log) {
    int sent = -1, received = -1;
    if (std::sscanf(line.c_str(), "DirectPlay: session closed; %d messages sent to other machines, %d received", &sent,
                    &received) == 2)
      return {sent, received};
  }
  return {-1, -1};
}

TEST(NetProgram, TwoCopiesOfTheGameSetUpAMatchThroughTheDialogPlayAPeriodAndTheHostRunsOnAlone) {
  const std::string atoms = host::test::TempDir("net-match-atoms");
  const std::string shots = host::test::TempDir("net-match-shots");
  const std::string port = FreePorts(24000);
  // The host names its game and its Home Striker, and starts once the joiner's name shows.
  const std::string hostScript = ToNetworkDialog() +
                                 "12020 dlgtext 1224 \"Match\"\n12040 dlgpress 3\n"
                                 "12060 dlgtext 1217 \"Ann\"\n12080 dlgpress 3\n"
                                 "12100 waittext 1218 \"Bob\"\n12120 dlgpress 1\n" +
                                 PlayAPeriod() +
                                 "18700 screenshot " + shots + "/host-both.bmp\n"
                                 // The joiner gone, it plays its positions on, and then quits too.
                                 "18780 waitlog \"of another machine left\"\n"
                                 "21780 screenshot " + shots + "/host-alone.bmp\n" + Quit(21880);
  // The joiner finds the game, names its Away Striker, and is ready once accepted.
  const std::string joinerScript = ToNetworkDialog() +
                                   "12020 waitcount 1068 1\n12040 dlgselect 1068 0\n"
                                   "12060 dlgtext 1218 \"Bob\"\n12080 dlgpress 3\n"
                                   "12100 waittext 1233 \"Waiting for you to press the [Start] button\"\n"
                                   "12120 dlgpress 1\n" +
                                   PlayAPeriod() + "18700 screenshot " + shots + "/joiner-both.bmp\n" +
                                   // It leaves once the host has its picture of both.
                                   "18720 waitfile \"" + shots + "/host-both.bmp\"\n" + Quit(19760);
  auto env = [&](const char* name, const std::string& script) {
    return std::map<std::string, std::string>{{"HOST_DPLAY_PORT", port},
                                              {"HOST_ATOM_DIR", atoms + "/" + name},
                                              {"HOST_SCRIPT", WriteScript(std::string("net-match-") + name, script)},
                                              {"HOST_SCRIPT_WAIT_S", "80"},
                                              {"HOST_EXIT_AFTER_MS", "900000"}};
  };
  host::test::StartedProgram hostMachine(DX_PROGRAM_EXE, {"-w"}, env("host", hostScript));
  host::test::StartedProgram joiner(DX_PROGRAM_EXE, {"-w"}, env("joiner", joinerScript));
  const host::test::RunResult j = joiner.Wait(150), h = hostMachine.Wait(150);
  for (const auto& [who, r] : {std::pair<std::string, const host::test::RunResult*>{"host", &h}, {"joiner", &j}}) {
    SCOPED_TRACE(who);
    EXPECT_EQ(r->exitCode, 0) << r->stderrText;
    EXPECT_EQ(Count(r->log, "script wait gave up"), 0) << r->stderrText;
    EXPECT_EQ(Count(r->log, "exit after"), 0) << r->stderrText;
    EXPECT_EQ(Count(r->log, "dialog 602 \"Multiplayer Setup"), 1) << r->stderrText;
    EXPECT_EQ(Count(r->log, "dialog 603 \"Waiting for Network Players...\" ended with 1"), 1) << r->stderrText;
    EXPECT_EQ(Count(r->log, "text=\"Are You Sure You Want to Quit the Game?\""), 1) << r->stderrText;
    // Game messages went both ways, far more than the set-up's few.
    const auto [sent, received] = Messages(r->log);
    EXPECT_GT(sent, 50);
    EXPECT_GT(received, 50);
  }
  for (const auto* r : {&h, &j})
    EXPECT_EQ(Count(r->log, "Multiplayer Setup (temporary placeholder; will have new holo-style art)\" ended with 1"), 1);
  // While both play, each shows the network icon at the top right; once the joiner
  // left, the host has no other machine and shows none. The window's picture holds the
  // display a little squeezed under its menu bar, so the icon is counted by its colour.
  const Picture icon = SampleBitmap("network");
  ASSERT_GT(Opaque(icon), 0);
  uint32_t colour = 0;
  for (uint32_t c : icon.rgb)
    if (c != icon.At(0, 0)) colour = c;
  auto iconPixels = [&](const char* shot) {
    const Picture shown = ReadPicture(shots + "/" + shot + ".bmp");
    EXPECT_EQ(shown.width, 640) << shot;
    int n = 0;
    for (int y = 0; y < 100 && y < shown.height; ++y)
      for (int x = 560; x < shown.width; ++x) n += shown.At(x, y) == colour;
    return n;
  };
  for (const char* shot : {"host-both", "joiner-both"}) EXPECT_GE(iconPixels(shot), Opaque(icon) * 9 / 10) << shot;
  EXPECT_EQ(iconPixels("host-alone"), 0);
  // Alone, the host still plays, the joiner's Away Striker now its own.
  EXPECT_EQ(Count(h.log, "of another machine left"), 1);
  EXPECT_EQ(Count(h.log, "network: position 1 (slot 1) handed over at"), 1) << h.stderrText;
  EXPECT_EQ(Count(h.log, "screenshot " + shots + "/host-alone.bmp written"), 1);
}

// The copies' scripts for a match over "TCP/IP": the host names its game and its Home
// Striker and starts once the joiner's Bob shows; the joiner types the host's address
// into the provider's dialog, finds the game and names its Away Striker. Both play a
// period; the joiner then leaves, and the host once it has heard so.
std::string TcpIpHostScript() {
  return ToNetworkDialog(1) +
         "12020 dlgtext 1224 \"Match\"\n12040 dlgpress 3\n"
         "12060 dlgtext 1217 \"Ann\"\n12080 dlgpress 3\n"
         "12100 waittext 1218 \"Bob\"\n12120 dlgpress 1\n" +
         PlayAPeriod() + "18780 waitlog \"of another machine left\"\n" + Quit(18880);
}
std::string TcpIpJoinerScript(const std::string& hostAddress) {
  return ToNetworkDialog(1) + "12005 dlgtext 1000 \"" + hostAddress + "\"\n12010 dlgpress 1\n" +
         "12020 waitcount 1068 1\n12040 dlgselect 1068 0\n"
         "12060 dlgtext 1218 \"Bob\"\n12080 dlgpress 3\n"
         "12100 waittext 1233 \"Waiting for you to press the [Start] button\"\n"
         "12120 dlgpress 1\n" +
         PlayAPeriod() + Quit(18700);
}
std::map<std::string, std::string> TcpIpEnv(const std::string& test, const char* who, const std::string& port,
                                            const char* bind, const std::string& script) {
  std::map<std::string, std::string> env = {{"HOST_DPLAY_PORT", port},
                                            {"HOST_DPLAY_BIND", bind},
                                            {"HOST_ATOM_DIR", host::test::TempDir(test + "-atoms") + "/" + who},
                                            {"HOST_SCRIPT", WriteScript(test + "-" + who, script)},
                                            {"HOST_SCRIPT_WAIT_S", "80"},
                                            {"HOST_EXIT_AFTER_MS", "900000"}};
  return env;
}

// Both copies set up the match, played a period and ended well.
void ExpectAMatchPlayed(const host::test::RunResult& h, const host::test::RunResult& j) {
  for (const auto& [who, r] : {std::pair<std::string, const host::test::RunResult*>{"host", &h}, {"joiner", &j}}) {
    SCOPED_TRACE(who);
    EXPECT_EQ(r->exitCode, 0) << r->stderrText;
    EXPECT_EQ(Count(r->log, "script wait gave up"), 0) << r->stderrText;
    EXPECT_EQ(Count(r->log, "Multiplayer Setup (temporary placeholder; will have new holo-style art)\" ended with 1"), 1)
        << r->stderrText;
    EXPECT_EQ(Count(r->log, "dialog 603 \"Waiting for Network Players...\" ended with 1"), 1) << r->stderrText;
    const auto [sent, received] = Messages(r->log);
    EXPECT_GT(sent, 50);
    EXPECT_GT(received, 50);
  }
}

int Listening(uint16_t first, uint32_t ip) {
  int n = 0;
  for (const host::test::TcpSocket& s : host::test::TcpSocketsOf(first, 16))
    n += s.state == 10 && (ip == 0xFFFFFFFF || s.localIp == ip);
  return n;
}

// Two copies on "TCP/IP", each at an address of its own as two computers would be:
// the host's setting answers its provider's dialog, the joiner types the host's
// address into it. While the host's game is on its listener is at its own address,
// and once both ended there is none.
TEST(NetProgram, TwoCopiesAtTheirOwnAddressesMeetOverTcpIpWithTheJoinerTypingTheHostsAddress) {
  const std::string port = FreePorts(28000);
  auto hostEnv = TcpIpEnv("net-tcpip", "host", port, "127.0.0.2", TcpIpHostScript());
  hostEnv["HOST_DPLAY_ADDRESS"] = "127.0.0.2";
  host::test::StartedProgram hostMachine(DX_PROGRAM_EXE, {"-w"}, hostEnv);
  host::test::StartedProgram joiner(DX_PROGRAM_EXE, {"-w"},
                                    TcpIpEnv("net-tcpip", "joiner", port, "127.0.0.3", TcpIpJoinerScript("127.0.0.2")));
  const uint16_t first = static_cast<uint16_t>(std::stoi(port));
  ASSERT_TRUE(hostMachine.AwaitLog("Multiplayer Setup", 150));
  EXPECT_EQ(Listening(first, 0x7F000002), 1);
  EXPECT_EQ(Listening(first, 0), 0);  // not on every address
  const host::test::RunResult j = joiner.Wait(150), h = hostMachine.Wait(150);
  ExpectAMatchPlayed(h, j);
  EXPECT_EQ(Count(j.log, "dialog \"TCP/IP\" ended with 1"), 1) << j.stderrText;
  EXPECT_EQ(Count(h.log, "dialog \"TCP/IP\""), 0);
  EXPECT_EQ(Count(h.log, "of another machine left"), 1);
  EXPECT_EQ(Listening(first, 0xFFFFFFFF), 0);
}

// The first and last places of a slot in the frame lines' "<field>=<slot>:x,y,z" or,
// for the controlled dromer, "controlled=<slot> dromer=x,y,z"; how many lines had it,
// and how far it went from the first.
struct Track {
  int lines = 0;
  float x0 = 0, y0 = 0, x = 0, y = 0, z = 0, farthest = 0;
};
Track TrackOf(const std::vector<std::string>& log, const std::string& field, int slot) {
  Track t;
  const std::string lead = " " + field + "=" + std::to_string(slot) + (field == "controlled" ? " dromer=" : ":");
  for (const std::string& l : log) {
    const size_t at = l.find(lead);
    if (l.find("match t=") == std::string::npos || at == std::string::npos ||
        std::sscanf(l.c_str() + at + lead.size(), "%f,%f,%f", &t.x, &t.y, &t.z) != 3)
      continue;
    if (t.lines++ == 0) t.x0 = t.x, t.y0 = t.y;
    t.farthest = std::max(t.farthest, std::hypot(t.x - t.x0, t.y - t.y0));
  }
  return t;
}

// The place in the last log line with the lead, and how many there were.
struct Place {
  int lines = 0;
  float x = 0, y = 0, z = 0;
};
Place LastPlace(const std::vector<std::string>& log, const std::string& lead) {
  Place p;
  for (const std::string& l : log) {
    const size_t at = l.find(lead);
    if (at != std::string::npos && std::sscanf(l.c_str() + at + lead.size(), "%f,%f,%f", &p.x, &p.y, &p.z) == 3)
      ++p.lines;
  }
  return p;
}

// The joiner's player at the keys skates its Away Striker on; the host's copy of that
// dromer is driven by the states the joiner sends. Each copy keeps time by its own
// clock, so the joiner skates until the host has played six seconds of its own since
// the skating began. Each copy names the other's dromers as driven, and neither its
// own.
TEST(NetProgram, TheHostsCopyOfTheJoinersDromerFollowsTheStatesTheJoinerSends) {
  const std::string atoms = host::test::TempDir("net-remote-atoms");
  const std::string marks = host::test::TempDir("net-remote-marks");
  const std::string port = FreePorts(26000);
  const std::string hostScript = ToNetworkDialog() +
                                 "12020 dlgtext 1224 \"Match\"\n12040 dlgpress 3\n"
                                 "12060 dlgtext 1217 \"Ann\"\n12080 dlgpress 3\n"
                                 "12100 waittext 1218 \"Bob\"\n12120 dlgpress 1\n"
                                 "12140 waitlog \"dialog 602\"\n15200 pollstep 5000\n"
                                 "15240 waitfile \"" + marks + "/joiner-skates.bmp\"\n"
                                 "21240 screenshot " + marks + "/host-watched.bmp\n"
                                 "21260 waitlog \"of another machine left\"\n" + Quit(21360);
  // Up held from a second into the match until the joiner leaves.
  const std::string joinerScript = ToNetworkDialog() +
                                   "12020 waitcount 1068 1\n12040 dlgselect 1068 0\n"
                                   "12060 dlgtext 1218 \"Bob\"\n12080 dlgpress 3\n"
                                   "12100 waittext 1233 \"Waiting for you to press the [Start] button\"\n"
                                   "12120 dlgpress 1\n12140 waitlog \"dialog 602\"\n15200 pollstep 5000\n"
                                   "16200 keydown UP\n16220 screenshot " + marks + "/joiner-skates.bmp\n"
                                   "16240 waitfile \"" + marks + "/host-watched.bmp\"\n" + Quit(16340);
  auto env = [&](const char* name, const std::string& script) {
    return std::map<std::string, std::string>{{"HOST_DPLAY_PORT", port},
                                              {"HOST_ATOM_DIR", atoms + "/" + name},
                                              {"HOST_SCRIPT", WriteScript(std::string("net-remote-") + name, script)},
                                              {"HOST_SCRIPT_WAIT_S", "80"},
                                              {"HOST_MATCH_LOG", "1"},
                                              {"HOST_EXIT_AFTER_MS", "900000"}};
  };
  host::test::StartedProgram hostMachine(DX_PROGRAM_EXE, {"-w"}, env("host", hostScript));
  host::test::StartedProgram joiner(DX_PROGRAM_EXE, {"-w"}, env("joiner", joinerScript));
  const host::test::RunResult j = joiner.Wait(150), h = hostMachine.Wait(150);
  for (const auto& [who, r] : {std::pair<std::string, const host::test::RunResult*>{"host", &h}, {"joiner", &j}}) {
    SCOPED_TRACE(who);
    EXPECT_EQ(r->exitCode, 0) << r->stderrText;
    EXPECT_EQ(Count(r->log, "script wait gave up"), 0) << r->stderrText;
    EXPECT_EQ(Count(r->log, "Could not find"), 0) << r->stderrText;
  }
  // The joiner plays its Away Striker (slot 1) and skated it on; the host's Home
  // Striker (slot 0) runs there from the host's states.
  const Track own = TrackOf(j.log, "controlled", 1);
  ASSERT_GT(own.lines, 5) << j.stderrText;
  EXPECT_GT(own.farthest, 10.0f);
  EXPECT_GT(TrackOf(j.log, "driven", 0).lines, 5);
  EXPECT_EQ(TrackOf(j.log, "driven", 1).lines, 0);
  EXPECT_EQ(TrackOf(h.log, "driven", 0).lines, 0);
  // On the host the joiner's dromer is driven (control mode 3) and goes the joiner's way,
  // toward the place the joiner last sent.
  const Track copy = TrackOf(h.log, "driven", 1);
  EXPECT_GT(copy.lines, 5) << h.stderrText;
  EXPECT_GT(copy.farthest, 10.0f);
  const Place sent = LastPlace(j.log, "network: position 1 (slot 1) last sent at ");
  ASSERT_EQ(sent.lines, 1) << j.stderrText;
  const float jx = sent.x - own.x0, jy = sent.y - own.y0, hx = copy.x - own.x0, hy = copy.y - own.y0;
  EXPECT_GT((jx * hx + jy * hy) / (std::hypot(jx, jy) * std::hypot(hx, hy)), 0.7f)
      << "host " << copy.x << "," << copy.y << " sent " << sent.x << "," << sent.y;
  // The last state record the joiner sent is the last the host took for that dromer,
  // which it drove by the states to the end (control mode 3 when handed over).
  const Place heard = LastPlace(h.log, "network: position 1 (slot 1) last received at ");
  ASSERT_EQ(heard.lines, 1) << h.stderrText;
  EXPECT_NEAR(heard.x, sent.x, 0.011f);
  EXPECT_NEAR(heard.y, sent.y, 0.011f);
  EXPECT_NEAR(heard.z, sent.z, 0.011f);
  const std::string handOver = "network: position 1 (slot 1) handed over at ";
  const auto handed = std::find_if(h.log.begin(), h.log.end(),
                                   [&](const std::string& l) { return l.find(handOver) != std::string::npos; });
  ASSERT_NE(handed, h.log.end()) << h.stderrText;
  const Place at = LastPlace(h.log, handOver);
  EXPECT_NE(handed->find(" from control mode 3"), std::string::npos)
      << *handed << " (" << std::hypot(at.x - sent.x, at.y - sent.y, at.z - sent.z) << " from the last sent)";
  // The joiner gone, the host plays its positions: its Away Striker and the computer's
  // Away Defender.
  EXPECT_EQ(Count(h.log, "of another machine left"), 1);
  EXPECT_EQ(Count(h.log, handOver), 1) << h.stderrText;
  EXPECT_EQ(Count(h.log, "network: position 3 (slot 3) handed over at"), 1) << h.stderrText;
}

}  // namespace
