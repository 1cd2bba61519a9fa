// How long a look at an empty queue waits in a program's own waiting loop: its latest
// end, from what the loop does between looks and what is due next.
#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/Display.h"
#include "kernel/Internal.h"

namespace {

TEST(EmptyLookWait, EndsAtTheFirstOfTheClocksMillisecondATimerOrTheNextRefresh) {
  using host::display::kRefreshUs;
  using host::display::NextBlank;
  const uint64_t now = 10 * kRefreshUs + 2500;  // between two refreshes, not on a millisecond
  const uint64_t none = UINT64_MAX;
  const uint64_t recently = now - 1000;  // presented a millisecond ago
  struct Case {
    const char* what;
    bool watchesClock;
    uint64_t presentedAt, timer, windowTimer, end;
  };
  const Case cases[] = {
      {"the loop reads the clock: the clock's next millisecond", true, recently, none, none, now / 1000 * 1000 + 1000},
      {"... unless a timer is due before it", true, recently, now + 300, none, now + 300},
      {"nothing due: the next refresh", false, recently, none, none, NextBlank(now)},
      {"a window timer due before the refresh", false, recently, none, now + 4000, now + 4000},
      {"a timer due after the refresh but within one refresh from now: that timer, not the refresh", false, recently,
       now + kRefreshUs - 100, none, now + kRefreshUs - 100},
      {"a timer due a refresh from now exactly", false, recently, now + kRefreshUs, none, now + kRefreshUs},
      {"a timer due later than that: the refresh", false, recently, now + kRefreshUs + 1, none, NextBlank(now)},
      {"... or a window timer before the refresh", false, recently, now + kRefreshUs - 100, now + 3000, now + 3000},
      {"a timer overdue (its thread late): a millisecond for it", false, recently, now - 10, none, now + 1000},
      {"nothing shown for a quarter second: 50 ms", false, now - 250000, none, none, now + 50000},
      {"... or a timer before then", false, now - 250000, now + 20000, none, now + 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::EmptyLookWaitEnd(now, c.watchesClock, c.presentedAt, c.timer, c.windowTimer), c.end);
  }
}

}  // namespace
