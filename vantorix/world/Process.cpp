// The process base with its chain operations, and the pool functions over IDTable.
#include "world/Process.h"

#include "plans/IDTable.h"
#include "world/ControlProcesses.h"
#include "world/GameObject.h"
#include "world/MotionProcesses.h"
#include "world/TrackingProcesses.h"

CProcess::~CProcess() = default;
// The base steps do nothing and do not call next, so an override has to pass the step on or the
// chain stops at it.
void CProcess::Process(int32_t) {}
void CProcess::ProcessNetDriven(int32_t) {}
void CProcess::Hook(CGameObject*, Behavior*, const Instruction*, int32_t) {}
void CProcess::Init(CGameObject*, Behavior*) {}
bool CProcess::DropOnBehaviorChange() { return false; }
bool CProcess::KeepExisting() { return false; }
void CProcess::SetTargetPoint(uint32_t) {}
void CProcess::SetTargetPoint(const CVector*) {}
const CVector* CProcess::GetTargetPoint() { return nullptr; }
void CProcess::SetTargetObject(int16_t) {}

void CProcess::Release() {
  if (next) next->Release();
  next = nullptr;
}

void CProcess::Bind(int16_t type, CGameObject* newOwner) {
  next = nullptr;
  pooled = 0;
  typeId = type;
  owner = newOwner;
}

bool CProcess::ReturnToPool() {
  // A second release would enter the process in the free list twice and tie the list into a loop.
  if (pooled) return false;
  owner = nullptr;
  next = nullptr;
  pooled = 1;
  // A holder's mark goes with the use, so a later user's process can come back.
  held = 0;
  // The pool reuses next as its free list link, so next must be cleared before this call and not
  // after it.
  if (CProcessPool* pool = IDTable.ProcessPool(typeId)) pool->Release(this);
  return true;
}

void CProcess::Attach() {
  if (!owner) {
    Release();
    return;
  }
  // The chain ascends by type id. The walk leaves prev at the last smaller id and r at the first
  // that is not smaller: attaching 7 to 3, 7, 12 stops with prev at 3 and r at the old 7.
  CProcess* prev = nullptr;
  CProcess* r = owner->GetProcessChain();
  while (r) {
    if (r->typeId >= typeId) break;
    if (r->owner != owner) {
      // A process of another object never belongs here: the chain ends before it.
      if (prev)
        prev->next = nullptr;
      else
        owner->SetProcessChain(nullptr);
      r->next = nullptr;
      r->Detach();
      r = nullptr;
      break;
    }
    prev = r;
    r = r->next;
  }
  if (r && r->typeId == typeId && !KeepExisting()) {
    CProcess* after = r->next;
    // The new process replaces one of its own type unless it answers KeepExisting. A held one is
    // only unlinked, because its holder still uses it; otherwise Detach also sends it to its pool.
    if (r->held) {
      if (prev)
        prev->next = after;
      else
        owner->SetProcessChain(after);
      r->next = nullptr;
    } else {
      r->Detach();
    }
  }
  if (!prev) {
    // The head is read again here, as the replacement above may have changed it.
    next = owner->GetProcessChain();
    owner->SetProcessChain(this);
  } else {
    next = prev->next;
    prev->next = this;
  }
}

void CProcess::Detach() {
  if (!owner) return;
  CProcess* first = owner->GetProcessChain();
  if (first == this) {
    owner->SetProcessChain(next);
    Release();
    return;
  }
  for (CProcess* q = first; q; q = q->next) {
    if (q->next == this) {
      q->next = next;
      // Cleared first, so that a Release which follows the chain, as the base one does, cannot
      // take the tail that stays in use.
      next = nullptr;
      Release();
      return;
    }
  }
  Release();
}

CProcessPool::~CProcessPool() {
  while (head) {
    CProcess* process = head;
    head = process->next;
    delete process;
  }
}

CProcessPool* CProcessPool::Destroy() {
  // The pool must come from new and must not be touched after this call; the null answer lets a
  // caller overwrite its pointer.
  delete this;
  return nullptr;
}

int CProcessPool::FreeCount() const {
  int count = 0;
  for (CProcess* p = head; p; p = p->next) ++count;
  return count;
}

namespace {
// Processes still in use outlive the old pool; ReturnToPool finds the pool by type id, so they
// later go to the new one.
template <class T>
void MakePool() {
  // A world made again replaces the pools of the one before.
  if (CProcessPool* old = IDTable.ProcessPool(T::kType)) old->Destroy();
  IDTable.SetProcessPool(T::kType, new TProcessPool<T, T::kPreFillCount>);
}
}  // namespace

void CreateProcessPools() {
  MakePool<CUpdateAttached>();
  MakePool<CSteerToObject>();
  MakePool<CUpdateRelativePos>();
  MakePool<CFlyToward>();
  MakePool<CApplyVelocity>();
  MakePool<CGlideToPosition>();
  MakePool<CGlideBetweenFacing>();
  MakePool<CSteerToPoint>();
  MakePool<CAvoidance>();
  MakePool<CMonitorKeyboard>();
  MakePool<CSpeedFactor>();
  MakePool<CGlideOnSurface>();
  MakePool<CRailSlide>();
  MakePool<CProjectAndBounce>();
  MakePool<CAnimateStep>();
  MakePool<CTableStep>();
  MakePool<COrientToSurface>();
  MakePool<CSpinDecay>();
  MakePool<CTimedMessage>();
  MakePool<CTracking>();
  MakePool<CTrackTrajectory>();
  MakePool<CWatch>();
  MakePool<CTrackPassPrep>();
  MakePool<CTrackStep>();
  MakePool<CUntilReached>();
  MakePool<CTracking2>();
  MakePool<CPassThroughData>();
  MakePool<CPaletteEffectStep>();
  MakePool<CShotPowerDisplay>();
  MakePool<CPassMeterDisplay>();
  MakePool<CObjectTick>();
  MakePool<CShotCharge>();
  MakePool<CDebrisStepper>();
  MakePool<CPassThrough>();
  // An empty cell behind the last type marks the end, where DestroyProcessPools stops.
  IDTable.ClearCell(PlanIDTable::kProcessPools + kProcessTypes);
}

// PreFill replaces the free list's head, so run this once after CreateProcessPools. Each pool gets
// one process more than its count: a count of 2 makes 3.
void PrefillProcessPools() {
  for (int slot = 0; slot < PlanIDTable::kProcessPoolCount; ++slot)
    if (CProcessPool* pool = IDTable.ProcessPool(slot)) pool->PreFill();
}

void DestroyProcessPools() {
  for (int slot = 0; slot < PlanIDTable::kProcessPoolCount; ++slot) {
    CProcessPool* pool = IDTable.ProcessPool(slot);
    if (!pool) break;
    pool->Destroy();
    // Clearing the cell keeps a later CreateProcessPools from destroying the same pool again.
    IDTable.ClearCell(PlanIDTable::kProcessPools + slot);
  }
}
