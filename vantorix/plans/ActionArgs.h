// How a game action reads its instruction: the owner, the argument words, the message
// value, objects named by slot or selector, the two objects of a collision, and plan
// reals that may be the owner's local reals.
#pragma once

#include <cmath>
#include <cstdint>

#include "plans/Behavior.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "plans/PlanWords.h"
#include "plans/Selectors.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "world/Bubble.h"
#include "world/GameObject.h"
#include "world/Sceneman.h"

namespace action {

inline CGameObject* Owner(ActionSource source) {
  if (source.interactor) return source.interactor->GetOwner();
  return source.behavior ? source.behavior->owner : nullptr;
}
inline CGameObject* ObjectAt(int slot) { return theSceneman ? theSceneman->ObjectAt(slot) : nullptr; }

inline float Length(const CVector& v) { return std::sqrt(Dot(v, v)); }

// The instruction's words, the action number included.
inline int Count(const Instruction& in) { return in.ArgumentCells(); }
// Word k after the action number; 0 past the end.
inline uint32_t Word(const Instruction& in, int k) { return k < in.ArgumentCells() ? in.arguments[k].value : 0; }
inline int32_t Number(const Instruction& in, int k) { return static_cast<int32_t>(Word(in, k)); }
// Word k, or the message value for _MESSAGE_DATA_.
inline int32_t NumberOrValue(const Instruction& in, int k, uint32_t value) {
  const uint32_t w = Word(in, k);
  return static_cast<int32_t>(w == MESSAGE_DATA ? value : w);
}
// An object word: the message value, a selector's answer or a plain slot.
inline int32_t SlotArg(const Instruction& in, int k, uint32_t value, CGameObject* owner) {
  const uint32_t w = Word(in, k);
  if (w == MESSAGE_DATA) return static_cast<int32_t>(value);
  if ((w >> 16) == INDIRECT_TAG && !owner) return -1;
  return SelectedSlot(w, owner, &in);
}
inline CGameObject* ObjectArg(const Instruction& in, int k, uint32_t value, CGameObject* owner) {
  return ObjectAt(SlotArg(in, k, value, owner));
}
// Word k as a number, or the owner's local real for a local-real word (666.666 past
// the plan's reals).
inline float ArgValue(const Instruction& in, int k, CGameObject* owner) {
  const uint32_t w = Word(in, k);
  if ((w >> 16) != LOCAL_REAL_TAG) return static_cast<float>(static_cast<int32_t>(w));
  Plan* plan = owner ? owner->GetPlan() : nullptr;
  const uint32_t i = w & 0xFFFF;
  return plan && i < plan->localReals.size() ? plan->localReals[i] : LOCAL_REAL_MISSING;
}

// A collision interactor has no message id.
inline bool IsCollision(ActionSource source) { return source.interactor && source.interactor->GetMessageId() == -1; }
// The owner of a collision's bubble; a missing bubble ends the program.
inline CGameObject* BubbleOwner(int32_t id) {
  CBoundBubble* b = theSceneman && id >= 0 && id < kBubbleIds ? theSceneman->bubbleTable[id] : nullptr;
  if (!b) {
    AppErrorf(&theApp, "ERROR: GetColObjPtr: NULL Pointer\n");
    return nullptr;
  }
  return b->owner;
}
inline CGameObject* FirstBubbleOwner(ActionSource s) { return BubbleOwner(s.interactor->GetFirstId()); }
inline CGameObject* SecondBubbleOwner(ActionSource s) { return BubbleOwner(s.interactor->GetSecondId()); }

// The first process of the owner's current behaviour.
inline CProcess* FirstProcess(CGameObject* owner) {
  Plan* plan = owner ? owner->GetPlan() : nullptr;
  return plan && plan->currentBehavior ? plan->currentBehavior->processes[0] : nullptr;
}

}  // namespace action
