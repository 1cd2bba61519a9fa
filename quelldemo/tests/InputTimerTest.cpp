#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "host/windows.h"
#include "lib/Input.h"
#include "lib/Timer.h"

class InputTimerTest : public LibraryTest {};

TEST_F(InputTimerTest, ACallbackAccountsAtMostThreeTicks) {
  struct Case {
    uint32_t behindMs, ticks;
    bool caughtUp;  // the accounted time jumps to now
  } cases[] = {{0, 0, false}, {14, 0, false}, {16, 1, false}, {40, 2, false}, {48, 3, true}, {100, 3, true}, {5000, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behindMs);
    uint32_t now = GetTickCount();
    LastTickTime = now - c.behindMs;
    uint32_t before = TickCounter;
    TimerCallback();
    EXPECT_EQ(TickCounter - before, c.ticks);
    uint32_t last = LastTickTime;
    if (c.caughtUp)
      EXPECT_LE(last - now, 1u);  // now, as the callback read it
    else
      EXPECT_EQ(last, now - c.behindMs + 16 * c.ticks);
  }
}

TEST_F(InputTimerTest, TheTimerCountsSixteenMillisecondTicksOnTheClock) {
  uint32_t start = GetTicks();  // starts the timer
  host::test::AdvanceMs(160);
  uint32_t ticks = GetTicks() - start;
  EXPECT_GE(ticks, 9u);
  EXPECT_LE(ticks, 10u);
  RunExitHooks();  // stops it
  uint32_t stopped = GetTicks() - start;  // and starts it again
  host::test::AdvanceMs(32);
  EXPECT_GE(GetTicks() - start, stopped + 1);
}

TEST_F(InputTimerTest, WaitsPaceFromTheEndOfTheLastWait) {
  IdleHook = [] { host::test::AdvanceMs(1); };
  GetTicks();
  WaitMark = GetTicks();
  WaitTicks(5);
  uint32_t first = WaitMark;
  host::test::AdvanceMs(3 * 16);  // work between the waits counts toward the next one
  WaitTicks(5);
  EXPECT_GE(WaitMark - first, 5u);
  EXPECT_LE(WaitMark - first, 6u);
  IdleHook = nullptr;
}
