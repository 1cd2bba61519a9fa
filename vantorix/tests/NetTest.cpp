// Network play: the bytes of every message, the parsing of received ones into state
// records, the player positions with their ring and receive thread, and the session
// with its peers, positions and hand-over of a departed machine's positions; at the
// end two sessions play over the host's DirectPlay on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/dplay.h"
#include "host/host.h"
#include "host/mmsystem.h"
#include "host/testports.h"
#include "net/NetSession.h"
#include "net/NetSetup.h"
#include "net/Packet.h"
#include "net/Player.h"
#include "world/GameObject.h"
#include "world/Motion.h"
#include "world/ObjectDef.h"
#include "DeveloperDialogsScript.h"
#include "NetPlaySteps.h"
#include "WorldTestFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The fake's CreatePlayer hands out this id for the machine's own carrier, while kPeer is the
// sender id of the other machine. The two must differ, because a message from the own carrier is
// passed over as the machine's own broadcast.
constexpr DPID kOwnCarrier = 300;
constexpr DPID kPeer = 400;

// Encodes with PutNetFloat, so an expected message written with it pins the order and number of
// the fields. Each value takes four bytes: a position is 12 bytes, and a position with a velocity
// is 24.
Bytes FloatBytes(std::initializer_list<float> values) {
  Bytes b;
  for (float f : values) {
    uint8_t at[4];
    PutNetFloat(at, f);
    b.insert(b.end(), at, at + 4);
  }
  return b;
}

// Lets a case spell a message as header bytes followed by encoded fields, as in Cat({{7, 2},
// FloatBytes(...)}), where 7 is the message type and 2 the position it speaks for.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The integer counterpart of FloatBytes. Negative values such as the event number -2 go through
// the same four bytes.
Bytes IntBytes(int32_t v) {
  uint8_t at[4];
  PutNetInt(at, v);
  return Bytes(at, at + 4);
}

// The session's DirectPlay as a recorder of what is sent and a queue of what arrives;
// the receive thread's drains are counted so that a test can wait for one.
class RecordingDirectPlay final : public IDirectPlay {
 public:
  // One record serves both directions. For an arriving message the to field is filled with 0 and
  // Receive does not look at it.
  struct Sent {
    DPID from, to;
    Bytes bytes;
  };

  HRESULT QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
  // The counts are constant and nothing is freed, because the fixture holds this object as a
  // member. It has to outlive each session that releases it, and some tests run several sessions
  // on it one after another.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Close() override { return DP_OK; }
  // Every call gives the same id and a new manual-reset event, which stays signalled until
  // somebody resets it. The event is also kept here so that DeliverToThread can wake the receive
  // thread through it.
  HRESULT CreatePlayer(LPDPID id, LPSTR, LPSTR, LPHANDLE event) override {
    *id = kOwnCarrier;
    *event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::lock_guard<std::mutex> g(lock);
    // The parameter hides the member of the same name, so this-> is needed to store the handle in
    // the object.
    this->event = *event;
    return DP_OK;
  }
  // Records the id without checking it, which lets the shutdown test assert both which player was
  // destroyed and that it happened once.
  HRESULT DestroyPlayer(DPID id) override {
    destroyed.push_back(id);
    return DP_OK;
  }
  HRESULT EnumPlayers(DWORD, LPDPENUMPLAYERSCALLBACK, LPVOID, DWORD) override { return DP_OK; }
  HRESULT EnumSessions(LPDPSESSIONDESC, DWORD, LPDPENUMSESSIONSCALLBACK, LPVOID, DWORD) override { return DP_OK; }
  HRESULT GetMessageCount(DPID, LPDWORD count) override {
    std::lock_guard<std::mutex> g(lock);
    *count = static_cast<DWORD>(inbox.size());
    return DP_OK;
  }
  HRESULT Open(LPDPSESSIONDESC) override { return openResult; }
  // Follows DirectPlay's contract: no message, a buffer too small, or a message copied out and
  // removed. The lock is held throughout, so a test thread can queue messages while the receive
  // thread takes them.
  HRESULT Receive(LPDPID from, LPDPID, DWORD, LPVOID data, LPDWORD size) override {
    std::unique_lock<std::mutex> g(lock);
    if (inbox.empty()) {
      // Only a call that finds the queue empty counts as a drain. The count and the wake-up happen
      // under the lock, so DeliverToThread cannot miss them between its check and its wait.
      ++drains;
      changed.notify_all();
      return DPERR_NOMESSAGES;
    }
    Sent& m = inbox.front();
    // A message larger than the buffer stays at the front and only its size is reported, so a
    // receiver that simply called again with the same buffer would meet it again. The 300-byte
    // message of the receive thread test takes this path.
    if (*size < m.bytes.size()) {
      *size = static_cast<DWORD>(m.bytes.size());
      return DPERR_BUFFERTOOSMALL;
    }
    *from = m.from;
    *size = static_cast<DWORD>(m.bytes.size());
    std::memcpy(data, m.bytes.data(), m.bytes.size());
    inbox.pop_front();
    return DP_OK;
  }
  // The bytes are copied because the buffer belongs to the caller. A send that is told to fail is
  // recorded as well, so TakeSent shows what was attempted, not what was delivered.
  HRESULT Send(DPID from, DPID to, DWORD, LPVOID data, DWORD size) override {
    std::lock_guard<std::mutex> g(lock);
    auto* b = static_cast<uint8_t*>(data);
    sent.push_back({from, to, Bytes(b, b + size)});
    return failSends ? DPERR_NOCONNECTION : DP_OK;
  }

  // Only queues the message and does not signal the event. Without a receive thread the fixture's
  // own Arrive makes the carrier read it; with one, DeliverToThread has to follow.
  void Arrive(DPID from, const Bytes& bytes) {
    std::lock_guard<std::mutex> g(lock);
    inbox.push_back({from, 0, bytes});
  }
  // Hands what arrived to the receive thread and waits until it has taken all of it.
  void DeliverToThread() {
    std::unique_lock<std::mutex> g(lock);
    // Read under the lock and before the event is set, so that a drain counted from here on is
    // known to be a new one.
    const int before = drains;
    SetEvent(event);
    // An empty queue is not enough to wait for: the last message is removed before its receiver
    // has done anything with it. The further drain comes from a later Receive call that found
    // nothing. The wait gives up the lock meanwhile, without which Receive could not run.
    changed.wait(g, [&] { return drains > before && inbox.empty(); });
  }
  // Empties the record as it returns it, so each call yields what was sent since the previous one.
  // Tests also call it just to discard the messages of their preparation.
  std::vector<Sent> TakeSent() {
    std::lock_guard<std::mutex> g(lock);
    std::vector<Sent> s;
    s.swap(sent);
    return s;
  }

  // Guards inbox, sent, event and drains, which the test and the carrier's receive thread both
  // touch.
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Sent> inbox;
  std::vector<Sent> sent;
  std::vector<DPID> destroyed;
  HANDLE event = nullptr;
  int drains = 0;
  bool failSends = false;
  HRESULT openResult = DP_OK;
};

using netplay::NameField;

// Holds a world prepared for objects and one session over the recording DirectPlay. No receive
// thread runs unless a test calls StartPacketCarrier; until then messages are taken on the test's
// own thread, so their results can be checked at once.
class Net : public WorldFolderTest {
 protected:
  void SetUp() override {
    WorldFolderTest::SetUp();
    PrepareForObjects();
    // The list is a global that tests fill by hand, so it is reset here and again in TearDown; a
    // count left behind would change how many nibble bytes a static event needs.
    netStaticObjects = NetObjectList();
    session = new CDirectPlay(nullptr, &dp);
    ASSERT_NE(session->players[0], nullptr);
  }
  // The session ends before the world goes, while the objects whose networkPlayer points at its
  // players still exist. A test that ends the session itself must clear or replace the pointer, or
  // Shutdown would be called on it a second time.
  void TearDown() override {
    if (session) session->Shutdown();
    NetSetupState.started = 0;
    netStaticObjects = NetObjectList();
    WorldFolderTest::TearDown();
  }
  // Tests create an object before they register the position that plays it, because registering is
  // what links the object to its CPlayer. The object is also activated, since an inactive one is
  // left out of the list of networked objects.
  CGameObject* MakeObject(int slot) {
    CObjectDef d = NullDefinition("net");
    CGameObject* o = world->CreateObject(d, slot);
    world->Activate(slot);
    return o;
  }
  // This machine as the host with its carrier id known, a peer whose lead is at
  // position 1, and the host's own lead at position 2.
  void HostWithPeer() {
    // The session is opened first because the role it sets decides which flags are accepted: as
    // host it takes its own 0xD2, whose top bit marks the host, and a peer's 0x51, which lacks
    // that bit.
    ASSERT_EQ(session->Open(CDirectPlay::kCreateSession, nullptr), 1);
    // Set by hand because StartPacketCarrier is not called here. With no carrier id each Send
    // fails with a report and nothing reaches DirectPlay.
    session->players[kCarrierPosition]->record.playerId = kOwnCarrier;
    MakeObject(0);
    MakeObject(1);
    // The low four bits of the flag byte are the position: 0xD2 is position 2 and 0x51 position 1.
    // Positions are not object slots: position 2 plays the object in slot 0, position 1 the one in
    // slot 1 and position 4 the one in slot 2.
    ASSERT_EQ(session->CreatePlayer(0xD2, reinterpret_cast<const char*>(NameField(0xD2, "Ann").data())), 1);
    ASSERT_EQ(session->AddPlayer(kPeer, reinterpret_cast<const char*>(NameField(0x51, "Bob").data())), 1);
  }
  // Hands a message to the carrier as DirectPlay would and lets it take it.
  void Arrive(DPID from, const Bytes& bytes) {
    // Queues one message and has the carrier read it on this thread. DP_OK is expected for
    // malformed messages too: they are reported and dropped, but the read itself succeeds.
    dp.Arrive(from, bytes);
    EXPECT_EQ(session->players[kCarrierPosition]->Receive(), DP_OK);
  }
  std::vector<NetStateRecord> Ring(int position) {
    std::vector<NetStateRecord> all;
    CPlayer* p = session->players[position];
    // The ring is shared with the receive thread, so its lock is held over the whole emptying. The
    // records are copied out, and a second call returns just what was pushed after the first.
    EnterCriticalSection(&p->queueLock);
    while (NetStateRecord* r = p->PopState()) all.push_back(*r);
    LeaveCriticalSection(&p->queueLock);
    return all;
  }
  // The boxes shown since the last call.
  std::vector<std::string> NewBoxes() {
    // Box texts accumulate over the test, so the count already seen marks where the new ones
    // begin. The min keeps the start inside the list should it ever be shorter than that count.
    std::vector<std::string> all = BoxTexts();
    std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(seenBoxes, all.size())), all.end());
    seenBoxes = all.size();
    return fresh;
  }
  RecordingDirectPlay dp;
  CDirectPlay* session = nullptr;
  size_t seenBoxes = 0;
};

// ---- building

TEST_F(Net, MovementGoesOutAsMoveThenPositionThenNothing) {
  // The cases run in order on one session, and each is judged against what the one before it sent.
  // The first gives a MOVE of 2 + 12 + 12 = 26 bytes, the second changes only z and gives a
  // POSITION of 14, and the third repeats that position and sends nothing.
  HostWithPeer();
  ASSERT_EQ(session->AddDPID(kPeer), 1);
  // Update does the work of a frame only in a started game; before that it returns 0.
  NetSetupState.started = 1;
  CMotion* m = world->ObjectAt(0)->GetMotion();
  m->position = {4, 5, 6};
  m->velocityPerSecond = {1, 2, 3};
  struct Case {
    const char* what;
    CVector position;
    Bytes expect;  // empty: nothing is sent
  } cases[] = {
      {"a moving dromer", {4, 5, 6}, Cat({{7, 2}, FloatBytes({4, 5, 6}), FloatBytes({1, 2, 3})})},
      {"only the position changed", {4, 5, 7}, Cat({{8, 2}, FloatBytes({4, 5, 7})})},
      {"at rest", {4, 5, 7}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m->position = c.position;
    EXPECT_EQ(session->Update(), 1);
    std::vector<RecordingDirectPlay::Sent> sent = dp.TakeSent();
    if (c.expect.empty()) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);  // once to the one remote lead, from the carrier
    EXPECT_EQ(sent[0].from, kOwnCarrier);
    EXPECT_EQ(sent[0].to, kPeer);
    EXPECT_EQ(sent[0].bytes, c.expect);
  }
}

TEST_F(Net, TheBallSendsAMovingEventEveryFrameWithItsCarrier) {
  // Unlike a dromer at rest, the ball is sent in both frames although it does not move. Its
  // message is 30 bytes: the 29 of a MOVING_EVENT without events, then the slot of whoever holds
  // it, here 3, or 255 when nobody does.
  HostWithPeer();
  MakeObject(kBallSlot);
  ASSERT_EQ(session->CreatePlayer(0x87, reinterpret_cast<const char*>(NameField(0x87, "Rok").data())), 1);
  NetSetupState.started = 1;
  CMotion* ball = world->ObjectAt(kBallSlot)->GetMotion();
  CAttachRecord held;
  held.slot = 3;
  for (CAttachRecord* carrier : {static_cast<CAttachRecord*>(nullptr), &held}) {
    ball->attachment = carrier;
    session->Update();
    std::vector<RecordingDirectPlay::Sent> sent = dp.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes expect = Cat({{9, 7, 0, 0}, FloatBytes({0, 0, 0, 0, 0, 0}), {0, static_cast<uint8_t>(carrier ? 3 : 255)}});
    EXPECT_EQ(sent[0].bytes, expect);
    EXPECT_EQ(sent[0].bytes.size(), 30u);
  }
  // The motion must not keep the address of held, a local that ends with this test, while the
  // world is taken down only afterwards.
  ball->attachment = nullptr;
}

TEST_F(Net, PendingEventsGoOutTwentyEightAMessage) {
  // A MOVING_EVENT has 29 bytes before its events, the last of them the count at offset 28, and 8
  // bytes for each event. 28 events make 29 + 224 = 253 bytes and a 29th would make 261, so 40
  // events go out as 28 in the first frame and 12 in the second.
  HostWithPeer();
  NetSetupState.started = 1;
  CGameObject* dromer = world->ObjectAt(0);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(dromer->QueueNetMessage(1000 + i, i));
  session->Update();
  session->Update();
  session->Update();
  std::vector<RecordingDirectPlay::Sent> sent = dp.TakeSent();
  ASSERT_EQ(sent.size(), 2u);  // the third frame has nothing left to say
  EXPECT_EQ(sent[0].bytes.size(), 253u);
  EXPECT_EQ(sent[0].bytes[28], 28);
  EXPECT_EQ(sent[1].bytes.size(), 29u + 8 * 12);
  EXPECT_EQ(sent[1].bytes[28], 12);
  // Checking the first event of the first message and the last event of the second shows that the
  // queue is sent in the order it was filled, across the split.
  Bytes first = Cat({IntBytes(1000), IntBytes(0)}), last = Cat({IntBytes(1039), IntBytes(39)});
  EXPECT_EQ(Bytes(sent[0].bytes.begin() + 29, sent[0].bytes.begin() + 37), first);
  EXPECT_EQ(Bytes(sent[1].bytes.end() - 8, sent[1].bytes.end()), last);
}

TEST_F(Net, APlanChangeIsSentAsOneEvent) {
  HostWithPeer();
  NetSetupState.started = 1;
  // The position is registered before SetPlan is called, so the plan changes on an object that is
  // already networked. That change alone has to produce a message, as nothing moves.
  CObjectDef d = NullDefinition("planned");
  d.planNames = {"Goal", "Rok"};
  CGameObject* planned = world->CreateObject(d, 2);
  planned->CompilePlans();
  planned->ChooseStartPlan();
  ASSERT_NE(planned->GetPlan(), nullptr);
  ASSERT_EQ(session->CreatePlayer(0x84, reinterpret_cast<const char*>(NameField(0x84, "Mate").data())), 1);
  planned->SetPlan(1);
  const Plan* plan = planned->GetPlan();
  session->Update();
  std::vector<RecordingDirectPlay::Sent> sent = dp.TakeSent();
  ASSERT_EQ(sent.size(), 1u);  // the dromer of position 2 is at rest
  const Bytes& b = sent[0].bytes;
  ASSERT_EQ(b.size(), 37u);
  EXPECT_EQ(b[0], kNetMovingEvent);
  EXPECT_EQ(b[1], 4);
  const auto planIndex = static_cast<uint8_t>(plan->index), behavior = static_cast<uint8_t>(plan->currentIndex);
  EXPECT_EQ(planIndex, 1);
  EXPECT_EQ(b[2], planIndex);
  EXPECT_EQ(b[3], behavior);
  EXPECT_EQ(b[28], 1);
  // The change travels as event -2 whose value packs the plan index into the upper half and the
  // behaviour into the lower: plan 1 with behaviour 0 would be 65536. The same two numbers also
  // stand in bytes 2 and 3.
  EXPECT_EQ(Bytes(b.begin() + 29, b.end()), Cat({IntBytes(-2), IntBytes(planIndex << 16 | behavior)}));
  session->Update();
  EXPECT_TRUE(dp.TakeSent().empty());  // sent once
}

TEST_F(Net, StaticEventsSplitPastTwoHundredFortySevenBytesUnderTheSameNibbles) {
  // With 30 listed objects the header is 2 bytes plus 15 bytes of nibbles, half a byte an object,
  // and each event adds 9: a slot byte and two integers. After 25 events the message has 17 + 225
  // = 242 bytes; the 26th brings it to 251, past the limit, and the other two events go into a
  // second message.
  HostWithPeer();
  MakeObject(kRefereeSlot);
  netStaticObjects.count = 30;
  for (int i = 0; i < 30; ++i) netStaticObjects.slots[i] = 40 + i;
  for (int i = 0; i < 30; ++i) MakeObject(40 + i);
  ASSERT_EQ(session->CreatePlayer(0x88, reinterpret_cast<const char*>(NameField(0x88, "Ref").data())), 1);
  // Registering position 8 links each listed static object to that one player. The list and the
  // objects therefore have to be in place before CreatePlayer is called.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(world->ObjectAt(40 + i)->GetMotion()->networkPlayer, session->players[8]);
  NetSetupState.started = 1;
  // 26 events of the first listed object, then 2 of the last.
  for (int i = 0; i < 26; ++i) world->ObjectAt(40)->QueueNetMessage(i, -i);
  world->ObjectAt(69)->QueueNetMessage(77, 1);
  world->ObjectAt(69)->QueueNetMessage(78, 2);
  session->Update();
  std::vector<RecordingDirectPlay::Sent> sent = dp.TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].bytes.size(), 17u + 9 * 26);
  EXPECT_EQ(sent[0].bytes[0], kNetStaticEvent);
  EXPECT_EQ(sent[0].bytes[1], 26);
  EXPECT_EQ(sent[1].bytes.size(), 17u + 9 * 2);
  EXPECT_EQ(sent[1].bytes[1], 2);
  // Both messages repeat the full block of nibbles, so the receiver can read either of them
  // without the other.
  EXPECT_EQ(Bytes(sent[0].bytes.begin() + 2, sent[0].bytes.begin() + 17),
            Bytes(sent[1].bytes.begin() + 2, sent[1].bytes.begin() + 17));
  EXPECT_EQ(Bytes(sent[0].bytes.begin() + 17, sent[0].bytes.begin() + 26), Cat({{40}, IntBytes(0), IntBytes(0)}));
  EXPECT_EQ(Bytes(sent[1].bytes.end() - 9, sent[1].bytes.end()), Cat({{69}, IntBytes(78), IntBytes(2)}));
}

TEST_F(Net, SetupMessagesGoFromTheCarrierToTheirPlayers) {
  HostWithPeer();
  // REQUEST, READY, START and ADD_NAME go to id 0, which addresses all players, while ACCEPT and
  // REJECT go to the one peer that asked. The second byte is the position meant: the one asked for
  // or answered, or the sender's own 2 in READY and START.
  CPlayer* own = session->lead;
  own->SendRequest(3);
  own->SendAccept(kPeer, 1);
  own->SendReject(kPeer, 4);
  own->SendReady();
  own->SendStart();
  own->SendAddName(2, reinterpret_cast<const char*>(NameField(0xD2, "Ann").data()));
  std::vector<RecordingDirectPlay::Sent> sent = dp.TakeSent();
  ASSERT_EQ(sent.size(), 6u);
  struct Case {
    DPID to;
    Bytes bytes;
  } expect[] = {{0, {1, 3}}, {kPeer, {2, 1}}, {kPeer, {3, 4}}, {0, {5, 2}}, {0, {6, 2}},
                {0, Cat({{4, 2}, NameField(0xD2, "Ann")})}};
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].from, kOwnCarrier);
    EXPECT_EQ(sent[i].to, expect[i].to);
    EXPECT_EQ(sent[i].bytes, expect[i].bytes);
  }
  // Two header bytes and the 64-byte name field; an ADD_NAME of another length is rejected by the
  // receiver.
  EXPECT_EQ(sent[5].bytes.size(), 66u);
}

// Every send says so: the first in a box, the next ones in the log.
TEST_F(Net, WithoutACarrierEverySendFailsAndSaysSo) {
  // The session is neither opened nor given a carrier id, and the message itself is a well-formed
  // READY, so the missing carrier is the one reason to fail. The code expected below is E_FAIL.
  CPlayer* p = session->players[2];
  uint8_t message[2] = {5, 2};
  EXPECT_EQ(p->Send(0, message, 2), static_cast<HRESULT>(0x80004005));
  EXPECT_EQ(p->Send(0, message, 2), static_cast<HRESULT>(0x80004005));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Attempting to do a Send() without a MSDP player\\n"}));
  EXPECT_EQ(host::LogLines().back(), "network report not shown again: \"Attempting to do a Send() without a MSDP player\\n\"");
  EXPECT_TRUE(dp.TakeSent().empty());
}

TEST_F(Net, AFailedSendTreatsThePeerAsGone) {
  HostWithPeer();
  ASSERT_EQ(session->AddDPID(kPeer), 1);
  dp.TakeSent();
  // From here on each send returns DPERR_NOCONNECTION. Nothing else tells the session about the
  // departure: the failed ACCEPT alone must remove the id and mark the peer's position as dropped.
  // Handing the position over is left to a later Update.
  dp.failSends = true;
  session->lead->SendAccept(kPeer, 1);
  EXPECT_EQ(session->playerIdCount, 0);
  EXPECT_EQ(NetSetupState.peers.load(), 0);
  EXPECT_EQ(session->players[1]->record.dropped, 1);
  EXPECT_EQ(session->players[1]->record.playerId, -1);
  EXPECT_EQ(session->dropped, 1);
}

// The frame's own send may be the first to find the last peer gone, before its
// departure reaches the receive thread: its position is still handed over, one frame
// later, and only then does the session end.
TEST_F(Net, AFrameWhoseSendFindsTheLastPeerGoneHandsItsPositionOverBeforeTheSessionEnds) {
  HostWithPeer();
  ASSERT_EQ(session->AddDPID(kPeer), 1);
  NetSetupState.started = 1;
  CGameObject* peersDromer = world->ObjectAt(1);
  peersDromer->ChooseStartPlan();  // played from the peer's machine: its states drive it
  ASSERT_EQ(peersDromer->GetControlMode(), 3);
  // Gives the own dromer something new to send. At rest it would send nothing, and the frame would
  // not find out that the peer is gone.
  world->ObjectAt(0)->GetMotion()->position = {4, 5, 6};
  dp.failSends = true;
  // This frame only marks position 1 as dropped and still returns non-zero. The next one clears
  // the mark, makes the position local, which turns the dromer's control mode from 3 to 1, and
  // then returns 0 because no peer is left.
  EXPECT_NE(session->Update(), 0);
  EXPECT_EQ(session->playerIdCount, 0);
  EXPECT_EQ(session->players[1]->record.dropped, 1);
  EXPECT_EQ(session->Update(), 0);
  EXPECT_EQ(session->players[1]->record.remote, 0);
  EXPECT_EQ(session->players[1]->record.dropped, 0);
  EXPECT_EQ(peersDromer->controlMode, 1);
}

// ---- parsing

TEST_F(Net, ReceivedMovementBecomesStateRecords) {
  // The four messages yield five records in one ring, because a MOVING_EVENT gives a record for
  // each of its events and a single one when it has none. Later messages build on earlier ones:
  // the POSITION repeats the velocity of the MOVE before it.
  HostWithPeer();
  MakeObject(kBallSlot);
  ASSERT_EQ(session->AddPlayer(kPeer, reinterpret_cast<const char*>(NameField(0x07, "Rok").data())), 1);
  Arrive(kPeer, Cat({{7, 1}, FloatBytes({1, 2, 3}), FloatBytes({4, 5, 6})}));
  Arrive(kPeer, Cat({{8, 1}, FloatBytes({7, 8, 9})}));
  Arrive(kPeer, Cat({{9, 1, 3, 2}, FloatBytes({1, 1, 1, 2, 2, 2}), {2}, IntBytes(-9), IntBytes(90), IntBytes(-8),
                     IntBytes(80)}));
  Arrive(kPeer, Cat({{9, 1, 3, 2}, FloatBytes({0, 0, 0, 0, 0, 0}), {0}}));
  std::vector<NetStateRecord> r = Ring(1);
  ASSERT_EQ(r.size(), 5u);
  // MOVE: the plan last received (none yet) with the message's position and velocity.
  EXPECT_EQ(r[0].sender, 1);
  EXPECT_EQ(r[0].object, 1);
  EXPECT_EQ(r[0].event, -1);
  EXPECT_EQ(r[0].secondEvent, -1);
  EXPECT_EQ(r[0].position[2], 3.0f);
  EXPECT_EQ(r[0].velocity[0], 4.0f);
  // POSITION keeps the velocity last received.
  EXPECT_EQ(r[1].position[0], 7.0f);
  EXPECT_EQ(r[1].velocity[2], 6.0f);
  // MOVING_EVENT: one record per event, the plan on the first only.
  EXPECT_EQ(r[2].plan, 3);
  EXPECT_EQ(r[2].behavior, 2);
  EXPECT_EQ(r[2].event, -9);
  EXPECT_EQ(r[2].eventValue, 90);
  // Plan 255 marks a record that brings no plan of its own. Position and velocity are nevertheless
  // filled in on it, so each record can be applied alone.
  EXPECT_EQ(r[3].plan, 255);
  EXPECT_EQ(r[3].event, -8);
  EXPECT_EQ(r[3].velocity[1], 2.0f);
  EXPECT_EQ(r[4].event, -1);  // none: one record with the state
  EXPECT_EQ(r[4].plan, 3);
  // The ball's last byte: the carrier plus 1 above the slot, 0 for 255.
  Arrive(kPeer, Cat({{8, 7}, FloatBytes({1, 2, 3}), {4}}));
  Arrive(kPeer, Cat({{8, 7}, FloatBytes({1, 2, 3}), {255}}));
  r = Ring(7);
  ASSERT_EQ(r.size(), 2u);
  // The ball's carrier goes into the upper half raised by one: byte 4 becomes 5 << 16, and 255
  // wraps to 0, meaning no carrier. The shift by one keeps a carrier in slot 0 distinct from none.
  EXPECT_EQ(r[0].object, kBallSlot | 5 << 16);
  EXPECT_EQ(r[1].object, kBallSlot);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Net, StaticEventsBecomeRecordsWithTheirNibbles) {
  HostWithPeer();
  // The receiver derives the length of the nibble block from its own list, so the count must match
  // the sender's. Three objects need two bytes: 0x21 holds nibbles 1 and 2, low half first, and
  // the low half of 0x03 holds the third.
  netStaticObjects.count = 3;
  const Bytes header = {11, 2, 0x21, 0x03};
  Arrive(kPeer, Cat({header, {40}, IntBytes(5), IntBytes(50), {200}, IntBytes(6), IntBytes(60)}));
  Arrive(kPeer, Cat({header, {41}, IntBytes(7), IntBytes(70), {42}, IntBytes(8), IntBytes(80)}));
  std::vector<NetStateRecord> r = Ring(8);
  ASSERT_EQ(r.size(), 3u);  // slot 200 is no slot of the world: dropped
  EXPECT_EQ(r[0].sender, 8);
  EXPECT_EQ(r[0].object, 23 | 40 << 16);
  EXPECT_EQ(r[0].event, 5);
  EXPECT_EQ(r[0].plan, 0);
  EXPECT_EQ(r[0].Nibble(0), 1);
  EXPECT_EQ(r[0].Nibble(1), 2);
  EXPECT_EQ(r[0].Nibble(2), 3);
  EXPECT_EQ(r[1].object, 23 | 41 << 16);
  EXPECT_EQ(r[1].plan, 0);  // a message's first record carries the state
  EXPECT_EQ(r[2].plan, 255);
  // 58 networked objects: every nibble has its place.
  netStaticObjects.count = 58;
  // 58 nibbles fill 29 bytes. The object with index 57 has the upper half of the last one, so 0x90
  // there must read back as 9.
  Bytes nibbles(29, 0);
  nibbles[28] = 0x90;
  Arrive(kPeer, Cat({{11, 1}, nibbles, {7}, IntBytes(1), IntBytes(1)}));
  r = Ring(8);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Nibble(57), 9);
}

TEST_F(Net, BadMessagesAreReportedAndDropped) {
  HostWithPeer();
  MakeObject(kBallSlot);
  ASSERT_EQ(session->AddPlayer(kPeer, reinterpret_cast<const char*>(NameField(0x07, "Rok").data())), 1);
  netStaticObjects.count = 30;
  struct Case {
    const char* what;
    Bytes bytes;
    // Lengths are printed in decimal, but the player of a moving packet, an unknown message type
    // and a system message number are in hexadecimal: position 16 shows as 10 and type 10 as A.
    const char* box;
  } cases[] = {
      {"a short MOVE", Cat({{7, 1}, Bytes(23, 0)}), "MOVE packet length 25 instead of 26\\n"},
      {"a long POSITION", Cat({{8, 1}, Bytes(13, 0)}), "POSITION packet length 15 instead of 14\\n"},
      {"three events in 49 bytes", Cat({{9, 1}, Bytes(26, 0), {3}, Bytes(20, 0)}),
       "MOVING_EVENT packet length 49 instead of 53\\n"},
      {"the ball's three events in 53 bytes", Cat({{9, 7}, Bytes(26, 0), {3}, Bytes(24, 0)}),
       "MOVING_EVENT packet length 52 instead of 53\\n"},
      {"a MOVING_EVENT without its count", {9, 1, 0}, "MOVING_EVENT packet length 3 instead of 29\\n"},
      {"a static event of 30 objects one byte short", Cat({{11, 1}, Bytes(15, 0), Bytes(8, 0)}),
       "STATIC_EVENT packet length 25 instead of 26\\n"},
      {"a position beyond the sixteen", Cat({{7, 16}, Bytes(24, 0)}), "RCV: MovingPacket for unknown player 10!\\n"},
      {"one byte", {5}, "RCV: packet length 1 is too short\\n"},
      {"a short ADD_NAME", {4, 1, 0x51, 'B', 0}, "RCV: packet type 4 length 5 instead of 66\\n"},
      {"a name for a seventeenth position", Cat({{4, 16}, NameField(0x51, "B")}),
       "Trying to process ADD_NAME for NULL player 16"},
      {"an unused type", {10, 1}, "CPlayer  Packet Carrier received Unknown Message TypeA!\\n"},
      {"an unknown system message", Cat({IntBytes(0x99), IntBytes(0)}),
       "CPlayer 0xF received Unknown System Message 99!\\n"},
  };
  // StartPacketCarrier would give the carrier this name. It is written by hand because no thread
  // runs here and the report of an unknown type contains the name.
  std::strcpy(session->players[kCarrierPosition]->record.name, " Packet Carrier");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sender is picked by the wording of the case: a description containing "system" makes the
    // message come from DPID_SYSMSG. Keep that in mind when naming a new case.
    const bool system = std::string(c.what).find("system") != std::string::npos;
    // Repeats are recognised by the wording of a report, not by its numbers: 49 instead of 53 is
    // shown in a box, while 52 instead of 53 and 3 instead of 29 only reach the log. The ball's 53
    // bytes count as 52 because its extra carrier byte is taken off first.
    const bool again = std::string(c.box).rfind("MOVING_EVENT", 0) == 0 && std::string(c.what) != "three events in 49 bytes";
    Arrive(system ? DPID_SYSMSG : kPeer, c.bytes);
    // A text shown once in this session is only logged after that.
    if (again) {
      EXPECT_TRUE(NewBoxes().empty());
      EXPECT_EQ(host::LogLines().back(), std::string("network report not shown again: \"") + c.box + "\"");
    } else {
      EXPECT_EQ(NewBoxes(), std::vector<std::string>{c.box});
    }
    // A bad message is dropped as a whole. Even the two complete events at the start of the
    // 49-byte message must not leave a record.
    for (int position : {1, 7, 8}) EXPECT_TRUE(Ring(position).empty());
  }
  // Short system messages and the machine's own broadcasts are passed over in silence.
  Arrive(DPID_SYSMSG, {3, 0});
  // This one ends before the player id, which an add message carries at offset 8; the next one has
  // a single byte where a removal needs its four-byte id.
  Arrive(DPID_SYSMSG, Cat({IntBytes(3), IntBytes(0)}));
  Arrive(DPID_SYSMSG, Cat({IntBytes(5), {1}}));
  Arrive(kOwnCarrier, Cat({{8, 1}, FloatBytes({1, 2, 3})}));
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_TRUE(Ring(1).empty());
  EXPECT_EQ(session->playerIdCount, 0);
}

// A peer that floods the carrier with bad set-up messages does not hold the game up
// behind a box for each: the first of each text in the session's life is a box, the
// rest go to the log; the next session shows the text again.
TEST_F(Net, AFloodOfBadSetUpMessagesShowsOneBoxOfEachTextInASessionsLife) {
  // Even numbers send the one-byte request and odd ones the short name, so 437 messages are 219 of
  // the first and 218 of the second. One of each is shown in a box, which leaves 218 and 217 lines
  // in the log.
  HostWithPeer();
  ASSERT_EQ(session->StartPacketCarrier(), 1);
  constexpr int kFlood = 437;
  for (int i = 0; i < kFlood; ++i) dp.Arrive(kPeer, i % 2 ? Bytes{kNetAddName, 1, 0x51, 'B', 0} : Bytes{kNetRequest});
  dp.DeliverToThread();
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"RCV: packet length 1 is too short\\n",
                                                  "RCV: packet type 4 length 5 instead of 66\\n"}));
  const std::vector<std::string> lines = host::LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "network report not shown again: \"RCV: packet length 1 is too short\\n\""),
            kFlood / 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "network report not shown again: \"RCV: packet type 4 length 5 instead of 66\\n\""),
            kFlood / 2 - 1);
  session->Shutdown();
  // What has already been shown is remembered for one session. The replacement gets its carrier id
  // by hand and runs without a thread, so the message below is read on this thread.
  session = new CDirectPlay(nullptr, &dp);
  ASSERT_EQ(session->Open(CDirectPlay::kCreateSession, nullptr), 1);
  session->players[kCarrierPosition]->record.playerId = kOwnCarrier;
  Arrive(kPeer, {kNetRequest});
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"RCV: packet length 1 is too short\\n"});
}

TEST_F(Net, SystemMessagesAddAndRemoveThePeersIds) {
  HostWithPeer();
  // Set by hand because HostWithPeer registers the lead without sending its name. With the mark
  // set, a newcomer is told the name as soon as it is added.
  session->lead->record.nameSent = 1;
  Arrive(DPID_SYSMSG, Cat({IntBytes(3), IntBytes(0), IntBytes(kPeer), Bytes(72, 0)}));
  EXPECT_EQ(session->playerIdCount, 1);
  EXPECT_EQ(NetSetupState.peers.load(), 1);
  // Each new peer hears this machine's name.
  std::vector<RecordingDirectPlay::Sent> sent = dp.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, Cat({{4, 2}, NameField(0xD2, "Ann")}));
  // A removal has its id directly after the type, at offset 4, whereas the add message above has
  // another integer in between. Reading both with one layout would take the wrong number for the
  // id.
  Arrive(DPID_SYSMSG, Cat({IntBytes(5), IntBytes(kPeer)}));
  EXPECT_EQ(session->playerIdCount, 0);
  EXPECT_EQ(NetSetupState.peers.load(), 0);
  EXPECT_EQ(session->players[1]->record.dropped, 1);  // the peer's lead
  EXPECT_EQ(session->players[1]->record.lead, 0);
  EXPECT_EQ(session->players[1]->record.human, 0);
  EXPECT_EQ(session->dropped, 1);
  EXPECT_EQ(session->Update(), 0);  // not started
}

TEST_F(Net, AnAnnouncedNameRegistersTheRemotePosition) {
  ASSERT_EQ(session->Open(CDirectPlay::kJoinSession, nullptr), 1);
  EXPECT_EQ(NetSessionState, 0);
  session->players[kCarrierPosition]->record.playerId = kOwnCarrier;
  MakeObject(0);
  // The position's id is taken from the sender of the message, and the flags and position from the
  // first byte of the name field. 0xD2 gives position 2 with the human, host and lead marks all
  // set.
  Arrive(kPeer, Cat({{4, 2}, NameField(0xD2, "Ann")}));
  const PlayerRecord& r = session->players[2]->record;
  EXPECT_EQ(r.playerId, static_cast<int32_t>(kPeer));
  EXPECT_EQ(r.remote, 1);
  EXPECT_EQ(r.human, 1);
  EXPECT_EQ(r.host, 1);
  EXPECT_EQ(r.lead, 1);
  EXPECT_EQ(r.position, 2);
  EXPECT_EQ(r.objectId, 0);
  EXPECT_STREQ(r.name + 1, "Ann");
  EXPECT_EQ(world->ObjectAt(0)->GetMotion()->networkPlayer, session->players[2]);
  // A name field without its zero byte is cut at the field's end.
  Bytes endless = Cat({{4, 4, 0x44}, Bytes(63, 'x')});
  Arrive(kPeer, endless);
  // The flag byte and 63 letters fill the 64-byte field. The last byte has to give way to the
  // terminating zero, which leaves a length of 63.
  EXPECT_EQ(std::strlen(session->players[4]->record.name), 63u);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"CPacket::InitPacket attempting to initialize with a NULL Owner!\\n"});
}

TEST_F(Net, PositionsAreTakenOnlyWhereTheHostFlagAndTheSlotAllow) {
  // The cases share one session and build on each other: the refused host claim must leave
  // position 1 free, the second case takes it, and the third is refused because of that.
  ASSERT_EQ(session->Open(CDirectPlay::kJoinSession, nullptr), 1);
  MakeObject(1);
  struct Case {
    const char* what;
    // A function pointer, because the two ways in differ: CreatePlayer takes a position for this
    // machine and gets the flag byte separately, while AddPlayer registers one for the given peer
    // id.
    int (*call)(CDirectPlay*, const Bytes&);
    Bytes field;
    int expect;
    const char* box;
  } cases[] = {
      {"a joiner claiming the host bit", [](CDirectPlay* s, const Bytes& f) { return s->CreatePlayer(f[0], reinterpret_cast<const char*>(f.data())); },
       NameField(0x91, "Host"), 0, "Invalid remote host/join flag in CreatePlayer()"},
      {"a joiner's lead", [](CDirectPlay* s, const Bytes& f) { return s->CreatePlayer(f[0], reinterpret_cast<const char*>(f.data())); },
       NameField(0x51, "Bob"), 1, nullptr},
      {"the same position again", [](CDirectPlay* s, const Bytes& f) { return s->CreatePlayer(f[0], reinterpret_cast<const char*>(f.data())); },
       NameField(0x11, "Bob"), 0, "Sorry, -Away Striker- position has already been filled.\\nTry another position\\n"},
      {"a peer claiming the carrier's slot", [](CDirectPlay* s, const Bytes& f) { return s->AddPlayer(kPeer, reinterpret_cast<const char*>(f.data())); },
       NameField(0x5F, "Eve"), 0, "Player Packet Carrier does not exist in AddPlayer()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(session, c.field), c.expect);
    EXPECT_EQ(NewBoxes(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
  }
  EXPECT_EQ(session->lead, session->players[1]);
  EXPECT_EQ(session->players[kCarrierPosition]->record.playerId, -1);
  // The host refuses a peer that claims to be the host.
  CDirectPlay* other = new CDirectPlay(nullptr, &dp);
  // The same check seen from the other role: there is one host, so a session that is the host
  // itself must refuse a peer whose flags carry the host bit.
  other->Open(CDirectPlay::kCreateSession, nullptr);
  EXPECT_EQ(other->AddPlayer(kPeer, reinterpret_cast<const char*>(NameField(0xD2, "Ann").data())), 0);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Invalid remote host/join flag in AddPlayer()"});
  other->Shutdown();
}

// ---- the ring, the ids and the hand-over

TEST_F(Net, AFullRingDropsItsOldestRecord) {
  CPlayer* p = session->players[3];
  // PushState and PopState are called with queueLock held, as in the fixture's Ring; the receive
  // thread and the game's thread meet on this ring.
  EnterCriticalSection(&p->queueLock);
  // One record more than the ring's 150 places. The push still succeeds and event 1 is lost, so
  // reading starts at 2 and ends at 151: under pressure old states give way to the newest.
  for (int i = 1; i <= 151; ++i) {
    NetStateRecord r;
    r.event = i;
    EXPECT_TRUE(p->PushState(r));
  }
  EXPECT_EQ(p->ringCount, 150u);
  NetStateRecord* oldest = p->PopState();
  ASSERT_NE(oldest, nullptr);
  EXPECT_EQ(oldest->event, 2);
  int last = 2;
  while (NetStateRecord* r = p->PopState()) last = r->event;
  EXPECT_EQ(last, 151);
  EXPECT_EQ(p->PopState(), nullptr);
  LeaveCriticalSection(&p->queueLock);
}

TEST_F(Net, TheIdListHoldsEightInOrderOfArrival) {
  // Eight ids fit. The ninth is refused with a report and leaves the list as it was.
  for (DPID id = 1; id <= 9; ++id) EXPECT_EQ(session->AddDPID(id), id <= 8 ? 1 : 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"DPID list overflow in AddDPID()\\n"});
  EXPECT_EQ(session->playerIdCount, 8);
  // Removing an id closes the gap and keeps the order of the rest. Removing it again finds nothing
  // and returns 0.
  EXPECT_EQ(session->RemoveDPID(2), 1);
  EXPECT_EQ(session->RemoveDPID(2), 0);
  EXPECT_EQ(std::vector<DPID>(session->playerIds, session->playerIds + session->playerIdCount),
            (std::vector<DPID>{1, 3, 4, 5, 6, 7, 8}));
  // Seven ids are left but the value is 1: peers says whether there is anyone else, not how many.
  EXPECT_EQ(NetSetupState.peers.load(), 1);
}

// Who takes a departed machine's position: every machine runs the same rule and
// exactly one takes it.
TEST_F(Net, ADepartedMachinesPositionsGoToOneSurvivor) {
  // Objects stand in the slots before a position is registered, since a takeover is also checked
  // on the object that the position plays.
  for (int slot = 0; slot < 11; ++slot) MakeObject(slot);
  MakeObject(kRefereeSlot);
  MakeObject(54);
  MakeObject(55);
  struct Seat {
    int position;
    uint8_t flags;  // 0: unused
    // Decides how the seat is filled: AddPlayer for a position of another machine, CreatePlayer
    // for one of this machine.
    bool remote;
    // The computer positions in the table carry ids different from that of their machine's lead.
    // Removing the lead's id therefore matches the lead alone, and the departed host's other
    // positions have to be found by the rule.
    DPID id;
  };
  // Positions 1 and 3 are teammates, as are 2 and 4. When the host leaves, the client at 1 takes
  // its positions and becomes host, and the one at 3 takes none. When a client leaves, its
  // position goes to the machine of a human teammate; otherwise the host takes it, along with a
  // computer teammate.
  struct Case {
    const char* what;
    bool host;
    std::vector<Seat> seats;
    int dropped;
    std::vector<int> taken;  // the positions that become this machine's
    // The role expected afterwards, so it is also true where this machine was the host from the
    // start.
    bool becomesHost;
  } cases[] = {
      // The host held 2 and 4 and the computer positions; clients lead 1 and 3.
      {"the client at 1 when the host of 2 and 4 leaves", false,
       {{1, 0x51, false, 0}, {2, 0xD2, true, 500}, {3, 0x53, true, 600}, {4, 0x84, true, 0x84}, {5, 0x85, true, 0x85}},
       2, {2, 4, 5}, true},
      {"the client at 3 when the host of 2 and 4 leaves", false,
       {{1, 0x51, true, 700}, {2, 0xD2, true, 500}, {3, 0x53, false, 0}, {4, 0x84, true, 0x84}, {5, 0x85, true, 0x85}},
       2, {}, false},
      {"the host when a client leaves whose teammate the host plays", true,
       {{1, 0x81, false, 0}, {2, 0xD2, false, 0}, {3, 0x53, true, 600}, {4, 0x84, false, 0}},
       3, {3}, true},
      {"the host, when the teammate of the one who left is a person elsewhere", true,
       {{1, 0x51, true, 700}, {2, 0xD2, false, 0}, {3, 0x53, true, 600}},
       1, {}, true},
      {"the host, which also takes the computer teammate of the one who left", true,
       {{1, 0x51, true, 700}, {2, 0xD2, false, 0}, {3, 0x13, true, 0x13}, {4, 0x84, false, 0}},
       1, {1, 3}, true},
      {"the client whose lead is the teammate of the one who left", false,
       {{1, 0x51, true, 700}, {2, 0xD2, true, 500}, {3, 0x53, false, 0}, {4, 0x84, true, 0x84}},
       1, {1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDirectPlay* s = new CDirectPlay(nullptr, &dp);
    s->host = c.host;
    // The objects outlive the cases. Without this reset a control mode of 1 left by an earlier
    // takeover would satisfy the check at the end of this one.
    for (int slot = 0; slot < 11; ++slot) world->ObjectAt(slot)->controlMode = 2;
    for (const Seat& seat : c.seats) {
      const Bytes f = NameField(seat.flags, "x");
      if (seat.remote) {
        const int saved = s->host;
        s->host = 0;  // as its machine announced it
        ASSERT_EQ(s->AddPlayer(seat.id, reinterpret_cast<const char*>(f.data())), 1);
        s->host = saved;
      } else {
        // CreatePlayer refuses a host bit that does not fit the session's role, so the role is
        // matched to the seat for this call and put back afterwards.
        s->host = (seat.flags & kFlagHost) != 0;
        ASSERT_EQ(s->CreatePlayer(seat.flags, reinterpret_cast<const char*>(f.data())), 1);
        s->host = c.host;
      }
    }
    // Has to be read before the removal, which sets the id of the dropped position to -1.
    const DPID gone = static_cast<DPID>(s->players[c.dropped]->record.playerId);
    s->players[kCarrierPosition]->record.playerId = kOwnCarrier;
    ASSERT_EQ(s->AddDPID(gone), 1);
    ASSERT_EQ(s->AddDPID(900), 1);  // someone stays
    ASSERT_EQ(s->RemoveDPID(gone), 1);
    ASSERT_EQ(s->players[c.dropped]->record.dropped, 1);
    NetSetupState.started = 1;
    // The result is 1 because id 900 is still there; with the last peer gone, the same hand-over
    // would return 0.
    EXPECT_EQ(s->Update(), 1);
    std::vector<int> taken;
    // Compares each seat with how it was announced: one that began as remote and no longer is has
    // been taken over by this machine. Seats that were local from the start do not count.
    for (const Seat& seat : c.seats)
      if (seat.remote && !s->players[seat.position]->record.remote) taken.push_back(seat.position);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(s->host != 0, c.becomesHost);
    EXPECT_EQ(s->players[c.dropped]->record.dropped, 0);
    EXPECT_EQ(s->dropped, 0);
    for (int p : c.taken) EXPECT_EQ(world->ObjectAt(NetPositions[p].objectSlot)->controlMode, 1);
    s->Shutdown();
  }
}

TEST_F(Net, DirectPlayResultsByName) {
  // The first two failures are the general COM codes for a bad argument and for lack of memory, so
  // the lookup cannot rely on DirectPlay's own 0x8877 range. A code without a name still yields a
  // text rather than null.
  struct Case {
    uint32_t code;
    const char* name;
  } cases[] = {{0, "DP_OK"},
               {0x80070057, "DPERR_INVALIDPARAM"},
               {0x8007000E, "DPERR_NOMEMORY"},
               {0x887700BE, "DPERR_NOMESSAGES"},
               {0x88770118, "DPERR_USERCANCEL"},
               {0x88770001, "unknown error"}};
  for (const Case& c : cases) EXPECT_STREQ(DPErrorName(static_cast<HRESULT>(c.code)), c.name) << c.code;
}

// ---- the receive thread

TEST_F(Net, TheReceiveThreadFillsTheRingThatTheObjectEmpties) {
  HostWithPeer();
  CGameObject* peersDromer = world->ObjectAt(1);
  peersDromer->ChooseStartPlan();  // the peer's record marks it remote: its states drive it
  EXPECT_EQ(peersDromer->GetControlMode(), 3);
  ASSERT_EQ(session->StartPacketCarrier(), 1);
  CPlayer* carrier = session->players[kCarrierPosition];
  EXPECT_EQ(carrier->record.playerId, static_cast<int32_t>(kOwnCarrier));
  EXPECT_STREQ(carrier->record.name, " Packet Carrier");
  // Starting a thread that already runs is harmless and gives a non-null result. After
  // CloseThreadHandles the same call returns null, because the event it waits on is gone.
  EXPECT_NE(carrier->StartReceiveThread(nullptr), nullptr);
  // Sent in batches of 100, each emptied before the next, because the ring holds 150 records. A
  // larger batch would push out its oldest records before the object could apply them.
  constexpr int kMoves = 600;
  float last = 0;
  for (int batch = 0; batch < kMoves / 100; ++batch) {
    for (int i = 1; i <= 100; ++i) {
      const float x = static_cast<float>(batch * 100 + i);
      dp.Arrive(kPeer, Cat({{7, 1}, FloatBytes({x, -x, 2 * x}), FloatBytes({0, 0, 0})}));
    }
    // A message no game sends: too long for the buffer; it does not hold up the rest.
    if (batch == 2) dp.Arrive(kPeer, Bytes(300, 7));
    // Waits for the carrier's thread, after which the object applies states until none is left.
    // The last one decides, so after batch 0 x is 100 and after batch 5 it is 600.
    dp.DeliverToThread();
    while (peersDromer->ApplyNetState()) {
    }
    const CVector& p = peersDromer->GetMotion()->networkPosition;
    EXPECT_EQ(p.x, static_cast<float>((batch + 1) * 100));
    // x and y come from one message, so this relation would break if records were mixed or read
    // while half written.
    EXPECT_EQ(p.y, -p.x);
    EXPECT_GT(p.x, last);
    last = p.x;
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"CPlayer::Receive failed with DPERR_BUFFERTOOSMALL\\n"});
  // The thread is stopped and its handles closed: nothing more is taken.
  carrier->CloseThreadHandles();
  EXPECT_EQ(carrier->StartReceiveThread(nullptr), nullptr);
  EXPECT_EQ(carrier->receiveEvent, nullptr);
}

TEST_F(Net, ShutdownDestroysTheCarrierAndEndsTheSession) {
  HostWithPeer();
  ASSERT_EQ(session->StartPacketCarrier(), 1);
  // EndNetSession works on the global state and not on the fixture, so the session has to be
  // entered there first.
  NetSetupState.session = session;
  NetSetupState.started = 1;
  EXPECT_EQ(NetSessionState, 1);
  EndNetSession(0);
  // EndNetSession has already shut the session down; without this TearDown would do it again.
  session = nullptr;
  EXPECT_EQ(dp.destroyed, std::vector<DPID>{kOwnCarrier});
  EXPECT_EQ(NetSetupState.session, nullptr);
  EXPECT_EQ(NetSetupState.started, 0);
  EXPECT_EQ(NetSessionState, -1);
  EXPECT_EQ(world->ObjectAt(0)->GetMotion()->networkPlayer, nullptr);
  EXPECT_EQ(world->ObjectAt(1)->controlMode, 1);
}

// ---- two machines over the host's DirectPlay on 127.0.0.1

TEST_F(Net, TwoMachinesKeepEachOthersDromersInStepAndOneTakesOverWhenTheOtherLeaves) {
  using namespace netplay;
  // This process's own 16 ports, all free, so that parallel runs and other listeners do not meet it.
  host::SetSetting("DPLAY_PORT", std::to_string(host::test::FreePortRange(16, 18000 + GetCurrentProcessId() % 100 * 16)));
  DirectPlayLibrary lib;
  ASSERT_EQ(LoadDirectPlay(lib), "");
  // Both sessions live in this one process and share its world, so the two dromers are the same
  // objects for both. That is why arrival is checked in the rings and not by where the objects
  // stand.
  CGameObject* hostsDromer = MakeObject(0);
  CGameObject* joinersDromer = MakeObject(1);

  // The host creates the game and names its lead.
  CDirectPlay* host = nullptr;
  // The name begins with two bytes before the text: 0x83 is arena 3 with the top bit set, and 0x21
  // packs the teams, 1 in the low half and 2 in the high one.
  ASSERT_EQ(CreateMatch(lib, "\x83\x21" "Match", host), "");

  // The joiner finds the game, learns who is there and names its own lead.
  LPDIRECTPLAY dpJoin = nullptr;
  ASSERT_EQ(lib.create(&lib.provider, &dpJoin, nullptr), DP_OK);
  std::vector<DPSESSIONDESC> found = FindMatches(dpJoin);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_STREQ(found[0].szSessionName, "\x83\x21" "Match");
  CDirectPlay* join = nullptr;
  ASSERT_EQ(JoinMatch(dpJoin, found[0], join), "");
  // The names cross on the carriers' receive threads, so both directions are awaited before a
  // record is read. Each side must have stored the other's carrier id, the one its messages come
  // from.
  ASSERT_TRUE(AwaitReceived([&] { return HoldsRemote(host, kJoinerLead) && HoldsRemote(join, kHostLead); }));
  EXPECT_EQ(join->players[kHostLead]->record.playerId, host->players[kCarrierPosition]->record.playerId);
  EXPECT_EQ(host->players[kJoinerLead]->record.playerId, join->players[kCarrierPosition]->record.playerId);

  // A hundred frames: each machine sends its dromer, each ring fills with the other's.
  NetSetupState.started = 1;
  // Nothing empties the rings during the loop, so kFrames has to stay within their 150 places;
  // beyond that the oldest frames would be dropped and the count awaited below could not be
  // reached.
  for (int frame = 0; frame < kFrames; ++frame) {
    MoveAlong(hostsDromer, 0, frame);
    MoveAlong(joinersDromer, 1, frame);
    ASSERT_EQ(host->Update(), 1);
    ASSERT_EQ(join->Update(), 1);
  }
  ASSERT_TRUE(AwaitReceived([&] {
    return RingCount(join->players[kHostLead]) == kFrames && RingCount(host->players[kJoinerLead]) == kFrames;
  }));
  EXPECT_EQ(TakeFramesInOrder(join->players[kHostLead], 0), "");
  EXPECT_EQ(TakeFramesInOrder(host->players[kJoinerLead], 1), "");

  // The host leaves: the joiner hears of it, drops its position and takes it over.
  host->Shutdown();
  ASSERT_TRUE(AwaitReceived([&] { return Dropped(join); }));
  NetSetupState.started = 1;  // the two machines share this process's flag, which the host's end cleared
  EXPECT_EQ(TakeOverFromGoneHost(join, hostsDromer), "");
  join->Shutdown();
}

// ---- the table of networked slots and the list of the active ones

TEST_F(Net, TheSlotTableIsSoundAndADamagedOneIsReported) {
  // The table has 103 entries, 58 of them networked. That number also sizes the nibble block of a
  // static event, 29 bytes when all are present.
  EXPECT_EQ(CheckGodsInventory(), 1);
  std::vector<int> networked;
  for (int i = 0; i < 103; ++i)
    if (GodsInventory[i][1]) networked.push_back(i);
  EXPECT_EQ(networked.size(), 58u);
  for (int slot : {7, 8, 11, 22, 23, 26, 32, 40, 53, 56, 65, 72, 85, 94, 101})
    EXPECT_NE(std::find(networked.begin(), networked.end(), slot), networked.end()) << slot;
  for (int slot : {0, 6, 9, 25, 33, 54, 55, 66, 86, 102})
    EXPECT_EQ(std::find(networked.begin(), networked.end(), slot), networked.end()) << slot;
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});

  // Each entry must name its own index as its slot and have a flag of 0 or 1. The cases break one
  // of these rules each, the last in the final entry, which a loop that stops one short would
  // overlook.
  struct Case {
    int entry, slot, flag;
  } damaged[] = {{40, 41, 1}, {12, 12, 2}, {102, 102, -1}};
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.entry);
    // The damage is done to a copy, so the table used by the game stays as it is for later tests.
    int32_t table[103][2];
    std::memcpy(table, GodsInventory, sizeof table);
    table[c.entry][0] = c.slot;
    table[c.entry][1] = c.flag;
    EXPECT_EQ(CheckGodsInventoryTable(table), 0);
    // The same text appears for each damaged table; the rule that shows a network report once in a
    // session does not apply here.
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Network table of static objects does not match object id "
                                                   "list\\nUpdate GodsInventory[] array in NETWORK\\n"});
  }
}

TEST_F(Net, OnlyActiveNetworkedObjectsAreListedInSlotOrder) {
  // Slot 41 is created before 40, so the expected order can come only from the slots. Slots 0 and
  // 54 are active but not networked and must be left out.
  for (int slot : {0, 7, 23, 41, 40, 54, 101}) MakeObject(slot);
  MakeObject(30);
  ASSERT_TRUE(world->Deactivate(30));  // networked but not active
  // A count left over from an earlier list, which the call has to start afresh and not append to.
  netStaticObjects.count = 5;
  EXPECT_EQ(ListNetObjects(), 1);
  EXPECT_EQ(std::vector<int>(netStaticObjects.slots, netStaticObjects.slots + netStaticObjects.count),
            (std::vector<int>{7, 23, 40, 41, 101}));
}

// ---- the period dialog

class NetPeriod : public Net {
 protected:
  // The global must not keep pointing at the fixture's session, which Net::TearDown shuts down
  // right after; the dialog handle and state are cleared for the next dialog.
  void TearDown() override {
    NetSetupState.session = nullptr;
    NetSetupState.dialog = nullptr;
    NetSetupState.state = 0;
    Net::TearDown();
  }
  // Runs dialog 603 with the script lines; its result and the time it took.
  INT_PTR Run(const std::vector<std::string>& lines, DWORD* tookMs = nullptr) {
    NetSetupState.session = session;
    const DWORD start = timeGetTime();
    const INT_PTR result = RunScriptedDialog(603, NetPeriodDlgProc, lines);
    if (tookMs) *tookMs = timeGetTime() - start;
    return result;
  }
  // Takes the recorded messages with it, so each call answers for the time since the last. A
  // second call sees a START only if it was sent after the first.
  bool SentStart() {
    bool start = false;
    for (const RecordingDirectPlay::Sent& m : dp.TakeSent()) start |= !m.bytes.empty() && m.bytes[0] == kNetStart;
    return start;
  }
};

TEST_F(NetPeriod, AHostAloneGoesOnAtOnce) {
  // The peer holds a position but its id is never added, so the session counts no other machine.
  // The dialog then has nobody to wait for and ends without a script line.
  HostWithPeer();
  DWORD took = 0;
  EXPECT_EQ(Run({}, &took), 1);
  EXPECT_LE(took, 5u);
  EXPECT_EQ(NetSetupState.started, 1);
  EXPECT_EQ(NetSetupState.state, 9);
}

TEST_F(NetPeriod, TheHostStartsOnTheReadyThatCompletesItsCheckAndARepeatChangesNothing) {
  HostWithPeer();
  MakeObject(3);
  ASSERT_EQ(session->AddPlayer(kPeer + 1, reinterpret_cast<const char*>(NameField(0x53, "Cy").data())), 1);
  session->AddDPID(kPeer);
  session->AddDPID(kPeer + 1);
  session->players[1]->record.ready = 1;  // left over from the period before
  dp.TakeSent();
  // Starts as true so that the test also fails if the "check" line is never reached.
  bool startedEarly = true;
  // "arrive <sender> <type> <position>": a message taken by the carrier from the message loop.
  host::RegisterLoopScriptKind("arrive", [&](const std::vector<std::string>& a) {
    dp.Arrive(static_cast<DPID>(std::stoul(a[0])), {static_cast<uint8_t>(std::stoi(a[1])), static_cast<uint8_t>(std::stoi(a[2]))});
    session->players[kCarrierPosition]->Receive();
  });
  host::RegisterLoopScriptKind("check", [&](const std::vector<std::string>&) { startedEarly = SentStart(); });
  const std::string first = std::to_string(kPeer), second = std::to_string(kPeer + 1);
  // The first peer reports ready twice and the check must find no START, since the second peer is
  // still missing: a repeat must not count as another machine. The READY from position 3 completes
  // the set.
  EXPECT_EQ(Run({"arrive " + first + " 5 1", "arrive " + first + " 5 1", "check", "arrive " + second + " 5 3"}), 1);
  EXPECT_FALSE(startedEarly);
  EXPECT_TRUE(SentStart());
  EXPECT_EQ(session->players[1]->record.ready, 1);
  EXPECT_EQ(session->players[3]->record.ready, 1);
}

TEST_F(NetPeriod, AClientLeftAloneGoesOnWithinHalfASecondAndSaysItIsReady) {
  ASSERT_EQ(session->Open(CDirectPlay::kJoinSession, nullptr), 1);
  session->players[kCarrierPosition]->record.playerId = kOwnCarrier;
  MakeObject(1);
  ASSERT_EQ(session->CreatePlayer(0x51, reinterpret_cast<const char*>(NameField(0x51, "Bob").data())), 1);
  // With one id in the list the client is not alone, so the dialog waits until the script takes
  // the id away.
  session->AddDPID(kPeer);
  DWORD goneAt = 0;
  host::RegisterLoopScriptKind("gone", [&](const std::vector<std::string>&) {
    goneAt = timeGetTime();
    session->RemoveDPID(kPeer);
  });
  EXPECT_EQ(Run({"gone"}), 1);
  const DWORD endAt = timeGetTime();
  EXPECT_GT(goneAt, 0u);
  // Timed from the removal and not from the opening of the dialog, so the time taken to start the
  // script does not count against the limit.
  EXPECT_LE(endAt - goneAt, 500u);
  std::vector<RecordingDirectPlay::Sent> sent = dp.TakeSent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].bytes, (Bytes{kNetReady, 1}));
}

TEST_F(NetPeriod, QuittingAsksFirst) {
  HostWithPeer();
  // With another machine present the dialog stays open; a host alone would go on at once and there
  // would be nothing to quit.
  session->AddDPID(kPeer);
  // Each "msgbox" line sets the answer before the press that brings up the question. After "no"
  // the dialog must still be there to take the second press; "yes" ends it with 0.
  EXPECT_EQ(Run({"msgbox no", "dlgpress 2", "msgbox yes", "dlgpress 2"}), 0);
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Are You Sure You Want to Quit the Game?",
                                                  "Are You Sure You Want to Quit the Game?"}));
  EXPECT_EQ(NetSetupState.dialog.load(), nullptr);
}

}  // namespace
