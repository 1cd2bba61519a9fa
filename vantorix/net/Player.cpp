// A network player position: its record, its object, its ring of received states,
// the sending of messages and, for the packet carrier, the receive thread and the
// dispatch of what arrives.
#include "net/Player.h"

#include <cstring>
#include <vector>

#include "host/host.h"
#include "net/NetSession.h"
#include "net/NetReports.h"
#include "net/NetSetup.h"
#include "shell/Application.h"
#include "world/GameObject.h"
#include "world/Motion.h"
#include "world/Sceneman.h"

namespace {

// Just the start of each 256-byte buffer is zeroed with this; the bytes behind it keep their
// contents.
constexpr size_t kClearedBytes = 54;
constexpr int kLocalMode = 1;
constexpr DWORD kSystemAddPlayer = 3;
constexpr DWORD kSystemDeletePlayer = 5;

DWORD WINAPI ReceiveThreadProc(LPVOID player) {
  // The thread works on the player itself, so the player must outlive it; the destructor stops the
  // thread for that reason.
  static_cast<CPlayer*>(player)->ReceiveLoop();
  return 0;
}

CPlayer* PlayerAt(CDirectPlay* session, int position) {
  // Positions come straight from a received byte, so values of 16 and above must be caught before
  // they index the table. A valid position may still hold null, and callers test for that.
  if (!session || position < 0 || position >= kNetPositions) return nullptr;
  return session->players[position];
}

// The least length of each message type; 0 for the types that are not used.
int LeastLength(uint8_t type) {
  switch (type) {
    case kNetRequest:
    case kNetAccept:
    case kNetReject:
    case kNetReady:
    case kNetStart:
      return kSetupMessageSize;
    case kNetAddName:
      return kAddNameSize;
    default:
      // Movement and static event messages also end up here: their length depends on their
      // content, and the parse methods check it.
      return 0;
  }
}

}  // namespace

void PlayerRecord::Reset() {
  // -1 marks a position without a DirectPlay player; Send and the destructor test for it.
  playerId = -1;
  remote = human = 0;
  objectId = kNoObjectSlot;
  name[0] = 0;
  position = host = ready = nameSent = lead = dropped = 0;
}

CPlayer::CPlayer(CDirectPlay* owner) : directPlay(owner ? owner->directPlay : nullptr), session(owner) {
  // Reset cannot do this job here, because it enters queueLock, which is not initialized until the
  // end of the constructor.
  InitPacketFromObject(0, nullptr);
  std::memset(receiveBuffer, 0, kClearedBytes);
  std::memset(sendBuffer, 0, kClearedBytes);
  recordAt = &record;
  record.Reset();
  InitializeCriticalSection(&queueLock);
  InitializeCriticalSection(&receiveLock);
}

CPlayer::~CPlayer() {
  if (receiveThread.load()) {
    // The thread is stopped before the messages left are taken here.
    DWORD count = 0;
    // The count itself is not used. A successful call only shows that the session still answers
    // for this player, so that draining it makes sense.
    const bool counted = directPlay && directPlay->GetMessageCount(static_cast<DPID>(record.playerId), &count) == DP_OK;
    CloseThreadHandles();
    if (counted)
      while (Receive() == DP_OK) {
      }
  }
  // DestroyPlayer is called just for a local lead that holds a position and a player id. This has
  // to come before Reset, which wipes the id and the flags tested here.
  if (!record.remote && record.lead && record.position && record.playerId != -1 && directPlay) {
    HRESULT hr = directPlay->DestroyPlayer(static_cast<DPID>(record.playerId));
    if (hr != DP_OK)
      NetPrintf("CPlayer( %lu ) Destructor returned %s\n", static_cast<unsigned long>(record.playerId),
                DPErrorName(hr));
  }
  Reset();
  // The locks go last, since both Receive and Reset above enter them.
  DeleteCriticalSection(&receiveLock);
  DeleteCriticalSection(&queueLock);
}

// One player, the referee's, drives all listed static objects, so they are attached to it or, with
// null, detached together. Objects without a motion are passed over.
void CPlayer::SetStaticObjectsPlayer(CPlayer* player) {
  for (int i = 0; theSceneman && i < netStaticObjects.count; ++i) {
    CGameObject* object = theSceneman->ObjectAt(netStaticObjects.slots[i]);
    CMotion* motion = object ? object->GetMotion() : nullptr;
    if (motion) motion->networkPlayer = player;
  }
}

void CPlayer::ClearLastReceived() {
  for (int k = 0; k < 3; ++k) lastReceivedPosition[k] = lastReceivedVelocity[k] = 0;
  lastReceivedPlan = lastReceivedBehavior = 0;
}

// record.objectId must be filled in before the call, as it selects the object. Linking the motion
// back to this player is what Reset later undoes.
void CPlayer::BindObject(int position) {
  InitPacket(position, record.objectId);
  if (ownerMotion) ownerMotion->networkPlayer = this;
  if (record.objectId == kRefereeSlot) SetStaticObjectsPlayer(this);
  sendBuffer[1] = static_cast<uint8_t>(record.position);
  // Values kept from a previous object would otherwise fill the gaps in the first MOVE or POSITION
  // for the new one.
  ClearLastReceived();
}

// Returns the position to its unused state. The thread is stopped first so that it cannot parse
// into a half-cleared player, and the object is released before the pointers and the record that
// lead to it are cleared.
void CPlayer::Reset() {
  if (receiveThread.load()) CloseThreadHandles();
  if (owner) owner->controlMode = kLocalMode;
  // The motion may have been bound to another player since; that link must stay.
  if (ownerMotion && ownerMotion->networkPlayer == this) ownerMotion->networkPlayer = nullptr;
  if (record.objectId == kRefereeSlot) SetStaticObjectsPlayer(nullptr);
  owner = nullptr;
  ownerMotion = nullptr;
  std::memset(receiveBuffer, 0, kClearedBytes);
  std::memset(sendBuffer, 0, kClearedBytes);
  record.Reset();
  grantedTo = 0;
  EnterCriticalSection(&queueLock);
  ringCount = ringHead = 0;
  LeaveCriticalSection(&queueLock);
  ClearLastReceived();
}

// The caller holds queueLock. A full ring gives up its oldest state to make room, so a slow reader
// loses old records rather than new ones, and the result is true even then.
bool CPlayer::PushState(const NetStateRecord& state) {
  if (ringCount == kRingSize) {
    ringHead = (ringHead + 1) % kRingSize;
    --ringCount;
  }
  ring[(ringHead + ringCount) % kRingSize] = state;
  ++ringCount;
  return true;
}

// The pointer aims into the ring and is not a copy. If the ring was full, the very next PushState
// writes to this same slot, so the record must be used or copied before another push can happen.
NetStateRecord* CPlayer::PopState() {
  if (ringCount == 0) return nullptr;
  NetStateRecord* oldest = &ring[ringHead];
  ringHead = (ringHead + 1) % kRingSize;
  --ringCount;
  return oldest;
}

// Whatever position calls this, the message leaves under the packet carrier's DirectPlay id, so
// the carrier must exist first. The position meant is told by the message's second byte, not by
// the sender id.
HRESULT CPlayer::Send(DPID to, const uint8_t* buffer, int length) {
  CPlayer* carrier = PlayerAt(session, kCarrierPosition);
  if (!carrier || carrier->record.playerId == -1 || !directPlay) {
    NetPrintf("Attempting to do a Send() without a MSDP player\n");
    return E_FAIL;
  }
  HRESULT hr = directPlay->Send(static_cast<DPID>(carrier->record.playerId), to, sendFlags,
                                const_cast<uint8_t*>(buffer), static_cast<DWORD>(length));
  // A failed send is taken to mean that the receiver is gone, and its id is removed from the
  // session.
  if (FAILED(hr)) session->RemoveDPID(to);
  return hr;
}

HANDLE CPlayer::StartReceiveThread(HANDLE event) {
  // Without an event this merely reports the current handle. With one, the player takes over the
  // event, which CloseThreadHandles closes; no thread may be running yet, as its event and handle
  // would be overwritten.
  if (!event) return receiveThread.load();
  receiveEvent = event;
  // Started once its handle is kept: the thread runs while the handle is set.
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, ReceiveThreadProc, this, CREATE_SUSPENDED, &id);
  if (!thread) {
    NetPrintf("CreateThread failed for %s! LastError Code %0X\n", record.name,
              static_cast<unsigned>(GetLastError()));
    return nullptr;
  }
  // Stored before the thread resumes, because CloseThreadHandles compares it to tell whether it is
  // running on that thread.
  receiveThreadId = id;
  receiveThread.store(thread);
  SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
  ResumeThread(thread);
  return thread;
}

int CPlayer::CloseThreadHandles() {
  // The exchange gives the handle to a single caller, so it is waited for and closed once. It also
  // clears the member before the event is set, which is what ReceiveLoop checks on waking.
  HANDLE thread = receiveThread.exchange(nullptr);
  if (thread) {
    if (receiveEvent) SetEvent(receiveEvent);  // wakes the thread to find its handle gone
    // Waiting for itself would hang the receive thread forever. Another caller must not hold
    // receiveLock or a queueLock here, as the thread may need it to finish its current message.
    if (GetCurrentThreadId() != receiveThreadId) WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  if (receiveEvent) CloseHandle(receiveEvent);
  receiveEvent = nullptr;
  receiveThreadId = 0;
  return 1;
}

void CPlayer::ReceiveLoop() {
  while (receiveThread.load()) {
    if (WaitForSingleObject(receiveEvent, INFINITE) != WAIT_OBJECT_0) break;
    if (!receiveThread.load()) break;
    // Reset before the drain, so that a message that arrives during it sets it again.
    ResetEvent(receiveEvent);
    HRESULT hr;
    do {
      // Receive has already removed an oversized message, so the drain goes on after it. Anything
      // else, normally DPERR_NOMESSAGES, ends the drain and the thread waits again.
      hr = Receive();
    } while (hr == DP_OK || hr == DPERR_BUFFERTOOSMALL);
  }
}

void CPlayer::DispatchSystemMessage(DWORD size) {
  if (size < 4) return;
  const auto type = static_cast<DWORD>(NetIntAt(receiveBuffer));
  if (type == kSystemAddPlayer) {
    // The new player's id occupies bytes 8 to 11, so a shorter message cannot hold it.
    if (size < 12 || !session) return;
    EnterCriticalSection(&receiveLock);
    session->AddDPID(static_cast<DPID>(NetIntAt(receiveBuffer + 8)));
    LeaveCriticalSection(&receiveLock);
  } else if (type == kSystemDeletePlayer) {
    if (size < 8 || !session) return;
    EnterCriticalSection(&receiveLock);
    session->RemoveDPID(static_cast<DPID>(NetIntAt(receiveBuffer + 4)));
    LeaveCriticalSection(&receiveLock);
  } else if (type != 7 && type != 14 && type != 32 && type != 33 && type != 49 && type != 0x484B) {
    NetPrintf("CPlayer 0x%X received Unknown System Message %X!\n", static_cast<unsigned>(slotIndex),
              static_cast<unsigned>(type));
  }
}

// Takes one message and handles it completely. DP_OK also covers messages that were ignored or
// rejected, so that a bad one does not end the caller's drain loop.
HRESULT CPlayer::Receive() {
  if (slotIndex != kCarrierPosition)
    NetPrintf("RCV: Recevied by player %d which is not the MSDP player", record.position);
  if (!directPlay) return DPERR_NOMESSAGES;
  EnterCriticalSection(&receiveLock);
  DPID from = static_cast<DPID>(-1);
  DPID to = static_cast<DPID>(record.playerId);
  DWORD size = kNetBufferSize;
  // size goes in as the buffer's capacity and comes back as the message's length, or as the length
  // needed when the buffer is too small; the scratch buffer relies on the latter.
  HRESULT hr = directPlay->Receive(&from, &to, receiveFlags, receiveBuffer, &size);
  if (hr == DPERR_BUFFERTOOSMALL) {
    // No message of the game is this long: it is taken and dropped, so that it does
    // not hold up the ones behind it.
    std::vector<uint8_t> scratch(size);
    directPlay->Receive(&from, &to, receiveFlags, scratch.data(), &size);
  }
  LeaveCriticalSection(&receiveLock);
  if (hr == DPERR_NOMESSAGES) return hr;
  if (hr != DP_OK) {
    NetPrintf("CPlayer::Receive failed with %s\n", DPErrorName(hr));
    return hr;
  }
  // The game's own messages are dropped, since this machine already has the state they describe.
  if (static_cast<int32_t>(from) == record.playerId) return DP_OK;
  if (from == DPID_SYSMSG) {
    DispatchSystemMessage(size);
    return DP_OK;
  }
  const uint8_t* b = receiveBuffer;
  const int length = static_cast<int>(size);
  if (length < 2) {
    NetPrintf("RCV: packet length %d is too short\n", length);
    return DP_OK;
  }
  // Makes sure that the fixed fields are there before they are read: ADD_NAME, for one, needs 2 +
  // 64 = 66 bytes. The test is for a minimum, so longer setup messages pass.
  if (length < LeastLength(b[0])) {
    NetPrintf("RCV: packet type %d length %d instead of %d\n", b[0], length, LeastLength(b[0]));
    return DP_OK;
  }
  // For a STATIC_EVENT this byte is the number of records, which is why that case goes to the
  // referee without looking at it.
  const int position = b[1];
  switch (b[0]) {
    case kNetAccept:
    case kNetReject:
    case kNetStart:
      // Only the host answers requests and starts the game: the host takes these from
      // no one.
      if (session && session->host) {
        host::Log("network: refused %s for position %d from player %u: only the host sends it",
                  b[0] == kNetAccept ? "ACCEPT" : b[0] == kNetReject ? "REJECT" : "START", position,
                  static_cast<unsigned>(from));
        break;
      }
      PostSetupMessage(b[0], position, from);
      break;
    case kNetRequest:
    case kNetReady:
      PostSetupMessage(b[0], position, from);
      break;
    case kNetAddName: {
      char nameField[kNameFieldSize];
      std::memcpy(nameField, b + 2, sizeof nameField);
      // The sender need not have ended the name, so the last byte is forced to zero before the
      // field is used as a string.
      nameField[kNameFieldSize - 1] = 0;
      EnterCriticalSection(&receiveLock);
      OnAddName(session, from, position, nameField);
      LeaveCriticalSection(&receiveLock);
      break;
    }
    case kNetMove:
    case kNetPosition:
    case kNetMovingEvent: {
      CPlayer* target = PlayerAt(session, position);
      if (!target) {
        NetPrintf("RCV: MovingPacket for unknown player %X!\n", static_cast<unsigned>(position));
        break;
      }
      // This lock belongs to the receiving player and keeps its buffer stable during the parse.
      // The target's queueLock is taken inside it; code that needs both must keep that order to
      // avoid a deadlock.
      EnterCriticalSection(&receiveLock);
      target->ParseMovement(b, length);
      LeaveCriticalSection(&receiveLock);
      break;
    }
    case kNetStaticEvent: {
      CPlayer* referee = PlayerAt(session, kRefereePosition);
      if (!referee) {
        NetPrintf("RCV: STATIC packet for NULL REF\n");
        break;
      }
      EnterCriticalSection(&receiveLock);
      referee->ParseStaticEvent(b, length);
      LeaveCriticalSection(&receiveLock);
      break;
    }
    default:
      NetPrintf("CPlayer %s received Unknown Message Type%X!\n", record.name, static_cast<unsigned>(b[0]));
      break;
  }
  return DP_OK;
}

void CPlayer::SendSetup(DPID to, uint8_t type, int position) {
  // Built on the stack rather than in sendBuffer, so no lock is needed and a movement message
  // under construction is not disturbed.
  const uint8_t message[kSetupMessageSize] = {type, static_cast<uint8_t>(position)};
  Send(to, message, kSetupMessageSize);
}

void CPlayer::SendRequest(int position) { SendSetup(DPID_ALLPLAYERS, kNetRequest, position); }
void CPlayer::SendAccept(DPID to, int position) { SendSetup(to, kNetAccept, position); }
void CPlayer::SendReject(DPID to, int position) { SendSetup(to, kNetReject, position); }
void CPlayer::SendReady() { SendSetup(DPID_ALLPLAYERS, kNetReady, record.position); }
void CPlayer::SendStart() { SendSetup(DPID_ALLPLAYERS, kNetStart, record.position); }

// The full 66 bytes go out however short the name is, because the receiver rejects less. At most
// 63 characters are copied and the rest stays zero, so the field is ended; a null name sends an
// empty one.
void CPlayer::SendAddName(int position, const char* nameField) {
  uint8_t message[kAddNameSize] = {kNetAddName, static_cast<uint8_t>(position)};
  for (int i = 0; nameField && i < kNameFieldSize - 1 && nameField[i]; ++i)
    message[2 + i] = static_cast<uint8_t>(nameField[i]);
  Send(DPID_ALLPLAYERS, message, kAddNameSize);
}
