// The DirectDraw display: full screen at 640x480 in 8 bits, one primary surface with no
// back buffer, a 256-entry palette, and the row table through which play-area row y
// lands on surface row y + 24. The rows above and below the play area are borders.
#pragma once

#include <cstdint>

#include "host/ddraw.h"
#include "host/windows.h"
#include "platform/ClipRects.h"

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kPlayAreaTop = 24;
constexpr int kPlayAreaRows = 432;
constexpr int kMaxDisplayModes = 50;

struct DisplayMode {
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;
};

extern LPDIRECTDRAW DirectDrawObject;
extern LPDIRECTDRAWSURFACE FrontSurface;
extern LPDIRECTDRAWCLIPPER FrontClipper;
extern LPDIRECTDRAWPALETTE DisplayPalette;
// What was last sent to the palette, all black at start.
extern PALETTEENTRY PaletteEntries[256];
extern DisplayMode DesktopMode;
// Sorted by bits per pixel, then width, then height, each descending.
extern DisplayMode DisplayModes[kMaxDisplayModes];
extern int DisplayModeCount;
extern int CurrentModeNumber;  // 1-based place in DisplayModes; 0: not listed
extern int32_t SurfacePitch;
extern int32_t ScreenRowTable[kPlayAreaRows];  // (y + 24) * pitch
// The surface address while CopyRectToScreen holds the lock.
extern uint8_t* ScreenSurface;

// 1 when the DirectDraw object, the desktop mode and the mode list are there.
int InitDirectDraw();
// 1 when the window has the display mode and a front surface.
int SetupDisplay(HWND window, int width, int height, int bits);
void ClearSurfaces();
// Releases the front surface and its clipper; with `full` also the palette and the
// DirectDraw object, which returns the display to the desktop mode.
void ReleaseDirectDraw(int full);
void InitPalette();
void BuildRowTable(int32_t pitch);
// Entries start to start + count - 1 from 0x00BBGGRR colours; all 256 are sent.
void SetPaletteRange(int start, int count, const uint32_t* colours);
// Before a message box: an all-black palette becomes a grey ramp so the box is readable.
void RestorePaletteForMessage();

// The lock CopyRectToScreen takes, for a caller that sends the rectangle's rows itself
// with CopyChangedRows: false when there is no surface to send to (nothing locked).
bool BeginScreenRect(const ClipRect& rect);
void EndScreenRect();
void CopyRectToScreen(const ClipRect& rect);
void ForwardRectToScreen(const ClipRect& rect);
void UpdateScreenRect(const ClipRect& rect);
// Rows 24-479 to colour 0.
void ClearScreenSurface();
// Rows 0-23 and 456-479 to colour 0.
void ClearScreenBorders();
