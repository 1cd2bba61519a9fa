// Ports for tests that listen, and the TCP sockets the kernel lists (headless tests).
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

namespace host::test {

// The first of count ports, from `from` on in steps of count and below `below`, that
// are all free for TCP and UDP on every address; 0 when no such range is left. The
// default limit keeps below the ports connections are given (32768 on).
uint16_t FreePortRange(int count, uint16_t from, uint16_t below = 32768);

// The TCP sockets of this network namespace with a port of [first, first + count) at
// either end, as ss lists them, each once: addresses in host order.
struct TcpSocket {
  uint32_t localIp, remoteIp;
  uint16_t localPort, remotePort;
  int state;  // 1 established, 10 listening

  auto Key() const { return std::tie(localIp, localPort, remoteIp, remotePort, state); }
  bool operator==(const TcpSocket& o) const { return Key() == o.Key(); }
  bool operator<(const TcpSocket& o) const { return Key() < o.Key(); }
};
std::vector<TcpSocket> TcpSocketsOf(uint16_t first, int count);

}  // namespace host::test
