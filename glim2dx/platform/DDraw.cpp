// The display. Set-up errors show a box and make the step answer 0; the program goes
// on without a front surface then, so every copy and clear first asks whether the
// surface came up. A lost surface is restored once per lock; when that does not help
// the copy or clear is skipped, never retried in a loop.
#include "platform/DDraw.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/Fatal.h"
#include "platform/Shell.h"
#include "runtime/Background.h"

LPDIRECTDRAW DirectDrawObject;
LPDIRECTDRAWSURFACE FrontSurface;
LPDIRECTDRAWCLIPPER FrontClipper;
LPDIRECTDRAWPALETTE DisplayPalette;
PALETTEENTRY PaletteEntries[256];
DisplayMode DesktopMode;
DisplayMode DisplayModes[kMaxDisplayModes];
int DisplayModeCount;
int CurrentModeNumber;
int32_t SurfacePitch;
int32_t ScreenRowTable[kPlayAreaRows];
uint8_t* ScreenSurface;

namespace {

// The front surface's row table is built and the surface holds the whole 640x480
// screen, so the row table stays inside it.
bool g_surfaceReady;

int SetupError(const char* text) {
  MessageBoxA(MainWindow, text, "Marrowick II", MB_OK | MB_ICONERROR);
  return 0;
}

int InitFailed(const char* text) {
  SetupError(text);
  ReleaseDirectDraw(1);
  return 0;
}

BOOL CALLBACK DriverFound(GUID*, LPSTR, LPSTR, LPVOID) { return TRUE; }

HRESULT CALLBACK ModeFound(LPDDSURFACEDESC desc, LPVOID) {
  if (DisplayModeCount >= kMaxDisplayModes) return DDENUMRET_CANCEL;
  DisplayModes[DisplayModeCount++] = DisplayMode{static_cast<int32_t>(desc->dwWidth),
                                                 static_cast<int32_t>(desc->dwHeight),
                                                 static_cast<int32_t>(desc->ddpfPixelFormat.dwRGBBitCount)};
  return DisplayModeCount < kMaxDisplayModes ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

bool SurfaceUsable() { return DirectDrawObject && FrontSurface && g_surfaceReady; }

// Locks the whole front surface, restoring it once when it was lost. A restored
// surface holds nothing the compare buffer remembers, so the next frame is redrawn
// whole.
// `area`: only that part is locked (none: the whole surface).
bool LockFront(DDSURFACEDESC& desc, RECT* area = nullptr) {
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  HRESULT r = FrontSurface->Lock(area, &desc, DDLOCK_WAIT, nullptr);
  if (r == DDERR_SURFACELOST) {
    if (FrontSurface->Restore() == DD_OK) ForceFullRedraw();
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    r = FrontSurface->Lock(area, &desc, DDLOCK_WAIT, nullptr);
  }
  return r == DD_OK;
}

void UnlockFront(void* bits) {
  if (FrontSurface->Unlock(bits) != DD_OK) FatalError(24, "Unlock() failed.");
}

struct RowRange {
  int from, to;  // rows [from, to)
};

// The rows of the surface to colour 0, 640 bytes each, under one lock.
void ClearRows(std::initializer_list<RowRange> ranges) {
  if (!SurfaceUsable()) return;
  DDSURFACEDESC d;
  if (!LockFront(d)) return;
  auto* bits = static_cast<uint8_t*>(d.lpSurface);
  for (const RowRange& r : ranges)
    for (int y = r.from; y < r.to; ++y) std::memset(bits + static_cast<ptrdiff_t>(y) * d.lPitch, 0, kScreenWidth);
  UnlockFront(d.lpSurface);
}

}  // namespace

int InitDirectDraw() {
  if (!DirectDrawObject) {
    if (DirectDrawEnumerateA(DriverFound, nullptr) != DD_OK) return InitFailed("Enumeration of hardware failed");
    if (DirectDrawCreate(nullptr, &DirectDrawObject, nullptr) != DD_OK) {
      DirectDrawObject = nullptr;
      return InitFailed("Unable to initialize Direct Draw");
    }
  }
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  if (DirectDrawObject->GetDisplayMode(&d) != DD_OK) return InitFailed("Unable to get the current windows settings");
  DesktopMode = DisplayMode{static_cast<int32_t>(d.dwWidth), static_cast<int32_t>(d.dwHeight),
                            static_cast<int32_t>(d.ddpfPixelFormat.dwRGBBitCount)};
  DisplayModeCount = 0;
  if (DirectDrawObject->EnumDisplayModes(0, nullptr, nullptr, ModeFound) != DD_OK)
    return InitFailed("Enumeration of display modes failed");
  std::sort(DisplayModes, DisplayModes + DisplayModeCount, [](const DisplayMode& a, const DisplayMode& b) {
    if (a.bitsPerPixel != b.bitsPerPixel) return a.bitsPerPixel > b.bitsPerPixel;
    if (a.width != b.width) return a.width > b.width;
    return a.height > b.height;
  });
  return 1;
}

int SetupDisplay(HWND window, int width, int height, int bits) {
  // Without the DirectDraw object (its set-up failed and said so) there is nothing to set.
  if (!DirectDrawObject) return 0;
  ReleaseDirectDraw(0);
  if (DirectDrawObject->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT) != DD_OK)
    return SetupError("Unable to set cooperative level");
  if (DirectDrawObject->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                       static_cast<DWORD>(bits)) != DD_OK)
    return SetupError("Unable to set display mode");
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
  if (DirectDrawObject->CreateSurface(&d, &FrontSurface, nullptr) != DD_OK) {
    // A driver without room in video memory still gives one in system memory.
    FrontSurface = nullptr;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (DirectDrawObject->CreateSurface(&d, &FrontSurface, nullptr) != DD_OK) {
      FrontSurface = nullptr;
      return SetupError("CreateSurface for front buffer failed");
    }
  }
  InitPalette();
  CurrentModeNumber = 0;
  for (int i = 0; i < DisplayModeCount; ++i) {
    const DisplayMode& m = DisplayModes[i];
    if (m.width == width && m.height == height && m.bitsPerPixel == bits) {
      CurrentModeNumber = i + 1;
      break;
    }
  }
  if (!CurrentModeNumber) SetupError("Invalid Mode");
  return 1;
}

void ClearSurfaces() {
  if (!FrontSurface) return;
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  if (FrontSurface->GetSurfaceDesc(&d) != DD_OK) {
    SetupError("Failure getting the surface description of the surface before clearing");
    return;
  }
  RECT all{0, 0, static_cast<LONG>(d.dwWidth), static_cast<LONG>(d.dwHeight)};
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0;
  if (FrontSurface->Blt(&all, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx) != DD_OK)
    SetupError("Clearing the surface failed");
}

void ReleaseDirectDraw(int full) {
  g_surfaceReady = false;
  ScreenSurface = nullptr;
  if (FrontClipper) {
    FrontClipper->Release();
    FrontClipper = nullptr;
  }
  if (FrontSurface) {
    FrontSurface->Release();
    FrontSurface = nullptr;
  }
  if (!full) return;
  if (DisplayPalette) {
    DisplayPalette->Release();
    DisplayPalette = nullptr;
  }
  if (DirectDrawObject) {
    DirectDrawObject->Release();
    DirectDrawObject = nullptr;
  }
}

void BuildRowTable(int32_t pitch) {
  for (int y = 0; y < kPlayAreaRows; ++y) ScreenRowTable[y] = (y + kPlayAreaTop) * pitch;
}

void InitPalette() {
  g_surfaceReady = false;
  if (!FrontSurface) return;
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  if (FrontSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) {
    FatalError(24, "Lock Failed in DDraw.c");
    return;
  }
  SurfacePitch = d.lPitch;
  BuildRowTable(SurfacePitch);
  if (FrontSurface->Unlock(d.lpSurface) != DD_OK) {
    FatalError(24, "Unlock() failed.");
    return;
  }
  // A smaller mode (a small desktop at the end) gets no copies: its rows are too few.
  g_surfaceReady = d.dwWidth >= static_cast<DWORD>(kScreenWidth) && d.dwHeight >= static_cast<DWORD>(kScreenHeight);
  if (DisplayPalette) {
    DisplayPalette->Release();
    DisplayPalette = nullptr;
  }
  if (DirectDrawObject->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, PaletteEntries, &DisplayPalette, nullptr) !=
      DD_OK) {
    DisplayPalette = nullptr;
    FatalError(24, "CreatePalette() failed.");
    return;
  }
  if (FrontSurface->SetPalette(DisplayPalette) != DD_OK) FatalError(24, "SetPalette() failed (front).");
}

void SetPaletteRange(int start, int count, const uint32_t* colours) {
  if (!DirectDrawObject) return;
  int from = std::clamp(start, 0, 256);
  int to = std::clamp(start + std::max(count, 0), from, 256);
  for (int i = from; i < to; ++i) {
    uint32_t c = colours[i - start];
    PaletteEntries[i].peRed = static_cast<BYTE>(c);
    PaletteEntries[i].peGreen = static_cast<BYTE>(c >> 8);
    PaletteEntries[i].peBlue = static_cast<BYTE>(c >> 16);
  }
  if (DisplayPalette) DisplayPalette->SetEntries(0, 0, 256, PaletteEntries);
}

void RestorePaletteForMessage() {
  if (!DisplayPalette) return;
  for (const PALETTEENTRY& e : PaletteEntries)
    if (e.peRed || e.peGreen || e.peBlue) return;
  for (int i = 0; i < 256; ++i) {
    PaletteEntries[i].peRed = PaletteEntries[i].peGreen = PaletteEntries[i].peBlue = static_cast<BYTE>(i);
  }
  DisplayPalette->SetEntries(0, 0, 256, PaletteEntries);
}

namespace {
// The surface bits BeginScreenRect locked.
void* g_lockedBits;
}  // namespace

bool BeginScreenRect(const ClipRect& rect) {
  if (!SurfaceUsable()) return false;
  DDSURFACEDESC d;
  // Only the part the copy may write is locked, so that only it is shown anew: the
  // columns in whole words, as the copy moves them.
  const int32_t left = std::max(rect.left, 0) & ~3, right = (std::min(rect.right, kScreenWidth) + 3) & ~3;
  const int32_t top = std::max(rect.top, 0), bottom = std::min(rect.bottom, kPlayAreaRows);
  RECT area{left, top + kPlayAreaTop, right, bottom + kPlayAreaTop};
  const bool part = right > left && bottom > top;
  // Not even a restore gave the surface back: this copy is skipped.
  if (!LockFront(d, part ? &area : nullptr)) return false;
  if (d.lPitch != SurfacePitch) {
    FrontSurface->Unlock(d.lpSurface);
    FatalError(27, "Screen pitch has changed!");
    return false;
  }
  // The copy addresses the surface from its first row.
  ScreenSurface = static_cast<uint8_t*>(d.lpSurface) - (part ? area.top * static_cast<ptrdiff_t>(d.lPitch) + left : 0);
  g_lockedBits = d.lpSurface;
  return true;
}

void EndScreenRect() {
  ScreenSurface = nullptr;
  UnlockFront(g_lockedBits);
  g_lockedBits = nullptr;
}

void CopyRectToScreen(const ClipRect& rect) {
  if (!BeginScreenRect(rect)) return;
  CopyChangedRows(rect);
  EndScreenRect();
}

void UpdateScreenRect(const ClipRect& rect) { CopyRectToScreen(rect); }
void ForwardRectToScreen(const ClipRect& rect) { UpdateScreenRect(rect); }

void ClearScreenSurface() { ClearRows({{kPlayAreaTop, kScreenHeight}}); }

void ClearScreenBorders() { ClearRows({{0, kPlayAreaTop}, {kPlayAreaTop + kPlayAreaRows, kScreenHeight}}); }
