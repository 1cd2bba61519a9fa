// The process types that do not steer on their own: the keyboard's motion and
// messages, the speed burst, the animation step, the goalie's placement by a gain
// table, the timed message, the palette effect, the shot and pass meters, the
// controller's tick and the explosion's debris; and the pass-partner test.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/PaletteEffect.h"
#include "world/MotionProcesses.h"

class CCamera;
class CSurface;

// The row and column of the latest hit reaction; the pass-partner test writes its
// own aim indexes into them.
extern int16_t hitRow;
extern int16_t hitColumn;

// The goalie's gain for a frame rate: 0.75 below 4 frames a second, 0.0263 at 52 and up.
float TableStepGain(float rate);

// The neighbour (slot s + 1 or s + 3, mod 4) that can take a pass from the owner, with
// its ground distance; null when neither lies close, ahead and on a meeting line.
CGameObject* PickNearerNeighbour(CGameObject* owner, float* distance);

// The camera in table slot 25.
CCamera* ShotCamera();

// These types pass the network step on unless they say otherwise.
template <int16_t Type, int16_t PreFill>
class TControlProcess : public TMotionProcess<Type, PreFill> {
 public:
  void ProcessNetDriven(int32_t value) override { this->PassOnNet(value); }
};

class CMonitorKeyboard : public TControlProcess<9, 4> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Process(int32_t value) override;

  // Shared by every keyboard process, kept between matches.
  static int32_t idleStart;
  static int16_t movementCounter;
  static int16_t forwardCounter;

  uint16_t* stateFlags = nullptr;
  uint16_t* secondStateWord = nullptr;
  int32_t mode = 0;

 protected:
  void Clear() override;

 private:
  void KeyRules(uint16_t keys);
};

class CSpeedFactor : public TControlProcess<10, 5> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Process(int32_t value) override;
  void Release() override;

  CGameObject* nextPlayer = nullptr;
  CGameObject* previousPlayer = nullptr;
  float* speedFactor = nullptr;
  float targetFactor = 0;

 protected:
  void Clear() override;
};

class CAnimateStep : public TControlProcess<14, 10> {
 public:
  void Process(int32_t value) override;
  void ProcessNetDriven(int32_t value) override;
};

class CTableStep : public TControlProcess<15, 3> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Hook(CGameObject* newOwner, Behavior* behavior, const Instruction* instruction, int32_t value) override;
  void Process(int32_t value) override;
  void ProcessNetDriven(int32_t value) override;
  bool DropOnBehaviorChange() override { return true; }

  CVector targetPoint;
  CGameObject* face = nullptr;
  uint8_t reticleAim = 0;

 protected:
  void Clear() override;

 private:
  void StepToward(CVector& position);
};

class CTimedMessage : public TControlProcess<18, 10> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Hook(CGameObject* newOwner, Behavior* behavior, const Instruction* instruction, int32_t value) override;
  void Process(int32_t value) override;
  void ProcessNetDriven(int32_t value) override;
  bool KeepExisting() override { return true; }
  bool DropOnBehaviorChange() override { return true; }

  uint32_t fireTime = 0;
  int32_t message = kMessageIds;
  int32_t receiver = kNoSender;
  int32_t argument = 0;

 protected:
  void Clear() override;

 private:
  void Fire();
  // True (after the report and the detach) when the process is its own next.
  bool ChasingTail();
};

class CUntilReached : public TControlProcess<24, 3> {
 public:
  void Process(int32_t value) override;

  CSurface* object = nullptr;
  int32_t a = 0, b = 0, limit = 0;

 protected:
  void Clear() override;
};

class CPassThroughData : public TControlProcess<26, 3> {
 public:
  void Process(int32_t value) override { PassOn(value); }
  void ProcessNetDriven(int32_t value) override { PassOnNet(value); }
};

class CPaletteEffectStep : public TControlProcess<27, 10> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Process(int32_t value) override;
  bool KeepExisting() override { return true; }
  // Kind 2 blinks, 1, 3 and 4 fade; false (nothing made) for another kind, an empty
  // band or a colour the effect refuses.
  bool SetEffect(int kind, int rangeId, DWORD colour, int durationMs);

  std::unique_ptr<CPaletteEffect> effect;
  uint32_t endTime = 0;

 protected:
  void Clear() override;
};

class CShotPowerDisplay : public TControlProcess<28, 3> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Process(int32_t value) override;
  void Release() override;
};

// Shows the pass meter while it sets it; leaving the chain hides it again, as the shot
// power display does with its meter.
class CPassMeterDisplay : public TControlProcess<29, 3> {
 public:
  void Process(int32_t value) override;
  void Release() override;
};

class CObjectTick : public TControlProcess<30, 2> {
 public:
  void Process(int32_t value) override;
};

class CShotCharge : public TControlProcess<31, 3> {
 public:
  void Init(CGameObject* newOwner, Behavior* behavior) override;
  void Process(int32_t value) override;

  uint32_t startTime = 0;
  float rating = 0;
  const CVector* playerPosition = nullptr;
  int16_t playerSlot = 0;

 protected:
  void Clear() override;
};

class CDebrisStepper : public TControlProcess<32, 5> {
 public:
  void Process(int32_t value) override;
  void ProcessNetDriven(int32_t value) override { Process(value); }
};

class CPassThrough : public TControlProcess<33, 5> {
 public:
  void Process(int32_t value) override { PassOn(value); }
  void ProcessNetDriven(int32_t value) override { PassOnNet(value); }
};
