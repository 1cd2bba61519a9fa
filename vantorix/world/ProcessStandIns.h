// Stand-ins for the 34 process types until their families are built: each binds to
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
  bool DropOnBehaviorChange() override { return Type == 7 || Type == 15 || Type == 18; }
  bool KeepExisting() override { return Type == 8 || Type == 18 || Type == 27; }
  void Release() override {
    if (ReturnToPool()) steps = 0;
  }

  int steps = 0;  // frames this use has run
};

class CUpdateAttached : public CPassOnProcess<0, 2> {};
class CSteerToObject : public CPassOnProcess<1, 10> {};
class CUpdateRelativePos : public CPassOnProcess<2, 4> {};
class CFlyToward : public CPassOnProcess<3, 3> {};
class CApplyVelocity : public CPassOnProcess<4, 20> {};
class CGlideToPosition : public CPassOnProcess<5, 8> {};
class CGlideBetweenFacing : public CPassOnProcess<6, 5> {};
class CSteerToPoint : public CPassOnProcess<7, 10> {};
class CAvoidance : public CPassOnProcess<8, 6> {};
class CMonitorKeyboard : public CPassOnProcess<9, 4> {};
class CSpeedFactor : public CPassOnProcess<10, 5> {};
class CGlideOnSurface : public CPassOnProcess<11, 20> {};
class CRailSlide : public CPassOnProcess<12, 3> {};
class CProjectAndBounce : public CPassOnProcess<13, 10> {};
class CAnimateStep : public CPassOnProcess<14, 10> {};
class CTableStep : public CPassOnProcess<15, 3> {};
class COrientToSurface : public CPassOnProcess<16, 10> {};
class CSpinDecay : public CPassOnProcess<17, 7> {};
class CTimedMessage : public CPassOnProcess<18, 10> {};
class CTracking : public CPassOnProcess<19, 2> {};
class CTrackTrajectory : public CPassOnProcess<20, 4> {};
class CWatch : public CPassOnProcess<21, 1> {};
class CTrackPassPrep : public CPassOnProcess<22, 5> {};
class CTrackStep : public CPassOnProcess<23, 2> {};
class CUntilReached : public CPassOnProcess<24, 3> {};
class CTracking2 : public CPassOnProcess<25, 2> {};
class CPassThroughData : public CPassOnProcess<26, 3> {};
class CPaletteEffectStep : public CPassOnProcess<27, 10> {};
class CShotPowerDisplay : public CPassOnProcess<28, 3> {};
class CPassMeterDisplay : public CPassOnProcess<29, 3> {};
class CObjectTick : public CPassOnProcess<30, 2> {};
class CShotCharge : public CPassOnProcess<31, 3> {};
class CDebrisStepper : public CPassOnProcess<32, 5> {};
class CPassThrough : public CPassOnProcess<33, 5> {};
