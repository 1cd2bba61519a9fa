// Script timers: up to 16 numbered timers counting seconds or ticks, up or down, stepped
// once a tick after the frame redraw. A second is 24 ticks.
#pragma once

#include <cstdint>

constexpr int kTimers = 16;
constexpr int kTimerRecordSize = 20;
constexpr int kTimersBlockSize = kTimers * kTimerRecordSize;  // 320
constexpr int32_t kTicksPerSecond = 24;

struct ScriptTimer {
  int32_t number;  // 0: free
  int32_t ticks;
  int32_t seconds;
  int32_t step;      // +1 up, -1 down
  int32_t tickMode;  // 1 ticks, 0 seconds
};

void StartTimer(int32_t number, int32_t value, int32_t up, int32_t inTicks);
ScriptTimer* AllocateTimer(int32_t number);
ScriptTimer* FindTimer(int32_t number);
int32_t TimerValue(int32_t number);
void UpdateTimers();
void ResetTimers();

// The block as save files hold it, field by field.
void WriteTimersBlock(uint8_t* out);
void ReadTimersBlock(const uint8_t* in);
