// A small program that uses the display the way the games do: GDI text and a
// palettised picture in its window, then a DirectDraw flip over it, then palette
// animation, two seconds apart. Run it with HOST_SCREENSHOT to see each step; given a
// file name prefix on its command line, it also writes what its window shows once each
// step is on the screen (<prefix>-gdi.bmp, -flip.bmp, -anim.bmp).
#include <cstring>
#include <string>
#include <vector>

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

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
  std::string shots = commandLine ? commandLine : "";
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
