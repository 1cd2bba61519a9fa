// What the session and the receive thread call of the network set-up: the handlers
// of the set-up messages, DirectPlay's result names, the table of the 16 positions
// and the list of the networked static objects of the match.
#pragma once

#include <cstdint>

#include "host/dplay.h"

class CDirectPlay;

struct NetPositionEntry {
  int32_t objectSlot;  // 102: none
  const char* name;
  int32_t readyBox;  // -1: none
};
extern const NetPositionEntry NetPositions[16];

// The networked static objects of the match by object slot; the order of the
// STATIC_EVENT nibbles and list indexes.
struct NetObjectList {
  static constexpr int kLimit = 128;
  int32_t count = 0;
  int32_t slots[kLimit] = {};
};
extern NetObjectList netStaticObjects;

// "unknown error" for a code not in the table.
const char* DPErrorName(HRESULT code);

void OnPositionRequest(DPID sender, int position);
void OnAccept(int position);
void OnReject(int position);
// These three act on the session they are given, which is the one that received or
// keeps the ids.
void OnAddName(CDirectPlay* session, DPID sender, int position, const char* nameField);
void OnReady(int position);
void OnStartCheck();
void OnPlayerLeft(CDirectPlay* session, DPID id);
void SendOwnName(CDirectPlay* session);
