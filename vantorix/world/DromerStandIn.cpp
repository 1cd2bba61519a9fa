#include "world/DromerStandIn.h"

// ---- dromer ratings: no dromer carries an energy yet.

float DromerEnergy(int) { return 0.0f; }
