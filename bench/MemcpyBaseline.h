// The yardstick the benchmarks report against: a plain memcpy of a buffer of the given
// size, measured beside each benchmark run rather than once, as the fastest of several
// short runs, so that a ratio compares with the machine as it is at that moment.
// Both sides are timed on the calling thread's CPU clock: on a shared machine the time
// a benchmark's thread spends waiting for the core is no cost of the code measured.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

// A std::chrono clock on the time the calling thread has run.
struct ThreadClock {
  using rep = int64_t;
  using period = std::nano;
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<ThreadClock>;
  static constexpr bool is_steady = true;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(int64_t{t.tv_sec} * 1000000000 + t.tv_nsec));
  }
};

// Seconds one memcpy of `bytes` takes now: the fastest of several short runs of a few
// copies each (the first copy of all, which warms the buffers, is not counted).
inline double MemcpySeconds(size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  auto copy = [&] {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  };
  copy();
  // About a quarter of a millisecond per run, at least two copies.
  const int copies = static_cast<int>(std::clamp<size_t>((size_t{1} << 22) / std::max<size_t>(bytes, 1), 2, 64));
  double best = 1e30;
  for (int run = 0; run < 15; ++run) {
    auto t0 = ThreadClock::now();
    for (int i = 0; i < copies; ++i) copy();
    std::chrono::duration<double> s = ThreadClock::now() - t0;
    best = std::min(best, s.count() / copies);
  }
  return best;
}

// Bytes per second of that memcpy.
inline double MemcpyRate(size_t bytes) { return static_cast<double>(bytes) / MemcpySeconds(bytes); }
