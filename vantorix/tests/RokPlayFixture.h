// Four dromers with their scoop bubbles, the goals, goalies, event receiver, shot
// camera and rok made by hand, and a collision and a message interactor to fire the
// rok primitives and the deciders as a firing handler does.
#pragma once

#include <memory>
#include <vector>

#include "graphics/Camera.h"
#include "host/crt.h"
#include "plans/Interactor.h"
#include "plans/RokActions.h"
#include "world/Bubble.h"
#include "world/ControlProcesses.h"
#include "world/Sceneman.h"
#include "MotionProcessTestFixture.h"

class RokPlay : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    for (int slot = 0; slot < 4; ++slot) {
      dromers[slot] = dynamic_cast<CDromer*>(Make(slot, 10.0f * slot, 0, kTypeDromer));
      dromers[slot]->keptGoal = slot & 1 ? 8 : 7;
      // The scoop bubble, the one that holds the rok.
      const int id = 3 * slot + 1;
      PlaceBubble(scoops[slot], dromers[slot], dromers[slot]->GetPosition());
      scoops[slot].attach = std::make_unique<CAttachRecord>();
      scoops[slot].attach->slot = static_cast<int16_t>(slot);
      world->bubbleTable[id] = &scoops[slot];
    }
    for (int slot : {4, 5, 7, 8, 24}) Make(slot, 0, 0);
    rok = dynamic_cast<CRok*>(Make(kRokSlotId, 0, 0, kTypeRok));
    rok->controlMode = 1;
    camera = dynamic_cast<CCamera*>(MakeAt(kShotCameraSlotId, {0, 0, -20}, kTypeCamera));
    world->controlledSlot = 0;
    coll.owner = rok;
    coll.changeTarget = NO_BEH_CHANGE;
    msg.changeTarget = NO_BEH_CHANGE;
    srand(7);
  }
  void TearDown() override {
    for (CBoundBubble*& b : world->bubbleTable) b = nullptr;
    hitRow = hitColumn = 0;
    MotionWorld::TearDown();
  }


 public:  // the case tables' set-ups reach these
  // The action fired by a collision of bubbles `first` and `second`.
  uint32_t Collide(PlanAction action, int first, int second, CGameObject* owner, std::vector<uint32_t> args = {}) {
    coll.owner = owner;
    coll.firstField = first;
    coll.secondField = second;
    args.insert(args.begin(), 0u);
    auto in = Words(args);
    int16_t choice = -1;
    return action(ActionSource{&coll, nullptr}, *in, &choice, 0);
  }
  // The action fired by a message to `owner` carrying `value`.
  uint32_t Message(PlanAction action, CGameObject* owner, uint32_t value, std::vector<uint32_t> args = {}) {
    msg.owner = owner;
    msg.secondField = 40;
    args.insert(args.begin(), 0u);
    auto in = Words(args);
    int16_t choice = -1;
    return action(ActionSource{&msg, nullptr}, *in, &choice, value);
  }
  // The rok put on dromer `slot`'s scoop.
  void Hold(int slot) { rok->GetMotion()->attachment = scoops[slot].attach.get(); }
  CMotion& M(CGameObject* o) { return *o->GetMotion(); }

  CDromer* dromers[4] = {};
  CBoundBubble scoops[4];
  CRok* rok = nullptr;
  CCamera* camera = nullptr;
  CollInteractor coll;
  MsgInteractor msg;
};
