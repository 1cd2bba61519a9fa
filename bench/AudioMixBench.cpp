// The mixer: one second of output (22,050 stereo frames) summed from eight 16-bit
// sources, each with its own volume and pan, at the mixer's rate and at others.
// "memcpy_x" is the time against a memcpy of the output's bytes in the same run;
// "ms_per_s" the milliseconds one second of output takes (aim: under 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "MemcpyBaseline.h"
#include "kernel/Mixer.h"

namespace {

using host::audio::Voice;

void BM_MixOneSecondOfEightSources(benchmark::State& state) {
  struct Source {
    int rate, channels;
    long volume, pan;
  } sources[] = {{22050, 1, 0, 0},     {22050, 2, -600, 2000},  {44100, 1, -1200, -3000}, {11025, 2, -300, 500},
                 {22050, 1, -2000, 0}, {44100, 2, -100, -100},  {22050, 2, -900, 9000},   {8000, 1, -50, -7000}};
  std::vector<std::vector<int16_t>> data;
  std::vector<Voice> voices(8);
  host::audio::Mixer mixer;
  uint32_t seed = 1;
  for (int i = 0; i < 8; ++i) {
    const Source& s = sources[i];
    data.emplace_back(static_cast<size_t>(s.rate) * s.channels / 2);  // half a second, looped
    for (int16_t& v : data.back()) {
      seed = seed * 1103515245 + 12345;
      v = static_cast<int16_t>(seed >> 16);
    }
    Voice& v = voices[i];
    v.data = reinterpret_cast<const uint8_t*>(data.back().data());
    v.bits = 16;
    v.channels = s.channels;
    v.frames = static_cast<uint32_t>(data.back().size() / s.channels);
    v.SetRate(static_cast<uint32_t>(s.rate));
    v.loop = true;
    v.gainLeft = host::audio::GainOf(s.volume + (s.pan > 0 ? -s.pan : 0));
    v.gainRight = host::audio::GainOf(s.volume + (s.pan < 0 ? s.pan : 0));
  }
  std::lock_guard<std::recursive_mutex> g(mixer.Lock());
  for (Voice& v : voices) mixer.Start(v);
  constexpr int kFrames = host::kMixerRate;
  std::vector<int16_t> out(kFrames * 2);
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    // In device-sized pieces, as a device asks for them.
    for (int done = 0; done < kFrames; done += 512) mixer.Mix(out.data() + 2 * done, std::min(512, kFrames - done));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  double seconds = std::chrono::duration<double>(ThreadClock::now() - t0).count() / state.iterations();
  double bytes = kFrames * 4.0;
  state.counters["ms_per_s"] = seconds * 1000;
  state.counters["memcpy_x"] = seconds / (bytes / MemcpyRate(static_cast<size_t>(bytes)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MixOneSecondOfEightSources);

}  // namespace
