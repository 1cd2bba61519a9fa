// DirectPlay over TCP on 127.0.0.1, reached through "dplay.dll" by ordinal as the
// game does: sessions found and joined, players announced, messages to one player
// and to all, a member's departure seen by the others, and the frame reader.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "host/dplay.h"
#include "host/host.h"
#include "host/testing.h"
#include "host/windows.h"
#include "kernel/DirectPlayWire.h"

namespace {

const GUID kGame = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

struct Api {
  LPDIRECTPLAYENUMERATE enumerate = nullptr;
  LPDIRECTPLAYCREATE create = nullptr;
};

Api LoadDirectPlay() {
  HMODULE m = LoadLibraryA("DPLAY.DLL");
  Api api;
  api.create = reinterpret_cast<LPDIRECTPLAYCREATE>(reinterpret_cast<void (*)()>(GetProcAddress(m, MAKEINTRESOURCE(1))));
  api.enumerate =
      reinterpret_cast<LPDIRECTPLAYENUMERATE>(reinterpret_cast<void (*)()>(GetProcAddress(m, MAKEINTRESOURCE(2))));
  return api;
}

// Each test process looks at its own 16 ports so that parallel runs do not meet.
void StartOwnPorts(const char* name) {
  host::test::Start(host::test::TempDir(name));
  host::SetSetting("DPLAY_PORT", std::to_string(20000 + (::getpid() % 2400) * 16));
}

GUID Provider(const Api& api) {
  GUID found{};
  api.enumerate(
      [](LPGUID g, LPSTR, DWORD, DWORD, LPVOID c) -> BOOL {
        *static_cast<GUID*>(c) = *g;
        return TRUE;
      },
      &found);
  return found;
}

LPDIRECTPLAY Create(const Api& api) {
  GUID provider = Provider(api);
  LPDIRECTPLAY dp = nullptr;
  EXPECT_EQ(api.create(&provider, &dp, nullptr), DP_OK);
  return dp;
}

DPSESSIONDESC Described(const char* name, DWORD flags) {
  DPSESSIONDESC d{};
  d.dwSize = sizeof d;
  d.guidSession = kGame;
  d.dwFlags = flags;
  d.dwMaxPlayers = 4;
  std::strncpy(d.szSessionName, name, sizeof d.szSessionName - 1);
  return d;
}

std::vector<DPSESSIONDESC> Sessions(LPDIRECTPLAY dp) {
  std::vector<DPSESSIONDESC> found;
  DPSESSIONDESC ask = Described("", 0);
  dp->EnumSessions(&ask, 1000,
                   [](LPDPSESSIONDESC s, LPVOID c, LPDWORD, DWORD flags) -> BOOL {
                     if (!(flags & DPESC_TIMEDOUT)) static_cast<std::vector<DPSESSIONDESC>*>(c)->push_back(*s);
                     return TRUE;
                   },
                   &found, 0);
  return found;
}

struct Player {
  DPID id = 0;
  HANDLE event = nullptr;
};

Player MakePlayer(LPDIRECTPLAY dp, const char* name) {
  Player p;
  EXPECT_EQ(dp->CreatePlayer(&p.id, const_cast<LPSTR>(name), const_cast<LPSTR>(name), &p.event), DP_OK);
  return p;
}

struct Received {
  DPID from = 0;
  std::vector<uint8_t> bytes;
  uint32_t Word(size_t at) const {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  }
};

// Waits on the player's event until a message is there for it.
void WaitForMessage(LPDIRECTPLAY dp, const Player& p) {
  DWORD count = 0;
  while (dp->GetMessageCount(p.id, &count) == DP_OK && count == 0) {
    ResetEvent(p.event);
    if (dp->GetMessageCount(p.id, &count) == DP_OK && count == 0) WaitForSingleObject(p.event, INFINITE);
  }
}

Received Next(LPDIRECTPLAY dp, const Player& p) {
  WaitForMessage(dp, p);
  DPID from = 0, to = p.id;
  uint8_t buffer[256];
  DWORD size = sizeof buffer;
  EXPECT_EQ(dp->Receive(&from, &to, DPRECEIVE_TOPLAYER, buffer, &size), DP_OK);
  return {from, std::vector<uint8_t>(buffer, buffer + size)};
}

TEST(DirectPlay, ProvidersAndInterfacesThroughTheLibraryOrdinals) {
  StartOwnPorts("dplay-create");
  Api api = LoadDirectPlay();
  ASSERT_NE(api.create, nullptr);
  ASSERT_NE(api.enumerate, nullptr);
  int providers = 0;
  api.enumerate([](LPGUID, LPSTR, DWORD, DWORD, LPVOID c) -> BOOL { return ++*static_cast<int*>(c) > 0; },
                &providers);
  EXPECT_EQ(providers, 1);
  GUID unknown = kGame;
  LPDIRECTPLAY dp = reinterpret_cast<LPDIRECTPLAY>(1);
  EXPECT_EQ(api.create(&unknown, &dp, nullptr), DPERR_UNAVAILABLE);
  EXPECT_EQ(dp, nullptr);
  dp = Create(api);
  ASSERT_NE(dp, nullptr);
  DPID id = 0;
  HANDLE event = nullptr;
  EXPECT_EQ(dp->CreatePlayer(&id, const_cast<LPSTR>("x"), const_cast<LPSTR>("x"), &event), DPERR_NOCONNECTION);
  EXPECT_EQ(dp->Release(), 0u);
}

TEST(DirectPlay, TwoMembersFindEachOtherAndExchangeMessages) {
  StartOwnPorts("dplay-two");
  Api api = LoadDirectPlay();
  LPDIRECTPLAY host = Create(api);
  DPSESSIONDESC made = Described("\x83\x21" "Arena", DPOPEN_CREATESESSION);
  ASSERT_EQ(host->Open(&made), DP_OK);
  Player h = MakePlayer(host, " Packet Carrier");
  EXPECT_GE(h.id, 256u);

  LPDIRECTPLAY guest = Create(api);
  std::vector<DPSESSIONDESC> found = Sessions(guest);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_STREQ(found[0].szSessionName, "\x83\x21" "Arena");
  EXPECT_EQ(found[0].dwCurrentPlayers, 1u);
  DPSESSIONDESC join = found[0];
  join.dwFlags = DPOPEN_OPENSESSION;
  ASSERT_EQ(guest->Open(&join), DP_OK);
  std::vector<DPID> known;
  guest->EnumPlayers(0, [](DPID id, LPSTR, LPSTR, DWORD, LPVOID c) -> BOOL {
    static_cast<std::vector<DPID>*>(c)->push_back(id);
    return TRUE;
  }, &known, 0);
  EXPECT_EQ(known, std::vector<DPID>{h.id});
  Player g = MakePlayer(guest, " Packet Carrier");
  EXPECT_NE(g.id, h.id);

  Received added = Next(host, h);
  EXPECT_EQ(added.from, static_cast<DPID>(DPID_SYSMSG));
  ASSERT_EQ(added.bytes.size(), sizeof(DPMSG_ADDPLAYER));
  EXPECT_EQ(added.Word(0), static_cast<uint32_t>(DPSYS_ADDPLAYER));
  EXPECT_EQ(added.Word(8), g.id);

  // To all: the sender gets its own copy too; to one player: only that one.
  uint8_t hello[] = {1, 2};
  ASSERT_EQ(guest->Send(g.id, DPID_ALLPLAYERS, 0, hello, sizeof hello), DP_OK);
  uint8_t accept[] = {2, 2};
  ASSERT_EQ(host->Send(h.id, g.id, 0, accept, sizeof accept), DP_OK);
  Received own = Next(guest, g);
  EXPECT_EQ(own.from, g.id);
  EXPECT_EQ(own.bytes, std::vector<uint8_t>(hello, hello + 2));
  EXPECT_EQ(Next(guest, g).bytes, std::vector<uint8_t>(accept, accept + 2));
  Received there = Next(host, h);
  EXPECT_EQ(there.from, g.id);
  EXPECT_EQ(there.bytes, std::vector<uint8_t>(hello, hello + 2));
  DWORD count = 9;
  EXPECT_EQ(host->GetMessageCount(h.id, &count), DP_OK);
  EXPECT_EQ(count, 0u);

  // Receive: a small buffer is told the size and keeps the message.
  uint8_t big[200] = {9};
  ASSERT_EQ(host->Send(h.id, g.id, 0, big, sizeof big), DP_OK);
  WaitForMessage(guest, g);
  DPID from = 0, to = g.id;
  uint8_t small[16];
  DWORD size = sizeof small;
  EXPECT_EQ(guest->Receive(&from, &to, DPRECEIVE_TOPLAYER, small, &size), DPERR_BUFFERTOOSMALL);
  EXPECT_EQ(size, 200u);
  EXPECT_EQ(Next(guest, g).bytes.size(), 200u);
  uint8_t huge[600] = {};
  EXPECT_EQ(host->Send(h.id, g.id, 0, huge, sizeof huge), DPERR_SENDTOOBIG);
  EXPECT_EQ(host->Send(12345, g.id, 0, hello, 2), DPERR_INVALIDPLAYER);
  EXPECT_EQ(host->Send(h.id, 12345, 0, hello, 2), DPERR_INVALIDPLAYER);

  // The guest leaves: the host hears of its player's deletion. The log tells each
  // side's messages to and from the other machine, and who left.
  const size_t mark = host::LogLines().size();
  guest->Release();
  Received gone = Next(host, h);
  EXPECT_EQ(gone.from, static_cast<DPID>(DPID_SYSMSG));
  ASSERT_EQ(gone.bytes.size(), sizeof(DPMSG_DELETEPLAYER));
  EXPECT_EQ(gone.Word(0), static_cast<uint32_t>(DPSYS_DELETEPLAYER));
  EXPECT_EQ(gone.Word(4), g.id);
  CloseHandle(g.event);
  CloseHandle(h.event);
  host->Release();
  std::vector<std::string> lines = host::LogLines();
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(mark));
  // The host's receiving thread may hear of the guest leaving before the guest's own
  // close is logged: the lines' order between the two is not fixed.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "DirectPlay: player " + std::to_string(g.id) + " of another machine left",
                       "DirectPlay: session closed; 1 messages sent to other machines, 2 received from them",
                       "DirectPlay: session closed; 2 messages sent to other machines, 1 received from them"}));
}

TEST(DirectPlay, TheCreatorsGoingLeavesTheOthersConnected) {
  StartOwnPorts("dplay-three");
  Api api = LoadDirectPlay();
  LPDIRECTPLAY a = Create(api);
  DPSESSIONDESC made = Described("game", DPOPEN_CREATESESSION);
  ASSERT_EQ(a->Open(&made), DP_OK);
  Player pa = MakePlayer(a, "a");
  LPDIRECTPLAY b = Create(api);
  LPDIRECTPLAY c = Create(api);
  std::vector<DPSESSIONDESC> found = Sessions(b);
  ASSERT_EQ(found.size(), 1u);
  DPSESSIONDESC join = found[0];
  join.dwFlags = DPOPEN_OPENSESSION;
  ASSERT_EQ(b->Open(&join), DP_OK);
  Player pb = MakePlayer(b, "b");
  EXPECT_EQ(Next(a, pa).Word(8), pb.id);  // a knows b before c joins
  // c finds the one session although two members answer for it.
  found = Sessions(c);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(c->Open(&join), DP_OK);
  Player pc = MakePlayer(c, "c");
  EXPECT_EQ(Next(a, pa).Word(8), pc.id);
  EXPECT_EQ(Next(b, pb).Word(8), pc.id);

  a->Release();
  EXPECT_EQ(Next(b, pb).Word(4), pa.id);
  EXPECT_EQ(Next(c, pc).Word(4), pa.id);
  uint8_t ping[] = {7, 1};
  ASSERT_EQ(b->Send(pb.id, pc.id, 0, ping, 2), DP_OK);
  Received r = Next(c, pc);
  EXPECT_EQ(r.from, pb.id);
  EXPECT_EQ(r.bytes, std::vector<uint8_t>(ping, ping + 2));
  for (HANDLE e : {pa.event, pb.event, pc.event}) CloseHandle(e);
  b->Release();
  c->Release();
}

TEST(DirectPlay, ASessionMadeJustAfterOneEndedListensOnTheSameFirstPort) {
  StartOwnPorts("dplay-again");
  Api api = LoadDirectPlay();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    LPDIRECTPLAY a = Create(api);
    DPSESSIONDESC made = Described("game", DPOPEN_CREATESESSION);
    ASSERT_EQ(a->Open(&made), DP_OK);
    Player pa = MakePlayer(a, "a");
    EXPECT_EQ(pa.id, 256u);  // the ids of the first port's member
    LPDIRECTPLAY b = Create(api);
    DPSESSIONDESC join = Sessions(b).at(0);
    join.dwFlags = DPOPEN_OPENSESSION;
    ASSERT_EQ(b->Open(&join), DP_OK);
    Player pb = MakePlayer(b, "b");
    EXPECT_EQ(Next(a, pa).Word(8), pb.id);
    // The maker closes its links first, which keeps their port for a while.
    a->Release();
    b->Release();
    CloseHandle(pa.event);
    CloseHandle(pb.event);
  }
}

// A third machine that speaks the frames itself: it joins the host's session under a
// port of its choosing and then sends what it likes.
class RawPeer {
 public:
  explicit RawPeer(uint16_t hostPort) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(hostPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawPeer() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  void Send(const host::dplay::Frame& f) { SendBytes(host::dplay::WriteFrame(f)); }
  void SendBytes(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // The next frame from the host; false once it closed the connection.
  bool Read(host::dplay::Frame& f) {
    for (;;) {
      size_t used = 0;
      std::string error;
      if (host::dplay::ReadFrame(pending_.data(), pending_.size(), f, &used, &error) == host::dplay::ReadResult::kFrame) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(used));
        return true;
      }
      uint8_t buffer[512];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      pending_.insert(pending_.end(), buffer, buffer + n);
    }
  }
  // Joins as the member of the port; false when the host closes the connection instead.
  bool Join(DWORD number, uint16_t port) {
    host::dplay::Frame join;
    join.kind = host::dplay::kJoin;
    join.number = number;
    join.port = port;
    Send(join);
    host::dplay::Frame members, players;
    return Read(members) && members.kind == host::dplay::kMembers && Read(players) &&
           players.kind == host::dplay::kPlayers;
  }
  void Add(DPID id) {
    host::dplay::Frame add;
    add.kind = host::dplay::kAdd;
    add.players.push_back({id, "raw", "raw"});
    Send(add);
  }
  // Waits until the host closes the connection; false when it sends a frame first.
  bool Closed() {
    host::dplay::Frame f;
    return !Read(f);
  }

 private:
  int fd_ = -1;
  std::vector<uint8_t> pending_;
};

host::dplay::Frame DataFrame(DPID from, DPID to, std::vector<uint8_t> bytes) {
  host::dplay::Frame f;
  f.kind = host::dplay::kData;
  f.from = from;
  f.to = to;
  f.data = std::move(bytes);
  return f;
}

bool Logged(const std::string& text) {
  std::vector<std::string> lines = host::LogLines();
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// A third process on 127.0.0.1 that speaks the wire itself cannot pose as another
// machine's player or as the system, nor take or remove players that are not its own;
// each such frame is refused and logged, and one that breaks the format closes its
// link. The host and its guest play on throughout.
TEST(DirectPlay, AMemberMayOnlySpeakForItsOwnPlayersAndOneThatBreaksTheWireIsDropped) {
  using namespace host::dplay;
  StartOwnPorts("dplay-refusals");
  const auto base = static_cast<uint16_t>(host::SettingInt("DPLAY_PORT", 0));
  Api api = LoadDirectPlay();
  LPDIRECTPLAY host = Create(api);
  DPSESSIONDESC made = Described("game", DPOPEN_CREATESESSION);
  ASSERT_EQ(host->Open(&made), DP_OK);
  Player h = MakePlayer(host, "h");
  LPDIRECTPLAY guest = Create(api);
  DPSESSIONDESC join = Sessions(guest).at(0);
  join.dwFlags = DPOPEN_OPENSESSION;
  ASSERT_EQ(guest->Open(&join), DP_OK);
  Player g = MakePlayer(guest, "g");
  ASSERT_EQ(Next(host, h).Word(8), g.id);
  const std::string hostPort = std::to_string(base), rawPort = std::to_string(base + 5);
  const DPID raw = 256 * 6;  // the first id of the member of the sixth port
  const std::string from = "DirectPlay: refused from the member at port " + rawPort + ": ";

  // The guest's message reaches the host: the session is whole.
  auto sessionGoesOn = [&] {
    uint8_t ping[] = {4, 4};
    ASSERT_EQ(guest->Send(g.id, h.id, 0, ping, sizeof ping), DP_OK);
    Received r = Next(host, h);
    EXPECT_EQ(r.from, g.id);
    EXPECT_EQ(r.bytes, std::vector<uint8_t>(ping, ping + 2));
  };
  auto joinAndAdd = [&](RawPeer& peer) {
    ASSERT_TRUE(peer.Join(join.dwSession, static_cast<uint16_t>(base + 5)));
    peer.Add(raw);
    Received added = Next(host, h);
    EXPECT_EQ(added.Word(0), static_cast<uint32_t>(DPSYS_ADDPLAYER));
    EXPECT_EQ(added.Word(8), raw);
  };

  struct Refusal {
    const char* what;
    Frame frame;
    std::string logged;
  };
  Frame addHosts, addGuests, addAgain, deleteHosts, deleteGuests;
  addHosts.kind = addGuests.kind = addAgain.kind = kAdd;
  addHosts.players = {{h.id, "h", "h"}};
  addGuests.players = {{g.id, "g", "g"}};
  addAgain.players = {{raw, "raw", "raw"}};
  deleteHosts.kind = deleteGuests.kind = kDelete;
  deleteHosts.id = h.id;
  deleteGuests.id = g.id;
  const std::vector<Refusal> refusals = {
      {"an add of the host's own id", addHosts,
       from + "an add of player " + std::to_string(h.id) + ", which is not one of its ids"},
      {"an add of the guest's id", addGuests,
       from + "an add of player " + std::to_string(g.id) + ", which is not one of its ids"},
      {"its own id added twice", addAgain, from + "an add of player " + std::to_string(raw) + ", which is in the session already"},
      {"a delete of the host's player", deleteHosts,
       from + "a delete of player " + std::to_string(h.id) + ", which is not one of its players"},
      {"a delete of the guest's player", deleteGuests,
       from + "a delete of player " + std::to_string(g.id) + ", which is not one of its players"},
      {"a message posing as the system", DataFrame(DPID_SYSMSG, h.id, {5, 0, 0, 0, 0, 1, 0, 0}),
       from + "a message from player 0, which is not one of its players"},
      {"a message posing as the guest", DataFrame(g.id, h.id, {1, 1}),
       from + "a message from player " + std::to_string(g.id) + ", which is not one of its players"},
      {"a message from an id it never added", DataFrame(raw + 1, DPID_ALLPLAYERS, {1, 1}),
       from + "a message from player " + std::to_string(raw + 1) + ", which is not one of its players"},
  };
  {
    RawPeer peer(base);
    joinAndAdd(peer);
    for (const Refusal& c : refusals) {
      SCOPED_TRACE(c.what);
      peer.Send(c.frame);
      // Its own message after it arrives next: the refused frame reached no one.
      peer.Send(DataFrame(raw, h.id, {9, 9}));
      Received r = Next(host, h);
      EXPECT_EQ(r.from, raw);
      EXPECT_EQ(r.bytes, (std::vector<uint8_t>{9, 9}));
      EXPECT_TRUE(Logged(c.logged));
      sessionGoesOn();
    }
    std::vector<DPID> known;
    host->EnumPlayers(0, [](DPID id, LPSTR, LPSTR, DWORD, LPVOID c) -> BOOL {
      static_cast<std::vector<DPID>*>(c)->push_back(id);
      return TRUE;
    }, &known, 0);
    EXPECT_EQ(known, (std::vector<DPID>{h.id, g.id, raw}));
  }
  Received left = Next(host, h);  // its connection closed: its player left
  EXPECT_EQ(left.Word(0), static_cast<uint32_t>(DPSYS_DELETEPLAYER));
  EXPECT_EQ(left.Word(4), raw);

  // Joins under a port that names someone else's ids are refused at once.
  struct BadJoin {
    const char* what;
    uint16_t port;
    std::string logged;
  };
  for (const BadJoin& c : std::vector<BadJoin>{
           {"the host's port", base, "DirectPlay: refused a member that gives port " + hostPort + ", which another member holds"},
           {"the guest's port", static_cast<uint16_t>(base + 1),
            "DirectPlay: refused a member that gives port " + std::to_string(base + 1) + ", which another member holds"},
           {"a port outside the session's", static_cast<uint16_t>(base + 16),
            "DirectPlay: refused a member that gives port " + std::to_string(base + 16) + ", which is not one of the session's"},
       }) {
    SCOPED_TRACE(c.what);
    RawPeer peer(base);
    EXPECT_FALSE(peer.Join(join.dwSession, c.port));
    EXPECT_TRUE(Logged(c.logged));
    sessionGoesOn();
  }

  // A linked member that breaks the wire is dropped, and its players leave.
  Frame again;
  again.kind = kJoin;
  again.number = join.dwSession;
  again.port = static_cast<uint16_t>(base + 5);
  struct Break {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string logged;
  };
  for (const Break& c : std::vector<Break>{
           {"an unknown kind", {1, 0, 0, 0, 99}, "DirectPlay: bad frame from a member: unknown frame kind"},
           {"a length past the limit", {0, 0x10, 0, 0}, "DirectPlay: bad frame from a member: frame length out of range"},
           {"a short frame", {3, 0, 0, 0, kDelete, 1, 2}, "DirectPlay: bad frame from a member: frame shorter than its kind"},
           {"a join on its link", WriteFrame(again),
            "DirectPlay: a member sent a frame of kind 3 out of place; its link is closed"},
       }) {
    SCOPED_TRACE(c.what);
    const size_t mark = host::LogLines().size();
    RawPeer peer(base);
    joinAndAdd(peer);
    peer.SendBytes(c.bytes);
    EXPECT_TRUE(peer.Closed());
    Received gone = Next(host, h);
    EXPECT_EQ(gone.Word(0), static_cast<uint32_t>(DPSYS_DELETEPLAYER));
    EXPECT_EQ(gone.Word(4), raw);
    std::vector<std::string> lines = host::LogLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(mark));
    EXPECT_EQ(lines, (std::vector<std::string>{c.logged, "DirectPlay: player " + std::to_string(raw) + " of another machine left"}));
    sessionGoesOn();
  }
  CloseHandle(h.event);
  CloseHandle(g.event);
  guest->Release();
  host->Release();
}

// A member that vanishes is gone for the others whoever notices first: the network
// thread reading the close, or a send that finds the link broken. A session that
// ends at once on the failed send has still heard of the departure.
TEST(DirectPlay, AMemberWhoseLinkBreaksHasLeftWhenASendFindsItSo) {
  StartOwnPorts("dplay-broken");
  const auto base = static_cast<uint16_t>(host::SettingInt("DPLAY_PORT", 0));
  Api api = LoadDirectPlay();
  LPDIRECTPLAY host = Create(api);
  DPSESSIONDESC made = Described("game", DPOPEN_CREATESESSION);
  ASSERT_EQ(host->Open(&made), DP_OK);
  Player h = MakePlayer(host, "h");
  LPDIRECTPLAY looker = Create(api);
  const DWORD number = Sessions(looker).at(0).dwSession;
  looker->Release();
  const DPID raw = 256 * 3;  // the first id of the member of the third port
  {
    RawPeer peer(base);
    ASSERT_TRUE(peer.Join(number, static_cast<uint16_t>(base + 2)));
    peer.Add(raw);
    ASSERT_EQ(Next(host, h).Word(8), raw);
  }  // gone without a word
  uint8_t ping[] = {1, 1};
  HRESULT hr;
  while ((hr = host->Send(h.id, raw, 0, ping, sizeof ping)) == DP_OK) {
  }
  EXPECT_TRUE(hr == DPERR_NOCONNECTION || hr == DPERR_INVALIDPLAYER) << std::hex << hr;
  EXPECT_TRUE(Logged("DirectPlay: player " + std::to_string(raw) + " of another machine left"));
  Received gone = Next(host, h);
  EXPECT_EQ(gone.Word(0), static_cast<uint32_t>(DPSYS_DELETEPLAYER));
  EXPECT_EQ(gone.Word(4), raw);
  CloseHandle(h.event);
  host->Release();
  const std::vector<std::string> lines = host::LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "DirectPlay: player " + std::to_string(raw) + " of another machine left"), 1);
}

TEST(DirectPlay, FramesReadWholeAndExactOrNotAtAll) {
  using namespace host::dplay;
  Frame data;
  data.kind = kData;
  data.from = 300;
  data.to = 0;
  data.data = {7, 1, 2};
  const std::vector<uint8_t> golden = {12, 0, 0, 0, kData, 0x2C, 1, 0, 0, 0, 0, 0, 0, 7, 1, 2};
  EXPECT_EQ(WriteFrame(data), golden);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ReadResult expect;
    const char* error;
  } cases[] = {
      {"a whole frame", golden, ReadResult::kFrame, ""},
      {"a part of one", std::vector<uint8_t>(golden.begin(), golden.end() - 1), ReadResult::kMore, ""},
      {"no length yet", {12, 0}, ReadResult::kMore, ""},
      {"length zero", {0, 0, 0, 0}, ReadResult::kBad, "frame length out of range"},
      {"too long", {0, 0x10, 0, 0}, ReadResult::kBad, "frame length out of range"},
      {"unknown kind", {1, 0, 0, 0, 99}, ReadResult::kBad, "unknown frame kind"},
      {"short delete", {3, 0, 0, 0, kDelete, 1, 2}, ReadResult::kBad, "frame shorter than its kind"},
      {"long delete", {6, 0, 0, 0, kDelete, 1, 2, 3, 4, 5}, ReadResult::kBad, "frame longer than its kind"},
      {"name past the frame", {7, 0, 0, 0, kAdd, 1, 1, 0, 0, 9, 65}, ReadResult::kBad, "frame shorter than its kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    size_t used = 0;
    std::string error;
    EXPECT_EQ(ReadFrame(c.bytes.data(), c.bytes.size(), f, &used, &error), c.expect);
    EXPECT_EQ(error, c.error);
    if (c.expect == ReadResult::kFrame) {
      EXPECT_EQ(used, golden.size());
      EXPECT_EQ(f.from, 300u);
      EXPECT_EQ(f.data, data.data);
    }
  }
  // A message of no bytes reads as one (the sanitizers watch the empty copy).
  const std::vector<uint8_t> empty = {9, 0, 0, 0, kData, 0x2C, 1, 0, 0, 0, 0, 0, 0};
  Frame f;
  size_t used = 0;
  std::string error;
  EXPECT_EQ(ReadFrame(empty.data(), empty.size(), f, &used, &error), ReadResult::kFrame);
  EXPECT_EQ(used, empty.size());
  EXPECT_TRUE(f.data.empty());
}

}  // namespace
