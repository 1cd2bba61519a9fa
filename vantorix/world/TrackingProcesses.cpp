// The camera tracking processes: each moves its camera's motion position and heading,
// then steps the camera's running means; the track step draws the frame.
#include "world/TrackingProcesses.h"

#include <algorithm>
#include <cmath>

#include "graphics/Camera.h"
#include "graphics/DDSurface.h"
#include "graphics/Display.h"
#include "plans/Behavior.h"
#include "plans/Plan.h"
#include "shell/KeyboardController.h"
#include "world/ObjectDef.h"
#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

namespace {
// Drives cameras from the objects they follow. A process takes the camera's target, and often a
// secondary object, works out a position and heading in the shared motion, has the camera update
// its averages and passes the step on; without a camera or target the following processes just
// pass it on. One chases from behind, one rides the target's head, one follows a path around the
// field, one watches two objects and one frames a pass. They reach other cameras and the keyboard
// by posting messages to fixed object slots. Init has to run before Process, since it sets up the
// state the steps rely on.
constexpr int kPlayerSlots = 6;  // dromers and goalies
constexpr int kRokSlot = 6;
constexpr int kShotCameraSlot = 25;
constexpr int kKeyboardSlot = 86;
constexpr int kFlyBehavior = 3;
constexpr int kRailSlideBehavior = 2;
constexpr int kFlyTowardBehavior = 12;
constexpr int kHeadComponent = 9;
constexpr int kShotPowerRating = 5;
constexpr uint16_t kKeyUp = 0x01, kKeyDown = 0x02, kKeyLeftFlag = 0x04, kKeyRightFlag = 0x08;
constexpr int kShotMessage = 78, kLostShotMessage = 79, kShotModeMessage = 80, kDoneMessage = 53;
constexpr float kTwoPi = 6.2831853f;

Sceneman& World() { return *theSceneman; }
// Gives null when there is no scene, unlike World, which needs one to exist.
CGameObject* ObjectAt(int slot) { return theSceneman ? theSceneman->ObjectAt(slot) : nullptr; }
float Length(const CVector& v) { return std::sqrt(Dot(v, v)); }
CVector Unit(CVector v) {
  Normalize(v);
  return v;
}
// Shortens a vector to the given length and keeps its direction: (6, 8, 0) limited to 5 has length
// 10, is scaled by 0.5 and becomes (3, 4, 0).
void Limit(CVector& v, float most) {
  const float n = Length(v);
  if (n > most && n > 0) v = v * (most / n);
}

// A player's focus is its model's root; anything else is where its motion is.
CVector FocusPoint(CGameObject* object) {
  if (object->GetIndex() < kPlayerSlots && object->GetComponentCount() > 0) return object->GetRootPosition();
  return object->GetPosition();
}

CVector ComponentPoint(CGameObject* object, int component) {
  // The fourth column of the world matrix is the component's translation. The index is not checked
  // here, so the caller must compare it with the component count.
  const CTransform& t = object->components[component].world;
  return {t.M(0, 3), t.M(1, 3), t.M(2, 3)};
}

// An object with no plan or no current behavior gives -1, which matches none of the behavior
// constants.
int BehaviorClassOf(CGameObject* object) {
  Plan* plan = object->GetPlan();
  return plan && plan->currentBehavior ? plan->currentBehavior->behaviorClass : -1;
}

CGameObject* RokHolder() {
  CGameObject* rok = ObjectAt(kRokSlot);
  CMotion* m = rok ? rok->GetMotion() : nullptr;
  return m && m->attachment ? ObjectAt(m->attachment->slot) : nullptr;
}

float GroundAngle(const CVector& v) {
  float a = std::atan2(v.y, v.x);
  // atan2 gives negative angles for the lower half turn; they are moved up so that results run
  // from 0 to a full turn. The direction (0, -1) gives -1.57 and becomes 4.71.
  if (a < 0) a += kTwoPi;
  return a;
}

void Post(int slot, int message, int value) {
  if (CGameObject* o = ObjectAt(slot)) o->PostMessage1(message, value);
}
}  // namespace

// Null for an object that is not a camera, and also for a null pointer, so callers can pass on an
// empty slot's result.
CCamera* CameraOf(CGameObject* object) { return dynamic_cast<CCamera*>(object); }

void SetCameraTarget(CCamera* camera, CGameObject* target) {
  if (!camera) return;
  // The old target's flag is cleared before the new one's is set, so setting the same target again
  // leaves its flag on.
  if (camera->target) camera->target->flags &= ~kObjectDrawnWithoutTest;
  camera->target = target;
  if (target) target->flags |= kObjectDrawnWithoutTest;
}

void PullInsideEllipsoid(CVector& point, const CEllipsoidSurface& e) {
  // The ellipsoid is centred on the origin, and q is 1 on its surface and less inside. A point at
  // twice the distance of the surface gives q = 4 and is scaled by one half.
  const float q = point.x * point.x * e.inverseA2 + point.y * point.y * e.inverseB2 + point.z * point.z * e.inverseC2;
  // Of the two meetings of the line through the origin, the one on the point's side.
  if (q > 1.0f) point = point * (1.0f / std::sqrt(q));
}

// ---- CTracking

void CTracking::Init(CGameObject* newOwner, Behavior* behavior) {
  TTrackProcess::Init(newOwner, behavior);
  Clear();
  // Clear has just set the camera to null, so the lookup must come after it.
  camera = CameraOf(newOwner);
  if (camera && camera->target) camera->target->flags |= kObjectDrawnWithoutTest;
}

void CTracking::Clear() {
  camera = nullptr;
  // A null previous target makes the next Process step start the longer, first orbit.
  previousTarget = nullptr;
  orbitFrames = 0;
  orbitDirection = 0;
  orbitStarted = 0;
  unsettled = 0;
  savedOrbitHeading = {};
}

// Has two separate jobs. For a player it switches the shot camera's charge on and off; for another
// target, such as the rok, it may hand the camera to the controlled player. The hand-over changes
// camera->target and not the reference, so the running Process step finishes with the old target
// and the next one sees the change and starts an orbit.
void CTracking::ChooseTarget(CGameObject*& target) {
  if (target->GetIndex() < kPlayerSlots) {
    CMotion* tm = target->GetMotion();
    if (!(tm->stateFlags & kKeyBurst) || !HoldsRok(target)) return;
    auto* dromer = dynamic_cast<CDromer*>(target);
    CGameObject* goal = dromer ? ObjectAt(dromer->keptGoal) : nullptr;
    if (!goal) return;
    const CVector g = Unit(goal->GetPosition() - target->GetPosition());
    CCamera* shot = CameraOf(ObjectAt(kShotCameraSlot));
    // 0.707 is the cosine of 45 degrees, so with a unit heading the player must face within 45
    // degrees of the goal.
    if (Dot(tm->heading, g) <= 0.707f) {
      Post(kKeyboardSlot, kShotModeMessage, 0);
      // chargeEnabled works as a latch: the messages below go out once, and not again until the
      // player has turned away from the goal and back.
      if (shot) shot->chargeEnabled = 0;
    } else if (shot && !shot->chargeEnabled) {
      shot->PostMessage1(kShotMessage, 0);
      shot->chargeEnabled = 1;
      Post(kKeyboardSlot, kShotModeMessage, 1);
      Post(Sceneman::kMainCameraSlot, kShotMessage, 0);
      World().LogMatchEvent("charge", target->GetIndex());  // the shot camera told (78)
    }
    return;
  }
  const int controlled = World().controlledSlot;
  CGameObject* holder = target->GetMotion()->attachment ? ObjectAt(target->GetMotion()->attachment->slot) : nullptr;
  const bool loose = !target->GetMotion()->attachment && BehaviorClassOf(target) != kFlyTowardBehavior;
  // A target held by the controlled player keeps the camera, as does an unattached one whose
  // behavior is the fly-toward one.
  if (loose || (holder && holder->GetIndex() != controlled)) {
    if (CGameObject* player = ObjectAt(controlled)) SetCameraTarget(camera, player);
    camera->secondary = nullptr;
  }
}

void CTracking::Process(int32_t value) {
  if (!camera || !camera->target) {
    PassOn(value);
    return;
  }
  CMotion& m = *motion;
  CGameObject* target = camera->target;
  const float rate = World().frameRate;
  // Velocity is added to the position whole on each step, so this limit is a distance per frame: a
  // frame time of 0.02 allows 1 unit.
  const float vmax = World().frameTime * 50.0f;
  if (!previousTarget || target != previousTarget) {
    // At 30 frames a second the first orbit lasts 45 frames and a later one 22. At 10 a second 7.5
    // would be too few, so the minimum of 10 applies.
    orbitFrames = static_cast<int16_t>(!previousTarget ? rate * 1.5f : std::fmax(rate * 0.75f, 10.0f));
    orbitStarted = 0;
    unsettled = 1;
  }
  previousTarget = target;

  const CVector focus = FocusPoint(target);
  ChooseTarget(target);
  const CMotion& tm = *target->GetMotion();
  const float d = camera->camBungeeLength;

  CVector e = focus - m.position;
  // The aim is taken before e is raised by trackingHeight, so the look height and the camera's own
  // height are set independently.
  CVector aim = Unit({e.x, e.y, e.z + lookHeight});
  e.z += trackingHeight;
  // With a bungee length of 20, a distance of 24 gives a pull of 6, while 16 gives -6, doubled to
  // -12.
  float s = (Length(e) - d) * 1.5f;
  if (s <= 0) s *= 2.0f;  // too close pushes away harder than too far pulls
  m.extraDisplacement = Unit(e) * s;

  CVector h = tm.heading;
  if (std::fabs(tm.headingAngle) > 0.1f) {
    const float c = std::cos(tm.headingAngle), sn = std::sin(tm.headingAngle);
    // Turns the heading about the vertical axis by the target's heading angle; z stays as it was.
    h = {h.x * c - h.y * sn, h.x * sn + h.y * c, h.z};
  }

  const int behavior = BehaviorClassOf(target);
  // In these cases the camera is moved by the bungee pull alone and is not drawn to the place
  // behind the target.
  if (behavior == kFlyBehavior || behavior == kRailSlideBehavior || orbitFrames != 0) {
    m.velocity = m.velocity * 0.4f + m.extraDisplacement;
    Limit(m.velocity, vmax);
    m.position = m.position + m.velocity;
    PullInsideEllipsoid(m.position, arenaEllipsoid);
    if (orbitFrames != 0) {
      unsettled = 1;
      // Counted down before the heading is chosen below. On the last orbit frame it reaches 0 and
      // the heading goes straight to the aim, so TurnHeading is not entered with a zero count.
      --orbitFrames;
    }
  } else {
    // The wanted place is one bungee length behind the focus, against the target's heading.
    CVector q = focus - h * d;
    PullInsideEllipsoid(q, arenaEllipsoid);
    const float k = solarWindFactor;
    if (!smartCam) {
      m.velocity = m.velocity * 0.4f + (q - m.position) * k + m.extraDisplacement;
      Limit(m.velocity, vmax);
    } else {
      // The bungee part is limited on its own before the pull toward q is added, and the sum may
      // then reach 2.5 times the limit. In the plain mode one limit covers both parts.
      m.velocity = m.velocity * 0.4f + m.extraDisplacement;
      Limit(m.velocity, vmax);
      m.velocity = m.velocity + (q - m.position) * k;
      Limit(m.velocity, 2.5f * vmax);
    }
    m.position = m.position + m.velocity;

    if (target->GetIndex() < kPlayerSlots) {
      auto* dromer = dynamic_cast<CDromer*>(target);
      if (dromer && dromer->unavailable != 0) unsettled = 1;
      float w;
      // w is the camera's ground distance from the line through the focus and q. When both have
      // the same x the line runs along y and the x difference is enough; this branch also keeps
      // the division below from a zero length.
      if (std::fabs(q.x - focus.x) < 1e-6f) {
        w = std::fabs(m.position.x - q.x);
      } else {
        const float lx = q.x - focus.x, ly = q.y - focus.y;
        w = std::fabs((m.position.x - focus.x) * ly - (m.position.y - focus.y) * lx) / std::sqrt(lx * lx + ly * ly);
      }
      if (w <= 2.0f) {
        // Within 2 units of the line the camera counts as settled. Only a settled camera that
        // drifts out again gets the stronger correction below, so one still arriving after an
        // orbit is not jerked into place.
        unsettled = 0;
      } else if (unsettled == 0) {
        CVector again = focus + tm.heading * tm.speedMagnitude - h * d;
        PullInsideEllipsoid(again, arenaEllipsoid);
        // Closes half the gap at once. The velocity line after it uses the moved position, so the
        // order affects the result.
        m.position = m.position + (q - m.position) * 0.5f;
        m.velocity = m.velocity + (again - m.position) * 0.25f;
      }
    }
  }

  // With a secondary object, two unit directions are added, which gives a heading halfway between
  // that object and the aim.
  if (camera->secondary)
    m.heading = Unit(Unit(camera->secondary->GetPosition() - m.position) + aim);
  else if (orbitFrames == 0)
    m.heading = aim;
  else
    TurnHeading(aim);
  camera->UpdateAverages();
  PassOn(value);
}

// One step of the turn toward the aim after a target change, the rest left to the
// frames of the orbit that remain (at most six).
void CTracking::TurnHeading(const CVector& aim) {
  CMotion& m = *motion;
  // After the first step the turn goes on from its own last result, whatever has been written to
  // the motion's heading since.
  CVector h = orbitStarted ? savedOrbitHeading : m.heading;
  const float from = GroundAngle(h), to = GroundAngle(aim);
  const int n = std::min<int>(orbitFrames, 6);
  if (!orbitStarted) {
    // The direction is picked on the first step and kept, until Process clears orbitStarted at a
    // change of target.
    orbitDirection = from <= to ? 1 : 0;
    orbitStarted = 1;
  }
  // From 1.0 to 2.2 with ten frames left, n is 6 and the step is 0.2. Under six frames the share
  // grows to a fifth, a quarter and so on, and with one frame left it covers the whole difference.
  const float step = std::fabs(to - from) / static_cast<float>(n);
  const float angle = orbitDirection ? from + step : from - step;
  h = Unit({std::cos(angle), std::sin(angle), h.z + (aim.z - h.z) / static_cast<float>(n)});
  m.heading = h;
  savedOrbitHeading = h;
}

// ---- CTracking2

void CTracking2::Init(CGameObject* newOwner, Behavior* behavior) {
  TTrackProcess::Init(newOwner, behavior);
  if (!camera) return;
  camera->reticleX = camera->reticleY = 0.5f;
  PlaceReticle();
  if (CGameObject* first = ObjectAt(0)) SetCameraTarget(camera, first);
  camera->SetPositionLag(1);
  camera->SetTargetLag(1);
}

// reticleX and reticleY are fractions of the render surface, and half the reticle's size is taken
// off to centre it. On a surface at x 0 and 640 wide, 0.5 puts a reticle 32 wide at 304.
void CTracking2::PlaceReticle() {
  CDDSurface* reticle = DisplayState.hud.Reticle;
  CDDSurface* surface = camera->renderSurface;
  if (!reticle || !surface) return;
  reticle->SetPosition(
      static_cast<int>(static_cast<float>(surface->x) + static_cast<float>(surface->width) * camera->reticleX -
                       static_cast<float>(reticle->width / 2)),
      static_cast<int>(static_cast<float>(surface->y) + static_cast<float>(surface->height) * camera->reticleY -
                       static_cast<float>(reticle->height / 2)));
}

void CTracking2::Process(int32_t value) {
  if (!camera || !camera->target) {
    PassOn(value);
    return;
  }
  CMotion& m = *motion;
  CGameObject* target = camera->target;
  // A target without a head is ridden at its position.
  m.position = target->GetComponentCount() > kHeadComponent ? ComponentPoint(target, kHeadComponent)
                                                            : target->GetPosition();
  if (CGameObject* s = camera->secondary) {
    const CVector sp = s->GetPosition();
    if (s->GetIndex() > 6) {
      // A negative product means the secondary object is now behind the target's heading, so the
      // shot is reported lost and the main camera is told too.
      if (Dot(target->GetMotion()->heading, sp - target->GetPosition()) < 0) {
        camera->PostMessage1(kLostShotMessage, 0);
        Post(Sceneman::kMainCameraSlot, kDoneMessage, 0);
      }
      m.position.z = 2.0f;
      // Puts the camera 100 units from the secondary object, on the line back toward the head.
      // Setting z to 2 first affects only the direction of that line.
      m.position = sp - Unit(sp - m.position) * 100.0f;
    }
    m.heading = Unit(sp - m.position + CVector{0, 0, 4});
  } else {
    m.heading = target->GetMotion()->heading;
  }
  camera->UpdateAverages();

  if (camera->reticleMode != 0) {
    float step = World().frameTime;
    // A rating of 6 leaves the reticle speed unchanged; 8 gives a factor of 1.2 and 4 gives 0.8.
    if (RokHolder()) step *= (RatingsOf(target)->GetRating(kShotPowerRating) - 6.0f) * 0.1f + 1.0f;
    CGameObject* keys = ObjectAt(kKeyboardSlot);
    auto* controller = dynamic_cast<CController*>(keys);
    CGameObject* controlled = controller ? controller->controlledObject : nullptr;
    const uint16_t held = controlled && controlled->GetMotion() ? controlled->GetMotion()->stateFlags : 0;
    // Left and right come before up and down, so the reticle moves along one axis per step. With
    // both side keys held, right wins.
    if (held & (kKeyLeftFlag | kKeyRightFlag))
      camera->reticleX = std::clamp(camera->reticleX + (held & kKeyRightFlag ? step : -step), 0.0f, 1.0f);
    else if (held & (kKeyUp | kKeyDown))
      camera->reticleY = std::clamp(camera->reticleY + (held & kKeyUp ? -step : step), 0.0f, 1.0f);
    PlaceReticle();
  }
  PassOn(value);
}

// ---- CTrackTrajectory

void CTrackTrajectory::Init(CGameObject* newOwner, Behavior* behavior) {
  TTrackProcess::Init(newOwner, behavior);
  // The path point starts where the camera is, so following begins from there and not from the
  // origin.
  pathPoint = motion ? motion->position : CVector{};
  if (camera && camera->target) camera->target->flags |= kObjectDrawnWithoutTest;
}

void CTrackTrajectory::Clear() {
  camera = nullptr;
  pathPoint = {};
  phase = 0;
  phaseValue = 0;
}

void CTrackTrajectory::SetArenaPath() {
  path.SetEllipseArc(fieldEllipsoid.a, fieldEllipsoid.b + 80.0f);
  phase = 0;
  phaseValue = 0;
}

// A positive a gives the half axes directly. Otherwise b is an inset from the field's own axes,
// and phase 2 is set, for which Process has no movement branch: it only updates the averages.
void CTrackTrajectory::SetPath(float a, float b) {
  if (a > 0) {
    path.SetEllipseArc(a, b);
    phase = 0;
    phaseValue = 0;
  } else {
    path.SetEllipseArcLeft(fieldEllipsoid.a - b, fieldEllipsoid.b - b);
    phase = 2;
  }
}

void CTrackTrajectory::SetArcPath() {
  const float a = fieldEllipsoid.a;
  path.SetCosineArc(-0.5f * a, static_cast<float>(M_PI) / a, -0.4f * a, 0.1f * static_cast<float>(M_PI));
  phase = 1;
  phaseValue = 0;
}

void CTrackTrajectory::Process(int32_t value) {
  if (!camera || !camera->target) {
    PassOn(value);
    return;
  }
  // The controlled player is stored as the secondary object, so a later change of control does not
  // replace it here.
  if (!camera->secondary) camera->secondary = ObjectAt(World().controlledSlot);
  CMotion& m = *motion;
  const CVector tp = camera->target->GetPosition();
  const CVector sp = camera->secondary ? camera->secondary->GetPosition() : tp;
  float* offset = camera->offsetPointer;
  if (phase == 0) {
    path.Follow(pathPoint, tp);
    const CVector d = sp - tp;
    const CVector middle = tp + d * 0.5f;
    // The cross product measures how far apart the two objects are across the view. With a unit
    // heading, 100 units square to it give a distance of 120, 200 would give 240 and is held to
    // 190, and a separation along the view gives 0.
    const float r = std::fmin(Length(Cross(m.heading, d)) * 1.2f, 190.0f);
    const CVector u = middle - m.position, w = pathPoint - m.position;
    const float a = fieldEllipsoid.a;
    // Adds 40 percent of the old velocity to three pulls: toward a point below the field's centre,
    // toward distance r from the middle of the two objects, and toward the path point. Nearer than
    // r, the second one pushes away.
    m.velocity = m.velocity * 0.4f + (CVector{0, 0, -a} - m.position) * 0.5f + Unit(u) * ((Length(u) - r) * 0.6f) +
                 Unit(w) * (Length(w) * 0.8f);
    m.position = m.position + m.velocity;
    const float floor = fieldEllipsoid.HeightAt(m.position.x, m.position.y);
    if (floor > m.position.z) m.position.z = floor + 4.0f;
    m.heading = Unit(sp - m.position);
    // Added after the heading is set, so the aim is worked out from the position without this
    // offset.
    m.position.z += offset[1];
  } else if (phase == 1) {
    bool aim = true;
    // Below 9000 the camera eases toward a fixed point, from 9000 to 10000 it stands still and
    // only aims, and above 10000 it is moved by the offsets.
    if (phaseValue < 9000.0f) {
      m.position = m.position + ((tp + sp) * 0.5f - m.position) * 0.2f;
      m.velocity = m.velocity * 0.4f + (CVector{104, 0, 0} - m.position) * 0.1f;
      m.position = m.position + m.velocity;
    } else if (phaseValue > 10000.0f) {
      float* p[3] = {&m.position.x, &m.position.y, &m.position.z};
      for (int i = 0; i < 3; ++i) {
        if (offset[i] == 0) continue;
        *p[i] += 2.0f * offset[i];
        // Zeroed once used, so each offset moves the camera a single time.
        offset[i] = 0;
      }
      aim = watchRok != 0;
    }
    if (aim) m.heading = Unit(sp - m.position);
  }
  camera->UpdateAverages();
  PassOn(value);
}

// ---- CWatch

void CWatch::Process(int32_t value) {
  if (!camera || !camera->target) {
    PassOn(value);
    return;
  }
  CMotion& m = *motion;
  const CVector tp = camera->target->GetPosition();
  const CVector sp = camera->secondary ? camera->secondary->GetPosition() : tp;
  const float* o = camera->offsetPointer;
  // The camera goes o[1] behind the target, raised by o[2], on the line from the secondary object.
  // Without a secondary the line is vertical: with o[2] = 5 and o[1] = 20 the camera stands 25
  // above the target.
  const CVector d = Unit({sp.x - tp.x, sp.y - tp.y, sp.z - (tp.z + o[2])}) * o[1];
  m.position = {tp.x - d.x, tp.y - d.y, tp.z + o[2] - d.z};
  m.heading = Unit((sp + tp) * 0.5f - m.position);
  camera->UpdateAverages();
  PassOn(value);
}

// ---- CTrackPassPrep

CVector CTrackPassPrep::previousTargetVelocity;

void CTrackPassPrep::Init(CGameObject* newOwner, Behavior* behavior) {
  TTrackProcess::Init(newOwner, behavior);
  receiverPosition = nullptr;
}

void CTrackPassPrep::Clear() {
  camera = nullptr;
  receiverPosition = nullptr;
  word = 0;
}

void CTrackPassPrep::Process(int32_t value) {
  if (!camera || !camera->target) {
    PassOn(value);
    return;
  }
  CMotion& m = *motion;
  CGameObject* passer = camera->target;
  const CMotion& pm = *passer->GetMotion();
  CVector a = passer->GetIndex() < kPlayerSlots && passer->GetComponentCount() > 0
                  ? passer->GetRootPosition() + CVector{0, 0, 2.0f}
                  : passer->GetPosition();
  const CVector pv = previousTargetVelocity;
  // The member is static and so shared by all instances. The old value has to be copied out before
  // this line replaces it.
  previousTargetVelocity = pm.velocity;
  // Leads the passer by twice its velocity, plus four times the sideways part of the previous one.
  // With heading (1, 0, 0) and previous velocity (3, 2, 0), that part is (0, 2, 0) and adds (0, 8,
  // 0).
  a = a + pm.velocity * 2.0f + (pv - pm.heading * Dot(pv, pm.heading)) * 4.0f;

  CGameObject* receiver = camera->secondary;
  // With nobody to frame, the camera is told it is done and is neither moved nor averaged on this
  // step.
  if (!receiver || receiver == passer) {
    camera->PostMessage1(kDoneMessage, 0);
    PassOn(value);
    return;
  }
  if (HoldsRok(passer) && receiver->GetIndex() == kRokSlot) camera->PostMessage1(kDoneMessage, 0);
  receiverPosition = &receiver->GetMotion()->position;
  const CVector rp = *receiverPosition;
  const float dist = camera->camBungeeLength;

  const CVector r = rp - a + CVector{0, 0, 4};
  // Places the camera behind the passer as seen from the receiver, so that both lie ahead of it.
  const CVector q = a - Unit(r) * dist;
  // At a frame time of 0.05 this covers a fifth of the gap.
  m.extraDisplacement = (q - m.position) * (4.0f * World().frameTime);
  m.velocity = m.velocity * 0.6f + m.extraDisplacement;
  m.position = m.position + m.velocity;
  // The shot counts as lost when the receiver is over 50 units away, or lies more than about 72
  // degrees off the camera's line to the passer.
  if (Length(r) > 50.0f || Dot(Unit(r), Unit(a - m.position)) < 0.3f) camera->PostMessage1(kLostShotMessage, 0);

  const bool shot = camera->GetIndex() == kShotCameraSlot;
  // This first heading is needed for the side vector and the eye point below; it is worked out
  // again at the end.
  m.heading = shot ? Unit(rp - camera->meanPosition + CVector{0, 0, 4}) : Unit(a - m.position);

  const float* o = camera->offsetPointer;
  const CVector& n = m.normal;
  const CVector side = Cross(m.heading, n);
  const CVector eye = m.position + side * o[0] + m.heading * o[1];
  const float up = n.z * o[2];
  const float floor = arenaEllipsoid.HeightAt(eye.x, eye.y) + minHeight;
  if (m.position.z + up < floor) {
    m.position.z = floor - up;
    const CVector toA = a - m.position;
    // Raising the camera changed its distance from the passer, so it is slid along the line
    // between them until it is dist away again.
    m.position = m.position + Unit(toA) * (Length(toA) - dist);
  }

  camera->UpdateAverages();
  // UpdateAverages may have moved the mean position, so the heading is taken again from the new
  // mean before the target average is stepped.
  m.heading = shot ? Unit(rp - camera->meanPosition + CVector{0, 0, 4}) : Unit(a - camera->meanPosition);
  camera->UpdateTargetAverage();
  PassOn(value);
}

// ---- CTrackStep

void CTrackStep::Process(int32_t value) {
  // Drawing needs only a camera; unlike the other processes, this one does not ask for a target.
  if (camera) camera->Render();
  PassOn(value);
}
