// IDTable: the plan engine's one table of 888 cells through which a plan's numbers
// reach processes, selectors, actions, deciders, interactor pools and parameter
// setters. Each kind owns a fixed range; identifier n of a kind is at base + n. The
// cells are typed, and a call through an empty cell or an index outside its range is
// refused with a thrown text.
#pragma once

#include <cstdint>

#include "plans/PlanWords.h"

class CGameObject;
class Interactor;
class Behavior;
class Plan;
class CProcessPool;
class InteractorPool;

// The first argument of an action: the firing interactor, the behaviour being set
// up, or neither.
struct ActionSource {
  Interactor* interactor = nullptr;
  Behavior* behavior = nullptr;
};

// Calling forms of the cells.
using PlanAction = uint32_t (*)(ActionSource source, const Instruction& instruction, int16_t* choice,
                                uint32_t firingArgument);
using PlanInteractorAction = uint32_t (*)(CGameObject* owner, const Instruction& instruction,
                                          Behavior* behavior, Interactor* interactor);
using PlanDecider = void (*)(Interactor* interactor, const Instruction& instruction, int16_t* choice,
                             uint32_t firingArgument);
using PlanParamSetter = uint32_t (*)(CGameObject* owner, const Instruction& instruction,
                                     Behavior* behavior);
using PlanDecodeEvaluator = void (*)(Plan* plan, const uint32_t* taggedWord, PlanCell* result);
using PlanRunEvaluator = uint16_t (*)(CGameObject* owner, const Instruction* context);

enum class IDCellKind : uint8_t {
  Empty,
  ProcessPool,
  DecodeEvaluator,
  RunEvaluator,
  Action,
  InteractorAction,
  Decider,
  InteractorPool,
  ParamSetter,
};

struct IDCell {
  IDCellKind kind = IDCellKind::Empty;
  union {
    void* none;
    CProcessPool* processPool;
    PlanDecodeEvaluator decodeEvaluator;
    PlanRunEvaluator runEvaluator;
    PlanAction action;
    PlanInteractorAction interactorAction;
    PlanDecider decider;
    InteractorPool* interactorPool;
    PlanParamSetter paramSetter;
  };
  IDCell() : none(nullptr) {}
};

class PlanIDTable {
 public:
  static constexpr int kCells = 888;

  // Range bases and sizes.
  static constexpr int kProcessPools = 0, kProcessPoolCount = 64;
  static constexpr int kDecodeEvaluators = 66, kDecodeEvaluatorCount = 128;
  static constexpr int kRunEvaluators = 194, kRunEvaluatorCount = 128;
  static constexpr int kActions = 322, kActionCount = 128;
  static constexpr int kInteractorActions = 450, kInteractorActionCount = 32;
  static constexpr int kDeciders = 482, kDeciderCount = 128;
  static constexpr int kCollisionPool = 610;
  static constexpr int kMessagePool = 611;
  static constexpr int kParamSetters = 614, kParamSetterCount = 274;

  // The cell at an absolute index; an empty cell outside the table.
  const IDCell& operator[](int index) const;

  // Empties every cell.
  void Clear();
  // Empties one cell (any index in the table).
  void ClearCell(int index);

  // Filling: n is the identifier within the kind's range; false when n is outside it.
  bool SetProcessPool(int type, CProcessPool* pool);
  bool SetDecodeEvaluator(int n, PlanDecodeEvaluator fn);
  bool SetRunEvaluator(int n, PlanRunEvaluator fn);
  bool SetAction(int n, PlanAction fn);
  bool SetInteractorAction(int n, PlanInteractorAction fn);
  bool SetDecider(int n, PlanDecider fn);
  void SetCollisionPool(InteractorPool* pool);
  void SetMessagePool(InteractorPool* pool);
  bool SetParamSetter(int n, PlanParamSetter fn);

  // Lookups: null when n is outside the range or the cell is empty.
  CProcessPool* ProcessPool(int type) const;
  PlanDecodeEvaluator DecodeEvaluator(int n) const;
  PlanRunEvaluator RunEvaluator(int n) const;
  PlanAction Action(int n) const;
  PlanInteractorAction InteractorActionAt(int n) const;
  PlanDecider Decider(int n) const;
  InteractorPool* CollisionPool() const;
  InteractorPool* MessagePool() const;
  PlanParamSetter ParamSetter(int n) const;

  // Calls: throw a text naming the cell when it is empty or n is outside the range.
  uint32_t CallAction(int n, ActionSource source, const Instruction& instruction, int16_t* choice,
                      uint32_t firingArgument) const;
  uint32_t CallInteractorAction(int n, CGameObject* owner, const Instruction& instruction,
                                Behavior* behavior, Interactor* interactor) const;
  void CallDecider(int n, Interactor* interactor, const Instruction& instruction, int16_t* choice,
                   uint32_t firingArgument) const;
  uint32_t CallParamSetter(int n, CGameObject* owner, const Instruction& instruction,
                           Behavior* behavior) const;
  void CallDecodeEvaluator(int n, Plan* plan, const uint32_t* taggedWord, PlanCell* result) const;
  uint16_t CallRunEvaluator(int n, CGameObject* owner, const Instruction* context) const;
  // The pool of a process type, throwing when there is none.
  CProcessPool* RequireProcessPool(int type) const;

 private:
  const IDCell* Find(int base, int size, int n, IDCellKind kind) const;
  bool Put(int base, int size, int n, IDCell cell);

  IDCell cells[kCells];
};

extern PlanIDTable IDTable;
