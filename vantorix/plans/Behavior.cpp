// The behaviour base: set-up from its declaration, start, timeout, the agenda build
// on the owner's process chain, and reset back to its class's pool.
#include "plans/Behavior.h"

#include <string>

#include "plans/IDTable.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "world/GameObject.h"
#include "world/Process.h"

namespace {
constexpr int kBehaviorStartedMessage = 76;
constexpr int kLocalMode = 1;
constexpr int kNetworkMode = 3;

uint32_t Literal(const Instruction& instruction, int k) {
  return k < instruction.ArgumentCells() ? instruction.arguments[k].value : 0;
}

void ReleaseList(Interactor*& list) {
  // The head moves on before Release, because a released interactor may be reused and its link
  // changed. The caller's list ends up null.
  while (Interactor* interactor = list) {
    list = interactor->next;
    interactor->Release();
  }
}

// Unlinks one process from the owner's chain, given the one before it.
void Unlink(CGameObject* owner, CProcess* before, CProcess* process) {
  if (before)
    before->next = process->next;
  else
    owner->SetProcessChain(process->next);
  // Clearing the link means that a loop over the chain must save the next process before it calls
  // this.
  process->next = nullptr;
}

bool Fits(const Interactor* interactor, int32_t mode) {
  // Scope 0 fits every mode, 1 only local and 2 only network, so an owner in mode 2 gets scope 0
  // alone.
  int32_t scope = interactor->GetScope();
  return scope == 0 || (scope == 1 && mode == kLocalMode) || (scope == 2 && mode == kNetworkMode);
}
}  // namespace

Behavior::Behavior() = default;
Behavior::~Behavior() = default;

int Behavior::ComponentCount() const {
  // Counting stops at the first null, so the components must fill the array from index 0 without
  // gaps, as AcquireComponents does.
  int n = 0;
  while (n < kBehaviorComponents && processes[n]) ++n;
  return n;
}

void Behavior::GenericSetup(CGameObject* newOwner, const Instruction& declaration) {
  owner = newOwner;
  motion = owner ? owner->GetMotion() : nullptr;
  Interactor* lastCollision = nullptr;
  Interactor* lastMessage = nullptr;
  const int32_t mode = owner ? owner->GetControlMode() : 0;
  // The declaration's items start at word 2; each must be an instruction, or set-up ends with a
  // thrown std::string.
  for (int k = 2; k < declaration.ArgumentCells(); ++k) {
    const PlanCell& cell = declaration.arguments[k];
    if (!cell.IsInstruction()) throw std::string("Invalid Instruction object in Behavior setup.");
    const Instruction& item = *cell.instruction;
    const uint32_t cls = OpcodeClass(item.opcode), sub = OpcodeSub(item.opcode);
    const int n = static_cast<int>(Literal(item, 0));
    // These four opcodes go straight to the throw below, whatever class their number falls in.
    if (item.opcode != PLAN_ENABLE && item.opcode != PLAN_BLOCK && item.opcode != PLAN_DATABLOCK &&
        item.opcode != END_PLAN) {
      if (cls == 3) {
        lastCollision = NewCollInteractor(owner, item, this, lastCollision);
        lastCollision->SetScope(static_cast<int32_t>(sub));
        continue;
      }
      if (cls == 5) {
        lastMessage = NewMsgInteractor(owner, item, this, lastMessage);
        // The opcode's sub number becomes the scope that Fits checks when BuildAgenda fills the
        // message table.
        lastMessage->SetScope(static_cast<int32_t>(sub));
        continue;
      }
      if (cls == 6) continue;
      if (cls == 7) {
        // Other opcodes of this class are accepted and have no effect.
        if (item.opcode == SET_BEHAVIOR_PARAM) IDTable.CallParamSetter(n, owner, item, this);
        continue;
      }
      if (cls == 0x18) {
        // Sub 0 runs an action with an empty source, so actions that need an owner do nothing. Sub
        // 2 is left out in network mode and sub 3 in local mode; in any other mode both run.
        if (sub == 0)
          IDTable.CallAction(n, ActionSource{}, item, nullptr, 0);
        else if ((sub == 2 && mode != kNetworkMode) || (sub == 3 && mode != kLocalMode))
          IDTable.CallAction(n, ActionSource{nullptr, this}, item, nullptr, 0);
        else if (sub == 1)
          IDTable.CallInteractorAction(n, owner, item, this, nullptr);
        continue;
      }
      if (item.opcode == ADD_AGENDA_ITEM) {
        // Unlike the processes from AcquireComponents, this one is not recorded in the array or
        // marked held here.
        CProcess* process = IDTable.RequireProcessPool(n)->Acquire();
        process->Init(owner, this);
        process->Attach();
        continue;
      }
      if (item.opcode == REMOVE_AGENDA_ITEM) {
        RemoveAgendaItem(n);
        continue;
      }
      if (item.opcode == SET_TIMEOUTMSG) continue;
    }
    throw std::string("Invalid Instruction object in Behavior setup.");
  }
}

void Behavior::AcquireComponents(const int16_t* types, int count) {
  int k = 0;
  // All components are acquired and the rest of the array cleared before any Init runs, so Init
  // sees a complete array. Types beyond kBehaviorComponents are dropped.
  for (; k < count && k < kBehaviorComponents; ++k) processes[k] = IDTable.RequireProcessPool(types[k])->Acquire();
  for (int rest = k; rest < kBehaviorComponents; ++rest) processes[rest] = nullptr;
  for (int i = 0; i < k; ++i) {
    processes[i]->Init(owner, this);
    // The held mark lets the agenda code unlink a component without returning it to its pool while
    // this behaviour still uses it.
    processes[i]->held = 1;
  }
}

// Either marker suppresses the channel: x equal to skipX or y equal to channelNone. Reset leaves y
// at 121, so a behaviour with no channel settings skips it in the base Start.
void Behavior::StartWith(int32_t skipX, int32_t channelNone) {
  owner->PostMessage(kBehaviorStartedMessage, 0, owner->GetIndex(), 0);
  timeoutCounter = timeout;
  if (animation >= 0) owner->SetAnimation(animation, animationFloat, animationInt);
  if (channelX != skipX && channelY != channelNone)
    owner->SetAnimChannel(0, static_cast<float>(channelX), static_cast<float>(channelY), static_cast<float>(channelZ));
}

// The base tests only y; no x value is ever this one.
void Behavior::Start() { StartWith(INT32_MIN, 121); }

// An interactor in state -1 stays there; the others take the new state.
void Behavior::SetInteractorState(int32_t newState) {
  for (Interactor* list : {collisionInteractors, messageInteractors})
    for (Interactor* i = list; i; i = i->next)
      if (i->GetState() != -1) i->SetState(newState);
}

void Behavior::TickTimeout() {
  // The value before the decrement is tested, so a timeout of 10 takes effect on the eleventh
  // tick.
  int16_t taken = timeoutCounter;
  timeoutCounter = static_cast<int16_t>(taken - 1);
  if (taken == 0) SetInteractorState(1);
}

void Behavior::BuildAgenda() {
  // 1. Masked processes leave; unheld or dropping ones leave a normal behaviour.
  CProcess* before = nullptr;
  for (CProcess* p = owner->GetProcessChain(); p;) {
    // Unlink clears p->next, so the following process is saved first.
    CProcess* after = p->next;
    // A type outside the mask table counts as not masked.
    const bool masked = p->typeId >= 0 && p->typeId < kRemovalMaskEntries && removalMask[p->typeId];
    if (masked) {
      Unlink(owner, before, p);
      if (!p->held) p->Release();
    } else if ((p->DropOnBehaviorChange() || !p->held) && !temporary) {
      Unlink(owner, before, p);
      p->Release();
    } else {
      before = p;
    }
    p = after;
  }
  // 2. This behaviour's processes merge in by type, each from the head, so the chain
  // stays in type order whatever order the class lists them in.
  for (int k = 0; k < kBehaviorComponents && processes[k]; ++k) {
    CProcess* mine = processes[k];
    CProcess* previous = nullptr;
    CProcess* at = owner->GetProcessChain();
    // With chain types 2, 5, 9, a component of type 7 goes between 5 and 9, and one of type 5
    // takes the place of the old 5.
    while (at && at->typeId < mine->typeId) {
      previous = at;
      at = at->next;
    }
    // The component is already linked in its place, so its links stand.
    if (at == mine) continue;
    if (at && at->typeId == mine->typeId) {
      CProcess* replaced = at;
      // The position steps past the old process before Unlink clears that process's link;
      // otherwise the rest of the chain would be lost.
      at = at->next;
      Unlink(owner, previous, replaced);
      // Nobody holds the replaced one: it goes back to its pool.
      if (!replaced->held) replaced->Release();
    }
    mine->next = at;
    if (previous)
      previous->next = mine;
    else
      owner->SetProcessChain(mine);
  }
  // 3. The message table: the plan's global interactors, then this behaviour's.
  owner->ClearMessageInteractors();
  const int32_t mode = owner->GetControlMode();
  Plan* plan = owner->GetPlan();
  // The table is rebuilt from empty, and an owner without a plan contributes no global list.
  for (Interactor* list : {plan ? plan->globalMessageInteractors : nullptr, messageInteractors})
    for (Interactor* i = list; i; i = i->next)
      if (Fits(i, mode)) owner->AddMessageInteractor(i);
}

void Behavior::NumberInteractors(int16_t first) {
  // With first = 4, three collision interactors get 4, 5 and 6; message interactors are not
  // numbered.
  for (Interactor* i = collisionInteractors; i; i = i->next) i->number = first++;
}

void Behavior::RemoveAgendaItem(int type) {
  if (!owner) return;
  CProcess* before = nullptr;
  for (CProcess* p = owner->GetProcessChain(); p;) {
    CProcess* after = p->next;
    if (p->typeId == type) {
      Unlink(owner, before, p);
      // Every process of the type leaves the chain, but a held one still belongs to its behaviour,
      // and Reset releases it later.
      if (!p->held) p->Release();
    } else {
      before = p;
    }
    p = after;
  }
}

void Behavior::PlaySecondAnimation() {
  if (secondAnimation < 0 || !owner) return;
  // The stored index is replaced too, so a later start plays the second animation.
  animation = secondAnimation;
  owner->SetAnimation(secondAnimation, secondAnimationFloat, secondAnimationInt);
}

void Behavior::Reset() {
  // Behaviours chained behind this one are reset first, while the link to them still exists.
  if (next) next->Reset();
  next = nullptr;
  ReleaseList(collisionInteractors);
  ReleaseList(messageInteractors);
  for (CProcess*& p : processes) {
    if (p) {
      // The claim is given up before the release, since held marks a process as still in use.
      p->held = 0;
      p->Release();
    }
    p = nullptr;
  }
  motion = nullptr;
  owner = nullptr;
  // An index of -1 makes StartWith leave the owner's animation alone.
  animation = secondAnimation = -1;
  animationFloat = secondAnimationFloat = -1.0f;
  animationInt = secondAnimationInt = -1;
  channelK = channelX = channelZ = 0;
  channelY = 121;
  temporary = 0;
  timeoutCounter = -1;
  timeout = 10;
  // Returning to the pool comes last, because the object may be handed out again as soon as it is
  // there.
  if (behaviorClass >= 0 && behaviorClass < kBehaviorClasses && BehaviorPools[behaviorClass])
    BehaviorPools[behaviorClass]->Release(this);
}
