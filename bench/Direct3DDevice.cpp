// One 640x480x16 frame of lit, textured, perspective-correct, linearly filtered
// triangles through the software device, covering the screen twice. "ms" is the time
// per frame and "x_memcpy" its ratio to a memcpy of the 614,400-byte frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "host/d3d.h"
#include "host/handles.h"
#include "host/testing.h"
#include "MemcpyBaseline.h"

namespace {

// Times a software Direct3D execute buffer that is built once and then replayed unchanged. The
// constructor of Scene sets up display, target, device and texture, then writes vertices and an
// instruction stream into one buffer. The benchmark function does nothing per iteration but
// execute that buffer, so geometry and texture setup stay out of the measured time. Order matters
// in the setup: the texture's handle must exist before the render states that carry it are
// written.
constexpr int kW = 640, kH = 480, kCell = 32;
constexpr size_t kFrameBytes = size_t(kW) * kH * 2;

struct Scene {
  LPDIRECTDRAW dd = nullptr;
  LPDIRECT3D d3d = nullptr;
  LPDIRECTDRAWSURFACE target = nullptr;
  LPDIRECT3DDEVICE device = nullptr;
  LPDIRECT3DVIEWPORT viewport = nullptr;
  LPDIRECT3DEXECUTEBUFFER buffer = nullptr;
  LPDIRECT3DTEXTURE texture = nullptr;
  D3DTEXTUREHANDLE handle = 0;

  // The description gives no pixel format, so the surface takes that of the display mode;
  // SetDisplayMode must come first for the texels and the frame to be 16 bits wide.
  LPDIRECTDRAWSURFACE Surface(int w, int h, DWORD caps) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.ddsCaps.dwCaps = caps;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    LPDIRECTDRAWSURFACE s = nullptr;
    dd->CreateSurface(&d, &s, nullptr);
    return s;
  }

  Scene() {
    host::test::Start(host::test::TempDir("bench-d3d"));
    DirectDrawCreate(nullptr, &dd, nullptr);
    dd->SetCooperativeLevel(host::MakeHandle<HWND>(0x7300), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    dd->SetDisplayMode(kW, kH, 16);
    dd->QueryInterface(IID_IDirect3D, reinterpret_cast<LPVOID*>(&d3d));
    target = Surface(kW, kH, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    target->QueryInterface(IID_IDirect3DRGBDevice, reinterpret_cast<LPVOID*>(&device));
    d3d->CreateViewport(&viewport, nullptr);
    device->AddViewport(viewport);
    D3DVIEWPORT v{sizeof v, 0, 0, kW, kH, kW / 2.0f, kH / 2.0f, 1, 1, 0, 0};
    viewport->SetViewport(&v);

    // A 64x64 16-bit checker texture.
    LPDIRECTDRAWSURFACE tex = Surface(64, 64, DDSCAPS_TEXTURE);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    tex->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        uint16_t c = ((x / 8 + y / 8) & 1) ? 0xFFFF : 0x07E0;
        // lPitch counts bytes and may exceed the 128 bytes of a row, so each texel's address is
        // worked out from it.
        std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, &c, 2);
      }
    tex->Unlock(d.lpSurface);
    tex->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<LPVOID*>(&texture));
    texture->GetHandle(device, &handle);
    // The texture interface from QueryInterface holds its own reference, so the surface and its
    // handle outlive this release.
    tex->Release();

    // Two layers of quads over the whole screen, lit grey, the far corner deeper.
    std::vector<D3DTLVERTEX> vertices;
    std::vector<D3DTRIANGLE> triangles;
    for (int layer = 0; layer < 2; ++layer)
      for (int y = 0; y < kH; y += kCell)
        for (int x = 0; x < kW; x += kCell) {
          // Taken before the four corners are added, so the second quad starts at 4 and uses
          // triangles 4,5,6 and 4,6,7. Two layers of 20 by 15 quads make 2,400 vertices, well
          // within a WORD index.
          WORD first = static_cast<WORD>(vertices.size());
          D3DCOLOR lit = RGBA_MAKE(200, 180, 160, 255);
          auto at = [&](int px, int py, float u, float v) {
            // The reciprocal depth falls from 1 at the top left to 1 / (1 + 1120 / 1120) = 0.5 at
            // the bottom right, which gives the perspective correction real work.
            float rhw = 1.0f / (1.0f + (px + py) / 1120.0f);
            vertices.push_back(D3DTLVERTEX{float(px), float(py), 0.5f, rhw, lit, 0, u, v});
          };
          at(x, y, 0, 0);
          at(x + kCell, y, 1, 0);
          at(x + kCell, y + kCell, 1, 1);
          at(x, y + kCell, 0, 1);
          triangles.push_back({first, WORD(first + 1), WORD(first + 2), 31});
          triangles.push_back({first, WORD(first + 2), WORD(first + 3), 31});
        }
    std::vector<uint8_t> code;
    auto put = [&](const void* p, size_t n) {
      code.insert(code.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    D3DINSTRUCTION pvi{D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1};
    // The vertices are already in screen coordinates and lit, so they are copied without a
    // transform.
    D3DPROCESSVERTICES pv{D3DPROCESSVERTICES_COPY, 0, 0, static_cast<DWORD>(vertices.size()), 0};
    put(&pvi, sizeof pvi);
    put(&pv, sizeof pv);
    DWORD states[][2] = {{D3DRENDERSTATE_TEXTUREHANDLE, handle},
                         {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
                         {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR},
                         {D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}};
    // The count of 4 must match the rows of the states array, each laid out as one D3DSTATE; a
    // mismatch would make the rest of the stream be read from the wrong place.
    D3DINSTRUCTION si{D3DOP_STATERENDER, sizeof(D3DSTATE), 4};
    put(&si, sizeof si);
    put(states, sizeof states);
    D3DINSTRUCTION ti{D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), static_cast<WORD>(triangles.size())};
    put(&ti, sizeof ti);
    put(triangles.data(), triangles.size() * sizeof(D3DTRIANGLE));
    D3DINSTRUCTION exit{D3DOP_EXIT, 0, 0};
    put(&exit, sizeof exit);

    size_t vbytes = vertices.size() * sizeof(D3DTLVERTEX);
    // Vertices lie at offset 0 and the instructions follow directly, at vbytes.
    D3DEXECUTEBUFFERDESC eb{sizeof eb, D3DDEB_BUFSIZE, 0, static_cast<DWORD>(vbytes + code.size()), nullptr};
    device->CreateExecuteBuffer(&eb, &buffer, nullptr);
    buffer->Lock(&eb);
    std::memcpy(eb.lpData, vertices.data(), vbytes);
    std::memcpy(static_cast<uint8_t*>(eb.lpData) + vbytes, code.data(), code.size());
    buffer->Unlock();
    D3DEXECUTEDATA data{};
    data.dwSize = sizeof data;
    data.dwVertexCount = static_cast<DWORD>(vertices.size());
    data.dwInstructionOffset = static_cast<DWORD>(vbytes);
    data.dwInstructionLength = static_cast<DWORD>(code.size());
    buffer->SetExecuteData(&data);
  }
};

void BM_TexturedFrame(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count.
  static Scene scene;
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = ThreadClock::now();
    scene.device->Execute(scene.buffer, scene.viewport, D3DEXECUTE_UNCLIPPED);
    seconds += std::chrono::duration<double>(ThreadClock::now() - t0).count();
    benchmark::ClobberMemory();
  }
  double perFrame = seconds / state.iterations();
  state.counters["ms"] = perFrame * 1000;
  // Frame time over copy time: 3 ms a frame at 6.144 GB/s, where the copy takes 0.1 ms, gives 30.
  state.counters["x_memcpy"] = perFrame * MemcpyRate(kFrameBytes) / kFrameBytes;
}
BENCHMARK(BM_TexturedFrame)->Unit(benchmark::kMillisecond);

}  // namespace
