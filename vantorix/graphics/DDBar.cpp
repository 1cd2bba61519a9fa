/*
 * Draws two kinds of gauge over a bitmap: CDDBar fills a length in proportion to its value, and
 * CDDFrameBitMap shows one of a row of small bitmaps. Loading sets the orientation and then,
 * through SetSourceOffset, the scale and bar area, so it must succeed before SetValue has any
 * effect. SetValue clamps the value, updates the picture and draws the bitmap. The fill and clear
 * code is shared by templates that work on either gauge's members.
 */
#include "graphics/DDBar.h"

#include <new>

#include "graphics/Display.h"

namespace {

constexpr int kBorder = 2;

// Returns true when the value had to be changed, which SetValue passes on to its caller.
bool Clamp(int v, int low, int high, int32_t* out) {
  *out = v < low ? low : v > high ? high : v;
  return *out != v;
}

// The bar runs inside the border: its length, pixels per unit, and the fill area.
template <class Gauge>
void SetBarGeometry(Gauge& g) {
  // A width of 204 with a border of 2 leaves 200 pixels; with a maximum of 100 the scale is 2
  // pixels per unit. A later change to maximum needs this run again.
  int length = g.horizontal ? g.width - 2 * g.sourceX : g.height - 2 * g.sourceY;
  g.scale = static_cast<float>(length) / static_cast<float>(g.maximum);
  g.barEnd = g.sourceX;
  g.barRect = g.innerRect;
}

// Fills the bar rectangle on the gauge's own surface, or straight onto the back
// buffer where the driver has no off-screen surfaces.
template <class Gauge>
bool FillBar(Gauge& g, uint32_t pixel) {
  if (!g.surface) return false;
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = pixel;
  if (g.driverSurfaceCaps & DDSCAPS_OFFSCREENPLAIN) {
    g.lastResult = g.surface->Blt(&g.barRect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  } else {
    // barRect is relative to the gauge, so on the back buffer it has to be moved by the gauge's
    // position.
    RECT area = g.barRect;
    OffsetRect(&area, g.x, g.y);
    g.lastResult = CDDSurface::theBack->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  }
  // For a bar, RestoreContents comes back here through DrawBar, so the result returned below may
  // be that of the repeated fill.
  if (g.lastResult == DDERR_SURFACELOST) g.RestoreContents();
  return g.lastResult == DD_OK;
}

// The whole bar area, whatever the value.
template <class Gauge>
bool ClearBarArea(Gauge& g, uint32_t pixel) {
  // A vertical bar grows upward, so its top edge is the one that moves. The edge stays at full
  // length until DrawBar sets it again.
  if (g.horizontal)
    g.barRect.right = g.width - g.sourceX;
  else
    g.barRect.top = g.sourceY;
  return FillBar(g, pixel);
}

}  // namespace

bool GaugeInSystemMemory() { return (DisplayState.hwCaps.dwCaps & DDCAPS_COLORKEYHWASSIST) != 0; }

// ---- CDDBar

CDDBar::CDDBar() { InitBar(); }
CDDBar::CDDBar(CDDSurface* anchorSurface) : CDDBitMap(anchorSurface) { InitBar(); }
CDDBar::CDDBar(IDirectDraw* ddraw, IDirectDrawSurface* front, IDirectDrawSurface* back)
    : CDDBitMap(ddraw, front, back) {
  InitBar();
}

// A provisional scale for a range of 0 to 100, replaced by SetBarGeometry once a bitmap is loaded.
void CDDBar::InitBar() {
  scale = (width - 4) * 0.01f;
  sourceX = sourceY = kBorder;
}

void CDDBar::SetSourceOffset(bool use, int offsetX, int offsetY) {
  CDDBitMap::SetSourceOffset(use, offsetX, offsetY);
  SetBarGeometry(*this);
}

int CDDBar::Load(const char* name, bool isTransparent) {
  if (isTransparent) inSystemMemory = GaugeInSystemMemory();
  int result = CDDBitMap::Load(name, isTransparent, inSystemMemory);
  if (!surface) return result;
  if (isTransparent) fillColor = DisplayState.whitePixel;
  // Must come before SetSourceOffset, which measures the bar along the side chosen here.
  if (width < height) horizontal = false;
  SetSourceOffset(true, kBorder, kBorder);
  return result;
}

int CDDBar::LoadSegmented(const char* name, int count, bool isTransparent, bool systemMemory) {
  segmentCount = count;
  segmentWidth = 15;
  barRect.left = 1;
  barRect.top = 2;
  // Counts only for an opaque bar: for a transparent one Load replaces it with
  // GaugeInSystemMemory.
  inSystemMemory = systemMemory;
  return Load(name, isTransparent);
}

bool CDDBar::SetValue(int newValue) {
  if (!visible || !surface) return false;
  bool clamped = false;
  if (newValue != value || forceRedraw) {
    // A longer bar simply paints over the shorter one, so only a falling value needs the area
    // cleared first.
    if (newValue < value) ClearBar(fillColor);
    clamped = Clamp(newValue, minimum, maximum, &value);
    if (horizontal) {
      // With a scale of 2, a border of 2 and a minimum of 0, the value 30 ends the bar at x = 62.
      // An end at the border means an empty bar, and the fill is skipped.
      barEnd = static_cast<int32_t>(sourceX + (minimum + value) * scale);
      if (barEnd > sourceX) DrawBar();
    } else {
      barEnd = static_cast<int32_t>(height - (minimum + value) * scale - sourceY);
      if (barEnd < height - sourceY) DrawBar();
    }
  } else if (!(driverSurfaceCaps & DDSCAPS_OFFSCREENPLAIN)) {
    DrawBar();  // drawn straight onto the back buffer, so every frame
  }
  forceRedraw = false;
  CDDBitMap::Draw();
  return clamped;
}

bool CDDBar::ClearBar(uint32_t pixel) { return ClearBarArea(*this, pixel); }

void CDDBar::DrawBar() {
  if (horizontal)
    barRect.right = barEnd;
  else
    barRect.top = barEnd;
  FillBar(*this, colorKey);
}

// Restoring the bitmap loses the bar painted on it, so it is filled again to the barEnd of the
// last value.
int CDDBar::RestoreContents() {
  int result = CDDBitMap::RestoreContents();
  if (result) DrawBar();
  return result;
}

// ---- CDDFrameBitMap

CDDFrameBitMap::CDDFrameBitMap() { InitStrip(); }
CDDFrameBitMap::CDDFrameBitMap(CDDSurface* anchorSurface) : CDDBitMap(anchorSurface) { InitStrip(); }
CDDFrameBitMap::CDDFrameBitMap(IDirectDraw* ddraw, IDirectDrawSurface* front, IDirectDrawSurface* back)
    : CDDBitMap(ddraw, front, back) {
  InitStrip();
}

void CDDFrameBitMap::InitStrip() {
  scale = (width - 4) * 0.01010101f;
  sourceX = sourceY = kBorder;
}

CDDFrameBitMap::~CDDFrameBitMap() {
  for (int i = 0; i < frameCount; ++i) delete frames[i];
  delete[] frames;
}

int CDDFrameBitMap::Load(const char* baseName, int count, bool isTransparent) {
  if (count < 0) return 0;
  // The new array is made before the old frames are deleted, so a failed allocation leaves the
  // gauge as it was. The trailing () nulls the entries.
  auto** made = new (std::nothrow) CDDBitMap*[static_cast<size_t>(count)]();
  if (!made) return 0;
  for (int i = 0; i < frameCount; ++i) delete frames[i];
  delete[] frames;
  frames = made;
  frameCount = count;
  if (isTransparent) inSystemMemory = GaugeInSystemMemory();
  CRefString stripName;
  stripName.Format("fr%s", baseName);
  int result = CDDBitMap::Load(stripName, isTransparent, inSystemMemory);
  // File numbers start at 1 and indices at 0: for the base name "fuel" the strip is "frfuel" and
  // frames[0] is "fuel01".
  for (int n = 1; n <= count; ++n) {
    CRefString frameName;
    frameName.Format("%s%02d", baseName, n);
    frames[n - 1] = new CDDBitMap(this);
    frames[n - 1]->Load(frameName, isTransparent, inSystemMemory);
  }
  if (surface) {
    if (isTransparent) fillColor = DisplayState.whitePixel;
    if (width < height) horizontal = false;
    SetSourceOffset(true, kBorder, kBorder);
  }
  return result;
}

void CDDFrameBitMap::SetPosition(int newX, int newY) {
  CDDSurface::SetPosition(newX, newY);
  for (int i = 0; i < frameCount; ++i)
    if (frames[i]) frames[i]->Realign(15, 7, 0, 0);
}

void CDDFrameBitMap::SetSourceOffset(bool use, int offsetX, int offsetY) {
  CDDBitMap::SetSourceOffset(use, offsetX, offsetY);
  SetBarGeometry(*this);
}

bool CDDFrameBitMap::SetValue(int newValue) {
  if (!visible || !surface) return false;
  bool clamped = Clamp(newValue, minimum, maximum, &value);
  ShowFrame();
  CDDBitMap::Draw();
  return clamped;
}

void CDDFrameBitMap::ShowFrame() {
  // A short strip shows nothing past its last frame.
  int index = value / 10;
  // One frame per ten units: 37 shows frames[3], and a range of 0 to 100 needs eleven frames, as
  // 100 gives index 10.
  if (index >= 0 && index < frameCount && frames[index]) frames[index]->Draw();
}

bool CDDFrameBitMap::ClearBar(uint32_t pixel) { return ClearBarArea(*this, pixel); }

void CDDFrameBitMap::SetBarColor(uint32_t pixel) {
  colorKey = pixel;
  // Puts value outside the range until the next SetValue clamps a new one into it.
  value = maximum + 1;
}

int CDDFrameBitMap::RestoreContents() {
  for (int i = 0; i < frameCount; ++i)
    if (frames[i]) frames[i]->RestoreContents();
  int result = CDDBitMap::RestoreContents();
  // Draws the current frame again, now that its own bitmap and the strip have been restored.
  ShowFrame();
  return result;
}
