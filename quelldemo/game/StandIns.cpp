#include "game/StandIns.h"

#include <algorithm>

#include "game/GameFlow.h"
#include "game/Things.h"

PlayerState Player;
bool LevelTeleportPending = false;

void ResetPlayer() {
  Player = PlayerState{};
  Player.health = 100;
  Player.readyWeapon = 1;
  Player.ammo[0] = 6;
}

// A body standing still: the eye at the view height, kept below the ceiling.
void PlayerTick(PlayerState* player) {
  const Thing* body = player->thing;
  if (!body) return;
  player->viewZ = std::min(body->z + player->viewHeight, body->ceilingZ - 4 * kFixedOne);
}

void BringUpWeapon(PlayerState*) {}
void WeaponReady(PlayerState*) {}
void WeaponLower(PlayerState*) {}
void WeaponRaise(PlayerState*) {}
void WeaponRefire(PlayerState*) {}
void FistAttack(PlayerState*) {}
void SingleShotAttack(PlayerState*) {}
void SpreadShotAttack(PlayerState*) {}
void RapidShotAttack(PlayerState*) {}
void FlashOff(PlayerState*) {}
void FlashLow(PlayerState*) {}

void MonsterLook(Thing*) {}
void MonsterChase(Thing*) {}
void ChaseOrIdle(Thing*) {}
void FaceTarget(Thing*) {}
void MonsterShoot(Thing*) {}
void MonsterSpreadShot(Thing*) {}
void MonsterMelee(Thing*) {}
void MonsterSpitOrClaw(Thing*) {}
void MonsterCharge(Thing*) {}
void PainSound(Thing*) {}
void DeathScream(Thing*) {}
void BecomeNonSolid(Thing*) {}
void ExplosionDamage(Thing*) {}
void SprayAttack(Thing*) {}
void IdleSound(Thing*) {}
void DroppedItemCountdown(Thing*) {}
void ProximityTrigger(Thing*) {}

Thing* LineTarget = nullptr;
Fixed AimShot(Thing*, Angle, Fixed) {
  LineTarget = nullptr;
  return 0;
}
bool CheckSight(Thing*, Thing*) { return false; }
void DamageThing(Thing*, Thing*, Thing*, int32_t) {}
void TouchPickup(Thing*, Thing*) {}

void ArriveByLevelTeleport() {}
void StartSectorSpecials() {}
void PlayPositionalSound(const Thing*, uint32_t) {}

void AnimateTextures() {}
void FreeScrollers() {}
void ClearCeilingList() {}
void ClearPlatformList() {}

void InitMapScreen() { Player.flags &= ~kPlayerFlagMap; }
void MapScreenInput(PlayerState*) {}
void DrawMapScreen() {}
