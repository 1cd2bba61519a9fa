/*
 * Owns one off-screen DirectDraw surface and creates, fills, locks and copies it to the shared
 * back buffer. The DirectDraw object, primary and back buffer are statics stored by the
 * three-pointer constructor, so an object must be built that way before other instances can work.
 * Creation and release keep pixel totals for video and system memory. When a fill or draw finds
 * the surface lost, Restore recovers its memory and calls the virtual RestoreContents, where
 * derived classes put their image back.
 */
#include "graphics/DDSurface.h"

#include "graphics/DDErrorText.h"
#include "graphics/Display.h"
#include "shell/AppErrors.h"

IDirectDraw* CDDSurface::theDDraw = nullptr;
IDirectDrawSurface* CDDSurface::theFront = nullptr;
IDirectDrawSurface* CDDSurface::theBack = nullptr;
long CDDSurface::videoMemoryPixels = 0;
long CDDSurface::systemMemoryPixels = 0;

namespace {
// MatchSurfaceColor's answer when the surface could not be locked.
constexpr uint32_t kNoPixel = 0xFFFFFFFFu;
}  // namespace

CDDSurface::CDDSurface() { Init(); }

CDDSurface::CDDSurface(CDDSurface* anchorSurface) {
  Init();
  // The anchor is borrowed: the destructor does not delete it, and it must live as long as Align
  // may be called.
  anchor = anchorSurface;
  if (anchor) {
    int ax = 0, ay = 0, sx = 0, sy = 0;
    anchor->GetPosition(&ax, &ay);
    anchor->GetSourceOffset(&sx, &sy);
    // An anchor at 100, 50 with offset 2, 2 starts this surface at 102, 52, inside the anchor's
    // border.
    x = ax + sx;
    y = ay + sy;
  }
}

CDDSurface::CDDSurface(IDirectDraw* ddraw, IDirectDrawSurface* front, IDirectDrawSurface* back) {
  // Tested before theDDraw is stored, so the totals restart only when no DirectDraw object was
  // bound; later bindings keep the running counts.
  if (!theDDraw) videoMemoryPixels = systemMemoryPixels = 0;
  theDDraw = ddraw;
  theFront = front;
  theBack = back;
  Init();
}

void CDDSurface::Init() {
  // Allocated ahead of the early returns below, because Create writes through this pointer without
  // a test.
  srcRect = new RECT{0, 0, 0, 0};
  bltFx.dwSize = sizeof bltFx;
  keyLow = keyDivo = DisplayState.whitePixel;
  if (!theDDraw) {
    AppErrorf(&theApp, "Cannot create CDDSurface: NULL DirectDraw object.");
    return;
  }
  if (!theFront) {
    AppErrorf(&theApp, "Cannot create CDDSurface: NULL Front Surface.");
    return;
  }
  if (!theBack) {
    AppErrorf(&theApp, "Cannot create CDDSurface: NULL Back Surface.");
    return;
  }
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  lastResult = theDDraw->GetCaps(&caps, nullptr);
  // Fill chooses its route by these bits; if the query fails they stay 0.
  if (lastResult == DD_OK) driverSurfaceCaps = caps.ddsCaps.dwCaps;
}

CDDSurface::~CDDSurface() {
  if (surface) {
    (inSystemMemory ? systemMemoryPixels : videoMemoryPixels) -= static_cast<long>(width) * height;
    surface->Release();
  }
  // destRect must be null or a heap rectangle by now; a derived class that points it at a member
  // has to clear it first.
  delete destRect;
  delete srcRect;
}

HRESULT CDDSurface::Restore() {
  if (!surface) return DD_OK;
  lastResult = surface->Restore();
  if (lastResult != DD_OK) AppErrorf(&theApp, "CDDSurface::Restore Surface Failed %d!", lastResult & 0xFFF);
  // DirectDraw's Restore brings back the memory but not the pixels, so the derived class must
  // supply them again.
  RestoreContents();
  return lastResult;
}

int CDDSurface::Create(int newWidth, int newHeight, bool isTransparent, bool systemMemory) {
  width = newWidth;
  height = newHeight;
  transparent = isTransparent;
  inSystemMemory = systemMemory;
  *srcRect = RECT{0, 0, width - 1, height - 1};
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  lastResult = theDDraw ? theDDraw->GetCaps(&caps, nullptr) : DDERR_INVALIDOBJECT;
  if (lastResult != DD_OK) return 0;
  driverSurfaceCaps = caps.ddsCaps.dwCaps;
  const DWORD videoPlain = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
  // Both bits are needed: a driver with only one of them gets a system-memory surface whatever the
  // caller asked for.
  if ((driverSurfaceCaps & videoPlain) != videoPlain) systemMemory = true;
  surface = CreateSurface(width, height, transparent, systemMemory);
  if (!surface) return 0;
  DDSCAPS made{};
  lastResult = surface->GetCaps(&made);
  // Without the system-memory flag DirectDraw picks the place itself, so the finished surface is
  // asked. The totals, and the later subtraction from them, depend on this answer.
  inSystemMemory = (made.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0;
  long pixels = static_cast<long>(width) * height;
  if (inSystemMemory) {
    systemMemoryPixels += pixels;
    // Here 0 still means success, the same number as a failure; callers tell the two apart by
    // testing surface. A 64 x 32 surface in video memory would answer 2048.
    return 0;
  }
  videoMemoryPixels += pixels;
  return static_cast<int>(pixels);
}

IDirectDrawSurface* CDDSurface::CreateSurface(int newWidth, int newHeight, bool isTransparent, bool systemMemory) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = static_cast<DWORD>(newWidth);
  desc.dwHeight = static_cast<DWORD>(newHeight);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (systemMemory ? DDSCAPS_SYSTEMMEMORY : 0);
  IDirectDrawSurface* made = nullptr;
  lastResult = theDDraw ? theDDraw->CreateSurface(&desc, &made, nullptr) : DDERR_INVALIDOBJECT;
  if (lastResult != DD_OK) {
    AppPrintf(&theApp, "CDDSurface::CreateSurface FAILED, rc = %d!", lastResult & 0xFFF);
    return nullptr;
  }
  if (isTransparent) {
    bltFastFlags |= DDBLTFAST_SRCCOLORKEY;
    if (!DisplayState.destColorKeying) {
      // For a new object both ends of the key are the white pixel set in Init; CDDBitMap later
      // replaces them with its top-left pixel.
      DDCOLORKEY key{keyLow, keyDivo};
      lastResult = made->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    // Cleared, the surface is all key colour: fully transparent.
    fillColor = DisplayState.whitePixel;
  }
  return made;
}

bool CDDSurface::Fill(uint32_t pixel) {
  if (!surface) return false;
  bltFx.dwFillColor = pixel;
  if (driverSurfaceCaps & DDSCAPS_OFFSCREENPLAIN) {
    // A null destRect fills the whole surface; a rectangle limits the fill to that area.
    lastResult = surface->Blt(destRect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &bltFx);
  } else {
    // A driver without plain off-screen surfaces gets the colour on the back buffer, at this
    // surface's place.
    RECT area{x, y, x + width - 1, y + height - 1};
    lastResult = theBack->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &bltFx);
  }
  if (lastResult == DDERR_SURFACELOST) Restore();
  return lastResult == DD_OK;
}

bool CDDSurface::Clear() { return Fill(fillColor); }
bool CDDSurface::ClearToIndex(int paletteIndex) { return Fill(IndexPixel(paletteIndex)); }

int CDDSurface::Draw() {
  if (!visible) return 0;
  // BltFast does not clip, so the image must lie wholly inside the back buffer; a negative x or y
  // would turn into a huge unsigned value.
  lastResult = theBack->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), surface, srcRect, bltFastFlags);
  if (lastResult == DDERR_SURFACELOST) {
    // The loss can be on either side of the copy, so the primary is restored as well as this
    // surface.
    HRESULT front = theFront->Restore();
    if (front != DD_OK) AppErrorf(&theApp, "CDDSurface::Draw Primary Surface Restore failed!\n%s\n", DDErrorText(front));
    Restore();
    return 0;
  }
  // Only a lost surface answers 0: the owner redraws after the restore. Any other
  // failure is left in lastResult for the owner to look at.
  return 1;
}

void CDDSurface::Update() {}
void CDDSurface::SetVisible(bool show) { visible = show; }
void CDDSurface::SetPosition(int newX, int newY) {
  x = newX;
  y = newY;
}
void CDDSurface::GetPosition(int* outX, int* outY) const {
  *outX = x;
  *outY = y;
}

// A margin of 0 means that side is not used, so a surface cannot be set exactly flush by passing
// 0.
int CDDSurface::Align(int left, int top, int right, int bottom) {
  int ax = 0, ay = 0, aw = 0, ah = 0;
  if (anchor) {
    // Starting again from the anchor's position makes repeated calls with the same margins give
    // the same place.
    anchor->GetPosition(&x, &y);
    anchor->GetSourceOffset(&ax, &ay);
    anchor->GetSize(&aw, &ah);
  } else {
    // Without an anchor the margins are added to the current x and y, so repeating a call moves
    // the surface again.
    ax = sourceX;
    ay = sourceY;
  }
  if (left) x += left + ax;
  if (top) y += top + ay;
  // Anchor at x 100, width 200, offset 2; own width 50 and right -5: x = 100 + 200 - 5 - 50 - 2 =
  // 243. The surface ends at 293, 5 pixels short of the anchor's inner edge at 298.
  if (right) x += aw + right - width - ax;
  if (bottom) y += ah + bottom - height - ay;
  return bottom;
}

int CDDSurface::Realign(int left, int top, int right, int bottom) { return Align(left, top, right, bottom); }
IDirectDrawSurface* CDDSurface::GetSurface() const { return surface; }
CDDSurface* CDDSurface::GetAnchor() const { return anchor; }
void CDDSurface::GetSize(int* outWidth, int* outHeight) const {
  *outWidth = width;
  *outHeight = height;
}
uint32_t CDDSurface::GetColorKey() const { return colorKey; }
uint32_t CDDSurface::GetFillColor() const { return fillColor; }

void CDDSurface::SetColorKey(COLORREF color) {
  uint32_t pixel = MatchSurfaceColor(surface, color);
  if (pixel != kNoPixel) colorKey = pixel;  // an unreadable surface keeps the old key
}
void CDDSurface::SetColorKeyIndex(int paletteIndex) {
  uint32_t pixel = IndexPixel(paletteIndex);
  if (pixel != kNoPixel) colorKey = pixel;
}
void CDDSurface::SetFillIndex(int paletteIndex) {
  uint32_t pixel = IndexPixel(paletteIndex);
  if (pixel != kNoPixel) fillColor = pixel;
}

void CDDSurface::SetSourceOffset(bool use, int offsetX, int offsetY) {
  useSourceOffset = use;
  sourceX = offsetX;
  sourceY = offsetY;
}
void CDDSurface::GetSourceOffset(int* outX, int* outY) const {
  *outX = sourceX;
  *outY = sourceY;
}

// A successful Lock must be paired with Unlock before the surface is drawn or its DC is taken.
// Rows are pitch bytes apart, which can be more than the width.
uint8_t* CDDSurface::Lock(int32_t* pitch) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  lastResult = surface ? surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) : DDERR_INVALIDOBJECT;
  // Loops because the surface can be lost again between the restore and the new lock. A missing
  // surface gives DDERR_INVALIDOBJECT and never enters the loop.
  while (lastResult == DDERR_SURFACELOST) {
    if (surface->Restore() != DD_OK) break;  // a surface that cannot come back stays lost
    lastResult = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
  }
  if (lastResult != DD_OK) {
    AppErrorf(&theApp, "CDDSurface::Lock failed %d!", lastResult & 0xFFF);
    return nullptr;
  }
  *pitch = desc.lPitch;
  auto* pixels = static_cast<uint8_t*>(desc.lpSurface);
  // sourceX counts bytes here: pitch 640 with offsets 2, 2 moves the pointer 2 * 640 + 2 = 1282
  // bytes.
  if (useSourceOffset) pixels += sourceY * desc.lPitch + sourceX;
  return pixels;
}

HRESULT CDDSurface::Unlock() {
  lastResult = surface ? surface->Unlock(nullptr) : DDERR_INVALIDOBJECT;
  return lastResult;
}

int CDDSurface::RestoreContents() { return 0; }

// DIBINDEX wraps the palette index as a COLORREF, so it takes the same matching path as an RGB
// colour.
uint32_t CDDSurface::IndexPixel(int paletteIndex) { return MatchSurfaceColor(surface, DIBINDEX(paletteIndex)); }
