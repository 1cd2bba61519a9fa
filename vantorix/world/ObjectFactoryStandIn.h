// Stand-in for the object factory's random helper until the factory is built.
// Replace with the factory's own declaration when it lands.
#pragma once

// |u| (high - low + 0.9998) - 0.4999 + low + 0.5, truncated, u uniform in [-1, 1]
// from the C library generator: a whole number in [low, high].
int RandomInRange(int low, int high);
