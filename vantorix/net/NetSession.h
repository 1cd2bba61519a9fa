// The network game seen from this machine: the DirectPlay session, the carrier ids
// of the other machines and the 16 player positions.
#pragma once

#include <cstdint>

#include "host/dplay.h"
#include "host/windows.h"
#include "net/Player.h"

class CDirectPlay {
 public:
  static constexpr int kMaxPeers = 8;
  static constexpr DWORD kJoinSession = 1;
  static constexpr DWORD kCreateSession = 2;

  CDirectPlay(HWND setupDialog, LPDIRECTPLAY directPlay);
  ~CDirectPlay();
  CDirectPlay(const CDirectPlay&) = delete;
  CDirectPlay& operator=(const CDirectPlay&) = delete;

  void Release();
  int Open(DWORD mode, const DPSESSIONDESC* description);
  int CreatePlayer(uint8_t flags, const char* nameField);
  int AddPlayer(DPID id, const char* nameField);
  int StartPacketCarrier();
  int AddDPID(DPID id);
  int RemoveDPID(DPID id);
  void HandOverPosition(int position, int host);
  void ReplaceClient(int position);
  int Update();
  bool AllReady();
  void Shutdown();

  DPID playerIds[kMaxPeers] = {};
  int32_t playerIdCount = 0;
  HWND setupDialog = nullptr;
  LPDIRECTPLAY directPlay = nullptr;
  int32_t host = 0;
  DPSESSIONDESC session{};
  CPlayer* players[kNetPositions] = {};
  CPlayer* lead = nullptr;
  int32_t dropped = 0;
  // The id list and the positions' records: the receive thread changes them as peers
  // come and go while the main thread sends and hands positions over.
  CRITICAL_SECTION idLock{};

 private:
  void UpdatePeersFlag();
};

// The fixed application GUID that every machine of the game uses.
extern const GUID VantorixApplicationGuid;

// -1 no session, 1 this machine created it, 0 it joined.
extern int32_t NetSessionState;

void EndNetSession(int unused);
