#include "game/StandIns.h"

#include <algorithm>

#include "game/Things.h"
#include "lib/Sound.h"

bool LevelTeleportPending = false;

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
Thing* ShotHitThing = nullptr;
Line* ShotHitLine = nullptr;
Fixed AimShot(Thing*, Angle, Fixed) {
  LineTarget = nullptr;
  return 0;
}
// Shots hit nothing yet.
void LineAttack(Thing*, Angle, Fixed, int32_t) {
  ShotHitThing = nullptr;
  ShotHitLine = nullptr;
}
bool CheckSight(Thing*, Thing*) { return false; }
void DamageThing(Thing*, Thing*, Thing*, int32_t) {}
void TouchPickup(Thing*, Thing*) {}

void ArriveByLevelTeleport() {}
void StartSectorSpecials() {}
void CrossSpecialLine(Line*, Thing*) {}
bool UseLineSpecial(Thing*, Line*) { return true; }
void SectorFloorEffect(PlayerState*, Sector*) {}
// Heard in the middle, wherever it is; ids from 300 are not sounds.
void PlayPositionalSound(const Thing*, uint32_t id) {
  if (id < 300) PlaySoundEffect(id);
}

void AnimateTextures() {}
void FreeScrollers() {}
void ClearCeilingList() {}
void ClearPlatformList() {}
