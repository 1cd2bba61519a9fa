// Execute buffers of arbitrary instructions and vertices: the device fails or draws,
// and never changes a pixel outside its viewport.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/d3d.h"
#include "host/handles.h"
#include "host/testing.h"

namespace {

constexpr int kW = 32, kH = 16;
// Both the fill before each run and the value Check expects outside the viewport. Pixels inside
// are not compared, since a draw may leave any colour there.
constexpr uint16_t kSentinel = 0xABCD;
constexpr DWORD kBufferSize = 4096;

// Built once and shared by all inputs, so its objects are not released between runs. Only the
// target's pixels and the execute buffer's bytes are renewed for each input.
struct Rig {
  LPDIRECTDRAW dd = nullptr;
  LPDIRECTDRAWSURFACE target = nullptr;
  LPDIRECT3DDEVICE device = nullptr;
  LPDIRECT3DVIEWPORT viewport = nullptr;
  LPDIRECT3DEXECUTEBUFFER buffer = nullptr;
  LPDIRECT3D d3d = nullptr;
  LPDIRECT3DTEXTURE texture = nullptr;

  LPDIRECTDRAWSURFACE Surface(int w, int h, DWORD caps) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.ddsCaps.dwCaps = caps;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    LPDIRECTDRAWSURFACE s = nullptr;
    if (dd->CreateSurface(&d, &s, nullptr) != DD_OK) std::abort();
    return s;
  }

  // The 16-bit display mode has to be set before any surface is made: Surface passes no pixel
  // format, so surfaces take the display's, and Check reads two bytes a pixel.
  Rig() {
    host::test::Start(host::test::TempDir("fuzz-d3dexec"));
    if (DirectDrawCreate(nullptr, &dd, nullptr) != DD_OK ||
        dd->SetCooperativeLevel(host::MakeHandle<HWND>(0x7400), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) != DD_OK ||
        dd->SetDisplayMode(640, 480, 16) != DD_OK ||
        dd->QueryInterface(IID_IDirect3D, reinterpret_cast<LPVOID*>(&d3d)) != DD_OK)
      std::abort();
    target = Surface(kW, kH, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    if (target->QueryInterface(IID_IDirect3DRGBDevice, reinterpret_cast<LPVOID*>(&device)) != DD_OK) std::abort();
    d3d->CreateViewport(&viewport, nullptr);
    device->AddViewport(viewport);
    // Left 4, top 2, width 20 and height 9 cover x 4 to 23 and y 2 to 10. Check has the same
    // bounds written out as numbers, so change both together.
    D3DVIEWPORT v{sizeof v, 4, 2, 20, 9, 10, 4.5f, 1, 1, 0, 0};
    viewport->SetViewport(&v);
    // Handle 1 names a small texture, so textured paths run too.
    LPDIRECTDRAWSURFACE tex = Surface(4, 4, DDSCAPS_TEXTURE);
    D3DTEXTUREHANDLE h = 0;
    tex->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<LPVOID*>(&texture));
    texture->GetHandle(device, &h);
    tex->Release();  // the texture holds it
    D3DEXECUTEBUFFERDESC eb{sizeof eb, D3DDEB_BUFSIZE, 0, kBufferSize, nullptr};
    if (device->CreateExecuteBuffer(&eb, &buffer, nullptr) != DD_OK) std::abort();
  }

  void Check() {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    if (target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) std::abort();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint16_t v;
        // Rows are stepped by the surface's own pitch, which may be more than the 64 bytes that 32
        // pixels take.
        std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, 2);
        bool inside = x >= 4 && x < 24 && y >= 2 && y < 11;
        if (!inside && v != kSentinel) std::abort();
      }
    target->Unlock(d.lpSurface);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  if (size < 16) return 0;
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = kSentinel;
  // Wipes what the previous input drew; without it Check would blame this input for older pixels.
  rig.target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  // The first 16 bytes are the execute data (vertex offset and count, instruction
  // offset and length); the rest is the buffer.
  DWORD head[4];
  std::memcpy(head, data, sizeof head);
  D3DEXECUTEBUFFERDESC eb{};
  eb.dwSize = sizeof eb;
  if (rig.buffer->Lock(&eb) != DD_OK) std::abort();
  size_t n = std::min<size_t>(size - 16, kBufferSize);
  // Clears the whole buffer first, so a short input is followed by zeros and not by the tail of an
  // earlier one.
  std::memset(eb.lpData, 0, kBufferSize);
  std::memcpy(eb.lpData, data + 16, n);
  rig.buffer->Unlock();
  D3DEXECUTEDATA ed{};
  ed.dwSize = sizeof ed;
  // The range runs 64 past the buffer size on purpose, so offsets just beyond the end occur too:
  // 4100 stays 4100, four bytes past the 4096, while 5000 wraps to 840.
  ed.dwVertexOffset = head[0] % (kBufferSize + 64);
  ed.dwVertexCount = head[1] % 256;
  ed.dwInstructionOffset = head[2] % (kBufferSize + 64);
  ed.dwInstructionLength = head[3] % (kBufferSize + 64);
  rig.buffer->SetExecuteData(&ed);
  // The result is ignored because failing is a fair answer to bad instructions; the pixels are
  // checked either way.
  rig.device->Execute(rig.buffer, rig.viewport, D3DEXECUTE_UNCLIPPED);
  rig.Check();
  return 0;
}
