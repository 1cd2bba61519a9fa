// The motion state of one game object: where it is, where it heads and how fast, the
// surface under it, its frame-scaled limits, the head of its process chain and the
// network record; and the steps its processes and behaviours share.
#pragma once

#include <cstdint>

#include "graphics/Vector.h"

class CGameObject;
class CObjectDef;
class CPlayer;
class CProcess;
class CSurface;
struct CAttachRecord;

// The physics settings, one global each, named by their dialog labels.
extern float forceIncrement;
extern float maximumAcceleration;
extern float maximumSpeed;
extern float forceRelaxationFactor;
extern float stopForceFactor;
extern float speedBurstFactor;
extern float bandwidth;
extern float netTrackingStiffness;
extern float viewSteepnessFactor;

// The state flags' keys.
constexpr uint16_t kKeyForward = 0x01;
constexpr uint16_t kKeySharp = 0x02;
constexpr uint16_t kKeyLeft = 0x04;
constexpr uint16_t kKeyRight = 0x08;
constexpr uint16_t kKeyBurst = 0x40;

class CMotion {
 public:
  CMotion() = default;
  CMotion(const CMotion&) = delete;
  CMotion& operator=(const CMotion&) = delete;

  void Init(CGameObject* newOwner, CObjectDef& definition);
  void Update();
  void ScaleForFrame();
  void RescaleSpeeds();
  void Halt();
  void PlaceOnSurface();
  void InitInAir();
  void SetNormalAt(const CVector& point);
  void Steer();
  void ApplyThrust();
  void TurnInPlace();
  void PushSideways(uint8_t code, float amount);
  void GlideStep();
  void FollowNetTarget();
  bool FlyStep();
  bool FlyStepPart(float u);
  bool Bounce();
  void SetFlat(CVector& point);
  void ApplyAnimationOffset();

  CGameObject* owner = nullptr;
  CProcess* processChain = nullptr;
  float speed = 0;
  float baseSpeed = 0;
  CVector extraDisplacement;
  CVector velocity;
  CVector heading;
  CVector previousHeading;
  CVector position;
  CVector previousPosition;
  CAttachRecord* attachment = nullptr;
  CSurface* surface = nullptr;
  CVector normal;
  float gravity = 0;
  CVector secondExtraDisplacement;
  float elasticity = 0;
  CVector velocityPerSecond;
  CVector velocitySamples[4];
  CVector pullSamples[4];
  int32_t sampleIndex = 0;
  CVector networkPosition;
  float forwardInput = 0;
  float sidewaysInput = 0;
  uint16_t stateFlags = 0;
  uint16_t previousStateFlags = 0;
  float baseGravity = 0;
  float headingAngle = 0;
  float surfaceSpeedFactor = 0;
  float acceleration = 0;
  float baseAcceleration = 0;
  float friction = 0;
  float speedMagnitude = 0;
  uint8_t networkFlag = 0;
  CPlayer* networkPlayer = nullptr;
  CVector networkDirection;
  CVector networkTarget;
  // The speed burst's held flag and release time, kept per object so that one
  // player's release gives no other player extra thrust.
  bool burstHeld = false;
  uint32_t burstReleaseTime = 0;

 private:
  // Speed magnitude and heading from the velocity; false at 0.001 or less.
  bool TakeHeadingFromVelocity();
  void NormalOrFail(const CVector& point, const char* text);
  CVector Side() const;
};
