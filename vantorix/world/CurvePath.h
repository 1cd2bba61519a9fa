// A closed or back-and-forth track in the horizontal plane: a ring of two curve
// pieces, each giving x as a function of y over a range of y, at a fixed height.
#pragma once

#include <memory>

#include "graphics/Vector.h"

using CurveFunction = float (*)(float t, float p0, float p1, float p2, float p3);

// +sqrt(p0 (p1 - t^2) / p1): with p0 = a^2 and p1 = b^2, x = a sqrt(1 - t^2/b^2).
float RightHalfEllipse(float t, float p0, float p1, float p2, float p3);
float LeftHalfEllipse(float t, float p0, float p1, float p2, float p3);
// p0 cos(t p1 + p3) + p2.
float CosineCurve(float t, float p0, float p1, float p2, float p3);

struct CurvePiece {
  CurveFunction yFunction = nullptr;  // x from y; none on the cosine arc
  CurveFunction xFunction = nullptr;  // z from x; only on the cosine arc
  float p0 = 0.0f, p1 = 0.0f, p2 = 0.0f, p3 = 0.0f;
  float height = 0.0f;  // z of every point on the piece
  float upperY = 0.0f, lowerY = 0.0f;
  float upperX = 0.0f, lowerX = 0.0f;
  CurvePiece* next = nullptr;

  float XAt(float y) const { return yFunction(y, p0, p1, p2, p3); }
};

class CCurvePath {
 public:
  CCurvePath();
  CCurvePath(const CCurvePath&) = delete;
  CCurvePath& operator=(const CCurvePath&) = delete;
  ~CCurvePath();

  // Both pieces on the right half ellipse (a point runs up and back down).
  void SetEllipseArc(float a, float b);
  void SetEllipseArcLeft(float a, float b);
  // The right half then the left: the whole ellipse.
  void SetEllipse(float a, float b);
  // The current piece only.
  void SetCosineArc(float p0, float p1, float p2, float p3);

  // Unit tangent of the current piece at y; false (zero vector) when it has none.
  bool Tangent(float y, CVector& out) const;
  // Moves the point a tenth of the way along the path toward the target.
  void Follow(CVector& point, const CVector& target);
  // Moves the point along the path by the tangential part of delta.
  void Slide(CVector& point, const CVector& delta);

  CurvePiece* current;
  CurvePiece* second;  // the other piece of the ring

 private:
  void Advance();
  void Wrap(CVector& point);
  void Seat(CVector& point) const;
  void SetBoth(CurveFunction currentFunction, CurveFunction secondFunction, float a, float b, float height,
               float secondUpperX, float secondLowerX);

  std::unique_ptr<CurvePiece> pieces_[2];
};
