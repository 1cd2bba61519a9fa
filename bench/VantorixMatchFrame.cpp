// One running frame of the sample match without drawing: Sceneman::Update steps every
// process, plan, collision and message of the sample set's objects. ms: a frame's
// time; memcpy_x: that time over a memcpy of 1 MB in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "bench/MemcpyBaseline.h"
#include "graphics/GPalette.h"
#include "graphics/ModComp.h"
#include "graphics/ModelLibrary.h"
#include "host/host.h"
#include "host/testing.h"
#include "shell/Startup.h"
#include "world/Sceneman.h"

namespace {

constexpr size_t kMegabyte = 1 << 20;

struct SampleMatchScene {
  SampleMatchScene() {
    host::test::Start(DX_PROGRAM_DIR, "vantorix");
    SetDataFolders(host::ProgramInstance());
    library = std::make_unique<CModelLibrary>();
    theModelLibrary = library.get();
    palette = std::make_unique<CGPalette>();
    palette->Install(3);
    thePalette = palette.get();
    world = std::make_unique<Sceneman>();
    theSceneman = world.get();
    srand(1);
    world->Init("game.cfg");
    world->StartMatch();
    world->NewGame();
    world->runState = 1;
    world->ResetForNewGame();
    world->Broadcast(91, 0, 23);
  }
  // Made once the host runs on the program's folder, where they read their files.
  std::unique_ptr<CModelLibrary> library;
  std::unique_ptr<CGPalette> palette;
  std::unique_ptr<Sceneman> world;
};

void BM_MatchFrame(benchmark::State& state) {
  static SampleMatchScene scene;
  int64_t rounds = 0;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    host::test::AdvanceMs(55);
    scene.world->Update();
    benchmark::ClobberMemory();
    ++rounds;
  }
  std::chrono::duration<double> s = ThreadClock::now() - t0;
  const double each = s.count() / static_cast<double>(rounds);
  state.counters["ms"] = each * 1000.0;
  state.counters["memcpy_x"] = each / (static_cast<double>(kMegabyte) / MemcpyRate(kMegabyte));
  state.SetItemsProcessed(rounds);
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
