// The messages that machines of a network game exchange, and CPacket, which builds
// the game messages from a networked object's motion and outgoing events and parses
// received ones into state records for the object that the position drives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/dplay.h"
#include "host/windows.h"

class CGameObject;
class CMotion;

// First byte of every message.
enum NetMessageType : uint8_t {
  kNetRequest = 1,
  kNetAccept = 2,
  kNetReject = 3,
  kNetAddName = 4,
  kNetReady = 5,
  kNetStart = 6,
  kNetMove = 7,
  kNetPosition = 8,
  kNetMovingEvent = 9,
  kNetStaticEvent = 11,
};

constexpr int kNetPositions = 16;
constexpr int kBallPosition = 7;
constexpr int kRefereePosition = 8;
constexpr int kCarrierPosition = 15;
constexpr int kBallSlot = 6;
constexpr int kRefereeSlot = 23;
constexpr int kNoObjectSlot = 102;
constexpr int kNetBufferSize = 256;
constexpr int kNameFieldSize = 64;
constexpr int kSetupMessageSize = 2;
constexpr int kAddNameSize = 2 + kNameFieldSize;
constexpr int kMoveSize = 26;
constexpr int kPositionSize = 14;
constexpr int kMovingEventHeader = 29;
constexpr int kEventSize = 8;
constexpr int kMovingEventLimit = 248;  // another event is taken while the length is at most this
constexpr int kStaticEventLimit = 247;  // a STATIC_EVENT is sent once it grows past this
constexpr int kStaticRecordSize = 9;
constexpr int32_t kNetPlanChange = -2;

// Flags byte of a position's name field.
constexpr uint8_t kFlagPositionMask = 0x0F;
constexpr uint8_t kFlagLead = 0x10;
constexpr uint8_t kFlagHuman = 0x40;
constexpr uint8_t kFlagHost = 0x80;

// One received state, queued for the object that its position drives.
struct NetStateRecord {
  static constexpr int kNibbleBytes = 64;  // 128 listed static objects
  // Listed static object i's behaviour nibble; -1 past the field.
  int Nibble(int i) const;

  uint8_t kind = 0;
  uint8_t sender = 0;  // the position of the sender's object; 8 for static events
  int32_t event = -1;
  int32_t eventValue = -1;
  int32_t secondEvent = -1;
  int32_t secondEventValue = -1;
  // Low 16 bits the object slot of the position; above them the ball's carrier byte
  // plus 1 (0 for none), or a static event's object slot.
  int32_t object = 0;
  int32_t plan = 255;  // 255: the record carries no state
  int32_t behavior = 0;
  float position[3] = {};
  float velocity[3] = {};
  // A static event's behaviour nibbles, object i in the low nibble of byte i/2 when
  // i is even and in the high one when it is odd.
  uint8_t nibbles[kNibbleBytes] = {};
};

class CPacket {
 public:
  CPacket() = default;
  CPacket(const CPacket&) = delete;
  CPacket& operator=(const CPacket&) = delete;
  virtual ~CPacket();
  virtual void Release();
  virtual void InitPacket(int position, int objectIndex);
  virtual void InitPacketFromObject(int position, CGameObject* object);
  virtual void SendMovement(int position);
  virtual void SendStaticEvents(int position);
  virtual void ParseStaticEvent(const uint8_t* buffer, int length);
  virtual void ParseMovement(const uint8_t* buffer, int length);
  virtual uint8_t* GetReceiveBuffer();
  virtual uint8_t* GetSendBuffer();
  virtual uint8_t* GetSendPayload();
  virtual CGameObject* GetOwnerObject();
  virtual CMotion* GetOwnerMotion();
  virtual HRESULT Send(DPID to, const uint8_t* buffer, int length) = 0;

  int32_t ownerPosition = 0;
  CGameObject* owner = nullptr;
  CMotion* ownerMotion = nullptr;
  uint8_t* receiveBufferAt = nullptr;
  uint8_t* sendBufferAt = nullptr;
  uint8_t* sendPayloadAt = nullptr;
  float lastSentPosition[3] = {};
  float lastSentVelocity[3] = {};
  uint8_t lastSentPlan = 0;
  uint8_t lastSentBehavior = 0;
  uint8_t receiveBuffer[kNetBufferSize] = {};
  uint8_t sendBuffer[kNetBufferSize] = {};
  CRITICAL_SECTION receiveLock{};
  CRITICAL_SECTION queueLock{};

 private:
  // Sends the built message once to each remote machine's lead position.
  void SendToRemoteLeads(int length);
};

// Little-endian fields of the messages.
void PutNetInt(uint8_t* at, int32_t value);
void PutNetFloat(uint8_t* at, float value);
int32_t NetIntAt(const uint8_t* at);
float NetFloatAt(const uint8_t* at);
