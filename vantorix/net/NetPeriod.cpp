// Between the periods of a network match: the dialog that waits until every machine
// is ready; and the table of the world's slots that are kept in step as static
// objects, with its start-up check and the per-match list of the active ones.
#include "host/windows.h"
#include "net/NetSession.h"
#include "net/NetReports.h"
#include "net/NetSetup.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "world/GameObject.h"
#include "world/Sceneman.h"

namespace {

constexpr UINT kPeriodTimerId = 2;
constexpr UINT kPeriodTimerMs = 500;

constexpr bool Networked(int slot) {
  return slot == 7 || slot == 8 || slot == 11 || slot == 22 || slot == 23 || (slot >= 26 && slot <= 32) ||
         (slot >= 40 && slot <= 53) || (slot >= 56 && slot <= 65) || (slot >= 72 && slot <= 85) ||
         (slot >= 94 && slot <= 101);
}

// Filled at compile time: column 0 repeats the row's index, column 1 tells whether the slot is
// kept in step. Row 102, past the last slot, has its id and a flag of 0.
struct Inventory {
  int32_t entries[103][2];
  constexpr Inventory() : entries() {
    for (int i = 0; i < 103; ++i) {
      entries[i][0] = i;
      entries[i][1] = i < 102 && Networked(i) ? 1 : 0;
    }
  }
};
constexpr Inventory kInventory;

}  // namespace

const int32_t (&GodsInventory)[103][2] = kInventory.entries;

// The pointer must lead to 103 rows. The first row whose id differs from its index, or whose flag
// is neither 0 nor 1, is reported and fails the whole check.
int CheckGodsInventoryTable(const int32_t (*table)[2]) {
  for (int i = 0; i <= 102; ++i)
    if (table[i][0] != i || (table[i][1] != 0 && table[i][1] != 1)) {
      AppErrorf(&theApp,
                "Network table of static objects does not match object id list\nUpdate GodsInventory[] array in "
                "NETWORK\n");
      return 0;
    }
  return 1;
}

int CheckGodsInventory() {
  return CheckGodsInventoryTable(GodsInventory);
}

// Walks the slots in ascending order, so the list comes out sorted. Without theSceneman the list
// is empty and the call still succeeds.
int ListNetObjects() {
  netStaticObjects.count = 0;
  if (!theSceneman) return 1;
  for (int slot = 0; slot < 102; ++slot) {
    if (!GodsInventory[slot][1]) continue;
    bool active = false;
    for (int i = 0; i < theSceneman->activeCount && !active; ++i) {
      CGameObject* o = theSceneman->activeList[static_cast<size_t>(i)];
      // The null test keeps an empty list entry from matching a slot whose ObjectAt result is
      // null.
      active = o && o == theSceneman->ObjectAt(slot);
    }
    if (!active) continue;
    // Tested before the write: exactly kLimit entries fit, and one more empties the list and
    // fails.
    if (netStaticObjects.count == NetObjectList::kLimit) {
      netStaticObjects.count = 0;
      NetPrintf("Too many active objects for the network packets");
      return 0;
    }
    netStaticObjects.slots[netStaticObjects.count++] = slot;
  }
  return 1;
}

INT_PTR CALLBACK NetPeriodDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CDirectPlay* s = NetSetupState.session;
  switch (message) {
    case WM_INITDIALOG: {
      NetSetupState.dialog = dialog;
      // The CDirectPlay constructor leaves players[0] null when an allocation fails, so this
      // catches a half-made session as well.
      if (!s || !s->players[0] || !s->lead) {
        NetPrintf("End-of-period dialog box called without network object\n");
        NetSetupState.dialog = nullptr;
        EndDialog(dialog, 1);
        return 1;
      }
      NetSetupState.state = 10;
      if (s->host) {
        // Done under the lock because the receive thread changes the records too; this machine's
        // own flag is set again below if there are peers.
        EnterCriticalSection(&s->idLock);
        for (CPlayer* p : s->players)
          if (p) p->record.ready = 0;
        const int peers = s->playerIdCount;
        LeaveCriticalSection(&s->idLock);
        // With nobody to wait for, play begins at once and no timer is started.
        if (peers == 0) {
          BeginNetGame();
          return 1;
        }
      } else {
        s->lead->SendReady();
      }
      s->lead->record.ready = 1;
      NetSetupState.timer = SetTimer(dialog, kPeriodTimerId, kPeriodTimerMs, nullptr);
      if (!NetSetupState.timer) AppErrorf(&theApp, "NETPERIOD timer failed");
      return 1;
    }
    case WM_TIMER: {
      // Quitting clears the stored handle, so a tick handled after that does nothing.
      if (!s || dialog != NetSetupState.dialog.load()) return 1;
      EnterCriticalSection(&s->idLock);
      const int peers = s->playerIdCount;
      LeaveCriticalSection(&s->idLock);
      // Ready goes out again at each 500 ms tick while peers remain; once the last has left, the
      // wait ends.
      if (peers > 0 && s->lead)
        s->lead->SendReady();
      else
        BeginNetGame();
      return 1;
    }
    case kNetSetupMessage:
      HandleSetupMessage(wParam, lParam);
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDCANCEL) return 0;
      if (MessageBoxA(GetActiveWindow(), "Are You Sure You Want to Quit the Game?", theApp.title,
                      MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        KillTimer(dialog, kPeriodTimerId);
        NetSetupState.timer = 0;
        NetSetupState.dialog = nullptr;
        // Result 0 means the player quit, unlike the 1 given for a missing session.
        EndDialog(dialog, 0);
      }
      return 1;
    default: return 0;
  }
}
