// The plan actions that give a match its noise and spectacle: sounds from the sound
// list by index or by group, plain or fading with the distance to the controlled
// player; a palette effect on a colour band; the arena's explosion at a dromer; a
// dromer's detachable piece flying off its model and coming back.
#pragma once

#include <cstdint>

#include "plans/IDTable.h"

// Object 60, the arena's explosion.
constexpr int kExplosionSlot = 60;
// Dromer or goalie i's detachable piece is in slot i + 94; on its model, component 9.
constexpr int kPieceSlots = 94;
constexpr int kPieceComponent = 9;
// The component flag that takes a component off the drawn model.
constexpr uint16_t kComponentOffModel = 16;

uint32_t PlaySoundFlat(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t PlayGroupSound(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t PlayGroupSoundIfOn(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t PlaySoundIfOn(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t PlaySoundAtOwner(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t StartPaletteEffect(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ExplodeAtSender(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ExplodeBehindSender(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ExplodeAheadOfSender(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ExplodeUpAtSender(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t LaunchPiece(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t RestorePiece(ActionSource, const Instruction&, int16_t*, uint32_t);
