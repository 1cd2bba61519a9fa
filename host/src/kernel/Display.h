// The display model shared by DirectDraw and GDI: 8-bit pixel buffers, the system
// (hardware) palette, each top-level window's picture, and presentation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/wingdi.h"
#include "host/wintypes.h"

struct IDirectDrawSurface;

namespace host::display {

// 8-bit palette indices, 16-bit RGB 5:6:5 words (a 16-bit mode), or 4-bit indices two
// a byte, the first in the low nibble (textures only). Rows are `pitch`
// bytes apart; a bottom-up DIB section has a negative step from row 0 to row 1 in its
// own bits, so rows are reached through Row().
struct Pixels {
  int width = 0;
  int height = 0;
  int depth = 8;           // bits a pixel: 4, 8 or 16
  int pitch = 0;           // bytes from one row to the next in memory
  ptrdiff_t first = 0;     // offset of row 0
  ptrdiff_t step = 0;      // offset from row y to row y+1 (pitch or -pitch)
  std::vector<uint8_t> bytes;

  Pixels() = default;
  Pixels(int w, int h, int rowPitch = 0, bool bottomUp = false, int bits = 8);
  int BytesPerPixel() const { return depth / 8; }  // 0 for 4-bit
  uint8_t* Row(int y) { return bytes.data() + first + step * y; }
  const uint8_t* Row(int y) const { return bytes.data() + first + step * y; }
};
using PixelsPtr = std::shared_ptr<Pixels>;

// ---- colours
struct Rgb {
  uint8_t r, g, b;
};
// Index of the nearest colour (exact first, then least squared distance, lowest index on ties).
int Nearest(const Rgb* table, int count, Rgb c);
int NearestIn(const PALETTEENTRY* table, int count, Rgb c);
inline Rgb RgbOf(COLORREF c) { return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)}; }
inline uint16_t RgbTo565(Rgb c) { return uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); }
// A 5:6:5 word as 0x00RRGGBB, each field widened by repeating its top bits.
inline uint32_t Rgb565ToRgb(uint16_t v) {
  uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// ---- the system palette: what the screen shows each index as
const PALETTEENTRY* SystemPalette();  // 256 entries
void SetSystemEntries(int start, int count, const PALETTEENTRY* entries);  // then re-present
uint64_t SystemVersion();  // grows with each change of the system palette
bool StaticsInUse();  // SYSPAL_STATIC: 0-9 and 246-255 are fixed
void SetStaticsInUse(bool on);
const PALETTEENTRY* StaticColours();  // the 20 static colours in system order (0-9 then 246-255)
int StaticIndex(int i);               // system index of static colour i (0..19)
// Free system entries for realisation: 10-245 with statics, 1-254 without.
int FirstFree();
int LastFree();

// ---- windows
// Where a window's client area lies: the top-level window that shows it, and its
// offset and size inside that window's client picture.
struct Place {
  HWND top = nullptr;
  int x = 0, y = 0;
  int width = 0, height = 0;
  int screenX = 0, screenY = 0;  // the client area's origin on the screen
};
Place PlaceOf(HWND window);
// The top-level window's picture that GDI draws into (its client size).
PixelsPtr WindowStore(HWND top);
// What a top-level window shows: normally its store; a DirectDraw primary in
// exclusive mode shows its front buffer instead. Null gives back the store.
void SetShown(HWND top, PixelsPtr shown);
// The store becomes `pixels` (a primary's GDI buffer), or a fresh store when null.
void SetStore(HWND top, PixelsPtr pixels);
// Marks a window's picture as drawn on; it is presented at the next Present or read.
void MarkDrawn(HWND top);
// Presents a top-level window's picture: snapshot of pixels and palette, then the
// window system is told.
void Present(HWND top);
// As Present, when only `changed` of `pixels` differs from what was presented last: if
// the window shows those pixels, the rest of the last presentation is kept.
void PresentChanged(HWND top, const Pixels* pixels, const RECT& changed);
// Presented parts are copied when a picture is read, not at each present: this copies
// every part still waiting, for a change to shown pixels that no present follows.
void SettlePresented();
// Re-presents every window (the palette changed).
void PresentAll();
// A destroyed top-level window's picture goes; screenshots fall back to the shown
// window presented before it, or keep its last picture when no other is shown.
void ForgetWindow(HWND top);

// ---- the refresh: a vertical blank every kRefreshUs on the host's clock (60 Hz)
constexpr uint64_t kRefreshUs = 16667;
uint64_t NextBlank(uint64_t now);  // the first blank after `now`
// Returns at the next blank (WaitForVerticalBlank).
void AwaitBlank();
// A flip, or a new picture for a window: the screen shows one a refresh, so this
// waits for the blank that shows the one before, while that is still to come.
void AwaitRefresh();
// A present of a top-level window; those of the main window are counted and logged
// ("fps <n>") once a second of the host's clock.
void CountPresent(HWND top);
void ClockRead(uint64_t now);  // the clock was read: log the seconds that ended
void ResetRefresh();

// ---- the display mode (DirectDraw and ChangeDisplaySettings share it)
struct Mode {
  int width = 640;
  int height = 480;
  int bpp = 8;
};
Mode CurrentMode();
void SetMode(const Mode& m);
Mode DesktopMode();
// The top-level window whose program took the screen (exclusive level, a mode set),
// null when none did; the window system is told when it changes.
void SetScreenHolder(HWND top);

// ---- surface DCs: GDI drawing into a DirectDraw surface's pixels, matching colours
// against the palette the surface shows with.
HDC CreateSurfaceDc(PixelsPtr pixels, std::function<const PALETTEENTRY*()> palette);
void DeleteSurfaceDc(HDC dc);

// ---- Direct3D's reach into DirectDraw objects and surfaces
// True when a test asked this named call to fail (counted down once per call).
bool FailingCall(const char* call);
PixelsPtr SurfacePixels(IDirectDrawSurface* surface);
// The palette a surface's indices show with (its own, the primary's, or the system's).
const PALETTEENTRY* SurfacePalette(IDirectDrawSurface* surface);
DWORD SurfaceCaps(IDirectDrawSurface* surface);
// The program drew into the surface behind DirectDraw's back (a device's Execute).
void SurfaceWritten(IDirectDrawSurface* surface);
HRESULT QueryDirect3D(bool hardware, LPVOID* out);
HRESULT QueryDirect3DDevice(IDirectDrawSurface* target, REFIID driver, bool hardware, LPVOID* out);
HRESULT QueryDirect3DTexture(IDirectDrawSurface* surface, LPVOID* out);
void ResetDirect3D();

// Resets the whole display model (tests).
void Reset();
void ResetGdi();
void ResetDirectDraw();
void ResetFonts();

// ---- drawing helpers shared by DirectDraw and GDI
// Clips a copy rectangle: dest (dx,dy,w,h) in a target of tw x th, with a source
// origin moved along. False when nothing remains.
bool ClipCopy(int& dx, int& dy, int& w, int& h, int& sx, int& sy, int tw, int th, int sw, int sh);

}  // namespace host::display
