// Least bodies of the front-end and network calls of the world (see
// FrontEndNetStandIn.h).
#include "world/FrontEndNetStandIn.h"

#include <cstring>

void ChangeHudTeamLogo(int, const char*) {}

int CDirectPlay::Update() { return 1; }
int32_t NetSessionState = -1;

namespace {
int32_t Int32At(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
float FloatAt(const uint8_t* p) {
  uint32_t bits = static_cast<uint32_t>(Int32At(p));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
}  // namespace

bool NetStateRecord::Decode(const uint8_t* bytes, size_t size) {
  if (!bytes || size < kSize) return false;
  std::memcpy(raw, bytes, kSize);
  event1Code = Int32At(raw + 2);
  event1Value = Int32At(raw + 6);
  event2Code = Int32At(raw + 10);
  event2Value = Int32At(raw + 14);
  target = Int32At(raw + 18);
  plan = Int32At(raw + 22);
  behavior = Int32At(raw + 26);
  for (int k = 0; k < 3; ++k) {
    velocity[k] = FloatAt(raw + 30 + 4 * k);
    position[k] = FloatAt(raw + 42 + 4 * k);
  }
  return true;
}

int NetStateRecord::Nibble(int i) const {
  const size_t at = kVelocityOffset + static_cast<size_t>(i / 2);
  if (i < 0 || at >= kSize) return -1;
  return i % 2 ? raw[at] >> 4 : raw[at] & 0x0F;
}

CPlayer::CPlayer(int objectSlot) : slot(static_cast<int16_t>(objectSlot)) {
  InitializeCriticalSection(&receiveLock);
  InitializeCriticalSection(&queueLock);
}

CPlayer::~CPlayer() {
  DeleteCriticalSection(&queueLock);
  DeleteCriticalSection(&receiveLock);
}

bool CPlayer::PushState(const uint8_t* bytes, size_t size) {
  NetStateRecord record;
  if (!record.Decode(bytes, size)) return false;
  EnterCriticalSection(&queueLock);
  const bool room = count < kRecords;
  if (room) {
    records[(head + count) % kRecords] = record;
    ++count;
  }
  LeaveCriticalSection(&queueLock);
  return room;
}

bool CPlayer::PopState(NetStateRecord& out) {
  if (count == 0) return false;
  out = records[head];
  head = static_cast<int16_t>((head + 1) % kRecords);
  --count;
  return true;
}

NetObjectList netStaticObjects;
