// Whether a thing fits at a spot: the floor and ceiling under its box, the things
// it touches and the lines it crosses. Every horizontal move goes through TryMove.
#pragma once

#include <cstdint>

#include "game/Things.h"

constexpr Fixed kMaxStepUp = 24 * kFixedOne;

// What the last check found.
extern Fixed MoveFloorZ, MoveCeilingZ, MoveDropFloorZ;
extern Line* MoveBlockingLine;  // a one-sided or closed line that blocked, or none
extern uint8_t MoveFits;

// 1 when the thing was moved to x, y.
int TryMove(Thing* thing, Fixed x, Fixed y);
// 1 when nothing blocks the thing at x, y; the thing stays where it is.
int CheckThingPosition(Thing* thing, Fixed x, Fixed y);
// The callbacks of both checks: 1 to go on, 0 when blocked.
int CheckThingContact(Thing* other);
int CheckLineContact(Line* line);
