// The display's refresh: a vertical blank 60 times a second on the host's clock, the
// waits that end at one, and the count of the main window's presents, logged once a
// second of that clock.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "host/host.h"
#include "kernel/Backend.h"
#include "kernel/Display.h"
#include "kernel/Window.h"

namespace host::display {
namespace {

constexpr uint64_t kSecondUs = 1000000;

std::mutex g_lock;
// The blank that shows the last paced present; a present before it waits for it.
uint64_t g_pendingBlank = 0;
// End of the second being counted; none until the main window first presents, so
// a clock read can test it without the lock.
std::atomic<uint64_t> g_secondEnd{UINT64_MAX};
uint64_t g_presents = 0;

// The clock moves on to `t` (a virtual clock at once, a real one by sleeping).
void WaitUntil(uint64_t t) {
  Backend& b = TheBackend();
  uint64_t now = b.Now();
  if (t > now) b.SleepMicros(t - now);
}

// With g_lock held: one line for each second that has ended.
void LogEndedSeconds(uint64_t now) {
  uint64_t end = g_secondEnd.load();
  while (now >= end) {
    Log("fps %llu", static_cast<unsigned long long>(g_presents));
    g_presents = 0;
    end += kSecondUs;
  }
  g_secondEnd = end;
}

}  // namespace

uint64_t NextBlank(uint64_t now) { return (now / kRefreshUs + 1) * kRefreshUs; }

void AwaitBlank() { WaitUntil(NextBlank(TheBackend().Now())); }

void AwaitRefresh() {
  uint64_t pending;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    pending = g_pendingBlank;
  }
  WaitUntil(pending);
  uint64_t now = TheBackend().Now();
  std::lock_guard<std::mutex> lock(g_lock);
  g_pendingBlank = NextBlank(std::max(now, pending));
}

void CountPresent(HWND top) {
  if (!top || top != MainWindow()) return;
  uint64_t now = TheBackend().Now();
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_secondEnd.load() == UINT64_MAX)
    g_secondEnd = (now / kSecondUs + 1) * kSecondUs;
  else
    LogEndedSeconds(now);
  ++g_presents;
}

void ClockRead(uint64_t now) {
  if (now < g_secondEnd.load()) return;
  std::lock_guard<std::mutex> lock(g_lock);
  LogEndedSeconds(now);
}

void ResetRefresh() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_pendingBlank = 0;
  g_secondEnd = UINT64_MAX;
  g_presents = 0;
}

}  // namespace host::display
