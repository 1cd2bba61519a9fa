// Converting and presenting one 640x480 8-bit frame, against a plain memcpy of the
// same frame. Each benchmark reports the time per frame; "x_memcpy" is its ratio to
// copying the 32-bit result (memcpy of 640*480*4 bytes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/MemcpyBaseline.h"
#include "host/ddraw.h"
#include "host/handles.h"
#include "host/screen.h"
#include "host/testing.h"
#include "kernel/Screen.h"

namespace {

constexpr int kW = 640, kH = 480;

struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH);
  uint32_t palette[256];
  std::vector<uint32_t> out = std::vector<uint32_t>(kW * kH);
  Frame() {
    uint32_t seed = 12345;
    for (auto& p : pixels) {
      seed = seed * 1103515245 + 12345;
      p = static_cast<uint8_t>(seed >> 16);
    }
    for (int i = 0; i < 256; ++i) palette[i] = static_cast<uint32_t>(i * 0x010203);
  }
};

void Report(benchmark::State& state, double seconds) {
  // The yardstick is taken beside each run: a copy of the 32-bit result.
  state.counters["x_memcpy"] = seconds / state.iterations() / MemcpySeconds(size_t{kW} * kH * 4);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}

void BM_MemcpyFrame32(benchmark::State& state) {
  std::vector<uint32_t> a(kW * kH, 1), b(kW * kH);
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  Report(state, std::chrono::duration<double>(ThreadClock::now() - t0).count());
}
BENCHMARK(BM_MemcpyFrame32);

void BM_ConvertFrame(benchmark::State& state) {
  Frame f;
  host::ScreenFrame sf;
  sf.width = kW;
  sf.height = kH;
  sf.pitch = kW;
  sf.pixels = f.pixels.data();
  sf.palette = f.palette;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    host::ConvertFrame(sf, f.out.data(), kW);
    benchmark::DoNotOptimize(f.out.data());
    benchmark::ClobberMemory();
  }
  Report(state, std::chrono::duration<double>(ThreadClock::now() - t0).count());
}
BENCHMARK(BM_ConvertFrame);

// A program's frame: draw into the back buffer, flip, then the window system takes
// the presented frame and converts it.
void BM_FlipPresentConvert(benchmark::State& state) {
  host::test::Start(host::test::TempDir("bench"));
  host::test::ResetDisplay();
  HWND window = host::MakeHandle<HWND>(0x7200);
  LPDIRECTDRAW dd = nullptr;
  DirectDrawCreate(nullptr, &dd, nullptr);
  dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
  dd->SetDisplayMode(kW, kH, 8);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  d.dwBackBufferCount = 1;
  LPDIRECTDRAWSURFACE front = nullptr, back = nullptr;
  dd->CreateSurface(&d, &front, nullptr);
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  front->GetAttachedSurface(&caps, &back);
  Frame f;
  auto t0 = ThreadClock::now();
  for (auto _ : state) {
    DDSURFACEDESC ld{};
    ld.dwSize = sizeof ld;
    back->Lock(nullptr, &ld, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    for (int y = 0; y < kH; ++y)
      std::memcpy(static_cast<uint8_t*>(ld.lpSurface) + y * ld.lPitch, &f.pixels[y * kW], kW);
    back->Unlock(nullptr);
    front->Flip(nullptr, DDFLIP_WAIT);
    host::ScreenFrame sf;
    host::GetPresentedFrame(window, sf);
    host::ConvertFrame(sf, f.out.data(), kW);
    benchmark::DoNotOptimize(f.out.data());
  }
  Report(state, std::chrono::duration<double>(ThreadClock::now() - t0).count());
  back->Release();
  front->Release();
  dd->Release();
}
BENCHMARK(BM_FlipPresentConvert);

}  // namespace
