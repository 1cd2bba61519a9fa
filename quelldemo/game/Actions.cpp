/*
 * Takes monsters from waiting to chasing to attacking, and runs the blasts, rushes and dropped
 * items around them. MonsterLook holds a thing until LookForPlayer succeeds; MonsterChase then
 * walks it with MonsterStep, picks headings with NewChaseDirection and enters a melee or missile
 * state, whose action faces the target and hurts it. What a thing remembers between calls sits in
 * its own fields, such as target, threshold, moveDirection and moveCount. The in-sight flag is
 * read here but not set, so it has to be kept current elsewhere.
 */
#include "game/Actions.h"

#include <algorithm>
#include <utility>

#include "game/Combat.h"
#include "game/GameFlow.h"
#include "game/MoveChecks.h"
#include "game/Player.h"
#include "game/Specials.h"
#include "game/Things.h"
#include "lib/Numbers.h"

namespace {

// Indexed by difficulty 0 to 3. Random includes its upper bound, so at difficulty 2
// MonsterDamage(3) gives 3 to 10.
constexpr uint32_t kDamageLimit[4] = {2, 4, 7, 9};
constexpr Fixed kShotRange = 2048 * kFixedOne;
constexpr Fixed kSprayRange = 1024 * kFixedOne;
constexpr Fixed kChargeSpeed = 40 * kFixedOne;
constexpr Fixed kChooseDistance = 10 * kFixedOne;  // closer on an axis: no preference on it
constexpr Fixed kFloatStep = 8 * kFixedOne;
constexpr Fixed kTriggerDistance = 400 * kFixedOne;
constexpr Angle kAngle45 = 0x20000000u;
constexpr Angle kOctantMask = 0xE0000000u;
constexpr uint32_t kLookThreshold = 60;
constexpr uint32_t kShootSound = 82, kSpreadShotSound = 93, kIdleSound = 22, kBiteSound = 1036, kTriggerSound = 54;
constexpr uint32_t kSprayAngles = 40;
// 2.25 degrees, so the 40 rays of SprayAttack fan from 45 degrees on one side to 42.75 on the
// other.
constexpr Angle kSprayStep = 0x1999999;
constexpr int32_t kSprayBase = 15;
constexpr int kSprayDraws = 15;
constexpr uint32_t kClawMissile = kTypeClawMissile, kSpitMissile = kTypeSpitMissile;

int32_t MonsterDamage(int32_t base) { return static_cast<int32_t>(Random(MonsterDamageLimit())) + base; }

Fixed DistanceTo(const Thing* a, const Thing* b) { return ApproxDistance(Delta(b->x, a->x), Delta(b->y, a->y)); }

bool InSight(const Thing* t) { return (t->flags & kThingTargetInSight) != 0; }

bool CloseAndInSight(const Thing* t) { return t->target && InSight(t) && DistanceTo(t, t->target) < kMeleeRange; }

// Two sound ids stand for a pair chosen at random.
uint32_t PickVariant(uint32_t id, uint32_t first, uint32_t last) { return id >= first && id <= last ? Random(1) + first : id; }

void Sound(Thing* t, uint32_t id) {
  if (id) PlayPositionalSound(t, id);
}

// Aims a shot of the thing's own at its target.
Angle ShotAngle(const Thing* t) { return t->angle + (static_cast<Angle>(RandomSigned(255)) << 20); }

// The direction is stored first because MonsterStep reads it. A failed try does not put the old
// value back, so NewChaseDirection clears the field when every try fails.
bool TryDirection(Thing* t, uint32_t direction) {
  t->moveDirection = direction;
  if (!MonsterStep(t)) return false;
  t->moveCount = Random(15);
  return true;
}

bool MissileChosen(Thing* t) {
  if (!InSight(t)) return false;
  if (t->flags & kThingJustHurt) {
    t->flags &= ~kThingJustHurt;
    return true;
  }
  if (t->reactionTime != 0) return false;
  // The nearer the target, the likelier the shot. At 164 units a thing with a melee state gets
  // 100, met by draws 100 to 255; the cap of 200 leaves far targets 56 draws in 256.
  int32_t distance = (DistanceTo(t, t->target) >> 16) - (t->type->meleeState ? 64 : 192);
  return static_cast<int32_t>(Random(255)) >= std::min(200, distance);
}

}  // namespace

uint32_t MonsterDamageLimit() { return kDamageLimit[Difficulty & 3]; }

// Without a live target in sight the call only points the thing at the player's body and fails, so
// success comes on a later call at the earliest.
bool LookForPlayer(Thing* t, bool allRound) {
  Thing* target = t->target;
  if (!(t->flags & kThingTargetInSight) || !target || target->health <= 0) {
    t->target = Player.thing;
    return false;
  }
  if (t->sector->noiseSource == target) allRound = true;
  if (!allRound) {
    Angle d = PointToAngle(Delta(target->x, t->x), Delta(target->y, t->y)) - t->angle;
    // The difference wraps as an unsigned angle: 10 degrees to the right is 350, above 0xC0000000
    // (270), so a quarter turn either way is in front. Within melee range a target behind counts
    // too.
    bool inFront = d < 0x40000001u || d >= 0xC0000000u;
    if (!inFront && DistanceTo(t, target) > kMeleeRange) return false;
  }
  t->threshold = kLookThreshold;
  return true;
}

int MonsterStep(Thing* t) {
  uint32_t d = t->moveDirection;
  if (d >= kDirectionNone) return 0;
  int32_t speed = t->type->speed;
  if (TryMove(t, t->x + kDirectionX[d] * speed, t->y + kDirectionY[d] * speed)) {
    t->flags &= ~kThingFloatClimb;
    if (!(t->flags & kThingFloats)) t->z = t->floorZ;
    return 1;
  }
  // TryMove leaves its findings in globals. A floater refused a spot although MoveFits is set
  // shifts 8 units towards that spot's floor height instead; this counts as a step, so the heading
  // is kept.
  if ((t->flags & kThingFloats) && MoveFits) {
    t->z += MoveFloorZ > t->z ? kFloatStep : -kFloatStep;
    t->flags |= kThingFloatClimb;
    return 1;
  }
  Line* line = MoveBlockingLine;
  if (line && line->special) {
    t->moveDirection = kDirectionNone;
    return UseLineSpecial(t, line) ? 1 : 0;
  }
  return 0;
}

void NewChaseDirection(Thing* t) {
  uint32_t old = t->moveDirection;
  uint32_t turnaround = OppositeDirection(old);
  if (!t->target) {
    t->moveDirection = kDirectionNone;
    return;
  }
  Fixed dx = Delta(t->target->x, t->x), dy = Delta(t->target->y, t->y);
  // Headings go round in eighths of a turn, 0 along +x and 2 along +y. A target at dx 30, dy -50
  // gives first 0, second 6 and diagonal 7; if 7 fails, the larger dy swaps the pair and 6 is
  // tried before 0.
  uint32_t first = dx >= kChooseDistance ? 0 : dx < -kChooseDistance ? 4 : kDirectionNone;
  uint32_t second = dy >= kChooseDistance ? 2 : dy < -kChooseDistance ? 6 : kDirectionNone;
  if (first != kDirectionNone && second != kDirectionNone) {
    uint32_t diagonal = dy >= 0 ? (dx < 0 ? 3 : 1) : (dx < 0 ? 5 : 7);
    if (diagonal != turnaround && TryDirection(t, diagonal)) return;
  }
  int64_t ax = dx < 0 ? -static_cast<int64_t>(dx) : dx, ay = dy < 0 ? -static_cast<int64_t>(dy) : dy;
  if (Random(255) > 200 || ay > ax) std::swap(first, second);
  if (first == turnaround) first = kDirectionNone;
  if (second == turnaround) second = kDirectionNone;
  if (first != kDirectionNone && TryDirection(t, first)) return;
  if (second != kDirectionNone && TryDirection(t, second)) return;
  if (old != kDirectionNone && TryDirection(t, old)) return;
  if (Random(1) == 1) {
    for (uint32_t d = 0; d < 8; ++d)
      if (d != turnaround && TryDirection(t, d)) return;
  } else {
    for (uint32_t d = 8; d-- > 0;)
      if (d != turnaround && TryDirection(t, d)) return;
  }
  if (turnaround != kDirectionNone && TryDirection(t, turnaround)) return;
  t->moveDirection = kDirectionNone;
}

void MonsterLook(Thing* t) {
  if (!LookForPlayer(t, false)) return;
  uint32_t sound = PickVariant(PickVariant(t->type->seeSound, 1024, 1026), 1027, 1028);
  Sound(t, sound);
  SetThingState(t, t->type->seeState);
}

void MonsterChase(Thing* t) {
  if (t->reactionTime) --t->reactionTime;
  if (t->threshold) --t->threshold;
  if (t->moveDirection < kDirectionNone) {
    // Snaps to 45 degrees, then turns one such step the shorter way. Facing 0 with direction 7,
    // the signed difference is 0x20000000, so the angle drops to 0xE0000000, which is direction 7.
    t->angle &= kOctantMask;
    int32_t delta = static_cast<int32_t>(t->angle - (t->moveDirection << 29));
    if (delta > 0)
      t->angle -= kAngle45;
    else if (delta < 0)
      t->angle += kAngle45;
  }
  if (!t->target || !(t->target->flags & kThingShootable)) {
    if (!LookForPlayer(t, true)) {
      SetThingState(t, t->type->spawnState);
      return;
    }
  }
  // Set by a shot below difficulty 3. The next call is spent on choosing a heading, so two shots
  // cannot follow each other directly.
  if (t->flags & kThingJustFired) {
    t->flags &= ~kThingJustFired;
    NewChaseDirection(t);
    return;
  }
  const ThingType* kind = t->type;
  if (kind->meleeState && CloseAndInSight(t)) {
    Sound(t, kind->attackSound);
    SetThingState(t, kind->meleeState);
    return;
  }
  if (kind->missileState && (Difficulty == 3 || t->moveCount % 8 == 0) && MissileChosen(t)) {
    if (Difficulty != 3) t->flags |= kThingJustFired;
    SetThingState(t, kind->missileState);
    return;
  }
  if (t->moveCount) {
    --t->moveCount;
    // When the count runs out no step is made here: NewChaseDirection already steps while testing
    // a direction, and the thing would move twice.
    if (t->moveCount == 0 || !MonsterStep(t)) NewChaseDirection(t);
  } else {
    NewChaseDirection(t);
  }
  if (kind->activeSound && Random(255) == 0) Sound(t, kind->activeSound);
}

void ChaseOrIdle(Thing* t) {
  if (Random(240) == 0)
    SetThingState(t, Named.monsterIdle);
  else
    MonsterChase(t);
}

void FaceTarget(Thing* t) {
  Thing* target = t->target;
  if (!target) return;
  t->angle = PointToAngle(Delta(target->x, t->x), Delta(target->y, t->y));
  // Draws of 0 to 511 give 255 to -256; shifted by 21 bits, that is an error of up to 45 degrees
  // either way.
  if (target->flags & kThingShadow) t->angle += static_cast<Angle>(255 - static_cast<int32_t>(Random(511))) << 21;
}

void MonsterShoot(Thing* t) {
  if (!t->target) return;
  Sound(t, t->type->attackSound ? t->type->attackSound : kShootSound);
  FaceTarget(t);
  // Kept out of the call below because angle and damage both draw random numbers, and C++ does not
  // fix the order in which arguments are evaluated.
  Angle angle = ShotAngle(t);
  LineAttack(t, angle, kShotRange, MonsterDamage(5));
}

void MonsterSpreadShot(Thing* t) {
  if (!t->target) return;
  Sound(t, t->type->attackSound ? t->type->attackSound : kSpreadShotSound);
  FaceTarget(t);
  for (int i = 0; i < 3; ++i) {
    Angle angle = ShotAngle(t);
    LineAttack(t, angle, kShotRange, MonsterDamage(2));
  }
}

void MonsterMelee(Thing* t) {
  if (!t->target) return;
  FaceTarget(t);
  LineAttack(t, t->angle, kMeleeRange, MonsterDamage(3));
}

void MonsterSpitOrClaw(Thing* t) {
  if (!t->target) return;
  FaceTarget(t);
  if (CloseAndInSight(t))
    DamageThing(t->target, t, t, MonsterDamage(5));
  else
    SpawnMissile(t, t->target, kClawMissile);
}

void MonsterBiteOrSpit(Thing* t) {
  if (!t->target) return;
  FaceTarget(t);
  if (CloseAndInSight(t)) {
    Sound(t, kBiteSound);
    DamageThing(t->target, t, t, static_cast<int32_t>(Random(7)) * 3 + 3);
  } else {
    SpawnMissile(t, t->target, kSpitMissile);
  }
}

void MonsterCharge(Thing* t) {
  Thing* target = t->target;
  if (!target) return;
  t->flags |= kThingCharging;
  Sound(t, t->type->attackSound);
  FaceTarget(t);
  uint32_t fine = t->angle >> kFineAngleShift;
  t->momentumX = FixedMultiply(kChargeSpeed, FineCosine[fine]);
  t->momentumY = FixedMultiply(kChargeSpeed, FineSine[fine]);
  // Steps to arrive at 40 units each, over which the rise is spread: 400 units away with the
  // target's middle 50 units up gives 10 steps of 5 units. The minimum of 1 avoids dividing by
  // zero up close.
  int32_t steps = DistanceTo(t, target) / kChargeSpeed;
  if (steps < 1) steps = 1;
  t->momentumZ = static_cast<Fixed>((static_cast<int64_t>(target->z) + (target->height >> 1) - t->z) / steps);
}

void PainSound(Thing* t) { Sound(t, t->type->painSound); }

void DeathScream(Thing* t) { Sound(t, PickVariant(PickVariant(t->type->deathSound, 1037, 1039), 1040, 1041)); }

void BecomeNonSolid(Thing* t) { t->flags &= ~kThingSolid; }

void ExplosionDamage(Thing* t) { RadiusAttack(t, t->target, 128); }

void SprayAttack(Thing* t) {
  Thing* launcher = t->target;
  if (!launcher) return;
  for (uint32_t i = 0; i < kSprayAngles; ++i) {
    Angle angle = t->angle - kAngle45 + i * kSprayStep;
    AimShot(launcher, angle, kSprayRange);
    // AimShot answers through LineTarget. Each ray that finds a thing does 15 to 120 damage, so
    // one target can be hurt by several rays.
    Thing* hit = LineTarget;
    if (!hit) continue;
    SpawnThing(hit->x, hit->y, hit->z + (hit->height >> 2), kTypeSprayFlash);
    int32_t damage = kSprayBase;
    for (int k = 0; k < kSprayDraws; ++k) damage += static_cast<int32_t>(Random(7));
    DamageThing(hit, launcher, launcher, damage);
  }
}

void IdleSound(Thing* t) { Sound(t, kIdleSound); }

// Health serves as the timer: each call takes one off, and the call that finds none left removes
// the item.
void DroppedItemCountdown(Thing* t) {
  if (!(t->flags & kThingDropped)) return;
  if (t->health <= 0)
    RemoveThing(t);
  else
    --t->health;
}

void ProximityTrigger(Thing* t) {
  const Thing* body = Player.thing;
  if (!body || DistanceTo(t, body) >= kTriggerDistance) return;
  if (!SetThingState(t, Named.triggered)) return;
  Sound(t, kTriggerSound);
}

void MissileHitThing(Thing* missile, Thing* hit) {
  if (hit) DamageThing(hit, missile, missile->target, static_cast<int32_t>(Random(missile->type->damage)) + 1);
  ExplodeMissile(missile);
}

void RushHitThing(Thing* t, Thing* hit) {
  if (hit) DamageThing(hit, t, t, static_cast<int32_t>(Random(t->type->damage)) + 1);
  t->flags &= ~kThingCharging;
  t->momentumX = t->momentumY = t->momentumZ = 0;
  SetThingState(t, t->type->spawnState);
}
