// The radar in the heads-up display's corner: the other dromers and the ball around
// the controlled dromer, turned so that the main camera's view points up.
#pragma once

#include <cstdint>

#include "graphics/DDBitMap.h"
#include "graphics/DDSurface.h"
#include "graphics/Vector.h"

class CRadar : public CDDSurface {
 public:
  static constexpr int kBlipSize = 4;
  CRadar();
  explicit CRadar(CDDSurface* anchor);
  CRadar(IDirectDraw* ddraw, IDirectDrawSurface* front, IDirectDrawSurface* back);
  ~CRadar() override;

  // The background moves with the radar.
  void SetPosition(int newX, int newY) override;
  // Cleared when the display can blit into it, then the background over it.
  int RestoreContents() override;

  int LoadBackground(const char* name, const CVector& extent, bool systemMemory);
  int Orient(int slot);
  // Kinds 0-3 the dromers, 6 the ball; any other kind draws nothing and answers 0.
  int DrawBlip(int kind);
  // The radar offset of a world point around the centre.
  POINT OffsetOf(float worldX, float worldY) const;

  CDDBitMap* background = nullptr;
  CVector centre;
  float scaleX = 0, scaleY = 0;
  double sine = 0.0, cosine = 0.0;
  POINT blipOffset{0, 0};
  POINT unused{0, 0};
  // Centre, dromers 0, 2, 1, 3, the ball, black, white.
  uint32_t colors[8] = {};
  RECT blipSquare{0, 0, 0, 0};
  RECT scratch{0, 0, 0, 0};

 private:
  void InitRadar();
  bool CanBlit() const;
  void FillBlip(uint32_t color);
  // The centre of the blip square moved by the offset, on the radar.
  POINT OnRadar(POINT offset) const;
};

// Radar colours, in the order of CRadar::colors.
extern const COLORREF kRadarColors[8];
