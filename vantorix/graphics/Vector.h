// The three-float vector of the game's 3D arithmetic and its free helpers.
#pragma once

struct CVector {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  // Multiplies in place and returns the vector.
  CVector& Scale(float f) {
    x *= f;
    y *= f;
    z *= f;
    return *this;
  }
};

inline CVector operator+(const CVector& a, const CVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline CVector operator-(const CVector& a, const CVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline CVector operator-(const CVector& a) { return {-a.x, -a.y, -a.z}; }
inline CVector operator*(const CVector& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
inline bool operator==(const CVector& a, const CVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline float Dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline CVector Cross(const CVector& a, const CVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Unit length when the length is above 1e-7; otherwise every component becomes 0
// and the result is false (a NaN or infinite component counts as no direction).
bool Normalize(CVector& v);
bool NormalizeTo(const CVector& source, CVector& destination);
bool Normalize3(float& x, float& y, float& z);
bool NormalizeQuaternion(float& w, float& x, float& y, float& z);

void ScaleTo(const CVector& source, CVector& destination, float f);

// a when it is no farther from the reference than b (a wins a tie), else b.
const CVector& NearerPoint(const CVector& reference, const CVector& a, const CVector& b);
