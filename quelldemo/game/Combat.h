// The combat and contact rules: the hitscan trace behind shots and aiming, the line
// of sight, radius damage, the damage routine with knockback, pain, retargeting,
// death and drops, the pickups, and the crush test that moving planes run.
#pragma once

#include <cstdint>

#include "lib/Fixed.h"

struct Line;
struct PlayerState;
struct Sector;
struct Thing;

constexpr Fixed kMeleeRange = 70 * kFixedOne;

extern Thing* LineTarget;    // what the last aim found
extern Thing* ShotHitThing;  // what the last line attack hit: a thing, a wall or neither
extern Line* ShotHitLine;

// The aim slope of the thing the trace finds along the angle, else 0; LineTarget
// is left on that thing or none.
Fixed AimShot(Thing* shooter, Angle angle, Fixed range);
void LineAttack(Thing* shooter, Angle angle, Fixed range, int32_t damage);
// True when nothing blocks the looker's view of the target.
bool CheckSight(Thing* looker, Thing* target);
// Damage around the spot, less by the distance from it, on behalf of source.
void RadiusAttack(Thing* spot, Thing* source, int32_t damage);
// Inflictor and source may be none: the inflictor pushes, the source is blamed.
void DamageThing(Thing* target, Thing* inflictor, Thing* source, int32_t damage);
void TouchPickup(Thing* pickup, Thing* toucher);
// 1 when ammunition was added.
int GiveAmmo(PlayerState* player, uint32_t type, uint32_t amount);
// 1 when some shootable thing no longer fits around the sector; with crush set,
// such things are hurt every 15th of a second.
int CrushCheck(Sector* sector, bool crush);
