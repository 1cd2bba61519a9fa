// Interactors: a plan's watchers of one event, a collision of two bubbles or a
// message to the owner, each running its handler block when it fires; their two pools
// and the 32-bit event words that carry a firing to the other machines.
#pragma once

#include <cstdint>

#include "plans/PlanWords.h"

class CGameObject;

class Interactor {
 public:
  Interactor() = default;
  Interactor(const Interactor&) = delete;
  Interactor& operator=(const Interactor&) = delete;

  virtual ~Interactor();
  // Clears the interactor and hands it back to its pool (the base has none).
  virtual void Release();
  virtual int32_t GetState() const;
  virtual int32_t SetScope(int32_t newScope);
  virtual int32_t GetScope() const;
  virtual CGameObject* GetOwner() const;
  virtual int16_t GetMessageId() const;
  virtual int32_t GetFirstId() const;
  virtual int32_t GetSecondId() const;
  virtual int16_t GetMessageData() const;
  virtual int32_t SetState(int32_t newState);

  // Runs a block of instruction cells. The choice is the block's: a decider fills it
  // once and every later DECIDE of the block takes the same branch.
  void Process(const PlanCell* instructions, int count, uint32_t firingArgument, int16_t& choice);
  void Fire(uint32_t firingArgument, int16_t choice);
  void FireLocal(uint32_t firingArgument, int16_t choice);
  void FireLocalAs(uint32_t firingArgument, int16_t choice, int32_t messageData);

  CGameObject* owner = nullptr;
  const Instruction* handler = nullptr;  // the Enable block
  Interactor* next = nullptr;
  int32_t state = 0;  // 1 armed, 0 disarmed, -1 left alone by the timeouts
  uint32_t changeTarget = 0;
  int32_t scope = 0;
  int16_t planChangeTarget = -1;
  int16_t planChangeBehavior = 0;
  uint8_t enabled = 1;
  int32_t firstField = 0;
  int32_t secondField = 0;
  int16_t number = -1;

 protected:
  // The fields of a new or released interactor.
  void ClearFields();
  // The set-up items shared by both kinds, from cell `from` on; throws `invalid` for
  // an item an interactor may not hold.
  void SetupItems(CGameObject* newOwner, const Instruction& declaration, int from, const char* invalid);

 private:
  void RunFiring(uint32_t firingArgument, int16_t choice, bool disarmAndSend);
};

class CollInteractor : public Interactor {
 public:
  CollInteractor();
  ~CollInteractor() override;
  void Release() override;
  int32_t GetFirstId() const override;
  int32_t GetSecondId() const override;
  void Setup(CGameObject* newOwner, const Instruction& declaration);
};

class MsgInteractor : public Interactor {
 public:
  MsgInteractor();
  ~MsgInteractor() override;
  void Release() override;
  int16_t GetMessageId() const override;
  int16_t GetMessageData() const override;
  void Setup(CGameObject* newOwner, const Instruction& declaration);
};

// A free list of interactors, head first; never empty once pre-filled.
class InteractorPool {
 public:
  InteractorPool() = default;
  InteractorPool(const InteractorPool&) = delete;
  InteractorPool& operator=(const InteractorPool&) = delete;

  virtual ~InteractorPool();
  virtual void DestroyOne(Interactor* interactor) = 0;
  virtual void PreFill() = 0;
  virtual bool Release(Interactor* interactor) = 0;
  virtual Interactor* Acquire() = 0;

  int FreeCount() const;

  Interactor* head = nullptr;
};

extern int16_t CollInteractorPreFill;
extern int16_t MsgInteractorPreFill;

template <class T, int16_t* Count>
class TInteractorPool : public InteractorPool {
 public:
  void DestroyOne(Interactor* interactor) override { delete interactor; }
  void PreFill() override {
    head = new T;
    Interactor* last = head;
    for (int16_t n = *Count; n > 0; --n) {
      last->next = new T;
      last = last->next;
    }
  }
  bool Release(Interactor* interactor) override {
    interactor->next = head;
    head = interactor;
    return true;
  }
  Interactor* Acquire() override {
    if (!head) head = new T;
    Interactor* taken = head;
    head = taken->next;
    taken->next = nullptr;
    if (!head) head = new T;
    return taken;
  }
};

using CollInteractorPool = TInteractorPool<CollInteractor, &CollInteractorPreFill>;
using MsgInteractorPool = TInteractorPool<MsgInteractor, &MsgInteractorPreFill>;

class Behavior;

// Acquire, set up and link an interactor: after `previous`, else at the head of the
// behaviour's list, else of the owner's current plan's global list.
Interactor* NewCollInteractor(CGameObject* owner, const Instruction& declaration, Behavior* behavior,
                              Interactor* previous);
Interactor* NewMsgInteractor(CGameObject* owner, const Instruction& declaration, Behavior* behavior,
                             Interactor* previous);
void PrefillInteractorPool(InteractorPool* pool);
void FreeInteractorPools();

// Event words.
uint32_t PackNetEvent(int number, int firstId, int secondId, int choice);
void UnpackNetEvent(uint32_t word, int* number, int* firstId, int* secondId, int* choice);
uint32_t PackMessageData(int u, int v, int w);
void UnpackMessageData(uint32_t word, int* u, int* v, int* w);
