// The sport game's software renderer: a whole 640 x 480 arena frame of the sample
// world (the drome, six players, the rok and the ramps from a fixed eye behind dromer
// 0) into an 8-bit buffer, and the span filler on long and short spans. ms: a frame's
// time; memcpy_x: that time over a memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/MemcpyBaseline.h"
#include "graphics/Clipper.h"
#include "vantorix/tests/ArenaFrame.h"

namespace {

constexpr size_t kFrame = 640 * 480;

template <typename Body>
void Timed(benchmark::State& state, size_t bytes, Body body) {
  int64_t rounds = 0;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
    ++rounds;
  }
  std::chrono::duration<double> s = ThreadClock::now() - t0;
  const double each = s.count() / static_cast<double>(rounds);
  state.counters["ms"] = each * 1000.0;
  state.counters["memcpy_x"] = each / (static_cast<double>(bytes) / MemcpyRate(bytes));
  state.SetItemsProcessed(rounds);
}

void BM_ArenaFrame(benchmark::State& state) {
  static SampleArena arena(DX_BINARY_DIR "/vantorix");
  std::vector<uint8_t> frame(kFrame);
  arena.PlaceCamera();
  arena.DrawFrame(frame.data());
  Timed(state, kFrame, [&] { arena.DrawFrame(frame.data()); });
}
BENCHMARK(BM_ArenaFrame)->Unit(benchmark::kMillisecond);

// Every row of the frame, `span` pixels a row from column 3.
void BM_FillSpans(benchmark::State& state) {
  const int span = static_cast<int>(state.range(0));
  std::vector<uint8_t> frame(kFrame);
  std::vector<int16_t> left(480, 3), right(480, static_cast<int16_t>(3 + span - 1));
  RenderState.pixels = frame.data();
  RenderState.pitch = 640;
  left_stack = left.data();
  right_stack = right.data();
  RenderState.top = 0;
  RenderState.bottom = 479;
  Timed(state, static_cast<size_t>(480 * span), [] { FillSpans(0x21212121u); });
  left_stack = right_stack = nullptr;
  RenderState.pixels = nullptr;
}
BENCHMARK(BM_FillSpans)->Arg(630)->Arg(7);

}  // namespace
