// DirectPlay over TCP. Two service providers: one keeps every member on 127.0.0.1,
// the other ("TCP/IP") listens on the address HOST_DPLAY_BIND names and finds games
// at the address of the computer that hosts them, or by a broadcast on the local
// network. Each member of a session listens on the first free of 16 ports from
// HOST_DPLAY_PORT and holds a link to every other member, so any member may leave and
// the rest stay connected. A link that closes is the departure of that member's
// players.
//
// The platform vouches for who sent what: each member holds a block of 256 player
// ids, handed out when it joins by the member it first reaches (the lowest block no
// member holds) and known to all; a link may add only ids of its own block, delete
// only the players it added, and send only from them; anything else is refused and
// logged. A link that breaks the frame format is closed, and the session goes on
// without it. Connections that have not yet said who they are are few and short-lived.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "host/dplay.h"
#include "host/host.h"
#include "host/winbase.h"
#include "kernel/DirectPlayWire.h"
#include "kernel/Internal.h"
#include "kernel/Modules.h"
#include "kernel/Settings.h"
#include "kernel/TextDialog.h"
#include "kernel/Window.h"

const GUID DPSPGUID_TCPLOCAL = {0x5a3c1e20, 0x7b41, 0x4d2e, {0x9f, 0x10, 0x61, 0x2c, 0x3b, 0x8e, 0x44, 0x07}};
const GUID DPSPGUID_TCPIP = {0x5a3c1e21, 0x7b41, 0x4d2e, {0x9f, 0x10, 0x61, 0x2c, 0x3b, 0x8e, 0x44, 0x07}};

namespace host::dplay {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPorts = 16;
constexpr int kReplyWaitMs = 2000;  // for a joiner's answers, and an enumeration given no time-out
constexpr DPID kIdsPerBlock = 256;
constexpr uint16_t kFirstBlock = 1;  // block 0 would hold DPID_SYSMSG
constexpr uint16_t kLastBlock = 4096;
constexpr size_t kMaxLinks = 64;
// Connections that have not sent their first frame: the oldest gives way to a new
// one past the cap, and each is closed at its deadline.
constexpr size_t kMaxIdle = 8;
constexpr int kIdleDeadlineMs = 2000;
constexpr int kSendTimeoutMs = 2000;  // a member that stops reading is gone
constexpr int kBacklog = 128;

enum class Provider { kLoopback, kNetwork };

uint16_t BasePort() { return static_cast<uint16_t>(SettingInt("DPLAY_PORT", 47620)); }

DPID FirstIdOf(uint16_t block) { return kIdsPerBlock * block; }
bool IdOfBlock(DPID id, uint16_t block) { return id >= FirstIdOf(block) && id < FirstIdOf(block) + kIdsPerBlock; }

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool NullGuid(const GUID& g) { return SameGuid(g, GUID{}); }

// An IPv4 address and port, both in host order.
struct Address {
  uint32_t ip = 0;
  uint16_t port = 0;
  bool operator==(const Address& o) const { return ip == o.ip && port == o.port; }
};

sockaddr_in SocketAddress(const Address& a) {
  sockaddr_in s{};
  s.sin_family = AF_INET;
  s.sin_port = htons(a.port);
  s.sin_addr.s_addr = htonl(a.ip);
  return s;
}

std::string Text(uint32_t ip) {
  in_addr a{htonl(ip)};
  char b[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, b, sizeof b);
  return b;
}

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

void CloseSocket(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void SetBlocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// A link's socket: no waiting on small frames, and a write that the other side does
// not take within the limit fails.
void TuneLink(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  timeval limit{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// A socket bound to the address it speaks from (any port), not yet connected.
int SocketFrom(uint32_t from, int type) {
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (from != INADDR_ANY) {
    sockaddr_in a = SocketAddress({from, 0});
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

// Connects from the address to a member within the wait; -1 when it cannot.
int Dial(uint32_t from, const Address& to, int waitMs) {
  int fd = SocketFrom(from, SOCK_STREAM);
  if (fd < 0) return -1;
  sockaddr_in a = SocketAddress(to);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (errno != EINPROGRESS || ::poll(&p, 1, waitMs) <= 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      ::close(fd);
      return -1;
    }
  }
  SetBlocking(fd, true);
  TuneLink(fd);
  return fd;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads one frame from a socket, waiting at most waitMs for each part of it.
bool ReadOne(int fd, std::vector<uint8_t>& pending, Frame& frame, int waitMs) {
  for (;;) {
    size_t used = 0;
    std::string error;
    ReadResult r = ReadFrame(pending.data(), pending.size(), frame, &used, &error);
    if (r == ReadResult::kFrame) {
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(used));
      return true;
    }
    if (r == ReadResult::kBad) {
      Log("DirectPlay: bad frame from a member: %s", error.c_str());
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return false;
    uint8_t buffer[1024];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending.insert(pending.end(), buffer, buffer + n);
  }
}

// A datagram that holds one whole frame, and nothing after it.
bool ReadDatagram(const uint8_t* bytes, size_t size, Frame& frame) {
  size_t used = 0;
  return ReadFrame(bytes, size, frame, &used, nullptr) == ReadResult::kFrame && used == size;
}

// The address HOST_DPLAY_BIND names (default every address); false when it names none.
bool BindAddress(uint32_t& ip) {
  const std::string text = Setting("DPLAY_BIND", "0.0.0.0");
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) {
    Log("DirectPlay: HOST_DPLAY_BIND \"%s\" is not an IPv4 address", text.c_str());
    return false;
  }
  ip = ntohl(a.s_addr);
  return true;
}

// The broadcast addresses of the interfaces that are up; with an address given, of
// the interface that holds it only.
std::vector<uint32_t> BroadcastAddresses(uint32_t holding = INADDR_ANY) {
  std::vector<uint32_t> out;
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return out;
  for (ifaddrs* i = all; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
        !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr)
      continue;
    const uint32_t own = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    const uint32_t b = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
    if (holding != INADDR_ANY && own != holding) continue;
    if (std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
  }
  ::freeifaddrs(all);
  return out;
}

// A name looked up on a thread of its own, so that the caller waits no longer than
// it may; a lookup still running at the deadline finishes unheard.
struct Lookup {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  int result = 0;
  uint32_t ip = 0;
};

std::string Resolve(const std::string& name, Clock::time_point deadline, uint32_t& ip) {
  in_addr a{};
  if (inet_pton(AF_INET, name.c_str(), &a) == 1) {
    ip = ntohl(a.s_addr);
    return "";
  }
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, name] {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    std::lock_guard<std::mutex> g(lookup->lock);
    lookup->result = result;
    if (result == 0 && found)
      lookup->ip = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    if (found) ::freeaddrinfo(found);
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> g(lookup->lock);
  if (!lookup->done.wait_until(g, deadline, [&] { return lookup->finished; }))
    return "its name was not found within the time-out";
  if (lookup->result != 0) return std::string("its name was not found (") + gai_strerror(lookup->result) + ")";
  ip = lookup->ip;
  return "";
}

// "host[:port]": the host part and the port (0 when none was given); false when the
// port is not one.
bool SplitAddress(const std::string& text, std::string& name, uint16_t& port) {
  name = text;
  port = 0;
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return true;
  name = text.substr(0, colon);
  const std::string digits = text.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const long n = std::stol(digits);
  if (n < 1 || n > 65535) return false;
  port = static_cast<uint16_t>(n);
  return true;
}

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

struct Message {
  DPID from, to;
  std::vector<uint8_t> bytes;
  uint64_t order;
};

struct LocalPlayer {
  PlayerEntry entry;
  HANDLE event = nullptr;
  std::deque<Message> queue;
};

struct Link {
  int fd = -1;
  Address address;  // where the member listens
  uint16_t block = 0;
  std::vector<uint8_t> pending;
  std::vector<DPID> players;
};

// A connection that has not yet said what it is.
struct Accepted {
  int fd = -1;
  uint32_t ip = 0;
  Clock::time_point deadline;
  std::vector<uint8_t> pending;
};

// A session that answered an enumeration, and where its members listen.
struct Found {
  DPSESSIONDESC session;
  std::vector<Address> members;
};

class DirectPlay final : public IDirectPlay {
 public:
  explicit DirectPlay(Provider provider) : provider_(provider) {}
  ~DirectPlay() { Close(); }

  HRESULT QueryInterface(REFIID, LPVOID* out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Open(LPDPSESSIONDESC desc) override {
    if (!desc || desc->dwSize != sizeof(DPSESSIONDESC)) return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> api(apiLock_);
    if (IsOpen()) return DPERR_ALREADYINITIALIZED;
    if (desc->dwFlags & DPOPEN_CREATESESSION) {
      if (!Listen()) return DPERR_CANTCREATESESSION;
      session_ = *desc;
      session_.dwSession = static_cast<DWORD>(::getpid()) << 8 ^ port_ ^ static_cast<DWORD>(GetTickCount()) << 20;
      session_.dwCurrentPlayers = 0;
      block_ = kFirstBlock;
    } else if (desc->dwFlags & DPOPEN_OPENSESSION) {
      if (!Listen()) return DPERR_NOCONNECTION;
      HRESULT hr = Join(desc->dwSession);
      if (hr != DP_OK) {
        CloseListeners();
        return hr;
      }
    } else {
      return DPERR_INVALIDFLAGS;
    }
    {
      std::lock_guard<std::mutex> g(lock_);
      open_ = true;
      sentOut_ = receivedIn_ = 0;
    }
    StartThread();
    return DP_OK;
  }

  HRESULT Close() override {
    std::lock_guard<std::mutex> api(apiLock_);
    if (!IsOpen()) return DP_OK;
    {
      std::lock_guard<std::mutex> g(lock_);
      for (auto& [id, p] : locals_) SendToLinks(DeleteFrame(id), false);
      // What went between the machines, for runs that have no other view of it.
      Log("DirectPlay: session closed; %llu messages sent to other machines, %llu received from them",
          static_cast<unsigned long long>(sentOut_), static_cast<unsigned long long>(receivedIn_));
      for (Link& l : links_) CloseSocket(l.fd);
      links_.clear();
      locals_.clear();
      remotes_.clear();
      stopping_ = true;
    }
    char wake = 1;
    if (::write(wakeWrite_, &wake, 1) < 0) {
    }
    if (thread_.joinable()) thread_.join();
    CloseSocket(wakeRead_);
    CloseSocket(wakeWrite_);
    for (Accepted& a : accepted_) CloseSocket(a.fd);
    accepted_.clear();
    CloseListeners();
    std::lock_guard<std::mutex> g(lock_);
    open_ = false;
    stopping_ = false;
    return DP_OK;
  }

  HRESULT CreatePlayer(LPDPID id, LPSTR friendlyName, LPSTR formalName, LPHANDLE event) override {
    if (!id) return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> g(lock_);
    if (!open_) return DPERR_NOCONNECTION;
    LocalPlayer p;
    p.entry.id = FirstIdOf(block_) + nextPlayer_++ % kIdsPerBlock;
    p.entry.shortName = Clip(friendlyName, DPSHORTNAMELEN - 1);
    p.entry.longName = Clip(formalName, DPLONGNAMELEN - 1);
    if (event) {
      p.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      *event = p.event;
    }
    *id = p.entry.id;
    Frame add;
    add.kind = kAdd;
    add.players.push_back(p.entry);
    SendToLinks(add);
    for (auto& [other, q] : locals_) Queue(q, AddMessage(p.entry));
    locals_[p.entry.id] = std::move(p);
    return DP_OK;
  }

  HRESULT DestroyPlayer(DPID id) override {
    std::lock_guard<std::mutex> g(lock_);
    if (!locals_.count(id)) return DPERR_INVALIDPLAYER;
    locals_.erase(id);
    SendToLinks(DeleteFrame(id));
    for (auto& [other, q] : locals_) Queue(q, DeleteMessage(id));
    return DP_OK;
  }

  HRESULT EnumPlayers(DWORD, LPDPENUMPLAYERSCALLBACK callback, LPVOID context, DWORD) override {
    if (!callback) return DPERR_INVALIDPARAMS;
    std::vector<PlayerEntry> all;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (!open_) return DPERR_NOCONNECTION;
      for (auto& [id, p] : locals_) all.push_back(p.entry);
      for (auto& [id, e] : remotes_) all.push_back(e);
    }
    std::sort(all.begin(), all.end(), [](const PlayerEntry& a, const PlayerEntry& b) { return a.id < b.id; });
    for (PlayerEntry& e : all)
      if (!callback(e.id, e.shortName.data(), e.longName.data(), 0, context)) break;
    return DP_OK;
  }

  HRESULT EnumSessions(LPDPSESSIONDESC desc, DWORD timeoutMs, LPDPENUMSESSIONSCALLBACK callback, LPVOID context,
                       DWORD) override {
    if (!desc || !callback) return DPERR_INVALIDPARAMS;
    if (provider_ == Provider::kNetwork && !addressKnown_) {
      // The first search asks where to look; the answer holds for the later ones.
      const bool given = HasSetting("DPLAY_ADDRESS");
      std::string typed = given ? Setting("DPLAY_ADDRESS") : "";
      if (!given &&
          !RunTextDialog("TCP/IP", "Address of the computer that hosts the game (empty: search this network):",
                         typed))
        return DPERR_USERCANCEL;
      address_ = Trimmed(typed);
      addressKnown_ = true;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs ? timeoutMs : kReplyWaitMs);
    std::vector<Found> found = Search(desc->guidSession, deadline);
    for (const Found& f : found) {
      std::vector<Address>& known = members_[f.session.dwSession];
      for (const Address& a : f.members)
        if (std::find(known.begin(), known.end(), a) == known.end()) known.push_back(a);
    }
    for (Found& f : found)
      if (!callback(&f.session, context, &timeoutMs, 0)) return DP_OK;
    callback(nullptr, context, &timeoutMs, DPESC_TIMEDOUT);
    return DP_OK;
  }

  HRESULT GetMessageCount(DPID id, LPDWORD count) override {
    if (!count) return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> g(lock_);
    auto it = locals_.find(id);
    if (it == locals_.end()) return DPERR_INVALIDPLAYER;
    *count = static_cast<DWORD>(it->second.queue.size());
    return DP_OK;
  }

  HRESULT Receive(LPDPID from, LPDPID to, DWORD flags, LPVOID data, LPDWORD size) override {
    if (!from || !to || !size) return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> g(lock_);
    LocalPlayer* chosen = nullptr;
    if (flags & DPRECEIVE_TOPLAYER) {
      auto it = locals_.find(*to);
      if (it == locals_.end()) return DPERR_INVALIDPLAYER;
      if (!it->second.queue.empty()) chosen = &it->second;
    } else {
      for (auto& [id, p] : locals_)
        if (!p.queue.empty() && (!chosen || p.queue.front().order < chosen->queue.front().order)) chosen = &p;
    }
    if (!chosen) return DPERR_NOMESSAGES;
    Message& m = chosen->queue.front();
    if (!data || *size < m.bytes.size()) {
      *size = static_cast<DWORD>(m.bytes.size());
      return DPERR_BUFFERTOOSMALL;
    }
    if (!m.bytes.empty()) std::memcpy(data, m.bytes.data(), m.bytes.size());  // a message of no bytes has none
    *size = static_cast<DWORD>(m.bytes.size());
    *from = m.from;
    *to = m.to;
    if (!(flags & DPRECEIVE_PEEK)) chosen->queue.pop_front();
    return DP_OK;
  }

  HRESULT Send(DPID from, DPID to, DWORD, LPVOID data, DWORD size) override {
    if (!data && size) return DPERR_INVALIDPARAMS;
    if (size > kMaxMessage) return DPERR_SENDTOOBIG;
    std::lock_guard<std::mutex> g(lock_);
    if (!open_) return DPERR_NOCONNECTION;
    if (!locals_.count(from)) return DPERR_INVALIDPLAYER;
    Message m{from, to, std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size), 0};
    Frame f;
    f.kind = kData;
    f.from = from;
    f.to = to;
    f.data = m.bytes;
    if (to == DPID_ALLPLAYERS) {
      for (auto& [id, p] : locals_) Queue(p, m);
      sentOut_ += SendToLinks(f);
      return DP_OK;
    }
    auto local = locals_.find(to);
    if (local != locals_.end()) {
      Queue(local->second, m);
      return DP_OK;
    }
    for (Link& l : links_)
      if (std::find(l.players.begin(), l.players.end(), to) != l.players.end()) {
        if (!WriteAll(l.fd, WriteFrame(f))) {
          DropBroken(l.fd);
          return DPERR_NOCONNECTION;
        }
        ++sentOut_;
        return DP_OK;
      }
    return DPERR_INVALIDPLAYER;
  }

 private:
  bool IsOpen() {
    std::lock_guard<std::mutex> g(lock_);
    return open_;
  }

  static std::string Clip(const char* s, size_t limit) {
    std::string t = s ? s : "";
    if (t.size() > limit) t.resize(limit);
    return t;
  }

  // The address this member listens on and speaks from.
  bool OwnAddress(uint32_t& ip) const {
    if (provider_ == Provider::kLoopback) {
      ip = INADDR_LOOPBACK;
      return true;
    }
    return BindAddress(ip);
  }

  bool Listen() {
    if (!OwnAddress(bindIp_)) return false;
    const uint16_t base = BasePort();
    for (int i = 0; i < kPorts; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (fd < 0) return false;
      // The closed links of a session just ended still hold the port for a minute;
      // the next session may listen there all the same (a live listener still may not).
      int one = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in a = SocketAddress({bindIp_, static_cast<uint16_t>(base + i)});
      if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, kBacklog) == 0) {
        listener_ = fd;
        port_ = static_cast<uint16_t>(base + i);
        if (provider_ == Provider::kNetwork) ListenForSearches();
        return true;
      }
      ::close(fd);
    }
    Log("DirectPlay: none of the 16 ports from %u is free at %s", base, Text(bindIp_).c_str());
    return false;
  }

  // Searches of the local network come as datagrams to the broadcast address, at the
  // port this member listens on; the answers leave from its own address.
  void ListenForSearches() {
    std::vector<uint32_t> at;
    if (bindIp_ == INADDR_ANY)
      at.push_back(INADDR_ANY);
    else
      at = BroadcastAddresses(bindIp_);
    if (at.empty()) return;  // an address without broadcast (127/8): found by its address only
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = SocketAddress({at[0], port_});
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      Log("DirectPlay: searches of the local network cannot reach port %u at %s", static_cast<unsigned>(port_),
          Text(at[0]).c_str());
      CloseSocket(fd);
      return;
    }
    searches_ = fd;
    answers_ = SocketFrom(bindIp_, SOCK_DGRAM);
  }

  void CloseListeners() {
    CloseSocket(listener_);
    CloseSocket(searches_);
    CloseSocket(answers_);
  }

  // One line for each new reason a search found nothing, not one a second.
  void NoteSearch(const std::string& note) {
    if (note == lastNote_) return;
    lastNote_ = note;
    if (!note.empty()) Log("DirectPlay: %s", note.c_str());
  }

  std::vector<Found> Search(const GUID& application, Clock::time_point deadline) {
    uint32_t from = 0;
    if (!OwnAddress(from)) return {};
    std::vector<Address> targets;
    if (provider_ == Provider::kLoopback) {
      for (int i = 0; i < kPorts; ++i) targets.push_back({INADDR_LOOPBACK, static_cast<uint16_t>(BasePort() + i)});
    } else if (address_.empty()) {
      return Broadcast(application, from, deadline);
    } else {
      std::string name;
      uint16_t port = 0;
      uint32_t ip = 0;
      if (!SplitAddress(address_, name, port)) {
        NoteSearch("no game can be looked for at \"" + address_ + "\": its port is not a number from 1 to 65535");
        return {};
      }
      if (resolved_.first != address_) {
        const std::string fault = Resolve(name, deadline, ip);
        if (!fault.empty()) {
          NoteSearch("no game can be looked for at \"" + address_ + "\": " + fault);
          return {};
        }
        resolved_ = {address_, ip};
      }
      ip = resolved_.second;
      for (int i = 0; i < (port ? 1 : kPorts); ++i)
        targets.push_back({ip, static_cast<uint16_t>(port ? port : BasePort() + i)});
    }
    std::vector<Found> found = AskEach(application, from, targets, deadline);
    if (provider_ == Provider::kNetwork)
      NoteSearch(found.empty() ? "no game answered at \"" + address_ + "\"" : std::string());
    return found;
  }

  static void Keep(std::vector<Found>& found, const DPSESSIONDESC& session, const Address& at) {
    for (Found& f : found)
      if (f.session.dwSession == session.dwSession) {
        f.members.push_back(at);
        return;
      }
    found.push_back({session, {at}});
  }

  // Asks every target at once; each answers or not by the deadline.
  std::vector<Found> AskEach(const GUID& application, uint32_t from, const std::vector<Address>& targets,
                             Clock::time_point deadline) {
    struct Ask {
      int fd;
      Address to;
      bool sent = false;
      std::vector<uint8_t> pending;
    };
    std::vector<Ask> asks;
    for (const Address& to : targets) {
      if (listener_ >= 0 && to.port == port_ && (to.ip == bindIp_ || bindIp_ == INADDR_ANY)) continue;
      int fd = SocketFrom(from, SOCK_STREAM);
      if (fd < 0) continue;
      sockaddr_in a = SocketAddress(to);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        continue;
      }
      asks.push_back({fd, to});
    }
    Frame ask;
    ask.kind = kEnum;
    ask.application = application;
    const std::vector<uint8_t> question = WriteFrame(ask);
    std::vector<Found> found;
    while (!asks.empty()) {
      std::vector<pollfd> fds;
      for (const Ask& a : asks) fds.push_back({a.fd, static_cast<short>(a.sent ? POLLIN : POLLOUT), 0});
      const int left = MsLeft(deadline);
      if (left == 0 || ::poll(fds.data(), fds.size(), left) <= 0) break;
      for (size_t i = 0; i < asks.size(); ++i) {
        Ask& a = asks[i];
        if (!fds[i].revents) continue;
        bool done = false;
        if (!a.sent) {
          int error = 0;
          socklen_t size = sizeof error;
          done = ::getsockopt(a.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0 ||
                 ::send(a.fd, question.data(), question.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(question.size());
          a.sent = true;
        } else {
          uint8_t buffer[512];
          const ssize_t n = ::recv(a.fd, buffer, sizeof buffer, 0);
          if (n <= 0) {
            done = !(n < 0 && errno == EAGAIN);
          } else {
            a.pending.insert(a.pending.end(), buffer, buffer + n);
            Frame answer;
            size_t used = 0;
            const ReadResult r = ReadFrame(a.pending.data(), a.pending.size(), answer, &used, nullptr);
            if (r == ReadResult::kFrame && answer.kind == kSession) Keep(found, answer.session, a.to);
            done = r != ReadResult::kMore;
          }
        }
        if (done) CloseSocket(a.fd);
      }
      asks.erase(std::remove_if(asks.begin(), asks.end(), [](const Ask& a) { return a.fd < 0; }), asks.end());
    }
    for (Ask& a : asks) CloseSocket(a.fd);
    return found;
  }

  // Asks the whole local network, on each interface's broadcast address, and takes
  // the answers until the deadline.
  std::vector<Found> Broadcast(const GUID& application, uint32_t from, Clock::time_point deadline) {
    const std::vector<uint32_t> to = BroadcastAddresses();
    int fd = SocketFrom(from, SOCK_DGRAM);
    int one = 1;
    if (fd < 0 || to.empty() || ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
      NoteSearch("no interface of this computer can search the local network");
      CloseSocket(fd);
      return {};
    }
    Frame ask;
    ask.kind = kEnum;
    ask.application = application;
    const std::vector<uint8_t> question = WriteFrame(ask);
    for (uint32_t b : to)
      for (int i = 0; i < kPorts; ++i) {
        sockaddr_in a = SocketAddress({b, static_cast<uint16_t>(BasePort() + i)});
        ::sendto(fd, question.data(), question.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
      }
    std::vector<Found> found;
    for (int left; (left = MsLeft(deadline)) > 0;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) break;
      uint8_t buffer[512];
      sockaddr_in sender{};
      socklen_t size = sizeof sender;
      const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &size);
      Frame answer;
      if (n > 0 && ReadDatagram(buffer, static_cast<size_t>(n), answer) && answer.kind == kSession)
        Keep(found, answer.session, {ntohl(sender.sin_addr.s_addr), answer.port});
    }
    ::close(fd);
    NoteSearch(found.empty() ? "no game answered a search of the local network" : "");
    return found;
  }

  // Where a joiner may find the session's members.
  std::vector<Address> MembersOf(DWORD number) {
    std::vector<Address> at;
    if (provider_ == Provider::kLoopback) {
      for (int i = 0; i < kPorts; ++i) at.push_back({INADDR_LOOPBACK, static_cast<uint16_t>(BasePort() + i)});
    } else if (members_.count(number)) {
      at = members_[number];
    }
    at.erase(std::remove(at.begin(), at.end(), Address{bindIp_, port_}), at.end());
    return at;
  }

  // Links this new member to every member of the session; their players become known.
  HRESULT Join(DWORD number) {
    Frame members;
    Link first;
    for (const Address& at : MembersOf(number)) {
      Link l;
      l.fd = Dial(bindIp_, at, kReplyWaitMs);
      if (l.fd < 0) continue;
      l.address = at;
      Frame join;
      join.kind = kJoin;
      join.number = number;
      join.port = port_;
      if (WriteAll(l.fd, WriteFrame(join)) && ReadOne(l.fd, l.pending, members, kReplyWaitMs) &&
          members.kind == kMembers && members.block >= kFirstBlock && members.block <= kLastBlock) {
        l.block = members.senderBlock;
        first = std::move(l);
        break;
      }
      CloseSocket(l.fd);
    }
    if (first.fd < 0) {
      Log("DirectPlay: no member of session %u took this member in", static_cast<unsigned>(number));
      return DPERR_NOSESSIONS;
    }
    block_ = members.block;
    std::vector<Link> joined;
    joined.push_back(std::move(first));
    for (const MemberEntry& m : members.members) {
      Link l;
      l.address = {m.ip, m.port};
      l.block = m.block;
      l.fd = Dial(bindIp_, l.address, kReplyWaitMs);
      Frame link;
      link.kind = kLink;
      link.number = number;
      link.port = port_;
      link.block = block_;
      if (l.fd >= 0 && WriteAll(l.fd, WriteFrame(link))) joined.push_back(std::move(l));
      else
        CloseSocket(l.fd);
    }
    std::lock_guard<std::mutex> g(lock_);
    for (Link& l : joined) {
      Frame players;
      if (!ReadOne(l.fd, l.pending, players, kReplyWaitMs) || players.kind != kPlayers) {
        CloseSocket(l.fd);
        continue;
      }
      for (const PlayerEntry& e : players.players) {
        if (!IdOfBlock(e.id, l.block) || remotes_.count(e.id)) {
          Refused(l, "a player % that is not one of its ids", e.id);
          continue;
        }
        remotes_[e.id] = e;
        l.players.push_back(e.id);
      }
      links_.push_back(std::move(l));
    }
    session_ = members.session;
    return DP_OK;
  }

  void StartThread() {
    int pipes[2];
    if (::pipe2(pipes, O_CLOEXEC) != 0) return;
    wakeRead_ = pipes[0];
    wakeWrite_ = pipes[1];
    thread_ = std::thread([this] { Run(); });
  }

  void Run() {
    for (;;) {
      std::vector<pollfd> fds;
      int waitMs = -1;
      {
        std::lock_guard<std::mutex> g(lock_);
        if (stopping_) return;
        fds.push_back({wakeRead_, POLLIN, 0});
        fds.push_back({listener_, POLLIN, 0});
        fds.push_back({searches_, POLLIN, 0});
        for (const Accepted& a : accepted_) {
          fds.push_back({a.fd, POLLIN, 0});
          const int left = MsLeft(a.deadline);
          waitMs = waitMs < 0 ? left : std::min(waitMs, left);
        }
        for (Link& l : links_) fds.push_back({l.fd, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), waitMs) < 0) continue;
      if (fds[0].revents) {  // closing, or a link dropped elsewhere: the sockets to watch changed
        char wakes[64];
        if (::read(wakeRead_, wakes, sizeof wakes) <= 0) return;
        continue;
      }
      if (fds[1].revents & POLLIN) AcceptAll();
      if (fds[2].revents & POLLIN) AnswerSearches();
      for (size_t i = 3; i < fds.size(); ++i)
        if (fds[i].revents) ReadFrom(fds[i].fd);
      CloseIdle();
    }
  }

  // Takes every connection waiting; past the cap the oldest not yet heard from goes.
  void AcceptAll() {
    for (;;) {
      sockaddr_in from{};
      socklen_t size = sizeof from;
      int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // EAGAIN: none left; anything else: the next wake tries again
      }
      TuneLink(fd);
      std::lock_guard<std::mutex> g(lock_);
      if (accepted_.size() >= kMaxIdle) {
        ::close(accepted_.front().fd);
        accepted_.erase(accepted_.begin());
      }
      accepted_.push_back(
          {fd, ntohl(from.sin_addr.s_addr), Clock::now() + std::chrono::milliseconds(kIdleDeadlineMs), {}});
    }
  }

  void CloseIdle() {
    std::lock_guard<std::mutex> g(lock_);
    const auto now = Clock::now();
    for (Accepted& a : accepted_)
      if (a.deadline <= now) CloseSocket(a.fd);
    accepted_.erase(std::remove_if(accepted_.begin(), accepted_.end(), [](const Accepted& a) { return a.fd < 0; }),
                    accepted_.end());
  }

  void AnswerSearches() {
    for (;;) {
      uint8_t buffer[512];
      sockaddr_in sender{};
      socklen_t size = sizeof sender;
      const ssize_t n = ::recvfrom(searches_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &size);
      if (n < 0) return;
      Frame ask;
      if (!ReadDatagram(buffer, static_cast<size_t>(n), ask) || ask.kind != kEnum) continue;
      Frame answer;
      {
        std::lock_guard<std::mutex> g(lock_);
        if (!NullGuid(ask.application) && !SameGuid(ask.application, session_.guidSession)) continue;
        answer.kind = kSession;
        answer.session = Described();
        answer.port = port_;
      }
      const std::vector<uint8_t> bytes = WriteFrame(answer);
      ::sendto(answers_ >= 0 ? answers_ : searches_, bytes.data(), bytes.size(), 0,
               reinterpret_cast<sockaddr*>(&sender), sizeof sender);
    }
  }

  Accepted* AcceptedOf(int fd) {
    for (Accepted& a : accepted_)
      if (a.fd == fd) return &a;
    return nullptr;
  }

  // The bytes that arrived on a socket and wait for the rest of their frame.
  std::vector<uint8_t>* PendingOf(int fd) {
    if (Accepted* a = AcceptedOf(fd)) return &a->pending;
    for (Link& l : links_)
      if (l.fd == fd) return &l.pending;
    return nullptr;
  }

  // Reads what arrived on a socket and handles its whole frames.
  void ReadFrom(int fd) {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<uint8_t>* pending = PendingOf(fd);
    if (!pending) return;  // closed meanwhile
    uint8_t buffer[2048];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
      Drop(fd);
      return;
    }
    pending->insert(pending->end(), buffer, buffer + n);
    // A frame may turn the socket from accepted into a link: its bytes move along.
    for (; (pending = PendingOf(fd)) != nullptr;) {
      Frame f;
      size_t used = 0;
      std::string error;
      ReadResult r = ReadFrame(pending->data(), pending->size(), f, &used, &error);
      if (r == ReadResult::kMore) return;
      if (r == ReadResult::kBad) {
        Log("DirectPlay: bad frame from a member: %s", error.c_str());
        Drop(fd);
        return;
      }
      pending->erase(pending->begin(), pending->begin() + static_cast<long>(used));
      if (!Handle(fd, f)) {
        Drop(fd);
        return;
      }
    }
  }

  bool BlockHeld(uint16_t block) const {
    return block == block_ || std::any_of(links_.begin(), links_.end(), [block](const Link& l) {
             return l.block == block;
           });
  }

  uint16_t LowestFreeBlock() const {
    for (uint16_t b = kFirstBlock; b <= kLastBlock; ++b)
      if (!BlockHeld(b)) return b;
    return 0;
  }

  // A prober, or a joiner that has not linked yet. False when it is to be closed.
  bool HandleFirst(int fd, const Frame& f) {
    if (f.kind == kEnum) {
      if (NullGuid(f.application) || SameGuid(f.application, session_.guidSession)) {
        Frame answer;
        answer.kind = kSession;
        answer.session = Described();
        answer.port = port_;
        WriteAll(fd, WriteFrame(answer));
      }
      return false;
    }
    if ((f.kind != kJoin && f.kind != kLink) || f.number != session_.dwSession || f.port == 0) return false;
    if (links_.size() >= kMaxLinks) {
      Log("DirectPlay: refused a member: the session has %u members", static_cast<unsigned>(links_.size() + 1));
      return false;
    }
    uint16_t block = f.block;
    if (f.kind == kJoin) {
      block = LowestFreeBlock();
    } else if (block < kFirstBlock || block > kLastBlock || BlockHeld(block)) {
      Log("DirectPlay: refused a member that gives block %u, %s", static_cast<unsigned>(block),
          BlockHeld(block) ? "which another member holds" : "which is not a block of player ids");
      return false;
    }
    Accepted* a = AcceptedOf(fd);
    Link l;
    l.fd = fd;
    l.address = {a->ip, f.port};
    l.block = block;
    l.pending = std::move(a->pending);
    if (f.kind == kJoin) {
      Frame members;
      members.kind = kMembers;
      members.session = Described();
      members.block = block;
      members.senderBlock = block_;
      for (const Link& other : links_) members.members.push_back({other.address.ip, other.address.port, other.block});
      if (!WriteAll(fd, WriteFrame(members))) return false;
    }
    Frame players;
    players.kind = kPlayers;
    for (auto& [id, p] : locals_) players.players.push_back(p.entry);
    if (!WriteAll(fd, WriteFrame(players))) return false;
    accepted_.erase(accepted_.begin() + (a - accepted_.data()));
    links_.push_back(std::move(l));
    return true;
  }

  // False when the connection is to be closed.
  bool Handle(int fd, const Frame& f) {
    auto linkAt = std::find_if(links_.begin(), links_.end(), [fd](const Link& l) { return l.fd == fd; });
    if (linkAt == links_.end()) return HandleFirst(fd, f);
    Link& link = *linkAt;
    switch (f.kind) {
      case kAdd:
        for (const PlayerEntry& e : f.players) {
          if (!IdOfBlock(e.id, link.block)) {
            Refused(link, "an add of player %, which is not one of its ids", e.id);
            continue;
          }
          if (remotes_.count(e.id)) {
            Refused(link, "an add of player %, which is in the session already", e.id);
            continue;
          }
          remotes_[e.id] = e;
          link.players.push_back(e.id);
          for (auto& [id, p] : locals_) Queue(p, AddMessage(e));
        }
        return true;
      case kDelete:
        if (!Owns(link, f.id)) {
          Refused(link, "a delete of player %, which is not one of its players", f.id);
          return true;
        }
        Forget(link, f.id);
        return true;
      case kData:
        if (!Owns(link, f.from)) {
          Refused(link, "a message from player %, which is not one of its players", f.from);
          return true;
        }
        ++receivedIn_;
        if (f.to == DPID_ALLPLAYERS) {
          for (auto& [id, p] : locals_) Queue(p, Message{f.from, f.to, f.data, 0});
        } else if (locals_.count(f.to)) {
          Queue(locals_[f.to], Message{f.from, f.to, f.data, 0});
        }
        return true;
      default:
        Log("DirectPlay: a member sent a frame of kind %u out of place; its link is closed",
            static_cast<unsigned>(f.kind));
        return false;
    }
  }

  static bool Owns(const Link& link, DPID id) {
    return std::find(link.players.begin(), link.players.end(), id) != link.players.end();
  }

  // what: the refused frame, with the player id where "%" stands.
  static void Refused(const Link& link, std::string what, DPID id) {
    what.replace(what.find('%'), 1, std::to_string(id));
    Log("DirectPlay: refused from the member of block %u: %s", static_cast<unsigned>(link.block), what.c_str());
  }

  void Forget(Link& link, DPID id) {
    auto at = std::find(link.players.begin(), link.players.end(), id);
    if (at == link.players.end()) return;
    link.players.erase(at);
    remotes_.erase(id);
    Log("DirectPlay: player %u of another machine left", static_cast<unsigned>(id));
    for (auto& [local, p] : locals_) Queue(p, DeleteMessage(id));
  }

  void Drop(int fd) {
    if (Accepted* a = AcceptedOf(fd)) {
      ::close(fd);
      accepted_.erase(accepted_.begin() + (a - accepted_.data()));
      return;
    }
    auto linkAt = std::find_if(links_.begin(), links_.end(), [fd](const Link& l) { return l.fd == fd; });
    if (linkAt == links_.end()) return;
    while (!linkAt->players.empty()) Forget(*linkAt, linkAt->players.front());
    ::close(fd);
    links_.erase(linkAt);
  }

  DPSESSIONDESC Described() const {
    DPSESSIONDESC d = session_;
    d.dwCurrentPlayers = static_cast<DWORD>(locals_.size() + remotes_.size());
    return d;
  }

  // The number of links it went out on. A link that a write finds broken is the
  // member's departure, noticed here at once: the network thread may be slow to see
  // the close, and a session that ends meanwhile would never hear of it.
  uint64_t SendToLinks(const Frame& f, bool dropBroken = true) {
    const std::vector<uint8_t> bytes = WriteFrame(f);
    std::vector<int> broken;
    for (Link& l : links_)
      if (!WriteAll(l.fd, bytes)) broken.push_back(l.fd);
    const uint64_t written = links_.size() - broken.size();
    if (dropBroken)
      for (int fd : broken) DropBroken(fd);
    return written;
  }

  // Drops a link from outside the network thread, which then stops watching it.
  void DropBroken(int fd) {
    Drop(fd);
    char wake = 0;
    if (::write(wakeWrite_, &wake, 1) < 0) {
    }
  }

  static Frame DeleteFrame(DPID id) {
    Frame f;
    f.kind = kDelete;
    f.id = id;
    return f;
  }

  static void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  }

  static Message AddMessage(const PlayerEntry& e) {
    Message m{DPID_SYSMSG, 0, std::vector<uint8_t>(sizeof(DPMSG_ADDPLAYER), 0), 0};
    PutU32(m.bytes, 0, DPSYS_ADDPLAYER);
    PutU32(m.bytes, 4, DPPLAYERTYPE_PLAYER);
    PutU32(m.bytes, 8, e.id);
    PutU32(m.bytes, 12, 0);
    std::memcpy(m.bytes.data() + 16, e.shortName.data(), std::min<size_t>(e.shortName.size(), DPSHORTNAMELEN - 1));
    std::memcpy(m.bytes.data() + 16 + DPSHORTNAMELEN, e.longName.data(),
                std::min<size_t>(e.longName.size(), DPLONGNAMELEN - 1));
    return m;
  }

  static Message DeleteMessage(DPID id) {
    Message m{DPID_SYSMSG, 0, std::vector<uint8_t>(sizeof(DPMSG_DELETEPLAYER), 0), 0};
    PutU32(m.bytes, 0, DPSYS_DELETEPLAYER);
    PutU32(m.bytes, 4, id);
    return m;
  }

  void Queue(LocalPlayer& p, Message m) {
    m.to = m.from == DPID_SYSMSG ? p.entry.id : m.to;
    m.order = nextOrder_++;
    p.queue.push_back(std::move(m));
    if (p.event) SetEvent(p.event);
    // A main loop waiting quietly for input looks again, as it does for a key: the
    // message may be what it waits for.
    WakeMessageLoop();
  }

  const Provider provider_;
  std::atomic<ULONG> refs_{1};
  std::mutex apiLock_;  // Open and Close
  // Where the first search of the TCP/IP provider was told to look, for the later ones.
  bool addressKnown_ = false;
  std::string address_;
  std::pair<std::string, uint32_t> resolved_;  // the address last looked up and its number
  std::string lastNote_;
  std::map<DWORD, std::vector<Address>> members_;  // where the sessions found listen, by number
  std::mutex lock_;  // everything below, shared with the network thread
  bool open_ = false;
  bool stopping_ = false;
  DPSESSIONDESC session_{};
  uint32_t bindIp_ = 0;
  int listener_ = -1, searches_ = -1, answers_ = -1;
  uint16_t port_ = 0;
  uint16_t block_ = 0;  // this member's block of player ids
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::thread thread_;
  std::vector<Accepted> accepted_;
  std::vector<Link> links_;
  std::map<DPID, LocalPlayer> locals_;
  std::map<DPID, PlayerEntry> remotes_;
  DWORD nextPlayer_ = 0;
  uint64_t nextOrder_ = 0;
  uint64_t sentOut_ = 0, receivedIn_ = 0;  // data messages to and from other machines this session
};

char g_loopbackName[] = "TCP/IP on this machine (127.0.0.1)";
char g_networkName[] = "TCP/IP";

}  // namespace
}  // namespace host::dplay

HRESULT WINAPI DirectPlayEnumerate(LPDPENUMDPCALLBACK callback, LPVOID context) {
  if (!callback) return DPERR_INVALIDPARAMS;
  GUID loopback = DPSPGUID_TCPLOCAL, network = DPSPGUID_TCPIP;
  if (callback(&loopback, host::dplay::g_loopbackName, 1, 0, context))
    callback(&network, host::dplay::g_networkName, 1, 0, context);
  return DP_OK;
}

HRESULT WINAPI DirectPlayCreate(LPGUID provider, LPDIRECTPLAY* out, IUnknown* outer) {
  using host::dplay::Provider;
  if (!out) return DPERR_INVALIDPARAMS;
  *out = nullptr;
  if (outer) return DPERR_INVALIDPARAMS;
  if (provider && host::dplay::SameGuid(*provider, DPSPGUID_TCPLOCAL))
    *out = new host::dplay::DirectPlay(Provider::kLoopback);
  else if (provider && host::dplay::SameGuid(*provider, DPSPGUID_TCPIP))
    *out = new host::dplay::DirectPlay(Provider::kNetwork);
  else
    return DPERR_UNAVAILABLE;
  return DP_OK;
}

namespace host::modules {

const Module& DPlayModule() {
  static const Module module{"dplay.dll",
                             {
                                 {"DirectPlayCreate", 1, reinterpret_cast<FARPROC>(&DirectPlayCreate)},
                                 {"DirectPlayEnumerate", 2, reinterpret_cast<FARPROC>(&DirectPlayEnumerate)},
                             }};
  return module;
}

}  // namespace host::modules
