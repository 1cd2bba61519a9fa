// The network set-up dialog: the provider, the game to join or host, the positions
// the machines name, and the start once every machine is ready. Its state lives in
// NetSetupState; the set-up messages that the receive thread takes come here as
// posted messages, so that every step runs on the main thread.
#include <cstdio>
#include <cstring>
#include <memory>

#include "frontend/ScreenManager.h"
#include "host/host.h"
#include "net/NetSession.h"
#include "net/NetReports.h"
#include "net/NetSetup.h"
#include "shell/Application.h"
#include "world/Sceneman.h"
#include "world/TeamCatalog.h"

// Carries a network game from an empty dialog to a started match, as a state machine in
// NetSetupState.state. The state is 1 with providers listed and 2 with games listed; a host then
// goes through 3 to 7, a joiner through 4 and 6 to 7, with 5 after a lost position, and
// BeginNetGame sets 9. Player commands and posted network messages enter through the dialog
// procedure, and most steps check the state before they act. The DirectPlay object belongs to
// NetSetupState until MakeSession moves it to the session. A step that fails answers 0, which
// closes the dialog after a reset.
NetSetup NetSetupState;

namespace {

enum : int {
  kStartReady = 1,
  kCancel = 2,
  kNext = 3,
  kSessionList = 1068,
  kProviderList = 1069,
  kHomeStriker = 1217,
  kAwayStriker = 1218,
  kHomeDefender = 1219,
  kAwayDefender = 1220,
  kHomeLabel = 1221,
  kChat = 1222,
  kNameEdit = 1224,
  kVisitLabel = 1232,
  kStatus = 1233,
  kStandAlone = 1234,
  // Posted by OnAddName as a command with the position in lParam, so that a new name passes the
  // same checks as the player's own commands.
  kShowName = 1235,
};
constexpr int kAcceptBoxes[] = {1223, 1225, 1226, 1227};
constexpr int kReadyBoxes[] = {1228, 1229, 1230, 1231};
constexpr int kPositionEdits[] = {kHomeStriker, kAwayStriker, kHomeDefender, kAwayDefender};
constexpr UINT kTimerId = 1;
constexpr UINT kTimerMs = 1000;
constexpr int kGameNameLimit = 29;  // with the two leading bytes and the zero, the 32 of the field
// With the leading flag byte and the closing zero, a full name takes 64 bytes of the name field.
constexpr int kPlayerNameLimit = 62;

constexpr GUID kNoGuid{};
// Copies, because each provider row keeps a pointer to its GUID, and ListSessions follows it long
// after the enumeration callback has returned.
GUID providerGuids[8];

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
void Enable(HWND dialog, int id, bool on) { EnableWindow(Item(dialog, id), on ? TRUE : FALSE); }
void Status(HWND dialog, const char* text) { SetDlgItemTextA(dialog, kStatus, text); }
void WaitCursor(bool on) { SetCursor(LoadCursorA(nullptr, on ? IDC_WAIT : IDC_ARROW)); }
// Posts the command of the Cancel button, so that the reset runs from the dialog procedure once
// the calling handler has finished with the session.
void PostCancel(HWND dialog) {
  if (dialog) PostMessageA(dialog, WM_COMMAND, MAKELONG(kCancel, BN_CLICKED), 0);
}
// What this does depends on the state: in state 5 the dialog procedure answers it by offering
// another free position.
void PostNext(HWND dialog) {
  if (dialog) PostMessageA(dialog, WM_COMMAND, MAKELONG(kNext, BN_CLICKED), 0);
}

// Odd positions are the away team's, even ones the home team's. The answer 0 means the control is
// no position box, and the dialog procedure uses that as its test.
int EditPosition(int id) {
  switch (id) {
    case kAwayStriker: return 1;
    case kHomeStriker: return 2;
    case kAwayDefender: return 3;
    case kHomeDefender: return 4;
    default: return 0;
  }
}
// The inverse of EditPosition; 0 for a position without an edit box.
int PositionEdit(int position) {
  static const int edits[] = {0, kAwayStriker, kHomeStriker, kAwayDefender, kHomeDefender};
  return position >= 1 && position <= 4 ? edits[position] : 0;
}

// Shuts the controls from one stage of the set-up onwards, and the lower the level, the more it
// shuts. Level 3, for example, keeps the provider list but clears the game controls, the position
// edits and the boxes, while level 5 touches just the accept and ready boxes. Callers enable what
// their step needs afterwards, and set busy around it so that the notifications are ignored.
void EnableNetControls(HWND dialog, int level) {
  if (level < 1 || level > 6) return;
  if (level <= 2) {
    Enable(dialog, kProviderList, false);
    SendDlgItemMessageA(dialog, kProviderList, LB_RESETCONTENT, 0, 0);
  }
  if (level <= 3) {
    for (int id : {kNameEdit, kSessionList, kChat}) Enable(dialog, id, false);
    SetDlgItemTextA(dialog, kNameEdit, "");
    SendDlgItemMessageA(dialog, kSessionList, LB_RESETCONTENT, 0, 0);
    SetDlgItemTextA(dialog, kChat, "");
  }
  if (level <= 4) {
    for (int id : kPositionEdits) Enable(dialog, id, false);
    for (int id : kAcceptBoxes) CheckDlgButton(dialog, id, BST_CHECKED);
  }
  if (level <= 5) {
    for (int id : kAcceptBoxes) Enable(dialog, id, false);
    for (int id : kReadyBoxes) Enable(dialog, id, false);
  }
  // Each valid level leaves Start disabled, so a step that allows starting must enable it again,
  // as OnAccept and ShowPlayerName do.
  Enable(dialog, kCancel, true);
  Enable(dialog, kStartReady, false);
}

// The rows of the session list hold pointers to these entries, so the list box has to be emptied
// too: ListSessions does it just before, ResetNetSetup just after while busy is set.
void FreeSessionList() {
  while (NetSessionEntry* e = NetSetupState.sessions) {
    NetSetupState.sessions = e->next;
    delete e;
  }
  NetSetupState.sessionCount = 0;
}

// At most one of the two owns the DirectPlay object. With a session the object is left to
// EndNetSession, and it is released here just when no session took it over; releasing it in both
// cases would do it twice.
void ReleaseLeftovers() {
  if (NetSetupState.session) {
    EndNetSession(0);
  } else if (NetSetupState.directPlay) {
    NetSetupState.directPlay->Release();
  }
  NetSetupState.session = nullptr;
  NetSetupState.directPlay = nullptr;
}

// The list row of an entry: the game name after the arena and team bytes.
void AddSessionRow(HWND dialog, NetSessionEntry* e) {
  // One byte longer than the field, so the text ends in a zero even when the field is full.
  char name[DPSESSIONNAMELEN + 1] = {};
  std::memcpy(name, e->description.szSessionName, DPSESSIONNAMELEN);
  const LRESULT row = SendDlgItemMessageA(dialog, kSessionList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name + 2));
  // The index comes from LB_ADDSTRING, because a sorted list box need not put the new row last.
  SendDlgItemMessageA(dialog, kSessionList, LB_SETITEMDATA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(e));
}

// Puts a copy of the description at the head of the list and adds its row. The entry starts as
// seen, so a game first found by a re-listing is not dropped straight after it.
NetSessionEntry* AddSession(HWND dialog, const DPSESSIONDESC& found) {
  auto* e = new (std::nothrow) NetSessionEntry;
  if (!e) {
    NetPrintf("Malloc in NETSETUP failed");
    return nullptr;
  }
  e->description = found;
  // A field that ends within its first two bytes has no name to show, so a placeholder is written.
  // JoinSession reads its leading bytes 0x80 and 0x10 as arena 0, home team 0 and away team 1.
  if (strnlen(e->description.szSessionName, DPSESSIONNAMELEN) <= 2) {
    std::memset(e->description.szSessionName, 0, DPSESSIONNAMELEN);
    std::snprintf(e->description.szSessionName, DPSESSIONNAMELEN, "\x80\x10%s", "Corrupted Game Name");
  }
  e->seen = 1;
  e->next = NetSetupState.sessions;
  NetSetupState.sessions = e;
  ++NetSetupState.sessionCount;
  AddSessionRow(dialog, e);
  return e;
}

// The name includes the arena and team bytes, so a game that comes back with other teams counts as
// a new one and the old entry goes stale.
bool SameSession(const DPSESSIONDESC& a, const DPSESSIONDESC& b) {
  return std::strncmp(a.szSessionName, b.szSessionName, DPSESSIONNAMELEN) == 0 &&
         std::memcmp(&a.guidSession, &b.guidSession, sizeof a.guidSession) == 0 && a.dwSession == b.dwSession;
}

struct EnumContext {
  HWND dialog;
  bool again;  // a re-listing marks the known ones seen
};

// Called for each game found, and with DPESC_TIMEDOUT when the time is up, where FALSE ends the
// search instead of waiting again. The first listing skips the comparison, since its list has just
// been emptied.
BOOL CALLBACK OnSessionFound(LPDPSESSIONDESC found, LPVOID context, LPDWORD, DWORD flags) {
  if ((flags & DPESC_TIMEDOUT) || !found) return FALSE;
  auto* c = static_cast<EnumContext*>(context);
  if (c->again)
    for (NetSessionEntry* e = NetSetupState.sessions; e; e = e->next)
      if (SameSession(e->description, *found)) {
        e->seen = 1;
        return TRUE;
      }
  AddSession(c->dialog, *found);
  return TRUE;
}

// Asks for games with this application's GUID. The context lives in this stack frame, so the
// callbacks must come before EnumSessions returns.
HRESULT EnumerateSessions(HWND dialog, DWORD timeoutMs, bool again) {
  DPSESSIONDESC ask{};
  ask.dwSize = sizeof ask;
  ask.guidSession = VantorixApplicationGuid;
  EnumContext c{dialog, again};
  return NetSetupState.directPlay->EnumSessions(&ask, timeoutMs, OnSessionFound, &c, 1);
}

using DirectPlayEnumerateFn = HRESULT(WINAPI*)(LPDPENUMDPCALLBACK, LPVOID);
using DirectPlayCreateFn = HRESULT(WINAPI*)(LPGUID, LPDIRECTPLAY*, IUnknown*);

// Finding the functions at run time lets the program start without dplay.dll; callers turn a null
// answer into DPERR_UNAVAILABLE. The library stays loaded, because the address is of no use
// without it.
FARPROC DirectPlayOrdinal(int ordinal) {
  HMODULE library = LoadLibraryA("dplay.dll");
  return library ? GetProcAddress(library, MAKEINTRESOURCE(ordinal)) : nullptr;
}

// The row points into providerGuids, so the enumeration stops once its eight places are taken. A
// provider without a GUID gets the zero one.
BOOL CALLBACK OnProvider(LPGUID guid, LPSTR name, DWORD, DWORD, LPVOID context) {
  auto dialog = static_cast<HWND>(context);
  const int n = NetSetupState.providerCount;
  if (n >= static_cast<int>(sizeof providerGuids / sizeof providerGuids[0])) return FALSE;
  providerGuids[n] = guid ? *guid : kNoGuid;
  const LRESULT row = SendDlgItemMessageA(dialog, kProviderList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendDlgItemMessageA(dialog, kProviderList, LB_SETITEMDATA, static_cast<WPARAM>(row),
                      reinterpret_cast<LPARAM>(&providerGuids[n]));
  ++NetSetupState.providerCount;
  return TRUE;
}

// The first step, from state 0 to 1. A failed enumeration and an empty one both end in a reset, as
// there is nothing to choose from.
int ListServiceProviders(HWND dialog) {
  if (NetSetupState.state != 0) {
    NetPrintf("Trying to list providers in unknown state");
    return ResetNetSetup(dialog);
  }
  WaitCursor(true);
  Status(dialog, "Creating DirectPlay and listing service providers");
  // While busy is set the dialog procedure drops every WM_COMMAND, so notifications caused by
  // these changes are not taken for the player's actions.
  NetSetupState.busy = 1;
  EnableNetControls(dialog, 1);
  NetSetupState.busy = 0;
  ReleaseLeftovers();
  NetSetupState.providerCount = 0;
  Enable(dialog, kProviderList, true);
  auto enumerate = reinterpret_cast<DirectPlayEnumerateFn>(DirectPlayOrdinal(2));
  HRESULT hr = enumerate ? enumerate(OnProvider, dialog) : DPERR_UNAVAILABLE;
  if (hr != DP_OK || NetSetupState.providerCount == 0) {
    NetPrintf("DirectPlayEnumerate() returned %s\n", DPErrorName(hr));
    return ResetNetSetup(dialog);
  }
  // No row is preselected, because the next step starts from LBN_SELCHANGE, and the player's first
  // click should raise it even on the top row.
  SendDlgItemMessageA(dialog, kProviderList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SetFocus(Item(dialog, kProviderList));
  NetSetupState.state = 1;
  Status(dialog, "Waiting for you to select a service provider");
  WaitCursor(false);
  return 1;
}

// Creates the DirectPlay object for the chosen provider and lists its games, going from state 1 to
// 2. From then on the timer keeps the list fresh through ReEnumSessions.
int ListSessions(HWND dialog) {
  if (NetSetupState.state != 1) {
    NetPrintf("Trying to list sessions in unknown state");
    return ResetNetSetup(dialog);
  }
  Status(dialog, "Searching the network for existing games.");
  NetSetupState.busy = 1;
  // Level 3 spares the provider list, whose selection is read just below; a lower level would
  // empty it first.
  EnableNetControls(dialog, 3);
  for (int id : {kNameEdit, kSessionList, kChat}) Enable(dialog, id, true);
  NetSetupState.busy = 0;
  const LRESULT row = SendDlgItemMessageA(dialog, kProviderList, LB_GETCURSEL, 0, 0);
  auto* guid = reinterpret_cast<GUID*>(SendDlgItemMessageA(dialog, kProviderList, LB_GETITEMDATA,
                                                           static_cast<WPARAM>(row), 0));
  ReleaseLeftovers();
  FreeSessionList();
  auto create = reinterpret_cast<DirectPlayCreateFn>(DirectPlayOrdinal(1));
  // Without a selection, guid is LB_ERR cast to a pointer, so the row is tested before create may
  // use it.
  HRESULT hr = create && row != LB_ERR ? create(guid, &NetSetupState.directPlay, nullptr) : DPERR_UNAVAILABLE;
  if (hr != DP_OK) {
    NetSetupState.directPlay = nullptr;
    NetPrintf("DirectPlayCreate() returned %s\n", DPErrorName(hr));
    return ResetNetSetup(dialog);
  }
  hr = EnumerateSessions(dialog, 2000, false);
  // Finding no games is no failure: the player can still host one.
  if (hr != DP_OK && hr != DPERR_NOSESSIONS) {
    NetPrintf("DirectPlay EnumSessions() returned %s\n", DPErrorName(hr));
    return ResetNetSetup(dialog);
  }
  NetSetupState.state = 2;
  Enable(dialog, kProviderList, false);
  Status(dialog, "Waiting for you to select a game, or to name a new one");
  SetFocus(Item(dialog, kNameEdit));
  return 1;
}

void DropStaleSessions(HWND dialog) {
  // Points at the link that leads to the current entry, so the head is unlinked in the same way as
  // any other entry.
  NetSessionEntry** at = &NetSetupState.sessions;
  while (*at) {
    NetSessionEntry* e = *at;
    if (e->seen) {
      at = &e->next;
      continue;
    }
    *at = e->next;
    delete e;
    --NetSetupState.sessionCount;
  }
  // The old rows may point to entries just deleted, so the list box is filled again from those
  // that are left.
  NetSetupState.busy = 1;
  SendDlgItemMessageA(dialog, kSessionList, LB_RESETCONTENT, 0, 0);
  for (NetSessionEntry* e = NetSetupState.sessions; e; e = e->next) AddSessionRow(dialog, e);
  NetSetupState.busy = 0;
}

// Runs on each timer tick, and answers 1 without doing anything outside state 2, so the timer may
// go on ticking through the later steps.
int ReEnumSessions(HWND dialog) {
  if (NetSetupState.state != 2 || !NetSetupState.directPlay) return 1;
  // The timer is stopped during the search, which may take 500 ms, and set again at the end, so a
  // full second passes between one search and the next.
  KillTimer(dialog, kTimerId);
  NetSetupState.timer = 0;
  int listed = 0;
  // Clears every mark; the search sets it again on games that answer, and an entry still unmarked
  // afterwards is gone from the network.
  for (NetSessionEntry* e = NetSetupState.sessions; e; e = e->next, ++listed) e->seen = 0;
  if (listed < NetSetupState.sessionCount) NetPrintf("Corrupted session list\n");
  HRESULT hr = EnumerateSessions(dialog, 500, true);
  if (hr != DP_OK && hr != DPERR_NOSESSIONS) {
    NetPrintf("DirectPlay ReEnumSessions() returned %s\n", DPErrorName(hr));
    return ResetNetSetup(dialog);
  }
  bool stale = false;
  for (NetSessionEntry* e = NetSetupState.sessions; e; e = e->next) stale |= !e->seen;
  if (stale) DropStaleSessions(dialog);
  NetSetupState.timer = SetTimer(dialog, kTimerId, kTimerMs, nullptr);
  return 1;
}

// The world plays the chosen teams; false when the catalogue lacks either.
bool LoadChosenTeams() {
  // Without a scene there is nothing to load, which counts as success.
  if (!theSceneman) return true;
  auto catalog = std::make_unique<CTeamCatalog>();
  const TeamRecord* home = catalog->Entry(SelectedHomeTeam);
  const TeamRecord* away = catalog->Entry(SelectedAwayTeam);
  if (!home || !away) return false;
  // Teams are compared by file name, so a scene that already has both is kept and not loaded
  // again.
  const bool same = theSceneman->homeTeam && theSceneman->awayTeam &&
                    theSceneman->homeTeam->fileName == home->fileName &&
                    theSceneman->awayTeam->fileName == away->fileName;
  return same || theSceneman->SelectTeams(SelectedHomeTeam, SelectedAwayTeam);
}

void ShowTeamLabels(HWND dialog) {
  char text[32];
  std::snprintf(text, sizeof text, "Home Team (%d)", SelectedHomeTeam);
  SetDlgItemTextA(dialog, kHomeLabel, text);
  std::snprintf(text, sizeof text, "Visiting Team (%d)", SelectedAwayTeam);
  SetDlgItemTextA(dialog, kVisitLabel, text);
}

// Wraps the DirectPlay object in a new session and hands over its ownership. It refuses when there
// is no object or a session is already open, and false leaves the object with NetSetupState.
bool MakeSession(HWND dialog, const char* doing) {
  if (!NetSetupState.directPlay) {
    NetPrintf("Trying to %s session, without DirectPlay object", doing);
    return false;
  }
  if (NetSetupState.session) {
    NetPrintf("Trying to %s session, with session already open", doing);
    return false;
  }
  auto* session = new (std::nothrow) CDirectPlay(dialog, NetSetupState.directPlay);
  if (!session || !session->players[0]) {
    NetPrintf("Failed to create local dpNet object");
    if (session) {
      // Detached before the delete, so that the failed session does not release an object
      // NetSetupState still owns; ReleaseLeftovers does that later.
      session->directPlay = nullptr;
      delete session;
    }
    return false;
  }
  NetSetupState.session = session;
  NetSetupState.directPlay = nullptr;  // the session releases it now
  return true;
}

// Runs when the game name box loses the focus, and takes the set-up from state 2 to 3. The session
// object is made here, but the network session is not opened until SetPlayerPosition has a player
// name.
int HostSession(HWND dialog) {
  if (NetSetupState.state != 2) {
    NetPrintf("Trying to HOST session in unknown state");
    return ResetNetSetup(dialog);
  }
  char name[kGameNameLimit + 1] = {};
  GetDlgItemTextA(dialog, kNameEdit, name, sizeof name);
  // Leaving the box empty is no choice to host, so the dialog simply stays in state 2.
  if (!name[0]) return 1;
  NetSetupState.busy = 1;
  EnableNetControls(dialog, 4);
  for (int id : kPositionEdits) Enable(dialog, id, true);
  for (int id : kAcceptBoxes) Enable(dialog, id, true);
  SetDlgItemTextA(dialog, kChat, "");
  NetSetupState.busy = 0;
  if (!MakeSession(dialog, "HOST")) return ResetNetSetup(dialog);
  Status(dialog, "Loading models for this arena and teams");
  // The teams are loaded before ListNetObjects, which lists the objects active at that moment.
  // JoinSession keeps the same order.
  if (!LoadChosenTeams()) return ResetNetSetup(dialog);
  ShowTeamLabels(dialog);
  if (!ListNetObjects()) return ResetNetSetup(dialog);
  // The game name is kept for the session made once the host names its player.
  std::memset(NetSetupState.session->session.szSessionName, 0, DPSESSIONNAMELEN);
  // A name of 29 characters fills bytes 2 to 30 and leaves byte 31 as the zero. Bytes 0 and 1 are
  // written in SetPlayerPosition.
  std::memcpy(NetSetupState.session->session.szSessionName + 2, name, std::strlen(name));
  SetDlgItemTextA(dialog, kStartReady, "Start Game");
  Status(dialog, "Waiting for you to name a player (in any available slot)");
  NetSetupState.state = 3;
  SetFocus(Item(dialog, kHomeStriker));
  return 1;
}

// Offers a joiner the lowest free position: with 1 and 2 taken, it opens the edit of 3. The choice
// is kept in chosenPosition, so that ShowPlayerName can move the player on when another machine
// names that position first. The answer 0, with all four taken, makes the callers end the set-up.
int PickFreePosition(HWND dialog) {
  CDirectPlay* s = NetSetupState.session;
  for (int position = 1; s && position <= 4; ++position) {
    CPlayer* p = s->players[position];
    // The lock covers just this read, so the position may be taken a moment later; ShowPlayerName
    // or the host's answer deals with that.
    EnterCriticalSection(&s->idLock);
    const bool free = p && !p->record.position;
    LeaveCriticalSection(&s->idLock);
    if (!free) continue;
    NetSetupState.state = 4;
    NetSetupState.chosenPosition = position;
    Enable(dialog, PositionEdit(position), true);
    SetFocus(Item(dialog, PositionEdit(position)));
    return 1;
  }
  NetPrintf("Sorry, maximum number of players has been reached.\nTry another game session\n");
  return 0;
}

// Runs for each player already in the game and gives its id to the session; TRUE asks for the next
// one.
BOOL CALLBACK OnPlayerFound(DPID id, LPSTR, LPSTR, DWORD, LPVOID context) {
  static_cast<CDirectPlay*>(context)->AddDPID(id);
  return TRUE;
}

// Enters the chosen game, from state 2 to 4. Once the session is being made, failures answer a
// plain 0 and leave the clean-up to the dialog procedure, which resets before closing.
int JoinSession(HWND dialog) {
  if (NetSetupState.state != 2) {
    NetPrintf("Trying to JOIN session in unknown state");
    return ResetNetSetup(dialog);
  }
  const LRESULT row = SendDlgItemMessageA(dialog, kSessionList, LB_GETCURSEL, 0, 0);
  auto* entry = row == LB_ERR ? nullptr
                              : reinterpret_cast<NetSessionEntry*>(SendDlgItemMessageA(
                                    dialog, kSessionList, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
  if (!entry) return 1;
  const DPSESSIONDESC chosen = entry->description;
  // Leaving state 2 first stops the re-listing by the timer, which needs the DirectPlay object
  // that MakeSession is about to hand over.
  NetSetupState.state = 4;
  NetSetupState.busy = 1;
  EnableNetControls(dialog, 4);
  for (int id : kPositionEdits) Enable(dialog, id, true);
  Enable(dialog, kChat, true);
  NetSetupState.busy = 0;
  if (!MakeSession(dialog, "JOIN")) return 0;
  // The low four bits are the home team, the high four the away team: 0x31 means home 1, away 3.
  // Unsigned, because shifting a negative char would give a wrong away team from 8 upwards.
  const auto teams = static_cast<uint8_t>(chosen.szSessionName[1]);
  const int home = teams & 0x0F, away = teams >> 4;
  {
    // A session whose teams this machine's catalogue lacks cannot be played here.
    CTeamCatalog catalog;
    if (!catalog.Entry(home) || !catalog.Entry(away)) {
      NetPrintf("No teams %d and %d in the catalog of %d!", home, away, catalog.Count());
      return 0;
    }
    // The host's arena, when this machine has it.
    const int arena = static_cast<uint8_t>(chosen.szSessionName[0]) & 0x7F;
    // The host sets the top bit of the arena byte, so 0x85 means arena 5. Unlike a missing team, a
    // missing arena does not stop the join; the earlier selection stays.
    if (arena < catalog.Count()) SelectedArena = arena;
  }
  SelectedHomeTeam = home;
  SelectedAwayTeam = away;
  if (!LoadChosenTeams()) return 0;
  ShowTeamLabels(dialog);
  CDirectPlay* s = NetSetupState.session;
  if (!ListNetObjects() || !s->Open(CDirectPlay::kJoinSession, &chosen)) return 0;
  Status(dialog, "Searching for players already in this game");
  HRESULT hr = s->directPlay->EnumPlayers(0, OnPlayerFound, s, 0);
  if (hr != DP_OK) {
    NetPrintf("DirectPlay EnumPlayers() returned %s\n", DPErrorName(hr));
    return 0;
  }
  // Started once the ids of the players already present are recorded. The carrier's slot is also
  // the one that later sends the position request.
  if (!s->StartPacketCarrier()) return 0;
  NetSetupState.busy = 1;
  for (int id : {kProviderList, kNameEdit, kSessionList}) Enable(dialog, id, false);
  NetSetupState.busy = 0;
  SetDlgItemTextA(dialog, kStartReady, "Ready");
  Status(dialog, "Waiting for you to name a player (in any available slot)");
  return PickFreePosition(dialog);
}

// Runs when a position edit loses the focus. In state 3 the host opens the session and creates its
// player at once, going to 7. In state 4 a joiner has no say over the position: it sends a request
// and waits in 6 for OnAccept or OnReject.
int SetPlayerPosition(HWND dialog, int edit) {
  const int state = NetSetupState.state;
  if (state != 3 && state != 4) {
    NetPrintf("Trying to set player positions in unknown state");
    return ResetNetSetup(dialog);
  }
  CDirectPlay* s = NetSetupState.session;
  if (!s || !s->directPlay) {
    NetPrintf("Trying to set player, without DirectPlay object");
    return ResetNetSetup(dialog);
  }
  const int position = EditPosition(edit);
  if (!position) {
    NetPrintf("Invalid player position in net setup");
    return ResetNetSetup(dialog);
  }
  char field[kNameFieldSize] = {};
  // Byte 0 is left for the position and its flags; the name follows from byte 1.
  GetDlgItemTextA(dialog, edit, field + 1, kPlayerNameLimit + 1);
  // An empty name leaves the state as it is, so the player can move between the edits before
  // choosing one.
  if (!field[1]) return 1;
  NetSetupState.busy = 1;
  for (int id : {kProviderList, kNameEdit, kSessionList, kHomeStriker, kHomeDefender, kAwayStriker, kAwayDefender,
                 kNext})
    Enable(dialog, id, false);
  NetSetupState.busy = 0;
  const bool standAlone = IsDlgButtonChecked(dialog, kStandAlone) == BST_CHECKED;
  if (state == 3) {
    NetSetupState.busy = 1;
    EnableNetControls(dialog, 5);
    for (int id : kAcceptBoxes) Enable(dialog, id, true);
    NetSetupState.busy = 0;
    DPSESSIONDESC made{};
    made.dwSize = sizeof made;
    std::memcpy(made.szSessionName, s->session.szSessionName, DPSESSIONNAMELEN);
    // JoinSession takes these two bytes apart again. Home 3 and away 2 pack into 0x23, so each
    // team number has to fit in four bits. The top bit keeps the first byte from being zero even
    // for arena 0, which would otherwise end the name at once.
    made.szSessionName[0] = static_cast<char>(SelectedArena | 0x80);
    made.szSessionName[1] = static_cast<char>((SelectedHomeTeam & 0x0F) | (SelectedAwayTeam << 4));
    made.szSessionName[DPSESSIONNAMELEN - 1] = 0;
    // Position 2 gives 0xD2, or 0x92 with the stand-alone box ticked. A joiner's byte, built
    // further down, is the same without the 0x80 bit.
    field[0] = static_cast<char>(position | (standAlone ? 0x90 : 0xD0));
    if (!s->Open(CDirectPlay::kCreateSession, &made) || !s->CreatePlayer(static_cast<uint8_t>(field[0]), field))
      return ResetNetSetup(dialog);
    // SendOwnName sends nothing until this is set, so it comes before the packet carrier starts.
    s->lead->record.nameSent = 1;
    if (!s->StartPacketCarrier()) return ResetNetSetup(dialog);
    NetSetupState.state = 7;
    Status(dialog, "Waiting for remote players to JOIN the game (and press the [Start Game] button)");
    SetFocus(Item(dialog, kCancel));
    return 1;
  }
  // The wish is settled now, and from here the host's answer decides, so ShowPlayerName must no
  // longer compare names against it.
  NetSetupState.chosenPosition = 0;
  NetSetupState.busy = 1;
  EnableNetControls(dialog, 6);
  for (int id : kAcceptBoxes) Enable(dialog, id, false);
  NetSetupState.busy = 0;
  field[0] = static_cast<char>(position | (standAlone ? 0x10 : 0x50));
  CPlayer* carrier = s->players[kCarrierPosition];
  if (!carrier) {
    NetPrintf("Trying to JOIN NULL session (should have been open by now");
    return ResetNetSetup(dialog);
  }
  // The carrier's record keeps the wish until the host answers: OnAccept compares the granted
  // position with it and creates the player from the stored name.
  carrier->record.position = static_cast<uint8_t>(field[0]);
  std::memcpy(carrier->record.name, field, sizeof carrier->record.name);
  // Set before the request goes out, because OnAccept and OnReject take an answer in state 6
  // alone.
  NetSetupState.state = 6;
  Status(dialog, "Waiting for HOST to ACCEPT or REJECT your position");
  SetFocus(Item(dialog, kNext));
  carrier->SendRequest(position);
  return 1;
}

// Limited to positions 1 to 4, the rows of the table that have a ready box. The dialog may already
// be closed, and then nothing is ticked.
void CheckReadyBox(int position) {
  HWND dialog = NetSetupState.dialog.load();
  if (dialog && position >= 1 && position <= 4) CheckDlgButton(dialog, NetPositions[position].readyBox, BST_CHECKED);
}

// Marks the own player ready and tells the others. A joiner then waits for the host's start
// message; the host starts at once when all are ready, and otherwise leaves it to OnReady. So 1
// may mean waiting as well as started, while 0 makes the caller reset.
int StartNetGame(HWND dialog) {
  if (NetSetupState.state != 7) {
    NetPrintf("Trying start a game in unknown state");
    return 0;
  }
  NetSetupState.busy = 1;
  for (int id : {kProviderList, kNameEdit, kSessionList}) Enable(dialog, id, false);
  for (int id : kPositionEdits) Enable(dialog, id, false);
  for (int id : kAcceptBoxes) Enable(dialog, id, false);
  for (int id : {kStartReady, kChat, kCancel})
    Enable(dialog, id, true);
  NetSetupState.busy = 0;
  CDirectPlay* s = NetSetupState.session;
  // BeginNetGame fills positions 1 to 10 later, so each needs its player object now, even if it
  // has no name yet.
  for (int position = 1; position <= 10; ++position)
    if (!s || !s->players[position]) {
      NetPrintf("Trying to start a game with NULL players or DP");
      return 0;
    }
  bool named = false;
  for (int position = 1; position <= 4; ++position) named |= s->players[position]->record.position != 0;
  if (!named) {
    NetPrintf("Trying to start a game with no dromer assigned");
    return 0;
  }
  if (!s->lead) {
    NetPrintf("Trying start a game without a Lead player");
    return 0;
  }
  // Set before the message is sent, since OnReady and OnStartCheck hold back the start until the
  // own player is ready.
  s->lead->record.ready = 1;
  CheckReadyBox(s->lead->record.position);
  s->lead->SendReady();
  if (!s->host) {
    Status(dialog, "Waiting for rest remote players (to press the [Start Game] button)");
    return 1;
  }
  EnterCriticalSection(&s->idLock);
  const bool all = s->AllReady();
  LeaveCriticalSection(&s->idLock);
  if (all) {
    // The others are told before BeginNetGame fills the empty positions and closes the dialog.
    s->lead->SendStart();
    BeginNetGame();
    return 1;
  }
  Status(dialog, "Waiting for remote players (to press the [Start Game] button)");
  return 1;
}

// Shows the name now stored for a position, in answer to the kShowName command, and locks its
// edit.
void ShowPlayerName(HWND dialog, int position) {
  CDirectPlay* s = NetSetupState.session;
  const int edit = PositionEdit(position);
  if (!s || !edit) return;
  char name[kNameFieldSize] = {};
  // The name is copied under the lock and shown after its release, so no window call is made while
  // the lock is held. The last byte of the buffer is not overwritten and stays zero.
  EnterCriticalSection(&s->idLock);
  std::memcpy(name, s->players[position]->record.name + 1, sizeof name - 1);
  LeaveCriticalSection(&s->idLock);
  NetSetupState.busy = 1;
  // A hosting player's Start button was disabled when the session opened, so it becomes usable
  // when a name from another machine arrives.
  if (s->host) {
    Enable(dialog, kStartReady, true);
    SetFocus(Item(dialog, kStartReady));
  }
  SetDlgItemTextA(dialog, edit, name);
  Enable(dialog, edit, false);
  NetSetupState.busy = 0;
  // A joiner about to name this position moves on to a free one.
  if (NetSetupState.state == 4 && position == NetSetupState.chosenPosition) {
    // In state 5 the posted kNext picks another position; in state 4 it would just move the focus.
    NetSetupState.state = 5;
    PostNext(dialog);
    Status(dialog, "Sorry, another player has taken this position");
  }
}

// Gives an unnamed position the default name from the table. The teammate, 0 for none, decides
// which machine creates the player, while the others just add it. True also means nothing was
// needed, because the position is taken or has no player object.
bool FillPosition(CDirectPlay* s, int position, int teammate) {
  CPlayer* p = s->players[position];
  if (!p || p->record.position) return true;
  char field[kNameFieldSize] = {};
  std::snprintf(field + 1, sizeof field - 1, "%s", NetPositions[position].name);
  const auto flags = static_cast<uint8_t>(position);
  field[0] = static_cast<char>(flags);
  CPlayer* mate = teammate ? s->players[teammate] : nullptr;
  const PlayerRecord* m = mate && mate->record.position ? &mate->record : nullptr;
  // Each machine must reach the matching answer by itself. If a joiner plays 2 and 4 is empty,
  // that joiner creates 4, because its teammate is its own lead, while the host sees a remote
  // human at 2 and just adds 4. With no human teammate, the host creates the player and the
  // joiners add it with kFlagHost.
  if (s->host) {
    if (m && m->remote && m->human) return s->AddPlayer(flags, field) == 1;
    field[0] = static_cast<char>(flags | kFlagHost);
    return s->CreatePlayer(static_cast<uint8_t>(field[0]), field) == 1;
  }
  if (m && mate == s->lead) return s->CreatePlayer(flags, field) == 1;
  if (m && m->human && m->remote && !m->host) return s->AddPlayer(flags, field) == 1;
  field[0] = static_cast<char>(flags | kFlagHost);
  return s->AddPlayer(flags | kFlagHost, field) == 1;
}

// Set-up messages naming a position outside 1-4 come from no sound peer.
bool DromerPosition(int position) { return position >= 1 && position <= 4; }

// Whether a machine may name the position: no one names a position played or granted
// here but the machine it was granted to; the host takes no name that claims to be
// the host's, nor one for a position another machine holds.
bool MayName(CDirectPlay* s, DPID sender, int position, uint8_t flags) {
  EnterCriticalSection(&s->idLock);
  const CPlayer* p = s->players[position];
  const PlayerRecord& r = p->record;
  bool may;
  // A position just granted is already marked as taken but is not remote yet, so the host compares
  // the sender with grantedTo. Once it is remote, playerId is compared instead.
  if (r.remote)
    may = !s->host || r.playerId == static_cast<int32_t>(sender);
  else
    may = !r.position || (s->host && p->grantedTo == sender);
  if (s->host && (flags & kFlagHost)) may = false;
  LeaveCriticalSection(&s->idLock);
  return may;
}

}  // namespace

// Takes the set-up back to idle from any state. It answers 0 so that a failing step can return its
// result directly, and the dialog procedure closes on that. The dialog may be null, and then no
// controls are touched.
int ResetNetSetup(HWND dialog) {
  NetSetupState.busy = 1;
  ReleaseLeftovers();
  FreeSessionList();
  NetSetupState.started = 0;
  NetSetupState.peers = 0;
  if (dialog) {
    EnableNetControls(dialog, 1);
    KillTimer(dialog, kTimerId);
  }
  NetSetupState.state = 0;
  // With this cleared, late commands and timer ticks of the window are ignored, and set-up
  // messages go to the main window.
  NetSetupState.dialog = nullptr;
  NetSetupState.timer = 0;
  NetSetupState.chosenPosition = 0;
  WaitCursor(false);
  LastScreenId = 17;
  NetSetupState.busy = 0;
  return 0;
}

// Starts the game on this machine. Empty positions are filled in state 7 alone, so a call from a
// later state, such as a repeated start message, does not fill them again.
int BeginNetGame() {
  CDirectPlay* s = NetSetupState.session;
  if (NetSetupState.state == 7 && s) {
    // Each pair is a position and its teammate, 0 for none. The order matters when both are empty:
    // 2 is filled first and goes to the host, so 4 then finds a teammate that is not a remote
    // human and goes to the host too.
    static const int order[][2] = {{2, 4}, {4, 2}, {6, 0}, {1, 3}, {3, 1}, {5, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}};
    for (const auto& step : order)
      if (!FillPosition(s, step[0], step[1])) return ResetNetSetup(NetSetupState.dialog.load());
  }
  HWND dialog = NetSetupState.dialog.load();
  if (dialog && NetSetupState.timer) KillTimer(dialog, NetSetupState.timer);
  NetSetupState.timer = 0;
  NetSetupState.started = 1;
  NetSetupState.state = 9;
  if (dialog) {
    // Cleared before EndDialog, which lets the procedure run on until it returns, so commands
    // still in the queue are ignored.
    NetSetupState.dialog = nullptr;
    EndDialog(dialog, 1);
  }
  return 1;
}

// The dialog pointer is read once, as it may be cleared on the main thread meanwhile. With neither
// window there is nobody to tell, and the message is dropped.
void PostSetupMessage(uint8_t type, int position, DPID sender) {
  HWND to = NetSetupState.dialog.load();
  if (!to) to = theApp.mainWindow;
  if (to) PostMessageA(to, kNetSetupMessage, MAKELONG(type, position & 0xFF), static_cast<LPARAM>(sender));
}

void HandleSetupMessage(WPARAM wParam, LPARAM lParam) {
  const int position = HIWORD(wParam);
  switch (LOWORD(wParam)) {
    case kNetRequest: OnPositionRequest(static_cast<DPID>(lParam), position); break;
    case kNetAccept: OnAccept(position); break;
    case kNetReject: OnReject(position); break;
    case kNetReady: OnReady(position); break;
    case kNetStart: OnStartCheck(); break;
    default: break;
  }
}

// The host's answer to a request for a position. A grant marks the position at once, before any
// name has come, so a second machine asking in the meantime is refused.
void OnPositionRequest(DPID sender, int position) {
  CDirectPlay* s = NetSetupState.session;
  if (!s || !s->host || !DromerPosition(position)) return;
  CPlayer* p = s->players[position];
  CPlayer* carrier = s->players[kCarrierPosition];
  if (!p || !carrier) return;
  EnterCriticalSection(&s->idLock);
  // One position for each machine: one that holds or was granted one gets no other.
  bool holds = false;
  for (int other = 1; other <= 4; ++other) {
    const CPlayer* q = s->players[other];
    // grantedTo covers the time before the name arrives, playerId the time after. A machine that
    // plays 2 and asks for 3 is therefore refused.
    holds |= q && (q->grantedTo == sender || (q->record.remote && q->record.playerId == static_cast<int32_t>(sender)));
  }
  const bool grant = NetSetupState.state < 8 && !p->record.position && !holds;
  if (grant) {
    p->record.position = position;
    p->grantedTo = sender;
  }
  // The decision and the marks are made under one lock, and the answer is sent after its release.
  LeaveCriticalSection(&s->idLock);
  if (grant)
    carrier->SendAccept(sender, position);
  else
    carrier->SendReject(sender, position);
}

// Turns the wish kept in the carrier's record into the own player, going from state 6 to 7. An
// answer that does not fit the wish cancels the set-up.
void OnAccept(int position) {
  HWND dialog = NetSetupState.dialog.load();
  if (!dialog) {
    NetPrintf("Trying to process ACCEPT with NULL dialog box");
    return;
  }
  if (NetSetupState.state != 6) {
    NetPrintf("Trying to process ACCEPT in unknown state %d", NetSetupState.state);
    return;
  }
  CDirectPlay* s = NetSetupState.session;
  CPlayer* carrier = s ? s->players[kCarrierPosition] : nullptr;
  CPlayer* p = s && DromerPosition(position) ? s->players[position] : nullptr;
  // The stored byte has flags beside the position, so they are masked off: a wish stored as 0x52
  // matches a grant for 2.
  const bool wanted = carrier && (carrier->record.position & kFlagPositionMask) == position;
  if (!s || s->lead || !p || p->record.position || s->host || !wanted) {
    NetPrintf("Trying to process ACCEPT for wrong player %d", position);
    PostCancel(dialog);
    return;
  }
  Enable(dialog, kCancel, true);
  Enable(dialog, kStartReady, true);
  char field[kNameFieldSize];
  std::memcpy(field, carrier->record.name, sizeof field);
  if (!s->CreatePlayer(static_cast<uint8_t>(field[0]), field)) {
    PostCancel(dialog);
    return;
  }
  // SendOwnName, called at the end, returns early unless this is set.
  s->lead->record.nameSent = 1;
  NetSetupState.state = 7;
  Status(dialog, "Waiting for you to press the [Start] button");
  SetFocus(Item(dialog, kStartReady));
  SendOwnName(s);
}

void OnReject(int position) {
  HWND dialog = NetSetupState.dialog.load();
  if (!dialog) {
    NetPrintf("Trying to process REJECT with NULL dialog box");
    return;
  }
  if (NetSetupState.state != 6) {
    NetPrintf("Trying to process REJECT in unknown state %d", NetSetupState.state);
    PostCancel(dialog);
    return;
  }
  CDirectPlay* s = NetSetupState.session;
  if (s && !s->lead && !s->host) {
    NetPrintf("Sorry, the player position you have selected\nhas already been filled.  Please try another one.\n");
    // A refusal does not end the set-up: state 5 with a posted kNext leads to PickFreePosition and
    // another try.
    NetSetupState.state = 5;
    PostNext(dialog);
    return;
  }
  NetPrintf("Trying to process REJECT for wrong player %d", position);
  PostCancel(dialog);
}

void OnAddName(CDirectPlay* session, DPID sender, int position, const char* nameField) {
  if (!session || position < 0 || position >= kNetPositions || !session->players[position]) {
    NetPrintf("Trying to process ADD_NAME for NULL player %d", position);
    return;
  }
  HWND dialog = NetSetupState.dialog.load();
  // The position is given twice, in the message and in the first byte of the name, and the two
  // must agree.
  if (!DromerPosition(position) || (nameField[0] & kFlagPositionMask) != position) return;
  if (!MayName(session, sender, position, static_cast<uint8_t>(nameField[0]))) {
    host::Log("network: refused ADD_NAME for position %d from player %u: the position is not its own", position,
              static_cast<unsigned>(sender));
    return;
  }
  if (!session->AddPlayer(sender, nameField)) {
    PostCancel(dialog);
    return;
  }
  // Only the position is posted; ShowPlayerName reads the name from the record when the dialog
  // handles the command.
  if (dialog) PostMessageA(dialog, WM_COMMAND, MAKELONG(kShowName, 0), static_cast<LPARAM>(position));
}

void OnReady(int position) {
  CDirectPlay* s = NetSetupState.session;
  if (!s || position < 0 || position >= kNetPositions) return;
  CPlayer* p = s->players[position];
  // A repeated message ends here, so the host does not send a second start for it.
  if (!p || p->record.ready) return;
  p->record.ready = 1;
  CheckReadyBox(position);
  if (!s->host) return;
  EnterCriticalSection(&s->idLock);
  const bool all = s->AllReady();
  LeaveCriticalSection(&s->idLock);
  if (!all) return;
  if (!s->lead) {
    NetPrintf("RCV: READY for HOST with NULL Lead player");
    return;
  }
  // If the host's own player is the last to get ready, StartNetGame sends the start instead.
  if (!s->lead->record.ready) return;
  s->lead->SendStart();
  BeginNetGame();
}

// A start message counts only once this machine's own player is ready.
void OnStartCheck() {
  CDirectPlay* s = NetSetupState.session;
  if (s && s->lead && s->lead->record.ready) BeginNetGame();
}

// Frees what a departed machine was granted and marks the player it had. During the set-up this
// also cancels the dialog, whether the host or a client has left.
void OnPlayerLeft(CDirectPlay* session, DPID id) {
  if (!session) return;
  // A position granted to it and not yet named is free again.
  for (int position = 1; position <= 4; ++position) {
    CPlayer* p = session->players[position];
    if (p && p->grantedTo == id && !p->record.remote) {
      p->grantedTo = 0;
      p->record.position = 0;
    }
  }
  for (CPlayer* p : session->players) {
    if (!p || p->record.playerId != static_cast<int32_t>(id)) continue;
    p->record.lead = 0;
    // No longer the id of any machine, so later messages from the old id do not match this player.
    p->record.playerId = -1;
    p->record.human = 0;
    p->record.dropped = 1;
    session->dropped = 1;
    HWND dialog = NetSetupState.dialog.load();
    // From state 9 on the game has started, so the loss is just recorded in the dropped flags.
    if (dialog && NetSetupState.state <= 8) {
      if (p->record.host)
        NetPrintf("The HOST machine disconected, aborting setup\n");
      else
        NetPrintf("CLIENT player %s disconected, aborting setup\n", p->record.name + 1);
      PostCancel(dialog);
    }
    return;
  }
}

// Sends the name first and then, if it was already given, the ready mark, so that both can be
// repeated for the other machines. It does nothing before the own player exists and nameSent is
// set.
void SendOwnName(CDirectPlay* session) {
  CPlayer* lead = session ? session->lead : nullptr;
  if (!lead || !lead->record.nameSent) return;
  lead->SendAddName(lead->record.position, lead->record.name);
  if (lead->record.ready) lead->SendReady();
}

// Routes the player's actions and the posted network messages to the steps above. A step's 0
// closes the dialog with 0; a started game closes it with 1 from BeginNetGame.
INT_PTR CALLBACK NetSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      NetSetupState.state = 0;
      NetSetupState.busy = 0;
      NetSetupState.dialog = dialog;
      NetSetupState.chosenPosition = 0;
      SendDlgItemMessageA(dialog, kNameEdit, EM_LIMITTEXT, kGameNameLimit, 0);
      for (int id : kPositionEdits) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kPlayerNameLimit, 0);
      if (!ListServiceProviders(dialog)) {
        EndDialog(dialog, 0);
        return 1;
      }
      NetSetupState.timer = SetTimer(dialog, kTimerId, kTimerMs, nullptr);
      if (!NetSetupState.timer) {
        NetPrintf("NETSETUP timer failed");
        ResetNetSetup(dialog);
        EndDialog(dialog, 0);
      }
      return 1;
    case WM_TIMER:
      // The reset clears the stored dialog, so a tick still in the queue after it does no more
      // work.
      if (dialog == NetSetupState.dialog.load() && !ReEnumSessions(dialog)) EndDialog(dialog, 0);
      return 1;
    case kNetSetupMessage:
      HandleSetupMessage(wParam, lParam);
      return 1;
    case WM_COMMAND: {
      if (NetSetupState.busy || dialog != NetSetupState.dialog.load()) return 0;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      int result = 1;
      if (id == kProviderList && code == LBN_SELCHANGE) {
        result = ListSessions(dialog);
      } else if (id == kSessionList && code == LBN_SELCHANGE) {
        result = JoinSession(dialog);
        // JoinSession can fail without a reset, unlike the other steps, so it is done here; a
        // second reset does no harm to the idle state.
        if (!result) ResetNetSetup(dialog);
      } else if (id == kNameEdit && code == EN_KILLFOCUS) {
        // Clicking a game also takes the focus from this box; as an empty name makes HostSession
        // do nothing, the click can still join.
        result = HostSession(dialog);
      } else if (EditPosition(id) && code == EN_KILLFOCUS) {
        result = SetPlayerPosition(dialog, id);
      } else if (id == kNext) {
        const int state = NetSetupState.state;
        // Taking the focus from an edit raises its EN_KILLFOCUS, and that notification does the
        // actual step.
        if (state >= 2 && state <= 4) SetFocus(Item(dialog, kNext));
        if (state == 5 && !PickFreePosition(dialog)) result = ResetNetSetup(dialog);
      } else if (id == kStartReady) {
        // The list of games needs no more refreshing once the player presses Start.
        KillTimer(dialog, kTimerId);
        NetSetupState.timer = 0;
        if (!StartNetGame(dialog)) result = ResetNetSetup(dialog);
      } else if (id == kCancel) {
        result = ResetNetSetup(dialog);
      } else if (id == kShowName) {
        ShowPlayerName(dialog, static_cast<int>(lParam));
      } else {
        return 0;
      }
      if (!result) EndDialog(dialog, 0);
      return 1;
    }
    default: return 0;
  }
}
