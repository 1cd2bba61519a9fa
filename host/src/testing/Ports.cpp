// Port ranges for tests that listen: a range is taken only when every port of it is
// free for TCP and UDP on every address, so a test never meets another listener.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/testports.h"

namespace host::test {
namespace {

bool Free(uint16_t port, int type) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Links of an earlier session that still wait out their close do not hold a port.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    (type != SOCK_STREAM || ::listen(fd, 1) == 0);
  ::close(fd);
  return free;
}

// One read of /proc/net/tcp: the sockets with a port in [first, first + count), each
// listed once, in order.
std::vector<TcpSocket> ReadTable(uint16_t first, int count) {
  std::vector<TcpSocket> out;
  FILE* f = std::fopen("/proc/net/tcp", "r");
  if (!f) return out;
  char line[512];
  if (!std::fgets(line, sizeof line, f)) line[0] = 0;  // the heading
  auto ours = [&](unsigned p) { return p >= first && p < first + static_cast<unsigned>(count); };
  while (std::fgets(line, sizeof line, f)) {
    unsigned lip, lport, rip, rport, state;
    if (std::sscanf(line, " %*d: %X:%X %X:%X %X", &lip, &lport, &rip, &rport, &state) != 5) continue;
    if (ours(lport) || ours(rport))
      out.push_back({ntohl(lip), ntohl(rip), static_cast<uint16_t>(lport), static_cast<uint16_t>(rport),
                     static_cast<int>(state)});
  }
  std::fclose(f);
  // Both ends of a connection and its state name one socket.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

uint16_t FreePortRange(int count, uint16_t from, uint16_t below) {
  for (uint32_t first = from; first + static_cast<uint32_t>(count) <= below; first += static_cast<uint32_t>(count)) {
    bool all = true;
    for (int i = 0; all && i < count; ++i) {
      const auto port = static_cast<uint16_t>(first + static_cast<uint32_t>(i));
      all = Free(port, SOCK_STREAM) && Free(port, SOCK_DGRAM);
    }
    if (all) return static_cast<uint16_t>(first);
  }
  return 0;
}

std::vector<TcpSocket> TcpSocketsOf(uint16_t first, int count) {
  // The kernel writes the table a page at a time and walks on from where the last page
  // ended, so sockets other programs open and close meanwhile can show one of ours twice
  // or not at all. Two reads that agree are taken as the table.
  std::vector<TcpSocket> last;
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::vector<TcpSocket> now = ReadTable(first, count);
    if (attempt > 0 && now == last) return now;
    last = std::move(now);
  }
  return last;
}

}  // namespace host::test
