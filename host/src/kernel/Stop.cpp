// SIGTERM and SIGINT: the program ends as its own shut-down ends it, with no question
// asked, and with exit code 0. The signal only wakes a watcher thread; the shut-down
// runs on the main thread from its next message call, where the program expects its
// window procedures to be called, or, when a second passes without one (a splash that
// waits on the clock, a long load), from its next read of the clock. A program still
// running three seconds after the signal, or a second signal, ends for good by it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "host/host.h"
#include "host/stop.h"
#include "kernel/Internal.h"
#include "kernel/Window.h"

namespace host {
namespace {

constexpr int kMessageCallMs = 1000;
constexpr int kStopGraceMs = 3000;
int g_signalPipe[2] = {-1, -1};
std::mutex g_stopLock;
std::function<void()> g_stopHandler;
std::atomic<int> g_stopSignal{0};          // the signal, once the clock may take it
std::atomic<bool> g_stopTaken{false};

void OnStopSignal(int sig) {
  char c = static_cast<char>(sig);
  ssize_t written = ::write(g_signalPipe[1], &c, 1);
  (void)written;
}

const char* SignalName(int sig) { return sig == SIGINT ? "SIGINT" : "SIGTERM"; }

void Stop(int sig) {
  if (g_stopTaken.exchange(true)) return;
  Log("%s: the program's shut-down", SignalName(sig));
  std::function<void()> handler;
  {
    std::lock_guard<std::mutex> hold(g_stopLock);
    handler = g_stopHandler;
  }
  if (handler) handler();
  EndProgram(0);
}

}  // namespace

void TakeStopOnClock() {
  if (int sig = g_stopSignal.load(std::memory_order_relaxed); sig && IsMainThread()) Stop(sig);
}

void SetStopHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> hold(g_stopLock);
  g_stopHandler = std::move(handler);
}

void WatchStopSignals() {
  static bool watching = false;  // one watcher serves the process
  if (watching || ::pipe2(g_signalPipe, O_CLOEXEC) != 0) return;
  watching = true;
  std::thread([] {
    char sig = 0;
    ssize_t got;
    do got = ::read(g_signalPipe[0], &sig, 1);
    while (got < 0 && errno == EINTR);
    if (got != 1) return;
    std::fprintf(stderr, "host: %s: ending the program through its shut-down\n", SignalName(sig));
    const int which = sig;
    QueueHostAction([which] { Stop(which); });
    pollfd again{g_signalPipe[0], POLLIN, 0};
    if (::poll(&again, 1, kMessageCallMs) == 0) {
      g_stopSignal = which;
      ::poll(&again, 1, kStopGraceMs - kMessageCallMs);
    }
    std::fprintf(stderr, "host: the program did not end; ending it\n");
    std::fflush(stderr);
    ::signal(sig, SIG_DFL);
    ::kill(::getpid(), sig);
    ::_exit(128 + sig);
  }).detach();
  struct sigaction sa{};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

}  // namespace host
