// Stand-in for what the world calls in the front end and network play beyond the
// shell's seams (shell/Seams.h) until those are built: the heads-up display's team
// logos, the session object's upkeep, the session state, the network player with its
// ring of received state records and its queue lock, and the network's list of
// networked static objects. Each declaration is replaced by its owner's own when that
// lands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/windows.h"

// CDDBitMap::ChangeBitMap on the heads-up display's logo of team 0 (home) or 1
// (away), when that surface exists (none do yet).
void ChangeHudTeamLogo(int team, const char* logo);

// The network session object that NetSetupState points at while a session exists.
class CDirectPlay {
 public:
  virtual ~CDirectPlay() = default;
  // 0 when no remote player is left.
  virtual int Update();
};

extern int32_t NetSessionState;  // -1 no session, 1 hosting, 0 joined

// One received state record of 54 bytes, decoded.
struct NetStateRecord {
  static constexpr size_t kSize = 54;
  static constexpr size_t kVelocityOffset = 30;  // the static objects' behaviour nibbles
  // False when fewer than kSize bytes are given.
  bool Decode(const uint8_t* bytes, size_t size);
  // Static object i's behaviour nibble; -1 past the record's end.
  int Nibble(int i) const;

  uint8_t raw[kSize] = {};
  int32_t event1Code = -1, event1Value = 0, event2Code = -1, event2Value = 0;
  int32_t target = 0;
  int32_t plan = 255, behavior = 0;
  float velocity[3] = {}, position[3] = {};
};

// A machine's player: its object and the records received for it.
class CPlayer {
 public:
  static constexpr int kRecords = 150;
  explicit CPlayer(int objectSlot);
  ~CPlayer();
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  // The receive side: appends a record under the queue lock; false when it is short
  // or the ring is full.
  bool PushState(const uint8_t* bytes, size_t size);
  // The oldest record, taken; false when none. Called under the queue lock.
  bool PopState(NetStateRecord& out);

  int16_t slot;
  CRITICAL_SECTION receiveLock;
  CRITICAL_SECTION queueLock;

 private:
  NetStateRecord records[kRecords];
  int16_t count = 0, head = 0;
};

// The networked static objects of the packets, by table slot, in order.
struct NetObjectList {
  static constexpr int kLimit = 128;
  int16_t count = 0;
  int16_t slots[kLimit] = {};
};
extern NetObjectList netStaticObjects;
