// A small program that uses the display the way the games do: GDI text and a
// palettised picture in its window, then a DirectDraw flip over it, then palette
// animation, two seconds apart. Run it with HOST_SCREENSHOT to see each step; given a
// file name prefix on its command line, it also writes what its window shows once each
// step is on the screen (<prefix>-gdi.bmp, -flip.bmp, -anim.bmp).
// With "-16" first on its command line it runs at 640x480x16 instead: a Direct3D
// device on the back buffer clears its viewport and draws a textured quad through an
// execute buffer, then flips (<prefix>-d3d.bmp).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/d3d.h"
#include "host/ddraw.h"
#include "host/mmsystem.h"
#include "host/screen.h"
#include "host/windows.h"
#include "host/winmain.h"

namespace {

// Picture colours: entries 10-245 form a ramp, reserved so that they can animate.
HPALETTE MakePalette() {
  std::vector<uint8_t> bytes(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  HDC screen = GetDC(nullptr);
  GetSystemPaletteEntries(screen, 0, 256, lp->palPalEntry);
  ReleaseDC(nullptr, screen);
  for (int i = 0; i < 256; ++i) {
    if (i >= 10 && i < 246) lp->palPalEntry[i] = {BYTE(i), BYTE(i / 2), BYTE(255 - i), PC_RESERVED};
    else lp->palPalEntry[i].peFlags = 0;
  }
  return CreatePalette(lp);
}

// A 64x64 8-bit DIB of horizontal bands 10..73, bottom-up, colours from the palette.
std::vector<uint8_t> MakePicture(HPALETTE palette) {
  const int w = 64, h = 64;
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + 256 * 4 + w * h);
  auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  bih->biSize = sizeof(BITMAPINFOHEADER);
  bih->biWidth = w;
  bih->biHeight = h;
  bih->biPlanes = 1;
  bih->biBitCount = 8;
  bih->biClrUsed = 256;
  PALETTEENTRY pe[256];
  GetPaletteEntries(palette, 0, 256, pe);
  auto* table = reinterpret_cast<RGBQUAD*>(dib.data() + sizeof(BITMAPINFOHEADER));
  for (int i = 0; i < 256; ++i) table[i] = {pe[i].peBlue, pe[i].peGreen, pe[i].peRed, 0};
  uint8_t* bits = dib.data() + sizeof(BITMAPINFOHEADER) + 256 * 4;
  for (int row = 0; row < h; ++row) std::memset(bits + row * w, 10 + (h - 1 - row), w);
  return dib;
}

LRESULT CALLBACK DemoProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    // The picture is drawn by the steps below; painting only validates.
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

// Runs the message loop until `ms` more milliseconds have passed.
void Wait(DWORD ms) {
  DWORD until = timeGetTime() + ms;
  while (static_cast<int32_t>(timeGetTime() - until) < 0) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    Sleep(5);
  }
}

// The 16-bit run: a red and white 8x8 checker over (160, 120)-(480, 360) on the
// background colour (0, 0.6, 0.6). Returns the exit code.
int Run16(HWND window, const std::function<void(const char*)>& shoot) {
  LPDIRECTDRAW dd = nullptr;
  if (DirectDrawCreate(nullptr, &dd, nullptr) != DD_OK) return 1;
  dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
  if (dd->SetDisplayMode(640, 480, 16) != DD_OK) return 5;
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  d.dwBackBufferCount = 1;
  LPDIRECTDRAWSURFACE front = nullptr, back = nullptr;
  if (dd->CreateSurface(&d, &front, nullptr) != DD_OK) return 2;
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  front->GetAttachedSurface(&caps, &back);
  LPDIRECT3D d3d = nullptr;
  LPDIRECT3DDEVICE device = nullptr;
  if (dd->QueryInterface(IID_IDirect3D, reinterpret_cast<LPVOID*>(&d3d)) != DD_OK ||
      back->QueryInterface(IID_IDirect3DRGBDevice, reinterpret_cast<LPVOID*>(&device)) != DD_OK)
    return 6;
  LPDIRECT3DVIEWPORT viewport = nullptr;
  d3d->CreateViewport(&viewport, nullptr);
  device->AddViewport(viewport);
  D3DVIEWPORT vd{sizeof vd, 0, 0, 640, 480, 320, 240, 1, 1, 0, 0};
  viewport->SetViewport(&vd);
  LPDIRECT3DMATERIAL background = nullptr;
  d3d->CreateMaterial(&background, nullptr);
  D3DMATERIAL md{};
  md.dwSize = sizeof md;
  md.diffuse = {0.0f, 0.6f, 0.6f, 1.0f};
  md.dwRampSize = 1;
  background->SetMaterial(&md);
  D3DMATERIALHANDLE mh = 0;
  background->GetHandle(device, &mh);
  viewport->SetBackground(mh);

  // The texture: filled in system memory, loaded into the device's copy.
  DDSURFACEDESC td{};
  td.dwSize = sizeof td;
  td.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  td.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  td.dwWidth = td.dwHeight = 8;
  td.ddpfPixelFormat.dwSize = sizeof td.ddpfPixelFormat;
  td.ddpfPixelFormat.dwFlags = DDPF_RGB;
  td.ddpfPixelFormat.dwRGBBitCount = 16;
  td.ddpfPixelFormat.dwRBitMask = 0xF800;
  td.ddpfPixelFormat.dwGBitMask = 0x07E0;
  td.ddpfPixelFormat.dwBBitMask = 0x001F;
  LPDIRECTDRAWSURFACE source = nullptr, copy = nullptr;
  dd->CreateSurface(&td, &source, nullptr);
  td.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_ALLOCONLOAD;
  dd->CreateSurface(&td, &copy, nullptr);
  DDSURFACEDESC lock{};
  lock.dwSize = sizeof lock;
  source->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint16_t c = ((x + y) & 1) ? 0xFFFF : 0xF800;
      std::memcpy(static_cast<uint8_t*>(lock.lpSurface) + y * lock.lPitch + 2 * x, &c, 2);
    }
  source->Unlock(lock.lpSurface);
  LPDIRECT3DTEXTURE sourceTexture = nullptr, texture = nullptr;
  source->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<LPVOID*>(&sourceTexture));
  copy->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<LPVOID*>(&texture));
  D3DTEXTUREHANDLE th = 0;
  texture->GetHandle(device, &th);
  texture->Load(sourceTexture);
  sourceTexture->Release();
  source->Release();

  // The execute buffer: four vertices, the states, two triangles.
  D3DEXECUTEBUFFERDESC eb{sizeof eb, D3DDEB_BUFSIZE, 0, 1024, nullptr};
  LPDIRECT3DEXECUTEBUFFER buffer = nullptr;
  device->CreateExecuteBuffer(&eb, &buffer, nullptr);
  buffer->Lock(&eb);
  auto* at = static_cast<uint8_t*>(eb.lpData);
  const D3DCOLOR white = RGBA_MAKE(255, 255, 255, 255);
  D3DTLVERTEX vertices[4] = {{160, 120, 0, 1, white, 0, 0, 0},
                             {480, 120, 0, 1, white, 0, 1, 0},
                             {480, 360, 0, 1, white, 0, 1, 1},
                             {160, 360, 0, 1, white, 0, 0, 1}};
  std::memcpy(at, vertices, sizeof vertices);
  uint8_t* code = at + sizeof vertices;
  uint8_t* put = code;
  auto emit = [&](const void* p, size_t n) {
    std::memcpy(put, p, n);
    put += n;
  };
  D3DINSTRUCTION pvi{D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1};
  D3DPROCESSVERTICES pv{D3DPROCESSVERTICES_COPY | D3DPROCESSVERTICES_UPDATEEXTENTS, 0, 0, 4, 0};
  emit(&pvi, sizeof pvi);
  emit(&pv, sizeof pv);
  DWORD states[][2] = {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT},
                       {D3DRENDERSTATE_TEXTUREHANDLE, th},
                       {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST},
                       {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
                       {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}};
  D3DINSTRUCTION si{D3DOP_STATERENDER, sizeof(D3DSTATE), 5};
  emit(&si, sizeof si);
  emit(states, sizeof states);
  D3DINSTRUCTION ti{D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 2};
  D3DTRIANGLE tris[2] = {{0, 1, 2, 31}, {0, 2, 3, 31}};
  emit(&ti, sizeof ti);
  emit(tris, sizeof tris);
  D3DINSTRUCTION exit{D3DOP_EXIT, 0, 0};
  emit(&exit, sizeof exit);
  buffer->Unlock();
  D3DEXECUTEDATA ed{};
  ed.dwSize = sizeof ed;
  ed.dwVertexCount = 4;
  ed.dwInstructionOffset = static_cast<DWORD>(code - at);
  ed.dwInstructionLength = static_cast<DWORD>(put - code);
  buffer->SetExecuteData(&ed);

  D3DRECT all{0, 0, 640, 480};
  viewport->Clear(1, &all, D3DCLEAR_TARGET);
  device->BeginScene();
  HRESULT ran = device->Execute(buffer, viewport, D3DEXECUTE_UNCLIPPED);
  device->EndScene();
  front->Flip(nullptr, DDFLIP_WAIT);
  shoot("d3d");
  Wait(2000);

  buffer->Release();
  texture->Release();
  copy->Release();
  background->Release();
  viewport->Release();
  device->Release();
  d3d->Release();
  back->Release();
  front->Release();
  dd->Release();
  return ran == D3D_OK ? 0 : 7;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
  std::string shots = commandLine ? commandLine : "";
  bool sixteen = shots.rfind("-16", 0) == 0;
  if (sixteen) shots = shots.size() > 4 ? shots.substr(4) : "";
  auto shoot = [&](HWND window, const char* step) {
    if (!shots.empty()) host::SaveWindowPicture(shots + "-" + step + ".bmp", window);
  };
  WNDCLASS wc{};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DemoProc;
  wc.hInstance = instance;
  wc.lpszClassName = "DisplayDemo";
  if (!RegisterClass(&wc)) return 3;
  HWND window = CreateWindowEx(0, "DisplayDemo", "Display demo", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                               nullptr, instance, nullptr);
  if (!window) return 4;
  ShowWindow(window, show);
  UpdateWindow(window);
  if (sixteen) {
    int code = Run16(window, [&](const char* step) { shoot(window, step); });
    DestroyWindow(window);
    return code;
  }

  // 1. GDI: the picture at (100, 100) and a line of text above it.
  HPALETTE palette = MakePalette();
  HDC dc = GetDC(window);
  SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  RECT all{0, 0, 640, 480};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  std::vector<uint8_t> dib = MakePicture(palette);
  auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
  HBITMAP picture = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, dib.data() + sizeof(BITMAPINFOHEADER) + 1024,
                                   info, DIB_RGB_COLORS);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, picture);
  BitBlt(dc, 100, 100, 64, 64, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  HFONT font = CreateFont(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          NONANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 0));
  TextOut(dc, 100, 70, "Display", 7);
  SelectObject(dc, oldFont);
  ReleaseDC(window, dc);
  shoot(window, "gdi");
  Wait(2000);

  // 2. DirectDraw: a flip chain; the back buffer gets the screen plus a bar, then flips.
  LPDIRECTDRAW dd = nullptr;
  if (DirectDrawCreate(nullptr, &dd, nullptr) != DD_OK) return 1;
  dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
  dd->SetDisplayMode(640, 480, 8);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  d.dwBackBufferCount = 1;
  LPDIRECTDRAWSURFACE front = nullptr, back = nullptr;
  if (dd->CreateSurface(&d, &front, nullptr) != DD_OK) return 2;
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  front->GetAttachedSurface(&caps, &back);
  back->BltFast(0, 0, front, nullptr, DDBLTFAST_WAIT);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 200;
  RECT bar{300, 100, 400, 164};
  back->Blt(&bar, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  front->Flip(nullptr, DDFLIP_WAIT);
  shoot(window, "flip");
  Wait(2000);

  // 3. Palette animation: the bar's colour becomes white with no redraw.
  PALETTEENTRY white = {255, 255, 255, PC_RESERVED};
  AnimatePalette(palette, 200, 1, &white);
  shoot(window, "anim");
  Wait(2000);

  back->Release();
  front->Release();
  dd->Release();
  DeleteObject(font);
  DeleteObject(picture);
  DeleteObject(palette);
  DestroyWindow(window);
  return 0;
}
