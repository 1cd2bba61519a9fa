// One of the 16 player positions of a network game: who holds it, the object it
// drives, the ring of states received for that object and the sending of messages.
// Position 15, the packet carrier, is this machine's DirectPlay player: every
// message leaves from it, and its receive thread takes every message that arrives.
#pragma once

#include <atomic>
#include <cstdint>

#include "net/Packet.h"

class CDirectPlay;

struct PlayerRecord {
  void Reset();

  int32_t playerId = -1;  // DirectPlay id; for a remote position its machine's carrier
  int32_t remote = 0;
  int32_t human = 0;
  int32_t objectId = kNoObjectSlot;
  char name[kNameFieldSize] = {};  // flags byte, then the name and a zero byte
  int32_t position = 0;
  int32_t host = 0;
  int32_t ready = 0;
  int32_t nameSent = 0;
  int32_t lead = 0;
  int32_t dropped = 0;
};

class CPlayer : public CPacket {
 public:
  static constexpr int kRingSize = 150;
  static constexpr DWORD kReceiveToPlayer = 2;

  explicit CPlayer(CDirectPlay* owner);
  ~CPlayer() override;

  HRESULT Send(DPID to, const uint8_t* buffer, int length) override;
  void BindObject(int position);
  void Reset();
  bool PushState(const NetStateRecord& record);
  // The oldest record, removed; null when none. Called under the queue lock, and the
  // caller copies the record before it leaves the lock.
  NetStateRecord* PopState();
  HANDLE StartReceiveThread(HANDLE event);
  int CloseThreadHandles();
  HRESULT Receive();
  void ReceiveLoop();

  void SendRequest(int position);
  void SendAccept(DPID to, int position);
  void SendReject(DPID to, int position);
  void SendAddName(int position, const char* nameField);
  void SendReady();
  void SendStart();

  int32_t slotIndex = 0;
  PlayerRecord* recordAt = nullptr;
  float lastReceivedPosition[3] = {};
  float lastReceivedVelocity[3] = {};
  uint8_t lastReceivedPlan = 0;
  uint8_t lastReceivedBehavior = 0;
  PlayerRecord record;
  // On the host: the carrier of the machine a position was granted to, until it names
  // the position (0 when none). Guarded by the session's id lock.
  DPID grantedTo = 0;
  LPDIRECTPLAY directPlay = nullptr;
  CDirectPlay* session = nullptr;
  HANDLE receiveEvent = nullptr;
  std::atomic<HANDLE> receiveThread{nullptr};  // cleared to stop the thread
  DWORD receiveThreadId = 0;
  DWORD sendFlags = 0;
  DWORD receiveFlags = kReceiveToPlayer;
  uint32_t ringCount = 0;
  uint32_t ringHead = 0;
  NetStateRecord ring[kRingSize];

 private:
  void SendSetup(DPID to, uint8_t type, int position);
  void ClearLastReceived();
  void SetStaticObjectsPlayer(CPlayer* player);
  void DispatchSystemMessage(DWORD size);
  friend class CPacket;
};
