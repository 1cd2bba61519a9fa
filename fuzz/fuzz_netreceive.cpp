// Messages of any bytes taken by the packet carrier as they arrive from DirectPlay
// and dispatched into the parsers and handlers: nothing crashes, every ring keeps its
// limit, and every queued record names a slot of the world's table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "fuzz/VantorixFuzz.h"
#include "host/dplay.h"
#include "host/host.h"
#include "host/testing.h"
#include "kernel/Internal.h"
#include "net/NetSession.h"
#include "net/NetSetup.h"
#include "net/Player.h"
#include "shell/Startup.h"
#include "world/GameObject.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

namespace {

constexpr DPID kOwnCarrier = 300;
constexpr int kSlots[] = {0, 1, 2, 3, 6, 23, 40, 41};

// Hands the carrier the messages of the input, one a Receive.
class Inbox final : public QuietDirectPlay {
 public:
  struct Message {
    DPID from;
    std::vector<uint8_t> bytes;
  };
  HRESULT GetMessageCount(DPID, LPDWORD count) override {
    *count = static_cast<DWORD>(queue.size());
    return DP_OK;
  }
  HRESULT Receive(LPDPID from, LPDPID, DWORD, LPVOID data, LPDWORD size) override {
    if (queue.empty()) return DPERR_NOMESSAGES;
    Message& m = queue.front();
    if (*size < m.bytes.size()) {
      *size = static_cast<DWORD>(m.bytes.size());
      return DPERR_BUFFERTOOSMALL;
    }
    *from = m.from;
    *size = static_cast<DWORD>(m.bytes.size());
    if (!m.bytes.empty()) std::memcpy(data, m.bytes.data(), m.bytes.size());
    queue.pop_front();
    return DP_OK;
  }
  HRESULT Send(DPID, DPID to, DWORD, LPVOID, DWORD) override { return to == 13 ? DPERR_NOCONNECTION : DP_OK; }
  std::deque<Message> queue;
};

void StartHost() { StartGameHost("fuzz-netreceive"); }

struct Match {
  Sceneman world;
  Inbox inbox;
  CDirectPlay* session = nullptr;
};

Match* StartMatch() {
  StartHost();
  auto* m = new Match;
  StartEmptyWorld(m->world);
  for (int slot : kSlots) {
    CObjectDef d("null");
    d.name = "net";
    m->world.CreateObject(d, slot);
    m->world.Activate(slot);
  }
  netStaticObjects.count = 3;
  netStaticObjects.slots[0] = 40;
  netStaticObjects.slots[1] = 41;
  netStaticObjects.slots[2] = 99;
  m->session = new CDirectPlay(nullptr, &m->inbox);
  m->session->Open(CDirectPlay::kJoinSession, nullptr);
  return m;
}

bool SoundRing(CPlayer* p) {
  if (p->ringCount > CPlayer::kRingSize || p->ringHead >= CPlayer::kRingSize) return false;
  while (NetStateRecord* r = p->PopState()) {
    if ((r->object & 0xFFFF) > 102) return false;
    if (r->sender == kRefereePosition && p->slotIndex == kRefereePosition && (r->object >> 16) >= 102) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Match* m = StartMatch();
  // The session of a machine that joined, as it was: its carrier and a peer's lead
  // at position 1.
  CDirectPlay* session = m->session;
  for (CPlayer* p : session->players) p->Reset();
  session->playerIdCount = 0;
  session->lead = nullptr;
  session->dropped = 0;
  session->players[kCarrierPosition]->record.playerId = kOwnCarrier;
  char peer[kNameFieldSize] = {0x51, 'P', 'e', 'e', 'r'};
  session->AddPlayer(13, peer);
  // Each message: a byte of sender (bit 7: a system message, else bit 0: this
  // machine's own carrier), a byte of length, then its bytes.
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t head = data[at];
    size_t length = data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    m->inbox.queue.push_back({head & 0x80 ? DPID_SYSMSG : (head & 1 ? kOwnCarrier : 13),
                              std::vector<uint8_t>(data + at, data + at + length)});
    at += length;
  }
  CPlayer* carrier = session->players[kCarrierPosition];
  HRESULT hr;
  do {
    hr = carrier->Receive();
  } while (hr == DP_OK || hr == DPERR_BUFFERTOOSMALL);
  if (hr != DPERR_NOMESSAGES || !m->inbox.queue.empty()) std::abort();
  if (session->playerIdCount < 0 || session->playerIdCount > CDirectPlay::kMaxPeers) std::abort();
  for (CPlayer* p : session->players) {
    EnterCriticalSection(&p->queueLock);
    const bool sound = SoundRing(p);
    LeaveCriticalSection(&p->queueLock);
    if (!sound || p->record.name[kNameFieldSize - 1] != 0) std::abort();
  }
  if (session->players[kCarrierPosition]->record.playerId != static_cast<int32_t>(kOwnCarrier)) std::abort();
  host::ResetLog();  // the boxes' lines go, so that a run holds no memory it took
  return 0;
}
