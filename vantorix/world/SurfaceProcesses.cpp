// The glide over the drome's surfaces, the rail slide round it and the rok's flight
// with its bounces off the bowl and the wall above the rim.
#include <cmath>

#include "plans/Behavior.h"
#include "plans/IDTable.h"
#include "plans/Plan.h"
#include "shell/AppErrors.h"
#include "world/MotionProcesses.h"
#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

namespace {
constexpr int kOnRimMessage = 9;
constexpr int kLostMessage = 10;
constexpr int kBounceMessage = 58;
constexpr int kShotCameraLostMessage = 79;
constexpr int kCameraLostMessage = 53;
constexpr int kSlowMessage = 94;
constexpr int kShotCameraSlot = 25;
constexpr int kFirstPieceSlot = 94, kLastPieceSlot = 101;

float FrameTime() { return theSceneman->frameTime; }
float FrameRate() { return theSceneman->frameRate; }

// The field ellipsoid's normal becomes the motion's, when it has one there.
void Reseat(CMotion& m, const CVector& at) {
  // At the centre, or for a non-finite position, NormalAt gives null and the motion keeps its last
  // normal and surface. The vector is copied because the next query overwrites the buffer.
  if (const CVector* n = fieldEllipsoid.NormalAt(at)) {
    m.normal = *n;
    m.surface = &fieldEllipsoid;
  }
}

// The heading from the velocity, flattened against the normal.
void HeadingAlongSurface(CMotion& m) {
  m.heading = m.velocity;
  Normalize(m.heading);
  // Removes the part along the normal, which must be a unit vector: (0.6, 0, -0.8) against (0, 0,
  // 1) leaves (0.6, 0, 0), so a second Normalize is needed.
  m.heading = m.heading - m.normal * Dot(m.heading, m.normal);
  Normalize(m.heading);
}

void Post(int slot, int message) {
  if (CGameObject* o = theSceneman->ObjectAt(slot)) o->PostMessage1(message, 0);
}

Behavior* CurrentBehavior(CGameObject* owner) {
  Plan* plan = owner->GetPlan();
  return plan ? plan->currentBehavior : nullptr;
}
}  // namespace

// ---- CGlideOnSurface

void CGlideOnSurface::Process(int32_t value) {
  // Moves by the velocity, pulls the point back onto the surface, and takes the displacement
  // really made as the basis of the next velocity. Gravity, the speed limit and braking then
  // change that displacement. Velocities here are per frame; velocityPerSecond is the same value
  // times the frame rate.
  CMotion& m = *motion;
  // Copied because m.normal and m.velocity are replaced below, while the braking test and the
  // final heading still need the old ones.
  const CVector oldNormal = m.normal;
  const CVector oldVelocity = m.velocity;
  const float f = m.friction;
  const float rate = FrameRate();
  CSurface* surface = m.surface ? m.surface : &fieldEllipsoid;
  m.previousPosition = m.position;
  m.previousHeading = m.heading;
  if (f >= 1.0f) {
    // Creeping along the model's facing.
    const CTransform* t = owner->GetTransform();
    // This branch leaves the position alone and sets a fixed 0.01 per frame, so velocityPerSecond
    // follows the frame rate: 0.5 at 50 frames a second.
    m.heading = {t->M(0, 1), t->M(1, 1), t->M(2, 1)};
    m.velocity = m.heading * 0.01f;
    m.extraDisplacement = m.secondExtraDisplacement = {};
    m.velocityPerSecond = m.velocity * rate;
    PassOn(value);
    return;
  }
  const CVector target = m.position + m.velocity;
  CVector met;
  // The line runs through the target along the current normal, and the target may be on either
  // side of the surface. Without a meeting the unprojected target stands.
  m.position = surface->IntersectRay(m.normal, target, met) == 1 ? met : target;

  // The extra displacements count towards speed and heading but are not added to the position
  // here. They are cleared further down so that they count once.
  CVector d = m.position - m.previousPosition + m.extraDisplacement + m.secondExtraDisplacement;
  float v = std::sqrt(Dot(d, d));
  m.speedMagnitude = v;
  // The threshold is a speed per second and also keeps the division away from zero. An object at
  // rest keeps its heading; one without a heading gets the direction from the origin to its
  // position.
  if (v * rate > 0.001f) {
    m.heading = d * (1.0f / v);
  } else if (m.heading == CVector{}) {
    if (!(m.previousHeading == CVector{})) {
      m.heading = m.previousHeading;
    } else {
      m.heading = m.position;
      Normalize(m.heading);
    }
  }
  const CVector* n = surface->NormalAt(m.position);
  if (!n) {
    AppErrorf(&theApp, "BAD SURFACE NORMAL - InitOnSurface B.");
    return;
  }
  m.normal = *n;
  // The ellipsoid is centred on the origin, so z = 0 is the rim. The message is repeated on every
  // such frame.
  if (m.position.z > 0) owner->PostMessage1(kOnRimMessage, 0);

  // Gravity along the surface; a player's only brakes.
  const float G = m.gravity;
  const CVector& nn = m.normal;
  // This is (0, 0, -G) with its part along the unit normal removed. A flat floor, normal (0,0,1),
  // gives no pull; a 45 degree slope, normal (0.707, 0, 0.707), gives about (0.5 G, 0, -0.5 G).
  CVector g{G * nn.x * nn.z, G * nn.y * nn.z, -G * (nn.x * nn.x + nn.y * nn.y)};
  const int slot = owner->GetIndex();
  if (slot < 6) {
    const float gh = Dot(m.heading, g);
    // For slots below 6 a downhill pull is dropped, and an uphill one is reduced to its part
    // against the heading.
    g = gh >= 0 ? CVector{} : m.heading * gh;
  }
  // Scaling by nn.z gives full braking on level ground and none on a vertical wall.
  const float brake = FrameTime() * G * 2.0f * f * nn.z * 12.0f;
  const float slow = rate * 0.07692308f;
  // Below the slow threshold, gravity is left out for slots under 6 and slots 94 to 101; other
  // objects get it at any speed.
  if (v >= slow || (slot > 5 && (slot < kFirstPieceSlot || slot > kLastPieceSlot))) {
    d = d + g;
  } else if (m.stateFlags == 0) {
    // The cosine of the angle between the old and new headings: zero or less means a turn of at
    // least 90 degrees.
    const float turn = Dot(m.heading, m.previousHeading);
    if (turn > 0) {
      owner->PostMessage1(kSlowMessage, 0);
    } else if (CProcessPool* pool = IDTable.ProcessPool(CSpinDecay::kType)) {
      // Turned round: the model spins round after the heading.
      auto* spin = static_cast<CSpinDecay*>(pool->Acquire());
      spin->Init(owner, CurrentBehavior(owner));
      // Rounding can push the dot product slightly past -1, where acos would return NaN.
      float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, turn)));
      // The sign gives the way from the new heading back to the old one: heading (1,0,0) with
      // previous (0,1,0) gives +90 degrees. An exact reversal has a zero cross product and takes
      // the negative sign.
      if (Cross(m.heading, m.previousHeading).z <= 0) angle = -angle;
      spin->SetAngle(angle);
      spin->Attach();
    }
  }
  m.extraDisplacement = m.secondExtraDisplacement = {};

  // The speed limit.
  const float k1 = m.position.z > 0 ? 1.0f : m.surfaceSpeedFactor;
  const float k2 = HoldsRok(owner) ? 0.9f : 1.0f;
  auto* dromer = dynamic_cast<CDromer*>(owner);
  // A scaled rating of 5 gives 0.9, and holding the rok as well brings the combined factor to
  // 0.81.
  const float k3 = dromer ? dromer->ratings.GetScaledRating(kSpeedRating) * 0.05f + 0.65f : 1.0f;
  const float limit = m.speed * maximumSpeed * k1 * k2 * k3;
  // v was measured before gravity was added. Over the limit, d keeps its direction, gravity
  // included, but its length becomes the limit less the brake.
  if (v > limit) {
    m.heading = d;
    Normalize(m.heading);
    m.speedMagnitude = limit;
    d = m.heading * (limit - brake);
  } else if (v >= brake) {
    const CVector braked = d - m.heading * brake;
    // Braking is accepted while the result does not point against the old velocity. Where it
    // would, an object that is not stopped below keeps d unbraked.
    if (Dot(oldVelocity, braked) >= 0) {
      d = braked;
    } else if (slot < 6 && m.stateFlags == 0) {
      // Braking would turn the player back: it stops.
      owner->PostMessage1(kSlowMessage, 0);
      d = {};
    }
  }
  m.velocity = d;
  m.heading = m.heading - oldNormal * Dot(m.heading, oldNormal);
  Normalize(m.heading);
  m.velocityPerSecond = m.velocity * rate;
  // Reseat also sets m.surface back to the field ellipsoid, so a different surface lasts for one
  // call unless it is set again.
  Reseat(m, owner->GetRootPosition());
  PassOn(value);
}

// networkFlag marks a fresh network state and is consumed once. In between, the network position
// is carried on by the last velocity, so the target keeps moving. A creeping object skips
// FollowNetTarget and takes a fresh position directly.
void CGlideOnSurface::ProcessNetDriven(int32_t value) {
  CMotion& m = *motion;
  const bool creeping = m.friction >= 1.0f;
  m.previousPosition = m.position;
  if (!m.networkFlag) {
    if (!creeping) {
      m.networkPosition = m.networkPosition + m.velocity;
      m.networkTarget = m.networkPosition;
      m.FollowNetTarget();
    } else {
      HeadingAlongSurface(m);
    }
  } else {
    m.networkFlag = 0;
    m.networkTarget = m.networkPosition;
    m.velocity = m.velocityPerSecond * FrameTime();
    if (!creeping) {
      m.FollowNetTarget();
    } else {
      HeadingAlongSurface(m);
      m.previousPosition = m.position;
      m.position = m.networkPosition;
    }
  }
  Reseat(m, m.position);
  PassOnNet(value);
}

// ---- CRailSlide

CRailSlide::CRailSlide() { rail.SetEllipse(fieldEllipsoid.a, fieldEllipsoid.b); }

namespace {
constexpr float kRailHeight = -1.0f;

// Only the direction follows the rail: the speed magnitude is kept.
void KeepSpeedAlongRail(CMotion& m) {
  // The velocity supplies just the direction: (3, 4, 0) with a speed magnitude of 10 becomes (6,
  // 8, 0). Without this, the straight step between two rail points would alter the speed frame by
  // frame.
  m.heading = m.velocity;
  Normalize(m.heading);
  m.velocity = m.heading * m.speedMagnitude;
}
}  // namespace

void CRailSlide::Process(int32_t value) {
  CMotion& m = *motion;
  m.normal = {0, 0, 1};
  m.previousPosition = m.position;
  rail.Slide(m.position, m.velocity);
  // Fixed before the velocity is taken from the displacement, so an object joining the rail at
  // another height gets a vertical part in its first step.
  m.position.z = kRailHeight;
  m.velocity = m.position - m.previousPosition;
  KeepSpeedAlongRail(m);
  m.velocityPerSecond = m.velocity * FrameRate();
  PassOn(value);
}

void CRailSlide::ProcessNetDriven(int32_t value) {
  CMotion& m = *motion;
  m.normal = {0, 0, 1};
  m.previousPosition = m.position;
  if (m.networkFlag) {
    m.networkFlag = 0;
    const CVector target = m.networkPosition + m.velocityPerSecond * FrameTime();
    // Covers half the distance to the predicted position, so an error of 4 units asks for a step
    // of 2 instead of a jump.
    m.velocity = (target - m.position) * 0.5f;
    rail.Slide(m.position, m.velocity);
  } else {
    rail.Slide(m.position, m.velocity);
    m.velocity = m.position - m.previousPosition;
  }
  m.position.z = kRailHeight;
  KeepSpeedAlongRail(m);
  PassOnNet(value);
}

// ---- CProjectAndBounce

void CProjectAndBounce::Init(CGameObject* newOwner, Behavior* behavior) {
  TMotionProcess::Init(newOwner, behavior);
  if (!motion) return;
  start = motion->position;
  // Limits just the upward part of the launch; downward and horizontal motion stay as given.
  if (motion->velocity.z > 5.0f) motion->velocity.z = 5.0f;
}

void CProjectAndBounce::Process(int32_t value) {
  CMotion& m = *motion;
  m.FlyStep();
  // The kind must be checked before the static_cast below, because a plane has none of the
  // ellipsoid's members.
  if (!m.surface || m.surface->kind != kEllipsoidSurfaceKind) m.surface = &fieldEllipsoid;
  auto& bowl = *static_cast<CEllipsoidSurface*>(m.surface);
  CVector& p = m.position;

  if (p.z >= 0 && p.x * p.x * bowl.inverseA2 + p.y * p.y * bowl.inverseB2 > 1.0f) {
    // Off the wall above the rim: only the horizontal motion turns.
    CVector rim;
    bowl.ProjectToRim(p, rim);
    // With z at 0 the normal comes out horizontal, as for an upright wall standing on the rim.
    rim.z = 0;
    const CVector* n = bowl.NormalAt(rim);
    if (!n) {
      AppErrorf(&theApp, "BAD SURFACE NORMAL - ProjectAndBounce.");
      return;
    }
    m.normal = *n;
    // Kept across Bounce so that the wall cannot alter the climb or fall.
    const float up = m.velocity.z;
    m.Bounce();
    p.x = rim.x;
    p.y = rim.y;
    m.velocity.z = up;
  }

  if (p.z < 0 && !bowl.Contains(p)) {
    // Through the bowl: back from the hit point for the rest of the frame.
    CVector nearPoint, farPoint, hit = p;
    // The path's line can miss when the previous position was outside too. A line from the centre
    // through p does meet the ellipsoid, so it serves as the second try.
    if (bowl.IntersectSegmentBoth(m.previousPosition, p, nearPoint, farPoint) ||
        bowl.IntersectSegmentBoth(CVector{}, p, nearPoint, farPoint))
      hit = NearerPoint(p, nearPoint, farPoint);
    const CVector* n = bowl.NormalAt(hit);
    if (!n) {
      AppErrorf(&theApp, "BAD SURFACE NORMAL - CProjectAndBounce::Process().");
      return;
    }
    m.normal = *n;
    m.Bounce();
    const CVector step = p - m.previousPosition, used = hit - m.previousPosition;
    // The share of the step used up before the hit. One axis is enough on a straight path, and the
    // first non-zero one avoids dividing by zero: a step of 4 with 3 used gives 0.75, leaving a
    // quarter to fly after the bounce.
    float u = 0;
    if (step.x != 0)
      u = std::fabs(used.x / step.x);
    else if (step.y != 0)
      u = std::fabs(used.y / step.y);
    else if (step.z != 0)
      u = std::fabs(used.z / step.z);
    p = hit;
    m.FlyStepPart(1.0f - u);
    // The rest of the flight must end inside the bowl or above the rim. Otherwise the object
    // counts as lost, and both camera slots are told.
    if (bowl.Contains(p) || p.z >= 0) {
      owner->PostMessage1(kBounceMessage, 0);
    } else {
      m.extraDisplacement = {};
      owner->PostMessage1(kLostMessage, 0);
      Post(kShotCameraSlot, kShotCameraLostMessage);
      Post(Sceneman::kMainCameraSlot, kCameraLostMessage);
    }
  }

  m.speedMagnitude = std::sqrt(Dot(m.velocity, m.velocity));
  if (m.speedMagnitude > 2.0f * m.speed) {
    m.speedMagnitude = 2.0f * m.speed;
    // Rebuilt from the heading instead of scaled down, so the heading must already match the
    // velocity's direction here.
    m.velocity = m.heading * m.speedMagnitude;
  }
  m.velocityPerSecond = m.velocity * FrameRate();
  Reseat(m, p);
  PassOn(value);
}

// A fresh network state replaces position and velocity outright; otherwise the flight continues
// with FlyStep. The wall and bowl tests of Process are not repeated here.
void CProjectAndBounce::ProcessNetDriven(int32_t value) {
  CMotion& m = *motion;
  m.previousPosition = m.position;
  if (!m.networkFlag) {
    m.FlyStep();
  } else {
    m.networkFlag = 0;
    m.velocity = m.velocityPerSecond * FrameTime();
    m.position = m.networkPosition;
  }
  Reseat(m, owner->GetRootPosition());
  PassOnNet(value);
}
