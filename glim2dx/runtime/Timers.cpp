/*
 * Keeps a fixed table of script timers, found by number, which scripts start and read and which
 * UpdateTimers moves on by one tick a call. Number 0 marks a free slot, so no timer may carry it.
 * The whole table can be written to a save block and read back from it.
 */
#include "runtime/Timers.h"

#include <cstdint>

#include "platform/Bytes.h"
#include "platform/Fatal.h"

namespace {
ScriptTimer g_timers[kTimers];
}

ScriptTimer* FindTimer(int32_t number) {
  for (ScriptTimer& t : g_timers)
    if (t.number == number && number != 0) return &t;
  return nullptr;
}

ScriptTimer* AllocateTimer(int32_t number) {
  if (number == 0) {
    FatalError(27, "zero is not allowed as a timer number");
    return nullptr;
  }
  if (FindTimer(number)) {
    FatalError(27, "Allocating already existant timer");
    return nullptr;
  }
  for (ScriptTimer& t : g_timers)
    if (t.number == 0) {
      t = {};
      t.number = number;
      return &t;
    }
  FatalError(28, "Too many timers");
  return nullptr;
}

void StartTimer(int32_t number, int32_t value, int32_t up, int32_t inTicks) {
  if (number == 0) {
    FatalError(27, "zero is not allowed as a timer number");
    return;
  }
  // A number already in use restarts its timer in the same slot; only a new number needs a free
  // one.
  ScriptTimer* t = FindTimer(number);
  if (!t) t = AllocateTimer(number);
  if (!t) return;
  t->step = up == 1 ? 1 : -1;
  t->tickMode = inTicks == 1 ? 1 : 0;
  t->ticks = t->tickMode ? value : 0;
  t->seconds = t->tickMode ? 0 : value;
}

int32_t TimerValue(int32_t number) {
  const ScriptTimer* t = FindTimer(number);
  if (!t) return -1;
  return t->tickMode ? t->ticks : t->seconds;
}

void UpdateTimers() {
  for (ScriptTimer& t : g_timers) {
    if (t.number == 0) continue;
    // A count at its limit stays there.
    if (t.ticks == INT32_MAX) continue;
    t.ticks += t.step;
    if (t.tickMode) {
      if (t.ticks < 0) t.ticks = 0;
    } else if (t.ticks < 0) {
      // With seconds at 10 and ticks at 0, the first update down gives -1, so the timer reads 9 at
      // once; at 0 it stays 0.
      t.ticks = kTicksPerSecond;
      if (t.seconds > 0) --t.seconds;
    } else if (t.ticks == kTicksPerSecond) {
      // Counting up from 0, the 24th update lands here and adds the second.
      t.ticks = 0;
      if (t.seconds < INT32_MAX) ++t.seconds;
    }
  }
}

void ResetTimers() {
  for (ScriptTimer& t : g_timers) t = {};
}

void WriteTimersBlock(uint8_t* out) {
  for (const ScriptTimer& t : g_timers) {
    const int32_t fields[] = {t.number, t.ticks, t.seconds, t.step, t.tickMode};
    for (int32_t f : fields) {
      PutU32(out, static_cast<uint32_t>(f));
      out += 4;
    }
  }
}

void ReadTimersBlock(const uint8_t* in) {
  for (ScriptTimer& t : g_timers) {
    // The order must match WriteTimersBlock, since the block holds bare values without names.
    int32_t* fields[] = {&t.number, &t.ticks, &t.seconds, &t.step, &t.tickMode};
    for (int32_t* f : fields) {
      *f = static_cast<int32_t>(ReadU32(in));
      in += 4;
    }
    // A saved game is outside input: a timer counts by one, in ticks or in seconds
    // whose ticks are 0-24.
    t.step = t.step < 0 ? -1 : 1;
    t.tickMode = t.tickMode ? 1 : 0;
    if (t.ticks < 0 || (!t.tickMode && t.ticks > kTicksPerSecond)) t.ticks = 0;
    if (t.seconds < 0) t.seconds = 0;
  }
}
