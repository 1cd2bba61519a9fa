// Two machines of a network game as two processes on 127.0.0.1: one makes the match,
// the other finds and joins it; each receives the other's hundred frames in order,
// and when the host is killed the joiner hears of it and takes its position over.
// Then the game itself twice, each copy set up through the Lounge's network dialog.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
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

// A connection to a member's listener from an address of its own that speaks the
// members' frames by hand, as no copy of the game would: a length, a kind, fields.
class RawMember {
 public:
  RawMember(uint32_t from, uint32_t to, uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(from);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    a.sin_addr.s_addr = htonl(to);
    a.sin_port = htons(port);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawMember() { ::close(fd_); }
  bool Connected() const { return connected_; }
  // A frame of the kind with these fields, or bytes that are no frame at all.
  void Send(uint8_t kind, std::vector<uint8_t> fields) {
    std::vector<uint8_t> frame;
    Put(frame, static_cast<uint32_t>(fields.size() + 1));
    frame.push_back(kind);
    frame.insert(frame.end(), fields.begin(), fields.end());
    EXPECT_EQ(::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
  }
  // The kind of the next whole frame the member sends; 0 when it closes first.
  uint8_t NextKind(int limitSeconds = 60) {
    while (pending_.size() < 5 || pending_.size() < 4 + Word(0)) {
      if (!ReadSome(limitSeconds)) return 0;
    }
    const uint8_t kind = pending_[4];
    pending_.erase(pending_.begin(), pending_.begin() + 4 + Word(0));
    return kind;
  }
  // Waits until the member closes the connection, reading what it still sends.
  bool AwaitClosed(int limitSeconds = 60) {
    while (ReadSome(limitSeconds)) pending_.clear();
    return closed_;
  }
  static void Put(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  static void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }

 private:
  size_t Word(size_t at) const {
    return pending_[at] | pending_[at + 1] << 8 | pending_[at + 2] << 16 | static_cast<size_t>(pending_[at + 3]) << 24;
  }
  // False once the connection closed or the limit, which only a failure reaches, passed.
  bool ReadSome(int limitSeconds) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, limitSeconds * 1000) <= 0) return false;
    uint8_t buffer[2048];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    pending_.insert(pending_.end(), buffer, buffer + n);
    return true;
  }
  int fd_ = -1;
  bool connected_ = false, closed_ = false;
  std::vector<uint8_t> pending_;
};

// The frames' kinds, as the members number them.
enum : uint8_t { kRawJoin = 3, kRawMembers = 4, kRawLink = 5, kRawPlayers = 6, kRawDelete = 8, kRawData = 9 };

uint16_t ListeningPort(uint16_t first, uint32_t ip) {
  for (const host::test::TcpSocket& s : host::test::TcpSocketsOf(first, 16))
    if (s.state == 10 && s.localIp == ip) return s.localPort;
  return 0;
}

// A machine joins the host's game during its set-up and sends what no copy of the
// game would: every message type 0-40 at every length 0-512, the answers and the
// start that only the host gives, names for the host's own position (one claiming
// to be the host), and two requests. A second machine speaks the members' frames by
// hand: messages posing as the host's carrier and as the system, a delete of the
// host's carrier, a link that claims the host's block of ids, and a frame of no
// kind. The host refuses each and says so, its set-up goes on, and a real joiner
// then joins and plays. Every step waits on what the other side does: a line of the
// host's log, an answer, a closed connection.
TEST(NetProgram, TheHostsSetUpHoldsAgainstAJoinedPeersForgedMessagesAndARealJoinerStillJoins) {
  using namespace netplay;
  const std::string port = FreePorts(30000);
  auto hostEnv = TcpIpEnv("net-probe", "host", port, "127.0.0.2", TcpIpHostScript());
  hostEnv["HOST_DPLAY_ADDRESS"] = "127.0.0.2";
  // Its wait for the joiner's name spans the probes and the joiner's start-up.
  hostEnv["HOST_SCRIPT_WAIT_S"] = "240";
  host::test::StartedProgram hostMachine(DX_PROGRAM_EXE, {"-w"}, hostEnv);

  host::test::Start(host::test::TempDir("net-probe-peer"));
  host::SetSetting("DPLAY_PORT", port);
  host::SetSetting("DPLAY_BIND", "127.0.0.4");
  host::SetSetting("DPLAY_ADDRESS", "127.0.0.2");
  DirectPlayLibrary lib;
  ASSERT_EQ(LoadDirectPlay(lib, "TCP/IP"), "");
  LPDIRECTPLAY dp = nullptr;
  ASSERT_EQ(lib.create(&lib.provider, &dp, nullptr), DP_OK);
  // The host's game is there once it named its player and waits for the others.
  ASSERT_TRUE(hostMachine.AwaitLog("DirectPlay: no game answered", 150));
  std::vector<DPSESSIONDESC> found;
  ASSERT_TRUE(AwaitReceived([&] { return (found = FindMatches(dp)).size() == 1; }, 150)) << "no game found";
  found[0].dwFlags = DPOPEN_OPENSESSION;
  ASSERT_EQ(dp->Open(&found[0]), DP_OK);
  // The host's carrier, which the host may make just after the session.
  std::vector<DPID> there;
  ASSERT_TRUE(AwaitReceived([&] { return (there = PlayersOf(dp)).size() == 1; }, 150));
  DPID probe = 0;
  HANDLE event = nullptr;
  char name[] = "probe";
  ASSERT_EQ(dp->CreatePlayer(&probe, name, name, &event), DP_OK);
  auto send = [&](std::vector<uint8_t> bytes, DPID to) {
    EXPECT_EQ(dp->Send(probe, to, 0, bytes.data(), static_cast<DWORD>(bytes.size())), DP_OK);
  };
  for (int type = 0; type <= 40; ++type)
    for (size_t length = 0; length <= 512; ++length) {
      std::vector<uint8_t> bytes(length, 0);
      if (length) bytes[0] = static_cast<uint8_t>(type);
      send(bytes, DPID_ALLPLAYERS);
    }
  auto named = [](uint8_t position, uint8_t flags) {
    std::vector<uint8_t> b(kAddNameSize, 0);
    b[0] = kNetAddName;
    b[1] = position;
    b[2] = flags;
    std::memcpy(&b[3], "Mallory", 7);
    return b;
  };
  for (DPID to : {static_cast<DPID>(DPID_ALLPLAYERS), there[0]}) {
    send({kNetAccept, 1}, to);
    send({kNetReject, 2}, to);
    send({kNetStart, 2}, to);
    send(named(2, 0xD2), to);  // the host's own position, as the host
    send(named(2, 0x52), to);  // the host's own position
  }
  send({kNetRequest, 3}, DPID_ALLPLAYERS);
  send({kNetRequest, 4}, DPID_ALLPLAYERS);  // a second one, while it holds the first
  // The host takes a machine's messages in order: its answer to the last request
  // comes once it has taken all of them.
  std::vector<std::pair<int, int>> answers;
  while (answers.size() < 2) {
    ASSERT_EQ(WaitForSingleObject(event, 150000), WAIT_OBJECT_0) << "the host gave " << answers.size() << " answers";
    for (;;) {
      DPID from = 0, to = 0;
      uint8_t bytes[600];
      DWORD size = sizeof bytes;
      if (dp->Receive(&from, &to, DPRECEIVE_ALL, bytes, &size) != DP_OK) break;
      if (from == there[0] && size == kSetupMessageSize && (bytes[0] == kNetAccept || bytes[0] == kNetReject))
        answers.emplace_back(bytes[0], bytes[1]);
    }
  }
  EXPECT_EQ(answers, (std::vector<std::pair<int, int>>{{kNetAccept, 3}, {kNetReject, 4}}));
  CloseHandle(event);
  dp->Release();
  // Its going is told (by its own delete and by its link closing, whichever comes first).
  const std::string probeLeft = "DirectPlay: player " + std::to_string(probe) + " of another machine left";
  ASSERT_TRUE(hostMachine.AwaitLog(probeLeft, 150));

  // The second machine joins by hand.
  const uint16_t hostPort = ListeningPort(static_cast<uint16_t>(std::stoi(port)), 0x7F000002);
  ASSERT_NE(hostPort, 0);
  const std::string refused = "DirectPlay: refused from the member of block ";
  {
    RawMember raw(0x7F000005, 0x7F000002, hostPort);
    ASSERT_TRUE(raw.Connected());
    std::vector<uint8_t> join;
    RawMember::Put(join, found[0].dwSession);
    RawMember::Put16(join, 1);  // where it would listen
    raw.Send(kRawJoin, join);
    ASSERT_EQ(raw.NextKind(), kRawMembers);
    ASSERT_EQ(raw.NextKind(), kRawPlayers);
    auto data = [](DPID from, DPID to, std::vector<uint8_t> bytes) {
      std::vector<uint8_t> f;
      RawMember::Put(f, from);
      RawMember::Put(f, to);
      f.insert(f.end(), bytes.begin(), bytes.end());
      return f;
    };
    std::vector<uint8_t> systemDelete;
    RawMember::Put(systemDelete, DPSYS_DELETEPLAYER);
    RawMember::Put(systemDelete, there[0]);
    std::vector<uint8_t> deleteCarrier;
    RawMember::Put(deleteCarrier, there[0]);
    const std::string carrier = std::to_string(there[0]);
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> forged = {
        {data(there[0], DPID_ALLPLAYERS, {kNetStart, 2}), "a message from player " + carrier},
        {data(there[0], there[0], {kNetAccept, 1}), "a message from player " + carrier},
        {data(DPID_SYSMSG, there[0], systemDelete), "a message from player 0,"},
    };
    for (const auto& [fields, line] : forged) {
      SCOPED_TRACE(line);
      raw.Send(kRawData, fields);
      EXPECT_TRUE(hostMachine.AwaitLog(refused, 150));
    }
    raw.Send(kRawDelete, deleteCarrier);
    EXPECT_TRUE(hostMachine.AwaitLog(refused, 150));
    raw.Send(200, {1, 2, 3});  // no kind of frame
    EXPECT_TRUE(raw.AwaitClosed());
  }
  {
    // A link that gives the host's own block, as though it held the host's ids.
    RawMember raw(0x7F000005, 0x7F000002, hostPort);
    ASSERT_TRUE(raw.Connected());
    std::vector<uint8_t> link;
    RawMember::Put(link, found[0].dwSession);
    RawMember::Put16(link, 1);
    RawMember::Put16(link, 1);
    raw.Send(kRawLink, link);
    EXPECT_TRUE(raw.AwaitClosed());
  }

  host::test::StartedProgram joiner(DX_PROGRAM_EXE, {"-w"},
                                    TcpIpEnv("net-probe", "joiner", port, "127.0.0.3", TcpIpJoinerScript("127.0.0.2")));
  const host::test::RunResult j = joiner.Wait(240), h = hostMachine.Wait(240);
  ExpectAMatchPlayed(h, j);
  const std::string from = " from player " + std::to_string(probe);
  for (const std::string& line :
       {"network: refused ACCEPT for position 1" + from + ": only the host sends it",
        "network: refused REJECT for position 2" + from + ": only the host sends it",
        "network: refused START for position 2" + from + ": only the host sends it"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Count(h.log, line), 2);  // to all and to the host's carrier
  }
  EXPECT_EQ(Count(h.log, "network: refused ADD_NAME for position 2" + from + ": the position is not its own"), 4);
  EXPECT_GE(Count(h.log, probeLeft), 1);
  const std::string carrier = std::to_string(there[0]);
  for (const std::string& line :
       {": a message from player " + carrier + ", which is not one of its players",
        std::string(": a message from player 0, which is not one of its players"),
        ": a delete of player " + carrier + ", which is not one of its players",
        std::string("DirectPlay: bad frame from a member: unknown frame kind"),
        std::string("DirectPlay: refused a member that gives block 1, which another member holds")}) {
    SCOPED_TRACE(line);
    EXPECT_GE(Count(h.log, line), 1);
  }
  // Neither the forged start nor the forged answer moved the host's set-up: it started
  // once, with the real joiner.
  EXPECT_EQ(Count(h.log, "The HOST machine disconected"), 0);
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
// clock and either may run ahead of the other: the joiner skates three seconds of its
// own and then stands, and the host, once it stands, plays two seconds of its own
// before both leave. Each copy names the other's dromers as driven, and neither its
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
                                 "15240 waitfile \"" + marks + "/joiner-stands.bmp\"\n"
                                 "17240 screenshot " + marks + "/host-watched.bmp\n"
                                 "17260 waitlog \"of another machine left\"\n" + Quit(17360);
  // Up held from a second into the match for three seconds.
  const std::string joinerScript = ToNetworkDialog() +
                                   "12020 waitcount 1068 1\n12040 dlgselect 1068 0\n"
                                   "12060 dlgtext 1218 \"Bob\"\n12080 dlgpress 3\n"
                                   "12100 waittext 1233 \"Waiting for you to press the [Start] button\"\n"
                                   "12120 dlgpress 1\n12140 waitlog \"dialog 602\"\n15200 pollstep 5000\n"
                                   "16200 keydown UP\n19200 keyup UP\n"
                                   "20200 screenshot " + marks + "/joiner-stands.bmp\n"
                                   "20220 waitfile \"" + marks + "/host-watched.bmp\"\n" + Quit(20320);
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
