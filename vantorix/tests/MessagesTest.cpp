// The frame's messages, the objects' network rings and received state records: what
// is queued, when and in which order it is delivered, and what a peer's bad entry does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "net/NetSetup.h"
#include "net/Player.h"
#include "world/ObjectKinds.h"
#include "WorldTestFixture.h"

namespace {

// An object that writes down each message handled, then handles it as any object.
class Listener : public CGameObject {
 public:
  Listener(int slot, CObjectDef& d, std::vector<std::string>* log) : CGameObject(slot, d), heard(log) {}
  void HandleMessage(int message, int value, int third, int sender, int flag) override {
    heard->push_back(std::to_string(slot) + ":" + std::to_string(message) + "/" + std::to_string(value) + "/" +
                     std::to_string(sender) + "/" + std::to_string(flag));
    if (onMessage) onMessage(message);
    CGameObject::HandleMessage(message, value, third, sender, flag);
  }
  std::vector<std::string>* heard;
  std::function<void(int)> onMessage;
};

// A received state record, as the packet parsers queue it.
struct RecordBytes {
  NetStateRecord r;
  RecordBytes(int32_t plan = 255, int32_t behavior = 0) {
    r.plan = plan;
    r.behavior = behavior;
  }
  RecordBytes& Event1(int32_t code, int32_t value) { return r.event = code, r.eventValue = value, *this; }
  RecordBytes& Event2(int32_t code, int32_t value) {
    return r.secondEvent = code, r.secondEventValue = value, *this;
  }
  RecordBytes& Target(int32_t word) { return r.object = word, *this; }
  RecordBytes& Position(float x, float y, float z) {
    return r.position[0] = x, r.position[1] = y, r.position[2] = z, *this;
  }
};

// A network player position driving the object of a slot, filled as the receive
// thread fills it: under its queue lock.
struct SlotPlayer : CPlayer {
  explicit SlotPlayer(int objectSlot) : CPlayer(nullptr) { record.objectId = objectSlot; }
  bool PushState(const RecordBytes& state) {
    EnterCriticalSection(&queueLock);
    const bool pushed = CPlayer::PushState(state.r);
    LeaveCriticalSection(&queueLock);
    return pushed;
  }
};

class Messages : public WorldFolderTest {
 protected:
  void SetUp() override {
    WorldFolderTest::SetUp();
    PrepareForObjects();
    netStaticObjects = NetObjectList();
  }
  void TearDown() override {
    netStaticObjects = NetObjectList();
    for (auto& i : interactors) i->owner = nullptr;
    WorldFolderTest::TearDown();
  }
  Listener* MakeListener(int slot) {
    CObjectDef d = NullDefinition("listener");
    auto* o = new Listener(slot, d, &heard);
    world->AddObject(slot, o);
    world->Activate(slot);
    return o;
  }
  // An object on the given plans, started as a match starts it.
  CGameObject* MakePlanned(int slot, std::vector<std::string> plans) {
    CObjectDef d = NullDefinition("planned");
    d.planNames = std::move(plans);
    CGameObject* o = world->CreateObject(d, slot);
    o->CompilePlans();
    o->ChooseStartPlan();
    return o;
  }
  // A message interactor of the object for a message; its first field shows the
  // sender of its last firing.
  MsgInteractor* Listen(CGameObject* o, int message) {
    interactors.push_back(std::make_unique<MsgInteractor>());
    MsgInteractor* i = interactors.back().get();
    i->owner = o;
    i->secondField = message;
    i->firstField = -7;
    i->changeTarget = NO_BEH_CHANGE;
    i->state = 1;
    o->AddMessageInteractor(i);
    return i;
  }
  void Frame() {
    world->runState = 1;
    world->Update();
  }
  std::vector<std::string> heard;
  std::vector<std::unique_ptr<MsgInteractor>> interactors;
};

TEST_F(Messages, PostedMessagesWaitForTheFrameEndAndKeepTheirOrder) {
  Listener* a = MakeListener(40);
  Listener* b = MakeListener(41);
  Listen(a, 30);
  Listen(b, 31);
  a->PostMessage2(30, 1, 41);
  b->PostMessage1(31, 2);
  a->PostMessage(30, 3, 41, 0);
  b->PostMessage1(30, 9);  // b does not listen to 30: dropped at once
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(world->MessagesToProcess.count, 3);
  // One handled message posts another: it is delivered in the same pass.
  a->onMessage = [&](int message) {
    if (message == 30 && heard.size() == 1) b->PostMessage2(31, 5, 40);
  };
  Frame();
  EXPECT_EQ(heard, (std::vector<std::string>{"40:30/1/41/0", "41:31/2/102/0", "40:30/3/41/0", "41:31/5/40/0"}));
  EXPECT_EQ(world->MessagesToProcess.count, 0);
  heard.clear();
  Frame();
  EXPECT_TRUE(heard.empty());
}

TEST_F(Messages, MaskPicksTheInteractorAndNetworkDrivenObjectsHearOnlyThePeer) {
  Listener* a = MakeListener(40);
  MsgInteractor* first = Listen(a, 30);
  MsgInteractor* second = Listen(a, 31);
  EXPECT_EQ(a->messageMask[30], 1);
  EXPECT_EQ(a->messageMask[31], 2);
  EXPECT_EQ(second->number, 2);
  a->HandleMessage(31, 0, -1, 12, 0);
  EXPECT_EQ(second->firstField, 12);
  EXPECT_EQ(first->firstField, -7);
  // An interactor left alone by the timeouts does not fire.
  second->state = -1;
  a->HandleMessage(31, 0, -1, 13, 0);
  EXPECT_EQ(second->firstField, 12);
  // Driven by network state: a local message is queued but does not fire.
  a->controlMode = 3;
  a->PostMessage2(30, 0, 14);
  EXPECT_EQ(world->MessagesToProcess.count, 1);
  Frame();
  EXPECT_EQ(first->firstField, -7);
  a->HandleMessage(30, 0, -1, 15, 1);
  EXPECT_EQ(first->firstField, 15);
  // Cleared: nothing listens.
  a->ClearMessageInteractors();
  EXPECT_EQ(a->messageInteractorCount, 1);
  a->PostMessage1(30, 0);
  EXPECT_EQ(world->MessagesToProcess.count, 0);
}

TEST_F(Messages, AHandlerOfTheBehaviourChangeDoesNotFireItselfForEver) {
  Listener* a = MakeListener(40);
  MsgInteractor* changed = Listen(a, 57);
  changed->changeTarget = 0;  // its firing changes behaviour, which hands 57 to the owner
  a->HandleMessage(57, 0, -1, 40, 0);
  EXPECT_EQ(changed->firstField, 40);
  // Once the firing is over, 57 is heard again.
  a->HandleMessage(57, 0, -1, 41, 0);
  EXPECT_EQ(changed->firstField, 41);
}

TEST_F(Messages, FrameListHolds1024AndOverflowEndsTheProgram) {
  Listener* a = MakeListener(40);
  Listen(a, 30);
  for (int i = 0; i < 1024; ++i) a->PostMessage1(30, i);
  EXPECT_EQ(world->MessagesToProcess.count, 1024);
  EXPECT_TRUE(BoxTexts().empty());
  a->PostMessage1(30, 1024);
  EXPECT_EQ(FirstBox(), "Overflow of Sceneman MessagesToProcess array!  Do enlarge.");
  EXPECT_EQ(world->MessagesToProcess.count, 1024);
  EXPECT_FALSE(world->QueueMessage(40, 30, 0, 102, 0));
}

TEST_F(Messages, IdsOutsideTheTableAndTooManyInteractorsAreRefused) {
  Listener* a = MakeListener(40);
  for (int m : {-1, 122, 5000}) {
    SCOPED_TRACE(m);
    a->PostMessage1(m, 0);
    a->HandleMessage(m, 0, -1, 102, 1);
    Listen(a, m);  // an interactor of no message is not entered
  }
  EXPECT_EQ(world->MessagesToProcess.count, 0);
  EXPECT_EQ(a->messageInteractorCount, 1);
  for (int i = 0; i < 49; ++i) Listen(a, i);
  EXPECT_EQ(a->messageInteractorCount, 50);
  EXPECT_TRUE(BoxTexts().empty());
  Listen(a, 60);
  EXPECT_EQ(a->messageInteractorCount, 50);
  EXPECT_EQ(a->messageMask[60], 0);
  EXPECT_EQ(FirstBox(), "Too many message interactors for listener!");
}

TEST_F(Messages, RingsKeepTheirLimits) {
  Listener* a = MakeListener(40);
  int32_t code = 0, value = 0;
  EXPECT_FALSE(a->TakeNetMessage(code, value));
  EXPECT_EQ(code, -1);
  EXPECT_EQ(value, -1);
  for (int i = 0; i < 150; ++i) EXPECT_TRUE(a->QueueNetMessage(i, 10 * i));
  EXPECT_FALSE(a->QueueNetMessage(150, 1500));  // the 151st pending event is lost
  ASSERT_TRUE(a->TakeNetMessage(code, value));
  EXPECT_EQ(code, 0);
  // The incoming ring keeps the newest 150.
  for (int i = 0; i < 160; ++i) a->PushIncoming(i, i);
  EXPECT_EQ(a->incoming.count, 150);
  ASSERT_TRUE(a->TakeIncoming(code, value));
  EXPECT_EQ(code, 10);
  // The packet builder takes from the first listed object that has an event.
  Listener* b = MakeListener(41);
  b->QueueNetMessage(-9, 99);
  netStaticObjects.count = 2;
  netStaticObjects.slots[0] = 41;
  netStaticObjects.slots[1] = 40;
  EXPECT_EQ(TakeNextNetMessage(code, value), 1);
  EXPECT_EQ(code, -9);
  EXPECT_EQ(TakeNextNetMessage(code, value), 2);
  EXPECT_EQ(code, 1);
}

TEST_F(Messages, LocallySimulatedNetworkObjectEchoesWhatItHandles) {
  Listener* a = MakeListener(40);
  Listen(a, 30);
  SlotPlayer player(40);
  a->GetMotion()->networkPlayer = &player;
  EXPECT_EQ(a->GetNetLock(), &player.queueLock);
  a->PostMessage2(30, 77, 5);
  Frame();
  int32_t code, value;
  ASSERT_TRUE(a->TakeNetMessage(code, value));
  EXPECT_EQ(static_cast<uint32_t>(code), PackMessageData(30, 5, 0xFF));
  EXPECT_EQ(value, 77);
  // A message that came from the network is not sent back.
  a->HandleMessage(30, 1, -1, 5, 1);
  EXPECT_FALSE(a->TakeNetMessage(code, value));
  a->GetMotion()->networkPlayer = nullptr;
}

TEST_F(Messages, StateRecordsMoveTheObjectAndDeliverTheirEventsAtTheFrameEnd) {
  Listener* a = MakeListener(40);
  MsgInteractor* hears = Listen(a, 30);
  SlotPlayer player(40);
  a->GetMotion()->networkPlayer = &player;
  a->controlMode = 3;
  EXPECT_FALSE(a->ApplyNetState());
  // Plan byte 255: no plan change, but the object moves and the event arrives.
  RecordBytes r;
  r.Event1(static_cast<int32_t>(PackMessageData(30, 9, 2)), 55).Position(1, 2, 3);
  ASSERT_TRUE(player.PushState(r));
  Frame();
  EXPECT_EQ(a->GetMotion()->networkPosition, (CVector{1, 2, 3}));
  EXPECT_EQ(a->GetMotion()->networkFlag, 1);
  EXPECT_EQ(hears->firstField, 9);
  EXPECT_EQ(heard, (std::vector<std::string>{"40:30/55/9/1"}));
  a->GetMotion()->networkPlayer = nullptr;
}

TEST_F(Messages, PlanAndBehaviourChangesFromThePeer) {
  CGameObject* o = MakePlanned(40, {"Goal", "Rok"});
  ASSERT_NE(o->GetPlan(), nullptr);
  SlotPlayer player(40);
  o->GetMotion()->networkPlayer = &player;
  o->controlMode = 3;
  struct Case {
    const char* what;
    int32_t plan, behavior;
    int expectPlan, expectBehavior;
  } cases[] = {
      {"a change of plan", 1, 1, 1, 1},
      {"the same plan and behaviour", 1, 1, 1, 1},
      {"an unknown plan is dropped", 7, 0, 1, 1},
      {"an unknown behaviour is dropped", 1, 9, 1, 1},
      {"back to the first plan", 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordBytes r(c.plan, c.behavior);
    ASSERT_TRUE(player.PushState(r));
    Frame();
    EXPECT_EQ(o->GetPlan()->index, c.expectPlan);
    EXPECT_EQ(o->GetPlan()->currentIndex, c.expectBehavior);
  }
  o->GetMotion()->networkPlayer = nullptr;
}

TEST_F(Messages, StaticObjectsPlayerAddressesSlotsAndDropsBadEntries) {
  CGameObject* god = MakePlanned(23, {"God"});
  CGameObject* goal = MakePlanned(7, {"Goal"});
  Listener* l = MakeListener(40);
  MsgInteractor* hears = Listen(l, 30);
  Frame();  // both plans answer their start: behaviour 1
  ASSERT_EQ(goal->GetPlan()->currentIndex, 1);
  SlotPlayer player(23);
  god->GetMotion()->networkPlayer = &player;
  god->controlMode = 3;
  goal->controlMode = 3;
  l->GetMotion()->networkPlayer = &player;
  goal->GetMotion()->networkPlayer = &player;
  // The goal is static object 0: its nibble asks for behaviour 0.
  netStaticObjects.count = 60;  // more than a record holds nibbles for
  for (int i = 0; i < 60; ++i) netStaticObjects.slots[i] = i == 0 ? 7 : 101;
  RecordBytes r(0, 0);
  r.r.nibbles[0] = 0x10;  // object 0: behaviour 0, object 1: 1
  // Event 1 to slot 40, event 2 to slot 200: outside the table, dropped.
  r.Event1(static_cast<int32_t>(PackMessageData(30, 3, 0xFF)), 1).Event2(static_cast<int32_t>(PackMessageData(30, 4, 0xFF)), 2);
  r.Target(40 << 16 | 200 << 24);
  ASSERT_TRUE(player.PushState(r));
  // A peer's message outside 0-121, an interactor event for no interactor.
  RecordBytes bad(255, 0);
  bad.Event1(static_cast<int32_t>(PackMessageData(0x7000, 3, 0xFF)), 1).Target(40 << 16);
  ASSERT_TRUE(player.PushState(bad));
  RecordBytes event(255, 0);
  event.Event1(static_cast<int32_t>(PackNetEvent(5, 1, 2, 0)), 1).Target(40 << 16);
  ASSERT_TRUE(player.PushState(event));
  Frame();
  EXPECT_EQ(goal->GetPlan()->currentIndex, 0);
  EXPECT_EQ(hears->firstField, 3);
  EXPECT_EQ(heard, (std::vector<std::string>{"40:30/1/3/1"}));
  god->GetMotion()->networkPlayer = nullptr;
  goal->GetMotion()->networkPlayer = nullptr;
  l->GetMotion()->networkPlayer = nullptr;
}

TEST_F(Messages, RokCarrierFromTheRoksPlayer) {
  CObjectDef d = NullDefinition("rok", kTypeRok);
  CGameObject* rok = world->CreateObject(d, 6);
  SlotPlayer player(6);
  rok->GetMotion()->networkPlayer = &player;
  rok->controlMode = 3;
  // Carrier 2 is object 1's bubble 4, which holds an attach record.
  CBoundBubble scoop;
  scoop.attach = std::make_unique<CAttachRecord>();
  scoop.attach->slot = 1;
  world->bubbleTable[4] = &scoop;
  RecordBytes held;
  held.Target(2 << 16);
  ASSERT_TRUE(player.PushState(held));
  EXPECT_TRUE(rok->ApplyNetState());
  EXPECT_EQ(rok->GetMotion()->attachment, scoop.attach.get());
  RecordBytes free;
  ASSERT_TRUE(player.PushState(free));
  rok->ApplyNetState();
  EXPECT_EQ(rok->GetMotion()->attachment, nullptr);
  world->bubbleTable[4] = nullptr;
  ASSERT_TRUE(player.PushState(held));
  rok->ApplyNetState();
  EXPECT_EQ(FirstBox(), "ERROR: GetColObjPtr: NULL Pointer\\n");
  rok->GetMotion()->networkPlayer = nullptr;
}

TEST_F(Messages, RecordsFromAReceiveThreadArriveWholeAndInOrder) {
  Listener* a = MakeListener(40);
  SlotPlayer player(40);
  a->GetMotion()->networkPlayer = &player;
  a->controlMode = 3;
  constexpr int kRecords = 2000;
  std::thread receiver([&] {
    for (int i = 1; i <= kRecords; ++i) {
      RecordBytes r;
      r.Position(static_cast<float>(i), static_cast<float>(-i), static_cast<float>(2 * i));
      for (;;) {  // waits for room, so that none is dropped
        EnterCriticalSection(&player.queueLock);
        const bool room = player.ringCount < CPlayer::kRingSize;
        if (room) player.CPlayer::PushState(r.r);
        LeaveCriticalSection(&player.queueLock);
        if (room) break;
        std::this_thread::yield();
      }
    }
  });
  float last = 0;
  while (last < kRecords) {
    if (!a->ApplyNetState()) {
      std::this_thread::yield();
      continue;
    }
    const CVector& p = a->GetMotion()->networkPosition;
    ASSERT_GT(p.x, last);
    ASSERT_EQ(p.y, -p.x);
    ASSERT_EQ(p.z, 2 * p.x);
    last = p.x;
  }
  receiver.join();
  a->GetMotion()->networkPlayer = nullptr;
}

}  // namespace
