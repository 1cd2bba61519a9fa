// The camera's combined view and projection matrix, projecting camera space (x
// right, y down, z forward) onto the render target's pixels.
#pragma once

#include "graphics/RenderState.h"
#include "graphics/Transform.h"

// Shared by all graphics sources: 72 units per inch across and 54 down.
constexpr float kUnitsPerInchAcross = 72.0f;
constexpr float kUnitsPerInchDown = 54.0f;
constexpr float kCentimetresPerInch = 2.54f;

constexpr float kDefaultFarDistance = 1000.0f;

class CViewTransform : public CTransform {
 public:
  CViewTransform() = default;
  ~CViewTransform() override;
  int Destroy() override;

  virtual void Init(bool projective, const RenderTarget& target, float halfAngle);
  virtual void Reinit(const RenderTarget& target, float halfAngle);
  virtual void InitView(bool projective, const RenderTarget& target, float halfAngle);
  virtual void SetViewport(const RenderTarget& target, float halfAngle, float farDistance);
  virtual void BuildProjection();
  virtual void SetEyePosition(const CVector& eye);
  virtual CVector& GetEyePosition(CVector& out) const;
  virtual float GetFieldOfView() const;
  virtual void RotateY(float angle);
  virtual void RotateX(float angle);
  virtual void RotateZ(float angle);
  virtual void Move(float dx, float dy, float dz);

  float centimetresPerPixel = 0.0f;
  float pixelsPerCentimetreAcross = 0.0f;
  float centreX = 0.0f, centreY = 0.0f;
  float centre2X = 0.0f, centre2Y = 0.0f;
  float projectionScaleX = 0.0f, projectionScaleY = 0.0f;
  float screenOffsetX = 0.0f, screenOffsetY = 0.0f;
  float halfHeightCm = 0.0f, halfWidthCm = 0.0f;
  float halfAngle = 0.0f;  // between the view axis and the left or right edge
  double tangent = 0.0, cosine = 0.0, sine = 0.0;
  float floatTangent = 0.0f;
  float farDistance = 0.0f, nearDistance = 0.0f;
  CVector eye;
  float affineScale[6] = {};
  uint8_t flagA = 0, flagB = 0;
  // x min, x max, y min, y max, z min, z max, against projected coordinates times w.
  float clipBounds[6] = {};

 private:
  // Turns about the eye: rows 0-2 rotated, column 3 rebuilt from the translation.
  void RotateAboutEye(int c0, int c1, float c, float k);
};
