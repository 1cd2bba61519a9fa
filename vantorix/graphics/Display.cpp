/*
 * Brings up DirectDraw, creates the primary and back buffers, draws and presents frames, and
 * recovers or tears it all down. DDInit picks the card, mode and memory layout, and
 * DDCreateSurfaces then builds the surfaces and tries for a Direct3D device; when that fails, the
 * software path is used instead. PaintSurface draws a frame into a camera's surface or the back
 * buffer, and DDPresent shows it. A lost surface is restored where it is noticed, mostly through
 * DDRestoreSurfaces. The functions share DisplayState, whose lastResult carries the latest error
 * between them.
 */
#include "graphics/Display.h"

#include <algorithm>
#include <cstring>

#include "frontend/Hud.h"
#include "graphics/Camera.h"
#include "graphics/DDErrorText.h"
#include "graphics/DDSurface.h"
#include "graphics/D3DTexture.h"
#include "graphics/Direct3D.h"
#include "graphics/Presentation.h"
#include "graphics/RenderState.h"
#include "shell/Application.h"
#include "shell/Startup.h"

DisplayStateRecord DisplayState;

namespace {

DisplayStateRecord& D = DisplayState;

// With -d the emulation's capabilities stand for the card in every test.
const DDCAPS& Caps() { return emulatedCapsOnly ? D.helCaps : D.hwCaps; }

// Keeps the result for the messages and for callers that test D.lastResult afterwards. Anything
// but DD_OK counts as a failure.
bool Failed(HRESULT result) {
  D.lastResult = result;
  return result != DD_OK;
}

template <typename T>
void Release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

template <typename T>
void Delete(T*& object) {
  delete object;
  object = nullptr;
}

// The pixel is a raw value in the surface's own format, not a COLORREF; MatchSurfaceColor converts
// one into the other.
DDBLTFX FillFx(uint32_t pixel) {
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = pixel;
  return fx;
}

// The window's outer size for a client area of the mode's size.
void SizeWindowForMode(HWND window) {
  // The adjusted rectangle grows outwards from 0,0, so its left and top turn negative. With 4
  // pixel borders and 24 pixels above, 640x480 becomes -4,-24,644,484, an outer size of 648x508.
  RECT r{0, 0, D.modeWidth, D.modeHeight};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)), GetMenu(window) != nullptr,
                     static_cast<DWORD>(GetWindowLong(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT work{}, outer{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(window, &outer);
  // Moves the window only when its left or top edge lies outside the work area, so that its title
  // bar can be reached.
  if (outer.left < work.left || outer.top < work.top)
    SetWindowPos(window, nullptr, std::max(outer.left, work.left), std::max(outer.top, work.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HRESULT SetMode(int width, int height, int depth) {
  D.lastResult = D.ddraw->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                         static_cast<DWORD>(depth));
  return D.lastResult;
}

}  // namespace

// Replaces both state records without releasing what they point to, so anything still held must go
// through DDReleaseAll first.
void InitDisplayGlobals() {
  DisplayState = DisplayStateRecord{};
  D3DResetState();
}

// Looks for a secondary card with 3D. The first one found is kept and ends the search; the others
// are released again. A card that fails to open or to report its capabilities is only logged and
// does not stop the search.
BOOL CALLBACK EnumDDDevicesCallback(GUID* guid, LPSTR, LPSTR, LPVOID) {
  if (!guid) return DDENUMRET_OK;  // the primary display driver
  IDirectDraw* tested = nullptr;
  if (Failed(DirectDrawCreate(guid, &tested, nullptr))) {
    AppPrintf(&theApp, "Failing while creating a DD device for testing.  Continuing with execution.\n%s\n",
              DDErrorText(D.lastResult));
    return DDENUMRET_OK;
  }
  DDCAPS hw{}, hel{};
  hw.dwSize = hel.dwSize = sizeof(DDCAPS);
  if (Failed(tested->GetCaps(&hw, &hel))) {
    AppPrintf(&theApp, "GetCaps failed in while testing a DD device.  Continuing with execution.\n%s\n",
              DDErrorText(D.lastResult));
    tested->Release();
    return DDENUMRET_OK;
  }
  if (hw.dwCaps & DDCAPS_3D) {
    // The reference passes to D.ddraw here instead of being released. DDInit sees it set and does
    // not create the primary driver's object.
    D.ddraw = tested;
    D.deviceGuid = *guid;
    D.hwCaps = hw;
    D.helCaps = hel;
    D.usingPrimaryDisplay = false;
    return DDENUMRET_CANCEL;
  }
  D.usingPrimaryDisplay = true;
  tested->Release();
  return DDENUMRET_OK;
}

// Has to run before the game changes the mode, because SetWindowedDepth, DesktopModeUnchanged and
// the saved desktop mode all build on these values.
bool RecordDesktopMode() {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (Failed(D.ddraw->GetDisplayMode(&desc))) {
    AppPrintf(&theApp, "Getting the current display mode failed.\n%s\n", DDErrorText(D.lastResult));
    return false;
  }
  D.desktopWidth = static_cast<int32_t>(desc.dwWidth);
  D.desktopHeight = static_cast<int32_t>(desc.dwHeight);
  D.desktopDepth = static_cast<int32_t>(desc.ddpfPixelFormat.dwRGBBitCount);
  return true;
}

// A failed query counts as changed, so DDRepaintWindow draws nothing when it cannot be sure of the
// mode.
bool DesktopModeUnchanged() {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (!D.ddraw || Failed(D.ddraw->GetDisplayMode(&desc))) return false;
  return static_cast<int32_t>(desc.dwWidth) == D.desktopWidth && static_cast<int32_t>(desc.dwHeight) == D.desktopHeight &&
         static_cast<int32_t>(desc.ddpfPixelFormat.dwRGBBitCount) == D.desktopDepth;
}

bool ReadDDCaps() {
  D.hwCaps = DDCAPS{};
  D.helCaps = DDCAPS{};
  // DirectDraw checks dwSize to learn which structure it was given, so it is set again after each
  // clearing.
  D.hwCaps.dwSize = D.helCaps.dwSize = sizeof(DDCAPS);
  if (Failed(D.ddraw->GetCaps(&D.hwCaps, &D.helCaps))) {
    AppPrintf(&theApp,
              "A DirectDraw call has failed.  This game will not\noperate if DirectX II is not properly installed\n"
              "Please re-install DirectX II, reboot, then try again.\nError = %s\n",
              DDErrorText(D.lastResult));
    return false;
  }
  return true;
}

DWORD GetTotalVideoMemory() {
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  if (!D.ddraw || Failed(D.ddraw->GetCaps(&caps, nullptr))) {
    AppPrintf(&theApp, "GetCaps failed while checking for free memory.\n%s\n", DDErrorText(D.lastResult));
    return 0;
  }
  return caps.dwVidMemTotal;
}

// Both results are zeroed first, so a failed query reports no memory rather than stale numbers.
// Neither pointer may be null.
void GetVideoMemory(DWORD* total, DWORD* available) {
  *total = *available = 0;
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  if (!D.ddraw || Failed(D.ddraw->GetCaps(&caps, nullptr))) {
    AppPrintf(&theApp, "GetCaps failed!\n%s\n", DDErrorText(D.lastResult));
    return;
  }
  *total = caps.dwVidMemTotal;
  *available = caps.dwVidMemFree;
}

void SetWindowedDepth(int depth) {
  // The surfaces take the desktop's depth, so the depth is the game's either way.
  D.modeDepth = depth;
  if (D.desktopDepth == depth) return;
  // Changing the display mode needs exclusive access, so the window takes it for the moment and
  // returns to the normal level afterwards.
  D.ddraw->SetCooperativeLevel(mainWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWMODEX);
  if (SetMode(D.desktopWidth, D.desktopHeight, depth) != DD_OK) {
    AppErrorf(&theApp, "SetMode failed!\n%s\n", DDErrorText(D.lastResult));
    return;
  }
  D.ddraw->SetCooperativeLevel(mainWindow, DDSCL_NORMAL);
  // The capabilities and video memory were read in the old mode, so they are read again for the
  // new one.
  ReadDDCaps();
}

// The result comes by value, so it survives the release calls that overwrite D.lastResult. The
// message shows its low 12 bits: 0x887601C2 prints as 450.
void DDInitFailed(HRESULT result) {
  DDReleaseAll();
  AppErrorf(&theApp, "DirectDraw initialization failed err=%d!", result & 0xFFF);
}

// Chooses everything about the display but creates no surfaces. The steps depend on each other:
// the card before its capabilities, these before Direct3D, and the final mode before the memory
// check.
bool DDInit(HPALETTE) {
  InitDisplayGlobals();
  if (Failed(DirectDrawEnumerate(EnumDDDevicesCallback, nullptr))) {
    AppPrintf(&theApp, "DirectDrawEnumerate failed.\n%s\n", DDErrorText(D.lastResult));
    return false;
  }
  if (!D.ddraw && Failed(DirectDrawCreate(emulationOnly ? DDCREATE_EMULATIONONLY : nullptr, &D.ddraw, nullptr))) {
    DDInitFailed(D.lastResult);
    return false;
  }
  if (!D.gameDDraw) {
    DWORD level = fullScreen ? DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_ALLOWMODEX : DDSCL_NORMAL;
    if (Failed(D.ddraw->SetCooperativeLevel(mainWindow, level))) {
      AppPrintf(&theApp, "SetCooperativeLevel failed!\n%s\n", DDErrorText(D.lastResult));
      DDInitFailed(D.lastResult);
      return false;
    }
  }
  // Taken now, before any mode change below, so that it describes the user's desktop.
  RecordDesktopMode();
  if (!ReadDDCaps()) return false;

  if (D.hwCaps.dwCaps & DDCAPS_NOHARDWARE) {
    AppPrintf(&theApp, "No DirectDraw hardware support at all!\n\nUsing emulation mode.");
    // Turns Direct3D off and also drops the emulated capabilities, so Caps() answers for the real
    // card from here on.
    noDirect3D = 1;
    emulatedCapsOnly = 0;
  }
  // The order of these calls is fixed: the driver choice compares the listed modes with the listed
  // drivers, and the drivers need the interface.
  if (!noDirect3D && ((Caps().dwCaps & DDCAPS_3D) || emulatedCapsOnly)) {
    D3DRecordDisplayMode(D.ddraw);
    D3DEnumDisplayModes(D.ddraw);
    D3DCreateInterface(D.ddraw);
    D3DEnumDrivers();
    int mode = D3DChooseDriverAndMode();
    if (mode < 0 || mode >= D.modeCount) return false;
    D.backBufferInSystemMemory = false;
    D.modeWidth = D.modes[mode].width;
    D.modeHeight = D.modes[mode].height;
    D.modeDepth = D.modes[mode].depth;
  }

  if (fullScreen) {
    // A secondary card takes over the screen, so the desktop mode is saved for DDSetDisplayMode(1)
    // before it is changed.
    if (!D.usingPrimaryDisplay) {
      D.savedDesktopMode = new SavedDesktopMode{D.desktopWidth, D.desktopHeight, D.desktopDepth};
      DDSetDisplayMode(0);
    }
    // Falls back in steps, for example from 800x600x16 to 640x480x16 and then 640x480x8. The size
    // step is skipped when the mode already was 640x480, and each later test reads the result of
    // the latest attempt.
    if (SetMode(D.modeWidth, D.modeHeight, D.modeDepth) != DD_OK && (D.modeWidth != 640 || D.modeHeight != 480)) {
      AppPrintf(&theApp, "Can't set mode trying 640x480!\n");
      D.modeWidth = 640;
      D.modeHeight = 480;
      SetMode(D.modeWidth, D.modeHeight, D.modeDepth);
    }
    if (D.lastResult != DD_OK && D.modeDepth != 8) {
      AppPrintf(&theApp, "Can't set mode trying 640x480x8!\n");
      D.modeDepth = 8;
      SetMode(D.modeWidth, D.modeHeight, D.modeDepth);
    }
    if (D.lastResult != DD_OK) {
      AppPrintf(&theApp, "SetMode failed!\n%s\n", DDErrorText(D.lastResult));
      DDInitFailed(D.lastResult);
      return false;
    }
  } else {
    if (!D.usingPrimaryDisplay) {
      AppErrorf(&theApp, "This graphics accelerator card does not support drawing in a window!\nChange to fullscreen mode.\n");
      return false;
    }
    bool threeD = emulatedCapsOnly || (Caps().dwCaps & DDCAPS_3D);
    // The software renderer gets 8 bits in a window and Direct3D gets 16.
    SetWindowedDepth(noDirect3D || !threeD ? 8 : 16);
    SizeWindowForMode(mainWindow);
  }

  // On a bank-switched card without Direct3D the back buffer goes to system memory, where the
  // renderer can write to it without bank changes.
  if ((Caps().dwCaps & DDCAPS_BANKSWITCHED) && (noDirect3D || !(Caps().dwCaps & DDCAPS_3D)))
    D.backBufferInSystemMemory = true;
  D.videoMemoryTotal = Caps().dwVidMemTotal;

  if (D.bufferCount == 0) {
    // Bytes for two buffers of the mode's size: 640x480 at 16 bits needs 1,228,800, or 1200 KB. In
    // a window with 1000 KB there is room for one, so the back buffer moves to system memory if
    // the card can blit from there; with 600 KB or less start-up fails.
    double required = 2.0 * D.modeWidth * D.modeHeight * (D.modeDepth / 8);
    if (!fullScreen && D.videoMemoryTotal <= required) {
      if (D.videoMemoryTotal > required / 2 && (Caps().dwCaps & DDCAPS_CANBLTSYSMEM)) {
        AppPrintf(&theApp,
                  "Insufficient free video memory for double buffered graphics.\nPlacing back buffer in system memory.\n\n"
                  "%0.2f KB Available.\n%0.2f KB Required.\n",
                  D.videoMemoryTotal / 1024.0, required / 1024.0);
        D.backBufferInSystemMemory = true;
      } else {
        AppErrorf(&theApp,
                  "Insufficient free video memory for graphics buffers.\nTry reducing desktop resolution.\n\n"
                  "%0.2f KB Available.\n%0.2f KB Required.\n",
                  D.videoMemoryTotal / 1024.0, required / 1024.0);
        return false;
      }
    }
    D.bufferCount = 2;
  }

  const DDCAPS& caps = Caps();
  // Destination keying is used only when the card offers it without source keying and has the
  // memory: 16 * 32768 * 8 asks for 4 MB at 16 bits, and 2 MB at 8.
  D.destColorKeying = (caps.dwCaps & DDCAPS_COLORKEY) && (caps.dwCKeyCaps & DDCKEYCAPS_DESTBLT) &&
                      !(caps.dwCKeyCaps & DDCKEYCAPS_SRCBLT) &&
                      D.videoMemoryTotal >= static_cast<uint32_t>(D.modeDepth) * 32768u * 8u;

  // A second pointer to the same object without a reference of its own, so DDReleaseAll releases
  // ddraw and merely nulls this one.
  D.gameDDraw = D.ddraw;
  RenderState.width = D.renderWidth;
  RenderState.height = D.renderHeight;
  RenderState.size = D.renderWidth * D.renderHeight * (D.modeDepth / 8);
  return true;
}

// The caller owns the returned surface, or gets null on failure. A transparent surface is keyed on
// D.whitePixel, so DDCreateSurfaces must have set that first.
IDirectDrawSurface* CreateOffscreenSurface(int width, int height, bool systemMemory, bool transparent) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | (systemMemory ? DDSCAPS_SYSTEMMEMORY : 0);
  IDirectDrawSurface* made = nullptr;
  if (Failed(D.gameDDraw->CreateSurface(&desc, &made, nullptr))) {
    AppPrintf(&theApp, "CreateSurface FAILED, rc = %ld! %s\n", static_cast<long>(D.lastResult & 0xFFFF),
              DDErrorText(D.lastResult));
    return nullptr;
  }
  IDirectDrawSurface2* second = nullptr;
  // QueryInterface adds a reference of its own, so the old one is given back and the newer
  // interface takes its place. PageLock keeps the surface's memory from being paged out while it
  // is blitted.
  if (made->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<LPVOID*>(&second)) == DD_OK && second) {
    made->Release();
    second->PageLock(0);
    made = second;
  }
  if (transparent && !D.destColorKeying) {
    DDCOLORKEY key{D.whitePixel, D.whitePixel};
    made->SetColorKey(DDCKEY_SRCBLT, &key);
  }
  return made;
}

// Full screen builds a flip chain; a window gets the desktop's primary, a separate back buffer and
// a clipper that confines blits to the window. Most failures go through DDInitFailed, which
// releases what was already made.
bool DDCreateSurfaces() {
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  if (!D.gameDDraw || Failed(D.gameDDraw->GetCaps(&caps, nullptr))) return false;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  if (fullScreen) {
    desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    // The count leaves out the front buffer, so the usual two buffers ask for one back buffer.
    desc.dwBackBufferCount = static_cast<DWORD>(D.bufferCount - 1);
    if (Failed(D.gameDDraw->CreateSurface(&desc, &D.primary, nullptr))) {
      AppPrintf(&theApp, "CreateSurface FAILED!\n%s\n", DDErrorText(D.lastResult));
      DDInitFailed(D.lastResult);
      return false;
    }
    DDSCAPS back{DDSCAPS_BACKBUFFER};
    if (Failed(D.primary->GetAttachedSurface(&back, &D.backBuffer))) {
      AppPrintf(&theApp, "GetAttachedSurface failed!\n%s\n", DDErrorText(D.lastResult));
      DDInitFailed(D.lastResult);
      return false;
    }
    // The chain owns its back buffer: releasing the primary takes it along.
    D.backBuffer->Release();
  } else {
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE;
    if (Failed(D.gameDDraw->CreateSurface(&desc, &D.primary, nullptr))) {
      AppPrintf(&theApp, "CreateSurface FAILED!\n%s\n", DDErrorText(D.lastResult));
      DDInitFailed(D.lastResult);
      return false;
    }
    D.backBuffer = CreateOffscreenSurface(D.renderWidth, D.renderHeight, D.backBufferInSystemMemory, false);
    if (!D.backBuffer) {
      DDInitFailed(D.lastResult);
      return false;
    }
    if (Failed(D.gameDDraw->CreateClipper(0, &D.clipper, nullptr)) || Failed(D.clipper->SetHWnd(0, mainWindow)) ||
        Failed(D.primary->SetClipper(D.clipper))) {
      DDInitFailed(D.lastResult);
      return false;
    }
  }
  // Both names now mean one surface with a single reference; DDReleaseAll compares them so that it
  // is not released twice.
  if (D.backBufferInSystemMemory) D.paintSurface = D.backBuffer;
  // A failure here is not an error. The flag stays false and PaintSurface uses the software
  // renderer.
  D.Direct3DActive = D3DCreateDevice(D.backBuffer);

  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  if (!Failed(D.primary->GetPixelFormat(&format)))
    D.whitePixel = format.dwRGBBitCount == 8 ? 255u : format.dwRBitMask | format.dwGBitMask | format.dwBBitMask;
  if (D.destColorKeying) {
    DDCOLORKEY key{D.whitePixel, D.whitePixel};
    D.backBuffer->SetColorKey(DDCKEY_DESTBLT, &key);
  }
  ClearAllBuffers();
  return true;
}

void ClearAllBuffers() {
  UpdateWindow(mainWindow);
  DDBLTFX fx = FillFx(MatchSurfaceColor(D.backBuffer, RGB(0, 0, 0)));
  if (!fullScreen) {
    Failed(D.primary->Blt(&ScreenRect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
    return;
  }
  // Each round fills the current back buffer and flips it to the front, so all buffers of a chain
  // of up to four are cleared. With two buffers each is filled twice.
  for (int round = 0; round < 4; ++round) {
    if (Failed(D.backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx))) return;
    if (Failed(D.primary->Flip(nullptr, DDFLIP_WAIT))) return;
  }
}

// Concerns only a secondary card, and changes the desktop through GDI rather than DirectDraw. Zero
// switches to the game's mode; any other value brings back the saved one.
void DDSetDisplayMode(int restore) {
  if (D.usingPrimaryDisplay) return;
  DEVMODE mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  if (restore == 0) {
    mode.dmBitsPerPel = static_cast<DWORD>(D.modeDepth);
    mode.dmPelsWidth = static_cast<DWORD>(D.renderWidth);
    mode.dmPelsHeight = static_cast<DWORD>(D.renderHeight);
  } else {
    // Depends on state that DDReleaseAll clears, so the restoring call must come before
    // Direct3DActive and the saved mode are reset.
    if (!D.Direct3DActive || !D.savedDesktopMode) return;
    mode.dmBitsPerPel = static_cast<DWORD>(D.savedDesktopMode->depth);
    mode.dmPelsWidth = static_cast<DWORD>(D.savedDesktopMode->width);
    mode.dmPelsHeight = static_cast<DWORD>(D.savedDesktopMode->height);
  }
  ChangeDisplaySettings(&mode, 0);
}

HRESULT DDGetLastResult() { return D.lastResult; }

// Returns 1 on every path, so the result says nothing about success. The palette index counts only
// in 8 bits without Direct3D; other depths use a fixed pixel value.
int DDClearBackBuffer(int paletteIndex) {
  if (D.Direct3DActive) {
    D3DClearViewport();
    return 1;
  }
  IDirectDrawSurface* target = D.paintSurface ? D.paintSurface : D.backBuffer;
  if (!target) return 1;
  DDBLTFX fx = FillFx(D.modeDepth == 8 ? static_cast<uint32_t>(paletteIndex) : 0x7FFFu);
  if (!Failed(target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx))) return 1;
  // A lost surface is restored but not filled again in this call, so the clear takes effect the
  // next time.
  if (D.lastResult == DDERR_SURFACELOST) {
    if (D.paintSurface) {
      if (Failed(D.paintSurface->Restore()))
        AppErrorf(&theApp, "DDClearBackBuffer: Paint Surface Restore failed!\n%s\n", DDErrorText(D.lastResult));
    } else if (Failed(D.primary->Restore())) {
      AppErrorf(&theApp, "DDClearBackBuffer: Primary Surface Restore failed!\n%s\n", DDErrorText(D.lastResult));
    }
  } else {
    AppPrintf(&theApp, "DDClearBackBuffer: Blt failed!\n%s\n", DDErrorText(D.lastResult));
  }
  return 1;
}

// Finds a colour's raw pixel value by letting GDI draw it at the first pixel and reading the bytes
// back, then puts the old pixel back. A missing surface or device context gives 0, and a failed
// second lock gives 0xFFFFFFFF.
uint32_t MatchSurfaceColor(IDirectDrawSurface* surface, COLORREF color) {
  if (!surface) return 0;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  // The first pixel is kept as raw bytes: read back through GDI it would come back
  // as the nearest colour, which need not be the same value.
  uint8_t kept[4] = {};
  size_t bytes = 1;
  if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) == DD_OK) {
    // Rounds the depth up to whole bytes: 15 and 16 bits take 2, 24 takes 3.
    bytes = std::min<size_t>(4, (desc.ddpfPixelFormat.dwRGBBitCount + 7) / 8);
    std::memcpy(kept, desc.lpSurface, bytes);
    // The lock must end here, as GDI cannot get a device context for a locked surface.
    surface->Unlock(nullptr);
  }
  HDC dc = nullptr;
  if (surface->GetDC(&dc) != DD_OK) return 0;
  SetPixel(dc, 0, 0, color);
  surface->ReleaseDC(dc);
  if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return 0xFFFFFFFFu;
  DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
  uint32_t word = 0;
  std::memcpy(&word, desc.lpSurface, bytes);
  std::memcpy(desc.lpSurface, kept, bytes);
  surface->Unlock(nullptr);
  // Keeps only the bits of one pixel, 0xFFFF at 16 bits. A depth of 32 is handled apart because
  // shifting a 32 bit value by 32 is undefined.
  return bits >= 32 ? word : word & ((1u << bits) - 1);
}

// Copies the back buffer to the window's place on the desktop, or flips the chain in full screen.
// Without surfaces it answers DDERR_SURFACELOST, like a real loss, and leaves lastResult alone.
HRESULT DDPresent() {
  if (!D.primary || !D.backBuffer) return DDERR_SURFACELOST;
  if (!fullScreen) {
    return D.lastResult = D.primary->Blt(&ScreenRect, D.backBuffer, nullptr, DDBLT_WAIT, nullptr);
  }
  return D.lastResult = D.primary->Flip(nullptr, DDFLIP_WAIT);
}

namespace {

// Locks the surface write-only for drawing; a lost surface is restored and locked
// again. False when the frame cannot be drawn.
bool LockForPaint(IDirectDrawSurface* target, DDSURFACEDESC& desc) {
  desc = DDSURFACEDESC{};
  desc.dwSize = sizeof desc;
  // Only a lost surface leads to another try; any other error ends the loop. The lock is the last
  // call made before the loop ends, so lastResult below is its result.
  while (Failed(target->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr)) &&
         D.lastResult == DDERR_SURFACELOST) {
    if (D.paintSurface) {
      if (Failed(D.primary->Restore())) {
        AppErrorf(&theApp, "PaintSurface: Primary Surface Restore failed!\n%s\n", DDErrorText(D.lastResult));
        return false;
      }
      // The result is not acted on here, since the next lock shows whether the surface came back.
      Failed(D.paintSurface->Restore());
    } else if (Failed(DDRestoreSurfaces())) {
      AppErrorf(&theApp, "PaintSurface: Primary Surface Restore failed!\n%s %d\n", DDErrorText(D.lastResult),
                D.lastResult & 0xFFF);
      return false;
    }
  }
  if (D.lastResult == DD_OK) return true;
  if (D.paintSurface)
    AppPrintf(&theApp, "PaintSurface: lpPaintSurface lock failed!\n%s\n", DDErrorText(D.lastResult));
  else
    AppErrorf(&theApp, "PaintSurface: BackBuffer lock failed!\n%s\n", DDErrorText(D.lastResult));
  return false;
}

}  // namespace

// Takes one of four ways: Direct3D or software, each into the camera's own surface or straight to
// the back buffer. With a camera surface the reticle is drawn last so that it lies on top.
void PaintSurface() {
  if (!D.backBuffer) return;  // no display: nothing to draw into
  CCamera* camera = RenderState.currentCamera;
  CDDSurface* target = camera ? camera->renderSurface : nullptr;
  if (D.Direct3DActive) {
    if (target) {
      RenderFrame();
      target->Draw();
      if (D.hud.Reticle) D.hud.Reticle->Draw();
    } else {
      DDClearBackBuffer(9);
      RenderFrame();
    }
    return;
  }
  if (target) {
    target->Clear();
    // Locking yields both the pixels and the row pitch that the renderer writes through. On
    // failure the frame is skipped.
    RenderState.pixels = target->Lock(&RenderState.pitch);
    if (!RenderState.pixels) return;
    RenderFrame();
    target->Unlock();
    RenderState.pixels = nullptr;  // the surface's memory is the frame's only while it is locked
    target->Draw();
    if (D.hud.Reticle) D.hud.Reticle->Draw();
    return;
  }
  // The clear is a blit and so has to come before the lock, during which the surface cannot be
  // blitted.
  DDClearBackBuffer(9);
  IDirectDrawSurface* surface = D.paintSurface ? D.paintSurface : D.backBuffer;
  DDSURFACEDESC desc;
  if (!LockForPaint(surface, desc)) return;
  RenderState.pixels = static_cast<uint8_t*>(desc.lpSurface);
  RenderState.pitch = desc.lPitch;
  RenderFrame();
  Failed(surface->Unlock(nullptr));
  // Cleared for the same reason as above: the address is valid only between lock and unlock.
  RenderState.pixels = nullptr;
}

// The primary comes first, and if it cannot be restored yet the rest is left for a later call. The
// returned result covers the primary, paint and back surfaces; failures among the HUD surfaces
// reach only lastResult.
HRESULT DDRestoreSurfaces() {
  HudSurfaces& h = D.hud;
  if (!D.primary) return DD_OK;
  HRESULT result = D.lastResult = D.primary->Restore();
  if (result != DD_OK) return result;
  if (D.paintSurface) result = D.lastResult = D.paintSurface->Restore();
  // In a window the back buffer is a surface of its own, not part of the primary:
  // left lost, the next lock would find it lost for ever.
  if (!fullScreen && D.backBuffer && D.backBuffer != D.paintSurface)
    result = D.lastResult = D.backBuffer->Restore();
  if (D.Direct3DActive) RestoreAllTextures();
  auto restore = [](CDDSurface* s) {
    if (s) D.lastResult = s->Restore();
  };
  // Restoring gives the memory back but not the old picture, so these surfaces are also drawn
  // again at once.
  auto restoreAndDraw = [](CDDSurface* s) {
    if (!s) return;
    D.lastResult = s->Restore();
    s->Draw();
  };
  // The texts redraw their current strings from RestoreContents.
  restore(D.fpsText);
  restore(h.ClockText);
  restore(h.SpeedMeter);
  restore(h.PassMeter);
  restore(h.Radar);
  restoreAndDraw(h.LogoBorderA);
  restoreAndDraw(h.LogoA);
  restoreAndDraw(h.LogoBorderB);
  restoreAndDraw(h.LogoB);
  for (CDDSurface* bar : h.DamageBars) restore(bar);
  restoreAndDraw(h.NetworkIcon);
  restoreAndDraw(h.Reticle);
  restore(h.ShotPowerMeter);
  restore(h.ScoreTextA);
  restore(h.ScoreTextB);
  restoreAndDraw(h.PeriodBorder);
  restoreAndDraw(h.MessageBorder);
  restoreAndDraw(h.PeriodLight);
  restore(h.MultiplierText);
  for (CDDSurface* indicator : D.rokIndicators) restore(indicator);
  restore(D.pauseText);
  return result;
}

// Goes from the dependent objects to the ones they rest on: Direct3D first, as its device sits on
// the back buffer, then the surfaces, and the DirectDraw object after the HUD surfaces. Pointers
// are nulled, so DDInitFailed can call it at any stage of start-up.
void DDReleaseAll() {
  RemoveFontResource(HudFontFile);
  HudSurfaces& h = D.hud;
  if (D.gameDDraw) D3DReleaseAll();
  // Full screen the flip chain owns its back buffer, the paint surface included; in a
  // window the back buffer is a surface of its own.
  if (fullScreen && D.paintSurface == D.backBuffer) D.paintSurface = nullptr;
  // In a window, a shared surface is forgotten under one name and released once under the other.
  if (D.paintSurface == D.backBuffer) D.backBuffer = nullptr;
  Release(D.paintSurface);
  if (D.clipper) {
    while (D.clipper->Release() > 0) {
    }
    D.clipper = nullptr;
  }
  if (!fullScreen) Release(D.backBuffer);
  Release(D.primary);
  D.backBuffer = nullptr;
  Delete(D.fpsText);
  Delete(h.ClockText);
  Delete(h.ScoreTextA);
  Delete(h.ScoreTextB);
  Delete(h.SpeedMeter);
  Delete(h.PassMeter);
  Delete(h.ShotPowerMeter);
  for (CDDSurface*& bar : h.DamageBars) Delete(bar);
  Delete(h.Radar);
  Delete(h.LogoBorderA);
  Delete(h.LogoA);
  Delete(h.LogoBorderB);
  Delete(h.LogoB);
  Delete(h.NetworkIcon);
  Delete(h.ShotCameraFrame);
  Delete(h.Reticle);
  Delete(h.PeriodBorder);
  Delete(h.MessageBorder);
  Delete(h.MessageText);
  Delete(h.PeriodLight);
  Delete(h.MultiplierText);
  for (CDDSurface*& indicator : D.rokIndicators) Delete(indicator);
  Delete(D.pauseText);
  Release(D.ddraw);
  D.gameDDraw = nullptr;
  // Has to stand between these steps: it needs the saved mode, deleted next, and Direct3DActive,
  // cleared last.
  DDSetDisplayMode(1);
  Delete(D.savedDesktopMode);
  // The device went with the rest: drawing after this takes the software road.
  D.Direct3DActive = false;
}

// The description is reset even when the surface is null, so after a false result it holds no old
// values.
bool GetSurfaceDesc(IDirectDrawSurface* surface, DDSURFACEDESC* desc) {
  *desc = DDSURFACEDESC{};
  desc->dwSize = sizeof *desc;
  return surface && !Failed(surface->GetSurfaceDesc(desc));
}

// Copies the surface's raw pixels into a 16 bit bitmap with 5-6-5 masks, so the colours hold for a
// surface of that layout. The caller owns the bitmap and must delete it; null means that nothing
// was copied.
HBITMAP CopySurfaceToDib(IDirectDrawSurface* surface) {
  if (!surface || D.modeWidth <= 0 || D.modeHeight <= 0) return nullptr;
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = D.modeWidth;
  info.header.biHeight = -D.modeHeight;  // top-down, as the surface's rows
  info.header.biPlanes = 1;
  info.header.biBitCount = 16;
  info.header.biCompression = BI_BITFIELDS;
  info.masks[0] = 0xF800;
  info.masks[1] = 0x07E0;
  info.masks[2] = 0x001F;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) return nullptr;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (Failed(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
    DeleteObject(dib);
    return nullptr;
  }
  // Bitmap rows are padded to 4 bytes: a width of 641 takes 1282 bytes and is stored as 1284.
  const size_t dibRow = (static_cast<size_t>(D.modeWidth) * 2 + 3) & ~size_t{3};
  // The smaller of both row lengths and row counts is copied, so neither side is overrun when the
  // surface and the mode differ in size.
  const size_t row = std::min(dibRow, static_cast<size_t>(desc.ddpfPixelFormat.dwRGBBitCount / 8) * desc.dwWidth);
  const int rows = std::min(D.modeHeight, static_cast<int>(desc.dwHeight));
  for (int y = 0; y < rows; ++y)
    std::memcpy(static_cast<uint8_t*>(bits) + y * dibRow, static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch,
                row);
  surface->Unlock(nullptr);
  return dib;
}

// For a secondary card only: puts the game's last picture onto the desktop screen, so that windows
// shown there have it behind them.
void SaveScreenToWindow() {
  if (D.usingPrimaryDisplay) return;
  InvalidateRect(mainWindow, nullptr, FALSE);
  HBITMAP copy = CopySurfaceToDib(D.primary);
  if (!copy) return;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, copy);
  BitBlt(screen, 0, 0, D.modeWidth, D.modeHeight, memory, 0, 0, SRCCOPY);
  // The copy must be deselected before it is deleted, because GDI will not delete a bitmap that a
  // device context still holds.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  DeleteObject(copy);
}

// Full-screen flipping can leave the surface that GDI draws on hidden, so it is brought to the
// front before a dialog or menu appears. True also means that nothing needed doing.
bool DDShowGdi(bool show) {
  if (!show || !D.gameDDraw || !fullScreen) return true;
  if (theApp.RequestedScreen == kScreenRunning) SaveScreenToWindow();
  return !Failed(D.gameDDraw->FlipToGDISurface());
}

void DDRepaintWindow(HWND window, bool windowed) {
  if (!windowed || !D.primary || !D.backBuffer || !window || !IsWindow(window) || !DesktopModeUnchanged()) return;
  RECT outer{}, frame{0, 0, 0, 0};
  GetWindowRect(window, &outer);
  // Adjusting an empty rectangle gives the frame's thickness on each side. With -4,-24,4,4 and a
  // window at 100,100,748,608, the client area comes out as 104,124,744,604, which is 640x480.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)), GetMenu(window) != nullptr,
                     static_cast<DWORD>(GetWindowLong(window, GWL_EXSTYLE)));
  RECT client{outer.left - frame.left, outer.top - frame.top, outer.right - frame.right, outer.bottom - frame.bottom};
  // After a loss the surfaces are restored but this repaint is not repeated; the picture returns
  // with the next one.
  if (Failed(D.primary->Blt(&client, D.backBuffer, nullptr, DDBLT_WAIT, nullptr)) && D.lastResult == DDERR_SURFACELOST)
    DDRestoreSurfaces();
}
