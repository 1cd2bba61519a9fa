// Until the display's GDI is in the host: no bitmaps, palettes or fonts yet.
#include "shell/GdiHelpers.h"

char hudFontFace[32] = "";

void DeleteGdiObject(HGDIOBJ) {}
int FadePalette(HPALETTE) { return 0; }
HBITMAP LoadBitmapWithPalette(const char*, HPALETTE* palette) {
  if (palette) *palette = nullptr;
  return nullptr;
}
void CenterWindow(HWND, HWND) {}
