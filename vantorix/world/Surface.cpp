/*
 * Answers height, line-meeting, containment and normal queries for infinite planes and
 * origin-centred ellipsoids, and defines the two ellipsoids the drome uses. The geometry is worked
 * out in double and narrowed to float at the end, so a value too large for a float counts as
 * unusable. A plane caches its height coefficients on the first height query, while an ellipsoid
 * gets its inverse squares at construction. An ellipsoid's NormalAt writes its answer into the
 * shared normal member, so a pointer from an earlier call shows the newer result.
 */
#include "world/Surface.h"

#include <cmath>
#include <cstdio>

#include "shell/AppErrors.h"
#include "shell/Startup.h"
#include "host/windows.h"

namespace {

constexpr double kNoDirection = 1e-7;  // a plane ray's direction components
constexpr double kAxisSlope = 1e-4;    // the ellipsoid line's parameter axis
constexpr double kGraze = 1e-4;        // a discriminant this close below 0 touches

void ZeroNormalError() {
  char text[256];
  // LoadString returns 0 when the resource is absent, and the message then falls back to "String
  // 91".
  if (LoadString(GetModuleHandle(nullptr), kZeroPlaneNormalString, text, sizeof text) <= 0)
    std::snprintf(text, sizeof text, "String %u", kZeroPlaneNormalString);
  AppErrorf(&theApp, "%s", text);
}

// Narrowing to float comes first on purpose: 1e39 is finite as a double but becomes infinite as a
// float, and is rejected here.
bool Finite(double x, double y, double z) { return std::isfinite(float(x)) && std::isfinite(float(y)) && std::isfinite(float(z)); }

}  // namespace

// ---- CSurface

CSurface::~CSurface() = default;

// Every call hands out the same object, so a pointer kept from an earlier call sees its contents
// reset too. Use GetFrameIfAny to read the frame without wiping it.
CTransform* CSurface::GetFrame() {
  if (!frame)
    frame = std::make_unique<CTransform>();
  else
    frame->Identity();
  return frame.get();
}

CTransform* CSurface::GetFrameIfAny() { return frame.get(); }

const CVector* CSurface::GetNormal() { return &normal; }

float CSurface::GetElasticity() { return elasticity; }

float CSurface::GetFriction() { return friction; }

// ---- CPlaneSurface

CPlaneSurface::CPlaneSurface(const CVector& planeNormal, const CVector& planePoint, float planeFriction,
                             float planeElasticity)
    : point(planePoint) {
  normal = planeNormal;
  friction = planeFriction;
  elasticity = planeElasticity;
  kind = kPlaneSurfaceKind;
  // The length is not checked because HeightAt and IntersectRay divide one normal product by
  // another, so the length cancels out.
  if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) ZeroNormalError();
}

void CPlaneSurface::SetFromPoints(const CVector& p1, const CVector& p2, const CVector& p3, float planeFriction,
                                  float planeElasticity) {
  // The order of the points picks the side: (0,0,0), (1,0,0), (0,1,0) give the normal (0,0,1), and
  // swapping the last two gives (0,0,-1).
  normal = Cross(p2 - p1, p3 - p1);
  bool ok = Normalize(normal);
  point = p1;
  kind = kPlaneSurfaceKind;
  friction = planeFriction;
  elasticity = planeElasticity;
  // The cached coefficients describe the previous plane. Code that writes normal or point directly
  // must clear this flag as well, or HeightAt keeps answering for the old plane.
  coefficientsReady = false;
  if (!ok) ZeroNormalError();
}

float CPlaneSurface::HeightAt(float x, float y) {
  if (!coefficientsReady) {
    heightA = heightB = heightC = 0.0f;
    if (normal.z != 0.0f) {
      double nz = normal.z;
      // Solves the plane equation for z. With normal (0,-1,1) and point (0,0,2), a is 0, b is 1
      // and c is 2, so the height at y = 3 is 5. A vertical plane keeps all three at 0 and reports
      // height 0 everywhere.
      double a = -normal.x / nz, b = -normal.y / nz;
      double c = (double(point.x) * normal.x + double(point.y) * normal.y + double(point.z) * normal.z) / nz;
      // A plane this close to vertical has no usable height: treat it as vertical.
      if (Finite(a, b, c)) {
        heightA = float(a);
        heightB = float(b);
        heightC = float(c);
      }
    }
    coefficientsReady = true;
  }
  return heightA * x + heightB * y + heightC;
}

int CPlaneSurface::IntersectRay(const CVector& d, const CVector& o, CVector& out) {
  // Tested before the parallel case, since a zero direction also makes g zero and would otherwise
  // come back as 0 instead of -1.
  if (std::fabs(d.x) < kNoDirection && std::fabs(d.y) < kNoDirection && std::fabs(d.z) < kNoDirection) return -1;
  double g = double(d.x) * normal.x + double(d.y) * normal.y + double(d.z) * normal.z;
  if (g == 0.0) return 0;
  // t is not limited to a range, so meetings behind o, or past the end of a segment, also return
  // 1. For the plane z = 0, o.z = 5 and d.z = -2 give t = 2.5.
  double t = ((double(point.x) - o.x) * normal.x + (double(point.y) - o.y) * normal.y +
              (double(point.z) - o.z) * normal.z) /
             g;
  double x = o.x + t * d.x, y = o.y + t * d.y, z = o.z + t * d.z;
  // A line so nearly parallel that the meeting lies beyond any float is parallel.
  if (!Finite(x, y, z)) return 0;
  out = {float(x), float(y), float(z)};
  return 1;
}

int CPlaneSurface::IntersectSegment(const CVector& from, const CVector& to, CVector& out) {
  return IntersectRay(to - from, from, out);
}

bool CPlaneSurface::Contains(const CVector&) { return true; }

// The gap is measured along z, not along the normal, so the accepted layer gets thinner as the
// plane gets steeper.
bool CPlaneSurface::ContainsStrictly(const CVector& p) { return std::fabs(HeightAt(p.x, p.y) - p.z) < 0.01f; }

const CVector* CPlaneSurface::NormalAt(const CVector&) { return &normal; }

float CPlaneSurface::GetSizeToward(const CVector&, float) { return -1.0f; }

CTransform* CPlaneSurface::GetFrameAt(uint32_t, uint32_t, float, float, float, float) { return GetFrame(); }

// ---- CEllipsoidSurface

CEllipsoidSurface::CEllipsoidSurface(float semiA, float semiB, float semiC, float surfaceFriction,
                                     float surfaceElasticity)
    : a(semiA),
      b(semiB),
      c(semiC),
      inverseA2(1.0f / (semiA * semiA)),
      inverseB2(1.0f / (semiB * semiB)),
      inverseC2(1.0f / (semiC * semiC)) {
  friction = surfaceFriction;
  elasticity = surfaceElasticity;
  kind = kEllipsoidSurfaceKind;
}

// Results inside the footprint run from -c at the centre up to 0 on the rim, so the positive 1
// cannot be mistaken for a height.
float CEllipsoidSurface::HeightAt(float x, float y) {
  double r = 1.0 - double(x) * x * inverseA2 - double(y) * y * inverseB2;
  if (r >= 0.0) return float(-c * std::sqrt(r));
  return 1.0f;
}

// Expresses the other two coordinates as linear functions of coordinate u and puts them into the
// ellipsoid equation, which leaves u*u + 2*B*u + C = 0. For a unit sphere, direction (1,0,0) and
// origin (-3,0,0), B is 0 and C is -1, so the roots are 1 and -1 and nearPoint is (-1,0,0).
int CEllipsoidSurface::IntersectLine(const CVector& direction, const CVector& origin, CVector& nearPoint,
                                     CVector& farPoint) const {
  if (!Finite(direction.x, direction.y, direction.z) || !Finite(origin.x, origin.y, origin.z)) return 0;
  const double d[3] = {direction.x, direction.y, direction.z};
  const double o[3] = {origin.x, origin.y, origin.z};
  const double inv[3] = {inverseA2, inverseB2, inverseC2};
  // Takes the first axis whose component is large enough to divide by, not the largest one.
  // Direction (0, 0.5, 0.2) gives u = 1, v = 2 and w = 0.
  int u = std::fabs(d[0]) > kAxisSlope ? 0 : (std::fabs(d[1]) <= kAxisSlope ? 2 : 1);
  int v = (u + 1) % 3, w = (u + 2) % 3;
  // A line with no direction to speak of (a still object) is taken as the vertical
  // through its origin.
  double mv = 0.0, mw = 0.0;
  if (std::fabs(d[u]) > kAxisSlope) {
    mv = d[v] / d[u];
    mw = d[w] / d[u];
  }
  double kv = o[v] - mv * o[u], kw = o[w] - mw * o[u];
  double A = inv[u] + mv * mv * inv[v] + mw * mw * inv[w];
  double B = (inv[v] * mv * kv + inv[w] * mw * kw) / A;
  double C = (inv[v] * kv * kv + inv[w] * kw * kw - 1.0) / A;
  double D = B * B - C;
  // Written as negated comparisons so that a NaN fails both and counts as a miss. A D of -0.00005
  // is raised to 0, and both points then coincide.
  if (!(D >= 0.0)) {
    if (!(D > -kGraze)) return 0;  // a miss (or no line at all)
    D = 0.0;
  }
  double root = std::sqrt(D);
  double u1 = -B + root, u2 = -B - root;
  auto pointAt = [&](double pu) {
    double p[3];
    p[u] = pu;
    p[v] = kv + mv * pu;
    p[w] = kw + mw * pu;
    return CVector{float(p[0]), float(p[1]), float(p[2])};
  };
  CVector p1 = pointAt(u1), p2 = pointAt(u2);
  // Comparing one coordinate is enough, because distance along a line grows in proportion to the
  // change in u.
  if (std::fabs(u1 - o[u]) < std::fabs(u2 - o[u])) {
    nearPoint = p1;
    farPoint = p2;
  } else {
    nearPoint = p2;
    farPoint = p1;
  }
  return 1;
}

int CEllipsoidSurface::IntersectSegmentBoth(const CVector& from, const CVector& to, CVector& nearPoint,
                                            CVector& farPoint) const {
  // Passing `to` as the origin makes nearPoint the meeting closer to the segment's end. The whole
  // line is tested, so either point may lie outside the segment.
  return IntersectLine(to - from, to, nearPoint, farPoint);
}

int CEllipsoidSurface::IntersectRay(const CVector& direction, const CVector& origin, CVector& out) {
  CVector nearPoint, farPoint;
  if (!IntersectLine(direction, origin, nearPoint, farPoint)) return 0;
  out = nearPoint;
  return 1;
}

int CEllipsoidSurface::IntersectSegment(const CVector& from, const CVector& to, CVector& out) {
  CVector nearPoint, farPoint;
  if (!IntersectLine(to - from, to, nearPoint, farPoint)) return 0;
  out = nearPoint;
  return 1;
}

bool CEllipsoidSurface::Contains(const CVector& p) {
  return double(p.x) * p.x * inverseA2 + double(p.y) * p.y * inverseB2 + double(p.z) * p.z * inverseC2 <= 1.0;
}

bool CEllipsoidSurface::ContainsStrictly(const CVector& p) {
  // The limit applies to the squared measure: along an axis it is reached at about 0.995 of the
  // semi-axis.
  return double(p.x) * p.x * inverseA2 + double(p.y) * p.y * inverseB2 + double(p.z) * p.z * inverseC2 <= 0.99;
}

// Uses the gradient (x/a^2, y/b^2, z/c^2), scaled so that the component on a coordinate clear of
// zero becomes 1. The point need not lie on the surface. For a unit sphere and (0.6, 0, -0.8), k
// is -1.25, n is (-0.75, 0, 1), and the result is (-0.6, 0, 0.8).
const CVector* CEllipsoidSurface::NormalAt(const CVector& p) {
  if (!Finite(p.x, p.y, p.z)) return nullptr;
  double n[3];
  int axis;
  if (std::fabs(p.z) > kAxisSlope) {
    double k = double(c) * c / p.z;
    n[0] = k * p.x * inverseA2;
    n[1] = k * p.y * inverseB2;
    n[2] = 1.0;
    axis = 2;
  } else if (std::fabs(p.x) <= kAxisSlope) {
    if (std::fabs(p.y) <= kAxisSlope) return nullptr;  // the centre has no normal
    double k = double(b) * b / p.y;
    n[0] = k * p.x * inverseA2;
    n[1] = 1.0;
    n[2] = k * p.z * inverseC2;
    axis = 1;
  } else {
    double k = double(a) * a / p.x;
    n[0] = 1.0;
    n[1] = k * p.y * inverseB2;
    n[2] = k * p.z * inverseC2;
    axis = 0;
  }
  const float coordinate[3] = {p.x, p.y, p.z};
  double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Dividing by the coordinate lost its sign. Where it is positive, n points outward and has to be
  // flipped to face the inside.
  double f = (coordinate[axis] <= 0.0f ? 1.0 : -1.0) / length;
  normal = {float(n[0] * f), float(n[1] * f), float(n[2] * f)};
  return &normal;
}

float CEllipsoidSurface::GetSizeToward(const CVector& p, float) {
  double ay = std::fabs(p.y);
  double s = (std::fabs(p.x) + std::fabs(p.z)) / 2.0;
  if (ay + s < 1e-8) return 0.0f;
  // A third of the mean of b and a, weighted by |y| against the average of |x| and |z|: b/3
  // straight along y, a/3 along x. The guard above avoids dividing by zero at the centre.
  return float((double(b) * ay + double(a) * s) / (3.0 * (ay + s)));
}

void CEllipsoidSurface::ProjectToRim(const CVector& v, CVector& out) const {
  bool offAxis = std::fabs(v.x) > 1e-5;
  double q = offAxis ? double(v.x) * v.x : 1e-5;
  // Scales (v.x, v.y) until it satisfies the rim equation. With a = b = 5 and v = (6, 8), q is 36,
  // the divisor is 4 and x is 3, which makes y 4.
  double x = std::sqrt(q / (double(v.y) * v.y * inverseB2 + q * inverseA2));
  if (v.x <= 0.0f) x = -x;
  double y = offAxis ? double(v.y) / v.x * x : 0.0;
  out = {float(x), float(y), v.z};
}

// ---- the drome's two ellipsoids

namespace {

// These must stay above fieldEllipsoid, as globals in one source file are initialised in order of
// definition.
const float fieldSemiAxisX = arenaScale * 70.0f;
const float fieldSemiAxisY = arenaScale * 125.0f;
const float fieldSemiAxisZ = arenaScale * 70.0f;

}  // namespace

CEllipsoidSurface fieldEllipsoid(fieldSemiAxisX, fieldSemiAxisY, fieldSemiAxisZ, 0.01f, 0.95f);

CEllipsoidSurface ConstructArenaEllipsoid() {
  // Surfaces cannot be copied, so this relies on C++17 building the returned temporary directly in
  // the caller's object; a named local would not compile. The 2.2 comes off after scaling, so the
  // gap at the axis ends does not depend on arenaScale.
  return CEllipsoidSurface(arenaScale * 70.0f - 2.2f, arenaScale * 125.0f - 2.2f, arenaScale * 70.0f - 2.2f, 0.01f,
                           0.5f);
}

CEllipsoidSurface arenaEllipsoid = ConstructArenaEllipsoid();
