// GDI objects and device contexts, shared by the drawing and the text code.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "host/wingdi.h"
#include "kernel/Display.h"
#include "kernel/Handles.h"

namespace host::gdi {

struct GdiObject : KernelObject {
  virtual DWORD Type() const = 0;
  bool stock = false;
};

struct PaletteObj : GdiObject {
  DWORD Type() const override { return OBJ_PAL; }
  std::vector<PALETTEENTRY> entries;
  std::vector<uint8_t> xlat;  // logical entry -> system index
  bool realized = false;      // xlat came from a realisation
  uint64_t xlatVersion = 0;   // system palette version xlat was matched against
};

struct BitmapObj : GdiObject {
  DWORD Type() const override { return OBJ_BITMAP; }
  display::PixelsPtr pixels;
  bool section = false;  // a DIB section: bmBits points at its rows
};

struct BrushObj : GdiObject {
  DWORD Type() const override { return OBJ_BRUSH; }
  COLORREF color = 0;
  bool hollow = false;
};

struct PenObj : GdiObject {
  DWORD Type() const override { return OBJ_PEN; }
  COLORREF color = 0;
  bool null = false;
};

struct FontObj : GdiObject {
  DWORD Type() const override { return OBJ_FONT; }
  LOGFONTA lf{};
};

struct DcObj : GdiObject {
  enum Kind { kWindow, kMemory, kSurface };
  DWORD Type() const override { return kind == kMemory ? OBJ_MEMDC : OBJ_DC; }
  Kind kind = kMemory;
  HWND window = nullptr;  // window DCs
  display::PixelsPtr surface;  // surface DCs
  std::function<const PALETTEENTRY*()> surfacePalette;
  std::shared_ptr<BitmapObj> bitmap;  // memory DCs
  std::shared_ptr<PaletteObj> palette;
  std::shared_ptr<FontObj> font;
  std::shared_ptr<BrushObj> brush;
  std::shared_ptr<PenObj> pen;
  HBITMAP bitmapHandle = nullptr;
  HPALETTE paletteHandle = nullptr;
  HFONT fontHandle = nullptr;
  HBRUSH brushHandle = nullptr;
  HPEN penHandle = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP;
  POINT current{};
};

// Where a DC draws: pixels, the drawing origin inside them and the clip size.
// A pixel's device value is a system index at 8 bits and a 5:6:5 word at 16.
struct View {
  display::Pixels* px = nullptr;
  int ox = 0, oy = 0;
  int width = 0, height = 0;
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  bool Wide() const { return px->depth == 16; }
  uint8_t* At(int x, int y) const { return px->Row(oy + y) + (ox + x) * (Wide() ? 2 : 1); }
  uint32_t Get(int x, int y) const {
    const uint8_t* p = At(x, y);
    return Wide() ? uint32_t(p[0] | p[1] << 8) : *p;
  }
  void Put(int x, int y, uint32_t v) const {
    uint8_t* p = At(x, y);
    p[0] = static_cast<uint8_t>(v);
    if (Wide()) p[1] = static_cast<uint8_t>(v >> 8);
  }
};

std::shared_ptr<DcObj> LookupDc(HDC dc);
View ViewOf(DcObj& dc);
bool IsWide(DcObj& dc);  // draws 5:6:5 words
void Drawn(DcObj& dc);  // after drawing: a window's picture changed
uint32_t DeviceIndex(DcObj& dc, COLORREF color);
COLORREF ColourOfIndex(DcObj& dc, uint32_t value);
void FillView(const View& v, RECT r, uint32_t value);  // clipped; right and bottom excluded

}  // namespace host::gdi
