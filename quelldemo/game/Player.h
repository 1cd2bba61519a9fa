// The one player: its record, which lives from level to level, and the per-frame
// tick that turns the controls into movement of its body, the eye height and bob the
// renderer reads, the use of lines, the weapon choice, the power timers and death.
#pragma once

#include <cstdint>

#include "lib/Fixed.h"

struct Line;
struct Sector;
struct Thing;
struct ThingState;

constexpr uint32_t kPlayerFlagMap = 0x1;    // the map screen is up
constexpr uint32_t kPlayerFlagKept = 0x20;  // survives a level start
constexpr uint32_t kPlayerAlive = 0;
constexpr uint32_t kPlayerDead = 1;
constexpr uint32_t kPlayerReborn = 2;  // a restart was asked for

constexpr uint32_t kWeaponCount = 8;
constexpr uint32_t kNoWeapon = 0xFFFFFFFF;
constexpr uint32_t kPowerCount = 12;
constexpr uint32_t kPowerTimedCount = 2;  // the power that runs down
constexpr uint32_t kCollectibleCount = 22;  // sprites 176 to 197
constexpr uint32_t kFirstCollectibleSprite = 176;
constexpr Fixed kPlayerViewHeight = 88 * kFixedOne;
constexpr Fixed kDeadViewHeight = 8 * kFixedOne;
constexpr uint32_t kPlainWallSound = 65;  // a use of a wall, and a hard landing

struct PlayerState {
  Thing* thing;  // the body
  uint32_t health, maxHealth;
  uint32_t ammo[5];
  uint32_t maxAmmo[5];
  Thing* attacker;  // whose damage hit last
  uint32_t flashLight;
  ThingState* weaponState;  // none: no weapon drawn
  uint32_t weaponTics;
  int32_t weaponX, weaponY;  // y 32 fully raised, 200 fully lowered
  Sector* noiseSector;  // where the last noise spread from
  Fixed forwardMove, sideMove;
  Fixed viewZ;  // the eye, absolute
  Fixed viewHeight, viewHeightDelta;
  Fixed lookOffset;  // -32.0 to 32.0
  Fixed bob;         // 0 to 16.0
  Fixed mapX, mapY;  // the map screen's centre
  Angle turn;
  uint32_t turnHeld;  // frames' worth of ticks a turn key is held, 0-9
  uint32_t powers[kPowerCount];
  uint32_t flags;
  uint32_t currentWeapon, pendingWeapon;
  uint32_t state;
  uint8_t items[kCollectibleCount];
  uint8_t useLatch;
  uint8_t ownedWeapons[kWeaponCount];
  uint8_t refire;
};
extern PlayerState Player;

void ResetPlayer();
void PlayerTick(PlayerState* player);

// The steps of a tick.
void ReadPlayerControls(PlayerState* player);
void MovePlayerXY(PlayerState* player);
void MovePlayerZ(PlayerState* player);
void CalcViewHeight(PlayerState* player);
void UseLines(PlayerState* player);
// Where the body's momentum takes it along the walls; leaves the line with a special
// that the path crosses, or none.
void SlideMove(Thing* body, Fixed* endX, Fixed* endY, Line** crossed);
