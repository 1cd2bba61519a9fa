// Things: the player's body, monsters, missiles, puffs and blood, items and
// decorations. Their list, spawning and removal, their state machines, their
// movement by momentum, and their links into sectors and block cells.
#pragma once

#include <cstdint>

#include "game/Geometry.h"
#include "game/Level.h"
#include "game/ThingTables.h"
#include "lib/Fixed.h"

struct PlayerState;

// Thing flags.
constexpr uint32_t kThingPickup = 0x1;
constexpr uint32_t kThingSolid = 0x2;
constexpr uint32_t kThingShootable = 0x4;
constexpr uint32_t kThingNoSector = 0x8;
constexpr uint32_t kThingNoBlockGrid = 0x10;
constexpr uint32_t kThingJustHurt = 0x40;
constexpr uint32_t kThingJustFired = 0x80;
constexpr uint32_t kThingHangs = 0x100;
constexpr uint32_t kThingNoGravity = 0x200;
constexpr uint32_t kThingDropOff = 0x400;
constexpr uint32_t kThingPicksUp = 0x800;
constexpr uint32_t kThingPassThrough = 0x1000;
constexpr uint32_t kThingFloats = 0x4000;
constexpr uint32_t kThingTeleporting = 0x8000;
constexpr uint32_t kThingMissile = 0x10000;
constexpr uint32_t kThingDropped = 0x20000;
constexpr uint32_t kThingShadow = 0x40000;
constexpr uint32_t kThingNoBlood = 0x80000;
constexpr uint32_t kThingCorpse = 0x100000;
constexpr uint32_t kThingFloatClimb = 0x200000;
constexpr uint32_t kThingCharging = 0x1000000;
constexpr uint32_t kThingTargetInSight = 0x4000000;

constexpr Fixed kOnFloor = kFixedMin;    // SpawnThing's z for the floor
constexpr Fixed kOnCeiling = kFixedMax;  // and for hanging from the ceiling
constexpr Fixed kMaxThingRadius = 32 * kFixedOne;

struct Thing {
  Thing* older;
  Thing* newer;
  Fixed x, y, z;
  Thing* sectorNext;
  Thing* sectorPrevious;
  Thing* blockNext;
  Thing* blockPrevious;
  Angle angle;
  Sector* sector;
  ThingType* type;
  Fixed floorZ, ceilingZ;
  Fixed radius, height;
  uint32_t flags;
  Thing* target;
  Fixed momentumX, momentumY, momentumZ;
  ThingState* state;
  uint32_t tics;
  int32_t health;
  uint32_t moveDirection, moveCount, reactionTime, threshold;
  PlayerState* player;
};

// The list sentinel: newest is the newest thing, oldest the oldest.
struct ThingListHead {
  Thing* newest;
  Thing* oldest;
};
extern ThingListHead ThingList;
extern Thing* ThingCursor;  // the next thing of the running pass
extern Thing* ActiveThing;  // the thing whose action runs

Thing* SpawnThing(Fixed x, Fixed y, Fixed z, uint32_t type);
void SpawnMapThing(const MapThing& map);
void RemoveThing(Thing* thing);
void DiscardThings();
uint32_t ThingCount();
// 1 while the thing still exists.
int SetThingState(Thing* thing, ThingState* state);
void ShortenTics(Thing* thing);
void ExplodeMissile(Thing* thing);
void SpawnPuff(Fixed x, Fixed y, Fixed z, bool ranged);
void SpawnBlood(Fixed x, Fixed y, Fixed z, int32_t damage);
void SpawnMissile(Thing* source, Thing* target, uint32_t type);
void SpawnPlayerMissile(Thing* source, uint32_t type);
void RunThings();
// 1 when the thing is done for this frame (it exploded, vanished or its rush stopped).
int MoveThingXY(Thing* thing);
void FloatTowardTarget(Thing* thing);

void LinkThing(Thing* thing);
void UnlinkThing(Thing* thing);
uint32_t NewSearchStamp();
// Both return 0 as soon as the function does, else 1.
int ForLinesInBox(const Fixed box[4], int (*function)(Line* line));
int ForThingsInBox(const Fixed box[4], Fixed margin, int (*function)(Thing* thing));
DivLine MakeDivLine(const Line* line);
