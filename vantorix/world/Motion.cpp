// The motion state and the steps the processes and behaviours share.
#include "world/Motion.h"

#include <cmath>

#include "plans/Behavior.h"
#include "plans/Plan.h"
#include "shell/AppErrors.h"
#include "world/GameObject.h"
#include "world/ObjectDef.h"
#include "world/Process.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

float forceIncrement = 1.0f;
float maximumAcceleration = 1.0f;
float maximumSpeed = 1.0f;
float forceRelaxationFactor = 1.0f;
float stopForceFactor = 1.0f;
float speedBurstFactor = 1.0f;
float bandwidth = 1.0f;
float netTrackingStiffness = 1.0f;
float viewSteepnessFactor = 2.0f;

namespace {
constexpr float kDegreesToRadians = 0.0174532925f;
constexpr int kBalanceRating = 3;  // id_RAT_Balance
constexpr int kDromerTypeId = 1;
constexpr int kTrackTrajectoryBehavior = 10;
constexpr float kBaseGravity = 32.0f;

// Velocities are distances per frame, so per-second speeds take the frame time once and
// accelerations take its square.
float FrameTime() { return theSceneman->frameTime; }
float FrameTimeSquared() { return theSceneman->frameTimeSquared; }

// x 0.15 while above the threshold, else 0.
float Decay(float input, float threshold) { return std::fabs(input) > threshold ? input * 0.15f : 0.0f; }
}  // namespace

void CMotion::Init(CGameObject* newOwner, CObjectDef& definition) {
  owner = newOwner;
  position = previousPosition = {definition.x, definition.y, definition.z};
  speedMagnitude = 0;
  surface = theSceneman->environment ? theSceneman->environment->surface : &fieldEllipsoid;
  friction = definition.fric;
  elasticity = definition.elas;
  baseSpeed = definition.speed;
  baseAcceleration = definition.accel;
  speed = FrameTime() * baseSpeed;
  surfaceSpeedFactor = 1.0f;
  baseGravity = kBaseGravity;
  acceleration = FrameTimeSquared() * baseAcceleration;
  gravity = theSceneman->gravityStep;
  // A negative azimuth is corrected in the caller's definition too. Angles run clockwise: -90
  // becomes 270 degrees, whose cosine 0 and negated sine 1 give the heading (0, 1).
  if (definition.azim < 0) definition.azim += 360.0f;
  float a = definition.azim * kDegreesToRadians;
  heading.x = std::cos(a);
  heading.y = -std::sin(a);
  headingAngle = a;
}

// Scaling comes first so that the processes see this frame's limits. Modes 1 and 2 run the
// ordinary chain; mode 3 takes in the network state before the network-driven chain. Other modes
// skip the chain, yet the plan timeout and a dromer's energy still advance.
void CMotion::Update() {
  ScaleForFrame();
  int32_t mode = owner->GetControlMode();
  if (mode == 1 || mode == 2) {
    if (processChain) processChain->Process(0);
  } else if (mode == 3) {
    owner->ApplyNetState();
    if (processChain) processChain->ProcessNetDriven(0);
  }
  if (Plan* plan = owner->GetPlan()) plan->TickTimeout();
  if (owner->typeId == kDromerTypeId) RatingsOf(owner)->UpdateEnergy();
}

// Velocity carries over as a distance per frame, so it is stretched by r: with frameTime 0.04 and
// previousFrameRate 50, r is 2 and the velocity doubles. The limits are rebuilt from their bases
// instead.
void CMotion::ScaleForFrame() {
  float r = FrameTime() * theSceneman->previousFrameRate;
  speedMagnitude *= r;
  velocity.Scale(r);
  gravity = FrameTimeSquared() * baseGravity;
  speed = FrameTime() * baseSpeed;
  acceleration = FrameTimeSquared() * baseAcceleration;
}

void CMotion::RescaleSpeeds() {
  speedMagnitude = 0;
  speed = FrameTime() * baseSpeed;
  acceleration = FrameTimeSquared() * baseAcceleration;
}

void CMotion::Halt() {
  RescaleSpeeds();
  if (owner->GetIndex() != Sceneman::kMainCameraSlot) {
    heading = {0, 1, 0};
    velocity = {};
  }
  extraDisplacement = {};
  forwardInput = 0;
  sidewaysInput = 0;
}

// With no normal at the point, the error is reported and the previous normal stays.
void CMotion::NormalOrFail(const CVector& point, const char* text) {
  const CVector* n = surface->NormalAt(point);
  if (!n) {
    AppErrorf(&theApp, "%s", text);
    return;
  }
  normal = *n;
}

void CMotion::SetNormalAt(const CVector& point) { NormalOrFail(point, "BAD SURFACE NORMAL - InitOnSurface B!"); }

void CMotion::PlaceOnSurface() {
  RescaleSpeeds();
  float z = surface->HeightAt(position.x, position.y);
  position.z = previousPosition.z = z;
  NormalOrFail(position, "BAD SURFACE NORMAL - InitOnSurface B!");
  // This plane's height at (1, 0) is the z that lays the heading along the surface; a normal of
  // (0, 0, 1) gives 0, a heading of plain +x.
  CPlaneSurface seat(normal, CVector{}, 0.0f, 1.0f);
  heading = {1, 0, seat.HeightAt(1, 0)};
  previousHeading = heading;
  if (!Normalize(heading)) AppErrorf(&theApp, "Normalizing error: InitOnSurface routine!");
  velocity = heading * speedMagnitude;
  extraDisplacement = {};
  forwardInput = sidewaysInput = 0;
  headingAngle = 0;
}

void CMotion::InitInAir() {
  RescaleSpeeds();
  heading = {0.707f, 0, 0.707f};
  velocity = heading * speedMagnitude;
  extraDisplacement = {};
  forwardInput = sidewaysInput = 0;
  headingAngle = 0;
}

void CMotion::Steer() {
  float r = RatingsOf(owner)->GetScaledRating(kBalanceRating);
  float force = (r * 0.14f + 0.5f) * acceleration * forceIncrement;
  float turn = (r * 0.12f + 0.4f) * FrameTimeSquared() * speedMagnitude;
  float limit = (r * 0.06f + 0.2f) * acceleration * maximumAcceleration;

  if (stateFlags & kKeyBurst) {
    forwardInput += force;
    burstHeld = true;
  } else if (burstHeld) {
    burstHeld = false;
    burstReleaseTime = theSceneman->currentTime;
  }
  // A released burst keeps pushing until more than 1000 clock units have passed; zero means no
  // release is pending.
  if (burstReleaseTime != 0) {
    forwardInput += force;
    if (theSceneman->currentTime - burstReleaseTime > 1000) burstReleaseTime = 0;
  }

  // Without keys, a non-zero previousStateFlags drops both inputs at once; later calls let them
  // decay.
  if (stateFlags == 0) {
    if (previousStateFlags != 0) {
      previousStateFlags = 0;
      sidewaysInput = forwardInput = 0;
      return;
    }
    forwardInput = Decay(forwardInput, 0.005f);
    sidewaysInput = Decay(sidewaysInput, 0.005f);
    return;
  }
  if (!(stateFlags & (kKeyForward | kKeySharp | kKeyBurst))) forwardInput = Decay(forwardInput, 0.01f);
  if (!(stateFlags & (kKeyLeft | kKeyRight))) sidewaysInput = Decay(sidewaysInput, 0.01f);

  if (stateFlags & 0x0F) {
    if ((stateFlags & 0x0F) == kKeyForward) {
      // Forward alone steers back toward previousHeading, harder the further the two have parted;
      // a negative z means it lies to the right.
      float k = std::fabs(1.0f - Dot(heading, previousHeading));
      float z = heading.x * previousHeading.y - heading.y * previousHeading.x;
      if (z < -0.001f)
        sidewaysInput += k * force;
      else if (z > 0.0001f)
        sidewaysInput -= k * force;
    }
    if (stateFlags & kKeyForward) forwardInput += force;
    bool sharp = (stateFlags & kKeySharp) != 0;
    // At speed 10 and stiffness 1, s is 0.72: a sharp left starts from -2.88, and the cap of 0.2
    // of the speed brings it to -2.
    float s = speedMagnitude * netTrackingStiffness * 0.072f;
    if (stateFlags & kKeyLeft) {
      sidewaysInput = sharp ? -4.0f * s : std::fmin(sidewaysInput, -s);
      sharp = false;
      sidewaysInput -= turn;
      sidewaysInput = std::fmax(sidewaysInput, -0.2f * speedMagnitude);
    }
    if (stateFlags & kKeyRight) {
      sidewaysInput = sharp ? 4.0f * s : std::fmax(sidewaysInput, s);
      sidewaysInput += turn;
      sidewaysInput = std::fmin(sidewaysInput, 0.2f * speedMagnitude);
    }
  }
  if (std::fabs(forwardInput) >= limit && forwardInput != 0) forwardInput = std::copysign(limit, forwardInput);
}

CVector CMotion::Side() const {
  CVector side = Cross(heading, normal);
  Normalize(side);
  return side;
}

void CMotion::ApplyThrust() {
  CVector side = Side();
  // Above 1, the factor drives the object along its full heading and forwardInput is left out.
  if (surfaceSpeedFactor > 1.000001f)
    extraDisplacement = extraDisplacement + (heading + side * sidewaysInput) * surfaceSpeedFactor;
  else
    extraDisplacement = extraDisplacement + heading * forwardInput + side * sidewaysInput;
}

// Left wins when both keys are held; the step is 0.1 radians per call, whatever the frame time.
void CMotion::TurnInPlace() {
  if (!(stateFlags & (kKeyLeft | kKeyRight))) return;
  float a = (stateFlags & kKeyLeft) ? 0.1f : -0.1f;
  float c = std::cos(a), s = std::sin(a);
  CTransform* transform = owner->GetTransform();
  transform->cosZ = c;
  transform->sinZ = s;
  transform->ApplyRotationZ();
  heading = {heading.x * c - heading.y * s, heading.y * c + heading.x * s, heading.z};

  CGameObject* cameraObject = theSceneman->ObjectAt(Sceneman::kMainCameraSlot);
  auto* camera = dynamic_cast<CCamera*>(cameraObject);
  if (!camera) return;
  Plan* plan = camera->GetPlan();
  if (plan && plan->currentBehavior && plan->currentBehavior->behaviorClass == kTrackTrajectoryBehavior) return;
  // Only a model with a head has the point the camera sits behind.
  if (owner->GetComponentCount() <= 9) return;
  const CTransform& head = owner->components[9].world;
  float d = camera->camBungeeLength;
  camera->GetMotion()->position = {head.M(0, 3) - d * transform->M(0, 1), head.M(1, 3) - d * transform->M(1, 1),
                                   head.M(2, 3) - d * transform->M(2, 1)};
}

// Code 0 pushes right, any other code left. The push gathers in a vector that GlideStep clears.
void CMotion::PushSideways(uint8_t code, float amount) {
  CVector side = Side();
  if (code == 0)
    secondExtraDisplacement = secondExtraDisplacement + side * amount;
  else
    secondExtraDisplacement = secondExtraDisplacement - side * amount;
}

// The frame's pushes must already be in velocity, since both displacement vectors are cleared here
// without being read.
void CMotion::GlideStep() {
  previousPosition = position;
  CVector moved = position + velocity;
  CVector dropped;
  // The drop uses the old normal; the normal at the new spot is taken afterwards. Any result but 1
  // keeps the undropped point.
  position = surface->IntersectRay(normal, moved, dropped) == 1 ? dropped : moved;
  NormalOrFail(position, "BAD SURFACE NORMAL - InitOnSurface B!");
  speedMagnitude = std::sqrt(Dot(velocity, velocity));
  if (speedMagnitude > 0.001f) heading = velocity * (1.0f / speedMagnitude);
  previousHeading = heading;
  extraDisplacement = secondExtraDisplacement = {};
}

// Pulls toward networkTarget like a spring, averaging pull and heading over four samples. With
// bandwidth 1, frame time 0.02 and distance 10, the pull is 0.0004 x 10 = 0.004; on the first call
// the other slots are zero, so the velocity gains 0.001.
void CMotion::FollowNetTarget() {
  networkDirection = networkTarget - position;
  float dist = std::sqrt(Dot(networkDirection, networkDirection));
  Normalize(networkDirection);  // at the target itself there is no pull
  // The pull below still uses the distance and direction from before this jump.
  if (dist > 50.0f) position = networkTarget;
  acceleration = FrameTimeSquared() * bandwidth;
  pullSamples[sampleIndex] = networkDirection * (acceleration * dist);
  extraDisplacement = (pullSamples[0] + pullSamples[1] + pullSamples[2] + pullSamples[3]) * 0.25f;
  speed = std::sqrt(Dot(velocityPerSecond, velocityPerSecond)) * FrameTime() * 1.232f;
  velocity = velocity + extraDisplacement;
  GlideStep();
  if (speedMagnitude > 0.001f) velocitySamples[sampleIndex] = velocity;
  CVector sum = velocitySamples[0] + velocitySamples[1] + velocitySamples[2] + velocitySamples[3];
  if (NormalizeTo(sum, sum)) heading = sum;  // no samples yet: the heading stays
  sampleIndex = (sampleIndex + 1) % 4;
}

bool CMotion::TakeHeadingFromVelocity() {
  speedMagnitude = std::sqrt(Dot(velocity, velocity));
  if (speedMagnitude <= 0.001f) return false;
  heading = velocity * (1.0f / speedMagnitude);
  return true;
}

bool CMotion::FlyStep() {
  previousPosition = position;
  position.x += velocity.x;
  position.y += velocity.y;
  // Half the gravity step gives the exact height under constant gravity: with velocity.z 1 and
  // gravity 0.2 the object rises 0.9, then velocity.z becomes 0.8.
  position.z += velocity.z - 0.5f * gravity;
  if (gravity < 0.01f) {
    baseGravity = kBaseGravity;
    gravity = FrameTimeSquared() * kBaseGravity;
  }
  velocity.z -= gravity;
  return TakeHeadingFromVelocity();
}

// Moves along the straight line of the whole step, so u = 1 reaches the same position as FlyStep.
// previousPosition is left alone.
bool CMotion::FlyStepPart(float u) {
  position = position + CVector{velocity.x * u, velocity.y * u, (velocity.z - 0.5f * gravity) * u};
  velocity.z -= gravity * u;
  return TakeHeadingFromVelocity();
}

bool CMotion::Bounce() {
  float a = 1.0f - surface->GetFriction() - friction;
  float e = surface->GetElasticity() * elasticity;
  float d = Dot(normal, velocity);
  // Friction slows the part along the surface and elasticity sends the rest back: normal (0, 0,
  // 1), velocity (1, 0, -1), a 0.8 and e 0.4 give (0.8, 0, 0.4).
  velocity = (velocity - normal * d) * a - normal * (e * d);
  return TakeHeadingFromVelocity();
}

// The caller's point gets the surface height. If no normal is found, the object stays placed and
// rendered with an identity rotation.
void CMotion::SetFlat(CVector& point) {
  point.z = surface->HeightAt(point.x, point.y);
  position = point;
  CTransform* transform = owner->GetTransform();
  transform->Identity();
  transform->SetTranslation(0, 0, 0);
  owner->Render();
  const CVector* n = surface->NormalAt(point);
  if (!n) {
    AppErrorf(&theApp, "BAD SURFACE NORMAL - SetFlat!");
    return;
  }
  normal = *n;
  float e = (std::fabs(1.0f - normal.x) < 0.001f && std::fabs(normal.y) < 0.001f && std::fabs(normal.z) < 0.001f)
                ? 1.0f
                : 0.0f;
  // Perpendicular to the normal for either e. The normal (0, 0, 1) gives u (0, -1, 0) and across
  // (-1, 0, 0).
  CVector u{normal.z * e, -normal.z, normal.y - normal.x * e};
  // A normal with no such direction leaves the rotation as it is.
  if (Normalize(u) && u.y != 0) {
    CVector across = Cross(u, normal);
    Normalize(across);
    const CVector columns[3] = {across, u, normal};
    for (int c = 0; c < 3; ++c) {
      transform->M(0, c) = columns[c].x;
      transform->M(1, c) = columns[c].y;
      transform->M(2, c) = columns[c].z;
    }
  }
  previousPosition = position;
  position = {point.x, point.y, surface->HeightAt(point.x, point.y)};
  transform->cosZ = std::cos(headingAngle);
  transform->sinZ = std::sin(headingAngle);
  transform->ApplyRotationZ();
  owner->Render();
}

// Moves the root component's animated x and z shift into the object's position, turned to world
// axes by the root's world matrix.
void CMotion::ApplyAnimationOffset() {
  if (owner->GetComponentCount() < 1) return;
  CModComp& root = owner->components[0];
  CTransform& local = root.local;
  const CTransform& world = root.world;
  root.ApplyPendingScale();
  float a = local.M(0, 3), b = local.M(2, 3);
  position = position + CVector{world.M(0, 0) * a + world.M(0, 2) * b, world.M(1, 0) * a + world.M(1, 2) * b,
                                world.M(2, 0) * a + world.M(2, 2) * b};
  CVector dropped;
  if (surface->IntersectRay(normal, position, dropped) == 1) position = dropped;
  // Clearing x and z keeps the shift from being added twice; y stays with the component.
  local.SetTranslation(0, local.M(1, 3), 0);
}
