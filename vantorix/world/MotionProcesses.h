// The process types that move an object over the drome (the glide, the rail slide
// and the rok's flight) and those that decide where it heads and how it faces:
// steering by side pushes and pulls, the carried rok, the flight at a catcher, the
// orientation from the surface and the decaying spin.
#pragma once

#include <cstdint>

#include "world/CurvePath.h"
#include "world/GameObject.h"
#include "world/Process.h"

class GlideBetweenFacing;

// The common shape of these types: bound to the owner and its motion, back to the
// pool with their fields cleared.
template <int16_t Type, int16_t PreFill>
class TMotionProcess : public CProcess {
 public:
  static constexpr int16_t kType = Type;
  static constexpr int16_t kPreFillCount = PreFill;

  void Init(CGameObject* newOwner, Behavior*) override {
    Bind(Type, newOwner);
    motion = newOwner ? newOwner->GetMotion() : nullptr;
  }
  void Hook(CGameObject* newOwner, Behavior* behavior, const Instruction*, int32_t) override {
    Init(newOwner, behavior);
  }
  // Unless a type moves a network-driven object itself, it hands the step on.
  void ProcessNetDriven(int32_t value) override { PassOnNet(value); }
  void Release() override {
    if (!ReturnToPool()) return;
    motion = nullptr;
    Clear();
  }

 protected:
  // The type's own fields back to their values before Init.
  virtual void Clear() {}
  void PassOn(int32_t value) {
    if (next) next->Process(value);
  }
  void PassOnNet(int32_t value) {
    if (next) next->ProcessNetDriven(value);
  }

  CMotion* motion = nullptr;
};

// ---- on the surface

class CGlideOnSurface : public TMotionProcess<11, 20> {
 public:
  void Process(int32_t value) override;
  void ProcessNetDriven(int32_t value) override;
};

class CRailSlide : public TMotionProcess<12, 3> {
 public:
  CRailSlide();
  void Process(int32_t value) override;
  void ProcessNetDriven(int32_t value) override;

  CCurvePath rail;
};

class CProjectAndBounce : public TMotionProcess<13, 10> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Process(int32_t value) override;
  void ProcessNetDriven(int32_t value) override;

  CVector start;
};

// ---- steering, attachment and orientation

class CUpdateAttached : public TMotionProcess<0, 2> {
 public:
  void Process(int32_t value) override;
  void ProcessNetDriven(int32_t value) override { Process(value); }
};

class CSteerToObject : public TMotionProcess<1, 10> {
 public:
  void Process(int32_t value) override;
  void SetTarget(int32_t slot);
  void SetTargetObject(int16_t slot) override { SetTarget(slot); }

  CGameObject* target = nullptr;
  uint8_t arrived = 0;

 protected:
  void Clear() override;
};

class CUpdateRelativePos : public TMotionProcess<2, 4> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Hook(CGameObject* newOwner, Behavior* behavior, const Instruction* instruction, int32_t value) override;
  void Process(int32_t value) override;
  void SetOffset(CVector* point);
  void SetReference(int32_t slot);
  void SetValues(float a, float b, float c);

  CGameObject* reference = nullptr;
  CVector* targetPoint = nullptr;
  float value120 = 120.0f;
  float a = 0, b = 0, c = 0;
  int16_t mode = 0;

 protected:
  void Clear() override;
};

class CFlyToward : public TMotionProcess<3, 3> {
 public:
  void Process(int32_t value) override;
  void ProcessNetDriven(int32_t value) override;
  void SetTargetObject(int16_t slot) override;

  CGameObject* target = nullptr;

 protected:
  void Clear() override { target = nullptr; }
};

class CApplyVelocity : public TMotionProcess<4, 20> {
 public:
  void Process(int32_t value) override;
  void SetTargetPoint(uint32_t value) override { targetValue = value; }

  uint32_t targetValue = 0;

 protected:
  void Clear() override { targetValue = 0; }
};

class CGlideToPosition : public TMotionProcess<5, 8> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Process(int32_t value) override;
  void SetTargetPoint(const CVector* point) override;
  const CVector* GetTargetPoint() override { return &targetPoint; }
  void SetTargetObject(int16_t slot) override;
  void Release() override;

  CVector targetPoint;
  CGameObject* target = nullptr;
  uint8_t arrived = 0;
  float value100 = 100.0f;

 protected:
  void Clear() override;
};

class CGlideBetweenFacing : public TMotionProcess<6, 5> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Process(int32_t value) override;
  void Release() override;

  GlideBetweenFacing* behavior = nullptr;
  float value100 = 100.0f;
  uint8_t arrived = 0;

 protected:
  void Clear() override;
};

class CSteerToPoint : public TMotionProcess<7, 10> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Hook(CGameObject* newOwner, Behavior* behavior, const Instruction* instruction, int32_t value) override;
  void Process(int32_t value) override;
  bool DropOnBehaviorChange() override { return true; }

  CGameObject* target = nullptr;
  CVector* targetPoint = nullptr;
  float gain = 1.0f;
  float rest = 0;
  float maximum = 1000.0f;
  float minimum = 0;
  float cosineThreshold = 0.5f;
  int16_t budget = 25;
  uint8_t matchSpeed = 0;
  uint8_t lead = 0;

 protected:
  void Clear() override;
};

class CAvoidance : public TMotionProcess<8, 6> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Hook(CGameObject* newOwner, Behavior* behavior, const Instruction* instruction, int32_t value) override;
  void Process(int32_t value) override;
  bool KeepExisting() override { return true; }
  void AddObstacle(int32_t slot);

  // Shared by every avoidance process, kept between matches.
  static int32_t behindCounter;

  uint8_t leaveWhenClear = 0;
  float range = 80.0f;
  float strength = -6.5f;
  CGameObject* obstacle1 = nullptr;
  CGameObject* obstacle2 = nullptr;

 protected:
  void Clear() override;
};

class COrientToSurface : public TMotionProcess<16, 10> {
 public:
  void Process(int32_t value) override;
  void ProcessNetDriven(int32_t value) override;
  void SetTargetObject(int16_t slot) override;

  uint8_t pitchLimit = 0;

 protected:
  void Clear() override { pitchLimit = 0; }

 private:
  void Orient(bool limitPitch);
};

class CSpinDecay : public TMotionProcess<17, 7> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Hook(CGameObject* newOwner, Behavior* behavior, const Instruction* instruction, int32_t value) override;
  void Process(int32_t value) override;
  void ProcessNetDriven(int32_t value) override;
  void SetAngle(float radians) { angle = radians; }

  float decay = 0.92f;
  float angle = 0;

 protected:
  void Clear() override;

 private:
  void EndWhenSmall();
};

// ---- shared by the types

// The steering rule: a side push toward the unit direction `toward`.
void SteerToward(CMotion& motion, const CVector& toward, float turnRate);
// The signed angle that turns the heading onto the unit direction.
float FacingAngle(const CVector& heading, const CVector& toward);
// True when the rok is carried by this object.
bool HoldsRok(const CGameObject* object);
