// A read of the program's clock (timeGetTime) on the sdl backend's real clock, beside
// a plain clock_gettime of the monotonic clock under it. The reads come in runs of
// 4,096 with a host call between, as a loop that times the clock itself reads it; a
// longer run with nothing else is a wait, which lets the processor go.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <string>

#include "host/host.h"
#include "host/mmsystem.h"

namespace {

constexpr int kRun = 4096;

void StartOnTheRealClock() {
  static bool started = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);  // a clock, no window
    host::SetSetting("BACKEND", "sdl");
    host::Start(host::StartOptions{".", "clockbench", ""});
    return true;
  }();
  (void)started;
}

void ClockGettime(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    benchmark::DoNotOptimize(t);
    if (++n == kRun) {
      n = 0;
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(ClockGettime);

void TimeGetTime(benchmark::State& state) {
  StartOnTheRealClock();
  if (std::string(host::BackendName()) != "sdl") {
    state.SkipWithError("the sdl backend did not start");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(timeGetTime());
    if (++n == kRun) {
      n = 0;
      timeEndPeriod(1);
    }
  }
}
BENCHMARK(TimeGetTime);

}  // namespace
