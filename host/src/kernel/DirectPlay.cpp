// DirectPlay over TCP on 127.0.0.1. Each member of a session listens on the first
// free of 16 ports from HOST_DPLAY_PORT and holds a link to every other member, so
// any member may leave and the rest stay connected. A link that closes is the
// departure of that member's players.
//
// The platform vouches for who sent what: a member's player ids come from its port
// (a block of 256 each), so a link may add only ids of its own block, delete only the
// players it added, and send only from them; anything else is refused and logged. A
// link that breaks the frame format is closed, and the session goes on without it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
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
#include "kernel/Modules.h"

const GUID DPSPGUID_TCPLOCAL = {0x5a3c1e20, 0x7b41, 0x4d2e, {0x9f, 0x10, 0x61, 0x2c, 0x3b, 0x8e, 0x44, 0x07}};

namespace host::dplay {
namespace {

constexpr int kPorts = 16;
constexpr int kReplyWaitMs = 2000;  // a member on this machine answers at once
constexpr DPID kFirstId = 256;

uint16_t BasePort() { return static_cast<uint16_t>(SettingInt("DPLAY_PORT", 47620)); }

// The first player id of the member that listens on the port.
DPID FirstIdOf(uint16_t port) { return kFirstId * static_cast<DPID>(port - BasePort() + 1); }
bool IdOfPort(DPID id, uint16_t port) { return id >= FirstIdOf(port) && id < FirstIdOf(port) + kFirstId; }
bool SessionPort(uint16_t port) { return port >= BasePort() && port < BasePort() + kPorts; }

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool NullGuid(const GUID& g) { return SameGuid(g, GUID{}); }

void CloseSocket(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int ConnectLocal(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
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
  uint16_t port = 0;  // the member's own listening port
  std::vector<uint8_t> pending;
  std::vector<DPID> players;
};

class DirectPlay final : public IDirectPlay {
 public:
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
    } else if (desc->dwFlags & DPOPEN_OPENSESSION) {
      if (!Listen()) return DPERR_NOCONNECTION;
      HRESULT hr = Join(desc->dwSession);
      if (hr != DP_OK) {
        CloseSocket(listener_);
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
    for (int& fd : accepted_) CloseSocket(fd);
    accepted_.clear();
    CloseSocket(listener_);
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
    p.entry.id = FirstIdOf(port_) + nextPlayer_++ % kFirstId;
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
    std::vector<DPSESSIONDESC> found = Probe(desc->guidSession, static_cast<int>(std::min<DWORD>(timeoutMs, kReplyWaitMs)));
    for (DPSESSIONDESC& s : found)
      if (!callback(&s, context, &timeoutMs, 0)) return DP_OK;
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
    std::memcpy(data, m.bytes.data(), m.bytes.size());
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

  bool Listen() {
    const uint16_t base = BasePort();
    for (int i = 0; i < kPorts; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return false;
      // The closed links of a session just ended still hold the port for a minute;
      // the next session may listen there all the same (a live listener still may not).
      int one = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(base + i));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 16) == 0) {
        listener_ = fd;
        port_ = static_cast<uint16_t>(base + i);
        return true;
      }
      ::close(fd);
    }
    Log("DirectPlay: none of the 16 ports from %u is free", base);
    return false;
  }

  std::vector<DPSESSIONDESC> Probe(const GUID& application, int waitMs) {
    std::vector<DPSESSIONDESC> found;
    for (int i = 0; i < kPorts; ++i) {
      const auto port = static_cast<uint16_t>(BasePort() + i);
      if (listener_ >= 0 && port == port_) continue;
      int fd = ConnectLocal(port);
      if (fd < 0) continue;
      Frame ask;
      ask.kind = kEnum;
      ask.application = application;
      Frame answer;
      std::vector<uint8_t> pending;
      if (WriteAll(fd, WriteFrame(ask)) && ReadOne(fd, pending, answer, waitMs) && answer.kind == kSession) {
        bool seen = false;
        for (const DPSESSIONDESC& s : found) seen = seen || s.dwSession == answer.session.dwSession;
        if (!seen) found.push_back(answer.session);
      }
      ::close(fd);
    }
    return found;
  }

  // Links this new member to every member of the session; their players become known.
  HRESULT Join(DWORD number) {
    Frame members;
    Link first;
    for (int i = 0; i < kPorts && first.fd < 0; ++i) {
      const auto port = static_cast<uint16_t>(BasePort() + i);
      if (port == port_) continue;
      Link l;
      l.fd = ConnectLocal(port);
      if (l.fd < 0) continue;
      l.port = port;
      Frame join;
      join.kind = kJoin;
      join.number = number;
      join.port = port_;
      if (WriteAll(l.fd, WriteFrame(join)) && ReadOne(l.fd, l.pending, members, kReplyWaitMs) &&
          members.kind == kMembers)
        first = std::move(l);
      else
        CloseSocket(l.fd);
    }
    if (first.fd < 0) return DPERR_NOSESSIONS;
    std::vector<Link> joined;
    joined.push_back(std::move(first));
    for (uint16_t port : members.ports) {
      Link l;
      l.port = port;
      l.fd = ConnectLocal(port);
      Frame link;
      link.kind = kLink;
      link.number = number;
      link.port = port_;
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
        if (!IdOfPort(e.id, l.port) || remotes_.count(e.id)) {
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
      {
        std::lock_guard<std::mutex> g(lock_);
        if (stopping_) return;
        fds.push_back({wakeRead_, POLLIN, 0});
        fds.push_back({listener_, POLLIN, 0});
        for (int fd : accepted_) fds.push_back({fd, POLLIN, 0});
        for (Link& l : links_) fds.push_back({l.fd, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) {  // closing, or a link dropped elsewhere: the sockets to watch changed
        char wakes[64];
        if (::read(wakeRead_, wakes, sizeof wakes) <= 0) return;
        continue;
      }
      if (fds[1].revents & POLLIN) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          std::lock_guard<std::mutex> g(lock_);
          accepted_.push_back(fd);
        }
      }
      for (size_t i = 2; i < fds.size(); ++i)
        if (fds[i].revents) ReadFrom(fds[i].fd);
    }
  }

  // The bytes that arrived on a socket and wait for the rest of their frame.
  std::vector<uint8_t>* PendingOf(int fd) {
    if (std::find(accepted_.begin(), accepted_.end(), fd) != accepted_.end()) return &acceptedPending_[fd];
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

  // False when the connection is to be closed.
  bool Handle(int fd, const Frame& f) {
    auto linkAt = std::find_if(links_.begin(), links_.end(), [fd](const Link& l) { return l.fd == fd; });
    if (linkAt == links_.end()) {  // a prober or a joiner that has not linked yet
      if (f.kind == kEnum) {
        if (NullGuid(f.application) || SameGuid(f.application, session_.guidSession)) {
          Frame answer;
          answer.kind = kSession;
          answer.session = Described();
          WriteAll(fd, WriteFrame(answer));
        }
        return false;
      }
      if ((f.kind != kJoin && f.kind != kLink) || f.number != session_.dwSession) return false;
      // Its port names its player ids: it must be a port of the session no other member holds.
      const bool taken = f.port == port_ || std::any_of(links_.begin(), links_.end(), [&f](const Link& l) {
                           return l.port == f.port;
                         });
      if (!SessionPort(f.port) || taken) {
        Log("DirectPlay: refused a member that gives port %u, %s", static_cast<unsigned>(f.port),
            taken ? "which another member holds" : "which is not one of the session's");
        return false;
      }
      if (f.kind == kJoin) {
        Frame members;
        members.kind = kMembers;
        members.session = Described();
        for (const Link& l : links_) members.ports.push_back(l.port);
        if (!WriteAll(fd, WriteFrame(members))) return false;
      }
      Frame players;
      players.kind = kPlayers;
      for (auto& [id, p] : locals_) players.players.push_back(p.entry);
      if (!WriteAll(fd, WriteFrame(players))) return false;
      Link l;
      l.fd = fd;
      l.port = f.port;
      l.pending = std::move(acceptedPending_[fd]);
      acceptedPending_.erase(fd);
      accepted_.erase(std::find(accepted_.begin(), accepted_.end(), fd));
      links_.push_back(std::move(l));
      return true;
    }
    Link& link = *linkAt;
    switch (f.kind) {
      case kAdd:
        for (const PlayerEntry& e : f.players) {
          if (!IdOfPort(e.id, link.port)) {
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
    Log("DirectPlay: refused from the member at port %u: %s", static_cast<unsigned>(link.port), what.c_str());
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
    auto acceptedAt = std::find(accepted_.begin(), accepted_.end(), fd);
    if (acceptedAt != accepted_.end()) {
      accepted_.erase(acceptedAt);
      acceptedPending_.erase(fd);
      ::close(fd);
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
  }

  std::atomic<ULONG> refs_{1};
  std::mutex apiLock_;  // Open and Close
  std::mutex lock_;     // everything below, shared with the network thread
  bool open_ = false;
  bool stopping_ = false;
  DPSESSIONDESC session_{};
  int listener_ = -1;
  uint16_t port_ = 0;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::thread thread_;
  std::vector<int> accepted_;
  std::map<int, std::vector<uint8_t>> acceptedPending_;
  std::vector<Link> links_;
  std::map<DPID, LocalPlayer> locals_;
  std::map<DPID, PlayerEntry> remotes_;
  DWORD nextPlayer_ = 0;
  uint64_t nextOrder_ = 0;
  uint64_t sentOut_ = 0, receivedIn_ = 0;  // data messages to and from other machines this session
};

char g_providerName[] = "TCP/IP on this machine (127.0.0.1)";

}  // namespace
}  // namespace host::dplay

HRESULT WINAPI DirectPlayEnumerate(LPDPENUMDPCALLBACK callback, LPVOID context) {
  if (!callback) return DPERR_INVALIDPARAMS;
  GUID provider = DPSPGUID_TCPLOCAL;
  callback(&provider, host::dplay::g_providerName, 1, 0, context);
  return DP_OK;
}

HRESULT WINAPI DirectPlayCreate(LPGUID provider, LPDIRECTPLAY* out, IUnknown* outer) {
  if (!out) return DPERR_INVALIDPARAMS;
  *out = nullptr;
  if (outer) return DPERR_INVALIDPARAMS;
  if (!provider || !host::dplay::SameGuid(*provider, DPSPGUID_TCPLOCAL)) return DPERR_UNAVAILABLE;
  *out = new host::dplay::DirectPlay;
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
