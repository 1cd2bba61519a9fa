// The adventure's frame redraw on the sample harbour in a headless window: a scroll
// step, which redraws and sends the whole play area, and 20 run-length sprites of 32x48
// moving over the harbour; and the memory traffic a scroll step cannot do without, as a
// plain loop. memcpy_x: a redraw's time over a memcpy of the play area's 640x432 bytes
// in the same run.
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <chrono>
#include <map>
#include <memory>
#include <new>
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

// The least a scroll step moves, as a plain loop over buffers of the same sizes: each
// row of a wider picture read, the draw buffer written past the cache, the compare
// buffer read and, for the words that differ, it and the screen written. What the
// machine allows the redraw at best, beside its yardstick.
__attribute__((target("avx512f,avx512bw"))) void ScrollStepTraffic(benchmark::State& state) {
  constexpr int kWide = 1000 + 64;
  std::vector<uint8_t> picture(size_t{kWide} * kDrawHeight);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(1 + (i * 7 + i / kWide * 3) % 200);
  struct Free {
    void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{64}); }
  };
  auto lined = [](size_t n) { return std::unique_ptr<uint8_t[], Free>(new (std::align_val_t{64}) uint8_t[n]()); };
  auto draw = lined(kDrawBufferSize), compare = lined(kDrawBufferSize), screen = lined(size_t{kDrawWidth} * 480);
  int32_t x = 0, step = 1;
  int64_t frames = 0;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    if (x + step < 0 || x + step > 360) step = -step;
    x += step;
    for (int y = 0; y < kDrawHeight; ++y) {
      const uint8_t* src = picture.data() + size_t{kWide} * y + x;
      uint8_t* d = draw.get() + y * kDrawWidth;
      uint8_t* c = compare.get() + y * kDrawWidth;
      uint8_t* out = screen.get() + (y + 24) * kDrawWidth;
      for (int i = 0; i < kDrawWidth; i += 64) {
        const __m512i v = _mm512_loadu_si512(src + i);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(d + i), v);
        const __mmask16 changed = _mm512_cmpneq_epi32_mask(v, _mm512_load_si512(c + i));
        if (!changed) continue;
        _mm512_mask_storeu_epi32(out + i, changed, v);
        _mm512_mask_storeu_epi32(c + i, changed, v);
      }
    }
    _mm_sfence();
    benchmark::ClobberMemory();
    ++frames;
  }
  std::chrono::duration<double> t = ThreadClock::now() - t0;
  Report(state, t.count(), frames);
}

// The check stays outside the 512-bit function: its own prologue may already use them.
void BM_ScrollStepTraffic(benchmark::State& state) {
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw")) {
    state.SkipWithError("no 512-bit vectors");
    return;
  }
  ScrollStepTraffic(state);
}

BENCHMARK(BM_RedrawScrollStep);
BENCHMARK(BM_RedrawMovingSprites);
BENCHMARK(BM_ScrollStepTraffic);

}  // namespace
