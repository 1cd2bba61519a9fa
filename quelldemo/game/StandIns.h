// Stand-ins for the parts of the game not written yet: thing actions, attacks, line
// specials and movers. Each has the name and arguments the game calls and the least
// body that lets the game flow run; the real code replaces them here one by one.
#pragma once

#include <cstdint>

#include "lib/Fixed.h"

struct Line;
struct PlayerState;
struct Sector;
struct Thing;

// Thing actions.
void MonsterLook(Thing* thing);
void MonsterChase(Thing* thing);
void ChaseOrIdle(Thing* thing);
void FaceTarget(Thing* thing);
void MonsterShoot(Thing* thing);
void MonsterSpreadShot(Thing* thing);
void MonsterMelee(Thing* thing);
void MonsterSpitOrClaw(Thing* thing);
void MonsterCharge(Thing* thing);
void PainSound(Thing* thing);
void DeathScream(Thing* thing);
void BecomeNonSolid(Thing* thing);
void ExplosionDamage(Thing* thing);
void SprayAttack(Thing* thing);
void IdleSound(Thing* thing);
void DroppedItemCountdown(Thing* thing);
void ProximityTrigger(Thing* thing);

// Attacks, sight, pickups and damage.
extern Thing* LineTarget;  // what the last aim found
extern Thing* ShotHitThing;  // what the last line attack hit: a thing, a wall or neither
extern Line* ShotHitLine;
Fixed AimShot(Thing* shooter, Angle angle, Fixed range);
void LineAttack(Thing* shooter, Angle angle, Fixed range, int32_t damage);
bool CheckSight(Thing* looker, Thing* target);
void DamageThing(Thing* target, Thing* inflictor, Thing* source, int32_t damage);
void TouchPickup(Thing* pickup, Thing* toucher);

// Line and sector specials.
// A level teleport's pending arrival, recorded by its special line.
extern bool LevelTeleportPending;
void ArriveByLevelTeleport();
void StartSectorSpecials();
void CrossSpecialLine(Line* line, Thing* thing);
// False when the thing may not use the line.
bool UseLineSpecial(Thing* thing, Line* line);
void SectorFloorEffect(PlayerState* player, Sector* sector);
void PlayPositionalSound(const Thing* at, uint32_t id);  // at none: not positioned

// Movers and texture animation.
void AnimateTextures();
void FreeScrollers();
void ClearCeilingList();
void ClearPlatformList();
