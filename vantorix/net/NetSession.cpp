// The network session: opening it, taking and registering positions, the packet
// carrier, the ids of the other machines, the frame's sending, the hand-over of a
// departed machine's positions and the end of the session.
#include "net/NetSession.h"

#include <cstring>
#include <new>

#include "host/host.h"
#include "net/NetReports.h"
#include "net/NetSetup.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "world/GameObject.h"
#include "world/Motion.h"
#include "world/Sceneman.h"

const GUID VantorixApplicationGuid = {0x7d1b9a40, 0x3c52, 0x11d0, {0x9a, 0x6e, 0x44, 0x45, 0x53, 0x54, 0x00, 0x01}};

int32_t NetSessionState = -1;

namespace {

constexpr int kLocalMode = 1;
constexpr int kLastPlayerPosition = 6;  // positions 1-6: the dromers and the goalies
constexpr char kCarrierName[] = " Packet Carrier";

// Positions pair up as 1 with 3 and 2 with 4; 0 means no partner, which ReplaceClient refuses.
int Teammate(int position) {
  switch (position) {
    case 1:
      return 3;
    case 3:
      return 1;
    case 2:
      return 4;
    case 4:
      return 2;
    default:
      return 0;
  }
}

// The record of a position taken here (remote 0) or announced by a peer.
void TakePosition(PlayerRecord& r, int32_t id, int32_t remote, uint8_t flags, const char* nameField) {
  const int position = flags & kFlagPositionMask;
  r.playerId = id;
  r.remote = remote;
  r.human = (flags & kFlagHuman) != 0;
  r.objectId = NetPositions[position].objectSlot;
  // Clearing first and copying one byte less than the field keeps the name terminated; nameField
  // must be readable for that whole length, not just to its terminator.
  std::memset(r.name, 0, sizeof r.name);
  if (nameField) std::memcpy(r.name, nameField, sizeof r.name - 1);
  r.lead = (flags & kFlagLead) != 0;
  r.host = (flags & kFlagHost) != 0;
  r.position = position;
  r.ready = r.nameSent = r.dropped = 0;
}

}  // namespace

CDirectPlay::CDirectPlay(HWND dialog, LPDIRECTPLAY dp) : setupDialog(dialog), directPlay(dp) {
  NetReportsSessionBegins();
  InitializeCriticalSection(&idLock);
  for (int i = 0; i < kNetPositions; ++i) {
    players[i] = new (std::nothrow) CPlayer(this);
    // One failed allocation drops all positions, so a null players[0] tells later code that
    // construction failed.
    if (!players[i]) {
      NetPrintf("CDirectPlay() failed new on Player[%d]", i);
      for (CPlayer*& p : players) {
        delete p;
        p = nullptr;
      }
      return;
    }
    players[i]->slotIndex = i;
  }
}

CDirectPlay::~CDirectPlay() {
  // The receive thread works with the positions and idLock, so it has to end before either goes.
  if (players[kCarrierPosition]) players[kCarrierPosition]->CloseThreadHandles();
  for (CPlayer*& p : players) {
    delete p;
    p = nullptr;
  }
  DeleteCriticalSection(&idLock);
  NetReportsSessionEnds();
}

// Gives up the connection and the positions but leaves the object alive; the nulled pointers let
// the destructor run later without freeing anything twice.
void CDirectPlay::Release() {
  if (players[kCarrierPosition]) players[kCarrierPosition]->CloseThreadHandles();
  if (directPlay) directPlay->Release();
  directPlay = nullptr;
  for (CPlayer*& p : players) {
    delete p;
    p = nullptr;
  }
}

// Starts from the caller's description, if there is one, and overrides its size, player limit and
// flags. Creating also makes this machine the host and puts in the game's own GUID, while joining
// keeps the session ids it was given. NetSessionState changes only once DirectPlay has accepted.
int CDirectPlay::Open(DWORD mode, const DPSESSIONDESC* description) {
  if (!directPlay) return 0;
  if (description) std::memcpy(&session, description, sizeof session);
  session.dwSize = sizeof session;
  session.dwMaxPlayers = 4;
  session.dwFlags = mode;
  if (mode == kCreateSession) {
    host = 1;
    session.guidSession = VantorixApplicationGuid;
    session.dwSession = 0;
    session.dwCurrentPlayers = 0;
  }
  HRESULT hr = directPlay->Open(&session);
  if (hr != DP_OK) {
    NetPrintf("DirectPlay->Open() failed with %s\n", DPErrorName(hr));
    return 0;
  }
  EnterCriticalSection(&idLock);
  playerIdCount = 0;
  LeaveCriticalSection(&idLock);
  NetSessionState = mode == kCreateSession ? 1 : 0;
  return 1;
}

// Fills a position on this machine. The host flag must agree with the session's role, and a
// nonzero record.position marks a place as taken.
int CDirectPlay::CreatePlayer(uint8_t flags, const char* nameField) {
  const int position = flags & kFlagPositionMask;
  if (((flags & kFlagHost) != 0) != (host != 0)) {
    NetPrintf("Invalid remote host/join flag in CreatePlayer()");
    return 0;
  }
  CPlayer* p = players[position];
  if (!p) {
    NetPrintf("Player[%d] is set to NULL in CreatePlayer()\n", position);
    return 0;
  }
  if (p->record.position) {
    NetPrintf("Sorry, -%s- position has already been filled.\nTry another position\n",
              NetPositions[position].name);
    return 0;
  }
  TakePosition(p->record, -1, 0, flags, nameField);
  if (p->record.lead) lead = p;
  p->BindObject(position);
  return 1;
}

int CDirectPlay::AddPlayer(DPID id, const char* nameField) {
  // The name field's first byte carries the flags. A null field counts as 0 and so is turned away
  // with position 0.
  const auto flags = static_cast<uint8_t>(nameField ? nameField[0] : 0);
  const int position = flags & kFlagPositionMask;
  // Positions 0 and 15 are this machine's own: no peer may claim them.
  CPlayer* p = position == 0 || position == kCarrierPosition ? nullptr : players[position];
  if (!p) {
    NetPrintf("Player %s does not exist in AddPlayer()", NetPositions[position].name);
    return 0;
  }
  if ((flags & kFlagHost) && host) {
    NetPrintf("Invalid remote host/join flag in AddPlayer()");
    return 0;
  }
  // Record and binding change together under the lock, so Update does not meet a half-filled
  // record.
  EnterCriticalSection(&idLock);
  TakePosition(p->record, static_cast<int32_t>(id), 1, flags, nameField);
  p->BindObject(position);
  LeaveCriticalSection(&idLock);
  return 1;
}

// The carrier's name, packet and DirectPlay id are all in place before its receive thread starts,
// so the thread finds them ready.
int CDirectPlay::StartPacketCarrier() {
  CPlayer* carrier = players[kCarrierPosition];
  if (!carrier || !directPlay) return 0;
  carrier->Reset();
  carrier->InitPacketFromObject(kCarrierPosition, nullptr);
  std::strcpy(carrier->record.name, kCarrierName);
  DPID id = 0;
  HANDLE event = nullptr;
  HRESULT hr = directPlay->CreatePlayer(&id, carrier->record.name, carrier->record.name, &event);
  if (hr != DP_OK) {
    NetPrintf("CreatePlayer() failed with status %s", DPErrorName(hr));
    return 0;
  }
  carrier->record.playerId = static_cast<int32_t>(id);
  if (!event || !carrier->StartReceiveThread(event)) {
    // An event left by a failed start is handed to the carrier so that CloseThreadHandles can
    // reach it.
    carrier->receiveEvent = event;
    carrier->CloseThreadHandles();
    NetPrintf("Failed to start thread with event handle from CreatePlayer()");
    return 0;
  }
  return 1;
}

// Called with idLock held, as it reads the id count.
void CDirectPlay::UpdatePeersFlag() { NetSetupState.peers = playerIdCount > 0; }

int CDirectPlay::AddDPID(DPID id) {
  EnterCriticalSection(&idLock);
  if (playerIdCount == kMaxPeers) {
    // Released before the report, which may open a box and would otherwise hold up the other
    // thread.
    LeaveCriticalSection(&idLock);
    NetPrintf("DPID list overflow in AddDPID()\n");
    return 0;
  }
  playerIds[playerIdCount++] = id;
  SendOwnName(this);
  UpdatePeersFlag();
  LeaveCriticalSection(&idLock);
  return 1;
}

int CDirectPlay::RemoveDPID(DPID id) {
  EnterCriticalSection(&idLock);
  int found = 0;
  for (int i = 0; i < playerIdCount; ++i)
    if (playerIds[i] == id) {
      // Closes the gap and keeps the order: removing 7 from 5, 7, 9 leaves 5, 9.
      for (int k = i + 1; k < playerIdCount; ++k) playerIds[k - 1] = playerIds[k];
      --playerIdCount;
      found = 1;
      break;
    }
  // Runs even for an id that was not in the list; found only sets the result.
  OnPlayerLeft(this, id);
  UpdatePeersFlag();
  LeaveCriticalSection(&idLock);
  return found;
}

void CDirectPlay::HandOverPosition(int position, int asHost) {
  CPlayer* p = players[position];
  if (!p) return;
  // What this machine last heard of a position another machine played; binding again
  // clears it. Its records were all parsed before the departure that brought us here.
  if (p->record.remote)
    host::Log("network: position %d (slot %d) last received at %.2f,%.2f,%.2f moving %.2f,%.2f,%.2f", position,
              NetPositions[position].objectSlot, p->lastReceivedPosition[0], p->lastReceivedPosition[1],
              p->lastReceivedPosition[2], p->lastReceivedVelocity[0], p->lastReceivedVelocity[1],
              p->lastReceivedVelocity[2]);
  p->record.host = asHost;
  // From here on Update counts the position as local and includes it in its sending loop.
  p->record.remote = 0;
  p->record.objectId = NetPositions[position].objectSlot;
  p->BindObject(position);
  CGameObject* object = p->GetOwnerObject();
  if (!object) return;
  const CVector& at = object->GetPosition();
  host::Log("network: position %d (slot %d) handed over at %.2f,%.2f,%.2f from control mode %d", position,
            object->GetIndex(), at.x, at.y, at.z, object->GetControlMode());
  if (CMotion* motion = object->GetMotion()) motion->RescaleSpeeds();
  object->controlMode = kLocalMode;
  object->ChooseStartPlan();
}

// Decides whether this machine takes over a departed position. When the host has left, a new host
// is settled first; otherwise the teammate's machine takes the place, or the host does when the
// teammate is no remote human.
void CDirectPlay::ReplaceClient(int position) {
  const int teammate = Teammate(position);
  if (teammate == 0) {
    AppErrorf(&theApp, "Invalid player position %d in ReplaceClient()\n", position);
    return;
  }
  CPlayer* gone = players[position];
  CPlayer* mate = players[teammate];
  if (!gone) return;
  gone->record.dropped = 0;
  const int own = lead ? lead->record.position : 0;
  const bool mateRemoteHuman = mate && mate->record.remote && mate->record.human;
  if (gone->record.host) {
    CPlayer* newHost = nullptr;
    // The lowest lead position below this machine's own wins. With own = 3 and the host gone from
    // 1, a lead at 2 becomes host, while this machine, as teammate of 1, takes position 1.
    for (int i = 0; i < own && !newHost; ++i)
      if (i != position && players[i] && players[i]->record.lead) newHost = players[i];
    if (newHost) {
      newHost->record.host = 1;
      if (own == teammate) HandOverPosition(position, 0);
      return;
    }
    host = 1;
    // With no lower lead this machine becomes host. A remote human teammate who is not host takes
    // the place on its own machine, so the flag is cleared in that case; the loop then takes over
    // the positions still flagged as the host's.
    gone->record.host = !(mateRemoteHuman && !mate->record.host);
    for (int i = 0; i < kCarrierPosition; ++i)
      if (players[i] && players[i]->record.host) HandOverPosition(i, 1);
    return;
  }
  if ((host && !mateRemoteHuman) || own == teammate) {
    HandOverPosition(position, host);
    // A remote teammate with no human behind it comes along: when 2 leaves and 4 is such a player,
    // this machine takes both.
    if (mate && mate->record.position && mate->record.remote && !mate->record.human) HandOverPosition(teammate, host);
  }
}

// Departures are handled before sending, so a position taken over goes out in the same frame. A
// nonzero result means the session goes on.
int CDirectPlay::Update() {
  if (!NetSetupState.started) return 0;
  EnterCriticalSection(&idLock);
  if (dropped) {
    for (int i = 0; i < kNetPositions; ++i)
      if (players[i] && players[i]->record.dropped) ReplaceClient(i);
    dropped = 0;
  }
  for (int position = 1; position < kCarrierPosition; ++position) {
    CPlayer* p = players[position];
    if (!p || !p->record.position || p->record.remote) continue;
    if (p->record.objectId == kRefereeSlot)
      p->SendStaticEvents(position);
    else
      p->SendMovement(position);
  }
  const int peers = playerIdCount;
  // A send that failed just now may have removed the last peer before its departure
  // reached the receive thread: its position is marked dropped, and the next frame
  // hands it over before the session ends.
  const bool handOverDue = dropped != 0;
  LeaveCriticalSection(&idLock);
  return peers > 0 || handOverDue;
}

// A remote machine answers through its lead, so local positions and remote ones without that flag
// do not hold up the start. A missing player object among 1-4 counts as not ready.
bool CDirectPlay::AllReady() {
  for (int position = 1; position <= 4; ++position) {
    CPlayer* p = players[position];
    if (!p) return false;
    if (p->record.remote && p->record.lead && !p->record.ready) return false;
  }
  return true;
}

// Ends the session and deletes the object, so it must come from new and the caller must drop its
// pointer, as EndNetSession does. The receive thread stops first, then the positions go, and the
// DirectPlay object is closed last because the carrier's player is destroyed through it.
void CDirectPlay::Shutdown() {
  NetSetupState.started = 0;
  NetSetupState.peers = 0;
  if (players[0]) {
    // The receive thread ends before any position goes.
    if (players[kCarrierPosition]) players[kCarrierPosition]->CloseThreadHandles();
    for (int i = 0; i < kNetPositions; ++i) {
      CPlayer* p = players[i];
      if (!p) continue;
      // The carrier's DirectPlay player is destroyed with it, not left to the close.
      const bool destroy = i == kCarrierPosition && p->record.playerId != -1 && directPlay;
      // The id and the destroy decision are taken before Reset, so they do not depend on what it
      // leaves in the record.
      const auto id = static_cast<DPID>(p->record.playerId);
      // What the other machines saw last of each player this machine moved.
      if (i >= 1 && i <= kLastPlayerPosition && p->record.position && !p->record.remote && p->GetOwnerObject())
        host::Log("network: position %d (slot %d) last sent at %.2f,%.2f,%.2f moving %.2f,%.2f,%.2f", i,
                  p->GetOwnerObject()->GetIndex(), p->lastSentPosition[0], p->lastSentPosition[1],
                  p->lastSentPosition[2], p->lastSentVelocity[0], p->lastSentVelocity[1], p->lastSentVelocity[2]);
      p->Reset();
      if (destroy) {
        HRESULT hr = directPlay->DestroyPlayer(id);
        if (hr != DP_OK) NetPrintf("DestroyPlayer() returned %s", DPErrorName(hr));
      }
      delete p;
      players[i] = nullptr;
    }
  }
  if (directPlay) {
    HRESULT hr = directPlay->Close();
    if (hr != DP_OK) NetPrintf("Close() returned %s", DPErrorName(hr));
    directPlay->Release();
    directPlay = nullptr;
  }
  NetSessionState = -1;
  delete this;
}

// Without a session this only resets the shared fields. The session pointer is nulled because
// Shutdown has deleted the object behind it.
void EndNetSession(int) {
  NetSetupState.started = 0;
  NetSetupState.peers = 0;
  NetSetupState.state = 0;
  if (NetSetupState.session) NetSetupState.session->Shutdown();
  NetSetupState.session = nullptr;
  NetSetupState.directPlay = nullptr;
}
