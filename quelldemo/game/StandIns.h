// Stand-ins for the parts of the game not written yet: the player, weapons, thing
// actions, attacks, line specials and movers and the map screen. Each has the
// name and arguments the game calls and the least body that lets the game flow run;
// the real code replaces them here one by one.
#pragma once

#include <cstdint>

#include "lib/Fixed.h"

struct Thing;

// Player (the record survives from level to level).
constexpr uint32_t kPlayerFlagMap = 0x1;        // the map screen is up
constexpr uint32_t kPlayerFlagKept = 0x20;      // survives a level start
constexpr uint32_t kPlayerAlive = 0;
constexpr uint32_t kPlayerDead = 1;
constexpr uint32_t kPlayerReborn = 2;

struct PlayerState {
  Thing* thing = nullptr;  // the body
  uint32_t health = 0;
  uint32_t flashLight = 0;
  Fixed viewHeight = 0;
  Fixed viewZ = 0;  // the eye
  uint32_t readyWeapon = 0;
  uint32_t ammo[5] = {};
  uint32_t items[10] = {};  // counts of the collectible items
  Fixed lookOffset = 0;
  uint32_t flags = 0;
  uint32_t state = kPlayerAlive;
};
extern PlayerState Player;

void ResetPlayer();
void PlayerTick(PlayerState* player);

// Weapons.
void BringUpWeapon(PlayerState* player);
void WeaponReady(PlayerState* player);
void WeaponLower(PlayerState* player);
void WeaponRaise(PlayerState* player);
void WeaponRefire(PlayerState* player);
void FistAttack(PlayerState* player);
void SingleShotAttack(PlayerState* player);
void SpreadShotAttack(PlayerState* player);
void RapidShotAttack(PlayerState* player);
void FlashOff(PlayerState* player);
void FlashLow(PlayerState* player);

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
Fixed AimShot(Thing* shooter, Angle angle, Fixed range);
bool CheckSight(Thing* looker, Thing* target);
void DamageThing(Thing* target, Thing* inflictor, Thing* source, int32_t damage);
void TouchPickup(Thing* pickup, Thing* toucher);

// Line and sector specials.
// A level teleport's pending arrival, recorded by its special line.
extern bool LevelTeleportPending;
void ArriveByLevelTeleport();
void StartSectorSpecials();
void PlayPositionalSound(const Thing* at, uint32_t id);  // at none: not positioned

// Movers and texture animation.
void AnimateTextures();
void FreeScrollers();
void ClearCeilingList();
void ClearPlatformList();

// Map screen.
void InitMapScreen();
void MapScreenInput(PlayerState* player);
void DrawMapScreen();
