// The adventure's sprite renderer: a full-screen image and a screenful of small
// sprites in the common draw modes, in pixels per second and as a multiple of the
// time a memcpy of the same bytes takes (memcpy_x: 1 is the copy rate).
#include <benchmark/benchmark.h>

#include "bench/MemcpyBaseline.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/Sprites.h"
#include "tools/glim2dx/ImageWriter.h"

namespace {

void Start() {
  static bool started = (InitDrawBuffers(), true);
  (void)started;
}

// Opaque bands of long runs, the common case of a background.
glimdata::IndexedPicture OpaqueRuns(int w, int h) {
  glimdata::IndexedPicture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(1 + (x / 100 + y / 8) % 200);
  return p;
}

// Opaque pixels that never repeat: all literal packets.
glimdata::IndexedPicture OpaqueLiterals(int w, int h) {
  glimdata::IndexedPicture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(1 + i % 2 + (i / 2) % 100 * 2);
  return p;
}

void Report(benchmark::State& state, double seconds, int64_t pixels) {
  double rate = static_cast<double>(pixels) / seconds;
  state.counters["px_per_s"] = rate;
  state.counters["memcpy_x"] = MemcpyRate(kDrawBufferSize) / rate;
  state.SetItemsProcessed(pixels);
}

// Draws `count` objects of one picture per iteration, tiled over the buffer.
void DrawTiled(benchmark::State& state, const glimdata::IndexedPicture& p, uint32_t mode) {
  Start();
  GhostKeyColour = 5;
  std::vector<uint8_t> data = mode & DRAW_RAW ? glimdata::EncodeRaw(p) : glimdata::EncodeRunLength(p);
  std::vector<DrawRequest> requests;
  int cut = mode & DRAW_CLIPPED ? 1 : 0;
  for (int y = 0; y + p.height <= kDrawHeight; y += p.height)
    for (int x = 0; x + p.width <= kDrawWidth; x += p.width) {
      DrawRequest r{};
      r.flags = mode;
      r.width = p.width;
      r.height = p.height;
      r.clipLeft = r.clipRight = r.clipTop = r.clipBottom = cut;
      r.screenX = static_cast<int16_t>(x + cut);
      r.screenY = static_cast<int16_t>(y + cut);
      requests.push_back(r);
    }
  int64_t perPass = static_cast<int64_t>(requests.size()) * (p.width - 2 * cut) * (p.height - 2 * cut);
  int64_t pixels = 0;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    for (const DrawRequest& r : requests) DrawObjectPixels(r, data.data(), static_cast<uint32_t>(data.size()));
    benchmark::ClobberMemory();
    pixels += perPass;
  }
  std::chrono::duration<double> s = ThreadClock::now() - t0;
  Report(state, s.count(), pixels);
}

void BM_FullScreenRuns(benchmark::State& state) {
  DrawTiled(state, OpaqueRuns(kDrawWidth, kDrawHeight), static_cast<uint32_t>(state.range(0)));
}
void BM_FullScreenLiterals(benchmark::State& state) {
  DrawTiled(state, OpaqueLiterals(kDrawWidth, kDrawHeight), static_cast<uint32_t>(state.range(0)));
}
void BM_FullScreenTestCard(benchmark::State& state) {
  DrawTiled(state, glimdata::TestCard(kDrawWidth, kDrawHeight), static_cast<uint32_t>(state.range(0)));
}
void BM_SmallSprites(benchmark::State& state) {
  DrawTiled(state, glimdata::TestCard(32, 48), static_cast<uint32_t>(state.range(0)));
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> from(kDrawBufferSize, 1), to(kDrawBufferSize);
  int64_t bytes = 0;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    bytes += kDrawBufferSize;
  }
  std::chrono::duration<double> s = ThreadClock::now() - t0;
  Report(state, s.count(), bytes);
}

// Modes: 0x01 run-length, 0x41 clipped, 0x11 mirrored, 0x81 ghost, 0x08 raw.
BENCHMARK(BM_FullScreenRuns)->Arg(0x01)->Arg(0x41)->Arg(0x11)->Arg(0x81);
BENCHMARK(BM_FullScreenLiterals)->Arg(0x01)->Arg(0x41)->Arg(0x11)->Arg(0x08);
BENCHMARK(BM_FullScreenTestCard)->Arg(0x01)->Arg(0x11);
BENCHMARK(BM_SmallSprites)->Arg(0x01)->Arg(0x41)->Arg(0x11)->Arg(0x81)->Arg(0x08);
BENCHMARK(BM_Memcpy);

}  // namespace
