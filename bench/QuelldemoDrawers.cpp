// The demo's column and span drawers over a full 640 x 480 frame, in pixels per
// second and as a multiple of the time a memcpy of the frame takes (memcpy_x: 1 is
// the copy rate).
#include <benchmark/benchmark.h>

#include "bench/MemcpyBaseline.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "lib/Drawers.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr size_t kFrame = static_cast<size_t>(kWidth) * kHeight;

struct Frame {
  std::vector<uint8_t> screen = std::vector<uint8_t>(kFrame, 0);
  std::vector<uint8_t> light = std::vector<uint8_t>(256);
  std::vector<uint8_t> mix = std::vector<uint8_t>(65536);
  std::vector<uint8_t> wall = std::vector<uint8_t>(64 * 128);
  std::vector<uint8_t> sky = std::vector<uint8_t>(512 * 512);
  std::vector<uint8_t> flat = std::vector<uint8_t>(64 * 64);

  Frame() {
    for (int r = 0; r < kViewRows; ++r) ViewRowPointers[r] = screen.data() + r * kViewPitch;
    for (int i = 0; i < 256; ++i) light[i] = static_cast<uint8_t>(255 - i);
    for (size_t i = 0; i < mix.size(); ++i) mix[i] = static_cast<uint8_t>((i >> 8) / 2 + (i & 255) / 2);
    for (size_t i = 0; i < wall.size(); ++i) wall[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < sky.size(); ++i) sky[i] = static_cast<uint8_t>(i * 3 + (i >> 9));
    for (size_t i = 0; i < flat.size(); ++i) flat[i] = static_cast<uint8_t>(i * 5 + (i >> 6));
    ColumnLightTable = light.data();
    TranslucencyTable = mix.data();
    SpanLightTable = light.data();
    SpanFlat = flat.data();
  }
};

void Report(benchmark::State& state, double seconds, int64_t pixels) {
  double rate = static_cast<double>(pixels) / seconds;
  state.counters["px_per_s"] = rate;
  state.counters["memcpy_x"] = MemcpyRate(kFrame) / rate;
  state.SetItemsProcessed(pixels);
}

// Every column of the frame with one drawer: the wall's 64 columns across, scaled a
// little so that the texture steps are not whole rows.
template <typename Draw>
void Columns(benchmark::State& state, Draw draw) {
  Frame f;
  int64_t pixels = 0;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    for (int x = 0; x < kWidth; ++x) {
      ColumnX = x;
      draw(f, x);
    }
    benchmark::ClobberMemory();
    pixels += static_cast<int64_t>(kFrame);
  }
  std::chrono::duration<double> s = ThreadClock::now() - t0;
  Report(state, s.count(), pixels);
}

void BM_LitColumns(benchmark::State& state) {
  Columns(state, [](Frame& f, int x) { DrawLitColumn(0, x * 0x1234, 0xC000, f.wall.data() + (x & 63) * 128, kHeight); });
}

void BM_TranslucentColumns(benchmark::State& state) {
  Columns(state, [](Frame& f, int x) {
    DrawTranslucentColumn(0, x * 0x1234, 0xC000, f.wall.data() + (x & 63) * 128, kHeight);
  });
}

void BM_SkyColumns(benchmark::State& state) {
  Columns(state, [](Frame& f, int x) { DrawSkyColumn(0, 0, 0x8000, f.sky.data() + (x & 511) * 512, kHeight); });
}

// Every row of the frame as one span of a 64 x 64 flat, stepping diagonally.
void BM_Spans(benchmark::State& state) {
  Frame f;
  SetSpanTextureSize(64, 64);
  int64_t pixels = 0;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) DrawSpan(y, 0, kWidth, y * 0x3000, y * 0x5000, 0x9000, 0x2800);
    benchmark::ClobberMemory();
    pixels += static_cast<int64_t>(kFrame);
  }
  std::chrono::duration<double> s = ThreadClock::now() - t0;
  Report(state, s.count(), pixels);
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> from(kFrame, 1), to(kFrame);
  int64_t bytes = 0;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    bytes += static_cast<int64_t>(kFrame);
  }
  std::chrono::duration<double> s = ThreadClock::now() - t0;
  Report(state, s.count(), bytes);
}

BENCHMARK(BM_LitColumns);
BENCHMARK(BM_TranslucentColumns);
BENCHMARK(BM_SkyColumns);
BENCHMARK(BM_Spans);
BENCHMARK(BM_Memcpy);

}  // namespace
