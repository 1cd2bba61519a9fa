// The adventure's frame redraw on the sample harbour in a headless window: a scroll
// step, which redraws and sends the whole play area, and 20 run-length sprites of 32x48
// moving over the harbour. memcpy_x: a redraw's time over a memcpy of the play area's
// 640x432 bytes in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench/MemcpyBaseline.h"
#include "host/testing.h"
#include "platform/DDraw.h"
#include "platform/DataHandles.h"
#include "platform/Memory.h"
#include "platform/Palettes.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/Sprites.h"
#include "runtime/Background.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Scheduler.h"
#include "runtime/Text.h"
#include "tools/glim2dx/GlimData.h"

namespace {

constexpr int kSprites = 20;

struct Scene {
  DataHandle film = 0;
  DataHandle sprite = 0;
  DataHandle font = 0;  // the master data's tag font, which a background needs
};

// The sample tree with one more file (a sprite of 32x48 under the harbour palette), the
// engine's tables, the display, and the harbour as the background of playfield 0.
const Scene& StartScene() {
  static const Scene scene = [] {
    Scene s;
    std::string dir = host::test::TempDir("bench-redraw");
    const std::string source = DX_SOURCE_DIR "/tools/glim2dx/sample";
    glimdata::BuildSampleTree(source, dir);
    std::map<std::string, uint32_t> labels;
    glimdata::ChunkFileBytes(source + "/scene1.chunks", 2, &labels, [](const std::string&) { return 0u; });
    s.film = labels.at("harbour_film");
    std::map<std::string, uint32_t> master;
    glimdata::ChunkFileBytes(source + "/master.chunks", 0, &master, [](const std::string&) { return 0u; });
    s.font = master.at("title_font");
    auto files = glimdata::ReadSampleList(source);
    const uint32_t file = static_cast<uint32_t>(files.size());
    std::vector<uint8_t> bytes(16, 0);
    glimdata::IndexedPicture card = glimdata::TestCard(32, 48, 200);
    std::vector<uint8_t> record =
        glimdata::EncodeImageRecord(32, 48, 16, 47, MakeHandle(file, 32), labels.at("harbour_palette"));
    bytes.insert(bytes.end(), record.begin(), record.end());
    std::vector<uint8_t> pixels = glimdata::EncodeRunLength(card);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    s.sprite = MakeHandle(file, 16);
    files.push_back({"sprite.dat", 0, 3, bytes});
    glimdata::WriteDisc(dir + "/disc1/zq2", files, 1);

    host::test::Start(dir, "glim2dx");
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Marrowick";
    RegisterClassA(&wc);
    MainWindow = CreateWindowExA(WS_EX_TOPMOST, "Marrowick", "Marrowick 2", WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0,
                                 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    StartPlatform();
    InitDirectDraw();
    SetupDisplay(MainWindow, 640, 480, 8);
    ReadIndexFile();
    return s;
  }();
  return scene;
}

// A fresh scene with the harbour shown once.
void ShowHarbour(const Scene& s) {
  InitEngineTables();
  ForgetBackground();
  InitPlayfields();
  static DataHandle film;
  film = s.film;
  SetTagFont(s.font);
  SetTalkFont(s.font);
  ProcessCreate(1, [] { StartBackground(film); }, nullptr, 0);
  Scheduler();
  RedrawFrame();
}

void Report(benchmark::State& state, double seconds, int64_t frames) {
  double perFrame = seconds / static_cast<double>(frames);
  state.counters["memcpy_x"] = perFrame / (kDrawBufferSize / MemcpyRate(kDrawBufferSize));
  state.SetItemsProcessed(frames);
}

void BM_RedrawScrollStep(benchmark::State& state) {
  const Scene& s = StartScene();
  ShowHarbour(s);
  int32_t x = 0, step = 1;
  int64_t frames = 0;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    if (x + step < 0 || x + step > 640) step = -step;
    x += step;
    SetPlayfieldPosition(0, x, 0);
    RedrawFrame();
    ++frames;
  }
  std::chrono::duration<double> t = ThreadClock::now() - t0;
  Report(state, t.count(), frames);
}

void BM_RedrawMovingSprites(benchmark::State& state) {
  const Scene& s = StartScene();
  ShowHarbour(s);
  std::vector<DisplayObject*> sprites;
  for (int i = 0; i < kSprites; ++i) {
    DisplayObject* o = CreateObject(ObjectDescription{s.sprite, DRAW_RUN_LENGTH, 0, 40 + (i % 5) * 120, 100 + (i / 5) * 90, 10 + i});
    InsertObject(PlayfieldList(0), o);
    sprites.push_back(o);
  }
  RedrawFrame();
  int64_t frames = 0;
  int tick = 0;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    // Each walks two pixels a tick, back and forth over 60 ticks.
    int dx = (tick++ / 30) % 2 ? -2 : 2;
    for (int i = 0; i < kSprites; ++i) MoveObject(sprites[i], i % 2 ? dx : -dx, (i % 3) - 1);
    RedrawFrame();
    ++frames;
  }
  std::chrono::duration<double> t = ThreadClock::now() - t0;
  Report(state, t.count(), frames);
}

BENCHMARK(BM_RedrawScrollStep);
BENCHMARK(BM_RedrawMovingSprites);

}  // namespace
