// Behaviours: one state of a plan with its motion processes, its interactors, its
// start-up animation and channel, its timeout and the process types it removes from
// the object's chain; the 22 classes, their pools and the parameter setters.
#pragma once

#include <cstdint>

#include "plans/PlanWords.h"

class CGameObject;
class CMotion;
class CProcess;
class Interactor;

constexpr int kBehaviorClasses = 22;
constexpr int kBehaviorComponents = 10;
constexpr int kRemovalMaskEntries = 35;  // process types 0-33 and a spare

class Behavior {
 public:
  Behavior();
  Behavior(const Behavior&) = delete;
  Behavior& operator=(const Behavior&) = delete;

  virtual ~Behavior();
  virtual void Setup(CGameObject* newOwner, const Instruction& declaration, void* unused = nullptr) = 0;
  virtual void Reset();
  // Puts the owner's motion into this class's mode.
  virtual void Run() = 0;
  virtual void Start();
  virtual void SetInteractorState(int32_t newState);

  void TickTimeout();
  void BuildAgenda();
  void NumberInteractors(int16_t first);
  void RemoveAgendaItem(int type);
  void PlaySecondAnimation();
  // The number of components, up to the first empty slot.
  int ComponentCount() const;

  int16_t behaviorClass = -1;
  int16_t index = 0;
  CProcess* processes[kBehaviorComponents] = {};
  CMotion* motion = nullptr;
  CGameObject* owner = nullptr;
  int16_t animation = -1, secondAnimation = -1;  // assembly indexes; -1 none
  float animationFloat = -1.0f, secondAnimationFloat = -1.0f;
  int32_t animationInt = -1, secondAnimationInt = -1;
  int32_t channelK = 0, channelY = 121, channelX = 0, channelZ = 0;
  const char* name = nullptr;
  Interactor* collisionInteractors = nullptr;
  Interactor* messageInteractors = nullptr;
  Behavior* next = nullptr;
  int16_t timeoutCounter = -1;
  int16_t timeout = 10;
  uint8_t temporary = 0;
  uint8_t removalMask[kRemovalMaskEntries] = {};

 protected:
  // The set-up every class shares: the declaration's items after class and name.
  void GenericSetup(CGameObject* newOwner, const Instruction& declaration);
  // Acquires the class's components from their pools, initialised and held.
  void AcquireComponents(const int16_t* types, int count);
  // Start's message, timeout and animation; the channel when `channelNone` allows.
  void StartWith(int32_t skipX, int32_t channelNone);
};

// Which class a table row describes.
struct BehaviorClassInfo {
  const char* name;
  int16_t preFill;
  int16_t components[5];
  int8_t componentCount;
  bool componentsFirst;
  int8_t mask[12];  // process types; a first entry of -1: all
  int8_t maskCount;
  enum RunKind : uint8_t { PlaceOnSurface, InitInAir, Halt, SetFlat } run;
};
const BehaviorClassInfo& BehaviorClassTable(int behaviorClass);

// The pools, one per class, and entry 22 always empty.
class BehaviorPool {
 public:
  BehaviorPool() = default;
  BehaviorPool(const BehaviorPool&) = delete;
  BehaviorPool& operator=(const BehaviorPool&) = delete;
  virtual ~BehaviorPool();
  virtual BehaviorPool* Destroy();
  virtual void PreFill() = 0;
  virtual void Release(Behavior* behavior);
  virtual Behavior* Acquire() = 0;

  int FreeCount() const;

  Behavior* head = nullptr;
};

extern BehaviorPool* BehaviorPools[kBehaviorClasses + 1];
extern int16_t BehaviorPreFill[kBehaviorClasses];

void InitBehaviors();
void PrefillBehaviorPools();
void FreeBehaviorPools();
