/*
 * Shows a clamped value by sliding a needle bitmap along a scale bitmap. Create loads both, takes
 * the direction from the scale's shape and gets the pixels per unit through SetSourceOffset.
 * SetPosition places the pair, and SetValue redraws the scale, which covers the old needle, before
 * drawing the needle at its new place.
 */
#include "graphics/DDMeter.h"

#include <new>

#include "graphics/Display.h"
#include "shell/AppErrors.h"

namespace {
constexpr int kBorder = 2;
}  // namespace

CDDMeter::CDDMeter() { InitMeter(); }
CDDMeter::CDDMeter(CDDSurface* anchorSurface) : CDDBitMap(anchorSurface) { InitMeter(); }
CDDMeter::CDDMeter(IDirectDraw* ddraw, IDirectDrawSurface* front, IDirectDrawSurface* back)
    : CDDBitMap(ddraw, front, back) {
  InitMeter();
}

void CDDMeter::InitMeter() {
  // No bitmap is loaded yet, so this is only a start value; SetSourceOffset works out the real
  // one.
  scale = (width - 4) * 0.01f;
  sourceX = sourceY = kBorder;
}

CDDMeter::~CDDMeter() { delete needle; }

int CDDMeter::Create(const char* scaleName, const char* needleName, bool isTransparent, bool systemMemory) {
  int result = CDDBitMap::Load(scaleName, isTransparent, systemMemory);
  if (surface) {
    if (isTransparent) fillColor = DisplayState.whitePixel;
    // Has to be settled before SetSourceOffset, which measures along the chosen direction.
    if (width < height) horizontal = false;
    SetSourceOffset(true, kBorder, kBorder);
  }
  delete needle;
  needle = new (std::nothrow) CDDBitMap(this);
  if (!needle) {
    AppPrintf(&theApp, "Cannot create surface for Meter indicator!");
    return result;
  }
  // The needle follows the memory kind the scale really ended up in, not the one requested.
  result += needle->Load(needleName, true, inSystemMemory);
  int w = 0, h = 0;
  needle->GetSize(&w, &h);
  needleHalfWidth = w / 2;
  needleHalfHeight = h / 2;
  return result;
}

void CDDMeter::SetSourceOffset(bool use, int offsetX, int offsetY) {
  CDDBitMap::SetSourceOffset(use, offsetX, offsetY);
  int length = horizontal ? width - 2 * sourceX : height - 2 * sourceY;
  // A horizontal scale 104 pixels wide with offset 2 has length 100, so a maximum of 100 gives 1
  // pixel per unit. The maximum must not be 0, and changing it later needs another call here.
  scale = static_cast<float>(length) / static_cast<float>(maximum);
  needleX = sourceX;
}

void CDDMeter::SetPosition(int newX, int newY) {
  CDDBitMap::SetPosition(newX, newY);
  if (!needle) return;
  int w = 0, h = 0;
  needle->GetSize(&w, &h);
  // SetValue later replaces only the coordinate along the scale; the other one stays as set here.
  needleX = x + width / 2;
  needleY = y + height - h;
  needle->SetPosition(needleX, needleY);
}

bool CDDMeter::SetValue(int newValue) {
  if (!visible || !surface) return false;
  CDDBitMap::Draw();
  value = newValue < minimum ? minimum : newValue > maximum ? maximum : newValue;
  bool clamped = value != newValue;
  if (!needle) return clamped;
  if (horizontal) {
    // With minimum 0, value 50, scale 1, x 10, offset 2 and half width 3 the needle's left edge is
    // 59, so its centre is at 62.
    needleX = static_cast<int32_t>((minimum + value) * scale + x + sourceX - needleHalfWidth);
    if (needleX > sourceX) {
      needle->SetPosition(needleX, needleY);
      needle->Draw();
    }
  } else {
    needleY = static_cast<int32_t>(y + height - (minimum + value) * scale - needleHalfHeight - sourceY);
    if (needleY < height - sourceY) {
      needle->SetPosition(needleX, needleY);
      needle->Draw();
    }
  }
  return clamped;
}

void CDDMeter::SetBarColor(uint32_t pixel) {
  colorKey = pixel;
  value = maximum + 1;
}

int CDDMeter::RestoreContents() {
  int result = CDDBitMap::RestoreContents();
  // The needle has a surface of its own; its Restore reloads the image and also draws it.
  if (needle) needle->Restore();
  return result;
}
