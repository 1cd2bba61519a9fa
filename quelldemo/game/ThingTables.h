// The thing-type table (one ThingType per kind of thing, index 0 the player) and
// the state table (ThingState records, 0 the null state) that every kind's and every
// weapon's sequences run through.
#pragma once

#include <cstdint>

#include "lib/Fixed.h"

struct Thing;
struct PlayerState;

using ThingAction = void (*)(Thing* thing);
using WeaponAction = void (*)(PlayerState* player);

constexpr uint32_t kStateCount = 542;
constexpr uint32_t kThingTypeCount = 115;
constexpr uint32_t kForever = 0xFFFFFFFF;  // tics that never run out
constexpr uint32_t kNoMapNumber = 0xFFFFFFFF;
constexpr uint32_t kFrameBright = 0x100;  // drawn at full brightness

struct ThingState {
  uint32_t frame;  // sprite id << 16 | bright flag | frame number
  uint32_t tics;   // kForever, or 0 to pass straight on
  ThingAction action;
  WeaponAction weaponAction;  // weapon states run this one, with the player record
  ThingState* next;           // none removes the thing
};

struct ThingType {
  ThingState* spawnState;
  ThingState* seeState;
  ThingState* painState;
  ThingState* meleeState;
  ThingState* missileState;
  ThingState* deathState;
  Fixed radius, height;
  uint32_t mapNumber;
  int32_t spawnHealth;
  uint32_t painChance;  // 0-256
  uint32_t mass;
  uint32_t flags;
  uint8_t speed, reactionTime, damage, unused;
  uint32_t seeSound, attackSound, painSound, deathSound, activeSound;
};

extern ThingState ThingStates[kStateCount];
extern ThingType ThingTypes[kThingTypeCount];

inline uint32_t StateSprite(const ThingState* s) { return s->frame >> 16; }
inline uint32_t StateNumber(const ThingState* s) { return static_cast<uint32_t>(s - ThingStates); }

// Type indexes the code names.
enum ThingTypeIndex : uint32_t {
  kTypePlayer = 0,
  kTypeDropperB = 3,  // its death drops from the second drop table
  kTypeDropperA = 4,  // and this one's from the first
  kTypeClawMissile = 6,  // thrown by type 5
  kTypeBlood = 7,
  kTypePuff = 8,
  kTypeBlastMissile = 9,  // radius damage
  kTypeBoltMissile = 10,
  kTypeSprayMissile = 11,
  kTypeSpitMissile = 12,
  kTypeFlyer = 13,
  kTypeTeleportDestination = 16,
  kTypeSprayFlash = 17,
  kTypeDropHealth = 86,
  kTypeDropHarm = 87,
  kTypeTrigger = 111,
};

// States the code names.
enum ThingStateIndex : uint32_t {
  kStateNull = 0,
  kStateFistReady = 2,
  kStateFistLower = 3,
  kStateFistRaise = 4,
  kStateFistAttack = 5,
  kStatePistolReady = 12,
  kStatePistolLower = 13,
  kStatePistolRaise = 14,
  kStatePistolAttack = 15,
  kStateSpreadReady = 21,
  kStateSpreadLower = 22,
  kStateSpreadRaise = 23,
  kStateSpreadAttack = 25,
  kStateRapidReady = 33,
  kStateRapidLower = 34,
  kStateRapidRaise = 35,
  kStateRapidAttack = 36,
};

// Further named states, placed by the table itself.
struct NamedStates {
  ThingState* playerStand;
  ThingState* playerRun;  // the first of four
  ThingState* playerAttack;
  ThingState* puffRanged;
  ThingState* bloodMedium;
  ThingState* bloodSmall;
  ThingState* monsterIdle;  // type 2's idle sequence
  ThingState* triggered;    // the invisible trigger's
};
extern NamedStates Named;

// Each weapon's raise, lower, ready and attack states.
struct WeaponStates {
  ThingState* raise;
  ThingState* lower;
  ThingState* ready;
  ThingState* attack;
};
extern const WeaponStates kWeaponStates[8];
