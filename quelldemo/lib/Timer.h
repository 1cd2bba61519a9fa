// The library's time base: a 16 ms periodic multimedia timer that only counts ticks.
#pragma once

#include <atomic>
#include <cstdint>

constexpr uint32_t kTickPeriodMs = 16;
constexpr int kMaxTicksPerCallback = 3;

// Written by the timer's callback, read by the main thread.
extern std::atomic<uint32_t> TickCounter;
extern std::atomic<uint32_t> LastTickTime;  // the last accounted millisecond time
extern void (*TickHook)();                  // called once per tick; none installed

uint32_t GetTicks();  // the first call starts the timer
void StopTimer();
// One call of the multimedia timer: accounts at most three ticks; time beyond
// them is dropped.
void TimerCallback();
