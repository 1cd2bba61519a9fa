/*
 * Drives the player's weapon as a chain of timed states: WeaponTick spends frame time,
 * SetWeaponState enters the next state and runs its action, and that action may enter another
 * state in turn. A change of weapon goes through pendingWeapon: WeaponLower carries weaponY to the
 * lowered height, swaps the weapon and starts the raise, and WeaponRaise ends in the ready state.
 * Firing passes from WeaponReady or WeaponRefire through CheckAmmo to Fire, whose noise flood
 * shares the source and stamp globals.
 */
#include "game/Weapons.h"

#include "game/Combat.h"
#include "game/GameFlow.h"
#include "game/Player.h"
#include "game/Settings.h"
#include "game/Specials.h"
#include "game/StatusBar.h"
#include "game/Things.h"
#include "lib/Numbers.h"

namespace {

// From 200 WeaponRaise passes 168, 136, 104, 72, 40 and 8, so the sixth call clamps to 32 and
// enters ready; lowering takes six calls as well.
constexpr int32_t kRaiseStep = 32;
constexpr Fixed kShotRange = 2048 * kFixedOne;
constexpr uint32_t kPunchHitSound = 15, kPunchWallSound = 16, kPunchMissSound = 17;
constexpr uint32_t kShotSound = 82, kSpreadShotSound = 93;
constexpr int kSpreadPellets = 7;

Thing* g_noiseThing = nullptr;  // the noise's source
uint32_t g_noiseStamp = 0;

const WeaponStates& StatesOf(const PlayerState* p) { return kWeaponStates[p->currentWeapon % kWeaponCount]; }

bool HasAmmo(const PlayerState* p, uint32_t type) { return p->ammo[type] >= 1; }

void TakeAmmo(PlayerState* p, uint32_t type) {
  if (p->ammo[type]) --p->ammo[type];
}

// The wide spread of a shot fired while the attack is held on.
Angle Stray() { return static_cast<Angle>(255 - static_cast<int32_t>(Random(511))) << 18; }

int32_t ShotDamage() { return static_cast<int32_t>(Random(3)) * 4 + 4; }

// The noise floods again only when the body fires from a sector other than noiseSector. Stamp and
// source must be set before NoiseAlert, which reads both.
void Fire(PlayerState* p) {
  Thing* body = p->thing;
  SetThingState(body, Named.playerAttack);
  p->weaponX = 0;
  p->weaponY = kWeaponRaisedY;
  SetWeaponState(p, StatesOf(p).attack);
  if (body->sector != p->noiseSector) {
    p->noiseSector = body->sector;
    g_noiseStamp = NewSearchStamp();
    g_noiseThing = body;
    NoiseAlert(body->sector, 0);
  }
}

void AimedShot(PlayerState* p) {
  Thing* body = p->thing;
  int32_t damage = ShotDamage();
  Angle angle = body->angle;
  if (p->refire) angle += Stray();
  LineAttack(body, angle, kShotRange, damage);
}

}  // namespace

// Time left over from one state is charged to the next: with TickStep 4 and 3 tics left, a
// following state of 5 tics starts with 4. A state lasting kForever ends the loop.
void WeaponTick(PlayerState* p) {
  uint32_t n = TickStep;
  while (p->weaponTics != kForever) {
    if (n < p->weaponTics) {
      p->weaponTics -= n;
      return;
    }
    n -= p->weaponTics;
    SetWeaponState(p, p->weaponState ? p->weaponState->next : nullptr);
  }
}

void SetWeaponState(PlayerState* p, ThingState* state) {
  for (;;) {
    if (!state) {
      p->weaponState = nullptr;
      p->weaponTics = kForever;
      return;
    }
    p->weaponState = state;
    p->weaponTics = state->tics;
    if (state->weaponAction) {
      state->weaponAction(p);
      // A changed state means a nested call has already set up state and tics; going on would
      // overwrite them.
      if (p->weaponState != state) return;  // the action moved on by itself
    }
    if (p->weaponTics != 0) return;
    state = state->next;
  }
}

void BringUpWeapon(PlayerState* p) {
  p->pendingWeapon = p->currentWeapon;
  p->weaponY = kWeaponLoweredY;
  SetWeaponState(p, StatesOf(p).raise);
  p->pendingWeapon = kNoWeapon;
}

void WeaponLowerOnDeath(PlayerState* p) { SetWeaponState(p, StatesOf(p).lower); }

bool CheckAmmo(PlayerState* p) {
  uint32_t type = WeaponAmmoType(p->currentWeapon);
  // A type outside the ammunition table marks a weapon that needs none.
  if (type >= kAmmoTypeCount || HasAmmo(p, type)) return true;
  const uint8_t* owned = p->ownedWeapons;
  // Weapons are tried in the order 5, 3, 2, 1, 6, 7, with 0 as the fallback; 1 needs ammunition
  // but no ownership.
  uint32_t choice = 0;
  if (owned[5] && HasAmmo(p, 2))
    choice = 5;
  else if (owned[3] && HasAmmo(p, 0))
    choice = 3;
  else if (owned[2] && HasAmmo(p, 1))
    choice = 2;
  else if (HasAmmo(p, 0))
    choice = 1;
  else if (owned[6] && HasAmmo(p, 3))
    choice = 6;
  else if (owned[7] && HasAmmo(p, 4))
    choice = 7;
  p->pendingWeapon = choice;
  SetWeaponState(p, StatesOf(p).lower);
  return false;
}

void NoiseAlert(Sector* sector, uint32_t blocked) {
  // A sector is entered again when this path crossed fewer blocking lines: reached first at depth
  // 2, it is redone at depth 1. That bounds the recursion to two visits for one stamp.
  if (sector->checkStamp == g_noiseStamp && sector->noiseDepth <= blocked + 1) return;
  sector->checkStamp = g_noiseStamp;
  sector->noiseDepth = blocked + 1;
  sector->noiseSource = g_noiseThing;
  for (uint32_t i = 0; i < sector->lineCount; ++i) {
    Line* line = sector->lines[i];
    if (!line->backSector) continue;
    const Sector* front = line->frontSector;
    const Sector* back = line->backSector;
    // Two sectors with no vertical gap between them, as at a shut door, stop the noise.
    if (back->ceilingHeight <= front->floorHeight || front->ceilingHeight <= back->floorHeight) continue;
    Sector* other = line->frontSector == sector ? line->backSector : line->frontSector;
    if (line->flags & kLineBlocksSound) {
      if (blocked == 0) NoiseAlert(other, 1);
    } else {
      NoiseAlert(other, blocked);
    }
  }
}

void WeaponReady(PlayerState* p) {
  if (p->pendingWeapon != kNoWeapon || p->health == 0) {
    SetWeaponState(p, StatesOf(p).lower);
    return;
  }
  if (!(InputMask & kInputAttack)) {
    // phase repeats every 128 ticks, and the % 4096 makes the vertical swing repeat twice as
    // often: at tick 96 cosine uses 6144 and sine 2048.
    uint32_t phase = (ElapsedTicks % 128) * 64;
    int64_t bob = p->bob >> 16;
    p->weaponX = static_cast<int32_t>((FineCosine[phase] * bob) >> 16);
    p->weaponY = kWeaponRaisedY + static_cast<int32_t>((FineSine[phase % 4096] * bob) >> 16);
  } else if (CheckAmmo(p)) {
    Fire(p);
  }
}

void WeaponRefire(PlayerState* p) {
  if ((InputMask & kInputAttack) && p->pendingWeapon == kNoWeapon && p->health > 0) {
    // Set before Fire, so that AimedShot adds Stray to the shots that follow the first while the
    // attack is held.
    p->refire = 1;
    if (CheckAmmo(p)) Fire(p);
  } else {
    p->refire = 0;
    CheckAmmo(p);
  }
}

void WeaponLower(PlayerState* p) {
  p->weaponY += kRaiseStep;
  if (p->state == kPlayerDead) {
    p->weaponY = kWeaponLoweredY;  // and there it stays
    return;
  }
  if (p->weaponY < kWeaponLoweredY) return;
  if (p->health == 0) {
    SetWeaponState(p, nullptr);
    return;
  }
  if (p->pendingWeapon < kWeaponCount) p->currentWeapon = p->pendingWeapon;
  p->weaponY = kWeaponLoweredY;
  SetWeaponState(p, StatesOf(p).raise);
  p->pendingWeapon = kNoWeapon;
}

void WeaponRaise(PlayerState* p) {
  p->weaponY -= kRaiseStep;
  if (p->weaponY > kWeaponRaisedY) return;
  p->weaponY = kWeaponRaisedY;
  SetWeaponState(p, StatesOf(p).ready);
}

void FistAttack(PlayerState* p) {
  Thing* body = p->thing;
  int32_t damage = static_cast<int32_t>(Random(9)) + 20;
  Angle angle = body->angle + (static_cast<Angle>(RandomSigned(255)) << 18);
  LineAttack(body, angle, kMeleeRange, damage);
  if (ShotHitThing) {
    body->angle = PointToAngle(Delta(ShotHitThing->x, body->x), Delta(ShotHitThing->y, body->y));
    PlayPositionalSound(body, kPunchHitSound);
  } else {
    PlayPositionalSound(body, ShotHitLine ? kPunchWallSound : kPunchMissSound);
  }
}

void SingleShotAttack(PlayerState* p) {
  PlayPositionalSound(p->thing, kShotSound);
  TakeAmmo(p, 0);
  AimedShot(p);
}

void SpreadShotAttack(PlayerState* p) {
  Thing* body = p->thing;
  PlayPositionalSound(body, kSpreadShotSound);
  TakeAmmo(p, 1);
  // One round pays for seven pellets, and they stray even on the first shot.
  for (int i = 0; i < kSpreadPellets; ++i) {
    int32_t damage = ShotDamage();
    LineAttack(body, body->angle + Stray(), kShotRange, damage);
  }
}

void RapidShotAttack(PlayerState* p) {
  PlayPositionalSound(p->thing, kShotSound);
  // The sound precedes this test, so an empty weapon still sounds but fires nothing.
  if (!HasAmmo(p, 0)) return;
  TakeAmmo(p, 0);
  AimedShot(p);
}

void FlashOff(PlayerState* p) { p->flashLight = 0; }
void FlashLow(PlayerState* p) { p->flashLight = 64; }
void FlashDivo(PlayerState* p) { p->flashLight = 128; }
