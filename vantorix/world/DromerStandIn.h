// Stand-in for the dromers' ratings until the dromer and its ratings are built: the
// energy the debug text shows. Goes when they land.
#pragma once

// The energy of the dromer in an object slot; 0.0 for an empty slot.
float DromerEnergy(int slot);
