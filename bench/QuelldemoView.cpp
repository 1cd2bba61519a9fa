// The demo's whole 3D view of the sample level 1 at 640 x 480: the courtyard under
// its sky, and the hall with its two monsters and, through the archway, the start
// room's items. memcpy_x: a frame's time over a memcpy of the 307,200-byte frame in
// the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "bench/MemcpyBaseline.h"
#include "game/GameFlow.h"
#include "game/Level.h"
#include "game/Renderer.h"
#include "game/Settings.h"
#include "game/Shell.h"
#include "game/Sprites.h"
#include "game/Player.h"
#include "game/Things.h"
#include "host/testing.h"
#include "lib/Display.h"
#include "lib/Lzss.h"
#include "lib/Memory.h"
#include "lib/Palette.h"
#include "lib/ResourceFile.h"
#include "tools/quelldemo/SampleArt.h"

namespace {

constexpr size_t kFrame = 640 * 480;
constexpr uint32_t kGamePalette = 4;  // the palette resource the game plays under

// The sample resource file, the game palette and its tables, and level 1 loaded at
// the full view size.
std::vector<uint8_t>& StartLevelOne() {
  static std::vector<uint8_t> screen = [] {
    std::vector<uint8_t> s(kFrame, 0);
    std::string dir = host::test::TempDir("bench-quelldemo-view");
    host::test::Start(dir, "quelldemo");
    rez::Bytes file = sample::SampleResourceFile(DX_SOURCE_DIR "/tools/quelldemo/sample");
    std::ofstream(dir + "/QuelDemo.Rez", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    HandleRecordCount = 2000;
    SuperChunkRequest = 8 << 20;
    InitMemoryHandles();
    RegisterDecompressor(1, DecompressLzss);
    OpenDefaultResourceFile();
    ScreenWidth = 640;
    ScreenHeight = 480;
    SetDrawingTarget(s.data(), 640);
    ShowPaletteResource(kGamePalette);
    BuildLightTables();
    BuildTranslucencyTable();
    ViewSize = 1;
    Difficulty = 1;
    Player = PlayerState{};
    Player.state = kPlayerReborn;
    LoadLevel(1);
    return s;
  }();
  RenderBuffer = screen.data();
  return screen;
}

// Moves the player's body to (x, y) facing the angle, the eye standing on the floor.
void StandAt(int x, int y, Angle angle) {
  Thing* body = Player.thing;
  UnlinkThing(body);
  body->x = x << 16;
  body->y = y << 16;
  body->angle = angle;
  LinkThing(body);
  body->z = body->floorZ = body->sector->floorHeight;
  body->ceilingZ = body->sector->ceilingHeight;
  Player.viewZ = std::min(body->z + 88 * kFixedOne, body->ceilingZ - 4 * kFixedOne);
  Player.lookOffset = 0;
  Player.flashLight = 0;
}

void View(benchmark::State& state, int x, int y, Angle angle) {
  StartLevelOne();
  ViewSize = 1;
  SetViewSize();
  StandAt(x, y, angle);
  RenderView();
  state.counters["sprites"] = static_cast<double>(SpriteCount);
  int64_t frames = 0;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    RenderView();
    benchmark::ClobberMemory();
    ++frames;
  }
  std::chrono::duration<double> s = ThreadClock::now() - t0;
  double perFrame = s.count() / static_cast<double>(frames);
  state.counters["memcpy_x"] = perFrame / (static_cast<double>(kFrame) / MemcpyRate(kFrame));
  state.SetItemsProcessed(frames);
}

// In the courtyard's south-east, looking north-west at the door and the lift.
void BM_ViewCourtyardSky(benchmark::State& state) { View(state, 820, -40, 0x60000000u); }

// At the hall's east end looking west: both monsters, the archway and the start
// room's pickups and decorations behind it.
void BM_ViewHallThings(benchmark::State& state) { View(state, 560, 128, 0x80000000u); }

BENCHMARK(BM_ViewCourtyardSky);
BENCHMARK(BM_ViewHallThings);

}  // namespace
