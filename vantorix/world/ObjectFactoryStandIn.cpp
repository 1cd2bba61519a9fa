/*
 * Maps one rand() draw onto a whole number between two inclusive bounds.
 */
#include "world/ObjectFactoryStandIn.h"

#include <cmath>

#include "host/crt.h"

int RandomInRange(int low, int high) {
  float u = float(rand()) * (1.0f / 32767.0f) * 2.0f - 1.0f;
  return int(std::fabs(u) * (float(high - low) + 0.9998f) - 0.4999f + float(low) + 0.5f);
}
