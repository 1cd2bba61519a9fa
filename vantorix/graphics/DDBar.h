// The gauges drawn over a bitmap frame with a 2-pixel border: a bar filled up to its
// value, and a strip that shows one of several numbered frame bitmaps. Both keep the
// bar's geometry: its length along the frame, pixels per unit and the fill rectangle.
#pragma once

#include "graphics/DDBitMap.h"

class CDDBar : public CDDBitMap {
 public:
  CDDBar();
  explicit CDDBar(CDDSurface* anchor);
  CDDBar(IDirectDraw* ddraw, IDirectDrawSurface* front, IDirectDrawSurface* back);

  // A pixel value, not a palette index: fills the whole bar area.
  bool ClearToIndex(int pixel) override { return ClearBar(static_cast<uint32_t>(pixel)); }
  // The bar colour, a pixel value kept as it is.
  void SetColorKeyIndex(int pixel) override { SetBarColor(static_cast<uint32_t>(pixel)); }
  void SetSourceOffset(bool use, int offsetX, int offsetY) override;
  // The bitmap again, then the bar over it.
  int RestoreContents() override;
  virtual void DrawBar();

  int Load(const char* name, bool transparent);
  int LoadSegmented(const char* name, int count, bool transparent, bool systemMemory);
  // True when the value was clamped into minimum..maximum; 0 while hidden.
  bool SetValue(int newValue);
  void Invalidate() { forceRedraw = true; }
  bool ClearBar(uint32_t pixel);
  void SetBarColor(uint32_t pixel) { colorKey = pixel; }

  int32_t minimum = 0;
  int32_t maximum = 100;
  float scale = 0;
  int32_t value = 0;
  int32_t pendingValue = 0;
  int32_t step = 1;
  int32_t barEnd = 2;
  bool horizontal = true;
  RECT barRect{0, 0, 0, 0};
  bool forceRedraw = false;
  int32_t segmentCount = 0;
  int32_t segmentWidth = 15;
  int32_t segmentRise = 0;      // how far each next segment's top climbs
  int32_t firstSegmentRise = 0;  // the first segment's top above the bottom

 private:
  void InitBar();
};

class CDDFrameBitMap : public CDDBitMap {
 public:
  CDDFrameBitMap();
  explicit CDDFrameBitMap(CDDSurface* anchor);
  CDDFrameBitMap(IDirectDraw* ddraw, IDirectDrawSurface* front, IDirectDrawSurface* back);
  ~CDDFrameBitMap() override;

  bool ClearToIndex(int pixel) override { return ClearBar(static_cast<uint32_t>(pixel)); }
  void SetColorKeyIndex(int pixel) override { SetBarColor(static_cast<uint32_t>(pixel)); }
  // The strip's place; every frame sits 15 + sourceX right and 7 + sourceY below it.
  void SetPosition(int newX, int newY) override;
  void SetSourceOffset(bool use, int offsetX, int offsetY) override;
  // Every frame, the strip, then the frame shown.
  int RestoreContents() override;

  // The strip "fr<base>" and the frames "<base>01" to "<base><count>".
  int Load(const char* baseName, int count, bool transparent);
  bool SetValue(int newValue);
  // Draws frame value / 10 when there is one.
  void ShowFrame();
  bool ClearBar(uint32_t pixel);
  void SetBarColor(uint32_t pixel);

  int32_t minimum = 0;
  int32_t maximum = 99;
  float scale = 0;
  int32_t value = 0;
  int32_t pendingValue = 0;
  int32_t step = 1;
  int32_t barEnd = 2;
  bool horizontal = true;
  RECT barRect{0, 0, 0, 0};
  CDDBitMap** frames = nullptr;
  int32_t frameCount = 0;

 private:
  void InitStrip();
};

// Memory kind of a transparent gauge: system memory exactly when the hardware can
// key colours itself.
bool GaugeInSystemMemory();
