// The process types that steer the cameras: the main camera's follow from behind,
// the shot camera on its target's head, the path round the drome, the watch between
// two objects, the pass preparation, and the step that draws the frame.
#pragma once

#include <cstdint>

#include "world/CurvePath.h"
#include "world/MotionProcesses.h"

class CCamera;
class CEllipsoidSurface;

// Makes an object the camera's target: the camera-target flag (always drawn) leaves
// the old target and goes to the new one.
void SetCameraTarget(CCamera* camera, CGameObject* target);

// Brings a point outside the ellipsoid back onto it, on its line through the origin.
void PullInsideEllipsoid(CVector& point, const CEllipsoidSurface& ellipsoid);

// The owner as a camera; null for any other object.
CCamera* CameraOf(CGameObject* object);

template <int16_t Type, int16_t PreFill>
class TTrackProcess : public TMotionProcess<Type, PreFill> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override {
    TMotionProcess<Type, PreFill>::Init(newOwner, behavior);
    camera = CameraOf(newOwner);
  }
  // A network-driven frame only passes the step on.
  void ProcessNetDriven(int32_t value) override { this->PassOnNet(value); }

 protected:
  CCamera* camera = nullptr;
};

class CTracking : public TTrackProcess<19, 2> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Process(int32_t value) override;

  CGameObject* previousTarget = nullptr;
  int16_t orbitFrames = 0;
  uint8_t orbitDirection = 0;  // 1: the ground angle increases
  uint8_t orbitStarted = 0;
  uint8_t unsettled = 0;
  CVector savedOrbitHeading;

 protected:
  void Clear() override;

 private:
  void ChooseTarget(CGameObject*& target);
  void TurnHeading(const CVector& aim);
};

class CTracking2 : public TTrackProcess<25, 2> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Process(int32_t value) override;
  // The heads-up reticle over the render surface at the reticle position.
  void PlaceReticle();

  uint8_t spare = 0;

 protected:
  void Clear() override { camera = nullptr; }
};

class CTrackTrajectory : public TTrackProcess<20, 4> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Process(int32_t value) override;
  void SetArenaPath();
  void SetPath(float a, float b);
  void SetArcPath();
  void SetPhase(int n) { phaseValue = static_cast<float>(n); }

  CCurvePath path;
  CVector pathPoint;
  int16_t phase = 0;
  float phaseValue = 0;

 protected:
  void Clear() override;
};

class CWatch : public TTrackProcess<21, 1> {
 public:
  void Process(int32_t value) override;

 protected:
  void Clear() override { camera = nullptr; }
};

class CTrackPassPrep : public TTrackProcess<22, 5> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Process(int32_t value) override;

  // The passer's velocity of the last frame, shared by every camera of this type.
  static CVector previousTargetVelocity;

  const CVector* receiverPosition = nullptr;
  int16_t word = 0;

 protected:
  void Clear() override;
};

class CTrackStep : public TTrackProcess<23, 2> {
 public:
  void Process(int32_t value) override;

 protected:
  void Clear() override { camera = nullptr; }
};
