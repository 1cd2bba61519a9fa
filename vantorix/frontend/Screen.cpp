/*
 * Runs whatever screen is up: it finds the controls under the pointer, steps them on a timer and
 * paints them over the background. Input first changes a control's own state, then reaches the
 * derived screen through OnControl, and visible changes end in Invalidate, which leads to a later
 * PaintScreen. The loops cover the slots from 0 to lastControlIndex, which the derived class must
 * set itself, and skip null slots. The background is drawn again only while repaintBackground is
 * 1; the controls are drawn on each paint.
 */
#include "frontend/Screen.h"

#include "frontend/ScreenManager.h"
#include "graphics/DDErrorText.h"
#include "graphics/Display.h"
#include "graphics/Presentation.h"
#include "host/ddraw.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "shell/GdiHelpers.h"

int32_t savedCursorState = 1;

CScreen::CScreen()
    : background(nullptr),
      palette(nullptr),
      controls(),
      lastControlIndex(-1),
      repaintBackground(1),
      pointerOverControl(1),
      bitmapInfo(),
      scratchBitmap(nullptr),
      controlCount(0),
      lastTick() {
  // Starts the clock now, so the first step comes 50 ms after construction.
  GetTimeStamp(&lastTick);
}

CScreen::~CScreen() {
  for (int i = 0; i <= lastControlIndex && i < kMaxControls; ++i) {
    delete controls[i];
    controls[i] = nullptr;
  }
  DeleteGdiObject(background);
  DeleteGdiObject(palette);
}

// Takes ownership of the control, which gets the next free index; the order of calls therefore
// decides the numbers that OnControl receives.
CControl* CScreen::AddControl(CControl* control) {
  if (controlCount >= kMaxControls) {
    delete control;
    return nullptr;
  }
  controls[controlCount++] = control;
  return control;
}

void CScreen::SetBackground(HBITMAP bitmap, HPALETTE newPalette) {
  // The comparisons let a caller replace one of the two and pass the other back unchanged without
  // having it deleted.
  if (background != bitmap) DeleteGdiObject(background);
  if (palette != newPalette) DeleteGdiObject(palette);
  background = bitmap;
  palette = newPalette;
}

SIZE CScreen::MeasureBitmap(const char* name) {
  scratchBitmap = LoadBitmapWithPalette(name, nullptr);
  // Cleared first, so a bitmap that fails to load measures 0 x 0 instead of keeping the previous
  // size.
  bitmapInfo = BITMAP{};
  if (scratchBitmap) GetBitmapInfo(scratchBitmap, &bitmapInfo);
  DeleteGdiObject(scratchBitmap);
  scratchBitmap = nullptr;
  return SIZE{bitmapInfo.bmWidth, bitmapInfo.bmHeight};
}

void CScreen::Invalidate() { RepaintMainWindow(); }

// Serves all controls under the pointer, not just the topmost. A press reaches OnControl only
// under kIndexMouse, while a release is reported for the control hit and then again under
// kIndexMouse. The loop goes on after OnControl returns, so a handler must not delete the screen;
// RequestScreen is fit for this because it merely stores an id.
int CScreen::OnMouse(UINT message, WPARAM, LPARAM lParam) {
  int x = LOWORD(lParam), y = HIWORD(lParam);
  bool hit = false;
  for (int i = 0; i <= lastControlIndex; ++i) {
    CControl* c = controls[i];
    if (!c || !c->HitTest(x, y)) continue;
    hit = true;
    switch (message) {
      case WM_MOUSEMOVE:
        if (c->OnMouseOver(x, y)) Invalidate();
        OnControl(WM_MOUSEMOVE, i);
        break;
      case WM_LBUTTONDOWN:
        if (c->OnButtonDown()) Invalidate();
        break;
      case WM_LBUTTONUP:
        if (c->OnButtonUp()) Invalidate();
        OnControl(WM_LBUTTONUP, i);
        break;
      default: break;
    }
  }
  // Runs once when the pointer leaves the last control, not on each move over bare background. The
  // flag starts at 1, so a first message that misses also clears everything.
  if (pointerOverControl && !hit) {
    ClearHighlights();
    ResetButtons(0);
    Invalidate();
  }
  pointerOverControl = hit;
  if (message != WM_MOUSEMOVE) OnControl(message, kIndexMouse);
  return 1;
}

// Return acts as a button release on the highlighted controls that are visible and not inert. The
// kIndexKeyboard call follows even when nothing is highlighted, which lets screens without buttons
// react to the key.
int CScreen::OnKey(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_KEYDOWN || wParam != VK_RETURN) return 1;
  for (int i = 0; i <= lastControlIndex; ++i) {
    CControl* c = controls[i];
    if (!c || !c->IsHighlighted() || c->IsInert() || c->IsHidden()) continue;
    if (c->OnButtonUp()) Invalidate();
    OnControl(WM_LBUTTONUP, i);
  }
  Invalidate();
  OnControl(WM_KEYDOWN, kIndexKeyboard);
  return 1;
}

int CScreen::Tick() {
  struct _timeb now;
  GetTimeStamp(&now);
  // Seconds and milliseconds are kept apart: from 10 s 980 to 11 s 040 gives 1000 + 40 - 980 = 60,
  // enough for a step.
  int64_t elapsed = (now.time - lastTick.time) * 1000 + now.millitm - lastTick.millitm;
  if (elapsed < kTickMs) return 1;
  // Time beyond 50 ms is dropped, not saved up: after a delay of 130 ms the controls still advance
  // by one step.
  lastTick = now;
  bool changed = false;
  for (int i = 0; i <= lastControlIndex; ++i)
    if (controls[i] && controls[i]->Tick()) changed = true;
  if (changed) Invalidate();
  return 1;
}

void CScreen::EnableGroup(int kind, int value) {
  for (int i = 0; i <= lastControlIndex; ++i) {
    CControl* c = controls[i];
    if (!c || c->GetKind() != kind) continue;
    c->SetPressed(value);
    c->SetNeedsRedraw(true);
  }
}

void CScreen::ResetButtons(int value) {
  for (int i = 0; i <= lastControlIndex; ++i) {
    CControl* c = controls[i];
    // Radio buttons and animations are left out, so a chosen menu item stays pressed and a running
    // animation goes on when the pointer moves away.
    if (!c || (c->GetKind() >= kKindRadio0 && c->GetKind() <= kKindAnimation)) continue;
    c->SetPressed(value);
    c->SetNeedsRedraw(true);
  }
}

void CScreen::ClearHighlights() {
  for (int i = 0; i <= lastControlIndex; ++i) {
    CControl* c = controls[i];
    if (!c || c->GetKind() == kKindAnimation) continue;
    c->SetHighlighted(false);
    c->SetNeedsRedraw(true);
  }
}

IDirectDrawPalette* frontEndDDPalette = nullptr;

namespace {
void CreateFrontEndDDPalette(HPALETTE palette) {
  PALETTEENTRY entries[256] = {};
  // Without a palette the entries stay zero, which gives 256 black colours.
  if (palette) GetPaletteEntries(palette, 0, 256, entries);
  IDirectDrawPalette* created = nullptr;
  HRESULT result = DisplayState.gameDDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, entries, &created, nullptr);
  if (result != DD_OK) {
    AppErrorf(&theApp, "PaintScreen: DDCreatePalette failed!\n%s\n", DDErrorText(result));
    return;
  }
  // The old palette is released only after the new one exists, so a failure above leaves the old
  // one in place.
  if (frontEndDDPalette) frontEndDDPalette->Release();
  frontEndDDPalette = created;
}

void CopyPrimaryToBackBuffer() {
  IDirectDrawSurface* back = DisplayState.backBuffer;
  IDirectDrawSurface* primary = DisplayState.primary;
  // The visible picture is copied to the back buffer before the flip, so the flip does not change
  // what is seen. A lost surface is restored and the copy tried once more.
  if (back->BltFast(0, 0, primary, nullptr, DDBLTFAST_WAIT) == DDERR_SURFACELOST) {
    DDRestoreSurfaces();
    back->BltFast(0, 0, primary, nullptr, DDBLTFAST_WAIT);
  }
  primary->Flip(nullptr, DDFLIP_WAIT);
}
}  // namespace

int CScreen::PaintScreen() {
  if (CurrentScreen != this) return 0;
  PAINTSTRUCT paint;
  HDC dc = AppBeginPaint(&paint);
  bitmapInfo = BITMAP{};
  if (background) GetBitmapInfo(background, &bitmapInfo);
  // The palette is realized before the bitmap is drawn, so that its colours are mapped through the
  // right entries.
  if (repaintBackground == 1) {
    AppSelectPalette(dc, palette, FALSE);
    AppRealizePalette(dc);
    if (DisplayState.gameDDraw && !DisplayState.Direct3DActive) CreateFrontEndDDPalette(palette);
  }
  if (DisplayState.backBuffer && DisplayState.primary && repaintBackground == 1) CopyPrimaryToBackBuffer();
  if (repaintBackground == 1) {
    ShowSystemCursor(false);
    if (background)
      BlitBitmap(dc, 0, 0, bitmapInfo.bmWidth, bitmapInfo.bmHeight, background, palette, 0, 0, SRCCOPY);
    repaintBackground = 0;
    // Kept for StartMatch, which passes it to ShowSystemCursor once the screen is gone.
    savedCursorState = ShowSystemCursor(true);
  }
  for (int i = 0; i <= lastControlIndex; ++i)
    if (controls[i]) controls[i]->Draw(dc, palette, i);
  AppEndPaint(&paint);
  return 1;
}
