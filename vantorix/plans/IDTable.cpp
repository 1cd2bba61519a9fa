/*
 * Keeps the pointers behind a plan's numbers and calls through them. The setters build a cell
 * whose kind matches the union member they fill, and Put stores it at base + n if n lies in that
 * kind's range. Lookups go back through a check of the kind, so a member is read only as what was
 * written, and they answer null otherwise. The Call functions and RequireProcessPool turn that
 * null into a thrown std::string. One global table is shared by the whole engine, so its cells
 * must be filled before a plan uses their numbers; the table does not own the pools it points to.
 */
#include "plans/IDTable.h"

#include <cstdio>
#include <string>

PlanIDTable IDTable;

namespace {

// Has static lifetime because operator[] returns a reference to it for an index outside the table.
const IDCell kEmptyCell;

// Throws a std::string, not a std::exception, so a handler written for std::exception will not
// catch it. The text is copied out of the local buffer before the stack unwinds.
[[noreturn]] void Refuse(const char* kind, int n) {
  char text[96];
  snprintf(text, sizeof text, "No %s for plan id %d.\n", kind, n);
  throw std::string(text);
}

}  // namespace

const IDCell& PlanIDTable::operator[](int index) const {
  return index >= 0 && index < kCells ? cells[index] : kEmptyCell;
}

void PlanIDTable::Clear() {
  for (IDCell& c : cells) c = IDCell();
}

void PlanIDTable::ClearCell(int index) {
  // Emptying a cell drops the pointer without deleting what it points to; FreeInteractorPools
  // deletes its pools first for that reason.
  if (index >= 0 && index < kCells) cells[index] = IDCell();
}

const IDCell* PlanIDTable::Find(int base, int size, int n, IDCellKind kind) const {
  // The number is held to its own kind's range, not to the whole table. Action 128 would otherwise
  // land on 322 + 128 = 450, the first interactor action.
  if (n < 0 || n >= size) return nullptr;
  const IDCell& c = cells[base + n];
  // The kind must be tested before a caller reads the union, since reading a member other than the
  // one stored is undefined.
  return c.kind == kind ? &c : nullptr;
}

bool PlanIDTable::Put(int base, int size, int n, IDCell cell) {
  // A number out of range leaves the table untouched, and the setter hands the false on to its
  // caller.
  if (n < 0 || n >= size) return false;
  cells[base + n] = cell;
  return true;
}

// Generates one setter for each numbered kind. A null value leaves the new cell Empty, so passing
// null removes an entry, and the kind is set just when there is a pointer to go with it.
#define ID_TABLE_SETTER(Name, Type, field, Kind, base, size) \
  bool PlanIDTable::Name(int n, Type value) {                \
    IDCell c;                                                \
    if (value) {                                             \
      c.kind = IDCellKind::Kind;                             \
      c.field = value;                                       \
    }                                                        \
    return Put(base, size, n, c);                            \
  }

ID_TABLE_SETTER(SetProcessPool, CProcessPool*, processPool, ProcessPool, kProcessPools, kProcessPoolCount)
ID_TABLE_SETTER(SetDecodeEvaluator, PlanDecodeEvaluator, decodeEvaluator, DecodeEvaluator, kDecodeEvaluators,
                kDecodeEvaluatorCount)
ID_TABLE_SETTER(SetRunEvaluator, PlanRunEvaluator, runEvaluator, RunEvaluator, kRunEvaluators,
                kRunEvaluatorCount)
ID_TABLE_SETTER(SetAction, PlanAction, action, Action, kActions, kActionCount)
ID_TABLE_SETTER(SetInteractorAction, PlanInteractorAction, interactorAction, InteractorAction,
                kInteractorActions, kInteractorActionCount)
ID_TABLE_SETTER(SetDecider, PlanDecider, decider, Decider, kDeciders, kDeciderCount)
ID_TABLE_SETTER(SetParamSetter, PlanParamSetter, paramSetter, ParamSetter, kParamSetters, kParamSetterCount)
#undef ID_TABLE_SETTER

void PlanIDTable::SetCollisionPool(InteractorPool* pool) {
  IDCell c;
  if (pool) {
    c.kind = IDCellKind::InteractorPool;
    c.interactorPool = pool;
  }
  // The two interactor pools have fixed cells with no number to check, so there is no result to
  // return. Null empties the cell here too.
  cells[kCollisionPool] = c;
}

void PlanIDTable::SetMessagePool(InteractorPool* pool) {
  IDCell c;
  if (pool) {
    c.kind = IDCellKind::InteractorPool;
    c.interactorPool = pool;
  }
  cells[kMessagePool] = c;
}

CProcessPool* PlanIDTable::ProcessPool(int type) const {
  const IDCell* c = Find(kProcessPools, kProcessPoolCount, type, IDCellKind::ProcessPool);
  return c ? c->processPool : nullptr;
}

PlanDecodeEvaluator PlanIDTable::DecodeEvaluator(int n) const {
  const IDCell* c = Find(kDecodeEvaluators, kDecodeEvaluatorCount, n, IDCellKind::DecodeEvaluator);
  return c ? c->decodeEvaluator : nullptr;
}

PlanRunEvaluator PlanIDTable::RunEvaluator(int n) const {
  const IDCell* c = Find(kRunEvaluators, kRunEvaluatorCount, n, IDCellKind::RunEvaluator);
  return c ? c->runEvaluator : nullptr;
}

PlanAction PlanIDTable::Action(int n) const {
  const IDCell* c = Find(kActions, kActionCount, n, IDCellKind::Action);
  return c ? c->action : nullptr;
}

PlanInteractorAction PlanIDTable::InteractorActionAt(int n) const {
  const IDCell* c = Find(kInteractorActions, kInteractorActionCount, n, IDCellKind::InteractorAction);
  return c ? c->interactorAction : nullptr;
}

PlanDecider PlanIDTable::Decider(int n) const {
  const IDCell* c = Find(kDeciders, kDeciderCount, n, IDCellKind::Decider);
  return c ? c->decider : nullptr;
}

InteractorPool* PlanIDTable::CollisionPool() const {
  const IDCell& c = cells[kCollisionPool];
  return c.kind == IDCellKind::InteractorPool ? c.interactorPool : nullptr;
}

InteractorPool* PlanIDTable::MessagePool() const {
  const IDCell& c = cells[kMessagePool];
  return c.kind == IDCellKind::InteractorPool ? c.interactorPool : nullptr;
}

PlanParamSetter PlanIDTable::ParamSetter(int n) const {
  const IDCell* c = Find(kParamSetters, kParamSetterCount, n, IDCellKind::ParamSetter);
  return c ? c->paramSetter : nullptr;
}

uint32_t PlanIDTable::CallAction(int n, ActionSource source, const Instruction& instruction, int16_t* choice,
                                 uint32_t firingArgument) const {
  PlanAction fn = Action(n);
  // Refuse does not return, so the call below is reached with a real function. The same pattern
  // holds for the other Call functions.
  if (!fn) Refuse("action", n);
  return fn(source, instruction, choice, firingArgument);
}

uint32_t PlanIDTable::CallInteractorAction(int n, CGameObject* owner, const Instruction& instruction,
                                           Behavior* behavior, Interactor* interactor) const {
  PlanInteractorAction fn = InteractorActionAt(n);
  if (!fn) Refuse("interactor action", n);
  return fn(owner, instruction, behavior, interactor);
}

void PlanIDTable::CallDecider(int n, Interactor* interactor, const Instruction& instruction, int16_t* choice,
                              uint32_t firingArgument) const {
  PlanDecider fn = Decider(n);
  if (!fn) Refuse("decider", n);
  // A decider answers through choice, so nothing is returned.
  fn(interactor, instruction, choice, firingArgument);
}

uint32_t PlanIDTable::CallParamSetter(int n, CGameObject* owner, const Instruction& instruction,
                                      Behavior* behavior) const {
  PlanParamSetter fn = ParamSetter(n);
  if (!fn) Refuse("behavior parameter setter", n);
  return fn(owner, instruction, behavior);
}

void PlanIDTable::CallDecodeEvaluator(int n, Plan* plan, const uint32_t* taggedWord, PlanCell* result) const {
  PlanDecodeEvaluator fn = DecodeEvaluator(n);
  if (!fn) Refuse("decode-time selector", n);
  fn(plan, taggedWord, result);
}

uint16_t PlanIDTable::CallRunEvaluator(int n, CGameObject* owner, const Instruction* context) const {
  PlanRunEvaluator fn = RunEvaluator(n);
  if (!fn) Refuse("selector", n);
  return fn(owner, context);
}

CProcessPool* PlanIDTable::RequireProcessPool(int type) const {
  CProcessPool* pool = ProcessPool(type);
  // For callers that go straight on to Acquire, as the process-starting actions do; ProcessPool is
  // the form for callers that can live with null.
  if (!pool) Refuse("process pool", type);
  return pool;
}
