/*
 * Draws a string with a GDI font onto a surface fitted to it. Create makes the font, measures the
 * string, creates the surface and draws once to learn the final extent; a fill may then cover the
 * letters. RestoreContents, reached through Restore or SetText, puts them on again for display.
 * Both drawing paths take the letter colour from colorKey and the background from fillColor.
 */
#include "graphics/DDText.h"

#include "graphics/Display.h"
#include "graphics/RenderState.h"
#include "shell/AppErrors.h"

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kYellow = RGB(255, 255, 0);
}  // namespace

CDDText::~CDDText() {
  if (font) DeleteObject(font);
}

int CDDText::Create(const char* face, int height, const char* string, bool bright, bool systemMemory) {
  text = string ? string : "";
  if (font) DeleteObject(font);
  font = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    NONANTIALIASED_QUALITY, VARIABLE_PITCH, face);
  if (!font) return 0;

  // There is no surface to measure on yet, so the screen's DC stands in for it.
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  SIZE size{};
  GetTextExtentPoint32(screen, text, text.GetLength(), &size);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);

  int result = CDDSurface::Create(size.cx, size.cy, bright, systemMemory);
  if (!surface) return result;
  SIZE drawn = DrawText(bright);
  width = drawn.cx;
  height = drawn.cy;

  // This rectangle is both the area of the fill below and the background area RestoreContents
  // paints.
  if (!destRect) destRect = new RECT;
  *destRect = RECT{0, 0, width, height};
  uint32_t fill = MatchSurfaceColor(surface, bright ? kWhite : kGrey);
  // 0xFFFFFFFF means the surface could not be read; the earlier fill colour then stays.
  if (fill != 0xFFFFFFFFu) fillColor = fill;
  if (driverSurfaceCaps & DDSCAPS_OFFSCREENPLAIN) {
    bltFx.dwFillColor = fillColor;
    lastResult = surface->Blt(destRect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &bltFx);
    if (lastResult != DD_OK) return 0;
  }
  return result;
}

int CDDText::CreateDefault(const char* face, const char* string, bool bright, bool systemMemory) {
  return Create(face, RenderState.width > 320 ? 18 : 12, string, bright, systemMemory);
}

SIZE CDDText::DrawText(bool bright) {
  SIZE size{};
  uint32_t fill = MatchSurfaceColor(surface, bright ? kWhite : kGrey);
  if (fill != 0xFFFFFFFFu) fillColor = fill;
  if (bright) textOptions = ETO_OPAQUE;
  // colorKey serves as the letter colour here; the key that makes pixels transparent is the one
  // CreateSurface sets from keyLow and keyDivo.
  SetColorKey(kYellow);
  HDC dc = nullptr;
  if (!surface || surface->GetDC(&dc) != DD_OK) return size;
  HGDIOBJ old = SelectObject(dc, font);
  // The matched pixel values go to GDI as palette indexes, which relies on both being the same
  // number, as on an 8-bit surface.
  SetTextColor(dc, DIBINDEX(colorKey));
  SetBkColor(dc, DIBINDEX(fillColor));
  // Far larger than the text, so the opaque background reaches the whole surface; GDI cuts it off
  // at the surface's edges.
  RECT clip{0, 0, 10000, 10000};
  ExtTextOut(dc, 0, 0, textOptions, &clip, text, static_cast<UINT>(text.GetLength()), nullptr);
  GetTextExtentPoint32(dc, text, text.GetLength(), &size);
  SelectObject(dc, old);
  surface->ReleaseDC(dc);
  return size;
}

int CDDText::SetText(const char* string) {
  // While hidden or not created, a new string is dropped and not kept for later.
  if (!visible || !surface) return 0;
  if (string) {
    text = string;
    // The surface keeps the size Create gave it, so a longer string is cut off at its edge.
    RestoreContents();
  }
  return Draw();
}

int CDDText::RestoreContents() {
  if (!surface) return 0;
  HDC dc = nullptr;
  HRESULT result = surface->GetDC(&dc);
  if (result == DDERR_SURFACELOST) {
    result = surface->Restore();
    if (result != DD_OK) AppErrorf(&theApp, "CDDText::RestoreContents Buffer Restore failed %d!", result & 0xFFF);
    // Repeats only while the surface is busy with a blit; any other result ends the loop and is
    // judged below.
    do {
      result = surface->GetDC(&dc);
    } while (result == DDERR_WASSTILLDRAWING);
    if (result != DD_OK) {
      AppErrorf(&theApp, "CDDText::RestoreContents Buffer getdc after restore failed %d!", result & 0xFFF);
      return 0;
    }
  } else if (result != DD_OK) {
    AppErrorf(&theApp, "CDDText::RestoreContents Buffer getdc 1 failed %d!", result & 0xFFF);
    return 0;
  }
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, DIBINDEX(colorKey));
  SetBkColor(dc, DIBINDEX(fillColor));
  SetTextAlign(dc, textAlign);
  // With ETO_OPAQUE the background is painted over destRect first, which wipes the previous string
  // before the new letters go on.
  ExtTextOut(dc, 0, 0, textOptions, destRect, text, static_cast<UINT>(text.GetLength()), nullptr);
  SelectObject(dc, old);
  surface->ReleaseDC(dc);
  return 1;
}
