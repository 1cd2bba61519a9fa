// The adventure's screen update: the changed-word copy of the whole play area to a
// surface with a pitch wider than the row, when nothing, one word in 16 and every word
// changed, in bytes of play area per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/ClipRects.h"
#include "platform/DDraw.h"
#include "platform/Sprites.h"

namespace {

void CopyPlayArea(benchmark::State& state) {
  static bool started = (InitDrawBuffers(), true);
  (void)started;
  const int every = static_cast<int>(state.range(0));  // 0: nothing changes
  std::vector<uint8_t> surface(static_cast<size_t>(704) * kScreenHeight);
  BuildRowTable(704);
  ScreenSurface = surface.data();
  uint8_t colour = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++colour;
    if (every)
      for (int i = 0; i < kDrawBufferSize; i += 4 * every) DrawBuffer[i] = colour;
    state.ResumeTiming();
    CopyChangedRows({0, 0, kDrawWidth, kDrawHeight});
    benchmark::ClobberMemory();
  }
  ScreenSurface = nullptr;
  state.SetBytesProcessed(state.iterations() * kDrawBufferSize);
}
BENCHMARK(CopyPlayArea)->Arg(0)->Arg(16)->Arg(1);

}  // namespace
