// Stand-ins for the process types until their families are built: each binds to
// its owner, passes the step on down the chain and goes back to its pool, with its
// type id, its pre-fill count and the answers the chain asks of it.
#pragma once

#include "world/Process.h"

template <int16_t Type, int16_t PreFill>
class CPassOnProcess : public CProcess {
 public:
  static constexpr int16_t kType = Type;
  static constexpr int16_t kPreFillCount = PreFill;

  void Init(CGameObject* newOwner, Behavior*) override {
    Bind(Type, newOwner);
    if (Type == 27) held = 1;
  }
  void Hook(CGameObject* newOwner, Behavior* behavior, const Instruction*, int32_t) override {
    Init(newOwner, behavior);
  }
  void Process(int32_t value) override {
    ++steps;
    if (next) next->Process(value);
  }
  void ProcessNetDriven(int32_t value) override {
    ++steps;
    if (next) next->ProcessNetDriven(value);
  }
  void SetTargetPoint(uint32_t target) override { targetWord = target; }
  void SetTargetPoint(const CVector* point) override {
    targetPoint = point;
    if (point) storedPoint = *point;
  }
  void SetTargetObject(int16_t slot) override { targetObject = slot; }
  bool DropOnBehaviorChange() override { return Type == 15 || Type == 18; }
  bool KeepExisting() override { return Type == 18 || Type == 27; }
  void Release() override {
    if (!ReturnToPool()) return;
    steps = 0;
    targetObject = -1;
    targetPoint = nullptr;
  }

  int steps = 0;  // frames this use has run
  uint32_t targetWord = 0;
  const CVector* targetPoint = nullptr;
  CVector storedPoint;
  int16_t targetObject = -1;
};

class CTracking : public CPassOnProcess<19, 2> {};
class CTrackTrajectory : public CPassOnProcess<20, 4> {};
class CWatch : public CPassOnProcess<21, 1> {};
class CTrackPassPrep : public CPassOnProcess<22, 5> {};
class CTrackStep : public CPassOnProcess<23, 2> {};
class CTracking2 : public CPassOnProcess<25, 2> {};
