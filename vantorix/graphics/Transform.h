// The 4x4 transform that every game object, model component and camera carries.
// Points are column vectors (p' = M p); the matrix is stored row by row, m[r][c] at
// index 4r + c, so the translation is column 3 and the projective row is row 3.
#pragma once

#include <cstdint>

#include "graphics/Vector.h"

class CTransform {
 public:
  CTransform() { Reset(false); }
  CTransform(const CTransform&) = default;
  CTransform& operator=(const CTransform&) = default;

  virtual ~CTransform();
  virtual int Destroy();
  virtual void Reset(bool projective);
  virtual void Identity();
  virtual float* GetMatrix();
  virtual void Scale(float sx, float sy, float sz, CTransform* destination);
  virtual void ApplyTranslation();
  virtual CVector* GetTranslation();
  virtual void SetTranslation(float x, float y, float z);
  virtual void Translate(const CVector& v);
  virtual void Translate(float x, float y, float z);
  virtual void Transpose();
  virtual void GetTranspose(CTransform& out) const;
  virtual bool Invert3x3(CTransform& out) const;
  virtual CVector& GetScale(CVector& out) const;

  const float* GetMatrix() const { return matrix; }
  float& M(int r, int c) { return matrix[4 * r + c]; }
  float M(int r, int c) const { return matrix[4 * r + c]; }

  // M = M diag(sx, sy, sz, 1) with the stored scale.
  void ApplyScale();
  // M = M R with R built from the stored cosine and sine of that axis.
  void ApplyRotationY();
  void ApplyRotationX();
  void ApplyRotationZ();
  // this = this other.
  void PostMultiply(const CTransform& other);
  // result = this other; result's scale, translation and rotation terms are kept.
  void Concatenate(CTransform& result, const CTransform& other) const;
  // Rows 0-2 applied to (x, y, z, 1), whatever the projective flag.
  void TransformPoint(float x, float y, float z, CVector& out) const;

  float matrix[16];
  CVector scale;
  CVector translation;
  // Callers store a cosine and sine here, then call that axis's rotation.
  float cosY, sinY, cosX, sinX, cosZ, sinZ;
  bool identity;    // set by Reset: the next operation writes straight into the matrix
  bool projective;  // clear: row 3 is taken as (0, 0, 0, 1) whatever it holds
  uint32_t changeCount;

 protected:
  // Clears the identity flag and steps the change counter (wrapping).
  void Changed() {
    identity = false;
    ++changeCount;
  }
  // Post-multiplies columns c0 and c1 by the plane rotation (c, s): the new c0 is
  // c*c0 + s*c1 and the new c1 is c*c1 - s*c0, on rows 0-2 and, when asked, row 3.
  void RotateColumns(int c0, int c1, float c, float s, bool withRow3);
};

// destination = a b, the full 4x4 product (destination distinct from both).
void Multiply4x4(float* destination, const float* a, const float* b);
// a = a b, each row of a computed from a saved copy of that row.
void Multiply4x4InPlace(float* a, const float* b);
