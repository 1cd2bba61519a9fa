// The clock, sleeps and multimedia timers.
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include "host/host.h"
#include "host/mmsystem.h"
#include "host/winbase.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"
#include "kernel/Window.h"

namespace host {
namespace {

// How late after its timer's time a waiting main loop may see what the callback did.
constexpr uint64_t kWakeSlackUs = 800;

struct MmTimer {
  uint64_t periodUs;
  uint64_t due;
  bool periodic;
  LPTIMECALLBACK callback;
  DWORD_PTR user;
};

std::mutex g_timerLock;
std::condition_variable g_timerWake;
std::map<UINT, MmTimer> g_timers;
UINT g_nextTimerId = 1;
bool g_timerThreadRunning = false;
// Callbacks running now, by timer, with the thread each runs on: timeKillEvent from
// another thread waits for them to return.
std::multimap<UINT, std::thread::id> g_inFlight;
std::condition_variable g_callbackDone;

// Runs each timer that is due, one firing at a time in due order, without the lock held.
void RunTimersUntil(uint64_t now) {
  for (;;) {
    UINT id = 0;
    MmTimer t{};
    std::multimap<UINT, std::thread::id>::iterator running;
    {
      std::lock_guard<std::mutex> lock(g_timerLock);
      uint64_t best = UINT64_MAX;
      for (auto& [tid, timer] : g_timers)
        if (timer.due <= now && timer.due < best) {
          best = timer.due;
          id = tid;
        }
      if (!id) return;
      MmTimer& timer = g_timers[id];
      t = timer;
      if (timer.periodic)
        timer.due += timer.periodUs ? timer.periodUs : 1000;
      else
        g_timers.erase(id);
      running = g_inFlight.emplace(id, std::this_thread::get_id());
    }
    t.callback(id, 0, t.user, 0, 0);
    {
      std::lock_guard<std::mutex> lock(g_timerLock);
      g_inFlight.erase(running);
    }
    g_callbackDone.notify_all();
    // A main loop waiting on an empty queue looks again: what the callback changed
    // (a tick count, say) may be what it waits for. One that wakes by itself soon
    // enough after the timer's time is left to (a wake through the window system
    // costs more than the wait saves).
    if (!MainWakesBy(t.due + kWakeSlackUs)) WakeMessageLoop();
  }
}

void TimerThread() {
  std::unique_lock<std::mutex> lock(g_timerLock);
  while (g_timerThreadRunning) {
    uint64_t next = UINT64_MAX;
    for (auto& [id, t] : g_timers) next = std::min(next, t.due);
    uint64_t now = TheBackend().Now();
    if (next > now) {
      if (next == UINT64_MAX)
        g_timerWake.wait(lock);
      else
        g_timerWake.wait_for(lock, std::chrono::microseconds(next - now));
      continue;
    }
    lock.unlock();
    RunTimersUntil(TheBackend().Now());
    lock.lock();
  }
}

}  // namespace

uint64_t NextTimerDue() {
  std::lock_guard<std::mutex> lock(g_timerLock);
  uint64_t next = UINT64_MAX;
  for (auto& [id, t] : g_timers) next = std::min(next, t.due);
  return next;
}

void RunDueTimers(uint64_t now) { RunTimersUntil(now); }

void ResetTimers() {
  {
    std::lock_guard<std::mutex> lock(g_timerLock);
    g_timers.clear();
  }
  g_timerWake.notify_all();
}

// Called with g_timerLock held. The thread, once started, serves the process to its end.
static void EnsureTimerThread() {
  if (!TheBackend().TimersNeedThread() || g_timerThreadRunning) return;
  g_timerThreadRunning = true;
  std::thread(TimerThread).detach();
}

static void ToSystemTime(int64_t us, bool local, SYSTEMTIME* st) {
  time_t secs = static_cast<time_t>(us / 1000000);
  struct tm tm;
  if (local)
    localtime_r(&secs, &tm);
  else
    gmtime_r(&secs, &tm);
  st->wYear = static_cast<WORD>(tm.tm_year + 1900);
  st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st->wDay = static_cast<WORD>(tm.tm_mday);
  st->wHour = static_cast<WORD>(tm.tm_hour);
  st->wMinute = static_cast<WORD>(tm.tm_min);
  st->wSecond = static_cast<WORD>(tm.tm_sec);
  st->wMilliseconds = static_cast<WORD>((us / 1000) % 1000);
}

}  // namespace host

DWORD timeGetTime() { return static_cast<DWORD>(host::NowMicros() / 1000); }
DWORD GetTickCount() { return static_cast<DWORD>(host::NowMicros() / 1000); }

void Sleep(DWORD ms) {
  host::NoteOtherHostCall();
  host::TheBackend().SleepMicros(ms ? static_cast<uint64_t>(ms) * 1000 : 0);
  host::NowMicros();  // lets a run control or scripted event that fell due act now
}

void GetLocalTime(LPSYSTEMTIME st) {
  host::Backend& b = host::TheBackend();
  host::ToSystemTime(b.WallClockMicros(), b.WallClockIsLocal(), st);
}

void GetSystemTime(LPSYSTEMTIME st) { host::ToSystemTime(host::TheBackend().WallClockMicros(), false, st); }

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
  if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  caps->wPeriodMin = 1;
  caps->wPeriodMax = 1000000;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) {
  host::NoteOtherHostCall();
  return (period >= 1 && period <= 1000000) ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeEndPeriod(UINT period) {
  host::NoteOtherHostCall();
  return (period >= 1 && period <= 1000000) ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeSetEvent(UINT delayMs, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (!callback || delayMs == 0) return 0;
  UINT id;
  {
    std::lock_guard<std::mutex> lock(host::g_timerLock);
    id = host::g_nextTimerId++;
    uint64_t period = static_cast<uint64_t>(delayMs) * 1000;
    host::g_timers[id] = host::MmTimer{period, host::TheBackend().Now() + period, (flags & TIME_PERIODIC) != 0,
                                       callback, user};
    host::EnsureTimerThread();
  }
  host::g_timerWake.notify_all();
  return id;
}

MMRESULT timeKillEvent(UINT id) {
  std::unique_lock<std::mutex> lock(host::g_timerLock);
  bool known = host::g_timers.erase(id) != 0;
  auto inFlightElsewhere = [id] {
    auto [from, to] = host::g_inFlight.equal_range(id);
    for (auto it = from; it != to; ++it)
      if (it->second != std::this_thread::get_id()) return true;
    return false;
  };
  // A one-shot timer that is firing is no longer listed, but is still this timer.
  known = known || host::g_inFlight.count(id) != 0;
  // From inside its own callback the kill cannot wait for it.
  host::g_callbackDone.wait(lock, [&] { return !inFlightElsewhere(); });
  return known ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}
