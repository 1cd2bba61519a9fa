/*
 * Builds the camera matrix and keeps it current as the eye moves and turns. Init resets the
 * matrix, then InitView clears the view's figures and passes to SetViewport, which works out the
 * target's half sizes and ends in BuildProjection. Later eye and rotation calls change the same
 * matrix and share the stored translation, which SetEyePosition and Move keep at minus the eye.
 */
#include "graphics/ViewTransform.h"

#include <cmath>
#include <initializer_list>

CViewTransform::~CViewTransform() = default;

int CViewTransform::Destroy() {
  // The object must come from new, and the caller must not touch it after this call.
  delete this;
  return 0;
}

void CViewTransform::Init(bool isProjective, const RenderTarget& target, float angle) {
  // Reset sets the identity flag, so BuildProjection can write its terms straight in instead of
  // multiplying.
  Reset(isProjective);
  InitView(isProjective, target, angle);
}

void CViewTransform::Reinit(const RenderTarget& target, float angle) { Init(projective, target, angle); }

void CViewTransform::InitView(bool isProjective, const RenderTarget& target, float angle) {
  centimetresPerPixel = kUnitsPerInchDown / kCentimetresPerInch;
  pixelsPerCentimetreAcross = kUnitsPerInchAcross / kCentimetresPerInch;
  centreX = centreY = centre2X = centre2Y = 0.0f;
  projectionScaleX = projectionScaleY = screenOffsetX = screenOffsetY = 0.0f;
  halfHeightCm = halfWidthCm = 0.0f;
  halfAngle = 0.0f;
  floatTangent = 0.0f;
  farDistance = nearDistance = 0.0f;
  eye = {};
  // Set before SetViewport, which like BuildProjection branches on it.
  projective = isProjective;
  flagB = 0;
  SetViewport(target, angle, kDefaultFarDistance);
}

void CViewTransform::SetViewport(const RenderTarget& target, float angle, float far) {
  float halfW = 0.5f * float(target.width), halfH = 0.5f * float(target.height);
  centreX = centre2X = projectionScaleX = screenOffsetX = halfW;
  centreY = centre2Y = projectionScaleY = screenOffsetY = halfH;
  centimetresPerPixel = 1.0f / (kUnitsPerInchAcross / kCentimetresPerInch);
  halfHeightCm = centimetresPerPixel * halfH;
  halfWidthCm = halfW * centimetresPerPixel;
  halfAngle = angle;
  tangent = std::tan(double(angle));
  sine = std::sin(double(angle));
  cosine = std::cos(double(angle));
  farDistance = far;
  if (projective) {
    floatTangent = std::tan(angle);
    nearDistance = 1.0f;
    clipBounds[0] = 0.0f;
    clipBounds[1] = target.clipRight;
    clipBounds[2] = 0.0f;
    clipBounds[3] = target.clipBottom;
    clipBounds[4] = 0.0f;
    clipBounds[5] = far;
  }
  BuildProjection();
}

void CViewTransform::BuildProjection() {
  // Only projective view transforms are used; an affine one keeps its matrix.
  if (!projective) return;
  double n = nearDistance, f = farDistance, t = floatTangent;
  double halfW = projectionScaleX, halfH = projectionScaleY;
  double depthScale = 0.0, depthOffset = 0.0;
  // With no depth range every point lies at depth 0 instead of dividing by zero.
  if (f - n != 0.0) {
    // Depth over w runs from 0 at n to 1 at f: with t = n = 1 and f = 1000, a point at z = 1000
    // gets 1000 in row 2 and 1000 as w.
    depthScale = t * f / (n * (f - n));
    depthOffset = -t * f / (f - n);
  }
  CTransform p;
  p.Reset(true);
  // With halfW = 320 and t = n = 1, a point at x = z gives 640 z over w = z, the right edge.
  p.M(0, 0) = float(halfW);
  p.M(0, 2) = float(halfW * t / n);
  p.M(1, 1) = float(halfH);
  p.M(1, 2) = float(halfH * t / n);
  p.M(2, 2) = float(depthScale);
  p.M(2, 3) = float(depthOffset);
  p.M(3, 2) = float(t / n);
  p.M(3, 3) = 0.0f;
  if (identity) {
    for (int i : {0, 2, 6, 10, 11, 14, 15, 5}) matrix[i] = p.matrix[i];
  } else {
    PostMultiply(p);
  }
  // Square pixels: y takes the across scale (W/H). A target with no height keeps 1.
  float aspect = halfHeightCm != 0.0f ? halfWidthCm / halfHeightCm : 1.0f;
  // On a 640 by 480 target the 240 in y becomes 240 * 4 / 3 = 320, the same as x.
  for (int r = 0; r < 4; ++r) M(r, 1) *= aspect;
  Changed();
}

void CViewTransform::SetEyePosition(const CVector& position) {
  eye = position;
  translation = -position;
  ApplyTranslation();
}

CVector& CViewTransform::GetEyePosition(CVector& out) const {
  out = eye;
  return out;
}

float CViewTransform::GetFieldOfView() const { return halfAngle; }

// k is the sine with the sign its column pair needs: RotateY negates it because 0, 2 runs against
// the axis order 2, 0.
void CViewTransform::RotateAboutEye(int c0, int c1, float c, float k) {
  if (identity) {
    M(c0, c0) = c;
    M(c1, c0) = k;
    M(c1, c1) = c;
    M(c0, c1) = -k;
  } else {
    RotateColumns(c0, c1, c, k, false);
    // With the translation at minus the eye, this puts the eye itself at zero in rows 0-2 after
    // the turn.
    for (int r = 0; r < 3; ++r)
      M(r, 3) = float(double(M(r, 0)) * translation.x + double(M(r, 1)) * translation.y +
                      double(M(r, 2)) * translation.z);
  }
  Changed();
}

void CViewTransform::RotateY(float angle) {
  cosY = std::cos(angle);
  sinY = std::sin(angle);
  RotateAboutEye(0, 2, cosY, -sinY);
}

void CViewTransform::RotateX(float angle) {
  cosX = std::cos(angle);
  sinX = std::sin(angle);
  RotateAboutEye(1, 2, cosX, sinX);
}

void CViewTransform::RotateZ(float angle) {
  cosZ = std::cos(angle);
  sinZ = std::sin(angle);
  RotateAboutEye(0, 1, cosZ, sinZ);
}

void CViewTransform::Move(float dx, float dy, float dz) {
  translation = translation - CVector{dx, dy, dz};
  M(0, 3) = translation.x;
  M(1, 3) = translation.y;
  M(2, 3) = translation.z;
  // An eye at z = 5 has translation -5; a move by 2 gives -7, and the eye follows to 7.
  eye = -translation;
  Changed();
}
