// Building the game messages from a local object and parsing received ones into
// state records. A received message is checked against its type's length before
// anything is queued.
#include "net/Packet.h"

#include <cstring>

#include "net/NetSession.h"
#include "net/NetReports.h"
#include "net/NetSetup.h"
#include "net/Player.h"
#include "plans/Plan.h"
#include "shell/Application.h"
#include "world/GameObject.h"
#include "world/Motion.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"

// Two nibbles share a byte, even index low and odd index high: i = 5 reads the high half of byte
// 2. An index of 128 or more would lie past the 64 bytes and gives -1, as does a negative one.
int NetStateRecord::Nibble(int i) const {
  if (i < 0 || i / 2 >= kNibbleBytes) return -1;
  return i % 2 ? nibbles[i / 2] >> 4 : nibbles[i / 2] & 0x0F;
}

// Shifting the unsigned copy keeps the byte order independent of the machine: 0x01020304 is stored
// as 04 03 02 01. The target needs no alignment, which matters because event fields start at odd
// offsets.
void PutNetInt(uint8_t* at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The float travels as its raw 32 bits. Copying them with memcpy avoids the undefined behaviour of
// reading a float through an integer pointer.
void PutNetFloat(uint8_t* at, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutNetInt(at, static_cast<int32_t>(bits));
}

int32_t NetIntAt(const uint8_t* at) {
  // Each byte is widened to unsigned before the shift. A plain uint8_t would be promoted to signed
  // int, and a top byte of 0x80 or more would then be shifted into the sign bit.
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

float NetFloatAt(const uint8_t* at) {
  const auto bits = static_cast<uint32_t>(NetIntAt(at));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

namespace {

// Type byte, record count, then one nibble per listed static object, rounded up to whole bytes: 5
// objects give 2 + 3 = 5. Sender and receiver each work this out from their own list, so both
// lists must have the same count or ParseStaticEvent rejects the message.
int StaticHeaderSize() { return 2 + (netStaticObjects.count + 1) / 2; }

void PutVector(uint8_t* at, const float (&v)[3]) {
  for (int k = 0; k < 3; ++k) PutNetFloat(at + 4 * k, v[k]);
}

void ReadVector(const uint8_t* at, float (&v)[3]) {
  for (int k = 0; k < 3; ++k) v[k] = NetFloatAt(at + 4 * k);
}

// The ball's extra byte: the identifier of the collision object it is attached to.
uint8_t CarrierByte(CMotion* motion) {
  // 255 means attached to nothing, which ParseMovement turns into zero upper bits.
  if (!motion || !motion->attachment) return 255;
  return static_cast<uint8_t>(motion->attachment->slot);
}

}  // namespace

CPacket::~CPacket() = default;

// The packet must have been created with new, and no member may be touched after this call.
void CPacket::Release() { delete this; }

void CPacket::InitPacket(int position, int objectIndex) {
  CGameObject* object = theSceneman ? theSceneman->ObjectAt(objectIndex) : nullptr;
  // A missing object is reported but not fatal: the packet is still set up with a null owner, and
  // SendMovement then returns without sending.
  if (!object) NetPrintf("CPacket::InitPacket attempting to initialize with a NULL Owner!\n");
  InitPacketFromObject(position, object);
}

void CPacket::InitPacketFromObject(int position, CGameObject* object) {
  ownerPosition = position;
  owner = object;
  ownerMotion = object ? object->GetMotion() : nullptr;
  receiveBufferAt = GetReceiveBuffer();
  sendBufferAt = GetSendBuffer();
  sendPayloadAt = GetSendPayload();
  // The zeros are the baseline that SendMovement compares with, so a resting object at the origin
  // with plan 0 and behaviour 0 sends nothing until something changes or an event is queued.
  for (int k = 0; k < 3; ++k) lastSentPosition[k] = lastSentVelocity[k] = 0;
  lastSentPlan = lastSentBehavior = 0;
}

uint8_t* CPacket::GetReceiveBuffer() { return receiveBuffer; }
uint8_t* CPacket::GetSendBuffer() { return sendBuffer; }
uint8_t* CPacket::GetSendPayload() { return sendBuffer + 2; }
CGameObject* CPacket::GetOwnerObject() { return owner; }
CMotion* CPacket::GetOwnerMotion() { return ownerMotion; }

void CPacket::SendToRemoteLeads(int length) {
  // The cast requires this packet to be the base of a CPlayer. The caller holds receiveLock,
  // because sendBuffer must not be rebuilt while it is being sent to one lead after another.
  CDirectPlay* session = static_cast<CPlayer*>(this)->session;
  if (!session) return;
  for (CPlayer* p : session->players)
    if (p && p->record.remote && p->record.lead) Send(static_cast<DPID>(p->record.playerId), sendBuffer, length);
}

// Picks the smallest message that covers what changed since the last call: events with full state,
// then velocity with position, then position alone, and nothing if all are equal. receiveLock
// guards sendBuffer and the last-sent values throughout.
void CPacket::SendMovement(int position) {
  if (!owner || !ownerMotion) return;
  float position3[3] = {ownerMotion->position.x, ownerMotion->position.y, ownerMotion->position.z};
  const CVector& v = ownerMotion->velocityPerSecond;  // where a receiver puts it
  float velocity3[3] = {v.x, v.y, v.z};
  const int slot = owner->GetIndex();
  const Plan* plan = owner->GetPlan();
  const auto planIndex = static_cast<uint8_t>(plan ? plan->index : 0);
  const auto behaviorIndex = static_cast<uint8_t>(plan ? plan->currentIndex : 0);
  const bool ball = slot == kBallSlot;
  EnterCriticalSection(&receiveLock);
  uint8_t* b = sendBuffer;
  b[1] = static_cast<uint8_t>(position);
  int length = 0;
  int32_t event, value;
  bool took = owner->TakeNetMessage(event, value);
  // The ball takes this branch even without an event, so it sends its full state on each call,
  // with an event count of 0.
  if (took || ball) {
    b[0] = kNetMovingEvent;
    b[2] = planIndex;
    b[3] = behaviorIndex;
    PutVector(b + 4, position3);
    PutVector(b + 16, velocity3);
    int n = 0;
    length = kMovingEventHeader;
    while (took) {
      PutNetInt(b + length, event);
      PutNetInt(b + length + 4, value);
      ++n;
      length = kMovingEventHeader + kEventSize * n;
      // The test leaves room for one more event and the ball's extra byte in the 256-byte buffer.
      // With 27 events the length is 29 + 216 = 245 and another is taken; with 28 it is 253 and
      // the loop stops, leaving the rest queued for a later call.
      if (length > kMovingEventLimit) break;
      took = owner->TakeNetMessage(event, value);
    }
    // The count can be written only now, and the receiver derives the expected length from it.
    b[28] = static_cast<uint8_t>(n);
  } else if (planIndex != lastSentPlan || behaviorIndex != lastSentBehavior) {
    LeaveCriticalSection(&receiveLock);
    // A change of plan or behaviour is sent as an event, because the shorter messages carry
    // neither. Plan 3 with behaviour 5 is packed as 0x30005. The repeated call must find this
    // queued event, since the last-sent plan is not updated before it.
    owner->QueueNetMessage(kNetPlanChange, static_cast<int32_t>(planIndex) << 16 | behaviorIndex);
    SendMovement(position);
    return;
  } else if (std::memcmp(velocity3, lastSentVelocity, sizeof velocity3) != 0) {
    b[0] = kNetMove;
    PutVector(b + 2, position3);
    PutVector(b + 14, velocity3);
    length = kMoveSize;
  } else if (std::memcmp(position3, lastSentPosition, sizeof position3) != 0) {
    b[0] = kNetPosition;
    PutVector(b + 2, position3);
    length = kPositionSize;
  }
  std::memcpy(lastSentPosition, position3, sizeof position3);
  std::memcpy(lastSentVelocity, velocity3, sizeof velocity3);
  lastSentPlan = planIndex;
  lastSentBehavior = behaviorIndex;
  if (length > 0) {
    // Appended after the length is settled; ParseMovement strips this byte before it checks the
    // length.
    if (ball) b[length++] = CarrierByte(ownerMotion);
    SendToRemoteLeads(length);
  }
  LeaveCriticalSection(&receiveLock);
}

void CPacket::SendStaticEvents(int) {
  EnterCriticalSection(&receiveLock);
  int32_t event, value;
  // The result is a position in the static object list counted from 1, so that 0 can mean that no
  // event is waiting.
  int listIndex = TakeNextNetMessage(event, value);
  if (listIndex == 0) {
    LeaveCriticalSection(&receiveLock);
    return;
  }
  uint8_t* b = sendBuffer;
  const int header = StaticHeaderSize();
  b[0] = kNetStaticEvent;
  b[1] = 0;
  // The nibbles are merged with OR below, so values left from an earlier message must be cleared
  // first.
  std::memset(b + 2, 0, static_cast<size_t>(header - 2));
  for (int i = 0; i < netStaticObjects.count; ++i) {
    CGameObject* object = theSceneman ? theSceneman->ObjectAt(netStaticObjects.slots[i]) : nullptr;
    const Plan* plan = object ? object->GetPlan() : nullptr;
    // Four bits per object: a behaviour index of 17 would arrive as 1.
    const int nibble = (plan ? plan->currentIndex : 0) & 0x0F;
    b[2 + i / 2] = static_cast<uint8_t>(b[2 + i / 2] | (i % 2 ? nibble << 4 : nibble));
  }
  int n = 0;
  while (listIndex != 0) {
    uint8_t* at = b + header + kStaticRecordSize * n;
    at[0] = static_cast<uint8_t>(netStaticObjects.slots[listIndex - 1]);
    PutNetInt(at + 1, event);
    PutNetInt(at + 5, value);
    ++n;
    b[1] = static_cast<uint8_t>(n);
    // At a length of 247 one more 9-byte record still fills the buffer exactly to 256; past that
    // the message is sent and the count starts again. The header with its nibbles stays in place
    // and serves the next message too.
    if (header + kStaticRecordSize * n > kStaticEventLimit) {
      SendToRemoteLeads(header + kStaticRecordSize * n);
      n = 0;
    }
    listIndex = TakeNextNetMessage(event, value);
  }
  if (n != 0) {
    b[1] = static_cast<uint8_t>(n);
    SendToRemoteLeads(header + kStaticRecordSize * n);
  }
  LeaveCriticalSection(&receiveLock);
}

// Turns one message into queued records. MOVE and POSITION leave out some of the state, so the
// gaps are filled from the values kept from earlier messages; the messages must therefore be
// parsed in the order received.
void CPacket::ParseMovement(const uint8_t* buffer, int length) {
  auto& self = *static_cast<CPlayer*>(this);
  if (length < 2) return;
  int32_t object = self.record.objectId & 0xFFFF;
  if (buffer[1] == kBallPosition) {
    // Taking the byte off the length lets the ball share the size checks below. The carrier is
    // stored plus 1 so that zero can mean none: carrier slot 4 over object slot 6 gives 0x50006.
    const uint8_t extra = buffer[--length];
    if (extra != 255) object |= (extra + 1) << 16;
  }
  NetStateRecord r;
  r.sender = buffer[1];
  r.object = object;
  // Only the push is locked: queueLock protects the ring, while the last-received values are used
  // outside it.
  auto push = [&](const NetStateRecord& record) {
    EnterCriticalSection(&queueLock);
    self.PushState(record);
    LeaveCriticalSection(&queueLock);
  };
  switch (buffer[0]) {
    case kNetMove:
      if (length != kMoveSize) {
        NetPrintf("MOVE packet length %d instead of %d\n", length, kMoveSize);
        return;
      }
      ReadVector(buffer + 2, r.position);
      ReadVector(buffer + 14, r.velocity);
      r.plan = self.lastReceivedPlan;
      r.behavior = self.lastReceivedBehavior;
      std::memcpy(self.lastReceivedPosition, r.position, sizeof r.position);
      std::memcpy(self.lastReceivedVelocity, r.velocity, sizeof r.velocity);
      push(r);
      return;
    case kNetPosition:
      if (length != kPositionSize) {
        NetPrintf("POSITION packet length %d instead of %d\n", length, kPositionSize);
        return;
      }
      ReadVector(buffer + 2, r.position);
      std::memcpy(r.velocity, self.lastReceivedVelocity, sizeof r.velocity);
      r.plan = self.lastReceivedPlan;
      r.behavior = self.lastReceivedBehavior;
      std::memcpy(self.lastReceivedPosition, r.position, sizeof r.position);
      push(r);
      return;
    case kNetMovingEvent: {
      const int n = length > 28 ? buffer[28] : 0;
      const int expected = kMovingEventHeader + kEventSize * n;
      // Two events must come as 29 + 16 = 45 bytes. The exact match also keeps the event loop
      // inside the received data, whatever count the message claims.
      if (length != expected) {
        NetPrintf("MOVING_EVENT packet length %d instead of %d\n", length, expected);
        return;
      }
      self.lastReceivedPlan = buffer[2];
      self.lastReceivedBehavior = buffer[3];
      ReadVector(buffer + 4, self.lastReceivedPosition);
      ReadVector(buffer + 16, self.lastReceivedVelocity);
      std::memcpy(r.position, self.lastReceivedPosition, sizeof r.position);
      std::memcpy(r.velocity, self.lastReceivedVelocity, sizeof r.velocity);
      r.plan = buffer[2];
      r.behavior = buffer[3];
      if (n == 0) {
        push(r);
        return;
      }
      for (int i = 0; i < n; ++i) {
        r.event = NetIntAt(buffer + kMovingEventHeader + kEventSize * i);
        r.eventValue = NetIntAt(buffer + kMovingEventHeader + kEventSize * i + 4);
        push(r);
        // The state belongs to the first record only. The later ones carry just their event, so
        // the same state is not presented again for each.
        r.plan = 255;
      }
      return;
    }
    default:
      return;
  }
}

void CPacket::ParseStaticEvent(const uint8_t* buffer, int length) {
  auto& self = *static_cast<CPlayer*>(this);
  if (length < 1 || buffer[0] != kNetStaticEvent) return;
  const int header = StaticHeaderSize();
  const int n = length > 1 ? buffer[1] : 0;
  const int expected = header + kStaticRecordSize * n;
  if (length != expected) {
    NetPrintf("STATIC_EVENT packet length %d instead of %d\n", length, expected);
    return;
  }
  NetStateRecord r;
  r.sender = kRefereePosition;
  r.object = kRefereeSlot;
  r.plan = 0;
  r.behavior = 0;
  // The header was sized from the local list, which must not exceed 128 objects for the nibbles to
  // fit the record.
  std::memcpy(r.nibbles, buffer + 2, static_cast<size_t>(header - 2));
  for (int i = 0; i < n; ++i) {
    const uint8_t* at = buffer + header + kStaticRecordSize * i;
    // Skipping leaves r.plan alone, so the state goes out with the first record that is accepted,
    // even if earlier ones were dropped.
    if (at[0] >= kNoObjectSlot) continue;  // no slot of the world's table
    // The static object's slot sits above the referee's: slot 5 gives 5 * 65536 + 23 = 327703.
    r.object = kRefereeSlot + (at[0] << 16);
    r.event = NetIntAt(at + 1);
    r.eventValue = NetIntAt(at + 5);
    EnterCriticalSection(&queueLock);
    self.PushState(r);
    LeaveCriticalSection(&queueLock);
    r.plan = 255;
  }
}
