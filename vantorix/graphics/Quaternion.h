// Unit quaternions and the slerp segment the animation player blends joints with.
#pragma once

#include "graphics/Transform.h"

struct CQuaternion {
  float w = 1.0f;  // the scalar part
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  // From the upper 3x3 of the transform's matrix; the inverse of ToMatrix.
  void FromMatrix(const CTransform& transform);
  // Writes only the upper 3x3 of the transform's matrix.
  void ToMatrix(CTransform& transform) const;
};

struct SlerpSegment {
  float theta = 0.0f;   // angle between the two orientations; 0 when treated as equal
  CQuaternion current;  // the start orientation after set-up, then the last evaluation
  CQuaternion end;
  CQuaternion startScaled;  // start / sin(theta)
  CQuaternion endScaled;    // end / sin(theta)

  // current = the orientation a fraction t of the way along the shorter arc, not
  // renormalized. False (current untouched) when theta is 0 or t is not finite.
  bool Evaluate(float t);
};

SlerpSegment InitSlerpSeg(const CTransform& a, const CTransform& b);
