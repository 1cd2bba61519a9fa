// The heads-up display over a 640 x 480 8-bit frame of the sample data: DrawHud (the
// radar with three dromers and the ball, logos, scores, gauges, bars, frames) and
// DrawClock. ms: a frame's time; memcpy_x: that time over a memcpy of one frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/MemcpyBaseline.h"
#include "frontend/Hud.h"
#include "graphics/Camera.h"
#include "graphics/Display.h"
#include "world/ObjectDef.h"
#include "world/ObjectKinds.h"
#include "world/Sceneman.h"
#include "vantorix/tests/DisplayTestFixture.h"

namespace {

constexpr size_t kFrame = 640 * 480;

struct HudScene {
  HudScene() {
    StartDisplayTest(DX_BINARY_DIR "/vantorix");
    fullScreen = 0;
    InitDisplay(mainWindow, GetDC(mainWindow), nullptr);
    theSceneman = &world;
    CObjectDef noModel("null");
    for (int slot = 0; slot < 4; ++slot) {
      auto* dromer = new CDromer(slot, noModel);
      dromer->GetMotion()->position = CVector{10.0f * slot, 5.0f * slot, 0};
      world.AddObject(slot, dromer);
    }
    auto* rok = new CRok(6, noModel);
    rok->GetMotion()->position = CVector{-20, 30, 0};
    rok->level = 2;
    world.AddObject(6, rok);
    auto* camera = new CCamera(9, noModel);
    camera->meanHeading = CVector{0.6f, 0.8f, 0};
    world.AddObject(9, camera);
    world.AddObject(25, new CCamera(25, noModel));
    world.runState = 1;
    world.periodNumber = 2;
  }
  Sceneman world;
};

void BM_HudFrame(benchmark::State& state) {
  static HudScene scene;
  int64_t rounds = 0;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    scene.world.clockNow += 16;
    DrawHud();
    DrawClock();
    benchmark::ClobberMemory();
    ++rounds;
  }
  std::chrono::duration<double> s = ThreadClock::now() - t0;
  const double each = s.count() / static_cast<double>(rounds);
  state.counters["ms"] = each * 1000.0;
  state.counters["memcpy_x"] = each / (static_cast<double>(kFrame) / MemcpyRate(kFrame));
  state.SetItemsProcessed(rounds);
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
