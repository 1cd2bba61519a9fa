// Set-up messages of any bytes into the set-up dialog's handlers, from every state,
// on a hosting or a joining machine, with the commands they post run after each:
// nothing crashes, a dromer's slot holds no position but its own, the positions no
// peer may claim stay empty, and every name keeps its closing zero.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/VantorixFuzz.h"
#include "host/dplay.h"
#include "host/host.h"
#include "host/resources.h"
#include "host/testing.h"
#include "host/windows.h"
#include "kernel/Internal.h"
#include "net/NetSession.h"
#include "net/NetSetup.h"
#include "net/Player.h"
#include "world/Sceneman.h"

namespace {

constexpr DPID kOwnCarrier = 300;

QuietDirectPlay wire;

// The session as the input's first byte has it: bit 0 hosting, bit 1 a lead of its
// own at position 2 (the host's) or 1 (a joiner's), bits 2-3 the position a joiner
// asked for.
CDirectPlay* MakeSession(HWND dialog, uint8_t how) {
  auto* s = new CDirectPlay(dialog, &wire);
  const bool host = how & 1;
  s->Open(host ? CDirectPlay::kCreateSession : CDirectPlay::kJoinSession, nullptr);
  s->players[kCarrierPosition]->record.playerId = kOwnCarrier;
  if (how & 2) {
    char field[kNameFieldSize] = {static_cast<char>(host ? 0xD2 : 0x51), 'O', 'w', 'n'};
    s->CreatePlayer(static_cast<uint8_t>(field[0]), field);
  } else if (!host) {
    const int asked = (how >> 2 & 3) + 1;
    s->players[kCarrierPosition]->record.position = 0x50 | asked;
    s->players[kCarrierPosition]->record.name[0] = static_cast<char>(0x50 | asked);
    NetSetupState.chosenPosition = asked;
  }
  return s;
}

void RunPosted() {
  MSG message;
  for (int i = 0; i < 64 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&message);
}

bool Sound(CDirectPlay* s) {
  if (!s) return true;
  for (int i = 0; i < kNetPositions; ++i) {
    const PlayerRecord& r = s->players[i]->record;
    if (r.name[kNameFieldSize - 1] != 0) return false;
    if (i >= 1 && i <= 4 && r.position != 0 && r.position != i) return false;
    if ((i == 0 || (i >= 11 && i < kCarrierPosition)) && r.position != 0) return false;
  }
  return s->players[kCarrierPosition]->record.playerId == static_cast<int32_t>(kOwnCarrier);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  StartKeptWorld("fuzz-netsetup");
  HWND dialog = CreateDialogParamA(host::ProgramInstance(), MAKEINTRESOURCE(602), nullptr, NetSetupDlgProc, 0);
  if (!dialog) std::abort();
  NetSetupState.state = data[0] >> 4 & 0x0F;
  if (NetSetupState.state > 10) NetSetupState.state = 10;
  NetSetupState.session = MakeSession(dialog, data[0]);
  // Each message: its type, its position, a byte of sender, and for ADD_NAME the name
  // field's bytes that follow, as many as the input has up to the field's size.
  size_t at = 1;
  while (at + 3 <= size) {
    const uint8_t type = data[at], position = data[at + 1];
    const auto sender = static_cast<DPID>(500 + data[at + 2]);
    at += 3;
    if (type == kNetAddName) {
      char field[kNameFieldSize] = {};
      const size_t n = size - at < sizeof field - 1 ? size - at : sizeof field - 1;
      std::memcpy(field, data + at, n);
      at += n;
      OnAddName(NetSetupState.session, sender, position, field);
    } else if (type == 0x7F) {
      if (NetSetupState.session) OnPlayerLeft(NetSetupState.session, sender);
    } else {
      HandleSetupMessage(MAKELONG(type, position), static_cast<LPARAM>(sender));
    }
    RunPosted();
    if (!Sound(NetSetupState.session)) std::abort();
    if (NetSetupState.state < 0 || NetSetupState.state > 10) std::abort();
  }
  ResetNetSetup(nullptr);
  DestroyWindow(dialog);
  RunPosted();
  host::ResetLog();  // the boxes' lines go, so that a run holds no memory it took
  return 0;
}
