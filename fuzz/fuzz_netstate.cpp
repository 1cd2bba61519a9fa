// Received state records and ring entries of any bytes, applied to the objects of a
// world and delivered at the frame's end: nothing crashes, every object stays on a
// plan of its own, and the rok is held by nothing or by a bubble's attach record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/VantorixFuzz.h"
#include "host/host.h"
#include "host/testing.h"
#include "plans/Plan.h"
#include "shell/Startup.h"
#include "world/Bubble.h"
#include "net/NetSetup.h"
#include "net/Player.h"
#include "world/GameObject.h"
#include "world/ObjectDef.h"
#include "world/ObjectKinds.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

namespace {
constexpr int kSlots[] = {6, 7, 23, 40};
constexpr size_t kRecordBytes = 54;

struct SlotPlayer : CPlayer {
  explicit SlotPlayer(int objectSlot) : CPlayer(nullptr) { record.objectId = objectSlot; }
};

// A record in its packed order: kind, position, four event words, object, plan,
// behaviour, position, velocity; the last 24 bytes are also the nibbles.
NetStateRecord RecordFrom(const uint8_t* b) {
  NetStateRecord r;
  r.kind = b[0];
  r.sender = b[1];
  r.event = NetIntAt(b + 2);
  r.eventValue = NetIntAt(b + 6);
  r.secondEvent = NetIntAt(b + 10);
  r.secondEventValue = NetIntAt(b + 14);
  r.object = NetIntAt(b + 18);
  r.plan = NetIntAt(b + 22);
  r.behavior = NetIntAt(b + 26);
  for (int k = 0; k < 3; ++k) {
    r.position[k] = NetFloatAt(b + 30 + 4 * k);
    r.velocity[k] = NetFloatAt(b + 42 + 4 * k);
  }
  std::memcpy(r.nibbles, b + 30, 24);
  return r;
}

void StartHost() { StartGameHost("fuzz-netstate"); }

struct Match {
  Sceneman world;
  SlotPlayer rokPlayer{6}, staticPlayer{23}, ownPlayer{40};
  CBoundBubble carrier;
};

Match* StartMatch() {
  StartHost();
  auto* m = new Match;
  StartEmptyWorld(m->world);
  for (int slot : kSlots) {
    CObjectDef d("null");
    d.name = "net";
    d.typeId = slot == 6 ? kTypeRok : 0;
    CGameObject* o = m->world.CreateObject(d, slot);
    o->planWords = {DefaultMinimalPlanWords(), DefaultMinimalPlanWords()};
    o->planNames = {"A", "B"};
    o->planCount = 2;
    o->CompilePlans();
    o->ChooseStartPlan();
  }
  m->world.ObjectAt(6)->GetMotion()->networkPlayer = &m->rokPlayer;
  m->world.ObjectAt(23)->GetMotion()->networkPlayer = &m->staticPlayer;
  m->world.ObjectAt(7)->GetMotion()->networkPlayer = &m->staticPlayer;
  m->world.ObjectAt(40)->GetMotion()->networkPlayer = &m->ownPlayer;
  m->carrier.attach = std::make_unique<CAttachRecord>();
  m->world.bubbleTable[1] = &m->carrier;
  netStaticObjects.count = 3;
  netStaticObjects.slots[0] = 7;
  netStaticObjects.slots[1] = 40;
  netStaticObjects.slots[2] = 99;
  m->world.runState = 1;
  return m;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Match* m = StartMatch();
  static int runs = 0;
  if (++runs % 512 == 0) StartHost();  // keeps the host log small
  Sceneman& world = m->world;
  CPlayer* players[] = {&m->rokPlayer, &m->staticPlayer, &m->ownPlayer};
  // A byte of mode (which player, the objects' control modes), then a record.
  size_t at = 0;
  while (at + 1 + kRecordBytes <= size) {
    const uint8_t mode = data[at];
    for (int slot : kSlots) world.ObjectAt(slot)->controlMode = (mode & 0x80) ? 1 : 3;
    CPlayer* player = players[(mode & 0x7F) % 3];
    EnterCriticalSection(&player->queueLock);
    player->PushState(RecordFrom(data + at + 1));
    LeaveCriticalSection(&player->queueLock);
    at += 1 + kRecordBytes;
    if (mode & 0x40) {
      world.Update();
    }
  }
  // The rest: ring entries of the local object.
  for (; at + 8 <= size; at += 8) {
    int32_t code, value;
    std::memcpy(&code, data + at, 4);
    std::memcpy(&value, data + at + 4, 4);
    world.ObjectAt(40)->PushIncoming(code, value);
  }
  world.Update();
  world.DispatchMessages();
  world.ClearMessages();
  for (int slot : kSlots) {
    CGameObject* o = world.ObjectAt(slot);
    if (!o || !o->GetPlan() || o->GetPlan()->index < 0 || o->GetPlan()->index >= o->planCount) std::abort();
  }
  const CAttachRecord* held = world.ObjectAt(6)->GetMotion()->attachment;
  if (held && held != m->carrier.attach.get()) std::abort();
  world.ObjectAt(6)->GetMotion()->attachment = nullptr;
  return 0;
}
