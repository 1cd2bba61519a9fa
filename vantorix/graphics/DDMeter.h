// A needle bitmap that slides along a scale bitmap with a 2-pixel border; the
// needle's centre marks the value.
#pragma once

#include "graphics/DDBitMap.h"

class CDDMeter : public CDDBitMap {
 public:
  CDDMeter();
  explicit CDDMeter(CDDSurface* anchor);
  CDDMeter(IDirectDraw* ddraw, IDirectDrawSurface* front, IDirectDrawSurface* back);
  ~CDDMeter() override;

  // The scale's place, and the needle's at the scale's middle, standing on its bottom.
  void SetPosition(int newX, int newY) override;
  void SetColorKeyIndex(int pixel) override { SetBarColor(static_cast<uint32_t>(pixel)); }
  void SetSourceOffset(bool use, int offsetX, int offsetY) override;
  // The scale, then the needle's own restore.
  int RestoreContents() override;

  using CDDBitMap::Create;
  // The sum of the two loads.
  int Create(const char* scaleName, const char* needleName, bool transparent, bool systemMemory);
  // True when the value was clamped into minimum..maximum; 0 while hidden.
  bool SetValue(int newValue);
  void Redraw() { SetValue(pendingValue); }
  void SetBarColor(uint32_t pixel);

  CDDBitMap* needle = nullptr;
  int32_t minimum = 0;
  int32_t maximum = 100;
  int32_t needleHalfWidth = 0;
  int32_t needleHalfHeight = 0;
  float scale = 0;
  int32_t value = 0;
  int32_t pendingValue = 0;
  int32_t step = 1;
  int32_t needleX = 0;
  int32_t needleY = 0;
  bool horizontal = true;

 private:
  void InitMeter();
};
