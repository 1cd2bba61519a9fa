// The game primitives that plans name and that are not built yet, by name, with the
// least bodies: actions do nothing, deciders choose nothing. Each group goes when its
// unit is built.
#pragma once

#include <cstdint>

#include "plans/IDTable.h"



// ---- situation and rating deciders
void LockOnOpponentAhead(Interactor*, const Instruction&, int16_t*, uint32_t);
void OpponentToCover(Interactor*, const Instruction&, int16_t*, uint32_t);
void NeighbourPressure(Interactor*, const Instruction&, int16_t*, uint32_t);
void SoundLoopCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void Object80CounterCheck(Interactor*, const Instruction&, int16_t*, uint32_t);

// ---- message, placement and steering actions

// ---- contact and hit deciders

// ---- rating, rok level and match-state actions
