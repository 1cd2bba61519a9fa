// The helpers that draw: palettes, bitmaps, text, fades and window placement.
#include "shell/GdiHelpers.h"

#include <cstdlib>

#include "frontend/Rooms.h"
#include "frontend/ScreenManager.h"
#include "graphics/DibFile.h"
#include "shell/Application.h"

char hudFontFace[32] = "";

HPALETTE AppSelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
  return SelectPalette(dc, palette, forceBackground);
}
UINT AppRealizePalette(HDC dc) { return RealizePalette(dc); }

// Accepts null, so callers can pass the handle of an object that was never made.
void DeleteGdiObject(HGDIOBJ object) {
  if (object) DeleteObject(object);
}
void DeleteGdiObjectRaw(HGDIOBJ object) { DeleteObject(object); }
int GetBitmapInfo(HBITMAP bitmap, BITMAP* info) { return GetObject(bitmap, sizeof(BITMAP), info); }

// Exactly length characters are drawn, without looking for a closing zero. The alignment,
// background mode and colour stay set in the device context afterwards.
void DrawTextAt(HDC dc, COLORREF colour, int x, int y, const char* text, int length, bool largeFont) {
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  if (!largeFont) {
    TextOut(dc, x, y, text, length);
    return;
  }
  HFONT font = CreateFont(30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          NONANTIALIASED_QUALITY, VARIABLE_PITCH, hudFontFace);
  // If the font cannot be made, the text is still drawn, in the font the device context already
  // has.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TextOut(dc, x, y, text, length);
  if (font) {
    // GDI does not delete a font that is still selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(font);
  }
}

int BlitBitmap(HDC dest, int x, int y, int width, int height, HBITMAP bitmap, HPALETTE palette, int srcX, int srcY,
               DWORD) {
  HDC memory = CreateCompatibleDC(dest);
  HPALETTE oldPalette = SelectPalette(memory, palette, FALSE);
  RealizePalette(memory);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  BitBlt(dest, x, y, width, height, memory, srcX, srcY, SRCCOPY);
  if (oldPalette) SelectPalette(memory, oldPalette, FALSE);
  // A bitmap can be selected into only one device context at a time, so it is taken out again for
  // the caller to draw or delete later.
  SelectObject(memory, oldBitmap);
  DeleteDC(memory);
  return 1;
}

// Lowers each colour channel by one per pass until all are 0, and answers the number of passes,
// which equals the brightest channel. Entries whose highest channels are 200 and 50 take 200
// passes, the second staying black from pass 50 on. A null or wholly black palette gives 0.
int FadePalette(HPALETTE palette) {
  PALETTEENTRY entries[256];
  // A palette made from a short colour table has fewer than 256 entries: fade only those.
  UINT count = palette ? GetPaletteEntries(palette, 0, 256, entries) : 0;
  if (count == 0) return 0;
  int passes = 0;
  for (;;) {
    bool changed = false;
    for (UINT i = 0; i < count; ++i) {
      PALETTEENTRY& e = entries[i];
      for (BYTE* channel : {&e.peRed, &e.peGreen, &e.peBlue})
        if (*channel) {
          --*channel;
          changed = true;
        }
      // AnimatePalette replaces only entries that the palette itself holds as PC_RESERVED, so
      // others keep their colours on screen.
      e.peFlags = PC_RESERVED;
    }
    // A round that finds nothing left to lower ends the fade without another palette update.
    if (!changed) return passes;
    AnimatePalette(palette, 0, count, entries);
    ++passes;
  }
}

void FadeScreenToBlack() { FadePaletteToBlack(CurrentScreen ? CurrentScreen->GetPalette() : nullptr); }

// Answers null for images above 8 bits per pixel, which have no colours to put into a palette. The
// caller owns the palette, and entries receives its size only on success.
HPALETTE CreateDibPalette(const void* dib, int* entries) {
  if (entries) *entries = 0;
  DibInfoHeader header = DibHeader(dib);
  if (header.bitCount > 8) return nullptr;
  // The colour table holds the used-colour count of entries (all 2^bits when 0);
  // reading 2^bits of a shorter table would take pixels for colours.
  uint32_t count = DibColourCount(header);
  if (count == 0) return nullptr;
  const DibColour* colours = DibColours(dib);
  // LOGPALETTE already contains one entry, so 16 colours need room for 15 more. The test for 0
  // above keeps count - 1 from wrapping round.
  LOGPALETTE* palette =
      static_cast<LOGPALETTE*>(std::malloc(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (count - 1)));
  if (!palette) return nullptr;
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(count);
  for (uint32_t i = 0; i < count; ++i) {
    PALETTEENTRY& e = palette->palPalEntry[i];
    e.peRed = colours[i].red;
    e.peGreen = colours[i].green;
    e.peBlue = colours[i].blue;
    // The first ten places and those from 246 up, where Windows keeps its system colours in a
    // 256-colour palette, are not reserved. FadePalette can therefore change only entries 10 to
    // 245.
    e.peFlags = (i < 10 || i > 245) ? 0 : PC_RESERVED;
  }
  HPALETTE handle = CreatePalette(palette);
  // CreatePalette has made its own copy of the entries, so the table can be freed at once.
  std::free(palette);
  if (handle && entries) *entries = static_cast<int>(count);
  return handle;
}

// The caller owns the bitmap and, if it passes paletteOut, the palette too; otherwise the palette
// is deleted here. The palette can be null beside a good bitmap, when the image has more than 8
// bits per pixel.
HBITMAP LoadBitmapWithPalette(const char* name, HPALETTE* paletteOut) {
  if (paletteOut) *paletteOut = nullptr;
  CRefString path = FormatFileName(theApp.bitmapsFolder, name, "bmp");
  void* dib = LoadDib(path);
  if (!dib) {
    AppPrintf(&theApp, "Cannot open %s!", name);
    return nullptr;
  }
  HDC dc = GetDC(theApp.mainWindow);
  int entries = 0;
  HPALETTE palette = CreateDibPalette(dib, &entries);
  HPALETTE oldPalette = nullptr;
  if (palette) {
    // The palette must be selected and realized before the bitmap is created, because the pixels
    // are matched to the colours of this device context.
    oldPalette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  auto* info = static_cast<const BITMAPINFO*>(dib);
  HBITMAP bitmap = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, DibBits(dib), info, DIB_RGB_COLORS);
  GlobalUnlock(dib);
  GlobalFree(dib);
  // Taken out of the device context before it is handed over or deleted.
  if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
  if (paletteOut)
    *paletteOut = palette;
  else
    DeleteGdiObject(palette);
  ReleaseDC(theApp.mainWindow, dc);
  if (!bitmap) AppPrintf(&theApp, "Problem Creating DIBitmap %s, check palette!", name);
  return bitmap;
}

void CenterWindow(HWND window, HWND parent) {
  RECT own, over;
  GetWindowRect(window, &own);
  // Without a parent the window is centred on the desktop.
  GetWindowRect(parent ? parent : GetDesktopWindow(), &over);
  int width = own.right - own.left, height = own.bottom - own.top;
  HDC dc = GetDC(window);
  int screenWidth = GetDeviceCaps(dc, HORZRES), screenHeight = GetDeviceCaps(dc, VERTRES);
  ReleaseDC(window, dc);
  // Half the spare room goes on each side: a window 300 wide over a parent from 100 to 500 gets x
  // = 100 + (400 - 300) / 2 = 150.
  int x = over.left + (over.right - over.left - width) / 2;
  int y = over.top + (over.bottom - over.top - height) / 2;
  if (x > screenWidth - width) x = screenWidth - width;
  // The test for 0 comes last, so a window wider than the screen keeps its left edge visible: 800
  // on a screen of 640 gives -160 at first, then 0. The height works the same way.
  if (x < 0) x = 0;
  if (y > screenHeight - height) y = screenHeight - height;
  if (y < 0) y = 0;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
