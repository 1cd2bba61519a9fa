// Session descriptions of any bytes, as the network's listing hands them to the set-up
// dialog: listed, listed again (the same ones, new ones, some gone), then a row of the
// list chosen to join. Nothing crashes, the list shows exactly the sessions the dialog
// keeps, each row holds one of them, and a join takes only teams the catalogue has.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/ScreenManager.h"
#include "fuzz/VantorixFuzz.h"
#include "host/dplay.h"
#include "host/host.h"
#include "host/resources.h"
#include "host/testing.h"
#include "host/windows.h"
#include "kernel/Internal.h"
#include "net/NetSetup.h"
#include "world/Sceneman.h"
#include "world/TeamCatalog.h"

namespace {

constexpr int kSessionList = 1068;
constexpr UINT kRelistTimer = 1;

// Hands each listing the descriptions the input names for it, then the time-out call.
class ListingDirectPlay : public QuietDirectPlay {
 public:
  std::vector<DPSESSIONDESC> listing;
  HRESULT EnumSessions(LPDPSESSIONDESC, DWORD, LPDPENUMSESSIONSCALLBACK callback, LPVOID context,
                       DWORD) override {
    for (DPSESSIONDESC found : listing)
      if (!callback(&found, context, nullptr, 0)) return DP_OK;
    DWORD timeout = 0;
    callback(nullptr, context, &timeout, DPESC_TIMEDOUT);
    return DP_OK;
  }
};

ListingDirectPlay wire;

bool ListIsSound(HWND dialog) {
  const LRESULT rows = SendDlgItemMessageA(dialog, kSessionList, LB_GETCOUNT, 0, 0);
  int kept = 0;
  for (NetSessionEntry* e = NetSetupState.sessions; e; e = e->next) ++kept;
  if (kept != NetSetupState.sessionCount || rows != kept) return false;
  for (LRESULT row = 0; row < rows; ++row) {
    auto* shown = reinterpret_cast<NetSessionEntry*>(
        SendDlgItemMessageA(dialog, kSessionList, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    bool found = false;
    for (NetSessionEntry* e = NetSetupState.sessions; e; e = e->next) found |= e == shown;
    if (!found) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  StartKeptWorld("fuzz-netsessions");
  HWND dialog = CreateDialogParamA(host::ProgramInstance(), MAKEINTRESOURCE(602), nullptr, NetSetupDlgProc, 0);
  if (!dialog) std::abort();
  // Waiting for a game to be chosen, on a provider.
  NetSetupState.state = 2;
  NetSetupState.directPlay = &wire;
  std::vector<DPSESSIONDESC> known;
  // Each listing: a count (low three bits), then per session a byte that names an
  // earlier description (below 0x80) or is followed by a new one's name, number and
  // player counts.
  size_t at = 1;
  while (at < size && NetSetupState.state == 2 && NetSetupState.directPlay == &wire) {
    const int count = data[at++] & 7;
    wire.listing.clear();
    for (int i = 0; i < count && at < size; ++i) {
      const uint8_t pick = data[at++];
      if (pick < 0x80 && !known.empty()) {
        wire.listing.push_back(known[pick % known.size()]);
        continue;
      }
      DPSESSIONDESC d{};
      d.dwSize = sizeof d;
      const size_t n = size - at < sizeof d.szSessionName ? size - at : sizeof d.szSessionName;
      std::memcpy(d.szSessionName, data + at, n);
      at += n;
      if (at < size) d.dwSession = data[at++];
      if (at < size) d.dwCurrentPlayers = data[at++];
      d.dwMaxPlayers = 4;
      known.push_back(d);
      wire.listing.push_back(d);
    }
    SendMessageA(dialog, WM_TIMER, kRelistTimer, 0);
    if (!ListIsSound(dialog)) std::abort();
  }
  // The first byte's top bit: the game of one row is chosen, as a click on it.
  if ((data[0] & 0x80) && NetSetupState.state == 2 && NetSetupState.sessionCount > 0) {
    const int32_t home = SelectedHomeTeam, away = SelectedAwayTeam;
    SendDlgItemMessageA(dialog, kSessionList, LB_SETCURSEL, data[0] % NetSetupState.sessionCount, 0);
    SendMessageA(dialog, WM_COMMAND, MAKELONG(kSessionList, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kSessionList)));
    // Teams change only to ones this machine has.
    CTeamCatalog catalog;
    if ((SelectedHomeTeam != home || SelectedAwayTeam != away) &&
        (!catalog.Entry(SelectedHomeTeam) || !catalog.Entry(SelectedAwayTeam)))
      std::abort();
    if (NetSetupState.state < 0 || NetSetupState.state > 10) std::abort();
  }
  ResetNetSetup(nullptr);
  NetSetupState.directPlay = nullptr;
  DestroyWindow(dialog);
  host::ResetLog();
  return 0;
}
