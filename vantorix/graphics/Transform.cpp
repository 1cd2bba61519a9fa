/*
 * Builds and combines 4x4 matrices stored row by row, with translation in column 3 and points
 * treated as columns. The Apply methods multiply on the right, so the newest step acts on a point
 * first. While the identity flag is set they write the few affected elements directly instead of
 * multiplying. An affine matrix leaves row 3 out of the arithmetic and it counts as (0, 0, 0, 1);
 * the projective flag brings it in. Sums are formed in double and stored as float.
 */
#include "graphics/Transform.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kAffineRow3[4] = {0, 0, 0, 1};

// dst = a b under the product rule: an affine operand's row 3 counts as (0, 0, 0, 1);
// when both are affine only rows 0-2 of dst are written. dst may alias a or b.
void Product(float* dst, const float* a, bool aProjective, const float* b, bool bProjective) {
  const float* bRow3 = bProjective ? b + 12 : kAffineRow3;
  int rows = (aProjective || bProjective) ? 4 : 3;
  // Collecting the product here is what lets dst be one of the operands.
  float out[16];
  for (int r = 0; r < rows; ++r) {
    const float* aRow = (r == 3 && !aProjective) ? kAffineRow3 : a + 4 * r;
    for (int c = 0; c < 4; ++c) {
      double sum = double(aRow[0]) * b[c] + double(aRow[1]) * b[4 + c] + double(aRow[2]) * b[8 + c] +
                   double(aRow[3]) * bRow3[c];
      out[4 * r + c] = float(sum);
    }
  }
  std::memcpy(dst, out, sizeof(float) * 4 * rows);
}

}  // namespace

CTransform::~CTransform() = default;

// The object must have been created with new and must not be touched after this call.
int CTransform::Destroy() {
  delete this;
  return 0;
}

void CTransform::Reset(bool isProjective) {
  std::memcpy(matrix, kIdentity, sizeof matrix);
  scale = {1.0f, 1.0f, 1.0f};
  translation = {};
  // The cosines are cleared to 0 too, which is no angle's pair, so cosine and sine must be set
  // before an ApplyRotation call.
  cosY = sinY = cosX = sinX = cosZ = sinZ = 0.0f;
  identity = true;
  projective = isProjective;
  changeCount = 0;
}

void CTransform::Identity() { Reset(projective); }

float* CTransform::GetMatrix() { return matrix; }

CVector* CTransform::GetTranslation() { return &translation; }

CVector& CTransform::GetScale(CVector& out) const {
  out = scale;
  return out;
}

void CTransform::ApplyScale() {
  if (identity) {
    M(0, 0) = scale.x;
    M(1, 1) = scale.y;
    M(2, 2) = scale.z;
    // A unit scale leaves the matrix as it was, so it returns without reporting a change.
    if (scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f) return;
    Changed();
    return;
  }
  int rows = projective ? 4 : 3;
  for (int r = 0; r < rows; ++r) {
    // Scaling whole columns puts the scale before the existing transform and leaves column 3, the
    // translation, alone.
    M(r, 0) *= scale.x;
    M(r, 1) *= scale.y;
    M(r, 2) *= scale.z;
  }
  Changed();
}

// Works on the destination, not on this object, and replaces its stored scale.
void CTransform::Scale(float sx, float sy, float sz, CTransform* destination) {
  if (!destination) return;
  destination->scale = {sx, sy, sz};
  destination->ApplyScale();
}

void CTransform::ApplyTranslation() {
  const CVector& t = translation;
  if (identity) {
    M(0, 3) = t.x;
    M(1, 3) = t.y;
    M(2, 3) = t.z;
  } else {
    int rows = projective ? 4 : 3;
    // The offset passes through the existing rotation and scale: if the matrix doubles x, a
    // translation of 3 adds 6 to M(0, 3).
    for (int r = 0; r < rows; ++r)
      M(r, 3) = float(M(r, 3) + (double(M(r, 0)) * t.x + double(M(r, 1)) * t.y + double(M(r, 2)) * t.z));
  }
  Changed();
}

void CTransform::SetTranslation(float x, float y, float z) {
  translation = {x, y, z};
  M(0, 3) = x;
  M(1, 3) = y;
  M(2, 3) = z;
  Changed();
}

void CTransform::Translate(const CVector& v) { Translate(v.x, v.y, v.z); }

// Adds in the outer frame, so 3 adds 3 whatever the rotation or scale, unlike ApplyTranslation.
// The stored translation member does not change.
void CTransform::Translate(float x, float y, float z) {
  M(0, 3) += x;
  M(1, 3) += y;
  M(2, 3) += z;
  Changed();
}

void CTransform::RotateColumns(int c0, int c1, float c, float s, bool withRow3) {
  int rows = withRow3 ? 4 : 3;
  for (int r = 0; r < rows; ++r) {
    // Both old values are read first because each new column needs both.
    double a = M(r, c0), b = M(r, c1);
    M(r, c0) = float(c * a + s * b);
    M(r, c1) = float(c * b - s * a);
  }
}

void CTransform::ApplyRotationY() {
  if (identity) {
    M(0, 0) = cosY;
    M(0, 2) = sinY;
    M(2, 0) = -sinY;
    M(2, 2) = cosY;
  } else {
    // The sine is negated because columns 0 and 2 turn the opposite way from the other two axes;
    // this matches the signs of the identity branch.
    RotateColumns(0, 2, cosY, -sinY, projective);
  }
  Changed();
}

void CTransform::ApplyRotationX() {
  if (identity) {
    M(1, 1) = cosX;
    M(1, 2) = -sinX;
    M(2, 1) = sinX;
    M(2, 2) = cosX;
  } else {
    RotateColumns(1, 2, cosX, sinX, projective);
  }
  Changed();
}

void CTransform::ApplyRotationZ() {
  if (identity) {
    M(0, 0) = cosZ;
    M(0, 1) = -sinZ;
    M(1, 0) = sinZ;
    M(1, 1) = cosZ;
  } else {
    RotateColumns(0, 1, cosZ, sinZ, projective);
  }
  Changed();
}

void CTransform::PostMultiply(const CTransform& other) {
  // The product must use the old projective flag, as that tells whether this matrix's row 3 is
  // real, so the flag is updated afterwards.
  Product(matrix, matrix, projective, other.matrix, other.projective);
  projective = projective || other.projective;
  Changed();
}

// The result may be this object or the other operand. If both are affine, the result's row 3 is
// not written and its flag says to ignore it.
void CTransform::Concatenate(CTransform& result, const CTransform& other) const {
  bool resultProjective = projective || other.projective;
  Product(result.matrix, matrix, projective, other.matrix, other.projective);
  result.projective = resultProjective;
  result.Changed();
}

// Includes the translation but ignores row 3, so there is no divide by w even for a projective
// matrix.
void CTransform::TransformPoint(float x, float y, float z, CVector& out) const {
  float v[3];
  for (int r = 0; r < 3; ++r)
    v[r] = float(double(M(r, 0)) * x + double(M(r, 1)) * y + double(M(r, 2)) * z + M(r, 3));
  out = {v[0], v[1], v[2]};
}

void CTransform::Transpose() {
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) {
      float t = M(r, c);
      M(r, c) = M(c, r);
      M(c, r) = t;
    }
}

void CTransform::GetTranspose(CTransform& out) const {
  float t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[4 * c + r] = M(r, c);
  // Going through a temporary allows out to be this same object.
  std::memcpy(out.matrix, t, sizeof t);
  out.identity = false;
}

// Inverts the 3x3 by cofactors over the determinant and treats the matrix as affine. The new
// translation is the old one negated and passed through the inverse: scale 2 with offset 6 on x
// becomes scale 0.5 with offset -3. On false, out is untouched.
bool CTransform::Invert3x3(CTransform& out) const {
  double m00 = M(0, 0), m01 = M(0, 1), m02 = M(0, 2);
  double m10 = M(1, 0), m11 = M(1, 1), m12 = M(1, 2);
  double m20 = M(2, 0), m21 = M(2, 1), m22 = M(2, 2);
  double det = m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
  if (det == 0.0) return false;
  double inv[3][3] = {
      {(m11 * m22 - m12 * m21) / det, (m02 * m21 - m01 * m22) / det, (m01 * m12 - m02 * m11) / det},
      {(m12 * m20 - m10 * m22) / det, (m00 * m22 - m02 * m20) / det, (m02 * m10 - m00 * m12) / det},
      {(m10 * m21 - m11 * m20) / det, (m01 * m20 - m00 * m21) / det, (m00 * m11 - m01 * m10) / det}};
  double t[3] = {M(0, 3), M(1, 3), M(2, 3)};
  float result[16];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) result[4 * r + c] = float(inv[r][c]);
    result[4 * r + 3] = float(-(inv[r][0] * t[0] + inv[r][1] * t[1] + inv[r][2] * t[2]));
  }
  result[12] = result[13] = result[14] = 0.0f;
  result[15] = 1.0f;
  // A nearly singular matrix whose inverse does not fit in floats counts as singular.
  for (float v : result)
    if (!std::isfinite(v)) return false;
  std::memcpy(out.matrix, result, sizeof result);
  return true;
}

// Writes straight into the destination while still reading, so it must not overlap a or b.
void Multiply4x4(float* destination, const float* a, const float* b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      destination[4 * r + c] = float(double(a[4 * r]) * b[c] + double(a[4 * r + 1]) * b[4 + c] +
                                     double(a[4 * r + 2]) * b[8 + c] + double(a[4 * r + 3]) * b[12 + c]);
}

void Multiply4x4InPlace(float* a, const float* b) {
  float bCopy[16];
  if (a == b) {  // squaring: the rows of b must not change under the loop
    std::memcpy(bCopy, b, sizeof bCopy);
    b = bCopy;
  }
  for (int r = 0; r < 4; ++r) {
    float row[4];
    // Row r of the product needs only row r of a, so saving one row at a time is enough.
    std::memcpy(row, a + 4 * r, sizeof row);
    for (int c = 0; c < 4; ++c)
      a[4 * r + c] = float(double(row[0]) * b[c] + double(row[1]) * b[4 + c] + double(row[2]) * b[8 + c] +
                           double(row[3]) * b[12 + c]);
  }
}
