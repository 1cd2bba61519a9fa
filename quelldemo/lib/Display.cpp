/*
 * Draws 8-bit pixels in memory and owns the DirectDraw surfaces they end up on. OpenDisplay builds
 * the surfaces and palette for full screen or a window; LockBackBuffer then obtains the pixel
 * address and pitch, and SetDrawingTarget stores them and rebuilds RowTable, through which the
 * drawing functions find their rows. Drawing into the back buffer belongs between LockBackBuffer
 * and UnlockBackBuffer, but SetDrawingTarget can point the same functions at other memory. Blits
 * are clipped to the screen, and shapes carry their size in a four-byte header ahead of the
 * pixels.
 */
#include "lib/Display.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lib/Memory.h"
#include "lib/Numbers.h"
#include "lib/Palette.h"
#include "lib/ResourceFile.h"

int ScreenWidth = 640, ScreenHeight = 480;
bool FullScreen = true;
uint8_t* DrawingTarget = nullptr;
int32_t DrawingPitch = 640;
uint32_t RowTable[kRowTableSize] = {};
bool BackBufferLocked = false;
HWND DisplayWindow = nullptr;
LPDIRECTDRAW DirectDrawObject = nullptr;
LPDIRECTDRAWSURFACE FrontSurface = nullptr;
LPDIRECTDRAWSURFACE BackSurface = nullptr;
LPDIRECTDRAWPALETTE DisplayPalette = nullptr;
LPDIRECTDRAWCLIPPER DisplayClipper = nullptr;

namespace {

// Low byte first, read bytewise so that p needs no alignment: 0x40, 0x01 gives 320.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Rows past the end of RowTable have no offset, so a taller screen is drawn just down to that
// limit.
int ClipHeight() { return std::min(ScreenHeight, kRowTableSize); }

uint8_t* Row(int y) { return DrawingTarget + RowTable[y]; }

bool Inside(int x, int y, int w, int h) {
  return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= ScreenWidth && y + h <= ClipHeight();
}

// Clips a source rectangle of pitch w + skip to the screen; false when nothing stays.
bool ClipBlit(int& x, int& y, int& w, int& h, int& skip, const uint8_t*& source) {
  if (!DrawingTarget || w <= 0 || h <= 0 || x >= ScreenWidth || y >= ClipHeight()) return false;
  // Taken before w and skip change, since the rows skipped above the screen are full source rows.
  int pitch = w + skip;
  if (y < 0) {
    if (-y >= h) return false;
    source += static_cast<ptrdiff_t>(-y) * pitch;
    h += y;
    y = 0;
  }
  // What w loses skip gains, which keeps w + skip equal to the source pitch: x = -3 with w = 10
  // and skip = 0 becomes x = 0, w = 7, skip = 3, and source moves on by 3.
  if (x < 0) {
    if (-x >= w) return false;
    source += -x;
    skip += -x;
    w += x;
    x = 0;
  }
  if (x + w > ScreenWidth) {
    skip += x + w - ScreenWidth;
    w = ScreenWidth - x;
  }
  if (y + h > ClipHeight()) h = ClipHeight() - y;
  return true;
}

// Colour 0 is transparent. The rectangle must be clipped already, as the rows are written without
// a bounds test.
void BlitTransparentRows(int x, int y, int w, int h, int skip, const uint8_t* source) {
  for (int r = 0; r < h; ++r, source += w + skip) {
    uint8_t* out = Row(y + r) + x;
    int c = 0;
    for (; c + 1 < w; c += 2) {  // pairs: most of a shape is either all set or all clear
      uint8_t a = source[c], b = source[c + 1];
      if ((a | b) == 0) continue;
      if (a) out[c] = a;
      if (b) out[c + 1] = b;
    }
    if (c < w && source[c]) out[c] = source[c];
  }
}

void BlitOpaqueRows(int x, int y, int w, int h, int skip, const uint8_t* source) {
  for (int r = 0; r < h; ++r, source += w + skip) std::memcpy(Row(y + r) + x, source, static_cast<size_t>(w));
}

bool g_displayOpen = false;
uint8_t* g_backMemory = nullptr;  // where the back buffer was last locked
bool g_positionRemembered = false;
POINT g_rememberedPosition = {0, 0};

// Clearing the pointer makes a second release do nothing, which lets ReleaseDisplay run when
// little or nothing was created.
template <typename T>
void ReleaseObject(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

void Require(HRESULT result, const char* message) {
  if (result != DD_OK) FatalLibraryError(message);
}

// Client area width x height, the frame of a window that can be moved and sized,
// kept inside the desktop's work area.
void PlaceWindow(int width, int height) {
  HWND w = DisplayWindow;
  LONG_PTR style = GetWindowLong(w, GWL_STYLE);
  style = (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX;
  SetWindowLong(w, GWL_STYLE, style);
  RECT frame = {0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(style), GetMenu(w) != nullptr,
                     static_cast<DWORD>(GetWindowLong(w, GWL_EXSTYLE)));
  // frame now includes the borders, with left and top usually negative, so the outer size is the
  // difference: borders of 4 around 640 give -4 to 644, thus 648.
  SetWindowPos(w, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  POINT at = g_rememberedPosition;
  if (!g_positionRemembered) {
    RECT now;
    GetWindowRect(w, &now);
    at = POINT{now.left, now.top};
  }
  RECT work;
  if (SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
    if (at.x < work.left) at.x = work.left;
    if (at.y < work.top) at.y = work.top;
  }
  SetWindowPos(w, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void OpenDisplay(int width, int height, int bits, bool fullScreen) {
  // FullScreen still holds the old mode here. The position of an open window must be saved before
  // the new settings and PlaceWindow replace it.
  if (g_displayOpen && !FullScreen && DisplayWindow) {
    RECT r;
    if (GetWindowRect(DisplayWindow, &r)) {
      g_rememberedPosition = POINT{r.left, r.top};
      g_positionRemembered = true;
    }
  }
  ReleaseDisplay();
  ScreenWidth = width;
  ScreenHeight = height;
  FullScreen = fullScreen;
  if (!fullScreen) PlaceWindow(width, height);
  SetProtectedPaletteRange(fullScreen);

  Require(DirectDrawCreate(nullptr, &DirectDrawObject, nullptr), "Couldn't create the direct draw buffer\n");
  g_displayOpen = true;
  Require(DirectDrawObject->SetCooperativeLevel(
              DisplayWindow, fullScreen ? DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWMODEX : DDSCL_NORMAL),
          "Couldn't set direct draw cooperative level\n");
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  if (fullScreen) {
    Require(DirectDrawObject->SetDisplayMode(width, height, bits), "Couldn't set direct draw display mode\n");
    DDCAPS caps = {};
    caps.dwSize = sizeof caps;
    DirectDrawObject->GetCaps(&caps, nullptr);
    // For 8 bits this is 8 * 131072 = 1048576 bytes. A card reporting more video memory, at a
    // width up to 640, gets two back buffers, else one; three 640 x 480 pages take 921600 bytes.
    uint64_t twoPages = static_cast<uint64_t>(bits / 8 * 8) * 131072;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = width <= 640 && twoPages < caps.dwVidMemTotal ? 2 : 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    Require(DirectDrawObject->CreateSurface(&desc, &FrontSurface, nullptr), "Couldn't create the frontbuffer surface\n");
    DDSCAPS back = {DDSCAPS_BACKBUFFER};
    Require(FrontSurface->GetAttachedSurface(&back, &BackSurface), "Couldn't get attached surface on the front buffer\n");
  } else {
    // A window shares the primary surface with the desktop and cannot flip. Its back buffer is a
    // separate offscreen surface, and the clipper limits blits to the visible part of the window.
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    Require(DirectDrawObject->CreateSurface(&desc, &FrontSurface, nullptr), "Couldn't create the frontbuffer surface\n");
    DDSURFACEDESC off = {};
    off.dwSize = sizeof off;
    off.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    off.dwWidth = static_cast<DWORD>(width);
    off.dwHeight = static_cast<DWORD>(height);
    off.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    Require(DirectDrawObject->CreateSurface(&off, &BackSurface, nullptr), "Couldn't create the backbuffer for window\n");
    Require(DirectDrawObject->CreateClipper(0, &DisplayClipper, nullptr), "Couldn't create clipper\n");
    Require(DisplayClipper->SetHWnd(0, DisplayWindow), "Couldn't set clipper hwnd\n");
    Require(FrontSurface->SetClipper(DisplayClipper), "Couldn't set clipper for frontbuffer\n");
  }
  PALETTEENTRY entries[256];
  // PC_RESERVED marks entries whose colours may change, so that the system does not match other
  // windows' colours to them.
  for (int i = 0; i < 256; ++i) {
    entries[i] = PALETTEENTRY{CurrentPalette[3 * i], CurrentPalette[3 * i + 1], CurrentPalette[3 * i + 2],
                              static_cast<BYTE>(i >= PaletteFirstFree && i < PaletteEndFree ? PC_RESERVED : 0)};
  }
  Require(DirectDrawObject->CreatePalette(DDPCAPS_8BIT, entries, &DisplayPalette, nullptr), "Couldn't create the palette\n");
  FrontSurface->Restore();
  FrontSurface->SetPalette(DisplayPalette);

  // A trial lock makes an unusable back buffer fail here instead of at the first frame. It sets no
  // DrawingTarget; LockBackBuffer does that.
  DDSURFACEDESC test = {};
  test.dwSize = sizeof test;
  Require(BackSurface->Lock(nullptr, &test, DDLOCK_WAIT, nullptr), "I could not lock the backbuffer!\n");
  BackSurface->Unlock(nullptr);
}

void ReleaseDisplay() {
  // The lock must end while the surface exists. A DrawingTarget set to other memory is kept, and
  // the DirectDraw object goes last, after what it created.
  if (BackBufferLocked) UnlockBackBuffer();
  if (DrawingTarget && DrawingTarget == g_backMemory) DrawingTarget = nullptr;  // it goes with the surface
  g_backMemory = nullptr;
  ReleaseObject(DisplayClipper);
  ReleaseObject(BackSurface);
  ReleaseObject(DisplayPalette);
  ReleaseObject(FrontSurface);
  ReleaseObject(DirectDrawObject);
  g_displayOpen = false;
}

void LockBackBuffer() {
  if (BackBufferLocked || !BackSurface) return;
  // A back buffer made as part of a flip chain cannot be restored by itself; restoring the front
  // surface brings back the chain.
  if (BackSurface->IsLost() == DDERR_SURFACELOST && BackSurface->Restore() != DD_OK) FrontSurface->Restore();
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  Require(BackSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), "Can't lock the back buffer bits!\n");
  g_backMemory = static_cast<uint8_t*>(desc.lpSurface);
  SetDrawingTarget(g_backMemory, desc.lPitch);
  BackBufferLocked = true;
}

void UnlockBackBuffer() {
  if (!BackBufferLocked) return;
  BackSurface->Unlock(nullptr);
  BackBufferLocked = false;
}

void SendPaletteToDisplay(int first, int count) {
  if (!DisplayPalette || count <= 0) return;
  PALETTEENTRY entries[256];
  for (int i = 0; i < count; ++i) {
    // entries is filled from 0 while the palette is read from first; first + count may be at most
    // 256.
    const uint8_t* c = CurrentPalette + 3 * (first + i);
    entries[i] = PALETTEENTRY{c[0], c[1], c[2], PC_RESERVED};
  }
  bool locked = BackBufferLocked;
  if (locked) UnlockBackBuffer();
  DisplayPalette->SetEntries(0, static_cast<DWORD>(first), static_cast<DWORD>(count), entries);
  // The new lock may place the buffer elsewhere, so pointers into it must not be kept across this
  // call.
  if (locked) LockBackBuffer();
}

void BuildRowTable() {
  for (int r = 0; r < kRowTableSize; ++r) RowTable[r] = static_cast<uint32_t>(r * DrawingPitch);
}

void SetDrawingTarget(uint8_t* pixels, int32_t pitch) {
  DrawingTarget = pixels;
  DrawingPitch = pitch;
  BuildRowTable();
}

void CopyRectOpaque(int x, int y, int width, int height, const uint8_t* source) {
  BlitOpaque(x, y, width, height, 0, source);
}

void FillScreenRect(int x, int y, int width, int height, uint8_t colour) {
  if (!DrawingTarget) return;
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // The 64-bit sums cannot overflow for huge sizes. With x = -10 and width = 30 the span is 0 to
  // 20; a negative width leaves x1 <= x0 and draws nothing.
  int x1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + width, ScreenWidth));
  int y1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + height, ClipHeight()));
  if (x1 <= x0 || y1 <= y0) return;
  for (int r = y0; r < y1; ++r) std::memset(Row(r) + x0, colour, static_cast<size_t>(x1 - x0));
}

void ClearScreenTo(uint8_t colour) { FillScreenRect(0, 0, ScreenWidth, ScreenHeight, colour); }

void PlotPixel(int x, int y, uint8_t colour) {
  if (DrawingTarget && x >= 0 && y >= 0 && x < ScreenWidth && y < ClipHeight()) Row(y)[x] = colour;
}

void BlitTransparent(int x, int y, int width, int height, int sourceSkip, const uint8_t* source) {
  if (!DrawingTarget) return;
  if (!Inside(x, y, width, height) && !ClipBlit(x, y, width, height, sourceSkip, source)) return;
  BlitTransparentRows(x, y, width, height, sourceSkip, source);
}

void BlitOpaque(int x, int y, int width, int height, int sourceSkip, const uint8_t* source) {
  if (!DrawingTarget) return;
  if (!Inside(x, y, width, height) && !ClipBlit(x, y, width, height, sourceSkip, source)) return;
  BlitOpaqueRows(x, y, width, height, sourceSkip, source);
}

void BlitTransparentClipped(int x, int y, int width, int height, const uint8_t* source) {
  int skip = 0;
  if (!ClipBlit(x, y, width, height, skip, source)) return;
  BlitTransparentRows(x, y, width, height, skip, source);
}

uint32_t ShapeWidth(const uint8_t* shape) { return Get16(shape); }
uint32_t ShapeHeight(const uint8_t* shape) { return Get16(shape + 2); }

void DrawShape(int x, int y, const uint8_t* shape) {
  BlitTransparentClipped(x, y, Get16(shape), Get16(shape + 2), shape + 4);
}

void DrawShapeOpaque(int x, int y, const uint8_t* shape) { BlitOpaque(x, y, Get16(shape), Get16(shape + 2), 0, shape + 4); }

void DrawShapeTransparent(int x, int y, const uint8_t* shape) {
  BlitTransparent(x, y, Get16(shape), Get16(shape + 2), 0, shape + 4);
}

// Two signed 16-bit offsets precede the shape: 0xFFFB is -5, so x = 100 draws at 95.
void DrawPlacedShape(int x, int y, const uint8_t* placed) {
  DrawShapeTransparent(x + static_cast<int16_t>(Get16(placed)), y + static_cast<int16_t>(Get16(placed + 2)), placed + 4);
}

void DrawPlacedShapeOpaque(int x, int y, const uint8_t* placed) {
  DrawShapeOpaque(x + static_cast<int16_t>(Get16(placed)), y + static_cast<int16_t>(Get16(placed + 2)), placed + 4);
}

// The list opens with four-byte offsets, low byte first, counted from the list's start. n must be
// in range; ShapeListEntryChecked tests it.
const uint8_t* ShapeListEntry(const uint8_t* list, uint32_t n) {
  const uint8_t* p = list + 4 * static_cast<size_t>(n);
  return list + (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool ShapeFits(const uint8_t* block, uint32_t size, uint32_t at) {
  if (static_cast<uint64_t>(at) + 4 > size) return false;
  uint64_t pixels = static_cast<uint64_t>(Get16(block + at)) * Get16(block + at + 2);
  // at + 4 cannot wrap after the first test, and pixels is 64-bit. A 10 x 10 shape at 0 needs 4 +
  // 100 = 104 bytes.
  return at + 4 + pixels <= size;
}

// shapeAt is the distance from an entry to its shape header, 4 for a placed shape. The slot is
// tested before the offset is read, and offset + shapeAt before it is narrowed to 32 bits. The
// result points to the entry, not the header.
const uint8_t* ShapeListEntryChecked(const uint8_t* list, uint32_t size, uint32_t n, uint32_t shapeAt) {
  if (static_cast<uint64_t>(n) * 4 + 4 > size) return nullptr;
  uint32_t offset = static_cast<uint32_t>(ShapeListEntry(list, n) - list);
  if (static_cast<uint64_t>(offset) + shapeAt > size) return nullptr;
  return ShapeFits(list, size, offset + shapeAt) ? list + offset : nullptr;
}

// A non-null result leaves the resource loaded and locked, and the caller must end that with
// ReleaseResource; on null, size is left untouched.
const uint8_t* LockShapeResource(uint32_t id, uint32_t* size) {
  MemHandle h = LoadResourceHandle(id, kTypeGraphics);
  if (!h) return nullptr;
  *size = GetHandleSize(h);
  return static_cast<const uint8_t*>(LockHandle(h));
}

void DrawShapeResource(int x, int y, uint32_t id) {
  uint32_t size = 0;
  const uint8_t* shape = LockShapeResource(id, &size);
  if (!shape) return;
  if (ShapeFits(shape, size, 0)) {
    DrawShape(x, y, shape);
  } else {
    char number[12];
    FormatDecimal(id, number, 0);
    ReleaseResource(id, kTypeGraphics);
    RecordLibraryError((std::string("Resource #") + number + " is not a shape\n").c_str());
    return;
  }
  ReleaseResource(id, kTypeGraphics);
}
