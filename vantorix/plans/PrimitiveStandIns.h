// The game primitives that plans name and that are not built yet, by name, with the
// least bodies: actions do nothing, deciders choose nothing. Each group goes when its
// unit is built.
#pragma once

#include <cstdint>

#include "plans/IDTable.h"



// ---- message, placement and steering actions

// ---- contact and hit deciders

// ---- rating, rok level and match-state actions
