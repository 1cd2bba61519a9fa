// The one DirectDraw display of the game: device and mode set-up, the primary, the
// back buffer and (in a window) the clipper, clearing and presenting the frame,
// restoring after a surface loss and releasing at shut-down. Main thread only.
#pragma once

#include <cstdint>

#include "host/ddraw.h"
#include "host/windows.h"

class CDDSurface;

struct DisplayModeEntry {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;  // 8 or 16
  int32_t unused = 0;
};

// The heads-up display's surface objects; the front end creates and places them,
// the display restores and deletes them. A null slot is skipped.
struct HudSurfaces {
  CDDSurface* ScoreTextA = nullptr;
  CDDSurface* ScoreTextB = nullptr;
  CDDSurface* ClockText = nullptr;
  CDDSurface* MultiplierText = nullptr;
  CDDSurface* SpeedMeter = nullptr;
  CDDSurface* DamageBars[4] = {};  // team A, team A, team B, team B
  CDDSurface* NetworkIcon = nullptr;
  int32_t MessageShown = 0;
  CDDSurface* MessageBorder = nullptr;
  CDDSurface* MessageText = nullptr;
  CDDSurface* LogoBorderA = nullptr;
  CDDSurface* LogoBorderB = nullptr;
  CDDSurface* LogoA = nullptr;
  CDDSurface* LogoB = nullptr;
  CDDSurface* ShotCameraFrame = nullptr;
  CDDSurface* Reticle = nullptr;
  CDDSurface* PassMeter = nullptr;
  CDDSurface* ShotPowerMeter = nullptr;
  CDDSurface* Radar = nullptr;
  CDDSurface* PeriodBorder = nullptr;
  CDDSurface* PeriodLight = nullptr;
};

struct SavedDesktopMode {
  int32_t width, height, depth;
};

constexpr int kDisplayModeSlots = 50;
constexpr int kRenderWidth = 640;
constexpr int kRenderHeight = 480;

struct DisplayStateRecord {
  IDirectDraw* ddraw = nullptr;
  IDirectDraw* gameDDraw = nullptr;  // set once DDInit succeeded: the display exists
  IDirectDrawSurface* primary = nullptr;
  IDirectDrawSurface* backBuffer = nullptr;
  IDirectDrawSurface* paintSurface = nullptr;  // the back buffer when it lives in system memory
  IDirectDrawClipper* clipper = nullptr;       // window only
  bool usingPrimaryDisplay = true;
  GUID deviceGuid{};  // of the separate 3D accelerator, when one was kept
  DDCAPS hwCaps{};
  DDCAPS helCaps{};
  DisplayModeEntry modes[kDisplayModeSlots];
  int32_t modeCount = 0;
  int32_t defaultModeIndex = 0;
  DisplayModeEntry currentModeEntry;
  int32_t modeWidth = kRenderWidth;
  int32_t modeHeight = kRenderHeight;
  int32_t modeDepth = 8;
  int32_t renderWidth = kRenderWidth;
  int32_t renderHeight = kRenderHeight;
  int32_t desktopWidth = 0;
  int32_t desktopHeight = 0;
  int32_t desktopDepth = 0;
  SavedDesktopMode* savedDesktopMode = nullptr;
  int32_t bufferCount = 0;
  bool backBufferInSystemMemory = false;
  bool destColorKeying = false;
  uint32_t whitePixel = 255;
  uint32_t videoMemoryTotal = 0;
  bool Direct3DActive = false;
  HRESULT lastResult = DD_OK;
  HudSurfaces hud;
  CDDSurface* fpsText = nullptr;
  CDDSurface* rokIndicators[8] = {};  // made with the display; not drawn
  CDDSurface* pauseText = nullptr;    // under the clock while paused
};
extern DisplayStateRecord DisplayState;

bool DDInit(HPALETTE palette);
bool DDCreateSurfaces();
void DDReleaseAll();
void DDSetDisplayMode(int restore);
HRESULT DDGetLastResult();
HRESULT DDRestoreSurfaces();
int DDClearBackBuffer(int paletteIndex);
// The pixel value GDI writes for the colour on the surface; the surface's first
// pixel is left as it was. 0xFFFFFFFF when the surface cannot be locked.
uint32_t MatchSurfaceColor(IDirectDrawSurface* surface, COLORREF color);
// 0 on success.
HRESULT DDPresent();
void PaintSurface();
bool DDShowGdi(bool show);
void DDRepaintWindow(HWND window, bool windowed);

void InitDisplayGlobals();
BOOL CALLBACK EnumDDDevicesCallback(GUID* guid, LPSTR description, LPSTR name, LPVOID context);
bool RecordDesktopMode();
bool DesktopModeUnchanged();
bool ReadDDCaps();
DWORD GetTotalVideoMemory();
void SetWindowedDepth(int depth);
void DDInitFailed(HRESULT result);
IDirectDrawSurface* CreateOffscreenSurface(int width, int height, bool systemMemory, bool transparent);
void ClearAllBuffers();
void GetVideoMemory(DWORD* total, DWORD* available);
bool GetSurfaceDesc(IDirectDrawSurface* surface, DDSURFACEDESC* desc);
void SaveScreenToWindow();
HBITMAP CopySurfaceToDib(IDirectDrawSurface* surface);
