/*
 * Normalises, scales and compares vectors by distance; the CVector forms go through Normalize3,
 * which sums in double so that squaring very large or tiny floats neither overflows nor vanishes.
 */
#include "graphics/Vector.h"

#include <cmath>

namespace {

constexpr double kShortest = 1e-7;

}  // namespace

bool Normalize3(float& x, float& y, float& z) {
  double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  // The test is negated so that a NaN length, for which > is false, lands here too.
  if (!(length > kShortest) || std::isinf(length)) {
    x = y = z = 0.0f;
    return false;
  }
  x = float(x / length);
  y = float(y / length);
  z = float(z / length);
  return true;
}

bool NormalizeQuaternion(float& w, float& x, float& y, float& z) {
  double length = std::sqrt(double(w) * w + double(x) * x + double(y) * y + double(z) * z);
  if (!(length > kShortest) || std::isinf(length)) {
    w = x = y = z = 0.0f;
    return false;
  }
  w = float(w / length);
  x = float(x / length);
  y = float(y / length);
  z = float(z / length);
  return true;
}

bool Normalize(CVector& v) { return Normalize3(v.x, v.y, v.z); }

bool NormalizeTo(const CVector& source, CVector& destination) {
  destination = source;
  return Normalize3(destination.x, destination.y, destination.z);
}

void ScaleTo(const CVector& source, CVector& destination, float f) { destination = source * f; }

const CVector& NearerPoint(const CVector& reference, const CVector& a, const CVector& b) {
  CVector da = a - reference;
  CVector db = b - reference;
  // Squared distances order points just as distances do, so no root is taken; 9 against 16 picks
  // a.
  return Dot(da, da) <= Dot(db, db) ? a : b;
}
