// The view transform's projection onto a 640x480 target. Screen positions are
// checked to 1e-3 pixels and depths to 1e-5.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/ViewTransform.h"

namespace {

// Clip limits are the last pixel inside the target, so 640x480 gives 639 and 479 while right and
// bottom hold the full size. A zero width or height gives a limit of -1.
RenderTarget Target(int w, int h) {
  RenderTarget t;
  t.right = w;
  t.bottom = h;
  t.width = w;
  t.height = h;
  t.size = w * h;
  t.pitch = w;
  t.clipRight = float(w - 1);
  t.clipBottom = float(h - 1);
  return t;
}

struct Projected {
  float x, y, depth, w;
};

// Multiplies the matrix by the column vector (p, 1) in double, then divides rows 0 to 2 by row 3.
// The point must not give w = 0, as the eye itself does under a projection.
Projected Project(const CTransform& t, CVector p) {
  double v[4];
  for (int r = 0; r < 4; ++r) v[r] = double(t.M(r, 0)) * p.x + double(t.M(r, 1)) * p.y + double(t.M(r, 2)) * p.z + t.M(r, 3);
  return {float(v[0] / v[3]), float(v[1] / v[3]), float(v[2] / v[3]), float(v[3])};
}

// The camera's way of making one: reset as affine, then set up as projective.
CViewTransform* MakeCameraView(const RenderTarget& target, float halfAngle) {
  auto* v = new CViewTransform;
  v->Reset(false);
  v->InitView(true, target, halfAngle);
  return v;
}

// Half of an 85 degree field of view in radians: 42.5 degrees is about 0.7418, whose tangent is
// about 0.916.
constexpr float kHalfAngle = 85 * 0.5f * 0.017453292f;

}  // namespace

TEST(ViewTransform, FieldsAfterInitView) {
  RenderTarget target = Target(640, 480);
  CViewTransform* v = MakeCameraView(target, kHalfAngle);
  EXPECT_TRUE(v->projective);
  EXPECT_FALSE(v->identity);
  // The physical scale is 72 pixels to 2.54 cm, so half of 640 pixels comes to about 11.29 cm.
  EXPECT_FLOAT_EQ(v->centimetresPerPixel, 2.54f / 72.0f);
  EXPECT_FLOAT_EQ(v->pixelsPerCentimetreAcross, 72.0f / 2.54f);
  EXPECT_EQ(v->centreX, 320.0f);
  EXPECT_EQ(v->centreY, 240.0f);
  EXPECT_EQ(v->projectionScaleY, 240.0f);
  EXPECT_EQ(v->screenOffsetX, 320.0f);
  EXPECT_FLOAT_EQ(v->halfWidthCm, 320.0f * 2.54f / 72.0f);
  EXPECT_FLOAT_EQ(v->halfHeightCm, 240.0f * 2.54f / 72.0f);
  EXPECT_EQ(v->GetFieldOfView(), kHalfAngle);
  EXPECT_DOUBLE_EQ(v->tangent, std::tan(double(kHalfAngle)));
  EXPECT_EQ(v->nearDistance, 1.0f);
  EXPECT_EQ(v->farDistance, 1000.0f);
  const float clip[6] = {0, 639, 0, 479, 0, 1000};
  EXPECT_EQ(std::memcmp(v->clipBounds, clip, sizeof clip), 0);
  // With a zero here w has no constant part and depends on the point alone, which gives the
  // perspective divide.
  EXPECT_EQ(v->M(3, 3), 0.0f);
  EXPECT_EQ(v->Destroy(), 0);
}

TEST(ViewTransform, ProjectsOntoTheScreen) {
  RenderTarget target = Target(640, 480);
  CViewTransform* v = MakeCameraView(target, kHalfAngle);
  // At depth z the visible half width is t * z, so x = t * 10 at z = 10 lands 320 pixels from the
  // centre, at 640. Both axes use the 320 pixel scale: y = 0.75 * t * 5 at z = 5 gives 240 + 0.75
  // * 320 = 480. Depth is 1000 * (z - 1) / (999 * z), already 0.9009 at z = 10.
  float t = std::tan(kHalfAngle);
  struct Case {
    const char* what;
    CVector p;
    float x, y, depth;
  } cases[] = {
      {"near on the axis", {0, 0, 1}, 320, 240, 0},
      {"far on the axis", {0, 0, 1000}, 320, 240, 1},
      {"right edge", {t * 10, 0, 10}, 640, 240, 1000.0f * 9 / (999.0f * 10)},
      {"left edge", {-t * 10, 0, 10}, 0, 240, 1000.0f * 9 / (999.0f * 10)},
      {"down by the across scale", {0, t * 5 * 0.75f, 5}, 320, 480, 1000.0f * 4 / (999.0f * 5)},
      {"anywhere", {3, -2, 40}, 320 + 320 * 3 / (t * 40), 240 + 320 * -2 / (t * 40), 1000.0f * 39 / (999.0f * 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Projected p = Project(*v, c.p);
    EXPECT_NEAR(p.x, c.x, 1e-3f);
    EXPECT_NEAR(p.y, c.y, 1e-3f);
    EXPECT_NEAR(p.depth, c.depth, 1e-5f);
  }
  v->Destroy();
}

TEST(ViewTransform, ReinitAndANonIdentityBase) {
  RenderTarget small = Target(320, 240), big = Target(640, 480);
  CViewTransform v;
  v.Init(true, small, 0.5f);
  v.Translate(5, 5, 5);
  v.Reinit(big, kHalfAngle);  // starts again from identity
  CViewTransform* fresh = MakeCameraView(big, kHalfAngle);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(v.matrix[i], fresh->matrix[i]);
  fresh->Destroy();

  // Built on a matrix already in use, the projection post-multiplies it.
  CViewTransform w;
  w.Reset(true);
  w.scale = {2, 2, 2};
  w.ApplyScale();
  w.InitView(true, big, kHalfAngle);
  CViewTransform plain;
  plain.Init(true, big, kHalfAngle);
  // The scale stands on the left of the product, so it doubles rows 0 to 2, column 3 included, and
  // leaves the w row alone. The opposite order would double columns 0 to 2.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(w.M(r, c), r < 3 ? 2 * plain.M(r, c) : plain.M(r, c));
}

TEST(ViewTransform, EyePositionAndMove) {
  RenderTarget target = Target(640, 480);
  CViewTransform v;
  v.Init(true, target, kHalfAngle);
  CViewTransform projection = v;
  CVector eye{10, -20, 30}, got;
  v.SetEyePosition(eye);
  EXPECT_EQ(v.GetEyePosition(got), eye);
  EXPECT_EQ(v.translation, -eye);
  // The eye goes to the camera-space origin: what the projection makes of (0, 0, 0).
  for (int r = 0; r < 4; ++r) {
    // Worked out row by row because w is 0 at the eye, up to rounding, and Project would divide by
    // it.
    double e = double(v.M(r, 0)) * eye.x + double(v.M(r, 1)) * eye.y + double(v.M(r, 2)) * eye.z + v.M(r, 3);
    EXPECT_NEAR(e, projection.M(r, 3), 1e-3);
  }
  Projected ahead = Project(v, eye + CVector{0, 0, 50});
  EXPECT_NEAR(ahead.x, 320, 1e-3f);
  EXPECT_NEAR(ahead.y, 240, 1e-3f);

  // Move writes the translation into column 3 as it stands, unrotated.
  CViewTransform r;
  r.Reset(false);
  r.RotateZ(0.5f);
  r.SetEyePosition({1, 2, 3});
  // The eye goes from (1, 2, 3) to (2, 3, 4) and the translation is its negative. A translation
  // turned by the half radian would not leave -2 in M(0, 3).
  r.Move(1, 1, 1);
  EXPECT_EQ(r.translation, (CVector{-2, -3, -4}));
  EXPECT_EQ(r.M(0, 3), -2.0f);
  EXPECT_EQ(r.M(1, 3), -3.0f);
  EXPECT_EQ(r.M(2, 3), -4.0f);
  EXPECT_EQ(r.GetEyePosition(got), (CVector{2, 3, 4}));
}

TEST(ViewTransform, RotationsTurnAboutTheEye) {
  struct Case {
    int axis;
    float angle;
  } cases[] = {{0, 0.4f}, {1, -1.1f}, {2, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    CViewTransform v;
    v.Reset(false);
    CVector eye{4, 5, 6};
    v.SetEyePosition(eye);
    // The rotation goes on the left of the stored translation, so a point has the eye subtracted
    // first and is turned afterwards. That keeps the eye at the origin for each angle.
    if (c.axis == 0) v.RotateX(c.angle);
    if (c.axis == 1) v.RotateY(c.angle);
    if (c.axis == 2) v.RotateZ(c.angle);
    CVector out;
    v.TransformPoint(eye.x, eye.y, eye.z, out);
    EXPECT_NEAR(out.x, 0, 1e-5f);
    EXPECT_NEAR(out.y, 0, 1e-5f);
    EXPECT_NEAR(out.z, 0, 1e-5f);
    // A point one unit off the eye turns by the angle about the axis.
    CVector off{1, 1, 1};
    v.TransformPoint(eye.x + off.x, eye.y + off.y, eye.z + off.z, out);
    float ca = std::cos(c.angle), sa = std::sin(c.angle);
    // The coordinate along the axis stays 1. An angle of 0.4 about x has cosine 0.921 and sine
    // 0.389, giving (1, 0.532, 1.310). About y the sine signs swap, as a positive turn carries z
    // towards x.
    CVector want = c.axis == 0 ? CVector{1, ca - sa, sa + ca}
                 : c.axis == 1 ? CVector{ca + sa, 1, -sa + ca}
                               : CVector{ca - sa, sa + ca, 1};
    EXPECT_NEAR(out.x, want.x, 1e-5f);
    EXPECT_NEAR(out.y, want.y, 1e-5f);
    EXPECT_NEAR(out.z, want.z, 1e-5f);
  }
  // On a fresh transform the rotation is written straight in.
  CViewTransform fresh;
  fresh.RotateY(0.3f);
  EXPECT_EQ(fresh.M(0, 0), std::cos(0.3f));
  EXPECT_EQ(fresh.M(0, 2), std::sin(0.3f));
  EXPECT_EQ(fresh.cosY, std::cos(0.3f));
  EXPECT_EQ(fresh.changeCount, 1u);
}

// Each case takes to zero something a projection may divide by: the height, the whole size, far
// minus near (1 - 1) or the tangent of the half angle. Only finiteness is checked, not the values.
TEST(ViewTransform, DegenerateTargetsStayFinite) {
  struct Case {
    const char* what;
    RenderTarget target;
    float halfAngle, far;
  } cases[] = {
      {"no height", Target(640, 0), kHalfAngle, 1000},
      {"no size", Target(0, 0), kHalfAngle, 1000},
      {"no depth range", Target(640, 480), kHalfAngle, 1.0f},
      {"no field of view", Target(640, 480), 0.0f, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CViewTransform v;
    v.Init(true, c.target, c.halfAngle);
    v.Identity();
    // The far distance enters here; Init takes none, so the case without a depth range depends on
    // this call.
    v.SetViewport(c.target, c.halfAngle, c.far);
    for (float m : v.matrix) EXPECT_TRUE(std::isfinite(m));
  }
}
