// What things do when they enter their states: monsters looking for the player,
// chasing it and attacking, their pain and death, projectiles' blasts, dropped items
// counting down and the invisible trigger; and the walking and direction choice the
// chasing monsters share.
#pragma once

#include <cstdint>

struct Thing;

// The damage limit of monster attacks at the current difficulty: Random of it.
uint32_t MonsterDamageLimit();

// True when the thing has the player in view (all round: whichever way it faces);
// the thing then waits 60 calls before it turns on whoever hurts it.
bool LookForPlayer(Thing* thing, bool allRound);
// 1 when the monster moved one step (or used the line it bumped into).
int MonsterStep(Thing* thing);
void NewChaseDirection(Thing* thing);

void MonsterLook(Thing* thing);
void MonsterChase(Thing* thing);
void ChaseOrIdle(Thing* thing);
void FaceTarget(Thing* thing);
void MonsterShoot(Thing* thing);
void MonsterSpreadShot(Thing* thing);
void MonsterMelee(Thing* thing);
void MonsterSpitOrClaw(Thing* thing);
void MonsterBiteOrSpit(Thing* thing);
void MonsterCharge(Thing* thing);
void PainSound(Thing* thing);
void DeathScream(Thing* thing);
void BecomeNonSolid(Thing* thing);
void ExplosionDamage(Thing* thing);
void SprayAttack(Thing* thing);
void IdleSound(Thing* thing);
void DroppedItemCountdown(Thing* thing);
void ProximityTrigger(Thing* thing);

// A projectile's flight ends: the hit thing (none for a wall) is hurt, then it
// explodes.
void MissileHitThing(Thing* missile, Thing* hit);
// A rush ends on the hit thing (none for a wall): back to standing.
void RushHitThing(Thing* thing, Thing* hit);
