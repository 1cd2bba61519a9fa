// The programs' own waiting loops: a splash that reads the clock until its time is up,
// a title that looks at an empty queue until a timer ticks. A run of such calls with
// nothing else between hands the processor back (on a real clock) instead of burning
// it; what the program reads stays what it would have read, a little later at most.
#include <cstdint>

#include "kernel/Backend.h"
#include "kernel/Internal.h"

namespace host {
namespace {

// Clock reads that come closer together than this are a loop doing nothing else;
// further apart, the program works between them.
constexpr uint64_t kClockSpinGapUs = 10;
// A tight loop that times the clock itself reads it ten thousand times or so in a
// fraction of a millisecond; a run longer than that is a wait.
constexpr uint32_t kSpinReads = 12000;
// Looks at an empty queue in a row with no picture presented between: past this many,
// whatever the loop does between them shows nothing, and each look waits a little.
constexpr uint32_t kSpinLooks = 8;

// Main thread only.
uint64_t g_otherCalls = 0;  // host calls other than clock reads: each ends a run of reads
uint64_t g_presents = 0;    // pictures presented: each ends a run of looks

// Consecutive calls with nothing else between: how many, and when the last returned.
struct Run {
  uint64_t last = 0;
  uint64_t mark = 0;  // the counter that ends the run, as it was at its last call
  uint32_t calls = 0;

  // One more call at `now`: answers whether the run has gone on longer than `limit`.
  bool Step(uint64_t now, uint64_t mark, uint64_t gapUs, uint32_t limit) {
    if (mark != this->mark || now < last || now - last > gapUs) calls = 0;
    this->mark = mark;
    last = now;
    if (calls < limit) ++calls;
    return calls >= limit;
  }
};

Run g_reads, g_looks;

}  // namespace

void NoteOtherHostCall() {
  if (IsMainThread()) ++g_otherCalls;
}

void NotePresented() {
  if (!IsMainThread()) return;
  ++g_otherCalls;
  ++g_presents;
}

uint64_t SpinClockRead(uint64_t now) {
  if (!IsMainThread() || !g_reads.Step(now, g_otherCalls, kClockSpinGapUs, kSpinReads)) return now;
  Backend& b = TheBackend();
  if (b.AwaitNextTick(now)) {
    now = b.Now();
    g_reads.last = now;  // the wait is no gap in the loop
  }
  return now;
}

bool SpinEmptyLook(uint64_t now, uint64_t untilUs) {
  if (!IsMainThread() || !g_looks.Step(now, g_presents, UINT64_MAX, kSpinLooks)) return false;
  Backend& b = TheBackend();
  if (!b.AwaitInputBriefly(untilUs)) return false;
  g_looks.last = b.Now();
  return true;
}

}  // namespace host
