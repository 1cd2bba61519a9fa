// Interactors: set-up from their declarations, the handler block's interpreter,
// firing, the two pools and the event words.
#include "plans/Interactor.h"

#include <string>

#include "host/winbase.h"
#include "plans/Behavior.h"
#include "plans/IDTable.h"
#include "plans/Plan.h"
#include "world/GameObject.h"
#include "world/Process.h"

int16_t CollInteractorPreFill = 100;
int16_t MsgInteractorPreFill = 350;

namespace {
constexpr int kTimedMessageType = 18;
constexpr int kBehaviorChangedMessage = 57;
constexpr int kLocalMode = 1;
constexpr int kNetworkMode = 3;

// Null if there is no owner, no plan or no current behaviour. It is read again at each use because
// a handler can run after the behaviour has changed.
Behavior* CurrentBehaviorOf(CGameObject* owner) {
  Plan* plan = owner ? owner->GetPlan() : nullptr;
  return plan ? plan->currentBehavior : nullptr;
}

// Adds a process of a type to the owner's chain through its pool.
void AddAgendaProcess(CGameObject* owner, const Instruction& instruction, uint32_t firingArgument, int type,
                      bool hookAlways) {
  CProcess* process = IDTable.RequireProcessPool(type)->Acquire();
  Behavior* behavior = CurrentBehaviorOf(owner);
  // With nothing but the process type in the instruction, Init is enough; further cells go to Hook
  // together with the firing argument. A timed message passes hookAlways, since its first cell is
  // not a process type and must reach Hook even when alone.
  if (!hookAlways && instruction.ArgumentCells() == 1)
    process->Init(owner, behavior);
  else
    process->Hook(owner, behavior, &instruction, static_cast<int32_t>(firingArgument));
  process->Attach();
}

// A missing cell reads as 0, so an instruction without its number addresses entry 0 of its table.
uint32_t Literal(const Instruction& instruction, int k) {
  return k < instruction.ArgumentCells() ? instruction.arguments[k].value : 0;
}
}  // namespace

// ---- the base

Interactor::~Interactor() = default;
// The base has no pool to go back to; the two pooled kinds override this.
void Interactor::Release() {}
int32_t Interactor::GetState() const { return state; }
int32_t Interactor::SetScope(int32_t newScope) { return scope = newScope; }
int32_t Interactor::GetScope() const { return scope; }
CGameObject* Interactor::GetOwner() const { return owner; }
// The base answers -1 to the id questions. Collision interactors override the two ids and message
// interactors the message id and data, so -1 tells a caller it is asking the wrong kind.
int16_t Interactor::GetMessageId() const { return -1; }
int32_t Interactor::GetFirstId() const { return -1; }
int32_t Interactor::GetSecondId() const { return -1; }
int16_t Interactor::GetMessageData() const { return -1; }
int32_t Interactor::SetState(int32_t newState) { return state = newState; }

// Clears next as well, so an interactor must be out of its list before this runs or the rest of
// the list is lost. The number and the two id fields are left as they are.
void Interactor::ClearFields() {
  owner = nullptr;
  handler = nullptr;
  next = nullptr;
  state = 0;
  changeTarget = 0;
  scope = 0;
  planChangeTarget = -1;
  planChangeBehavior = 0;
  enabled = 1;
}

void Interactor::SetupItems(CGameObject* newOwner, const Instruction& declaration, int from, const char* invalid) {
  owner = newOwner;
  state = 0;
  // Means that firing does not change the behaviour, unless an item below or the handler names
  // one.
  changeTarget = NO_BEH_CHANGE;
  for (int k = from; k < declaration.ArgumentCells(); ++k) {
    const PlanCell& cell = declaration.arguments[k];
    if (!cell.IsInstruction()) throw std::string(invalid);
    const Instruction& item = *cell.instruction;
    if (item.opcode == PLAN_ENABLE) {
      // Keeps a pointer into the plan's instructions, not a copy, so the instructions must outlive
      // the interactor. If the declaration has several such blocks, the last one counts.
      handler = &item;
    } else if (item.opcode == CHANGE_TO_BEHAVIOR) {
      changeTarget = Literal(item, 0);
    } else if (item.opcode == SET_INTERACTOR_PARAM) {
      // Runs during set-up with this interactor half built: items later in the declaration have
      // not been applied yet.
      IDTable.CallInteractorAction(static_cast<int>(Literal(item, 0)), owner, item, CurrentBehaviorOf(owner), this);
    } else if (OpcodeClass(item.opcode) != 6) {
      // Opcodes of class 6 pass without effect; others not handled above stop the set-up.
      throw std::string(invalid);
    }
  }
}

// Runs the instructions in order. In the switch, continue moves on to the next instruction and
// break falls through to the throw at the end. The choice is shared by the whole list: once a
// decider has set it, a later decision in the same list uses that value without asking its own
// decider.
void Interactor::Process(const PlanCell* instructions, int count, uint32_t a, int16_t& choice) {
  for (int i = 0; i < count; ++i) {
    if (!instructions[i].IsInstruction()) throw std::string("Invalid Instruction object in Interactor Process\n");
    const Instruction& in = *instructions[i].instruction;
    const int cells = in.ArgumentCells();
    const int n = static_cast<int>(Literal(in, 0));
    switch (OpcodeClass(in.opcode)) {
      // A behaviour parameter is set at once, but a behaviour change is just noted; RunFiring
      // carries it out after the handler has finished, so the remaining instructions still run.
      case 7:
        if (in.opcode == CHANGE_TO_BEHAVIOR)
          changeTarget = Literal(in, 0);
        else if (in.opcode == SET_BEHAVIOR_PARAM)
          IDTable.CallParamSetter(n, owner, in, CurrentBehaviorOf(owner));
        continue;
      case 0x16:
        if (in.opcode == CHANGE_OF_PLAN) {
          // Noted for RunFiring as well, since changing the plan here would release the interactor
          // in the middle of its handler. A missing second cell means behaviour 0.
          planChangeTarget = static_cast<int16_t>(Literal(in, 0));
          planChangeBehavior = static_cast<int16_t>(Literal(in, 1));
        }
        continue;
      case 0x17:
        if (OpcodeSub(in.opcode) > 1) break;
        if (choice < 0) IDTable.CallDecider(n, this, in, &choice, a);
        // A negative choice runs no branch, as one past the last does not.
        if (choice >= 0 && choice < in.count - 1 && choice + 1 < cells) {
          // The branch gets its own choice, so decisions inside it neither inherit nor overwrite
          // the outer one. Choice 1 runs arguments[2], because arguments[0] is the decider's
          // number.
          int16_t fresh = -1;
          Process(&in.arguments[choice + 1], 1, a, fresh);
        }
        continue;
      case 0x18: {
        const int sub = static_cast<int>(OpcodeSub(in.opcode));
        const int32_t mode = owner ? owner->GetControlMode() : 0;
        // Sub-code 0 runs in any mode, 2 is skipped in network mode and 3 in local mode. With mode
        // 3, for example, a 2 does nothing and a 3 runs. Without an owner the mode is 0, and both
        // run.
        if (sub == 0 || (sub == 2 && mode != kNetworkMode) || (sub == 3 && mode != kLocalMode))
          IDTable.CallAction(n, ActionSource{this, nullptr}, in, &choice, a);
        else if (sub == 1)
          IDTable.CallInteractorAction(n, owner, in, CurrentBehaviorOf(owner), this);
        continue;
      }
      case 0x1A:
        if (in.opcode == ADD_AGENDA_ITEM) {
          AddAgendaProcess(owner, in, a, n, false);
          continue;
        }
        if (in.opcode == SET_TIMEOUTMSG) {
          AddAgendaProcess(owner, in, a, kTimedMessageType, true);
          continue;
        }
        if (in.opcode == REMOVE_AGENDA_ITEM) {
          if (Behavior* behavior = CurrentBehaviorOf(owner)) behavior->RemoveAgendaItem(n);
          continue;
        }
        break;
      default:
        if (in.opcode == PLAN_BLOCK) {
          // A nested block shares the caller's choice, unlike a branch, so a decision made inside
          // it holds for the instructions after it too.
          Process(in.arguments.get(), cells, a, choice);
          continue;
        }
        break;
    }
    throw std::string("Invalid Instruction object in Interactor Process\n");
  }
}

void Interactor::RunFiring(uint32_t a, int16_t choice, bool disarmAndSend) {
  // Copied at the start because releasing the interactor clears its owner field.
  CGameObject* const firingOwner = owner;
  if (disarmAndSend) {
    // Drops a plan change left from an earlier firing, so that just this handler can ask for one.
    // FireLocal skips this step as well as the send below.
    planChangeTarget = -1;
    planChangeBehavior = 0;
    state = 0;
  }
  if (handler) Process(handler->arguments.get(), handler->ArgumentCells(), a, choice);
  // A plan change below releases this interactor: what it needs is copied first.
  const uint32_t target = changeTarget;
  const int16_t newPlan = planChangeTarget, newPlanBehavior = planChangeBehavior;
  const int eventNumber = number, first = firstField, second = secondField;
  if (target < NO_BEH_CHANGE && enabled) {
    // Message 57 is handled before the change, while the old behaviour is still the current one.
    firingOwner->HandleMessage(kBehaviorChangedMessage, 0, -1, firingOwner->GetIndex(), 0);
    if (Plan* plan = firingOwner->GetPlan()) plan->ChangeToBehavior(target);
  }
  // An owner in network mode sends nothing, so an event is not passed on again by a machine that
  // does not control the dromer.
  if (disarmAndSend && firingOwner->GetNetPlayer() && firingOwner->GetControlMode() != kNetworkMode) {
    auto* lock = static_cast<CRITICAL_SECTION*>(firingOwner->GetNetLock());
    // The lock is held for the queueing alone, and an owner without one queues unguarded. The raw
    // id fields are packed, not the resolved ids, and the choice goes in as the decider left it.
    if (lock) EnterCriticalSection(lock);
    firingOwner->QueueNetMessage(static_cast<int32_t>(PackNetEvent(eventNumber, first, second, choice)),
                                 static_cast<int32_t>(a));
    if (lock) LeaveCriticalSection(lock);
  }
  // Set on the plan in force now, whether or not the behaviour changed; a plan installed below
  // does not get it from here.
  if (Plan* plan = firingOwner->GetPlan()) plan->rearmCountdown = 12;
  // Done last because SetPlan releases this interactor: from here on just the copies are used, not
  // the members. The plan is fetched again afterwards since the old pointer no longer applies.
  if (newPlan >= 0) {
    firingOwner->HandleMessage(kBehaviorChangedMessage, 0, -1, firingOwner->GetIndex(), 0);
    firingOwner->SetPlan(newPlan);
    if (Plan* plan = firingOwner->GetPlan()) plan->ChangeToBehavior(static_cast<uint32_t>(newPlanBehavior));
  }
}

void Interactor::Fire(uint32_t a, int16_t choice) { RunFiring(a, choice, true); }
void Interactor::FireLocal(uint32_t a, int16_t choice) { RunFiring(a, choice, false); }
void Interactor::FireLocalAs(uint32_t a, int16_t choice, int32_t messageData) {
  // MsgInteractor answers GetMessageData from this field, so the handler sees the given sender in
  // place of the stored one. The value stays after the firing.
  firstField = messageData;
  FireLocal(a, choice);
}

// ---- the two kinds

CollInteractor::CollInteractor() {
  firstField = secondField = -1;
  number = -1;
}
CollInteractor::~CollInteractor() = default;

void CollInteractor::Release() {
  // Must come before the pool takes the interactor, because the pool links its free ones through
  // the same next field that this clears.
  ClearFields();
  if (InteractorPool* pool = IDTable.CollisionPool()) pool->Release(this);
}

namespace {
int32_t ResolveBubbleId(int32_t id, const Interactor& interactor) {
  // A tag in the upper 16 bits marks the lower 16 as a selector's number instead of an id. The
  // selector's 16-bit result is sign-extended, so 0xFFFF comes back as -1.
  if ((static_cast<uint32_t>(id) >> 16) != INDIRECT_TAG) return id;
  uint16_t v = IDTable.CallRunEvaluator(id & 0xFFFF, interactor.owner, interactor.handler);
  return static_cast<int16_t>(v);
}
}  // namespace

// An indirect id is worked out at each call, so two calls can differ if the state behind the
// selector has changed.
int32_t CollInteractor::GetFirstId() const { return ResolveBubbleId(firstField, *this); }
int32_t CollInteractor::GetSecondId() const { return ResolveBubbleId(secondField, *this); }

void CollInteractor::Setup(CGameObject* newOwner, const Instruction& declaration) {
  const char* invalid = "Invalid Instruction object in CollInteractor setup\n";
  if (declaration.ArgumentCells() < 2) throw std::string(invalid);
  firstField = static_cast<int32_t>(declaration.arguments[0].value);
  secondField = static_cast<int32_t>(declaration.arguments[1].value);
  // The two ids fill cells 0 and 1, so the items start at 2.
  SetupItems(newOwner, declaration, 2, invalid);
}

MsgInteractor::MsgInteractor() {
  firstField = 0;
  secondField = 122;
  number = -1;
}
MsgInteractor::~MsgInteractor() = default;

void MsgInteractor::Release() {
  ClearFields();
  if (InteractorPool* pool = IDTable.MessagePool()) pool->Release(this);
}

int16_t MsgInteractor::GetMessageId() const { return static_cast<int16_t>(secondField); }
int16_t MsgInteractor::GetMessageData() const { return static_cast<int16_t>(firstField); }

void MsgInteractor::Setup(CGameObject* newOwner, const Instruction& declaration) {
  const char* invalid = "Invalid Instruction object in MsgInteractor setup\n";
  if (declaration.ArgumentCells() < 1) throw std::string(invalid);
  secondField = static_cast<int32_t>(declaration.arguments[0].value);
  // Until a message supplies its own data, the sender is taken to be the owner itself, or slot 0
  // without an owner.
  firstField = newOwner ? newOwner->GetIndex() : 0;
  SetupItems(newOwner, declaration, 1, invalid);
}

// ---- set-up and linking

namespace {
// Takes an interactor from the pool, sets it up and links it into the behaviour's list, or into
// the plan's global list when no behaviour is given. The pool must hold objects of type T, since
// the cast is not checked.
template <class T>
Interactor* NewInteractor(InteractorPool* pool, CGameObject* owner, const Instruction& declaration,
                          Interactor* Behavior::*behaviorList, Interactor* Plan::*planList, Behavior* behavior,
                          Interactor* previous) {
  if (!pool) throw std::string("No interactor pool for plan set-up.\n");
  auto* interactor = static_cast<T*>(pool->Acquire());
  try {
    interactor->Setup(owner, declaration);
  } catch (...) {
    // Set-up throws on a bad declaration. The interactor is not linked yet, so it can go straight
    // back to its pool before the error travels on.
    interactor->Release();
    throw;
  }
  Interactor** head = nullptr;
  if (behavior)
    head = &(behavior->*behaviorList);
  else if (Plan* plan = owner ? owner->GetPlan() : nullptr)
    head = &(plan->*planList);
  if (previous) {
    // Passing the interactor made last as previous keeps the list in the order of the
    // declarations; without it the new one goes to the front.
    interactor->next = previous->next;
    previous->next = interactor;
  } else if (head) {
    interactor->next = *head;
    *head = interactor;
  }
  return interactor;
}
}  // namespace

Interactor* NewCollInteractor(CGameObject* owner, const Instruction& declaration, Behavior* behavior,
                              Interactor* previous) {
  return NewInteractor<CollInteractor>(IDTable.CollisionPool(), owner, declaration, &Behavior::collisionInteractors,
                                       &Plan::globalCollisionInteractors, behavior, previous);
}

Interactor* NewMsgInteractor(CGameObject* owner, const Instruction& declaration, Behavior* behavior,
                             Interactor* previous) {
  return NewInteractor<MsgInteractor>(IDTable.MessagePool(), owner, declaration, &Behavior::messageInteractors,
                                      &Plan::globalMessageInteractors, behavior, previous);
}

// ---- pools

InteractorPool::~InteractorPool() {
  // Deletes just the free interactors held by the pool. The next pointer is read before the
  // delete, as it is gone afterwards.
  while (head) {
    Interactor* interactor = head;
    head = interactor->next;
    delete interactor;
  }
}

int InteractorPool::FreeCount() const {
  int count = 0;
  for (Interactor* i = head; i; i = i->next) ++count;
  return count;
}

void PrefillInteractorPool(InteractorPool* pool) {
  if (pool) pool->PreFill();
}

void FreeInteractorPools() {
  delete IDTable.CollisionPool();
  delete IDTable.MessagePool();
  // With the cell emptied, a later Release finds no pool and does not touch the deleted one.
  IDTable.ClearCell(PlanIDTable::kCollisionPool);
  IDTable.ClearCell(PlanIDTable::kMessagePool);
}

// ---- event words

uint32_t PackNetEvent(int number, int firstId, int secondId, int choice) {
  // Each field keeps to its own bits, so a wide value cannot spill into its neighbour.
  return 0x80000000u | (static_cast<uint32_t>(number) & 0x7Fu) << 24 | (static_cast<uint32_t>(firstId) & 0xFFu) << 16 |
         (static_cast<uint32_t>(secondId) & 0xFFu) << 8 | (static_cast<uint32_t>(choice) & 0xFFu);
}

// Number 5, ids 3 and 122 and choice -1 pack to 0x85037AFF and come back unchanged. Just the
// choice gets its -1 back from 255; an id packed as -1 comes out as 255, and the top bit is
// ignored.
void UnpackNetEvent(uint32_t word, int* number, int* firstId, int* secondId, int* choice) {
  *number = static_cast<int>((word >> 24) & 0x7F);
  *firstId = static_cast<int>((word >> 16) & 0xFF);
  *secondId = static_cast<int>((word >> 8) & 0xFF);
  int c = static_cast<int>(word & 0xFF);
  *choice = c == 255 ? -1 : c;
}

// Keeps u to 15 bits, so the top bit stays clear, whereas PackNetEvent sets it. With u = 300, v =
// 5 and w = -1 the word is 0x012C05FF.
uint32_t PackMessageData(int u, int v, int w) {
  return (static_cast<uint32_t>(u) & 0x7FFFu) << 16 | (static_cast<uint32_t>(v) & 0xFFu) << 8 |
         (static_cast<uint32_t>(w) & 0xFFu);
}

void UnpackMessageData(uint32_t word, int* u, int* v, int* w) {
  *u = static_cast<int16_t>(word >> 16);
  *v = static_cast<int>((word >> 8) & 0xFF);
  // As with the choice above, 255 stands for -1, so a w from 0 to 254 survives the round trip.
  int c = static_cast<int>(word & 0xFF);
  *w = c == 255 ? -1 : c;
}
