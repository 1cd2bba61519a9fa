/*
 * Turns the rotation part of a matrix into a unit quaternion and back, and blends between two
 * orientations. InitSlerpSeg converts both transforms with FromMatrix, picks the shorter arc and
 * stores the ends already divided by sin(theta), so Evaluate needs only two sines per step.
 * Evaluate leaves its result in current, which ToMatrix can write into a transform.
 */
#include "graphics/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "shell/AppErrors.h"

void CQuaternion::FromMatrix(const CTransform& transform) {
  const float* m = transform.GetMatrix();
  float m00 = m[0], m01 = m[1], m02 = m[2];
  float m10 = m[4], m11 = m[5], m12 = m[6];
  float m20 = m[8], m21 = m[9], m22 = m[10];
  // For a rotation the diagonal sums to 4w² - 1, so s is 4w²: the identity gives s = 4 and w = 1.
  // Near a half turn rounding can take s below 0, so tiny values become 0 before the root.
  double s = double(m00) + m11 + m22 + 1.0;
  if (s < 1e-7) s = 0.0;
  w = float(0.5 * std::sqrt(s));
  if (w > 0.0f) {
    x = float((double(m12) - m21) * 0.25 / w);
    y = float((double(m20) - m02) * 0.25 / w);
    z = float((double(m01) - m10) * 0.25 / w);
    NormalizeQuaternion(w, x, y, z);
    return;
  }
  // A half turn: the axis comes from the diagonal and one off-diagonal pair.
  float a = (m00 + 1.0f) * 0.5f, b = (m11 + 1.0f) * 0.5f, c = (m22 + 1.0f) * 0.5f;
  x = a;
  y = b;
  z = c;
  // With w = 0 the three values are the squares of the axis components. Building on the largest
  // keeps the vector well away from zero length: a half turn about z gives a = b = 0, c = 1 and
  // the axis (0, 0, 1).
  if (a >= b && a >= c) {
    y = 0.5f * m10;
    z = 0.5f * m20;
  } else if (a >= b) {
    x = 0.5f * m02;
    y = 0.5f * m12;
  } else if (b >= c) {
    x = 0.5f * m01;
    z = 0.5f * m21;
  } else {
    x = 0.5f * m02;
    y = 0.5f * m12;
  }
  Normalize3(x, y, z);
  w = 0.0f;
}

void CQuaternion::ToMatrix(CTransform& transform) const {
  float* m = transform.GetMatrix();
  m[0] = 2.0f * (w * w + x * x) - 1.0f;
  m[5] = 2.0f * (w * w + y * y) - 1.0f;
  m[10] = 2.0f * (w * w + z * z) - 1.0f;
  m[1] = 2.0f * (x * y + z * w);
  m[4] = 2.0f * (x * y - z * w);
  m[2] = 2.0f * (x * z - y * w);
  m[8] = 2.0f * (x * z + y * w);
  m[6] = 2.0f * (y * z + x * w);
  m[9] = 2.0f * (y * z - x * w);
}

namespace {

double Dot4(const CQuaternion& a, const CQuaternion& b) {
  return double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

CQuaternion Scaled(const CQuaternion& q, double f) {
  return {float(q.w * f), float(q.x * f), float(q.y * f), float(q.z * f)};
}

}  // namespace

SlerpSegment InitSlerpSeg(const CTransform& a, const CTransform& b) {
  SlerpSegment seg;
  seg.current.FromMatrix(a);
  seg.end.FromMatrix(b);
  double d = Dot4(seg.current, seg.end);
  if (d < 0.0) {  // the shorter arc
    seg.end = Scaled(seg.end, -1.0);
    d = Dot4(seg.current, seg.end);
  }
  // Rounding can take the dot of two unit quaternions just past 1.
  double theta = std::acos(std::clamp(d, -1.0, 1.0));
  // The negated test also sends a NaN angle down the equal path.
  if (!(theta >= 0.001)) {
    seg.theta = 0.0f;
    return seg;
  }
  double sinTheta = std::sin(theta);
  if (sinTheta == 0.0) {
    AppErrorf(&theApp, "0 denom in InitSlerpSeg\n");
    seg.theta = 0.0f;
    return seg;
  }
  seg.theta = float(theta);
  seg.startScaled = Scaled(seg.current, 1.0 / sinTheta);
  seg.endScaled = Scaled(seg.end, 1.0 / sinTheta);
  return seg;
}

bool SlerpSegment::Evaluate(float t) {
  if (theta == 0.0f || !std::isfinite(t)) return false;
  // At t = 0 the weights are sin(theta) and 0, which gives back the start; at t = 1 they swap.
  double ka = std::sin((1.0 - t) * theta);
  double kb = std::sin(double(t) * theta);
  current = {float(ka * startScaled.w + kb * endScaled.w), float(ka * startScaled.x + kb * endScaled.x),
             float(ka * startScaled.y + kb * endScaled.y), float(ka * startScaled.z + kb * endScaled.z)};
  return true;
}
