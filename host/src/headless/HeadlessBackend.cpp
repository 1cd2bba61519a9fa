// The headless backend: no window, and one virtual clock that only moves when the
// program reads it, sleeps or waits, or a test moves it. Multimedia timers and
// scripted events run, in time order, on the thread that moves the clock.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "host/host.h"
#include "host/testing.h"
#include "kernel/AudioBackend.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"

namespace host {
namespace {

// 1997-03-01 12:00:00 UTC: the headless time of day starts here, so runs repeat.
constexpr int64_t kWallClockBase = 857217600ll * 1000000;
// How far an idle message loop moves the clock when nothing at all is due.
constexpr uint64_t kIdleStepUs = 10000;

class HeadlessBackend;
HeadlessBackend* g_headless = nullptr;  // the test clock's way in; null once this backend is gone

class HeadlessBackend final : public Backend {
 public:
  ~HeadlessBackend() override {
    if (g_headless == this) g_headless = nullptr;
  }
  HeadlessBackend()
      : pollStep_(static_cast<uint64_t>(std::max(0L, SettingInt("POLL_US", 100)))),
        realWaitMs_(static_cast<DWORD>(std::max(0L, SettingInt("REAL_WAIT_MS", 50)))) {}

  const char* Name() const override { return "headless"; }
  uint64_t Now() override { return now_.load(); }
  void Poll() override { Advance(pollStep_); }
  void SetPollStep(uint64_t us) override { pollStep_ = us; }
  void SleepMicros(uint64_t us) override { Advance(us ? us : pollStep_); }
  int64_t WallClockMicros() override { return kWallClockBase + static_cast<int64_t>(now_.load()); }
  bool WallClockIsLocal() const override { return false; }
  DWORD RealWaitMs(DWORD timeoutMs) override { return std::min(timeoutMs, realWaitMs_); }
  void WaitTimedOut(DWORD timeoutMs) override { Advance(static_cast<uint64_t>(timeoutMs) * 1000); }
  bool TimersNeedThread() const override { return false; }
  // Its clock moves only as the program reads it: a waiting loop ends by itself.
  bool AwaitNextTick(uint64_t) override { return false; }
  bool AwaitInputBriefly(uint64_t) override { return false; }

  MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& r) override {
    std::fprintf(stderr, "[%s] %s\n", r.caption.c_str(), r.text.c_str());
    int answer = TakeQueuedMessageBoxAnswer();
    if (answer && !MessageBoxHasButton(r.type, answer)) {
      std::fprintf(stderr, "host: scripted answer %d is not a button of this box; using the default\n", answer);
      answer = 0;
    }
    if (answer) return {answer, ""};
    return {r.defaultAnswer, "no answer queued on the headless backend"};
  }

  // ---- windows and input: no real windows. The display model keeps what is presented.
  void WindowChanged(HWND) override {}
  void WindowDestroyed(HWND) override {}
  void RedrawWindow(HWND) override {}
  void ShowPresented(HWND) override {}
  void PumpInput() override {}
  // Nothing to read: the clock moves on to the next window timer, multimedia timer or
  // scripted event, or by a small step when none is due, so that a waiting loop ends.
  void WaitInput(uint64_t untilUs) override {
    if (!IsMainThread()) return;
    uint64_t now = now_.load();
    uint64_t next = std::min({untilUs, NextTimerDue(), NextScriptDue()});
    uint64_t step;
    if (next == UINT64_MAX)
      step = kIdleStepUs;
    else if (next <= now)
      step = std::max<uint64_t>(pollStep_, 1);
    else
      step = next - now;
    Advance(step);
  }
  void WakeInput() override {}
  // No pointer shows, but the log says which one would, as on the sdl backend: a
  // script can wait for a program's start-up to hide its wait pointer.
  void SetCursorVisible(bool visible) override {
    cursorVisible_ = visible;
    LogShownCursor();
  }
  void SetCursorShape(int systemId) override {
    cursorShape_ = systemId;
    LogShownCursor();
  }
  void WarpCursor(HWND, int, int) override {}
  void SetMouseGrab(bool) override {}
  void SetScreenSaver(bool) override {}
  void OpenMenu(HWND, bool, int) override {}
  bool SaveWindowPicture(HWND, const std::string&) override { return false; }
  // HOST_JOYSTICKS of them, centred, moved only by the script.
  int OpenJoysticks() override { return static_cast<int>(std::max(0L, SettingInt("JOYSTICKS", 0))); }

  // Only the main thread moves the clock: what other threads do must not change
  // what the program sees of time.
  void LogShownCursor() {
    const char* now = "none";
    if (cursorVisible_) switch (cursorShape_) {
        case 32513: now = "ibeam"; break;
        case 32514: now = "wait"; break;
        case 32515: now = "crosshair"; break;
        case 32646: now = "sizeall"; break;
        case 32648: now = "no"; break;
        case 32650: now = "waitarrow"; break;
        default: now = "arrow"; break;
      }
    if (loggedCursor_ == now) return;
    loggedCursor_ = now;
    Log("cursor %s", now);
  }

  void Advance(uint64_t delta) {
    if (!IsMainThread()) return;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    uint64_t target = now_.load() + delta;
    if (advancing_) {  // a timer callback that sleeps: just move the time on
      now_ = std::max(now_.load(), target);
      return;
    }
    struct Guard {
      bool& flag;
      ~Guard() { flag = false; }
    } guard{advancing_};
    advancing_ = true;
    for (;;) {
      uint64_t next = std::min(NextTimerDue(), NextScriptDue());
      if (next > target) break;
      if (next > now_.load()) now_ = next;
      RunDueTimers(now_.load());
      RunDueScript(now_.load());
    }
    now_ = std::max(now_.load(), target);
    advancing_ = false;
    audio::ClockMoved();
    CheckExitDeadline(now_.load());
  }

 private:
  std::atomic<uint64_t> now_{0};
  std::recursive_mutex lock_;
  bool advancing_ = false;
  bool cursorVisible_ = true;
  int cursorShape_ = 32512;
  std::string loggedCursor_;  // what the log last said would show
  uint64_t pollStep_;
  DWORD realWaitMs_;
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend() {
  auto b = std::make_unique<HeadlessBackend>();
  g_headless = b.get();
  return b;
}

namespace test {
void AdvanceMicros(uint64_t us) {
  TheBackend();
  if (g_headless) g_headless->Advance(us);
}
void AdvanceMs(uint64_t ms) { AdvanceMicros(ms * 1000); }
}  // namespace test

}  // namespace host
