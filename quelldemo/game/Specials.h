// What a level's line and sector special numbers do: lines the player crosses,
// lines used or shot, sectors stood in and the sector specials started at level
// load; teleports, the texture animation and scrolling lines, and the neighbour
// searches the movers use, and the sounds played from a place.
#pragma once

#include <cstdint>

#include "lib/Fixed.h"

struct Line;
struct PlayerState;
struct Sector;
struct Thing;

constexpr uint32_t kScrollingLine = 48;
constexpr uint32_t kFirstLevelTeleport = 9700, kLastLevelTeleport = 9798;
constexpr int32_t kTeleportDamage = 10000;

// A level teleport's pending arrival, recorded by its line and taken by the next
// level's start.
extern bool LevelTeleportPending;
extern uint32_t LevelTeleportTag;

void CrossSpecialLine(Line* line, Thing* thing);
// False when the thing may not use the line.
bool UseLineSpecial(Thing* thing, Line* line);
void ShootLineSpecial(Thing* thing, Line* line);
void SectorFloorEffect(PlayerState* player, Sector* sector);
void StartSectorSpecials();
void AnimateTextures();
void FreeScrollers();

// 1 when the thing arrived at the tag's destination.
int TeleportToTag(uint32_t tag, Thing* thing, bool setAngle);
// 1 when it teleported or scheduled a level teleport.
int TeleportLine(Line* line, Thing* thing);

// Over the lines of a sector; a neighbour is the sector across a two-sided line.
bool SectorLineTwoSided(const Sector* sector, uint32_t line);
Sector* OtherSector(const Line* line, const Sector* sector);  // none across a one-sided line
Fixed LowestFloorAround(const Sector* sector);
Fixed HighestNeighbourFloor(const Sector* sector);
Fixed NextHigherFloor(const Sector* sector, Fixed height);
Fixed LowestNeighbourCeiling(const Sector* sector);
Fixed HighestNeighbourCeiling(const Sector* sector);
uint32_t LowestNeighbourLight(const Sector* sector, uint32_t level);
uint32_t BrightestNeighbourLight(const Sector* sector, uint32_t level);
// The next sector index after i with the line's tag, -1 when none.
int32_t NextTaggedSector(const Line* line, int32_t i);

// Ids 1-299 only; panned by the source's side of the player's view, silent beyond
// hearing; at none, or at the player's own body, heard in the middle.
void PlayPositionalSound(const Thing* at, uint32_t id);
void PlayPositionalSound(Fixed x, Fixed y, uint32_t id);
