// Surfaces that game objects rest on, glide along and bounce off: infinite planes
// (ramp faces, temporary seats) and origin-centred ellipsoids (the drome).
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/Transform.h"
#include "graphics/Vector.h"

constexpr int32_t kPlaneSurfaceKind = 0;
constexpr int32_t kEllipsoidSurfaceKind = 2;

// String resource of the zero-normal fatal error.
constexpr unsigned kZeroPlaneNormalString = 91;

class CSurface {
 public:
  CSurface() = default;
  CSurface(const CSurface&) = delete;
  CSurface& operator=(const CSurface&) = delete;
  virtual ~CSurface();

  virtual float HeightAt(float x, float y) = 0;
  // 1: out holds the meeting point; 0: no meeting; -1 (planes): no direction.
  virtual int IntersectRay(const CVector& direction, const CVector& origin, CVector& out) = 0;
  virtual int IntersectSegment(const CVector& from, const CVector& to, CVector& out) = 0;
  // The surface's own frame, created on first use and reset to identity on each call.
  virtual CTransform* GetFrame();
  virtual CTransform* GetFrameIfAny();
  virtual bool Contains(const CVector& point) = 0;
  virtual bool ContainsStrictly(const CVector& point) = 0;
  // A unit normal, or null where the surface has none. The vector may be the
  // surface's own buffer: copy it before the next call.
  virtual const CVector* NormalAt(const CVector& point) = 0;
  virtual const CVector* GetNormal();
  virtual float GetSizeToward(const CVector& point, float unused) = 0;
  virtual float GetElasticity();
  virtual float GetFriction();

  CVector normal;
  std::unique_ptr<CTransform> frame;
  float friction = 0.0f;
  float elasticity = 0.0f;
  int32_t kind = 0;
};

class CPlaneSurface : public CSurface {
 public:
  // A zero normal (all three exactly 0) is fatal. The normal is kept as given.
  CPlaneSurface(const CVector& planeNormal, const CVector& planePoint, float planeFriction,
                float planeElasticity);

  // The plane through three points, its normal (p2 - p1) x (p3 - p1) normalized;
  // fatal when the points span no plane.
  void SetFromPoints(const CVector& p1, const CVector& p2, const CVector& p3, float planeFriction,
                     float planeElasticity);

  float HeightAt(float x, float y) override;
  int IntersectRay(const CVector& direction, const CVector& origin, CVector& out) override;
  int IntersectSegment(const CVector& from, const CVector& to, CVector& out) override;
  bool Contains(const CVector& point) override;
  bool ContainsStrictly(const CVector& point) override;
  const CVector* NormalAt(const CVector& point) override;
  float GetSizeToward(const CVector& point, float unused) override;
  virtual CTransform* GetFrameAt(uint32_t, uint32_t, float, float, float, float);

  CVector point;
  float heightA = 0.0f, heightB = 0.0f, heightC = 0.0f;  // height = a x + b y + c
  bool coefficientsReady = false;
};

class CEllipsoidSurface : public CSurface {
 public:
  // x^2/a^2 + y^2/b^2 + z^2/c^2 = 1, centred at the origin.
  CEllipsoidSurface(float semiA, float semiB, float semiC, float surfaceFriction, float surfaceElasticity);

  // The lower half's height; +1.0 outside the footprint.
  float HeightAt(float x, float y) override;
  int IntersectRay(const CVector& direction, const CVector& origin, CVector& out) override;
  // The meeting point nearer to `to`.
  int IntersectSegment(const CVector& from, const CVector& to, CVector& out) override;
  bool Contains(const CVector& point) override;
  bool ContainsStrictly(const CVector& point) override;
  // The unit normal pointing into the ellipsoid; null at the centre.
  const CVector* NormalAt(const CVector& point) override;
  float GetSizeToward(const CVector& point, float unused) override;

  // Both meetings of the line through origin along direction, the one nearer to
  // origin in nearPoint. 0 (both untouched) when the line misses.
  int IntersectLine(const CVector& direction, const CVector& origin, CVector& nearPoint, CVector& farPoint) const;
  int IntersectSegmentBoth(const CVector& from, const CVector& to, CVector& nearPoint, CVector& farPoint) const;
  // Where the direction (v.x, v.y) meets the rim ellipse, with out.z = v.z.
  void ProjectToRim(const CVector& v, CVector& out) const;

  float a, b, c;
  float inverseA2, inverseB2, inverseC2;
};

// The drome's floor and walls (the lower half), on which every object glides.
extern CEllipsoidSurface fieldEllipsoid;
// Slightly smaller, keeps the tracking cameras inside.
extern CEllipsoidSurface arenaEllipsoid;

CEllipsoidSurface ConstructArenaEllipsoid();
