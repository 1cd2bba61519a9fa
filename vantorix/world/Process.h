// Processes: the small pooled steps that move or animate one game object, kept per
// object in a singly linked chain sorted by type id, and the pools they come from and
// return to, one per type, in the first slots of IDTable.
#pragma once

#include <cstdint>

#include "graphics/Vector.h"

class CGameObject;
class Behavior;
struct Instruction;

constexpr int kProcessTypes = 34;

class CProcess {
 public:
  CProcess() = default;
  CProcess(const CProcess&) = delete;
  CProcess& operator=(const CProcess&) = delete;

  virtual ~CProcess();
  virtual void Process(int32_t value);
  virtual void ProcessNetDriven(int32_t value);
  virtual void Hook(CGameObject* owner, Behavior* behavior, const Instruction* instruction, int32_t value);
  virtual void Init(CGameObject* owner, Behavior* behavior);
  // Shared by every type: the chain operations below.
  virtual void Attach();
  virtual void Detach();
  virtual bool DropOnBehaviorChange();
  virtual bool KeepExisting();
  // Base: releases the rest of the chain behind it. Every type overrides it.
  virtual void Release();
  // The target is either a whole word or, for the types that take one, a point.
  virtual void SetTargetPoint(uint32_t target);
  virtual void SetTargetPoint(const CVector* point);
  virtual const CVector* GetTargetPoint();
  virtual void SetTargetObject(int16_t slot);

  int16_t typeId = -1;
  uint8_t pooled = 1;
  uint8_t held = 0;
  CGameObject* owner = nullptr;
  CProcess* next = nullptr;

 protected:
  // The common part of every type's Init: bound to its owner, in use, next null.
  void Bind(int16_t type, CGameObject* newOwner);
  // The common part of every type's Release: unless already pooled, clears the
  // links, marks it pooled and hands it to its type's pool.
  bool ReturnToPool();
};

class CProcessPool {
 public:
  CProcessPool() = default;
  CProcessPool(const CProcessPool&) = delete;
  CProcessPool& operator=(const CProcessPool&) = delete;

  // Deletes the processes still in the free list; those in use are left alone.
  virtual ~CProcessPool();
  virtual CProcessPool* Destroy();
  virtual void PreFill() = 0;
  virtual void Release(CProcess* process) = 0;
  virtual CProcess* Acquire() = 0;

  // The number of processes in the free list.
  int FreeCount() const;

  CProcess* head = nullptr;
};

// One pool class per process type: the class and its pre-fill count.
template <class T, int16_t PreFillCount>
class TProcessPool : public CProcessPool {
 public:
  void PreFill() override {
    head = new T;
    CProcess* last = head;
    for (int16_t n = PreFillCount; n-- > 0;) {
      last->next = new T;
      last = last->next;
    }
  }
  void Release(CProcess* process) override {
    process->next = head;
    head = process;
  }
  CProcess* Acquire() override {
    // A pool never pre-filled constructs what it hands out.
    if (!head) head = new T;
    CProcess* taken = head;
    head = taken->next;
    taken->next = nullptr;
    if (!head) head = new T;
    return taken;
  }
};

void CreateProcessPools();
void PrefillProcessPools();
void DestroyProcessPools();
