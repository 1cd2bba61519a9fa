// Objects made by hand in a world on the fixed frame time (18 frames a second), with
// the process pools and selectors in IDTable, and the messages they post counted.
#pragma once

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "plans/IDTable.h"
#include "plans/PlanWords.h"
#include "world/MotionProcesses.h"
#include "world/ObjectKinds.h"
#include "world/Process.h"
#include "WorldTestFixture.h"

class MotionWorld : public WorldFolderTest {
 protected:
  void SetUp() override {
    WorldFolderTest::SetUp();
    PrepareForObjects();
  }
  void TearDown() override {
    DestroyProcessPools();
    WorldFolderTest::TearDown();
  }

  // An object of a kind at a point (on the floor when z is left out), listening for
  // every message so that each one posted is queued.
  CGameObject* Make(int slot, float x, float y, int typeId = 0) {
    return MakeAt(slot, {x, y, fieldEllipsoid.HeightAt(x, y)}, typeId);
  }
  CGameObject* MakeAt(int slot, CVector at, int typeId = 0) {
    CObjectDef d = NullDefinition("thing", typeId);
    d.x = at.x;
    d.y = at.y;
    d.z = at.z;
    CGameObject* o = world->CreateObject(d, slot);
    for (uint8_t& m : o->messageMask) m = 1;
    CMotion* m = o->GetMotion();
    m->SetNormalAt(m->position);
    return o;
  }

  template <class T>
  static T* Take(CGameObject* owner) {
    auto* p = static_cast<T*>(IDTable.ProcessPool(T::kType)->Acquire());
    p->Init(owner, nullptr);
    return p;
  }

  // An instruction of plan words: ADD_AGENDA_ITEM's type then its arguments.
  static std::unique_ptr<Instruction> Words(const std::vector<uint32_t>& words) {
    auto in = std::make_unique<Instruction>();
    in->count = static_cast<int16_t>(words.size());
    in->arguments = std::make_unique<PlanCell[]>(words.size());
    for (size_t k = 0; k < words.size(); ++k) in->arguments[k].value = words[k];
    return in;
  }
  static uint32_t Real(float f) { return std::bit_cast<uint32_t>(f); }

  // How many times a message was queued for a slot since the last clear.
  int Posted(int slot, int message) const {
    int n = 0;
    const FrameMessages& q = world->MessagesToProcess;
    for (int i = 0; i < q.count; ++i) n += q.slot[i] == slot && q.message[i] == message;
    return n;
  }
  int PostedValue(int slot, int message) const {
    const FrameMessages& q = world->MessagesToProcess;
    for (int i = 0; i < q.count; ++i)
      if (q.slot[i] == slot && q.message[i] == message) return q.value[i];
    return -1;
  }
  void ClearPosted() { world->MessagesToProcess.count = 0; }

  static bool InChain(CGameObject* o, int type) {
    for (CProcess* p = o->GetProcessChain(); p; p = p->next)
      if (p->typeId == type) return true;
    return false;
  }
  static float Length(const CVector& v) { return std::sqrt(Dot(v, v)); }
};
