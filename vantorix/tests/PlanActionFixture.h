// Objects made by hand that run plans compiled from text with the game's compiler,
// for the actions a plan calls; an action can also be called with its words as a
// firing handler calls it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plans/Behavior.h"
#include "plans/Interactor.h"
#include "plans/MatchStateActions.h"
#include "plans/MessageActions.h"
#include "plans/PlanCompiler.h"
#include "plans/Selectors.h"
#include "MotionProcessTestFixture.h"

class PlanActionWorld : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    WriteData("enumIDs.h", vxdata::EnumIDsText());
    WriteData("AnimData/AnimAssm.txt", vxdata::AnimAssemblyText());
    WriteData("SndFiles.lst", vxdata::SoundListText());
    WriteData("infobtxt.lst", vxdata::InfoBarListText());
    InitFieldReferencePoints();
    ForgetSwapMemory();
    ForgetMatchStateMemory();
  }

  // An object of a kind on the floor that runs a compiled plan from its start.
  CGameObject* WithPlan(int slot, const std::string& plan, float x, float y, int typeId = 0) {
    CObjectDef d = NullDefinition("planned", typeId);
    d.x = x;
    d.y = y;
    d.z = fieldEllipsoid.HeightAt(x, y);
    d.planNames = {plan};
    CGameObject* o = world->CreateObject(d, slot);
    o->GetMotion()->SetNormalAt(o->GetMotion()->position);
    o->controlMode = 1;
    o->CompilePlans();
    o->ChooseStartPlan();
    world->runState = 1;
    return o;
  }

  // The message handled as the frame's dispatch hands it over.
  static void Handle(CGameObject* o, int message, int value = 0, int sender = 102) {
    o->HandleMessage(message, value, -1, sender, 0);
  }
  static const char* BehaviorName(CGameObject* o) {
    Plan* plan = o->GetPlan();
    return plan && plan->currentBehavior ? plan->currentBehavior->name : "";
  }

  // The action with its words after the action number, from the set-up of the owner's
  // current behaviour (no interactor) or fired by an interactor.
  uint32_t Call(int number, CGameObject* owner, std::vector<uint32_t> args, uint32_t value = 0,
                Interactor* by = nullptr) {
    args.insert(args.begin(), static_cast<uint32_t>(number));
    auto in = Words(args);
    Plan* plan = owner ? owner->GetPlan() : nullptr;
    Behavior* behavior = plan ? plan->currentBehavior : nullptr;
    if (!by && !behavior) {
      // An object without a plan: fired by a message interactor of its own.
      firing.owner = owner;
      by = &firing;
    }
    ActionSource source{by, by ? nullptr : behavior};
    int16_t choice = -1;
    return IDTable.CallAction(number, source, *in, &choice, value);
  }

  // A message interactor's identity without a plan behind it.
  class MessageFiring : public Interactor {
   public:
    int16_t GetMessageId() const override { return message; }
    int16_t GetMessageData() const override { return data; }
    int16_t message = 40;
    int16_t data = -1;
  };
  // A collision between two bubbles by id.
  class CollisionFiring : public Interactor {
   public:
    int32_t GetFirstId() const override { return first; }
    int32_t GetSecondId() const override { return second; }
    int32_t first = 0, second = 1;
  };

  MessageFiring firing;
};
