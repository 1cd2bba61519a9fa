// DirectPlay over TCP on 127.0.0.1, reached through "dplay.dll" by ordinal as the
// game does: sessions found and joined, players announced, messages to one player
// and to all, a member's departure seen by the others, and the frame reader.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <malloc.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

#include <cstring>
#include <string>
#include <vector>

#include "host/dplay.h"
#include "host/host.h"
#include "host/testing.h"
#include "host/windows.h"
#include "host/testports.h"
#include "kernel/DirectPlayWire.h"
#include "kernel/Settings.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DX_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DX_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifdef DX_SANITIZER_ALLOCATOR
extern "C" size_t __sanitizer_get_current_allocated_bytes();  // the sanitizers' allocator
#endif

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

// Each test process looks at its own 16 ports, all free, so that parallel runs and
// other programs' listeners do not meet it; below the ports the system hands out to
// connections, which may hold any of those. The members listen on every address.
uint16_t StartOwnPorts(const char* name) {
  host::test::Start(host::test::TempDir(name));
  const uint16_t base = host::test::FreePortRange(16, static_cast<uint16_t>(10000 + (::getpid() % 500) * 16));
  EXPECT_NE(base, 0) << "no 16 free ports";
  host::SetSetting("DPLAY_PORT", std::to_string(base));
  host::SetSetting("DPLAY_BIND", "0.0.0.0");
  return base;
}

struct ProviderEntry {
  GUID guid;
  std::string name;
};
std::vector<ProviderEntry> Providers(const Api& api) {
  std::vector<ProviderEntry> found;
  api.enumerate(
      [](LPGUID g, LPSTR name, DWORD, DWORD, LPVOID c) -> BOOL {
        static_cast<std::vector<ProviderEntry>*>(c)->push_back({*g, name});
        return TRUE;
      },
      &found);
  return found;
}

constexpr int kLoopback = 0, kTcpIp = 1;  // the providers in the order they are listed

LPDIRECTPLAY Create(const Api& api, int provider = kLoopback) {
  GUID guid = Providers(api).at(static_cast<size_t>(provider)).guid;
  LPDIRECTPLAY dp = nullptr;
  EXPECT_EQ(api.create(&guid, &dp, nullptr), DP_OK);
  return dp;
}

// A member of the TCP/IP provider that listens on and speaks from the address, and
// looks for games where `lookAt` says (the answer to its address dialog).
LPDIRECTPLAY CreateAt(const Api& api, const char* bind, const std::string& lookAt) {
  host::SetSetting("DPLAY_BIND", bind);
  host::SetSetting("DPLAY_ADDRESS", lookAt);
  return Create(api, kTcpIp);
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

// Finds the one session there is and joins it.
void JoinTheOnlySession(LPDIRECTPLAY dp) {
  std::vector<DPSESSIONDESC> found = Sessions(dp);
  ASSERT_EQ(found.size(), 1u);
  DPSESSIONDESC join = found[0];
  join.dwFlags = DPOPEN_OPENSESSION;
  ASSERT_EQ(dp->Open(&join), DP_OK);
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
  const std::vector<ProviderEntry> providers = Providers(api);
  ASSERT_EQ(providers.size(), 2u);
  EXPECT_EQ(providers[0].name, "TCP/IP on this machine (127.0.0.1)");
  EXPECT_EQ(providers[1].name, "TCP/IP");
  EXPECT_FALSE(std::memcmp(&providers[0].guid, &providers[1].guid, sizeof(GUID)) == 0);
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

// A message from another machine wakes the main thread's message loop, as a key does,
// so that a loop waiting quietly for input looks again at once; the wake comes with
// the message already queued.
TEST(DirectPlay, AMessageFromAnotherMachineWakesTheWaitingMessageLoop) {
  StartOwnPorts("dplay-wake");
  Api api = LoadDirectPlay();
  LPDIRECTPLAY host = Create(api);
  DPSESSIONDESC made = Described("Wake", DPOPEN_CREATESESSION);
  ASSERT_EQ(host->Open(&made), DP_OK);
  Player h = MakePlayer(host, "Host");
  LPDIRECTPLAY guest = Create(api);
  ASSERT_NO_FATAL_FAILURE(JoinTheOnlySession(guest));

  // Each wake is waited for before the next message is sent: the one found is its own.
  auto awaitWake = [&](uint64_t before) {
    ASSERT_TRUE(host::test::AwaitMessageLoopWake(before));
    DWORD count = 0;
    EXPECT_EQ(host->GetMessageCount(h.id, &count), DP_OK);
    EXPECT_EQ(count, 1u);
  };
  uint64_t before = host::test::MessageLoopWakes();
  Player g = MakePlayer(guest, "Guest");
  awaitWake(before);  // the host hears of the guest's player
  EXPECT_EQ(Next(host, h).Word(0), static_cast<uint32_t>(DPSYS_ADDPLAYER));
  for (uint8_t i = 1; i <= 3; ++i) {
    uint8_t data[] = {i, 2};
    before = host::test::MessageLoopWakes();
    ASSERT_EQ(guest->Send(g.id, h.id, 0, data, sizeof data), DP_OK);
    awaitWake(before);
    EXPECT_EQ(Next(host, h).bytes, std::vector<uint8_t>(data, data + 2));
  }
  guest->Release();
  host->Release();
  CloseHandle(g.event);
  CloseHandle(h.event);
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
    EXPECT_EQ(pa.id, 256u);  // the ids of the creator's block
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
  // Joins as the member that listens on the port: the block of ids the host gave it
  // and the other members it named; block 0 when the host closed the connection instead.
  host::dplay::Frame Join(DWORD number, uint16_t port = 9) {
    host::dplay::Frame join;
    join.kind = host::dplay::kJoin;
    join.number = number;
    join.port = port;
    Send(join);
    host::dplay::Frame members, players;
    if (!Read(members) || members.kind != host::dplay::kMembers || !Read(players) ||
        players.kind != host::dplay::kPlayers)
      return {};
    return members;
  }
  // Links as a joiner that holds the block; false when the member closes the connection instead.
  bool Link(DWORD number, uint16_t block, uint16_t port = 9) {
    host::dplay::Frame link;
    link.kind = host::dplay::kLink;
    link.number = number;
    link.port = port;
    link.block = block;
    Send(link);
    host::dplay::Frame players;
    return Read(players) && players.kind == host::dplay::kPlayers;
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

// A third process that speaks the wire itself is given the lowest block of player
// ids no member holds when it joins, and cannot pose as another machine's player or
// as the system, nor take or remove players that are not its own; each such frame is
// refused and logged, and one that breaks the format closes its link. A member that
// links under a block another holds is refused. The host and its guest play on
// throughout.
TEST(DirectPlay, AMemberMayOnlySpeakForItsOwnBlockAndOneThatBreaksTheWireIsDropped) {
  using namespace host::dplay;
  const uint16_t base = StartOwnPorts("dplay-refusals");
  Api api = LoadDirectPlay();
  LPDIRECTPLAY host = Create(api);
  DPSESSIONDESC made = Described("game", DPOPEN_CREATESESSION);
  ASSERT_EQ(host->Open(&made), DP_OK);
  Player h = MakePlayer(host, "h");
  EXPECT_EQ(h.id, 256u);  // the creator holds block 1
  LPDIRECTPLAY guest = Create(api);
  DPSESSIONDESC join = Sessions(guest).at(0);
  join.dwFlags = DPOPEN_OPENSESSION;
  ASSERT_EQ(guest->Open(&join), DP_OK);
  Player g = MakePlayer(guest, "g");
  EXPECT_EQ(g.id, 512u);  // the first joiner block 2
  ASSERT_EQ(Next(host, h).Word(8), g.id);
  const DPID raw = 256 * 3;  // the first id of block 3, the next to be handed out
  const std::string from = "DirectPlay: refused from the member of block 3: ";

  // The guest's message reaches the host: the session is whole.
  auto sessionGoesOn = [&] {
    uint8_t ping[] = {4, 4};
    ASSERT_EQ(guest->Send(g.id, h.id, 0, ping, sizeof ping), DP_OK);
    Received r = Next(host, h);
    EXPECT_EQ(r.from, g.id);
    EXPECT_EQ(r.bytes, std::vector<uint8_t>(ping, ping + 2));
  };
  auto joinAndAdd = [&](RawPeer& peer) {
    const Frame members = peer.Join(join.dwSession);
    ASSERT_EQ(members.block, 3);
    EXPECT_EQ(members.senderBlock, 1);
    // The other member, where it listens, with its block.
    ASSERT_EQ(members.members.size(), 1u);
    EXPECT_EQ(members.members[0].ip, static_cast<uint32_t>(INADDR_LOOPBACK));
    EXPECT_EQ(members.members[0].port, base + 1);
    EXPECT_EQ(members.members[0].block, 2);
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
  Frame addHosts, addGuests, addAgain, addOutside, deleteHosts, deleteGuests;
  addHosts.kind = addGuests.kind = addAgain.kind = addOutside.kind = kAdd;
  addHosts.players = {{h.id, "h", "h"}};
  addGuests.players = {{g.id, "g", "g"}};
  addAgain.players = {{raw, "raw", "raw"}};
  addOutside.players = {{raw + 256, "raw", "raw"}};
  deleteHosts.kind = deleteGuests.kind = kDelete;
  deleteHosts.id = h.id;
  deleteGuests.id = g.id;
  const std::vector<Refusal> refusals = {
      {"an add of the host's own id", addHosts,
       from + "an add of player " + std::to_string(h.id) + ", which is not one of its ids"},
      {"an add of the guest's id", addGuests,
       from + "an add of player " + std::to_string(g.id) + ", which is not one of its ids"},
      {"an add of the next block's first id", addOutside,
       from + "an add of player " + std::to_string(raw + 256) + ", which is not one of its ids"},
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
    // A message of no bytes arrives as one (the sanitizers watch the empty copy).
    peer.Send(DataFrame(raw, h.id, {}));
    Received empty = Next(host, h);
    EXPECT_EQ(empty.from, raw);
    EXPECT_TRUE(empty.bytes.empty());
    std::vector<DPID> known;
    host->EnumPlayers(0, [](DPID id, LPSTR, LPSTR, DWORD, LPVOID c) -> BOOL {
      static_cast<std::vector<DPID>*>(c)->push_back(id);
      return TRUE;
    }, &known, 0);
    EXPECT_EQ(known, (std::vector<DPID>{h.id, g.id, raw}));

    // While it holds block 3, links that give a block someone holds, or none, are
    // refused by whichever member they reach.
    struct BadLink {
      const char* what;
      uint16_t port;  // the member it reaches
      uint16_t block;
      std::string logged;
    };
    const std::string held = "DirectPlay: refused a member that gives block ";
    for (const BadLink& c : std::vector<BadLink>{
             {"the host's block at the host", base, 1, held + "1, which another member holds"},
             {"the guest's block at the host", base, 2, held + "2, which another member holds"},
             {"the host's block at the guest", static_cast<uint16_t>(base + 1), 1, held + "1, which another member holds"},
             {"the guest's block at the guest", static_cast<uint16_t>(base + 1), 2, held + "2, which another member holds"},
             {"block 0, the system's", base, 0, held + "0, which is not a block of player ids"},
             {"a block past the last", base, 4097, held + "4097, which is not a block of player ids"},
         }) {
      SCOPED_TRACE(c.what);
      RawPeer other(c.port);
      EXPECT_FALSE(other.Link(join.dwSession, c.block));
      EXPECT_TRUE(Logged(c.logged));
      sessionGoesOn();
    }
    // A second joiner meanwhile gets the lowest block no member holds: 4.
    RawPeer second(base);
    EXPECT_EQ(second.Join(join.dwSession).block, 4);
  }
  Received left = Next(host, h);  // its connection closed: its player left
  EXPECT_EQ(left.Word(0), static_cast<uint32_t>(DPSYS_DELETEPLAYER));
  EXPECT_EQ(left.Word(4), raw);

  // A join for another session, or with no port to be reached at, is closed unanswered.
  for (const auto& [what, number, port] : std::vector<std::tuple<const char*, DWORD, uint16_t>>{
           {"another session's number", join.dwSession + 1, 9}, {"port 0", join.dwSession, 0}}) {
    SCOPED_TRACE(what);
    RawPeer peer(base);
    EXPECT_EQ(peer.Join(number, port).kind, 0);
    sessionGoesOn();
  }

  // A linked member that breaks the wire is dropped, and its players leave.
  Frame again;
  again.kind = kJoin;
  again.number = join.dwSession;
  again.port = 9;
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
  const uint16_t base = StartOwnPorts("dplay-broken");
  Api api = LoadDirectPlay();
  LPDIRECTPLAY host = Create(api);
  DPSESSIONDESC made = Described("game", DPOPEN_CREATESESSION);
  ASSERT_EQ(host->Open(&made), DP_OK);
  Player h = MakePlayer(host, "h");
  LPDIRECTPLAY looker = Create(api);
  const DWORD number = Sessions(looker).at(0).dwSession;
  looker->Release();
  const DPID raw = 256 * 2;  // the first id of the block it is given
  {
    RawPeer peer(base);
    ASSERT_EQ(peer.Join(number).block, 2);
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

using host::test::TcpSocket;
std::vector<TcpSocket> TcpSocketsOf(uint16_t base) { return host::test::TcpSocketsOf(base, 16); }

uint32_t Ip(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return ntohl(a.s_addr);
}

// A member of the TCP/IP provider at the address that made the session "game"; null
// when it could not.
LPDIRECTPLAY HostAt(const Api& api, const char* bind) {
  LPDIRECTPLAY dp = CreateAt(api, bind, "");
  DPSESSIONDESC made = Described("game", DPOPEN_CREATESESSION);
  if (dp->Open(&made) == DP_OK) return dp;
  dp->Release();
  return nullptr;
}

DPSESSIONDESC Joinable(const DPSESSIONDESC& found) {
  DPSESSIONDESC join = found;
  join.dwFlags = DPOPEN_OPENSESSION;
  return join;
}

// Three members of the "TCP/IP" provider, each at its own address: the host listens
// only on its own, the others find the game at its address (with and without the
// port) and link to each other where they listen, speaking from their own address.
TEST(DirectPlayTcpIp, MembersAtTheirOwnAddressesFindTheGameByAddressAndLinkFromTheirOwn) {
  const uint16_t base = StartOwnPorts("dplay-tcpip");
  Api api = LoadDirectPlay();
  LPDIRECTPLAY host = HostAt(api, "127.0.0.2");
  ASSERT_NE(host, nullptr);
  Player h = MakePlayer(host, "h");
  std::vector<TcpSocket> sockets = TcpSocketsOf(base);
  auto listening = [&](uint32_t ip) {
    return std::count_if(sockets.begin(), sockets.end(), [&](const TcpSocket& t) {
      return t.state == 10 && t.localIp == ip && t.localPort == base;
    });
  };
  EXPECT_EQ(listening(Ip("127.0.0.2")), 1);
  EXPECT_EQ(listening(INADDR_ANY), 0);

  LPDIRECTPLAY guest = CreateAt(api, "127.0.0.3", "127.0.0.2");
  std::vector<DPSESSIONDESC> found = Sessions(guest);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_STREQ(found[0].szSessionName, "game");
  DPSESSIONDESC join = Joinable(found[0]);
  ASSERT_EQ(guest->Open(&join), DP_OK);
  Player g = MakePlayer(guest, "g");
  EXPECT_EQ(Next(host, h).Word(8), g.id);
  // The third looks at the host's first port only, and links to the guest too.
  LPDIRECTPLAY third = CreateAt(api, "127.0.0.4", "127.0.0.2:" + std::to_string(base));
  found = Sessions(third);
  ASSERT_EQ(found.size(), 1u);
  join = Joinable(found[0]);
  ASSERT_EQ(third->Open(&join), DP_OK);
  Player t = MakePlayer(third, "t");
  EXPECT_EQ(Next(host, h).Word(8), t.id);
  EXPECT_EQ(Next(guest, g).Word(8), t.id);
  EXPECT_EQ(t.id, 256u * 3);
  uint8_t hello[] = {3, 3};
  ASSERT_EQ(third->Send(t.id, DPID_ALLPLAYERS, 0, hello, 2), DP_OK);
  EXPECT_EQ(Next(host, h).from, t.id);
  EXPECT_EQ(Next(guest, g).from, t.id);

  // Each link runs between two of the members' own addresses, one end where a member
  // listens.
  sockets = TcpSocketsOf(base);
  const std::vector<uint32_t> own = {Ip("127.0.0.2"), Ip("127.0.0.3"), Ip("127.0.0.4")};
  auto isOwn = [&](uint32_t ip) { return std::find(own.begin(), own.end(), ip) != own.end(); };
  int links = 0;
  for (const TcpSocket& s : sockets) {
    if (s.state != 1) continue;
    ++links;
    EXPECT_TRUE(isOwn(s.localIp) && isOwn(s.remoteIp)) << std::hex << s.localIp << " " << s.remoteIp;
  }
  std::string seen;
  for (const TcpSocket& s : sockets)
    seen += std::to_string(s.state) + " " + std::to_string(s.localIp & 0xff) + ":" + std::to_string(s.localPort) + " " +
            std::to_string(s.remoteIp & 0xff) + ":" + std::to_string(s.remotePort) + "\n";
  EXPECT_EQ(links, 6) << seen;  // three links, each seen from both ends
  for (HANDLE e : {h.event, g.event, t.event}) CloseHandle(e);
  third->Release();
  guest->Release();
  host->Release();
  sockets = TcpSocketsOf(base);
  EXPECT_EQ(std::count_if(sockets.begin(), sockets.end(), [](const TcpSocket& s) { return s.state == 10; }), 0);
}

// An address where no game can be found gives one line in the log for each new
// reason, and an empty list each time.
TEST(DirectPlayTcpIp, AnAddressWithoutAGameGivesALineInTheLogAndAnEmptyList) {
  const uint16_t base = StartOwnPorts("dplay-bad-address");
  Api api = LoadDirectPlay();
  struct Case {
    std::string address;
    std::string logged;  // the start of the line
  };
  const std::string cannot = "DirectPlay: no game can be looked for at \"";
  for (const Case& c : std::vector<Case>{
           {"no-such-host.invalid", cannot + "no-such-host.invalid\": its name was not found"},
           {"127.0.0.2:0", cannot + "127.0.0.2:0\": its port is not a number from 1 to 65535"},
           {"127.0.0.2:65536", cannot + "127.0.0.2:65536\": its port is not a number from 1 to 65535"},
           {"127.0.0.2:http", cannot + "127.0.0.2:http\": its port is not a number from 1 to 65535"},
           {"127.0.0.9", "DirectPlay: no game answered at \"127.0.0.9\""},
           {" 127.0.0.9:" + std::to_string(base) + " ", "DirectPlay: no game answered at \"127.0.0.9:" + std::to_string(base) + "\""},
       }) {
    SCOPED_TRACE(c.address);
    LPDIRECTPLAY dp = CreateAt(api, "127.0.0.3", c.address);
    const size_t mark = host::LogLines().size();
    for (int search = 0; search < 2; ++search) {
      std::vector<DPSESSIONDESC> found{Described("x", 0)};
      DPSESSIONDESC ask = Described("", 0);
      int calls = 0;
      EXPECT_EQ(dp->EnumSessions(&ask, search ? 500 : 2000,
                                 [](LPDPSESSIONDESC s, LPVOID n, LPDWORD, DWORD flags) -> BOOL {
                                   ++*static_cast<int*>(n);
                                   return s == nullptr && (flags & DPESC_TIMEDOUT);
                                 },
                                 &calls, 0),
                DP_OK);
      EXPECT_EQ(calls, 1);  // only the time-out's
    }
    std::vector<std::string> lines = host::LogLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(mark));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(c.logged, 0), 0u) << lines[0];
    // Nothing found there, so nothing can be joined.
    DPSESSIONDESC join = Described("", DPOPEN_OPENSESSION);
    join.dwSession = 1234;
    EXPECT_EQ(dp->Open(&join), DPERR_NOSESSIONS);
    dp->Release();
  }
  // The address to listen on must be one.
  LPDIRECTPLAY dp = CreateAt(api, "every address", "");
  DPSESSIONDESC made = Described("game", DPOPEN_CREATESESSION);
  EXPECT_EQ(dp->Open(&made), DPERR_CANTCREATESESSION);
  EXPECT_TRUE(Logged("DirectPlay: HOST_DPLAY_BIND \"every address\" is not an IPv4 address"));
  dp->Release();
}

// Without a setting the first search asks for the address in a dialog of its own;
// the answer holds for the object's later searches, and Cancel gives up the search.
TEST(DirectPlayTcpIp, TheFirstSearchAsksForTheAddressInADialogAndTheLaterOnesKeepIt) {
  StartOwnPorts("dplay-dialog");
  Api api = LoadDirectPlay();
  LPDIRECTPLAY host = HostAt(api, "127.0.0.2");
  ASSERT_NE(host, nullptr);
  host::SetSetting("DPLAY_BIND", "127.0.0.3");
  host::ClearSetting("DPLAY_ADDRESS");
  LPDIRECTPLAY guest = Create(api, kTcpIp);
  host::test::LoadScript("100 dlgtext 1000 \"127.0.0.2\"\n200 dlgpress 1\n");
  EXPECT_EQ(Sessions(guest).size(), 1u);
  EXPECT_EQ(Sessions(guest).size(), 1u);
  const std::vector<std::string> lines = host::LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "dialog \"TCP/IP\" ended with 1"), 1);
  guest->Release();

  LPDIRECTPLAY cancelled = Create(api, kTcpIp);
  host::test::LoadScript("100 dlgtext 1000 \"127.0.0.2\"\n200 dlgpress 2\n");
  DPSESSIONDESC ask = Described("", 0);
  int calls = 0;
  EXPECT_EQ(cancelled->EnumSessions(&ask, 2000,
                                    [](LPDPSESSIONDESC, LPVOID n, LPDWORD, DWORD) -> BOOL {
                                      ++*static_cast<int*>(n);
                                      return TRUE;
                                    },
                                    &calls, 0),
            DPERR_USERCANCEL);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(Logged("dialog \"TCP/IP\" ended with 2"));
  cancelled->Release();
  host->Release();
}

// A plain TCP connection to a port, held until it goes.
int ConnectTo(uint32_t ip, uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ip);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Closes a connection with a reset, which leaves no socket waiting out its close: ten
// thousand of those would hold ports that other tests' listeners want.
void CloseAtOnce(int fd) {
  linger now{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  ::close(fd);
}

// Connections that never say what they are do not keep a joiner out: the host takes
// every waiting connection on each wake, holds only a few of them and each for a
// short while, and closes all of them.
TEST(DirectPlayTcpIp, AJoinerJoinsWhileTwoHundredIdleConnectionsAreHeld) {
  const uint16_t base = StartOwnPorts("dplay-flood");
  Api api = LoadDirectPlay();
  LPDIRECTPLAY host = HostAt(api, "127.0.0.2");
  ASSERT_NE(host, nullptr);
  Player h = MakePlayer(host, "h");
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int fd = ConnectTo(Ip("127.0.0.2"), base);
    ASSERT_GE(fd, 0) << i;
    idle.push_back(fd);
  }
  LPDIRECTPLAY guest = CreateAt(api, "127.0.0.3", "127.0.0.2");
  const std::vector<DPSESSIONDESC> found = Sessions(guest);
  ASSERT_EQ(found.size(), 1u);
  DPSESSIONDESC join = Joinable(found[0]);
  ASSERT_EQ(guest->Open(&join), DP_OK);
  Player g = MakePlayer(guest, "g");
  EXPECT_EQ(Next(host, h).Word(8), g.id);
  // The host closes each idle one: given way to a newer one, or at its deadline.
  for (int fd : idle) {
    char byte;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
    ::close(fd);
  }
  CloseHandle(h.event);
  CloseHandle(g.event);
  guest->Release();
  host->Release();
}

// The bytes the program holds, not counting those a sanitizer keeps freed a while.
size_t AllocatedBytes() {
#ifdef DX_SANITIZER_ALLOCATOR
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST(DirectPlayTcpIp, TenThousandConnectionsThatCloseAtOnceLeaveTheMemoryAsItWas) {
  const uint16_t base = StartOwnPorts("dplay-churn");
  Api api = LoadDirectPlay();
  LPDIRECTPLAY host = HostAt(api, "127.0.0.2");
  ASSERT_NE(host, nullptr);
  LPDIRECTPLAY looker = CreateAt(api, "127.0.0.3", "127.0.0.2");
  ASSERT_EQ(Sessions(looker).size(), 1u);  // the searches' own memory is taken before
  const size_t before = AllocatedBytes();
  for (int i = 0; i < 10000; ++i) {
    const int fd = ConnectTo(Ip("127.0.0.2"), base);
    ASSERT_GE(fd, 0) << i;
    CloseAtOnce(fd);
  }
  // Answered after the host has taken the ones before it.
  ASSERT_EQ(Sessions(looker).size(), 1u);
  const size_t after = AllocatedBytes();
  EXPECT_LT(after, before + 2 * 1024 * 1024) << before << " " << after;
  looker->Release();
  host->Release();
}

// The search of the local network, in a network namespace of its own with a pair of
// linked interfaces: the host listens on one, the joiner speaks from the other and,
// given no address, finds the game by a broadcast and joins it.
TEST(DirectPlayTcpIp, AnEmptyAddressFindsTheGameByABroadcastOnTheLocalNetwork) {
  if (::geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
  if (std::system("command -v unshare >/dev/null && command -v ip >/dev/null") != 0)
    GTEST_SKIP() << "unshare or ip is not installed";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string out = host::test::TempDir("dplay-broadcast") + "/out.txt";
  const std::string command =
      "unshare -n sh -c 'ip link set lo up && ip link add dpa type veth peer name dpb && "
      "ip addr add 10.77.0.1/24 brd + dev dpa && ip addr add 10.77.0.2/24 brd + dev dpb && "
      "ip link set dpa up && ip link set dpb up && "
      "DX_IN_NAMESPACE=1 " + self + " --gtest_filter=DirectPlayInNamespace.* --gtest_brief=1' > " + out + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream read(out);
  const std::string text((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 125) GTEST_SKIP() << "no network namespace: " << text;
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

// Run by the test above inside its namespace; skipped elsewhere.
TEST(DirectPlayInNamespace, TheJoinerFindsTheHostByBroadcast) {
  if (!std::getenv("DX_IN_NAMESPACE")) GTEST_SKIP() << "runs inside the namespace that the broadcast test makes";
  StartOwnPorts("dplay-in-namespace");
  Api api = LoadDirectPlay();
  LPDIRECTPLAY host = HostAt(api, "10.77.0.1");
  ASSERT_NE(host, nullptr);
  Player h = MakePlayer(host, "h");
  LPDIRECTPLAY guest = CreateAt(api, "10.77.0.2", "");
  const std::vector<DPSESSIONDESC> found = Sessions(guest);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_STREQ(found[0].szSessionName, "game");
  DPSESSIONDESC join = Joinable(found[0]);
  ASSERT_EQ(guest->Open(&join), DP_OK);
  Player g = MakePlayer(guest, "g");
  EXPECT_EQ(Next(host, h).Word(8), g.id);
  uint8_t hello[] = {5, 5};
  ASSERT_EQ(host->Send(h.id, g.id, 0, hello, 2), DP_OK);
  EXPECT_EQ(Next(guest, g).from, h.id);
  CloseHandle(h.event);
  CloseHandle(g.event);
  guest->Release();
  host->Release();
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
