#include "world/CurvePath.h"

#include <cmath>
#include <initializer_list>

#include "world/Surface.h"

float RightHalfEllipse(float t, float p0, float p1, float, float) {
  if (p1 == 0.0f) return 0.0f;
  // Past the end of the range there is no curve: the point sits on the axis.
  double r = double(p0) * (double(p1) - double(t) * t) / p1;
  return r > 0.0 ? float(std::sqrt(r)) : 0.0f;
}

float LeftHalfEllipse(float t, float p0, float p1, float p2, float p3) {
  return -RightHalfEllipse(t, p0, p1, p2, p3);
}

float CosineCurve(float t, float p0, float p1, float p2, float p3) {
  return float(p0 * std::cos(double(t) * p1 + p3) + p2);
}

CCurvePath::CCurvePath() {
  pieces_[0] = std::make_unique<CurvePiece>();
  pieces_[1] = std::make_unique<CurvePiece>();
  pieces_[0]->next = pieces_[1].get();
  pieces_[1]->next = pieces_[0].get();
  current = pieces_[1].get();
  second = pieces_[0].get();
}

CCurvePath::~CCurvePath() = default;

void CCurvePath::Advance() {
  current = current->next;
  second = current->next;
}

void CCurvePath::SetBoth(CurveFunction currentFunction, CurveFunction secondFunction, float a, float b,
                         float height, float secondUpperX, float secondLowerX) {
  for (CurvePiece* piece : {current, second}) {
    piece->yFunction = piece == current ? currentFunction : secondFunction;
    piece->xFunction = nullptr;
    piece->p0 = a * a;
    piece->p1 = b * b;
    piece->p2 = piece->p3 = 0.0f;
    piece->height = height;
    piece->upperY = b;
    piece->lowerY = -b;
    piece->upperX = piece == current ? a : secondUpperX;
    piece->lowerX = piece == current ? 0.0f : secondLowerX;
  }
}

void CCurvePath::SetEllipseArc(float a, float b) {
  SetBoth(RightHalfEllipse, RightHalfEllipse, a, b, b <= 3.0f ? -1.0f : -35.0f, a, 0.0f);
}

void CCurvePath::SetEllipseArcLeft(float a, float b) { SetBoth(LeftHalfEllipse, LeftHalfEllipse, a, b, 0.0f, a, 0.0f); }

void CCurvePath::SetEllipse(float a, float b) { SetBoth(RightHalfEllipse, LeftHalfEllipse, a, b, 0.0f, 0.0f, -a); }

void CCurvePath::SetCosineArc(float p0, float p1, float p2, float p3) {
  float semiA = fieldEllipsoid.a;
  CurvePiece* piece = current;
  piece->yFunction = nullptr;
  piece->xFunction = CosineCurve;
  piece->p0 = p0;
  piece->p1 = p1;
  piece->p2 = p2;
  piece->p3 = p3;
  piece->height = 0.0f;
  piece->upperY = p0 + p2;
  piece->lowerY = p2 - p0;
  piece->upperX = -1.5f * semiA;
  piece->lowerX = 1.5f * semiA;
}

bool CCurvePath::Tangent(float y, CVector& out) const {
  const CurvePiece& piece = *current;
  if (!piece.yFunction) {
    out = {};
    return false;
  }
  float h = 0.1f;
  if (y + 0.1f >= piece.upperY || y + 0.1f <= piece.lowerY) h = -0.1f;
  out = {piece.XAt(y + h) - piece.XAt(y), h, 0.0f};
  return Normalize(out);
}

void CCurvePath::Seat(CVector& point) const {
  if (!current->yFunction) return;  // a piece with no x of y holds no point
  point.x = current->XAt(point.y);
  point.z = current->height;
}

void CCurvePath::Wrap(CVector& point) {
  if (!(point.y >= current->upperY || point.y <= current->lowerY)) return;
  Advance();
  const CurvePiece& piece = *current;
  auto clampY = [&piece](float y) {
    if (y > piece.upperY) y = piece.upperY;
    if (y < piece.lowerY) y = piece.lowerY;
    return y;
  };
  point.y = 2.0f * clampY(point.y) - point.y;
  // An overrun longer than the whole piece would still lie outside after one
  // reflection: it stops at the end.
  point.y = clampY(point.y);
}

void CCurvePath::Follow(CVector& point, const CVector& target) {
  if (!current->yFunction) return;
  CVector t;
  Tangent(point.y, t);
  point.y += t.y * Dot(target - point, t) * 0.1f;
  Wrap(point);
  Seat(point);
}

void CCurvePath::Slide(CVector& point, const CVector& delta) {
  if (!current->yFunction) return;
  // A point off this piece's side of the ring belongs to the next piece. A point
  // this piece itself seated stays, even at its outermost x (where the right half
  // reaches its upper x bound).
  bool seatedHere = point.x == current->XAt(point.y);
  if (!seatedHere && (point.x >= current->upperX || point.x <= current->lowerX)) Advance();
  Seat(point);
  CVector t;
  Tangent(point.y, t);
  point.y += t.y * Dot(delta, t);
  Wrap(point);
  Seat(point);
}
