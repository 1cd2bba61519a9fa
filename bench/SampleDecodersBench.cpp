// The adventure's sample block decoders: one streamed half (690 blocks, 44,160 output
// bytes) of each block form, in microseconds a half and as a multiple of the time a
// memcpy of the same output bytes takes (memcpy_x: 1 is the copy rate).
#include <benchmark/benchmark.h>

#include "bench/MemcpyBaseline.h"

#include <chrono>
#include <vector>

#include "platform/SampleDecoders.h"

namespace {

constexpr int kHalfBlocks = 690;
constexpr size_t kHalfBytes = kHalfBlocks * kBlockOutputBytes;

std::vector<uint8_t> CodedHalf(int blockBytes) {
  std::vector<uint8_t> coded(static_cast<size_t>(kHalfBlocks) * blockBytes);
  for (size_t i = 0; i < coded.size(); ++i) coded[i] = static_cast<uint8_t>(i * 2654435761u >> 11);
  // Every filter, small shifts, as the sample builder chooses them.
  for (int b = 0; b < kHalfBlocks; ++b) coded[static_cast<size_t>(b) * blockBytes] = static_cast<uint8_t>((b & 3) << 6 | (b % 5));
  return coded;
}

void DecodeHalf(benchmark::State& state, int blockBytes, void (*decode)(int16_t*, const uint8_t*, int, DecoderState*)) {
  std::vector<uint8_t> coded = CodedHalf(blockBytes);
  std::vector<int16_t> out(kHalfBytes / 2);
  DecoderState s{};
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = ThreadClock::now();
    decode(out.data(), coded.data(), kHalfBlocks, &s);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    seconds += std::chrono::duration<double>(ThreadClock::now() - t0).count();
  }
  const double perHalf = seconds / static_cast<double>(state.iterations());
  state.counters["us_per_half"] = perHalf * 1e6;
  state.counters["memcpy_x"] = perHalf * MemcpyRate(kHalfBytes) / static_cast<double>(kHalfBytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kHalfBytes));
}

void BM_DecodeBlocks6(benchmark::State& state) { DecodeHalf(state, kBlock6Bytes, DecodeBlocks6); }
void BM_DecodeBlocks8(benchmark::State& state) { DecodeHalf(state, kBlock8Bytes, DecodeBlocks8); }

}  // namespace

BENCHMARK(BM_DecodeBlocks6);
BENCHMARK(BM_DecodeBlocks8);
