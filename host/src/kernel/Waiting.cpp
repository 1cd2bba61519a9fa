// The programs' own waiting loops: a splash that reads the clock until its time is up,
// a title that looks at an empty queue until a timer ticks. A run of such calls with
// nothing else between hands the processor back (on a real clock) instead of burning
// it; what the program reads stays what it would have read, a little later at most.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "kernel/Backend.h"
#include "kernel/Display.h"
#include "kernel/Internal.h"
#include "kernel/Window.h"

namespace host {
namespace {

// A tight loop that times the clock itself reads it ten thousand times or so in a
// fraction of a millisecond; a run of reads longer than that, with nothing else
// between, is a wait.
constexpr uint32_t kSpinReads = 12000;
// ... when it reads the clock at least every 2 µs on average: a loop that works
// between its reads is no wait. The run ends when no read comes for 20 ms (longer
// than the processor is taken away from a busy loop on a loaded machine).
constexpr uint64_t kSpinReadUs = 2;
constexpr uint64_t kSpinGapUs = 20000;
// Looks at an empty queue in a row with no picture presented for longer than a slow
// frame takes: whatever the loop does between them shows nothing, and each further
// look waits a little.
constexpr uint32_t kSpinLooks = 8;
constexpr uint64_t kSpinLooksUs = 50000;
// ... or two hundred such looks at least every 4 µs on average: a look itself takes
// about one, so the loop does nothing else between them (a fade step waiting for its
// tick), however short the wait.
constexpr uint32_t kTightLooks = 200;
constexpr uint64_t kTightLookUs = 4;
// A loop that has presented nothing for this long shows nothing at a refresh either:
// an empty look waits for input, a timer or another thread's wake, or this long at
// most (what such a loop polls of other threads' work is seen that much later).
constexpr uint64_t kQuietUs = 250000;
constexpr uint64_t kQuietWaitUs = 50000;
// A timer whose time has come but whose thread has not yet run it: the look waits for
// the thread's wake, this long at most, instead of looking again at once.
constexpr uint64_t kOverdueTimerWaitUs = 1000;

// Main thread only.
uint64_t g_otherCalls = 0;  // host calls other than clock reads: each ends a run of reads
uint64_t g_presents = 0;    // pictures drawn and presented: each ends a run of looks
uint64_t g_clockReads = 0;  // reads of the clock, the host's own included
uint64_t g_readsAtLook = 0;  // ... as they were at the last empty look
uint64_t g_presentedAt = 0;  // when the last picture was presented
// When the main thread's wait in a look ends at the latest; 0 while it does not wait so.
std::atomic<uint64_t> g_lookWaitEnd{0};

// Consecutive calls with nothing else between.
struct Run {
  // What makes a run a wait: this many calls over at least `spanUs`, at least one
  // every `usPerCall` on average; a pause of `gapUs` with no call ends the run.
  const uint32_t limit;
  const uint64_t spanUs, usPerCall, gapUs;
  uint64_t first = 0, last = 0;  // when it began, when the last call came
  uint64_t mark = 0;             // the counter that ends the run, as it was at its last call
  uint32_t calls = 0;
  bool waiting = false;  // found to be a wait: each further call waits

  // One more call at `now`; true when the run is a wait.
  bool Step(uint64_t now, uint64_t mark) {
    if (mark != this->mark || now < last || now - last > gapUs) {
      calls = 0;
      first = now;
      waiting = false;
    }
    this->mark = mark;
    last = now;
    if (calls < limit) ++calls;
    if (!waiting && calls >= limit) waiting = now - first >= spanUs && (now - first) / calls <= usPerCall;
    return waiting;
  }
};

Run g_reads{kSpinReads, 0, kSpinReadUs, kSpinGapUs};
Run g_looks{kSpinLooks, kSpinLooksUs, UINT64_MAX, UINT64_MAX};
Run g_tightLooks{kTightLooks, 0, kTightLookUs, kSpinGapUs};

}  // namespace

void NoteOtherHostCall() {
  if (IsMainThread()) ++g_otherCalls;
}

void NotePresented(bool drawn) {
  if (!IsMainThread()) return;
  ++g_otherCalls;
  // A fade's step shows new colours but is no frame of a loop: the looks between its
  // steps wait for the next.
  if (drawn) ++g_presents;
  g_presentedAt = TheBackend().Now();
}

uint64_t SpinClockRead(uint64_t now) {
  ++g_clockReads;
  if (!g_reads.Step(now, g_otherCalls)) return now;
  Backend& b = TheBackend();
  if (b.AwaitNextTick(now)) {
    now = b.Now();
    g_reads.last = now;  // the wait is no gap in the loop
  }
  return now;
}

uint64_t EmptyLookWaitEnd(uint64_t now, bool watchesClock, uint64_t presentedAt, uint64_t timer, uint64_t windowTimer) {
  // A loop that reads the clock between its looks waits at most until the clock's next
  // millisecond, so that it sees the clock move on time; one that does not waits for
  // a timer (whose callback wakes it), input, or the display's next refresh, before
  // which what it does shows nothing anyway; one that has shown nothing for long, a
  // little longer. A timer due within a refresh from now comes no later than the
  // refresh's bound would: the wait is for it alone, so that a timer of about the
  // refresh's period (a game's tick) does not wake the loop twice a tick.
  if (timer <= now) timer = now + kOverdueTimerWaitUs;
  const uint64_t until = watchesClock                          ? (now / 1000 + 1) * 1000
                         : now >= presentedAt + kQuietUs        ? now + kQuietWaitUs
                         : timer <= now + display::kRefreshUs   ? timer
                                                                : display::NextBlank(now);
  return std::min({until, windowTimer, timer});
}

bool SpinEmptyLook(uint64_t now) {
  if (!IsMainThread()) return false;
  // The look's own read of the clock is one; any more came from the loop.
  const bool watchesClock = g_clockReads - g_readsAtLook > 1;
  g_readsAtLook = g_clockReads;
  const bool slow = g_looks.Step(now, g_presents);
  const bool tight = g_tightLooks.Step(now, g_presents);
  if (!slow && !tight) return false;
  Backend& b = TheBackend();
  const uint64_t until = EmptyLookWaitEnd(now, watchesClock, g_presentedAt, NextTimerDue(), NextWindowTimerDue());
  // The wait ends on a whole millisecond from now.
  g_lookWaitEnd = until <= now ? now : now + (until - now + 999) / 1000 * 1000;
  const bool waited = b.AwaitInputBriefly(until);
  g_lookWaitEnd = 0;
  if (!waited) return false;
  g_looks.last = g_tightLooks.last = b.Now();  // the wait is no gap in the loop
  return true;
}

bool MainWakesBy(uint64_t t) {
  const uint64_t end = g_lookWaitEnd.load();
  return end != 0 && end <= t;
}

}  // namespace host
