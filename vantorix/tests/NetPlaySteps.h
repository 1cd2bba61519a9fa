// The steps of a two-machine game over the host's DirectPlay, shared by the test that
// plays both machines in one process and the program that plays one machine each in
// two processes: the host makes the match and leads position 2, the joiner finds it
// and leads position 1, and each moves its own dromer along one axis a frame at a
// time. A failed step says what failed; an empty text is success.
#pragma once

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/dplay.h"
#include "host/windows.h"
#include "net/NetSession.h"
#include "net/NetSetup.h"
#include "net/Player.h"
#include "world/GameObject.h"
#include "world/Motion.h"

namespace netplay {

constexpr int kHostLead = 2, kJoinerLead = 1;
constexpr int kFrames = 100;

// A name field as the set-up dialog fills it: the flags byte, then the name.
inline std::vector<uint8_t> NameField(uint8_t flags, const char* name) {
  std::vector<uint8_t> f(kNameFieldSize, 0);
  f[0] = flags;
  std::memcpy(f.data() + 1, name, std::strlen(name));
  return f;
}

// DirectPlay as the game reaches it: "dplay.dll" by ordinal, and the provider of
// that name (the first listed when none is given).
struct DirectPlayLibrary {
  LPDIRECTPLAYCREATE create = nullptr;
  GUID provider{};
};
inline std::string LoadDirectPlay(DirectPlayLibrary& out, const std::string& providerName = "") {
  HMODULE library = LoadLibraryA("dplay.dll");
  out.create = reinterpret_cast<LPDIRECTPLAYCREATE>(reinterpret_cast<void (*)()>(GetProcAddress(library, MAKEINTRESOURCE(1))));
  auto enumerate =
      reinterpret_cast<LPDIRECTPLAYENUMERATE>(reinterpret_cast<void (*)()>(GetProcAddress(library, MAKEINTRESOURCE(2))));
  if (!out.create || !enumerate) return "dplay.dll has no DirectPlayCreate or DirectPlayEnumerate";
  struct Wanted {
    const std::string& name;
    GUID* guid;
    bool found;
  } wanted{providerName, &out.provider, false};
  enumerate(
      [](LPGUID g, LPSTR name, DWORD, DWORD, LPVOID c) -> BOOL {
        auto* w = static_cast<Wanted*>(c);
        if (!w->name.empty() && w->name != name) return TRUE;
        *w->guid = *g;
        w->found = true;
        return FALSE;
      },
      &wanted);
  return wanted.found ? "" : "no provider \"" + providerName + "\"";
}

// The host's side: the match opened under this name, its lead named and the carrier
// receiving.
inline std::string CreateMatch(const DirectPlayLibrary& lib, const char* name, CDirectPlay*& out) {
  LPDIRECTPLAY dp = nullptr;
  if (lib.create(const_cast<GUID*>(&lib.provider), &dp, nullptr) != DP_OK) return "DirectPlayCreate failed";
  out = new CDirectPlay(nullptr, dp);
  DPSESSIONDESC made{};
  std::strncpy(made.szSessionName, name, sizeof made.szSessionName - 1);
  if (out->Open(CDirectPlay::kCreateSession, &made) != 1) return "the host could not open the session";
  if (out->CreatePlayer(0xD2, reinterpret_cast<const char*>(NameField(0xD2, "Ann").data())) != 1)
    return "the host could not take position 2";
  out->lead->record.nameSent = 1;
  if (out->StartPacketCarrier() != 1) return "the host's carrier did not start";
  return "";
}

// The matches of the game that answer now, with the players each holds.
inline std::vector<DPSESSIONDESC> FindMatches(LPDIRECTPLAY dp) {
  std::vector<DPSESSIONDESC> found;
  DPSESSIONDESC ask{};
  ask.dwSize = sizeof ask;
  ask.guidSession = VantorixApplicationGuid;
  dp->EnumSessions(&ask, 1000,
                   [](LPDPSESSIONDESC d, LPVOID c, LPDWORD, DWORD flags) -> BOOL {
                     if (!(flags & DPESC_TIMEDOUT)) static_cast<std::vector<DPSESSIONDESC>*>(c)->push_back(*d);
                     return TRUE;
                   },
                   &found, 0);
  return found;
}

// The players of the session the object has open.
inline std::vector<DPID> PlayersOf(LPDIRECTPLAY dp) {
  std::vector<DPID> there;
  dp->EnumPlayers(0,
                  [](DPID id, LPSTR, LPSTR, DWORD, LPVOID c) -> BOOL {
                    static_cast<std::vector<DPID>*>(c)->push_back(id);
                    return TRUE;
                  },
                  &there, 0);
  return there;
}

// The joiner's side: the session joined, the players there learnt, the carrier
// receiving and the lead named to the others.
inline std::string JoinMatch(LPDIRECTPLAY dp, const DPSESSIONDESC& found, CDirectPlay*& out) {
  out = new CDirectPlay(nullptr, dp);
  if (out->Open(CDirectPlay::kJoinSession, &found) != 1) return "the joiner could not open the session";
  const std::vector<DPID> there = PlayersOf(dp);
  if (there.size() != 1) return "the joiner found " + std::to_string(there.size()) + " players, not the host's carrier";
  for (DPID id : there)
    if (out->AddDPID(id) != 1) return "the joiner could not keep the host's carrier id";
  if (out->StartPacketCarrier() != 1) return "the joiner's carrier did not start";
  if (out->CreatePlayer(0x51, reinterpret_cast<const char*>(NameField(0x51, "Bob").data())) != 1)
    return "the joiner could not take position 1";
  out->lead->record.nameSent = 1;
  SendOwnName(out);
  return "";
}

// Spins until the condition, which the receive threads bring about, holds; false
// when it has not by the limit, which only a failure reaches.
template <typename Condition>
bool AwaitReceived(Condition done, int limitSeconds = 60) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

inline bool HoldsRemote(CDirectPlay* s, int position) {
  EnterCriticalSection(&s->idLock);
  const bool held = s->players[position]->record.position == position && s->players[position]->record.remote;
  LeaveCriticalSection(&s->idLock);
  return held;
}

inline bool Dropped(CDirectPlay* s) {
  EnterCriticalSection(&s->idLock);
  const bool dropped = s->dropped;
  LeaveCriticalSection(&s->idLock);
  return dropped;
}

inline uint32_t RingCount(CPlayer* p) {
  EnterCriticalSection(&p->queueLock);
  const uint32_t n = p->ringCount;
  LeaveCriticalSection(&p->queueLock);
  return n;
}

// A frame's state of a dromer moving along one axis: at the frame's number, one
// faster each frame.
inline void MoveAlong(CGameObject* dromer, int axis, int frame) {
  const auto f = static_cast<float>(frame);
  CMotion* m = dromer->GetMotion();
  m->position = axis == 0 ? CVector{f, 0, 0} : CVector{0, f, 0};
  m->velocityPerSecond = axis == 0 ? CVector{f + 1, 0, 0} : CVector{0, f + 1, 0};
}

// Takes the ring of a position the other machine plays, which must hold its dromer's
// frames in order.
inline std::string TakeFramesInOrder(CPlayer* p, int axis, int frames = kFrames) {
  std::string fault;
  EnterCriticalSection(&p->queueLock);
  for (int frame = 0; frame < frames && fault.empty(); ++frame) {
    NetStateRecord* r = p->PopState();
    if (!r)
      fault = "the ring ends at frame " + std::to_string(frame);
    else if (r->position[axis] != static_cast<float>(frame) || r->velocity[axis] != static_cast<float>(frame + 1))
      fault = "frame " + std::to_string(frame) + " holds position " + std::to_string(r->position[axis]) +
              " and velocity " + std::to_string(r->velocity[axis]);
  }
  if (fault.empty() && p->PopState()) fault = "the ring holds more than " + std::to_string(frames) + " frames";
  LeaveCriticalSection(&p->queueLock);
  return fault;
}

// After the host's machine has gone and its position is marked dropped: the next
// frame hands the position to the joiner, which becomes the host with no one left.
inline std::string TakeOverFromGoneHost(CDirectPlay* join, CGameObject* hostsDromer) {
  std::string fault;
  if (join->players[kHostLead]->record.dropped != 1) fault += "position 2 is not marked dropped; ";
  if (join->Update() != 0) fault += "the frame still finds peers; ";
  if (join->host != 1) fault += "the joiner did not become the host; ";
  if (join->players[kHostLead]->record.remote != 0) fault += "position 2 is still remote; ";
  if (join->players[kHostLead]->record.host != 1) fault += "position 2 is not the host's; ";
  if (hostsDromer->controlMode != 1) fault += "the host's dromer is not played here; ";
  if (NetSetupState.peers.load() != 0) fault += "the peers flag is still set; ";
  return fault;
}

}  // namespace netplay
