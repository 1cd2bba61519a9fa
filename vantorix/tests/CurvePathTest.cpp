// Curve paths: the rail around the drome and the camera's arcs. Positions to 1e-3.
#include <gtest/gtest.h>

#include <cmath>

#include "world/CurvePath.h"
#include "world/Surface.h"

namespace {

constexpr float kTol = 1e-3f;
const float A = 105.0f, B = 187.5f;  // the field ellipsoid's semi-axes

float Right(float y) { return A * std::sqrt(std::max(0.0f, 1 - y * y / (B * B))); }

// A delta that moves the point by dy along the path from y.
CVector DeltaFor(const CCurvePath& path, float y, float dy) {
  CVector t;
  path.Tangent(y, t);
  return t * (dy / t.y);
}

}  // namespace

TEST(CurvePath, CurveFunctions) {
  struct Case {
    const char* what;
    CurveFunction f;
    float t, p0, p1, p2, p3, value;
  } cases[] = {
      {"right half at the middle", RightHalfEllipse, 0, A * A, B * B, 0, 0, A},
      {"right half", RightHalfEllipse, 100, A * A, B * B, 0, 0, Right(100)},
      {"left half", LeftHalfEllipse, -100, A * A, B * B, 0, 0, -Right(100)},
      {"at the end", RightHalfEllipse, B, A * A, B * B, 0, 0, 0},
      {"past the end", RightHalfEllipse, B + 5, A * A, B * B, 0, 0, 0},
      {"no length", RightHalfEllipse, 0, A * A, 0, 0, 0, 0},
      {"cosine", CosineCurve, 2, 3, 0.5f, 1, 0.25f, 3 * std::cos(1.25f) + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.f(c.t, c.p0, c.p1, c.p2, c.p3), c.value, kTol);
  }
}

TEST(CurvePath, SetUps) {
  struct Case {
    const char* what;
    void (CCurvePath::*setUp)(float, float);
    float a, b;
    CurveFunction first, second;
    float height, secondUpperX, secondLowerX;
  } cases[] = {
      {"ellipse", &CCurvePath::SetEllipse, A, B, RightHalfEllipse, LeftHalfEllipse, 0, 0, -A},
      {"arc", &CCurvePath::SetEllipseArc, A, B + 80, RightHalfEllipse, RightHalfEllipse, -35, A, 0},
      {"low arc", &CCurvePath::SetEllipseArc, 2, 3, RightHalfEllipse, RightHalfEllipse, -1, 2, 0},
      {"left arc", &CCurvePath::SetEllipseArcLeft, 90, 170, LeftHalfEllipse, LeftHalfEllipse, 0, 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCurvePath path;
    (path.*c.setUp)(c.a, c.b);
    EXPECT_EQ(path.current->next, path.second);
    EXPECT_EQ(path.second->next, path.current);
    EXPECT_EQ(path.current->yFunction, c.first);
    EXPECT_EQ(path.second->yFunction, c.second);
    for (CurvePiece* p : {path.current, path.second}) {
      EXPECT_EQ(p->p0, c.a * c.a);
      EXPECT_EQ(p->p1, c.b * c.b);
      EXPECT_EQ(p->height, c.height);
      EXPECT_EQ(p->upperY, c.b);
      EXPECT_EQ(p->lowerY, -c.b);
      EXPECT_EQ(p->xFunction, nullptr);
    }
    EXPECT_EQ(path.current->upperX, c.a);
    EXPECT_EQ(path.current->lowerX, 0.0f);
    EXPECT_EQ(path.second->upperX, c.secondUpperX);
    EXPECT_EQ(path.second->lowerX, c.secondLowerX);
  }
}

TEST(CurvePath, SetUpAfterTravelWritesBothPieces) {
  CCurvePath path;
  path.SetEllipse(A, B);
  CVector p{Right(B - 1), B - 1, 0};
  path.Slide(p, DeltaFor(path, p.y, 3));  // now on the left half
  ASSERT_EQ(path.current->yFunction, LeftHalfEllipse);
  path.SetEllipseArc(50, 60);
  EXPECT_EQ(path.current->yFunction, RightHalfEllipse);
  EXPECT_EQ(path.current->next->yFunction, RightHalfEllipse);
  EXPECT_EQ(path.current->next->p1, 3600.0f);
}

TEST(CurvePath, TangentNearTheEndStepsBack) {
  CCurvePath path;
  path.SetEllipse(A, B);
  struct Case {
    float y, h;
  } cases[] = {{0, 0.1f}, {B - 0.05f, -0.1f}, {B - 0.2f, 0.1f}, {-B + 0.05f, 0.1f}, {-B - 0.05f, 0.1f}, {-B - 0.15f, -0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    CVector t;
    EXPECT_TRUE(path.Tangent(c.y, t));
    CVector want{Right(c.y + c.h) - Right(c.y), c.h, 0};
    Normalize(want);
    EXPECT_NEAR(t.x, want.x, kTol);
    EXPECT_NEAR(t.y, want.y, kTol);
    EXPECT_EQ(t.z, 0.0f);
    EXPECT_NEAR(Dot(t, t), 1.0f, 1e-5f);
  }
}

TEST(CurvePath, SlideRoundTheEnds) {
  struct Case {
    const char* what;
    bool wholeEllipse;
    float y0, dy, y, xSign;
  } cases[] = {
      {"over the end onto the left half", true, B - 1, 3, B - 2, -1},
      {"over the arc's end and back down", false, B - 1, 3, B - 2, 1},
      {"over the bottom end", true, -B + 1, -3, -B + 2, -1},
      {"a long way over stops at the end", true, B - 1, 4 * B, -B, -1},
      {"within the piece", true, 10, 5, 15, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCurvePath path;
    if (c.wholeEllipse)
      path.SetEllipse(A, B);
    else
      path.SetEllipseArc(A, B);
    CVector p{Right(c.y0), c.y0, 0};
    path.Slide(p, DeltaFor(path, c.y0, c.dy));
    EXPECT_NEAR(p.y, c.y, 2e-2f);
    EXPECT_NEAR(p.x, c.xSign * Right(p.y), kTol);
    EXPECT_EQ(p.z, path.current->height);
    EXPECT_TRUE(std::isfinite(p.x));
  }
}

TEST(CurvePath, SlideSeatsThePoint) {
  CCurvePath path;
  path.SetEllipse(A, B);
  CurvePiece* right = path.current;
  // A zero delta keeps y and seats the point on the current piece.
  CVector p{50, 20, 7};
  path.Slide(p, {0, 0, 0});
  EXPECT_EQ(p.y, 20.0f);
  EXPECT_NEAR(p.x, Right(20), kTol);
  EXPECT_EQ(p.z, 0.0f);
  EXPECT_EQ(path.current, right);
  // A point on the far side (x 0 or less) goes to the second piece first.
  for (float x : {0.0f, -5.0f}) {
    SCOPED_TRACE(x);
    path.SetEllipse(A, B);
    right = path.current;
    CVector q{x, 10, 0};
    path.Slide(q, {0, 0, 0});
    EXPECT_NE(path.current, right);
    EXPECT_NEAR(q.x, -Right(10), kTol);
  }
  // A point the right half seated at its widest (x = a, y = 0) stays there.
  path.SetEllipse(A, B);
  right = path.current;
  CVector w{0, 0, 0};
  path.Slide(w, {0, 0, 0});  // x 0: over to the left half
  path.SetEllipse(A, B);
  right = path.current;
  w = {A, 0, 0};
  path.Slide(w, {0, 0, 0});
  EXPECT_EQ(path.current, right);
  EXPECT_EQ(w.x, A);
  path.Slide(w, {0, 0, 0});
  EXPECT_EQ(path.current, right);
  EXPECT_EQ(w.x, A);
}

TEST(CurvePath, RailLapsStayOnTheEllipse) {
  // A point pushed along the rail for many laps stays on the ellipse and never
  // jumps across the drome.
  CCurvePath path;
  path.SetEllipse(fieldEllipsoid.a, fieldEllipsoid.b);
  CVector p{0, 0, 0};
  path.Slide(p, {0, 0, 0});
  CVector velocity{0, 2.37f, 0};
  for (int i = 0; i < 5000; ++i) {
    CVector before = p;
    path.Slide(p, velocity);
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_NEAR(p.x * p.x / (A * A) + p.y * p.y / (B * B), 1.0f, 1e-3f);
    CVector step = p - before;
    // Round an end the reflection may carry it a few units; across is 210.
    ASSERT_LT(Dot(step, step), 49.0f) << "frame " << i;
    // The rail-slide process keeps the last displacement; keep its speed up.
    velocity = step;
    if (Normalize(velocity)) velocity = velocity * 2.37f;
  }
}

TEST(CurvePath, FollowMovesATenthOfTheWay) {
  CCurvePath path;
  path.SetEllipseArc(A, B + 80);
  CVector p{A, 0, 0};
  path.Follow(p, {A, 20, 0});
  EXPECT_NEAR(p.y, 2.0f, 1e-2f);
  EXPECT_NEAR(p.x, A * std::sqrt(1 - p.y * p.y / ((B + 80) * (B + 80))), kTol);
  EXPECT_EQ(p.z, -35.0f);
  // Followed for long enough it settles where the target projects onto the path.
  for (int i = 0; i < 200; ++i) path.Follow(p, {A, 20, 0});
  EXPECT_NEAR(p.y, 20.0f, 0.5f);
  // Past the end of an arc it comes back down the same half.
  CVector q{1, B + 79, 0};
  path.Follow(q, {0, B + 200, 0});
  EXPECT_LT(q.y, B + 80);
  EXPECT_GE(q.x, 0.0f);
}

TEST(CurvePath, CosineArcHoldsNoPoint) {
  CCurvePath path;
  path.SetEllipse(A, B);
  CurvePiece* other = path.second;
  float a = fieldEllipsoid.a;
  path.SetCosineArc(-0.5f * a, 3.14159265f / a, -0.4f * a, 0.1f * 3.14159265f);
  EXPECT_EQ(path.current->yFunction, nullptr);
  EXPECT_EQ(path.current->xFunction, CosineCurve);
  EXPECT_FLOAT_EQ(path.current->upperY, -0.9f * a);
  EXPECT_FLOAT_EQ(path.current->lowerY, 0.1f * a);
  EXPECT_FLOAT_EQ(path.current->upperX, -1.5f * a);
  EXPECT_FLOAT_EQ(path.current->lowerX, 1.5f * a);
  EXPECT_EQ(other->yFunction, LeftHalfEllipse);  // only the current piece is written
  CVector t{5, 5, 5};
  EXPECT_FALSE(path.Tangent(0, t));
  EXPECT_EQ(t, (CVector{0, 0, 0}));
  CVector p{1, 2, 3};
  path.Follow(p, {50, 50, 50});
  path.Slide(p, {10, 10, 10});
  EXPECT_EQ(p, (CVector{1, 2, 3}));
}
