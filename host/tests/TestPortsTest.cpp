#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>
#include <vector>

#include "host/testports.h"

namespace {

// A listener at the port, or at one the system picks for port 0; -1 when it cannot.
int ListenAt(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t size = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  port = ntohs(a.sin_port);
  return fd;
}

// A connection to the listener: both its ends.
std::pair<int, int> Connect(int listener, uint16_t port) {
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(client);
    return {-1, -1};
  }
  return {client, ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)};
}

// Closed with a reset, so that no end waits out its close in the table.
void Reset(int fd) {
  linger l{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::close(fd);
}

}  // namespace

// The kernel's table runs over many pages while other connections come and go; the
// sockets of the range are listed each once, every time.
TEST(TcpSockets, EachSocketOfTheRangeIsListedOnceWhileOtherConnectionsComeAndGo) {
  uint16_t base = host::test::FreePortRange(16, static_cast<uint16_t>(10000 + (::getpid() % 500) * 16));
  uint16_t churn = 0;  // among the ports connections are given, so never one of the range
  ASSERT_NE(base, 0);
  const int listener = ListenAt(base), other = ListenAt(churn);
  ASSERT_GE(listener, 0);
  ASSERT_GE(other, 0);
  std::vector<std::pair<int, int>> ours;
  for (int i = 0; i < 3; ++i) ours.push_back(Connect(listener, base));

  // Two hundred connections elsewhere, the oldest replaced by a new one again and again.
  std::deque<std::pair<int, int>> many;
  for (int i = 0; i < 200; ++i) many.push_back(Connect(other, churn));
  std::atomic<bool> stop{false};
  std::thread comings([&] {
    while (!stop) {
      Reset(many.front().first);
      Reset(many.front().second);
      many.pop_front();
      many.push_back(Connect(other, churn));
    }
  });
  int wrong = 0;
  for (int read = 0; read < 300; ++read) {
    const std::vector<host::test::TcpSocket> seen = host::test::TcpSocketsOf(base, 16);
    const auto established = std::count_if(seen.begin(), seen.end(), [](const auto& s) { return s.state == 1; });
    const auto listening = std::count_if(seen.begin(), seen.end(), [](const auto& s) { return s.state == 10; });
    if (seen.size() != 7 || established != 6 || listening != 1) ++wrong;
  }
  stop = true;
  comings.join();
  EXPECT_EQ(wrong, 0) << "of 300 reads";
  for (auto& [a, b] : many) {
    Reset(a);
    Reset(b);
  }
  for (auto& [a, b] : ours) {
    Reset(a);
    Reset(b);
  }
  ::close(listener);
  ::close(other);
}
