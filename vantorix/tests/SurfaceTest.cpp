// Planes and ellipsoids: heights, normals and line meetings, checked to 1e-4 (the
// drome is some 200 units across).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "host/testing.h"
#include "world/Surface.h"

namespace {

// Floats near 200 lie about 1.5e-5 apart, so this leaves room for a few rounding steps; line
// meetings that pass through a square root get 1e-3 instead.
constexpr float kTol = 1e-4f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectNear(const CVector& v, const CVector& want, float tol = kTol) {
  EXPECT_NEAR(v.x, want.x, tol);
  EXPECT_NEAR(v.y, want.y, tol);
  EXPECT_NEAR(v.z, want.z, tol);
}

// The left side of the ellipsoid equation: 1 on the surface, less inside, more outside. It is
// worked out in double so that the check adds hardly any rounding of its own to the float result.
double Level(const CEllipsoidSurface& e, const CVector& p) {
  return double(p.x) * p.x / (double(e.a) * e.a) + double(p.y) * p.y / (double(e.b) * e.b) +
         double(p.z) * p.z / (double(e.c) * e.c);
}

bool Finite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Counts log lines that begin with MessageBox and contain the text. Earlier boxes stay in the
// count, so a test that provokes several compares with the running total.
int CountBoxes(const std::string& text) {
  int n = 0;
  for (const std::string& line : host::LogLines())
    if (line.find("MessageBox") == 0 && line.find(text) != std::string::npos) ++n;
  return n;
}

class SurfaceTest : public testing::Test {
 protected:
  void SetUp() override { host::test::Start(host::test::TempDir("surface")); }
};

}  // namespace

TEST_F(SurfaceTest, TheDromesEllipsoids) {
  struct Case {
    const char* what;
    CEllipsoidSurface* e;
    float a, b, c, friction, elasticity;
  } cases[] = {
      {"field", &fieldEllipsoid, 105, 187.5f, 105, 0.01f, 0.95f},
      {"arena", &arenaEllipsoid, 102.8f, 185.3f, 102.8f, 0.01f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(c.e->a, c.a);
    EXPECT_FLOAT_EQ(c.e->b, c.b);
    EXPECT_FLOAT_EQ(c.e->c, c.c);
    // The inverse square is stored next to the half axis and must agree with it: for the field 1 /
    // 35156.25, about 2.84e-5.
    EXPECT_FLOAT_EQ(c.e->inverseB2, 1.0f / (c.b * c.b));
    EXPECT_EQ(c.e->GetFriction(), c.friction);
    EXPECT_EQ(c.e->GetElasticity(), c.elasticity);
    EXPECT_EQ(c.e->kind, kEllipsoidSurfaceKind);
  }
}

TEST_F(SurfaceTest, PlaneHeights) {
  struct Case {
    const char* what;
    CVector normal, point;
    // The height solves the plane equation for z: point.z minus (n.x * dx + n.y * dy) / n.z. In
    // the third row dx = 2 and dy = -2, so 1 - (2 - 4) / -2 = 0. A vertical plane has no such z
    // and answers 0, as does one whose n.z is so small that the division overflows.
    float x, y, height;
  } cases[] = {
      {"level", {0, 0, 1}, {0, 0, 3}, 10, -7, 3},
      {"tilted along x", {-1, 0, 1}, {0, 0, 0}, 4, 100, 4},
      {"tilted both ways, not unit", {1, 2, -2}, {1, 1, 1}, 3, -1, 1 + (2.0f - 4.0f) / 2},
      {"vertical", {1, 1, 0}, {5, 5, 5}, 10, 20, 0},
      {"as good as vertical", {1, 0, 1e-44f}, {5, 0, 5}, 10, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPlaneSurface plane(c.normal, c.point, 0.1f, 0.2f);
    EXPECT_NEAR(plane.HeightAt(c.x, c.y), c.height, kTol);
    // The first height query works out the plane's coefficients and marks them as ready.
    EXPECT_TRUE(plane.coefficientsReady);
    EXPECT_EQ(plane.GetNormal()->x, c.normal.x);  // kept as given
    // A plane has one normal, so the point does not matter and the same stored vector comes back.
    EXPECT_EQ(plane.NormalAt({1, 2, 3}), plane.GetNormal());
    // This point lies off each plane of the table and is still accepted; ContainsStrictly is the
    // query that measures the distance.
    EXPECT_TRUE(plane.Contains({1e6f, 0, 0}));
    // An endless plane has no size, and -1 says so.
    EXPECT_EQ(plane.GetSizeToward({1, 1, 1}, 0), -1.0f);
    EXPECT_EQ(plane.kind, kPlaneSurfaceKind);
  }
}

TEST_F(SurfaceTest, PlaneFromPointsAndAgain) {
  CPlaneSurface plane({0, 0, 1}, {0, 0, 0}, 0, 0);
  // This query fills the cached coefficients of the level plane, so the next height is right only
  // if SetFromPoints discards them.
  EXPECT_EQ(plane.HeightAt(5, 5), 0.0f);
  // (1,0,0)-(0,0,0) x (0,1,0)-(0,0,0) points up; the plane rises one per unit of x.
  plane.SetFromPoints({0, 0, 0}, {1, 0, 1}, {0, 1, 0}, 0.3f, 0.4f);
  EXPECT_NEAR(plane.HeightAt(2, 9), 2.0f, kTol);
  // The cross product is (-1, 0, 1). Unlike the constructor, which keeps a normal as given,
  // SetFromPoints scales it to unit length; the order of the points decides which way it faces.
  ExpectNear(*plane.GetNormal(), {-0.70710678f, 0, 0.70710678f});
  EXPECT_EQ(plane.point, (CVector{0, 0, 0}));
  EXPECT_EQ(plane.GetFriction(), 0.3f);
  EXPECT_EQ(plane.GetElasticity(), 0.4f);
  plane.SetFromPoints({0, 0, 7}, {1, 0, 7}, {0, 1, 7}, 0, 0);
  EXPECT_NEAR(plane.HeightAt(2, 9), 7.0f, kTol);  // the new plane, not the cached one
  // The strict test allows a small distance from the plane: 0.009 above it still counts as on it,
  // 0.02 does not.
  EXPECT_TRUE(plane.ContainsStrictly({3, 3, 7.009f}));
  EXPECT_FALSE(plane.ContainsStrictly({3, 3, 7.02f}));
}

TEST_F(SurfaceTest, NoPlaneIsFatal) {
  const std::string text = "REAL_ZERO Normal in Plane Construction!";
  CPlaneSurface zero({0, 0, 0}, {1, 2, 3}, 0, 0);
  EXPECT_EQ(CountBoxes(text), 1);
  // Starts as a valid plane, so the boxes that follow come from SetFromPoints and not from this
  // construction.
  CPlaneSurface plane({0, 0, 1}, {0, 0, 0}, 0, 0);
  struct Case {
    const char* what;
    CVector p1, p2, p3;
  } cases[] = {
      {"one point", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
      {"in a line", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
      {"too close", {0, 0, 0}, {1e-5f, 0, 0}, {0, 1e-5f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plane.SetFromPoints(c.p1, c.p2, c.p3, 0, 0);
  }
  // One box from the constructor and one for each of the three rows.
  EXPECT_EQ(CountBoxes(text), 4);
  // Until the shell ends the program the box returns: the surface answers, no NaN.
  for (CPlaneSurface* p : {&zero, &plane}) {
    EXPECT_EQ(p->HeightAt(3, 4), 0.0f);
    // The nines mark the output: if they are still there afterwards, a failed meeting has written
    // nothing.
    CVector out{9, 9, 9};
    EXPECT_EQ(p->IntersectRay({0, 0, -1}, {0, 0, 5}, out), 0);
    EXPECT_EQ(out, (CVector{9, 9, 9}));
  }
}

TEST_F(SurfaceTest, PlaneRays) {
  CPlaneSurface plane({0, 0, 1}, {0, 0, 2}, 0, 0);
  struct Case {
    const char* what;
    CVector d, o;
    // 1 means a meeting, 0 none and -1 that the direction itself is as good as zero; in the last
    // two cases the output stays untouched. The ray is a whole line: from z = 10 with direction +z
    // it still meets z = 2, eight units behind its origin.
    int result;
    CVector out;
  } cases[] = {
      {"straight down", {0, 0, -1}, {3, 4, 10}, 1, {3, 4, 2}},
      {"slanting", {1, 0, -1}, {0, 0, 5}, 1, {3, 0, 2}},
      {"behind the origin", {0, 0, 1}, {1, 1, 10}, 1, {1, 1, 2}},
      {"parallel", {1, 1, 0}, {0, 0, 5}, 0, {9, 9, 9}},
      {"no direction", {5e-8f, -5e-8f, 0}, {0, 0, 5}, -1, {9, 9, 9}},
      {"so nearly parallel it meets beyond floats", {1, 0, 1e-44f}, {0, 0, 1e30f}, 0, {9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVector out{9, 9, 9};
    EXPECT_EQ(plane.IntersectRay(c.d, c.o, out), c.result);
    ExpectNear(out, c.out);
  }
  // A segment is its whole line: the meeting may lie outside it.
  CVector out;
  EXPECT_EQ(plane.IntersectSegment({0, 0, 10}, {0, 0, 8}, out), 1);
  ExpectNear(out, {0, 0, 2});
  // Equal ends give a zero direction, hence -1 and not 0.
  EXPECT_EQ(plane.IntersectSegment({0, 0, 10}, {0, 0, 10}, out), -1);
}

TEST_F(SurfaceTest, Frames) {
  CPlaneSurface plane({0, 0, 1}, {0, 0, 0}, 0, 0);
  // Looking does not create a frame; only GetFrame does, on its first call.
  EXPECT_EQ(plane.GetFrameIfAny(), nullptr);
  CTransform* frame = plane.GetFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->identity);
  EXPECT_FALSE(frame->projective);
  frame->Translate(1, 2, 3);
  EXPECT_EQ(plane.GetFrameIfAny(), frame);
  EXPECT_FALSE(plane.GetFrameIfAny()->identity);
  // GetFrame hands out the same object again but resets it to identity. A pointer kept from an
  // earlier call therefore loses its translation, so GetFrameIfAny is the call that reads a frame
  // without wiping it.
  EXPECT_EQ(plane.GetFrame(), frame);
  EXPECT_TRUE(frame->identity);
  EXPECT_EQ(frame->M(0, 3), 0.0f);
  EXPECT_EQ(plane.GetFrameAt(1, 2, 3, 4, 5, 6), frame);
  CEllipsoidSurface e(1, 2, 3, 0, 0);
  EXPECT_EQ(e.GetFrameIfAny(), nullptr);
  EXPECT_NE(e.GetFrame(), nullptr);
}

TEST_F(SurfaceTest, EllipsoidHeights) {
  CEllipsoidSurface& e = fieldEllipsoid;
  struct Case {
    const char* what;
    // Inside the footprint the answer is the lower half, -105 * sqrt(1 - x*x/11025 -
    // y*y/35156.25); halfway out that is about -90.9. Elsewhere it is 1, which no floor height can
    // be, since the floor never rises above 0. The point (100, 100) is within both half axes, yet
    // its sum is about 1.19 and so it is outside. NaN takes the same way out.
    float x, y, height;
  } cases[] = {
      {"centre", 0, 0, -105},
      {"just inside the rim", 104.9f, 0, -105 * std::sqrt(1 - (104.9f / 105) * (104.9f / 105))},
      {"just outside the rim", 105.01f, 0, 1},
      {"near the end of the long axis", 0, -187.4f, -105 * std::sqrt(1 - (187.4f / 187.5f) * (187.4f / 187.5f))},
      {"halfway out", 52.5f, 0, -105 * std::sqrt(0.75f)},
      {"off the footprint", 100, 100, 1},
      {"far off", 1e6f, 0, 1},
      {"not a place", kNaN, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(e.HeightAt(c.x, c.y), c.height, kTol);
  }
}

TEST_F(SurfaceTest, EllipsoidLines) {
  CEllipsoidSurface& e = fieldEllipsoid;
  struct Case {
    const char* what;
    CVector d, o;
    int result;
    // The meeting nearer the origin comes first, whichever way the line points: from x = 10 it is
    // 105, at a distance of 95 against 115. The steep row drifts 5e-5 sideways per unit of z, so
    // 55 units down give -0.00275. A zero direction counts as vertical, with the floor first, at
    // about -98.1.
    CVector nearPoint, farPoint;
  } cases[] = {
      {"down through the centre", {0, 0, -1}, {0, 0, -50}, 1, {0, 0, -105}, {0, 0, 105}},
      {"along x", {2, 0, 0}, {10, 0, 0}, 1, {105, 0, 0}, {-105, 0, 0}},
      {"along y", {0, 3, 0}, {0, -100, 0}, 1, {0, -187.5f, 0}, {0, 187.5f, 0}},
      {"steep, parameterised on z", {5e-5f, 5e-5f, 1}, {0, 0, -50}, 1, {-0.00275f, -0.00275f, -105}, {0.00775f, 0.00775f, 105}},
      {"equal distances: the second root", {1, 0, 0}, {0, 0, 0}, 1, {-105, 0, 0}, {105, 0, 0}},
      {"miss", {1, 0, 0}, {0, 0, 106}, 0, {9, 9, 9}, {9, 9, 9}},
      {"still: the vertical through the origin", {0, 0, 0}, {30, 40, -10}, 1,
       {30, 40, float(-105 * std::sqrt(1 - 900.0 / 11025 - 1600.0 / 35156.25))},
       {30, 40, float(105 * std::sqrt(1 - 900.0 / 11025 - 1600.0 / 35156.25))}},
      {"not a line", {kNaN, 0, 0}, {0, 0, 0}, 0, {9, 9, 9}, {9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVector nearPoint{9, 9, 9}, farPoint{9, 9, 9};
    EXPECT_EQ(e.IntersectLine(c.d, c.o, nearPoint, farPoint), c.result);
    ExpectNear(nearPoint, c.nearPoint, 1e-3f);
    ExpectNear(farPoint, c.farPoint, 1e-3f);
    CVector ray{9, 9, 9};
    // The ray answers with the near point and the same result code. A zero direction thus gives 1
    // here, where a plane gives -1.
    EXPECT_EQ(e.IntersectRay(c.d, c.o, ray), c.result);
    ExpectNear(ray, c.nearPoint, 1e-3f);
  }
  // Random slanting lines from inside: both points on the surface, near nearer.
  for (int i = 0; i < 50; ++i) {
    // At the largest values of all three coordinates the sum is about 0.96, so each origin lies
    // inside and its line must meet the surface twice.
    CVector o{std::sin(i * 1.3f) * 60, std::cos(i * 0.7f) * 120, std::sin(i * 2.1f) * 50};
    CVector d{std::cos(i * 0.9f), std::sin(i * 1.9f), std::cos(i * 3.3f)};
    CVector n, f;
    ASSERT_EQ(e.IntersectLine(d, o, n, f), 1);
    EXPECT_NEAR(Level(e, n), 1.0, 1e-4);
    EXPECT_NEAR(Level(e, f), 1.0, 1e-4);
    CVector dn = n - o, df = f - o;
    // The slack lets rounding swap two meetings that are almost equally far away.
    EXPECT_LE(Dot(dn, dn), Dot(df, df) * (1 + 1e-5f));
  }
}

TEST_F(SurfaceTest, GrazingLines) {
  CEllipsoidSurface unit(1, 1, 1, 0, 0);
  struct Case {
    const char* what;
    // A slightly negative discriminant still counts as touching. -0.00005 puts the line at a
    // height of about 1.000025 and is accepted, while -0.0002, at about 1.0001, is a miss.
    double discriminant;
    int result;
  } cases[] = {{"touching", 0.0, 1}, {"graze within reach", -0.00005, 1}, {"just past", -0.0002, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Along x at height y0: D = 1 - y0^2.
    float y0 = float(std::sqrt(1.0 - c.discriminant));
    CVector n{9, 9, 9}, f{9, 9, 9};
    EXPECT_EQ(unit.IntersectLine({1, 0, 0}, {0.5f, y0, 0}, n, f), c.result);
    if (c.result) {
      // A touch has only one meeting, and both outputs receive it.
      EXPECT_EQ(n, f);
      ExpectNear(n, {0, y0, 0}, 1e-6f);
    } else {
      EXPECT_EQ(n, (CVector{9, 9, 9}));
    }
  }
}

TEST_F(SurfaceTest, EllipsoidSegments) {
  CEllipsoidSurface& e = fieldEllipsoid;
  CVector out;
  // The line meets the drome twice; the segment answers the meeting nearer its end.
  EXPECT_EQ(e.IntersectSegment({0, 0, 0}, {0, 0, -90}, out), 1);
  ExpectNear(out, {0, 0, -105});
  EXPECT_EQ(e.IntersectSegment({0, 0, -90}, {0, 0, 80}, out), 1);
  ExpectNear(out, {0, 0, 105});
  CVector n, f;
  EXPECT_EQ(e.IntersectSegmentBoth({0, 0, -90}, {0, 0, -100}, n, f), 1);
  ExpectNear(n, {0, 0, -105});
  ExpectNear(f, {0, 0, 105});
  EXPECT_EQ(e.IntersectSegment({0, 0, 200}, {10, 0, 200}, out), 0);
}

TEST_F(SurfaceTest, EllipsoidNormals) {
  CEllipsoidSurface& e = fieldEllipsoid;
  struct Case {
    const char* what;
    CVector p;
    // At the centre the gradient vanishes and gives no direction, so null comes back; the same
    // holds within a small distance of it and for NaN.
    bool has;
    CVector normal;
  } cases[] = {
      {"bottom", {0, 0, -105}, true, {0, 0, 1}},
      {"top", {0, 0, 105}, true, {0, 0, -1}},
      {"rim, x positive", {105, 0, 0}, true, {-1, 0, 0}},
      {"rim, x negative", {-105, 0, 0}, true, {1, 0, 0}},
      {"end of the long axis", {0, 187.5f, 0}, true, {0, -1, 0}},
      {"other end", {0, -187.5f, 0}, true, {0, 1, 0}},
      {"centre", {0, 0, 0}, false, {}},
      {"next to the centre", {5e-5f, -5e-5f, 5e-5f}, false, {}},
      {"not a place", {kNaN, 0, -50}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CVector* n = e.NormalAt(c.p);
    ASSERT_EQ(n != nullptr, c.has);
    if (n) {
      ExpectNear(*n, c.normal, 1e-6f);
      // The pointer leads to the surface's own stored normal, so a caller who needs the value
      // after another NormalAt call has to copy it.
      EXPECT_EQ(n, e.GetNormal());
    }
  }
  // Elsewhere: the unit inward normal, the gradient reversed.
  for (int i = 0; i < 40; ++i) {
    float x = std::sin(i * 0.77f) * 70, y = std::cos(i * 1.3f) * 120;  // inside the footprint
    CVector p{x, y, e.HeightAt(x, y)};
    const CVector* n = e.NormalAt(p);
    ASSERT_NE(n, nullptr);
    // Half the gradient with its sign reversed, which points inward; the missing factor 2 drops
    // out when it is normalised.
    CVector grad{-p.x / (e.a * e.a), -p.y / (e.b * e.b), -p.z / (e.c * e.c)};
    Normalize(grad);
    ExpectNear(*n, grad, 1e-5f);
    EXPECT_GT(n->z, 0.0f);  // the lower half's normals point up
  }
}

TEST_F(SurfaceTest, EllipsoidContainsSizeAndRim) {
  CEllipsoidSurface& e = fieldEllipsoid;
  EXPECT_TRUE(e.Contains({0, 0, -105}));
  // Contains takes the surface itself but not 0.1 beyond it. The strict form wants a margin
  // inside: 0.1 is too little, 1 is enough.
  EXPECT_FALSE(e.Contains({0, 0, -105.1f}));
  EXPECT_TRUE(e.ContainsStrictly({0, 0, -104}));
  EXPECT_FALSE(e.ContainsStrictly({0, 0, -104.9f}));

  struct Size {
    CVector p;
    // The expected sizes average the half axes, weighted by |y| and by the mean of |x| and |z|,
    // and divide by 3. For (-2, -2, 0) the weights are 2 and 1, so (375 + 105) / 9 is about 53.3.
    // The zero vector has no weights and gives 0.
    float size;
  } sizes[] = {
      {{0, 0, 0}, 0},
      {{0, 5, 0}, 187.5f / 3},
      {{4, 0, 6}, 105.0f / 3},
      {{2, 2, 2}, (187.5f * 2 + 105 * 2) / (3 * 4.0f)},
      {{-2, -2, 0}, (187.5f * 2 + 105 * 1) / (3 * 3.0f)},
  };
  for (const Size& s : sizes) EXPECT_NEAR(e.GetSizeToward(s.p, 0), s.size, kTol);

  struct Rim {
    const char* what;
    // The height passes through unchanged in each row. On the diagonal x and y stay equal and
    // shrink or grow to about 91.6, where the rim ellipse is met.
    CVector v, out;
  } rims[] = {
      {"along x", {200, 0, 7}, {105, 0, 7}},
      {"along -x", {-1, 0, -3}, {-105, 0, -3}},
      {"diagonal", {10, 10, 0}, {float(1 / std::sqrt(1 / 11025.0 + 1 / 35156.25)), float(1 / std::sqrt(1 / 11025.0 + 1 / 35156.25)), 0}},
      {"end of the long axis", {0, 300, 1}, {-float(std::sqrt(1e-5 / (90000 / 35156.25 + 1e-5 / 11025))), 0, 1}},
  };
  for (const Rim& r : rims) {
    SCOPED_TRACE(r.what);
    CVector out;
    e.ProjectToRim(r.v, out);
    ExpectNear(out, r.out, 1e-3f);
    EXPECT_TRUE(Finite(out));
  }
}

TEST_F(SurfaceTest, TheWorldsQueriesOnTheField) {
  // Drop a point back onto the floor along the normal, as a gliding object is seated;
  // the seat is on the surface, and its height and normal agree with it.
  CEllipsoidSurface& e = fieldEllipsoid;
  for (int i = 0; i < 30; ++i) {
    float x = std::sin(i * 0.31f) * 70, y = std::cos(i * 0.53f) * 120;
    CVector onFloor{x, y, e.HeightAt(x, y)};
    const CVector normal = *e.NormalAt(onFloor);
    // The push takes the point off the surface, as a frame of motion would; the line along the old
    // normal then brings it back.
    CVector moved = onFloor + CVector{1.5f, -0.5f, 0.75f};
    CVector seat;
    ASSERT_EQ(e.IntersectRay(normal, moved, seat), 1);
    EXPECT_NEAR(Level(e, seat), 1.0, 1e-4);
    // That line also meets the far side of the ellipsoid, so this makes sure that the floor was
    // chosen.
    EXPECT_LT(seat.z, 0.0f);
    // Looser than the level check, because on the steep part of the wall a small rounding in x or
    // y changes the height by much more.
    EXPECT_NEAR(e.HeightAt(seat.x, seat.y), seat.z, 1e-2f);
  }
}
