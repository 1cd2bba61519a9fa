// Stand-ins for the parts of the game not written yet: line specials and movers.
// Each has the name and arguments the game calls and the least body that lets the
// game flow run; the real code replaces them here one by one.
#pragma once

#include <cstdint>

struct Line;
struct PlayerState;
struct Sector;
struct Thing;

// Line and sector specials.
// A level teleport's pending arrival, recorded by its special line.
extern bool LevelTeleportPending;
void ArriveByLevelTeleport();
void StartSectorSpecials();
void CrossSpecialLine(Line* line, Thing* thing);
// False when the thing may not use the line.
bool UseLineSpecial(Thing* thing, Line* line);
void ShootLineSpecial(Thing* thing, Line* line);
void SectorFloorEffect(PlayerState* player, Sector* sector);
void PlayPositionalSound(const Thing* at, uint32_t id);  // at none: not positioned

// Movers and texture animation.
void AnimateTextures();
void FreeScrollers();
void ClearCeilingList();
void ClearPlatformList();
