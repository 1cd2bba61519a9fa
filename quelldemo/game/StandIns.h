// Stand-ins for the parts of the game not written yet. Each has the name and
// arguments the game calls and the least body that lets the game flow run; the
// real code replaces them here one by one.
#pragma once

#include <cstdint>

#include "lib/Fixed.h"

struct Thing;

// Positioned sounds: panned by the source's side of the player's view; at none,
// or at the player's own body, heard in the middle.
void PlayPositionalSound(const Thing* at, uint32_t id);
void PlayPositionalSound(Fixed x, Fixed y, uint32_t id);
