/*
 * Turns elapsed milliseconds into 16 ms ticks. The first GetTicks sets the starting time,
 * registers StopTimer for the exit and starts the timer, whose callbacks then advance LastTickTime
 * and TickCounter through TimerCallback.
 */
#include "lib/Timer.h"

#include "host/mmsystem.h"
#include "host/windows.h"
#include "lib/ExitHooks.h"

std::atomic<uint32_t> TickCounter{0};
std::atomic<uint32_t> LastTickTime{0};
void (*TickHook)() = nullptr;

namespace {

MMRESULT g_timerEvent = 0;
bool g_started = false;

void CALLBACK OnTimer(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { TimerCallback(); }

}  // namespace

void TimerCallback() {
  uint32_t now = GetTickCount();
  for (int i = 0; i < kMaxTicksPerCallback; ++i) {
    uint32_t last = LastTickTime.load(std::memory_order_relaxed);
    // After 40 ms two ticks are counted and 8 ms stay for the next call; after 100 ms three are,
    // and 52 ms are lost.
    if (now - last < kTickPeriodMs) return;
    LastTickTime.store(last + kTickPeriodMs, std::memory_order_relaxed);
    if (TickHook) TickHook();
    TickCounter.fetch_add(1, std::memory_order_release);
  }
  LastTickTime.store(now, std::memory_order_relaxed);
}

void StopTimer() {
  if (g_timerEvent) timeKillEvent(g_timerEvent);
  g_timerEvent = 0;
  g_started = false;
}

uint32_t GetTicks() {
  if (!g_started) {
    g_started = true;
    RegisterExitHook(StopTimer);
    LastTickTime.store(GetTickCount(), std::memory_order_relaxed);
    g_timerEvent = timeSetEvent(kTickPeriodMs, 0, OnTimer, 0, TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
  }
  return TickCounter.load(std::memory_order_acquire);
}
