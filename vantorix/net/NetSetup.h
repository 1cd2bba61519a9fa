// What the session and the receive thread call of the network set-up: the handlers
// of the set-up messages, DirectPlay's result names, the table of the 16 positions
// and the list of the networked static objects of the match.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/dplay.h"
#include "host/windows.h"

class CDirectPlay;

// One game found on the network: DirectPlay's description, the next one found and
// whether the last search saw it again.
struct NetSessionEntry {
  DPSESSIONDESC description{};
  NetSessionEntry* next = nullptr;
  int32_t seen = 0;
};

// The set-up of a network game, from the choice of provider to the end of the session.
struct NetSetup {
  std::atomic<int32_t> peers{0};  // remote ids are known; the receive thread keeps it
  int32_t started = 0;            // the network game has started
  CDirectPlay* session = nullptr;
  int32_t state = 0;  // 0 idle ... 9 started, 10 between periods
  NetSessionEntry* sessions = nullptr;
  int32_t sessionCount = 0;
  IDirectPlay* directPlay = nullptr;   // until the session takes it over
  std::atomic<HWND> dialog{nullptr};   // the open set-up or period dialog
  int32_t providerCount = 0;
  UINT_PTR timer = 0;
  int32_t busy = 0;  // the dialog is changing its own controls
  int32_t chosenPosition = 0;
};
extern NetSetup NetSetupState;

// Posted by the receive thread to the open dialog, else to the main window, for each
// set-up message: wParam the type and position, lParam the sender. The handlers run
// where it lands, on the main thread.
constexpr UINT kNetSetupMessage = WM_USER + 1236;
void PostSetupMessage(uint8_t type, int position, DPID sender);
void HandleSetupMessage(WPARAM wParam, LPARAM lParam);

// The set-up dialog (602) answers 1 when a game started; the period dialog (603) 0
// when the player quits.
INT_PTR CALLBACK NetSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK NetPeriodDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int BeginNetGame();
int ResetNetSetup(HWND dialog);

// The world's slots that are kept in step as static objects: {slot, networked}.
extern const int32_t (&GodsInventory)[103][2];
// 1 when the table is sound; ends the program when it is not.
int CheckGodsInventoryTable(const int32_t (*table)[2]);
int CheckGodsInventory();
// Rebuilds the list of the active networked static objects; 0 past 128 of them.
int ListNetObjects();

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
