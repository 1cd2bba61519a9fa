// Any bitmap file as a texture: loaded and checked as the textures folder's files are,
// then converted into each texture format the device offers (5:6:5 RGB, 8-bit and
// 4-bit palettised). Nothing crashes; a texture is made only from a 24-bit bitmap with
// power-of-two sides, and its 5:6:5 texels are the file's pixels divided and shifted.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "graphics/D3DTexture.h"
#include "graphics/Direct3D.h"
#include "graphics/Display.h"
#include "graphics/Presentation.h"
#include "host/host.h"
#include "host/screen.h"
#include "host/testing.h"
#include "shell/Startup.h"

namespace {

LRESULT CALLBACK Plain(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

bool PowerOfTwo(int64_t n) { return n >= 2 && n <= 32768 && (n & (n - 1)) == 0; }

const std::string& Root() {
  static const std::string root = host::test::TempDir("fuzz-texture");
  return root;
}

// The device up on the emulation, once; the host log started afresh now and then.
void BringUp() {
  static int runs = 0;
  if (runs++ % 256 != 0) return;
  if (DisplayState.gameDDraw) DDReleaseAll();
  host::test::Start(Root(), "vantorix");
  host::test::ResetDisplay();
  WNDCLASS wc{};
  wc.lpfnWndProc = Plain;
  wc.hInstance = host::ProgramInstance();
  wc.lpszClassName = "FuzzTexture";
  RegisterClass(&wc);
  mainWindow = CreateWindowEx(0, "FuzzTexture", "Vantorix", WS_BORDER, 0, 0, 640, 480, nullptr, nullptr,
                              host::ProgramInstance(), nullptr);
  fullScreen = 1;
  noDirect3D = 0;
  emulatedCapsOnly = 1;
  if (!DDInit(nullptr) || !DDCreateSurfaces() || !DisplayState.Direct3DActive) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BringUp();
  const std::string path = "C:\\t.bmp";  // in the program's folder
  std::ofstream(Root() + "/t.bmp", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const int formats = static_cast<int>(D3DState.textureFormats.size());
  for (int f = 0; f < formats; ++f) {
    D3DState.textureFormatIndex = f;
    CD3DTexture t(DisplayState.gameDDraw, DisplayState.primary, DisplayState.backBuffer);
    if (!t.Create(path.c_str(), false, true)) continue;
    // Made: the file holds a 24-bit information header with power-of-two sides.
    const uint8_t* info = data + (size >= 2 && data[0] == 'B' && data[1] == 'M' ? 14 : 0);
    if (size < static_cast<size_t>(info - data) + 40) std::abort();
    const int64_t width = static_cast<int32_t>(Le(info + 4, 4)), height = static_cast<int32_t>(Le(info + 8, 4));
    if (Le(info, 4) != 40 || Le(info + 14, 2) != 24 || !PowerOfTwo(width) || !PowerOfTwo(height < 0 ? -height : height))
      std::abort();
    if (!t.deviceSurface || t.handle == 0) std::abort();
    const DDPIXELFORMAT& pf = D3DState.textureFormats[static_cast<size_t>(f)].ddpfPixelFormat;
    if (pf.dwFlags != DDPF_RGB || pf.dwRGBBitCount != 16) continue;
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    if (t.deviceSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) std::abort();
    const uint8_t* texel = static_cast<const uint8_t*>(d.lpSurface);
    const uint32_t got = static_cast<uint32_t>(texel[0] | texel[1] << 8);
    t.deviceSurface->Unlock(nullptr);
    const uint8_t* bgr = t.bits;
    const uint32_t want = static_cast<uint32_t>((bgr[2] / 8) << 11 | (bgr[1] / 4) << 5 | bgr[0] / 8);
    if (got != want) std::abort();
  }
  D3DState.textureFormatIndex = 1;
  return 0;
}
