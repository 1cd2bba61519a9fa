// Steering by side pushes and pulls, the carried rok, the flight at a catcher, the
// orientation from the surface and the decaying spin.
#include <bit>
#include <cmath>

#include "plans/BehaviorClasses.h"
#include "plans/PlanWords.h"
#include "plans/Selectors.h"
#include "shell/AppErrors.h"
#include "world/MotionProcesses.h"
#include "world/ObjectDef.h"
#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

namespace {
constexpr int kBalanceRating = 3;
constexpr int kRokSlot = 6;
constexpr int kArrivedMessage = 44;
constexpr int kFarMessage = 70;
constexpr int kFarValue = 150;
constexpr int kCaughtByObjectMessage = 68;
constexpr int kCaughtMessage = 21;
constexpr int kSteerEndedMessage = 16;
constexpr int kSpinEndedMessage = 23;
constexpr int kClearAheadMessage = 54;
constexpr int kBehindMessage = 55;
constexpr int kCatchComponent = 15;

float FrameTime() { return theSceneman->frameTime; }
float FrameRate() { return theSceneman->frameRate; }
float FrameTimeSquared() { return theSceneman->frameTimeSquared; }

CGameObject* ObjectAt(int32_t slot) { return theSceneman ? theSceneman->ObjectAt(slot) : nullptr; }

uint32_t Arg(const Instruction* in, int k) {
  return in && k < in->ArgumentCells() ? in->arguments[k].value : 0;
}
int Args(const Instruction* in) { return in ? in->ArgumentCells() : 0; }
float RealArg(const Instruction* in, int k) { return std::bit_cast<float>(Arg(in, k)); }

float Length(const CVector& v) { return std::sqrt(Dot(v, v)); }

void TurnAboutZ(CTransform& t, float angle) {
  t.cosZ = std::cos(angle);
  t.sinZ = std::sin(angle);
  t.ApplyRotationZ();
}

// The turn rate of the steering types 1 and 5.
float SteerTurnRate(CGameObject* owner) {
  return (RatingsOf(owner)->GetScaledRating(kBalanceRating) * 0.1f + 1.5f) * FrameTimeSquared() * 40.0f;
}

// Turns the owner toward an object at its current speed; the direction taken.
CVector TurnToward(CMotion& m, CGameObject* object) {
  CVector d = object->GetPosition() - m.position;
  Normalize(d);
  m.previousPosition = m.position - d * m.speedMagnitude;
  m.velocity = d * m.speedMagnitude;
  m.headingAngle = 0;
  CSurface* surface = m.surface ? m.surface : &fieldEllipsoid;
  if (const CVector* n = surface->NormalAt(m.position))
    m.normal = *n;
  else
    AppErrorf(&theApp, "BAD SURFACE NORMAL - InitOnSurface B.");
  return d;
}
}  // namespace

void SteerToward(CMotion& motion, const CVector& toward, float turnRate) {
  const CVector& h = motion.heading;
  const float u = h.x * toward.y - h.y * toward.x;
  const float amount = std::fabs(1.0f - Dot(h, toward)) * turnRate;
  if (u < -0.001f)
    motion.PushSideways(0, amount);
  else if (u > 0.001f)
    motion.PushSideways(1, amount);
}

float FacingAngle(const CVector& heading, const CVector& toward) {
  // Rounding can take the dot product of two unit vectors just past 1.
  const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(heading, toward))));
  return heading.x * toward.y - heading.y * toward.x <= 0 ? -angle : angle;
}

bool HoldsRok(const CGameObject* object) {
  CGameObject* rok = ObjectAt(kRokSlot);
  CMotion* m = rok ? rok->GetMotion() : nullptr;
  return object && m && m->attachment && m->attachment->slot == object->GetIndex();
}

// ---- CUpdateAttached

void CUpdateAttached::Process(int32_t value) {
  CMotion& m = *motion;
  m.previousPosition = m.position;
  if (CAttachRecord* held = m.attachment) {
    CGameObject* holder = ObjectAt(held->slot);
    // The holder's transforms are this frame's before the point is read.
    if (holder && !(holder->flags & kObjectDrawnThisFrame)) holder->Render();
    if (held->transform) held->transform->TransformPoint(held->x, held->y, held->z, m.position);
  }
  m.velocity = m.position - m.previousPosition;
  m.speedMagnitude = Length(m.velocity);
  if (m.speedMagnitude > 0.001f) m.heading = m.velocity * (1.0f / m.speedMagnitude);
  m.velocityPerSecond = m.velocity * FrameRate();
  PassOn(value);
}

// ---- CSteerToObject

void CSteerToObject::SetTarget(int32_t slot) { target = ObjectAt(slot); }

void CSteerToObject::Clear() {
  target = nullptr;
  arrived = 0;
}

void CSteerToObject::Process(int32_t value) {
  if (!target) {
    PassOn(value);
    return;
  }
  CMotion& m = *motion;
  const float turn = SteerTurnRate(owner);
  CVector d = target->GetPosition() - m.position;
  const CMotion* t = target->GetMotion();
  float radius2;
  if (t->speedMagnitude * FrameRate() > 3.0f) {
    // Aim ahead of a moving target.
    radius2 = 25.0f;
    float lead = Dot(d, d) * 0.005f;
    if (lead < 1.5f) lead = 0;
    lead = std::fmin(lead, 5.0f);
    d = d + t->velocity * lead;
  } else {
    radius2 = target->GetIndex() == kRokSlot ? 2.0f : 50.0f;
  }
  if (Dot(d, d) >= radius2) {
    arrived = 0;
  } else {
    m.extraDisplacement = m.extraDisplacement - m.velocity * 0.15f;
    if (!arrived) {
      owner->PostMessage1(kArrivedMessage, 0);
      arrived = 1;
    }
  }
  Normalize(d);
  SteerToward(m, d, turn);
  PassOn(value);
}

// ---- CUpdateRelativePos

void CUpdateRelativePos::Init(CGameObject* newOwner, Behavior* behavior) {
  TMotionProcess::Init(newOwner, behavior);
  Clear();
}

void CUpdateRelativePos::Clear() {
  reference = nullptr;
  targetPoint = nullptr;
  value120 = 120.0f;
  a = b = c = 0;
  mode = 0;
}

void CUpdateRelativePos::Hook(CGameObject* newOwner, Behavior* behavior, const Instruction* instruction, int32_t) {
  Init(newOwner, behavior);
  const int n = Args(instruction);
  if (n > 1) reference = ObjectAt(SelectedSlot(Arg(instruction, 1), owner, instruction));
  if (n > 2) targetPoint = FieldReferencePoint(static_cast<int32_t>(Arg(instruction, 2)));
  if (n > 3) mode = static_cast<int16_t>(Arg(instruction, 3));
  if (n > 4) value120 = RealArg(instruction, 4);
}

void CUpdateRelativePos::SetOffset(CVector* point) {
  targetPoint = point;
  if (point && motion && motion->surface) point->z = motion->surface->HeightAt(point->x, point->y);
}

void CUpdateRelativePos::SetReference(int32_t slot) { reference = ObjectAt(slot); }

void CUpdateRelativePos::SetValues(float newA, float newB, float newC) {
  a = newA;
  b = newB;
  c = newC;
}

void CUpdateRelativePos::Process(int32_t value) {
  CMotion& m = *motion;
  if (reference && targetPoint) {
    const CVector& q = reference->GetPosition();
    if (mode == 0) {
      // Between the reference and the goal this dromer keeps.
      auto* dromer = dynamic_cast<CDromer*>(owner);
      CGameObject* goal = dromer ? ObjectAt(dromer->keptGoal) : nullptr;
      if (goal) {
        CVector dir{-q.x, goal->GetPosition().y - q.y, 0};
        Normalize(dir);
        dir = dir * 5.0f;
        CSurface* surface = m.surface ? m.surface : &fieldEllipsoid;
        *targetPoint = {q.x + dir.x, q.y + dir.y, surface->HeightAt(q.x + dir.x, q.y + dir.y)};
        if (std::fabs(targetPoint->y - m.position.y) > 25.0f) owner->PostMessage1(kFarMessage, kFarValue);
      }
    } else if (mode == 1) {
      reference->GetTransform()->TransformPoint(a, b, c, *targetPoint);
    }
  }
  PassOn(value);
}

// ---- CFlyToward

void CFlyToward::SetTargetObject(int16_t slot) { target = ObjectAt(slot); }

void CFlyToward::Process(int32_t value) {
  if (!target) {
    PassOn(value);
    return;
  }
  CMotion& m = *motion;
  const CMotion* t = target->GetMotion();
  CVector d = target->GetPosition() - m.position + t->heading * 6.0f;
  if (Length(d) >= 6.0f) {
    Normalize(d);
    m.velocity = d * m.speedMagnitude;
    m.position = m.position + m.velocity;
  } else if (target->GetIndex() > 5) {
    owner->PostMessage1(kCaughtByObjectMessage, 0);
  } else {
    // Caught: seated on the catcher's scoop, or on the catcher without one.
    if (target->GetComponentCount() > kCatchComponent)
      target->components[kCatchComponent].world.TransformPoint(0, 0.25f, 0, m.position);
    else
      m.position = target->GetPosition();
    m.velocity = t->velocity;
    m.heading = t->heading;
    m.speedMagnitude = t->speedMagnitude;
    owner->PostMessage1(kCaughtMessage, target->GetIndex());
  }
  PassOn(value);
}

void CFlyToward::ProcessNetDriven(int32_t value) {
  CMotion& m = *motion;
  if (m.networkFlag) {
    m.networkFlag = 0;
    m.velocity = m.velocityPerSecond * FrameTime();
    m.position = m.networkPosition;
  } else {
    m.position = m.position + m.velocity;
  }
  PassOnNet(value);
}

// ---- CApplyVelocity

void CApplyVelocity::Process(int32_t value) {
  CMotion& m = *motion;
  m.extraDisplacement = m.extraDisplacement + m.heading * m.acceleration;
  PassOn(value);
}

// ---- CGlideToPosition

void CGlideToPosition::Init(CGameObject* newOwner, Behavior* behavior) {
  TMotionProcess::Init(newOwner, behavior);
  Clear();
}

void CGlideToPosition::Clear() {
  targetPoint = {};
  target = nullptr;
  arrived = 0;
  value100 = 100.0f;
}

void CGlideToPosition::SetTargetPoint(const CVector* point) {
  if (!point || !motion) return;
  CSurface* surface = motion->surface ? motion->surface : &fieldEllipsoid;
  targetPoint = {point->x, point->y, surface->HeightAt(point->x, point->y)};
}

void CGlideToPosition::SetTargetObject(int16_t slot) {
  target = ObjectAt(slot);
  if (target && motion) TurnToward(*motion, target);
}

void CGlideToPosition::Release() {
  if (motion) motion->headingAngle = 0;
  TMotionProcess::Release();
}

void CGlideToPosition::Process(int32_t value) {
  CMotion& m = *motion;
  const float turn = SteerTurnRate(owner);
  if (target) {
    // The model faces the object while it glides elsewhere.
    CVector d = target->GetPosition() - m.position;
    Normalize(d);
    m.headingAngle = FacingAngle(m.heading, d);
  }
  CVector g = targetPoint - m.position;
  if (Length(g) < 15.0f) {
    m.extraDisplacement = m.velocity * (FrameTimeSquared() * -15.0f);
    if (!arrived) {
      owner->PostMessage1(kArrivedMessage, 0);
      arrived = 1;
    }
  } else {
    arrived = 0;
  }
  Normalize(g);
  SteerToward(m, g, turn);
  PassOn(value);
}

// ---- CGlideBetweenFacing

void CGlideBetweenFacing::Init(CGameObject* newOwner, Behavior* newBehavior) {
  TMotionProcess::Init(newOwner, newBehavior);
  Clear();
  behavior = dynamic_cast<GlideBetweenFacing*>(newBehavior);
}

void CGlideBetweenFacing::Clear() {
  behavior = nullptr;
  value100 = 100.0f;
  arrived = 0;
}

void CGlideBetweenFacing::Release() {
  if (motion) motion->headingAngle = 0;
  TMotionProcess::Release();
}

void CGlideBetweenFacing::Process(int32_t value) {
  CGameObject* const* objects = behavior ? behavior->objects : nullptr;
  if (!objects || !objects[0] || !objects[1] || !objects[2]) {
    PassOn(value);
    return;
  }
  CMotion& m = *motion;
  const float turn = RatingsOf(owner)->GetScaledRating(kBalanceRating) * 0.12f + 0.2f;
  const CVector& A = objects[0]->GetPosition();
  const CVector& B = objects[1]->GetPosition();
  const CVector& C = objects[2]->GetPosition();
  const CVector goal = B + (A - B) * behavior->blend;
  CVector face = C - m.position;
  Normalize(face);
  m.headingAngle = FacingAngle(m.heading, face);
  CVector g = goal - m.position;
  g.y *= 0.2f;
  const float dist = Length(g);
  if (dist < 15.0f) {
    if (m.speedMagnitude > 0.1f) m.extraDisplacement = m.velocity * (FrameTimeSquared() * -10.0f);
    if (!arrived) {
      owner->PostMessage1(kArrivedMessage, 0);
      arrived = 1;
    }
  } else {
    arrived = 0;
  }
  if (dist > 40.0f) owner->PostMessage1(kFarMessage, kFarValue);
  Normalize(g);
  SteerToward(m, g, turn);
  PassOn(value);
}

// ---- CSteerToPoint

void CSteerToPoint::Init(CGameObject* newOwner, Behavior* behavior) {
  TMotionProcess::Init(newOwner, behavior);
  Clear();
}

void CSteerToPoint::Clear() {
  target = nullptr;
  targetPoint = nullptr;
  gain = 1.0f;
  rest = 0;
  maximum = 1000.0f;
  minimum = 0;
  cosineThreshold = 0.5f;
  budget = 25;
  matchSpeed = 0;
  lead = 0;
}

void CSteerToPoint::Hook(CGameObject* newOwner, Behavior* behavior, const Instruction* instruction, int32_t) {
  Init(newOwner, behavior);
  const int n = Args(instruction);
  if (n < 2) return;
  const int32_t slot = SelectedSlot(Arg(instruction, 1), owner, instruction);
  if (slot == -1) {
    // A point of the field; it takes the place of field point 6.
    CVector* point = FieldReferencePoint(6);
    const float x = static_cast<int16_t>(Arg(instruction, 2) & 0xFFFF);
    const float y = static_cast<int16_t>(Arg(instruction, 3) & 0xFFFF);
    *point = {x, y, fieldEllipsoid.HeightAt(x, y)};
    targetPoint = point;
    gain = 2.0f;
    cosineThreshold = -1.0f;
    budget = 75;
    return;
  }
  target = ObjectAt(slot);
  if (n > 2) gain = RealArg(instruction, 2);
  if (n > 3) cosineThreshold = RealArg(instruction, 3);
  if (n > 4) minimum = RealArg(instruction, 4);
  lead = n > 5 && Arg(instruction, 5) == 1;
}

void CSteerToPoint::Process(int32_t value) {
  if (pooled) {
    Detach();
    return;
  }
  CMotion& m = *motion;
  if (!targetPoint && !target) {
    // Nothing to pull toward: the pull ends.
    PassOn(value);
    Detach();
    return;
  }
  const CMotion* t = target ? target->GetMotion() : nullptr;
  CVector d = (targetPoint ? *targetPoint : target->GetPosition()) - m.position;
  if (lead && t) d = d + t->velocity * 4.0f;
  const float dist = Length(d);
  Normalize(d);
  const float f = (dist - rest) * gain;
  m.extraDisplacement = m.extraDisplacement + d * f;
  const bool slower = t && t->speedMagnitude + 0.1f < m.speedMagnitude;
  if ((matchSpeed && minimum > dist && slower) || f < 0) {
    // A still owner keeps its velocity: there is no speed to scale.
    if (t && m.speedMagnitude != 0) m.velocity = m.velocity * (t->speedMagnitude / m.speedMagnitude);
    owner->PostMessage1(kArrivedMessage, 0);
  }
  const bool spent = budget < 0;
  --budget;
  if (pooled || minimum > dist || dist > maximum || spent || Dot(m.heading, d) < cosineThreshold || HoldsRok(owner) ||
      (t && t->friction > 0.5f)) {
    if (target) target->PostMessage1(kSteerEndedMessage, 0);
    PassOn(value);
    Detach();
    return;
  }
  PassOn(value);
}

// ---- CAvoidance

int32_t CAvoidance::behindCounter = 0;

void CAvoidance::Init(CGameObject* newOwner, Behavior* behavior) {
  TMotionProcess::Init(newOwner, behavior);
  Clear();
}

void CAvoidance::Clear() {
  leaveWhenClear = 0;
  range = 80.0f;
  strength = -6.5f;
  obstacle1 = obstacle2 = nullptr;
}

void CAvoidance::Hook(CGameObject* newOwner, Behavior* behavior, const Instruction* instruction, int32_t value) {
  Init(newOwner, behavior);
  const int n = Args(instruction);
  if (n == 3) {
    obstacle1 = ObjectAt(SelectedSlot(Arg(instruction, 1), owner, instruction));
    obstacle2 = ObjectAt(SelectedSlot(Arg(instruction, 2), owner, instruction));
  } else if (n == 5) {
    const uint32_t word = Arg(instruction, 1);
    obstacle1 = ObjectAt(word == MESSAGE_DATA ? value : SelectedSlot(word, owner, instruction));
    obstacle2 = nullptr;
    leaveWhenClear = static_cast<uint8_t>(Arg(instruction, 2));
    range = RealArg(instruction, 3);
    strength = RealArg(instruction, 4);
  }
}

void CAvoidance::AddObstacle(int32_t slot) {
  CGameObject* object = ObjectAt(slot);
  if (!object) return;
  if (!obstacle1)
    obstacle1 = object;
  else if (!obstacle2)
    obstacle2 = object;
  else
    AppErrorf(&theApp, "Can't avoid more than a coupla things.");
}

void CAvoidance::Process(int32_t value) {
  CMotion& m = *motion;
  auto* dromer = dynamic_cast<CDromer*>(owner);
  const float side = dromer && dromer->keptGoal == 7 ? 1.0f : -1.0f;
  const float t2 = FrameTimeSquared();
  const CVector& h = m.heading;
  float dist = 0, lastY = 0, firstY = 0;
  // The push off one obstacle ahead and within range; its offset's y.
  auto push = [&](CGameObject* obstacle, bool withSide, float scale) -> bool {
    if (!obstacle || owner->DistanceIfWithin(obstacle, 0) == 0) return false;
    const CVector e = obstacle->GetPosition() - m.position;
    lastY = e.y;
    dist = Length(e);
    if (std::fabs(std::trunc(e.x)) + std::fabs(std::trunc(e.y)) >= range) return true;
    CVector d = e;
    Normalize(d);
    const float k = dist <= 0.5f ? strength * 2.0f : strength / dist;
    CVector away = d;
    if (withSide) {
      const CVector s = h.x * d.y - h.y * d.x > 0 ? CVector{-h.y, h.x, 0} : CVector{h.y, -h.x, 0};
      away = d + s;
    }
    m.extraDisplacement = m.extraDisplacement + away * (t2 * k * scale);
    return true;
  };
  if (push(obstacle1, true, 60.0f)) firstY = lastY;
  const bool behind = side * firstY < 0;
  push(obstacle2, false, 80.0f);
  if (behind && side * lastY < 0) {
    if (behindCounter++ > 20) {
      owner->PostMessage1(kBehindMessage, 0);
      behindCounter = 0;
    }
  }
  if (Dot(m.extraDisplacement, h) < 0.3f) owner->PostMessage1(kClearAheadMessage, 0);
  PassOn(value);
  if (leaveWhenClear && dist > range) Detach();
}

// ---- COrientToSurface

void COrientToSurface::SetTargetObject(int16_t slot) {
  CGameObject* object = ObjectAt(slot);
  if (object && motion) motion->heading = TurnToward(*motion, object);
}

void COrientToSurface::Orient(bool limitPitch) {
  CMotion& m = *motion;
  CTransform* t = owner->GetTransform();
  CVector& h = m.heading;
  t->M(0, 1) = h.x;
  t->M(1, 1) = h.y;
  t->M(2, 1) = h.z;
  CVector up{m.normal.x, m.normal.y, 1};
  if (limitPitch) {
    up.y = m.normal.y * 0.1f;
    if (h.z < -0.3f) {
      h.z = -0.3f;
      Normalize(h);
    }
  }
  CVector right = Cross(h, up);
  Normalize(right);
  CVector top = Cross(right, h);
  Normalize(top);
  for (int r = 0; r < 3; ++r) {
    t->M(r, 0) = (&right.x)[r];
    t->M(r, 2) = (&top.x)[r];
  }
  if (m.headingAngle != 0) TurnAboutZ(*t, m.headingAngle);
}

void COrientToSurface::Process(int32_t value) {
  Orient(pitchLimit != 0);
  PassOn(value);
}

void COrientToSurface::ProcessNetDriven(int32_t value) {
  Orient(false);
  PassOnNet(value);
}

// ---- CSpinDecay

void CSpinDecay::Init(CGameObject* newOwner, Behavior* behavior) {
  TMotionProcess::Init(newOwner, behavior);
  Clear();
}

void CSpinDecay::Clear() {
  decay = 0.92f;
  angle = 0;
}

void CSpinDecay::Hook(CGameObject* newOwner, Behavior* behavior, const Instruction* instruction, int32_t) {
  Init(newOwner, behavior);
  const int n = Args(instruction);
  if (n >= 2) angle = RealArg(instruction, 1);
  if (n >= 3) decay = RealArg(instruction, 2);
}

void CSpinDecay::EndWhenSmall() {
  if (angle > -0.1f && angle < 0.1f) {
    angle = 0;
    owner->PostMessage1(kSpinEndedMessage, 0);
    Detach();
  }
}

void CSpinDecay::Process(int32_t value) {
  if (angle != 0) {
    TurnAboutZ(*owner->GetTransform(), angle);
    angle *= decay;
  }
  if (!pooled) PassOn(value);
  EndWhenSmall();
}

void CSpinDecay::ProcessNetDriven(int32_t value) {
  if (angle != 0) {
    motion->headingAngle = angle;
    if (owner->GetIndex() > 25) TurnAboutZ(*owner->GetTransform(), angle);
    angle *= decay;
  }
  PassOnNet(value);
  EndWhenSmall();
}
