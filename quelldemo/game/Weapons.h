// The player's weapon: a second state machine beside the body's, running weapon
// states of the state table with the player record; the raise, lower, ready and fire
// actions, the ammunition check and the noise a shot spreads to wake monsters.
#pragma once

#include <cstdint>

struct PlayerState;
struct Sector;
struct ThingState;

constexpr int32_t kWeaponRaisedY = 32;
constexpr int32_t kWeaponLoweredY = 200;

void WeaponTick(PlayerState* player);
// Enters state and passes on through zero-tic states; none leaves no weapon drawn.
void SetWeaponState(PlayerState* player, ThingState* state);
void BringUpWeapon(PlayerState* player);
void WeaponLowerOnDeath(PlayerState* player);
// True when the current weapon can fire; else a weapon that can is made pending and
// the current one lowered.
bool CheckAmmo(PlayerState* player);
// Floods the noise from sector through the open lines, a sound-blocking line passing
// it only once, under the search stamp and from the thing of the shot that made it.
void NoiseAlert(Sector* sector, uint32_t blocked);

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
void FlashDivo(PlayerState* player);
